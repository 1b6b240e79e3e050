/*
 * Shows and edits one order of the current flight group. The region and order chosen in the two
 * top selectors live in the shared Selection, not in the page; its slot gives a base offset that
 * is added to a field's offset for each read and write. Edits go from a control's handler straight
 * into the document, and ShowOrder brings the stored values back into the controls. A new choice
 * travels through the selection's orderChanged signal, which redraws both selectors and fields.
 * Opening a mission or renaming a region refills the region list and returns to region 1.
 */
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

#include "controlrules.h"
#include "editsession.h"
#include "fields.h"
#include "mission.h"
#include "qtext.h"
#include "vocab.h"
#include "widgets.h"

namespace vessik::ui {

using make::edit;
using make::label;
using make::list;
using make::named;

namespace {

// In the order of the boxes in EditOrderU: the same index joins box and byte both when the boxes
// are connected and when ShowOrder fills them, so the two must keep the same order.
const ByteField kUnknowns[] = {order::OrderU1, order::OrderU2, order::OrderU3, order::OrderU4};

}  // namespace

// Works in three stages: all controls are made, then connected, then filled by fillRegions. The
// filling redraws the whole order, so it must come last, when no control pointer is null any more.
OrdersPage::OrdersPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGOrders"), {Place::Orders}) {
    auto* v = new QVBoxLayout(this);
    auto* which = named(new QGroupBox(QStringLiteral("Show orders in sector             Order list")),
                        QStringLiteral("GroupBox5"));
    auto* wh = new QHBoxLayout(which);
    // Starts empty because the region names come from the mission; the order list beside it has
    // fixed rows.
    ComboFGOrdersector = list(QStringLiteral("ComboFGOrdersector"), {}, 14);
    ComboFGOrderlist = list(QStringLiteral("ComboFGOrderlist"), fromRows(vocab::orderSlotLabels()), 8);
    wh->addWidget(ComboFGOrdersector);
    wh->addWidget(ComboFGOrderlist);
    wh->addStretch(1);
    v->addWidget(which);

    auto* fields = new QGridLayout;
    ComboFGOrderType = list(QStringLiteral("ComboFGOrderType"), fromRows(vocab::orderTypeLabels()), 20);
    ComboFGOrderThrottle = list(QStringLiteral("ComboFGOrderThrottle"), fromRows(vocab::throttleLabels()), 5);
    EditFGOrderDelay = edit(QStringLiteral("EditFGOrderDelay"), 0, 4);
    EditFGorderAttempts = edit(QStringLiteral("EditFGorderAttempts"), 0, 4);
    fields->addWidget(label(QStringLiteral("Order type:"), QStringLiteral("Label17")), 0, 0);
    fields->addWidget(ComboFGOrderType, 0, 1);
    fields->addWidget(label(QStringLiteral("Throttle:"), QStringLiteral("Label18")), 0, 2);
    fields->addWidget(ComboFGOrderThrottle, 0, 3);
    fields->addWidget(label(QStringLiteral("Parameter 1:"), QStringLiteral("lbldelay")), 1, 0);
    fields->addWidget(EditFGOrderDelay, 1, 1, Qt::AlignLeft);
    fields->addWidget(label(QStringLiteral("Parameter 2"), QStringLiteral("lblattempts")), 1, 2);
    fields->addWidget(EditFGorderAttempts, 1, 3, Qt::AlignLeft);
    fields->setColumnStretch(4, 1);
    v->addLayout(fields);

    auto* targets = named(new QGroupBox(QStringLiteral("Targets")), QStringLiteral("GroupBox6"));
    auto* tg = new QGridLayout(targets);
    tg->addWidget(label(QStringLiteral("#")), 0, 0);
    tg->addWidget(label(QStringLiteral("Target class")), 0, 1);
    tg->addWidget(label(QStringLiteral("Target index")), 0, 2);
    // Grid row 0 holds the headings, so target t + 1 sits in row t + 1: the fourth target is in
    // row 4 and the two check boxes follow in rows 5 and 6.
    for (int t = 0; t < 4; ++t) {
        const auto i = static_cast<std::size_t>(t);
        // Target 1 has the short class list, targets 2 to 4 the wide one.
        const vocab::Rows& classes = t == 0 ? vocab::targetClassLabels() : vocab::targetClassLabelsWide();
        ComboFGOrderTC[i] = list(QStringLiteral("ComboFGOrderTC%1").arg(t + 1), fromRows(classes), 16);
        // These number rows are only the start: ShowOrder has the list refilled to suit the class
        // chosen beside it.
        ComboFGOrderTI[i] = list(QStringLiteral("ComboFGOrderTI%1").arg(t + 1), fromRows(vocab::numberRows(188)), 20,
                                 RowStore::SharedList);
        tg->addWidget(label(QStringLiteral("%1:").arg(t + 1)), t + 1, 0);
        tg->addWidget(ComboFGOrderTC[i], t + 1, 1);
        tg->addWidget(ComboFGOrderTI[i], t + 1, 2);
    }
    CheckOrderE1 = named(new QCheckBox(QStringLiteral("Targets must satisfy both target 1 and target 2 desc?")),
                         QStringLiteral("CheckOrderE1"));
    CheckOrderE2 = named(new QCheckBox(QStringLiteral("Targets must satisfy both target 3 and target 4 desc?")),
                         QStringLiteral("CheckOrderE2"));
    tg->addWidget(CheckOrderE1, 5, 0, 1, 3);
    tg->addWidget(CheckOrderE2, 6, 0, 1, 3);
    v->addWidget(targets);

    auto* unknowns = new QHBoxLayout;
    for (int u = 0; u < 4; ++u) {
        const auto i = static_cast<std::size_t>(u);
        EditOrderU[i] = edit(QStringLiteral("EditOrderU%1").arg(u + 1), 0, 4);
        unknowns->addWidget(label(QStringLiteral("?"), QStringLiteral("Label%1").arg(60 + u)));
        unknowns->addWidget(EditOrderU[i]);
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
    // Each selector changes its own half and takes the other from the selection. Rows count from 0
    // but regions and orders from 1, so picking row 2 here chooses order 3.
    rules::onPick(ComboFGOrderlist, [this](int row) { chooseOrder(selection().region(), row + 1); });
    // The signal also covers a choice made outside this page, so the selectors are redrawn along
    // with the fields.
    connect(&selection(), &Selection::orderChanged, this, [this] {
        showSelectors();
        ShowOrder();
    });
    // The row number itself is the byte stored, and ShowOrder uses the byte as a row again.
    // Reordering the labels would therefore change the meaning of stored orders.
    rules::onPick(ComboFGOrderType, [this](int row) { storeByte(order::OrderType + orderBase(), row); });
    rules::onPick(ComboFGOrderThrottle, [this](int row) { storeByte(order::Throttle + orderBase(), row); });
    // The offset is passed as a function: a plain number would stay fixed to the order that was
    // selected during construction.
    numberBox(EditFGOrderDelay, [this] { return order::Parameter1 + orderBase(); });
    numberBox(EditFGorderAttempts, [this] { return order::Parameter2 + orderBase(); });
    for (int t = 1; t <= 4; ++t) {
        const auto i = static_cast<std::size_t>(t - 1);
        // A class pick needs more than a stored byte, as the index list beside it depends on the
        // class. The loop variable is captured by value, so each handler keeps its own target
        // number.
        rules::onPick(ComboFGOrderTC[i], [this, t](int row) { targetClassClick(t, row); });
        rules::onPick(ComboFGOrderTI[i], [this, t](int row) { storeByte(order::targetIndex(t) + orderBase(), row); });
    }
    // Stored as a whole word, 1 or 0; ShowOrder checks the box for exactly 1.
    rules::onClick(CheckOrderE1, [this](bool on) { storeWord(order::Targets12Both + orderBase(), on ? 1 : 0); });
    rules::onClick(CheckOrderE2, [this](bool on) { storeWord(order::Targets34Both + orderBase(), on ? 1 : 0); });
    for (std::size_t u = 0; u < 4; ++u)
        numberBox(EditOrderU[u], [this, f = kUnknowns[u]] { return f + orderBase(); });
    connect(cmdFGEditTC, &QPushButton::clicked, this, &OrdersPage::editCoordinatesClicked);

    // The region names are the mission's: refilled when a mission is opened
    // or a region renamed.
    connect(&host_.edits(), &EditSession::documentReset, this, &OrdersPage::fillRegions);
    // Without this test every edit, even one typed into this page, would refill the region list
    // and throw the user back to region 1.
    connect(&host_.edits(), &EditSession::changed, this, [this](const ChangeSummary& what) {
        if (what.touches(fields::kFeedRegionName) && !what.structure) fillRegions();
    });
    // The signals above report only later changes, so the mission already open is filled in here.
    fillRegions();
}

// Refills the region selector and returns to region 1, keeping the order number. The DisplayWrites
// guard stays alive until the end, so it also covers the writes of handlers that the redraw sets
// off.
void OrdersPage::fillRegions() {
    QStringList names;
    for (int r = 0; r < static_cast<int>(hdr::kRegionCount); ++r) names.append(fromBytes(doc().regionName(r)));
    rules::setRows(ComboFGOrdersector, names);
    // The page's handlers now act on region 1: it is chosen and shown, so
    // the page edits what it shows.
    const EditSession::DisplayWrites display;
    // From region 3, order 2, the selection moves to region 1, order 2, and orderChanged does the
    // redraw. With region 1 already selected the pair stays the same and no signal is counted on,
    // so the page is redrawn directly.
    if (selection().region() != 1)
        selection().setOrder(1, selection().order());
    else {
        showSelectors();
        ShowOrder();
    }
}

// Turns the selection's numbers, which start at 1, into rows, which start at 0: order 3 is row 2.
void OrdersPage::showSelectors() {
    rules::showRow(ComboFGOrdersector, selection().region() - 1);
    rules::showRow(ComboFGOrderlist, selection().order() - 1);
}

int OrdersPage::currentOrderSlot() const { return selection().orderSlot(); }

// The common route of both selectors and showOrderAt. A new pair is only handed to the selection,
// because orderChanged then does the drawing; calling ShowOrder here too would draw twice.
void OrdersPage::chooseOrder(int region, int order) {
    // Choosing the order shown shows it again.
    if (selection().region() == region && selection().order() == order) {
        showSelectors();
        ShowOrder();
    } else {
        selection().setOrder(region, order);
    }
}

// Goes to an order without a pick by the user. Unlike the selectors' own handlers it holds a
// DisplayWrites guard through the redraw that chooseOrder causes.
void OrdersPage::showOrderAt(int region, int order) {
    const EditSession::DisplayWrites display;
    chooseOrder(region, order);
}

// The selectors need no redraw, since the chosen region and order carry over from one flight group
// to the next.
void OrdersPage::showGroup() { ShowOrder(); }

// The order is switched first, so that the base class finds the page already showing the order the
// field belongs to. A region or order below 1 leaves the current choice alone.
bool OrdersPage::showField(const fields::Field& f) {
    if (f.region >= 1 && f.order >= 1) showOrderAt(f.region, f.order);
    return FgPage::showField(f);
}

// Worked out afresh on each call, so it follows the selection. The slot must not be negative: the
// cast would turn it into a huge offset.
std::size_t OrdersPage::orderBase() const { return fgrec::orderBase(static_cast<std::size_t>(currentOrderSlot())); }

// The store must come before the redraw, because ShowOrder reads the class from the document and
// would otherwise rebuild the list for the old one.
void OrdersPage::targetClassClick(int target, int row) {
    // The index byte stays; the display rebuilds the index list for the new
    // class and shows the same position in it.
    storeByte(order::targetClass(target) + orderBase(), row);
    ShowOrder();
}

// Fills the controls from the document for the selected order, and leaves them untouched when
// there is no flight group. The steps depend on each other: classes first, then the index lists
// made for them, then the chosen indexes.
void OrdersPage::ShowOrder() {
    if (doc().hasFlightGroup(fg())) {
        const std::size_t base = orderBase();
        auto byteOf = [&](ByteField f) { return static_cast<int>(doc().byte(fg(), f + base)); };
        // The classes as they are before any handler below runs.
        int classes[4];
        for (int t = 0; t < 4; ++t) classes[t] = byteOf(order::targetClass(t + 1));

        // A box whose state changes runs its handler, which stores 1 or 0.
        rules::setChecked(CheckOrderE1, doc().word(fg(), order::Targets12Both + base) == 1);
        rules::setChecked(CheckOrderE2, doc().word(fg(), order::Targets34Both + base) == 1);
        for (std::size_t u = 0; u < 4; ++u) rules::showText(EditOrderU[u], QString::number(byteOf(kUnknowns[u])));
        rules::showRow(ComboFGOrderType, byteOf(order::OrderType));
        rules::showRow(ComboFGOrderThrottle, byteOf(order::Throttle));
        rules::showText(EditFGOrderDelay, QString::number(byteOf(order::Parameter1)));
        rules::showText(EditFGorderAttempts, QString::number(byteOf(order::Parameter2)));
        // The class boxes are set before the index lists are refilled, because the refill takes
        // the class from the box's current row.
        for (std::size_t t = 0; t < 4; ++t) rules::showRow(ComboFGOrderTC[t], classes[t]);
        // A class byte of 255 leaves that index list as it is.
        for (std::size_t t = 0; t < 4; ++t)
            if (classes[t] != 255) fillTargetIndexList(ComboFGOrderTI[t], ComboFGOrderTC[t]->currentIndex());
        for (int t = 0; t < 4; ++t)
            rules::showRow(ComboFGOrderTI[static_cast<std::size_t>(t)], byteOf(order::targetIndex(t + 1)));
    }
}

// Blanks the order's controls itself, as ShowOrder does nothing without a flight group and the
// last group's values would stay on the page.
void OrdersPage::showNone() {
    // The two selectors keep their choice for the next flight group.
    for (QComboBox* box : {ComboFGOrderType, ComboFGOrderThrottle}) rules::showRow(box, -1);
    for (QComboBox* box : ComboFGOrderTC) rules::showRow(box, -1);
    for (QComboBox* box : ComboFGOrderTI) rules::showRow(box, -1);
    for (QLineEdit* e : EditOrderU) rules::showText(e, QString());
    rules::showText(EditFGOrderDelay, QString());
    rules::showText(EditFGorderAttempts, QString());
    // Their handlers run and find no flight group to write to.
    rules::setChecked(CheckOrderE1, false);
    rules::setChecked(CheckOrderE2, false);
}

}  // namespace vessik::ui
