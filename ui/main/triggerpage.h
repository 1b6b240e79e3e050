// The "Arrival" and "Departure" pages: two triggers joined by And / Or, a
// time, and the method (mothership or hyperspace). One class serves both;
// they differ in names, fields and one loading rule.
#pragma once

#include <array>

#include "fgpage.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vessik::ui {

class TriggerPage : public FgPage {
    Q_OBJECT
public:
    enum class Direction { Arrival, Departure };
    TriggerPage(MissionSession& host, Direction direction);

    // Loading a flight group, in the loader's steps.
    void showSelectors();    // condition, class and amount of both triggers
    void fillIndexLists();   // from the classes now shown
    void showIndexRows();
    void showLink();         // And / Or
    void fillMotherships();
    void showMothership();
    void showTimes();
    void showMethod();       // Mothership / Hyperspace
    void showNone() override;
    void showGroup() override;

private:
    struct Trigger {
        std::size_t base;
        QComboBox *amount, *targetClass, *index, *condition;
    };
    void targetClassClick(const Trigger& t, int row);

    Direction direction_;
    std::array<Trigger, 2> triggers_{};
    ByteField andOr_, minutesField_, secondsField_, mothershipField_, viaField_;
    QRadioButton *and_, *or_, *viaMothership_, *viaHyperspace_;
    QLineEdit *minutes_, *seconds_;
    QComboBox* mothership_;
};

}  // namespace vessik::ui
