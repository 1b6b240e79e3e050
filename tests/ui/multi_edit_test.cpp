// Several flight groups selected in the list: what the pages set goes into
// every one of them, as one step of the history; a control whose value
// differs among them shows so; the name and the start points' positions
// stay the group's own. What was stored is read back from the saved file
// with the record layout alone.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUndoStack>
#include <cstring>
#include <map>

#include "coordinate.h"
#include "layout.h"
#include "session/qtext.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

constexpr int kGroups = 5;
const std::size_t kGoal1 = fgrec::goalBase(0);
const std::size_t kOrder1 = fgrec::orderBase(1);

// Five groups "Group 1" to "Group 5" whose IFF, goal points, arrival link,
// first arrival trigger's class, first order's "both" box and count differ
// from group to group, and whose team is the same in all.
std::vector<std::uint8_t> mission() {
    MissionDocument d;
    d.newMission();
    for (int i = 1; i < kGroups; ++i) d.addFlightGroup();
    for (int fg = 1; fg <= kGroups; ++fg) {
        d.setFgName(fg, "Group " + std::to_string(fg));
        d.setByte(fg, fgrec::Iff, static_cast<std::uint8_t>(fg - 1));
        d.setByte(fg, goal::GoalPoints + kGoal1, static_cast<std::uint8_t>(10 * fg));
        d.setByte(fg, fgrec::ArrivalAndOr, static_cast<std::uint8_t>(fg % 2));
        d.setWord(fg, order::Targets12Both + kOrder1, static_cast<std::int16_t>(fg % 2));
        d.setByte(fg, fgrec::CraftCount, static_cast<std::uint8_t>(fg));
        d.setByte(fg, fgrec::CraftCountCopy, static_cast<std::uint8_t>(fg));
        d.setByte(fg, fgrec::Team, 2);
        d.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(fg % 2));
    }
    return d.serialize();
}

// The record of flight group fg in a mission file, read with the layout alone.
std::vector<std::uint8_t> recordInFile(const std::vector<std::uint8_t>& file, int fg) {
    const std::size_t first = block::kHeader + block::kHeaderRest;
    const int count = file.size() > hdr::FlightGroupCount.offset + 1
                          ? file[hdr::FlightGroupCount.offset] | file[hdr::FlightGroupCount.offset + 1] << 8
                          : 0;
    const std::size_t at = first + static_cast<std::size_t>(fg - 1) * block::kFlightGroup;
    if (fg < 1 || fg > count || at + block::kFlightGroup > file.size()) return {};
    return {file.begin() + static_cast<std::ptrdiff_t>(at),
            file.begin() + static_cast<std::ptrdiff_t>(at + block::kFlightGroup)};
}

using Records = std::map<int, std::vector<std::uint8_t>>;

class MultiEditTest : public MainWindowTest {
public:
    using MainWindowTest::combo;
    using MainWindowTest::ctl;
    using MainWindowTest::edit;

protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        path = openMission(mission());
        opened = saved();
    }

    // Clicks the first group, then Ctrl+clicks the others: the last one
    // clicked is the group on the pages.
    void selectGroups(std::initializer_list<int> groups) {
        bool first = true;
        for (int fg : groups) {
            fgList()->scrollToRow(fg - 1);
            QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              fgList()->rowRect(fg - 1).center());
            first = false;
        }
        QApplication::processEvents();
    }
    void showTabOf(QWidget* w) {
        auto* tabs = ctl<QTabWidget>("TCFG");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(w)) tabs->setCurrentIndex(i);
        QApplication::processEvents();
    }
    void key(QWidget* to, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QApplication::setActiveWindow(window.get());
        to->setFocus();
        QTest::keyClick(to, k, m);
        QApplication::processEvents();
    }
    // Saves with Ctrl+S and reads every record back from the file.
    Records saved() {
        key(fgList(), Qt::Key_S, Qt::ControlModifier);
        const std::vector<std::uint8_t> file = readBytes(path);
        Records out;
        for (int fg = 1; fg <= kGroups; ++fg) out[fg] = recordInFile(file, fg);
        return out;
    }
    QUndoStack* history() { return window->edits().undoStack(); }

    std::string path;
    Records opened;
};

// The bytes a change is expected to leave in each selected group.
struct Expected {
    std::size_t offset;
    std::uint8_t value;
};

TEST_F(MultiEditTest, EveryKindOfControlStoresIntoEverySelectedGroupAsOneStep) {
    struct Case {
        const char* what;
        const char* control;  // the first control acted on: its page is shown
        std::function<void(MultiEditTest&)> act;
        std::vector<Expected> bytes;
        int steps;
        const char* stepName;  // of the last step
    };
    const std::size_t arr1 = fgrec::ArrivalTrigger1;
    const Case cases[] = {
        {"a pick in a drop-down list", "ComboFGIFF", [](MultiEditTest& t) { pickRow(t.combo("ComboFGIFF"), 5); },
         {{fgrec::Iff.offset, 5}}, 1, "IFF of 3 flight groups"},
        {"a typed number", "EditGPV", [](MultiEditTest& t) { retype(t.edit("EditGPV"), "42"); },
         {{(goal::GoalPoints + kGoal1).offset, 42}}, 1, "Goals > Goal 1 > Points of 3 flight groups"},
        {"the count, kept in two bytes", "EditFGCount", [](MultiEditTest& t) { retype(t.edit("EditFGCount"), "9"); },
         {{fgrec::CraftCount.offset, 9}, {fgrec::CraftCountCopy.offset, 9}}, 1, "Count of 3 flight groups"},
        {"a radio button", "RadioFGArrO1", [](MultiEditTest& t) { click(t.ctl<QRadioButton>("RadioFGArrO1")); },
         {{fgrec::ArrivalAndOr.offset, 1}}, 1, "Arrival > And/or of 3 flight groups"},
        {"a check box", "CheckOrderE1", [](MultiEditTest& t) { click(t.ctl<QCheckBox>("CheckOrderE1")); },
         {{(order::Targets12Both + kOrder1).offset, 1}, {(order::Targets12Both + kOrder1).offset + 1, 0}}, 1,
         "Orders > Region 1, Order 1 > Targets 1 and 2 both of 3 flight groups"},
        {"a trigger row", "ComboFGArrCon1",
         [](MultiEditTest& t) {
             pickRow(t.combo("ComboFGArrCon1"), vocab::kConditionArrive);
             pickRow(t.combo("ComboFGArrC1"), vocab::kClassFlightGroup);
             pickRow(t.combo("ComboFGArrI1"), 2);  // flight group 3
             pickRow(t.combo("ComboFGArrP1"), 2);
         },
         {{arr1 + trigger::Condition.offset, vocab::kConditionArrive},
          {arr1 + trigger::TargetClass.offset, vocab::kClassFlightGroup},
          {arr1 + trigger::TargetIndex.offset, 2},
          {arr1 + trigger::Amount.offset, 2}},
         4, "Arrival > Trigger 1 > Amount of 3 flight groups"},
    };
    const std::vector<int> selected = {2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectGroups({2, 3, 4});
        ASSERT_EQ(window->selection().groups(), selected);
        ASSERT_EQ(window->currentFg(), 4);
        const Records before = saved();
        const int steps = history()->count();
        showTabOf(ctl<QWidget>(c.control));
        c.act(*this);
        key(fgList(), Qt::Key_Escape);  // the focus leaves the box typed in

        EXPECT_EQ(history()->count(), steps + c.steps);
        EXPECT_EQ(history()->undoText(), QString::fromLatin1(c.stepName));
        const Records after = saved();
        for (int fg = 1; fg <= kGroups; ++fg) {
            SCOPED_TRACE(fg);
            ASSERT_EQ(after.at(fg).size(), block::kFlightGroup);
            std::vector<std::uint8_t> expected = before.at(fg);
            if (fg >= 2 && fg <= 4)
                for (const Expected& e : c.bytes) expected[e.offset] = e.value;
            EXPECT_EQ(after.at(fg), expected) << "only the selected groups change, and only in the field set";
        }

        // Undone and done again step by step, every group follows.
        for (int i = 0; i < c.steps; ++i) key(fgList(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(saved(), before);
        for (int i = 0; i < c.steps; ++i) key(fgList(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(saved(), after);
    }
}

TEST_F(MultiEditTest, ValuesThatDifferAmongTheSelectedGroupsShowAsMixed) {
    selectGroups({2, 3, 4});
    // IFF 1, 2, 3; goal points 20, 30, 40; the link Or, And, Or; the team 2 in all.
    auto* iff = combo("ComboFGIFF");
    EXPECT_EQ(iff->currentIndex(), -1);
    EXPECT_EQ(iff->placeholderText(), "(mixed)");
    EXPECT_FALSE(iff->toolTip().isEmpty());
    EXPECT_EQ(combo("ComboFGTeam")->currentIndex(), 2) << "a value all selected groups share shows as it is";
    EXPECT_TRUE(combo("ComboFGTeam")->placeholderText().isEmpty());
    EXPECT_EQ(edit("EditGPV")->text(), "");
    // A dash: the word would be cut in a box three or four digits wide.
    EXPECT_EQ(edit("EditGPV")->placeholderText(), QString(QChar(0x2014)));
    EXPECT_EQ(edit("EditFGCount")->text(), "");
    EXPECT_EQ(ctl<QCheckBox>("CheckOrderE1")->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(ctl<QRadioButton>("RadioFGArrA1")->isChecked());
    EXPECT_FALSE(ctl<QRadioButton>("RadioFGArrO1")->isChecked());
    EXPECT_EQ(edit("EditFGName")->text(), "Group 4") << "the name is the group's own: never mixed";

    // Leaving the mixed box without typing keeps it mixed and stores nothing.
    const int steps = window->edits().undoStack()->count();
    showTabOf(edit("EditGPV"));
    edit("EditGPV")->setFocus();
    key(fgList(), Qt::Key_Escape);
    EXPECT_EQ(edit("EditGPV")->text(), "");
    EXPECT_EQ(window->edits().undoStack()->count(), steps);

    // Set for all, the box is no longer mixed; undone, it is again.
    showTabOf(iff);
    pickRow(iff, 4);
    EXPECT_EQ(iff->currentIndex(), 4);
    EXPECT_TRUE(iff->placeholderText().isEmpty());
    EXPECT_TRUE(iff->toolTip().isEmpty());
    key(fgList(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(iff->currentIndex(), -1);
    EXPECT_EQ(iff->placeholderText(), "(mixed)");

    // A click from the mixed state checks the box in every group.
    showTabOf(ctl<QCheckBox>("CheckOrderE1"));
    click(ctl<QCheckBox>("CheckOrderE1"));
    EXPECT_EQ(ctl<QCheckBox>("CheckOrderE1")->checkState(), Qt::Checked);
    for (int fg : {2, 3, 4}) EXPECT_EQ(wordOf(fg, order::Targets12Both + kOrder1), 1) << fg;
    click(ctl<QCheckBox>("CheckOrderE1"));
    EXPECT_EQ(ctl<QCheckBox>("CheckOrderE1")->checkState(), Qt::Unchecked) << "two states again, not three";
    for (int fg : {2, 3, 4}) EXPECT_EQ(wordOf(fg, order::Targets12Both + kOrder1), 0) << fg;

    // The class the group on the pages has, picked from the mixed list,
    // goes into the others too.
    QComboBox* cls = combo("ComboFGArrC1");
    EXPECT_EQ(cls->currentIndex(), -1);
    showTabOf(cls);
    pickRow(cls, 0);
    for (int fg : {2, 3, 4}) EXPECT_EQ(byteOf(fg, trigger::TargetClass + fgrec::ArrivalTrigger1), 0) << fg;
    EXPECT_EQ(byteOf(5, trigger::TargetClass + fgrec::ArrivalTrigger1), 1);
    EXPECT_EQ(cls->currentIndex(), 0);

    // One group chosen alone shows its own values, nothing mixed.
    selectGroups({3});
    EXPECT_EQ(window->selection().groups(), std::vector<int>{3});
    EXPECT_EQ(iff->currentIndex(), 2);
    EXPECT_TRUE(iff->placeholderText().isEmpty());
    EXPECT_EQ(edit("EditGPV")->text(), "30");
    EXPECT_TRUE(ctl<QRadioButton>("RadioFGArrO1")->isChecked());
    EXPECT_EQ(ctl<QCheckBox>("CheckOrderE1")->checkState(), Qt::Unchecked);
    EXPECT_EQ(edit("EditFGCount")->text(), "3");
}

TEST_F(MultiEditTest, TheNameAndTheStartPointsStayTheCurrentGroupsOwn) {
    selectGroups({2, 3, 4});
    const Records before = saved();
    QLineEdit* name = edit("EditFGName");
    EXPECT_TRUE(name->toolTip().contains("FG 4 only")) << name->toolTip().toStdString();
    auto* grid = ctl<QTableWidget>("SGWps");
    EXPECT_TRUE(grid->toolTip().contains("FG 4 only")) << grid->toolTip().toStdString();

    showTabOf(name);
    retype(name, "Zed");
    key(fgList(), Qt::Key_Escape);
    showTabOf(grid);
    typeIntoCell(grid, 1, 1, "2");
    const Records after = saved();
    const std::size_t x1 = (point::X + fgrec::startPointBase(1)).offset;
    std::vector<std::uint8_t> four = before.at(4);
    std::fill(four.begin() + fgrec::Name.offset, four.begin() + fgrec::Name.offset + fgrec::Name.width, 0);
    std::memcpy(four.data() + fgrec::Name.offset, "Zed", 3);
    four[x1] = 2 * 160 & 0xff;  // 2 is 320 units
    four[x1 + 1] = 2 * 160 >> 8;
    EXPECT_EQ(after.at(4), four);
    for (int fg : {1, 2, 3, 5}) EXPECT_EQ(after.at(fg), before.at(fg)) << fg;
    // Still selected, the other two keep their names on the list.
    EXPECT_EQ(window->selection().groups(), (std::vector<int>{2, 3, 4}));
}

}  // namespace
}  // namespace vessik::testkit
