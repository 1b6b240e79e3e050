#include "coordinatespage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/controlrules.h"
#include "fields.h"
#include "coordinate.h"
#include "mission.h"
#include "fieldbinding.h"
#include "session/qtext.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::named;

namespace {

WordField axisOf(int column, int startPoint) {
    return point::axis(column) + fgrec::startPointBase(static_cast<std::size_t>(startPoint));
}

const char* const kUse[] = {"StartPoints[0].Enabled", "StartPoints[1].Enabled", "StartPoints[2].Enabled",
                            "StartPoints[3].Enabled"};
const char* const kRegion[] = {"StartPoints[0].Region", "StartPoints[1].Region", "StartPoints[2].Region",
                               "StartPoints[3].Region"};

}  // namespace

CoordinatesPage::CoordinatesPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGWps"), {Place::Coordinates}) {
    auto* h = new QHBoxLayout(this);

    auto* side = new QGridLayout;
    side->setVerticalSpacing(0);
    side->addWidget(make::label(QStringLiteral("Sector:"), QStringLiteral("Label49")), 0, 1);
    for (int n = 1; n <= 4; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        ChkFGWPUse[i] = bind(kUse[i]).check();
        // The rows are the mission's region names (fillRegions).
        ComboFGWpSec[i] = bind(kRegion[i]).list(14);
        side->addWidget(ChkFGWPUse[i], n, 0);
        side->addWidget(ComboFGWpSec[i], n, 1);
    }
    // Row 0 and column 0 are titles; rows 1 to 4 are start points 1 to 4.
    SGWps = named(new CellGrid(5, 4), QStringLiteral("SGWps"));
    SGWps->setAccessibleName(QStringLiteral("Start points"));
    titleCells(SGWps, {QString(), "Start 1", "Start 2", "Start 3", "Start 4"}, {QString(), "X", "Y", "Z"});
    SGWps->horizontalHeader()->hide();
    SGWps->verticalHeader()->hide();
    SGWps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGWps->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGWps->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows as high as the lists beside them, so the two line up.
    const int rowHeight = ComboFGWpSec[0]->sizeHint().height();
    const int columnWidth = SGWps->fontMetrics().horizontalAdvance(QStringLiteral("-204.80")) + 24;
    const QBrush titleBrush = SGWps->palette().button();
    for (int r = 0; r < 5; ++r) {
        SGWps->setRowHeight(r, rowHeight);
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || c == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(titleBrush);
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            SGWps->setItem(r, c, item);
        }
    }
    for (int c = 0; c < 4; ++c) SGWps->setColumnWidth(c, columnWidth);
    SGWps->setFixedSize(columnWidth * 4 + 2 * SGWps->frameWidth(), rowHeight * 5 + 2 * SGWps->frameWidth());
    h->addWidget(SGWps, 0, Qt::AlignTop);

    for (int r = 0; r < 5; ++r) side->setRowMinimumHeight(r, rowHeight);
    auto* sideBox = new QVBoxLayout;
    sideBox->addLayout(side);
    sideBox->addStretch(1);
    h->addLayout(sideBox);
    h->addStretch(1);

    rules::onCellEdit(SGWps, {[this](int column, int row, const QString& text) { SGWpsSetEditText(column, row, text); },
                              [this](int column, int row) { cellOpened(column, row); },
                              [this](int column, int row) { cellReverted(column, row); },
                              [this](int, int) { if (doc().hasFlightGroup(fg())) showGrid(); }});

    // The region names are the mission's: refilled when a mission is opened
    // or a region renamed.
    connect(&host_.edits(), &EditSession::documentReset, this, &CoordinatesPage::fillRegions);
    connect(&host_.edits(), &EditSession::changed, this, [this](const ChangeSummary& what) {
        if (what.touches(fields::kFeedRegionName) && !what.structure) fillRegions();
    });
    fillRegions();
    // A start point's position is the group's own: with several groups
    // selected the grid says it sets the one on the pages only.
    const auto explain = [this] {
        SGWps->setToolTip(selection().isMulti() && selection().fg() > 0
                              ? QStringLiteral("Set for FG %1 only: each flight group keeps its own start points' "
                                               "positions.")
                                    .arg(selection().fg())
                              : QString());
    };
    connect(&selection(), &Selection::groupsChanged, this, explain);
    connect(&selection(), &Selection::fgChanged, this, explain);
}

void CoordinatesPage::labelGrid() {
    rules::showCell(SGWps, 1, 0, QStringLiteral("X"));
    rules::showCell(SGWps, 2, 0, QStringLiteral("Y"));
    rules::showCell(SGWps, 3, 0, QStringLiteral("Z"));
    // Every row stores into its own start point, so every row has a title.
    for (int n = 1; n <= 4; ++n) rules::showCell(SGWps, 0, n, QStringLiteral("Start %1").arg(n));
    const QString zero = fromBytes(coordinateToText(0, localeDecimalSeparator()));
    for (int c = 1; c <= 3; ++c) rules::showCell(SGWps, c, 1, zero);
}

void CoordinatesPage::fillRegions() {
    const QStringList names = host_.sectorNames();
    for (QComboBox* box : ComboFGWpSec) rules::setRows(box, names);
    // The refill dropped each start point's region.
    if (isEnabled() && doc().hasFlightGroup(fg())) {
        const EditSession::DisplayWrites display;
        showRegions();
    }
}

void CoordinatesPage::showRegions() { showFields({kRegion[0], kRegion[1], kRegion[2], kRegion[3]}); }

void CoordinatesPage::showGrid() {
    const char sep = localeDecimalSeparator();
    for (int n = 1; n <= 4; ++n)
        for (int c = 1; c <= 3; ++c)
            rules::showCell(SGWps, c, n, fromBytes(coordinateToText(doc().word(fg(), axisOf(c, n)), sep)));
}

void CoordinatesPage::showUse() {
    // A box whose state changes runs its handler.
    showFields({kUse[0], kUse[1], kUse[2], kUse[3]});
}

void CoordinatesPage::dropCellEditor() { rules::dropCellEditor(SGWps); }

void CoordinatesPage::showGroup() {
    showRegions();
    showGrid();
    showUse();
}

void CoordinatesPage::showNone() {
    for (int n = 1; n <= 4; ++n)
        for (int c = 1; c <= 3; ++c) rules::showCell(SGWps, c, n, QString());
    // The boxes' handlers run and find no flight group to write to.
    clearFields();
}

void CoordinatesPage::SGWpsSetEditText(int column, int row, const QString& text) {
    if (row < 1 || row > 4 || column < 1 || column > 3) return;
    const std::string bytes = toBytes(text);
    const char sep = localeDecimalSeparator();
    const auto v = textToCoordinate(bytes, sep);
    if (const auto* error = std::get_if<CoordinateError>(&v)) {
        // Nothing to convert yet ("", "-", "."): no error, nothing stored.
        if (!isCoordinatePrefix(bytes, sep))
            host_.showError(QString::fromLatin1(coordinateErrorMessage(*error)) + QLatin1Char('.'));
        return;
    }
    storeWord(axisOf(column, row), std::get<std::int32_t>(v), Typing::Merge);
}

// Escape puts the cell's old text back, and the old value with it: the keys
// typed before it were stored as they came.
void CoordinatesPage::cellOpened(int column, int row) {
    editStart_.reset();
    if (row < 1 || row > 4 || column < 1 || column > 3 || !doc().hasFlightGroup(fg())) return;
    editStart_ = EditStart{fg(), column, row, doc().word(fg(), axisOf(column, row))};
}

void CoordinatesPage::cellReverted(int column, int row) {
    const auto start = editStart_;
    editStart_.reset();
    if (!start || start->fg != fg() || start->column != column || start->row != row) return;
    storeWord(axisOf(column, row), start->value, Typing::Merge);
}

void CoordinatesPage::selectStartPoint(int n) { SGWps->setCurrentCell(n, 1); }

}  // namespace vessik::ui
