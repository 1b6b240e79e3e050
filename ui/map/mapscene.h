// What the map draws of a mission: a marker for every used start point and,
// for the selected flight group, its used order points joined order by order.
// A scene covers a set of regions (one region, or several overlaid).
//
// Scene co-ordinates are the displayed units (the stored value / 160, as the
// co-ordinate texts show them), X to the right and Y up: scene y = -Y.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QRegion>
#include <QTransform>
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

// One point drawn on the map, at the same size whatever the zoom. Markers are
// plain data drawn by the scene's two marker layers, not items of their own:
// tens of thousands of items that ignore the view's scale are walked one by
// one on every paint and every lookup of the scene's index.
class MapMarker {
public:
    const MapPick& pick() const { return pick_; }
    QPointF pos() const { return pos_; }
    int region() const { return region_; }
    bool used() const { return used_; }
    // "12 Name", "12 Name (2)" for start point 2, "Order 1 point 3".
    const QString& label() const;
    qreal labelWidth() const;
    // Whether the label is drawn: the selected group's and the one under the
    // mouse always, the others while labels are on and where there is room.
    bool labelShown() const;

private:
    friend class MapScene;
    const MapScene* scene_ = nullptr;
    MapPick pick_;
    QPointF pos_;
    std::uint8_t region_ = 0;
    std::uint8_t iff_ = 0;
    bool used_ = false;
    bool present_ = false;  // a start slot the scene draws
    mutable float labelWidth_ = -1;  // measured when first needed
    mutable QString label_;          // made when first needed
};

class MapScene : public QGraphicsScene {
    Q_OBJECT
public:
    // regionMask: bit r set draws region r (0..3).
    MapScene(const MissionDocument& doc, unsigned regionMask, QObject* parent = nullptr);
    ~MapScene() override;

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
    // The zoom (pixels per unit) changed: which labels are drawn is decided
    // again before the next paint, none over another, the selected group's
    // first. Panning keeps them as they are.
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
    // The marker drawn on top at scene position p, within reach of the mouse
    // at zoom (pixels per unit).
    MapMarker* markerAt(QPointF p, qreal zoom) const;
    // Moves a drawn marker (a drag); the document is not changed.
    void moveMarker(const MapPick& pick, QPointF to);
    // The markers of a flight group in this scene: its start points, and its
    // order points while it is the selected one.
    std::vector<MapMarker*> markersOf(int fg) const;
    // Every marker drawn, start points by group and point, then the order points.
    std::vector<const MapMarker*> markers() const;
    // The order paths of the selected flight group.
    const std::vector<QGraphicsPathItem*>& orderPaths() const { return paths_; }
    // The selected group's links: a line to each group it waits for, brings
    // in (arrival triggers, mothership) and targets by its orders.
    enum class Link { WaitsFor, BringsIn, OrderTarget };
    struct LinkLine {
        Link kind;
        int fg;
        QGraphicsPathItem* item;
    };
    const std::vector<LinkLine>& links() const { return links_; }
    // The bounds of everything drawn (a small square round 0 when nothing is).
    QRectF contentRect() const;
    // The smallest rectangle around every marker's point, in scene units;
    // false when there is no marker.
    bool markerBounds(QRectF& bounds) const;

    static QColor iffColour(int iff);
    static QColor linkColour(Link kind);

private:
    friend class MapMarker;
    friend class MarkerLayer;
    MapMarker& startSlot(int fg, int n) const;
    static int slotOf(const MapMarker& m);
    // The dot of start slot slot, or -1.
    int dotOf(int slot) const;
    void readStarts(int fg);
    // The dots of group fg again from its start slots.
    void syncDots(int fg);
    void buildOrders();
    void dropOrders();
    void buildLinks();
    bool isTop(const MapMarker& m) const;
    // Where a marker draws (mark and label), in scene units at the current zoom.
    QRectF extent(const MapMarker& m) const;
    void ensureLabels() const;
    void paintLayer(QPainter* painter, const QRectF& exposed, bool top) const;
    // Where a start marker's mark lies in the view under transform t (pixels).
    QRect markBox(const MapMarker& m, const QTransform& t) const;
    // The picture of the marks is drawn again where m's mark is.
    void marksMoved(const MapMarker& m);
    void renderMarks(QPainter& p, const QRect& area, qreal dpr) const;

    const MissionDocument& doc_;
    unsigned mask_;
    bool showUnused_ = false;
    bool labels_ = true;
    int selectedFg_ = 0;
    // Four start slots per flight group (index (fg - 1) * 4 + point - 1), in
    // the order they are drawn; only those present are on the map.
    mutable std::vector<MapMarker> starts_;
    // The selected group's order points and paths. Only one group's paths
    // are ever in the scene: paths that span the map make the item index slow.
    mutable std::vector<MapMarker> orders_;
    std::vector<QGraphicsPathItem*> paths_;
    QGraphicsPathItem* startLink_ = nullptr;
    std::vector<LinkLine> links_;
    // The other groups' start points (z 1), and the selected group's order
    // points under its start points (z 2) above the paths (z 0.5).
    QGraphicsItem* baseLayer_ = nullptr;
    QGraphicsItem* topLayer_ = nullptr;
    qreal zoom_ = 1.0;
    mutable bool labelsPlaced_ = false;
    // The start markers drawn, in the order drawn, with what the passes over
    // all of them read: tens of thousands of whole markers do not stay in the
    // processor's cache, these do.
    struct Dot {
        double x, y;
        int slot;  // in starts_
        std::uint8_t region, iff;
        bool used;
        bool fits;  // the label has room
    };
    mutable std::vector<Dot> dots_;
    // The dots whose labels have room, the selected group's aside.
    mutable std::vector<int> fitting_;
    // Every start mark drawn as the view last showed them, and what must be
    // drawn again in it.
    struct Marks {
        QImage image;
        QTransform transform;
        QSize size;
        qreal dpr = 0;
        QRegion dirty;
        bool valid = false;
    };
    mutable Marks marks_;
    MapPick hovered_;
};

}  // namespace vessik::ui
