#include "triggerpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/controlrules.h"
#include "mission.h"
#include "fieldbinding.h"
#include "session/qtext.h"
#include "vocab.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::label;
using make::list;
using make::named;

namespace {

// The page's own names: the page, its boxes and the partners of the radio
// pairs; the fields' controls are the table's.
struct Names {
    const char* page;
    const char* group;
    const char* caption;
    const char* trigger[2];  // the key of each trigger in the record
    const char *andOr, *minutes, *seconds, *mothership, *via;
    const char *orButton, *methodGroup, *hyperButton;
};

const Names kArrival = {"PanelFGArrDep", "GroupBox7", "Arrival",
                        {"ArrivalTrigger1", "ArrivalTrigger2"},
                        "ArrivalAndOr", "ArrivalDelayMinutes", "ArrivalDelaySeconds", "ArrivalMothership",
                        "ArrivalViaMothership", "RadioFGArrO1", "GroupBox16", "RadioArrHyper1"};

const Names kDeparture = {"PanelFGDep", "GroupBox8", "Departure",
                          {"DepartureTrigger1", "DepartureTrigger2"},
                          "DepartureAndOr", "DepartureTimerMinutes", "DepartureTimerSeconds", "DepartureMothership",
                          "DepartureViaMothership", "RadioFGDepO1", "GroupBox1", "RadioDepHyper1"};

QString name(const char* n) { return QString::fromLatin1(n); }

}  // namespace

TriggerPage::TriggerPage(MissionSession& host, Direction direction)
    : FgPage(host, name(direction == Direction::Arrival ? kArrival.page : kDeparture.page),
             {direction == Direction::Arrival ? Place::Arrival : Place::Departure}),
      direction_(direction) {
    const bool arrival = direction == Direction::Arrival;
    const Names& n = arrival ? kArrival : kDeparture;
    andOr_ = n.andOr;
    minutes_ = n.minutes;
    seconds_ = n.seconds;
    mothershipKey_ = n.mothership;
    via_ = n.via;
    auto key = [](const char* trigger, const char* leaf) { return std::string(trigger) + "." + leaf; };

    auto* v = new QVBoxLayout(this);
    auto* group = named(new QGroupBox(name(n.caption)), name(n.group));
    auto* g = new QGridLayout(group);
    // Each trigger reads as a sentence over two lines:
    // "<amount> Of <class> <index>" and, under the index, "Must <condition>".
    for (int i = 0; i < 2; ++i) {
        Trigger& t = triggers_[static_cast<std::size_t>(i)];
        for (const char* leaf : {"Amount", "TargetClass", "TargetIndex", "Condition"})
            t.keys.push_back(key(n.trigger[i], leaf));
        t.amount = bind(t.keys[0].c_str()).list(14);
        t.classField = &bind(t.keys[1].c_str()).onPick([this, &t](int row) { targetClassClick(t, row); });
        t.targetClass = t.classField->list(14);
        // The index's rows follow the class (filled by fillIndexLists).
        t.index = bind(t.keys[2].c_str()).list(fromRows(vocab::numberRows(51)), 20, RowStore::SharedList);
        t.condition = bind(t.keys[3].c_str()).list(16);
        const int row = i * 3;
        g->addWidget(t.amount, row, 0);
        g->addWidget(label(QStringLiteral("Of")), row, 1);
        g->addWidget(t.targetClass, row, 2);
        g->addWidget(t.index, row, 3);
        g->addWidget(label(QStringLiteral("Must")), row + 1, 2, Qt::AlignRight);
        g->addWidget(t.condition, row + 1, 3);
    }
    FieldBinding& andOr = bind(n.andOr);
    auto* andButton = named(new QRadioButton(QStringLiteral("And")), andOr.controlName());
    auto* orButton = named(new QRadioButton(QStringLiteral("Or")), name(n.orButton));
    // The arrival pair shows And for any value but 1; the departure pair
    // leaves both buttons as they were for a value other than 0 and 1.
    andOr.radios(andButton, 0, orButton, 1, arrival ? std::function<int(int)>([](int v) { return v == 1 ? 1 : 0; })
                                                    : std::function<int(int)>([](int v) { return v == 1 || v == 0 ? v : -1; }));
    auto* link = new QHBoxLayout;
    link->addWidget(andButton);
    link->addWidget(orButton);
    link->addStretch(1);
    g->addLayout(link, 2, 0, 1, 4);
    auto* delay = new QHBoxLayout;
    delay->addWidget(label(QStringLiteral("Delay:")));
    delay->addWidget(bind(n.minutes).number(3));
    delay->addWidget(label(QStringLiteral("minutes")));
    delay->addWidget(bind(n.seconds).number(3));
    delay->addWidget(label(QStringLiteral("seconds")));
    delay->addStretch(1);
    g->addLayout(delay, 6, 0, 1, 4);
    v->addWidget(group);

    auto* method = named(new QGroupBox(QStringLiteral("Method")), name(n.methodGroup));
    auto* mg = new QGridLayout(method);
    FieldBinding& via = bind(n.via);
    auto* viaMothership = named(new QRadioButton(QStringLiteral("Mothership:")), via.controlName());
    auto* viaHyperspace = named(new QRadioButton(QStringLiteral("Hyperspace")), name(n.hyperButton));
    // Hyperspace is a 0; any other value arrives or departs by mothership.
    via.radios(viaHyperspace, 0, viaMothership, 1, [](int v) { return v == 0 ? 0 : 1; });
    // Row r is flight group r + 1 (filled by fillMotherships).
    mothership_ = bind(n.mothership).list(fromRows(vocab::numberRows(71)), 20, RowStore::SharedList);
    mg->addWidget(viaMothership, 0, 0);
    mg->addWidget(mothership_, 0, 1);
    mg->addWidget(viaHyperspace, 1, 0);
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
}

void TriggerPage::targetClassClick(const Trigger& t, int row) {
    // The class shown again changes nothing, unless the selected groups differ in it.
    if (row == t.classField->value() && !t.classField->mixed()) return;
    fillTargetIndexList(t.index, row);
    // The stored index is kept, so the list shows it: what the page shows is
    // what a save writes.
    binding(t.keys[2].c_str()).show();
    t.classField->store(row);
}

void TriggerPage::showSelectors() {
    for (const Trigger& t : triggers_) showFields({t.keys[3].c_str(), t.keys[1].c_str(), t.keys[0].c_str()});
}

void TriggerPage::fillIndexLists() {
    // A class that differs among the selected groups shows none: the index
    // list is the one of the group on the pages.
    for (const Trigger& t : triggers_) {
        int shown = t.targetClass->currentIndex();
        if (t.classField->mixed()) shown = t.classField->value() < t.targetClass->count() ? t.classField->value() : -1;
        fillTargetIndexList(t.index, shown);
    }
}

void TriggerPage::showIndexRows() {
    for (const Trigger& t : triggers_) binding(t.keys[2].c_str()).show();
}

void TriggerPage::showLink() { binding(andOr_).show(); }

void TriggerPage::fillMotherships() {
    // Row r is flight group r + 1.
    rules::setRows(mothership_, host_.roster());
}

void TriggerPage::showMothership() { binding(mothershipKey_).show(); }

void TriggerPage::showTimes() { showFields({minutes_, seconds_}); }

void TriggerPage::showMethod() { binding(via_).show(); }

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

void TriggerPage::showNone() { clearFields(); }

}  // namespace vessik::ui
