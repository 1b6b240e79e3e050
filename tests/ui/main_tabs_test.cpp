// Editing a flight group on the seven pages, checked in the record's bytes.
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <map>
#include <set>

#include "dialogs/frminfo.h"
#include "session/qtext.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

// Flight groups count from 1 here, so group 1 starts right behind the two header blocks and group
// 2 one kFlightGroup later. fg must be at least 1, or the unsigned subtraction wraps.
std::size_t fileOffset(int fg, std::size_t fieldOffset) {
    return block::kHeader + block::kHeaderRest + block::kFlightGroup * static_cast<std::size_t>(fg - 1) + fieldOffset;
}

// Zero and one where the loader's box and button rules would otherwise
// rewrite a random value, so that loading changes no byte.
void settleLoadedFlags(std::vector<std::uint8_t>& bytes, int fg, std::size_t orderSlot) {
    // Start points 1 and 3 get 1, points 2 and 4 get 0. The tests on the use boxes rely on this
    // pattern.
    for (std::size_t n = 1; n <= 4; ++n)
        setWordAt(bytes, fileOffset(fg, fgrec::startPointBase(n) + point::Enabled.offset), n % 2 ? 1 : 0);
    // With these at 0, the radio pairs of the arrival and departure pages start on the button that
    // stores 0.
    for (ByteField f : {fgrec::ArrivalViaMothership, fgrec::DepartureViaMothership, fgrec::ArrivalAndOr,
                        fgrec::DepartureAndOr})
        bytes[fileOffset(fg, f.offset)] = 0;
    // Only the order slot passed in is settled, one flag on and one off. A test that checks these
    // boxes has to stay in that slot.
    setWordAt(bytes, fileOffset(fg, fgrec::orderBase(orderSlot) + order::Targets12Both.offset), 1);
    setWordAt(bytes, fileOffset(fg, fgrec::orderBase(orderSlot) + order::Targets34Both.offset), 0);
}

// Base of the page tests. They write known values straight into the document, work a control as a
// user would, and compare the record's bytes. Direct writes do not refresh a page, so tests that
// need one redrawn select another flight group and come back.
class TabsTest : public MainWindowTest {
protected:
    // A mission of flight groups with random bytes, flight group fg shown.
    void openAndSelect(int flightGroups, int fg, std::uint32_t seed = 21) {
        MissionShape shape;
        shape.flightGroups = flightGroups;
        shape.messages = 0;
        shape.seed = seed;
        std::vector<std::uint8_t> bytes = makeMissionBytes(shape);
        // Each group is settled in order slot 1, the slot the tests use when they pick no other
        // region or order.
        for (int n = 1; n <= flightGroups; ++n) settleLoadedFlags(bytes, n, 1);
        openMission(bytes);
        selectFg(fg);
    }
    // Sets the first characters of a box from code (no handler), then types
    // the last one, so the handler sees exactly text once.
    void typeLastKey(QLineEdit* box, const QString& text) {
        // An empty text has no last key to type, so one digit is set from code and deleted with
        // Backspace. The handler then sees the empty text once.
        if (text.isEmpty()) {
            box->setText(QStringLiteral("5"));
            box->setCursorPosition(1);
            QTest::keyClick(box, Qt::Key_Backspace);
            QApplication::processEvents();  // a box about the key opens here
            return;
        }
        // For "300", code sets "30" and the user types the final "0", so the handler never sees
        // "3" or "30". QLineEdit::setText does not count as a user edit.
        box->setText(text.left(text.size() - 1));
        box->setCursorPosition(static_cast<int>(text.size() - 1));
        QTest::keyClicks(box, text.right(1));
        QApplication::processEvents();
    }
    // Returns a copy, so a record taken before an edit keeps its old bytes and can be compared
    // with one taken afterwards.
    std::vector<std::uint8_t> record(int fg) const {
        const auto r = doc.record(fg);
        return {r.begin(), r.end()};
    }
    // Offsets at which two records differ.
    static std::set<std::size_t> changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        // Walks the length of a, so b must be at least as long. Records of the same document
        // always are.
        std::set<std::size_t> out;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) out.insert(i);
        return out;
    }
};

// ---------------------------------------------------------------- General

TEST_F(TabsTest, CountBoxStoresBothCopiesWithinTheLimitOf255) {
    openAndSelect(2, 1);
    struct Case {
        const char* text;
        int stored;  // -1: nothing stored
        bool warning;
        bool error;
    };
    // "-1" is stored as its low byte 255, while 256 only opens the warning. "$" and "x" introduce
    // hex, so both spellings of 10 give 16. Unfinished texts such as "-" or "$" are ignored, "1e"
    // is an error, and 3000000000 is too large for a signed 32-bit integer.
    const Case cases[] = {{"255", 255, false, false}, {"256", -1, true, false}, {"0", 0, false, false},
                          {"-1", 255, false, false},  {"$10", 16, false, false}, {"x10", 16, false, false},
                          {"", -1, false, false},     {"1e", -1, false, true},   {"-", -1, false, false},
                          {"$", -1, false, false},    {"3000000000", -1, false, true}};
    auto* info = ctl<ui::Tfrminfo>("Tfrminfo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 77 is a value none of the cases stores, so a byte still at 77 proves that nothing was
        // written. Both copies are preset because both are checked.
        doc.setByte(1, fgrec::CraftCount, 77);
        doc.setByte(1, fgrec::CraftCountCopy, 77);
        // The warning of an earlier case would otherwise still be visible and count for this one.
        info->hide();
        // Errors pile up over the whole loop, so each case compares the count with its own
        // starting point.
        const qsizetype errors = script->errors.size();
        typeLastKey(edit("EditFGCount"), QString::fromLatin1(c.text));
        const int expected = c.stored < 0 ? 77 : c.stored;
        EXPECT_EQ(byteOf(1, fgrec::CraftCount), expected);
        EXPECT_EQ(byteOf(1, fgrec::CraftCountCopy), expected);
        EXPECT_EQ(info->isVisible(), c.warning);
        EXPECT_EQ(script->errors.size(), errors + (c.error ? 1 : 0));
        if (c.error) {
            EXPECT_EQ(script->errors.last(), QStringLiteral("'%1' is not a valid integer value.").arg(c.text));
        }
        // A stored count must also reach the flight group list, where row 0 is group 1 and starts
        // with the count in brackets.
        if (c.stored >= 0) {
            EXPECT_TRUE(fgList()->rowText(0).startsWith(QStringLiteral("(%1) ").arg(c.stored)));
        }
        EXPECT_EQ(edit("EditFGCount")->text(), QString::fromLatin1(c.text)) << "the box keeps its text";
    }
    EXPECT_EQ(fgList()->currentRow(), 0) << "the list keeps its selection";
}

TEST_F(TabsTest, CraftTypeShowsTheLongLabelButTheListUsesTheCraftName) {
    openAndSelect(2, 2);
    // The name is set directly in the document. The pick below rebuilds the row from the document,
    // which is how "Red" gets into the list.
    doc.setFgName(2, "Red");
    pickRow(combo("ComboShipType"), 52);
    EXPECT_EQ(byteOf(2, fgrec::CraftType), 52);
    EXPECT_EQ(combo("ComboShipType")->currentText(), "Victory Star Destroyer");
    EXPECT_EQ(doc.displayName(2), "Vic Star Destroyer Red");
    // The count is one of the random bytes, so the expected text reads it from the record instead
    // of fixing a number.
    EXPECT_EQ(fgList()->rowText(1),
              QStringLiteral("(%1) Vic Star Destroyer Red").arg(byteOf(2, fgrec::CraftCount)));
    EXPECT_EQ(fgList()->currentRow(), 1);
    EXPECT_TRUE(window->isWindowModified());
}

TEST_F(TabsTest, NameAndCargoAreStoredKeyByKeyAsSingleBytes) {
    openAndSelect(2, 1);
    auto* name = edit("EditFGName");
    retype(name, "Red");
    EXPECT_EQ(doc.text(1, fgrec::Name), "Red");
    // The part before the name depends on the random craft type, so only the last four characters
    // are compared.
    EXPECT_EQ(doc.displayName(1).substr(doc.displayName(1).size() - 4), " Red");
    EXPECT_TRUE(fgList()->rowText(0).endsWith(" Red"));
    EXPECT_EQ(fgList()->currentRow(), 0);

    typeCharacters(name, QString::fromUtf8("\u03a9\u4e2d"));  // no single byte holds these
    EXPECT_EQ(name->text(), "Red");
    // The character is stored as the single byte E9, not as its two UTF-8 bytes, so the name grows
    // by one byte.
    typeCharacters(name, QString::fromUtf8("\u00e9"));  // this one it does
    EXPECT_EQ(doc.text(1, fgrec::Name), "Red\xe9");

    retype(name, "ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 keys, the box takes 20
    EXPECT_EQ(name->text(), "ABCDEFGHIJKLMNOPQRST");
    // The name fills the first 20 bytes of the record. A full name leaves no room for a closing
    // zero, so readers must stop at the field's length.
    const std::vector<std::uint8_t> rec = record(1);
    EXPECT_EQ(std::string(rec.begin(), rec.begin() + 20), "ABCDEFGHIJKLMNOPQRST");

    retype(name, "");
    // Emptying the box clears all 20 bytes, not just the first, so no letters of the old name
    // remain behind a zero.
    const std::vector<std::uint8_t> emptied = record(1);
    EXPECT_EQ(std::vector<std::uint8_t>(emptied.begin(), emptied.begin() + 20), std::vector<std::uint8_t>(20, 0));

    // Cargo: 16 characters leave the last four bytes of the field zero.
    retype(edit("EditFGPcargo"), "Sixteen letters!");
    // The cargo field covers bytes 40 to 59 of the record. Sixteen letters fill 40 to 55, and 56
    // to 59 must be zeroed although they held random bytes.
    const std::vector<std::uint8_t> after = record(1);
    EXPECT_EQ(std::string(after.begin() + 40, after.begin() + 56), "Sixteen letters!");
    for (std::size_t i = 56; i < 60; ++i) EXPECT_EQ(after[i], 0) << i;
}

TEST_F(TabsTest, ListPicksStoreTheRowPosition) {
    openAndSelect(2, 2);
    struct Case {
        const char* list;
        int row;
        ByteField field;
        int stored;
    };
    // The row number is normally the stored value. ComboFGPlayer is the exception: row 3 stores 0,
    // row 1 stores 1.
    const Case cases[] = {
        {"ComboFGIFF", 3, fgrec::Iff, 3},         {"ComboFGAI", 5, fgrec::AiRank, 5},
        {"ComboFGTeam", 2, fgrec::Team, 2},       {"ComboFGStatus", 20, fgrec::Status, 20},
        {"ComboFGWarHead", 8, fgrec::Warhead, 8}, {"ComboFGBeam", 4, fgrec::Beam, 4},
        {"ComboFGPlayer", 3, fgrec::PlayerNumber, 0}, {"ComboFGPlayer", 1, fgrec::PlayerNumber, 1},
        {"ComboFGSelRole", 51, fgrec::Role, 51},  {"ComboRoleU1", 0, fgrec::RoleAux1, 0},
        {"ComboRoleU2", 255, fgrec::RoleAux2, 255}, {"ComboRoleU3", 128, fgrec::RoleAux3, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<std::uint8_t> before = record(2);
        pickRow(combo(c.list), c.row);
        EXPECT_EQ(byteOf(2, c.field), c.stored);
        std::set<std::size_t> allowed = {c.field.offset};
        // A pick may change its own byte and no other. If the random byte already held the value,
        // nothing differs, which is fine too.
        for (std::size_t i : changed(before, record(2))) EXPECT_TRUE(allowed.count(i)) << "byte " << i << " changed";
    }
    // Row 2 was picked and stored as 2, but the labels count from 1, so the list reads "3".
    EXPECT_EQ(combo("ComboFGTeam")->currentText(), "3");
    // The pick stores 0. Only leaving the group and coming back makes the list show the stored
    // byte again, and 0 reads as "A.I".
    pickRow(combo("ComboFGPlayer"), 3);
    selectFg(1);
    selectFg(2);
    EXPECT_EQ(combo("ComboFGPlayer")->currentText(), "A.I") << "\"Player 3\" is stored as A.I";
}

// ----------------------------------------------------------------- Orders

TEST_F(TabsTest, RegionAndOrderChooseTheOrderSlot) {
    openAndSelect(2, 1);
    struct Case {
        int region, order;
        std::size_t offset;
    };
    // Each region has four orders and slots count from 1. Region 1 with order 2 gives slot 4 * 1 +
    // 2 + 1 = 7. Slot 1 starts at 202 and slots are 148 bytes apart, so slot 7 starts at 202 + 6 *
    // 148 = 1090.
    const Case cases[] = {{1, 2, 1090}, {3, 3, 2422}, {0, 0, 202}, {2, 1, 1534}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        pickRow(combo("ComboFGOrdersector"), c.region);
        // Taken after the region pick, so the comparison below speaks for the order pick alone.
        const std::vector<std::uint8_t> before = record(1);
        pickRow(combo("ComboFGOrderlist"), c.order);
        EXPECT_EQ(record(1), before) << "choosing an order writes nothing";
        EXPECT_EQ(window->currentOrderSlot(), 4 * c.region + c.order + 1);
        const std::size_t base = fgrec::orderBase(static_cast<std::size_t>(window->currentOrderSlot()));
        // A wrong base would make each check below look at the wrong bytes, so the test stops here
        // if it is off.
        ASSERT_EQ(base, c.offset);
        // Known values first, so that each edit below changes its byte.
        doc.setByte(1, order::OrderType + base, 0);
        doc.setByte(1, order::Throttle + base, 0);
        doc.setByte(1, order::Parameter1 + base, 0);
        const std::vector<std::uint8_t> known = record(1);
        const int type = 7;
        pickRow(combo("ComboFGOrderType"), type);
        pickRow(combo("ComboFGOrderThrottle"), 10);
        // 300 does not fit in a byte; its low byte is 300 - 256 = 44.
        typeLastKey(edit("EditFGOrderDelay"), "300");
        // Type, throttle and first parameter are the first three bytes of an order. An edit that
        // landed in another slot would show up as a different offset.
        EXPECT_EQ(changed(known, record(1)), (std::set<std::size_t>{c.offset, c.offset + 1, c.offset + 2}));
        EXPECT_EQ(record(1)[c.offset], type);
        EXPECT_EQ(record(1)[c.offset + 1], 10);
        EXPECT_EQ(record(1)[c.offset + 2], 44);
    }
}

TEST_F(TabsTest, ATargetClassChangeKeepsTheIndexAndRebuildsItsList) {
    openAndSelect(4, 1);
    const std::size_t slot = fgrec::orderBase(1);
    // Class 1 lists the flight groups. Its index counts from 0, so index 3 is group 4, the last of
    // the four opened here.
    doc.setByte(1, order::Target2Class + slot, 1);
    doc.setByte(1, order::Target2Index + slot, 3);
    // The bytes were written behind the page's back, so the group is left and selected again to
    // make the page read them.
    selectFg(2);
    selectFg(1);
    EXPECT_EQ(combo("ComboFGOrderTI2")->count(), 4);
    EXPECT_EQ(combo("ComboFGOrderTI2")->currentText(), rosterRow(doc, 4));
    // The class changes but the index byte stays 3, and the rebuilt list shows its own row 3,
    // "Yellow". Resetting the index here would change data the user did not touch.
    pickRow(combo("ComboFGOrderTC2"), 5);
    EXPECT_EQ(byteOf(1, order::Target2Class + slot), 5);
    EXPECT_EQ(byteOf(1, order::Target2Index + slot), 3);
    EXPECT_EQ(combo("ComboFGOrderTI2")->currentText(), "Yellow");
    pickRow(combo("ComboFGOrderTI2"), 1);
    EXPECT_EQ(byteOf(1, order::Target2Index + slot), 1);
    // The same stored class reads differently in the two class lists.
    doc.setByte(1, order::Target1Class + slot, 9);
    // Both targets now store class 9, but the second list has one row more, so the labels of row 9
    // differ: "9" in the first list and "8" in the second.
    doc.setByte(1, order::Target2Class + slot, 9);
    pickRow(combo("ComboFGOrderlist"), 0);  // shows the order again
    EXPECT_EQ(combo("ComboFGOrderTC1")->currentText(), "9");
    EXPECT_EQ(combo("ComboFGOrderTC2")->currentText(), "8");
}

TEST_F(TabsTest, NumericBoxesStoreTheLowByteOfEveryTextThatConverts) {
    openAndSelect(2, 2);
    const std::size_t slot = fgrec::orderBase(1), goal = fgrec::goalBase(0);
    // The boxes come from the order, goal, arrival and departure pages and are expected to follow
    // one conversion rule.
    const std::pair<const char*, ByteField> boxes[] = {
        {"EditFGOrderDelay", order::Parameter1 + slot}, {"EditFGorderAttempts", order::Parameter2 + slot},
        {"EditOrderU1", order::OrderU1 + slot},         {"EditOrderU4", order::OrderU4 + slot},
        {"EditGPV", goal::GoalPoints + goal},           {"EditFGArrDM1", fgrec::ArrivalDelayMinutes},
        {"EditFGArrDS1", fgrec::ArrivalDelaySeconds},   {"EditFGDepM", fgrec::DepartureTimerMinutes},
        {"EditFGDepS", fgrec::DepartureTimerSeconds}};
    // -1 means nothing is stored and no error appears, -2 means nothing is stored and an error
    // appears. Leading spaces convert, a trailing space does not. A lone sign or "$" counts as
    // unfinished, and -5 wraps to 256 - 5 = 251.
    const std::pair<const char*, int> texts[] = {{"300", 44}, {"-1", 255}, {"-5", 251}, {"75", 75},   {"$ff", 255},
                                                 {"0X10", 16}, {"  7", 7}, {"", -1},    {"7 ", -2},   {"1.5", -2},
                                                 {"abc", -2},  {"+", -1},   {"-", -1},    {"$", -1}};
    for (const auto& [name, field] : boxes) {
        for (const auto& [text, stored] : texts) {
            SCOPED_TRACE(std::string(name) + " '" + text + "'");
            // 99 is not among the expected results, so finding it afterwards shows that the text
            // was not stored.
            doc.setByte(2, field, 99);
            const qsizetype errors = script->errors.size();
            typeLastKey(edit(name), QString::fromLatin1(text));
            EXPECT_EQ(byteOf(2, field), stored >= 0 ? stored : 99);
            EXPECT_EQ(script->errors.size(), errors + (stored == -2 ? 1 : 0));
        }
    }
    // "abc" is the last text with an error; the three after it are ignored silently, so its
    // message must still be the last one.
    EXPECT_EQ(script->errors.last(), "'abc' is not a valid integer value.");
}

TEST_F(TabsTest, TypingTwelveStoresOneThenTwelve) {
    openAndSelect(2, 1);
    const ByteField field = order::OrderU3 + fgrec::orderBase(1);
    auto* box = edit("EditOrderU3");
    // Emptied first, so that the keys below make up the whole text rather than extend a random
    // number.
    retype(box, "");
    QTest::keyClick(box, Qt::Key_1);
    EXPECT_EQ(byteOf(1, field), 1);
    QTest::keyClick(box, Qt::Key_2);
    EXPECT_EQ(byteOf(1, field), 12);
    // The first Backspace leaves "1", which is stored. The second leaves an empty box, which
    // stores nothing, so the byte stays 1.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(byteOf(1, field), 1) << "an empty box stores nothing";
    EXPECT_TRUE(script->errors.isEmpty()) << "an empty box is no error";
    typeKeys(box, "q");
    EXPECT_EQ(script->errors.last(), "'q' is not a valid integer value.");
    EXPECT_EQ(byteOf(1, field), 1);
}

TEST_F(TabsTest, BothTargetsBoxesStoreWords) {
    openAndSelect(2, 1);  // slot 1 holds 1 and 0
    const std::size_t slot = fgrec::orderBase(1);
    auto* e1 = ctl<QCheckBox>("CheckOrderE1");
    auto* e2 = ctl<QCheckBox>("CheckOrderE2");
    EXPECT_TRUE(e1->isChecked());
    EXPECT_FALSE(e2->isChecked());
    // Each click flips its box, so the stored words must swap from 1 and 0 to 0 and 1. They are
    // read as words, so a stray high byte would fail the test too.
    click(e1);
    click(e2);
    EXPECT_EQ(wordOf(1, order::Targets12Both + slot), 0);
    EXPECT_EQ(wordOf(1, order::Targets34Both + slot), 1);
}

// ------------------------------------------------------ Arrival / Departure

TEST_F(TabsTest, TriggerClassChangeShowsTheStoredIndexInTheNewList) {
    openAndSelect(3, 1);
    struct Case {
        const char *cls, *index;
        std::size_t base;
    };
    // The four triggers share one field layout at different bases, so the same steps run on each
    // pair of lists.
    const Case cases[] = {{"ComboFGArrC1", "ComboFGArrI1", fgrec::ArrivalTrigger1},
                          {"ComboFGArrC2", "ComboGFArrI2", fgrec::ArrivalTrigger2},
                          {"ComboFGDepCC1", "ComboFGDepCCI1", fgrec::DepartureTrigger1},
                          {"ComboFGDepCC2", "ComboFGDepCCI2", fgrec::DepartureTrigger2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        doc.setByte(1, trigger::TargetClass + c.base, 0);
        doc.setByte(1, trigger::TargetIndex + c.base, 3);
        // Selecting away and back makes the page read the class and index just written. Without it
        // the class list would still show the random values.
        selectFg(2);
        selectFg(1);
        pickRow(combo(c.cls), 5);
        EXPECT_EQ(byteOf(1, trigger::TargetClass + c.base), 5);
        // The new class must not disturb the stored index: 3 stays 3 and is now read as row 3 of
        // the new list.
        EXPECT_EQ(byteOf(1, trigger::TargetIndex + c.base), 3);
        EXPECT_EQ(combo(c.index)->currentText(), "Yellow") << "what is shown is what is saved";
        pickRow(combo(c.index), 1);
        EXPECT_EQ(byteOf(1, trigger::TargetIndex + c.base), 1);
        // Picking the class the trigger has leaves the list and its row alone.
        pickRow(combo(c.cls), 5);
        // "Imperial" is row 1 of this class. A needless rebuild that lost the row would show here
        // as another text.
        EXPECT_EQ(combo(c.index)->currentText(), "Imperial");
        // A list shorter than the stored index shows nothing.
        doc.setByte(1, trigger::TargetIndex + c.base, 7);
        // Class 1 lists the three flight groups, so the valid rows are 0 to 2. Index 7 has no row:
        // the list shows no selection, and the byte keeps its 7 until the user picks a row.
        pickRow(combo(c.cls), 1);
        EXPECT_EQ(combo(c.index)->count(), 3);
        EXPECT_EQ(combo(c.index)->currentIndex(), -1);
        EXPECT_EQ(byteOf(1, trigger::TargetIndex + c.base), 7);
    }
}

TEST_F(TabsTest, TriggerAndMothershipPicksStoreTheirFields) {
    openAndSelect(3, 3);
    const std::pair<const char*, ByteField> lists[] = {
        {"ComboFGArrCon1", trigger::Condition + fgrec::ArrivalTrigger1},
        {"ComboFGArrP2", trigger::Amount + fgrec::ArrivalTrigger2},
        {"ComboFGDepC2", trigger::Condition + fgrec::DepartureTrigger2},
        {"ComboFGDepCP1", trigger::Amount + fgrec::DepartureTrigger1},
        {"ComboArrMship1", fgrec::ArrivalMothership},
        {"ComboFGDepMShip", fgrec::DepartureMothership}};
    for (const auto& [name, field] : lists) {
        SCOPED_TRACE(name);
        // Each pick is compared with the record just before it, so a write to a neighbouring
        // trigger or to the other mothership field fails.
        const std::vector<std::uint8_t> before = record(3);
        pickRow(combo(name), 2);
        EXPECT_EQ(byteOf(3, field), 2);
        for (std::size_t i : changed(before, record(3))) EXPECT_EQ(i, field.offset);
    }
    // The mothership is stored as a row counted from 0, so the stored 2 names flight group 3.
    EXPECT_EQ(combo("ComboArrMship1")->currentText(), rosterRow(doc, 3));
}

TEST_F(TabsTest, RadioButtonsStoreWhatTheyShow) {
    openAndSelect(2, 1);  // all four fields hold 0
    struct Case {
        const char* button;
        ByteField field;
        int stored;
    };
    // In each pair the button that stores 1 comes first. The fields start at 0, so the other
    // button is already selected and clicking it first would run nothing.
    const Case cases[] = {{"RadioFGArrO1", fgrec::ArrivalAndOr, 1},       {"RadioFGArrA1", fgrec::ArrivalAndOr, 0},
                          {"RadioFGDepO1", fgrec::DepartureAndOr, 1},     {"RadioFGDepA1", fgrec::DepartureAndOr, 0},
                          {"RadioArrMship1", fgrec::ArrivalViaMothership, 1},
                          {"RadioArrHyper1", fgrec::ArrivalViaMothership, 0},
                          {"RadioDepMship1", fgrec::DepartureViaMothership, 1},
                          {"RadioDepHyper1", fgrec::DepartureViaMothership, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        click(ctl<QRadioButton>(c.button));
        EXPECT_EQ(byteOf(1, c.field), c.stored);
    }
    // A click on the button already selected writes nothing.
    doc.setByte(1, fgrec::DepartureViaMothership, 7);
    // The 7 was written without telling the page, which still shows this button as selected. If
    // the click ran the handler, the 7 would become 0.
    click(ctl<QRadioButton>("RadioDepHyper1"));
    EXPECT_EQ(byteOf(1, fgrec::DepartureViaMothership), 7);
}

// ------------------------------------------------------------------ Goals

TEST_F(TabsTest, GoalFieldsAreStoredIntoTheChosenGoal) {
    openAndSelect(2, 2);
    // Goals count from 0 in the record and are 80 bytes apart: row 2 starts at 2986 and row 7 at
    // 2986 + 5 * 80 = 3386.
    for (const auto& [goalRow, offset] : {std::pair{2, std::size_t{2986}}, std::pair{7, std::size_t{3386}}}) {
        SCOPED_TRACE(goalRow);
        const std::vector<std::uint8_t> before = record(2);
        pickRow(combo("ComboFGGoalN"), goalRow);
        EXPECT_EQ(record(2), before) << "choosing a goal writes nothing";
        // The goal type is a random byte. Values from 0 to 3 have a row; a larger one leaves the
        // list without a selection.
        EXPECT_EQ(combo("ComboFGGT")->currentIndex(), before[offset] < 4 ? before[offset] : -1);
        EXPECT_EQ(edit("EditGPV")->text(), QString::number(before[offset + 3]));
        pickRow(combo("ComboFGGT"), 3);
        pickRow(combo("ComboFGGA"), 32);
        pickRow(combo("ComboFGGP"), 17);
        typeLastKey(edit("EditGPV"), "-5");
        // The flag is cleared right before the team pick, so the 1 found below can only come from
        // that pick and not from the random bytes.
        doc.setByte(2, goal::GoalTeam1Flag + fgrec::goalBase(static_cast<std::size_t>(goalRow)), 0);
        pickRow(combo("ComboFGGTeam"), 4);  // any team sets the flag
        const std::vector<std::uint8_t> after = record(2);
        EXPECT_EQ(after[offset], 3);
        EXPECT_EQ(after[offset + 1], 32);
        EXPECT_EQ(after[offset + 2], 17);
        // -5 is stored as the unsigned byte 251.
        EXPECT_EQ(after[offset + 3], 251);
        EXPECT_EQ(after[offset + 4], 1);
        // The five fields form one run of bytes from the goal's start. Anything outside it would
        // belong to another goal or another part of the record.
        for (std::size_t i : changed(before, after)) {
            EXPECT_GE(i, offset);
            EXPECT_LT(i, offset + 5);
        }
    }
    // The loop ended on goal row 7, so this pick goes to that goal. Row 0 stores 1 like any other
    // row, which means that the list cannot clear the flag.
    pickRow(combo("ComboFGGTeam"), 0);
    EXPECT_EQ(byteOf(2, goal::GoalTeam1Flag + fgrec::goalBase(7)), 1) << "no choice stores 0";
    selectFg(1);
    EXPECT_EQ(combo("ComboFGGoalN")->currentText(), "Goal 8:") << "the goal chosen stays for the next flight group";
    EXPECT_EQ(combo("ComboFGGTeam")->currentText(), "1");
}

// ------------------------------------------------------------ Co-ordinates

TEST_F(TabsTest, GridCellsConvertEveryKeyIntoStartPointCoordinates) {
    openAndSelect(2, 1);
    auto* grid = ctl<QTableWidget>("SGWps");
    // Grid column 2 is the Y axis and row 1 is start point 1, so this is the word behind the cell
    // typed into below.
    const WordField y1 = point::Y + fgrec::startPointBase(1);
    doc.setWord(1, y1, 1234);
    // Key by key: "-" alone stores nothing, then each text that converts.
    typeIntoCell(grid, 2, 1, "", false);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // One unit is stored as 160. "-" leaves the old 1234, "-2" gives -320, "-2." converts to the
    // same value, and "-2.5" gives -400.
    const std::pair<Qt::Key, int> keys[] = {
        {Qt::Key_Minus, 1234}, {Qt::Key_2, -320}, {Qt::Key_Period, -320}, {Qt::Key_5, -400}};
    for (const auto& [key, stored] : keys) {
        QTest::keyClick(editor, key);
        EXPECT_EQ(wordOf(1, y1), stored) << editor->text().toStdString();
    }
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(script->errors.isEmpty());

    struct Case {
        int column, row;
        const char* text;
        int stored;  // the word afterwards
        const char* error;
    };
    // 300 * 160 = 48000, which wraps to 48000 - 65536 = -17536. 0.13 * 160 = 20.8 is rounded to
    // 21. -204.8 * 160 is exactly -32768, the lowest 16-bit value. 9999999 * 160 = 1599999840
    // still fits in 32 bits and leaves 3936 as its low word; the eighth 9 fails, so 3936 stays.
    const Case cases[] = {
        {1, 1, "300", -17536, nullptr},  // wrapped to 16 bits
        {3, 1, "12.5", 2000, nullptr},
        {1, 2, "0.13", 21, nullptr},  // rows 2 to 4 are start points 2 to 4
        {2, 4, "-204.8", -32768, nullptr},
        {3, 3, "", 555, nullptr},  // emptied: nothing stored
        {1, 1, "abc", 555, "Invalid variant type conversion."},
        // "9999999" still converts and is stored wrapped; one more 9 leaves the range.
        {2, 1, "99999999", 3936, "Invalid floating point operation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The column picks the axis and the row picks the start point.
        const WordField field = point::axis(c.column) + fgrec::startPointBase(static_cast<std::size_t>(c.row));
        // 555 marks the word, so the cases that store nothing can be told from those that do.
        doc.setWord(1, field, 555);
        script->errors.clear();
        typeIntoCell(grid, c.column, c.row, QString::fromLatin1(c.text));
        EXPECT_EQ(wordOf(1, field), c.stored);
        if (c.error) {
            // The list must not be empty before first() is called on it. The first message is
            // compared because a bad text can report again on later keys.
            ASSERT_FALSE(script->errors.isEmpty());
            EXPECT_EQ(script->errors.first(), c.error);
        } else {
            EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join(' ').toStdString();
        }
    }
    // Reading the group again replaces the typed texts with the stored words, shown with two
    // decimals.
    selectFg(2);
    selectFg(1);
    // item takes the row first, so this is row 1, column 3: 2000 / 160 = 12.50. In the next cell
    // 21 / 160 = 0.13125 is shown as 0.13.
    EXPECT_EQ(grid->item(1, 3)->text(), "12.50");
    EXPECT_EQ(grid->item(2, 1)->text(), "0.13");
    EXPECT_EQ(grid->item(4, 2)->text(), "-204.80");
    doc.setWord(1, point::X + fgrec::startPointBase(1), -17536);  // what "300" stored
    selectFg(2);
    selectFg(1);
    // The wrap cannot be undone: -17536 / 160 = -109.6, so a cell typed as 300 comes back as a
    // negative number.
    EXPECT_EQ(grid->item(1, 1)->text(), "-109.60");
}

TEST_F(TabsTest, GridTextsUseTheUsersDecimalSeparator) {
    // A default-constructed QLocale holds the current default. It is kept because setDefault acts
    // on the whole process and would reach the tests that run later.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    openAndSelect(2, 1);
    doc.setWord(1, point::X + fgrec::startPointBase(1), 160);
    selectFg(2);
    selectFg(1);
    auto* grid = ctl<QTableWidget>("SGWps");
    // 160 is one unit and is shown with a comma. The same separator must work for input: "1,5" is
    // 1.5 * 160 = 240.
    EXPECT_EQ(grid->item(1, 1)->text(), "1,00");
    typeIntoCell(grid, 1, 1, "1,5");
    EXPECT_EQ(wordOf(1, point::X + fgrec::startPointBase(1)), 240);
    QLocale::setDefault(before);
}

TEST_F(TabsTest, UseBoxesAndRegionListsStoreTheirStartPoint) {
    openAndSelect(2, 1);  // start points 1 and 3 in use
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const WordField enabled = point::Enabled + fgrec::startPointBase(static_cast<std::size_t>(n));
        auto* use = ctl<QCheckBox>(QStringLiteral("ChkFGWPUse%1").arg(n).toLatin1().constData());
        const bool was = use->isChecked();
        // Odd start points were settled to 1, even ones to 0, so the loop covers switching off as
        // well as switching on.
        EXPECT_EQ(was, n % 2 == 1);
        click(use);
        EXPECT_EQ(wordOf(1, enabled), was ? 0 : 1);
        pickRow(combo(QStringLiteral("ComboFGWpSec%1").arg(n).toLatin1().constData()), 2);
        // The region has a byte of its own per start point and stores the row, counted from 0.
        EXPECT_EQ(byteOf(1, fgrec::startPointRegion(static_cast<std::size_t>(n))), 2);
    }
    // The rows carry the mission's own region names, so row 2 must read as the name the document
    // gives for region 2.
    EXPECT_EQ(combo("ComboFGWpSec2")->currentText(), ui::fromBytes(doc.regionName(2)));
}

// -------------------------------------------------------------- end to end

TEST_F(TabsTest, ChangingOneFieldOnEachPageChangesExactlyThoseBytesOfTheFile) {
    MissionShape shape;
    shape.flightGroups = 3;
    shape.messages = 2;
    shape.seed = 99;
    std::vector<std::uint8_t> bytes = makeMissionBytes(shape);
    // Only group 2 is selected and edited, so only its flags need settling. Groups 1 and 3 keep
    // their random bytes and must come back unchanged.
    settleLoadedFlags(bytes, 2, 1);
    const std::size_t slot = fgrec::orderBase(1), goal = fgrec::goalBase(0);
    // Known values, so each change below really changes its byte.
    const std::pair<std::size_t, std::uint8_t> known[] = {
        {fgrec::Iff.offset, 0}, {fgrec::Role.offset, 0}, {goal + goal::GoalPoints.offset, 0},
        {slot + order::Throttle.offset, 0}, {fgrec::ArrivalDelayMinutes.offset, 0},
        {fgrec::DepartureTrigger1 + trigger::Amount.offset, 0}};
    // The values go into the bytes before the file is opened, so they are part of the original
    // that the saved file is compared with.
    for (const auto& [offset, value] : known) bytes[fileOffset(2, offset)] = value;
    const std::string path = openMission(bytes);
    const std::vector<std::uint8_t> original = readBytes(path);
    selectFg(2);
    // Loading and showing a group must not count as an edit; otherwise the modified mark would say
    // nothing about the picks below.
    EXPECT_FALSE(window->isWindowModified());

    pickRow(combo("ComboFGIFF"), 2);                                    // General
    EXPECT_TRUE(window->isWindowModified());
    pickRow(combo("ComboFGSelRole"), 7);                                // Selections
    // Only the last key is typed, so the handler stores 42 directly and no intermediate 4.
    typeLastKey(edit("EditGPV"), "42");                                 // FG Goals
    pickRow(combo("ComboFGOrderThrottle"), 4);                          // Orders
    typeLastKey(edit("EditFGArrDM1"), "9");                             // Arrival
    pickRow(combo("ComboFGDepCP1"), 16);                                // Departure
    click(ctl<QCheckBox>("ChkFGWPUse2"));                               // Co-ordinates
    // This button saves to the path the mission was opened from, which clears the modified mark
    // and lets the file be read back below.
    click(ctl<QToolButton>("SpeedButton1"));
    EXPECT_FALSE(window->isWindowModified());

    const std::vector<std::uint8_t> saved = readBytes(path);
    // The loop below indexes both files with one counter, so different lengths must stop the test
    // first.
    ASSERT_EQ(saved.size(), original.size());
    std::map<std::size_t, int> diff;
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i] != original[i]) diff[i] = saved[i];
    // Seven edits, seven bytes. The enabled flag is a word, but going from 0 to 1 changes only its
    // low byte, which comes first. Comparing whole maps also catches any byte that changed without
    // an edit.
    const std::map<std::size_t, int> expected = {
        {fileOffset(2, fgrec::Iff.offset), 2},
        {fileOffset(2, fgrec::Role.offset), 7},
        {fileOffset(2, goal + goal::GoalPoints.offset), 42},
        {fileOffset(2, slot + order::Throttle.offset), 4},
        {fileOffset(2, fgrec::ArrivalDelayMinutes.offset), 9},
        {fileOffset(2, fgrec::DepartureTrigger1 + trigger::Amount.offset), 16},
        {fileOffset(2, fgrec::startPointBase(2) + point::Enabled.offset), 1}};
    EXPECT_EQ(diff, expected);
}

}  // namespace
}  // namespace vessik::testkit
