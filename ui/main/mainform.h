// The editor's main window: the flight group list, the seven property pages,
// the mission information strip, the file and flight group commands, and the
// loading of a selected flight group into the pages.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "change.h"
#include "check.h"
#include "editsession.h"
#include "fgpage.h"
#include "fileio.h"
#include "groupops.h"
#include "mission.h"
#include "prompts.h"

class QAction;
class QCheckBox;
class QDockWidget;
class QLabel;
class QListWidget;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vessik::ui {

class CoordinatesPage;
class FlightGroupList;
class GeneralPage;
class GoalsPage;
class MapWindow;
struct MapPick;
class FlowWindow;
class IssuesWindow;
class OrdersPage;
class SelectionsPage;
class PreferencesWindow;
class RecoveryWriter;
class ReferencesWindow;
class RosterModel;
struct RecoveryCopy;
class Tfrmabout;
class Tfrmbriefing;
class Tfrmhpwizard;
class Tfrminfo;
class TfrmMission;
class Tfrmsecprop;
class TfrmfgorderCO;
class TriggerPage;

class Tfrmmain : public QMainWindow, public TabHost {
    Q_OBJECT
public:
    // prompts answers the window's questions; null means the platform's dialogs.
    explicit Tfrmmain(MissionDocument& doc, std::unique_ptr<Prompts> prompts = nullptr, QWidget* parent = nullptr);
    ~Tfrmmain() override;

    static QString applicationTitle();  // what the system shows for the program
    static QString caption();           // the main window's own caption

    // --- EditorLink ---------------------------------------------------------
    const MissionDocument& document() override { return doc_; }
    EditSession& edits() override { return *edits_; }
    Selection& selection() const override { return *selection_; }
    QStringList sectorNames() const override;
    // An error about what was typed: said once per visit of the box.
    void showError(const QString& text) override;
    // A command's error (a failed save or open): said every time.
    void showCommandError(const QString& text);

    // --- TabHost --------------------------------------------------------------
    QAbstractItemModel* roster() override;
    void showMessage(const QString& caption, const QString& text) override;

    // --- commands -------------------------------------------------------------
    void NewMissionCommand();
    void OpenMissionCommand();
    // Both return whether the mission was written.
    bool SaveMissionCommand();
    bool SaveMissionAsCommand();
    void AddFlightGroupCommand();
    void DeleteFlightGroupCommand();
    // Opens path after the unsaved-changes question (command line, dropped files).
    bool openMissionFile(const QString& path);

    // --- navigation (the map, the issues list) ------------------------------------
    // Selects flight group fg in the list and shows it on the pages, as a
    // click on its entry does; false when it does not exist.
    bool selectFlightGroup(int fg);
    // Shows the tab page at index (0 General ... 6 Co-ordinates).
    void showPage(int index);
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

    // --- work kept safe (mainform_safe.cpp) ------------------------------------
    // Offers the recovery copies of editors that did not end cleanly (Open
    // recovered / Discard / Later). The editor calls it once, after start.
    void offerRecovery();
    // Writes the recovery copy now if there are unsaved changes; whether one was written.
    bool autosaveNow();
    // The same as the editor does it while work goes on (every 50 changes or
    // after the interval): the copy is written on a worker thread.
    void autosaveInBackground();
    // Waits until a copy being written on the worker thread is done.
    void waitForRecoveryCopy();
    // Size, position and splitters as the last run left them; kept on close.
    void restoreWindowState();
    void saveWindowState();
    void showPreferences();
    // Offers to read the file again when another program changed it
    // (asked once per change); runs when the window becomes active.
    void checkFileOnDisk();
    // Selects the problem's flight group, tab, order or goal and puts the
    // keyboard on the control of its field; false when the group is gone.
    bool showField(const Problem& problem);
    // The same for byte offset of flight group fg's record.
    bool showRecordField(int fg, std::size_t offset);

    // --- views ------------------------------------------------------------------
    void RefreshMissionView();
    void RefreshRegionLists();
    // Rebuilds the flight group list and selects the entry of the flight group on the tabs.
    void RefreshFgList();
    // Follows the groups a change put in or took out, row by row; false when
    // the list must be made again (RefreshFgList).
    bool followListRows(const ChangeSummary& what);
    // The groups a step put in, as numbered after it, in order.
    static std::vector<int> placedBy(const ChangeSummary& what);
    // Adds a flight group after group after (at the end for 0) and shows it.
    void addFlightGroupAfter(int after);
    // Selects the group now at position first (the last when past the end).
    bool selectAfterRemoving(int first);

signals:
    // The user chose flight group fg in the list, maybe the one shown already.
    void flightGroupChosen(int fg);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    QWidget* buildTopStrip();
    QWidget* buildFlightGroupArea();
    QWidget* buildInfoStrip();
    void buildStatusBar();
    void updateStatus();
    void FormCreate();

    void TCFGChange(int index);
    void Timer1Timer();
    void ListFGClick(int row);
    void updateTitle();
    void updateShowCaptions();
    void setCurrentFg(int fg);
    void showNoFlightGroup();
    void applyFgFilter();
    bool maybeSave();
    bool readFrom(const QString& path);
    bool writeTo(const QString& path);
    bool saveWithDialog();
    // The edit layer's announcements.
    void documentChanged(const ChangeSummary& what, const QObject* origin);
    void historyStepApplied(const ChangeSummary& what);
    void reloadPages();
    void updateUndoActions();
    void showHistory();
    // Work kept safe (mainform_safe.cpp).
    void setUpSafety();
    void noteChange();
    void dropRecovery();
    // Says in the status bar when copies stop, and start again, being written.
    void noteRecoveryResult(const Result& r);
    bool openRecovered(const RecoveryCopy& copy);
    void fillRecentMenu();
    void openRecent(const QString& path);
    void afterOpen(const QString& path);
    // Asks what saving over path needs asked; false when the user said no.
    bool confirmSaveOver(const QString& path, SaveOptions& options);
    void afterSave(const QString& path, const Result& result);
    // A marker clicked on the map: its flight group and the row of its point.
    void showMapPick(const MapPick& pick);
    unsigned overlaidRegions() const;
    void buildIssues();
    // Shows or hides the Issues window from its View item; it opens at the
    // height it was given last, else at most a quarter of the window.
    void setIssuesShown(bool on);
    // Puts the map beside this window; false (nothing done) when the screen has no room there.
    bool placeMap();
    void hideMap();
    // Docks the map or floats it, for now (setMapDocked also keeps the choice).
    void dockMap(bool on);
    // The File and Edit keys in another window of the editor (mainform_windows.cpp).
    void shareShortcuts(QWidget* window);
    void shareMapKeys();
    void problemsAfterSave();
    // The References window, made when first shown (mainform_navigate.cpp).
    void setReferencesShown(bool on);
    void setFlowShown(bool on);
    // Several flight groups at once (mainform_groups.cpp).
    void buildGroupActions(QMenu* edit);
    std::vector<int> selectedGroups() const;
    // Selects the groups; current (one of them) is shown on the pages, else the first.
    void selectGroups(const std::vector<int>& groups, int current = 0);
    void updateSelectionStatus();
    QString clipboardSource() const;
    // keepCurrent: the index of the group in edit.placed to show on the pages.
    bool runGroupEdit(const QString& name, const std::function<Result(MissionDocument&, GroupEdit&)>& op,
                      GroupEdit& edit, int keepCurrent = 0, bool sayCleared = true);
    void duplicateGroups();
    void copyGroups();
    void cutGroups();
    // Delete and Cut: asks when other groups name them, then removes them;
    // the references are cleared and listed. Returns whether they went.
    bool removeGroups(const std::vector<int>& groups, const QString& verb, GroupEdit& edit);
    // Lists what an operation cleared in the Issues window for the session.
    void noteCleared(const GroupEdit& edit, const QString& by);
    QString groupsText(const std::vector<int>& groups) const;
    void pasteGroups();
    void moveGroupsBy(int delta);
    // Groups dragged in the list and dropped before row `before` (0-based).
    void dropGroups(const std::vector<int>& groups, int before);

    MissionDocument& doc_;
    std::unique_ptr<Prompts> prompts_;
    EditSession* edits_ = nullptr;
    QWidget* history_ = nullptr;
    QAction *actUndo_ = nullptr, *actRedo_ = nullptr, *actHistory_ = nullptr;
    QAction *actNew_ = nullptr, *actOpen_ = nullptr, *actSave_ = nullptr, *actSaveAs_ = nullptr, *actExit_ = nullptr;
    QAction *actDuplicate_ = nullptr, *actCopy_ = nullptr, *actCut_ = nullptr, *actPaste_ = nullptr;
    QAction *actMoveUp_ = nullptr, *actMoveDown_ = nullptr;
    QMenu *fileMenu_ = nullptr, *editMenu_ = nullptr;
    QToolButton *UndoButton = nullptr, *RedoButton = nullptr;
    // The error last shown and the control it was about: the same error
    // for the same control is not shown again while the user stays there.
    void sayError(const QString& text);
    QString lastError_;
    QWidget* lastErrorWidget_ = nullptr;
    bool cellEditing_ = false;
    bool keepActiveWindow_ = false;  // showing a field leaves the active window in front
    QMetaObject::Connection focusWatch_;
    Selection* selection_ = nullptr;  // the group, order, goal and region chosen
    bool choosingFg_ = false;         // the window itself is choosing the group
    // A command that shows no group only until it chooses the next one: the
    // pages are not switched away and back meanwhile.
    bool choosingNext_ = false;
    bool errorShowing_ = false;
    RosterModel* roster_ = nullptr;  // rows for every list that names a group

    // auxiliary windows, created after the main window
    TfrmMission* frmMission_ = nullptr;
    Tfrmbriefing* frmBriefing_ = nullptr;
    Tfrminfo* frmInfo_ = nullptr;
    Tfrmsecprop* frmSecprop_ = nullptr;
    TfrmfgorderCO* frmOrderCO_ = nullptr;
    Tfrmhpwizard* frmHpwizard_ = nullptr;
    Tfrmabout* frmAbout_ = nullptr;
    MapWindow* map_ = nullptr;
    QDockWidget* mapDock_ = nullptr;  // the map docked in this window, made when first docked
    QAction* actMap_ = nullptr;
    IssuesWindow* issues_ = nullptr;
    QAction* actIssues_ = nullptr;
    ReferencesWindow* references_ = nullptr;
    QAction* actReferences_ = nullptr;
    FlowWindow* flow_ = nullptr;  // made when first shown
    QAction* actFlow_ = nullptr;
    // The window's place is kept a moment after it last moved or changed size.
    QTimer* geometrySave_ = nullptr;

    // frame
    QToolButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton5 = nullptr,
                *SpeedButton6 = nullptr, *SpeedButton7 = nullptr;
    QLabel* lblinfo = nullptr;
    QLabel* imgSectorprev = nullptr;
    // The status bar's fields (see statusField).
    QLabel *statusFile_ = nullptr, *statusCount_ = nullptr, *statusSelection_ = nullptr, *statusCursor_ = nullptr,
           *statusProblems_ = nullptr;
    QTimer* Timer1 = nullptr;
    FlightGroupList* ListFG = nullptr;
    QLineEdit* FilterFG = nullptr;
    QTabWidget* TCFG = nullptr;
    QListWidget* ListSectors = nullptr;
    std::array<QCheckBox*, 4> chkShowS{};
    QPushButton* cmdEditSectors = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* lblTFGs = nullptr;
    QLabel* lblTmsgs = nullptr;
    QAction* actBriefing_ = nullptr;
    QAction* actAbout_ = nullptr;

    // the pages of TCFG, in tab order
    GeneralPage* general_ = nullptr;
    SelectionsPage* selections_ = nullptr;
    GoalsPage* goals_ = nullptr;
    OrdersPage* orders_ = nullptr;
    TriggerPage* arrival_ = nullptr;
    TriggerPage* departure_ = nullptr;
    CoordinatesPage* coordinates_ = nullptr;
    std::array<FgPage*, 7> pages_{};
    // Per tab: the "select a flight group" notice, then the page in its scroll area.
    std::array<QStackedWidget*, 7> pageStacks_{};

    // work kept safe
    std::unique_ptr<RecoveryWriter> recovery_;
    QTimer* autosaveTimer_ = nullptr;
    int changesSinceAutosave_ = 0;
    bool recoveryFailing_ = false;  // the last copy could not be written
    QMenu* recentMenu_ = nullptr;
    PreferencesWindow* preferences_ = nullptr;
    FileStamp reloadAsked_;  // the version of the file last offered for reloading
    bool reloadAsking_ = false;
};

}  // namespace vessik::ui
