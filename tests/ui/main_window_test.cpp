// The main window: start-up, loading a flight group into every page, the file
// and flight group commands, the unsaved-changes question and the message window.
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "coordinate.h"
#include "dialogs/frminfo.h"
#include "session/qtext.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

using ui::UnsavedAnswer;

// File offset of a field of flight group fg in a mission file.
std::size_t fileOffset(int fg, std::size_t fieldOffset) {
    // Flight groups count from 1 here as in the window, so fg - 1 records are skipped: fg 3 lands
    // two records past the first. fg must be at least 1, because 0 would turn into a huge unsigned
    // number in the cast.
    return block::kHeader + block::kHeaderRest + block::kFlightGroup * static_cast<std::size_t>(fg - 1) + fieldOffset;
}

// Each mission built here carries one message. Tests pass different seeds where two missions, or
// two tests, are to have different bytes.
std::vector<std::uint8_t> missionBytes(int flightGroups, std::uint32_t seed = 3) {
    MissionShape shape;
    shape.flightGroups = flightGroups;
    shape.messages = 1;
    shape.seed = seed;
    return makeMissionBytes(shape);
}

// ------------------------------------------------------------------ start-up

TEST_F(MainWindowTest, StartsWithTheDefaultMissionAndNothingSelected) {
    // The title is the file name followed by the caption, so later tests can tell from its start
    // which file the window believes it is editing.
    EXPECT_TRUE(window->windowTitle().contains(ui::MainWindow::caption()));
    EXPECT_TRUE(window->windowTitle().startsWith("untitled"));
    EXPECT_FALSE(window->isWindowModified());

    ASSERT_EQ(fgList()->count(), 1);
    EXPECT_EQ(fgList()->rowText(0), "(1) X-wing Unnamed");
    EXPECT_TRUE(fgList()->selectedRows().empty());
    // Flight groups count from 1 and list rows from 0, which leaves 0 free to mean that no flight
    // group is shown.
    EXPECT_EQ(window->currentFg(), 0);
    EXPECT_EQ(ctl<QLabel>("lblTFGs")->text(), "1");
    EXPECT_EQ(ctl<QLabel>("lblTmsgs")->text(), "0");
    const QStringList regions = {"Region 1", "Region 2", "Region 3", "Region 4"};
    EXPECT_EQ(window->sectorNames(), regions);
    EXPECT_EQ(window->selectedSector(), -1);
    for (int i = 1; i <= 4; ++i) {
        // The temporary byte array behind constData() lives until the end of this full expression,
        // long enough for the lookup. Keeping the pointer in a variable of its own would leave it
        // dangling.
        auto* box = ctl<QCheckBox>(QStringLiteral("chkShowS%1").arg(i).toLatin1().constData());
        EXPECT_EQ(box->text(), "Show objects in: Region " + QString::number(i));
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(box->isEnabled());  // they choose the regions the map overlays
    }
    EXPECT_EQ(combo("ComboFGOrdersector")->currentText(), "Region 1");
    EXPECT_EQ(combo("ComboFGOrderlist")->currentText(), "Order 1:");
    EXPECT_EQ(combo("ComboFGGoalN")->currentText(), "Goal 1:");
    for (const char* name : {"ComboRoleU1", "ComboRoleU2", "ComboRoleU3"}) {
        // With 256 rows each value of a byte has its own row, and the row number equals the stored
        // value, so these lists never have to show an empty selection.
        ASSERT_EQ(combo(name)->count(), 256);
        EXPECT_EQ(combo(name)->itemText(0), "0");
        EXPECT_EQ(combo(name)->itemText(255), "255");
    }
    auto* grid = ctl<QTableWidget>("SGWps");
    // Row 0 and column 0 hold headings. Start point n is therefore in row n and axis c in column
    // c, with no offset, which expectPagesShow relies on.
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(grid->item(0, 1)->text(), "X");
    EXPECT_EQ(grid->item(1, 0)->text(), "Start 1");
    EXPECT_EQ(grid->item(1, 3)->text(), "0.00");
    // 188 is the length before any flight group has filled this list.
    // AnOrderClassOf255KeepsItsIndexList depends on the same starting length.
    EXPECT_EQ(combo("ComboFGOrderTI1")->count(), 188);
    EXPECT_EQ(combo("ComboFGArrI1")->count(), 51);
    EXPECT_EQ(combo("ComboArrMship1")->count(), 71);
    // No flight group is shown, so the pages cannot be edited yet.
    EXPECT_FALSE(ctl<QWidget>("PanelFGGeneral")->isEnabled());
    // With no flight group shown the list is at -1, not at row 0, which would look like a stored
    // craft type of 0.
    EXPECT_EQ(combo("ComboShipType")->currentIndex(), -1);
}

TEST_F(MainWindowTest, CreatesEveryAuxiliaryWindowHidden) {
    // Object name and expected title of each window. An empty title means that the title is not
    // checked for that window.
    const std::pair<const char*, const char*> windows[] = {
        {"TfrmMission", "Edit mission preferences"}, {"Tfrmbriefing", "Briefing editor"},
        {"Tfrminfo", ""},                            {"Tfrmsecprop", "Edit sector properties"},
        {"TfrmfgorderCO", "Order Co-ordinates"},     {"Tfrmhpwizard", "Hyper point wizard"},
        {"Tfrmabout", "About Vessik"}};
    for (const auto& [name, title] : windows) {
        auto* w = ctl<QWidget>(name);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << name;
        if (*title) {
            EXPECT_EQ(w->windowTitle(), title) << name;
        }
    }
    // The button must show the sector window without making it modal: a modal dialog would keep
    // the user from working in the main window beside it.
    click(ctl<QPushButton>("cmdEditSectors"));
    EXPECT_TRUE(ctl<QWidget>("Tfrmsecprop")->isVisible());
    EXPECT_TRUE(window->isEnabled()) << "dialogs do not block the main window";
}

TEST_F(MainWindowTest, StartupNoticeHidesAfterTwoSeconds) {
    auto* notice = ctl<QLabel>("lblinfo");
    EXPECT_EQ(notice->text(), "Default new mission created!");
    EXPECT_TRUE(notice->isVisible());
    // The interval is checked exactly, while the wait below allows 3000 ms, so a slow machine does
    // not fail the test although the timer is set correctly.
    EXPECT_EQ(window->findChild<QTimer*>("Timer1")->interval(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 3000);
    // The mission is unchanged at this point, so this command runs straight through without an
    // unsaved-changes question.
    window->NewMissionCommand();
    EXPECT_FALSE(notice->isVisible()) << "a later new mission shows no notice";
}

TEST_F(MainWindowTest, EachTabShowsItsOwnPageAndSwitchingChangesNothing) {
    openRandomMission(2);
    selectFg(1);
    // Taken after selectFg, because loading a flight group may itself rewrite odd values. What is
    // measured here is the effect of switching tabs alone.
    const std::vector<std::uint8_t> before = doc.serialize();
    const char* const pages[] = {"PanelFGGeneral", "PanelFGSel", "PanelFGGoals", "PanelFGOrders",
                                 "PanelFGArrDep",  "PanelFGDep", "PanelFGWps"};
    auto* tabs = ctl<QTabWidget>("TCFG");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The second pass reaches the first tab from the last one and shows each page again after all
    // of them have been visible once.
    for (int pass = 0; pass < 2; ++pass) {
        for (int t = 0; t < 7; ++t) {
            // A real click in the middle of the tab goes through the tab bar as a user would,
            // which setCurrentIndex would bypass.
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(t).center());
            // Checking all seven pages for each tab catches a page that stays visible beside the
            // right one, as well as one that does not appear.
            for (int p = 0; p < 7; ++p) EXPECT_EQ(ctl<QWidget>(pages[p])->isVisible(), p == t) << t << " " << p;
        }
    }
    EXPECT_EQ(doc.serialize(), before);
}

// ------------------------------------------------------------------ loading

// Every list shows the stored row, or nothing when the value lies beyond it;
// every box shows the stored number or text.
void expectPagesShow(MainWindowTest& t, ui::MainWindow& window, const MissionDocument& doc, int fg) {
    // A value equal to the row count is already beyond the list: in a list of 10 rows, 9 is row 9
    // but 10 and 12 both expect -1. The assertion for a missing box leaves just this lambda, so
    // the other fields are still checked.
    auto row = [&](const char* name, int value) {
        auto* box = window.findChild<QComboBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->currentIndex(), value < box->count() ? value : -1) << name << " value " << value;
    };
    auto text = [&](const char* name, const QString& expected) {
        auto* e = window.findChild<QLineEdit*>(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->text(), expected) << name;
    };
    // The result is an int so that it compares with Qt's signed indices and prints as a number,
    // not as a character, when a check fails.
    auto b = [&](ByteField f) { return static_cast<int>(doc.byte(fg, f)); };
    (void)t;
    row("ComboShipType", b(fgrec::CraftType));
    text("EditFGName", ui::fromBytes(doc.text(fg, fgrec::Name)));
    text("EditFGCount", QString::number(b(fgrec::CraftCount)));
    text("EditFGPcargo", ui::fromBytes(doc.text(fg, fgrec::Cargo)));
    row("ComboFGIFF", b(fgrec::Iff));
    row("ComboFGAI", b(fgrec::AiRank));
    row("ComboFGStatus", b(fgrec::Status));
    row("ComboFGTeam", b(fgrec::Team));
    row("ComboFGWarHead", b(fgrec::Warhead));
    row("ComboFGBeam", b(fgrec::Beam));
    // Just the value 1 selects the second row. 0, 2 and any other number show the first one, so
    // this list does not follow the rule of the row helper.
    row("ComboFGPlayer", b(fgrec::PlayerNumber) == 1 ? 1 : 0);
    text("EditFGGG", QString::number(b(fgrec::GlobalGroup)));
    row("ComboFGSelRole", b(fgrec::Role));
    row("ComboRoleU1", b(fgrec::RoleAux1));
    row("ComboRoleU2", b(fgrec::RoleAux2));
    row("ComboRoleU3", b(fgrec::RoleAux3));

    // Where a trigger starts in the flight group record, and the object names of the four lists
    // that show its fields.
    struct Trig {
        std::size_t base;
        const char *cond, *cls, *index, *amount;
    };
    // The object names follow no common pattern, so they are written out and not built from a
    // number. They must match the names in the window exactly, or findChild returns null.
    const Trig trigs[] = {
        {fgrec::ArrivalTrigger1, "ComboFGArrCon1", "ComboFGArrC1", "ComboFGArrI1", "ComboFGArrP1"},
        {fgrec::ArrivalTrigger2, "ComboFGArrCon2", "ComboFGArrC2", "ComboGFArrI2", "ComboFGArrP2"},
        {fgrec::DepartureTrigger1, "ComboFGDepC1", "ComboFGDepCC1", "ComboFGDepCCI1", "ComboFGDepCP1"},
        {fgrec::DepartureTrigger2, "ComboFGDepC2", "ComboFGDepCC2", "ComboFGDepCCI2", "ComboFGDepCP2"}};
    for (const Trig& tr : trigs) {
        row(tr.cond, b(trigger::Condition + tr.base));
        row(tr.cls, b(trigger::TargetClass + tr.base));
        row(tr.amount, b(trigger::Amount + tr.base));
        const int cls = b(trigger::TargetClass + tr.base);
        // What the index list offers depends on the class stored beside it. Classes from 31 up are
        // looked up as -1: class 5 asks for its own rows, class 40 for those of -1.
        const auto rows = vocab::targetIndexRows(cls < 31 ? cls : -1, doc.displayNames());
        auto* index = window.findChild<QComboBox*>(tr.index);
        // The length is compared before the row, because the row helper takes its expected index
        // from the length of the list. A list built for the wrong class could otherwise agree with
        // itself.
        ASSERT_EQ(index->count(), static_cast<int>(rows.size())) << tr.index;
        row(tr.index, b(trigger::TargetIndex + tr.base));
    }
    // Both mothership lists hold one row per flight group, with row r showing flight group r + 1.
    // The stored byte is the row number, so 0 stands for flight group 1.
    for (const char* name : {"ComboArrMship1", "ComboFGDepMShip"}) {
        auto* box = window.findChild<QComboBox*>(name);
        ASSERT_EQ(box->count(), doc.flightGroupCount());
        for (int r = 0; r < box->count(); ++r) EXPECT_EQ(box->itemText(r), rosterRow(doc, r + 1));
    }
    row("ComboArrMship1", b(fgrec::ArrivalMothership));
    row("ComboFGDepMShip", b(fgrec::DepartureMothership));
    text("EditFGArrDM1", QString::number(b(fgrec::ArrivalDelayMinutes)));
    text("EditFGArrDS1", QString::number(b(fgrec::ArrivalDelaySeconds)));
    text("EditFGDepM", QString::number(b(fgrec::DepartureTimerMinutes)));
    text("EditFGDepS", QString::number(b(fgrec::DepartureTimerSeconds)));
    EXPECT_EQ(window.findChild<QRadioButton*>("RadioFGArrO1")->isChecked(), b(fgrec::ArrivalAndOr) == 1);
    // Any value other than 0 counts as "via mothership". The check therefore holds both before and
    // after the button's handler has turned a stored 3 into 1.
    EXPECT_EQ(window.findChild<QRadioButton*>("RadioArrMship1")->isChecked(), b(fgrec::ArrivalViaMothership) != 0);
    EXPECT_EQ(window.findChild<QRadioButton*>("RadioDepMship1")->isChecked(), b(fgrec::DepartureViaMothership) != 0);

    auto* grid = window.findChild<QTableWidget*>("SGWps");
    // Start points count from 1, in the record helpers as well as in the grid rows and in the
    // names of the boxes.
    for (int n = 1; n <= 4; ++n) {
        const std::size_t base = fgrec::startPointBase(static_cast<std::size_t>(n));
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(grid->item(n, c)->text(), ui::fromBytes(coordinateToText(doc.word(fg, point::axis(c) + base))));
        // Just the value 1 checks the box. A stored 7 shows as unchecked, the same as 0.
        EXPECT_EQ(window.findChild<QCheckBox*>(QStringLiteral("ChkFGWPUse%1").arg(n))->isChecked(),
                  doc.word(fg, point::Enabled + base) == 1);
        row(QStringLiteral("ComboFGWpSec%1").arg(n).toLatin1().constData(),
            b(fgrec::startPointRegion(static_cast<std::size_t>(n))));
    }

    // Goals count from 0 while orders count from 1. These bases are the first goal and the first
    // order of region 1, which the pages show after a mission has been opened.
    const std::size_t goal = fgrec::goalBase(0);
    row("ComboFGGP", b(goal::GoalAmount + goal));
    row("ComboFGGT", b(goal::GoalKind + goal));
    row("ComboFGGA", b(goal::GoalCondition + goal));
    text("EditGPV", QString::number(b(goal::GoalPoints + goal)));

    const std::size_t order = fgrec::orderBase(1);
    row("ComboFGOrderType", b(order::OrderType + order));
    row("ComboFGOrderThrottle", b(order::Throttle + order));
    text("EditFGOrderDelay", QString::number(b(order::Parameter1 + order)));
    text("EditFGorderAttempts", QString::number(b(order::Parameter2 + order)));
    text("EditOrderU4", QString::number(b(order::OrderU4 + order)));
    row("ComboFGOrderTC2", b(order::Target2Class + order));
    // A class of 255 leaves the index list as the flight group shown before left it, so its
    // contents depend on the browsing order and cannot be predicted from this record.
    if (b(order::Target2Class + order) != 255) {
        row("ComboFGOrderTI2", b(order::Target2Index + order));
    }
}

// Gives every list field of flight group fg a value inside its list, each
// field a different one where the lists allow, so a control showing the wrong
// field is caught; the triggers and order targets get one class of each kind.
void plantListValues(std::vector<std::uint8_t>& bytes, int fg) {
    // Each field with the number of rows in its list. The mothership fields use 3, so the mission
    // must have at least three flight groups for the planted rows to exist.
    const std::pair<ByteField, int> lists[] = {
        {fgrec::CraftType, 232}, {fgrec::Iff, 6},       {fgrec::AiRank, 6},   {fgrec::Status, 51},
        {fgrec::Team, 10},       {fgrec::Warhead, 9},   {fgrec::Beam, 5},     {fgrec::Role, 52},
        {fgrec::RoleAux1, 256},  {fgrec::RoleAux2, 256}, {fgrec::RoleAux3, 256},
        {fgrec::ArrivalMothership, 3}, {fgrec::DepartureMothership, 3},
        {fgrec::startPointRegion(1), 4}, {fgrec::startPointRegion(2), 4}, {fgrec::startPointRegion(3), 4},
        {fgrec::startPointRegion(4), 4}};
    // The modulo keeps the value inside the list. Flight groups 1 and 3 differ by 26 before it,
    // and none of the sizes divides 26, so each field differs between the two: by 2 modulo 6 in a
    // list of six rows, for example.
    for (const auto& [field, size] : lists)
        bytes[fileOffset(fg, field.offset)] = static_cast<std::uint8_t>((field.offset * 7 + static_cast<std::size_t>(fg) * 13) % static_cast<std::size_t>(size));
    const std::size_t triggers[] = {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                                    fgrec::DepartureTrigger2};
    // The class and the index at the same position belong together: class 1 with 1 names flight
    // group 2, class 2 with 5 a craft type, class 5 with 3 a colour, and class 9 with 200 a plain
    // number.
    const int classes[] = {1, 2, 5, 9}, indices[] = {1, 5, 3, 200};
    for (int i = 0; i < 4; ++i) {
        const std::size_t base = triggers[i];
        // Adding i and fg gives the four triggers neighbouring but different conditions: 11 to 14
        // for flight group 1 and 13 to 16 for flight group 3. A list wired to the wrong trigger
        // shows up. The amounts work the same way, from 21 and from 23.
        bytes[fileOffset(fg, base + trigger::Condition.offset)] = static_cast<std::uint8_t>(10 + i + fg);
        bytes[fileOffset(fg, base + trigger::TargetClass.offset)] = static_cast<std::uint8_t>(classes[i]);
        bytes[fileOffset(fg, base + trigger::TargetIndex.offset)] = static_cast<std::uint8_t>(indices[i]);
        bytes[fileOffset(fg, base + trigger::Amount.offset)] = static_cast<std::uint8_t>(20 + i + fg);
    }
    const std::size_t order = fgrec::orderBase(1), goal = fgrec::goalBase(0);
    // Most values lie inside their lists. Class 40 of target 4 does not: it has no row of its own,
    // and its index list falls back to the 256 plain numbers.
    const std::pair<ByteField, int> orderFields[] = {
        {order::OrderType + order, 7 + fg}, {order::Throttle + order, 3 + fg},
        {order::Target1Class + order, 1},   {order::Target1Index + order, 2},
        {order::Target2Class + order, 5},   {order::Target2Index + order, 3},
        {order::Target4Class + order, 40},  {order::Target4Index + order, 100},
        {goal::GoalAmount + goal, 17},      {goal::GoalKind + goal, fg},
        {goal::GoalCondition + goal, 32}};
    for (const auto& [field, value] : orderFields) bytes[fileOffset(fg, field.offset)] = static_cast<std::uint8_t>(value);
}

TEST_F(MainWindowTest, SelectingAnEntryLoadsThatFlightGroupIntoEveryPage) {
    // Three flight groups are the least that plantListValues can work with, as its mothership
    // values go up to row 2.
    std::vector<std::uint8_t> bytes = missionBytes(3, 11);
    plantListValues(bytes, 1);
    plantListValues(bytes, 3);
    openMission(bytes);  // flight group 2 keeps random bytes, mostly beyond the lists
    // Hidden pages are loaded as well as the visible one.
    ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
    // Flight group 1 comes last because the checks after the loop read its planted values from the
    // pages. Flight group 2 in between makes the lists go to values beyond their end and back
    // again.
    for (int fg : {3, 2, 1}) {
        SCOPED_TRACE(fg);
        selectFg(fg);
        EXPECT_EQ(window->currentFg(), fg);
        EXPECT_TRUE(ctl<QWidget>("PanelFGGoals")->isEnabled());
        expectPagesShow(*this, *window, doc, fg);
    }
    // What the planted classes give.
    EXPECT_EQ(combo("ComboFGArrI1")->currentText(), rosterRow(doc, 2));
    EXPECT_EQ(combo("ComboGFArrI2")->currentText(), "TIE Interceptor");  // craft type 6
    // The first departure trigger has class 5 with index 3, and row 3 of that class is "Yellow".
    // Target 2 of the order is planted with the same pair and must read the same.
    EXPECT_EQ(combo("ComboFGDepCCI1")->currentText(), "Yellow");
    EXPECT_EQ(combo("ComboFGDepCCI2")->currentText(), "200");
    EXPECT_EQ(combo("ComboFGOrderTI1")->currentText(), rosterRow(doc, 3));
    EXPECT_EQ(combo("ComboFGOrderTI2")->currentText(), "Yellow");
    // Class 40 is not in the class list, so no class is selected, but the index below still has to
    // be visible as a number.
    EXPECT_EQ(combo("ComboFGOrderTC4")->currentIndex(), -1);
    EXPECT_EQ(combo("ComboFGOrderTI4")->count(), 256);
    EXPECT_EQ(combo("ComboFGOrderTI4")->currentText(), "100");
    // The planted amount is 17 and the planted condition 32. Comparing the texts as well as the
    // row numbers catches lists whose rows are shifted or in the wrong order.
    EXPECT_EQ(combo("ComboFGGP")->currentText(), "33%");
    EXPECT_EQ(combo("ComboFGGA")->currentText(), "initiate boarding");
}

TEST_F(MainWindowTest, AnOrderClassOf255KeepsItsIndexList) {
    std::vector<std::uint8_t> bytes = missionBytes(2, 4);
    const std::size_t order = fgrec::orderBase(1);
    // Flight group 1 gets the class that builds no list, and flight group 2 gets class 1, which
    // lists the flight groups. Showing them in the order 1, 2, 1 gives the list before and after
    // it has been rebuilt.
    bytes[fileOffset(1, order + order::Target3Class.offset)] = 255;
    bytes[fileOffset(1, order + order::Target3Index.offset)] = 7;
    bytes[fileOffset(2, order + order::Target3Class.offset)] = 1;
    bytes[fileOffset(2, order + order::Target3Index.offset)] = 0;
    openMission(bytes);
    selectFg(1);
    EXPECT_EQ(combo("ComboFGOrderTC3")->currentIndex(), -1);
    EXPECT_EQ(combo("ComboFGOrderTI3")->count(), 188) << "never filled: the first numbers stay";
    EXPECT_EQ(combo("ComboFGOrderTI3")->currentText(), "7");
    selectFg(2);
    // Class 1 has one row per flight group, and this mission has two.
    EXPECT_EQ(combo("ComboFGOrderTI3")->count(), 2);
    selectFg(1);
    // The class of 255 does not bring back the 188 numbers. The stored index 7 now lies beyond the
    // two rows that are left.
    EXPECT_EQ(combo("ComboFGOrderTI3")->count(), 2) << "the rows of the last build stay";
}

TEST_F(MainWindowTest, LoadingWritesOnlyWhatTheBoxAndButtonRulesWrite) {
    std::vector<std::uint8_t> bytes = missionBytes(3, 5);
    // Start point 2 is used for all three flight groups, so one and the same check box goes
    // through the whole sequence.
    const std::size_t startPoint2 = fgrec::startPointBase(2);
    // Flight group 1: start point 2 in use, arrival via mothership 0.
    setWordAt(bytes, fileOffset(1, point::Enabled.offset + startPoint2), 1);
    bytes[fileOffset(1, fgrec::ArrivalViaMothership.offset)] = 0;
    bytes[fileOffset(1, fgrec::DepartureAndOr.offset)] = 1;
    // Flight group 2: odd values the rules rewrite or keep.
    setWordAt(bytes, fileOffset(2, point::Enabled.offset + startPoint2), 7);
    bytes[fileOffset(2, fgrec::ArrivalViaMothership.offset)] = 3;
    bytes[fileOffset(2, fgrec::DepartureAndOr.offset)] = 5;
    // Flight group 3: the same odd values again.
    setWordAt(bytes, fileOffset(3, point::Enabled.offset + startPoint2), 7);
    bytes[fileOffset(3, fgrec::ArrivalViaMothership.offset)] = 3;
    openMission(bytes);

    // The order 1, 2, 3 is essential. A handler runs when its control changes state, so the flight
    // group shown before decides what is stored: the same 7 becomes 0 in flight group 2 and stays
    // 7 in flight group 3.
    selectFg(1);
    EXPECT_TRUE(ctl<QCheckBox>("ChkFGWPUse2")->isChecked());
    EXPECT_TRUE(ctl<QRadioButton>("RadioArrHyper1")->isChecked());
    EXPECT_TRUE(ctl<QRadioButton>("RadioFGDepO1")->isChecked());

    selectFg(2);
    // The box was checked and is unchecked now: its handler stores 0.
    EXPECT_FALSE(ctl<QCheckBox>("ChkFGWPUse2")->isChecked());
    EXPECT_EQ(wordOf(2, point::Enabled + startPoint2), 0);
    // "Mothership:" is newly selected: its handler stores 1.
    EXPECT_TRUE(ctl<QRadioButton>("RadioArrMship1")->isChecked());
    EXPECT_EQ(byteOf(2, fgrec::ArrivalViaMothership), 1);
    // 5 is neither "And" nor "Or": the buttons keep their state, nothing is stored.
    EXPECT_TRUE(ctl<QRadioButton>("RadioFGDepO1")->isChecked());
    EXPECT_EQ(byteOf(2, fgrec::DepartureAndOr), 5);
    EXPECT_TRUE(window->isWindowModified()) << "the rewritten bytes are changes";

    selectFg(3);
    // Unchecked before and unchecked now, "Mothership:" selected before: nothing runs.
    EXPECT_EQ(wordOf(3, point::Enabled + startPoint2), 7);
    EXPECT_EQ(byteOf(3, fgrec::ArrivalViaMothership), 3);
}

TEST_F(MainWindowTest, BrowsingOrdinaryFlightGroupsIsNoChange) {
    // With the one of the default mission this makes three flight groups, all holding the ordinary
    // values of a new one, so none of them has anything to rewrite.
    window->AddFlightGroupCommand();
    window->AddFlightGroupCommand();
    script->saveAnswers.push_back(QString::fromStdString(dir.file("plain.tie")));
    // Saving clears the modified mark left by the two additions. A mark found at the end can then
    // come from browsing alone.
    ASSERT_TRUE(window->SaveMissionAsCommand());
    // Flight group 1 is shown twice, first from no selection and then coming from another flight
    // group.
    for (int fg : {1, 2, 3, 1}) selectFg(fg);
    for (int t = 0; t < 7; ++t) ctl<QTabWidget>("TCFG")->setCurrentIndex(t);
    EXPECT_FALSE(window->edits().isModified());
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(MainWindowTest, LoadingShowsTheSpecialCasesOfTheGeneralPage) {
    std::vector<std::uint8_t> bytes = missionBytes(2, 9);
    const std::string full = "ABCDEFGHIJKLMNOPQRST";  // 20 characters, no terminator
    // The name starts the record, at offset 0, and these characters fill it to the last byte. A
    // reader that looks for a terminating zero would run on into the next field.
    std::copy(full.begin(), full.end(), bytes.begin() + static_cast<std::ptrdiff_t>(fileOffset(1, 0)));
    bytes[fileOffset(1, fgrec::PlayerNumber.offset)] = 2;
    // All three values lie beyond their lists. 12 is past 10 teams, 240 is past 232 craft types,
    // and 6 is the first value past the rows 0 to 5, where an off-by-one comparison would fail.
    bytes[fileOffset(1, fgrec::Team.offset)] = 12;
    bytes[fileOffset(1, fgrec::Iff.offset)] = 6;
    bytes[fileOffset(1, fgrec::CraftType.offset)] = 240;
    bytes[fileOffset(2, fgrec::PlayerNumber.offset)] = 1;
    openMission(bytes);
    selectFg(1);
    EXPECT_EQ(edit("EditFGName")->text(), QString::fromStdString(full));
    EXPECT_EQ(combo("ComboFGPlayer")->currentText(), "A.I");
    for (const char* name : {"ComboFGTeam", "ComboFGIFF", "ComboShipType"})
        EXPECT_EQ(combo(name)->currentIndex(), -1) << name;
    // The roster still needs a text for a craft type without a name, so it shows the number
    // itself: type 240 appears as "Unknown craft 240" between the count and the name.
    EXPECT_EQ(fgList()->rowText(0), "(" + QString::number(byteOf(1, fgrec::CraftCount)) +
                                             ") Unknown craft 240 " + QString::fromStdString(full));
    EXPECT_EQ(byteOf(1, fgrec::Team), 12) << "showing no row keeps the stored value";
    selectFg(2);
    EXPECT_EQ(combo("ComboFGPlayer")->currentText(), "Player 1");
}

// ------------------------------------------------------------- file commands

TEST_F(MainWindowTest, SaveAsksForANameOnceAndAppendsTheExtension) {
    const QString attack = QString::fromStdString(dir.file("attack"));
    // File dialogs take their answers from this queue, so a test sets the answer before it runs
    // the command that asks.
    script->saveAnswers.push_back(attack);
    click(ctl<QToolButton>("SpeedButton1"));
    const std::string written = dir.file("attack.tie");
    EXPECT_EQ(doc.fileName(), written);
    EXPECT_EQ(readBytes(written), doc.serialize());
    EXPECT_TRUE(window->windowTitle().startsWith("attack.tie"));
    EXPECT_FALSE(window->isWindowModified());

    // The second save writes there without a dialog.
    selectFg(1);
    // A change is needed first, so that the second save writes other bytes than the first and the
    // modified mark has something to clear.
    retype(edit("EditFGName"), "Red");
    EXPECT_TRUE(window->isWindowModified());
    click(ctl<QToolButton>("SpeedButton1"));
    EXPECT_EQ(readBytes(written), doc.serialize());
    EXPECT_FALSE(window->isWindowModified());
    // Beside it, the version the second save replaced.
    std::vector<std::string> entries = dir.entries();
    // The comparison is of whole lists, so the names are sorted first and the result does not
    // depend on the order in which the folder is read.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"attack.tie", "attack.tie.bak"}));
}

TEST_F(MainWindowTest, NamingRulesOfTheSaveDialog) {
    // What is typed, whether a file of that name is there beforehand, and the name that must be on
    // disk afterwards.
    struct Case {
        const char* typed;
        bool exists;
        const char* written;
    };
    const Case cases[] = {
        {"attack.tie", false, "attack.tie"},  // no second extension
        {"BIG.TIE", false, "BIG.TIE"},        // in any letter case
        {"m1.tie", true, "m1.tie"},           // an existing file keeps its name
        {"notes", true, "notes"},             // confirmed in the dialog under its own name
        {"plain", false, "plain.tie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string typed = dir.file(c.typed);
        if (c.exists) {
            // Three bytes are far too few for a mission, so these contents are easily recognised
            // later in the backup.
            ASSERT_TRUE(writeBytes(typed, {1, 2, 3}));
        }
        script->saveAnswers.push_back(QString::fromStdString(typed));
        // "Save as" asks for a name each time, even though the document has had a file name since
        // the first case.
        ASSERT_TRUE(window->SaveMissionAsCommand());
        EXPECT_EQ(doc.fileName(), dir.file(c.written));
        EXPECT_EQ(readBytes(dir.file(c.written)), doc.serialize());
    }
    // The files that existed were kept as backups.
    EXPECT_EQ(readBytes(dir.file("m1.tie.bak")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(readBytes(dir.file("notes.bak")), (std::vector<std::uint8_t>{1, 2, 3}));
    // Five missions, one for each case, and the two backups of "m1.tie" and "notes". An eighth
    // entry would be a stray temporary file or a backup nobody needed.
    EXPECT_EQ(dir.entries().size(), 7u);
}

TEST_F(MainWindowTest, AnAppendedNameThatExistsIsReplacedOnlyWhenConfirmed) {
    const std::string target = dir.file("x.tie");
    ASSERT_TRUE(writeBytes(target, {9, 9}));
    // The file dialog returned "x", which does not exist, so it had no reason to warn about
    // "x.tie". The window must ask by itself once it has added the extension.
    script->replaceAnswer = false;
    script->saveAnswers.push_back(QString::fromStdString(dir.file("x")));
    EXPECT_FALSE(window->SaveMissionAsCommand());
    // The question names the full path with the extension, the file that would really be replaced,
    // and it comes exactly once.
    EXPECT_EQ(script->replaceQuestions, QStringList{QString::fromStdString(target)});
    EXPECT_EQ(readBytes(target), (std::vector<std::uint8_t>{9, 9}));
    // The refused name must not be kept: the document is still without a file, so the next save
    // asks again.
    EXPECT_TRUE(doc.fileName().empty());

    script->replaceAnswer = true;
    script->saveAnswers.push_back(QString::fromStdString(dir.file("x")));
    EXPECT_TRUE(window->SaveMissionAsCommand());
    EXPECT_EQ(readBytes(target), doc.serialize());
}

TEST_F(MainWindowTest, CancellingTheSaveDialogWritesNothing) {
    // An empty string in the queue stands for a dialog closed without a choice.
    script->saveAnswers.push_back(QString());
    // The document has no file name yet, so a plain save needs the dialog as well and fails when
    // it is cancelled.
    EXPECT_FALSE(window->SaveMissionCommand());
    EXPECT_TRUE(dir.entries().empty());
    EXPECT_TRUE(doc.fileName().empty());
}

TEST_F(MainWindowTest, OpenThenSaveReplacesTheSameFile) {
    const std::string path = openRandomMission(3);
    EXPECT_TRUE(window->windowTitle().startsWith("m.tie"));
    EXPECT_EQ(fgList()->count(), 3);
    EXPECT_EQ(ctl<QLabel>("lblTFGs")->text(), "3");
    EXPECT_EQ(ctl<QLabel>("lblTmsgs")->text(), "2");
    selectFg(2);
    // The changed cargo shows that the save writes the edited mission back to the file it came
    // from, rather than leaving the old bytes there.
    retype(edit("EditFGPcargo"), "Spice");
    click(ctl<QToolButton>("SpeedButton1"));
    EXPECT_EQ(doc.fileName(), path);
    EXPECT_EQ(doc.text(2, fgrec::Cargo), "Spice");
    EXPECT_EQ(readBytes(path), doc.serialize());
}

TEST_F(MainWindowTest, AFailedOpenLeavesTheMissionAndItsFileName) {
    // The document gets a file name before anything fails. An open that stored the new name too
    // early would then replace "kept.tie" and be noticed.
    script->saveAnswers.push_back(QString::fromStdString(dir.file("kept.tie")));
    ASSERT_TRUE(window->SaveMissionCommand());
    selectFg(1);
    const std::vector<std::uint8_t> before = doc.serialize();

    std::vector<std::uint8_t> shortFile = missionBytes(3);
    shortFile.resize(20000);  // ends inside the flight groups
    const std::string bad = openMission(shortFile, "short.tie");
    // This name is never written to the folder, so the second attempt fails when the file is
    // opened, whereas the first one fails on its contents.
    script->openAnswers.push_back(QString::fromStdString(dir.file("missing.tie")));
    click(ctl<QToolButton>("SpeedButton2"));
    QApplication::processEvents();  // error boxes open once the command has returned

    ASSERT_EQ(script->errors.size(), 2);
    EXPECT_TRUE(script->errors[0].contains(QString::fromStdString(bad)));
    // The message gives the size found, so the user can see that the file was cut short.
    EXPECT_TRUE(script->errors[0].contains("20000"));
    EXPECT_TRUE(script->errors[1].contains("missing.tie"));
    EXPECT_EQ(script->errorTitles[0], "Talvoren mission design kit");
    EXPECT_EQ(doc.serialize(), before);
    EXPECT_EQ(doc.fileName(), dir.file("kept.tie"));
    EXPECT_EQ(window->currentFg(), 1) << "the pages still show the mission in memory";
    EXPECT_TRUE(window->windowTitle().startsWith("kept.tie"));
}

TEST_F(MainWindowTest, AFailedSaveLeavesTheFileNameAndTheOldFile) {
    const std::string path = openRandomMission(2);
    // Read back from the disk, since the document in memory is about to differ from it.
    const std::vector<std::uint8_t> original = readBytes(path);
    selectFg(1);
    retype(edit("EditFGName"), "Changed");

    // A folder that does not exist.
    script->saveAnswers.push_back(QString::fromStdString(dir.file("no/such/folder/m.tie")));
    EXPECT_FALSE(window->SaveMissionAsCommand());
    QApplication::processEvents();
    ASSERT_EQ(script->errors.size(), 1);
    EXPECT_TRUE(script->errors[0].contains("no/such/folder/m.tie"));

    // A file size limit makes the write of the existing file fail part way.
    bool saved = true;
    ASSERT_NO_FATAL_FAILURE(withFileSizeLimit(4096, [&] { saved = window->SaveMissionCommand(); }));

    EXPECT_FALSE(saved);
    QApplication::processEvents();
    EXPECT_EQ(script->errors.size(), 2);
    // The failed "save as" before must not have moved the document to the missing folder, or this
    // plain save would have gone there.
    EXPECT_EQ(doc.fileName(), path);
    // The old file has to survive a write that stops after 4096 bytes, so the new bytes must not
    // go into it directly.
    EXPECT_EQ(readBytes(path), original);
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.tie"}) << "no temporary file is left";
}

// ------------------------------------------------------- unsaved changes

TEST_F(MainWindowTest, UnsavedChangesAreNeverLostSilently) {
    // The answer given, and what has to follow from it. The first case is the one in which the
    // changed mission stays.
    struct Case {
        UnsavedAnswer answer;
        bool replaced;  // the new mission took the place of the changed one
        bool saved;
    };
    const Case cases[] = {{UnsavedAnswer::Cancel, false, false},
                          {UnsavedAnswer::Discard, true, false},
                          {UnsavedAnswer::Save, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        window->AddFlightGroupCommand();
        ASSERT_TRUE(window->isWindowModified());
        const int count = doc.flightGroupCount();
        // The mission has no file name, so the answer Save leads on to the file dialog, which
        // needs an answer of its own.
        if (c.saved) script->saveAnswers.push_back(QString::fromStdString(dir.file("saved.tie")));
        script->unsavedAnswers.push_back(c.answer);
        const int asked = script->unsavedQuestions;
        window->NewMissionCommand();
        EXPECT_EQ(script->unsavedQuestions, asked + 1);
        // A new mission has one flight group and the changed one has two, so the count tells which
        // of them is in memory.
        EXPECT_EQ(doc.flightGroupCount(), c.replaced ? 1 : count);
        EXPECT_EQ(window->isWindowModified(), !c.replaced);
        if (c.saved) {
            // The file holds two flight groups, the default one and the added one. The size shows
            // that the changed mission was saved and not the new one that replaced it.
            EXPECT_EQ(readBytes(dir.file("saved.tie")).size(), 106012u + 2 * 3646u);
        }
        // After Cancel the mission is still modified. Discarding it here starts the next case from
        // a new mission again.
        if (!c.replaced) {
            script->unsavedAnswers.push_back(UnsavedAnswer::Discard);
            window->NewMissionCommand();
        }
    }
    // Without changes nothing is asked.
    const int asked = script->unsavedQuestions;
    script->unsavedAnswers.clear();
    window->NewMissionCommand();
    EXPECT_EQ(script->unsavedQuestions, asked);
}

TEST_F(MainWindowTest, OpeningAndClosingAskAboutUnsavedChanges) {
    window->AddFlightGroupCommand();
    // Cancel: no dialog follows and the window stays open.
    script->unsavedAnswers.push_back(UnsavedAnswer::Cancel);
    // No file name is queued, because the answer Cancel has to end the command before the file
    // dialog would open.
    click(ctl<QToolButton>("SpeedButton2"));
    EXPECT_EQ(doc.flightGroupCount(), 2);
    script->unsavedAnswers.push_back(UnsavedAnswer::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // A save that is cancelled keeps the window open too.
    script->unsavedAnswers.push_back(UnsavedAnswer::Save);
    // The save is chosen but its dialog is cancelled, so nothing has been stored. Closing at this
    // point would lose the changes.
    script->saveAnswers.push_back(QString());
    EXPECT_FALSE(window->close());
    // Discard: it closes.
    script->unsavedAnswers.push_back(UnsavedAnswer::Discard);
    EXPECT_TRUE(window->close());
    // One question for opening and three for closing: each attempt asks once, including the one
    // that finally closes the window.
    EXPECT_EQ(script->unsavedQuestions, 4);
}

TEST_F(MainWindowTest, ADroppedMissionFileIsOpened) {
    // The capital extension checks that the window accepts mission files in any letter case.
    const std::string path = dir.file("dropped.TIE");
    ASSERT_TRUE(writeBytes(path, missionBytes(5)));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    // Qt passes on a drop after the drag-enter event has been accepted, so the test sends both in
    // that order. The events can live on the stack because sendEvent returns after they have been
    // handled and does not take them over.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // This waits rather than checking at once, so the mission may also be opened after the drop
    // event has returned.
    QTRY_COMPARE(fgList()->count(), 5);
    EXPECT_EQ(doc.fileName(), path);

    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("notes.txt")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    // The event starts as not accepted, so an accepted state could come just from the window's
    // handler.
    refused.setAccepted(false);
    QApplication::sendEvent(window.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// ---------------------------------------------------- flight group commands

TEST_F(MainWindowTest, AddSelectsTheNewFlightGroupAndShowsIt) {
    openRandomMission(2);
    selectFg(2);
    // Row 2 is region 3. It differs from the region shown at the start, so a page that falls back
    // to region 1 after the addition is noticed.
    pickRow(combo("ComboFGOrdersector"), 2);
    click(ctl<QToolButton>("SpeedButton6"));
    ASSERT_EQ(fgList()->count(), 3);
    EXPECT_EQ(fgList()->rowText(2), "(1) X-wing Unnamed");
    EXPECT_EQ(ctl<QLabel>("lblTFGs")->text(), "3");
    EXPECT_EQ(window->currentFg(), 3);
    EXPECT_EQ(fgList()->currentRow(), 2);
    EXPECT_EQ(edit("EditFGName")->text(), "Unnamed");
    // The regions did not change, so the page keeps showing region 3, and the
    // order shown is the new group's, the one the handlers write.
    EXPECT_EQ(combo("ComboFGOrdersector")->currentIndex(), 2);
    // Each region has four orders, so order 1 of region 3 is slot 2 * 4 + 1 = 9.
    EXPECT_EQ(window->currentOrderSlot(), 9);
    const int type = byteOf(3, order::OrderType + fgrec::orderBase(9));
    EXPECT_EQ(combo("ComboFGOrderType")->currentIndex(), type <= 50 ? type : -1);
    // The value of the flight group selected before is kept, to show that the edit below does not
    // go to it. That would happen if the page still pointed at the old flight group.
    const std::uint8_t before = byteOf(2, order::OrderType + fgrec::orderBase(9));
    pickRow(combo("ComboFGOrderType"), 7);
    EXPECT_EQ(byteOf(3, order::OrderType + fgrec::orderBase(9)), 7);
    EXPECT_EQ(byteOf(2, order::OrderType + fgrec::orderBase(9)), before);
    EXPECT_EQ(combo("ComboArrMship1")->count(), 3) << "the roster's lists show the added group at once";
}

TEST_F(MainWindowTest, RenamingARegionShowsTheOrderThatEditsGoTo) {
    openRandomMission(2);
    // Slot 1 holds 5 and slot 9 holds 9, so the selected row alone tells which of the two orders
    // the page is showing.
    ASSERT_TRUE(doc.setByte(1, order::OrderType + fgrec::orderBase(1), 5));
    ASSERT_TRUE(doc.setByte(1, order::OrderType + fgrec::orderBase(9), 9));
    selectFg(1);
    pickRow(combo("ComboFGOrdersector"), 2);
    ASSERT_EQ(combo("ComboFGOrderType")->currentIndex(), 9);
    // The row clicked is region 2, while the orders page shows region 3: renaming any region
    // refills the list, not just renaming the one in view.
    clickRow(ctl<QListWidget>("ListSectors"), 1);
    QTest::mouseClick(ctl<QPushButton>("cmdEditSectors"), Qt::LeftButton);
    auto* dialog = ctl<QDialog>("Tfrmsecprop");
    retype(dialog->findChild<QLineEdit*>("EditSectorName"), "Hoth");
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(combo("ComboFGOrdersector")->itemText(1), "Hoth");
    // The refill dropped region 3; the page now shows region 1, where edits go.
    EXPECT_EQ(window->currentOrderSlot(), 1);
    EXPECT_EQ(combo("ComboFGOrderType")->currentIndex(), 5);
    pickRow(combo("ComboFGOrderType"), 7);
    // The edit must land in the slot that is shown. If the page showed region 1 while the handlers
    // still wrote to slot 9, the 9 checked below would be gone.
    EXPECT_EQ(byteOf(1, order::OrderType + fgrec::orderBase(1)), 7);
    EXPECT_EQ(byteOf(1, order::OrderType + fgrec::orderBase(9)), 9);
}

TEST_F(MainWindowTest, DeleteRemovesTheSelectedEntryAndShowsTheOneInItsPlace) {
    openRandomMission(3);
    // Copied before the deletion, because afterwards there is no third record to read. The first
    // 20 bytes, the name, are compared at the end, cut at their first zero.
    const std::vector<std::uint8_t> third(doc.record(3).begin(), doc.record(3).end());
    click(ctl<QToolButton>("SpeedButton7"));  // nothing selected: nothing happens
    EXPECT_EQ(doc.flightGroupCount(), 3);

    selectFg(2);
    click(ctl<QToolButton>("SpeedButton7"));
    ASSERT_EQ(doc.flightGroupCount(), 2);
    EXPECT_EQ(fgList()->count(), 2);
    // Selected rows count from 0, so row 1 is flight group 2, which has taken the place of the
    // deleted one.
    EXPECT_EQ(fgList()->selectedRows(), std::vector<int>{1});
    EXPECT_EQ(ctl<QLabel>("lblTFGs")->text(), "2");
    EXPECT_EQ(window->currentFg(), 2);
    EXPECT_TRUE(ctl<QWidget>("PanelFGGeneral")->isEnabled());
    EXPECT_EQ(edit("EditFGName")->text(), ui::fromBytes(doc.text(2, fgrec::Name)));
    // The former flight group 3, moved up, keeps its bytes but for references renumbered.
    EXPECT_EQ(doc.text(2, fgrec::Name), std::string(third.begin(), third.begin() + 20).c_str());
}

TEST_F(MainWindowTest, DeletingAReferencedFlightGroupAsksFirst) {
    window->AddFlightGroupCommand();
    window->AddFlightGroupCommand();
    // The reference is set in flight group 3 through the document itself, so no handler has a part
    // in it.
    doc.setByte(3, fgrec::ArrivalViaMothership, 1);
    doc.setByte(3, fgrec::ArrivalMothership, 1);  // flight group 2
    selectFg(2);
    script->deleteAnswer = false;
    click(ctl<QToolButton>("SpeedButton7"));
    EXPECT_EQ(script->deleteQuestions, 1);
    ASSERT_EQ(script->deleteReferences.size(), 1);
    EXPECT_TRUE(script->deleteReferences[0].contains("Arrival > Mothership"));
    EXPECT_EQ(doc.flightGroupCount(), 3);
    // Refusing must leave the selection alone as well as the mission, so that the user can go on
    // with the flight group in question.
    EXPECT_EQ(window->currentFg(), 2);

    script->deleteAnswer = true;
    click(ctl<QToolButton>("SpeedButton7"));
    EXPECT_EQ(doc.flightGroupCount(), 2);

    // The flight group with the reference remains as number 2, and nothing refers to number 1. The
    // number of questions therefore stays at 2 although a flight group is deleted.
    selectFg(1);  // nobody refers to it: no question
    click(ctl<QToolButton>("SpeedButton7"));
    EXPECT_EQ(script->deleteQuestions, 2);
    EXPECT_EQ(doc.flightGroupCount(), 1);
}

TEST_F(MainWindowTest, NoHandlerWritesAfterTheShownFlightGroupIsGone) {
    openRandomMission(1);
    selectFg(1);
    // The only flight group is deleted, so there is no neighbour to show in its place and the
    // window is left without a current one.
    click(ctl<QToolButton>("SpeedButton7"));
    // Everything is disabled; even a handler reached from code finds no flight group.
    EXPECT_FALSE(combo("ComboFGIFF")->isEnabled());
    const std::vector<std::uint8_t> before = doc.serialize();
    // One box for text and one for a number are tried, since each has its own way of turning what
    // is typed into stored bytes.
    QTest::keyClicks(edit("EditFGName"), "X");
    QTest::keyClicks(edit("EditGPV"), "9");
    EXPECT_EQ(doc.serialize(), before);
}

// The order co-ordinates dialog, left open, reloads whenever the lists are
// rebuilt. A new document or a deleted flight group must not be written to
// on behalf of the flight group shown before: its "Use" boxes store what
// they change to.
TEST_F(MainWindowTest, ReplacingTheMissionOrDeletingWritesNothingThroughTheOpenOrderDialog) {
    // The word behind the first "Use" box of the dialog: point 1 of order 1, counted from the
    // start of a flight group record.
    const std::size_t use1 = (point::Enabled + (fgrec::orderBase(1) + order::pointBase(1))).offset;
    enum class Step { OpenAnother, DeleteShown };
    for (const Step step : {Step::OpenAnother, Step::DeleteShown}) {
        SCOPED_TRACE(step == Step::OpenAnother ? "open" : "delete");
        std::vector<std::uint8_t> bytes = missionBytes(3);
        setWordAt(bytes, fileOffset(1, use1), 1);
        setWordAt(bytes, fileOffset(2, use1), 1);
        // 7 shows as an unchecked box, so coming from a checked one the box changes state. If its
        // handler wrote on behalf of the wrong flight group, the 7 would turn into 0, which a
        // stored 0 could not reveal.
        setWordAt(bytes, fileOffset(3, use1), 7);  // neither used nor unused
        openMission(bytes, "first.tie");
        // When flight group 2 is deleted, flight group 3 with its 7 moves into its place. When
        // another mission is opened, its own flight group 1 carries the 7.
        selectFg(step == Step::OpenAnother ? 1 : 2);
        ctl<QTabWidget>("TCFG")->setCurrentIndex(3);
        click(ctl<QPushButton>("cmdFGEditTC"));
        auto* dialog = window->findChild<QDialog*>("TfrmfgorderCO");
        ASSERT_TRUE(dialog->isVisible());
        // This is the condition the whole test rests on: the box is checked before the reload, so
        // the reload has to uncheck it.
        ASSERT_TRUE(dialog->findChild<QCheckBox*>("CheckBox1")->isChecked());

        if (step == Step::OpenAnother) {
            std::vector<std::uint8_t> other = missionBytes(2, 9);
            setWordAt(other, fileOffset(1, use1), 7);
            // Selecting a flight group with random bytes can already have modified the mission, so
            // an answer is ready in case the question comes.
            script->unsavedAnswers.push_back(UnsavedAnswer::Discard);
            openMission(other, "second.tie");
            EXPECT_FALSE(window->edits().isModified());
            EXPECT_TRUE(doc.serialize() == other) << "opening changed the mission read";
        } else {
            click(ctl<QToolButton>("SpeedButton7"));
            ASSERT_EQ(doc.flightGroupCount(), 2);
            EXPECT_EQ(doc.word(2, WordField{use1}), 7) << "the former flight group 3 was written";
        }
        // The rest puts the window back for the next step: the dialog is closed, an unused answer
        // is dropped, and the changes are discarded. An answer left in the queue would be taken
        // for the next question.
        dialog->hide();
        script->unsavedAnswers.clear();
        script->unsavedAnswers.push_back(UnsavedAnswer::Discard);
        window->NewMissionCommand();
        script->unsavedAnswers.clear();
    }
}

// ---------------------------------------------------------- message window

TEST_F(MainWindowTest, MessageWindowHidesTwoSecondsAfterItAppeared) {
    selectFg(1);
    auto* info = ctl<ui::Tfrminfo>("Tfrminfo");
    // Looked up below the message window, because the main window has a timer with the same object
    // name.
    auto* timer = info->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    // Timed through the window's timer, not against the wall: see
    // dialog_views_test. The clock starts once the window is up, so the
    // timer, started when it appeared, has at most 2000 ms less what the
    // clock shows left.
    retype(edit("EditFGCount"), "300");
    QElapsedTimer sinceShown;
    sinceShown.start();
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "Error!");
    EXPECT_EQ(info->findChild<QLabel*>("lblinfo")->text(), "Maximum number of ships in FG is 255");
    EXPECT_EQ(byteOf(1, fgrec::CraftCount), 30) << "\"3\" and \"30\" were stored on the way, \"300\" not";
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    // About half of the time passes first. A restarted timer would then show close to 2000 ms
    // left, against about 1000 ms before, a gap that small delays cannot hide.
    QTest::qWait(1000);
    const int leftBefore = timer->remainingTime();
    retype(edit("EditFGCount"), "256");  // a second warning a second later
    EXPECT_TRUE(info->isVisible());
    // As before, the number is stored while it still fits: "2", then "25". The third digit makes
    // 256, which does not fit in a byte, so 25 stays.
    EXPECT_EQ(byteOf(1, fgrec::CraftCount), 25);
    ASSERT_TRUE(timer->isActive());
    // Prolonged, more would be left than before the warning; kept, less.
    EXPECT_LE(timer->remainingTime(), leftBefore) << "the second warning must not prolong the window";
    // The long limit is no test of the duration, which the interval and the remaining time have
    // already settled. It keeps a busy machine from failing the test.
    QTRY_VERIFY_WITH_TIMEOUT(!info->isVisible(), 60000);
    // The clock was started a little after the timer, so it can read slightly less than 2000 when
    // the window goes. The 10 ms allow for that.
    EXPECT_GE(sinceShown.elapsed(), 1990);
    EXPECT_TRUE(window->isEnabled());
}

// ------------------------------------------------ the platform's own dialogs

TEST(MainWindowDialogs, ErrorsAndQuestionsUseTheApplicationTitle) {
    // This test has no fixture and no scripted answers, so the window opens its real message
    // boxes, which have to be closed by key presses.
    MissionDocument doc;
    ui::MainWindow window(doc);
    window.show();
    QString title, text;
    // Arranged before the error is raised, because an open box waits for an answer. The strings
    // are filled through references and so are declared outside the lambda.
    whenBoxOpens([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    window.showError("'x' is not a valid integer value.");
    QTRY_COMPARE(title, "Talvoren mission design kit");
    EXPECT_EQ(text, "'x' is not a valid integer value.");

    window.AddFlightGroupCommand();
    // The unsaved-changes question holds up NewMissionCommand until it is answered, so the code
    // that presses Escape must be in place before the call.
    whenBoxOpens([&](QMessageBox* box) {
        EXPECT_EQ(box->standardButtons(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    window.NewMissionCommand();
    EXPECT_EQ(doc.flightGroupCount(), 2) << "Cancel left the mission as it was";
}

// A failed save is said every time, wherever the focus is: the rule that says
// an error about typed text once per visit of a box must not swallow a
// command's error (the same failure twice, with the focus in the filter box,
// gave one box).
TEST(MainWindowDialogs, AFailedSaveIsSaidEveryTimeWhereverTheFocusIs) {
    TempDir dir;
    const std::string path = dir.file("m.tie");
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(MissionShape{})));
    MissionDocument doc;
    ui::MainWindow window(doc);
    window.show();
    // The keyboard focus needs a window that is really on the screen, so the test waits for that
    // before it uses any keys.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.openMissionFile(QString::fromStdString(path)));
    QApplication::setActiveWindow(&window);
    const std::vector<std::uint8_t> old = readBytes(path);
    auto* filter = window.findChild<QLineEdit*>("FilterFG");
    ASSERT_NE(filter, nullptr);
    QStringList said;
    for (int i = 1; i <= 2; ++i) {
        // Keys go to the window in front; the box closed before may have left none.
        QApplication::setActiveWindow(&window);
        filter->setFocus();
        // Typing into the filter box starts the visit of a box, the state in which an error about
        // typed text would be shown just once.
        QTest::keyClick(filter, Qt::Key_Space);
        ASSERT_EQ(QApplication::focusWidget(), filter);
        // Set up anew in each pass, for the box that the save of this pass is expected to open.
        whenBoxOpens([&](QMessageBox* box) {
            said << box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The file size limit is too small for a mission: every save fails.
        ASSERT_NO_FATAL_FAILURE(
            withFileSizeLimit(8192, [&] { QTest::keyClick(filter, Qt::Key_S, Qt::ControlModifier); }));
        // Exactly i messages after pass i: the second failure must add its own box, even though
        // neither the text nor the focus has changed.
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), i, 20000);
        EXPECT_TRUE(said.last().contains("File too large")) << said.last().toStdString();
        // The failed writes must leave the mission on disk as it was, the second time as well as
        // the first.
        EXPECT_EQ(readBytes(path), old);
    }
}

TEST(MainWindowDialogs, MissionFileDialogs) {
    for (auto mode : {ui::FileDialogMode::Open, ui::FileDialogMode::Save}) {
        // The dialog is created without a parent, so nothing else would delete it. The unique_ptr
        // does so at the end of each pass.
        std::unique_ptr<QFileDialog> d(ui::makeMissionFileDialog(nullptr, mode));
        EXPECT_EQ(d->nameFilters(), (QStringList{"Talvoren missions (*.tie)", "All files (*.*)"}));
        EXPECT_EQ(d->selectedNameFilter(), "Talvoren missions (*.tie)");
        // With a default suffix Qt would add the extension inside the dialog, and an existing file
        // called "notes" could not be saved under its own name. The window adds the extension
        // itself, after the dialog has closed.
        EXPECT_TRUE(d->defaultSuffix().isEmpty());
        EXPECT_TRUE(d->isSizeGripEnabled());
        EXPECT_EQ(d->acceptMode(), mode == ui::FileDialogMode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // The dialog's own question about existing files stays on. It covers the names chosen in
        // the dialog, while the window asks about names that exist just after the extension has
        // been added.
        EXPECT_FALSE(d->testOption(QFileDialog::DontConfirmOverwrite));
    }
}

}  // namespace
}  // namespace vessik::testkit
