// The commands on whole flight groups: add, delete, duplicate, copy, cut,
// paste, move and drop, on the groups chosen in the list or on the map. Each
// is one step of the history; every reference follows the group it names (by
// identity), and what names no group afterwards is listed to the user.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "result.h"

class QAction;
class QMenu;
class QWidget;

namespace vessik {
class MissionDocument;
struct GroupEdit;
}  // namespace vessik

namespace vessik::ui {

class FlightGroupEditor;
class FlightGroupList;
class IssuesWindow;
class MissionSession;

class GroupCommands : public QObject {
    Q_OBJECT
public:
    // The list's keys and right-click menu, and the items of the Edit menu edit.
    GroupCommands(MissionSession& session, FlightGroupEditor& editor, FlightGroupList& list, QMenu* edit,
                  QObject* parent = nullptr);

    // Where the references a command cleared are listed for the session.
    void setIssues(IssuesWindow* issues);
    // The keys of the list that act on the selection wherever it was made (the map).
    QList<QAction*> selectionKeys() const;

    void AddFlightGroupCommand();
    // Adds a flight group after group after (at the end for 0) and shows it.
    void addFlightGroupAfter(int after);
    void DeleteFlightGroupCommand();
    void duplicateGroups();
    void copyGroups();
    void cutGroups();
    void pasteGroups();
    void moveGroupsBy(int delta);
    // Groups dragged in the list and dropped before row `before` (0-based).
    void dropGroups(const std::vector<int>& groups, int before);

private:
    std::vector<int> selectedGroups() const;
    QString groupsText(const std::vector<int>& groups) const;
    QString clipboardSource() const;
    // keepCurrent: the index of the group in edit.placed to show on the pages.
    bool runGroupEdit(const QString& name, const std::function<Result(MissionDocument&, GroupEdit&)>& op,
                      GroupEdit& edit, int keepCurrent = 0, bool sayCleared = true);
    // Delete and Cut: asks when other groups name them, then removes them;
    // the references are cleared and listed. Returns whether they went.
    bool removeGroups(const std::vector<int>& groups, const QString& verb, GroupEdit& edit);
    // Lists what an operation cleared in the Issues window for the session.
    void noteCleared(const GroupEdit& edit, const QString& by);

    MissionSession& session_;
    FlightGroupEditor& editor_;
    FlightGroupList& list_;
    IssuesWindow* issues_ = nullptr;  // the window's, which outlives the commands
    QAction *actDuplicate_ = nullptr, *actCopy_ = nullptr, *actCut_ = nullptr, *actPaste_ = nullptr;
    QAction *actMoveUp_ = nullptr, *actMoveDown_ = nullptr;
};

}  // namespace vessik::ui
