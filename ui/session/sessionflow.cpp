#include "sessionflow.h"

#include "change.h"
#include "mission.h"

namespace vessik::ui {

const MissionFlow& SessionFlow::current() {
    if (!ready_) {
        flow_.reset(doc_);
        ready_ = true;
    }
    return flow_;
}

void SessionFlow::follow(const ChangeSummary& what) {
    if (!ready_) {
        // Nobody has read it since the document was replaced: the first
        // reader works it out from the document as it is then.
        lastMoved_.clear();
        return;
    }
    flow_.follow(doc_, what, lastMoved_);
}

void SessionFlow::replaced() {
    ready_ = false;
    lastMoved_.clear();
}

}  // namespace vessik::ui
