// What the map draws of a mission: a marker for every used start point and,
// for the selected flight group, its used order points joined order by order.
// A scene covers a set of regions (one region, or several overlaid).
//
// Scene co-ordinates are the displayed units (the stored value / 160, as the
// co-ordinate texts show them), X to the right and Y up: scene y = -Y.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace vessik {
class MissionDocument;
}

namespace vessik::ui {

// Which point a marker stands for.
struct MapPick {
    enum class Kind { Start, Order };
    Kind kind = Kind::Start;
    int fg = 0;
    int slot = 0;   // order slot 1..16 (orders only)
    int point = 0;  // start point 1..4, or order point 1..8
    bool operator==(const MapPick&) const = default;
};

inline constexpr double kStoredPerUnit = 160.0;
QPointF storedToScene(std::int16_t x, std::int16_t y);
// The stored X and Y nearest to a scene position, kept within 16 bits.
std::pair<std::int16_t, std::int16_t> sceneToStored(QPointF p);
// The half-width of the square every stored co-ordinate lies in.
inline constexpr double kSceneExtent = 32768.0 / kStoredPerUnit;
// The co-ordinate text of a scene position, as the grids show it.
QString positionText(QPointF scenePos);
// The outline of a marker of region 0..3 (circle, square, diamond, triangle).
QPainterPath regionShape(int region, qreal r);

class MapScene;

// A marker drawn at the same size whatever the zoom.
class MapMarker : public QGraphicsItem {
public:
    enum { Type = UserType + 71 };
    MapMarker(const MapPick& pick, int region, bool used, int iff, const QString& label, qreal labelWidth);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    const MapPick& pick() const { return pick_; }
    int region() const { return region_; }
    bool used() const { return used_; }
    const QString& label() const { return label_; }
    // Whether the label is drawn: the selected group's and the one under the
    // mouse always, the others while labels are on and where there is room.
    bool labelShown() const;
    void setLabelFits(bool fits) { labelFits_ = fits; }
    qreal labelWidth() const { return labelWidth_; }

private:
    bool selected() const;
    qreal radius() const;

    MapPick pick_;
    int region_;
    bool used_;
    int iff_;
    QString label_;
    qreal labelWidth_;
    bool labelFits_ = true;
};

class MapScene : public QGraphicsScene {
    Q_OBJECT
public:
    // regionMask: bit r set draws region r (0..3).
    MapScene(const MissionDocument& doc, unsigned regionMask, QObject* parent = nullptr);

    // These two take effect with the next rebuild().
    unsigned regionMask() const { return mask_; }
    void setRegionMask(unsigned mask);
    bool showUnused() const { return showUnused_; }
    void setShowUnused(bool on);
    int selectedFg() const { return selectedFg_; }
    void setSelectedFg(int fg);
    // The "Labels" toggle: off, only the selected group and the marker under
    // the mouse are labelled.
    bool labelsVisible() const { return labels_; }
    void setLabelsVisible(bool on);
    // Decides which labels are drawn at zoom (pixels per unit): none drawn
    // over another, the selected group's first. Panning keeps them as they are.
    void placeLabels(qreal zoom);
    const MapPick& hovered() const { return hovered_; }
    void setHovered(const MapPick& pick);
    // The dashed line from the selected group's start point to its first
    // order point (null when there is none).
    QGraphicsPathItem* startLink() const { return startLink_; }

    // Everything again from the document (after open, add, delete).
    void rebuild();
    // Only what flight group fg draws (after an edit of its record).
    void rebuildFg(int fg);

    MapMarker* find(const MapPick& pick) const;
    // The markers of a flight group in this scene: its start points, and its
    // order points while it is the selected one.
    std::vector<MapMarker*> markersOf(int fg) const;
    // The order paths of the selected flight group.
    const std::vector<QGraphicsPathItem*>& orderPaths() const { return paths_; }
    // The bounds of everything drawn (a small square round 0 when nothing is).
    QRectF contentRect() const;

    static QColor iffColour(int iff);

private:
    void buildStarts(int fg);
    void buildOrders();
    void dropOrders();
    void updateFg(int fg);

    const MissionDocument& doc_;
    unsigned mask_;
    bool showUnused_ = false;
    bool labels_ = true;
    int selectedFg_ = 0;
    // Start markers by flight group (index fg - 1).
    std::vector<std::vector<MapMarker*>> starts_;
    // The selected group's order points and paths. Only one group's paths
    // are ever in the scene: paths that span the map make the item index slow.
    std::vector<MapMarker*> orderMarkers_;
    std::vector<QGraphicsPathItem*> paths_;
    QGraphicsPathItem* startLink_ = nullptr;
    qreal zoom_ = 1.0;
    MapPick hovered_;
};

}  // namespace vessik::ui
