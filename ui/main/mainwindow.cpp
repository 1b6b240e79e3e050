// The main window's frame: creation and ownership of its parts, the title,
// the status bar, the information strip, the window's size and place.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>
#include <tuple>

#include "common/controlrules.h"
#include "docks/issueswindow.h"
#include "common/fglist.h"
#include "common/glyphs.h"
#include "groupcommands.h"
#include "session/historykeys.h"
#include "missionstrip.h"
#include "mission.h"
#include "session/qtext.h"
#include "recentfilesmenu.h"
#include "session/settings.h"
#include "toolwindows.h"
#include "undoactions.h"
#include "vocab.h"
#include "common/widgets.h"
#include "common/windowfit.h"

namespace vessik::ui {

namespace {

bool isMissionFile(const QString& path) { return path.endsWith(QStringLiteral(".tie"), Qt::CaseInsensitive); }

const QString kGeometry = QStringLiteral("window/geometry");
const QString kState = QStringLiteral("window/state");
const QString kSplitters = QStringLiteral("window/splitters/");

}  // namespace

QString MainWindow::caption() { return QStringLiteral("Talvoren: Quillmere ALPHA 0.2"); }

MainWindow::MainWindow(MissionDocument& doc, std::unique_ptr<Prompts> prompts, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("Tfrmmain"));
    setWindowIcon(glyphs::window());
    setAcceptDrops(true);
    session_ = new MissionSession(doc, std::move(prompts), this);
    session_->setWindow(this);
    buildMenu();
    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 2, 4, 4);
    v->addWidget(buildTopStrip());
    v->addWidget(buildFlightGroupArea(), 1);
    strip_ = new MissionStrip(*session_);
    v->addWidget(strip_);
    setCentralWidget(central);
    buildStatusBar();

    // Hidden, so not in the first frame: made with the other late parts.
    if (buildAtOnce_) buildDataLists();

    // The notice about the default mission, until a file is opened or a moment has passed.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setTimerType(Qt::PreciseTimer);
    const auto hideNotice = [this] {
        lblinfo->hide();
        Timer1->stop();
    };
    connect(Timer1, &QTimer::timeout, this, hideNotice);

    commands_ = new GroupCommands(*session_, *editor_, *ListFG, editMenu_, this);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { session_->SaveMissionCommand(); });
    connect(SpeedButton2, &QToolButton::clicked, session_, &MissionSession::OpenMissionCommand);
    connect(addButton_, &QToolButton::clicked, commands_, &GroupCommands::AddFlightGroupCommand);
    connect(deleteButton_, &QToolButton::clicked, commands_, &GroupCommands::DeleteFlightGroupCommand);

    // The session says what the window shows of the mission and its file.
    connect(session_, &MissionSession::replaced, this, &MainWindow::RefreshMissionView);
    connect(session_, &MissionSession::fileChanged, this, &MainWindow::updateTitle);
    connect(session_, &MissionSession::opened, this, hideNotice);
    connect(session_, &MissionSession::saved, this, &MainWindow::problemsAfterSave);
    connect(session_, &MissionSession::statusMessage, statusBar(), &QStatusBar::showMessage);
    session_->start();

    tools_->build(*editor_, *commands_, *strip_, wizardButton_, statusCursor_, statusProblems_);
    connectParts();
    buildFileExtras();
    // What a screen reader says for the controls that show no words of their own.
    ListFG->setAccessibleName(QStringLiteral("Flight groups"));
    nameForScreenReaders(this);

    updateTitle();
    Timer1->start();
    // The list is where work on a mission starts.
    ListFG->setFocus();
}

bool MainWindow::buildDataLists() {
    if (dataListsBuilt_) return false;
    dataListsBuilt_ = true;
    // Two hidden lists that hold the craft and allegiance names as data.
    const std::tuple<const char*, const vocab::Rows*, const char*> dataLists[] = {
        {"LISTSHIPS", &vocab::craftNames(), "Craft names"}, {"ListIFF", &vocab::iffNames(), "Allegiance names"}};
    for (const auto& [name, rows, said] : dataLists) {
        auto* data = new QListWidget(centralWidget());
        data->setObjectName(QString::fromLatin1(name));
        data->setAccessibleName(QString::fromLatin1(said));
        rules::setRows(data, fromRows(*rows));
        data->hide();
    }
    return true;
}

void MainWindow::connectParts() {
    // Every window refreshes itself from the edit layer's announcements.
    EditSession* edits = &session_->edits();
    connect(edits, &EditSession::changed, this, [this](const ChangeSummary& what, const QObject*) { documentChanged(what); });
    connect(edits, &EditSession::modifiedChanged, this, &QWidget::setWindowModified);
    undo_ = new UndoActions(*edits, actUndo_, actRedo_, {UndoButton, RedoButton}, this);
    connect(&session_->selection(), &Selection::groupsChanged, this, &MainWindow::updateSelectionStatus);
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
                const int n = editor_->count();
                editor_->setCurrentIndex((editor_->currentIndex() + step + n) % n);
            });
        }
    };
    pageKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
              QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
             -1);
    // Undo and redo keys reach the history from every control with nothing of its own to undo.
    qApp->installEventFilter(new HistoryKeys(*edits, this));
    // Kept as it changes, not only at exit, so a crash loses no more than this moment.
    geometrySave_ = new QTimer(this);
    geometrySave_->setObjectName(QStringLiteral("GeometrySaveTimer"));
    geometrySave_->setSingleShot(true);
    geometrySave_->setInterval(500);
    connect(geometrySave_, &QTimer::timeout, this, &MainWindow::saveWindowState);
    tools_->keepPlaces();
}

MainWindow::~MainWindow() {
    // The recent files this window recorded are in the settings when it goes.
    settings::waitForWrites();
    // The map goes first, and the tool windows' own connections with it.
    delete tools_;
    tools_ = nullptr;
    // The history clears itself as it goes and announces that to the undo
    // actions, whose menu has gone by then.
    delete undo_;
    undo_ = nullptr;
    disconnect(&session_->edits(), nullptr, this, nullptr);
    disconnect(session_, nullptr, this, nullptr);
    // The pages, the dialogs and the docks go while the session they show
    // is still there: it is the window's first child, and would go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void MainWindow::AddFlightGroupCommand() { commands_->AddFlightGroupCommand(); }

void MainWindow::DeleteFlightGroupCommand() { commands_->DeleteFlightGroupCommand(); }

// ------------------------------------------------------------------- views

void MainWindow::updateTitle() {
    setWindowTitle(QStringLiteral("%1[*] - %2").arg(session_->missionLabel(), caption()));
    setWindowModified(session_->edits().isModified());
    updateStatus();
}

void MainWindow::updateStatus() {
    const QString path = session_->filePath();
    statusFile_->setText(path.isEmpty() ? QStringLiteral("untitled") : path);
    const int n = document().flightGroupCount();
    statusCount_->setText(n == 1 ? QStringLiteral("1 flight group") : QStringLiteral("%1 flight groups").arg(n));
}

void MainWindow::updateSelectionStatus() {
    // The list's own count: while a click moves the selection, the group
    // still on the pages is not one more selected, and a text set again for
    // a moment would lay out and repaint the whole status bar.
    const int n = session_->selection().listedCount();
    const QString text = n > 1 ? QStringLiteral("%1 selected").arg(n) : QString();
    if (statusSelection_->text() != text) statusSelection_->setText(text);
}

QLabel* MainWindow::statusField(const QString& name) const {
    for (QLabel* field : {statusFile_, statusCount_, statusSelection_, statusCursor_, statusProblems_})
        if (field->objectName() == name) return field;
    return nullptr;
}

void MainWindow::RefreshMissionView() { strip_->refresh(); }

void MainWindow::documentChanged(const ChangeSummary& what) {
    if (what.structure) updateStatus();
    strip_->documentChanged(what);
}

void MainWindow::problemsAfterSave() {
    // Saving is never refused; the errors that went into the file are said.
    IssuesModel& issues = tools_->issues()->issues();
    issues.flush();
    const int errors = issues.counts().errors;
    if (errors > 0)
        statusProblems_->setText(QStringLiteral("Saved with %1 error%2").arg(errors).arg(errors == 1 ? "" : "s"));
}

// ------------------------------------------------------------ File menu

void MainWindow::buildFileExtras() {
    // File > Open recent, before Exit; Edit > Preferences.
    auto* recent = new RecentFilesMenu(*session_, fileMenu_);
    QAction* before = actExit_;
    const QList<QAction*> actions = fileMenu_->actions();
    const qsizetype at = actions.indexOf(actExit_);
    if (at > 0 && actions.at(at - 1)->isSeparator()) before = actions.at(at - 1);
    fileMenu_->insertMenu(before, recent);
    editMenu_->addSeparator();
    QAction* prefs = editMenu_->addAction(QStringLiteral("&Preferences..."), this, &MainWindow::showPreferences);
    prefs->setObjectName(QStringLiteral("Preferences"));
    prefs->setMenuRole(QAction::PreferencesRole);
}

void MainWindow::showPreferences() { tools_->showPreferences(); }

void MainWindow::showMap() { tools_->showMap(); }

bool MainWindow::mapDocked() const { return tools_->mapDocked(); }

void MainWindow::setMapDocked(bool on) { tools_->setMapDocked(on); }

MapWindow* MainWindow::mapWindow() const { return tools_->map(); }

// ----------------------------------------------------- the window itself

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!session_->maybeSave()) {
        event->ignore();
        return;
    }
    tools_->closeAll();
    saveWindowState();
    // A clean end: the recovery copy has nothing left to keep.
    session_->dropRecovery();
    event->accept();
}

namespace {

QString droppedMission(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().constFirst();
    return url.isLocalFile() && isMissionFile(url.toLocalFile()) ? url.toLocalFile() : QString();
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedMission(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = droppedMission(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Open after the drop has finished, so questions and errors are not shown
    // inside the platform's drag and drop.
    QTimer::singleShot(0, session_, [this, path] { session_->openMissionFile(path); });
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Asked once the activation is over, never inside it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, session_, &MissionSession::checkFileOnDisk);
}

void MainWindow::restoreWindowState() {
    const QSettings s;
    if (s.contains(kGeometry)) {
        restoreGeometry(s.value(kGeometry).toByteArray());
    } else {
        fitFrame_ = isVisible() ? frameGeometry().size() - size() : QSize(0, 32);
        fitToScreen();
        // Sized for the pages made so far: again once all are, unless the
        // user has sized it meanwhile.
        if (!partsBuilt()) fittedSize_ = size();
    }
    if (s.contains(kState)) restoreState(s.value(kState).toByteArray());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty())
            splitter->restoreState(s.value(kSplitters + splitter->objectName()).toByteArray());
}

void MainWindow::fitToScreen() {
    const QScreen* on = screen();
    if (!on) return;
    // Left to itself the window would take two thirds of the screen at
    // most, where the pages scroll; most of the screen shows them whole.
    // The frame's title bar and edges come on top of the size set here.
    const QRect avail = on->availableGeometry();
    const QSize frame = fitFrame_;
    const QRect r = windowfit::mainWindow(avail.adjusted(0, 0, -frame.width(), -frame.height()), sizeHint());
    setGeometry(r.translated(frame.width() / 2, frame.height()));
}

void MainWindow::saveWindowState() {
    QSettings s;
    s.setValue(kGeometry, saveGeometry());
    s.setValue(kState, saveState());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty()) s.setValue(kSplitters + splitter->objectName(), splitter->saveState());
}

bool MainWindow::buildAtOnce_ = false;

void MainWindow::setBuildAtOnce(bool on) {
    buildAtOnce_ = on;
    FlightGroupEditor::setBuildAtOnce(on);
    ToolWindows::setBuildAtOnce(on);
}

bool MainWindow::partsBuilt() const {
    for (int i = 0; i < editor_->count(); ++i)
        if (!editor_->pageBuilt(i)) return false;
    return dataListsBuilt_ && tools_->windowsBuilt();
}

void MainWindow::buildAllParts() {
    editor_->buildAllPages();
    buildDataLists();
    while (tools_->buildNextWindow()) {
    }
}

bool MainWindow::event(QEvent* event) {
    // After the first frame the rest is made, a part per idle moment, each
    // well below a frame: nothing waits for it, and the user's first click
    // on a tab or a group finds it made.
    if (event->type() == QEvent::Paint && !idleBuildStarted_) {
        idleBuildStarted_ = true;
        QTimer::singleShot(0, this, &MainWindow::buildNextPart);
    }
    return QMainWindow::event(event);
}

void MainWindow::buildNextPart() {
    // The pages first: a click on a tab is likelier than a dialog opened.
    if (editor_->buildNextPage() || buildDataLists() || tools_->buildNextWindow()) {
        QTimer::singleShot(0, this, &MainWindow::buildNextPart);
        return;
    }
    // Sized from the pages' wishes before they were all made: the size they
    // all ask for, as when they were made with the window.
    if (fittedSize_.isValid() && size() == fittedSize_) {
        // Not a place the user chose: not one to keep.
        const bool keeping = geometrySave_->isActive();
        fitToScreen();
        if (!keeping) geometrySave_->stop();
    }
    fittedSize_ = QSize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible() && geometrySave_) geometrySave_->start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible() && geometrySave_) geometrySave_->start();
}

}  // namespace vessik::ui
