/*
 * Shows one flight group's arrival or departure conditions in controls and writes the user's picks
 * back to its record a byte at a time. The constructor chooses control names and record fields by
 * direction, and from then on both pages share nearly all their code. Loading runs from the
 * document to the controls through the show and fill methods, while picks run the other way
 * through storeByte. An index list depends on the class shown beside it, so the class must be
 * shown before the list is filled, and the list filled before its row is shown.
 */
#include "triggerpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controlrules.h"
#include "mission.h"
#include "qtext.h"
#include "vocab.h"
#include "widgets.h"

namespace vessik::ui {

using make::label;
using make::list;
using make::named;

namespace {

// Both tables below are filled by position, so a field added or moved here needs the same change
// in each. The first index of trigger is the trigger, the second its part in the order noted
// beside it: kArrival.trigger[1][2] is "ComboGFArrI2".
struct Names {
    const char* page;
    const char* group;
    const char* caption;
    const char* trigger[2][4];  // amount, class, index, condition
    const char *andButton, *orButton, *minutes, *seconds;
    const char *methodGroup, *mshipButton, *mshipList, *hyperButton;
};

const Names kArrival = {"PanelFGArrDep", "GroupBox7", "Arrival",
                        {{"ComboFGArrP1", "ComboFGArrC1", "ComboFGArrI1", "ComboFGArrCon1"},
                         {"ComboFGArrP2", "ComboFGArrC2", "ComboGFArrI2", "ComboFGArrCon2"}},
                        "RadioFGArrA1", "RadioFGArrO1", "EditFGArrDM1", "EditFGArrDS1",
                        "GroupBox16", "RadioArrMship1", "ComboArrMship1", "RadioArrHyper1"};

const Names kDeparture = {"PanelFGDep", "GroupBox8", "Departure",
                          {{"ComboFGDepCP1", "ComboFGDepCC1", "ComboFGDepCCI1", "ComboFGDepC1"},
                           {"ComboFGDepCP2", "ComboFGDepCC2", "ComboFGDepCCI2", "ComboFGDepC2"}},
                          "RadioFGDepA1", "RadioFGDepO1", "EditFGDepM", "EditFGDepS",
                          "GroupBox1", "RadioDepMship1", "ComboFGDepMShip", "RadioDepHyper1"};

QString name(const char* n) { return QString::fromLatin1(n); }

}  // namespace

// The base class is constructed before direction_ is set, so its arguments are worked out from the
// parameter.
TriggerPage::TriggerPage(MissionSession& host, Direction direction)
    : FgPage(host, name(direction == Direction::Arrival ? kArrival.page : kDeparture.page),
             {direction == Direction::Arrival ? Place::Arrival : Place::Departure}),
      direction_(direction) {
    const bool arrival = direction == Direction::Arrival;
    const Names& n = arrival ? kArrival : kDeparture;
    // A base is where a trigger's bytes start in the record. Adding a part's offset gives the
    // field, so trigger::Condition + triggers_[1].base is the second trigger's condition. Later
    // code relies on this and never asks which direction it serves.
    triggers_[0].base = arrival ? fgrec::ArrivalTrigger1 : fgrec::DepartureTrigger1;
    triggers_[1].base = arrival ? fgrec::ArrivalTrigger2 : fgrec::DepartureTrigger2;
    andOr_ = arrival ? fgrec::ArrivalAndOr : fgrec::DepartureAndOr;
    minutesField_ = arrival ? fgrec::ArrivalDelayMinutes : fgrec::DepartureTimerMinutes;
    secondsField_ = arrival ? fgrec::ArrivalDelaySeconds : fgrec::DepartureTimerSeconds;
    mothershipField_ = arrival ? fgrec::ArrivalMothership : fgrec::DepartureMothership;
    viaField_ = arrival ? fgrec::ArrivalViaMothership : fgrec::DepartureViaMothership;

    auto* v = new QVBoxLayout(this);
    auto* group = named(new QGroupBox(name(n.caption)), name(n.group));
    auto* g = new QGridLayout(group);
    // Each trigger reads as a sentence over two lines:
    // "<amount> Of <class> <index>" and, under the index, "Must <condition>".
    for (int i = 0; i < 2; ++i) {
        Trigger& t = triggers_[static_cast<std::size_t>(i)];
        t.amount = list(name(n.trigger[i][0]), fromRows(vocab::amountLabels()), 14);
        t.targetClass = list(name(n.trigger[i][1]), fromRows(vocab::targetClassLabels()), 14);
        // These numbered rows are only a starting content; fillIndexLists replaces them to suit
        // the class shown.
        t.index = list(name(n.trigger[i][2]), fromRows(vocab::numberRows(51)), 20, RowStore::SharedList);
        t.condition = list(name(n.trigger[i][3]), fromRows(vocab::triggerConditionLabels()), 16);
        // Three grid rows per trigger: the first takes rows 0 and 1, the second rows 3 and 4. Row
        // 2 is left free for And / Or, which so stands between the two, and the delay goes below
        // them in row 6.
        const int row = i * 3;
        g->addWidget(t.amount, row, 0);
        g->addWidget(label(QStringLiteral("Of")), row, 1);
        g->addWidget(t.targetClass, row, 2);
        g->addWidget(t.index, row, 3);
        g->addWidget(label(QStringLiteral("Must")), row + 1, 2, Qt::AlignRight);
        g->addWidget(t.condition, row + 1, 3);
    }
    and_ = named(new QRadioButton(QStringLiteral("And")), name(n.andButton));
    or_ = named(new QRadioButton(QStringLiteral("Or")), name(n.orButton));
    auto* link = new QHBoxLayout;
    link->addWidget(and_);
    link->addWidget(or_);
    link->addStretch(1);
    g->addLayout(link, 2, 0, 1, 4);
    minutes_ = make::edit(name(n.minutes), 0, 3);
    seconds_ = make::edit(name(n.seconds), 0, 3);
    auto* delay = new QHBoxLayout;
    delay->addWidget(label(QStringLiteral("Delay:")));
    delay->addWidget(minutes_);
    delay->addWidget(label(QStringLiteral("minutes")));
    delay->addWidget(seconds_);
    delay->addWidget(label(QStringLiteral("seconds")));
    delay->addStretch(1);
    g->addLayout(delay, 6, 0, 1, 4);
    v->addWidget(group);

    auto* method = named(new QGroupBox(QStringLiteral("Method")), name(n.methodGroup));
    auto* mg = new QGridLayout(method);
    viaMothership_ = named(new QRadioButton(QStringLiteral("Mothership:")), name(n.mshipButton));
    viaHyperspace_ = named(new QRadioButton(QStringLiteral("Hyperspace")), name(n.hyperButton));
    // Starts with plain numbers until fillMotherships puts the roster in.
    mothership_ = list(name(n.mshipList), fromRows(vocab::numberRows(71)), 20, RowStore::SharedList);
    mg->addWidget(viaMothership_, 0, 0);
    mg->addWidget(mothership_, 0, 1);
    mg->addWidget(viaHyperspace_, 1, 0);
    mg->setColumnStretch(2, 1);
    v->addWidget(method);
    if (arrival) {
        auto* note = label(QStringLiteral("Alternate arrival conditions will be here in future versions!"),
                           QStringLiteral("Label59"));
        note->setFont(make::larger(note->font()));
        note->setWordWrap(true);
        v->addWidget(note);
    }
    v->addStretch(1);

    for (const Trigger& t : triggers_) {
        // The field is computed here, once, and kept in the handler, so the bases have to be set
        // before this loop. For these three lists the picked row is itself the byte stored.
        rules::onPick(t.condition, [this, f = trigger::Condition + t.base](int row) { storeByte(f, row); });
        rules::onPick(t.index, [this, f = trigger::TargetIndex + t.base](int row) { storeByte(f, row); });
        rules::onPick(t.amount, [this, f = trigger::Amount + t.base](int row) { storeByte(f, row); });
        // A class pick also changes what the index list offers, so it gets its own handler. The
        // captured reference is to the element of triggers_, not to the loop's variable, and stays
        // valid as long as the page does.
        rules::onPick(t.targetClass, [this, &t](int row) { targetClassClick(t, row); });
    }
    // Both pairs store what they show; the arrival pair as the departure pair.
    rules::pair(and_, or_);
    rules::pair(viaMothership_, viaHyperspace_);
    // And is stored as 0 and Or as 1, the values showLink reads back.
    rules::onSelected(and_, [this] { storeByte(andOr_, 0); });
    rules::onSelected(or_, [this] { storeByte(andOr_, 1); });
    // Here the first button stands for 1 and the second for 0, the reverse of the pair above.
    rules::onSelected(viaMothership_, [this] { storeByte(viaField_, 1); });
    rules::onSelected(viaHyperspace_, [this] { storeByte(viaField_, 0); });
    rules::onPick(mothership_, [this](int row) { storeByte(mothershipField_, row); });
    numberBox(minutes_, [this] { return minutesField_; });
    numberBox(seconds_, [this] { return secondsField_; });
}

// Handles a class picked by the user. Picking the class already stored changes nothing, so the
// index list is not rebuilt for it.
void TriggerPage::targetClassClick(const Trigger& t, int row) {
    const ByteField targetClass = trigger::TargetClass + t.base;
    if (row == doc().byte(fg(), targetClass)) return;
    // The list is refilled before a row is chosen, since the row has to be looked up among the new
    // class's entries. With a stored index of 5, the new list is put on row 5 and the index byte
    // stays 5; only the class byte is written.
    fillTargetIndexList(t.index, row);
    // The stored index is kept, so the list shows it: what the page shows is
    // what a save writes.
    rules::showRow(t.index, doc().byte(fg(), trigger::TargetIndex + t.base));
    storeByte(targetClass, row);
}

void TriggerPage::showSelectors() {
    for (const Trigger& t : triggers_) {
        rules::showRow(t.condition, doc().byte(fg(), trigger::Condition + t.base));
        rules::showRow(t.targetClass, doc().byte(fg(), trigger::TargetClass + t.base));
        rules::showRow(t.amount, doc().byte(fg(), trigger::Amount + t.base));
    }
}

// Takes the classes from the controls, not from the document, so during a load showSelectors must
// have run first; otherwise the lists would be filled for the previous group's classes.
void TriggerPage::fillIndexLists() {
    for (const Trigger& t : triggers_) fillTargetIndexList(t.index, t.targetClass->currentIndex());
}

// Runs after fillIndexLists, because a row chosen earlier would belong to the old list.
void TriggerPage::showIndexRows() {
    for (const Trigger& t : triggers_) rules::showRow(t.index, doc().byte(fg(), trigger::TargetIndex + t.base));
}

// On the arrival page 1 selects Or and every other value And, so a stored 2 shows as And. Showing
// it this way does not itself store a byte here.
void TriggerPage::showLink() {
    const int value = doc().byte(fg(), andOr_);
    if (direction_ == Direction::Arrival) {
        rules::select(value == 1 ? or_ : and_);
    } else if (value == 1) {
        rules::select(or_);
    } else if (value == 0) {
        rules::select(and_);
    }  // any other departure value leaves both buttons as they were
}

void TriggerPage::fillMotherships() {
    // Row r is flight group r + 1.
    rules::setRows(mothership_, host_.roster());
}

// The byte is the list's row, counted from 0: a stored 0 shows flight group 1, a stored 4 flight
// group 5. The roster has to be in the list first.
void TriggerPage::showMothership() { rules::showRow(mothership_, doc().byte(fg(), mothershipField_)); }

void TriggerPage::showTimes() {
    rules::showText(minutes_, QString::number(doc().byte(fg(), minutesField_)));
    rules::showText(seconds_, QString::number(doc().byte(fg(), secondsField_)));
}

// Any value but 0 shows as Mothership, while picking that button stores exactly 1.
void TriggerPage::showMethod() {
    rules::select(doc().byte(fg(), viaField_) == 0 ? viaHyperspace_ : viaMothership_);
}

// Both orders keep what the steps need from each other: classes before index lists, lists before
// index rows, and the roster before the mothership's row. Keep those three when moving a step.
void TriggerPage::showGroup() {
    // The loader's order for each of the two pages.
    showSelectors();
    fillIndexLists();
    if (direction_ == Direction::Arrival) {
        showLink();
        fillMotherships();
        showIndexRows();
        showMethod();
        showMothership();
        showTimes();
    } else {
        fillMotherships();
        showIndexRows();
        showLink();
        showTimes();
        showMothership();
        showMethod();
    }
}

// Empties the page when there is no group to show. It reads nothing from the document, so it does
// not need a valid fg(). Row -1 means no current row in a combo box, and both radio pairs end up
// cleared through clearPair.
void TriggerPage::showNone() {
    for (const Trigger& t : triggers_)
        for (QComboBox* box : {t.amount, t.targetClass, t.index, t.condition}) rules::showRow(box, -1);
    rules::showRow(mothership_, -1);
    rules::showText(minutes_, QString());
    rules::showText(seconds_, QString());
    rules::clearPair(and_, or_);
    rules::clearPair(viaMothership_, viaHyperspace_);
}

}  // namespace vessik::ui
