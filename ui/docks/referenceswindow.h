// The References window: every place in the mission that names one flight
// group (motherships, trigger targets, order targets), one line each. It
// follows the group on the pages and the edit layer's changes by itself;
// Return or a double-click asks the main window to go to the place.
#pragma once

#include <vector>

#include "change.h"
#include "references.h"
#include "watchingdock.h"

class QLabel;
class QListWidget;

namespace vessik::ui {

class EditSession;

class ReferencesWindow : public WatchingDock {
    Q_OBJECT
public:
    ReferencesWindow(EditSession& edits, QWidget* parent = nullptr);

    QListWidget* view() const { return view_; }
    int group() const { return group_; }
    // Shows the window and puts the keyboard on the list.
    void showList();

    // The group on the pages changed (0: none). After the user went to one
    // of the listed places the list stays on its group, so the next place
    // is one key away; the group chosen next is followed again.
    void followGroup(int fg);

signals:
    // The user asked to go to the place of the reference.
    void referenceActivated(const vessik::RefSlot& slot);

protected:
    void refreshStale() override { refresh(); }

private:
    void changed(const ChangeSummary& what);
    // Walks the mission once for the references to group_ and lists them.
    void refresh();
    void scheduleRefresh();

    EditSession& edits_;
    QListWidget* view_;
    int group_ = 0;
    std::vector<RefSlot> refs_;
    bool holding_ = false;  // kept on its group after the user went to a place
    bool going_ = false;    // the user's activation is being carried out
    bool queued_ = false;   // a refresh is posted
};

}  // namespace vessik::ui
