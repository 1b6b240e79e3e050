/*
 * Shows a MapScene in a view that can be zoomed, panned and edited with the mouse, with a grid
 * painted behind it and the key, the colour strip and the dragged point's co-ordinates over it. A
 * mouse press sets panFrom_, drag_ or bandFrom_; moves and releases test them in the order pan,
 * band, drag, and the release clears the one it ends. Dragging moves the marker in the scene
 * alone, and what the user did goes out as the signals picked, toggled, bandSelected and dropped.
 * Zooming and fitting both end in zoomChanged, since the scene places its labels for one given
 * zoom.
 */
#include "mapview.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace vessik::ui {

namespace {

// These limits bind zoomBy; fitAll may go out to a quarter of kMinZoom.
constexpr qreal kMinZoom = 0.3;      // pixels per unit: the whole square in a small window
constexpr qreal kMaxZoom = 2000.0;   // about one stored step per ten pixels
constexpr qreal kMinGridPixels = 8;  // fine lines never closer than this

// Takes viewport pixels. The zoom goes along because the scene measures the mouse's reach in
// pixels. Null when there is no scene or no marker is near enough.
MapMarker* markerAt(const MapView& view, QPoint pos) {
    MapScene* s = view.mapScene();
    return s ? s->markerAt(view.mapToScene(pos), view.zoom()) : nullptr;
}

}  // namespace

MapView::MapView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("MapView"));
    setAccessibleName(QStringLiteral("Map"));
    setRenderHint(QPainter::Antialiasing, true);
    // Panning, the rubber band and marker drags are all done in the mouse handlers below, so the
    // view's own drag modes stay off.
    setDragMode(NoDrag);
    // Zooming keeps its own anchor (the cursor or the centre); see zoomBy.
    setTransformationAnchor(NoAnchor);
    setResizeAnchor(AnchorViewCenter);
    // Without tracking, moves with no button down would not arrive, and hovering and cursorMoved
    // depend on them.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(247, 247, 242));
    // Every marker sets what it uses; saving the painter around each of a
    // thousand costs more than drawing them.
    setOptimizationFlags(DontSavePainterState | DontAdjustForAntialiasing);
}

// The finest power of ten from 0.1 to 1000 whose lines are at least kMinGridPixels apart. At zoom
// 2, steps 0.1 and 1 give 0.2 and 2 pixels, so the result is 10 (20 pixels). The grid, the key's
// first line and Shift snapping all use it, so they agree.
qreal MapView::minorStep() const {
    qreal step = 0.1;
    while (step * zoom() < kMinGridPixels && step < 1000) step *= 10;
    return step;
}

// To be called after every change of the transform: the labels have to be placed for the new zoom
// before the next paint.
void MapView::zoomChanged() {
    if (MapScene* s = mapScene()) s->placeLabels(zoom());
    viewport()->update();
}

// Zooms about a viewport point, or the centre when none is given. The factor is worked out again
// from the clamped target, so a step past the limit lands on it: 1500 times 2 becomes 2000, a
// factor of 1.33.
void MapView::zoomBy(qreal factor, std::optional<QPoint> around) {
    const qreal target = std::clamp(zoom() * factor, kMinZoom, kMaxZoom);
    factor = target / zoom();
    if (std::abs(factor - 1) < 1e-9) return;
    const QPoint at = around.value_or(viewport()->rect().center());
    // Has to be read before scale(), while the old transform still tells which scene point lies
    // under the anchor.
    const QPointF fixed = mapToScene(at);
    scale(factor, factor);
    // Keep the point that was under the anchor where it was.
    const QPoint moved = mapFromScene(fixed) - at;
    // If the point slid 30 pixels right, scrolling 30 further moves it back left. No anchor of
    // Qt's own interferes, as the transformation anchor is off.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved.y());
    zoomChanged();
}

// Chooses the zoom and scroll position that show all content in the room left by the overlays.
// With 12 pixels kept on the left and 170 on the right, the view centres 79 pixels right of the
// content's centre, which puts the content 79 pixels left of the middle.
void MapView::fitAll() {
    if (!mapScene()) return;
    const QRectF r = mapScene()->contentRect();
    const qreal pad = std::max(r.width(), r.height()) * 0.04;
    const QRectF content = r.adjusted(-pad, -pad, pad, pad);
    // Room in pixels round the edge for what keeps its size whatever the
    // zoom: the labels right of the markers, the colours above, the key below.
    const qreal left = 12, right = 170, top = coloursRect().bottom() + 12;
    // keyRect() still works with the old zoom here, but its top depends on the number of rows
    // alone. With ten rows of 16 pixels the key takes 174, and 12 more make 186.
    const qreal bottom = keyShown_ ? viewport()->height() - keyRect().top() + 12 : 12;
    // The floor of 60 pixels keeps the zoom positive when the window is smaller than the overlays.
    const QSizeF room(std::max(viewport()->width() - left - right, 60.0),
                      std::max(viewport()->height() - top - bottom, 60.0));
    // Further out than the wheel goes, if that is what it takes to show everything in a small window.
    const qreal z =
        std::clamp(std::min(room.width() / content.width(), room.height() / content.height()), kMinZoom / 4, kMaxZoom);
    setTransform(QTransform::fromScale(z, z));
    // The view may scroll a whole view past the edge of what can be stored,
    // so the content can always be put in the room left, however far out
    // the zoom (else a view that cannot scroll centres it, under the key).
    const QRectF extent = mapScene()->sceneRect();
    // The viewport's size in scene units at the new zoom: 800 pixels at 4 pixels per unit are 200
    // units.
    const qreal mx = viewport()->width() / z, my = viewport()->height() / z;
    setSceneRect(extent.united(content).adjusted(-mx, -my, mx, my));
    // The content's centre goes to the middle of the room left, not of the view.
    centerOn(content.center() + QPointF((right - left) / (2 * z), (bottom - top) / (2 * z)));
    zoomChanged();
}

// Scrolls to a group only if none of its marker points is in view, so the map stays still when one
// can already be seen. The zoom is kept. Groups count from 1, so 0 or less means no group.
void MapView::reveal(int fg) {
    if (!mapScene() || fg <= 0) return;
    const std::vector<MapMarker*> markers = mapScene()->markersOf(fg);
    if (markers.empty()) return;
    const QRectF seen = mapToScene(viewport()->rect()).boundingRect();
    for (const MapMarker* m : markers)
        if (seen.contains(m->pos())) return;
    centerOn(markers.front()->pos());
}

void MapView::drawBackground(QPainter* painter, const QRectF& rect) {
    QGraphicsView::drawBackground(painter, rect);
    const qreal e = kSceneExtent;
    // Lines are drawn only where the exposed part meets the storable square, which also bounds how
    // many the loops below produce.
    const QRectF area = rect.intersected(QRectF(-e, -e, 2 * e, 2 * e));
    if (area.isEmpty()) return;
    const qreal minor = minorStep(), major = minor * 10;
    // The view is told not to save the painter's state, so what is changed here must be put back
    // here.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    auto lines = [&](qreal step, const QColor& colour) {
        // Width 0 is a cosmetic pen: one pixel wide at any zoom.
        painter->setPen(QPen(colour, 0));
        // Starts at the first multiple of step inside the area, so lines keep their places while
        // scrolling: from -37 with step 10, ceil(-3.7) is -3 and the first line is at -30.
        for (qreal x = std::ceil(area.left() / step) * step; x <= area.right(); x += step)
            painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        for (qreal y = std::ceil(area.top() / step) * step; y <= area.bottom(); y += step)
            painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    };
    lines(minor, QColor(228, 228, 222));
    // Drawn after the fine lines, since every tenth of those lies under a coarse one.
    lines(major, QColor(196, 196, 188));
    painter->setPen(QPen(QColor(110, 110, 110), 0));
    painter->drawLine(QPointF(0, area.top()), QPointF(0, area.bottom()));
    painter->drawLine(QPointF(area.left(), 0), QPointF(area.right(), 0));
    painter->setPen(QPen(QColor(140, 60, 60), 0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(-e, -e, 2 * e, 2 * e));  // the edge of what can be stored
    painter->restore();
}

void MapView::setKeyShown(bool on) {
    if (keyShown_ == on) return;
    keyShown_ = on;
    viewport()->update();
}

// In viewport pixels, 6 from the left and bottom edges; null while the key is hidden. The width
// follows the longest line, and the first line's text changes with the zoom.
QRect MapView::keyRect() const {
    if (!keyShown_) return {};
    const QFontMetrics fm(font());
    const int line = fm.height();
    const QStringList lines = keyLines(minorStep());
    int width = 0;
    for (const QString& l : lines) width = std::max(width, fm.horizontalAdvance(l));
    width += 12 + line;
    const int rows = static_cast<int>(lines.size());
    return {6, viewport()->height() - rows * line - 14, width, rows * line + 8};
}

// The strip kept for the colour names, across the whole width. Its place and height match the
// boxes drawForeground paints from y = 8, and fitAll keeps content below it.
QRect MapView::coloursRect() const {
    const int line = QFontMetrics(font()).height();
    return {6, 6, viewport()->width() - 12, line + 4};
}

void MapView::drawForeground(QPainter* painter, const QRectF&) {
    // The key, in the corner of the window whatever the zoom.
    painter->save();
    // The painter arrives in scene co-ordinates; from here on everything is in viewport pixels.
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setFont(font());  // the markers leave their own font behind
    const QFontMetrics fm(font());
    const int line = fm.height();
    const QStringList lines = keyShown_ ? keyLines(minorStep()) : QStringList();
    const QRect box = keyRect();
    const int width = box.width();
    const int rows = static_cast<int>(lines.size());
    if (keyShown_) {
        painter->setPen(QColor(150, 150, 150));
        painter->setBrush(QColor(255, 255, 255, 220));
        painter->drawRect(box);
        painter->setPen(QColor(30, 30, 30));
        for (int i = 0; i < rows; ++i) {
            const QRect row(box.left() + 6, box.top() + 4 + i * line, width, line);
            // The shape lines start with their mark.
            if (i >= 2 && i < 6) {
                painter->save();
                painter->translate(row.left() + line / 2, row.center().y());
                painter->setBrush(QColor(120, 120, 120));
                // Rows 2 to 5 stand for regions 0 to 3.
                painter->drawPath(regionShape(i - 2, line / 4.0));
                painter->restore();
            } else if (i == 6) {
                painter->setBrush(Qt::white);
                painter->drawRect(QRect(row.left() + line / 4, row.top() + line / 4, line / 2, line / 2));
            }
            painter->drawText(row.adjusted(i >= 2 && i <= 6 ? line + 2 : 0, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              lines.at(i));
        }
    }
    // The point being dragged says where it is.
    if (const QString text = dragText(); !text.isEmpty()) {
        // A text that is not empty proves that drag_, the scene and the marker all exist, so none
        // is tested again.
        const QPoint at = mapFromScene(mapScene()->find(drag_->pick)->pos()) + QPoint(14, -14 - line);
        const QRect r(at, QSize(fm.horizontalAdvance(text) + 8, line + 4));
        painter->setPen(QColor(60, 60, 60));
        painter->setBrush(QColor(255, 255, 225, 235));
        painter->drawRect(r);
        painter->drawText(r, Qt::AlignCenter, text);
    }

    // The colours of the allegiances.
    static const char* const names[] = {"Rebel", "Imperial", "Blue", "Yellow", "Red", "Purple", "Other"};
    int x = 8;
    const int y = 8;
    // The index picks both the name and the allegiance colour, so names must keep the order
    // iffColour() uses.
    for (int i = 0; i < 7; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        const int w = fm.horizontalAdvance(name) + line + 10;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 220));
        painter->drawRect(QRect(x - 2, y - 2, w, line + 4));
        painter->setPen(QColor(20, 20, 20));
        painter->setBrush(MapScene::iffColour(i));
        painter->drawEllipse(QRect(x, y + line / 4, line / 2 + 2, line / 2 + 2));
        painter->drawText(QRect(x + line, y, w, line), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += w;
    }
    painter->restore();
}

// drawForeground finds the rows that carry a mark by their index (2 to 5 regions, 6 the order
// point), so a line added or moved here needs the same change there.
QStringList MapView::keyLines(qreal minorStep) {
    return {QStringLiteral("Grid: fine %1, coarse %2 units").arg(minorStep).arg(minorStep * 10),
            QStringLiteral("X to the right, Y up; 1 unit = 160 stored"),
            QStringLiteral("Start point in region 1"),
            QStringLiteral("Start point in region 2"),
            QStringLiteral("Start point in region 3"),
            QStringLiteral("Start point in region 4"),
            QStringLiteral("Order point of the selected group"),
            QStringLiteral("\"Name (2)\": the group's start point 2 (no number: point 1)"),
            QStringLiteral("Ringed: the selected group; dashed: its start to its first order"),
            QStringLiteral("Lines: blue from a group it waits for, orange to one it brings in, dotted red to its order target")};
}

// Empty until the drag has really moved the marker, so a plain click shows no box. The text comes
// from the marker, after snapping and clamping.
QString MapView::dragText() const {
    if (!drag_ || !drag_->moved || !mapScene()) return {};
    const MapMarker* m = mapScene()->find(drag_->pick);
    return m ? positionText(m->pos()) : QString();
}

void MapView::wheelEvent(QWheelEvent* event) {
    // A power makes equal turns in and out cancel. One usual notch of 120 gives 1.0015^120, about
    // 1.2.
    zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position().toPoint());
    event->accept();
}

// Panning is tested first, so with Space held a left press on a marker pans and does not pick it.
void MapView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld_)) {
        panFrom_ = pos;
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !drag_) {
        if (MapMarker* m = markerAt(*this, pos)) {
            // A copy, because the marker itself may be gone once the signal's receivers have run.
            const MapPick pick = m->pick();
            setFocus(Qt::MouseFocusReason);
            // Ctrl+click: the group joins the selection or leaves it, as in the list.
            if (event->modifiers() & Qt::ControlModifier) {
                emit toggled(pick.fg);
                event->accept();
                return;
            }
            // Selecting may rebuild the markers: the marker is looked up again.
            emit picked(pick);
            // No drag starts if the marker is gone after the selection. The offset from cursor to
            // marker is kept so that the marker does not jump to the cursor on the first move.
            if (MapScene* s = mapScene(); s && (m = s->find(pick)))
                drag_ = Drag{pick, m->pos(), m->pos() - mapToScene(pos), false};
            event->accept();
            return;
        }
        // On empty map: a rubber band selects the groups it takes in.
        setFocus(Qt::MouseFocusReason);
        // Just the corner is noted; the band appears with the first move, which is how the release
        // tells a click from a drag.
        bandFrom_ = pos;
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    emit cursorMoved(mapToScene(pos));
    if (panFrom_) {
        const QPoint delta = pos - *panFrom_;
        // Each move scrolls by the distance since the last one, so the start is moved along.
        panFrom_ = pos;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
        event->accept();
        return;
    }
    if (bandFrom_) {
        // Made once and then hidden and shown again; the viewport owns it as its parent.
        if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
        band_->setGeometry(QRect(*bandFrom_, pos).normalized());
        band_->show();
        event->accept();
        return;
    }
    if (drag_) {
        MapMarker* m = mapScene() ? mapScene()->find(drag_->pick) : nullptr;
        // A rebuild during the drag can take the marker away; the drag then ends without a drop.
        if (!m) {
            drag_.reset();
            return;
        }
        QPointF at = mapToScene(pos) + drag_->offset;
        if (event->modifiers() & Qt::ShiftModifier) {
            const qreal step = minorStep();
            // Snaps the marker's position, not the cursor's: with step 10, x = 37 goes to 40.
            at = QPointF(std::round(at.x() / step) * step, std::round(at.y() / step) * step);
        }
        // Only where a stored value can go.
        const qreal lo = -kSceneExtent, hi = 32767 / kStoredPerUnit;
        // The y limits are swapped because scene y is -Y: stored Y -32768 lies at 204.8 and 32767
        // at -204.79375.
        at = QPointF(std::clamp(at.x(), lo, hi), std::clamp(at.y(), -hi, -lo));
        mapScene()->moveMarker(drag_->pick, at);
        // Stays set once the marker has moved, even if it comes back to its start.
        drag_->moved = drag_->moved || at != drag_->start;
        // Only the co-ordinates' box is drawn again, where it was and where it goes.
        const int line = fontMetrics().height();
        // The same place as the box in drawForeground, 2 pixels larger to take in its outline.
        // dragText() must come after moveMarker and the moved flag, or the width would be that of
        // the old text.
        const QRect now(mapFromScene(at) + QPoint(14, -14 - line),
                        QSize(fontMetrics().horizontalAdvance(dragText()) + 10, line + 6));
        viewport()->update(dragTextRect_.united(now));
        dragTextRect_ = now;
        event->accept();
        return;
    }
    if (MapScene* s = mapScene(); s && !event->buttons()) {
        const MapMarker* m = markerAt(*this, pos);
        // An empty pick, with group 0, clears the hover.
        s->setHovered(m ? m->pick() : MapPick{});
    }
    QGraphicsView::mouseMoveEvent(event);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    // Either button ends the pan, whichever began it.
    if (panFrom_ && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        panFrom_.reset();
        viewport()->setCursor(spaceHeld_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
        event->accept();
        return;
    }
    if (bandFrom_ && event->button() == Qt::LeftButton) {
        const QRect r = QRect(*bandFrom_, event->position().toPoint()).normalized();
        bandFrom_.reset();
        // Read before hide(), which would make it false every time.
        const bool drawn = band_ && band_->isVisible();
        if (band_) band_->hide();
        event->accept();
        // A click without a drag selects nothing.
        if (!drawn || (r.width() < 3 && r.height() < 3) || !mapScene()) return;
        // A group counts if one of its drawn points lies in the band, and it is listed once:
        // points of groups 5, 2 and 5 give 2, 5.
        std::vector<int> groups;
        for (const MapMarker* m : mapScene()->markers())
            if (r.contains(mapFromScene(m->pos())) &&
                std::find(groups.begin(), groups.end(), m->pick().fg) == groups.end())
                groups.push_back(m->pick().fg);
        std::sort(groups.begin(), groups.end());
        // The flag tells the receiver that Ctrl or Shift was held at the release.
        emit bandSelected(groups, (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0);
        return;
    }
    if (drag_ && event->button() == Qt::LeftButton) {
        // The drag is over before dropped is sent, so a receiver that rebuilds the scene meets no
        // drag in progress, and the copy keeps the pick alive for the signal.
        const Drag d = *drag_;
        drag_.reset();
        viewport()->update(dragTextRect_);
        MapMarker* m = mapScene() ? mapScene()->find(d.pick) : nullptr;
        if (d.moved && m) emit dropped(d.pick, m->pos());
        event->accept();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

// Puts the marker back where the drag began and sends no dropped. Does nothing when no drag is on.
void MapView::cancelDrag() {
    if (!drag_) return;
    if (MapScene* s = mapScene()) s->moveMarker(drag_->pick, drag_->start);
    drag_.reset();
    viewport()->update(dragTextRect_);
}

void MapView::keyPressEvent(QKeyEvent* event) {
    // Escape ends a rubber band first, and a marker drag only when there is no band.
    if (event->key() == Qt::Key_Escape && bandFrom_) {
        bandFrom_.reset();
        if (band_) band_->hide();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && drag_) {
        cancelDrag();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        // A held key repeats; the repeats are accepted but change nothing, so they do not reach
        // the base class.
        if (!event->isAutoRepeat()) {
            spaceHeld_ = true;
            if (!panFrom_) viewport()->setCursor(Qt::OpenHandCursor);
        }
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void MapView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            spaceHeld_ = false;
            // Letting go of Space during a pan does not stop it: panFrom_ lasts until the button
            // is released, which then sets the cursor.
            if (!panFrom_) viewport()->setCursor(Qt::ArrowCursor);
        }
        event->accept();
        return;
    }
    QGraphicsView::keyReleaseEvent(event);
}

// The key stays put in the window while the map scrolls under it.
void MapView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling can shift pixels already painted, the overlays among them, so the whole viewport
    // is painted again.
    viewport()->update();
}

void MapView::focusOutEvent(QFocusEvent* event) {
    // The release of Space would go to another widget, and the next left press here would then
    // pan.
    spaceHeld_ = false;
    bandFrom_.reset();
    if (band_) band_->hide();
    QGraphicsView::focusOutEvent(event);
}

}  // namespace vessik::ui
