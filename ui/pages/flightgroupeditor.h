// The editor of one flight group: the tab widget with its seven pages, the
// loader that shows the chosen group on them, the "select a flight group"
// notice, taking the user to a field, and what is shown after an undo. It
// follows the selection: whoever chooses a group (the list, the map, the
// Issues window, a command) sets the selection, and the list and the pages
// show it.
#pragma once

#include <QPointer>
#include <QTabWidget>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class QLineEdit;
class QStackedWidget;

namespace vessik {
struct ChangeSummary;
struct Problem;
}  // namespace vessik

namespace vessik::ui {

class CoordinatesPage;
class FgPage;
class FlightGroupList;
class GeneralPage;
class GoalsPage;
class MissionSession;
class OrdersPage;
class SelectionsPage;
class TfrmfgorderCO;
class TriggerPage;

class FlightGroupEditor : public QTabWidget {
    Q_OBJECT
public:
    // list and filter: the flight group list and its filter box, which show
    // the session's groups and follow the selection.
    FlightGroupEditor(MissionSession& session, FlightGroupList& list, QLineEdit& filter, QWidget* parent = nullptr);
    ~FlightGroupEditor() override;

    // The pages are made when first needed: the first one with the editor,
    // the others when their tab is shown, a group is loaded, a field of
    // theirs is shown, or in idle moments after the window's first frame
    // (buildNextPage). Each is made in the state it would have had if made
    // with the editor.
    OrdersPage* orders();
    CoordinatesPage* coordinates();
    bool pageBuilt(int index) const { return pages_.at(static_cast<std::size_t>(index)) != nullptr; }
    // Makes the first page not made yet; false when all are.
    bool buildNextPage();
    void buildAllPages();
    // Every page made with the editor, as a test's driver wants them.
    static void setBuildAtOnce(bool on);
    // The dialog of an order's points, which a field of the points is shown
    // in: dialog makes it when first needed, and orderPointsDialogMade says
    // it is there (an undo closes a cell open in it).
    void setOrderPointsDialog(std::function<TfrmfgorderCO*()> dialog) { makeOrderPoints_ = std::move(dialog); }
    void orderPointsDialogMade(TfrmfgorderCO* dialog) { orderPoints_ = dialog; }
    // A window that keeps the keyboard when an undo made from it shows its field (the map).
    void setKeepsFocus(QWidget* window) { keepsFocus_ = window; }

    // Selects flight group fg in the list and shows it on the pages, as a
    // click on its entry does; false when it does not exist.
    bool selectFlightGroup(int fg);
    // The groups chosen in the list or on the map, ascending: the rows the
    // list has selected, which the selection's groups follow. None while the
    // list has no row selected, though a group may be on the pages.
    std::vector<int> chosenGroups() const;
    // Selects the groups; current (one of them) is shown on the pages, else the first.
    void selectGroups(const std::vector<int>& groups, int current = 0);
    // Selects the group now at position first (the last when past the end).
    bool selectAfterRemoving(int first);
    // A group clicked with Ctrl on the map joins the selection or leaves it
    // (the last one stays); a band drawn there selects its groups (adding:
    // to those selected).
    void toggleGroup(int fg);
    void selectBand(std::vector<int> groups, bool adding);
    // Shows no flight group: the pages say how to choose one.
    void showNoFlightGroup();
    // Shows the tab page at index (0 General ... 6 Co-ordinates).
    void showPage(int index);
    // Selects the problem's flight group, tab, order or goal and puts the
    // keyboard on the control of its field; false when the group is gone.
    bool showField(const Problem& problem);
    // The same for byte offset of flight group fg's record.
    bool showRecordField(int fg, std::size_t offset);
    // The list shows what its filter box holds, keeping the group on the pages.
    void applyFilter();

    // While one lives, a command that shows no group until it chooses the
    // next one keeps the pages as they are meanwhile.
    class ChoosingNext {
    public:
        explicit ChoosingNext(FlightGroupEditor& editor);
        ~ChoosingNext();
        ChoosingNext(const ChoosingNext&) = delete;
        ChoosingNext& operator=(const ChoosingNext&) = delete;

    private:
        FlightGroupEditor& editor_;
        bool was_;
    };
    // While one lives, the pages are not loaded: a command that changes the
    // groups and then chooses what to show loads them once, as it ends.
    class OneLoad {
    public:
        explicit OneLoad(FlightGroupEditor& editor);
        ~OneLoad();
        OneLoad(const OneLoad&) = delete;
        OneLoad& operator=(const OneLoad&) = delete;

    private:
        FlightGroupEditor& editor_;
    };

    // The groups a step put in, as numbered after it, in order.
    static std::vector<int> placedBy(const ChangeSummary& what);

signals:
    // The Orders page's button for the chosen order's points.
    void orderPointsRequested();
    // The user chose flight group fg in the list, maybe the one shown already.
    void flightGroupChosen(int fg);
    // The pages were loaded with flight group fg.
    void loaded(int fg);

private:
    void buildTabs();
    FgPage* page(int index);
    // show: it shows what the pages made before show now (else the loader
    // fills it next).
    void buildPage(int index, bool show);
    static bool buildAtOnce_;
    bool exists(int fg) const;
    void showInList(int fg);
    // Shows fg, already the selection's group or not.
    void choose(int fg);
    void selectionChanged(int fg);
    // The pages enabled for a group, or the notice for none.
    void showPagesFor(int fg);
    void load();
    void reloadPages();
    // The list's selected rows are the selection's groups.
    void takeListGroups();
    void documentChanged(const ChangeSummary& what);
    void historyStepApplied(const ChangeSummary& what);
    void replaced();

    MissionSession& session_;
    FlightGroupList& list_;
    QLineEdit& filter_;
    TfrmfgorderCO* orderPoints_ = nullptr;  // the window's, which outlives the pages; null until made
    std::function<TfrmfgorderCO*()> makeOrderPoints_;
    QPointer<QWidget> keepsFocus_;
    bool keepActiveWindow_ = false;  // showing a field leaves the active window in front
    bool choosingNext_ = false;
    int holdLoads_ = 0;
    bool loadWanted_ = false;
    int loads_ = 0;
    std::uint64_t shownId_ = 0;  // the identity of the group on the pages (0: none)
    bool stateSet_ = false;  // the pages were enabled or disabled for a group or none
    bool pagesShown_ = false;  // the tabs show the pages, not the notice
    bool clearedOnce_ = false;  // the pages were emptied for no group since they were made

    // the pages, in tab order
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
};

}  // namespace vessik::ui
