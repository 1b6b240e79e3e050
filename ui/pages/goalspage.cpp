#include "goalspage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

namespace {

constexpr int kGoals = static_cast<int>(fgrec::kGoals);
const char* const kAmount = "Goals[%1].GoalAmount";
const char* const kKind = "Goals[%1].GoalKind";
const char* const kCondition = "Goals[%1].GoalCondition";
const char* const kTeam = "Goals[%1].GoalTeam1Flag";
const char* const kPoints = "Goals[%1].GoalPoints";

}  // namespace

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
    // Every field is the goal the selector chooses, at the moment it is used.
    const auto chosen = [this] { return selection().goal() - 1; };
    ComboFGGP = bind(kAmount, kGoals, chosen).list(14);
    ComboFGGT = bind(kKind, kGoals, chosen).list(12);
    ComboFGGA = bind(kCondition, kGoals, chosen).list(16);
    // Whatever team is chosen, only the team 1 flag exists in the record: a
    // pick stores 1, and the list keeps the user's choice.
    ComboFGGTeam = bind(kTeam, kGoals, chosen).rows([](int v) { return v; }, [](int) { return 1; }).notShown().list(3);
    FieldBinding& points = bind(kPoints, kGoals, chosen);
    EditGPV = points.number(4);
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
    g->addWidget(label(points.caption(), QStringLiteral("Label36")), 2, 0);
    g->addWidget(EditGPV, 2, 1, Qt::AlignLeft);
    v->addWidget(goal);
    v->addStretch(1);

    // Every handler takes the goal selected at the moment it runs.
    rules::onPick(ComboFGGoalN, [this](int row) { chooseGoal(row + 1); });
    connect(&selection(), &Selection::goalChanged, this, [this](int goal) {
        rules::showRow(ComboFGGoalN, goal - 1);
        ShowGoal();
    });
    rules::showRow(ComboFGGoalN, selection().goal() - 1);
}

void GoalsPage::chooseGoal(int goal) {
    // Choosing the goal shown shows it again.
    if (selection().goal() == goal)
        ShowGoal();
    else
        selection().setGoal(goal);
}

void GoalsPage::showGoalAt(int goal) {
    const EditSession::DisplayWrites display;
    chooseGoal(goal);
}

bool GoalsPage::showField(const fields::Field& f) {
    if (f.item >= 1) showGoalAt(f.item);
    return FgPage::showField(f);
}

void GoalsPage::showGroup() { ShowGoal(); }

void GoalsPage::ShowGoal() {
    if (!doc().hasFlightGroup(fg())) return;
    showFields({kAmount, kKind, kCondition, kPoints});
}

void GoalsPage::showNone() {
    // The goal selector keeps its goal, and the team list the user's last choice.
    clearFields();
}

}  // namespace vessik::ui
