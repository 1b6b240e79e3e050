#include "mapscene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "coordinate.h"
#include "layout.h"
#include "main/qtext.h"
#include "mission.h"

namespace vessik::ui {

namespace {

constexpr qreal kRadius = 4.5;
constexpr qreal kSelectedRadius = 7.0;
constexpr qreal kLabelGap = 4.0;
constexpr qreal kGlyphHalf = kSelectedRadius * 1.3 + 7;  // the largest mark with its halo
constexpr qreal kLabelX = kSelectedRadius * 1.3 + 2 + kLabelGap;
constexpr int kOrdersPerRegion = 4;

// What every marker draws with, made once. It goes with the application:
// fonts and pictures must not outlive it.
struct Look {
    QFont font;
    QFontMetricsF metrics;
    QHash<quint64, QPixmap> glyphs;
    explicit Look(const QFont& f) : font(f), metrics(f) {}
};

Look& look() {
    static Look* shared = nullptr;
    if (!shared) {
        QFont f = QGuiApplication::font();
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

WordField startWord(int n, WordField f) { return f + fgrec::startPointBase(static_cast<std::size_t>(n)); }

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
    default:
        path.addEllipse(QPointF(0, 0), r, r);
    }
    return path;
}

QString positionText(QPointF scenePos) {
    const auto [x, y] = sceneToStored(scenePos);
    const char sep = localeDecimalSeparator();
    return QStringLiteral("X %1  Y %2").arg(fromBytes(coordinateToText(x, sep)), fromBytes(coordinateToText(y, sep)));
}

QPointF storedToScene(std::int16_t x, std::int16_t y) { return {x / kStoredPerUnit, -y / kStoredPerUnit}; }

std::pair<std::int16_t, std::int16_t> sceneToStored(QPointF p) {
    auto stored = [](double v) {
        return static_cast<std::int16_t>(std::clamp(std::lround(v * kStoredPerUnit), -32768L, 32767L));
    };
    return {stored(p.x()), stored(-p.y())};
}

// --------------------------------------------------------------------- marker

MapMarker::MapMarker(const MapPick& pick, int region, bool used, int iff, const QString& label, qreal labelWidth)
    : pick_(pick), region_(region), used_(used), iff_(iff), label_(label), labelWidth_(labelWidth) {
    setFlag(ItemIgnoresTransformations);
    // Order points lie over the start markers they often share a place with.
    setZValue(pick.kind == MapPick::Kind::Order ? 2 : 1);
}

bool MapMarker::selected() const {
    const auto* s = static_cast<const MapScene*>(scene());
    return s && s->selectedFg() == pick_.fg;
}

qreal MapMarker::radius() const {
    if (pick_.kind == MapPick::Kind::Order) return kRadius;
    return selected() ? kSelectedRadius : kRadius;
}

QRectF MapMarker::boundingRect() const {
    // Room for the largest marker and the label, whether shown or not: a
    // bounding box that changed with the zoom would re-index every marker.
    const qreal h = std::max(2 * kGlyphHalf, labelMetrics().height() + 2);
    return {-kGlyphHalf, -h / 2, kGlyphHalf + kLabelX + labelWidth_ + 2, h};
}

QPainterPath MapMarker::shape() const {
    QPainterPath p;
    const qreal r = radius() + 3;  // a little beyond the mark, for the mouse
    p.addEllipse(QPointF(0, 0), r, r);
    return p;
}

namespace {

// The drawn mark of a marker, one picture per look: a thousand markers in
// sight then cost a thousand picture copies, not a thousand antialiased paths.
const QPixmap& glyph(bool order, int region, int iff, bool used, bool sel, qreal dpr) {
    QHash<quint64, QPixmap>& cache = look().glyphs;
    const quint64 key = (static_cast<quint64>(order) << 40) | (static_cast<quint64>(region & 0xff) << 32) |
                        (static_cast<quint64>(iff & 0xff) << 24) | (static_cast<quint64>(used) << 17) |
                        (static_cast<quint64>(sel) << 16) | static_cast<quint64>(std::lround(dpr * 100) & 0xffff);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    const qreal r = sel && !order ? kSelectedRadius : kRadius;
    const int side = static_cast<int>(std::ceil(2 * kGlyphHalf * dpr));
    QPixmap pm(side, side);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(kGlyphHalf, kGlyphHalf);
    const QColor colour = MapScene::iffColour(iff);
    if (sel && !order) {
        p.setPen(QPen(QColor(20, 20, 20), 1.5));
        p.setBrush(QColor(255, 240, 120, 200));
        p.drawEllipse(QPointF(0, 0), r + 5, r + 5);
    }
    if (order) {
        p.setPen(QPen(QColor(20, 20, 20), 1.2));
        p.setBrush(used ? colour : QColor(255, 255, 255));
        p.drawRect(QRectF(-r + 1, -r + 1, 2 * r - 2, 2 * r - 2));
    } else {
        p.setPen(used ? QPen(QColor(20, 20, 20), 1.2) : QPen(colour, 2.0));
        p.setBrush(used ? QBrush(colour) : QBrush(Qt::NoBrush));
        p.drawPath(regionShape(region, r));
    }
    p.end();
    return *cache.insert(key, pm);
}

}  // namespace

bool MapMarker::labelShown() const {
    const auto* s = static_cast<const MapScene*>(scene());
    if (!s || selected() || s->hovered() == pick_) return true;
    return s->labelsVisible() && labelFits_;
}

void MapMarker::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const bool sel = selected();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(QPointF(-kGlyphHalf, -kGlyphHalf),
                        glyph(pick_.kind == MapPick::Kind::Order, region_, iff_, used_, sel, dpr));
    if (labelShown()) {
        painter->setFont(labelFont());
        painter->setPen(sel ? QColor(0, 0, 0) : QColor(40, 40, 40));
        const QRectF box(kLabelX, -labelMetrics().height() / 2, labelWidth_ + 2,
                         labelMetrics().height());
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, label_);
    }
}

// ---------------------------------------------------------------------- scene

MapScene::MapScene(const MissionDocument& doc, unsigned regionMask, QObject* parent)
    : QGraphicsScene(parent), doc_(doc), mask_(regionMask) {
    // Every stored co-ordinate fits in this square; a fixed rectangle spares
    // the scene from growing it as items come and go.
    const qreal e = kSceneExtent + 5;
    setSceneRect(-e, -e, 2 * e, 2 * e);
}

QColor MapScene::iffColour(int iff) {
    static const QColor colours[] = {QColor(46, 160, 67),  QColor(120, 130, 145), QColor(31, 119, 214),
                                     QColor(230, 184, 0),  QColor(214, 39, 40),   QColor(148, 103, 189)};
    // An allegiance the lists do not name: dark, so it stands out on the pale background.
    return iff >= 0 && iff < 6 ? colours[iff] : QColor(45, 40, 35);
}

void MapScene::setHovered(const MapPick& pick) {
    if (pick == hovered_) return;
    MapMarker* old = find(hovered_);
    hovered_ = pick;
    if (old) old->update();
    if (MapMarker* now = find(pick)) now->update();
}

void MapScene::placeLabels(qreal zoom) {
    zoom_ = zoom;
    // Labels in view pixels, kept in a coarse grid of cells so that each is
    // tried against its neighbours only.
    constexpr qreal kCell = 64;
    const qreal h = labelMetrics().height();
    QHash<quint64, std::vector<QRectF>> taken;
    auto cellsOf = [&](const QRectF& r, auto&& each) {
        const qint64 x0 = static_cast<qint64>(std::floor(r.left() / kCell)), x1 = static_cast<qint64>(std::floor(r.right() / kCell));
        const qint64 y0 = static_cast<qint64>(std::floor(r.top() / kCell)), y1 = static_cast<qint64>(std::floor(r.bottom() / kCell));
        for (qint64 x = x0; x <= x1; ++x)
            for (qint64 y = y0; y <= y1; ++y) each((static_cast<quint64>(x) << 32) ^ static_cast<quint32>(y));
    };
    auto place = [&](MapMarker* m, bool always) {
        const QPointF p = m->pos() * zoom;
        const QRectF r(p.x() + kLabelX, p.y() - h / 2, m->labelWidth(), h);
        bool free = true;
        if (!always)
            cellsOf(r, [&](quint64 key) {
                if (!free) return;
                auto found = taken.constFind(key);
                if (found == taken.constEnd()) return;
                for (const QRectF& o : *found)
                    if (o.intersects(r)) {
                        free = false;
                        return;
                    }
            });
        m->setLabelFits(free);
        if (free) cellsOf(r, [&](quint64 key) { taken[key].push_back(r); });
    };
    if (selectedFg_ >= 1 && selectedFg_ <= static_cast<int>(starts_.size()))
        for (MapMarker* m : starts_[static_cast<std::size_t>(selectedFg_ - 1)]) place(m, true);
    for (MapMarker* m : orderMarkers_) place(m, true);
    for (std::size_t i = 0; i < starts_.size(); ++i)
        if (static_cast<int>(i) + 1 != selectedFg_)
            for (MapMarker* m : starts_[i]) place(m, false);
    update();
}

void MapScene::setRegionMask(unsigned mask) { mask_ = mask; }

void MapScene::setShowUnused(bool on) { showUnused_ = on; }

void MapScene::setLabelsVisible(bool on) {
    if (on == labels_) return;
    labels_ = on;
    update();
}

void MapScene::setSelectedFg(int fg) {
    if (fg == selectedFg_) return;
    const int old = selectedFg_;
    selectedFg_ = fg;
    dropOrders();
    updateFg(old);
    updateFg(fg);
    buildOrders();
    placeLabels(zoom_);
}

void MapScene::updateFg(int fg) {
    if (fg < 1 || fg > static_cast<int>(starts_.size())) return;
    for (MapMarker* m : starts_[static_cast<std::size_t>(fg - 1)]) {
        // The selected group's markers lie over all others.
        m->setZValue(fg == selectedFg_ ? 3 : 1);
        m->update();
    }
}

void MapScene::rebuild() {
    startLink_ = nullptr;
    paths_.clear();
    orderMarkers_.clear();
    starts_.clear();
    clear();
    const int count = doc_.flightGroupCount();
    starts_.resize(static_cast<std::size_t>(count));
    if (!doc_.hasFlightGroup(selectedFg_)) selectedFg_ = 0;
    for (int fg = 1; fg <= count; ++fg) buildStarts(fg);
    buildOrders();
    placeLabels(zoom_);
}

void MapScene::rebuildFg(int fg) {
    if (fg < 1 || fg > static_cast<int>(starts_.size()) || !doc_.hasFlightGroup(fg)) return;
    auto& markers = starts_[static_cast<std::size_t>(fg - 1)];
    for (MapMarker* m : markers) delete m;
    markers.clear();
    buildStarts(fg);
    if (fg == selectedFg_) {
        dropOrders();
        buildOrders();
    }
    placeLabels(zoom_);
}

void MapScene::buildStarts(int fg) {
    auto& markers = starts_[static_cast<std::size_t>(fg - 1)];
    const int iff = doc_.byte(fg, fgrec::Iff);
    QString label;
    qreal width = 0;
    for (int n = 1; n <= static_cast<int>(fgrec::kStartPoints); ++n) {
        const int region = doc_.byte(fg, fgrec::startPointRegion(static_cast<std::size_t>(n)));
        if (region > 3 || !(mask_ & (1u << region))) continue;
        const bool used = doc_.word(fg, startWord(n, point::Enabled)) == 1;
        if (!used && !showUnused_) continue;
        if (label.isEmpty()) {
            label = QStringLiteral("%1 %2").arg(QString::number(fg), fromBytes(doc_.displayName(fg)));
            width = labelMetrics().horizontalAdvance(label);
        }
        const QString text = n == 1 ? label : QStringLiteral("%1 (%2)").arg(label, QString::number(n));
        auto* m = new MapMarker({MapPick::Kind::Start, fg, 0, n}, region, used, iff, text,
                                n == 1 ? width : labelMetrics().horizontalAdvance(text));
        m->setPos(storedToScene(doc_.word(fg, startWord(n, point::X)), doc_.word(fg, startWord(n, point::Y))));
        if (fg == selectedFg_) m->setZValue(3);
        addItem(m);
        markers.push_back(m);
    }
}

void MapScene::dropOrders() {
    delete startLink_;
    startLink_ = nullptr;
    for (QGraphicsPathItem* p : paths_) delete p;
    for (MapMarker* m : orderMarkers_) delete m;
    paths_.clear();
    orderMarkers_.clear();
}

void MapScene::buildOrders() {
    const int fg = selectedFg_;
    if (!doc_.hasFlightGroup(fg)) return;
    const int iff = doc_.byte(fg, fgrec::Iff);
    QPen pen(iffColour(iff).darker(130), 2.0);
    pen.setCosmetic(true);
    for (int slot = 1; slot <= static_cast<int>(fgrec::kOrderSlots); ++slot) {
        const int region = (slot - 1) / kOrdersPerRegion;
        if (!(mask_ & (1u << region))) continue;
        const int orderNumber = (slot - 1) % kOrdersPerRegion + 1;
        QPainterPath path;
        int joined = 0;
        for (int p = 1; p <= static_cast<int>(order::kPoints); ++p) {
            const bool used = doc_.word(fg, orderWord(slot, p, point::Enabled)) == 1;
            if (!used && !showUnused_) continue;
            const QPointF at =
                storedToScene(doc_.word(fg, orderWord(slot, p, point::X)), doc_.word(fg, orderWord(slot, p, point::Y)));
            if (used) {
                if (joined++ == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            const QString text = QStringLiteral("Order %1 point %2").arg(orderNumber).arg(p);
            auto* m = new MapMarker({MapPick::Kind::Order, fg, slot, p}, region, used, iff, text,
                                    labelMetrics().horizontalAdvance(text));
            m->setPos(at);
            addItem(m);
            orderMarkers_.push_back(m);
        }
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

MapMarker* MapScene::find(const MapPick& pick) const {
    if (pick.kind == MapPick::Kind::Order) {
        for (MapMarker* m : orderMarkers_)
            if (m->pick() == pick) return m;
        return nullptr;
    }
    if (pick.fg < 1 || pick.fg > static_cast<int>(starts_.size())) return nullptr;
    for (MapMarker* m : starts_[static_cast<std::size_t>(pick.fg - 1)])
        if (m->pick() == pick) return m;
    return nullptr;
}

std::vector<MapMarker*> MapScene::markersOf(int fg) const {
    std::vector<MapMarker*> out;
    if (fg >= 1 && fg <= static_cast<int>(starts_.size())) out = starts_[static_cast<std::size_t>(fg - 1)];
    if (fg == selectedFg_) out.insert(out.end(), orderMarkers_.begin(), orderMarkers_.end());
    return out;
}

QRectF MapScene::contentRect() const {
    QRectF r;
    bool any = false;
    auto add = [&](const MapMarker* m) {
        const QRectF dot(m->pos() - QPointF(0.5, 0.5), QSizeF(1, 1));
        r = any ? r.united(dot) : dot;
        any = true;
    };
    for (const auto& markers : starts_)
        for (const MapMarker* m : markers) add(m);
    for (const MapMarker* m : orderMarkers_) add(m);
    if (!any) return {-10, -10, 20, 20};
    // Never closer than 20 units across, so a lone marker is not blown up.
    const QPointF c = r.center();
    const qreal w = std::max(r.width(), 20.0), h = std::max(r.height(), 20.0);
    return {c.x() - w / 2, c.y() - h / 2, w, h};
}

}  // namespace vessik::ui
