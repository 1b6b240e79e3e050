#include "orderspage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/controlrules.h"
#include "session/editsession.h"
#include "fields.h"
#include "mission.h"
#include "fieldbinding.h"
#include "session/qtext.h"
#include "vocab.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::edit;
using make::label;
using make::list;
using make::named;

namespace {

// The fields of the order the selectors choose, by key path.
constexpr int kSlots = static_cast<int>(fgrec::kOrderSlots);
const char* const kType = "Orders[%1].OrderType";
const char* const kThrottle = "Orders[%1].Throttle";
const char* const kParameters[] = {"Orders[%1].Parameter1", "Orders[%1].Parameter2"};
const char* const kClasses[] = {"Orders[%1].Target1Class", "Orders[%1].Target2Class", "Orders[%1].Target3Class",
                                "Orders[%1].Target4Class"};
const char* const kIndexes[] = {"Orders[%1].Target1Index", "Orders[%1].Target2Index", "Orders[%1].Target3Index",
                                "Orders[%1].Target4Index"};
const char* const kBoth[] = {"Orders[%1].Targets12Both", "Orders[%1].Targets34Both"};
const char* const kUnknowns[] = {"Orders[%1].OrderU1", "Orders[%1].OrderU2", "Orders[%1].OrderU3",
                                 "Orders[%1].OrderU4"};

}  // namespace

OrdersPage::OrdersPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGOrders"), {Place::Orders}) {
    auto* v = new QVBoxLayout(this);
    auto* which = named(new QGroupBox(QStringLiteral("Show orders in sector             Order list")),
                        QStringLiteral("GroupBox5"));
    auto* wh = new QHBoxLayout(which);
    ComboFGOrdersector = list(QStringLiteral("ComboFGOrdersector"), {}, 14);
    ComboFGOrderlist = list(QStringLiteral("ComboFGOrderlist"), fromRows(vocab::orderSlotLabels()), 8);
    wh->addWidget(ComboFGOrdersector);
    wh->addWidget(ComboFGOrderlist);
    wh->addStretch(1);
    v->addWidget(which);

    // Every field is the order the selectors choose, at the moment it is used.
    const auto slot = [this] { return currentOrderSlot() - 1; };
    auto* fields = new QGridLayout;
    FieldBinding& type = bind(kType, kSlots, slot);
    FieldBinding& throttle = bind(kThrottle, kSlots, slot);
    FieldBinding& delay = bind(kParameters[0], kSlots, slot);
    FieldBinding& attempts = bind(kParameters[1], kSlots, slot);
    fields->addWidget(label(type.caption(), QStringLiteral("Label17")), 0, 0);
    fields->addWidget(type.list(20), 0, 1);
    fields->addWidget(label(throttle.caption(), QStringLiteral("Label18")), 0, 2);
    fields->addWidget(throttle.list(5), 0, 3);
    fields->addWidget(label(delay.caption(), QStringLiteral("lbldelay")), 1, 0);
    fields->addWidget(delay.number(4), 1, 1, Qt::AlignLeft);
    fields->addWidget(label(attempts.caption(), QStringLiteral("lblattempts")), 1, 2);
    fields->addWidget(attempts.number(4), 1, 3, Qt::AlignLeft);
    fields->setColumnStretch(4, 1);
    v->addLayout(fields);

    auto* targets = named(new QGroupBox(QStringLiteral("Targets")), QStringLiteral("GroupBox6"));
    auto* tg = new QGridLayout(targets);
    tg->addWidget(label(QStringLiteral("#")), 0, 0);
    tg->addWidget(label(QStringLiteral("Target class")), 0, 1);
    tg->addWidget(label(QStringLiteral("Target index")), 0, 2);
    for (int t = 0; t < 4; ++t) {
        const auto i = static_cast<std::size_t>(t);
        // Target 1 has the short class list, targets 2 to 4 the wide one (the table's rows).
        ComboFGOrderTC[i] = bind(kClasses[i], kSlots, slot)
                                .onPick([this, t](int row) { targetClassClick(t + 1, row); })
                                .list(16);
        // The index's rows follow the class.
        ComboFGOrderTI[i] = bind(kIndexes[i], kSlots, slot).list(fromRows(vocab::numberRows(188)), 20, RowStore::SharedList);
        tg->addWidget(label(QStringLiteral("%1:").arg(t + 1)), t + 1, 0);
        tg->addWidget(ComboFGOrderTC[i], t + 1, 1);
        tg->addWidget(ComboFGOrderTI[i], t + 1, 2);
    }
    tg->addWidget(bind(kBoth[0], kSlots, slot).check(), 5, 0, 1, 3);
    tg->addWidget(bind(kBoth[1], kSlots, slot).check(), 6, 0, 1, 3);
    v->addWidget(targets);

    auto* unknowns = new QHBoxLayout;
    for (int u = 0; u < 4; ++u) {
        unknowns->addWidget(label(QStringLiteral("?"), QStringLiteral("Label%1").arg(60 + u)));
        unknowns->addWidget(bind(kUnknowns[u], kSlots, slot).number(4));
    }
    unknowns->addStretch(1);
    v->addLayout(unknowns);

    auto* co = new QHBoxLayout;
    cmdFGEditTC = named(new QPushButton(QStringLiteral("Edit/view co-ordinates")), QStringLiteral("cmdFGEditTC"));
    co->addWidget(label(QStringLiteral("For co-ordinate based orders, click here to edit the co-ordinates")));
    co->addWidget(cmdFGEditTC);
    co->addStretch(1);
    v->addLayout(co);
    v->addStretch(1);

    // Every handler takes the order selected at the moment it runs.
    rules::onPick(ComboFGOrdersector, [this](int row) { chooseOrder(row + 1, selection().order()); });
    rules::onPick(ComboFGOrderlist, [this](int row) { chooseOrder(selection().region(), row + 1); });
    connect(&selection(), &Selection::orderChanged, this, [this] {
        showSelectors();
        ShowOrder();
    });
    connect(cmdFGEditTC, &QPushButton::clicked, this, &OrdersPage::editCoordinatesClicked);

    // The region names are the mission's: refilled when a mission is opened
    // or a region renamed.
    connect(&host_.edits(), &EditSession::documentReset, this, &OrdersPage::fillRegions);
    connect(&host_.edits(), &EditSession::changed, this, [this](const ChangeSummary& what) {
        if (what.touches(fields::kFeedRegionName) && !what.structure) fillRegions();
    });
    fillRegions();
}

void OrdersPage::fillRegions() {
    const QStringList names = host_.sectorNames();
    rules::setRows(ComboFGOrdersector, names);
    // The page's handlers now act on region 1: it is chosen and shown, so
    // the page edits what it shows.
    const EditSession::DisplayWrites display;
    if (selection().region() != 1)
        selection().setOrder(1, selection().order());
    else {
        showSelectors();
        ShowOrder();
    }
}

void OrdersPage::showSelectors() {
    rules::showRow(ComboFGOrdersector, selection().region() - 1);
    rules::showRow(ComboFGOrderlist, selection().order() - 1);
}

int OrdersPage::currentOrderSlot() const { return selection().orderSlot(); }

void OrdersPage::chooseOrder(int region, int order) {
    // Choosing the order shown shows it again.
    if (selection().region() == region && selection().order() == order) {
        showSelectors();
        ShowOrder();
    } else {
        selection().setOrder(region, order);
    }
}

void OrdersPage::showOrderAt(int region, int order) {
    const EditSession::DisplayWrites display;
    chooseOrder(region, order);
}

void OrdersPage::showGroup() { ShowOrder(); }

bool OrdersPage::showField(const fields::Field& f) {
    if (f.region >= 1 && f.order >= 1) showOrderAt(f.region, f.order);
    return FgPage::showField(f);
}

void OrdersPage::targetClassClick(int target, int row) {
    // The index byte stays; the display rebuilds the index list for the new
    // class and shows the same position in it.
    binding(kClasses[target - 1]).store(row);
    ShowOrder();
}

void OrdersPage::ShowOrder() {
    if (!doc().hasFlightGroup(fg())) return;
    // The classes as they are before any handler below runs.
    int classes[4];
    for (int t = 0; t < 4; ++t) classes[t] = binding(kClasses[t]).value();

    // A box whose state changes runs its handler, which stores 1 or 0.
    showFields({kBoth[0], kBoth[1]});
    for (const char* u : kUnknowns) binding(u).show();
    showFields({kType, kThrottle, kParameters[0], kParameters[1]});
    for (const char* c : kClasses) binding(c).show();
    // A class byte of 255 leaves that index list as it is. A class that
    // differs among the selected groups shows none: the index list is the
    // one of the group on the pages.
    for (std::size_t t = 0; t < 4; ++t) {
        if (classes[t] == 255) continue;
        int shown = ComboFGOrderTC[t]->currentIndex();
        if (binding(kClasses[t]).mixed()) shown = classes[t] < ComboFGOrderTC[t]->count() ? classes[t] : -1;
        fillTargetIndexList(ComboFGOrderTI[t], shown);
    }
    for (const char* i : kIndexes) binding(i).show();
}

void OrdersPage::showNone() {
    // The two selectors keep their choice for the next flight group; the
    // check boxes' handlers run and find no flight group to write to.
    clearFields();
}

}  // namespace vessik::ui
