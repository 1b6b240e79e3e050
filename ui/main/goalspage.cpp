/*
 * Shows and edits one goal of the flight group at a time. The chosen goal lives in selection(),
 * not on this page: a pick goes there through chooseGoal, and its goalChanged signal comes back to
 * set the selector and load the fields through ShowGoal. Reads and writes add goalBase() to a
 * field's offset within a goal, so the same controls serve every goal. Goals count from 1, while
 * list rows and record positions count from 0.
 */
#include "goalspage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controlrules.h"
#include "editsession.h"
#include "fields.h"
#include "mission.h"
#include "qtext.h"
#include "vocab.h"
#include "widgets.h"

namespace vessik::ui {

using make::label;
using make::list;
using make::named;

GoalsPage::GoalsPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGGoals"), {Place::Goals}) {
    auto* v = new QVBoxLayout(this);
    auto* select = named(new QGroupBox(QStringLiteral("Select goal")), QStringLiteral("GroupBox10"));
    auto* sh = new QHBoxLayout(select);
    ComboFGGoalN = list(QStringLiteral("ComboFGGoalN"), fromRows(vocab::goalSlotLabels()), 8);
    sh->addWidget(ComboFGGoalN);
    sh->addStretch(1);
    v->addWidget(select);

    // Read as a sentence: "<amount> of this flightgroup <must ...> <condition>".
    auto* goal = named(new QGroupBox(QStringLiteral("Goal")), QStringLiteral("GroupBox9"));
    auto* g = new QGridLayout(goal);
    ComboFGGP = list(QStringLiteral("ComboFGGP"), fromRows(vocab::amountLabels()), 14);
    ComboFGGT = list(QStringLiteral("ComboFGGT"), fromRows(vocab::goalTypeLabels()), 12);
    ComboFGGA = list(QStringLiteral("ComboFGGA"), fromRows(vocab::goalConditionLabels()), 16);
    ComboFGGTeam = list(QStringLiteral("ComboFGGTeam"), fromRows(vocab::goalTeamLabels()), 3);
    EditGPV = make::edit(QStringLiteral("EditGPV"), 0, 4);
    g->addWidget(ComboFGGP, 0, 0);
    g->addWidget(label(QStringLiteral("of this flightgroup"), QStringLiteral("Label35")), 0, 1);
    g->addWidget(ComboFGGT, 0, 2);
    g->addWidget(ComboFGGA, 0, 3);
    g->addWidget(label(QStringLiteral("Applies to team:"), QStringLiteral("label37")), 1, 0);
    auto* team = new QHBoxLayout;
    team->addWidget(ComboFGGTeam);
    team->addWidget(label(QStringLiteral("Only team 1 will work in this alpha version"), QStringLiteral("Label15")));
    team->addStretch(1);
    g->addLayout(team, 1, 1, 1, 3);
    g->addWidget(label(QStringLiteral("Point value:"), QStringLiteral("Label36")), 2, 0);
    g->addWidget(EditGPV, 2, 1, Qt::AlignLeft);
    v->addWidget(goal);
    v->addStretch(1);

    // Every handler takes the goal selected at the moment it runs.
    rules::onPick(ComboFGGoalN, [this](int row) { chooseGoal(row + 1); });
    // Also follows a goal chosen elsewhere than in this selector: goal 3 selects row 2, then its
    // fields are loaded.
    connect(&selection(), &Selection::goalChanged, this, [this](int goal) {
        rules::showRow(ComboFGGoalN, goal - 1);
        ShowGoal();
    });
    // The signal reports changes only, so the goal already chosen at construction is put into the
    // selector by hand.
    rules::showRow(ComboFGGoalN, selection().goal() - 1);
    rules::onPick(ComboFGGP, [this](int row) { storeByte(goal::GoalAmount + goalBase(), row); });
    rules::onPick(ComboFGGT, [this](int row) { storeByte(goal::GoalKind + goalBase(), row); });
    rules::onPick(ComboFGGA, [this](int row) { storeByte(goal::GoalCondition + goalBase(), row); });
    // Whatever team is chosen, only the team 1 flag exists in the record.
    rules::onPick(ComboFGGTeam, [this](int) { storeByte(goal::GoalTeam1Flag + goalBase(), 1); });
    numberBox(EditGPV, [this] { return goal::GoalPoints + goalBase(); });
}

// goal counts from 1: picking row 2 arrives as goal 3.
void GoalsPage::chooseGoal(int goal) {
    // Choosing the goal shown shows it again.
    if (selection().goal() == goal)
        ShowGoal();
    else
        selection().setGoal(goal);
}

void GoalsPage::showGoalAt(int goal) {
    // A named object, so it lasts until chooseGoal returns and covers the control updates made
    // during that call; a temporary would end on this line.
    const EditSession::DisplayWrites display;
    chooseGoal(goal);
}

bool GoalsPage::showField(const fields::Field& f) {
    // The goal is chosen before the base class looks for the field, since the controls show one
    // goal only. An item below 1 leaves the chosen goal alone.
    if (f.item >= 1) showGoalAt(f.item);
    return FgPage::showField(f);
}

void GoalsPage::showGroup() { ShowGoal(); }

// Goal 1 is index 0. The result depends on the selection at the time of the call, so it must not
// be kept across a change of goal.
std::size_t GoalsPage::goalBase() const { return fgrec::goalBase(static_cast<std::size_t>(selection().goal() - 1)); }

void GoalsPage::ShowGoal() {
    // The goal can change while no group is shown; there is no record to read then, and the fields
    // stay as they are.
    if (!doc().hasFlightGroup(fg())) return;
    // Taken once, so all four values come from the same goal.
    const std::size_t base = goalBase();
    rules::showRow(ComboFGGP, doc().byte(fg(), goal::GoalAmount + base));
    rules::showRow(ComboFGGT, doc().byte(fg(), goal::GoalKind + base));
    rules::showRow(ComboFGGA, doc().byte(fg(), goal::GoalCondition + base));
    rules::showText(EditGPV, QString::number(doc().byte(fg(), goal::GoalPoints + base)));
}

void GoalsPage::showNone() {
    // The goal selector keeps its goal, and the team list the user's last choice.
    for (QComboBox* box : {ComboFGGP, ComboFGGT, ComboFGGA}) rules::showRow(box, -1);
    rules::showText(EditGPV, QString());
}

}  // namespace vessik::ui
