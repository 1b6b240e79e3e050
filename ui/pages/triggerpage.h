// The "Arrival" and "Departure" pages: two triggers joined by And / Or, a
// time, and the method (mothership or hyperspace). One class serves both;
// they differ in names, fields and one loading rule.
#pragma once

#include <array>
#include <string>
#include <vector>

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
        std::vector<std::string> keys;  // amount, class, index, condition
        FieldBinding* classField = nullptr;
        QComboBox *amount = nullptr, *targetClass = nullptr, *index = nullptr, *condition = nullptr;
    };
    void targetClassClick(const Trigger& t, int row);

    Direction direction_;
    // Key paths of the page's fields outside the triggers.
    const char *andOr_ = nullptr, *minutes_ = nullptr, *seconds_ = nullptr, *mothershipKey_ = nullptr, *via_ = nullptr;
    std::array<Trigger, 2> triggers_{};
    QComboBox* mothership_ = nullptr;
};

}  // namespace vessik::ui
