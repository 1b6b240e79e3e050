// The editor's main window: the menus, the tool buttons, the flight group
// list beside the flight group editor, the status bar, the docks and the
// auxiliary windows, and the window's size and place. The work is done by its parts: the mission session (the document,
// its edits and its file), the flight group editor (the pages) and the group
// commands.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "pages/flightgroupeditor.h"
#include "session/missionsession.h"

class QAction;
class QDockWidget;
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
class FlowWindow;
class GroupCommands;
class IssuesWindow;
class MapWindow;
class MissionStrip;
struct MapPick;
class PreferencesWindow;
class ReferencesWindow;
class Tfrmabout;
class Tfrmbriefing;
class Tfrmhpwizard;
class Tfrminfo;
class TfrmMission;
class Tfrmsecprop;
class TfrmfgorderCO;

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
    // Opens the map of the regions (View > Map, the sector picture).
    void showMap();
    // The map docked in this window, or a window of its own (its View menu's
    // "Dock in main window"); where it opens when the screen has no room beside.
    bool mapDocked() const;
    void setMapDocked(bool on);
    MapWindow* mapWindow() const { return map_; }
    // Size, position and splitters as the last run left them; kept on close.
    void restoreWindowState();
    void saveWindowState();
    void showPreferences();
    // Shows the mission afresh: the list, the region lists, the counts.
    void RefreshMissionView();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void updateUndoActions();
    void showHistory();
    void fillRecentMenu();
    void problemsAfterSave();
    // A marker clicked on the map: its flight group and the row of its point.
    void showMapPick(const MapPick& pick);

    // The other windows and docks (mainwindow_windows.cpp).
    void buildIssues();
    // Shows or hides the Issues window from its View item; it opens at the
    // height it was given last, else at most a quarter of the window.
    void setIssuesShown(bool on);
    // The References window, made when first shown.
    void setReferencesShown(bool on);
    void setFlowShown(bool on);
    // Puts the map beside this window; false (nothing done) when the screen has no room there.
    bool placeMap();
    void hideMap();
    // Docks the map or floats it, for now (setMapDocked also keeps the choice).
    void dockMap(bool on);
    // The File and Edit keys in another window of the editor.
    void shareShortcuts(QWidget* window);
    void shareMapKeys();

    MissionSession* session_ = nullptr;
    FlightGroupEditor* editor_ = nullptr;
    GroupCommands* commands_ = nullptr;

    QWidget* history_ = nullptr;
    QAction *actUndo_ = nullptr, *actRedo_ = nullptr, *actHistory_ = nullptr;
    QAction *actNew_ = nullptr, *actOpen_ = nullptr, *actSave_ = nullptr, *actSaveAs_ = nullptr, *actExit_ = nullptr;
    QMenu *fileMenu_ = nullptr, *editMenu_ = nullptr, *recentMenu_ = nullptr;
    QToolButton *UndoButton = nullptr, *RedoButton = nullptr;
    bool cellEditing_ = false;
    QMetaObject::Connection focusWatch_;

    // auxiliary windows, created after the main window
    TfrmMission* frmMission_ = nullptr;
    Tfrmbriefing* frmBriefing_ = nullptr;
    Tfrminfo* frmInfo_ = nullptr;
    Tfrmsecprop* frmSecprop_ = nullptr;
    TfrmfgorderCO* frmOrderCO_ = nullptr;
    Tfrmhpwizard* frmHpwizard_ = nullptr;
    Tfrmabout* frmAbout_ = nullptr;
    PreferencesWindow* preferences_ = nullptr;
    MapWindow* map_ = nullptr;
    QDockWidget* mapDock_ = nullptr;  // the map docked in this window, made when first docked
    QAction* actMap_ = nullptr;
    IssuesWindow* issues_ = nullptr;
    QAction* actIssues_ = nullptr;
    ReferencesWindow* references_ = nullptr;
    QAction* actReferences_ = nullptr;
    FlowWindow* flow_ = nullptr;  // made when first shown
    QAction* actFlow_ = nullptr;
    QAction* actBriefing_ = nullptr;
    QAction* actAbout_ = nullptr;
    // The window's place is kept a moment after it last moved or changed size.
    QTimer* geometrySave_ = nullptr;

    // frame
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton5 = nullptr,
                *SpeedButton6 = nullptr, *SpeedButton7 = nullptr;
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
