/*
 * Builds two of the flight group tab pages: one for identity, properties, armaments and cargo, the
 * other for the group's role. The constructors lay out the controls once, and bind ties a control
 * to a field by its key. The show methods then hand those same keys to showFields to display the
 * current group. Text boxes and lists made directly with edit or list have no binding, so loading
 * a group does not reach them, and they are disabled. The role number boxes start empty and get
 * their rows from fillRoleNumbers, which needs the finished page.
 */
#include "generalpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/controlrules.h"
#include "fields.h"
#include "mission.h"
#include "operations.h"
#include "fieldbinding.h"
#include "session/qtext.h"
#include "vocab.h"
#include "common/widgets.h"

namespace vessik::ui {

using make::edit;
using make::label;
using make::list;
using make::named;

GeneralPage::GeneralPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGGeneral"), {Place::General}) {
    // Installing v on the page makes Qt reparent the widgets added below to it, so the page
    // deletes them. A widget left out of the layouts would have no owner.
    auto* v = new QVBoxLayout(this);

    // Left to right: waves box and spinner, "Waves of:", count box and
    // spinner, craft type, name.
    auto* fgBox = named(new QGroupBox(QStringLiteral("Flightgroup")), QStringLiteral("GroupBox2"));
    auto* fgRow = new QHBoxLayout(fgBox);
    auto* waves = edit(QStringLiteral("EditFGWaves"), 0, 2);
    waves->setEnabled(false);
    fgRow->addWidget(waves);
    fgRow->addWidget(make::upDown(QStringLiteral("UpDown1")));
    fgRow->addWidget(label(QStringLiteral("Waves of:"), QStringLiteral("Label8")));
    // The count is kept in two bytes, both set together; at most 255 craft.
    FieldBinding& count = bind("CraftCount")
                              .writeWith([](MissionDocument& d, int fg, int v) {
                                  // The mask keeps the low byte: 255 stays 255, but 256 would
                                  // become 0 and 300 would become 44. That is why accept has to
                                  // turn down larger numbers instead of letting them wrap.
                                  ops::setCraftCount(d, fg, static_cast<std::uint8_t>(v & 0xff));
                              })
                              .accept([this](int v) {
                                  // 255 passes silently, while 256 brings up the message and is
                                  // refused. The lambda captures the page to reach host_, so the
                                  // binding must not call it after the page is gone.
                                  if (v <= 255) return true;
                                  host_.showMessage(QStringLiteral("Error!"),
                                                    QStringLiteral("Maximum number of ships in FG is 255"));
                                  return false;
                              });
    fgRow->addWidget(count.number(3));
    fgRow->addWidget(make::upDown(QStringLiteral("UpDown2")));
    // The document rebuilds the display name of a group whose craft type changes.
    fgRow->addWidget(bind("CraftType").list(20, RowStore::SharedList), 1);
    // The name is the group's own, whatever is selected.
    FieldBinding& name =
        bind("Name").ownValue().writeTextWith([](MissionDocument& d, int fg, const std::string& t) { d.setFgName(fg, t); });
    fgRow->addWidget(name.text(20), 1);
    fgRow->addStretch(1);
    v->addWidget(fgBox);

    auto* middle = new QHBoxLayout;
    auto* props = named(new QGroupBox(QStringLiteral("Properties")), QStringLiteral("GroupBox11"));
    auto* pg = new QGridLayout(props);
    // The order here is the row order in the box, Iff on row 0 down to Status on row 3. A field
    // added here also needs its key in one of the show methods, or its list is not loaded with the
    // group.
    const std::pair<const char*, int> propRows[] = {{"Iff", 12}, {"AiRank", 12}, {"Team", 12}, {"Status", 16}};
    int r = 0;
    for (const auto& [key, chars] : propRows) {
        FieldBinding& b = bind(key);
        pg->addWidget(label(b.caption()), r, 0);
        // The step to the next row belongs with the second widget: raising r at the label would
        // put the list one row below its caption.
        pg->addWidget(b.list(chars), r++, 1);
    }
    middle->addWidget(props);

    auto* arms = named(new QGroupBox(QStringLiteral("Armaments")), QStringLiteral("GroupBox12"));
    auto* ag = new QGridLayout(arms);
    // The rows come from the vocabulary but no field is bound, so the choice neither follows the
    // group nor changes it.
    auto* counter = list(QStringLiteral("ComboFGCounter"), fromRows(vocab::countermeasureLabels()));
    auto* counterLabel = label(QStringLiteral("Counter:"));
    counter->setEnabled(false);
    counterLabel->setEnabled(false);
    const std::pair<const char*, int> armRows[] = {{"Warhead", 16}, {"Beam", 12}};
    // r is 4 after the properties; without the reset Warhead and Beam would land on rows 4 and 5,
    // below the counter.
    r = 0;
    for (const auto& [key, chars] : armRows) {
        FieldBinding& b = bind(key);
        ag->addWidget(label(b.caption()), r, 0);
        ag->addWidget(b.list(chars), r++, 1);
    }
    // Row 2 is fixed because armRows fills rows 0 and 1. A third entry there would share these
    // cells, so the counter and the stretch row would have to move down with it.
    ag->addWidget(counterLabel, 2, 0);
    ag->addWidget(counter, 2, 1);
    ag->setRowStretch(3, 1);
    middle->addWidget(arms);
    v->addLayout(middle);

    auto* lower = new QHBoxLayout;
    auto* global = named(new QGroupBox, QStringLiteral("GroupBox13"));
    global->setEnabled(false);
    auto* gg = new QGridLayout(global);
    FieldBinding& globalGroup = bind("GlobalGroup");
    QLineEdit* shownOnly = globalGroup.number(3);
    auto* unit = edit(QStringLiteral("EditFGGU"), 0, 3);
    // The disabled box already blocks its children. Disabling both edits in their own right means
    // that enabling the box alone would not open them. The global group is still bound, so its
    // value is displayed, while the unit box has no field behind it.
    shownOnly->setEnabled(false);
    unit->setEnabled(false);
    gg->addWidget(label(globalGroup.caption()), 0, 0);
    gg->addWidget(shownOnly, 0, 1);
    gg->addWidget(label(QStringLiteral("Global unit:")), 1, 0);
    gg->addWidget(unit, 1, 1);
    lower->addWidget(global);
    auto* player = named(new QGroupBox, QStringLiteral("GroupBox14"));
    auto* pl = new QHBoxLayout(player);
    // Row 1 ("Player 1") stores 1, every other row 0.
    FieldBinding& playerField = bind("PlayerNumber").rows([](int v) { return v == 1 ? 1 : 0; },
                                                     [](int row) { return row == 1 ? 1 : 0; });
    pl->addWidget(label(playerField.caption()));
    // A stored 2 shows as row 0, just as a stored 0 does, and picking a row can write only 0 or 1.
    pl->addWidget(playerField.list());
    lower->addWidget(player);
    lower->addStretch(1);
    v->addLayout(lower);

    auto* cargo = named(new QGroupBox(QStringLiteral("Cargo")), QStringLiteral("GroupBox3"));
    auto* cg = new QGridLayout(cargo);
    FieldBinding& primary =
        bind("Cargo").writeTextWith([](MissionDocument& d, int fg, const std::string& t) { d.setFgCargo(fg, t); });
    cg->addWidget(label(primary.caption()), 0, 0);
    cg->addWidget(primary.text(20), 0, 1);
    auto* special = label(QStringLiteral("Special:"));
    auto* specialCargo = edit(QStringLiteral("EditFGSCargo"), 20, 20);
    auto* useSpecial = named(new QCheckBox(QStringLiteral("Use special cargo")), QStringLiteral("CheckFGUseSC"));
    auto* specialShip = label(QStringLiteral("Special ship:"));
    auto* shipBox = edit(QStringLiteral("EditFGSpecial"), 0, 3);
    auto* upDown3 = make::upDown(QStringLiteral("UpDown3"));
    auto* randomize = named(new QCheckBox(QStringLiteral("Randomize")), QStringLiteral("CheckFGRandomS"));
    for (QWidget* w : {static_cast<QWidget*>(special), static_cast<QWidget*>(specialCargo),
                       static_cast<QWidget*>(useSpecial), static_cast<QWidget*>(specialShip),
                       static_cast<QWidget*>(shipBox), upDown3, static_cast<QWidget*>(randomize)}) {
        // The braced list needs a single element type, hence the casts to QWidget*; upDown3
        // already has that type.
        w->setEnabled(false);
        if (w != upDown3) w->setToolTip(QStringLiteral("Under research!"));
    }
    cg->addWidget(special, 1, 0);
    cg->addWidget(specialCargo, 1, 1);
    cg->addWidget(useSpecial, 1, 2);
    auto* shipRow = new QHBoxLayout;
    shipRow->addWidget(shipBox);
    shipRow->addWidget(upDown3);
    shipRow->addStretch(1);
    cg->addWidget(specialShip, 2, 0);
    cg->addLayout(shipRow, 2, 1);
    cg->addWidget(randomize, 2, 2);
    // The boxes keep to their labels; the room left over goes to the right.
    cg->setColumnStretch(3, 1);
    v->addWidget(cargo);
    v->addStretch(1);

}

// The loader's steps, each showing its fields in the loader's order.
void GeneralPage::showIdentity() { showFields({"CraftType", "Name", "CraftCount", "Cargo"}); }

// Team sits in the Properties box but is a step of its own, so the loader can show it apart from
// the other properties.
void GeneralPage::showTeam() { showFields({"Team"}); }

void GeneralPage::showProperties() {
    showFields({"AiRank", "Iff", "Status", "Warhead", "Beam", "PlayerNumber", "GlobalGroup"});
}

// The three steps together cover each key bound in the constructor once. A new binding needs its
// key in one of them, or this leaves its control unchanged.
void GeneralPage::showGroup() {
    showIdentity();
    showTeam();
    showProperties();
}

void GeneralPage::showNone() { clearFields(); }

// -------------------------------------------------------------- Selections

SelectionsPage::SelectionsPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGSel"), {Place::Selections}) {
    auto* v = new QVBoxLayout(this);
    auto* note = label(QStringLiteral("Optional warhead, countermeasure and beam selections will be here in future versions!"),
                       QStringLiteral("Label48"));
    note->setFont(make::larger(note->font()));
    note->setWordWrap(true);
    v->addWidget(note);

    auto* role = named(new QGroupBox(QStringLiteral("This flightgroups role (CMD)")), QStringLiteral("GroupBox15"));
    auto* g = new QGridLayout(role);
    FieldBinding& roleField = bind("Role");
    g->addWidget(label(roleField.caption()), 0, 0);
    // Spans columns 1 to 3, the width of the three number boxes in the row below.
    g->addWidget(roleField.list(16), 0, 1, 1, 3);
    for (int i = 0; i < 3; ++i) {
        // Filled once the window is made (fillRoleNumbers): 256 rows each.
        FieldBinding& aux = bind(i == 0 ? "RoleAux1" : i == 1 ? "RoleAux2" : "RoleAux3");
        // The pointers are kept because the boxes are made without rows and fillRoleNumbers has to
        // find them again.
        ComboRoleU[static_cast<std::size_t>(i)] = aux.list(QStringList(), 4, RowStore::SharedList);
        g->addWidget(ComboRoleU[static_cast<std::size_t>(i)], 1, i + 1);
        g->addWidget(label(QStringLiteral("?")), 2, i + 1, Qt::AlignHCenter);
    }
    g->addWidget(label(QStringLiteral("Has with role to do:")), 2, 0);
    // Columns 0 to 3 hold the captions and boxes; the empty column 4 takes the spare width.
    g->setColumnStretch(4, 1);
    v->addWidget(role);
    v->addStretch(1);
}

// Reads the value table of RoleAux1 alone and gives the same rows to all three boxes, so the three
// fields must share one set of values. That field must have a table, since the result is
// dereferenced unchecked. Call it after construction, which sets ComboRoleU and makes the binding.
void SelectionsPage::fillRoleNumbers() {
    const QStringList numbers = fromRows(*binding("RoleAux1").field().values());
    for (QComboBox* box : ComboRoleU) rules::setRows(box, numbers);
}

void SelectionsPage::showRole() { showFields({"Role", "RoleAux1", "RoleAux2", "RoleAux3"}); }

// The role and its three numbers are the only bound fields here, so one step shows the whole page.
void SelectionsPage::showGroup() { showRole(); }

void SelectionsPage::showNone() { clearFields(); }

}  // namespace vessik::ui
