/*
 * Builds two property pages, General and Selections, and carries values both ways between their
 * controls and the record of the flight group fg(). The constructors create the controls and tie
 * the editable ones to handlers; the show methods read the document and fill the controls. Picks
 * from a list go through storeByte, each as a step of its own, while typed text goes through store
 * with Typing::Merge. No value is cached: each handler and show method asks for fg() when it runs,
 * so the same controls serve whichever group is shown. showGroup fills a page and showNone empties
 * it.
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

#include "controlrules.h"
#include "mission.h"
#include "operations.h"
#include "qtext.h"
#include "vocab.h"
#include "widgets.h"

namespace vessik::ui {

using make::edit;
using make::label;
using make::list;
using make::named;

GeneralPage::GeneralPage(MissionSession& host) : FgPage(host, QStringLiteral("PanelFGGeneral"), {Place::General}) {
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
    EditFGCount = edit(QStringLiteral("EditFGCount"), 0, 3);
    fgRow->addWidget(EditFGCount);
    fgRow->addWidget(make::upDown(QStringLiteral("UpDown2")));
    // The row number is the craft type byte itself, here and in the handler, so the labels must
    // stay in value order. storeByte keeps the low 8 bits: a row 256 would be stored as 0.
    ComboShipType = list(QStringLiteral("ComboShipType"), fromRows(vocab::craftTypeLabels()), 20, RowStore::SharedList);
    fgRow->addWidget(ComboShipType, 1);
    EditFGName = edit(QStringLiteral("EditFGName"), 20, 20);
    // setValidator does not take ownership; the box is passed as the parent so that it deletes the
    // validator.
    EditFGName->setValidator(new SingleByteValidator(EditFGName));
    fgRow->addWidget(EditFGName, 1);
    fgRow->addStretch(1);
    v->addWidget(fgBox);

    auto* middle = new QHBoxLayout;
    auto* props = named(new QGroupBox(QStringLiteral("Properties")), QStringLiteral("GroupBox11"));
    auto* pg = new QGridLayout(props);
    ComboFGIFF = list(QStringLiteral("ComboFGIFF"), fromRows(vocab::iffNames()));
    ComboFGAI = list(QStringLiteral("ComboFGAI"), fromRows(vocab::aiRankLabels()));
    ComboFGTeam = list(QStringLiteral("ComboFGTeam"), fromRows(vocab::teamLabels()));
    ComboFGStatus = list(QStringLiteral("ComboFGStatus"), fromRows(vocab::statusLabels()), 16);
    // The order of this table is the order on screen, from IFF in grid row 0 to Status 1 in row 3.
    const std::pair<QString, QComboBox*> propRows[] = {{QStringLiteral("IFF:"), ComboFGIFF},
                                                       {QStringLiteral("A.I:"), ComboFGAI},
                                                       {QStringLiteral("Team:"), ComboFGTeam},
                                                       {QStringLiteral("Status 1:"), ComboFGStatus}};
    int r = 0;
    for (const auto& [text, box] : propRows) {
        pg->addWidget(label(text), r, 0);
        // r goes up only after the box is placed, so a label and its box share a row.
        pg->addWidget(box, r++, 1);
    }
    middle->addWidget(props);

    auto* arms = named(new QGroupBox(QStringLiteral("Armaments")), QStringLiteral("GroupBox12"));
    auto* ag = new QGridLayout(arms);
    ComboFGWarHead = list(QStringLiteral("ComboFGWarHead"), fromRows(vocab::warheadLabels()), 16);
    ComboFGBeam = list(QStringLiteral("ComboFGBeam"), fromRows(vocab::beamLabels()));
    auto* counter = list(QStringLiteral("ComboFGCounter"), fromRows(vocab::countermeasureLabels()));
    auto* counterLabel = label(QStringLiteral("Counter:"));
    counter->setEnabled(false);
    counterLabel->setEnabled(false);
    ag->addWidget(label(QStringLiteral("Warhead:")), 0, 0);
    ag->addWidget(ComboFGWarHead, 0, 1);
    ag->addWidget(label(QStringLiteral("Beam:")), 1, 0);
    ag->addWidget(ComboFGBeam, 1, 1);
    ag->addWidget(counterLabel, 2, 0);
    ag->addWidget(counter, 2, 1);
    // Rows 0 to 2 hold the controls. The empty row 3 takes the spare height when the four-row
    // Properties box beside it makes this one taller.
    ag->setRowStretch(3, 1);
    middle->addWidget(arms);
    v->addLayout(middle);

    auto* lower = new QHBoxLayout;
    auto* global = named(new QGroupBox, QStringLiteral("GroupBox13"));
    global->setEnabled(false);
    auto* gg = new QGridLayout(global);
    EditFGGG = edit(QStringLiteral("EditFGGG"), 0, 3);
    auto* unit = edit(QStringLiteral("EditFGGU"), 0, 3);
    // Disabling the group box already greys out its children, but these two are also disabled in
    // their own right: enabling the group box alone would not open them for typing.
    EditFGGG->setEnabled(false);
    unit->setEnabled(false);
    gg->addWidget(label(QStringLiteral("Global group:")), 0, 0);
    gg->addWidget(EditFGGG, 0, 1);
    gg->addWidget(label(QStringLiteral("Global unit:")), 1, 0);
    gg->addWidget(unit, 1, 1);
    lower->addWidget(global);
    auto* player = named(new QGroupBox, QStringLiteral("GroupBox14"));
    auto* pl = new QHBoxLayout(player);
    ComboFGPlayer = list(QStringLiteral("ComboFGPlayer"), fromRows(vocab::playerLabels()));
    pl->addWidget(label(QStringLiteral("Player:")));
    pl->addWidget(ComboFGPlayer);
    lower->addWidget(player);
    lower->addStretch(1);
    v->addLayout(lower);

    auto* cargo = named(new QGroupBox(QStringLiteral("Cargo")), QStringLiteral("GroupBox3"));
    auto* cg = new QGridLayout(cargo);
    EditFGPcargo = edit(QStringLiteral("EditFGPcargo"), 20, 20);
    EditFGPcargo->setValidator(new SingleByteValidator(EditFGPcargo));
    cg->addWidget(label(QStringLiteral("Primary:")), 0, 0);
    cg->addWidget(EditFGPcargo, 0, 1);
    auto* special = label(QStringLiteral("Special:"));
    auto* specialCargo = edit(QStringLiteral("EditFGSCargo"), 20, 20);
    auto* useSpecial = named(new QCheckBox(QStringLiteral("Use special cargo")), QStringLiteral("CheckFGUseSC"));
    auto* specialShip = label(QStringLiteral("Special ship:"));
    auto* shipBox = edit(QStringLiteral("EditFGSpecial"), 0, 3);
    auto* upDown3 = make::upDown(QStringLiteral("UpDown3"));
    auto* randomize = named(new QCheckBox(QStringLiteral("Randomize")), QStringLiteral("CheckFGRandomS"));
    // A braced list in a range-for needs one element type, hence the casts; upDown3 is already a
    // QWidget pointer. It is disabled with the rest but gets no tooltip.
    for (QWidget* w : {static_cast<QWidget*>(special), static_cast<QWidget*>(specialCargo),
                       static_cast<QWidget*>(useSpecial), static_cast<QWidget*>(specialShip),
                       static_cast<QWidget*>(shipBox), upDown3, static_cast<QWidget*>(randomize)}) {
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

    rules::onEdit(EditFGCount, [this](const QString& t) { EditFGCountKeyUp(t); });
    // Passed as a function, not as a text: the group and its count change after construction, and
    // storedCount reads them afresh at each call.
    rules::keepStored(EditFGCount, [this] { return storedCount(); });
    rules::onEdit(EditFGName, [this](const QString& t) { EditFGNameKeyUp(t); });
    rules::onEdit(EditFGPcargo, [this](const QString& t) { EditFGPcargoKeyUp(t); });
    rules::onPick(ComboShipType, [this](int row) { ComboShipTypeClick(row); });
    rules::onPick(ComboFGPlayer, [this](int row) { ComboFGPlayerClick(row); });
    // In these six lists the row number is the stored byte, so one handler serves them all. Craft
    // type and player have handlers of their own. A list added here also needs a line in a show
    // method and in showNone.
    const std::pair<QComboBox*, ByteField> lists[] = {
        {ComboFGIFF, fgrec::Iff},         {ComboFGAI, fgrec::AiRank},      {ComboFGTeam, fgrec::Team},
        {ComboFGStatus, fgrec::Status},   {ComboFGWarHead, fgrec::Warhead}, {ComboFGBeam, fgrec::Beam}};
    for (const auto& [box, field] : lists)
        rules::onPick(box, [this, f = field](int row) { storeByte(f, row); });
}

void GeneralPage::showIdentity() {
    rules::showRow(ComboShipType, doc().byte(fg(), fgrec::CraftType));
    rules::showText(EditFGName, fromBytes(doc().text(fg(), fgrec::Name)));
    rules::showText(EditFGCount, QString::number(doc().byte(fg(), fgrec::CraftCount)));
    rules::showText(EditFGPcargo, fromBytes(doc().text(fg(), fgrec::Cargo)));
}

// The team is kept out of showProperties, so a caller that refreshes everything needs both;
// showGroup does that.
void GeneralPage::showTeam() { rules::showRow(ComboFGTeam, doc().byte(fg(), fgrec::Team)); }

void GeneralPage::showProperties() {
    rules::showRow(ComboFGAI, doc().byte(fg(), fgrec::AiRank));
    rules::showRow(ComboFGIFF, doc().byte(fg(), fgrec::Iff));
    rules::showRow(ComboFGStatus, doc().byte(fg(), fgrec::Status));
    rules::showRow(ComboFGWarHead, doc().byte(fg(), fgrec::Warhead));
    rules::showRow(ComboFGBeam, doc().byte(fg(), fgrec::Beam));
    // Only a stored 1 selects row 1; any other number, such as 3, shows as row 0. The byte itself
    // stays as it is until the user picks a row.
    rules::showRow(ComboFGPlayer, doc().byte(fg(), fgrec::PlayerNumber) == 1 ? 1 : 0);
    rules::showText(EditFGGG, QString::number(doc().byte(fg(), fgrec::GlobalGroup)));
}

// The three parts fill different controls, so their order does not matter. None of them checks
// that a group is shown; showNone is the counterpart for that case.
void GeneralPage::showGroup() {
    showIdentity();
    showTeam();
    showProperties();
}

// Row -1 leaves a list without a selection, which differs from row 0, a real value in the record.
// The rows themselves stay in the lists.
void GeneralPage::showNone() {
    for (QComboBox* box : {ComboShipType, ComboFGIFF, ComboFGAI, ComboFGTeam, ComboFGStatus, ComboFGWarHead,
                           ComboFGBeam, ComboFGPlayer})
        rules::showRow(box, -1);
    for (QLineEdit* e : {EditFGCount, EditFGName, EditFGPcargo, EditFGGG}) rules::showText(e, QString());
}

// The text the count box is measured against: the count in the record, or an empty text when the
// page is disabled or no group is shown. The group is checked before its byte is read.
QString GeneralPage::storedCount() const {
    if (!isEnabled()) return QString();  // see FgPage::numberBox
    return doc().hasFlightGroup(fg()) ? QString::number(doc().byte(fg(), fgrec::CraftCount)) : QString();
}

// Runs at each edit of the count. "12" is valid and stored; "300" is valid but over 255, so a
// message appears and the record keeps its count. An empty text or a lone "-" is Incomplete and
// passes silently, and for an Invalid text convertInteger has already shown the error.
void GeneralPage::EditFGCountKeyUp(const QString& text) {
    std::int32_t v = 0;
    const Conversion c = convertInteger(text, v);
    if (c == Conversion::Valid && v > 255) {
        host_.showMessage(QStringLiteral("Error!"), QStringLiteral("Maximum number of ships in FG is 255"));
    } else if (c == Conversion::Valid) {
        // Fixed before the change runs, so the change names the group that was shown when the user
        // typed.
        const int n = fg();
        store([&](MissionDocument& d) {
            ops::setCraftCount(d, n, static_cast<std::uint8_t>(v & 0xff));
        }, Typing::Merge);
    }
    // Reached on every path, and after the store: earlier, the box would be compared with the old
    // count. With 12 stored and "300" refused, the two differ.
    rules::markStored(EditFGCount, storedCount());
}

// Runs at each edit, so typing "Red" stores "R", "Re" and "Red"; that is why it passes
// Typing::Merge. The record holds bytes, and toBytes turns a character outside single bytes into
// '?'.
void GeneralPage::EditFGNameKeyUp(const QString& text) {
    const int n = fg();
    store([&](MissionDocument& d) { d.setFgName(n, toBytes(text)); }, Typing::Merge);
}

// Works as the name handler does, on the cargo text.
void GeneralPage::EditFGPcargoKeyUp(const QString& text) {
    const int n = fg();
    store([&](MissionDocument& d) { d.setFgCargo(n, toBytes(text)); }, Typing::Merge);
}

void GeneralPage::ComboShipTypeClick(int row) {
    storeByte(fgrec::CraftType, row);  // the document rebuilds the display text
}

// The reverse of the test in showProperties: the stored byte is 1 or 0, so picking row 0 replaces
// a 3 with 0.
void GeneralPage::ComboFGPlayerClick(int row) { storeByte(fgrec::PlayerNumber, row == 1 ? 1 : 0); }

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
    ComboFGSelRole = list(QStringLiteral("ComboFGSelRole"), fromRows(vocab::roleLabels()), 16);
    g->addWidget(label(QStringLiteral("Team 1?")), 0, 0);
    g->addWidget(ComboFGSelRole, 0, 1, 1, 3);
    // List i writes field i. showRole reads the same three fields by index, so the two orders must
    // agree.
    const ByteField fields[] = {fgrec::RoleAux1, fgrec::RoleAux2, fgrec::RoleAux3};
    for (int i = 0; i < 3; ++i) {
        // A reference to the array element, so the assignment below fills the member that the show
        // methods use.
        QComboBox*& box = ComboRoleU[static_cast<std::size_t>(i)];
        // Created without rows: fillRoleNumbers must run before a number can be picked. Names
        // count from 1 and the array from 0, so ComboRoleU1 is element 0, in grid column 1 beside
        // the label.
        box = list(QStringLiteral("ComboRoleU%1").arg(i + 1), {}, 4, RowStore::SharedList);
        g->addWidget(box, 1, i + 1);
        g->addWidget(label(QStringLiteral("?")), 2, i + 1, Qt::AlignHCenter);
        rules::onPick(box, [this, f = fields[i]](int row) { storeByte(f, row); });
    }
    g->addWidget(label(QStringLiteral("Has with role to do:")), 2, 0);
    // Columns 0 to 3 are in use; the empty column 4 takes the spare width and keeps the lists
    // together.
    g->setColumnStretch(4, 1);
    v->addWidget(role);
    v->addStretch(1);
    rules::onPick(ComboFGSelRole, [this](int row) { storeByte(fgrec::Role, row); });
}

// Converts the labels once and gives the same rows to all three lists.
void SelectionsPage::fillRoleNumbers() {
    const QStringList numbers = fromRows(vocab::byteNumberLabels());
    for (QComboBox* box : ComboRoleU) rules::setRows(box, numbers);
}

void SelectionsPage::showRole() {
    rules::showRow(ComboFGSelRole, doc().byte(fg(), fgrec::Role));
    rules::showRow(ComboRoleU[0], doc().byte(fg(), fgrec::RoleAux1));
    rules::showRow(ComboRoleU[1], doc().byte(fg(), fgrec::RoleAux2));
    rules::showRow(ComboRoleU[2], doc().byte(fg(), fgrec::RoleAux3));
}

void SelectionsPage::showGroup() { showRole(); }

// Clears the selections only; the rows set by fillRoleNumbers stay for the next group.
void SelectionsPage::showNone() {
    rules::showRow(ComboFGSelRole, -1);
    for (QComboBox* box : ComboRoleU) rules::showRow(box, -1);
}

}  // namespace vessik::ui
