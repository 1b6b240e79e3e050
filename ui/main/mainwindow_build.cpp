// Construction of the main window's frame: menu, top strip, the flight
// group area with the list and the flight group editor, and the status bar.
#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <string_view>
#include <QStyle>
#include <QToolButton>

#include "common/fglist.h"
#include "flightgrouppane.h"
#include "common/glyphs.h"
#include "mainwindow.h"
#include "toolwindows.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::label;
using make::named;

// Builds the menus from left to right: File, Edit, View, Help. The strip's undo and redo buttons
// take actUndo_ and actRedo_ as their default actions, so this has to run before buildTopStrip.
// The session must exist already, as the File actions are connected to it here.
void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MMMain"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    fileMenu_ = file;
    const std::pair<QString, QKeySequence::StandardKey> fileItems[] = {
        {QStringLiteral("New mission"), QKeySequence::New},
        {QStringLiteral("Open mission"), QKeySequence::Open},
        {QStringLiteral("Save mission"), QKeySequence::Save},
        {QStringLiteral("Save mission as..."), QKeySequence::SaveAs},
    };
    const QString mnemonics[] = {QStringLiteral("&New mission"), QStringLiteral("&Open mission"),
                                 QStringLiteral("&Save mission"), QStringLiteral("Save mission &as...")};
    // Three tables run in step: index 3 joins the text "Save mission &as...", the name "Save
    // mission as...", the SaveAs key and actSaveAs_. The loop counts by fileItems alone, so a row
    // added there needs its partner at the same place in the other two, or the loop reads past
    // their ends.
    QAction** const fileActions[] = {&actNew_, &actOpen_, &actSave_, &actSaveAs_};
    for (std::size_t i = 0; i < std::size(fileItems); ++i) {
        QAction* a = file->addAction(mnemonics[i]);
        // The object name is the text without the ampersand, so moving a mnemonic to another
        // letter does not change the name.
        a->setObjectName(fileItems[i].first);
        a->setShortcut(fileItems[i].second);
        *fileActions[i] = a;
    }
    // Save as has no key of its own on every desktop; Ctrl+Shift+S everywhere.
    QList<QKeySequence> saveAs = QKeySequence::keyBindings(QKeySequence::SaveAs);
    const QKeySequence ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    // The first shortcut in the list is the one a menu displays, so a missing Ctrl+Shift+S goes in
    // front. The check keeps it from being listed twice. The whole list then replaces the single
    // key set in the loop.
    if (!saveAs.contains(ctrlShiftS)) saveAs.prepend(ctrlShiftS);
    actSaveAs_->setShortcuts(saveAs);
    connect(actNew_, &QAction::triggered, session_, &MissionSession::NewMissionCommand);
    connect(actOpen_, &QAction::triggered, session_, &MissionSession::OpenMissionCommand);
    // The lambda calls the command without arguments, so the checked flag that triggered carries
    // is not passed on.
    connect(actSave_, &QAction::triggered, session_, [this] { session_->SaveMissionCommand(); });
    connect(actSaveAs_, &QAction::triggered, session_, [this] { session_->SaveMissionAsCommand(); });
    file->addSeparator();
    // Exit goes through close(), so the window receives a close event and can still refuse it,
    // which quitting the application outright would not ensure.
    actExit_ = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    QAction* exit = actExit_;
    exit->setObjectName(QStringLiteral("Exit"));
    exit->setShortcut(QKeySequence::Quit);

    // Undo and redo name the step they take back or do again.
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    actUndo_ = edit->addAction(QStringLiteral("Undo"));
    actUndo_->setObjectName(QStringLiteral("Undo"));
    actUndo_->setShortcuts(QKeySequence::Undo);
    actRedo_ = edit->addAction(QStringLiteral("Redo"));
    actRedo_->setObjectName(QStringLiteral("Redo"));
    // Undo takes the platform's own bindings, while redo names both common keys so that either
    // works on every desktop.
    actRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // The icons belong to the actions because the strip's buttons show whatever icon their default
    // action has.
    actUndo_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    actRedo_->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    editMenu_ = edit;

    // The View items and Help > About show the tool windows.
    tools_ = new ToolWindows(*this, *session_, {actNew_, actOpen_, actSave_, actSaveAs_, actExit_}, {actUndo_, actRedo_},
                             this);
    // The ToolWindows constructor above is handed the action pointers as they are at that moment,
    // so each action must be made before it.
    tools_->fillViewMenu(bar->addMenu(QStringLiteral("&View")));
    tools_->fillHelpMenu(bar->addMenu(QStringLiteral("&Help")));
}

// Returns the strip without a parent: the caller has to put it into a layout or window, which then
// owns it.
QWidget* MainWindow::buildTopStrip() {
    auto* strip = new QWidget;
    auto* h = new QHBoxLayout(strip);
    h->setContentsMargins(4, 2, 4, 2);
    SpeedButton1 = named(new QToolButton, QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(glyphs::save());
    SpeedButton2 = named(new QToolButton, QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(glyphs::open());
    UndoButton = named(new QToolButton, QStringLiteral("UndoButton"));
    // A default action gives the button its icon, tooltip and enabled state and keeps them in
    // step, and a click triggers the action. That is why only the first two buttons get an icon
    // and tooltip of their own here.
    UndoButton->setDefaultAction(actUndo_);
    RedoButton = named(new QToolButton, QStringLiteral("RedoButton"));
    RedoButton->setDefaultAction(actRedo_);
    SpeedButton1->setToolTip(QStringLiteral("Save mission"));
    SpeedButton2->setToolTip(QStringLiteral("Open mission"));
    for (QToolButton* b : {SpeedButton1, SpeedButton2, UndoButton, RedoButton}) {
        b->setAutoRaise(true);
        b->setIconSize(QSize(18, 18));
        // Clicking a button leaves the keyboard where the user was typing.
        b->setFocusPolicy(Qt::NoFocus);
        h->addWidget(b);
    }
    lblinfo = label(QStringLiteral("Default new mission created!"), QStringLiteral("lblinfo"));
    QFont f = lblinfo->font();
    f.setBold(true);
    f.setPointSize(10);
    lblinfo->setFont(f);
    lblinfo->setStyleSheet(QStringLiteral("QLabel { color: red; background-color: navy; padding: 2px 6px; }"));
    h->addSpacing(12);
    h->addWidget(lblinfo);
    h->addStretch(1);
    return strip;
}

// The left pane is made before the editor because the editor is given references to the pane's
// list and filter. The panel comes back without a parent, for the caller to place.
QWidget* MainWindow::buildFlightGroupArea() {
    auto* panel = named(new QFrame, QStringLiteral("PanelFG"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(2, 2, 2, 2);

    auto* leftPane = new FlightGroupPane;
    // These members only point at widgets of the pane and are valid as long as it lives.
    ListFG = leftPane->list();
    FilterFG = leftPane->filter();
    wizardButton_ = leftPane->wizardButton();
    addButton_ = leftPane->addButton();
    deleteButton_ = leftPane->deleteButton();

    // The pages of the group chosen in the list.
    editor_ = new FlightGroupEditor(*session_, *ListFG, *FilterFG);

    auto* splitter = named(new QSplitter(Qt::Horizontal), QStringLiteral("FgSplitter"));
    splitter->addWidget(leftPane);
    splitter->addWidget(editor_);
    // Extra width goes to the editor: if the window grows by 200 pixels, the list keeps its width
    // and the pages gain the 200.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Neither side can be dragged down to nothing, so the list and the pages both stay reachable.
    splitter->setChildrenCollapsible(false);
    h->addWidget(splitter);
    return panel;
}

// Makes the labels through a table that pairs each object name with the address of the member to
// fill. It has to run before buildIssues, which writes the problem counts into statusProblems_ at
// once.
void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Left to right: the file, the flight groups, then room for the map's
    // cursor position and the mission check's counts.
    const std::pair<const char*, QLabel**> fields[] = {{"StatusFile", &statusFile_},
                                                       {"StatusCount", &statusCount_},
                                                       {"StatusSelection", &statusSelection_},
                                                       {"StatusCursor", &statusCursor_},
                                                       {"StatusProblems", &statusProblems_}};
    for (const auto& [name, member] : fields) {
        auto* field = label(QString(), QString::fromLatin1(name));
        field->setContentsMargins(4, 0, 4, 0);
        // The file label stretches on the left, where a temporary status message may cover it. The
        // others are permanent widgets at the right, which such messages leave visible.
        if (member == &statusFile_)
            bar->addWidget(field, 1);
        else
            bar->addPermanentWidget(field);
        *member = field;
    }
}

}  // namespace vessik::ui
