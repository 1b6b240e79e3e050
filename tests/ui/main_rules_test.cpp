// The event rules every page relies on: what runs a handler and what does not.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/controlrules.h"
#include "maindriver.h"

namespace rules = vessik::ui::rules;
using vessik::testkit::click;
using vessik::testkit::clickRow;
using vessik::testkit::pickRow;
using vessik::testkit::typeIntoCell;

namespace {

// A shown window that holds the widgets under test. They need a real, visible window because the
// tests send them mouse and key events and give them focus.
struct Host {
    Host() {
        window.setLayout(new QVBoxLayout);
        window.show();
    }
    template <class W>
    W* add(W* w) {
        // addWidget makes the window the parent, so the window deletes the widget. Callers pass a
        // freshly allocated one and keep a plain pointer that is valid while the Host lives.
        window.layout()->addWidget(w);
        return w;
    }
    QWidget window;
};

TEST(ControlRules, ListsRunTheirHandlerForUserPicksOnly) {
    Host host;
    auto* box = host.add(new QComboBox);
    rules::setRows(box, {"a", "b", "c"});
    EXPECT_EQ(box->currentIndex(), -1) << "filling selects nothing";
    std::vector<int> picks;
    rules::onPick(box, [&](int row) { picks.push_back(row); });

    // Rows count from 0: of three rows, 2 is the last and 3 equals the count. A row past the end
    // clears the selection instead of keeping row 2.
    rules::showRow(box, 2);
    EXPECT_EQ(box->currentIndex(), 2);
    rules::showRow(box, 3);  // at the end of the list
    EXPECT_EQ(box->currentIndex(), -1);
    rules::setRows(box, {"x", "y"});
    EXPECT_TRUE(picks.empty()) << "code ran the handler";

    // The refill left no row selected, so the first pick changes the row and the second does not.
    // A handler tied to index changes would report {1} instead of {1, 1}.
    pickRow(box, 1);
    pickRow(box, 1);  // the row already shown counts as a pick too
    EXPECT_EQ(picks, (std::vector<int>{1, 1}));
}

TEST(ControlRules, ListBoxesRunTheirHandlerForEveryClickAndKeyboardMove) {
    Host host;
    auto* list = host.add(new QListWidget);
    rules::setRows(list, {"one", "two", "three"});
    std::vector<int> rows;
    rules::onSelect(list, [&](int row) { rows.push_back(row); });
    rules::showRow(list, 1);
    rules::showRow(list, -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(rows.empty());
    clickRow(list, 2);
    clickRow(list, 2);  // the selected row again
    list->setFocus();
    // Row 2 is current after the clicks, so Up moves to row 1 and adds the last entry.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(rows, (std::vector<int>{2, 2, 1}));
}

TEST(ControlRules, EditBoxesRunTheirHandlerOnEveryUserEditButNotForCodeText) {
    Host host;
    auto* edit = host.add(new QLineEdit);
    QStringList seen;
    rules::onEdit(edit, [&](const QString& t) { seen << t; });
    rules::showText(edit, QStringLiteral("from code"));
    EXPECT_TRUE(seen.isEmpty());
    edit->selectAll();
    // The first key replaces the selected text, so the handler sees "1", then "12", then "1" again
    // after Backspace.
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Left);  // moves the cursor, changes no text
    EXPECT_EQ(seen, (QStringList{"1", "12", "1"}));
}

TEST(ControlRules, CheckBoxesRunTheirHandlerWhenCodeChangesTheirState) {
    Host host;
    auto* box = host.add(new QCheckBox);
    std::vector<bool> clicks;
    rules::onClick(box, [&](bool on) { clicks.push_back(on); });
    // Unlike the lists and edit boxes above, a check box reports a change made by code, so code
    // that sets one must expect its handler to run.
    rules::setChecked(box, true);
    rules::setChecked(box, true);  // no change, no click
    click(box);
    EXPECT_EQ(clicks, (std::vector<bool>{true, false}));
}

TEST(ControlRules, RadioButtonsRunOnlyTheHandlerOfTheButtonThatBecomesSelected) {
    Host host;
    auto* a = host.add(new QRadioButton);
    auto* b = host.add(new QRadioButton);
    rules::pair(a, b);
    QStringList ran;
    rules::onSelected(a, [&] { ran << "a"; });
    rules::onSelected(b, [&] { ran << "b"; });

    rules::select(a);  // neither was selected
    rules::select(a);  // already selected: nothing runs
    rules::select(b);  // a is deselected by it and runs nothing
    // b is already selected, so its click adds nothing and the click on a adds the third entry.
    click(b);
    click(a);
    EXPECT_EQ(ran, (QStringList{"a", "b", "a"}));
    EXPECT_FALSE(b->isChecked());

    rules::clearPair(a, b);
    EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(ran.size(), 3) << "clearing ran a handler";
    rules::select(a);
    EXPECT_EQ(ran.last(), "a") << "after clearing, selecting runs the handler again";
}

TEST(ControlRules, GridCellsReportEveryKeyAndTheFinalTextButNotCodeWrites) {
    Host host;
    auto* grid = host.add(new QTableWidget(3, 3));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem);
    QStringList reports;
    rules::onCellEdit(grid, {[&](int c, int r, const QString& t) {
                          reports << QStringLiteral("%1,%2:%3").arg(c).arg(r).arg(t);
                      }});
    // showCell takes the column before the row, while QTableWidget::item takes the row first: cell
    // 2, 1 here is item(1, 2) below.
    rules::showCell(grid, 2, 1, QStringLiteral("9"));
    EXPECT_TRUE(reports.isEmpty());
    // The cell editor is found through the application's focus widget, which needs an active
    // window.
    QApplication::setActiveWindow(&host.window);
    typeIntoCell(grid, 2, 1, QStringLiteral("-4"));
    // The old "9" is emptied first, which gives "2,1:". Both keys then report the text so far, and
    // closing the cell reports the final text once more.
    EXPECT_EQ(reports, (QStringList{"2,1:", "2,1:-", "2,1:-4", "2,1:-4"}));
    EXPECT_EQ(grid->item(1, 2)->text(), "-4");

    // Opening a cell and closing it untouched reports nothing.
    reports.clear();
    const QPoint at = grid->visualItemRect(grid->item(1, 2)).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // On Return the item delegate queues the commit and the close, so events must run before the
    // reports are checked.
    QApplication::processEvents();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(' ').toStdString();
}

}  // namespace
