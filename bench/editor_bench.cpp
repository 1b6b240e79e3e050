// The editor's reactions on a mission of 1,000 flight groups, measured on the
// real main window (offscreen) driven as a user drives it, plus start-up and
// peak memory beside a minimal Qt program. Every figure is the median of
// single actions; the summary at the end sets them against their targets.
//
// Each timed action includes the event processing that follows it (layout
// and painting of the offscreen window), since a reaction has landed only
// once its frame is drawn.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "layout.h"
#include "main/mainform.h"
#include "main/prompts.h"
#include "mission.h"
#include "missionfactory.h"
#include "vocab.h"

extern char** environ;

namespace {

using namespace vessik;
using namespace vessik::testkit;
using Clock = std::chrono::steady_clock;

constexpr int kFlightGroups = 1000;
constexpr int kReactionSamples = 61;
constexpr int kFileSamples = 31;
constexpr int kProcessSamples = 15;
constexpr int kMemorySamples = 5;

// --- the mission ------------------------------------------------------------------

// Readable names, craft types that have a name, and every value in range. The
// targets of every trigger and order of an odd flight group are flight groups
// (index lists of 1,000 rows), those of an even one craft types (231 rows):
// selecting odd and even groups in turn changes all eight target index lists
// every time, the heaviest selection a mission of this size has.
// variant gives another mission of the same shape, every name different.
std::vector<std::uint8_t> makeBenchMission(int variant = 0) {
    MissionShape shape;
    shape.flightGroups = kFlightGroups;
    shape.messages = 64;
    shape.seed = 1000 + static_cast<std::uint32_t>(variant);
    MissionDocument doc;
    if (!MissionDocument::parse(makeMissionBytes(shape), doc)) std::abort();

    std::vector<int> craftTypes;
    const vocab::Rows& craft = vocab::craftNames();
    for (std::size_t t = 1; t < craft.size(); ++t)
        if (!craft[t].empty() && !std::isdigit(static_cast<unsigned char>(craft[t][0])))
            craftTypes.push_back(static_cast<int>(t));
    const char* const callsigns[] = {"Alpha", "Beta",  "Gamma", "Delta", "Red",   "Gold",
                                     "Blue",  "Green", "Rogue", "Tango", "Omega", "Sigma"};
    std::mt19937 rng(7 + static_cast<std::uint32_t>(variant));
    auto pick = [&](int n) { return static_cast<std::uint8_t>(rng() % static_cast<unsigned>(n)); };
    for (int fg = 1; fg <= kFlightGroups; ++fg) {
        const auto targetClass =
            static_cast<std::uint8_t>(fg % 2 == 1 ? vocab::kClassFlightGroup : vocab::kClassShipType);
        const std::string name = std::string(callsigns[(fg + variant) % 12]) + " " + std::to_string(fg + variant);
        doc.setFgName(fg, name);
        doc.setFgCargo(fg, "Supplies");
        doc.setByte(fg, fgrec::CraftType, static_cast<std::uint8_t>(craftTypes[rng() % craftTypes.size()]));
        doc.setByte(fg, fgrec::CraftCount, static_cast<std::uint8_t>(1 + pick(6)));
        doc.setByte(fg, fgrec::Iff, pick(6));
        doc.setByte(fg, fgrec::Team, pick(10));
        doc.setByte(fg, fgrec::AiRank, pick(6));
        doc.setByte(fg, fgrec::Status, pick(51));
        doc.setByte(fg, fgrec::Warhead, pick(9));
        doc.setByte(fg, fgrec::Beam, pick(5));
        doc.setByte(fg, fgrec::PlayerNumber, 0);
        doc.setByte(fg, fgrec::Role, pick(52));
        for (std::size_t base : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                                 fgrec::DepartureTrigger2}) {
            doc.setByte(fg, trigger::Condition + base, pick(51));
            doc.setByte(fg, trigger::TargetClass + base, targetClass);
            doc.setByte(fg, trigger::TargetIndex + base, pick(256));
            doc.setByte(fg, trigger::Amount + base, pick(51));
        }
        for (ByteField f : {fgrec::ArrivalAndOr, fgrec::DepartureAndOr, fgrec::ArrivalViaMothership,
                            fgrec::DepartureViaMothership})
            doc.setByte(fg, f, pick(2));
        doc.setByte(fg, fgrec::ArrivalMothership, pick(256));
        doc.setByte(fg, fgrec::DepartureMothership, pick(256));
        for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot) {
            const std::size_t base = fgrec::orderBase(slot);
            doc.setByte(fg, order::OrderType + base, pick(51));
            doc.setByte(fg, order::Throttle + base, pick(11));
            for (int t = 1; t <= 4; ++t) {
                doc.setByte(fg, order::targetClass(t) + base, targetClass);
                doc.setByte(fg, order::targetIndex(t) + base, pick(256));
            }
            doc.setWord(fg, order::Targets12Both + base, pick(2));
            doc.setWord(fg, order::Targets34Both + base, pick(2));
        }
        for (std::size_t g = 0; g < fgrec::kGoals; ++g) {
            const std::size_t base = fgrec::goalBase(g);
            doc.setByte(fg, goal::GoalKind + base, pick(4));
            doc.setByte(fg, goal::GoalCondition + base, pick(51));
            doc.setByte(fg, goal::GoalAmount + base, pick(51));
        }
        for (std::size_t n = 1; n <= fgrec::kStartPoints; ++n) {
            doc.setWord(fg, point::Enabled + fgrec::startPointBase(n), pick(2));
            doc.setByte(fg, fgrec::startPointRegion(n), pick(4));
        }
    }
    return doc.serialize();
}

// --- the window ---------------------------------------------------------------------

// Answers the window's questions as a user who discards unsaved edits; an
// error box means the benchmark is broken.
class BenchPrompts : public ui::Prompts {
public:
    QString openMissionFile(QWidget*) override { return {}; }
    QString saveMissionFile(QWidget*) override { return {}; }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
    ui::UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return ui::UnsavedAnswer::Discard; }
    bool confirmDelete(QWidget*, const QString&, const QStringList&) override { return false; }
    void showError(QWidget*, const QString&, const QString& text) override {
        std::cerr << "editor_bench: the editor reported an error: " << text.toStdString() << '\n';
        std::abort();
    }
};

struct Editor {
    TempDir dir;
    std::string missionPath;
    std::string otherMissionPath;  // same shape, other names: opened in turn with the first
    std::size_t missionSize = 0;
    MissionDocument doc;
    std::unique_ptr<ui::Tfrmmain> window;
    // Rows added to the window's lists since the last reset, and in how many fills.
    std::int64_t rowsFilled = 0;
    std::int64_t fills = 0;

    template <class T>
    T* ctl(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            std::cerr << "editor_bench: no control " << name << '\n';
            std::abort();
        }
        return w;
    }
};

std::unique_ptr<Editor> theEditor;  // made on first use, gone before the application

Editor& editor() {
    if (!theEditor) {
        theEditor = std::make_unique<Editor>();
        Editor* ed = theEditor.get();
        const std::vector<std::uint8_t> bytes = makeBenchMission();
        ed->missionPath = ed->dir.file("campaign.tie");
        ed->missionSize = bytes.size();
        ed->otherMissionPath = ed->dir.file("other.tie");
        if (!writeBytes(ed->missionPath, bytes) || !writeBytes(ed->otherMissionPath, makeBenchMission(1)))
            std::abort();
        ed->window = std::make_unique<ui::Tfrmmain>(ed->doc, std::make_unique<BenchPrompts>());
        ed->window->show();
        QApplication::setActiveWindow(ed->window.get());
        if (!QTest::qWaitForWindowExposed(ed->window.get())) std::abort();
        if (!ed->window->openMissionFile(QString::fromStdString(ed->missionPath))) std::abort();
        QApplication::processEvents();
        // A list is filled either row by row (rows inserted) or whole (a reset
        // to rows; a reset to none only empties it).
        const auto watch = [ed](QAbstractItemModel* model) {
            QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                             [ed](const QModelIndex&, int first, int last) {
                                 ed->rowsFilled += last - first + 1;
                                 ++ed->fills;
                             });
            QObject::connect(model, &QAbstractItemModel::modelReset, model, [ed, model] {
                if (model->rowCount() == 0) return;
                ed->rowsFilled += model->rowCount();
                ++ed->fills;
            });
        };
        for (QComboBox* box : ed->window->findChildren<QComboBox*>()) watch(box->model());
        for (QListWidget* list : ed->window->findChildren<QListWidget*>()) watch(list->model());
    }
    return *theEditor;
}

// Times one action together with the event processing it causes.
template <class F>
double timed(F&& action) {
    const auto start = Clock::now();
    action();
    QApplication::processEvents();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void settle() { QApplication::processEvents(); }

void reportFills(benchmark::State& state, std::int64_t rows, std::int64_t fills) {
    state.counters["rows_filled"] = static_cast<double>(rows);
    state.counters["lists_filled"] = static_cast<double>(fills);
}

void clickFlightGroup(Editor& e, int row) {
    QListWidget* list = e.ctl<QListWidget>("ListFG");
    list->scrollToItem(list->item(row));
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    settle();
}

// --- 1 to 4: reactions ----------------------------------------------------------------

// Selecting flight groups spread over the list, odd and even in turn, with
// every tab loaded.
void BM_SelectFlightGroup(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    QListWidget* list = e.ctl<QListWidget>("ListFG");
    static const int rows[] = {0, 499, 998, 251, 750, 123, 876, 1};
    // Every sample is a run of its own (one iteration each): the turn is kept across them.
    static std::size_t next = 0;
    for (auto _ : state) {
        const int row = rows[next++ % std::size(rows)];
        list->scrollToItem(list->item(row));
        settle();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        e.rowsFilled = e.fills = 0;
        state.SetIterationTime(timed([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); }));
        if (e.window->currentFg() != row + 1) state.SkipWithError("the click did not select the flight group");
        reportFills(state, e.rowsFilled, e.fills);
    }
}

// Keys typed alternately: a character at the end of the text, then Backspace.
// Each sample checks that the key reached the document.
void typeAlternately(benchmark::State& state, const char* box, Qt::Key key, bool& add) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* edit = e.ctl<QLineEdit>(box);
    edit->setFocus();
    edit->end(false);
    settle();
    for (auto _ : state) {
        e.rowsFilled = e.fills = 0;
        const Qt::Key k = add ? key : Qt::Key_Backspace;
        add = !add;
        const std::uint64_t before = e.doc.revision();
        state.SetIterationTime(timed([&] { QTest::keyClick(edit, k); }));
        if (e.doc.revision() == before) state.SkipWithError("the key changed nothing in the document");
        reportFills(state, e.rowsFilled, e.fills);
    }
}

void BM_TypeNameKey(benchmark::State& state) {
    static bool add = true;
    typeAlternately(state, "EditFGName", Qt::Key_X, add);
}

void BM_TypeCountKey(benchmark::State& state) {
    // The count shows one digit; a second digit and Backspace keep it valid.
    static bool add = true;
    typeAlternately(state, "EditFGCount", Qt::Key_2, add);
}


// Target 1 of the shown order (of an even flight group) changes between
// craft types and "Flight group" (1,000 rows in its index list).
void BM_OrderTargetClass(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(3);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* box = e.ctl<QComboBox>("ComboFGOrderTC1");
    static int row = vocab::kClassFlightGroup;
    for (auto _ : state) {
        box->showPopup();
        QAbstractItemView* view = box->view();
        view->setCurrentIndex(view->model()->index(row, box->modelColumn()));
        settle();
        e.rowsFilled = e.fills = 0;
        state.SetIterationTime(timed([&] { QTest::keyClick(view, Qt::Key_Return); }));
        if (box->currentIndex() != row) state.SkipWithError("the pick did not reach the list");
        reportFills(state, e.rowsFilled, e.fills);
        row = row == vocab::kClassShipType ? vocab::kClassFlightGroup : vocab::kClassShipType;
    }
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
}

// --- 5: open and save, beside plain file calls on the same bytes ---------------------

// Two missions of the same size opened in turn, so that every list text
// changes. The figure includes the frame that follows; the open command alone
// (read and the full refresh) is the counter.
void BM_OpenMission(benchmark::State& state) {
    Editor& e = editor();
    static bool other = false;
    for (auto _ : state) {
        other = !other;
        const QString path = QString::fromStdString(other ? e.otherMissionPath : e.missionPath);
        settle();
        e.rowsFilled = e.fills = 0;
        bool ok = false;
        double command = 0;
        state.SetIterationTime(timed([&] {
            const auto start = Clock::now();
            ok = e.window->openMissionFile(path);
            command = std::chrono::duration<double>(Clock::now() - start).count();
        }));
        state.counters["command_ms"] = command * 1000.0;
        reportFills(state, e.rowsFilled, e.fills);
        if (!ok || e.doc.flightGroupCount() != kFlightGroups) state.SkipWithError("open failed");
    }
}

// The document's part of opening: the file read into a document, no window.
void BM_ReadDocument(benchmark::State& state) {
    Editor& e = editor();
    for (auto _ : state) {
        MissionDocument doc;
        const auto start = Clock::now();
        const bool ok = static_cast<bool>(doc.read(e.missionPath));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) state.SkipWithError("read failed");
    }
}

void BM_PlainRead(benchmark::State& state) {
    Editor& e = editor();
    std::vector<std::uint8_t> buf(e.missionSize);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* f = std::fopen(e.missionPath.c_str(), "rb");
        const bool ok = f && std::fread(buf.data(), 1, buf.size(), f) == buf.size();
        if (f) std::fclose(f);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(buf.data());
        if (!ok) state.SkipWithError("fread failed");
    }
}

void BM_SaveMission(benchmark::State& state) {
    Editor& e = editor();
    for (auto _ : state) {
        settle();
        bool ok = false;
        state.SetIterationTime(timed([&] { ok = e.window->SaveMissionCommand(); }));
        if (!ok) state.SkipWithError("save failed");
    }
}

// A plain write of the same bytes; with sync, as durable as a save.
void plainWrite(benchmark::State& state, bool sync) {
    Editor& e = editor();
    const std::vector<std::uint8_t> bytes = readBytes(e.missionPath);
    const std::string path = e.dir.file(sync ? "plain-sync.tie" : "plain.tie");
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (ok && sync) ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
        if (f) std::fclose(f);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) state.SkipWithError("fwrite failed");
    }
}

void BM_PlainWrite(benchmark::State& state) { plainWrite(state, false); }
void BM_PlainWriteSync(benchmark::State& state) { plainWrite(state, true); }

// --- 6 and 7: start-up and peak memory, as separate processes -------------------------

struct ProcessRun {
    double shown = 0;   // seconds until the program said its window was shown
    double exited = 0;  // seconds until it had ended
    double cpu = 0;     // its processor time, user and system (less sensitive to a busy machine)
    double peakMiB = 0;
    bool ok = false;
};

// Runs a program to its end. Its standard output is read for the line
// "shown"; everything else it prints is dropped.
ProcessRun runProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned) {
        std::string said;
        char buf[256];
        bool shown = false;
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            said.append(buf, static_cast<std::size_t>(n));
            if (!shown && said.find("shown\n") != std::string::npos) {
                shown = true;
                run.shown = std::chrono::duration<double>(Clock::now() - start).count();
            }
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.exited = std::chrono::duration<double>(Clock::now() - start).count();
            run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (!shown) run.shown = run.exited;
    }
    close(out[0]);
    return run;
}

// Peak resident memory of a program, as /usr/bin/time reports it. A child of
// this large process would count the parent's pages it held until exec, so
// the small time program starts it instead.
double peakMiB(const std::vector<std::string>& args) {
    const std::string out = editor().dir.file("peak.txt");
    std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", out};
    timed.insert(timed.end(), args.begin(), args.end());
    if (!runProcess(timed).ok) return 0;
    std::FILE* f = std::fopen(out.c_str(), "r");
    long kib = 0;
    if (!f || std::fscanf(f, "%ld", &kib) != 1) kib = 0;
    if (f) std::fclose(f);
    return static_cast<double>(kib) / 1024.0;
}

// The three programs are run in turn, sample by sample, so that a busy
// moment of the shared machine weighs on all of them alike.
enum Program { kMinimal, kEditor, kEditorWithMission, kPrograms };

const std::vector<ProcessRun>& processSamples(Program p) {
    static const std::array<std::vector<ProcessRun>, kPrograms> samples = [] {
        const std::vector<std::string> commands[kPrograms] = {
            {VESSIK_MINIMAL_WINDOW},
            {VESSIK_EDITOR, "--exit-when-shown"},
            {VESSIK_EDITOR, "--exit-when-shown", editor().missionPath},
        };
        std::array<std::vector<ProcessRun>, kPrograms> out;
        for (int i = 0; i < kProcessSamples; ++i)
            for (std::size_t q = 0; q < kPrograms; ++q) {
                ProcessRun run = runProcess(commands[q]);
                if (i < kMemorySamples) run.peakMiB = peakMiB(commands[q]);
                out[q].push_back(run);
            }
        return out;
    }();
    return samples[static_cast<std::size_t>(p)];
}

void processBenchmark(benchmark::State& state, Program program) {
    static std::array<std::size_t, kPrograms> next{};
    const std::vector<ProcessRun>& runs = processSamples(program);
    for (auto _ : state) {
        const std::size_t i = next[static_cast<std::size_t>(program)]++;
        const ProcessRun& run = runs.at(i % runs.size());
        if (!run.ok) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(run.shown);
        state.counters["exit_ms"] = run.exited * 1000.0;
        state.counters["cpu_ms"] = run.cpu * 1000.0;
        // The memory samples are fewer: each appears as often as the times.
        state.counters["peak_MiB"] = runs.at(i % kMemorySamples).peakMiB;
    }
}

void BM_StartupMinimal(benchmark::State& state) { processBenchmark(state, kMinimal); }
void BM_StartupEditor(benchmark::State& state) { processBenchmark(state, kEditor); }
void BM_StartupEditorWithMission(benchmark::State& state) { processBenchmark(state, kEditorWithMission); }

double p90(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0.0 : s[static_cast<std::size_t>(0.9 * static_cast<double>(s.size() - 1) + 0.5)];
}

void registerAll() {
    const std::pair<const char*, void (*)(benchmark::State&)> reactions[] = {
        {"1_SelectFlightGroup", BM_SelectFlightGroup},
        {"2_TypeNameKey", BM_TypeNameKey},
        {"3_TypeCountKey", BM_TypeCountKey},
        {"4_OrderTargetClass", BM_OrderTargetClass},
    };
    for (const auto& [name, fn] : reactions)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(1)
            ->Repetitions(kReactionSamples)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("p90", p90)
            ->ReportAggregatesOnly(true);
    const std::pair<const char*, void (*)(benchmark::State&)> files[] = {
        {"5_OpenMission", BM_OpenMission},   {"5_ReadDocument", BM_ReadDocument}, {"5_PlainRead", BM_PlainRead},
        {"5_SaveMission", BM_SaveMission},   {"5_PlainWrite", BM_PlainWrite},
        {"5_PlainWriteSync", BM_PlainWriteSync},
    };
    for (const auto& [name, fn] : files)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(1)
            ->Repetitions(kFileSamples)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->ReportAggregatesOnly(true);
    const std::pair<const char*, void (*)(benchmark::State&)> processes[] = {
        {"6_StartupMinimal", BM_StartupMinimal},
        {"6_StartupEditor", BM_StartupEditor},
        {"7_StartupEditorWithMission", BM_StartupEditorWithMission},
    };
    for (const auto& [name, fn] : processes)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(1)
            ->Repetitions(kProcessSamples)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->ReportAggregatesOnly(true);
}

// --- the summary ----------------------------------------------------------------------

// Prints as the console does and keeps every median (in ms) and median counter.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred) continue;
            const std::string& name = run.run_name.function_name;
            if (run.aggregate_name == "median") {
                medianMs[name] = run.GetAdjustedRealTime();  // every benchmark reports in ms
                for (const auto& [counter, value] : run.counters) counters[name + "." + counter] = value;
            } else if (run.aggregate_name == "p90") {
                p90Ms[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medianMs, p90Ms, counters;
};

void printSummary(const SummaryReporter& r) {
    auto has = [&](const std::string& n) { return r.medianMs.count(n) != 0; };
    auto ms = [&](const std::string& n) { return r.medianMs.at(n); };
    auto counter = [&](const std::string& n) { return r.counters.count(n) ? r.counters.at(n) : 0.0; };
    std::printf("\nSummary (medians; %d flight groups; mothership lists and flight group target index lists of 1,000 rows)\n",
                kFlightGroups);
    std::printf("%-34s %10s %10s %12s %12s  %s\n", "action", "median ms", "p90 ms", "rows filled", "lists filled",
                "target");
    const char* const reactions[] = {"1_SelectFlightGroup", "2_TypeNameKey", "3_TypeCountKey", "4_OrderTargetClass"};
    for (const char* n : reactions) {
        if (!has(n)) continue;
        const double p = r.p90Ms.count(n) ? r.p90Ms.at(n) : 0.0;
        std::printf("%-34s %10.3f %10.3f %12.0f %12.0f  < 16 ms: %s\n", n, ms(n), p,
                    counter(std::string(n) + ".rows_filled"), counter(std::string(n) + ".lists_filled"),
                    ms(n) < 16.0 ? "met" : "NOT met");
    }
    auto ratio = [&](const char* label, const char* a, const char* b, double target) {
        if (!has(a) || !has(b)) return;
        const double q = ms(a) / ms(b);
        std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx", label, ms(a), ms(b), q);
        if (target > 0)
            std::printf("  <= %.1fx: %s\n", target, q <= target ? "met" : "NOT met");
        else
            std::printf("\n");
    };
    std::printf("\n");
    ratio("open / plain read", "5_OpenMission", "5_PlainRead", 3.0);
    if (has("5_OpenMission") && has("5_PlainRead")) {
        const double command = counter("5_OpenMission.command_ms");
        std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx\n", "  open without its frame / plain", command,
                    ms("5_PlainRead"), command / ms("5_PlainRead"));
    }
    ratio("  document read alone / plain read", "5_ReadDocument", "5_PlainRead", 0.0);
    if (has("5_OpenMission"))
        std::printf("%-34s %10.0f lists, %.0f rows\n", "  filled by one open", counter("5_OpenMission.lists_filled"),
                    counter("5_OpenMission.rows_filled"));
    ratio("save / plain write with fsync", "5_SaveMission", "5_PlainWriteSync", 3.0);
    ratio("save / plain write (no fsync)", "5_SaveMission", "5_PlainWrite", 0.0);
    ratio("start-up / minimal program", "6_StartupEditor", "6_StartupMinimal", 1.5);
    ratio("start-up with mission / minimal", "7_StartupEditorWithMission", "6_StartupMinimal", 0.0);
    const double minimalExit = counter("6_StartupMinimal.exit_ms");
    if (minimalExit > 0) {
        for (const char* n : {"6_StartupEditor", "7_StartupEditorWithMission"}) {
            const double e = counter(std::string(n) + ".exit_ms");
            std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx\n",
                        n[0] == '6' ? "to exit (after shown) / minimal" : "to exit with mission / minimal", e,
                        minimalExit, e / minimalExit);
        }
        const double minimalCpu = counter("6_StartupMinimal.cpu_ms");
        const double editorCpu = counter("6_StartupEditor.cpu_ms");
        std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx\n", "processor time to exit / minimal", editorCpu,
                    minimalCpu, editorCpu / minimalCpu);
    }
    const double minimal = counter("6_StartupMinimal.peak_MiB");
    const double empty = counter("6_StartupEditor.peak_MiB");
    const double loaded = counter("7_StartupEditorWithMission.peak_MiB");
    if (minimal <= 0) {
        std::printf("\npeak memory: not measured (needs /usr/bin/time)\n");
    } else {
        std::printf("\n%-34s %8.1f MiB\n", "peak memory, minimal program", minimal);
        std::printf("%-34s %8.1f MiB = %5.2fx\n", "peak memory, editor", empty, empty / minimal);
        std::printf("%-34s %8.1f MiB = %5.2fx\n", "peak memory, editor + mission", loaded, loaded / minimal);
    }
}

}  // namespace

// --- the Issues window open while typing ---------------------------------------------

namespace {

// The same keys in the name box as 2_TypeNameKey, with the Issues window
// shown: the list follows every key.
void BM_TypeNameKeyIssuesOpen(benchmark::State& state) {
    Editor& e = editor();
    auto* issues = e.window->findChild<QWidget*>(QStringLiteral("IssuesWindow"));
    if (!issues->isVisible()) {
        e.window->findChild<QAction*>(QStringLiteral("Issues"))->trigger();
        settle();
    }
    // Backspace first: with 2_TypeNameKey's odd number of keys, the name
    // ends as long as it began.
    static bool add = false;
    typeAlternately(state, "EditFGName", Qt::Key_X, add);
    auto* view = issues->findChild<QAbstractItemView*>(QStringLiteral("IssuesView"));
    state.counters["problems_listed"] = view->model()->rowCount();
}

void registerIssues() {
    benchmark::RegisterBenchmark("8_TypeNameKeyIssuesOpen", BM_TypeNameKeyIssuesOpen)
        ->Iterations(1)
        ->Repetitions(kReactionSamples)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("p90", p90)
        ->ReportAggregatesOnly(true);
}

void printIssuesSummary(const SummaryReporter& r) {
    const auto with = r.medianMs.find("8_TypeNameKeyIssuesOpen");
    const auto without = r.medianMs.find("2_TypeNameKey");
    if (with == r.medianMs.end() || without == r.medianMs.end()) return;
    std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx (%.0f problems listed)\n", "name key, Issues open / closed",
                with->second, without->second, with->second / without->second,
                r.counters.count("8_TypeNameKeyIssuesOpen.problems_listed")
                    ? r.counters.at("8_TypeNameKeyIssuesOpen.problems_listed")
                    : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // --write-mission=<file>: only writes the benchmark's mission, for profiling the editor on it.
    const std::string writeFlag = "--write-mission=";
    if (argc == 2 && std::string(argv[1]).rfind(writeFlag, 0) == 0)
        return writeBytes(std::string(argv[1]).substr(writeFlag.size()), makeBenchMission()) ? 0 : 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    registerIssues();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    printIssuesSummary(reporter);
    benchmark::Shutdown();
    theEditor.reset();
    return 0;
}
