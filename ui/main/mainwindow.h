// The editor's main window: the menus, the tool buttons, the flight group
// list beside the flight group editor, the status bar, and the window's size
// and place. The work is done by its parts: the mission session (the
// document, its edits and its file), the flight group editor (the pages), the
// group commands and the tool windows (the other windows and the docks).
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "pages/flightgroupeditor.h"
#include "session/missionsession.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;

namespace vessik {
struct ChangeSummary;
}

namespace vessik::ui {

class FlightGroupList;
class GroupCommands;
class MapWindow;
class MissionStrip;
class ToolWindows;
class UndoActions;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // prompts answers the editor's questions; null means the platform's dialogs.
    explicit MainWindow(MissionDocument& doc, std::unique_ptr<Prompts> prompts = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString applicationTitle() { return MissionSession::applicationTitle(); }
    static QString caption();  // the main window's own caption

    MissionSession& session() const { return *session_; }
    FlightGroupEditor& editor() const { return *editor_; }
    GroupCommands& commands() const { return *commands_; }

    // What the session and the editor answer, asked of the window.
    const MissionDocument& document() const { return session_->document(); }
    EditSession& edits() const { return session_->edits(); }
    Selection& selection() const { return session_->selection(); }
    int currentFg() const { return session_->currentFg(); }
    int currentOrderSlot() const { return session_->currentOrderSlot(); }
    int selectedSector() const { return session_->selectedSector(); }
    QAbstractItemModel* roster() const { return session_->roster(); }
    QStringList sectorNames() const { return session_->sectorNames(); }
    void showError(const QString& text) { session_->showError(text); }
    void NewMissionCommand() { session_->NewMissionCommand(); }
    void OpenMissionCommand() { session_->OpenMissionCommand(); }
    bool SaveMissionCommand() { return session_->SaveMissionCommand(); }
    bool SaveMissionAsCommand() { return session_->SaveMissionAsCommand(); }
    bool openMissionFile(const QString& path) { return session_->openMissionFile(path); }
    void offerRecovery() { session_->offerRecovery(); }
    bool autosaveNow() { return session_->autosaveNow(); }
    void autosaveInBackground() { session_->autosaveInBackground(); }
    void waitForRecoveryCopy() { session_->waitForRecoveryCopy(); }
    void checkFileOnDisk() { session_->checkFileOnDisk(); }
    void AddFlightGroupCommand();
    void DeleteFlightGroupCommand();
    bool selectFlightGroup(int fg) { return editor_->selectFlightGroup(fg); }
    void showPage(int index) { editor_->showPage(index); }
    bool showField(const Problem& problem) { return editor_->showField(problem); }
    bool showRecordField(int fg, std::size_t offset) { return editor_->showRecordField(fg, offset); }

    // The status bar's fields, by objectName: "StatusFile", "StatusCount",
    // "StatusCursor" (the map's cursor position), "StatusProblems" (the
    // mission check's counts).
    QLabel* statusField(const QString& name) const;
    // The other windows and docks, and the View items.
    ToolWindows& tools() const { return *tools_; }
    // Opens the map of the regions (View > Map, the sector picture).
    void showMap();
    // The map docked in this window, or a window of its own (its View menu's
    // "Dock in main window"); where it opens when the screen has no room beside.
    bool mapDocked() const;
    void setMapDocked(bool on);
    MapWindow* mapWindow() const;
    // Size, position and splitters as the last run left them; kept on close.
    void restoreWindowState();
    void saveWindowState();
    void showPreferences();
    // Shows the mission afresh: the list, the region lists, the counts.
    void RefreshMissionView();

    // The window is made with the list, the tabs and the first page: what its
    // first frame shows. The other pages, the dialogs and the map are made
    // one at a time in idle moments after that frame, or at once when first
    // needed. setBuildAtOnce(true) makes every part with the window (a
    // test's driver); partsBuilt says whether all are made.
    static void setBuildAtOnce(bool on);
    bool partsBuilt() const;
    void buildAllParts();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The frame (mainwindow_build.cpp).
    void buildMenu();
    QWidget* buildTopStrip();
    QWidget* buildFlightGroupArea();
    void buildStatusBar();
    void buildFileExtras();
    void connectParts();

    void updateTitle();
    void updateStatus();
    void updateSelectionStatus();
    void documentChanged(const ChangeSummary& what);
    void problemsAfterSave();
    // One part made in an idle moment, and the next one asked for.
    void buildNextPart();
    // The hidden lists of craft and allegiance names; false once made.
    bool buildDataLists();
    // The size and place a window with no place kept opens at.
    void fitToScreen();

    MissionSession* session_ = nullptr;
    FlightGroupEditor* editor_ = nullptr;
    GroupCommands* commands_ = nullptr;
    ToolWindows* tools_ = nullptr;
    UndoActions* undo_ = nullptr;

    QAction *actUndo_ = nullptr, *actRedo_ = nullptr;
    QAction *actNew_ = nullptr, *actOpen_ = nullptr, *actSave_ = nullptr, *actSaveAs_ = nullptr, *actExit_ = nullptr;
    QMenu *fileMenu_ = nullptr, *editMenu_ = nullptr;
    QToolButton *UndoButton = nullptr, *RedoButton = nullptr;

    // The window's place is kept a moment after it last moved or changed size.
    QTimer* geometrySave_ = nullptr;
    bool idleBuildStarted_ = false;
    bool dataListsBuilt_ = false;
    static bool buildAtOnce_;
    QSize fittedSize_;  // set by fitToScreen before every part was made
    QSize fitFrame_;  // the frame's edges fitToScreen allows for

    // frame
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    // The flight group pane's buttons.
    QToolButton *addButton_ = nullptr, *deleteButton_ = nullptr, *wizardButton_ = nullptr;
    QLabel* lblinfo = nullptr;
    // The status bar's fields (see statusField).
    QLabel *statusFile_ = nullptr, *statusCount_ = nullptr, *statusSelection_ = nullptr, *statusCursor_ = nullptr,
           *statusProblems_ = nullptr;
    QTimer* Timer1 = nullptr;
    FlightGroupList* ListFG = nullptr;
    QLineEdit* FilterFG = nullptr;
    MissionStrip* strip_ = nullptr;
};

}  // namespace vessik::ui
