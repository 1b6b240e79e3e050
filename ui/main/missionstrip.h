// The mission information strip under the pages: the region list (the
// selection's region), the boxes choosing the regions the map overlays, the
// counts of flight groups and messages, and the buttons of the mission's and
// the regions' dialogs.
#pragma once

#include <QFrame>
#include <array>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vessik {
struct ChangeSummary;
}

namespace vessik::ui {

class MissionSession;

class MissionStrip : public QFrame {
    Q_OBJECT
public:
    explicit MissionStrip(MissionSession& session, QWidget* parent = nullptr);

    QPushButton* missionButton() const { return Button1; }
    QPushButton* regionsButton() const { return cmdEditSectors; }
    // The regions whose objects the map draws when it overlays them all (bit r: region r + 1).
    unsigned overlaidRegions() const;
    // Shows the mission afresh: regions, captions, counts.
    void refresh();
    // Follows a change: the count, the region names. The window calls it
    // after the dialogs have seen the change, as a rename refills the list
    // and drops the selection's region.
    void documentChanged(const ChangeSummary& what);

signals:
    void overlaidRegionsChanged(unsigned regions);
    // The picture of the regions was clicked.
    void mapRequested();

private:
    void showRegions();
    void showCaptions();

    MissionSession& session_;
    QListWidget* ListSectors = nullptr;
    std::array<QCheckBox*, 4> chkShowS{};
    QPushButton* cmdEditSectors = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* imgSectorprev = nullptr;
    QLabel* lblTFGs = nullptr;
    QLabel* lblTmsgs = nullptr;
};

}  // namespace vessik::ui
