// The main window's frame: creation, the refreshes, the file and flight group
// commands and the unsaved-changes question.
#include "mainform.h"
#include "historykeys.h"
#include "rostermodel.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QSettings>
#include <QShortcut>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QScopedValueRollback>
#include <QUndoStack>
#include <QUndoView>
#include <tuple>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "controlrules.h"
#include "editsession.h"
#include "fglist.h"
#include "fields.h"
#include "groupops.h"
#include "mission.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmbriefing.h"
#include "dialogs/frmhpwizard.h"
#include "dialogs/frminfo.h"
#include "dialogs/frmmission.h"
#include "dialogs/frmorderco.h"
#include "dialogs/frmsecprop.h"
#include "dialogs/flowwindow.h"
#include "dialogs/referenceswindow.h"
#include "coordinatespage.h"
#include "generalpage.h"
#include "glyphs.h"
#include "map/mapwindow.h"
#include "goalspage.h"
#include "orderspage.h"
#include "triggerpage.h"
#include "prompts.h"
#include "qtext.h"
#include "recovery.h"
#include "settings.h"
#include "vocab.h"
#include "widgets.h"

namespace vessik::ui {

namespace {

std::string nativePath(const QString& path) {
    const QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString displayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The room for a region name in the strip, in average characters.
constexpr int kRegionNameChars = 16;

bool isMissionFile(const QString& path) { return path.endsWith(QStringLiteral(".tie"), Qt::CaseInsensitive); }

// The mission's file name without its folder, or "untitled".
QString missionLabel(const MissionDocument& doc) {
    return doc.fileName().empty() ? QStringLiteral("untitled") : QFileInfo(displayPath(doc.fileName())).fileName();
}

}  // namespace

QString Tfrmmain::applicationTitle() { return QStringLiteral("Talvoren mission design kit"); }

QString Tfrmmain::caption() { return QStringLiteral("Talvoren: Quillmere ALPHA 0.2"); }

Tfrmmain::Tfrmmain(MissionDocument& doc, std::unique_ptr<Prompts> prompts, QWidget* parent)
    : QMainWindow(parent), doc_(doc), prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>()) {
    setObjectName(QStringLiteral("Tfrmmain"));
    setWindowIcon(glyphs::window());
    setAcceptDrops(true);
    edits_ = new EditSession(doc_, this);
    // Before the pages, which follow it from the start.
    selection_ = new Selection(this);
    // Follows each change before the pages that show it do.
    roster_ = new RosterModel(*edits_, this);
    buildMenu();
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 2, 4, 4);
    v->addWidget(buildTopStrip());
    v->addWidget(buildFlightGroupArea(), 1);
    v->addWidget(buildInfoStrip());
    setCentralWidget(central);
    buildStatusBar();

    // Two hidden lists that hold the craft and allegiance names as data.
    const std::tuple<const char*, const vocab::Rows*, const char*> dataLists[] = {
        {"LISTSHIPS", &vocab::craftNames(), "Craft names"}, {"ListIFF", &vocab::iffNames(), "Allegiance names"}};
    for (const auto& [name, rows, said] : dataLists) {
        auto* data = new QListWidget(central);
        data->setObjectName(QString::fromLatin1(name));
        data->setAccessibleName(QString::fromLatin1(said));
        rules::setRows(data, fromRows(*rows));
        data->hide();
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Tfrmmain::Timer1Timer);

    rules::onSelect(ListFG, [this](int row) {
        ListFGClick(row);
        emit flightGroupChosen(currentFg());
    });
    ListFG->setRowsFrom([this] { return doc_.flightGroupCount(); },
                        [this](int row) { return fromBytes(doc_.listText(row + 1)); });
    ListFG->setNameOf([this](int row) { return fromBytes(doc_.text(row + 1, fgrec::Name)); });
    ListFG->setFilterTextOf([this](int row) { return fromBytes(doc_.displayName(row + 1)); });
    // The list's Insert puts the group in after the one on the pages; the
    // button adds at the end.
    connect(ListFG, &FlightGroupList::addRequested, this, [this] { addFlightGroupAfter(currentFg()); });
    // Queued: the delete question is a box with its own event loop, opened
    // once the list's key handling has returned.
    connect(ListFG, &FlightGroupList::deleteRequested, this, &Tfrmmain::DeleteFlightGroupCommand,
            Qt::QueuedConnection);
    buildGroupActions(editMenu_);
    connect(FilterFG, &QLineEdit::textChanged, this, &Tfrmmain::applyFgFilter);
    connect(TCFG, &QTabWidget::currentChanged, this, &Tfrmmain::TCFGChange);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SaveMissionCommand(); });
    connect(SpeedButton2, &QToolButton::clicked, this, &Tfrmmain::OpenMissionCommand);
    connect(SpeedButton6, &QToolButton::clicked, this, &Tfrmmain::AddFlightGroupCommand);
    connect(SpeedButton7, &QToolButton::clicked, this, &Tfrmmain::DeleteFlightGroupCommand);

    FormCreate();

    frmMission_ = new TfrmMission(*this, this);
    frmBriefing_ = new Tfrmbriefing(*this, this);
    frmInfo_ = new Tfrminfo(this);
    frmSecprop_ = new Tfrmsecprop(*this, this);
    frmOrderCO_ = new TfrmfgorderCO(*this, this);
    frmHpwizard_ = new Tfrmhpwizard(*this, this);
    frmAbout_ = new Tfrmabout(this);
    // The map is a window of its own, not one kept above this one: the user
    // lays the two out side by side, or minimises either alone.
    map_ = new MapWindow(*this, nullptr);
    map_->installEventFilter(this);
    buildIssues();

    // Every auxiliary window is shown without blocking this one; showing a
    // visible one brings it forward.
    auto shows = [this](auto* sender, auto signal, QWidget* window) {
        connect(sender, signal, this, [window] {
            window->show();
            window->raise();
            window->activateWindow();
        });
    };
    shows(SpeedButton5, &QToolButton::clicked, frmHpwizard_);
    shows(Button1, &QPushButton::clicked, frmMission_);
    shows(cmdEditSectors, &QPushButton::clicked, frmSecprop_);
    shows(orders_, &OrdersPage::editCoordinatesClicked, frmOrderCO_);
    shows(actBriefing_, &QAction::triggered, frmBriefing_);
    shows(actAbout_, &QAction::triggered, frmAbout_);

    // Every window refreshes itself from the edit layer's announcements.
    connect(edits_, &EditSession::changed, this, &Tfrmmain::documentChanged);
    connect(edits_, &EditSession::historyStepApplied, this, &Tfrmmain::historyStepApplied);
    connect(edits_, &EditSession::modifiedChanged, this, &QWidget::setWindowModified);
    QUndoStack* stack = edits_->undoStack();
    connect(stack, &QUndoStack::canUndoChanged, this, &Tfrmmain::updateUndoActions);
    connect(stack, &QUndoStack::canRedoChanged, this, &Tfrmmain::updateUndoActions);
    connect(stack, &QUndoStack::undoTextChanged, this, &Tfrmmain::updateUndoActions);
    connect(stack, &QUndoStack::redoTextChanged, this, &Tfrmmain::updateUndoActions);
    connect(actUndo_, &QAction::triggered, this, [this] {
        if (actUndo_->isEnabled()) edits_->undoStack()->undo();
    });
    connect(actRedo_, &QAction::triggered, this, [this] {
        if (actRedo_->isEnabled()) edits_->undoStack()->redo();
    });
    connect(actHistory_, &QAction::triggered, this, &Tfrmmain::showHistory);
    connect(actMap_, &QAction::toggled, this, [this](bool on) {
        if (on)
            showMap();
        else
            hideMap();
    });
    onWidgetClicked(imgSectorprev, [this] { showMap(); });
    connect(map_, &MapWindow::picked, this, &Tfrmmain::showMapPick);
    connect(map_, &MapWindow::cursorText, statusCursor_, &QLabel::setText);
    connect(selection_, &Selection::fgChanged, map_, &MapWindow::setSelectedFg);
    // A group chosen from code, not through the list: the list and the pages follow.
    connect(selection_, &Selection::fgChanged, this, [this](int fg) {
        if (choosingFg_) return;
        if (!selectFlightGroup(fg)) showNoFlightGroup();
    });
    for (QCheckBox* box : chkShowS)
        connect(box, &QCheckBox::toggled, this, [this] { map_->setOverlaidRegions(overlaidRegions()); });
    map_->setOverlaidRegions(overlaidRegions());
    // Ctrl+Tab and Ctrl+PageDown show the next tab page, Ctrl+Shift+Tab and
    // Ctrl+PageUp the previous one, from every control of the window. As
    // shortcuts they come before the control: a drop-down list would take
    // them as a search or a move to another row, and the flight group list
    // lies outside the tabs.
    const auto pageKeys = [this](std::initializer_list<QKeySequence> keys, int step) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, step] {
                const int n = TCFG->count();
                TCFG->setCurrentIndex((TCFG->currentIndex() + step + n) % n);
            });
        }
    };
    pageKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
              QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
             -1);
    // Undo and redo keys reach the history from every control with nothing of its own to undo.
    qApp->installEventFilter(new HistoryKeys(*edits_, this));
    // While a cell of a grid is being edited, its keys are stored as they
    // come; an undo then would pull the value from under the open editor.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        cellEditing_ = rules::isCellEditor(now);
        updateUndoActions();
        if (now && now != lastErrorWidget_ && !QApplication::activeModalWidget()) lastError_.clear();
    });
    // The region list and the selection's region follow each other.
    connect(ListSectors, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = ListSectors->selectedItems();
        selection_->setSector(selected.isEmpty() ? -1 : ListSectors->row(selected.constFirst()));
    });
    connect(selection_, &Selection::sectorChanged, this, [this](int row) {
        const QSignalBlocker quiet(ListSectors);
        if (row < 0)
            ListSectors->clearSelection();
        else
            ListSectors->setCurrentRow(row);
    });
    updateUndoActions();
    setUpSafety();
    // What a screen reader says for the controls that show no words of their own.
    ListFG->setAccessibleName(QStringLiteral("Flight groups"));
    ListSectors->setAccessibleName(QStringLiteral("Regions"));
    nameForScreenReaders(this);
    nameForScreenReaders(map_);
    shareMapKeys();
    for (QWidget* w : std::initializer_list<QWidget*>{frmMission_, frmBriefing_, frmInfo_, frmSecprop_, frmOrderCO_,
                                                      frmHpwizard_, frmAbout_})
        shareShortcuts(w);

    updateTitle();
    Timer1->start();
    // The list is where work on a mission starts.
    ListFG->setFocus();
}

unsigned Tfrmmain::overlaidRegions() const {
    unsigned mask = 0;
    for (std::size_t r = 0; r < chkShowS.size(); ++r)
        if (chkShowS[r]->isChecked()) mask |= 1u << r;
    return mask;
}

void Tfrmmain::showMapPick(const MapPick& pick) {
    if (!selectFlightGroup(pick.fg)) return;
    if (pick.kind == MapPick::Kind::Start) {
        showPage(6);
        coordinates_->selectStartPoint(pick.point);
        return;
    }
    // The Orders page and the co-ordinates dialog show the point's order.
    showPage(3);
    orders_->showOrderAt((pick.slot - 1) / 4 + 1, (pick.slot - 1) % 4 + 1);
    frmOrderCO_->show();
    frmOrderCO_->selectPoint(pick.point);
}

void Tfrmmain::updateUndoActions() {
    QUndoStack* stack = edits_->undoStack();
    actUndo_->setEnabled(stack->canUndo() && !cellEditing_);
    actRedo_->setEnabled(stack->canRedo() && !cellEditing_);
    actUndo_->setText(stack->canUndo() ? QStringLiteral("Undo %1").arg(stack->undoText()) : QStringLiteral("Undo"));
    actRedo_->setText(stack->canRedo() ? QStringLiteral("Redo %1").arg(stack->redoText()) : QStringLiteral("Redo"));
    UndoButton->setToolTip(actUndo_->text());
    RedoButton->setToolTip(actRedo_->text());
}

void Tfrmmain::showHistory() {
    if (!history_) {
        history_ = new QWidget(this, Qt::Tool);
        shareShortcuts(history_);
        history_->setObjectName(QStringLiteral("HistoryWindow"));
        history_->setWindowTitle(QStringLiteral("History"));
        auto* view = new QUndoView(edits_->undoStack(), history_);
        view->setObjectName(QStringLiteral("HistoryView"));
        view->setAccessibleName(QStringLiteral("History"));
        view->setEmptyLabel(QStringLiteral("<opened or new mission>"));
        view->setCleanIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
        auto* v = new QVBoxLayout(history_);
        v->setContentsMargins(2, 2, 2, 2);
        v->addWidget(view);
        history_->resize(280, 360);
    }
    history_->show();
    history_->raise();
    history_->activateWindow();
}

Tfrmmain::~Tfrmmain() {
    // The recent files this window recorded are in the settings when it goes.
    settings::waitForWrites();
    // The map has no parent to take it along, and works on this window.
    delete map_;
    map_ = nullptr;
    // The controls about to be destroyed move the focus as they go; the
    // pages, disabled, no longer ask this window what is stored.
    disconnect(focusWatch_);
    for (FgPage* page : pages_)
        if (page) page->setEnabled(false);
    // The history clears itself as it goes and announces that to this window,
    // which by then is no longer a Tfrmmain.
    disconnect(edits_->undoStack(), nullptr, this, nullptr);
    disconnect(edits_, nullptr, this, nullptr);
    // The References and Flow windows are hidden as their parent goes, and would say so.
    if (references_) disconnect(references_, nullptr, this, nullptr);
    if (flow_) disconnect(flow_, nullptr, this, nullptr);
    // So is the docked map.
    if (mapDock_) disconnect(mapDock_, nullptr, this, nullptr);
}

void Tfrmmain::FormCreate() {
    selections_->fillRoleNumbers();
    coordinates_->labelGrid();
    doc_.newMission();
    // Every window that shows the mission takes it from here.
    edits_->reset();
    RefreshMissionView();
    setCurrentFg(0);
}

// ------------------------------------------------------------------- frame

void Tfrmmain::TCFGChange(int) {
    // The tab control shows the page of the chosen tab and hides the others;
    // switching reads and writes nothing.
}

void Tfrmmain::Timer1Timer() {
    lblinfo->hide();
    Timer1->stop();
}

void Tfrmmain::updateTitle() {
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(missionLabel(doc_), caption()));
    setWindowModified(edits_->isModified());
    updateStatus();
}

void Tfrmmain::updateStatus() {
    const QString path = displayPath(doc_.fileName());
    statusFile_->setText(path.isEmpty() ? QStringLiteral("untitled") : path);
    const int n = doc_.flightGroupCount();
    statusCount_->setText(n == 1 ? QStringLiteral("1 flight group") : QStringLiteral("%1 flight groups").arg(n));
}

QLabel* Tfrmmain::statusField(const QString& name) const {
    for (QLabel* field : {statusFile_, statusCount_, statusSelection_, statusCursor_, statusProblems_})
        if (field->objectName() == name) return field;
    return nullptr;
}

bool Tfrmmain::selectFlightGroup(int fg) {
    if (!doc_.hasFlightGroup(fg) || fg > ListFG->count()) return false;
    ListFG->setRowHidden(fg - 1, false);  // a filter does not hide the group asked for
    rules::showRow(ListFG, fg - 1);
    ListFG->scrollToRow(fg - 1);
    ListFGClick(fg - 1);
    return true;
}

void Tfrmmain::showPage(int index) { TCFG->setCurrentIndex(index); }

void Tfrmmain::showError(const QString& text) {
    // The same error about the text in the same box is said once per visit.
    // Only errors about what is typed come here; a command's error goes to
    // showCommandError, whatever box has the focus.
    QWidget* about = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(about) && text == lastError_ && about == lastErrorWidget_) return;
    lastError_ = text;
    lastErrorWidget_ = about;
    sayError(text);
}

void Tfrmmain::showCommandError(const QString& text) {
    // A command that failed (a save, an open) is said every time: the user
    // asked for it, and may not look at the file to see it was not done.
    sayError(text);
}

void Tfrmmain::sayError(const QString& text) {
    // A box has its own event loop. Opened here, inside the handler of the
    // control that reports it, that loop would run while the control's own
    // key handling is still on the stack (and may delete it): it opens once
    // the handler has returned. One box at a time; a report while one is up
    // adds nothing.
    QTimer::singleShot(0, this, [this, text] {
        if (errorShowing_) return;
        errorShowing_ = true;
        prompts_->showError(this, applicationTitle(), text);
        errorShowing_ = false;
    });
}

void Tfrmmain::showMessage(const QString& caption, const QString& text) { frmInfo_->showMessage(caption, text); }

void Tfrmmain::setCurrentFg(int fg) {
    // Chosen before the pages are enabled or disabled: a box that loses the
    // focus then shows what the group now on the pages stores.
    choosingFg_ = true;
    selection_->setFg(doc_.hasFlightGroup(fg) ? fg : 0);
    choosingFg_ = false;
    if (choosingNext_ && currentFg() == 0) return;
    for (FgPage* page : pages_) page->setEnabled(currentFg() != 0);
    for (QStackedWidget* stack : pageStacks_) stack->setCurrentIndex(currentFg() != 0 ? 1 : 0);
}

// After the document was replaced or a flight group deleted, the number on
// the pages names another flight group, or none. It is dropped before any
// refresh: a refresh reloads the open order co-ordinates dialog, whose "Use"
// boxes store what they change to, and would store into that other group.
void Tfrmmain::showNoFlightGroup() {
    setCurrentFg(0);
    for (FgPage* page : pages_) page->showNone();
}

// The steps run in this order on purpose: the flight group is chosen first so
// that every handler run along the way writes to it; each class is shown
// before its index list is rebuilt from it; each list is rebuilt before its
// row is shown.
void Tfrmmain::ListFGClick(int row) {
    setCurrentFg(row + 1);
    if (currentFg() == 0) return;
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

void Tfrmmain::updateShowCaptions() {
    // A long region name would widen the strip until the buttons beside it
    // leave the window: it is cut short, and said whole in the tooltip and
    // to a screen reader.
    for (std::size_t r = 0; r < 4; ++r) {
        const QString prefix = QStringLiteral("Show objects in: ");
        const QString name = fromBytes(doc_.regionName(static_cast<int>(r)));
        QCheckBox* box = chkShowS[r];
        const QFontMetrics fm = box->fontMetrics();
        const int room = fm.horizontalAdvance(QLatin1Char('x')) * kRegionNameChars;
        box->setText(prefix + fm.elidedText(name, Qt::ElideRight, room));
        box->setAccessibleName(prefix + name);
        box->setToolTip(QStringLiteral("%1%2\nDraw this region's objects when the map shows all regions overlaid")
                            .arg(prefix, name));
    }
}

void Tfrmmain::RefreshMissionView() {
    {
        const QSignalBlocker quiet(ListFG);
        ListFG->rows()->reset();
    }
    // Another mission: the filter typed for the last one goes with it.
    {
        const QSignalBlocker quiet(FilterFG);
        FilterFG->clear();
    }
    RefreshRegionLists();
    updateShowCaptions();
    lblTFGs->setText(QString::number(doc_.flightGroupCount()));
    lblTmsgs->setText(QString::number(doc_.messageCount()));
    applyFgFilter();
}

void Tfrmmain::applyFgFilter() {
    ListFG->applyFilter(FilterFG->text(), currentFg() - 1);
    // Selected rows the filter now hides are no longer counted.
    updateSelectionStatus();
}

void Tfrmmain::RefreshFgList() {
    const int count = doc_.flightGroupCount();
    {
        // The rows read the mission as they are shown: the same number of
        // rows is only painted again.
        const QSignalBlocker quiet(ListFG);
        if (ListFG->count() == count)
            ListFG->rows()->rowsChanged(0, count - 1);
        else
            ListFG->rows()->reset();
    }
    applyFgFilter();
    rules::showRow(ListFG, currentFg() - 1);
}

bool Tfrmmain::followListRows(const ChangeSummary& what) {
    // Rows put in and taken out where the groups were, so a change of a few
    // groups costs a few rows, not the whole list.
    if (what.renumbered.empty()) return false;
    {
        const QSignalBlocker quiet(ListFG);
        for (const ChangeSummary::Renumber& r : what.renumbered) {
            if (r.delta > 0) {
                if (r.position < 1 || r.position > ListFG->count() + 1) return false;
                ListFG->rows()->insertAt(r.position - 1);
            } else {
                if (r.position < 1 || r.position > ListFG->count()) return false;
                ListFG->rows()->removeAt(r.position - 1);
            }
        }
        if (ListFG->count() != doc_.flightGroupCount()) return false;
        // The rows read their texts as they are painted; the groups edited
        // alongside are said changed for whatever else reads them.
        for (int fg : what.flightGroups) ListFG->rows()->rowsChanged(fg - 1, fg - 1);
    }
    applyFgFilter();
    // As after a rebuild: only the group on the pages stays selected (a
    // command selects what it made afterwards).
    {
        const QSignalBlocker quiet(ListFG);
        ListFG->clearSelection();
    }
    rules::showRow(ListFG, currentFg() - 1);
    return true;
}

QAbstractItemModel* Tfrmmain::roster() { return roster_; }

std::vector<int> Tfrmmain::placedBy(const ChangeSummary& what) {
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

bool Tfrmmain::selectAfterRemoving(int first) {
    const int fg = std::min(first, doc_.flightGroupCount());
    if (fg < 1 || !selectFlightGroup(fg)) return false;
    updateSelectionStatus();
    return true;
}

void Tfrmmain::RefreshRegionLists() {
    // The pages and dialogs refill their own lists of regions.
    QStringList names;
    for (int r = 0; r < 4; ++r) names.append(fromBytes(doc_.regionName(r)));
    rules::setRows(ListSectors, names);
    for (int r = 0; r < ListSectors->count(); ++r) ListSectors->item(r)->setToolTip(names.at(r));
    // The refill dropped the list's selection.
    selection_->setSector(-1);
}

QStringList Tfrmmain::sectorNames() const {
    QStringList names;
    for (int r = 0; r < ListSectors->count(); ++r) names.append(ListSectors->item(r)->text());
    return names;
}

void Tfrmmain::reloadPages() {
    if (doc_.hasFlightGroup(currentFg())) ListFGClick(currentFg() - 1);
}

void Tfrmmain::documentChanged(const ChangeSummary& what, const QObject*) {
    // Display rewrites come from a page being filled; nothing to show again.
    const bool display = EditSession::DisplayWrites::active();
    if (what.structure) {
        lblTFGs->setText(QString::number(doc_.flightGroupCount()));
        updateStatus();
        // The pages keep to the group they show, renumbered, or show none
        // when it went.
        if (const int followed = what.follow(currentFg()); followed == 0 || !doc_.hasFlightGroup(followed)) {
            // An undo or redo chooses the group to show next (historyStepApplied).
            if (edits_->applyingStep()) choosingNext_ = true;
            showNoFlightGroup();
        }
        else if (followed != currentFg())
            setCurrentFg(followed);
        if (!followListRows(what)) RefreshFgList();
        // The rows selected before are gone or renumbered; a command selects what it made.
        updateSelectionStatus();
        // The roster's lists on the pages hold the old rows.
        if (!display) reloadPages();
    } else {
        // Only a change the row shows (craft, count, name) paints it again.
        if (what.touches(fields::kFeedListRow))
            for (int fg : what.flightGroups) {
                if (!doc_.hasFlightGroup(fg) || fg > ListFG->count()) continue;
                ListFG->rows()->rowsChanged(fg - 1, fg - 1);
                ListFG->refilter(fg - 1, currentFg() - 1);
            }
    }
    if (what.header) {
        bool renamed = ListSectors->count() != 4;
        for (int r = 0; !renamed && r < 4; ++r) renamed = ListSectors->item(r)->text() != fromBytes(doc_.regionName(r));
        if (renamed) {
            RefreshRegionLists();
            // The captions follow a rename at once, so no window shows a stale name.
            updateShowCaptions();
        }
    }
    // A change made elsewhere (a dialog, the map) to the group on the pages
    // is shown by the pages it touches (FgPage); undo and redo select what
    // they touched (historyStepApplied).
}

void Tfrmmain::historyStepApplied(const ChangeSummary& what) {
    // The field the step changed is shown as the Issues list shows a
    // problem's: its group, tab, order or goal, and the focus on its control.
    // A cell still open for typing belongs to the state before the step: it
    // closes without storing, so the step is not written over.
    coordinates_->dropCellEditor();
    frmOrderCO_->dropCellEditor();
    // However the step ends: with no group chosen, the pages say so.
    struct ChosenOrNone {
        Tfrmmain* w;
        ~ChosenOrNone() {
            w->choosingNext_ = false;
            if (w->currentFg() == 0) w->showNoFlightGroup();
        }
    } settle{this};
    // The briefing window shows its own entries.
    if (what.briefing) return;
    // Undone from the map (a drag), the keyboard stays on the map, which
    // shows the point put back; the pages show the field all the same.
    const QScopedValueRollback keep(keepActiveWindow_, QApplication::activeWindow() == map_);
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
    if (!doc_.hasFlightGroup(currentFg()))
        showNoFlightGroup();
    else if (!what.structure)
        reloadPages();
}

// ----------------------------------------------------------------- commands

bool Tfrmmain::maybeSave() {
    if (!edits_->isModified()) return true;
    switch (prompts_->askUnsaved(this, missionLabel(doc_))) {
    case UnsavedAnswer::Save:
        return SaveMissionCommand();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void Tfrmmain::NewMissionCommand() {
    if (!maybeSave()) return;
    doc_.newMission();
    // A new mission belongs to no file: Save asks for a name instead of
    // replacing the file opened last.
    doc_.forgetFileName();
    showNoFlightGroup();  // before the refresh: see showNoFlightGroup
    edits_->reset();
    RefreshMissionView();
    updateTitle();
}

bool Tfrmmain::readFrom(const QString& path) {
    if (Result r = doc_.read(nativePath(path)); !r) {
        showCommandError(QString::fromLocal8Bit(r.message()));
        return false;
    }
    showNoFlightGroup();  // before the refresh: see showNoFlightGroup
    edits_->reset();
    RefreshMissionView();
    updateTitle();
    // The notice about the default mission no longer holds.
    Timer1Timer();
    afterOpen(path);
    return true;
}

void Tfrmmain::OpenMissionCommand() {
    if (!maybeSave()) return;
    const QString path = prompts_->openMissionFile(this, displayPath(doc_.fileName()));
    if (path.isEmpty()) return;
    readFrom(path);
}

bool Tfrmmain::openMissionFile(const QString& path) {
    if (!maybeSave()) return false;
    return readFrom(path);
}

bool Tfrmmain::writeTo(const QString& path) {
    SaveOptions options;
    if (!confirmSaveOver(path, options)) return false;
    options.keepBackup = settings::backups();
    const Result r = doc_.write(nativePath(path), options);
    if (!r) {
        showCommandError(QString::fromLocal8Bit(r.message()));
    } else {
        edits_->markSaved();
        afterSave(path, r);
    }
    updateTitle();
    if (r.ok()) problemsAfterSave();
    return r.ok();
}

bool Tfrmmain::saveWithDialog() {
    QString name = prompts_->saveMissionFile(this, displayPath(doc_.fileName()));
    if (name.isEmpty()) return false;
    // The dialog asked before returning a name that exists.
    if (QFileInfo::exists(name)) return writeTo(name);
    if (!isMissionFile(name)) {
        name += QStringLiteral(".tie");
        // The dialog asked about the name without the extension, not this one.
        if (QFileInfo::exists(name) && !prompts_->confirmReplace(this, name)) return false;
    }
    return writeTo(name);
}

bool Tfrmmain::SaveMissionCommand() {
    const QString current = displayPath(doc_.fileName());
    if (current.isEmpty()) return saveWithDialog();
    if (QFileInfo::exists(current)) return writeTo(current);
    // The file went away under the editor: said, not a silent Save As.
    switch (prompts_->askSaveMissing(this, current)) {
    case MissingAnswer::SaveThere:
        return writeTo(current);
    case MissingAnswer::SaveAs:
        return saveWithDialog();
    case MissingAnswer::Cancel:
        break;
    }
    return false;
}

bool Tfrmmain::SaveMissionAsCommand() { return saveWithDialog(); }

void Tfrmmain::AddFlightGroupCommand() { addFlightGroupAfter(0); }

void Tfrmmain::addFlightGroupAfter(int after) {
    if (!doc_.loaded()) return;
    if (doc_.flightGroupCount() >= MissionDocument::kMaxFlightGroups) {
        showCommandError(QStringLiteral("A mission holds at most %1 flight groups.").arg(MissionDocument::kMaxFlightGroups));
        return;
    }
    // Put in after that group (at the end for none), moved there in the
    // same step so every reference keeps naming its group.
    int added = 0;
    if (edits_->edit(this, [&](MissionDocument& d) {
            added = d.addFlightGroup();
            if (added > 0 && after > 0 && after + 1 < added) {
                GroupEdit moved;
                if (vessik::moveGroups(d, {added}, after + 1, moved)) added = after + 1;
            }
        }))
        // The new group is what the user wants to fill in next.
        selectFlightGroup(added);
}

void Tfrmmain::DeleteFlightGroupCommand() {
    const std::vector<int> groups = selectedGroups();
    if (groups.empty()) return;
    GroupEdit edit;
    removeGroups(groups, QStringLiteral("Delete"), edit);
}

void Tfrmmain::closeEvent(QCloseEvent* event) {
    if (!maybeSave()) {
        event->ignore();
        return;
    }
    QSettings().setValue(QStringLiteral("map/visible"), map_->isVisible());
    if (map_->isVisible()) map_->savePlace();
    for (QWidget* w : std::initializer_list<QWidget*>{frmMission_, frmBriefing_, frmInfo_, frmSecprop_, frmOrderCO_,
                                                      frmHpwizard_, frmAbout_, map_})
        if (w) w->hide();
    saveWindowState();
    // A clean end: the recovery copy has nothing left to keep.
    dropRecovery();
    event->accept();
}

namespace {

QString droppedMission(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().constFirst();
    return url.isLocalFile() && isMissionFile(url.toLocalFile()) ? url.toLocalFile() : QString();
}

}  // namespace

void Tfrmmain::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedMission(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void Tfrmmain::dropEvent(QDropEvent* event) {
    const QString path = droppedMission(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Open after the drop has finished, so questions and errors are not shown
    // inside the platform's drag and drop.
    QTimer::singleShot(0, this, [this, path] { openMissionFile(path); });
}

}  // namespace vessik::ui
