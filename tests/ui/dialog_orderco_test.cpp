// The order co-ordinates dialog: typing into the grid key by key, the "Use"
// boxes, and reloading when the main window's selection changes.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "dialogs/frmorderco.h"
#include "fakelink.h"
#include "layout.h"

using vessik::testkit::FakeLink;
namespace fgrec = vessik::fgrec;
namespace order = vessik::order;
namespace point = vessik::point;

namespace {

// The word at a raw record offset, read from the record bytes themselves.
std::int16_t wordAt(const vessik::MissionDocument& doc, int fg, std::size_t offset) {
    const auto rec = doc.record(fg);
    // Low byte first; the cast brings back the sign: bytes 0x70, 0xFE make 0xFE70, which is -400.
    return static_cast<std::int16_t>(rec[offset] | (rec[offset + 1] << 8));
}

// Moves a field from its place within a point to its place in the flight group's record, by adding
// the base of the order slot and the base of the point. The tests count both slots and points from
// 1.
vessik::WordField pointWord(int slot, int p, vessik::WordField f) {
    return f + (fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(p)));
}

// The cell editor currently open (closed ones linger hidden until deleted).
QLineEdit* openEditor(QTableWidget* grid) {
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Sets up the dialog on a fake link with flight group 1 and order slot 10 selected; group 2 is
// there for tests that switch groups. Tests put their words into link.doc before dlg.show(), which
// loads them into the grid and the boxes.
struct OrderCoFixture : ::testing::Test {
    OrderCoFixture() {
        link.doc.addFlightGroup();
        link.select.setFg(1);
        link.select.setOrderSlot(10);  // region 3, "Order 2:"
    }

    QLineEdit* editor() { return openEditor(grid); }

    void clickCell(int row, int column) {
        // visualItemRect answers in the viewport's coordinates, so the click has to go to the
        // viewport and not to the grid.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
    }

    // Selects the cell and types into it key by key (the first key opens the
    // cell's editor over the old text); after each key runs afterKey.
    void typeIntoCell(int row, int column, const QString& keys, const std::function<void(int)>& afterKey = {}) {
        clickCell(row, column);
        for (int i = 0; i < keys.size(); ++i) {
            // Asked anew for each key: the first key goes to the grid and creates the editor that
            // takes the rest.
            QWidget* target = editor() ? static_cast<QWidget*>(editor()) : grid;
            QTest::keyClick(target, keys.at(i).toLatin1());
            if (afterKey) afterKey(i);
        }
    }

    void pressEnter() {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(editor(), nullptr);
        QTest::keyClick(editor(), Qt::Key_Return);
        QCoreApplication::processEvents();  // the grid commits the edit from the event loop
    }

    QString cell(int row, int column) const { return grid->item(row, column)->text(); }
    QCheckBox* useBox(int p) { return dlg.findChild<QCheckBox*>(QString("CheckBox%1").arg(p)); }

    FakeLink link;
    // Members are built in the order they are declared: the dialog needs link, and grid is looked
    // up in the finished dialog. The constructor's body runs after that, so the group and the
    // selection are set with the dialog already there.
    vessik::ui::TfrmfgorderCO dlg{link, nullptr};
    QTableWidget* grid = dlg.findChild<QTableWidget*>("SGOrderCO");
};

TEST_F(OrderCoFixture, GridShowsHeadingsAndThePointsOfTheSelectedOrder) {
    ASSERT_NE(grid, nullptr);
    link.doc.setWord(1, pointWord(10, 1, point::X), 160);
    // Coordinates are stored in units of 1/160: 160 shows as 1.00 and -17536 as -109.60.
    link.doc.setWord(1, pointWord(10, 8, point::Z), -17536);
    link.doc.setWord(1, pointWord(9, 1, point::X), 320);  // a neighbouring order
    dlg.show();
    EXPECT_EQ(grid->rowCount(), 9);
    EXPECT_EQ(grid->columnCount(), 4);
    EXPECT_EQ(cell(0, 0), "");
    EXPECT_EQ(cell(0, 1), "X");
    EXPECT_EQ(cell(0, 2), "Y");
    EXPECT_EQ(cell(0, 3), "Z");
    for (int p = 1; p <= 8; ++p) {
        EXPECT_EQ(cell(p, 0), QString("Point %1").arg(p));
        EXPECT_FALSE(grid->item(p, 0)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(useBox(p)->text(), "Use");
    }
    EXPECT_EQ(cell(1, 1), "1.00");
    EXPECT_EQ(cell(1, 2), "0.00");
    EXPECT_EQ(cell(8, 3), "-109.60");
    // Filling the grid and the boxes is not an edit and must not be reported as a change.
    EXPECT_EQ(link.changes, 0);
}

TEST_F(OrderCoFixture, TypingANegativeNumberStoresEachIntermediateText) {
    constexpr std::size_t kRow4Y = 1580;  // region 3, "Order 2:", point 4, Y
    // Holds the computed offset against a number written out by hand; wordAt then reads at that
    // number without going through pointWord.
    ASSERT_EQ(pointWord(10, 4, point::Y).offset, kRow4Y);
    link.doc.setWord(1, pointWord(10, 4, point::Y), 777);
    const auto before = link.doc.serialize();
    dlg.show();

    std::vector<std::int16_t> stored;
    typeIntoCell(4, 2, "-2.5", [&](int) { stored.push_back(wordAt(link.doc, 1, kRow4Y)); });
    // After "-" the old 777 stands; "-2" gives -2 x 160 = -320; "-2." reads as the same number;
    // "-2.5" gives -400.
    EXPECT_EQ(stored, (std::vector<std::int16_t>{777, -320, -320, -400}));
    pressEnter();
    EXPECT_EQ(cell(4, 2), "-2.50") << "a closed cell shows the stored value in the grid's format";
    EXPECT_EQ(wordAt(link.doc, 1, kRow4Y), -400);
    EXPECT_TRUE(link.errors.isEmpty());
    EXPECT_GT(link.changes, 0);

    // Nothing but those two bytes changed anywhere in the file.
    const auto after = link.doc.serialize();
    ASSERT_EQ(after.size(), before.size());
    // The first record starts right after the two header blocks, so group 1 needs no further
    // offset.
    const std::size_t fileOffset = vessik::block::kHeader + vessik::block::kHeaderRest + kRow4Y;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i != fileOffset && i != fileOffset + 1) {
            ASSERT_EQ(after[i], before[i]) << "file byte " << i;
        }
}

TEST_F(OrderCoFixture, KeyByKeyRules) {
    struct Case {
        const char* keys;
        std::int16_t stored;
        const char* error;  // shown after the last key, if any
    };
    // 300 x 160 = 48000, and 48000 - 65536 = -17536. Seven nines give 1599999840, whose low 16
    // bits are 3936; an eighth gives 15999999840, more than 32 bits hold, and the earlier value
    // stays. In the same way "1x" keeps the 160 stored for its "1".
    const Case cases[] = {
        {"300", -17536, nullptr},    // 48000 units wrap to their low 16 bits
        {"-", 555, nullptr},         // the first key of a negative number stores nothing
        {"12", 1920, nullptr},
        {"1x", 160, "Invalid variant type conversion."},
        {"99999999", 3936, "Invalid floating point operation."},  // "9999999" stored, then too big
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // This link, and the dlg and grid below, hide the fixture's, so each case starts with no
        // errors and with 555 in its word.
        FakeLink link;
        link.doc.addFlightGroup();
        link.select.setFg(2);
        link.select.setOrderSlot(16);
        link.doc.setWord(2, pointWord(16, 8, point::X), 555);
        vessik::ui::TfrmfgorderCO dlg{link, nullptr};
        auto* grid = dlg.findChild<QTableWidget*>("SGOrderCO");
        dlg.show();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(8, 1)).center());
        for (const char* k = c.keys; *k; ++k) {
            QLineEdit* ed = openEditor(grid);
            QTest::keyClick(ed ? static_cast<QWidget*>(ed) : grid, *k);
        }
        EXPECT_EQ(link.doc.word(2, pointWord(16, 8, point::X)), c.stored);
        // last() must not be called on an empty list, so no error at all is compared as an empty
        // string.
        EXPECT_EQ(link.errors.isEmpty() ? QString() : link.errors.last(), c.error ? QString(c.error) : QString());
        EXPECT_EQ(link.doc.word(1, pointWord(16, 8, point::X)), 0) << "another flight group was written";
    }
}

// What a cell shows is what is stored: a value beyond 16 bits shows
// wrapped as soon as its cell closes.
TEST_F(OrderCoFixture, WrappedValueShowsOnceTheCellCloses) {
    dlg.show();
    typeIntoCell(2, 1, "300");
    pressEnter();
    EXPECT_EQ(link.doc.word(1, pointWord(10, 2, point::X)), -17536);
    EXPECT_EQ(cell(2, 1), "-109.60");
    // Showing the dialog again loads it from the document, which proves that the wrapped text
    // matches the stored word.
    dlg.hide();
    dlg.show();
    EXPECT_EQ(cell(2, 1), "-109.60");
}

TEST_F(OrderCoFixture, EmptiedCellStoresNothingAndTheOldValueComesBack) {
    link.doc.setWord(1, pointWord(10, 3, point::Z), 480);
    dlg.show();
    clickCell(3, 3);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "3.00");
    QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Delete);
    EXPECT_EQ(editor()->text(), "");
    pressEnter();
    EXPECT_EQ(cell(3, 3), "3.00");
    EXPECT_EQ(link.doc.word(1, pointWord(10, 3, point::Z)), 480);
    // Unlike "1x", an empty text raises no error; it is simply not stored.
    EXPECT_TRUE(link.errors.isEmpty());
    dlg.hide();
    dlg.show();
    EXPECT_EQ(cell(3, 3), "3.00");
}

TEST_F(OrderCoFixture, OpeningAndClosingAnEditorWithoutTypingStoresNothing) {
    link.doc.setWord(1, pointWord(10, 1, point::Y), 1);  // shows as 0.01, which reads back as 2
    dlg.show();
    clickCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    // 1 / 160 = 0.00625 shows as 0.01, and 0.01 x 160 = 1.6 rounds to 2. Storing the untouched
    // text on Enter would therefore change the word.
    pressEnter();
    EXPECT_EQ(link.doc.word(1, pointWord(10, 1, point::Y)), 1);
}

TEST_F(OrderCoFixture, EscapePutsBackTheOldTextAndTheOldValue) {
    link.doc.setWord(1, pointWord(10, 5, point::X), 1);
    dlg.show();
    typeIntoCell(5, 1, "-7");
    // The keys have already changed the document while the editor is open, so Escape has to write
    // the old word back as well as close the editor.
    EXPECT_EQ(link.doc.word(1, pointWord(10, 5, point::X)), -1120);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cell(5, 1), "0.01");
    // Exactly 1 and not 2: the old word itself comes back, not a number read from the text "0.01".
    EXPECT_EQ(link.doc.word(1, pointWord(10, 5, point::X)), 1);

    // A committed edit is not undone by a later Escape elsewhere.
    typeIntoCell(5, 2, "3");
    pressEnter();
    clickCell(5, 3);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(editor(), Qt::Key_Escape);
    // 3 x 160 = 480, from the edit closed with Enter; the Escape in the next column concerns its
    // own cell only.
    EXPECT_EQ(link.doc.word(1, pointWord(10, 5, point::Y)), 480);
}

TEST_F(OrderCoFixture, UseBoxesShowAndStoreTheEnabledWord) {
    link.doc.setWord(1, pointWord(10, 3, point::Enabled), 1);
    link.doc.setWord(1, pointWord(10, 5, point::Enabled), 5);
    dlg.show();
    EXPECT_TRUE(useBox(3)->isChecked());
    // 5 is not zero, yet the box shows unchecked; the click further down then stores 1 over it.
    EXPECT_FALSE(useBox(5)->isChecked());
    EXPECT_EQ(link.doc.word(1, pointWord(10, 5, point::Enabled)), 5) << "an unchanged box stores nothing";

    QTest::mouseClick(useBox(3), Qt::LeftButton);
    EXPECT_EQ(link.doc.word(1, pointWord(10, 3, point::Enabled)), 0);
    QTest::mouseClick(useBox(5), Qt::LeftButton);
    EXPECT_EQ(link.doc.word(1, pointWord(10, 5, point::Enabled)), 1);
    EXPECT_GT(link.changes, 0);
}

TEST_F(OrderCoFixture, BoxUncheckedByALoadStoresZero) {
    link.doc.setWord(1, pointWord(10, 2, point::Enabled), 1);
    link.doc.setWord(1, pointWord(11, 2, point::Enabled), 7);
    link.doc.setWord(1, pointWord(11, 4, point::Enabled), 7);
    dlg.show();
    // Box 2 has to start checked, or loading slot 11 would not change its state and the 7 there
    // would stay.
    ASSERT_TRUE(useBox(2)->isChecked());
    link.select.setOrderSlot(11);
    EXPECT_FALSE(useBox(2)->isChecked());
    // A box that changes state on a load stores its new state, as a click does;
    // a box that stays unchecked leaves the word as it was.
    EXPECT_EQ(link.doc.word(1, pointWord(11, 2, point::Enabled)), 0);
    EXPECT_EQ(link.doc.word(1, pointWord(11, 4, point::Enabled)), 7);
    // The zero goes to the slot being loaded; the slot left behind keeps its word.
    EXPECT_EQ(link.doc.word(1, pointWord(10, 2, point::Enabled)), 1);
}

TEST_F(OrderCoFixture, ReloadsWhenTheSelectionChangesAndWritesWhatItShows) {
    link.doc.setWord(1, pointWord(1, 1, point::X), 160);
    link.doc.setWord(2, pointWord(5, 6, point::Y), 320);
    link.doc.setWord(2, pointWord(5, 6, point::Enabled), 1);
    dlg.show();
    // Slot 10 is still the one shown, so the 160 put into slot 1 does not appear yet.
    EXPECT_EQ(cell(1, 1), "0.00");

    link.select.setOrderSlot(1);
    EXPECT_EQ(dlg.shownOrderSlot(), 1);
    EXPECT_EQ(cell(1, 1), "1.00");
    typeIntoCell(1, 3, "4");
    pressEnter();
    // 4 x 160 = 640 has to land in slot 1, now shown, and not in slot 10, which was shown first.
    EXPECT_EQ(link.doc.word(1, pointWord(1, 1, point::Z)), 640);
    EXPECT_EQ(link.doc.word(1, pointWord(10, 1, point::Z)), 0);

    link.select.setFg(2);
    link.select.setOrderSlot(5);
    EXPECT_EQ(cell(6, 2), "2.00");
    EXPECT_TRUE(useBox(6)->isChecked());
    QTest::mouseClick(useBox(6), Qt::LeftButton);
    EXPECT_EQ(link.doc.word(2, pointWord(5, 6, point::Enabled)), 0);
    // The same slot and point in group 1 must stay untouched: the click belongs to group 2,
    // selected just before.
    EXPECT_EQ(link.doc.word(1, pointWord(5, 6, point::Enabled)), 0);
}

TEST_F(OrderCoFixture, AnEditorOpenDuringAReloadIsDroppedWithoutWriting) {
    dlg.show();
    typeIntoCell(2, 2, "5");
    // Each key stores at once, so 5 x 160 = 800 is in slot 10 before the reload, and dropping the
    // editor loses nothing.
    EXPECT_EQ(link.doc.word(1, pointWord(10, 2, point::Y)), 800);
    link.select.setOrderSlot(3);
    EXPECT_EQ(editor(), nullptr);
    clickCell(7, 1);  // would commit a still-open editor
    EXPECT_EQ(cell(2, 2), "0.00");
    // A late commit would have put the 5 into slot 3, which the grid stands for by now.
    EXPECT_EQ(link.doc.word(1, pointWord(3, 2, point::Y)), 0);
}

// Qt's warnings while f runs.
QStringList warningsDuring(const std::function<void()>& f) {
    // Qt takes a plain function as its handler, so the lambda cannot capture, and a static pointer
    // leads it to the list. Calls must not nest: the inner one would clear the pointer the outer
    // one still needs.
    static QStringList* seen = nullptr;
    QStringList warnings;
    seen = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type != QtDebugMsg && type != QtInfoMsg) seen->append(m);
        });
    f();
    // The previous handler goes back before the pointer is cleared, because the one installed here
    // writes through it.
    qInstallMessageHandler(previous);
    seen = nullptr;
    return warnings;
}

// A committed editor lingers until the event loop deletes it; a reload in
// between must not try to close it a second time.
TEST_F(OrderCoFixture, AReloadRightAfterAnEditIsCommittedClosesNothingTwice) {
    dlg.show();
    typeIntoCell(2, 2, "5");
    pressEnter();
    EXPECT_EQ(link.doc.word(1, pointWord(10, 2, point::Y)), 800);
    const QStringList warnings = warningsDuring([&] { link.select.setOrderSlot(3); });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_EQ(dlg.shownOrderSlot(), 3);
    EXPECT_EQ(link.doc.word(1, pointWord(10, 2, point::Y)), 800);
}

TEST_F(OrderCoFixture, WithoutAFlightGroupNothingIsShownOrWritten) {
    // 0 selects no flight group.
    link.select.setFg(0);
    const auto before = link.doc.serialize();
    dlg.show();
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_FALSE(useBox(1)->isEnabled());
    EXPECT_TRUE(dlg.findChild<QLabel*>("lblnofg")->isVisible());
    // A digit would normally open an editor and store; with the grid disabled the whole serialized
    // file has to stay the same.
    QTest::keyClick(grid, Qt::Key_5);
    EXPECT_EQ(link.doc.serialize(), before);

    link.select.setFg(1);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_FALSE(dlg.findChild<QLabel*>("lblnofg")->isVisible());
    EXPECT_EQ(cell(1, 1), "0.00");
}

TEST_F(OrderCoFixture, CloseHidesAndUsesTheLocaleDecimalSeparator) {
    // The default changes after the fixture has built the dialog, so the dialog must go by the
    // locale in force when it shows and reads numbers: 240 / 160 shows as 1,50, and -2,5 x 160
    // gives -400.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    link.doc.setWord(1, pointWord(10, 1, point::X), 240);
    dlg.show();
    EXPECT_EQ(cell(1, 1), "1,50");
    typeIntoCell(1, 1, "-2,5");
    pressEnter();
    // The default locale belongs to the whole process; left at German, it would make other tests
    // that expect a decimal point fail.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(link.doc.word(1, pointWord(10, 1, point::X)), -400);
    EXPECT_TRUE(link.errors.isEmpty());

    QTest::mouseClick(dlg.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isHidden());
}

}  // namespace
