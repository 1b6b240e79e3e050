#include "referenceswindow.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "fields.h"
#include "layout.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "mission.h"

namespace vessik::ui {

ReferencesWindow::ReferencesWindow(EditSession& edits, QWidget* parent)
    : WatchingDock(QStringLiteral("References"), parent), edits_(edits) {
    setObjectName(QStringLiteral("ReferencesWindow"));
    QVBoxLayout* v = makeBody(QStringLiteral("ReferencesHeading"));
    view_ = new QListWidget;
    view_->setObjectName(QStringLiteral("ReferencesView"));
    view_->setAccessibleName(QStringLiteral("References"));
    view_->setUniformItemSizes(true);
    heading_->setBuddy(view_);
    v->addWidget(view_, 1);

    connect(&edits_, &EditSession::changed, this, [this](const ChangeSummary& what) { changed(what); });
    connect(&edits_, &EditSession::documentReset, this, [this] {
        holding_ = false;
        group_ = 0;  // the main window says which group it shows of the new mission
        stale_ = true;
        if (isVisible()) scheduleRefresh();
    });
    // Double-click or Return. The place is copied: going there may change
    // the list under it.
    connect(view_, &QListWidget::activated, this, [this](const QModelIndex& index) {
        if (index.row() < 0 || index.row() >= static_cast<int>(refs_.size())) return;
        const RefSlot slot = refs_[static_cast<std::size_t>(index.row())];
        holding_ = true;
        going_ = true;
        emit referenceActivated(slot);
        going_ = false;
    });
}

void ReferencesWindow::showList() {
    show();
    raise();
    view_->setFocus(Qt::OtherFocusReason);
}

void ReferencesWindow::followGroup(int fg) {
    if (going_) return;
    holding_ = false;
    if (fg == group_) return;
    group_ = fg;
    if (isVisible())
        scheduleRefresh();
    else
        stale_ = true;
}

void ReferencesWindow::scheduleRefresh() {
    // An edit that renumbers the group on the pages reports both the new
    // number and the change: one walk, once both are in.
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!queued_) return;
            if (isVisible()) {
                refresh();
            } else {
                queued_ = false;
                stale_ = true;
            }
        },
        Qt::QueuedConnection);
}

void ReferencesWindow::changed(const ChangeSummary& what) {
    // The group on the pages is renumbered by the main window, which says
    // so before this runs; a group held here is renumbered here.
    if (holding_ && what.structure) group_ = what.follow(group_);
    if (!isVisible()) {
        stale_ = true;  // nothing is walked while nobody looks
        return;
    }
    bool again = what.structure || what.touches(fields::kFeedReference);
    // A line names the group that holds the slot: a rename of it, or of
    // the group listed for, shows.
    if (!again && what.touches(fields::kFeedDisplayName))
        for (int fg : what.flightGroups)
            again = again || fg == group_ ||
                    std::any_of(refs_.begin(), refs_.end(), [fg](const RefSlot& r) { return r.fromFg == fg; });
    if (again) scheduleRefresh();
}

void ReferencesWindow::refresh() {
    stale_ = false;
    queued_ = false;
    const MissionDocument& doc = edits_.document();
    if (!doc.hasFlightGroup(group_)) group_ = 0;
    refs_ = group_ > 0 ? referencesTo(doc, group_) : std::vector<RefSlot>{};

    QString name = QStringLiteral("FG %1").arg(group_);
    if (group_ > 0)
        if (const std::string text = doc.text(group_, fgrec::Name); !text.empty()) name += QLatin1Char(' ') + fromBytes(text);
    if (group_ == 0)
        heading_->setText(QStringLiteral("Select a flight group to see every place that names it."));
    else if (group_ - 1 > kMaxReferencedIndex)
        heading_->setText(QStringLiteral("%1: a reference holds one byte, so only the first %2 flight groups can be named.")
                              .arg(name)
                              .arg(kMaxReferencedIndex + 1));
    else if (refs_.empty())
        heading_->setText(QStringLiteral("Nothing names %1.").arg(name));
    else
        heading_->setText(refs_.size() == 1 ? QStringLiteral("%1 is named in 1 place:").arg(name)
                                            : QStringLiteral("%1 is named in %2 places:").arg(name).arg(refs_.size()));

    QStringList lines;
    lines.reserve(static_cast<qsizetype>(refs_.size()));
    for (const RefSlot& r : refs_) lines.append(fromBytes(referenceLine(doc, r)));
    bool same = view_->count() == lines.size();
    for (int i = 0; same && i < view_->count(); ++i) same = view_->item(i)->text() == lines.at(i);
    if (same) return;
    // The row the user was on stays current, so walking the places one by
    // one survives an edit made at one of them.
    const int row = view_->currentRow();
    view_->clear();
    view_->addItems(lines);
    if (!lines.isEmpty()) view_->setCurrentRow(std::clamp(row, 0, static_cast<int>(lines.size()) - 1));
}

}  // namespace vessik::ui
