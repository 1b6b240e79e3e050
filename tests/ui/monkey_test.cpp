// A seeded monkey: thousands of random user actions on the real main window
// and its dialogs, with the document's invariants checked along the way and,
// at the end, after saving and reopening. Errors the editor reports to the
// user are expected (the monkey types plenty of invalid text); crashes,
// sanitizer reports and broken invariants are not.
//
// Besides the document's own invariants, the monkey keeps a shadow of the
// mission's bytes outside the document and, after every action, checks that
// everything the action could not touch is byte-identical: other flight
// groups, the messages, the fixed blocks, the string tables and the tail.
//
// It also undoes and redoes (keys, toolbar buttons, clicks in the History
// window) and mirrors the history: for each step the bytes before and after
// it, taken as the edit layer announces the change. Wherever the stack
// stands, the mission must be what the mirror holds there, apart from the
// rewrites that showing a flight group makes outside the history. At the
// end every step is undone (giving back the mission as opened) and redone.
//
// VESSIK_MONKEY_SEED picks the run (the seed is printed at the start and with
// every failure); VESSIK_MONKEY_ACTIONS sets how many actions it performs
// (VESSIK_MONKEY_LARGE_ACTIONS and VESSIK_MONKEY_BOX_ACTIONS those of the
// large-roster and real-box runs); VESSIK_MONKEY_TRACE=1 prints every action
// as it happens.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <unistd.h>

#include "layout.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "maindriver.h"
#include "vocab.h"

#if defined(__SANITIZE_ADDRESS__)
#define VESSIK_MONKEY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESSIK_MONKEY_SANITIZED 1
#endif
#endif
#ifdef VESSIK_MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace vessik::testkit {
namespace {

std::uint32_t envNumber(const char* name, std::uint32_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    return static_cast<std::uint32_t>(std::strtoul(v, nullptr, 0));
}

// --- the last actions, printable even from a crash ----------------------------

class ActionLog {
public:
    static constexpr std::size_t kKept = 40;

    bool echo = false;  // VESSIK_MONKEY_TRACE=1 prints every action as it happens

    void add(std::string line) {
        if (echo) std::cerr << line << '\n';
        // A run of the same line (an error box per key) is kept as one.
        if (total_ > 0 && line == last_) {
            lines_[(total_ - 1) % kKept] = last_ + " (x" + std::to_string(++repeats_) + ")";
            return;
        }
        last_ = line;
        repeats_ = 1;
        lines_[total_ % kKept] = std::move(line);
        ++total_;
    }
    std::string text() const {
        std::string out;
        for (std::size_t i = total_ > kKept ? total_ - kKept : 0; i < total_; ++i)
            out += "  " + lines_[i % kKept] + "\n";
        return out;
    }
    // For the crash handlers: no allocation, only write(2).
    void writeTo(int fd) const noexcept {
        for (std::size_t i = total_ > kKept ? total_ - kKept : 0; i < total_; ++i) {
            const std::string& l = lines_[i % kKept];
            (void)!::write(fd, "  ", 2);
            (void)!::write(fd, l.data(), l.size());
            (void)!::write(fd, "\n", 1);
        }
    }

private:
    std::array<std::string, kKept> lines_;
    std::size_t total_ = 0;
    std::string last_;
    int repeats_ = 0;
};

const ActionLog* g_crashLog = nullptr;
char g_crashHeader[128] = {};

void printCrashLog() {
    if (!g_crashLog) return;
    (void)!::write(2, g_crashHeader, std::strlen(g_crashHeader));
    g_crashLog->writeTo(2);
}

void onFatalSignal(int sig) {
    printCrashLog();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Prints the seed and the last actions if the process dies during the run.
class CrashReport {
public:
    CrashReport(const ActionLog& log, std::uint32_t seed) {
        std::snprintf(g_crashHeader, sizeof g_crashHeader,
                      "\nmonkey died: VESSIK_MONKEY_SEED=%u; the last actions were:\n", seed);
        g_crashLog = &log;
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, onFatalSignal);
#ifdef VESSIK_MONKEY_SANITIZED
        __sanitizer_set_death_callback(printCrashLog);
#endif
    }
    ~CrashReport() {
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
#ifdef VESSIK_MONKEY_SANITIZED
        __sanitizer_set_death_callback(nullptr);
#endif
        g_crashLog = nullptr;
    }
    CrashReport(const CrashReport&) = delete;
    CrashReport& operator=(const CrashReport&) = delete;
};

// --- dice -------------------------------------------------------------------

struct Dice {
    explicit Dice(std::uint32_t seed) : rng(seed) {}
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& v) { return v.at(static_cast<std::size_t>(below(static_cast<int>(v.size())))); }
    std::mt19937 rng;
};

// --- the user's answers to the window's questions -------------------------------

struct Answers {
    Dice* dice = nullptr;
    ActionLog* log = nullptr;
    std::string dir;
    // Set by an action that needs a particular answer; otherwise answers are random.
    std::deque<QString> forcedOpen, forcedSave;
    std::deque<ui::UnsavedAnswer> forcedUnsaved;
    int errors = 0;
    // Real mode: the editor's own message boxes open and are answered by keys.
    bool realBoxes = false;
    int realBoxesAnswered = 0;

    QString path(const std::string& name) const { return QString::fromStdString(dir + "/" + name); }

    std::vector<QString> openChoices() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.size() > 4 && n.ends_with(".tie")) names.push_back(n);
        }
        std::sort(names.begin(), names.end());  // the folder's order is not the same on every run
        std::vector<QString> out;
        for (const auto& n : names) out.push_back(path(n));
        out.push_back(path("missing.tie"));
        out.push_back(QString::fromStdString(dir));  // a folder
        out.push_back(QString());                     // cancelled
        return out;
    }
};

class MonkeyPrompts : public ui::Prompts {
public:
    explicit MonkeyPrompts(std::shared_ptr<Answers> a) : a_(std::move(a)) {}

    QString openMissionFile(QWidget*, const QString&) override {
        QString p;
        if (!a_->forcedOpen.empty()) {
            p = a_->forcedOpen.front();
            a_->forcedOpen.pop_front();
        } else {
            p = a_->dice->pick(a_->openChoices());
        }
        note("open dialog -> " + shortName(p));
        return p;
    }
    QString saveMissionFile(QWidget*, const QString&) override {
        QString p;
        if (!a_->forcedSave.empty()) {
            p = a_->forcedSave.front();
            a_->forcedSave.pop_front();
        } else {
            const std::vector<QString> choices = {a_->path("saved-a.tie"), a_->path("saved-b"),
                                                  a_->path("no-such-folder/x.tie"), QString()};
            p = a_->dice->pick(choices);
        }
        note("save dialog -> " + shortName(p));
        return p;
    }
    bool confirmReplace(QWidget* parent, const QString& path) override {
        bool yes;
        if (a_->realBoxes) {
            answerNextBox({});
            yes = real_.confirmReplace(parent, path);
        } else {
            yes = a_->dice->chance(70);
        }
        note(std::string("replace? -> ") + (yes ? "yes" : "no"));
        return yes;
    }
    ui::UnsavedAnswer askUnsaved(QWidget* parent, const QString& label) override {
        ui::UnsavedAnswer answer;
        if (a_->realBoxes) {
            std::optional<QMessageBox::StandardButton> wanted;
            if (!a_->forcedUnsaved.empty()) {
                const ui::UnsavedAnswer f = a_->forcedUnsaved.front();
                a_->forcedUnsaved.pop_front();
                wanted = f == ui::UnsavedAnswer::Save      ? QMessageBox::Save
                         : f == ui::UnsavedAnswer::Discard ? QMessageBox::Discard
                                                           : QMessageBox::Cancel;
            }
            answerNextBox(wanted);
            answer = real_.askUnsaved(parent, label);
        } else if (!a_->forcedUnsaved.empty()) {
            answer = a_->forcedUnsaved.front();
            a_->forcedUnsaved.pop_front();
        } else {
            const int r = a_->dice->below(10);
            answer = r < 5 ? ui::UnsavedAnswer::Discard : r < 8 ? ui::UnsavedAnswer::Save : ui::UnsavedAnswer::Cancel;
        }
        const char* said = answer == ui::UnsavedAnswer::Save      ? "save"
                           : answer == ui::UnsavedAnswer::Discard ? "discard"
                                                                  : "cancel";
        note(std::string("unsaved changes? -> ") + said);
        return answer;
    }
    bool confirmDelete(QWidget* parent, const QString& fg, const QStringList& references) override {
        bool yes;
        if (a_->realBoxes) {
            answerNextBox({});
            yes = real_.confirmDelete(parent, fg, references);
        } else {
            yes = a_->dice->chance(75);
        }
        note(std::string("delete referenced group? -> ") + (yes ? "yes" : "no"));
        return yes;
    }
    void showError(QWidget* parent, const QString& title, const QString& text) override {
        ++a_->errors;
        note("error box: " + text.left(70).toStdString());
        if (a_->realBoxes) {
            answerNextBox({});
            real_.showError(parent, title, text);
        }
    }

private:
    QString shortName(const QString& p) const {
        if (p.isEmpty()) return QStringLiteral("(cancel)");
        const QString dir = QString::fromStdString(a_->dir);
        return p.startsWith(dir) ? QStringLiteral("<tmp>") + p.mid(dir.size()) : p;
    }
    void note(const std::string& s) { a_->log->add("    " + s); }
    void note(const QString& s) { note(s.toStdString()); }

    // Waits, from a timer in the box's own event loop, for the next message
    // box to open and answers it with keys as a user would: the letter of a
    // button, Return for the default button, Escape, or Tab to a button and
    // Space. wanted picks the button; otherwise any of the box's buttons.
    void answerNextBox(std::optional<QMessageBox::StandardButton> wanted) {
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        auto tries = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, tries, wanted] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                if (++*tries > 2000) {  // ten seconds
                    ADD_FAILURE() << "a message box was expected but none opened";
                    timer->stop();
                    timer->deleteLater();
                }
                return;
            }
            timer->stop();
            timer->deleteLater();
            press(box, wanted);
        });
        timer->start();
    }
    void press(QMessageBox* box, std::optional<QMessageBox::StandardButton> wanted) {
        QList<QAbstractButton*> buttons = box->buttons();
        // "Show Details..." only opens the details and leaves the box waiting.
        buttons.removeIf([box](QAbstractButton* b) { return box->buttonRole(b) == QMessageBox::ActionRole; });
        if (buttons.isEmpty()) {
            ADD_FAILURE() << "a message box without buttons";
            box->reject();
            return;
        }
        QAbstractButton* target = wanted ? box->button(*wanted)
                                         : buttons.at(a_->dice->below(static_cast<int>(buttons.size())));
        if (!target) {
            ADD_FAILURE() << "the box has no button " << int(*wanted);
            target = buttons.constFirst();
        }
        ++a_->realBoxesAnswered;
        const QString label = target->text();
        std::vector<int> ways = {0};  // Tab to it, then Space
        if (target == box->defaultButton()) ways.push_back(1);
        if (target == box->escapeButton()) ways.push_back(2);
        if (!target->shortcut().isEmpty()) ways.push_back(3);
        switch (a_->dice->pick(ways)) {
        case 1:
            note("  key Return for " + label.toStdString());
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case 2:
            note("  key Escape for " + label.toStdString());
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case 3: {
            const auto key = static_cast<Qt::Key>(target->shortcut()[0].key());
            note("  key " + QKeySequence(key).toString().toStdString() + " for " + label.toStdString());
            QTest::keyClick(box, key);
            break;
        }
        default:
            note("  Tab to " + label.toStdString() + ", key Space");
            target->setFocus(Qt::TabFocusReason);
            QTest::keyClick(target, Qt::Key_Space);
            break;
        }
    }

    std::shared_ptr<Answers> a_;
    ui::DialogPrompts real_;
};

// --- texts the monkey types -----------------------------------------------------

const std::vector<QString> kNumberTexts = {
    "0", "1", "7", "12", "99", "255", "256", "300", "-1", "-128", "$10", "$ff", "0x1F", "X7", "  42", "+5",
    "2147483647", "2147483648", "-2147483649", "99999999999", "abc", "-", "+", "1.5", "12a", "$", "0x", "$g",
    " ", "1 2", "--1", "", "0x7fffffff", "-0"};
const std::vector<QString> kCoordinateTexts = {
    "0", "1.25", "-2.5", "204.79", "-204.8", "300", "-300", "0.01", "0.005", ".5", "-.5", "12.345", "1e3", "abc",
    "-", "1,5", "13421772.8", "13421772.7", "-13421772.8", "99999999999", " 3", "3 ", "", "--2", "0x10", "+4"};
const std::vector<QString> kWords = {"Red", "Gold", "Alpha", "Unnamed", "Hyper", "Tango 7", "xx", "Region 1",
                                     "Calamari", "Zeta Base", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef"};

QString randomName(Dice& d) {
    if (d.chance(40)) return d.pick(kWords);
    // Printable ASCII, Latin-1 letters, and characters no single byte holds.
    static const QString pool = QString::fromUtf8(" abcxyzABCXYZ0129-_.'!#%&()ÄéßÿÀ¿§€日ł") + QChar(0x00A0);
    QString s;
    const int n = d.below(26);
    for (int i = 0; i < n; ++i) {
        if (d.chance(3)) {
            s += QString::fromUtf8("😀");  // one character, two UTF-16 units
        } else {
            s += pool.at(d.below(static_cast<int>(pool.size())));
        }
    }
    return s;
}

QString randomText(Dice& d, bool coordinate) {
    const int r = d.below(10);
    if (r < 7) return d.pick(coordinate ? kCoordinateTexts : kNumberTexts);
    if (r < 9) return QString::number(static_cast<int>(d.rng()) % 100000);
    return randomName(d);
}

// Key by key: ASCII through the key codes a keyboard sends, everything else
// as the text of a key an input method delivers (a surrogate pair in one event).
void typeText(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QString unit(c);
        if (c.isHighSurrogate() && i + 1 < text.size()) unit += text.at(++i);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, unit);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, unit);
        QApplication::sendEvent(w, &release);
    }
}

std::string show(const QString& s) {
    std::string out(1, '"');
    out += s.toStdString();
    out += '"';
    return out;
}

// --- what must always hold --------------------------------------------------------

std::size_t expectedFileSize(const MissionDocument& doc) {
    std::size_t size = block::kFixedFileBytes +
                       static_cast<std::size_t>(doc.headerWord(hdr::FlightGroupCount)) * block::kFlightGroup +
                       static_cast<std::size_t>(doc.headerWord(hdr::MessageCount)) * block::kMessage;
    for (const auto* table : {&doc.briefingTags(), &doc.briefingStrings()})
        for (const StringSlot& s : *table)
            if (s.length > 0) size += static_cast<std::size_t>(s.length);
    return size;
}

// The document against itself: counts, table sizes and display texts.
void checkDocument(const MissionDocument& doc) {
    const int count = doc.flightGroupCount();
    ASSERT_GE(count, 0);
    EXPECT_EQ(doc.headerWord(hdr::FlightGroupCount), count);
    EXPECT_EQ(doc.headerWord(hdr::MessageCount), doc.messageCount());
    ASSERT_EQ(doc.displayNames().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(doc.serialize().size(), expectedFileSize(doc));
    for (int fg = 1; fg <= count; ++fg) {
        const std::string craft = vocab::craftName(doc.byte(fg, fgrec::CraftType));
        const std::string& name = doc.displayName(fg);
        EXPECT_TRUE(name.starts_with(craft + " ")) << "flight group " << fg << ": \"" << name << "\"";
        EXPECT_EQ(name, craft + " " + doc.text(fg, fgrec::Name)) << "flight group " << fg;
        EXPECT_EQ(doc.record(fg).size(), block::kFlightGroup);
    }
}

// --- the shadow: the mission's bytes as the test expects them -------------------------

// A mission file cut into its blocks by the test's own reading of the layout.
struct Blocks {
    std::span<const std::uint8_t> header, headerRest, messages, fixed, tags, strings, tail, trailing;
    std::vector<std::span<const std::uint8_t>> fgs;
};

std::int16_t wordAt(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)));
}

// Empty header when the bytes are no whole mission.
Blocks cut(std::span<const std::uint8_t> bytes) {
    Blocks b;
    std::size_t pos = 0;
    bool ok = true;
    auto next = [&](std::size_t n) {
        if (!ok || n > bytes.size() - pos) {
            ok = false;
            return std::span<const std::uint8_t>();
        }
        pos += n;
        return bytes.subspan(pos - n, n);
    };
    auto table = [&] {
        const std::size_t start = pos;
        for (std::size_t i = 0; ok && i < block::kStringTableEntries; ++i) {
            const auto len = next(2);
            if (ok && wordAt(len, 0) > 0) next(static_cast<std::size_t>(wordAt(len, 0)));
        }
        return ok ? bytes.subspan(start, pos - start) : std::span<const std::uint8_t>();
    };
    b.header = next(block::kHeader);
    if (!ok) return {};
    const int fgCount = std::max<int>(0, wordAt(b.header, hdr::FlightGroupCount.offset));
    const int msgCount = std::max<int>(0, wordAt(b.header, hdr::MessageCount.offset));
    b.headerRest = next(block::kHeaderRest);
    for (int i = 0; i < fgCount && ok; ++i) b.fgs.push_back(next(block::kFlightGroup));
    b.messages = next(static_cast<std::size_t>(msgCount) * block::kMessage);
    b.fixed = next(block::kOpaqueA + block::kOpaqueB + block::kOpaqueC);
    b.tags = table();
    b.strings = table();
    b.tail = next(block::kTail);
    if (!ok) return {};
    b.trailing = bytes.subspan(pos);
    return b;
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) { return std::ranges::equal(a, b); }

// Where two records differ, for the failure message.
std::string firstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " -> " + std::to_string(b[i]);
    return "length " + std::to_string(a.size()) + " -> " + std::to_string(b.size());
}

// The records after deleting flight group d of before, written out from the
// rule the editor promises: references to later groups go down by one so they
// keep naming the same group; every other byte stays.
std::vector<std::vector<std::uint8_t>> afterDelete(const std::vector<std::span<const std::uint8_t>>& before, int d) {
    const int count = static_cast<int>(before.size());
    std::vector<std::vector<std::uint8_t>> out;
    for (int fg = 1; fg <= count; ++fg) {
        if (fg == d) continue;
        std::vector<std::uint8_t> r(before[static_cast<std::size_t>(fg - 1)].begin(),
                                    before[static_cast<std::size_t>(fg - 1)].end());
        // A reference to d that is read names no group afterwards: a
        // mothership's method becomes hyperspace (its byte kept), a target's
        // class "None " with index 0. An unread mothership byte stays.
        const int gone = d - 1;  // past 255 no byte can name it
        for (std::size_t at : {fgrec::ArrivalMothership.offset, fgrec::DepartureMothership.offset}) {
            if (r[at] == gone && r[at + 1] != 0) {
                r[at + 1] = 0;
                continue;
            }
            if (r[at] >= d && r[at] < count) --r[at];
        }
        std::vector<std::size_t> targets;
        for (std::size_t t : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                              fgrec::DepartureTrigger2})
            if (r[t + trigger::TargetClass.offset] == vocab::kClassFlightGroup) targets.push_back(t + trigger::TargetIndex.offset);
        for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot)
            for (int t = 1; t <= 4; ++t) {
                const std::size_t base = fgrec::orderBase(slot);
                if (r[base + order::targetClass(t).offset] == vocab::kClassFlightGroup)
                    targets.push_back(base + order::targetIndex(t).offset);
            }
        for (std::size_t at : targets) {
            if (r[at] == gone) r[at - 1] = r[at] = 0;
            else if (r[at] >= d && r[at] < count) --r[at];
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Showing a flight group runs a few handlers that write into it: a
// via-mothership flag other than 0 and 1 may become 1, a start point's
// enabled word, an order point's enabled word or an order's "both targets"
// word other than 0 and 1 may
// become 0 (the boxes' handlers follow their checked state as it is loaded).
// Nothing else may differ.
bool onlyShowingChanged(std::span<const std::uint8_t> was, std::span<const std::uint8_t> is) {
    std::vector<bool> allowed(was.size(), false);
    for (std::size_t at : {fgrec::ArrivalViaMothership.offset, fgrec::DepartureViaMothership.offset})
        allowed[at] = was[at] > 1 && is[at] == 1;
    for (std::size_t n = 1; n <= fgrec::kStartPoints; ++n) {
        const std::size_t at = fgrec::startPointBase(n) + point::Enabled.offset;
        const bool ok = wordAt(was, at) != 0 && wordAt(was, at) != 1 && wordAt(is, at) == 0;
        allowed[at] = allowed[at + 1] = ok;
    }
    for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot) {
        std::vector<std::size_t> words = {order::Targets12Both.offset, order::Targets34Both.offset};
        for (std::size_t p = 1; p <= order::kPoints; ++p) words.push_back(order::pointBase(p) + point::Enabled.offset);
        for (std::size_t w : words) {
            const std::size_t at = fgrec::orderBase(slot) + w;
            const bool ok = wordAt(was, at) != 0 && wordAt(was, at) != 1 && wordAt(is, at) == 0;
            allowed[at] = allowed[at + 1] = ok;
        }
    }
    // Today both and/or pairs also store on loading, so a value other than 0
    // and 1 becomes 0; whether the arrival pair should store at all is open.
    for (std::size_t at : {fgrec::ArrivalAndOr.offset, fgrec::DepartureAndOr.offset})
        allowed[at] = was[at] > 1 && is[at] == 0;
    for (std::size_t i = 0; i < was.size(); ++i)
        if (was[i] != is[i] && !allowed[i]) return false;
    return true;
}

// Empty when is holds the mission of was, allowing only the rewrites showing
// a flight group makes (see onlyShowingChanged) in any of the groups: undo
// and redo leave those in place, as they are outside the history. Otherwise
// where the two differ first.
std::string differenceApartFromRewrites(std::span<const std::uint8_t> was, std::span<const std::uint8_t> is) {
    const Blocks a = cut(was), b = cut(is);
    if (a.header.empty() || b.header.empty())
        return same(was, is) ? std::string() : "not a whole mission, " + firstDifference(was, is);
    if (a.fgs.size() != b.fgs.size())
        return "flight groups " + std::to_string(a.fgs.size()) + " -> " + std::to_string(b.fgs.size());
    for (std::size_t i = 0; i < a.fgs.size(); ++i)
        if (!same(a.fgs[i], b.fgs[i]) && !onlyShowingChanged(a.fgs[i], b.fgs[i]))
            return "flight group " + std::to_string(i + 1) + ", " + firstDifference(a.fgs[i], b.fgs[i]);
    const std::pair<const char*, std::span<const std::uint8_t> Blocks::*> parts[] = {
        {"header", &Blocks::header},   {"second header block", &Blocks::headerRest},
        {"messages", &Blocks::messages}, {"fixed blocks", &Blocks::fixed},
        {"briefing tags", &Blocks::tags}, {"briefing strings", &Blocks::strings},
        {"last block", &Blocks::tail},   {"bytes after the end", &Blocks::trailing}};
    for (const auto& [name, part] : parts)
        if (!same(a.*part, b.*part)) return std::string(name) + ", " + firstDifference(a.*part, b.*part);
    return {};
}

// What an action may change; everything else must stay byte for byte.
struct MayChange {
    bool everything = false;    // a new or opened mission
    std::set<int> fgs;          // records, by their number before the action
    bool regionNames = false;
    bool playerStart = false;
    bool addGroups = false;     // new records at the end
    int deleteGroup = 0;        // the group a delete would remove
    int shown = 0;              // the group shown after the action (see onlyShowingChanged)
};

// --- the monkey ---------------------------------------------------------------------

class Monkey {
public:
    Monkey(ui::MainWindow& window, MissionDocument& doc, std::shared_ptr<Answers> answers, Dice& dice, ActionLog& log,
           int maxFlightGroups)
        : w_(window), doc_(doc), a_(std::move(answers)), d_(dice), log_(log), kMaxFlightGroups(maxFlightGroups) {
        shadow_ = doc_.serialize();
        EXPECT_EQ(stack()->count(), 0) << "a mission just opened has a history";
        EXPECT_EQ(stack()->undoLimit(), 0) << "the history forgets steps; the mirror below assumes it keeps them all";
        EXPECT_FALSE(w_.isWindowModified());
        startHistory();
        ui::EditSession& edits = w_.edits();
        connections_ = {
            QObject::connect(&edits, &ui::EditSession::changed,
                             [this](const ChangeSummary&, const QObject* origin) { announced(origin); }),
            QObject::connect(&edits, &ui::EditSession::documentReset, [this] { startHistory(); })};
    }
    ~Monkey() {
        for (const auto& c : connections_) QObject::disconnect(c);
    }
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    void step(int n) {
        index_ = n;
        may_ = {};
        // An edit left pending (a cell editor left open) lands in the group
        // that was current when it began.
        may_.fgs.insert(w_.currentFg());
        struct Action {
            int weight;
            void (Monkey::*run)();
        };
        static const Action actions[] = {
            {12, &Monkey::selectFlightGroup}, {3, &Monkey::keyInFlightGroupList}, {8, &Monkey::switchTab},
            {20, &Monkey::pickInCombo},       {3, &Monkey::keyInCombo},            {20, &Monkey::typeInEdit},
            {10, &Monkey::editGridCell},      {10, &Monkey::clickBox},             {6, &Monkey::clickButton},
            {3, &Monkey::addFlightGroup},     {3, &Monkey::deleteFlightGroup},     {3, &Monkey::renameRegion},
            {2, &Monkey::hyperWizard},        {3, &Monkey::orderCoordinates},      {2, &Monkey::missionPreferences},
            {3, &Monkey::selectRegion},       {3, &Monkey::closeDialog},           {1, &Monkey::newMission},
            {1, &Monkey::openMission},        {1, &Monkey::saveMission},           {1, &Monkey::saveAsAndReopen},
            {1, &Monkey::viewers},            {1, &Monkey::closeMainWindow},       {1, &Monkey::failingSave},
            {5, &Monkey::undoRedoByKey},      {4, &Monkey::undoRedoButton},        {2, &Monkey::clickHistory},
        };
        auto weight = [](const Action& a) { return a.weight; };
        int total = 0;
        for (const Action& a : actions) total += weight(a);
        int r = d_.below(total);
        for (const Action& a : actions) {
            if (r < weight(a)) {
                (this->*a.run)();
                break;
            }
            r -= weight(a);
        }
        QApplication::processEvents();
        // The program's event loop deletes closed cell editors and the like
        // between two user actions; without a running loop, do it here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        checkShadow();
        checkHistory();
    }

    // Everything the action could not touch is as the shadow holds it; then
    // the shadow follows the document.
    void checkShadow() {
        std::vector<std::uint8_t> now = doc_.serialize();
        may_.shown = w_.currentFg();
        if (!may_.everything) compareWithShadow(now);
        shadow_ = std::move(now);
    }

    // --- the history, mirrored ------------------------------------------------------
    //
    // Every change the edit layer announces is seen here as it happens. One
    // that is neither a display rewrite nor an undo or redo is a user's edit:
    // it starts a step (the stack's top is a command not seen before) or joins
    // the last one (keys typed into one box). The mirror keeps the bytes
    // before and after each step, so wherever undo, redo or a click in the
    // history leaves the stack, the test knows what the mission must be.

    using Snapshot = std::shared_ptr<const std::vector<std::uint8_t>>;
    struct Step {
        Snapshot before, after;  // null once dropped to bound the test's memory
        const QUndoCommand* command = nullptr;
    };
    static constexpr std::size_t kMirrorBytes = 64u << 20;

    QUndoStack* stack() { return w_.edits().undoStack(); }

    // A new or opened mission: no history, nothing modified.
    void startHistory() {
        steps_.clear();
        last_ = std::make_shared<const std::vector<std::uint8_t>>(doc_.serialize());
        opened_ = saved_ = last_;
        // The mission as read or made is the clean state, even when the very
        // first action changes it: the mark compares against this.
        cleanBytes_ = *last_;
        clean_ = 0;
        rewrittenSinceSave_ = false;
    }

    void announced(const QObject* origin) {
        auto now = std::make_shared<const std::vector<std::uint8_t>>(doc_.serialize());
        if (ui::EditSession::DisplayWrites::active())
            rewrittenSinceSave_ = true;
        else if (origin != ui::EditSession::undoOrigin())
            userStep(now);
        last_ = std::move(now);
    }

    void userStep(const Snapshot& now) {
        QUndoStack* s = stack();
        const int n = s->index();
        EXPECT_EQ(s->count(), n) << "an edit left steps to redo";
        const int size = static_cast<int>(steps_.size());
        if (n > 0 && n <= size && steps_[n - 1].command == s->command(n - 1)) {
            // Joined the last step, or (typed back to nothing) the step after it left.
            steps_.resize(n);
            steps_.back().after = now;
            // The saved state itself changed: it can no longer be reached.
            if (clean_ > n || (clean_ == n && !differenceApartFromRewrites(*saved_, *now).empty())) clean_ = -1;
        } else if (n > 0) {
            if (size < n - 1) ADD_FAILURE() << "the history grew by " << n - size << " steps in one edit";
            steps_.resize(n - 1);
            steps_.push_back({last_, now, s->command(n - 1)});
            if (clean_ >= n) clean_ = -1;
            const std::size_t keep = std::max<std::size_t>(16, kMirrorBytes / std::max<std::size_t>(1, now->size()));
            for (std::size_t i = steps_.size() > keep ? steps_.size() - keep : 0; i-- > 0 && steps_[i].after;)
                steps_[i].before = steps_[i].after = nullptr;
        } else {
            steps_.clear();  // the only step was typed back to nothing
            if (clean_ > 0) clean_ = -1;
        }
    }

    // The mission as the mirror says it is at index i of the stack; null when
    // no longer kept.
    Snapshot stateAt(int i) const {
        const int size = static_cast<int>(steps_.size());
        if (i >= 0 && i < size) return steps_[i].before;
        if (i > 0 && i == size) return steps_[i - 1].after;
        return i == 0 ? opened_ : nullptr;
    }

    // After every action: the stack holds the steps seen made, the mission is
    // what the mirror holds for the stack's index, and the title's mark is
    // off exactly at the saved index with no display rewrite since the save.
    void checkHistory() {
        QUndoStack* s = stack();
        EXPECT_TRUE(shadow_ == *last_) << "the mission changed without the edit layer announcing it";
        ASSERT_EQ(s->count(), static_cast<int>(steps_.size())) << "the history holds steps no edit announced";
        const int at = s->index();
        if (const Snapshot expected = stateAt(at)) {
            const std::string diff = differenceApartFromRewrites(*expected, shadow_);
            EXPECT_TRUE(diff.empty()) << "at step " << at << " of " << s->count()
                                      << " the mission is not what it was there: " << diff;
        }
        // Saved, or nothing done since opening.
        if (!doc_.isModified()) {
            clean_ = at;
            saved_ = last_;
            rewrittenSinceSave_ = false;
        }
        EXPECT_EQ(w_.isWindowModified(), at != clean_ || rewrittenSinceSave_)
            << "step " << at << " of " << s->count() << ", saved at " << clean_ << " (the stack says "
            << s->cleanIndex() << "), " << (rewrittenSinceSave_ ? "" : "no ") << "display rewrite since";
    }

    // At the end: every step undone gives back the mission as last opened or
    // new (apart from display rewrites), and every step redone the mission at
    // the top of the history.
    void undoAndRedoEverything() {
        note("undo every step, then redo every step");
        w_.activateWindow();
        ctl<ui::FlightGroupList>(&w_, "ListFG")->setFocus();  // a cell being edited commits as it loses the focus
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shadow_ = doc_.serialize();
        checkHistory();
        QUndoStack* s = stack();
        auto walk = [&](QAction* act, int direction) {
            while (direction < 0 ? s->canUndo() : s->canRedo()) {
                ASSERT_TRUE(act->isEnabled()) << act->objectName().toStdString() << " is disabled";
                const int at = s->index();
                act->trigger();
                QApplication::processEvents();
                ASSERT_EQ(s->index(), at + direction);
                shadow_ = doc_.serialize();
                checkHistory();
                ASSERT_FALSE(::testing::Test::HasFailure()) << "at step " << at + direction;
            }
        };
        walk(action("Redo"), 1);
        if (::testing::Test::HasFailure()) return;
        const std::vector<std::uint8_t> top = doc_.serialize();
        walk(action("Undo"), -1);
        if (::testing::Test::HasFailure()) return;
        const std::string undone = differenceApartFromRewrites(*opened_, doc_.serialize());
        EXPECT_TRUE(undone.empty()) << "undoing all " << s->count() << " steps did not give back the mission as opened: "
                                    << undone;
        walk(action("Redo"), 1);
        const std::string redone = differenceApartFromRewrites(top, doc_.serialize());
        EXPECT_TRUE(redone.empty()) << "redoing all " << s->count() << " steps did not give back the mission: " << redone;
        std::cout << "monkey: undid and redid " << s->count() << " steps" << std::endl;
    }

    // Cheap checks after every action: the window's list and counts follow the document.
    void checkWindow() {
        const int count = doc_.flightGroupCount();
        auto* list = ctl<ui::FlightGroupList>(&w_, "ListFG");
        ASSERT_EQ(list->count(), count);
        EXPECT_EQ(ctl<QLabel>(&w_, "lblTFGs")->text(), QString::number(count));
        EXPECT_EQ(doc_.headerWord(hdr::FlightGroupCount), count);
        EXPECT_GE(w_.currentFg(), 0);
        EXPECT_LE(w_.currentFg(), count);
        // The mark says whether the mission differs from what was last read
        // or saved: undoing back to that state clears it, while the
        // document's own counter still counts the changes made on the way.
        if (!doc_.isModified()) {
            cleanBytes_ = doc_.serialize();
            EXPECT_FALSE(w_.isWindowModified());
        } else if (!w_.isWindowModified()) {
            EXPECT_TRUE(doc_.serialize() == cleanBytes_) << "unmarked, but the mission differs from the one saved";
        }
        const int fg = w_.currentFg();
        if (fg != 0) {
            // The boxes that store whole texts show exactly what the record holds.
            EXPECT_EQ(ctl<QLineEdit>(&w_, "EditFGName")->text(), ui::fromBytes(doc_.text(fg, fgrec::Name)));
            EXPECT_EQ(ctl<QLineEdit>(&w_, "EditFGPcargo")->text(), ui::fromBytes(doc_.text(fg, fgrec::Cargo)));
        }
    }

    // Thorough checks, now and then: the document and every list entry.
    void compareWithShadow(const std::vector<std::uint8_t>& now) {
        const Blocks was = cut(shadow_), is = cut(now);
        ASSERT_FALSE(was.header.empty());
        ASSERT_FALSE(is.header.empty()) << "the document no longer makes a whole mission";
        for (std::size_t i = 0; i < block::kHeader; ++i) {
            if (was.header[i] == is.header[i]) continue;
            const bool count = i == hdr::FlightGroupCount.offset || i == hdr::FlightGroupCount.offset + 1;
            const bool region = i >= hdr::regionName(0).offset &&
                                i < hdr::regionName(hdr::kRegionCount - 1).offset + hdr::kRegionNameWidth &&
                                (i - hdr::regionName(0).offset) % hdr::kRegionSlotStride < hdr::kRegionNameWidth;
            EXPECT_TRUE((count && (may_.addGroups || may_.deleteGroup)) || (region && may_.regionNames))
                << "header byte " << i << " changed";
        }
        for (std::size_t i = 0; i < block::kHeaderRest; ++i)
            if (was.headerRest[i] != is.headerRest[i])
                EXPECT_TRUE(i == hdrrest::PlayerStartLocation.offset && may_.playerStart)
                    << "second header block byte " << i << " changed";
        EXPECT_TRUE(same(was.messages, is.messages)) << "the messages changed";
        EXPECT_TRUE(same(was.fixed, is.fixed)) << "the blocks after the messages changed";
        EXPECT_TRUE(same(was.tags, is.tags)) << "the briefing tags changed";
        EXPECT_TRUE(same(was.strings, is.strings)) << "the briefing strings changed";
        EXPECT_TRUE(same(was.tail, is.tail)) << "the last block changed";
        EXPECT_TRUE(same(was.trailing, is.trailing)) << "bytes after the last block changed";

        const int before = static_cast<int>(was.fgs.size()), after = static_cast<int>(is.fgs.size());
        if (after >= before) {
            EXPECT_TRUE(after == before || may_.addGroups) << "flight groups appeared: " << before << " -> " << after;
            for (int fg = 1; fg <= before; ++fg)
                if (!may_.fgs.contains(fg) && !(fg == may_.shown && onlyShowingChanged(was.fgs[fg - 1], is.fgs[fg - 1])))
                    EXPECT_TRUE(same(was.fgs[fg - 1], is.fgs[fg - 1]))
                        << "flight group " << fg << " changed, " << firstDifference(was.fgs[fg - 1], is.fgs[fg - 1]);
        } else if (after == before - 1 && may_.deleteGroup) {
            const auto expected = afterDelete(was.fgs, may_.deleteGroup);
            for (int fg = 1; fg <= after; ++fg) {
                const int old = fg < may_.deleteGroup ? fg : fg + 1;
                if (!may_.fgs.contains(old) && !(fg == may_.shown && onlyShowingChanged(expected[fg - 1], is.fgs[fg - 1])))
                    EXPECT_TRUE(same(expected[fg - 1], is.fgs[fg - 1]))
                        << "flight group " << old << " (now " << fg << ") is not as deleting " << may_.deleteGroup
                        << " leaves it, " << firstDifference(expected[fg - 1], is.fgs[fg - 1]);
            }
        } else {
            ADD_FAILURE() << "flight groups went from " << before << " to " << after;
        }
    }

    void checkAll() {
        checkWindow();
        checkDocument(doc_);
        auto* list = ctl<ui::FlightGroupList>(&w_, "ListFG");
        for (int fg = 1; fg <= std::min(list->count(), doc_.flightGroupCount()); ++fg)
            EXPECT_EQ(list->rowText(fg - 1), ui::fromBytes(doc_.listText(fg))) << "list entry " << fg;
    }

    // --- actions ----------------------------------------------------------------

    // The pages are disabled until a flight group is selected; a user who
    // wants to edit one selects it first.
    void selectFirstIfNone() {
        if (w_.currentFg() == 0 && doc_.flightGroupCount() > 0 && d_.chance(85)) selectFlightGroup();
    }

    void selectFlightGroup() {
        auto* list = ctl<ui::FlightGroupList>(&w_, "ListFG");
        if (list->count() == 0) return note("select: the list is empty");
        const int row = d_.below(list->count());
        note("click flight group list row " + std::to_string(row));
        clickRow(list, row);
    }

    void keyInFlightGroupList() {
        auto* list = ctl<ui::FlightGroupList>(&w_, "ListFG");
        static const std::vector<std::pair<Qt::Key, const char*>> keys = {
            {Qt::Key_Down, "Down"}, {Qt::Key_Up, "Up"}, {Qt::Key_Home, "Home"}, {Qt::Key_End, "End"},
            {Qt::Key_PageDown, "PageDown"}};
        const auto& [key, name] = d_.pick(keys);
        note(std::string("key ") + name + " in the flight group list");
        list->setFocus();
        QTest::keyClick(list, key);
    }

    void switchTab() {
        auto* tabs = ctl<QTabWidget>(&w_, "TCFG");
        const int i = d_.below(tabs->count());
        note("click tab " + tabs->tabText(i).toStdString());
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        EXPECT_EQ(tabs->currentIndex(), i);
    }

    void pickInCombo() {
        selectFirstIfNone();
        std::vector<QComboBox*> boxes = usable<QComboBox>();
        std::erase_if(boxes, [](QComboBox* b) { return b->count() == 0; });
        if (boxes.empty()) return note("pick: no usable list");
        QComboBox* box = d_.pick(boxes);
        reveal(box);
        allowEdit(box);
        // Mostly a row inside the list; the first and last rows often.
        const int r = d_.below(4);
        const int row = r == 0 ? 0 : r == 1 ? box->count() - 1 : d_.below(box->count());
        note("pick row " + std::to_string(row) + " of " + where(box));
        box->showPopup();
        QAbstractItemView* view = box->view();
        view->setCurrentIndex(view->model()->index(row, box->modelColumn()));
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_FALSE(view->isVisible()) << "the list stayed open";
    }

    void keyInCombo() {
        selectFirstIfNone();
        std::vector<QComboBox*> boxes = usable<QComboBox>();
        if (boxes.empty()) return note("key in list: no usable list");
        QComboBox* box = d_.pick(boxes);
        reveal(box);
        allowEdit(box);
        static const std::vector<std::pair<Qt::Key, const char*>> keys = {
            {Qt::Key_Down, "Down"}, {Qt::Key_Up, "Up"}, {Qt::Key_Home, "Home"}, {Qt::Key_End, "End"}};
        const auto& [key, name] = d_.pick(keys);
        note(std::string("key ") + name + " in " + where(box));
        box->setFocus();
        QTest::keyClick(box, key);
    }

    void typeInEdit() {
        selectFirstIfNone();
        std::vector<QLineEdit*> edits = usable<QLineEdit>();
        std::erase_if(edits, [](QLineEdit* e) { return e->isReadOnly(); });
        if (edits.empty()) return note("type: no usable box");
        QLineEdit* edit = d_.pick(edits);
        reveal(edit);
        allowEdit(edit);
        const bool textBox = edit->maxLength() < 32767;  // the name, cargo and region boxes
        const QString text = textBox ? randomName(d_) : randomText(d_, false);
        edit->setFocus();
        switch (d_.below(6)) {
        case 0:
        case 1:
        case 2:
            note("retype " + show(text) + " into " + where(edit));
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            if (!edit->text().isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
            typeText(edit, text);
            break;
        case 3:
            note("append " + show(text) + " to " + where(edit));
            QTest::keyClick(edit, Qt::Key_End);
            typeText(edit, text);
            break;
        case 4: {
            const int n = 1 + d_.below(4);
            note("backspace x" + std::to_string(n) + " in " + where(edit));
            QTest::keyClick(edit, Qt::Key_End);
            for (int i = 0; i < n; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
            break;
        }
        default:
            note("paste " + show(text) + " over " + where(edit));
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            if (d_.chance(30)) {
                note("  then undo");
                // A paste refused (or typing the history holds) leaves the box
                // nothing of its own to take back: the key takes the history's step.
                may_.everything = true;
                QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            }
            break;
        }
    }

    void editGridCell() {
        selectFirstIfNone();
        std::vector<QTableWidget*> grids = usable<QTableWidget>();
        if (grids.empty()) return note("grid: no usable grid");
        QTableWidget* grid = d_.pick(grids);
        reveal(grid);
        allowEdit(grid);
        editCell(grid);
    }

    void clickBox() {
        selectFirstIfNone();
        std::vector<QAbstractButton*> boxes;
        for (QCheckBox* b : usable<QCheckBox>()) boxes.push_back(b);
        for (QRadioButton* b : usable<QRadioButton>()) boxes.push_back(b);
        if (boxes.empty()) return note("click box: none usable");
        QAbstractButton* b = d_.pick(boxes);
        reveal(b);
        allowEdit(b);
        note("click " + where(b));
        click(b);
    }

    void clickButton() {
        std::vector<QAbstractButton*> buttons;
        for (QPushButton* b : usable<QPushButton>()) buttons.push_back(b);
        for (QToolButton* b : usable<QToolButton>()) buttons.push_back(b);
        // Undo and redo are actions of their own, with their own checks.
        std::erase_if(buttons, [](QAbstractButton* b) {
            return b->objectName() == "UndoButton" || b->objectName() == "RedoButton";
        });
        if (doc_.flightGroupCount() >= kMaxFlightGroups)
            std::erase_if(buttons, [](QAbstractButton* b) {
                return b->objectName() == "SpeedButton6" ||
                       (b->window()->objectName() == "Tfrmhpwizard" && b->objectName() == "Button1");
            });
        if (buttons.empty()) return note("click button: none usable");
        QAbstractButton* b = d_.pick(buttons);
        reveal(b);
        allowEdit(b);
        const QString name = b->objectName(), dlg = b->window() == &w_ ? QString() : b->window()->objectName();
        if (name == "SpeedButton2") may_.everything = true;  // open
        if (name == "SpeedButton6" || (dlg == "Tfrmhpwizard" && name == "Button1")) may_.addGroups = true;
        if (name == "SpeedButton7") may_.deleteGroup = w_.currentFg();
        if (dlg == "Tfrmsecprop" && name == "Button1") may_.regionNames = true;
        note("click " + where(b));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void addFlightGroup() {
        if (doc_.flightGroupCount() >= kMaxFlightGroups) return deleteFlightGroup();
        note("click add flight group");
        const int before = doc_.flightGroupCount();
        may_.addGroups = true;
        QTest::mouseClick(ctl<QToolButton>(&w_, "SpeedButton6"), Qt::LeftButton);
        ASSERT_EQ(doc_.flightGroupCount(), before + 1);
        // A new group as the editor promises it: one craft of the first type, named Unnamed.
        const int fg = before + 1;
        EXPECT_EQ(doc_.text(fg, fgrec::Name), "Unnamed");
        EXPECT_EQ(doc_.byte(fg, fgrec::CraftType), 1);
        EXPECT_EQ(doc_.byte(fg, fgrec::CraftCount), 1);
    }

    void deleteFlightGroup() {
        auto* list = ctl<ui::FlightGroupList>(&w_, "ListFG");
        if (list->count() > 0 && d_.chance(85)) {
            const int row = d_.below(list->count());
            note("click flight group list row " + std::to_string(row) + ", then delete");
            clickRow(list, row);
        } else {
            note("click delete flight group");
        }
        may_.deleteGroup = w_.currentFg();
        QTest::mouseClick(ctl<QToolButton>(&w_, "SpeedButton7"), Qt::LeftButton);
    }

    void selectRegion() {
        auto* sectors = ctl<QListWidget>(&w_, "ListSectors");
        const int row = d_.below(sectors->count());
        note("click region list row " + std::to_string(row));
        clickRow(sectors, row);
    }

    void renameRegion() {
        if (d_.chance(80)) selectRegion();
        note("click Edit sector properties");
        QTest::mouseClick(ctl<QPushButton>(&w_, "cmdEditSectors"), Qt::LeftButton);
        QWidget* dlg = dialog("Tfrmsecprop");
        if (!dlg->isVisible()) return;
        const QString name = randomName(d_);
        note("retype region name " + show(name));
        auto* edit = ctl<QLineEdit>(dlg, "EditSectorName");
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (!edit->text().isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        typeText(edit, name);
        const int r = d_.below(10);
        if (r < 7) {
            note("click OK");
            may_.regionNames = true;
            // OK renames the selected region; a list given the focus has a
            // current row without a selection, and then nothing is renamed.
            const QList<QListWidgetItem*> selected = ctl<QListWidget>(&w_, "ListSectors")->selectedItems();
            const int region = selected.isEmpty() ? -1 : ctl<QListWidget>(&w_, "ListSectors")->row(selected.first());
            // What the box holds, as single bytes, cut to the field's width.
            std::string expected = ui::toBytes(edit->text().left(static_cast<qsizetype>(hdr::kRegionNameWidth)));
            expected = expected.substr(0, expected.find('\0'));
            QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
            if (region >= 0) EXPECT_EQ(doc_.regionName(region), expected) << "region " << region;
        } else if (r < 9) {
            note("click Cancel");
            QTest::mouseClick(ctl<QPushButton>(dlg, "Button2"), Qt::LeftButton);
        } else {
            note("leave the sector dialog open");
        }
    }

    void hyperWizard() {
        if (doc_.flightGroupCount() + 2 > kMaxFlightGroups) return deleteFlightGroup();
        note("click hyper point wizard");
        may_.addGroups = true;
        QTest::mouseClick(ctl<QToolButton>(&w_, "SpeedButton5"), Qt::LeftButton);
        QWidget* dlg = dialog("Tfrmhpwizard");
        if (!dlg->isVisible()) return;
        for (const char* name : {"ComboBox1", "ComboBox2"}) {
            if (d_.chance(10)) continue;
            auto* box = ctl<QComboBox>(dlg, name);
            const int row = d_.below(box->count());
            note(std::string("pick row ") + std::to_string(row) + " of " + name);
            pickRow(box, row);
        }
        auto* add = ctl<QPushButton>(dlg, "Button1");
        if (add->isEnabled() && d_.chance(85)) {
            const int before = doc_.flightGroupCount();
            note("click Add");
            QTest::mouseClick(add, Qt::LeftButton);
            EXPECT_EQ(doc_.flightGroupCount(), before + 2);
            EXPECT_FALSE(dlg->isVisible());
        }
    }

    void orderCoordinates() {
        selectFirstIfNone();
        auto* tabs = ctl<QTabWidget>(&w_, "TCFG");
        if (tabs->currentIndex() != 3) {
            note("click tab Orders");
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(3).center());
        }
        auto* button = ctl<QPushButton>(&w_, "cmdFGEditTC");
        if (button->isEnabled()) {
            note("click Edit/view co-ordinates");
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QWidget* dlg = dialog("TfrmfgorderCO");
        if (!dlg->isVisible()) return;
        allowEdit(dlg);
        auto* grid = ctl<QTableWidget>(dlg, "SGOrderCO");
        const int edits = a_->realBoxes ? 0 : d_.below(3);  // see step(): no cell edits with real boxes
        for (int i = 0; i < edits && grid->isEnabled(); ++i) editCell(grid);
        if (d_.chance(40)) {
            auto* box = ctl<QCheckBox>(dlg, QStringLiteral("CheckBox%1").arg(1 + d_.below(8)).toLatin1().constData());
            if (box->isEnabled()) {
                note("click " + where(box));
                click(box);
            }
        }
    }

    void missionPreferences() {
        note("click Edit mission preferences");
        may_.playerStart = true;
        QTest::mouseClick(ctl<QPushButton>(&w_, "Button1"), Qt::LeftButton);
        QWidget* dlg = dialog("TfrmMission");
        if (!dlg->isVisible()) return;
        auto* box = ctl<QComboBox>(dlg, "ComboMS");
        const int row = d_.below(box->count());
        note("pick start location row " + std::to_string(row));
        pickRow(box, row);
        EXPECT_EQ(doc_.playerStartLocation(), row);
        if (d_.chance(50)) {
            note("click Close");
            QTest::mouseClick(ctl<QPushButton>(dlg, "Button1"), Qt::LeftButton);
        }
    }

    void closeDialog() {
        std::vector<QWidget*> open;
        for (QWidget* dlg : dialogs())
            if (dlg->isVisible()) open.push_back(dlg);
        if (open.empty()) return note("close: no dialog open");
        QWidget* dlg = d_.pick(open);
        if (d_.chance(50)) {
            note("close box of " + dlg->objectName().toStdString());
            dlg->close();
        } else {
            note("Escape in " + dlg->objectName().toStdString());
            QTest::keyClick(dlg, Qt::Key_Escape);
        }
    }

    // --- undo and redo -------------------------------------------------------------

    bool inCellEditor() {
        QWidget* f = QApplication::focusWidget();
        QWidget* viewport = f && qobject_cast<QLineEdit*>(f) ? f->parentWidget() : nullptr;
        return viewport && qobject_cast<QAbstractItemView*>(viewport->parentWidget());
    }

    // The action was enabled exactly when it could act safely, and moved the
    // history by one step if it was. An edit committed on the way (a cell
    // editor losing the focus) makes a step first; then only the bytes count.
    void expectMoved(bool enabled, bool possible, int index, int count, int direction) {
        EXPECT_EQ(enabled, possible) << (direction < 0 ? "undo" : "redo") << " enabled wrongly";
        if (stack()->count() != count) return;
        EXPECT_EQ(stack()->index(), enabled ? index + direction : index);
    }

    // Undo or redo from the keyboard, with the focus where its keys reach the
    // window's shortcuts: the flight group list, the history, or a control of
    // the window that takes no text (a box with text takes Ctrl+Z for its own
    // undo, which is typing).
    void undoRedoByKey() {
        std::vector<QWidget*> targets;
        for (QComboBox* b : usable<QComboBox>())
            if (b->window() == &w_ && !b->isEditable()) targets.push_back(b);
        for (QCheckBox* b : usable<QCheckBox>())
            if (b->window() == &w_) targets.push_back(b);
        auto* history = w_.findChild<QWidget*>(QStringLiteral("HistoryView"));
        if (history && history->isVisible()) targets.push_back(history);
        QWidget* target = targets.empty() || d_.chance(60) ? ctl<ui::FlightGroupList>(&w_, "ListFG") : d_.pick(targets);
        reveal(target);
        target->window()->activateWindow();
        target->setFocus();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        static const std::vector<std::pair<QKeyCombination, const char*>> keys = {
            {Qt::CTRL | Qt::Key_Z, "Ctrl+Z"}, {Qt::CTRL | Qt::Key_Z, "Ctrl+Z"},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, "Ctrl+Shift+Z"}, {Qt::CTRL | Qt::Key_Y, "Ctrl+Y"}};
        const auto& [key, name] = d_.pick(keys);
        const bool undo = key == (Qt::CTRL | Qt::Key_Z);
        QUndoStack* s = stack();
        const bool enabled = action(undo ? "Undo" : "Redo")->isEnabled();
        const bool possible = (undo ? s->canUndo() : s->canRedo()) && !inCellEditor();
        const int index = s->index(), count = s->count();
        note(std::string("key ") + name + " in " + where(target));
        may_.everything = true;  // checked against the history's own record
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        expectMoved(enabled, possible, index, count, undo ? -1 : 1);
    }

    void undoRedoButton() {
        const bool undo = d_.chance(55);
        auto* button = ctl<QToolButton>(&w_, undo ? "UndoButton" : "RedoButton");
        QUndoStack* s = stack();
        const bool enabled = button->isEnabled();
        const bool possible = (undo ? s->canUndo() : s->canRedo()) && !inCellEditor();
        const int index = s->index(), count = s->count();
        note("click " + button->objectName().toStdString() + (enabled ? "" : " (disabled)"));
        may_.everything = true;
        QTest::mouseClick(button, Qt::LeftButton);
        expectMoved(enabled, possible, index, count, undo ? -1 : 1);
    }

    // A click on a row of the history jumps there, over any number of steps.
    void clickHistory() {
        auto* window = w_.findChild<QWidget*>(QStringLiteral("HistoryWindow"));
        if (!window || !window->isVisible()) {
            note("menu History");
            action("History")->trigger();
            QApplication::processEvents();
            window = w_.findChild<QWidget*>(QStringLiteral("HistoryWindow"));
            ASSERT_TRUE(window && window->isVisible()) << "the History window did not open";
        }
        auto* view = ctl<QUndoView>(window, "HistoryView");
        QUndoStack* s = stack();
        const int rows = view->model()->rowCount();
        ASSERT_EQ(rows, s->count() + 1) << "the history shows other steps than the stack holds";
        const int row = d_.below(rows);
        const int count = s->count();
        note("click History row " + std::to_string(row) + " of " + std::to_string(rows) + " (at " +
             std::to_string(s->index()) + ")");
        may_.everything = true;
        const QModelIndex item = view->model()->index(row, 0);
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        if (s->count() == count) EXPECT_EQ(s->index(), row) << "the click did not move the history there";
        if (d_.chance(15)) {
            note("close the History window");
            window->close();
        }
    }

    void newMission() {
        note("menu New mission");
        may_.everything = true;
        action("New mission")->trigger();
    }

    void openMission() {
        note("menu Open mission");
        const std::vector<std::uint8_t> before = doc_.serialize();
        const std::uint64_t revision = doc_.revision();
        action("Open mission")->trigger();
        if (doc_.revision() == revision) {
            // Cancelled, or a file that could not be read: the document is as it was.
            EXPECT_TRUE(doc_.serialize() == before) << "a failed open changed the document";
        } else {
            // Read: the document holds the file's bytes exactly, up to the end
            // of the last block (bytes after it are not kept).
            may_.everything = true;
            const std::vector<std::uint8_t> file = readBytes(doc_.fileName()), now = doc_.serialize();
            EXPECT_TRUE(file.size() >= now.size() && std::equal(now.begin(), now.end(), file.begin())) << doc_.fileName();
        }
    }

    void saveMission() {
        note("click save");
        QTest::mouseClick(ctl<QToolButton>(&w_, "SpeedButton1"), Qt::LeftButton);
        checkSaved();
    }

    void saveAsAndReopen() {
        const std::string name = "round-" + std::to_string(index_) + ".tie";
        const QString path = a_->path(name);
        note("menu Save mission as... " + name + ", then open it again");
        a_->forcedSave.push_back(path);
        action("Save mission as...")->trigger();
        ASSERT_TRUE(a_->forcedSave.empty());
        ASSERT_EQ(doc_.fileName(), path.toStdString()) << "save as did not write " << name;
        ASSERT_FALSE(doc_.isModified());
        const std::vector<std::uint8_t> saved = readBytes(path.toStdString());
        ASSERT_TRUE(saved == doc_.serialize()) << "the file differs from the document saved";
        a_->forcedOpen.push_back(path);
        action("Open mission")->trigger();
        ASSERT_TRUE(a_->forcedOpen.empty());
        EXPECT_TRUE(doc_.serialize() == saved) << "reopening changed the mission";
        EXPECT_FALSE(doc_.isModified());
        EXPECT_EQ(w_.currentFg(), 0);
        std::filesystem::remove(path.toStdString());  // keeps the open dialog's choices few
    }

    void viewers() {
        const char* name = d_.chance(50) ? "Briefing strings" : "About";
        note(std::string("menu ") + name);
        action(name)->trigger();
    }

    void closeMainWindow() {
        // Only the answer "Cancel" keeps the program running; ask it with changes
        // pending (as the title's mark says: undone back to the saved state, none are).
        if (!w_.isWindowModified()) return note("close the window: nothing to ask, skipped");
        note("close the main window, answer Cancel");
        a_->forcedUnsaved.push_back(ui::UnsavedAnswer::Cancel);
        w_.close();
        EXPECT_TRUE(a_->forcedUnsaved.empty());
        EXPECT_TRUE(w_.isVisible());
    }

    // Save as onto an existing file, with the write failing part way (the
    // process may write no file longer than 8 KB, which holds for root too):
    // the old file stays whole, no temporary file is left, the document and
    // its name are as they were, and the user is told.
    void failingSave() {
        const std::string victim = a_->dir + "/victim.tie";
        const std::vector<std::uint8_t> old = readBytes(victim);
        ASSERT_FALSE(old.empty());
        const std::string name = doc_.fileName();
        const bool modified = doc_.isModified();
        const int errors = a_->errors;
        note("menu Save mission as... victim.tie, the write fails");
        for (QWidget* dlg : dialogs()) dlg->hide();  // a question must not wait behind a dialog
        a_->forcedSave.push_back(QString::fromStdString(victim));
        // The limit is the whole process's: a recovery copy still being
        // written on the worker thread must not be caught by it.
        w_.waitForRecoveryCopy();
        ASSERT_NO_FATAL_FAILURE(withFileSizeLimit(8192, [&] { action("Save mission as...")->trigger(); }));
        QApplication::processEvents();  // the error box opens after the command
        EXPECT_TRUE(a_->forcedSave.empty());
        EXPECT_TRUE(readBytes(victim) == old) << "a failed save damaged the file it was to replace";
        EXPECT_GT(a_->errors, errors) << "a failed save said nothing";
        EXPECT_EQ(doc_.fileName(), name);
        EXPECT_EQ(doc_.isModified(), modified);
        for (const auto& e : std::filesystem::directory_iterator(a_->dir))
            EXPECT_FALSE(e.path().filename().string().starts_with(".victim.tie")) << "left behind: " << e.path();
    }

    // A file the window wrote holds exactly the document.
    void checkSaved() {
        if (doc_.isModified() || doc_.fileName().empty()) return;
        if (!std::filesystem::is_regular_file(doc_.fileName())) return;
        EXPECT_TRUE(readBytes(doc_.fileName()) == doc_.serialize()) << "the file differs from the document saved";
    }

    void note(const std::string& s) {
        log_.add("#" + std::to_string(index_) + " " + s + "  [fg " + std::to_string(w_.currentFg()) + "/" +
                 std::to_string(doc_.flightGroupCount()) + "]");
    }

private:
    template <class T>
    T* ctl(QWidget* top, const char* name) {
        T* w = top->findChild<T*>(QString::fromLatin1(name));
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }

    QWidget* dialog(const char* name) { return ctl<QDialog>(&w_, name); }
    QAction* action(const char* name) { return ctl<QAction>(&w_, name); }

    // The windows the user can act in: the main window and the dialogs that
    // are open. The message window hides itself on a timer, so it is left
    // out to keep a run the same every time.
    std::vector<QWidget*> dialogs() {
        std::vector<QWidget*> out;
        for (const char* name : {"Tfrmsecprop", "Tfrmhpwizard", "TfrmfgorderCO", "TfrmMission", "Tfrmbriefing",
                                 "Tfrmabout"})
            out.push_back(dialog(name));
        return out;
    }

    // The tab page that holds c, or null for a control outside the pages.
    QWidget* pageOf(QWidget* c) {
        auto* tabs = ctl<QTabWidget>(&w_, "TCFG");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(c)) return tabs->widget(i);
        return nullptr;
    }

    // Named, enabled controls the user can reach in those windows: shown, or
    // on a tab page one click away.
    template <class T>
    std::vector<T*> usable() {
        std::vector<QWidget*> tops = {&w_};
        for (QWidget* dlg : dialogs())
            if (dlg->isVisible()) tops.push_back(dlg);
        std::vector<T*> out;
        for (QWidget* top : tops) {
            for (T* c : top->findChildren<T*>()) {
                if (c->window() != top || c->objectName().isEmpty() || !c->isEnabled()) continue;
                QWidget* page = top == &w_ ? pageOf(c) : nullptr;
                if (page ? c->isVisibleTo(page) : c->isVisible()) out.push_back(c);
            }
        }
        return out;
    }

    // Brings the tab page of c to the front, with a click on its tab.
    void reveal(QWidget* c) {
        QWidget* page = c->window() == &w_ ? pageOf(c) : nullptr;
        auto* tabs = ctl<QTabWidget>(&w_, "TCFG");
        if (!page || tabs->currentWidget() == page) return;
        const int i = tabs->indexOf(page);
        note("click tab " + tabs->tabText(i).toStdString());
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    }

    // An edit in c may change the current flight group, or the start location;
    // an edit on the pages goes into every selected group.
    void allowEdit(QWidget* c) {
        may_.fgs.insert(w_.currentFg());
        if (c->window() == &w_)
            for (int g : w_.selection().groups()) may_.fgs.insert(g);
        if (c->window()->objectName() == "TfrmMission") may_.playerStart = true;
    }

    std::string where(QWidget* c) {
        const QWidget* top = c->window();
        return (top == &w_ ? std::string() : top->objectName().toStdString() + ".") + c->objectName().toStdString();
    }

    QLineEdit* openCellEditor(QTableWidget* grid) {
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }

    // One cell of a grid: opened by a double click, by F2 or by typing over
    // it; closed with Return, Tab or Escape, or left open.
    void editCell(QTableWidget* grid) {
        const int row = 1 + d_.below(grid->rowCount() - 1);
        const int column = 1 + d_.below(grid->columnCount() - 1);
        QTableWidgetItem* item = grid->item(row, column);
        ASSERT_NE(item, nullptr);
        const QString text = randomText(d_, true);
        const QPoint at = grid->visualItemRect(item).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        const int how = d_.below(3);
        note(std::string(how == 0 ? "double-click" : how == 1 ? "F2 on" : "type over") + " cell (" +
             std::to_string(column) + "," + std::to_string(row) + ") of " + where(grid) + ": " + show(text));
        QString rest = text;
        if (how == 0) {
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        } else if (how == 1) {
            QTest::keyClick(grid, Qt::Key_F2);
        } else if (!rest.isEmpty()) {
            typeText(grid, rest.left(1));  // the first key opens the editor and lands in it
            rest = rest.mid(1);
        }
        QLineEdit* editor = openCellEditor(grid);
        if (!editor) return note("  no editor opened");
        if (how != 2) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            if (!editor->text().isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
        }
        typeText(editor, rest);
        const int end = d_.below(10);
        if (end < 6) {
            note("  Return");
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (end < 7) {
            note("  Tab");
            QTest::keyClick(editor, Qt::Key_Tab);
        } else if (end < 9) {
            note("  Escape");
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            note("  editor left open");
        }
        QApplication::processEvents();  // the view commits the editor's text queued
    }

    ui::MainWindow& w_;
    MissionDocument& doc_;
    std::shared_ptr<Answers> a_;
    Dice& d_;
    ActionLog& log_;
    const int kMaxFlightGroups;  // keeps every action quick
    int index_ = 0;
    std::vector<std::uint8_t> shadow_;  // the mission's bytes before the action
    MayChange may_;
    std::vector<std::uint8_t> cleanBytes_;  // the mission as last read or saved
    // The mirror of the history (see checkHistory).
    std::vector<Step> steps_;
    Snapshot last_;              // the mission as last announced
    Snapshot opened_, saved_;    // as at the last new or open, and as last saved
    int clean_ = 0;              // the stack index of the saved state; -1 when gone
    bool rewrittenSinceSave_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

// A mission whose records are random bytes: values beyond every list, flags
// other than 0 and 1, references past the last flight group.
std::vector<std::uint8_t> startMission(std::uint32_t seed, int flightGroups) {
    MissionShape shape;
    shape.flightGroups = flightGroups;
    shape.messages = 3;
    shape.seed = seed;
    return makeMissionBytes(shape);
}

// Files every open must refuse without touching the document, and one it
// reads without the bytes after the end.
void writeMalformedFiles(const TempDir& dir, const std::vector<std::uint8_t>& start) {
    ASSERT_TRUE(writeBytes(dir.file("cut.tie"), std::vector<std::uint8_t>(start.begin(), start.begin() + 20000)));
    ASSERT_TRUE(writeBytes(dir.file("header-only.tie"), std::vector<std::uint8_t>(start.begin(), start.begin() + 628)));
    ASSERT_TRUE(writeBytes(dir.file("empty.tie"), {}));
    std::vector<std::uint8_t> b = start;
    setWordAt(b, hdr::FlightGroupCount.offset, -1);
    ASSERT_TRUE(writeBytes(dir.file("negative-count.tie"), b));
    b = start;
    setWordAt(b, hdr::FlightGroupCount.offset, static_cast<std::int16_t>(wordAt(start, hdr::FlightGroupCount.offset) + 40));
    ASSERT_TRUE(writeBytes(dir.file("count-past-end.tie"), b));
    b = start;
    setWordAt(b, hdr::MessageCount.offset, 32767);
    ASSERT_TRUE(writeBytes(dir.file("messages-past-end.tie"), b));
    b = start;
    b.resize(b.size() + 333, 0xA5);
    ASSERT_TRUE(writeBytes(dir.file("trailing.tie"), b));
}

struct MonkeyRun {
    const char* actionsVariable;
    int defaultActions;
    int startFlightGroups;
    int maxFlightGroups;
    bool realBoxes;
};

void runMonkey(const MonkeyRun& run) {
    const std::uint32_t seed = envNumber("VESSIK_MONKEY_SEED", 20240611);
    const int actions = static_cast<int>(envNumber(run.actionsVariable, static_cast<std::uint32_t>(run.defaultActions)));
    std::cout << "monkey: seed " << seed << ", " << actions << " actions" << (run.realBoxes ? ", real boxes" : "")
              << " (VESSIK_MONKEY_SEED=" << seed << " repeats this run)" << std::endl;

    TempDir dir;
    Dice dice(seed);
    ActionLog log;
    log.echo = envNumber("VESSIK_MONKEY_TRACE", 0) != 0;
    const CrashReport crashReport(log, seed);
    auto answers = std::make_shared<Answers>();
    answers->dice = &dice;
    answers->log = &log;
    answers->dir = dir.path();
    answers->realBoxes = run.realBoxes;
    const std::vector<std::uint8_t> start = startMission(seed, run.startFlightGroups);
    ASSERT_TRUE(writeBytes(dir.file("start.tie"), start));
    ASSERT_TRUE(writeBytes(dir.file("victim.tie"), startMission(seed + 1, 2)));
    writeMalformedFiles(dir, start);

    MissionDocument doc;
    ui::MainWindow window(doc, std::make_unique<MonkeyPrompts>(answers));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // However the test ends, a failure comes with the seed and the last actions.
    struct ReportOnFailure {
        const ActionLog& log;
        std::uint32_t seed;
        ~ReportOnFailure() {
            if (::testing::Test::HasFailure())
                ADD_FAILURE() << "VESSIK_MONKEY_SEED=" << seed << " repeats this run. The last actions:\n"
                              << log.text();
        }
    } const report{log, seed};

    // Half the runs begin with the generated mission, half with the default one;
    // a large roster always begins with it.
    if (run.startFlightGroups > 12 || dice.chance(50)) {
        log.add("open start.tie");
        answers->forcedOpen.push_back(answers->path("start.tie"));
        QTest::mouseClick(window.findChild<QToolButton*>("SpeedButton2"), Qt::LeftButton);
        ASSERT_EQ(doc.flightGroupCount(), run.startFlightGroups);
    }
    Monkey monkey(window, doc, answers, dice, log, run.maxFlightGroups);

    for (int i = 1; i <= actions; ++i) {
        monkey.step(i);
        monkey.checkWindow();
        if (i % 100 == 0) monkey.checkAll();
        if (::testing::Test::HasFailure()) return;
    }

    monkey.undoAndRedoEverything();
    if (::testing::Test::HasFailure()) return;

    // Save, read the file back into a fresh document and into the window, save
    // again: the bytes never change.
    monkey.note("final save as final.tie");
    for (QWidget* dlg : window.findChildren<QDialog*>()) dlg->hide();
    answers->forcedUnsaved.clear();
    answers->forcedSave.push_back(answers->path("final.tie"));
    window.SaveMissionAsCommand();
    ASSERT_EQ(doc.fileName(), dir.file("final.tie"));
    ASSERT_FALSE(doc.isModified());
    const std::vector<std::uint8_t> saved = readBytes(dir.file("final.tie"));
    EXPECT_TRUE(saved == doc.serialize()) << "the file differs from the document saved";
    EXPECT_EQ(saved.size(), expectedFileSize(doc));
    monkey.checkAll();

    MissionDocument fresh;
    ASSERT_TRUE(fresh.read(dir.file("final.tie")).ok());
    checkDocument(fresh);
    EXPECT_TRUE(fresh.serialize() == saved) << "reading the file back gives other bytes";
    EXPECT_EQ(fresh.displayNames(), doc.displayNames());

    monkey.note("reopen final.tie and save it again");
    answers->forcedOpen.push_back(answers->path("final.tie"));
    QTest::mouseClick(window.findChild<QToolButton*>("SpeedButton2"), Qt::LeftButton);
    ASSERT_TRUE(answers->forcedOpen.empty());
    monkey.checkAll();
    EXPECT_TRUE(window.SaveMissionCommand());
    EXPECT_TRUE(readBytes(dir.file("final.tie")) == saved) << "saving the reopened mission changed the file";
    EXPECT_TRUE(doc.serialize() == saved);
    std::cout << "monkey: " << actions << " actions, " << answers->errors << " error boxes, "
              << answers->realBoxesAnswered << " real boxes answered, " << doc.flightGroupCount()
              << " flight groups at the end" << std::endl;
    if (run.realBoxes) EXPECT_GT(answers->realBoxesAnswered, 0) << "no real box was opened and answered";
}

TEST(Monkey, RandomUserActionsKeepTheMissionWhole) {
    runMonkey({.actionsVariable = "VESSIK_MONKEY_ACTIONS", .defaultActions = 3000, .startFlightGroups = 12,
               .maxFlightGroups = 40, .realBoxes = false});
}

// A few hundred flight groups: edits, adds and deletes far down the list
// leave every other group as it was.
TEST(Monkey, LargeRosterKeepsTheOtherGroups) {
    runMonkey({.actionsVariable = "VESSIK_MONKEY_LARGE_ACTIONS", .defaultActions = 300, .startFlightGroups = 300,
               .maxFlightGroups = 310, .realBoxes = false});
}

// The editor's own message boxes open, with their nested event loops, and
// are answered by key presses from a timer.
TEST(Monkey, RealMessageBoxesAnsweredByKeys) {
    runMonkey({.actionsVariable = "VESSIK_MONKEY_BOX_ACTIONS", .defaultActions = 150, .startFlightGroups = 12,
               .maxFlightGroups = 40, .realBoxes = true});
}

}  // namespace
}  // namespace vessik::testkit
