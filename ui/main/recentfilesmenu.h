// File > Open recent: the files opened last, each with a key of its own, and
// Clear. Filled afresh as it opens and as the list changes.
#pragma once

#include <QMenu>

namespace vessik::ui {

class MissionSession;

class RecentFilesMenu : public QMenu {
    Q_OBJECT
public:
    RecentFilesMenu(MissionSession& session, QWidget* parent);
    void fill();

private:
    MissionSession& session_;
};

}  // namespace vessik::ui
