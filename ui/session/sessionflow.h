// The mission's flow, worked out once per change for every window that reads
// it (the Flow window and the check): the edit session brings it up to date
// before it announces a change, so each listener reads it current and learns
// from lastMoved() what the change moved.
#pragma once

#include <vector>

#include "flow.h"

namespace vessik {
class MissionDocument;
struct ChangeSummary;
}  // namespace vessik

namespace vessik::ui {

class SessionFlow {
public:
    explicit SessionFlow(const MissionDocument& doc) : doc_(doc) {}
    SessionFlow(const SessionFlow&) = delete;
    SessionFlow& operator=(const SessionFlow&) = delete;

    // The flow as the document stands, worked out afresh first when the
    // document was replaced since (a large mission's is not worked out at
    // the open itself, but when the first reader asks, in a pass of its own).
    const MissionFlow& current();
    // Whether it is current without working anything out.
    bool ready() const { return ready_; }
    // The flow itself, current or not; readers keep a reference to it.
    const MissionFlow& flow() const { return flow_; }
    // The groups the last change moved (what MissionFlow::update names),
    // numbered as now; empty when that change did not feed the flow or
    // the flow was not current.
    const std::vector<int>& lastMoved() const { return lastMoved_; }

    // Called by the edit session only.
    void follow(const ChangeSummary& what);
    void replaced();

private:
    const MissionDocument& doc_;
    MissionFlow flow_;
    std::vector<int> lastMoved_;
    bool ready_ = false;
};

}  // namespace vessik::ui
