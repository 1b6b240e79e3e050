/*
 * Draws a mission's flight groups on a map: their start points, the selected group's order points
 * and paths, its links to other groups, and labels that give way to one another. rebuild() reads
 * the document into starts_, which has a slot for every group and point, into dots_, a compact
 * list of the start points present, sorted by slot, and into orders_ for the selected group. Paths
 * and links are graphics items of their own, while marks and labels are painted by two layer items
 * that call paintLayer(). That call first has ensureLabels() choose the labels if the last choice
 * is stale, then draws start marks from a cached picture of the view. Code that changes a start
 * point has to keep starts_, dots_ and that picture in step.
 */
#include "mapscene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QPainter>
#include <QPen>
#include <QPaintDevice>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "coordinate.h"
#include "flow.h"
#include "layout.h"
#include "session/qtext.h"
#include "mission.h"
#include "references.h"

namespace vessik::ui {

namespace {

constexpr qreal kRadius = 4.5;
constexpr qreal kSelectedRadius = 7.0;
constexpr qreal kLabelGap = 4.0;
// 7 * 1.3 + 2 + 4 = 15.1 pixels right of the centre, so a label also clears the ring of a selected
// mark, which reaches 12.75.
constexpr qreal kLabelX = kSelectedRadius * 1.3 + 2 + kLabelGap;
constexpr int kOrdersPerRegion = 4;

// A drawn mark: the picture and how far it reaches from its centre, in pixels.
struct Glyph {
    QPixmap picture;
    int half = 0;
};

// What every marker draws with, made once. It goes with the application:
// fonts and pictures must not outlive it.
struct Look {
    QFont font;
    QFontMetricsF metrics;
    // Node-based: a picture stays where it is while others are added.
    std::unordered_map<quint64, Glyph> glyphs;
    qreal minDigit = 0;  // the narrowest digit's advance
    explicit Look(const QFont& f) : font(f), metrics(f) {
        minDigit = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char d = '1'; d <= '9'; ++d) minDigit = std::min(minDigit, metrics.horizontalAdvance(QLatin1Char(d)));
    }
};

// Made at the first call, so the application object must exist by then. The pointer is cleared
// when the application goes, and references handed out earlier end with it.
Look& look() {
    static Look* shared = nullptr;
    if (!shared) {
        QFont f = QGuiApplication::font();
        // A 10 point application font gives labels of 8.5 points.
        f.setPointSizeF(f.pointSizeF() * 0.85);
        shared = new Look(f);
        QObject::connect(qApp, &QObject::destroyed, [] {
            delete shared;
            shared = nullptr;
        });
    }
    return *shared;
}

const QFont& labelFont() { return look().font; }
const QFontMetricsF& labelMetrics() { return look().metrics; }

// Takes a field given relative to a start point and moves it to where point n keeps it in the
// group's record; n is passed on as it is, counted from 1.
WordField startWord(int n, WordField f) { return f + fgrec::startPointBase(static_cast<std::size_t>(n)); }

// As startWord(), but with two steps: to the order's slot in the record, then to the point within
// that order.
WordField orderWord(int slot, int p, WordField f) {
    return f + (fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(p)));
}

}  // namespace

// The marker's outline: one shape per region, so overlaid regions stay apart.
QPainterPath regionShape(int region, qreal r) {
    QPainterPath path;
    switch (region) {
    case 1:
        path.addRect(-r, -r, 2 * r, 2 * r);
        break;
    case 2:
        // The diamond and the triangle reach 1.3 r from the centre, past the nominal radius;
        // glyphHalf() has to leave room for that.
        path.moveTo(0, -r * 1.3);
        path.lineTo(r * 1.3, 0);
        path.lineTo(0, r * 1.3);
        path.lineTo(-r * 1.3, 0);
        path.closeSubpath();
        break;
    case 3:
        path.moveTo(0, -r * 1.3);
        path.lineTo(r * 1.2, r);
        path.lineTo(-r * 1.2, r);
        path.closeSubpath();
        break;
    // Region 0 comes here, as does a number outside 1 to 3.
    default:
        path.addEllipse(QPointF(0, 0), r, r);
    }
    return path;
}

// The position goes through its stored form and back to text, so what is shown is the rounded and
// clamped value a save could hold, not the raw place of the mouse.
QString positionText(QPointF scenePos) {
    const auto [x, y] = sceneToStored(scenePos);
    const char sep = localeDecimalSeparator();
    return QStringLiteral("X %1  Y %2").arg(fromBytes(coordinateToText(x, sep)), fromBytes(coordinateToText(y, sep)));
}

// Stored y grows upwards and scene y downwards, hence the minus sign here and again in
// sceneToStored().
QPointF storedToScene(std::int16_t x, std::int16_t y) { return {x / kStoredPerUnit, -y / kStoredPerUnit}; }

// Rounds to the nearest stored step and clamps before the cast: a scaled value of 40000 becomes
// 32767, where the bare cast would wrap round to a negative number.
std::pair<std::int16_t, std::int16_t> sceneToStored(QPointF p) {
    auto stored = [](double v) {
        return static_cast<std::int16_t>(std::clamp(std::lround(v * kStoredPerUnit), -32768L, 32767L));
    };
    return {stored(p.x()), stored(-p.y())};
}

// --------------------------------------------------------------------- marker

namespace {

// Half the side of the square a mark is drawn on, which must hold the whole mark. The ring of a
// selected start point reaches 7 + 5 and half its 1.5 pen, 12.75 pixels, so 14 is enough. Order
// marks have one size, selected or not.
int glyphHalf(bool order, bool sel) { return order ? 6 : sel ? 14 : 8; }

// The drawn mark of a marker, one picture per look: a thousand markers in
// sight then cost a thousand picture copies, not a thousand antialiased paths.
const Glyph& glyph(bool order, int region, int iff, bool used, bool sel, qreal dpr) {
    std::unordered_map<quint64, Glyph>& cache = look().glyphs;
    // Each part of the look has bits of its own, so different looks do not meet in one picture.
    // The pixel ratio goes in as hundredths: 1.5 is kept as 150. A new trait that changes the
    // drawing needs bits here too.
    const quint64 key = (static_cast<quint64>(order) << 40) | (static_cast<quint64>(region & 0xff) << 32) |
                        (static_cast<quint64>(iff & 0xff) << 24) | (static_cast<quint64>(used) << 17) |
                        (static_cast<quint64>(sel) << 16) | static_cast<quint64>(std::lround(dpr * 100) & 0xffff);
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    const qreal r = sel && !order ? kSelectedRadius : kRadius;
    const int half = glyphHalf(order, sel);
    // Sized in device pixels and rounded up so that no edge is cut off: half 8 at a ratio of 1.3
    // makes 20.8, so 21. Once the ratio is set, the painter below works in logical pixels.
    QPixmap pm(static_cast<int>(std::ceil(2 * half * dpr)), static_cast<int>(std::ceil(2 * half * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(half, half);
    const QColor colour = MapScene::iffColour(iff);
    if (sel && !order) {
        p.setPen(QPen(QColor(20, 20, 20), 1.5));
        p.setBrush(QColor(255, 240, 120, 200));
        p.drawEllipse(QPointF(0, 0), r + 5, r + 5);
    }
    // Unused points differ by kind: an order point is filled white, a start point is an empty
    // outline in its allegiance's colour.
    if (order) {
        p.setPen(QPen(QColor(20, 20, 20), 1.2));
        p.setBrush(used ? colour : QColor(255, 255, 255));
        p.drawRect(QRectF(-r + 1, -r + 1, 2 * r - 2, 2 * r - 2));
    } else {
        p.setPen(used ? QPen(QColor(20, 20, 20), 1.2) : QPen(colour, 2.0));
        p.setBrush(used ? QBrush(colour) : QBrush(Qt::NoBrush));
        p.drawPath(regionShape(region, r));
    }
    // The painter has to let go of the picture before it is copied into the cache.
    p.end();
    return cache.emplace(key, Glyph{pm, half}).first->second;
}

// How far from its centre a marker answers the mouse, in pixels.
qreal reach(const MapMarker& m, bool sel) {
    // Three pixels of tolerance around the mark: 10 for a selected start point, 7.5 for other
    // markers. markerAt() compares this with distances already scaled by the zoom.
    return (m.pick().kind == MapPick::Kind::Start && sel ? kSelectedRadius : kRadius) + 3;
}

}  // namespace

// The text is made when first asked for and then kept. readStarts() and buildOrders() start from
// fresh markers, and that is what drops a text whose group has been renamed.
const QString& MapMarker::label() const {
    if (label_.isNull() && scene_) {
        const MissionDocument& doc = scene_->doc_;
        if (pick_.kind == MapPick::Kind::Order) {
            // Orders are numbered within their region: slot 6 gives (6 - 1) % 4 + 1, so it reads
            // as order 2.
            label_ = QStringLiteral("Order %1 point %2").arg((pick_.slot - 1) % kOrdersPerRegion + 1).arg(pick_.point);
        } else {
            // Both parts go into one arg() call, which fills them in a single pass; with chained
            // calls a name containing %1 or %2 would itself be filled in. Only points after the
            // first carry their number, as in "12 Name (2)".
            label_ = QStringLiteral("%1 %2").arg(QString::number(pick_.fg), fromBytes(doc.displayName(pick_.fg)));
            if (pick_.point != 1) label_ = QStringLiteral("%1 (%2)").arg(label_, QString::number(pick_.point));
        }
    }
    return label_;
}

qreal MapMarker::labelWidth() const {
    // A negative width means not measured yet. Measuring text is slow enough that ensureLabels()
    // puts it off as long as it can.
    if (labelWidth_ < 0) labelWidth_ = static_cast<float>(labelMetrics().horizontalAdvance(label()));
    return labelWidth_;
}

// Gives the same answer as paintLayer() for a marker on the map: the selected group's and the
// hovered label show in any case, another start point's only when labels are on and it found room.
// A change to the rule in one place must be made in the other.
bool MapMarker::labelShown() const {
    const MapScene* s = scene_;
    if (!s || s->selectedFg_ == pick_.fg || s->hovered_ == pick_) return true;
    if (!s->labels_ || pick_.kind != MapPick::Kind::Start) return false;
    s->ensureLabels();
    const int d = s->dotOf(MapScene::slotOf(*this));
    return d >= 0 && s->dots_[static_cast<std::size_t>(d)].fits;
}

// ---------------------------------------------------------------------- layer

// Draws the scene's markers of one layer; the markers themselves are data.
class MarkerLayer : public QGraphicsItem {
public:
    MarkerLayer(const MapScene& scene, bool top) : scene_(scene), top_(top) {
        // Only the part of the view that changed is drawn again.
        setFlag(ItemUsesExtendedStyleOption);
        // Links at 0.4 and order paths at 0.5 lie below both layers, so no line crosses over a
        // mark.
        setZValue(top ? 2 : 1);
    }
    QRectF boundingRect() const override {
        // Marks and labels keep their size in pixels: at the smallest zoom
        // they reach far beyond the square the points lie in.
        const qreal e = kSceneExtent + 1200;
        return {-e, -e, 2 * e, 2 * e};
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        scene_.paintLayer(painter, option->exposedRect, top_);
    }

private:
    const MapScene& scene_;
    bool top_;
};

// ---------------------------------------------------------------------- scene

MapScene::MapScene(const MissionDocument& doc, unsigned regionMask, QObject* parent)
    : QGraphicsScene(parent), doc_(doc), mask_(regionMask) {
    // Every stored co-ordinate fits in this square; a fixed rectangle spares
    // the scene from growing it as items come and go.
    const qreal e = kSceneExtent + 5;
    setSceneRect(-e, -e, 2 * e, 2 * e);
    // A handful of items: an index would only cost upkeep.
    setItemIndexMethod(NoIndex);
    baseLayer_ = new MarkerLayer(*this, false);
    topLayer_ = new MarkerLayer(*this, true);
    // From here the scene owns the layers and deletes them.
    addItem(baseLayer_);
    addItem(topLayer_);
}

// QGraphicsScene deletes the items still in it, so layers, paths and links need no clean-up here.
MapScene::~MapScene() = default;

QColor MapScene::iffColour(int iff) {
    static const QColor colours[] = {QColor(46, 160, 67),  QColor(120, 130, 145), QColor(31, 119, 214),
                                     QColor(230, 184, 0),  QColor(214, 39, 40),   QColor(148, 103, 189)};
    // An allegiance the lists do not name: dark, so it stands out on the pale background.
    return iff >= 0 && iff < 6 ? colours[iff] : QColor(45, 40, 35);
}

// Groups and points both count from 1: group 3, point 2 is at 2 * kStartPoints + 1. Nothing is
// checked here, so callers first make sure that fg * kStartPoints does not exceed the size of
// starts_.
MapMarker& MapScene::startSlot(int fg, int n) const {
    return starts_[static_cast<std::size_t>(fg - 1) * fgrec::kStartPoints + static_cast<std::size_t>(n - 1)];
}

// The reverse of startSlot(), meant for start points alone: an order marker's point counts along
// its order and would give the slot of some unrelated start point.
int MapScene::slotOf(const MapMarker& m) {
    return (m.pick_.fg - 1) * static_cast<int>(fgrec::kStartPoints) + m.pick_.point - 1;
}

// A binary search, which relies on dots_ being sorted by slot. Gives the index in dots_, or -1
// when the slot has no marker on the map.
int MapScene::dotOf(int slot) const {
    const auto it = std::lower_bound(dots_.begin(), dots_.end(), slot, [](const Dot& d, int s) { return d.slot < s; });
    return it != dots_.end() && it->slot == slot ? static_cast<int>(it - dots_.begin()) : -1;
}

// Replaces one group's run of dots with what starts_ now holds, in the same place, so the list
// stays sorted. Run it after readStarts(). Later dots may shift, which makes the indices in
// fitting_ stale, so the caller must clear labelsPlaced_ as well.
void MapScene::syncDots(int fg) {
    const int first = (fg - 1) * static_cast<int>(fgrec::kStartPoints);
    const int last = first + static_cast<int>(fgrec::kStartPoints);
    auto bySlot = [](const Dot& d, int s) { return d.slot < s; };
    const auto from = std::lower_bound(dots_.begin(), dots_.end(), first, bySlot);
    const auto to = std::lower_bound(from, dots_.end(), last, bySlot);
    std::vector<Dot> now;
    for (int slot = first; slot < last; ++slot) {
        const MapMarker& m = starts_[static_cast<std::size_t>(slot)];
        if (m.present_) now.push_back({m.pos_.x(), m.pos_.y(), slot, m.region_, m.iff_, m.used_, false});
    }
    const auto at = dots_.erase(from, to);
    dots_.insert(at, now.begin(), now.end());
}

// Order markers count as top too, since they carry the selected group's number.
bool MapScene::isTop(const MapMarker& m) const { return m.pick_.fg == selectedFg_; }

// The marker's room in scene units, for update(). Marks and labels have fixed pixel sizes, so
// these are divided by the zoom: 16 pixels at zoom 4 cover 4 units. zoom_ has to match the view,
// or too small an area is redrawn and traces stay behind.
QRectF MapScene::extent(const MapMarker& m) const {
    const bool sel = isTop(m);
    const qreal half = glyphHalf(m.pick_.kind == MapPick::Kind::Order, sel) + 1;
    const qreal h = std::max(half, labelMetrics().height() / 2 + 1);
    // The label's room whether it is drawn or not: the mouse may show it.
    const qreal right = std::max(half, kLabelX + m.labelWidth() + 2);
    return {m.pos_.x() - half / zoom_, m.pos_.y() - h / zoom_, (half + right) / zoom_, 2 * h / zoom_};
}

void MapScene::setHovered(const MapPick& pick) {
    if (pick == hovered_) return;
    // Looked up before hovered_ changes, so that the place the mouse has left is redrawn and loses
    // its label. Either pick may name no marker; find() then gives null.
    const MapMarker* old = find(hovered_);
    hovered_ = pick;
    if (old) update(extent(*old));
    if (const MapMarker* now = find(pick)) update(extent(*now));
}

// Only marks the choice of labels as stale; the work waits for ensureLabels() at the next paint.
// Labels keep their pixel size while the markers spread or close up, so every change of zoom calls
// for a new choice.
void MapScene::placeLabels(qreal zoom) {
    if (zoom == zoom_ && labelsPlaced_) return;
    zoom_ = zoom;
    labelsPlaced_ = false;
    update();
}

// Chooses labels greedily. The selected group's and its orders' take their room first, then the
// dots are tried in slot order, so where two labels collide the lower group number wins. The
// result is kept twice, as Dot::fits and as indices in fitting_, until labelsPlaced_ is cleared.
void MapScene::ensureLabels() const {
    if (labelsPlaced_) return;
    labelsPlaced_ = true;
    fitting_.clear();
    const qreal z = zoom_;
    const qreal h = labelMetrics().height();
    // Labels in view pixels, kept in a grid of cells so that each is tried
    // against its neighbours only. The grid spans the markers at this zoom,
    // in at most 1024 cells a side; a label past its edge counts in the edge cell.
    QRectF bounds;
    if (!markerBounds(bounds)) return;
    qreal x0 = bounds.left() * z, y0 = bounds.top() * z, x1 = bounds.right() * z, y1 = bounds.bottom() * z;
    // Labels start kLabelX right of their marker and are centred on its height, so the grid is
    // shifted and padded to match; 200 pixels are allowed for the text of the rightmost ones.
    x0 += kLabelX;
    y0 -= h / 2;
    x1 += kLabelX + 200;
    y1 += h / 2;
    // Cells are 32 pixels wide until the span passes 32768 pixels, then grow with it: 65536 pixels
    // give cells of 64. This keeps the memory for the grid bounded at high zoom.
    const qreal cell = std::max<qreal>(32, std::max(x1 - x0, y1 - y0) / 1024);
    const int nx = static_cast<int>((x1 - x0) / cell) + 1, ny = static_cast<int>((y1 - y0) / cell) + 1;
    // Each cell holds the index of its newest node, or -1 when empty, and the nodes lead on to
    // older ones. Indices are used because the vectors move their contents as they grow.
    std::vector<int> head(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), -1);
    struct Node {
        int rect;
        int next;
    };
    std::vector<Node> nodes;
    std::vector<QRectF> placed;
    // free() and take() both go through this, so two overlapping labels are sure to share a cell,
    // even when they lie outside the grid and are clamped to its edge.
    auto cellRange = [&](const QRectF& r, int& cx0, int& cx1, int& cy0, int& cy1) {
        auto clampTo = [](qreal v, int n) { return std::clamp(static_cast<int>(std::floor(v)), 0, n - 1); };
        cx0 = clampTo((r.left() - x0) / cell, nx);
        cx1 = clampTo((r.right() - x0) / cell, nx);
        cy0 = clampTo((r.top() - y0) / cell, ny);
        cy1 = clampTo((r.bottom() - y0) / cell, ny);
    };
    auto free = [&](const QRectF& r) {
        int cx0, cx1, cy0, cy1;
        cellRange(r, cx0, cx1, cy0, cy1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                for (int n = head[static_cast<std::size_t>(cy) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(cx)];
                     n >= 0; n = nodes[static_cast<std::size_t>(n)].next) {
                    const QRectF& o = placed[static_cast<std::size_t>(nodes[static_cast<std::size_t>(n)].rect)];
                    // Strict comparisons: labels that merely touch do not count as overlapping.
                    if (o.left() < r.right() && r.left() < o.right() && o.top() < r.bottom() && r.top() < o.bottom())
                        return false;
                }
        return true;
    };
    auto take = [&](const QRectF& r) {
        const int index = static_cast<int>(placed.size());
        placed.push_back(r);
        // A label is entered in every cell it covers, with one node per cell, all pointing to the
        // same rectangle.
        int cx0, cx1, cy0, cy1;
        cellRange(r, cx0, cx1, cy0, cy1);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) {
                int& first = head[static_cast<std::size_t>(cy) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(cx)];
                nodes.push_back({index, first});
                first = static_cast<int>(nodes.size()) - 1;
            }
    };
    // A label is at least as wide as its group's number: most labels in a
    // crowd are turned down on that alone, without measuring their text.
    const qreal digit = look().minDigit * 0.9;
    // always: a label placed whatever it covers; otherwise the start slot's
    // marker is read only once its number has room.
    auto place = [&](QPointF p, int fg, int slot, const MapMarker* always) {
        // The same offset as in paintLayer(), so the room tested here is the room the text will
        // take there.
        const qreal x = p.x() * z + kLabelX, top = p.y() * z - h / 2;
        if (!always) {
            // Group 120 is tried with the width of three digits first.
            int digits = 1;
            for (int v = fg; v >= 10; v /= 10) ++digits;
            if (!free(QRectF(x, top, digits * digit, h))) return false;
        }
        const MapMarker& m = always ? *always : starts_[static_cast<std::size_t>(slot)];
        const QRectF r(x, top, m.labelWidth(), h);
        if (!always && !free(r)) return false;
        // Room is taken even for a label placed without a test; that is what makes the later ones
        // give way to it.
        take(r);
        return true;
    };
    // The selected group's and its orders' labels first, whatever they cover.
    if (selectedFg_ >= 1 && static_cast<std::size_t>(selectedFg_) * fgrec::kStartPoints <= starts_.size())
        for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n)
            if (const MapMarker& m = startSlot(selectedFg_, n); m.present_) place(m.pos_, 0, 0, &m);
    for (const MapMarker& m : orders_) place(m.pos_, 0, 0, &m);
    const int perGroup = static_cast<int>(fgrec::kStartPoints);
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        Dot& d = dots_[i];
        const int fg = d.slot / perGroup + 1;
        d.fits = false;
        // These labels were placed above and are drawn by the top layer. Leaving fits false keeps
        // the base layer from drawing them a second time.
        if (fg == selectedFg_) continue;
        if (!place({d.x, d.y}, fg, d.slot, nullptr)) continue;
        d.fits = true;
        fitting_.push_back(static_cast<int>(i));
    }
}

namespace {

// Rounds a position in the view (well within a few million pixels) to a whole pixel.
inline int pixel(qreal v) { return static_cast<int>(v + 4194304.5) - 4194304; }

}  // namespace

// The box of the unselected mark, in view pixels. It has to round as renderMarks() does, since
// marksMoved() uses it to say which part of the cached picture to draw again.
QRect MapScene::markBox(const MapMarker& m, const QTransform& t) const {
    const int half = glyphHalf(m.pick_.kind == MapPick::Kind::Order, false);
    const QPointF c = t.map(m.pos_);
    return {pixel(c.x()) - half, pixel(c.y()) - half, 2 * half, 2 * half};
}

// Call it both before and after a start point changes: the first call has the old mark wiped, the
// second has the new one drawn. Order points are not in the cached picture, and a picture that is
// not valid will be redrawn whole anyway.
void MapScene::marksMoved(const MapMarker& m) {
    if (m.pick_.kind != MapPick::Kind::Start || !m.present_) return;
    if (marks_.valid) marks_.dirty += markBox(m, marks_.transform);
}

void MapScene::renderMarks(QPainter& p, const QRect& area, qreal dpr) const {
    const QTransform& t = marks_.transform;
    // Only scale and offset are taken from the transform, so the view must not be rotated or
    // sheared.
    const qreal sx = t.m11(), sy = t.m22(), dx = t.dx(), dy = t.dy();
    // The pictures of the start marks, looked up once a pass.
    std::array<const Glyph*, 4 * 256 * 2> pictures{};
    const int half = glyphHalf(false, false);
    // Widened by half a mark, so that one centred outside the area but reaching into it is drawn
    // too. The 1 makes up for QRect::right() and bottom(), which name the last pixel inside.
    const qreal left = area.left() - half, right = area.right() + 1 + half;
    const qreal top = area.top() - half, bottom = area.bottom() + 1 + half;
    for (const Dot& d : dots_) {
        const qreal x = d.x * sx + dx, y = d.y * sy + dy;
        if (x < left || x > right || y < top || y > bottom) continue;
        // One entry for each region, allegiance and use: region 2, allegiance 3, used, is (2 * 256
        // + 3) * 2 + 1 = 1031. This spares a hash lookup per dot.
        const Glyph*& g = pictures[(static_cast<std::size_t>(d.region & 3) * 256 + d.iff) * 2 + d.used];
        if (!g) g = &glyph(false, d.region, d.iff, d.used, false, dpr);
        p.drawPixmap(QPoint(pixel(x) - half, pixel(y) - half), g->picture);
    }
}

void MapScene::paintLayer(QPainter* painter, const QRectF& exposed, bool top) const {
    // Has to come first: fitting_ and the fits flags read below may be stale, or hold indices from
    // before dots_ changed.
    ensureLabels();
    // Marks and labels are drawn in pixels, whole pixels, whatever the zoom.
    const QTransform t = painter->worldTransform();
    // Rounded outwards and one pixel wider, since marks and labels are shifted to whole pixels.
    const QRect area = t.mapRect(exposed).toAlignedRect().adjusted(-1, -1, 1, 1);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QFontMetricsF& fm = labelMetrics();
    const qreal h = fm.height(), ascent = fm.ascent();
    struct Label {
        QPointF at;
        const MapMarker* marker;
        bool sel;
    };
    std::vector<Label> labels;
    auto label = [&](const MapMarker& m, bool sel) {
        const QPointF c = t.map(m.pos_);
        const qreal x = pixel(c.x()), y = pixel(c.y());
        if (y + h / 2 < area.top() || y - h / 2 > area.bottom() + 1 || x + kLabelX > area.right() + 1) return;
        // Tested last because asking for the width may mean measuring the text.
        if (x + kLabelX + m.labelWidth() < area.left()) return;
        // drawText() wants the baseline, which lies the font's ascent below the label's top.
        // Labels are only collected here and drawn once the marks are done.
        labels.push_back({QPointF(x + kLabelX, y - h / 2 + ascent), &m, sel});
    };
    // From here one unit is one pixel, so positions are mapped through t by hand. The transform is
    // put back at the end.
    painter->resetTransform();
    if (top) {
        // Orders first, so the selected start points lie over them; markerAt() tries them in the
        // opposite order, and the two have to agree.
        for (const MapMarker& m : orders_) {
            const Glyph& g = glyph(true, m.region_, m.iff_, m.used_, true, dpr);
            const QRect box = markBox(m, t);
            if (box.intersects(area)) painter->drawPixmap(box.topLeft(), g.picture);
            label(m, true);
        }
        if (selectedFg_ >= 1 && static_cast<std::size_t>(selectedFg_) * fgrec::kStartPoints <= starts_.size())
            for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n) {
                const MapMarker& m = startSlot(selectedFg_, n);
                if (!m.present_) continue;
                const Glyph& g = glyph(false, m.region_, m.iff_, m.used_, true, dpr);
                const QPointF c = t.map(m.pos_);
                // Uses the half of the picture itself, 14, as markBox() would give the smaller box
                // of an unselected mark.
                if (QRect(pixel(c.x()) - g.half, pixel(c.y()) - g.half, 2 * g.half, 2 * g.half).intersects(area))
                    painter->drawPixmap(QPoint(pixel(c.x()) - g.half, pixel(c.y()) - g.half), g.picture);
                label(m, true);
            }
    } else {
        // Every start mark, the selected group's too (its own marks cover
        // them), kept as one picture of the view: a select, a drag or a
        // label moved draws the picture, not tens of thousands of marks.
        QPaintDevice* device = painter->device();
        const QSize size = device ? QSize(device->width(), device->height()) : area.size();
        // Scrolling, zooming, resizing or a new pixel ratio makes the old picture useless, so it
        // is replaced. A new QImage holds undefined pixels; marking all of it dirty has the pass
        // below clear it before anything is drawn.
        if (!marks_.valid || marks_.transform != t || marks_.size != size || marks_.dpr != dpr) {
            marks_.image = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
            marks_.image.setDevicePixelRatio(dpr);
            marks_.transform = t;
            marks_.size = size;
            marks_.dpr = dpr;
            marks_.dirty = QRect(QPoint(0, 0), size);
            marks_.valid = true;
        }
        if (!marks_.dirty.isEmpty()) {
            QPainter p(&marks_.image);
            // Every rectangle costs a walk through all the dots, so beyond 8 of them a single pass
            // over their common bounds is made instead.
            const QRegion dirty = marks_.dirty.rectCount() > 8 ? QRegion(marks_.dirty.boundingRect()) : marks_.dirty;
            for (const QRect& r : dirty) {
                // Marks reaching over the edge must not touch the neighbouring part, where their
                // soft edges would be painted a second time and come out darker.
                p.setClipRect(r);
                // Source mode replaces pixels. Filling with transparent in the usual mode would
                // change nothing and leave the old marks standing.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(r, Qt::transparent);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                renderMarks(p, r, dpr);
            }
            marks_.dirty = QRegion();
        }
        const QRect part = area & QRect(QPoint(0, 0), size);
        // The target is in logical pixels but the source counts the image's own: at a ratio of 2,
        // a part at x 10 is read from x 20.
        if (!part.isEmpty())
            painter->drawImage(QRectF(part), marks_.image,
                               QRectF(part.x() * dpr, part.y() * dpr, part.width() * dpr, part.height() * dpr));
        if (labels_)
            for (const int i : fitting_) label(starts_[static_cast<std::size_t>(dots_[static_cast<std::size_t>(i)].slot)], false);
        // The label under the mouse, unless it is drawn anyway.
        if (const MapMarker* m = find(hovered_); m && !isTop(*m) && m->pick_.kind == MapPick::Kind::Start) {
            const int d = dotOf(slotOf(*m));
            // A label that found room has already been added by the loop above and would otherwise
            // be drawn twice.
            if (!(labels_ && d >= 0 && dots_[static_cast<std::size_t>(d)].fits)) label(*m, false);
        }
    }
    // The labels over the marks, so that no mark hides a name.
    if (!labels.empty()) {
        painter->setFont(labelFont());
        for (const Label& l : labels) {
            painter->setPen(l.sel ? QColor(0, 0, 0) : QColor(40, 40, 40));
            painter->drawText(l.at, l.marker->label());
        }
    }
    painter->setWorldTransform(t);
}

// Changes nothing on the map by itself: markers are filtered as they are read, so call rebuild()
// afterwards. Bit n stands for region n; a mask of 5 shows regions 0 and 2.
void MapScene::setRegionMask(unsigned mask) { mask_ = mask; }

// Takes effect when the markers are next read, so this too needs a rebuild().
void MapScene::setShowUnused(bool on) { showUnused_ = on; }

// A redraw is enough, since ensureLabels() chooses labels whether they are shown or not.
void MapScene::setLabelsVisible(bool on) {
    if (on == labels_) return;
    labels_ = on;
    update();
}

// Start points are not read again, and their cached picture stays valid because it holds the
// selected group's marks as well. A number that names no group leaves orders and links empty.
void MapScene::setSelectedFg(int fg) {
    if (fg == selectedFg_) return;
    selectedFg_ = fg;
    dropOrders();
    buildOrders();
    buildLinks();
    // The selected group's labels come first: the others give way again.
    labelsPlaced_ = false;
    update();
}

// Reads everything anew; needed when groups are added or removed, as rebuildFg() keeps the number
// of slots. Markers are replaced, so pointers from find(), markerAt() or markers() must not be
// kept across it. Links come after the start points because they are anchored to them.
void MapScene::rebuild() {
    marks_.valid = false;
    dropOrders();
    const int count = doc_.flightGroupCount();
    starts_.assign(static_cast<std::size_t>(std::max(count, 0)) * fgrec::kStartPoints, MapMarker{});
    if (!doc_.hasFlightGroup(selectedFg_)) selectedFg_ = 0;
    for (int fg = 1; fg <= count; ++fg) readStarts(fg);
    dots_.clear();
    // Walking the slots upwards leaves dots_ sorted, as dotOf() and syncDots() require.
    for (std::size_t slot = 0; slot < starts_.size(); ++slot)
        if (const MapMarker& m = starts_[slot]; m.present_)
            dots_.push_back({m.pos_.x(), m.pos_.y(), static_cast<int>(slot), m.region_, m.iff_, m.used_, false});
    buildOrders();
    buildLinks();
    labelsPlaced_ = false;
    update();
}

// The cheap path after an edit to one group. The order matters: the old marks are reported while
// starts_ still has them, then the group is read, its dots replaced and the new marks reported.
void MapScene::rebuildFg(int fg) {
    if (fg < 1 || static_cast<std::size_t>(fg) * fgrec::kStartPoints > starts_.size() || !doc_.hasFlightGroup(fg))
        return;
    for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n) marksMoved(startSlot(fg, n));
    readStarts(fg);
    syncDots(fg);
    for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n) marksMoved(startSlot(fg, n));
    // A group linked to the selected one may have moved, or named it or stopped naming it.
    const bool linked = std::any_of(links_.begin(), links_.end(), [fg](const LinkLine& l) { return l.fg == fg; }) ||
                        arrivalNames(doc_.record(fg), selectedFg_);
    if (fg == selectedFg_) {
        dropOrders();
        buildOrders();
    }
    if (fg == selectedFg_ || linked) buildLinks();
    // Its place or name may take or give room to other labels.
    labelsPlaced_ = false;
    update();
}

void MapScene::readStarts(int fg) {
    const int iff = doc_.byte(fg, fgrec::Iff);
    for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n) {
        MapMarker& m = startSlot(fg, n);
        // Starts from a blank marker, which also drops the kept label and its width. A slot that
        // is skipped below stays in starts_ with present_ false, so the indexing holds.
        m = MapMarker{};
        m.scene_ = this;
        m.pick_ = {MapPick::Kind::Start, fg, 0, n};
        const int region = doc_.byte(fg, fgrec::startPointRegion(static_cast<std::size_t>(n)));
        if (region > 3 || !(mask_ & (1u << region))) continue;
        m.used_ = doc_.word(fg, startWord(n, point::Enabled)) == 1;
        if (!m.used_ && !showUnused_) continue;
        m.present_ = true;
        m.region_ = static_cast<std::uint8_t>(region);
        m.iff_ = static_cast<std::uint8_t>(iff);
        m.pos_ = storedToScene(doc_.word(fg, startWord(n, point::X)), doc_.word(fg, startWord(n, point::Y)));
    }
}

void MapScene::buildLinks() {
    // Deleting a graphics item also takes it out of its scene.
    for (const LinkLine& l : links_) delete l.item;
    links_.clear();
    const int fg = selectedFg_;
    if (!doc_.hasFlightGroup(fg)) return;
    // A group is met at its first start point drawn.
    auto anchor = [this](int g, QPointF& at) {
        if (!doc_.hasFlightGroup(g) || static_cast<std::size_t>(g) * fgrec::kStartPoints > starts_.size()) return false;
        for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n)
            if (const MapMarker& m = startSlot(g, n); m.present_) {
                at = m.pos_;
                return true;
            }
        return false;
    };
    QPointF from;
    // Without a start point on the map the selected group has nowhere to draw from, so it gets no
    // links at all.
    if (!anchor(fg, from)) return;
    std::vector<std::pair<Link, int>> wanted;
    for (int g : arrivalWaitsFor(doc_.record(fg))) wanted.emplace_back(Link::WaitsFor, g);
    // Only the first groups can be named by a one-byte reference.
    if (fg - 1 <= kMaxReferencedIndex)
        for (int g = 1; g <= doc_.flightGroupCount(); ++g)
            if (g != fg && arrivalNames(doc_.record(g), fg)) wanted.emplace_back(Link::BringsIn, g);
    const std::span<const std::uint8_t> rec = doc_.record(fg);
    std::vector<int> targets;
    for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot) {
        const std::size_t base = fgrec::orderBase(slot);
        // An order of type 0 is passed over, whatever its target fields contain.
        if (rec[base + order::OrderType.offset] == 0) continue;
        for (int t = 1; t <= 4; ++t)
            if (rec[base + order::targetClass(t).offset] == vocab::kClassFlightGroup)
                targets.push_back(rec[base + order::targetIndex(t).offset] + 1);
    }
    // Several orders may target the same group; it gets one line.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    for (int g : targets) wanted.emplace_back(Link::OrderTarget, g);
    for (const auto& [kind, g] : wanted) {
        QPointF to;
        if (g == fg || !anchor(g, to)) continue;
        // From cause to effect: what it waits for to it, it to what it brings in and targets.
        QPainterPath line(kind == Link::WaitsFor ? to : from);
        line.lineTo(kind == Link::WaitsFor ? from : to);
        QPen pen(linkColour(kind), 1.6);
        // A cosmetic pen keeps its width in pixels at any zoom.
        pen.setCosmetic(true);
        if (kind == Link::OrderTarget) pen.setStyle(Qt::DotLine);
        auto* item = new QGraphicsPathItem(line);
        item->setPen(pen);
        item->setZValue(0.4);
        addItem(item);
        links_.push_back({kind, g, item});
    }
}

QColor MapScene::linkColour(Link kind) {
    switch (kind) {
    case Link::WaitsFor: return QColor(30, 90, 180);
    case Link::BringsIn: return QColor(200, 110, 0);
    case Link::OrderTarget: return QColor(150, 40, 40);
    }
    return QColor(0, 0, 0);
}

// Clears orders_ as well as the drawn lines, so pointers to order markers are void afterwards.
// startLink_ is set to null so that a second call does not delete it again.
void MapScene::dropOrders() {
    delete startLink_;
    startLink_ = nullptr;
    for (QGraphicsPathItem* p : paths_) delete p;
    paths_.clear();
    orders_.clear();
}

// Only adds to orders_ and paths_, so dropOrders() must have run before, or the points would be
// there twice.
void MapScene::buildOrders() {
    const int fg = selectedFg_;
    if (!doc_.hasFlightGroup(fg)) return;
    const int iff = doc_.byte(fg, fgrec::Iff);
    QPen pen(iffColour(iff).darker(130), 2.0);
    pen.setCosmetic(true);
    for (int slot = 1; slot <= static_cast<int>(fgrec::kOrderSlots); ++slot) {
        // Slots come four to a region: 1 to 4 belong to region 0, 5 to 8 to region 1.
        const int region = (slot - 1) / kOrdersPerRegion;
        if (!(mask_ & (1u << region))) continue;
        QPainterPath path;
        int joined = 0;
        for (int p = 1; p <= static_cast<int>(order::kPoints); ++p) {
            const bool used = doc_.word(fg, orderWord(slot, p, point::Enabled)) == 1;
            if (!used && !showUnused_) continue;
            const QPointF at =
                storedToScene(doc_.word(fg, orderWord(slot, p, point::X)), doc_.word(fg, orderWord(slot, p, point::Y)));
            if (used) {
                // The path runs through used points only and passes over unused ones, even where
                // those are shown as markers.
                if (joined++ == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            MapMarker m;
            m.scene_ = this;
            m.pick_ = {MapPick::Kind::Order, fg, slot, p};
            m.region_ = static_cast<std::uint8_t>(region);
            m.iff_ = static_cast<std::uint8_t>(iff);
            m.used_ = used;
            m.present_ = true;
            m.pos_ = at;
            orders_.push_back(std::move(m));
        }
        // A single used point makes no line.
        if (joined > 1) {
            auto* item = new QGraphicsPathItem(path);
            item->setPen(pen);
            item->setZValue(0.5);
            addItem(item);
            paths_.push_back(item);
        }
    }
    // Where the group's flight begins: its first start point, dashed to the
    // first used point of its first order in that region.
    if (doc_.word(fg, startWord(1, point::Enabled)) != 1) return;
    const int region = doc_.byte(fg, fgrec::startPointRegion(1));
    if (region > 3 || !(mask_ & (1u << region))) return;
    // For region 1 this tries slots 5 to 8. The first used point found ends the search, so at most
    // one dashed line is drawn.
    for (int slot = region * kOrdersPerRegion + 1; slot <= (region + 1) * kOrdersPerRegion; ++slot) {
        for (int p = 1; p <= static_cast<int>(order::kPoints); ++p) {
            if (doc_.word(fg, orderWord(slot, p, point::Enabled)) != 1) continue;
            QPainterPath link(storedToScene(doc_.word(fg, startWord(1, point::X)), doc_.word(fg, startWord(1, point::Y))));
            link.lineTo(storedToScene(doc_.word(fg, orderWord(slot, p, point::X)), doc_.word(fg, orderWord(slot, p, point::Y))));
            QPen dashed = pen;
            dashed.setStyle(Qt::DashLine);
            startLink_ = new QGraphicsPathItem(link);
            startLink_->setPen(dashed);
            startLink_->setZValue(0.5);
            addItem(startLink_);
            return;
        }
    }
}

// Gives null for a pick that is not on the map. The pointer leads into starts_ or orders_ and
// lasts only until those are rebuilt.
MapMarker* MapScene::find(const MapPick& pick) const {
    if (pick.kind == MapPick::Kind::Order) {
        for (MapMarker& m : orders_)
            if (m.pick_ == pick) return &m;
        return nullptr;
    }
    // These limits must hold before startSlot() is called, since it does not check its index.
    if (pick.fg < 1 || pick.point < 1 || pick.point > static_cast<int>(fgrec::kStartPoints) ||
        static_cast<std::size_t>(pick.fg) * fgrec::kStartPoints > starts_.size())
        return nullptr;
    MapMarker& m = startSlot(pick.fg, pick.point);
    return m.present_ && m.pick_ == pick ? &m : nullptr;
}

MapMarker* MapScene::markerAt(QPointF p, qreal zoom) const {
    const qreal z2 = zoom * zoom;
    auto hit = [&](const MapMarker& m, bool sel) {
        const QPointF d = m.pos_ - p;
        const qreal r = reach(m, sel);
        // Compares squares, in pixels: at zoom 4, a point 1.5 units away gives 36, within 7.5
        // squared, 56.25; at 2 units it gives 64 and misses.
        return (d.x() * d.x() + d.y() * d.y()) * z2 <= r * r;
    };
    // Top first: the selected group's start points, its order points, then
    // the others, the later drawn over the earlier.
    if (selectedFg_ >= 1 && static_cast<std::size_t>(selectedFg_) * fgrec::kStartPoints <= starts_.size())
        for (int n = static_cast<int>(fgrec::kStartPoints); n >= 1; --n)
            if (MapMarker& m = startSlot(selectedFg_, n); m.present_ && hit(m, true)) return &m;
    for (auto it = orders_.rbegin(); it != orders_.rend(); ++it)
        if (hit(*it, false)) return &*it;
    const qreal r = kRadius + 3;
    const int perGroup = static_cast<int>(fgrec::kStartPoints);
    // Backwards, because renderMarks() paints the dots forwards and the last one painted lies on
    // top.
    for (auto it = dots_.rbegin(); it != dots_.rend(); ++it) {
        const qreal dx = it->x - p.x(), dy = it->y - p.y();
        if ((dx * dx + dy * dy) * z2 <= r * r && it->slot / perGroup + 1 != selectedFg_)
            return &starts_[static_cast<std::size_t>(it->slot)];
    }
    return nullptr;
}

// Moves the marker on the map only; the document, paths and links are left alone, and the next
// reading takes the place from the document again. labelsPlaced_ is not touched either, so the
// move itself does not make other labels come and go.
void MapScene::moveMarker(const MapPick& pick, QPointF to) {
    MapMarker* m = find(pick);
    if (!m || m->pos_ == to) return;
    update(extent(*m));
    marksMoved(*m);
    m->pos_ = to;
    if (m->pick_.kind == MapPick::Kind::Start)
        if (const int d = dotOf(slotOf(*m)); d >= 0) {
            // dots_ holds its own copy of the position, used for painting and hit tests. It is
            // sorted by slot, so a move does not disturb the order.
            dots_[static_cast<std::size_t>(d)].x = to.x();
            dots_[static_cast<std::size_t>(d)].y = to.y();
        }
    marksMoved(*m);
    update(extent(*m));
}

std::vector<MapMarker*> MapScene::markersOf(int fg) const {
    std::vector<MapMarker*> out;
    if (fg >= 1 && static_cast<std::size_t>(fg) * fgrec::kStartPoints <= starts_.size())
        for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n)
            if (MapMarker& m = startSlot(fg, n); m.present_) out.push_back(&m);
    // Order points exist for the selected group only; for another group the list holds start
    // points alone.
    if (fg == selectedFg_)
        for (MapMarker& m : orders_) out.push_back(&m);
    return out;
}

std::vector<const MapMarker*> MapScene::markers() const {
    std::vector<const MapMarker*> out;
    for (const MapMarker& m : starts_)
        if (m.present_) out.push_back(&m);
    for (const MapMarker& m : orders_) out.push_back(&m);
    return out;
}

bool MapScene::markerBounds(QRectF& bounds) const {
    qreal x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    auto add = [&](qreal x, qreal y) {
        // The first point sets all four sides; starting from zero would pull the origin into the
        // bounds.
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (const Dot& d : dots_) add(d.x, d.y);
    for (const MapMarker& m : orders_) add(m.pos_.x(), m.pos_.y());
    bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return any;
}

QRectF MapScene::contentRect() const {
    QRectF bounds;
    // With no markers, a square of 20 units around the origin.
    if (!markerBounds(bounds)) return {-10, -10, 20, 20};
    const QRectF r(bounds.left() - 0.5, bounds.top() - 0.5, bounds.width() + 1, bounds.height() + 1);
    // Never closer than 20 units across, so a lone marker is not blown up.
    const QPointF c = r.center();
    // A lone marker at (5, 5) gives a rectangle 1 unit wide, grown about its centre to run from -5
    // to 15 both ways.
    const qreal w = std::max(r.width(), 20.0), h = std::max(r.height(), 20.0);
    return {c.x() - w / 2, c.y() - h / 2, w, h};
}

}  // namespace vessik::ui
