/*
 * Builds the map window's controls and five scenes, and keeps those scenes in step with the
 * mission. Edits arrive in documentChanged, which redraws the changed groups in the visible scene
 * and marks as stale each scene that missed something. bringUp is where a stale scene is rebuilt,
 * given the selection and put in the view, so a scene costs nothing until it is looked at. Drags
 * take the opposite path: the view reports a drop, dropped writes it through the edit session, and
 * the session's change signal brings the result back to the scene. shown_ indexes both scenes_ and
 * stale_, so it must stay within 0 to kOverlaid.
 */
#include "mapwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSettings>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "coordinate.h"
#include "layout.h"
#include "session/missionsession.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "session/regionsmodel.h"
#include "common/widgets.h"
#include "mapview.h"
#include "fields.h"
#include "mission.h"
#include "operations.h"

namespace vessik::ui {

namespace {

// The filter is a child of the widget it watches, so it is destroyed along with it and nobody has
// to keep a pointer. The cast in eventFilter holds because onWidgetClicked installs it on a
// QWidget.
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> action) : QObject(widget), action_(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            auto* w = static_cast<QWidget*>(watched);
            // A press that is dragged off the widget and released outside does not count, as with
            // an ordinary button.
            if (e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint())) action_();
        }
        // The event is passed on even after the action ran, so the widget's own handling of the
        // release still takes place.
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

// Each call adds another filter, so calling it twice for one widget runs both actions on a click.
void onWidgetClicked(QWidget* widget, std::function<void()> action) {
    widget->installEventFilter(new ClickFilter(widget, std::move(action)));
    widget->setCursor(Qt::PointingHandCursor);
}

namespace {
const QString kPlace = QStringLiteral("map/geometry");
}

MapWindow::MapWindow(MissionSession& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(link) {
    setObjectName(QStringLiteral("MapWindow"));
    setWindowTitle(QStringLiteral("Map"));
    placeSave_ = new QTimer(this);
    placeSave_->setSingleShot(true);
    // moveEvent and resizeEvent restart this single shot, so dragging the window about writes the
    // settings once, half a second after the last movement.
    placeSave_->setInterval(500);
    connect(placeSave_, &QTimer::timeout, this, &MapWindow::savePlace);

    // As wide as a region's name, not as the longest row: the window fits
    // beside the editor on a small screen.
    region_ = new ContentsLengthBox;
    region_->setObjectName(QStringLiteral("MapRegion"));
    region_->setMinimumContentsLength(10);
    region_->setToolTip(QStringLiteral("The region the map shows. Region 1 is drawn with circles, 2 with squares, "
                                       "3 with diamonds, 4 with triangles; \"All regions\" draws the regions ticked "
                                       "under \"Show objects in\" over each other in one space."));
    unused_ = new QCheckBox(QStringLiteral("Show unused"));
    unused_->setObjectName(QStringLiteral("MapShowUnused"));
    unused_->setToolTip(QStringLiteral("Also draw the points that are not used, hollow."));

    labels_ = new QCheckBox(QStringLiteral("Labels"));
    labels_->setObjectName(QStringLiteral("MapLabels"));
    labels_->setChecked(true);
    labels_->setToolTip(QStringLiteral("Name the groups where there is room. Off, only the selected group and the "
                                       "point under the mouse are named."));
    auto* fit = new QAction(QStringLiteral("Fit all"), this);
    fit->setObjectName(QStringLiteral("MapFitAll"));
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    auto* zoomIn = new QAction(QStringLiteral("Zoom in"), this);
    zoomIn->setObjectName(QStringLiteral("MapZoomIn"));
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    auto* zoomOut = new QAction(QStringLiteral("Zoom out"), this);
    zoomOut->setObjectName(QStringLiteral("MapZoomOut"));
    zoomOut->setShortcuts(QKeySequence::ZoomOut);
    // Two short rows rather than one long one, the second a tool bar that
    // folds what does not fit into its menu: the map also fits docked
    // beside the pages of a small screen.
    auto* top = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    top->addLayout(first);
    first->addWidget(new QLabel(QStringLiteral("Region:")));
    first->addWidget(region_);
    first->addStretch(1);
    auto* tools = new QToolBar;
    tools->setObjectName(QStringLiteral("MapTools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->setIconSize(QSize(1, 1));
    tools->addWidget(unused_);
    tools->addWidget(labels_);
    tools->addSeparator();
    // The actions are added to the window as well as to the tool bar: with this shortcut context
    // the keys then work wherever the focus is inside the window. The tool tip shows the first
    // shortcut of those set.
    for (QAction* a : {zoomOut, zoomIn, fit}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        a->setToolTip(QStringLiteral("%1 (%2)").arg(a->text(), a->shortcut().toString(QKeySequence::NativeText)));
        tools->addAction(a);
    }
    top->addWidget(tools);

    view_ = new MapView;
    // The map's own View menu: the key, the zoom, where the window lives.
    key_ = new QAction(QStringLiteral("&Key"), this);
    key_->setObjectName(QStringLiteral("MapKey"));
    key_->setCheckable(true);
    key_->setChecked(QSettings().value(QStringLiteral("map/key"), true).toBool());
    key_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    key_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    key_->setToolTip(QStringLiteral("Show or hide the key of the marks (Ctrl+K)"));
    addAction(key_);
    // Done by hand because the toggled handler is connected further down: restoring the stored
    // state therefore neither writes the setting again nor fits the view.
    view_->setKeyShown(key_->isChecked());
    dock_ = new QAction(QStringLiteral("&Dock in main window"), this);
    dock_->setObjectName(QStringLiteral("MapDocked"));
    dock_->setCheckable(true);
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MapMenuBar"));
    viewMenu_ = bar->addMenu(QStringLiteral("&View"));
    viewMenu_->setObjectName(QStringLiteral("MapViewMenu"));
    viewMenu_->addAction(key_);
    viewMenu_->addSeparator();
    viewMenu_->addActions({zoomIn, zoomOut, fit});
    viewMenu_->addSeparator();
    viewMenu_->addAction(dock_);
    connect(key_, &QAction::toggled, this, [this](bool on) {
        view_->setKeyShown(on);
        QSettings().setValue(QStringLiteral("map/key"), on);
        // What the key covered is in sight again, or kept clear of it.
        view_->fitAll();
    });
    // Uses triggered, not toggled: setDocked ticks the item from code, which emits no triggered,
    // so it cannot ask for docking again.
    connect(dock_, &QAction::triggered, this, &MapWindow::dockRequested);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setMenuBar(bar);
    v->addLayout(top);
    v->addWidget(view_, 1);
    auto* hint = new QLabel(QStringLiteral("Wheel or Ctrl+/Ctrl- zooms; middle button or Space+drag pans; "
                                           "drag a point to move it (Shift snaps to the grid, Esc cancels)."));
    hint->setWordWrap(true);
    v->addWidget(hint);

    // Scene i draws the region of bit i: scene 2 gets mask 1 << 2 = 4, and the overlaid scene
    // starts with 0xF, all four bits. All begin stale, so the first bringUp builds the one shown.
    for (int i = 0; i < 5; ++i) {
        scenes_[static_cast<std::size_t>(i)] =
            new MapScene(link_.document(), i == kOverlaid ? 0xFu : 1u << i, this);
        stale_[static_cast<std::size_t>(i)] = true;
    }
    refreshRegionNames();
    connect(&RegionsModel::of(link_.edits()), &QAbstractItemModel::dataChanged, this, &MapWindow::refreshRegionNames);
    view_->setScene(scenes_[0]);

    // activated comes only from the user's choice, so refreshRegionNames and showRegion can set
    // the current row without calling showRegion again.
    connect(region_, &QComboBox::activated, this, &MapWindow::showRegion);
    // Every scene takes the new setting, but at most the shown one is rebuilt now. While the
    // window is hidden, showEvent does that later.
    connect(unused_, &QCheckBox::toggled, this, [this](bool on) {
        for (std::size_t i = 0; i < scenes_.size(); ++i) {
            scenes_[i]->setShowUnused(on);
            stale_[i] = true;
        }
        if (isVisible()) bringUp();
    });
    connect(labels_, &QCheckBox::toggled, this, [this](bool on) {
        for (MapScene* s : scenes_) s->setLabelsVisible(on);
    });
    connect(fit, &QAction::triggered, view_, &MapView::fitAll);
    // The two factors are inverses, 1.25 * 0.8 = 1, so one step in and one step out return to the
    // same zoom.
    connect(zoomIn, &QAction::triggered, view_, [this] { view_->zoomBy(1.25); });
    connect(zoomOut, &QAction::triggered, view_, [this] { view_->zoomBy(0.8); });
    connect(view_, &MapView::picked, this, &MapWindow::picked);
    connect(view_, &MapView::toggled, this, &MapWindow::toggled);
    connect(view_, &MapView::bandSelected, this, &MapWindow::bandSelected);
    connect(view_, &MapView::dropped, this, &MapWindow::dropped);
    connect(view_, &MapView::cursorMoved, this, [this](QPointF p) { emit cursorText(positionText(p)); });
    connect(&link_.edits(), &EditSession::changed, this, &MapWindow::documentChanged);
    connect(&link_.edits(), &EditSession::documentReset, this, &MapWindow::documentReset);
    resize(defaultSize());
}

MapWindow::~MapWindow() = default;

MapScene* MapWindow::currentScene() const { return scenes_[static_cast<std::size_t>(shown_)]; }

QString MapWindow::positionText(QPointF scenePos) { return ui::positionText(scenePos); }

void MapWindow::refreshRegionNames() {
    QStringList rows;
    const RegionsModel& regions = RegionsModel::of(link_.edits());
    // The number is filled in first and the name last, so a "%1" typed in a region's name stays as
    // it is.
    for (int r = 0; r < regions.rowCount(); ++r) rows.append(QStringLiteral("%1: %2").arg(r + 1).arg(regions.name(r)));
    rows.append(QStringLiteral("All regions (as ticked in the main window)"));
    // With an unchanged row count the texts are replaced in place. Otherwise the refill loses the
    // current row, which is why shown_ is selected again at the end.
    if (region_->count() != rows.size()) {
        region_->clear();
        region_->addItems(rows);
    } else {
        for (int i = 0; i < rows.size(); ++i) region_->setItemText(i, rows[i]);
    }
    region_->setCurrentIndex(shown_);
}

void MapWindow::bringUp() {
    MapScene* s = currentScene();
    auto& stale = stale_[static_cast<std::size_t>(shown_)];
    if (stale) {
        // The selection is taken off for the rebuild and set again below, so the group is selected
        // on the new contents, not on the old.
        s->setSelectedFg(0);
        s->rebuild();
        stale = false;
    }
    s->setSelectedFg(selectedFg_);
    if (view_->scene() != s) view_->setScene(s);
    // Comes after setScene because the labels of the scene now in the view have to follow the
    // view's zoom.
    view_->zoomChanged();
}

void MapWindow::showRegion(int row) {
    // A row outside the scenes, such as the -1 of an empty selector, would index past the arrays
    // in currentScene.
    if (row < 0 || row > kOverlaid) return;
    shown_ = row;
    region_->setCurrentIndex(row);
    bringUp();
}

void MapWindow::setOverlaidRegions(unsigned mask) {
    MapScene* s = scenes_[kOverlaid];
    if (s->regionMask() == mask) return;
    s->setRegionMask(mask);
    stale_[kOverlaid] = true;
    if (isVisible() && shown_ == kOverlaid) bringUp();
}

void MapWindow::setSelectedFg(int fg) {
    if (fg == selectedFg_) return;
    selectedFg_ = fg;
    // Hidden, the group is only remembered; showEvent asks the session for it again.
    if (!isVisible()) return;
    bringUp();
    view_->reveal(fg);
}

// Example: region 2 is shown (shown_ is 1) and group 7 gets a new label. Scenes 0, 2, 3 and 4
// become stale, and scene 1 redraws group 7 alone. A structural change marks all five, so the
// shown scene is rebuilt whole. The origin is ignored, so the map's own drags are redrawn like any
// other edit.
void MapWindow::documentChanged(const ChangeSummary& what, const QObject*) {
    // Only what the map draws: points, allegiance and labels (kFeedMap), and
    // the links of what a group waits for, brings in and targets (references
    // and the triggers' conditions). The region names come from the regions model.
    constexpr std::uint32_t kDrawn = fields::kFeedMap | fields::kFeedReference | fields::kFeedFlow;
    if (!what.structure && (what.flightGroups.empty() || !what.touches(kDrawn))) return;
    // The scenes not shown catch up when they are.
    for (std::size_t i = 0; i < scenes_.size(); ++i)
        if (static_cast<int>(i) != shown_ || what.structure || !isVisible()) stale_[i] = true;
    if (!isVisible()) return;
    if (stale_[static_cast<std::size_t>(shown_)]) {
        bringUp();
        return;
    }
    for (int fg : what.flightGroups) currentScene()->rebuildFg(fg);
}

void MapWindow::documentReset() {
    selectedFg_ = link_.currentFg();
    stale_.fill(true);
    refreshRegionNames();
    // If the window is hidden now, the next showEvent fits the view to the new mission.
    fitted_ = false;
    if (!isVisible()) return;
    bringUp();
    view_->fitAll();
    fitted_ = true;
}

void MapWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    selectedFg_ = link_.currentFg();
    bringUp();
    if (!fitted_) {
        // Gives the view its final size before fitAll measures it. Later shows skip this and keep
        // the user's zoom and pan.
        if (layout()) layout()->activate();
        view_->fitAll();
        fitted_ = true;
    }
}

void MapWindow::setDocked(bool on) {
    dock_->setChecked(on);
    // Docked, the menu has no letter of its own: Alt+V is the main window's View menu.
    viewMenu_->setTitle(on ? QStringLiteral("Map") : QStringLiteral("&View"));
}

bool MapWindow::restorePlace() {
    const QSettings s;
    return s.contains(kPlace) && restoreGeometry(s.value(kPlace).toByteArray());
}

void MapWindow::savePlace() {
    // A direct call also covers a save still waiting on the timer.
    placeSave_->stop();
    if (!isWindow()) return;  // docked: the main window keeps its docks' places
    QSettings().setValue(kPlace, saveGeometry());
}

void MapWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves and resizes before the window is shown, such as the constructor's resize, must not
    // overwrite the kept place.
    if (isVisible()) placeSave_->start();
}

void MapWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) placeSave_->start();
}

void MapWindow::dropped(const MapPick& pick, QPointF at) {
    const auto [x, y] = sceneToStored(at);
    const int fg = pick.fg;
    // A successful edit needs no redraw here, because the changed signal leads to documentChanged.
    const bool changed = link_.edits().edit(
        this,
        [&](MissionDocument& doc) {
            if (pick.kind == MapPick::Kind::Start)
                ops::moveStartPoint(doc, fg, pick.point, x, y);
            else
                ops::moveOrderPoint(doc, fg, pick.slot, pick.point, x, y);
        },
        EditSession::Typing::Step,
        pick.kind == MapPick::Kind::Start ? QStringLiteral("Move start point") : QStringLiteral("Move order point"));
    // A move smaller than one stored step changes nothing: the marker goes back.
    if (!changed) currentScene()->rebuildFg(fg);
}

}  // namespace vessik::ui
