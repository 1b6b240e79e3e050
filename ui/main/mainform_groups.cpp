// Working on several flight groups at once from the flight group list and
// the Edit menu: duplicate, copy, cut, paste and move. Each is one step of
// the history; every reference follows the group it names (by identity), and
// what names no group afterwards is listed to the user.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "controlrules.h"
#include "fglist.h"
#include "groupops.h"
#include "mainform.h"
#include "mission.h"
#include "dialogs/issueswindow.h"
#include "prompts.h"
#include "qtext.h"
#include "settings.h"
#include "textform.h"

namespace vessik::ui {

namespace {

// The editor's own clipboard format. copyGroups stores the same bytes as plain text too, and
// pasteGroups prefers this format and falls back to the text.
const QString kFragmentMime = QStringLiteral("application/x-vessik-flight-groups");

QStringList linesOf(const std::vector<std::string>& lines) {
    QStringList out;
    for (const std::string& line : lines) out.append(fromBytes(line));
    return out;
}

// The groups of a paste by the names they were copied with ("Beta 1, Red 1"),
// as group steps name a few groups; more, or nameless ones, by their count.
QString pastedText(const GroupFragment& fragment) {
    constexpr int kNamed = 3;
    const int n = fragment.count();
    QStringList names;
    for (int i = 0; i < n && n <= kNamed; ++i) {
        const char* rec = reinterpret_cast<const char*>(fragment.records.data()) + std::size_t(i) * block::kFlightGroup;
        const char* name = rec + fgrec::Name.offset;
        names.append(fromBytes(std::string(name, std::find(name, name + fgrec::Name.width, '\0'))));
    }
    if (names.isEmpty() || names.contains(QString()))
        return n == 1 ? QStringLiteral("1 flight group") : QStringLiteral("%1 flight groups").arg(n);
    return names.join(QStringLiteral(", "));
}

}  // namespace

QString Tfrmmain::groupsText(const std::vector<int>& groups) const {
    // A few groups by number and name ("FG 5 Red 1, FG 10 Red 2"); more by their count.
    constexpr std::size_t kNamed = 3;
    if (groups.size() > kNamed) return QStringLiteral("%1 flight groups").arg(groups.size());
    QStringList parts;
    for (int fg : groups) {
        QString t = QStringLiteral("FG %1").arg(fg);
        if (const QString name = fromBytes(doc_.text(fg, fgrec::Name)); !name.isEmpty()) t += QLatin1Char(' ') + name;
        parts.append(t);
    }
    return parts.join(QStringLiteral(", "));
}

void Tfrmmain::noteCleared(const GroupEdit& edit, const QString& by) {
    if (edit.cleared.empty()) return;
    if (issues_) issues_->issues().addCleared(edit.cleared, by);
}

void Tfrmmain::buildGroupActions(QMenu* edit) {
    ListFG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListFG->setContextMenuPolicy(Qt::ActionsContextMenu);
    struct Item {
        QAction** action;
        const char* text;
        const char* name;
        QKeySequence key;
        std::function<void()> run;
        bool asks = false;  // may open a question: run once the key or menu handling has returned
    };
    const Item items[] = {
        {&actDuplicate_, "&Duplicate", "Duplicate", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { duplicateGroups(); }},
        {&actCopy_, "&Copy", "Copy", QKeySequence::Copy, [this] { copyGroups(); }},
        {&actCut_, "Cu&t", "Cut", QKeySequence::Cut, [this] { cutGroups(); }, true},
        {&actPaste_, "&Paste", "Paste", QKeySequence::Paste, [this] { pasteGroups(); }, true},
        {&actMoveUp_, "Move &up", "Move up", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), [this] { moveGroupsBy(-1); }},
        {&actMoveDown_, "Move do&wn", "Move down", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down),
         [this] { moveGroupsBy(1); }},
    };
    // The list's own keys, also in its right-click menu. The keys stay the
    // list's (after the tab, the menu only names them); a delete asks once
    // the menu has closed.
    auto* add = new QAction(QStringLiteral("&Add\tIns"), ListFG);
    add->setObjectName(QStringLiteral("AddFlightGroup"));
    connect(add, &QAction::triggered, ListFG, &FlightGroupList::addRequested);
    auto* remove = new QAction(QStringLiteral("De&lete\tDel"), ListFG);
    remove->setObjectName(QStringLiteral("DeleteFlightGroup"));
    connect(remove, &QAction::triggered, ListFG, &FlightGroupList::deleteRequested);
    auto* apart = new QAction(ListFG);
    apart->setSeparator(true);
    ListFG->addActions({add, remove, apart});
    edit->addSeparator();
    for (const Item& i : items) {
        QAction* a = edit->addAction(QString::fromLatin1(i.text));
        a->setObjectName(QString::fromLatin1(i.name));
        a->setShortcut(i.key);
        // Copy and paste keys stay the text boxes' own: these act while the
        // list has the focus, and from the menus.
        a->setShortcutContext(Qt::WidgetShortcut);
        ListFG->addAction(a);
        // A question is a box with its own event loop: Cut and Paste, which
        // may ask, start once the action's own handling has returned.
        connect(a, &QAction::triggered, this, i.run, i.asks ? Qt::QueuedConnection : Qt::AutoConnection);
        *i.action = a;
    }
    connect(ListFG, &FlightGroupList::itemSelectionChanged, this, &Tfrmmain::updateSelectionStatus);
    connect(ListFG, &FlightGroupList::moveRequested, this, &Tfrmmain::dropGroups);
}

std::vector<int> Tfrmmain::selectedGroups() const {
    std::vector<int> groups;
    for (int row : ListFG->selectedRows())
        if (doc_.hasFlightGroup(row + 1)) groups.push_back(row + 1);
    return groups;
}

void Tfrmmain::selectGroups(const std::vector<int>& groups, int current) {
    if (groups.empty()) return;
    // One is shown on the pages; the rest join the selection.
    selectFlightGroup(current > 0 ? current : groups.front());
    std::vector<int> rows;
    for (int fg : groups) rows.push_back(fg - 1);
    ListFG->selectRows(rows);
    updateSelectionStatus();
}

void Tfrmmain::updateSelectionStatus() {
    std::vector<int> groups = selectedGroups();
    selection_->setGroups(groups);
    const int n = static_cast<int>(groups.size());
    statusSelection_->setText(n > 1 ? QStringLiteral("%1 selected").arg(n) : QString());
}

QString Tfrmmain::clipboardSource() const {
    // For the reader of the text only: a paste tells its own document by the
    // document's token, never by a file name.
    return QString::fromStdString(doc_.fileName());
}

bool Tfrmmain::runGroupEdit(const QString& name, const std::function<Result(MissionDocument&, GroupEdit&)>& op,
                            GroupEdit& edit, int keepCurrent, bool sayCleared) {
    Result result = Result::success();
    edits_->edit(this, [&](MissionDocument& d) { result = op(d, edit); }, EditSession::Typing::Step, name);
    if (!result) {
        showCommandError(QString::fromStdString(result.message()));
        return false;
    }
    const bool keep = keepCurrent > 0 && keepCurrent < static_cast<int>(edit.placed.size());
    selectGroups(edit.placed, keep ? edit.placed[static_cast<std::size_t>(keepCurrent)] : 0);
    noteCleared(edit, name);
    if (sayCleared && !edit.cleared.empty()) {
        // Said once the command's own handling is over: the box has its own loop.
        const QStringList lines = linesOf(describeCleared(doc_, edit.cleared));
        QTimer::singleShot(0, this, [this, lines] {
            prompts_->showInformation(this, applicationTitle(),
                                      QStringLiteral("These references name no flight group now (they are listed in "
                                                     "the Issues window):\n") +
                                          lines.join(QLatin1Char('\n')));
        });
    }
    return true;
}

void Tfrmmain::duplicateGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    GroupEdit edit;
    const bool rename = settings::renameCopies();
    runGroupEdit(QStringLiteral("Duplicate %1").arg(groupsText(groups)),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::duplicateGroups(d, groups, e, rename); }, edit);
}

namespace {

void putOnClipboard(const GroupFragment& fragment) {
    const std::string text = textform::exportFragment(fragment);
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(text);
    data->setData(kFragmentMime, bytes);
    data->setText(QString::fromUtf8(bytes));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

void Tfrmmain::copyGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    putOnClipboard(takeGroups(doc_, groups, clipboardSource().toStdString(), true));
    statusBar()->showMessage(QStringLiteral("Copied %1").arg(groupsText(groups)), 3000);
}

bool Tfrmmain::removeGroups(const std::vector<int>& groups, const QString& verb, GroupEdit& edit) {
    const bool one = groups.size() == 1;
    QStringList lines;
    // The lines of the References window; with several groups, each says
    // which of them it names.
    for (const RefSlot& ref : referencesFromOutside(doc_, groups)) {
        QString line = fromBytes(referenceLine(doc_, ref));
        if (!one) {
            const int named = doc_.record(ref.fromFg)[ref.offset] + 1;
            line += QStringLiteral(" names FG %1").arg(named);
            if (const QString n = fromBytes(doc_.text(named, fgrec::Name)); !n.isEmpty()) line += QLatin1Char(' ') + n;
        }
        lines.append(line);
    }
    const QString what = one ? fromBytes(doc_.listText(groups.front())) : QStringLiteral("%1 flight groups").arg(groups.size());
    if (!lines.isEmpty() && !prompts_->confirmDelete(this, what, lines)) return false;
    const QString name = QStringLiteral("%1 %2").arg(verb, groupsText(groups));
    choosingNext_ = true;
    showNoFlightGroup();  // before the change: see showNoFlightGroup
    Result result = Result::success();
    edits_->edit(this, [&](MissionDocument& d) { result = vessik::deleteGroups(d, groups, edit); },
                 EditSession::Typing::Step, name);
    if (result) selectAfterRemoving(groups.front());
    choosingNext_ = false;
    if (currentFg() == 0) showNoFlightGroup();
    if (!result) {
        showCommandError(QString::fromStdString(result.message()));
        return false;
    }
    noteCleared(edit, name);
    return true;
}

void Tfrmmain::cutGroups() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    const QString what = groupsText(groups);
    GroupFragment fragment = takeGroups(doc_, groups, clipboardSource().toStdString(), true);
    GroupEdit edit;
    if (!removeGroups(groups, QStringLiteral("Cut"), edit)) return;
    // The paste of this cut gives the cleared references to the copies.
    fragment.isCut = true;
    fragment.cut = edit.cut;
    putOnClipboard(fragment);
    statusBar()->showMessage(QStringLiteral("Cut %1").arg(what), 3000);
}

void Tfrmmain::pasteGroups() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Read on the window's thread: copied groups at about 80 MB a second, a
    // text of nothing but empty objects at about 15. A larger clipboard
    // would freeze the window for longer than about a second.
    constexpr qsizetype kMaxPasteBytes = 16 << 20;
    QByteArray bytes;
    if (data && data->hasFormat(kFragmentMime)) {
        bytes = data->data(kFragmentMime);
    } else if (data && data->hasText()) {
        const QString text = data->text();
        // Each character is a byte or more: a text that long is not converted.
        bytes = text.size() > kMaxPasteBytes ? QByteArray(text.size(), ' ') : text.toUtf8();
    }
    if (bytes.size() > kMaxPasteBytes) {
        showCommandError(QStringLiteral("Cannot paste: the clipboard holds %1 MB of text, and the editor pastes at most "
                                        "16 MB (about 1,000 flight groups) at once. Copy fewer flight groups at a "
                                        "time, or use vessik-cli paste.")
                             .arg((bytes.size() + (1 << 20) - 1) >> 20));
        return;
    }
    GroupFragment fragment;
    const Result read = textform::importFragment(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), fragment);
    if (!read) {
        showCommandError(QStringLiteral("Cannot paste: %1").arg(QString::fromStdString(read.message())));
        return;
    }
    const bool sameDocument = !fragment.token.empty() && fragment.token == doc_.token();
    PasteOptions options;
    // The paste of a cut whose groups are gone is the end of a move: they keep their names.
    bool moving = sameDocument && fragment.isCut;
    for (std::uint64_t id : fragment.ids) moving = moving && doc_.findGroup(id) == 0;
    options.rename = settings::renameCopies() && !moving;
    bool asked = false;
    if (!sameDocument) {
        // The references not found first, then those found, each by both names.
        std::vector<OutsideReference> outside = resolveOutside(doc_, fragment);
        std::stable_partition(outside.begin(), outside.end(), [](const OutsideReference& o) { return !o.found; });
        if (!outside.empty() && !outside.front().found) {
            asked = true;
            switch (prompts_->askOutsideReferences(this, linesOf(describeOutside(outside)))) {
            case OutsideAnswer::Cancel: return;
            case OutsideAnswer::KeepNumbers: options.keepUnfound = true; break;
            case OutsideAnswer::Clear: break;
            }
        }
    }
    const int after = currentFg() > 0 ? currentFg() : doc_.flightGroupCount();
    GroupEdit edit;
    const QString name = QStringLiteral("Paste %1").arg(pastedText(fragment));
    // Cleared references the user has just agreed to are not said again.
    if (!runGroupEdit(name, [&](MissionDocument& d, GroupEdit& e) { return vessik::pasteGroups(d, fragment, after, options, e); },
                      edit, 0, !asked))
        return;
    if (asked || edit.outside.empty() || !edit.cleared.empty()) return;
    // Every outside reference was found: said once, as a note.
    const QStringList lines = linesOf(describeOutside(edit.outside));
    QTimer::singleShot(0, this, [this, lines] {
        prompts_->showInformation(this, applicationTitle(),
                                  QStringLiteral("These references of the pasted flight groups name groups that were "
                                                 "not pasted; each was found here:\n") +
                                      lines.join(QLatin1Char('\n')));
    });
}

void Tfrmmain::moveGroupsBy(int delta) {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    // Each group moves one place, keeping the gaps; nothing moves when none can.
    if (delta < 0 ? groups.front() == 1 && groups.back() == static_cast<int>(groups.size())
                  : groups.front() == doc_.flightGroupCount() - static_cast<int>(groups.size()) + 1 &&
                        groups.back() == doc_.flightGroupCount())
        return;
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Move %1 %2").arg(groupsText(groups), delta < 0 ? QStringLiteral("up") : QStringLiteral("down")),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::shiftGroups(d, groups, delta, e); }, edit);
}

void Tfrmmain::dropGroups(const std::vector<int>& groups, int before) {
    if (groups.empty() || !doc_.hasFlightGroup(groups.back())) return;
    // The first group lands where the drop was, counted without the groups
    // that leave from above it.
    const auto above = std::count_if(groups.begin(), groups.end(), [before](int fg) { return fg - 1 < before; });
    const int to = std::clamp(before - static_cast<int>(above) + 1, 1,
                              doc_.flightGroupCount() - static_cast<int>(groups.size()) + 1);
    const bool together = groups.back() - groups.front() + 1 == static_cast<int>(groups.size());
    if (together && to == groups.front()) return;  // dropped where they are
    // The group on the pages (the one the drag started on) stays there.
    const auto current = std::find(groups.begin(), groups.end(), currentFg());
    GroupEdit edit;
    runGroupEdit(QStringLiteral("Move %1 to position %2").arg(groupsText(groups)).arg(to),
                 [&](MissionDocument& d, GroupEdit& e) { return vessik::moveGroups(d, groups, to, e); }, edit,
                 current == groups.end() ? 0 : static_cast<int>(current - groups.begin()));
}

}  // namespace vessik::ui
