// The map window: one scene per region and one of the regions overlaid, a
// region selector, and the view. It follows every change of the mission
// through the edit layer and writes drags through it.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "change.h"
#include "mapscene.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QAction;
class QTimer;
class QToolButton;

namespace vessik::ui {

class MissionSession;
class MapView;

class MapWindow : public QWidget {
    Q_OBJECT
public:
    // Row of the region selector that shows the chosen regions overlaid.
    static constexpr int kOverlaid = 4;

    explicit MapWindow(MissionSession& link, QWidget* parent = nullptr);
    ~MapWindow() override;

    MapView* view() const { return view_; }
    MapScene* currentScene() const;
    int shownRegion() const { return shown_; }  // 0..3, or kOverlaid
    void showRegion(int row);
    // The regions drawn overlaid (bit r: region r), from the main window's
    // "Show objects in" boxes.
    void setOverlaidRegions(unsigned mask);
    // The flight group selected in the main window (0: none).
    void setSelectedFg(int fg);
    // The co-ordinate text of a scene position, as the grids show it.
    static QString positionText(QPointF scenePos);
    // The size it opens at when no place is kept.
    static QSize defaultSize() { return {680, 600}; }
    // Puts the window where it was last (size and place kept between runs);
    // false when no place is kept.
    bool restorePlace();
    void savePlace();

    // Whether the window is docked in the main window (the "Dock in main
    // window" item shows it); set by the main window, which does the docking.
    void setDocked(bool on);

signals:
    void picked(const vessik::ui::MapPick& pick);
    // Ctrl+click on a marker, a rubber band drawn (see MapView).
    void toggled(int fg);
    void bandSelected(const std::vector<int>& groups, bool adding);
    // The user asked to dock the window in the main window, or to float it.
    void dockRequested(bool docked);
    void cursorText(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void documentChanged(const ChangeSummary& what, const QObject* origin);
    void documentReset();
    void dropped(const MapPick& pick, QPointF at);
    void refreshRegionNames();
    // Brings the shown scene up to date with the mission.
    void bringUp();

    MissionSession& link_;
    MapView* view_ = nullptr;
    QComboBox* region_ = nullptr;
    QCheckBox* unused_ = nullptr;
    QCheckBox* labels_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* key_ = nullptr;
    QAction* dock_ = nullptr;
    std::array<MapScene*, 5> scenes_{};
    // A scene that missed changes while it was not shown is rebuilt when it is.
    std::array<bool, 5> stale_{};
    int shown_ = 0;
    int selectedFg_ = 0;
    bool fitted_ = false;
    QTimer* placeSave_ = nullptr;
};

// Runs action when the widget is clicked (a picture that opens a window).
void onWidgetClicked(QWidget* widget, std::function<void()> action);

}  // namespace vessik::ui
