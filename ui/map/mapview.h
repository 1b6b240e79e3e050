// The map's view: the grid with its scale, zoom and pan, and dragging of
// markers. It edits nothing itself; it reports picks and drops.
#pragma once

#include <QGraphicsView>
#include <QPointF>
#include <optional>
#include <vector>

class QRubberBand;

#include "mapscene.h"

namespace vessik::ui {

class MapView : public QGraphicsView {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);

    MapScene* mapScene() const { return static_cast<MapScene*>(scene()); }
    // Pixels per displayed unit.
    qreal zoom() const { return transform().m11(); }
    // Zooms by factor around the view's centre (keys) or the given viewport point (wheel).
    void zoomBy(qreal factor, std::optional<QPoint> around = std::nullopt);
    void fitAll();
    // Centres on fg's first marker unless one of its markers is in sight.
    void reveal(int fg);
    // The spacing of the fine grid lines at the current zoom (displayed units);
    // the coarse lines are ten times as far apart. Shift snaps to the fine grid.
    qreal minorStep() const;
    bool dragging() const { return drag_.has_value(); }
    // The labels follow the zoom; call after a new scene is set.
    void zoomChanged();
    // The co-ordinates shown beside the point being dragged ("" when none is).
    QString dragText() const;
    // The lines of the key in the corner, as drawn.
    static QStringList keyLines(qreal minorStep);
    // The key can be hidden; fitting leaves room for it only while it is shown.
    bool keyShown() const { return keyShown_; }
    void setKeyShown(bool on);
    // Where the key is drawn in the viewport (empty while hidden), and the
    // strip of allegiance colours along the top.
    QRect keyRect() const;
    QRect coloursRect() const;

signals:
    // A marker was pressed (before any drag starts).
    void picked(const vessik::ui::MapPick& pick);
    // A marker was Ctrl+clicked: its group joins the selection or leaves it.
    void toggled(int fg);
    // A rubber band was drawn: the groups with a marker inside it; adding
    // (Ctrl or Shift held) keeps the groups selected before.
    void bandSelected(const std::vector<int>& groups, bool adding);
    // A drag ended at a new place (scene co-ordinates).
    void dropped(const vessik::ui::MapPick& pick, QPointF at);
    void cursorMoved(QPointF scenePos);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void cancelDrag();

    struct Drag {
        MapPick pick;
        QPointF start;   // the marker's place before the drag
        QPointF offset;  // from the mouse to the marker
        bool moved = false;
    };
    std::optional<Drag> drag_;
    std::optional<QPoint> panFrom_;
    QRect dragTextRect_;  // where the drag's co-ordinates were last drawn
    bool spaceHeld_ = false;
    bool keyShown_ = true;
    std::optional<QPoint> bandFrom_;  // where a rubber band was started
    QRubberBand* band_ = nullptr;
};

}  // namespace vessik::ui
