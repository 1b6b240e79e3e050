// The Flow window: when the current flight group can arrive and leave and
// why, as sentences, with the chain back to the start and the groups it
// brings in, above a timeline of the whole mission (one mark per group at
// its earliest arrival). It reads the mission's flow that the edit session
// keeps up to date; Return or a double-click asks the main window to go to
// a group or to a trigger's control.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <QPixmap>
#include <array>
#include <cstddef>
#include <vector>

#include "change.h"
#include "flow.h"
#include "watchingdock.h"

class QLabel;
class QListWidget;

namespace vessik::ui {

class EditSession;

// The timeline: a row per group, its mark at its earliest arrival on the
// time axis (solid when exact, open for a lower bound), coloured by
// allegiance; groups that never arrive sit in a band of their own after
// the axis. Only the rows in view are drawn, the marks kept as one picture
// of the view that is drawn again when what is in view changed; the arrows
// of the current group go over it.
class FlowTimeline : public QAbstractScrollArea {
    Q_OBJECT
public:
    FlowTimeline(const MissionDocument& doc, const MissionFlow& flow, QWidget* parent = nullptr);

    // Everything may read differently (a new mission, a renumbering); fit
    // sets the zoom to show the mission's whole span.
    void resetAll(bool fit);
    // The arrivals of these groups (numbered as now) may have moved.
    void groupsChanged(const std::vector<int>& fgs);
    // A name or an allegiance shown in a row changed.
    void rowsChanged(const std::vector<int>& fgs);
    void setCurrent(int fg);
    int current() const { return current_; }

    // Where fg's mark is drawn now, in the viewport; empty when its row is
    // out of view.
    QRectF markRect(int fg) const;
    // The group whose row is at a viewport point; 0 for none.
    int groupAt(QPoint viewportPos) const;
    // Seconds per pixel of the axis.
    double secondsPerPixel() const { return secondsPerPixel_; }
    void zoomBy(double factor);
    // How often the marks' picture was drawn, for measuring.
    int picturesDrawn() const { return picturesDrawn_; }

signals:
    void groupClicked(int fg);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowHeight() const;
    int labelWidth() const;
    int rulerHeight() const;
    double xOf(std::int64_t seconds) const;  // in the viewport
    double neverX() const;
    void updateRanges();
    void updateEnd();
    void ensureVisible(int fg);
    bool rowInView(int fg) const;
    QString tip(int fg) const;
    void drawPicture();

    const MissionDocument& doc_;
    const MissionFlow& flow_;
    int current_ = 0;
    double secondsPerPixel_ = 2.0;
    std::int64_t end_ = 0;  // the latest arrival that comes
    QPixmap picture_;
    mutable QFont labelFont_;
    mutable int labelWidth_ = -1;
    bool pictureStale_ = true;
    int picturesDrawn_ = 0;
};

// The sentences' rows, measured as the style measures them but without
// laying a sentence out when it plainly fits on one line: the list asks
// every row's size on each change (a group bringing in hundreds of others
// has as many rows), and only those that may wrap, or hold characters the
// font may not have, are laid out. Sizes laid out are kept for the width.
class FlowSentenceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QSize laidOut(const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text) const;

    // What the sizes were measured for.
    mutable QFont font_;
    mutable int width_ = -2;
    mutable std::array<qreal, 128> advance_{};  // of each printable ASCII character
    mutable QSize oneLine_;                   // a one-line row, less its text's advance
    mutable qreal oneLineAdvance_ = 0;
    mutable QHash<QString, QSize> sizes_;
};

class FlowWindow : public WatchingDock {
    Q_OBJECT
public:
    FlowWindow(EditSession& edits, QWidget* parent = nullptr);

    QListWidget* details() const { return details_; }
    FlowTimeline* timeline() const { return timeline_; }
    // The session's flow, which the window reads.
    const MissionFlow& flow() const;
    int group() const { return group_; }
    // Shows the window and puts the keyboard on the sentences.
    void showList();
    // The group on the pages changed (0: none).
    void followGroup(int fg);

signals:
    void groupActivated(int fg);
    // A trigger's (or goal's) field of a group: its control on its tab.
    void fieldActivated(int fg, std::size_t offset);

protected:
    void refreshStale() override { recomputeAll(); }

private:
    void changed(const ChangeSummary& what);
    void recomputeAll();
    void refreshDetails();

    EditSession& edits_;
    QListWidget* details_;
    FlowTimeline* timeline_;
    int group_ = 0;
};

}  // namespace vessik::ui
