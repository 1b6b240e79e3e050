#include "toolwindows.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "pages/coordinatespage.h"
#include "docks/flowwindow.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmbriefing.h"
#include "dialogs/frmhpwizard.h"
#include "dialogs/frminfo.h"
#include "dialogs/frmmission.h"
#include "dialogs/frmorderco.h"
#include "dialogs/frmsecprop.h"
#include "docks/issueswindow.h"
#include "docks/referenceswindow.h"
#include "groupcommands.h"
#include "map/mapview.h"
#include "map/mapwindow.h"
#include "missionstrip.h"
#include "pages/orderspage.h"
#include "pages/flightgroupeditor.h"
#include "dialogs/preferences.h"
#include "session/missionsession.h"
#include "common/widgets.h"
#include "common/windowfit.h"

namespace vessik::ui {

namespace {
const QString kIssuesHeight = QStringLiteral("window/issuesHeight");

// Shown without blocking the main window; showing a visible one brings it forward.
void bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

ToolWindows::ToolWindows(QMainWindow& window, MissionSession& session, QList<QAction*> fileKeys,
                         QList<QAction*> historyKeys, QObject* parent)
    : QObject(parent), window_(window), session_(session), fileKeys_(std::move(fileKeys)),
      historyKeys_(std::move(historyKeys)) {}

ToolWindows::~ToolWindows() {
    // The map has no parent to take it along, and works on the session.
    delete map_;
    map_ = nullptr;
    // The References and Flow windows are hidden as their parent goes, and would say so.
    if (references_) disconnect(references_, nullptr, this, nullptr);
    if (flow_) disconnect(flow_, nullptr, this, nullptr);
    // So is the docked map.
    if (mapDock_) disconnect(mapDock_, nullptr, this, nullptr);
}

void ToolWindows::fillViewMenu(QMenu* view) {
    actBriefing_ = view->addAction(QStringLiteral("&Briefing strings"));
    actBriefing_->setObjectName(QStringLiteral("Briefing strings"));
    actHistory_ = view->addAction(QStringLiteral("Hi&story"));
    actHistory_->setObjectName(QStringLiteral("History"));
    actMap_ = view->addAction(QStringLiteral("&Map"));
    actMap_->setObjectName(QStringLiteral("Map"));
    actIssues_ = view->addAction(QStringLiteral("&Issues"));
    actIssues_->setObjectName(QStringLiteral("Issues"));
    actReferences_ = view->addAction(QStringLiteral("&References"));
    actReferences_->setObjectName(QStringLiteral("References"));
    actFlow_ = view->addAction(QStringLiteral("&Flow"));
    actFlow_->setObjectName(QStringLiteral("Flow"));
    actFlow_->setCheckable(true);
    connect(actFlow_, &QAction::toggled, this, &ToolWindows::setFlowShown);
    // Checked while the window is shown; unchecking hides it.
    actMap_->setCheckable(true);
    actIssues_->setCheckable(true);
    actReferences_->setCheckable(true);
    connect(actReferences_, &QAction::toggled, this, &ToolWindows::setReferencesShown);
}

void ToolWindows::fillHelpMenu(QMenu* help) {
    actAbout_ = help->addAction(QStringLiteral("&About"));
    actAbout_->setObjectName(QStringLiteral("About"));
}

void ToolWindows::build(FlightGroupEditor& editor, GroupCommands& commands, MissionStrip& strip,
                        QAbstractButton* wizardButton, QLabel* statusCursor, QLabel* statusProblems) {
    editor_ = &editor;
    commands_ = &commands;
    statusProblems_ = statusProblems;
    statusCursor_ = statusCursor;
    strip_ = &strip;
    session_.setMessageWindow([this](const QString& caption, const QString& text) {
        infoDialog()->showMessage(caption, text);
    });
    editor_->setOrderPointsDialog([this] { return orderPointsDialog(); });
    // The dialogs, then the map.
    if (buildAtOnce_)
        while (buildNextWindow()) {
        }
    buildIssues();
    commands_->setIssues(issues_);

    auto shows = [this](auto* sender, auto signal, auto dialog) {
        connect(sender, signal, this, [this, dialog] { bringForward((this->*dialog)()); });
    };
    shows(wizardButton, &QAbstractButton::clicked, &ToolWindows::wizardDialog);
    shows(strip.missionButton(), &QPushButton::clicked, &ToolWindows::missionDialog);
    shows(strip.regionsButton(), &QPushButton::clicked, &ToolWindows::regionDialog);
    shows(editor_, &FlightGroupEditor::orderPointsRequested, &ToolWindows::orderPointsDialog);
    shows(actBriefing_, &QAction::triggered, &ToolWindows::briefingDialog);
    shows(actAbout_, &QAction::triggered, &ToolWindows::aboutDialog);
    connect(actHistory_, &QAction::triggered, this, &ToolWindows::showHistory);
    connect(actMap_, &QAction::toggled, this, [this](bool on) {
        if (on)
            showMap();
        else
            hideMap();
    });
    connect(&strip, &MissionStrip::mapRequested, this, &ToolWindows::showMap);
}

MapWindow* ToolWindows::map() {
    if (map_) return map_;
    // The map is a window of its own, not one kept above the main one: the
    // user lays the two out side by side, or minimises either alone.
    map_ = new MapWindow(session_, nullptr);
    map_->installEventFilter(this);
    editor_->setKeepsFocus(map_);
    connect(map_, &MapWindow::picked, this, &ToolWindows::showMapPick);
    connect(map_, &MapWindow::cursorText, statusCursor_, &QLabel::setText);
    connect(&session_.selection(), &Selection::fgChanged, map_, &MapWindow::setSelectedFg);
    connect(strip_, &MissionStrip::overlaidRegionsChanged, map_, &MapWindow::setOverlaidRegions);
    map_->setOverlaidRegions(strip_->overlaidRegions());
    // Made later than the window, it starts on the group chosen meanwhile.
    map_->setSelectedFg(session_.currentFg());
    shareMapKeys();
    return map_;
}

void ToolWindows::shareShortcuts(QWidget* window) {
    // Window shortcuts of one action hold in every window it is added to.
    window->addActions(fileKeys_);
    window->addActions(historyKeys_);
}

void ToolWindows::shareMapKeys() {
    nameForScreenReaders(map_);
    shareShortcuts(map_);
    // The list's keys (WidgetShortcut) act on the map's view while it has the
    // focus: a group clicked there is the list's selection.
    map_->view()->addActions(commands_->selectionKeys());
    auto* remove = new QAction(QStringLiteral("Delete"), map_->view());
    remove->setObjectName(QStringLiteral("MapDelete"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    map_->view()->addAction(remove);
    // Queued as the list's Delete is: the question opens once the key is handled.
    connect(remove, &QAction::triggered, commands_, &GroupCommands::DeleteFlightGroupCommand, Qt::QueuedConnection);

    // Several groups chosen on the map are the list's selection, as if chosen there.
    connect(map_, &MapWindow::toggled, editor_, &FlightGroupEditor::toggleGroup);
    connect(map_, &MapWindow::bandSelected, editor_, &FlightGroupEditor::selectBand);
    connect(map_, &MapWindow::dockRequested, this, &ToolWindows::setMapDocked);
}

bool ToolWindows::buildAtOnce_ = false;

template <class Dialog>
Dialog* ToolWindows::made(Dialog*& slot, Dialog* dialog) {
    slot = dialog;
    // The File and Edit keys act from it, and a screen reader names its controls.
    shareShortcuts(dialog);
    nameForScreenReaders(dialog);
    return dialog;
}

TfrmMission* ToolWindows::missionDialog() {
    return frmMission_ ? frmMission_ : made(frmMission_, new TfrmMission(session_, &window_));
}

Tfrmbriefing* ToolWindows::briefingDialog() {
    return frmBriefing_ ? frmBriefing_ : made(frmBriefing_, new Tfrmbriefing(session_, &window_));
}

Tfrminfo* ToolWindows::infoDialog() { return frmInfo_ ? frmInfo_ : made(frmInfo_, new Tfrminfo(&window_)); }

Tfrmsecprop* ToolWindows::regionDialog() {
    return frmSecprop_ ? frmSecprop_ : made(frmSecprop_, new Tfrmsecprop(session_, &window_));
}

TfrmfgorderCO* ToolWindows::orderPointsDialog() {
    if (frmOrderCO_) return frmOrderCO_;
    made(frmOrderCO_, new TfrmfgorderCO(session_, &window_));
    editor_->orderPointsDialogMade(frmOrderCO_);
    return frmOrderCO_;
}

Tfrmhpwizard* ToolWindows::wizardDialog() {
    return frmHpwizard_ ? frmHpwizard_ : made(frmHpwizard_, new Tfrmhpwizard(session_, &window_));
}

Tfrmabout* ToolWindows::aboutDialog() { return frmAbout_ ? frmAbout_ : made(frmAbout_, new Tfrmabout(&window_)); }

bool ToolWindows::buildNextWindow() {
    // The Issues list first: its window is opened more often than any dialog.
    if (issues_ && issues_->buildBody()) return true;
    // In the order the window made them when it made them all at once.
    if (!frmMission_) return missionDialog();
    if (!frmBriefing_) return briefingDialog();
    if (!frmInfo_) return infoDialog();
    if (!frmSecprop_) return regionDialog();
    if (!frmOrderCO_) return orderPointsDialog();
    if (!frmHpwizard_) return wizardDialog();
    if (!frmAbout_) return aboutDialog();
    if (!map_) return map();
    return false;
}

void ToolWindows::showMapPick(const MapPick& pick) {
    if (!editor_->selectFlightGroup(pick.fg)) return;
    if (pick.kind == MapPick::Kind::Start) {
        editor_->showPage(6);
        editor_->coordinates()->selectStartPoint(pick.point);
        return;
    }
    // The Orders page and the co-ordinates dialog show the point's order.
    editor_->showPage(3);
    editor_->orders()->showOrderAt((pick.slot - 1) / 4 + 1, (pick.slot - 1) % 4 + 1);
    orderPointsDialog()->show();
    frmOrderCO_->selectPoint(pick.point);
}

void ToolWindows::closeAll() {
    QSettings().setValue(QStringLiteral("map/visible"), map_ && map_->isVisible());
    if (map_ && map_->isVisible()) map_->savePlace();
    for (QWidget* w : std::initializer_list<QWidget*>{frmMission_, frmBriefing_, frmInfo_, frmSecprop_, frmOrderCO_,
                                                      frmHpwizard_, frmAbout_, map_})
        if (w) w->hide();
}

void ToolWindows::showHistory() {
    if (!history_) {
        history_ = new QWidget(&window_, Qt::Tool);
        shareShortcuts(history_);
        history_->setObjectName(QStringLiteral("HistoryWindow"));
        history_->setWindowTitle(QStringLiteral("History"));
        auto* view = new QUndoView(session_.edits().undoStack(), history_);
        view->setObjectName(QStringLiteral("HistoryView"));
        view->setAccessibleName(QStringLiteral("History"));
        view->setEmptyLabel(QStringLiteral("<opened or new mission>"));
        view->setCleanIcon(window_.style()->standardIcon(QStyle::SP_DialogSaveButton));
        auto* v = new QVBoxLayout(history_);
        v->setContentsMargins(2, 2, 2, 2);
        v->addWidget(view);
        history_->resize(280, 360);
    }
    bringForward(history_);
}

void ToolWindows::showPreferences() {
    if (!preferences_) {
        preferences_ = new PreferencesWindow(&window_);
        shareShortcuts(preferences_);
    }
    bringForward(preferences_);
}

bool ToolWindows::mapDocked() const { return mapDock_ && mapDock_->widget() == map_; }

void ToolWindows::setMapDocked(bool on) {
    // The user's choice holds for the next time the map opens.
    QSettings().setValue(QStringLiteral("map/docked"), on);
    dockMap(on);
}

void ToolWindows::dockMap(bool on) {
    map()->setDocked(on);
    if (on == mapDocked()) return;
    const bool shown = map_->isVisible();
    if (on) {
        if (shown) map_->savePlace();
        if (!mapDock_) {
            mapDock_ = new QDockWidget(QStringLiteral("Map"), &window_);
            mapDock_->setObjectName(QStringLiteral("MapDock"));
            window_.addDockWidget(Qt::RightDockWidgetArea, mapDock_);
            mapDock_->hide();
            // The View item follows the dock, also when closed by its own button.
            connect(mapDock_, &QDockWidget::visibilityChanged, this, [this] {
                const QSignalBlocker quiet(actMap_);
                actMap_->setChecked(mapDock_->isVisible());
            });
        }
        mapDock_->setWidget(map_);
        map_->show();
        if (shown) mapDock_->show();
        return;
    }
    mapDock_->setWidget(nullptr);
    mapDock_->hide();
    map_->setParent(nullptr, Qt::Window);
    // Its own size again, not the dock's.
    if (!map_->restorePlace() && !placeMap()) map_->resize(MapWindow::defaultSize());
    if (shown) map_->show();
}

void ToolWindows::showMap() {
    map();
    // Docked when last closed so, or when the screen has no room beside the main window.
    if (!mapDocked() && !map_->isVisible()) {
        const bool remembered = map_->restorePlace();
        if (QSettings().value(QStringLiteral("map/docked")).toBool() || (!remembered && !placeMap())) dockMap(true);
    }
    if (mapDocked()) {
        map_->show();
        mapDock_->show();
        mapDock_->raise();
        map_->view()->setFocus();
        return;
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void ToolWindows::hideMap() {
    if (!map_) return;
    if (mapDocked())
        mapDock_->hide();
    else
        map_->hide();
}

bool ToolWindows::placeMap() {
    const QScreen* on = window_.screen();
    if (!on) return true;
    const QRect available = on->availableGeometry();
    const QRect frame = window_.frameGeometry();
    // Beside the main window, or not at all: over it the map would hide the pages.
    if (!windowfit::roomBeside(available, frame)) return false;
    const QRect r = windowfit::mapBeside(available, frame, map_->sizeHint().expandedTo(map_->size()));
    // The map's frame will be as thick as the main window's.
    const QSize thickness = frame.size() - window_.size();
    map_->resize(r.size() - thickness);
    map_->move(r.topLeft());
    return true;
}

void ToolWindows::setReferencesShown(bool on) {
    if (!on) {
        if (references_) references_->hide();
        return;
    }
    if (!references_) {
        // Made when first asked for: a mission edited without it pays nothing.
        references_ = new ReferencesWindow(session_.edits(), &window_);
        window_.addDockWidget(Qt::BottomDockWidgetArea, references_, Qt::Horizontal);
        shareShortcuts(references_);
        references_->followGroup(session_.currentFg());
        connect(&session_.selection(), &Selection::fgChanged, references_, &ReferencesWindow::followGroup);
        connect(editor_, &FlightGroupEditor::flightGroupChosen, references_, &ReferencesWindow::followGroup);
        connect(references_, &ReferencesWindow::referenceActivated, this,
                [this](const RefSlot& slot) { editor_->showRecordField(slot.fromFg, slot.offset); });
        connect(references_, &ReferencesWindow::shownChanged, this, [this](bool shown) {
            const QSignalBlocker quiet(actReferences_);
            actReferences_->setChecked(shown);
        });
        references_->showList();
        if (!references_->isFloating())
            window_.resizeDocks({references_}, {std::min(references_->sizeHint().height(), window_.height() / 4)},
                                Qt::Vertical);
        return;
    }
    references_->showList();
}

void ToolWindows::setFlowShown(bool on) {
    if (flow_) return on ? flow_->showList() : flow_->hide();
    if (!on) return;
    flow_ = new FlowWindow(session_.edits(), &window_);
    window_.addDockWidget(Qt::BottomDockWidgetArea, flow_, Qt::Horizontal);
    flow_->addActions(historyKeys_);
    flow_->followGroup(session_.currentFg());
    connect(&session_.selection(), &Selection::fgChanged, flow_, &FlowWindow::followGroup);
    connect(flow_, &FlowWindow::groupActivated, this, [this](int fg) { editor_->selectFlightGroup(fg); });
    connect(flow_, &FlowWindow::fieldActivated, this,
            [this](int fg, std::size_t offset) { editor_->showRecordField(fg, offset); });
    connect(flow_, &FlowWindow::shownChanged, this, [this](bool shown) {
        const QSignalBlocker quiet(actFlow_);
        actFlow_->setChecked(shown);
    });
    flow_->showList();
}

void ToolWindows::buildIssues() {
    // Its model keeps the counts from the start; the list is made later.
    issues_ = new IssuesWindow(session_.edits(), &window_);
    if (buildAtOnce_) issues_->buildBody();
    window_.addDockWidget(Qt::BottomDockWidgetArea, issues_);
    issues_->hide();
    issues_->installEventFilter(this);
    // The File and Edit keys work from the list also while the window floats on its own.
    shareShortcuts(issues_);
    connect(actIssues_, &QAction::toggled, this, &ToolWindows::setIssuesShown);
    connect(issues_, &IssuesWindow::problemActivated, this, [this](const Problem& p) { editor_->showField(p); });
    auto showCounts = [this](ProblemCounts c) {
        QString text = QStringLiteral("No problems");
        if (c.errors || c.warnings)
            text = QStringLiteral("%1 error%2, %3 warning%4")
                       .arg(c.errors)
                       .arg(c.errors == 1 ? "" : "s")
                       .arg(c.warnings)
                       .arg(c.warnings == 1 ? "" : "s");
        statusProblems_->setText(text);
    };
    connect(&issues_->issues(), &IssuesModel::countsChanged, this, showCounts);
    // A large mission is checked in slices after it opened: said until done.
    connect(&issues_->issues(), &IssuesModel::checkingChanged, this, [this](bool checking) {
        if (checking) statusProblems_->setText(QStringLiteral("Checking the mission..."));
    });
    showCounts(issues_->issues().counts());
}

bool ToolWindows::issuesBuilt() const { return !issues_ || issues_->bodyBuilt(); }

bool ToolWindows::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The View items follow their windows, also when closed by their own button.
    if ((watched == map_ || watched == issues_) && (type == QEvent::Show || type == QEvent::Hide)) {
        QAction* item = watched == map_ ? actMap_ : actIssues_;
        const QSignalBlocker quiet(item);
        item->setChecked(static_cast<QWidget*>(watched)->isVisible());
    }
    // The height the user gave the docked Issues window is the one it opens at.
    if (watched == issues_ && type == QEvent::Resize && issues_->isVisible() && !issues_->isFloating() && keepPlaces_)
        QSettings().setValue(kIssuesHeight, issues_->height());
    return QObject::eventFilter(watched, event);
}

void ToolWindows::setIssuesShown(bool on) {
    if (!on) {
        issues_->hide();
        return;
    }
    const bool opening = !issues_->isVisible();
    issues_->showList();
    if (!opening || issues_->isFloating()) return;
    const int given = QSettings().value(kIssuesHeight, 0).toInt();
    const int quarter = window_.height() / 4;
    const int h = given > 0 ? std::min(given, window_.height() / 2) : std::min(issues_->sizeHint().height(), quarter);
    window_.resizeDocks({issues_}, {h}, Qt::Vertical);
}

}  // namespace vessik::ui
