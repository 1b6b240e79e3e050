// The strip under the pages: the region list, the regions the map overlays,
// and the mission's counts with the buttons of the mission's dialogs.
#include "missionstrip.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/controlrules.h"
#include "common/glyphs.h"
#include "map/mapwindow.h"
#include "mission.h"
#include "session/missionsession.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::label;
using make::named;

namespace {
// The room for a region name in the strip, in average characters.
constexpr int kRegionNameChars = 16;
}  // namespace

MissionStrip::MissionStrip(MissionSession& session, QWidget* parent) : QFrame(parent), session_(session) {
    setObjectName(QStringLiteral("Panel1"));
    setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(this);
    // Tight: every line the strip takes is one the pages above do not get.
    h->setContentsMargins(4, 2, 4, 2);
    ListSectors = named(new QListWidget, QStringLiteral("ListSectors"));
    ListSectors->setMaximumHeight(ListSectors->fontMetrics().height() * 4 + 2 * ListSectors->frameWidth() + 6);
    ListSectors->setMinimumWidth(ListSectors->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    h->addWidget(ListSectors);

    auto* shows = new QVBoxLayout;
    shows->setSpacing(0);
    for (std::size_t i = 0; i < 4; ++i) {
        chkShowS[i] = named(new QCheckBox, QStringLiteral("chkShowS%1").arg(i + 1));
        chkShowS[i]->setChecked(true);
        chkShowS[i]->setToolTip(QStringLiteral("Draw this region's objects when the map shows all regions overlaid"));
        shows->addWidget(chkShowS[i]);
    }
    h->addLayout(shows);

    auto* sectors = new QVBoxLayout;
    cmdEditSectors = named(new QPushButton(QStringLiteral("Edit sector properties")), QStringLiteral("cmdEditSectors"));
    sectors->addWidget(cmdEditSectors);
    imgSectorprev = label(QString(), QStringLiteral("imgSectorprev"));
    imgSectorprev->setPixmap(glyphs::sectorPreview(48));
    imgSectorprev->setToolTip(QStringLiteral("Open the map"));
    sectors->addWidget(imgSectorprev, 0, Qt::AlignHCenter);
    h->addLayout(sectors);
    h->addStretch(1);

    auto* info = named(new QFrame, QStringLiteral("PanelMissionInfo"));
    info->setStyleSheet(QStringLiteral("#PanelMissionInfo { background-color: teal; } "
                                       "#PanelMissionInfo QLabel { color: white; }"));
    auto* g = new QGridLayout(info);
    g->setContentsMargins(6, 3, 6, 3);
    g->setVerticalSpacing(1);
    auto* heading = label(QStringLiteral("Mission info:"));
    QFont uf = heading->font();
    uf.setUnderline(true);
    heading->setFont(uf);
    g->addWidget(heading, 0, 0, 1, 2);
    g->addWidget(label(QStringLiteral("Total number of flight groups:")), 1, 0);
    lblTFGs = label(QStringLiteral("0"), QStringLiteral("lblTFGs"));
    g->addWidget(lblTFGs, 1, 1);
    g->addWidget(label(QStringLiteral("Total number of rmessages:")), 2, 0);
    lblTmsgs = label(QStringLiteral("0"), QStringLiteral("lblTmsgs"));
    g->addWidget(lblTmsgs, 2, 1);
    Button1 = named(new QPushButton(QStringLiteral("Edit mission preferences")), QStringLiteral("Button1"));
    g->addWidget(Button1, 3, 0, 1, 2);
    h->addWidget(info);
    // Its height never depends on the mission: fixed, so new region names or
    // counts after an open do not make the whole window lay out and repaint.
    setFixedHeight(sizeHint().height());

    for (QCheckBox* box : chkShowS)
        connect(box, &QCheckBox::toggled, this, [this] { emit overlaidRegionsChanged(overlaidRegions()); });
    onWidgetClicked(imgSectorprev, [this] { emit mapRequested(); });
    // The region list and the selection's region follow each other.
    Selection* selection = &session_.selection();
    connect(ListSectors, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = ListSectors->selectedItems();
        session_.selection().setSector(selected.isEmpty() ? -1 : ListSectors->row(selected.constFirst()));
    });
    connect(selection, &Selection::sectorChanged, this, [this](int row) {
        const QSignalBlocker quiet(ListSectors);
        if (row < 0)
            ListSectors->clearSelection();
        else
            ListSectors->setCurrentRow(row);
    });
    connect(&session_, &MissionSession::replaced, this, &MissionStrip::refresh);
    ListSectors->setAccessibleName(QStringLiteral("Regions"));
}

unsigned MissionStrip::overlaidRegions() const {
    unsigned mask = 0;
    for (std::size_t r = 0; r < chkShowS.size(); ++r)
        if (chkShowS[r]->isChecked()) mask |= 1u << r;
    return mask;
}

void MissionStrip::refresh() {
    showRegions();
    showCaptions();
    lblTFGs->setText(QString::number(session_.document().flightGroupCount()));
    lblTmsgs->setText(QString::number(session_.document().messageCount()));
}

void MissionStrip::showRegions() {
    // The pages and dialogs refill their own lists of regions.
    const QStringList names = session_.sectorNames();
    rules::setRows(ListSectors, names);
    for (int r = 0; r < ListSectors->count(); ++r) ListSectors->item(r)->setToolTip(names.at(r));
    // The refill dropped the list's selection.
    session_.selection().setSector(-1);
}

void MissionStrip::showCaptions() {
    // A long region name would widen the strip until the buttons beside it
    // leave the window: it is cut short, and said whole in the tooltip and
    // to a screen reader.
    const QStringList names = session_.sectorNames();
    for (std::size_t r = 0; r < 4; ++r) {
        const QString prefix = QStringLiteral("Show objects in: ");
        const QString& name = names.at(static_cast<int>(r));
        QCheckBox* box = chkShowS[r];
        const QFontMetrics fm = box->fontMetrics();
        const int room = fm.horizontalAdvance(QLatin1Char('x')) * kRegionNameChars;
        box->setText(prefix + fm.elidedText(name, Qt::ElideRight, room));
        box->setAccessibleName(prefix + name);
        box->setToolTip(QStringLiteral("%1%2\nDraw this region's objects when the map shows all regions overlaid")
                            .arg(prefix, name));
    }
}

void MissionStrip::documentChanged(const ChangeSummary& what) {
    if (what.structure) lblTFGs->setText(QString::number(session_.document().flightGroupCount()));
    if (!what.header) return;
    const QStringList names = session_.sectorNames();
    bool renamed = ListSectors->count() != names.size();
    for (int r = 0; !renamed && r < names.size(); ++r) renamed = ListSectors->item(r)->text() != names.at(r);
    if (!renamed) return;
    showRegions();
    // The captions follow a rename at once, so no window shows a stale name.
    showCaptions();
}


}  // namespace vessik::ui
