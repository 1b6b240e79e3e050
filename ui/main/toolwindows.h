// The main window's other windows and docks: the dialogs it opens without
// blocking itself, the map (docked or on its own), the Issues, References
// and Flow lists, the history and the preferences, and the View items that
// show and hide them. They answer the main window's keys: the File and Edit
// shortcuts act from them as from the main window, and on the map the flight
// group keys act on the groups selected there.
#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;

namespace vessik::ui {

class FlightGroupEditor;
class FlowWindow;
class GroupCommands;
class IssuesWindow;
class MapWindow;
class MissionSession;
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

class ToolWindows : public QObject {
    Q_OBJECT
public:
    // The windows belong to window (the map excepted: it is a window of its
    // own); fileKeys and historyKeys (undo, redo) are the actions they share.
    ToolWindows(QMainWindow& window, MissionSession& session, QList<QAction*> fileKeys, QList<QAction*> historyKeys,
                QObject* parent);
    ~ToolWindows() override;

    // The View menu's items and Help > About.
    void fillViewMenu(QMenu* view);
    void fillHelpMenu(QMenu* help);
    // Makes the windows, once the frame and the session have started.
    // wizardButton opens the hyper point wizard; the status bar's cursor and
    // problems fields show the map's cursor and the check's counts.
    void build(FlightGroupEditor& editor, GroupCommands& commands, MissionStrip& strip, QAbstractButton* wizardButton,
               QLabel* statusCursor, QLabel* statusProblems);
    // The dialogs are made when first opened, or one per call of
    // buildNextWindow (false when all are); setBuildAtOnce(true) makes them
    // all in build.
    bool buildNextWindow();
    bool windowsBuilt() const {
        return frmMission_ && frmBriefing_ && frmInfo_ && frmSecprop_ && frmOrderCO_ && frmHpwizard_ && frmAbout_ &&
               map_ && issuesBuilt();
    }
    static void setBuildAtOnce(bool on) { buildAtOnce_ = on; }
    // From now on the height given to the docked Issues window is kept.
    void keepPlaces() { keepPlaces_ = true; }

    // Made when first shown or asked for.
    MapWindow* map();
    IssuesWindow* issues() const { return issues_; }
    void showMap();
    // The map docked in the main window, or a window of its own; the choice is kept.
    bool mapDocked() const;
    void setMapDocked(bool on);
    void showHistory();
    void showPreferences();
    // As the main window closes: the map's place kept, every window hidden.
    void closeAll();
    // The File and Edit keys in another window of the editor.
    void shareShortcuts(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildIssues();
    bool issuesBuilt() const;
    // Each dialog, made on the first call.
    TfrmMission* missionDialog();
    Tfrmbriefing* briefingDialog();
    Tfrminfo* infoDialog();
    Tfrmsecprop* regionDialog();
    TfrmfgorderCO* orderPointsDialog();
    Tfrmhpwizard* wizardDialog();
    Tfrmabout* aboutDialog();
    template <class Dialog>
    Dialog* made(Dialog*& slot, Dialog* dialog);
    static bool buildAtOnce_;
    // Shows or hides the Issues window from its View item; it opens at the
    // height it was given last, else at most a quarter of the window.
    void setIssuesShown(bool on);
    // The References window, made when first shown.
    void setReferencesShown(bool on);
    void setFlowShown(bool on);
    // Puts the map beside the main window; false (nothing done) when the screen has no room there.
    bool placeMap();
    void hideMap();
    // Docks the map or floats it, for now (setMapDocked also keeps the choice).
    void dockMap(bool on);
    void shareMapKeys();
    // A marker clicked on the map: its flight group and the row of its point.
    void showMapPick(const MapPick& pick);

    QMainWindow& window_;
    MissionSession& session_;
    const QList<QAction*> fileKeys_, historyKeys_;
    FlightGroupEditor* editor_ = nullptr;
    GroupCommands* commands_ = nullptr;
    QLabel* statusProblems_ = nullptr;
    QLabel* statusCursor_ = nullptr;
    MissionStrip* strip_ = nullptr;
    bool keepPlaces_ = false;

    TfrmMission* frmMission_ = nullptr;
    Tfrmbriefing* frmBriefing_ = nullptr;
    Tfrminfo* frmInfo_ = nullptr;
    Tfrmsecprop* frmSecprop_ = nullptr;
    TfrmfgorderCO* frmOrderCO_ = nullptr;
    Tfrmhpwizard* frmHpwizard_ = nullptr;
    Tfrmabout* frmAbout_ = nullptr;
    PreferencesWindow* preferences_ = nullptr;
    QWidget* history_ = nullptr;
    MapWindow* map_ = nullptr;
    QDockWidget* mapDock_ = nullptr;  // the map docked in the main window, made when first docked
    IssuesWindow* issues_ = nullptr;
    ReferencesWindow* references_ = nullptr;
    FlowWindow* flow_ = nullptr;  // made when first shown
    QAction *actMap_ = nullptr, *actIssues_ = nullptr, *actReferences_ = nullptr, *actFlow_ = nullptr,
            *actBriefing_ = nullptr, *actHistory_ = nullptr, *actAbout_ = nullptr;
};

}  // namespace vessik::ui
