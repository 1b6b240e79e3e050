#include "flightgroupeditor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <algorithm>

#include "check.h"
#include "dialogs/frmorderco.h"
#include "fields.h"
#include "common/controlrules.h"
#include "coordinatespage.h"
#include "common/fglist.h"
#include "generalpage.h"
#include "goalspage.h"
#include "common/mnemonics.h"
#include "orderspage.h"
#include "common/pagescroll.h"
#include "session/qtext.h"
#include "triggerpage.h"
#include "common/widgets.h"
#include "mission.h"
#include "session/missionsession.h"

namespace vessik::ui {

namespace {

int tabOf(Place place) {
    switch (place) {
    case Place::Mission:
    case Place::General: return 0;
    case Place::Selections: return 1;
    case Place::Goals: return 2;
    case Place::Orders:
    case Place::OrderPoints: return 3;
    case Place::Arrival: return 4;
    case Place::Departure: return 5;
    case Place::Coordinates: return 6;
    }
    return 0;
}

// The field a problem is about; null for a problem of no single field.
const fields::Field* fieldOf(const Problem& p) {
    return p.fg > 0 ? fields::fieldAt(Block::FlightGroup, p.recordOffset)
                    : fields::fieldByPath(Block::FlightGroup, p.field);
}

void activate(QWidget* window) {
    window->activateWindow();
    QApplication::setActiveWindow(window);
}

}  // namespace

FlightGroupEditor::ChoosingNext::ChoosingNext(FlightGroupEditor& editor) : editor_(editor), was_(editor.choosingNext_) {
    editor_.choosingNext_ = true;
}

FlightGroupEditor::ChoosingNext::~ChoosingNext() {
    editor_.choosingNext_ = was_;
    if (!was_ && editor_.session_.currentFg() == 0) editor_.showNoFlightGroup();
}

FlightGroupEditor::OneLoad::OneLoad(FlightGroupEditor& editor) : editor_(editor) { ++editor_.holdLoads_; }

FlightGroupEditor::OneLoad::~OneLoad() {
    if (--editor_.holdLoads_ > 0 || !editor_.loadWanted_) return;
    editor_.loadWanted_ = false;
    editor_.reloadPages();
}

FlightGroupEditor::FlightGroupEditor(MissionSession& session, FlightGroupList& list, QLineEdit& filter,
                                     QWidget* parent)
    : QTabWidget(parent), session_(session), list_(list), filter_(filter) {
    setObjectName(QStringLiteral("TCFG"));
    // The list's rows follow each change before the pages and this editor do.
    list_.setRowsFrom(session_.edits());
    buildTabs();
    // The first tab's page is what the window opens on; with everything
    // made at once (a test's driver) the others follow it here.
    for (int i = 0; i < (buildAtOnce_ ? static_cast<int>(pages_.size()) : 1); ++i) buildPage(i, false);
    // A tab shown is made on the way.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0) page(index);
    });

    Selection& selection = session_.selection();
    connect(&selection, &Selection::fgChanged, this, &FlightGroupEditor::selectionChanged);
    rules::onSelect(&list_, [this](int row) {
        if (exists(row + 1)) choose(row + 1);
        takeListGroups();
        emit flightGroupChosen(session_.currentFg());
    });
    connect(&list_, &FlightGroupList::itemSelectionChanged, this, &FlightGroupEditor::takeListGroups);
    list_.setNameOf([this](int row) { return fromBytes(session_.document().text(row + 1, fgrec::Name)); });
    list_.setFilterTextOf([this](int row) { return fromBytes(session_.document().displayName(row + 1)); });
    connect(&filter_, &QLineEdit::textChanged, this, &FlightGroupEditor::applyFilter);

    EditSession& edits = session_.edits();
    connect(&edits, &EditSession::changed, this,
            [this](const ChangeSummary& what, const QObject*) { documentChanged(what); });
    connect(&edits, &EditSession::historyStepApplied, this, &FlightGroupEditor::historyStepApplied);
    connect(&session_, &MissionSession::replacing, this, &FlightGroupEditor::showNoFlightGroup);
    connect(&session_, &MissionSession::replaced, this, &FlightGroupEditor::replaced);

    showPagesFor(session_.currentFg());
}

FlightGroupEditor::~FlightGroupEditor() {
    // The controls about to be destroyed move the focus as they go; the
    // pages, disabled, no longer ask what is stored.
    for (FgPage* p : pages_)
        if (p) p->setEnabled(false);
    disconnect(&session_.edits(), nullptr, this, nullptr);
    disconnect(&session_.selection(), nullptr, this, nullptr);
}

namespace {
const char* const kTabs[] = {"General", "Selections", "FG Goals", "Orders", "Arrival", "Departure", "Co-ordinates"};
}  // namespace

void FlightGroupEditor::buildTabs() {
    // Each tab holds the "select a flight group" notice and its page in a
    // scroll area, both put in when the page is made.
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pageStacks_[i] = new QStackedWidget;
        addTab(pageStacks_[i], QString::fromLatin1(kTabs[i]));
    }
}

bool FlightGroupEditor::buildAtOnce_ = false;

void FlightGroupEditor::setBuildAtOnce(bool on) { buildAtOnce_ = on; }

FgPage* FlightGroupEditor::page(int index) {
    buildPage(index, true);
    return pages_.at(static_cast<std::size_t>(index));
}

OrdersPage* FlightGroupEditor::orders() {
    page(3);
    return orders_;
}

CoordinatesPage* FlightGroupEditor::coordinates() {
    page(6);
    return coordinates_;
}

bool FlightGroupEditor::buildNextPage() {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (!pages_[i]) {
            page(static_cast<int>(i));
            return true;
        }
    return false;
}

void FlightGroupEditor::buildAllPages() {
    while (buildNextPage()) {
    }
}

void FlightGroupEditor::buildPage(int index, bool show) {
    const auto i = static_cast<std::size_t>(index);
    if (pages_.at(i)) return;
    FgPage* made = nullptr;
    {
        // Made, and emptied if the pages were since, as with no group on the
        // tabs: the state it would have been in when the group now shown came.
        const FgPage::AsIfNone none;
        switch (index) {
        case 0: made = general_ = new GeneralPage(session_); break;
        case 1:
            made = selections_ = new SelectionsPage(session_);
            selections_->fillRoleNumbers();
            break;
        case 2: made = goals_ = new GoalsPage(session_); break;
        case 3:
            made = orders_ = new OrdersPage(session_);
            connect(orders_, &OrdersPage::editCoordinatesClicked, this, &FlightGroupEditor::orderPointsRequested);
            break;
        case 4: made = arrival_ = new TriggerPage(session_, TriggerPage::Direction::Arrival); break;
        case 5: made = departure_ = new TriggerPage(session_, TriggerPage::Direction::Departure); break;
        default:
            made = coordinates_ = new CoordinatesPage(session_);
            coordinates_->labelGrid();
            break;
        }
        pages_[i] = made;
        if (clearedOnce_) {
            made->setEnabled(false);
            made->showNone();
        }
    }
    // The page scrolls when the window is smaller than it (a small screen),
    // and the notice says what to do while no flight group is chosen.
    auto* scroll = new PageScroll(made);
    scroll->setAccessibleName(QStringLiteral("%1 page").arg(QString::fromLatin1(kTabs[i])));
    auto* none = make::label(QStringLiteral("Select a flight group in the list"), QStringLiteral("NoFlightGroup"));
    none->setAlignment(Qt::AlignCenter);
    none->setEnabled(false);
    QStackedWidget* stack = pageStacks_[i];
    stack->addWidget(none);
    stack->addWidget(scroll);
    assignMnemonics(made, QStringLiteral("FEVHR"));
    // A hidden tab says nothing of its new size: the tabs ask for room again.
    updateGeometry();
    // Made with the editor, the window names it with the rest.
    if (!stateSet_) return;
    nameForScreenReaders(stack);
    made->setEnabled(pagesShown_);
    stack->setCurrentIndex(pagesShown_ ? 1 : 0);
    // Out of the loader (which fills it next), it shows what the others do.
    if (show && pagesShown_ && session_.document().hasFlightGroup(session_.currentFg())) {
        const EditSession::DisplayWrites display;
        made->showGroup();
        if (session_.selection().isMulti()) made->markFields();
    }
}

bool FlightGroupEditor::exists(int fg) const { return session_.document().hasFlightGroup(fg) && fg <= list_.count(); }

void FlightGroupEditor::showInList(int fg) {
    list_.setRowHidden(fg - 1, false);  // a filter does not hide the group asked for
    rules::showRow(&list_, fg - 1);
    list_.scrollToRow(fg - 1);
}

bool FlightGroupEditor::selectFlightGroup(int fg) {
    if (!exists(fg)) return false;
    showInList(fg);
    choose(fg);
    return true;
}

void FlightGroupEditor::choose(int fg) {
    // Another group is the selection's, and the pages follow it; the group
    // shown already is shown again.
    if (fg != session_.currentFg()) {
        session_.selection().setFg(fg);
        return;
    }
    showPagesFor(fg);
    load();
}

void FlightGroupEditor::selectionChanged(int fg) {
    if (fg > 0 && !exists(fg)) {
        session_.selection().setFg(0);
        return;
    }
    shownId_ = session_.document().groupId(fg);
    // Chosen before the pages are enabled or disabled: a box that loses the
    // focus then shows what the group now on the pages stores.
    showPagesFor(fg);
    if (fg == 0) {
        clearedOnce_ = true;
        for (FgPage* p : pages_)
            if (p) p->showNone();
        return;
    }
    // Chosen elsewhere (the map, a command): the list shows it too.
    if (list_.currentRow() != fg - 1) showInList(fg);
    load();
}

void FlightGroupEditor::showPagesFor(int fg) {
    if (choosingNext_ && fg == 0) return;
    stateSet_ = true;
    pagesShown_ = fg != 0;
    for (FgPage* p : pages_)
        if (p) p->setEnabled(fg != 0);
    for (QStackedWidget* stack : pageStacks_) stack->setCurrentIndex(fg != 0 ? 1 : 0);
}

// After the document was replaced or a flight group deleted, the number on
// the pages names another flight group, or none. It is dropped before any
// refresh: a refresh reloads the open order co-ordinates dialog, whose "Use"
// boxes store what they change to, and would store into that other group.
void FlightGroupEditor::showNoFlightGroup() {
    if (session_.currentFg() != 0) {
        session_.selection().setFg(0);
        return;
    }
    showPagesFor(0);
    clearedOnce_ = true;
    for (FgPage* p : pages_)
        if (p) p->showNone();
}

// The steps run in this order on purpose: the flight group is chosen first so
// that every handler run along the way writes to it; each class is shown
// before its index list is rebuilt from it; each list is rebuilt before its
// row is shown.
void FlightGroupEditor::load() {
    if (session_.currentFg() == 0) return;
    if (holdLoads_ > 0) {
        loadWanted_ = true;
        return;
    }
    loadWanted_ = false;
    // Every page is filled below, each in its share of the steps.
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) buildPage(i, false);
    ++loads_;
    {
        // What the pages store while showing a flight group is no user's edit.
        const EditSession::DisplayWrites display;
        general_->showIdentity();
        general_->showTeam();
        coordinates_->showRegions();
        coordinates_->showGrid();
        arrival_->showSelectors();
        departure_->showSelectors();
        arrival_->fillIndexLists();
        arrival_->showLink();
        departure_->fillIndexLists();
        departure_->fillMotherships();
        arrival_->fillMotherships();
        arrival_->showIndexRows();
        departure_->showIndexRows();
        goals_->ShowGoal();
        general_->showProperties();
        selections_->showRole();
        coordinates_->showUse();
        departure_->showLink();
        departure_->showTimes();
        departure_->showMothership();
        departure_->showMethod();
        arrival_->showMethod();
        arrival_->showMothership();
        arrival_->showTimes();
        orders_->ShowOrder();
    }
    emit loaded(session_.currentFg());
}

void FlightGroupEditor::reloadPages() {
    if (session_.document().hasFlightGroup(session_.currentFg())) load();
}

std::vector<int> FlightGroupEditor::chosenGroups() const {
    std::vector<int> groups;
    for (int row : list_.selectedRows())
        if (session_.document().hasFlightGroup(row + 1)) groups.push_back(row + 1);
    return groups;
}

void FlightGroupEditor::takeListGroups() { session_.selection().setGroups(chosenGroups()); }

void FlightGroupEditor::selectGroups(const std::vector<int>& groups, int current) {
    if (groups.empty()) return;
    // One is shown on the pages; the rest join the selection.
    selectFlightGroup(current > 0 ? current : groups.front());
    std::vector<int> rows;
    for (int fg : groups) rows.push_back(fg - 1);
    list_.selectRows(rows);
    takeListGroups();
}

bool FlightGroupEditor::selectAfterRemoving(int first) {
    const int fg = std::min(first, session_.document().flightGroupCount());
    if (fg < 1 || !selectFlightGroup(fg)) return false;
    takeListGroups();
    return true;
}

void FlightGroupEditor::toggleGroup(int fg) {
    std::vector<int> groups = chosenGroups();
    const int current = session_.currentFg();
    if (const auto at = std::find(groups.begin(), groups.end(), fg); at != groups.end()) {
        groups.erase(at);
        if (groups.empty()) return;  // the last one stays, as in the list
        list_.clearSelection();
        selectGroups(groups, fg == current ? groups.front() : current);
        return;
    }
    groups.push_back(fg);
    std::sort(groups.begin(), groups.end());
    selectGroups(groups, fg);
}

void FlightGroupEditor::selectBand(std::vector<int> groups, bool adding) {
    if (adding) {
        const std::vector<int> before = chosenGroups();
        groups.insert(groups.end(), before.begin(), before.end());
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    }
    if (groups.empty()) return;
    list_.clearSelection();
    const int current = session_.currentFg();
    const bool keep = std::find(groups.begin(), groups.end(), current) != groups.end();
    selectGroups(groups, keep ? current : groups.front());
}

void FlightGroupEditor::showPage(int index) { setCurrentIndex(index); }

void FlightGroupEditor::applyFilter() {
    list_.applyFilter(filter_.text(), session_.currentFg() - 1);
    // Selected rows the filter now hides are no longer counted.
    takeListGroups();
}

void FlightGroupEditor::replaced() {
    // Another mission: the filter typed for the last one goes with it.
    {
        const QSignalBlocker quiet(&filter_);
        filter_.clear();
    }
    applyFilter();
}

std::vector<int> FlightGroupEditor::placedBy(const ChangeSummary& what) {
    // Followed through the steps: a group taken out again (a move) is put in
    // where it lands.
    std::vector<int> placed;
    for (const ChangeSummary::Renumber& r : what.renumbered) {
        if (r.delta > 0) {
            for (int& fg : placed)
                if (fg >= r.position) ++fg;
            placed.push_back(r.position);
        } else {
            std::erase(placed, r.position);
            for (int& fg : placed)
                if (fg > r.position) --fg;
        }
    }
    std::sort(placed.begin(), placed.end());
    return placed;
}

void FlightGroupEditor::documentChanged(const ChangeSummary& what) {
    const MissionDocument& doc = session_.document();
    const int current = session_.currentFg();
    if (!what.structure) {
        // The list's rows painted the change already; the filter looks at them again.
        if (what.touches(fields::kFeedListRow))
            for (int fg : what.flightGroups)
                if (doc.hasFlightGroup(fg) && fg <= list_.count()) list_.refilter(fg - 1, current - 1);
        // A change made elsewhere (a dialog, the map) to the group on the
        // pages is shown by the pages it touches (FgPage).
        return;
    }
    // Display rewrites come from a page being filled; nothing to show again.
    const bool display = EditSession::DisplayWrites::active();
    const int loadsBefore = loads_;
    // The pages keep to the group they show, renumbered, or show none when it
    // went. A group taken out and put in again in the same change (a move)
    // is found by its identity: the pages stay enabled and filled, not
    // emptied and filled again.
    int followed = what.follow(current);
    if (followed == 0 && current > 0 && !what.renumbered.empty()) followed = doc.findGroup(shownId_);
    if (followed == 0 || !doc.hasFlightGroup(followed)) {
        // An undo or redo chooses the group to show next (historyStepApplied).
        if (session_.edits().applyingStep()) choosingNext_ = true;
        showNoFlightGroup();
    } else if (followed != current) {
        session_.selection().setFg(followed);
    }
    applyFilter();
    // Followed row by row, the rows selected before are gone or renumbered:
    // only the group on the pages stays selected (a command selects what it
    // made afterwards).
    if (list_.rows()->followedRowByRow()) {
        const QSignalBlocker quiet(&list_);
        list_.clearSelection();
    }
    rules::showRow(&list_, session_.currentFg() - 1);
    takeListGroups();
    // The roster's lists on the pages hold the old rows.
    if (!display && loads_ == loadsBefore) reloadPages();
}

void FlightGroupEditor::historyStepApplied(const ChangeSummary& what) {
    // The field the step changed is shown as the Issues list shows a
    // problem's: its group, tab, order or goal, and the focus on its control.
    // A cell still open for typing belongs to the state before the step: it
    // closes without storing, so the step is not written over.
    if (coordinates_) coordinates_->dropCellEditor();
    if (orderPoints_) orderPoints_->dropCellEditor();
    // However the step ends: with no group chosen, the pages say so.
    struct ChosenOrNone {
        FlightGroupEditor* e;
        ~ChosenOrNone() {
            e->choosingNext_ = false;
            if (e->session_.currentFg() == 0) e->showNoFlightGroup();
        }
    } settle{this};
    // The briefing window shows its own entries.
    if (what.briefing) return;
    // Undone from the map (a drag), the keyboard stays on the map, which
    // shows the point put back; the pages show the field all the same.
    const QScopedValueRollback keep(keepActiveWindow_, keepsFocus_ && QApplication::activeWindow() == keepsFocus_);
    if (!what.structure && what.focusBlock == Block::FlightGroup && what.focusOffset >= 0 &&
        showRecordField(what.focusFg, static_cast<std::size_t>(what.focusOffset)))
        return;
    // A step that put groups in selects them, the first on the pages; one
    // that only took groups out selects the group now in the first one's place.
    if (what.structure) {
        if (const std::vector<int> placed = placedBy(what); !placed.empty()) {
            selectGroups(placed, placed.front());
            return;
        }
        if (!what.renumbered.empty() && selectAfterRemoving(what.renumbered.front().position)) return;
    }
    // Else the group the step touched is selected and shown.
    if (selectFlightGroup(what.focusFg)) return;
    if (!session_.document().hasFlightGroup(session_.currentFg()))
        showNoFlightGroup();
    else if (!what.structure)
        reloadPages();
}

bool FlightGroupEditor::showField(const Problem& p) {
    // A problem of the mission as a whole is shown on the group on the tabs,
    // or the first one.
    const int current = session_.currentFg();
    const int fg = p.fg > 0 ? p.fg : (current > 0 ? current : 1);
    if (!selectFlightGroup(fg)) return false;
    const int tab = tabOf(p.place);
    showPage(tab);
    const fields::Field* f = fieldOf(p);
    // The page chooses the field's order or goal itself; the dialog of an
    // order's points shows the order chosen on the Orders page.
    if (!f || p.place == Place::OrderPoints) {
        if ((p.place == Place::Orders || p.place == Place::OrderPoints) && p.region >= 1 && p.order >= 1)
            orders()->showOrderAt(p.region, p.order);
        else if (p.place == Place::Goals && p.item >= 1)
            static_cast<GoalsPage*>(page(2))->showGoalAt(p.item);
    }
    if (p.place == Place::OrderPoints && makeOrderPoints_ && makeOrderPoints_()) {
        // The points are edited in the order co-ordinates dialog, which
        // follows the order now chosen; a problem of the points as a whole
        // goes to their grid.
        orderPoints_->show();
        orderPoints_->raise();
        if (!keepActiveWindow_) activate(orderPoints_);
        orderPoints_->showField(p.item == 0 ? nullptr : f);
    } else {
        if (!keepActiveWindow_) activate(window());
        if (f) page(tab)->showField(*f);
    }
    return true;
}

bool FlightGroupEditor::showRecordField(int fg, std::size_t offset) {
    const fields::Field* f = fields::fieldAt(Block::FlightGroup, offset);
    if (!f) return false;
    Problem at;
    at.fg = fg;
    at.place = f->place;
    at.region = f->region;
    at.order = f->order;
    at.item = f->item;
    at.field = f->key().c_str();
    at.recordOffset = f->offset;
    return showField(at);
}

}  // namespace vessik::ui
