// The editor's reactions on a mission of 1,000 flight groups (or as many as
// --flight-groups=N or VESSIK_BENCH_FLIGHT_GROUPS say), measured on the
// real main window (offscreen) driven as a user drives it, plus start-up and
// peak memory beside a minimal Qt program. Every figure is the median of
// single actions; the summary at the end sets them against their targets.
//
// Each timed action lasts until the editor is idle: every posted event, zero
// timer and deferred delete it caused has run and its frame is painted, since
// work put off to the event loop is work the user waits for.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QUndoStack>
#include <QWheelEvent>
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
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "docks/flowwindow.h"
#include "docks/issueswindow.h"
#include "layout.h"
#include "common/fglist.h"
#include "main/mainwindow.h"
#include "session/prompts.h"
#include "session/recovery.h"
#include "map/mapscene.h"
#include "map/mapview.h"
#include "map/mapwindow.h"
#include "mission.h"
#include "missionfactory.h"
#include "vocab.h"

extern char** environ;

namespace {

using namespace vessik;
using namespace vessik::testkit;
using Clock = std::chrono::steady_clock;

// Flight groups in the benchmark's mission; start-up with a mission always
// opens one of kStartupFlightGroups, so that its figure compares across runs.
int gFlightGroups = 1000;
constexpr int kStartupFlightGroups = 1000;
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
std::vector<std::uint8_t> makeBenchMission(int variant = 0, int flightGroups = gFlightGroups) {
    MissionShape shape;
    shape.flightGroups = flightGroups;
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
    // Region names of differing lengths, as real missions have.
    const char* const regions[] = {"Arden Reach", "Vel Corridor", "Outer Drift Belt", "Sable"};
    for (int r = 0; r < 4; ++r) doc.setRegionName(r, regions[(r + variant) % 4]);
    for (int fg = 1; fg <= flightGroups; ++fg) {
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
    QString openMissionFile(QWidget*, const QString&) override { return {}; }
    QString saveMissionFile(QWidget*, const QString&) override { return {}; }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
    ui::UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return ui::UnsavedAnswer::Discard; }
    bool confirmDelete(QWidget*, const QString&, const QStringList&) override { return true; }
    void showError(QWidget*, const QString&, const QString& text) override {
        std::cerr << "editor_bench: the editor reported an error: " << text.toStdString() << '\n';
        std::abort();
    }
};

struct Editor {
    TempDir dir;
    std::string missionPath;
    std::string otherMissionPath;  // same shape, other names: opened in turn with the first
    std::string startupMissionPath;  // kStartupFlightGroups flight groups, for start-up
    std::size_t missionSize = 0;
    MissionDocument doc;
    std::unique_ptr<ui::MainWindow> window;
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
        ed->startupMissionPath = ed->dir.file("startup.tie");
        if (!writeBytes(ed->missionPath, bytes) || !writeBytes(ed->otherMissionPath, makeBenchMission(1)) ||
            !writeBytes(ed->startupMissionPath, makeBenchMission(0, kStartupFlightGroups)))
            std::abort();
        ed->window = std::make_unique<ui::MainWindow>(ed->doc, std::make_unique<BenchPrompts>());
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
        // Lists that name a group share one model; the others refill their own.
        watch(ed->window->roster());
        for (QComboBox* box : ed->window->findChildren<QComboBox*>())
            if (box->model() != ed->window->roster()) watch(box->model());
        for (QListWidget* list : ed->window->findChildren<QListWidget*>()) watch(list->model());
        watch(ed->window->findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"))->model());
    }
    return *theEditor;
}

// Counts every event the application delivers (timer events included), so
// that idle can be told: a pass of the event loop that delivers none.
class EventCounter : public QObject {
public:
    std::uint64_t events = 0;
    bool eventFilter(QObject*, QEvent*) override {
        ++events;
        return false;
    }
};

EventCounter& eventCounter() {
    static EventCounter* counter = [] {
        auto* c = new EventCounter;
        QCoreApplication::instance()->installEventFilter(c);
        return c;
    }();
    return *counter;
}

// Times the first frame painted after arm(): the main window's update
// request, handled where the event loop meets it (in the order the editor
// gives it), timed around its handling.
class FrameTimer : public QObject {
public:
    void arm() {
        armed_ = true;
        ms_ = -1;
    }
    // The first frame's paint in ms; -1 when none was painted.
    double ms() const { return ms_; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || !armed_ || inside_) return false;
        inside_ = true;
        const auto start = Clock::now();
        QCoreApplication::sendEvent(watched, event);
        ms_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        inside_ = armed_ = false;
        return true;
    }

private:
    bool armed_ = false, inside_ = false;
    double ms_ = -1;
};

FrameTimer& frameTimer(Editor& e) {
    static FrameTimer* timer = [&] {
        auto* t = new FrameTimer;
        e.window->installEventFilter(t);
        return t;
    }();
    return *timer;
}

// Runs the event loop until a pass delivers nothing: posted events, zero
// timers (a check or list refresh put off until the key is handled),
// deferred deletes and the paint of what changed.
void settle() {
    EventCounter& c = eventCounter();
    for (int pass = 0; pass < 10000; ++pass) {
        const std::uint64_t before = c.events;
        QApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.events == before) return;
    }
}

// Times one action until the editor is idle again.
template <class F>
double timed(F&& action) {
    const auto start = Clock::now();
    action();
    settle();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void reportFills(benchmark::State& state, std::int64_t rows, std::int64_t fills) {
    state.counters["rows_filled"] = static_cast<double>(rows);
    state.counters["lists_filled"] = static_cast<double>(fills);
}

void clickFlightGroup(Editor& e, int row) {
    ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
    list->scrollToRow(row);
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
    settle();
}

// --- 1 to 4: reactions ----------------------------------------------------------------

// Selecting flight groups spread over the list, odd and even in turn, with
// every tab loaded.
void selectSpread(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
    static const int rows[] = {0, 499, 998, 251, 750, 123, 876, 1};
    // Every sample is a run of its own (one iteration each): the turn is kept across them.
    static std::size_t next = 0;
    for (auto _ : state) {
        // Spread over the whole list at any size, odd and even groups in turn
        // (scaled rows alone would all be even beyond 1,000).
        const std::size_t turn = next++;
        int row = static_cast<int>(static_cast<long long>(rows[turn % std::size(rows)]) * gFlightGroups / 1000);
        row = std::min(gFlightGroups - 1, (row & ~1) | static_cast<int>(turn % 2));
        list->scrollToRow(row);
        settle();
        const QPoint at = list->rowRect(row).center();
        e.rowsFilled = e.fills = 0;
        frameTimer(e).arm();
        state.SetIterationTime(timed([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); }));
        if (e.window->currentFg() != row + 1) state.SkipWithError("the click did not select the flight group");
        reportFills(state, e.rowsFilled, e.fills);
        state.counters["frame_ms"] = frameTimer(e).ms();
    }
}

void BM_SelectFlightGroup(benchmark::State& state) { selectSpread(state); }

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
        double handler = 0;
        state.SetIterationTime(timed([&] {
            const auto start = Clock::now();
            QTest::keyClick(edit, k);
            handler = std::chrono::duration<double>(Clock::now() - start).count();
        }));
        state.counters["handler_ms"] = handler * 1000.0;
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

// A search typed into a list that names flight groups (the arrival trigger's
// index list of an odd group: a row for each group of the mission). Each
// sample is a new search for a letter, in turn one that no group's craft or
// name holds (every row is read) and one that many hold.
QComboBox* groupList(Editor& e) {
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(4);
    if (e.window->currentFg() != 501) clickFlightGroup(e, 500);
    auto* box = e.ctl<QComboBox>("ComboFGArrI1");
    box->setFocus();
    settle();
    return box;
}

void newSearch() {
    QApplication::setKeyboardInputInterval(1);
    QTest::qWait(3);
    QApplication::setKeyboardInputInterval(400);
}

void BM_FindGroupInList(benchmark::State& state) {
    Editor& e = editor();
    QComboBox* box = groupList(e);
    if (box->count() != gFlightGroups) state.SkipWithError("the list does not name every group");
    static bool miss = true;
    for (auto _ : state) {
        newSearch();
        const Qt::Key key = miss ? Qt::Key_Q : Qt::Key_O;
        const int before = box->currentIndex();
        state.SetIterationTime(timed([&] { QTest::keyClick(box, key); }));
        if (!miss && box->currentIndex() == before) state.SkipWithError("the search found no group");
        miss = !miss;
    }
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
}

// The same list opened (its popup shown), and a search typed into the popup.
void BM_OpenGroupList(benchmark::State& state) {
    Editor& e = editor();
    QComboBox* box = groupList(e);
    for (auto _ : state) {
        state.SetIterationTime(timed([&] { box->showPopup(); }));
        if (!box->view()->isVisible()) state.SkipWithError("the list did not open");
        box->hidePopup();
        settle();
    }
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
}

void BM_FindGroupInOpenList(benchmark::State& state) {
    Editor& e = editor();
    QComboBox* box = groupList(e);
    box->showPopup();
    settle();
    QAbstractItemView* view = box->view();
    static bool miss = true;
    for (auto _ : state) {
        newSearch();
        const Qt::Key key = miss ? Qt::Key_Q : Qt::Key_O;
        const int before = view->currentIndex().row();
        state.SetIterationTime(timed([&] { QTest::keyClick(view, key); }));
        if (!miss && view->currentIndex().row() == before) state.SkipWithError("the search found no group");
        miss = !miss;
    }
    box->hidePopup();
    settle();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
}

// --- 4b: actions on whole groups (each put back afterwards, untimed) --------------

ui::FlightGroupList* focusedList(Editor& e) {
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
    list->setFocus();
    settle();
    return list;
}

int undoSteps(Editor& e) { return e.window->edits().undoStack()->index(); }

// A key on the list, timed to idle; fails the sample unless the group count
// changes by expected.
void timedListKey(benchmark::State& state, Editor& e, ui::FlightGroupList* list, Qt::Key key, Qt::KeyboardModifiers mods,
                  int expected) {
    const int before = e.doc.flightGroupCount();
    e.rowsFilled = e.fills = 0;
    state.SetIterationTime(timed([&] { QTest::keyClick(list, key, mods); }));
    if (e.doc.flightGroupCount() != before + expected) state.SkipWithError("the key did not change the group count");
    reportFills(state, e.rowsFilled, e.fills);
}

void untimedListKey(ui::FlightGroupList* list, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(list, key, mods);
    settle();
}

// False (the sample skipped) when a key would take the mission past its largest.
bool fits(benchmark::State& state, Editor& e, int delta) {
    if (delta > 0 && e.doc.flightGroupCount() >= MissionDocument::kMaxFlightGroups) {
        state.SkipWithError("the mission is full");
        return false;
    }
    return true;
}

// A key on the list with group 500 selected, timed, then undone; delta is
// what the key does to the group count.
void keyThenUndo(benchmark::State& state, Qt::Key key, Qt::KeyboardModifiers mods, int delta) {
    Editor& e = editor();
    ui::FlightGroupList* list = focusedList(e);
    for (auto _ : state) {
        if (!fits(state, e, delta)) break;
        timedListKey(state, e, list, key, mods, delta);
        untimedListKey(list, Qt::Key_Z, Qt::ControlModifier);
        clickFlightGroup(e, 499);
        list->setFocus();
    }
}

// Insert: a new group at the end, selected.
void BM_AddFlightGroup(benchmark::State& state) { keyThenUndo(state, Qt::Key_Insert, Qt::NoModifier, 1); }

// Delete of group 500, in the middle (every later group renumbered).
void BM_DeleteFlightGroup(benchmark::State& state) { keyThenUndo(state, Qt::Key_Delete, Qt::NoModifier, -1); }

// Ctrl+V of group 500, copied once, after itself.
void BM_PasteFlightGroup(benchmark::State& state) {
    untimedListKey(focusedList(editor()), Qt::Key_C, Qt::ControlModifier);
    keyThenUndo(state, Qt::Key_V, Qt::ControlModifier, 1);
}

// Ctrl+D of group 500: its copy put in after it, renamed to the next free number.
void BM_DuplicateFlightGroup(benchmark::State& state) { keyThenUndo(state, Qt::Key_D, Qt::ControlModifier, 1); }

// Ctrl+Z of what a key on the list did to group 500 (untimed), and Ctrl+Y
// of it again, in turn; delta is what the key does to the group count.
void undoRedo(benchmark::State& state, Qt::Key key, int delta, bool& undo) {
    Editor& e = editor();
    ui::FlightGroupList* list = focusedList(e);
    for (auto _ : state) {
        if (!fits(state, e, delta)) break;
        if (undo) {
            clickFlightGroup(e, 499);
            list->setFocus();
            untimedListKey(list, key);
            list->setFocus();
            timedListKey(state, e, list, Qt::Key_Z, Qt::ControlModifier, -delta);
        } else {
            list->setFocus();
            timedListKey(state, e, list, Qt::Key_Y, Qt::ControlModifier, delta);
            untimedListKey(list, Qt::Key_Z, Qt::ControlModifier);
        }
        undo = !undo;
    }
}

void BM_UndoRedoDelete(benchmark::State& state) {
    static bool undo = true;
    undoRedo(state, Qt::Key_Delete, -1, undo);
}

void BM_UndoRedoAdd(benchmark::State& state) {
    static bool undo = true;
    undoRedo(state, Qt::Key_Insert, 1, undo);
}

// Ctrl+Shift+Down and Ctrl+Shift+Up in turn on group 500 (every reference
// renumbered). The two ways differ in which group is taken out and put in
// again (the neighbour or the group on the pages): half the samples each.
void BM_MoveFlightGroup(benchmark::State& state) {
    Editor& e = editor();
    ui::FlightGroupList* list = focusedList(e);
    static bool down = true;
    for (auto _ : state) {
        const int steps = undoSteps(e);
        const int from = e.window->currentFg();
        timedListKey(state, e, list, down ? Qt::Key_Down : Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 0);
        if (undoSteps(e) != steps + 1) state.SkipWithError("the move made no step");
        if (e.window->currentFg() != from + (down ? 1 : -1)) state.SkipWithError("the pages did not follow the group");
        down = !down;
    }
}

// Ctrl+Z of a key typed in the name box (the field shown again, its control focused).
void BM_UndoField(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* edit = e.ctl<QLineEdit>("EditFGName");
    ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
    for (auto _ : state) {
        edit->setFocus();
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_X);
        settle();
        list->setFocus();  // Ctrl+Z in the box would undo inside the box
        settle();
        const int steps = undoSteps(e);
        e.rowsFilled = e.fills = 0;
        state.SetIterationTime(timed([&] { QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier); }));
        if (undoSteps(e) != steps - 1) state.SkipWithError("the undo did not happen");
        reportFills(state, e.rowsFilled, e.fills);
    }
}

// The window's share of a recovery copy, as written every 50 changes or
// after the interval (the file itself is written on a worker thread).
void BM_RecoveryCopy(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* edit = e.ctl<QLineEdit>("EditFGPcargo");
    static bool add = true;
    int copies = 0;
    ui::RecoveryWriter::setStepHook([&copies](int, const char* step) {
        if (std::string_view(step) == "after") ++copies;
    });
    for (auto _ : state) {
        edit->setFocus();
        edit->end(false);
        QTest::keyClick(edit, add ? Qt::Key_X : Qt::Key_Backspace);
        add = !add;
        e.window->waitForRecoveryCopy();  // room made after the first change: once a session
        settle();
        const int before = copies;
        state.SetIterationTime(timed([&] { e.window->autosaveInBackground(); }));
        e.window->waitForRecoveryCopy();  // the worker's part: not the window's time
        settle();
        if (copies != before + 1) state.SkipWithError("no recovery copy was written");
    }
    ui::RecoveryWriter::setStepHook(nullptr);
}

// A key in the filter box that hides nearly every row, and Backspace that
// shows them again, alternately.
void BM_FilterKey(benchmark::State& state) {
    Editor& e = editor();
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* filter = e.ctl<QLineEdit>("FilterFG");
    auto* list = e.ctl<ui::FlightGroupList>("ListFG");
    filter->setFocus();
    filter->clear();
    settle();
    bool add = true;
    for (auto _ : state) {
        state.SetIterationTime(timed([&] { QTest::keyClick(filter, add ? Qt::Key_Q : Qt::Key_Backspace); }));
        add = !add;
        if (list->isRowHidden(0) != !add) state.SkipWithError("the filter did not hide or show the rows");
    }
    if (!add) QTest::keyClick(filter, Qt::Key_Backspace);
    settle();
}

// A row of 121 keys typed into one box, each timed to idle, with the
// recovery copies that every 50 changes take on the way; a sample is the
// slowest key of its row.
void BM_KeyRowWithRecovery(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* edit = e.ctl<QLineEdit>("EditFGPcargo");
    int copies = 0;
    ui::RecoveryWriter::setStepHook([&copies](int, const char* step) {
        if (std::string_view(step) == "before") ++copies;
    });
    // One key more first, so the row never types back the saved text (a
    // mission back at its saved state has no copy to keep).
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Z);
    settle();
    bool add = true;
    for (auto _ : state) {
        edit->setFocus();
        edit->end(false);
        settle();
        const int before = copies;
        double slowest = 0;
        for (int k = 0; k < 121; ++k) {
            slowest = std::max(slowest, timed([&] { QTest::keyClick(edit, add ? Qt::Key_X : Qt::Key_Backspace); }));
            add = !add;
        }
        state.SetIterationTime(slowest);
        e.window->waitForRecoveryCopy();
        settle();
        if (copies < before + 2) state.SkipWithError("the row took fewer than two recovery copies");
    }
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!add) QTest::keyClick(edit, Qt::Key_Backspace);
    e.window->waitForRecoveryCopy();
    settle();
    ui::RecoveryWriter::setStepHook(nullptr);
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
        frameTimer(e).arm();
        state.SetIterationTime(timed([&] {
            const auto start = Clock::now();
            ok = e.window->openMissionFile(path);
            command = std::chrono::duration<double>(Clock::now() - start).count();
        }));
        state.counters["command_ms"] = command * 1000.0;
        state.counters["frame_ms"] = frameTimer(e).ms();
        reportFills(state, e.rowsFilled, e.fills);
        if (!ok || e.doc.flightGroupCount() != gFlightGroups) state.SkipWithError("open failed");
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

// Into a fresh buffer, as an open reads into one.
void BM_PlainRead(benchmark::State& state) {
    Editor& e = editor();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[e.missionSize]);
        std::FILE* f = std::fopen(e.missionPath.c_str(), "rb");
        const bool ok = f && std::fread(buf.get(), 1, e.missionSize, f) == e.missionSize;
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(buf.get());
        buf.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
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

// A plain write of the same bytes; with sync, as durable as a save: the file
// and then its folder synced, as a save syncs them.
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
        if (ok && sync) {
            const int dir = open(e.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = dir >= 0 && fsync(dir) == 0;
            if (dir >= 0) close(dir);
        }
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
enum Program { kMinimal, kMinimalText, kEditor, kEditorWithMission, kPrograms };

const std::vector<ProcessRun>& processSamples(Program p) {
    static const std::array<std::vector<ProcessRun>, kPrograms> samples = [] {
        const std::vector<std::string> commands[kPrograms] = {
            {VESSIK_MINIMAL_WINDOW},
            {VESSIK_MINIMAL_TEXT_WINDOW},
            {VESSIK_EDITOR, "--exit-when-shown"},
            {VESSIK_EDITOR, "--exit-when-shown", editor().startupMissionPath},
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
void BM_StartupMinimalText(benchmark::State& state) { processBenchmark(state, kMinimalText); }
void BM_StartupEditor(benchmark::State& state) { processBenchmark(state, kEditor); }
void BM_StartupEditorWithMission(benchmark::State& state) { processBenchmark(state, kEditorWithMission); }

// --- 8: vessik-cli copy beside a plain copy program, and peak memory -------------------

// The command and its yardstick (read, write a temporary file, sync, rename,
// sync the folder) run in turn; each also once under /usr/bin/time. The peak
// above the program's start is the peak less that of the same program doing
// nothing (--version, or the yardstick given no file).
enum CopyProgram { kCliCopy, kPlainCopy, kCopyPrograms };

const std::vector<ProcessRun>& copySamples(CopyProgram p) {
    static const std::array<std::vector<ProcessRun>, kCopyPrograms> samples = [] {
        Editor& e = editor();
        const std::vector<std::string> commands[kCopyPrograms] = {
            {VESSIK_CLI, "copy", e.missionPath, e.dir.file("copy-cli.tie")},
            {VESSIK_PLAIN_COPY, e.missionPath, e.dir.file("copy-plain.tie")},
        };
        std::array<std::vector<ProcessRun>, kCopyPrograms> out;
        for (int i = 0; i < kFileSamples / 2; ++i)
            for (std::size_t q = 0; q < kCopyPrograms; ++q) {
                ProcessRun run = runProcess(commands[q]);
                if (i < kMemorySamples) run.peakMiB = peakMiB(commands[q]);
                out[q].push_back(run);
            }
        return out;
    }();
    return samples[static_cast<std::size_t>(p)];
}

void copyBenchmark(benchmark::State& state, CopyProgram program) {
    static std::array<std::size_t, kCopyPrograms> next{};
    const std::vector<ProcessRun>& runs = copySamples(program);
    static const double idlePeak[kCopyPrograms] = {peakMiB({VESSIK_CLI, "--version"}), peakMiB({VESSIK_PLAIN_COPY})};
    for (auto _ : state) {
        const std::size_t i = next[static_cast<std::size_t>(program)]++;
        const ProcessRun& run = runs.at(i % runs.size());
        if (!run.ok) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(run.exited);
        state.counters["peak_MiB"] = runs.at(i % kMemorySamples).peakMiB;
        state.counters["above_start_MiB"] = runs.at(i % kMemorySamples).peakMiB - idlePeak[program];
        state.counters["file_MiB"] = static_cast<double>(editor().missionSize) / (1024.0 * 1024.0);
    }
}

void BM_CliCopy(benchmark::State& state) { copyBenchmark(state, kCliCopy); }
void BM_PlainCopy(benchmark::State& state) { copyBenchmark(state, kPlainCopy); }

std::string selfPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The editor's peak with the mission opened and then saved, beside the empty
// editor's: this program run again with --open-and-save (see main).
void BM_EditorPeak(benchmark::State& state) {
    Editor& e = editor();
    static double empty = 0, loaded = 0;
    if (empty == 0) {
        std::vector<double> a, b;
        for (int i = 0; i < kMemorySamples; ++i) {
            a.push_back(peakMiB({selfPath(), "--open-and-save="}));
            b.push_back(peakMiB({selfPath(), "--open-and-save=" + e.dir.file("peak.tie"), e.missionPath}));
        }
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        empty = a[a.size() / 2], loaded = b[b.size() / 2];
    }
    for (auto _ : state) {
        state.SetIterationTime(1e-3);
        state.counters["empty_MiB"] = empty;
        state.counters["opened_saved_MiB"] = loaded;
        state.counters["file_MiB"] = static_cast<double>(e.missionSize) / (1024.0 * 1024.0);
        if (empty <= 0 || loaded <= 0) state.SkipWithError("the editor run failed (needs /usr/bin/time)");
    }
}

double p90(const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0.0 : s[static_cast<std::size_t>(0.9 * static_cast<double>(s.size() - 1) + 0.5)];
}

// A case timed by hand, run samples times and reported as median and p90.
void registerTimed(const char* name, void (*fn)(benchmark::State&), int samples) {
    benchmark::RegisterBenchmark(name, fn)
        ->Iterations(1)
        ->Repetitions(samples)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->ComputeStatistics("p90", p90)
        ->ReportAggregatesOnly(true);
}

void registerAll() {
    const std::pair<const char*, void (*)(benchmark::State&)> reactions[] = {
        {"1_SelectFlightGroup", BM_SelectFlightGroup},
        {"2_TypeNameKey", BM_TypeNameKey},
        {"3_TypeCountKey", BM_TypeCountKey},
        {"4_OrderTargetClass", BM_OrderTargetClass},
        {"4_FindGroupInList", BM_FindGroupInList},
        {"4_OpenGroupList", BM_OpenGroupList},
        {"4_FindGroupInOpenList", BM_FindGroupInOpenList},
        {"4_UndoField", BM_UndoField},
        {"4_AddFlightGroup", BM_AddFlightGroup},
        {"4_DeleteFlightGroup", BM_DeleteFlightGroup},
        {"4_UndoRedoAdd", BM_UndoRedoAdd},
        {"4_UndoRedoDelete", BM_UndoRedoDelete},
        {"4_PasteFlightGroup", BM_PasteFlightGroup},
        {"4_DuplicateFlightGroup", BM_DuplicateFlightGroup},
        {"4_MoveFlightGroup", BM_MoveFlightGroup},
        {"4_RecoveryCopy", BM_RecoveryCopy},
        {"4_KeyRowWithRecovery", BM_KeyRowWithRecovery},
        {"4_FilterKey", BM_FilterKey},
    };
    for (const auto& [name, fn] : reactions) registerTimed(name, fn, kReactionSamples);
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
        {"6_StartupMinimalText", BM_StartupMinimalText},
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
    const std::pair<const char*, void (*)(benchmark::State&)> copies[] = {
        {"8_CliCopy", BM_CliCopy},
        {"8_PlainCopy", BM_PlainCopy},
    };
    for (const auto& [name, fn] : copies)
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(1)
            ->Repetitions(kFileSamples / 2)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("8_EditorPeak", BM_EditorPeak)
        ->Iterations(1)
        ->Repetitions(2)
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
    // Reactions: below 2 ms up to 1,000 flight groups, below 4 ms beyond.
    const double reactionTarget = gFlightGroups <= 1000 ? 2.0 : 4.0;
    std::printf("\nSummary (medians; %d flight groups; mothership lists and flight group target index lists of as many rows)\n",
                gFlightGroups);
    std::printf("%-34s %10s %10s %12s %12s  %s\n", "action", "median ms", "p90 ms", "rows filled", "lists filled",
                "target");
    // Keys, a class change and a field's undo: the reaction target; whole
    // group actions and a select: half a frame; the recovery copy: no freeze.
    const std::pair<const char*, double> reactions[] = {
        {"1_SelectFlightGroup", 8.0}, {"2_TypeNameKey", reactionTarget}, {"3_TypeCountKey", reactionTarget},
        {"4_OrderTargetClass", reactionTarget}, {"4_UndoField", reactionTarget}, {"4_AddFlightGroup", 8.0},
        {"4_DeleteFlightGroup", 8.0}, {"4_UndoRedoAdd", 8.0}, {"4_UndoRedoDelete", 8.0},
        {"4_PasteFlightGroup", 8.0}, {"4_DuplicateFlightGroup", 8.0}, {"4_MoveFlightGroup", 8.0}, {"4_RecoveryCopy", 2.0}, {"4_KeyRowWithRecovery", 8.0}, {"4_FilterKey", 16.0},
        {"4_FindGroupInList", reactionTarget}, {"4_FindGroupInOpenList", reactionTarget}, {"4_OpenGroupList", 200.0},
    };
    for (const auto& [n, target] : reactions) {
        if (!has(n)) continue;
        const double p = r.p90Ms.count(n) ? r.p90Ms.at(n) : 0.0;
        std::printf("%-34s %10.3f %10.3f %12.0f %12.0f  < %.0f ms: %s\n", n, ms(n), p,
                    counter(std::string(n) + ".rows_filled"), counter(std::string(n) + ".lists_filled"),
                    target, ms(n) < target ? "met" : "NOT met");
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
    ratio("open / plain read", "5_OpenMission", "5_PlainRead", 2.0);
    if (has("5_OpenMission") && has("5_PlainRead")) {
        const double command = counter("5_OpenMission.command_ms");
        std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx\n", "  open without its frame / plain", command,
                    ms("5_PlainRead"), command / ms("5_PlainRead"));
    }
    if (has("5_OpenMission") && has("1_SelectFlightGroup")) {
        const double open = counter("5_OpenMission.frame_ms"), select = counter("1_SelectFlightGroup.frame_ms");
        std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx  <= 1.0x: %s\n", "  its first frame / a select's", open,
                    select, open / select, open <= select ? "met" : "NOT met");
    }
    ratio("  document read alone / plain read", "5_ReadDocument", "5_PlainRead", 0.0);
    if (has("5_OpenMission"))
        std::printf("%-34s %10.0f lists, %.0f rows\n", "  filled by one open", counter("5_OpenMission.lists_filled"),
                    counter("5_OpenMission.rows_filled"));
    ratio("save / plain write with fsync", "5_SaveMission", "5_PlainWriteSync", 1.3);
    ratio("save / plain write (no fsync)", "5_SaveMission", "5_PlainWrite", 0.0);
    ratio("start-up / minimal text window", "6_StartupEditor", "6_StartupMinimalText", 1.3);
    ratio("start-up / empty window", "6_StartupEditor", "6_StartupMinimal", 1.6);
    ratio("start-up, 1,000-group mission / text", "7_StartupEditorWithMission", "6_StartupMinimalText", 0.0);
    ratio("vessik-cli copy / plain copy", "8_CliCopy", "8_PlainCopy", 1.3);
    if (has("8_CliCopy")) {
        const double above = counter("8_CliCopy.above_start_MiB"), file = counter("8_CliCopy.file_MiB");
        std::printf("%-34s %10.1f MiB / file %.1f MiB = %5.2fx  <= 1.2x: %s\n", "copy peak above its start", above,
                    file, above / file, above <= 1.2 * file ? "met" : "NOT met");
        std::printf("%-34s %10.1f MiB above its start\n", "  plain copy peak",
                    counter("8_PlainCopy.above_start_MiB"));
    }
    if (has("8_EditorPeak")) {
        const double empty = counter("8_EditorPeak.empty_MiB"), loaded = counter("8_EditorPeak.opened_saved_MiB");
        const double file = counter("8_EditorPeak.file_MiB");
        std::printf("%-34s %10.1f MiB = empty %.1f + %.2fx file (%.1f MiB)  <= 2x: %s\n",
                    "editor peak, opened and saved", loaded, empty, (loaded - empty) / file, file,
                    loaded <= empty + 2 * file ? "met" : "NOT met");
    }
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

// --- 8: the map ----------------------------------------------------------------------
// The bench mission with every start point used, and four used points in
// each order, on the map window of the same editor (run after the others:
// it opens missions of its own).

std::vector<std::uint8_t> makeMapMission(int variant) {
    MissionDocument doc;
    if (!MissionDocument::parse(makeBenchMission(variant), doc)) std::abort();
    for (int fg = 1; fg <= gFlightGroups; ++fg) {
        for (std::size_t n = 1; n <= fgrec::kStartPoints; ++n)
            doc.setWord(fg, point::Enabled + fgrec::startPointBase(n), 1);
        for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot)
            for (std::size_t p = 1; p <= order::kPoints; ++p)
                doc.setWord(fg, point::Enabled + fgrec::orderBase(slot) + order::pointBase(p), p <= 4 ? 1 : 0);
    }
    return doc.serialize();
}

struct MapBench {
    std::string paths[2];
    int opened = 0;
};

MapBench& mapBench() {
    static MapBench b = [] {
        MapBench m;
        Editor& e = editor();
        for (int i = 0; i < 2; ++i) {
            m.paths[i] = e.dir.file("map" + std::to_string(i) + ".tie");
            if (!writeBytes(m.paths[i], makeMapMission(2 + i))) std::abort();
        }
        return m;
    }();
    return b;
}

ui::MapWindow& openMapOn(Editor& e) {
    MapBench& b = mapBench();
    if (b.opened == 0) {
        if (!e.window->openMissionFile(QString::fromStdString(b.paths[0]))) std::abort();
        b.opened = 1;
    }
    ui::MapWindow* map = e.window->mapWindow();
    if (!map->isVisible()) {
        e.window->showMap();
        if (!QTest::qWaitForWindowExposed(map)) std::abort();
    }
    settle();
    return *map;
}

// Showing the map (its first frame included) right after a mission was opened.
void BM_MapOpen(benchmark::State& state) {
    Editor& e = editor();
    MapBench& b = mapBench();
    ui::MapWindow* map = e.window->mapWindow();
    for (auto _ : state) {
        map->hide();
        b.opened = 1 + b.opened % 2;
        if (!e.window->openMissionFile(QString::fromStdString(b.paths[b.opened - 1]))) std::abort();
        settle();
        state.SetIterationTime(timed([&] {
            e.window->showMap();
            map->repaint();
        }));
        state.counters["markers"] = static_cast<double>(map->currentScene()->markers().size());
    }
}

// Selecting flight groups in the list with the map open (the map highlights
// and centres each).
void BM_MapSelectFlightGroup(benchmark::State& state) {
    Editor& e = editor();
    openMapOn(e);
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
    static const int rows[] = {0, 499, 998, 251, 750, 123, 876, 1};
    static std::size_t next = 0;
    for (auto _ : state) {
        const int row = rows[next++ % std::size(rows)];
        list->scrollToRow(row);
        settle();
        const QPoint at = list->rowRect(row).center();
        state.SetIterationTime(timed([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); }));
        if (e.window->currentFg() != row + 1) state.SkipWithError("the click did not select the flight group");
    }
}

void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent ev(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// A start marker of flight group 500 in the shown region, in sight.
QPoint markerInSight(Editor& e, ui::MapWindow& map) {
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    for (int region = 0; region < 4; ++region) {
        map.showRegion(region);
        const std::vector<ui::MapMarker*> markers = map.currentScene()->markersOf(500);
        for (ui::MapMarker* m : markers)
            if (m->pick().kind == ui::MapPick::Kind::Start) {
                map.view()->centerOn(m->pos());
                settle();
                return map.view()->mapFromScene(m->pos());
            }
    }
    std::abort();
}

// One mouse move of a drag, with its frame.
void BM_MapDragStep(benchmark::State& state) {
    Editor& e = editor();
    ui::MapWindow& map = openMapOn(e);
    map.view()->fitAll();
    const QPoint from = markerInSight(e, map);
    QWidget* port = map.view()->viewport();
    sendMouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    settle();
    int i = 0;
    for (auto _ : state) {
        ++i;
        const QPoint to = from + QPoint(i % 2 ? 12 : -12, i % 3 ? 6 : -6);
        state.SetIterationTime(timed([&] { sendMouse(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }));
        if (!map.view()->dragging()) state.SkipWithError("the press did not start a drag");
    }
    QTest::keyClick(map.view(), Qt::Key_Escape);
    sendMouse(port, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    settle();
}

// The drop that ends a drag: the edit, the pages and the map following it.
void BM_MapDrop(benchmark::State& state) {
    Editor& e = editor();
    ui::MapWindow& map = openMapOn(e);
    map.view()->fitAll();
    const QPoint from = markerInSight(e, map);
    QWidget* port = map.view()->viewport();
    int i = 0;
    QPoint start = from;
    for (auto _ : state) {
        const QPoint to = start + QPoint(++i % 2 ? 15 : -15, 0);
        sendMouse(port, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        settle();
        const int steps = e.window->edits().undoStack()->count();
        state.SetIterationTime(
            timed([&] { sendMouse(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton); }));
        if (e.window->edits().undoStack()->count() != steps + 1) state.SkipWithError("the drop made no step");
        start = to;
    }
}

// One wheel step in or out at the cursor, with its frame, at the zoom of the
// whole mission (the most markers in sight).
void BM_MapZoomStep(benchmark::State& state) {
    Editor& e = editor();
    ui::MapWindow& map = openMapOn(e);
    map.showRegion(0);
    map.view()->fitAll();
    settle();
    QWidget* port = map.view()->viewport();
    const QPoint at = port->rect().center() + QPoint(20, 10);
    int i = 0;
    for (auto _ : state) {
        const int delta = ++i % 2 ? 120 : -120;
        QWheelEvent wheel(QPointF(at), port->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        state.SetIterationTime(timed([&] { QApplication::sendEvent(port, &wheel); }));
    }
}

void registerMapBenchmarks() {
    const std::pair<const char*, void (*)(benchmark::State&)> map[] = {
        {"8_MapOpen", BM_MapOpen},         {"8_MapSelectFlightGroup", BM_MapSelectFlightGroup},
        {"8_MapDragStep", BM_MapDragStep}, {"8_MapDrop", BM_MapDrop},
        {"8_MapZoomStep", BM_MapZoomStep},
    };
    for (const auto& [name, fn] : map)
        registerTimed(name, fn, std::string(name) == "8_MapOpen" ? kFileSamples : kReactionSamples);
}

void printMapSummary(const SummaryReporter& r) {
    std::printf("\nMap (%d flight groups, every start point used)\n", gFlightGroups);
    const std::pair<const char*, double> rows[] = {{"8_MapOpen", 100.0},     {"8_MapSelectFlightGroup", 16.0},
                                                   {"8_MapDragStep", 16.0}, {"8_MapDrop", 16.0},
                                                   {"8_MapZoomStep", 16.0}};
    for (const auto& [n, target] : rows) {
        if (!r.medianMs.count(n)) continue;
        const double m = r.medianMs.at(n);
        const double p = r.p90Ms.count(n) ? r.p90Ms.at(n) : 0.0;
        std::printf("%-34s %10.3f %10.3f  < %.0f ms: %s\n", n, m, p, target, m < target ? "met" : "NOT met");
    }
}

}  // namespace

// --- the Issues window open while typing ---------------------------------------------

namespace {

QWidget* showIssues(Editor& e) {
    auto* issues = e.window->findChild<QWidget*>(QStringLiteral("IssuesWindow"));
    if (!issues->isVisible()) {
        e.window->findChild<QAction*>(QStringLiteral("Issues"))->trigger();
        settle();
    }
    return issues;
}

QAbstractItemModel* issuesList(QWidget* issues) {
    return issues->findChild<QAbstractItemView*>(QStringLiteral("IssuesView"))->model();
}

// The same keys in the name box as 2_TypeNameKey, with the Issues window
// shown: the list follows every key.
void BM_TypeNameKeyIssuesOpen(benchmark::State& state) {
    Editor& e = editor();
    QWidget* issues = showIssues(e);
    // Backspace first: with 2_TypeNameKey's odd number of keys, the name
    // ends as long as it began.
    static bool add = false;
    typeAlternately(state, "EditFGName", Qt::Key_X, add);
    state.counters["problems_listed"] = issuesList(issues)->rowCount();
}

// --- a mission with a problem in every group, the Issues window shown ------------------
// The bench mission with every group's count copy off by one (a warning
// each, on top of what its random values give); opened once, after the map's
// missions.

std::vector<std::uint8_t> makeIssuesMission() {
    MissionDocument doc;
    if (!MissionDocument::parse(makeBenchMission(4), doc)) std::abort();
    for (int fg = 1; fg <= gFlightGroups; ++fg)
        doc.setByte(fg, fgrec::CraftCountCopy, static_cast<std::uint8_t>(doc.byte(fg, fgrec::CraftCount) + 1));
    return doc.serialize();
}

// Opens the mission once and shows the Issues window; false (the sample
// skipped) unless every group has a problem listed.
bool onIssuesMission(benchmark::State& state, Editor& e) {
    static bool opened = false;
    if (!opened) {
        // The map's cases leave the map shown and active: its own work is
        // not measured here, and the main window's shortcuts (undo) must reach it.
        if (ui::MapWindow* map = e.window->mapWindow(); map->isVisible()) map->hide();
        QApplication::setActiveWindow(e.window.get());
        const std::string path = e.dir.file("issues.tie");
        if (!writeBytes(path, makeIssuesMission()) || !e.window->openMissionFile(QString::fromStdString(path)))
            std::abort();
        opened = true;
        settle();
    }
    QAbstractItemModel* list = issuesList(showIssues(e));
    std::vector<bool> named(static_cast<std::size_t>(e.doc.flightGroupCount()) + 1, false);
    ui::IssuesModel& model = e.window->findChild<ui::IssuesWindow*>()->issues();
    for (int row = 0; row < model.rowCount(); ++row)
        if (const int fg = model.problem(row).fg; fg >= 1 && fg < static_cast<int>(named.size()))
            named[static_cast<std::size_t>(fg)] = true;
    const bool every = std::count(named.begin() + 1, named.end(), true) == e.doc.flightGroupCount();
    state.counters["problems_listed"] = list->rowCount();
    if (!every) state.SkipWithError("a group has no problem listed");
    return every;
}

void BM_IssuesSelect(benchmark::State& state) {
    if (onIssuesMission(state, editor())) selectSpread(state);
}

void BM_IssuesNameKey(benchmark::State& state) {
    static bool add = false;
    if (onIssuesMission(state, editor())) typeAlternately(state, "EditFGName", Qt::Key_X, add);
}

// The name of group 500 emptied and given again, a key at a time: each key
// puts a row ("the name is empty") into the list or takes it out.
void BM_IssuesKeyChangesRows(benchmark::State& state) {
    Editor& e = editor();
    if (!onIssuesMission(state, e)) return;
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    if (e.window->currentFg() != 500) clickFlightGroup(e, 499);
    auto* edit = e.ctl<QLineEdit>("EditFGName");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Q);
    settle();
    QAbstractItemModel* list = issuesList(showIssues(e));
    bool empty = false;
    for (auto _ : state) {
        const int before = list->rowCount();
        state.SetIterationTime(timed([&] { QTest::keyClick(edit, empty ? Qt::Key_Q : Qt::Key_Backspace); }));
        empty = !empty;
        if (list->rowCount() != before + (empty ? 1 : -1)) state.SkipWithError("the key did not change the list by a row");
    }
    if (empty) {
        QTest::keyClick(edit, Qt::Key_Q);
        settle();
    }
}

void BM_IssuesAddFlightGroup(benchmark::State& state) {
    if (onIssuesMission(state, editor())) keyThenUndo(state, Qt::Key_Insert, Qt::NoModifier, 1);
}

void BM_IssuesDeleteFlightGroup(benchmark::State& state) {
    if (onIssuesMission(state, editor())) keyThenUndo(state, Qt::Key_Delete, Qt::NoModifier, -1);
}

void BM_IssuesUndoRedoDelete(benchmark::State& state) {
    static bool undo = true;
    if (onIssuesMission(state, editor())) undoRedo(state, Qt::Key_Delete, -1, undo);
}

const std::pair<const char*, void (*)(benchmark::State&)> kIssueCases[] = {
    {"8_TypeNameKeyIssuesOpen", BM_TypeNameKeyIssuesOpen},
    {"8_IssuesSelect", BM_IssuesSelect},
    {"8_IssuesNameKey", BM_IssuesNameKey},
    {"8_IssuesKeyChangesRows", BM_IssuesKeyChangesRows},
    {"8_IssuesAddFlightGroup", BM_IssuesAddFlightGroup},
    {"8_IssuesDeleteFlightGroup", BM_IssuesDeleteFlightGroup},
    {"8_IssuesUndoRedoDelete", BM_IssuesUndoRedoDelete},
};

void registerIssues() {
    for (const auto& [name, fn] : kIssueCases) registerTimed(name, fn, kReactionSamples);
}

void printIssuesSummary(const SummaryReporter& r) {
    const auto with = r.medianMs.find("8_TypeNameKeyIssuesOpen");
    const auto without = r.medianMs.find("2_TypeNameKey");
    if (with != r.medianMs.end() && without != r.medianMs.end())
        std::printf("%-34s %10.3f ms / %.3f ms = %6.2fx (%.0f problems listed)\n", "name key, Issues open / closed",
                    with->second, without->second, with->second / without->second,
                    r.counters.count("8_TypeNameKeyIssuesOpen.problems_listed")
                        ? r.counters.at("8_TypeNameKeyIssuesOpen.problems_listed")
                        : 0.0);
    bool header = false;
    for (const auto& [name, fn] : kIssueCases) {
        if (std::string_view(name) == "8_TypeNameKeyIssuesOpen" || !r.medianMs.count(name)) continue;
        if (!header) {
            const std::string listed = "8_IssuesSelect.problems_listed";
            std::printf("\nA problem in every group, the Issues window shown (%d flight groups, %.0f problems)\n",
                        gFlightGroups, r.counters.count(listed) ? r.counters.at(listed) : 0.0);
            header = true;
        }
        const double m = r.medianMs.at(name);
        const double p = r.p90Ms.count(name) ? r.p90Ms.at(name) : 0.0;
        std::printf("%-34s %10.3f %10.3f\n", name, m, p);
    }
}

}  // namespace

// --- the Flow window shown while editing arrivals ---------------------------------------

namespace {

// The bench mission with every group after the first arriving 10 s after
// one of the first 256 (group i waits for group (i - 2) % 256 + 1), so the
// first 256 form a chain and each of them brings in about as many groups
// as the mission has, divided by 256.

std::vector<std::uint8_t> makeFlowMission() {
    MissionDocument doc;
    if (!MissionDocument::parse(makeBenchMission(5), doc)) std::abort();
    for (int fg = 1; fg <= gFlightGroups; ++fg) {
        const std::size_t t1 = fgrec::ArrivalTrigger1, t2 = fgrec::ArrivalTrigger2;
        doc.setByte(fg, trigger::Condition + t1, fg == 1 ? 0 : 1);
        doc.setByte(fg, trigger::TargetClass + t1, vocab::kClassFlightGroup);
        doc.setByte(fg, trigger::TargetIndex + t1, static_cast<std::uint8_t>((fg - 2 + 256) % 256));
        doc.setByte(fg, trigger::Condition + t2, 0);
        doc.setByte(fg, fgrec::ArrivalAndOr, 0);
        doc.setByte(fg, fgrec::ArrivalViaMothership, 0);
        doc.setByte(fg, fgrec::ArrivalDelayMinutes, 0);
        doc.setByte(fg, fgrec::ArrivalDelaySeconds, 10);
    }
    return doc.serialize();
}

ui::FlowWindow* flowWindow(Editor& e) { return e.window->findChild<ui::FlowWindow*>(QStringLiteral("FlowWindow")); }

void showFlow(Editor& e) {
    ui::FlowWindow* flow = flowWindow(e);
    if (!flow || !flow->isVisible()) e.window->findChild<QAction*>(QStringLiteral("Flow"))->trigger();
    settle();
}

// Opens the flow mission (once) and shows the Flow window.
void onFlowMission(Editor& e) {
    static bool opened = false;
    if (!opened) {
        if (ui::MapWindow* map = e.window->mapWindow(); map->isVisible()) map->hide();
        if (auto* issues = e.window->findChild<QWidget*>(QStringLiteral("IssuesWindow")); issues->isVisible())
            issues->hide();
        QApplication::setActiveWindow(e.window.get());
        const std::string path = e.dir.file("flow.tie");
        if (!writeBytes(path, makeFlowMission()) || !e.window->openMissionFile(QString::fromStdString(path)))
            std::abort();
        opened = true;
        settle();
    }
    showFlow(e);
}

// Keys in the arrival delay's seconds box of group fg, a digit then
// Backspace; each checks the window's mark moved with it.
void typeDelay(benchmark::State& state, int fg, bool& add, bool flowShown = true) {
    Editor& e = editor();
    onFlowMission(e);
    if (!flowShown) flowWindow(e)->hide();
    if (e.window->currentFg() != fg) clickFlightGroup(e, fg - 1);
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(4);
    auto* edit = e.ctl<QLineEdit>("EditFGArrDS1");
    edit->setFocus();
    edit->end(false);
    settle();
    ui::FlowTimeline* timeline = flowWindow(e)->timeline();
    for (auto _ : state) {
        const Qt::Key k = add ? Qt::Key_5 : Qt::Key_Backspace;
        add = !add;
        const double before = timeline->markRect(fg).center().x();
        state.SetIterationTime(timed([&] { QTest::keyClick(edit, k); }));
        if (flowShown && timeline->markRect(fg).center().x() == before) state.SkipWithError("the mark did not move");
    }
    if (!flowShown) showFlow(e);
}

// The same keys with the Flow window hidden, for comparison.
void BM_FlowHiddenDelayKey(benchmark::State& state) {
    static bool add = true;
    typeDelay(state, std::min(500, gFlightGroups), add, false);
}

// Group 500, which no group waits for.
void BM_FlowDelayKey(benchmark::State& state) {
    static bool add = true;
    typeDelay(state, std::min(500, gFlightGroups), add);
}

// Group 2, which every group but the first waits for, through the chain.
void BM_FlowDelayKeyUpstream(benchmark::State& state) {
    static bool add = true;
    typeDelay(state, 2, add);
}

// The first arrival trigger's condition of group 500 stepped between
// "arrive" and "be destroyed" with the keyboard in its drop-down list.
void BM_FlowTriggerChange(benchmark::State& state) {
    Editor& e = editor();
    onFlowMission(e);
    const int fg = std::min(500, gFlightGroups);
    if (e.window->currentFg() != fg) clickFlightGroup(e, fg - 1);
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(4);
    auto* box = e.ctl<QComboBox>("ComboFGArrCon1");
    box->setFocus();
    settle();
    ui::FlowTimeline* timeline = flowWindow(e)->timeline();
    for (auto _ : state) {
        const bool down = box->currentIndex() == 1;
        const bool exactBefore = timeline->markRect(fg).isValid() && e.doc.byte(fg, trigger::Condition + fgrec::ArrivalTrigger1) == 1;
        state.SetIterationTime(timed([&] { QTest::keyClick(box, down ? Qt::Key_Down : Qt::Key_Up); }));
        if ((e.doc.byte(fg, trigger::Condition + fgrec::ArrivalTrigger1) == 1) == exactBefore)
            state.SkipWithError("the key did not change the condition");
    }
}

// Showing the Flow window after a mission was opened: its rows and the
// first frame (the flow itself the session worked out for the check after
// the open, unless the window asks first).
void BM_FlowOpen(benchmark::State& state) {
    Editor& e = editor();
    onFlowMission(e);
    const std::string path = e.dir.file("flow.tie");
    for (auto _ : state) {
        flowWindow(e)->hide();
        if (!e.window->openMissionFile(QString::fromStdString(path))) std::abort();
        settle();
        state.SetIterationTime(timed([&] {
            showFlow(e);
            flowWindow(e)->timeline()->viewport()->repaint();
        }));
    }
}

// One paint of the timeline with its picture drawn again (scrolled a row).
void BM_FlowTimelinePaint(benchmark::State& state) {
    Editor& e = editor();
    onFlowMission(e);
    ui::FlowTimeline* timeline = flowWindow(e)->timeline();
    QScrollBar* bar = timeline->verticalScrollBar();
    static int i = 0;  // every sample is a run of its own
    for (auto _ : state) {
        const int drawn = timeline->picturesDrawn();
        bar->setValue(bar->singleStep() * (100 + (++i % 2)));
        state.SetIterationTime(timed([&] { timeline->viewport()->repaint(); }));
        if (timeline->picturesDrawn() == drawn) state.SkipWithError("the picture was not drawn again");
    }
}

const std::pair<const char*, void (*)(benchmark::State&)> kFlowCases[] = {
    {"9_FlowHiddenDelayKey", BM_FlowHiddenDelayKey}, {"9_FlowDelayKey", BM_FlowDelayKey},
    {"9_FlowDelayKeyUpstream", BM_FlowDelayKeyUpstream},
    {"9_FlowTriggerChange", BM_FlowTriggerChange}, {"9_FlowOpen", BM_FlowOpen},
    {"9_FlowTimelinePaint", BM_FlowTimelinePaint},
};

void registerFlow() {
    for (const auto& [name, fn] : kFlowCases)
        registerTimed(name, fn, std::string(name) == "9_FlowOpen" ? kFileSamples : kReactionSamples);
}

// A section of the summary: its heading (given the mission's size) once a
// case of it ran, then each case's median and p90 against its target (0: none).
template <std::size_t N>
void printTargets(const SummaryReporter& r, const char* heading, const std::pair<const char*, double> (&targets)[N]) {
    bool header = false;
    for (const auto& [name, target] : targets) {
        if (!r.medianMs.count(name)) continue;
        if (!header) {
            std::printf("\n");
            std::printf(heading, gFlightGroups);
            std::printf("\n");
            header = true;
        }
        const double m = r.medianMs.at(name);
        const double p = r.p90Ms.count(name) ? r.p90Ms.at(name) : 0.0;
        if (target > 0)
            std::printf("%-34s %10.3f %10.3f  < %.0f ms: %s\n", name, m, p, target, m < target ? "met" : "NOT met");
        else
            std::printf("%-34s %10.3f %10.3f\n", name, m, p);
    }
}

void printFlowSummary(const SummaryReporter& r) {
    const std::pair<const char*, double> targets[] = {{"9_FlowHiddenDelayKey", 4.0},
                                                      {"9_FlowDelayKey", 4.0},
                                                      {"9_FlowDelayKeyUpstream", 4.0},
                                                      {"9_FlowTriggerChange", 4.0},
                                                      {"9_FlowOpen", 100.0},
                                                      {"9_FlowTimelinePaint", 8.0}};
    printTargets(r, "The Flow window shown (%d flight groups, each waiting for one of the first 256)", targets);
}

// --- several groups selected ----------------------------------------------------------

// Selects the first n groups of the list as a user does: a click on the
// first, a Shift+click on the last.
void selectFirstGroups(Editor& e, int n) {
    ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
    list->scrollToRow(0);
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    settle();
    list->scrollToRow(n - 1);
    settle();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, list->rowRect(n - 1).center());
}

// Back to one group on the pages, for the cases that follow.
void selectOneGroupAgain(Editor& e) {
    clickFlightGroup(e, 499 < gFlightGroups ? 499 : 0);
}

// Selecting every group of the mission (Shift+click from the first to the
// last), the pages marking what differs among them.
void BM_SelectAllGroups(benchmark::State& state) {
    Editor& e = editor();
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    for (auto _ : state) {
        selectOneGroupAgain(e);
        ui::FlightGroupList* list = e.ctl<ui::FlightGroupList>("ListFG");
        list->scrollToRow(0);
        settle();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
        settle();
        list->scrollToRow(gFlightGroups - 1);
        settle();
        const QPoint at = list->rowRect(gFlightGroups - 1).center();
        state.SetIterationTime(
            timed([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, at); }));
        if (static_cast<int>(e.window->selection().groups().size()) != gFlightGroups)
            state.SkipWithError("the Shift+click did not select every group");
    }
    selectOneGroupAgain(e);
}

// IFF picked on the General page with the first n groups selected: one
// step storing into every one of them, measured until the editor is idle.
void changeInGroups(benchmark::State& state, int n) {
    Editor& e = editor();
    n = std::min(n, gFlightGroups);
    e.ctl<QTabWidget>("TCFG")->setCurrentIndex(0);
    selectFirstGroups(e, n);
    settle();
    if (static_cast<int>(e.window->selection().groups().size()) != n) {
        state.SkipWithError("the groups were not selected");
        return;
    }
    auto* box = e.ctl<QComboBox>("ComboFGIFF");
    static int row = 1;
    for (auto _ : state) {
        row = row == 1 ? 2 : 1;
        box->showPopup();
        QAbstractItemView* view = box->view();
        view->setCurrentIndex(view->model()->index(row, box->modelColumn()));
        settle();
        // The steps before the present one (steps undone before are dropped by a new one).
        const int steps = e.window->edits().undoStack()->index();
        state.SetIterationTime(timed([&] { QTest::keyClick(view, Qt::Key_Return); }));
        if (e.window->edits().undoStack()->index() != steps + 1) state.SkipWithError("the pick made no step");
        const int last = e.window->selection().groups().back();
        if (e.doc.byte(1, fgrec::Iff) != row || e.doc.byte(last, fgrec::Iff) != row)
            state.SkipWithError("the pick did not reach every selected group");
    }
    selectOneGroupAgain(e);
}

void BM_ChangeIn1000Groups(benchmark::State& state) { changeInGroups(state, 1000); }
void BM_ChangeInAllGroups(benchmark::State& state) { changeInGroups(state, MissionDocument::kMaxFlightGroups); }

void registerMultiEdit() {
    registerTimed("10_SelectAllGroups", BM_SelectAllGroups, 21);
    registerTimed("10_ChangeIn1000Groups", BM_ChangeIn1000Groups, kReactionSamples);
    registerTimed("10_ChangeInAllGroups", BM_ChangeInAllGroups, 21);
}

void printMultiEditSummary(const SummaryReporter& r) {
    const std::pair<const char*, double> targets[] = {
        {"10_SelectAllGroups", 0.0}, {"10_ChangeIn1000Groups", 16.0}, {"10_ChangeInAllGroups", 100.0}};
    printTargets(r, "Several groups selected (%d flight groups)", targets);
}

}  // namespace

int main(int argc, char** argv) {
    // --flight-groups=N: the size of the benchmark's mission.
    const std::string sizeFlag = "--flight-groups=";
    if (const char* env = std::getenv("VESSIK_BENCH_FLIGHT_GROUPS")) gFlightGroups = std::atoi(env);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(sizeFlag, 0) == 0) {
            gFlightGroups = std::atoi(argv[i] + sizeFlag.size());
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }
    if (gFlightGroups < 1 || gFlightGroups > MissionDocument::kMaxFlightGroups) {
        std::cerr << "editor_bench: --flight-groups must be 1 to " << MissionDocument::kMaxFlightGroups << '\n';
        return 1;
    }
    // --write-mission=<file>: only writes the benchmark's mission, for profiling the editor on it.
    const std::string writeFlag = "--write-mission=";
    if (argc == 2 && std::string(argv[1]).rfind(writeFlag, 0) == 0)
        return writeBytes(std::string(argv[1]).substr(writeFlag.size()), makeBenchMission()) ? 0 : 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // --open-and-save=<out> <in>: only shows the editor, opens in, saves it as
    // out and ends, for its peak memory; with neither, only shows the editor.
    const std::string peakFlag = "--open-and-save=";
    if (argc >= 2 && std::string(argv[1]).rfind(peakFlag, 0) == 0) {
        const std::string out = std::string(argv[1]).substr(peakFlag.size());
        const QString in = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        MissionDocument doc;
        ui::MainWindow window(doc, std::make_unique<BenchPrompts>());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        if (!in.isEmpty()) {
            if (!window.openMissionFile(in)) return 1;
            QApplication::processEvents();
            if (!doc.write(out)) return 1;
        }
        QApplication::processEvents();
        return 0;
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    registerMapBenchmarks();
    registerIssues();
    registerFlow();
    registerMultiEdit();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    printMapSummary(reporter);
    printIssuesSummary(reporter);
    printFlowSummary(reporter);
    printMultiEditSummary(reporter);
    benchmark::Shutdown();
    theEditor.reset();
    return 0;
}
