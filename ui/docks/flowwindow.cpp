/*
 * Shows when flight groups arrive and what brings them in, as a list of sentences about one group
 * above a timeline of all groups. The edit session computes the flow; the window reacts to its
 * change signals, decides how much must be redrawn and rebuilds the list, and does no work while
 * hidden. The timeline keeps rows, marks and ruler in a cached pixmap and paints the current
 * group's frame and arrows over it. Clicks and keys only emit signals; the current group changes
 * when followGroup or a recomputation sets it.
 */
#include "flowwindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "fields.h"
#include "layout.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "session/sessionflow.h"
#include "map/mapscene.h"
#include "mission.h"
#include "vocab.h"

namespace vessik::ui {

namespace {

// Rows of groups a group brings in listed at most; the rest are counted.
constexpr int kListedAtMost = 200;
// Steps of a chain shown at most: the first two and the last ones.
constexpr std::size_t kChainShown = 8;
// A long chain thus shows its first 2 steps and its last 8 - 2 = 6.
constexpr std::size_t kChainHead = 2;
const QColor kProblemColour(200, 40, 40);
const QColor kCauseColour(30, 90, 180);
const QColor kEffectColour(200, 110, 0);

// What a list row leads to when activated: a flight group, and the byte offset of a field in its
// record, or -1 for the group as a whole.
enum Roles { FgRole = Qt::UserRole + 1, OffsetRole };

// The point at t of the cubic p, and the cubic split there: p becomes the
// part before t, the part after is returned.
std::array<QPointF, 4> splitCubic(std::array<QPointF, 4>& p, double t) {
    // De Casteljau's construction: three rounds of interpolation at t leave mid on the curve, and
    // the points made on the way are the control points of the two halves, which share mid.
    auto at = [t](QPointF a, QPointF b) { return a + (b - a) * t; };
    const QPointF a = at(p[0], p[1]), b = at(p[1], p[2]), c = at(p[2], p[3]);
    const QPointF ab = at(a, b), bc = at(b, c), mid = at(ab, bc);
    const std::array<QPointF, 4> after{mid, bc, c, p[3]};
    p = {p[0], a, ab, mid};
    return after;
}

// The part of a cubic whose height changes one way only (its control
// points at the heights of its ends) between the heights lo and hi: an arrow
// to a group far out of view would be stroked over its whole length,
// thousands of rows of it, to show the few in view.
std::array<QPointF, 4> cubicWithin(std::array<QPointF, 4> p, double lo, double hi) {
    const double y0 = p[0].y(), y3 = p[3].y();
    // A curve wholly inside comes back unchanged, and paintEvent compares for equality to tell it
    // from a cut one.
    if (std::min(y0, y3) >= lo && std::max(y0, y3) <= hi) return p;
    auto yAt = [&](double t) {
        const double u = 1 - t;
        return u * u * u * p[0].y() + 3 * u * u * t * p[1].y() + 3 * u * t * t * p[2].y() + t * t * t * p[3].y();
    };
    const bool down = y3 > y0;
    // Finds the t at which the curve reaches height y by bisection. It relies on the height
    // changing one way only; 40 halvings narrow t to about 1e-12.
    auto reaching = [&](double y) {
        double a = 0, b = 1;
        for (int i = 0; i < 40; ++i) {
            const double m = (a + b) / 2;
            if ((yAt(m) < y) == down) a = m;
            else b = m;
        }
        return (a + b) / 2;
    };
    double t0 = 0, t1 = 1;
    // On a curve going down the screen the height lo is met first, so it sets the start t0; on one
    // going up it is met last and sets the end t1.
    if (std::min(y0, y3) < lo) (down ? t0 : t1) = reaching(lo);
    if (std::max(y0, y3) > hi) (down ? t1 : t0) = reaching(hi);
    // Nothing is left between the limits, so the curve collapses to a point. This also keeps a t1
    // of 0 out of the division below.
    if (t1 <= t0) return {p[0], p[0], p[0], p[0]};
    // The tail is cut first, after which p spans 0..t1 and t0 has to be rescaled: with t0 = 0.2
    // and t1 = 0.8 the second split is at 0.25. Its return value, the part after the split, is the
    // piece wanted.
    splitCubic(p, t1);
    return t0 > 0 ? splitCubic(p, t0 / t1) : p;
}

// Gives "FG 3 Name", or just "FG 3" when the group has no name or is not in the mission, so
// callers may pass a number read from a trigger unchecked.
QString title(const MissionDocument& doc, int fg) {
    QString t = QStringLiteral("FG %1").arg(fg);
    if (!doc.hasFlightGroup(fg)) return t;
    const std::string name = doc.text(fg, fgrec::Name);
    return name.empty() ? t : t + QLatin1Char(' ') + fromBytes(name);
}

QString clock(std::int64_t seconds) { return QString::fromStdString(flowClock(seconds)); }

// Words a time that does come; callers test never() first and use their own wording for that case.
QString when(FlowTime t) {
    return QStringLiteral("at %1%2").arg(clock(t.seconds), t.exact ? QStringLiteral(" (exact)") : QStringLiteral(" at the earliest"));
}

// The name in row v, or what and the number, such as "condition 57", when v is outside the table
// or its row is empty.
QString label(const vocab::Rows& rows, int v, const char* what) {
    if (v >= 0 && v < static_cast<int>(rows.size()) && !rows[static_cast<std::size_t>(v)].empty())
        return fromBytes(rows[static_cast<std::size_t>(v)]).trimmed();
    return QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(v);
}

// "when FG 2 Second has arrived", "at the start", ...
QString triggerPhrase(const MissionDocument& doc, std::span<const std::uint8_t> rec, std::size_t base) {
    // base is where the trigger starts within the group's record; the trigger's own field offsets
    // are added to it.
    const int cond = rec[base + trigger::Condition.offset];
    const int cls = rec[base + trigger::TargetClass.offset];
    const int index = rec[base + trigger::TargetIndex.offset];
    if (cond == vocab::kConditionAlwaysTrue) return QStringLiteral("at the start");
    if (cond == vocab::kConditionNeverTrue) return QStringLiteral("never (\"*NEVER TRUE*\")");
    const QString condition = label(vocab::triggerConditionLabels(), cond, "condition");
    if (cls == vocab::kClassFlightGroup) {
        // Triggers count flight groups from 0 while the rest of the code counts from 1, so an
        // index of 0 means FG 1.
        const int fg = index + 1;
        QString who = title(doc, fg);
        if (!doc.hasFlightGroup(fg)) who += QStringLiteral(" (not in the mission)");
        if (cond == vocab::kConditionArrive) return QStringLiteral("when %1 has arrived").arg(who);
        return QStringLiteral("when %1 meets \"%2\"").arg(who, condition);
    }
    QString target = label(vocab::targetClassLabels(), cls, "class");
    if (cls == vocab::kClassShipType) target += QLatin1Char(' ') + fromBytes(vocab::craftName(index));
    else if (cls == vocab::kClassIff) target += QLatin1Char(' ') + label(vocab::iffNames(), index, "IFF");
    else target += QLatin1Char(' ') + QString::number(index);
    return QStringLiteral("when %1 meets \"%2\"").arg(target, condition);
}

// "when FG 2 Second has arrived, and 1:15 later; through hyperspace"
QString conditions(const MissionDocument& doc, int fg, const FlowDirection& d, bool arriving) {
    const std::span<const std::uint8_t> rec = doc.record(fg);
    // Only the value 1 joins the triggers with "or"; any other value reads as "and".
    const bool orLink = rec[d.link.offset] == 1;
    const bool start1 = rec[d.trigger1 + trigger::Condition.offset] == vocab::kConditionAlwaysTrue;
    const bool start2 = rec[d.trigger2 + trigger::Condition.offset] == vocab::kConditionAlwaysTrue;
    QString text;
    // With "and", a trigger that is true from the start adds nothing, so only the other is named.
    // With "or" both are kept, unless both are true at the start.
    if (!orLink && start1 != start2)  // "at the start and X" is X
        text = triggerPhrase(doc, rec, start1 ? d.trigger2 : d.trigger1);
    else if (start1 && start2)
        text = QStringLiteral("at the start");
    else
        text = triggerPhrase(doc, rec, d.trigger1) + (orLink ? QStringLiteral(" or ") : QStringLiteral(" and ")) +
               triggerPhrase(doc, rec, d.trigger2);
    // Minutes and seconds are separate bytes: 1 and 15 make 75 seconds. A delay of 0 is not
    // mentioned.
    const int later = rec[d.minutes.offset] * 60 + rec[d.seconds.offset];
    if (later > 0) text += QStringLiteral(", and %1 later").arg(clock(later));
    // The mothership is stored counting from 0 as well, hence the + 1; its byte is read only when
    // the via flag is set.
    if (rec[d.via.offset] != 0)
        text += (arriving ? QStringLiteral("; through %1") : QStringLiteral("; to %1")).arg(title(doc, rec[d.mothership.offset] + 1));
    else
        text += arriving ? QStringLiteral("; through hyperspace") : QStringLiteral("; to hyperspace");
    return text;
}

// Constructing the item with the list appends it and hands it over to the list, so rows appear in
// the order of the calls.
QListWidgetItem* row(QListWidget* list, const QString& text, int fg, long offset) {
    auto* item = new QListWidgetItem(text, list);
    item->setData(FgRole, fg);
    item->setData(OffsetRole, static_cast<qlonglong>(offset));
    return item;
}

}  // namespace

// ----------------------------------------------------------------- sentences

QSize FlowSentenceDelegate::laidOut(const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QString& text) const {
    // The cache is keyed by text alone, so its sizes hold for one font and width only; sizeHint
    // empties it when either changes.
    if (const auto it = sizes_.constFind(text); it != sizes_.constEnd()) return *it;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Edits keep producing new sentences, so the cache is dropped whole once it has grown past
    // 4096 entries.
    if (sizes_.size() > 4096) sizes_.clear();
    sizes_.insert(text, size);
    return size;
}

// Measures a row without a full text layout where it can: a sentence of plain ASCII that clearly
// fits on one line gets its size from a sum of character widths. Everything else goes through
// laidOut.
QSize FlowSentenceDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool wraps = (opt.features & QStyleOptionViewItem::WrapText) && opt.rect.isValid();
    const int width = wraps ? opt.rect.width() : -1;
    // All measurements below depend on the font and the wrapping width, so they are renewed
    // together. A width of -1 stands for a list that does not wrap.
    if (width != width_ || opt.font != font_) {
        font_ = opt.font;
        width_ = width;
        sizes_.clear();
        const QFontMetricsF fm(opt.font);
        for (int c = 0x20; c < 0x7f; ++c) advance_[static_cast<std::size_t>(c)] = fm.horizontalAdvance(QChar(c));
        QStyleOptionViewItem one = opt;
        one.text = QStringLiteral("M");
        const QWidget* widget = opt.widget;
        // The style's size for a row holding just "M" gives the height of a one-line row and, less
        // the advance of "M", its margins.
        oneLine_ = (widget ? widget->style() : QApplication::style())->sizeFromContents(QStyle::CT_ItemViewItem, &one, QSize(), widget);
        oneLineAdvance_ = advance_['M'];
    }
    const QString& text = opt.text;
    // An icon or check box takes room that the sum of characters does not account for.
    if (opt.features & (QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator))
        return laidOut(option, index, text);
    qreal advance = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7f) return laidOut(option, index, text);  // another font may draw it
        advance += advance_[u];
    }
    // Well inside the line, one line as high as any other: the style's
    // margins take less than a one-letter row is wide, and shaping changes
    // the characters' sum by a small part of it.
    if (wraps && advance > 0.85 * (width - 2 * oneLine_.width()) - 8) return laidOut(option, index, text);
    // The one-letter row with its "M" exchanged for the text: if that row is 20 wide, "M" takes 12
    // and the text 100, the result is 108.
    return {oneLine_.width() + static_cast<int>(std::ceil(advance) - std::ceil(oneLineAdvance_)), oneLine_.height()};
}

// ------------------------------------------------------------------ timeline

FlowTimeline::FlowTimeline(const MissionDocument& doc, const MissionFlow& flow, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc), flow_(flow) {
    setObjectName(QStringLiteral("FlowTimeline"));
    setAccessibleName(QStringLiteral("Timeline"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Tells Qt not to clear the background first, so each paint has to cover the whole viewport;
    // the pixmap from drawPicture does.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(120);
}

int FlowTimeline::rowHeight() const { return fontMetrics().height() + 4; }
int FlowTimeline::labelWidth() const {
    // Every position on the axis reads it: measured again only for another font.
    if (labelWidth_ < 0 || font() != labelFont_) {
        labelFont_ = font();
        // The column is sized for a sample text and not for the names present, so it stays put as
        // groups are renamed; drawPicture elides longer titles.
        labelWidth_ = fontMetrics().horizontalAdvance(QStringLiteral("FG 32767 MMMMMMMMMMMM"));
    }
    return labelWidth_;
}
int FlowTimeline::rulerHeight() const { return fontMetrics().height() + 6; }

// Turns a time into a viewport x: past the label column and a gap of 12, then along the axis, less
// the scroll. At 2 seconds per pixel, 120 s lies 60 pixels into the axis. zoomBy inverts the same
// formula, so the two must change together.
double FlowTimeline::xOf(std::int64_t seconds) const {
    return labelWidth() + 12 + static_cast<double>(seconds) / secondsPerPixel_ - horizontalScrollBar()->value();
}

// Groups that never arrive get a column 60 pixels past the latest arrival. It scrolls with the
// axis and moves whenever end_ does.
double FlowTimeline::neverX() const { return xOf(end_) + 60; }

// Finds the latest arrival among the groups that do arrive; it is 0 when none does.
void FlowTimeline::updateEnd() {
    std::int64_t end = 0;
    for (int fg = 1; fg <= flow_.size(); ++fg) {
        const FlowTime t = flow_.arrival(fg);
        if (!t.never()) end = std::max(end, t.seconds);
    }
    end_ = end;
}

// Has to run after any change of the row count, end_, the scale or the viewport size, as the
// scroll ranges follow from all of them.
void FlowTimeline::updateRanges() {
    const int rows = flow_.size();
    const int h = viewport()->height() - rulerHeight();
    verticalScrollBar()->setRange(0, std::max(0, rows * rowHeight() - h));
    verticalScrollBar()->setPageStep(std::max(1, h));
    verticalScrollBar()->setSingleStep(rowHeight());
    // The 120 pixels after the last arrival hold the "never" column, whose band ends 80 pixels
    // past it.
    const int width = labelWidth() + 12 + static_cast<int>(std::ceil(static_cast<double>(end_) / secondsPerPixel_)) + 120;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() - labelWidth()));
    horizontalScrollBar()->setSingleStep(20);
}

void FlowTimeline::resetAll(bool fit) {
    updateEnd();
    // A mission computed afresh: its whole span (at least a minute) fits the view.
    const int axis = viewport()->width() - labelWidth() - 12 - 100;
    // A third of it is left free for groups to come later.
    if (fit && axis > 50)
        secondsPerPixel_ = std::clamp(1.5 * static_cast<double>(std::max<std::int64_t>(end_, 60)) / axis, 0.05, 600.0);
    updateRanges();
    if (current_ > flow_.size()) current_ = 0;
    pictureStale_ = true;
    viewport()->update();
}

// A row counts as in view even if just part of it shows.
bool FlowTimeline::rowInView(int fg) const {
    const int top = verticalScrollBar()->value();
    const int y = (fg - 1) * rowHeight() - top;
    return y + rowHeight() > 0 && y < viewport()->height() - rulerHeight();
}

// Expects the same number of rows as before; when groups are added or removed, resetAll is used
// instead.
void FlowTimeline::groupsChanged(const std::vector<int>& fgs) {
    const std::int64_t end = end_;
    updateEnd();
    // A new latest arrival moves the "never" column and with it the marks in it, so the picture is
    // redrawn even if no changed row is in view.
    bool inView = end != end_;
    if (inView) updateRanges();
    for (int fg : fgs) inView = inView || rowInView(fg);
    if (inView) pictureStale_ = true;
    // The current group's mark stays in sight when it moves.
    if (std::find(fgs.begin(), fgs.end(), current_) != fgs.end()) ensureVisible(current_);
    // The arrows of the current group follow any change.
    viewport()->update();
}

// For changes of a name or colour, which move no mark. The picture is redrawn whole, so one
// changed row in view settles it.
void FlowTimeline::rowsChanged(const std::vector<int>& fgs) {
    for (int fg : fgs)
        if (rowInView(fg)) {
            pictureStale_ = true;
            viewport()->update();
            return;
        }
}

// The cached picture does not depend on the current group, so a repaint is enough unless
// ensureVisible scrolls, which marks the picture stale itself.
void FlowTimeline::setCurrent(int fg) {
    if (fg == current_) return;
    current_ = fg;
    ensureVisible(fg);
    setAccessibleDescription(tip(fg));
    viewport()->update();
}

void FlowTimeline::ensureVisible(int fg) {
    if (fg < 1 || fg > flow_.size()) return;
    const int y = (fg - 1) * rowHeight();
    const int h = viewport()->height() - rulerHeight();
    QScrollBar* v = verticalScrollBar();
    if (y < v->value()) v->setValue(y);
    else if (y + rowHeight() > v->value() + h) v->setValue(y + rowHeight() - h);
    const FlowTime t = flow_.arrival(fg);
    const double x = t.never() ? neverX() : xOf(t.seconds);
    QScrollBar* hs = horizontalScrollBar();
    // x already has the scroll taken off, so the bar moves by the distance missing plus some room:
    // in a viewport 800 wide, a mark at 900 scrolls by 140 and ends up at 760.
    if (x < labelWidth() + 12) hs->setValue(hs->value() - static_cast<int>(labelWidth() + 12 - x) - 20);
    else if (x > viewport()->width() - 20) hs->setValue(hs->value() + static_cast<int>(x - viewport()->width()) + 40);
}

// Gives the mark's square in viewport coordinates, or an empty one when its row is out of view.
// The radius and position repeat the formulas of drawPicture and have to be kept in step with
// them.
QRectF FlowTimeline::markRect(int fg) const {
    if (fg < 1 || fg > flow_.size() || !rowInView(fg)) return {};
    const double r = std::max(3, rowHeight() / 2 - 2);
    const double y = rulerHeight() + (fg - 1) * rowHeight() - verticalScrollBar()->value() + rowHeight() / 2.0;
    const FlowTime t = flow_.arrival(fg);
    const double x = t.never() ? neverX() : xOf(t.seconds);
    return {x - r, y - r, 2 * r, 2 * r};
}

int FlowTimeline::groupAt(QPoint p) const {
    if (p.y() < rulerHeight()) return 0;
    // With a ruler of 22, rows of 20 and a scroll of 40, y = 30 gives (30 - 22 + 40) / 20 + 1 = 3.
    // The x is ignored, so a row's label or empty space picks its group too.
    const int fg = (p.y() - rulerHeight() + verticalScrollBar()->value()) / rowHeight() + 1;
    return fg >= 1 && fg <= flow_.size() ? fg : 0;
}

// Serves both as the tooltip and, for the current group, as the accessible description; a number
// outside the mission gives an empty text.
QString FlowTimeline::tip(int fg) const {
    if (fg < 1 || fg > flow_.size()) return {};
    const FlowTime t = flow_.arrival(fg);
    QString text = title(doc_, fg) + QStringLiteral(": ");
    text += t.never() ? QStringLiteral("never arrives") : QStringLiteral("arrives ") + when(t);
    QStringList waits;
    for (int w : flow_.waitsFor(fg)) waits << QStringLiteral("FG %1").arg(w);
    if (!waits.isEmpty()) text += QStringLiteral("; waits for ") + waits.join(QStringLiteral(", "));
    return text;
}

void FlowTimeline::zoomBy(double factor) {
    // The time under the middle of the axis stays where it is.
    const double mid = (viewport()->width() + labelWidth()) / 2.0;
    // Must be taken before the scale changes, as it reads the time from the old scale and scroll.
    const double atMid = (mid - labelWidth() - 12 + horizontalScrollBar()->value()) * secondsPerPixel_;
    secondsPerPixel_ = std::clamp(secondsPerPixel_ / factor, 0.05, 600.0);
    // The new ranges come before the new scroll value, which would otherwise be clamped to the
    // range of the old scale.
    updateRanges();
    horizontalScrollBar()->setValue(static_cast<int>(atMid / secondsPerPixel_ - (mid - labelWidth() - 12)));
    // Set here explicitly because the scroll value may come out unchanged, and then
    // scrollContentsBy is not called.
    pictureStale_ = true;
    viewport()->update();
}

void FlowTimeline::drawPicture() {
    const qreal ratio = devicePixelRatioF();
    const QSize size = viewport()->size();
    // The pixmap is sized in device pixels to stay sharp on scaled displays, while the painter
    // goes on working in logical ones.
    if (picture_.size() != size * ratio) picture_ = QPixmap(size * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(QColor(250, 250, 247));
    QPainter p(&picture_);
    p.setRenderHint(QPainter::Antialiasing);
    const int rh = rowHeight(), ruler = rulerHeight(), left = labelWidth() + 12;
    // Only rows at least partly in view are drawn: with rows of 20 and a scroll of 45 the first is
    // 45 / 20 + 1 = 3.
    const int first = std::max(1, verticalScrollBar()->value() / rh + 1);
    const int last = std::min(flow_.size(), (verticalScrollBar()->value() + size.height() - ruler) / rh + 1);
    // Minute lines and the ruler's times, at a step that leaves room for the text.
    const int minGap = fontMetrics().horizontalAdvance(QStringLiteral("000:00")) + 16;
    std::int64_t step = 15;
    // Takes the first step wide enough for its text: at 2 seconds per pixel and a gap of 60 that
    // is 120 s. The assignment sits in the test so that the largest step remains when none is wide
    // enough.
    for (const std::int64_t s : {15, 30, 60, 120, 300, 600, 1200, 1800, 3600, 7200, 18000, 36000})
        if ((step = s) / secondsPerPixel_ >= minGap) break;
    // Rounded down to a multiple of the step, so the lines keep their times while scrolling: 130
    // pixels at 2 seconds each are 260 s, and with a step of 120 drawing starts at 240.
    const std::int64_t from = std::max<std::int64_t>(0, static_cast<std::int64_t>((horizontalScrollBar()->value() - 0) * secondsPerPixel_) / step * step);
    // Keeps lines and times that are scrolled to the left out of the label column.
    p.setClipRect(QRect(left - 6, 0, size.width(), size.height()));
    const double nx = neverX();
    for (std::int64_t s = from; xOf(s) < std::min<double>(size.width(), nx - 34); s += step) {
        const double x = xOf(s);
        p.setPen(QColor(222, 222, 214));
        p.drawLine(QPointF(x, ruler), QPointF(x, size.height()));
        p.setPen(QColor(90, 90, 90));
        p.drawText(QPointF(x + 2, ruler - 5), clock(s));
    }
    // The band of the groups that never arrive.
    p.fillRect(QRectF(nx - 20, ruler, 40, size.height()), QColor(250, 228, 228));
    p.setPen(kProblemColour);
    p.drawText(QPointF(nx - 18, ruler - 5), QStringLiteral("never"));
    p.setClipping(false);
    // Rows: alternate shading, the label, the mark.
    const double r = std::max(3, rh / 2 - 2);
    for (int fg = first; fg <= last; ++fg) {
        const int y = ruler + (fg - 1) * rh - verticalScrollBar()->value();
        if (fg % 2 == 0) p.fillRect(QRect(0, y, size.width(), rh), QColor(242, 242, 236));
        p.setPen(QColor(30, 30, 30));
        p.drawText(QRect(4, y, left - 10, rh), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(title(doc_, fg), Qt::ElideRight, left - 10));
        const FlowTime t = flow_.arrival(fg);
        const double x = t.never() ? nx : xOf(t.seconds);
        // A mark scrolled under the label column is left out, since clipping is off again by now.
        if (x < left - r) continue;
        const QColor colour = t.never() ? kProblemColour : MapScene::iffColour(doc_.byte(fg, fgrec::Iff));
        p.setPen(QPen(colour.darker(140), 1.5));
        // A filled circle is an exact arrival, a white one the earliest possible; a group that
        // never arrives gets a filled red square.
        p.setBrush(t.never() || t.exact ? QBrush(colour) : QBrush(QColor(255, 255, 255)));
        const QPointF c(x, y + rh / 2.0);
        if (t.never()) p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
        else p.drawEllipse(c, r, r);
    }
    p.setPen(QColor(180, 180, 172));
    p.drawLine(QPointF(left - 6, 0), QPointF(left - 6, size.height()));
    p.drawLine(QPointF(0, ruler), QPointF(size.width(), ruler));
    pictureStale_ = false;
    ++picturesDrawn_;
}

void FlowTimeline::paintEvent(QPaintEvent*) {
    // The expensive part is redrawn only when something marked it stale or the viewport has
    // another size; other paints just copy it.
    if (pictureStale_ || picture_.isNull() || picture_.deviceIndependentSize().toSize() != viewport()->size()) drawPicture();
    QPainter p(viewport());
    p.drawPixmap(0, 0, picture_);
    if (current_ < 1 || current_ > flow_.size()) return;
    p.setRenderHint(QPainter::Antialiasing);
    const int rh = rowHeight();
    const int y = rulerHeight() + (current_ - 1) * rh - verticalScrollBar()->value();
    p.setPen(QPen(QColor(30, 30, 30), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, y + 0.5, viewport()->width() - 1.0, rh - 1.0));
    // Causes and effects: arrows from what it waits for to it, and from it
    // to what it brings in; only those with an end in view are drawn.
    auto centre = [&](int fg) {
        // Unlike markRect this also works for rows out of view, since an arrow may start or end
        // beyond the edge.
        const FlowTime t = flow_.arrival(fg);
        const double x = t.never() ? neverX() : xOf(t.seconds);
        return QPointF(x, rulerHeight() + (fg - 1) * rh - verticalScrollBar()->value() + rh / 2.0);
    };
    const QPointF me = centre(current_);
    const double top = rulerHeight(), bottom = viewport()->height();
    const double r = std::max(3, rh / 2 - 2) + 1.5;
    // The arrows of one colour are drawn together, their heads after them.
    QPainterPath path;
    QList<QLineF> lines;
    std::vector<QPolygonF> heads;
    auto arrow = [&](QPointF from, QPointF to) {
        // Both ends above the view, or both below it, means no part of the arrow can show.
        if (std::max(from.y(), to.y()) < top || std::min(from.y(), to.y()) > bottom) return;
        // From the right of one mark into the left of the other, leaving the marks clear.
        from += QPointF(r, 0);
        to -= QPointF(r, 0);
        // Half the height difference plus 10, kept within 30 and 60: a drop of 40 gives 30, one of
        // 200 gives 60. The control points are shifted sideways only, so they stay at the heights
        // of the ends, as cubicWithin requires.
        const double bend = std::clamp(std::abs(to.y() - from.y()) / 2 + 10, 30.0, 60.0);
        // Only what can show, a little past the edges so that the cut is out of sight.
        const double margin = 2 * rh;
        const std::array<QPointF, 4> whole{from, from + QPointF(bend, 0), to - QPointF(bend, 0), to};
        const std::array<QPointF, 4> curve = cubicWithin(whole, top - margin, bottom + margin);
        if (curve == whole) {
            path.moveTo(curve[0]);
            path.cubicTo(curve[1], curve[2], curve[3]);
        } else {
            // Cut short at an edge: the piece as short lines, which the
            // painter rasterizes straight, without the stroker a path or a
            // curve goes through (a group that brings in hundreds of others
            // has as many arrows leaving the view).
            constexpr int kSteps = 12;
            QPointF at = curve[0];
            for (int i = 1; i <= kSteps; ++i) {
                const double t = static_cast<double>(i) / kSteps, u = 1 - t;
                const QPointF next = u * u * u * curve[0] + 3 * u * u * t * curve[1] + 3 * u * t * t * curve[2] + t * t * t * curve[3];
                lines.append(QLineF(at, next));
                at = next;
            }
        }
        // The curve ends heading right, into the mark's left side.
        if (to.y() < top - margin || to.y() > bottom + margin) return;
        heads.push_back(QPolygonF({to + QPointF(-7, -4), to + QPointF(-7, 4), to}));
    };
    // Paints what has been gathered and empties it, so that the arrows of the next colour start
    // afresh.
    auto draw = [&](const QColor& colour) {
        p.setPen(QPen(colour, 1.6));
        if (!path.isEmpty()) p.drawPath(path);
        p.drawLines(lines);
        p.setBrush(colour);
        for (const QPolygonF& head : heads) p.drawPolygon(head);
        p.setBrush(Qt::NoBrush);
        path.clear();
        lines.clear();
        heads.clear();
    };
    // A trigger can name the group itself or one that is not in the mission; neither has an arrow
    // to draw.
    for (int w : flow_.waitsFor(current_))
        if (w >= 1 && w <= flow_.size() && w != current_) arrow(centre(w), me);
    draw(kCauseColour);
    const std::vector<int> brings = flow_.bringsIn(current_);
    for (int b : brings)
        if (b != current_) arrow(me, centre(b));
    draw(kEffectColour);
}

// The scale is kept when the size changes; only the scroll ranges and the picture follow it.
void FlowTimeline::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
    pictureStale_ = true;
}

// Both scroll bars end up here. The base class is not called: nothing is shifted on screen, the
// picture is drawn again at the new position.
void FlowTimeline::scrollContentsBy(int, int) {
    pictureStale_ = true;
    viewport()->update();
}

void FlowTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    // The current group is not changed here; the click is only reported, and the mark moves when
    // setCurrent is called in turn.
    if (const int fg = groupAt(event->position().toPoint())) emit groupClicked(fg);
}

void FlowTimeline::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // The two factors are reciprocals, so a step in and a step out restore the scale unless a
        // limit was hit.
        zoomBy(event->angleDelta().y() > 0 ? 1.25 : 0.8);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void FlowTimeline::keyPressEvent(QKeyEvent* event) {
    const int n = flow_.size();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomBy(1.25); return;
    case Qt::Key_Minus: zoomBy(0.8); return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        if (n == 0) return;
        // One row less than fits is moved, so a row of the old page stays in sight: 300 pixels of
        // rows 20 high give 15 - 1 = 14.
        const int page = std::max(1, (viewport()->height() - rulerHeight()) / rowHeight() - 1);
        int fg = current_ < 1 ? 1 : current_;
        switch (event->key()) {
        case Qt::Key_Up: fg -= 1; break;
        case Qt::Key_Down: fg += 1; break;
        case Qt::Key_Home: fg = 1; break;
        case Qt::Key_End: fg = n; break;
        case Qt::Key_PageUp: fg -= page; break;
        default: fg += page; break;
        }
        // Going past either end stops at the first or last group; like a click, the key only asks
        // for the group.
        emit groupClicked(std::clamp(fg, 1, n));
        return;
    }
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

bool FlowTimeline::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Tooltip events for the viewport arrive with positions in its own coordinates, which is
        // what groupAt expects.
        const int fg = groupAt(help->pos());
        if (fg) QToolTip::showText(help->globalPos(), tip(fg), viewport());
        else QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// -------------------------------------------------------------------- window

FlowWindow::FlowWindow(EditSession& edits, QWidget* parent)
    : WatchingDock(QStringLiteral("Flow"), parent), edits_(edits) {
    setObjectName(QStringLiteral("FlowWindow"));
    QVBoxLayout* v = makeBody(QStringLiteral("FlowHeading"));
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("FlowSplitter"));
    details_ = new QListWidget;
    details_->setObjectName(QStringLiteral("FlowDetails"));
    details_->setAccessibleName(QStringLiteral("Flow of the flight group"));
    details_->setWordWrap(true);
    // A view does not take ownership of its delegate, so the list is made its parent as well.
    details_->setItemDelegate(new FlowSentenceDelegate(details_));
    heading_->setBuddy(details_);
    timeline_ = new FlowTimeline(edits_.document(), edits_.flow().flow());
    split->addWidget(details_);
    split->addWidget(timeline_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    connect(&edits_, &EditSession::changed, this, [this](const ChangeSummary& what) { changed(what); });
    // After another document is loaded the old group number means nothing. A hidden window just
    // stays marked as stale.
    connect(&edits_, &EditSession::documentReset, this, [this] {
        group_ = 0;
        stale_ = true;
        if (isVisible()) recomputeAll();
    });
    connect(details_, &QListWidget::activated, this, [this](const QModelIndex& index) {
        const int fg = index.data(FgRole).toInt();
        const long offset = static_cast<long>(index.data(OffsetRole).toLongLong());
        if (fg < 1) return;
        // Rows about a field lead to that field; those with an offset of -1 lead to the group.
        if (offset >= 0) emit fieldActivated(fg, static_cast<std::size_t>(offset));
        else emit groupActivated(fg);
    });
    connect(timeline_, &FlowTimeline::groupClicked, this, [this](int fg) { emit groupActivated(fg); });
}

void FlowWindow::showList() {
    show();
    raise();
    details_->setFocus(Qt::OtherFocusReason);
}

void FlowWindow::followGroup(int fg) {
    if (fg == group_) return;
    // Remembered even when nothing can be shown now; recomputeAll applies it later.
    group_ = fg;
    if (!isVisible() || stale_) return;
    timeline_->setCurrent(fg);
    refreshDetails();
}

const MissionFlow& FlowWindow::flow() const { return edits_.flow().flow(); }

void FlowWindow::recomputeAll() {
    stale_ = false;
    // Worked out only when nobody has since the mission was opened.
    edits_.flow().current();
    // The group may have gone while the window was not following changes.
    if (!edits_.document().hasFlightGroup(group_)) group_ = 0;
    // The ranges and scale have to be right before setCurrent scrolls to the group. setCurrent
    // returns early for an unchanged group, so the details are refreshed separately.
    timeline_->resetAll(true);
    timeline_->setCurrent(group_);
    refreshDetails();
}

void FlowWindow::changed(const ChangeSummary& what) {
    if (stale_ || !isVisible()) {
        stale_ = true;  // nothing is computed while nobody looks
        return;
    }
    // Without a computed flow there is no list of moved groups to go by, so everything is worked
    // out and fitted anew.
    if (!edits_.flow().ready()) return recomputeAll();
    const MissionDocument& doc = edits_.document();
    if (what.structure && group_ && !doc.hasFlightGroup(group_)) group_ = 0;
    if (what.structure || what.touches(fields::kFeedFlow)) {
        // The session's flow follows the change before it is announced.
        const std::vector<int>& moved = edits_.flow().lastMoved();
        // When groups came or went, or every arrival moved, the timeline is reset but keeps the
        // user's scale; otherwise only the groups that moved are looked at.
        if (what.structure || static_cast<int>(moved.size()) == doc.flightGroupCount()) timeline_->resetAll(false);
        else timeline_->groupsChanged(moved);
        refreshDetails();
        return;
    }
    // A name or a map field leaves the times alone, so labels and sentences are refreshed without
    // touching the axis.
    if (what.touches(fields::kFeedDisplayName | fields::kFeedMap)) {
        timeline_->rowsChanged(what.flightGroups);
        refreshDetails();
    }
}

void FlowWindow::refreshDetails() {
    const MissionDocument& doc = edits_.document();
    const MissionFlow& flow = this->flow();
    const int fg = group_;
    // Copied before clear() deletes the items, to find the same row again at the end.
    const QString current = details_->currentItem() ? details_->currentItem()->text() : QString();
    const int currentRow = details_->currentRow();
    details_->clear();
    if (!doc.hasFlightGroup(fg)) {
        heading_->setText(QStringLiteral("Select a flight group to see when it arrives and what it waits for."));
        return;
    }
    heading_->setText(title(doc, fg) + QLatin1Char(':'));
    const FlowTime a = flow.arrival(fg);
    // Rows about the arrival lead to the condition of its first trigger.
    const long trigger1 = static_cast<long>(fgrec::ArrivalTrigger1 + trigger::Condition.offset);
    if (a.never())
        row(details_, QStringLiteral("Never arrives: ") + fromBytes(flow.neverReason(doc, fg, kChainShown)), fg, trigger1);
    else
        row(details_, QStringLiteral("Arrives %1: %2").arg(when(a), conditions(doc, fg, kFlowArrival, true)), fg, trigger1);
    // Each trigger that looks at something, to its control.
    const std::span<const std::uint8_t> rec = doc.record(fg);
    for (int t = 1; t <= 2; ++t) {
        const std::size_t base = t == 1 ? fgrec::ArrivalTrigger1 : fgrec::ArrivalTrigger2;
        // A trigger that is true from the start waits for nothing and gets no row of its own.
        if (rec[base + trigger::Condition.offset] == vocab::kConditionAlwaysTrue) continue;
        row(details_, QStringLiteral("Arrival trigger %1: %2").arg(t).arg(triggerPhrase(doc, rec, base)), fg,
            static_cast<long>(base + trigger::Condition.offset));
    }
    const std::vector<int> chain = flow.arrivalChain(doc, fg);
    if (chain.size() > 1) {
        // A long chain keeps its start and its last steps.
        QStringList steps;
        const std::size_t n = chain.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (n > kChainShown && i == kChainHead) {
                steps << QStringLiteral("... %1 more ...").arg(n - kChainShown);
                // For 12 steps this prints 0 and 1, then "... 4 more ...", and sets i to 5; the
                // loop's increment goes on with 6, so 6 to 11 complete the eight.
                i = n - (kChainShown - kChainHead) - 1;
                continue;
            }
            steps << QStringLiteral("%1 (%2)").arg(title(doc, chain[i]), clock(flow.arrival(chain[i]).seconds));
        }
        // Activating the chain leads to the step just before its last one; the size test above
        // guarantees that it exists.
        row(details_, steps.join(QStringLiteral(" > ")), chain[n - 2], -1);
    }
    for (int w : flow.waitsFor(fg)) {
        if (!doc.hasFlightGroup(w)) {
            // There is no such group to go to, so the row leads to this group's own trigger
            // instead.
            row(details_, QStringLiteral("Waits for FG %1, which is not in the mission").arg(w), fg, trigger1);
            continue;
        }
        const FlowTime t = flow.arrival(w);
        row(details_,
            QStringLiteral("Waits for %1 (%2)").arg(title(doc, w), t.never() ? QStringLiteral("never arrives")
                                                                              : QStringLiteral("arrives ") + when(t)),
            w, -1);
    }
    const FlowTime d = flow.departure(fg);
    const long leave1 = static_cast<long>(fgrec::DepartureTrigger1 + trigger::Condition.offset);
    if (d.never())
        row(details_,
            a.never() ? QStringLiteral("Never leaves: it never arrives")
                      : QStringLiteral("Never leaves: ") + conditions(doc, fg, kFlowDeparture, false),
            fg, leave1);
    else
        row(details_, QStringLiteral("Leaves %1: %2").arg(when(d), conditions(doc, fg, kFlowDeparture, false)), fg, leave1);
    const std::vector<int> brings = flow.bringsIn(fg);
    int listed = 0;
    for (int b : brings) {
        // With 250 groups, 200 get a row and the line after the loop reports "and 50 more".
        if (++listed > kListedAtMost) break;
        const FlowTime t = flow.arrival(b);
        row(details_,
            QStringLiteral("Brings in %1 (%2)").arg(title(doc, b), t.never() ? QStringLiteral("never arrives")
                                                                              : QStringLiteral("arrives ") + when(t)),
            b, -1);
    }
    if (static_cast<int>(brings.size()) > kListedAtMost)
        row(details_, QStringLiteral("and %1 more groups it brings in").arg(brings.size() - kListedAtMost), fg, -1);
    // Goals are numbered from 1 in the text while goalBase counts from 0, hence the - 1 in the
    // offset.
    for (const GoalNeverMet& g : flow.goalsNeverMet(fg))
        row(details_,
            QStringLiteral("Goal %1 (\"%2\") can never be met").arg(g.goal).arg(g.bonus ? QStringLiteral("bonus must")
                                                                                       : QStringLiteral("must")),
            fg, static_cast<long>(fgrec::goalBase(static_cast<std::size_t>(g.goal - 1)) + goal::GoalCondition.offset));
    // The row the user was on stays current when it is still there.
    int keep = 0;
    // Rows are matched by their text, as their positions shift between refreshes; of several equal
    // ones the last is taken, and the first row is used when none matches.
    for (int i = 0; i < details_->count(); ++i)
        if (details_->item(i)->text() == current) keep = i;
    if (current.isEmpty() && currentRow > 0) keep = std::min(currentRow, details_->count() - 1);
    details_->setCurrentRow(keep);
}

}  // namespace vessik::ui
