#include <QAction>
// The drop-down lists of the pages: how they are sized, how their rows are
// kept, and that lists refilled from shared rows always show what the
// document and the vocabularies say.
#include <QAbstractItemView>
#include <QStringListModel>

#include "common/controlrules.h"
#include "session/qtext.h"
#include "common/widgets.h"
#include "map/mapwindow.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

namespace rules = ui::rules;

QStringList rowsOf(QComboBox* box) {
    QStringList rows;
    for (int i = 0; i < box->count(); ++i) rows << box->itemText(i);
    return rows;
}

QStringList vocabRows(int targetClass, const MissionDocument& doc) {
    if (targetClass == vocab::kClassFlightGroup) {
        QStringList rows;
        for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) rows << rosterRow(doc, fg);
        return rows;
    }
    return ui::fromRows(vocab::targetIndexRows(targetClass, doc.displayNames()));
}

class ListsTest : public MainWindowTest {
protected:
    void openMissionOf(int flightGroups) {
        MissionShape shape;
        shape.flightGroups = flightGroups;
        shape.messages = 0;
        shape.seed = 5;
        openMission(makeMissionBytes(shape));
    }
};

TEST_F(ListsTest, PageListsAreSizedAsTheMinimumContentsLengthPolicySizesThem) {
    openMissionOf(3);
    selectFg(1);
    const QList<ui::ChoiceBox*> boxes = window->findChildren<ui::ChoiceBox*>();
    ASSERT_GT(boxes.size(), 40);
    for (ui::ChoiceBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        QComboBox reference;
        reference.setFont(box->font());
        reference.setMinimumContentsLength(box->minimumContentsLength());
        reference.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        reference.addItems(rowsOf(box));
        EXPECT_EQ(box->sizeHint(), reference.sizeHint());
        EXPECT_EQ(box->minimumSizeHint(), reference.minimumSizeHint());
    }
    // Rows do not widen a list, however long they are.
    QComboBox* index = combo("ComboFGArrI1");
    const QSize before = index->sizeHint();
    rules::setRows(index, {QString(200, QLatin1Char('W'))});
    EXPECT_EQ(index->sizeHint(), before);
}

// The lists outside the pages that are as wide as a number of characters:
// sized as Qt's policy sizes them, in every case that policy distinguishes,
// and with no popup built until one is needed.
TEST_F(ListsTest, ListsSizedByCharactersMatchThePolicyAndBuildNoPopupEarly) {
    auto expectSizedAsPolicy = [](QComboBox* box) {
        QComboBox reference;
        reference.setFont(box->font());
        reference.setIconSize(box->iconSize());
        reference.setPlaceholderText(box->placeholderText());
        reference.setMinimumContentsLength(box->minimumContentsLength());
        reference.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        reference.addItems(rowsOf(box));
        EXPECT_EQ(box->sizeHint(), reference.sizeHint());
        EXPECT_EQ(box->minimumSizeHint(), reference.minimumSizeHint());
    };
    QList<QComboBox*> outside;
    outside << window->mapWindow()->findChild<QComboBox*>("MapRegion");
    for (QComboBox* box : window->findChildren<QComboBox*>())
        if (box->objectName() == "ComboBox1" || box->objectName() == "ComboBox2") outside << box;
    ASSERT_EQ(outside.size(), 3);
    for (QComboBox* box : outside) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->findChild<QAbstractItemView*>(), nullptr) << "popup built before it was needed";
        expectSizedAsPolicy(box);
    }

    struct Case {
        int chars;
        int pointSize;  // 0: the application's font
        QSize icon;     // empty: the style's icon size
        const char* placeholder;
        QStringList rows;
    };
    const Case cases[] = {
        {0, 0, {}, "", {}},
        {0, 0, {}, "", {"A row far longer than no characters at all"}},
        {1, 0, {}, "", {"ab"}},
        {10, 0, {}, "", {"Region 1", QString(60, QLatin1Char('W'))}},
        {10, 22, {}, "", {"Region 1"}},
        {12, 0, {40, 40}, "", {}},
        {3, 0, {}, "A placeholder much wider than three", {}},
        {40, 0, {}, "short", {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chars << " chars, " << c.pointSize << " pt, placeholder \"" << c.placeholder
                                        << "\"");
        ui::ContentsLengthBox box;
        if (c.pointSize > 0) {
            QFont f = box.font();
            f.setPointSize(c.pointSize);
            box.setFont(f);
        }
        if (!c.icon.isEmpty()) box.setIconSize(c.icon);
        box.setPlaceholderText(QString::fromLatin1(c.placeholder));
        box.setMinimumContentsLength(c.chars);
        box.addItems(c.rows);
        expectSizedAsPolicy(&box);
        // (A new font or icon size makes Qt build the popup whatever the sizing.)
        if (c.pointSize == 0 && c.icon.isEmpty()) EXPECT_EQ(box.findChild<QAbstractItemView*>(), nullptr);
    }
}

TEST_F(ListsTest, SharedRowListsFollowTheFillRules) {
    ui::ChoiceBox box(ui::RowStore::SharedList);
    ASSERT_NE(qobject_cast<QStringListModel*>(box.model()), nullptr);
    box.show();
    std::vector<int> picks;
    rules::onPick(&box, [&](int row) { picks.push_back(row); });
    const QStringList rows = {"a", "b", "c"};
    rules::setRows(&box, rows);
    EXPECT_EQ(rowsOf(&box), rows);
    EXPECT_EQ(box.currentIndex(), -1) << "filling selects nothing";
    rules::showRow(&box, 2);
    // The same rows again keep the list but still drop the selection.
    rules::setRows(&box, QStringList{"a", "b", "c"});
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(rowsOf(&box), rows);
    rules::setRows(&box, {"x", "y"});
    EXPECT_EQ(rowsOf(&box), (QStringList{"x", "y"}));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_TRUE(picks.empty()) << "code ran the handler";
    pickRow(&box, 1);
    EXPECT_EQ(picks, (std::vector<int>{1}));
    EXPECT_EQ(box.currentText(), "y");
}

// The roster's rows are converted once and shared; a change of any display
// name must reach every list that shows the roster at its next fill.
TEST_F(ListsTest, RosterListsShowTheNamesOfTheirFill) {
    openMissionOf(4);
    for (int fg = 1; fg <= 4; ++fg)
        doc.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(vocab::kClassFlightGroup));
    auto expectRoster = [&] {
        for (const char* name : {"ComboFGArrI1", "ComboArrMship1", "ComboFGDepMShip"})
            EXPECT_EQ(rowsOf(combo(name)), vocabRows(vocab::kClassFlightGroup, doc)) << name;
    };
    selectFg(1);
    expectRoster();

    selectFg(2);
    retype(edit("EditFGName"), QStringLiteral("Renamed"));
    pickRow(combo("ComboShipType"), 7);
    selectFg(1);
    expectRoster();
    EXPECT_TRUE(rowsOf(combo("ComboFGArrI1")).at(1).endsWith(QStringLiteral(" Renamed")));

    // Adding a flight group lengthens the lists at the next selection.
    QTest::mouseClick(ctl<QToolButton>("SpeedButton6"), Qt::LeftButton);
    ASSERT_EQ(doc.flightGroupCount(), 5);
    doc.setByte(5, trigger::TargetClass + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(vocab::kClassFlightGroup));
    selectFg(5);
    expectRoster();
    EXPECT_EQ(combo("ComboArrMship1")->count(), 5);

    // The lists follow at once: a rename of the group shown, a group taken
    // out before others (their numbers change), and its undo.
    retype(edit("EditFGName"), QStringLiteral("Fifth"));
    EXPECT_TRUE(rowsOf(combo("ComboArrMship1")).at(4).endsWith(QStringLiteral(" Fifth")));
    expectRoster();
    script->deleteAnswer = true;
    selectFg(2);
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(doc.flightGroupCount(), 4);
    selectFg(4);
    expectRoster();
    EXPECT_TRUE(rowsOf(combo("ComboArrMship1")).at(3).startsWith(QStringLiteral("4: ")));
    ctl<QAction>("Undo")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(doc.flightGroupCount(), 5);
    selectFg(5);
    expectRoster();
}

TEST_F(ListsTest, EveryTargetClassFillsItsIndexListWithTheVocabularyRows) {
    openMissionOf(6);
    selectFg(3);
    QComboBox* triggerClass = combo("ComboFGArrC1");
    for (int c = 0; c < triggerClass->count(); ++c) {
        pickRow(triggerClass, c);
        EXPECT_EQ(rowsOf(combo("ComboFGArrI1")), vocabRows(c, doc)) << "trigger class " << c;
    }
    QComboBox* orderClass = combo("ComboFGOrderTC2");  // the wide list: one row more
    for (int c = 0; c < orderClass->count(); ++c) {
        pickRow(orderClass, c);
        EXPECT_EQ(rowsOf(combo("ComboFGOrderTI2")), vocabRows(c, doc)) << "order class " << c;
    }
    // A stored class beyond the list shows no class, and the index list of "no class".
    doc.setByte(2, trigger::TargetClass + fgrec::ArrivalTrigger1, 200);
    selectFg(2);
    EXPECT_EQ(triggerClass->currentIndex(), -1);
    EXPECT_EQ(rowsOf(combo("ComboFGArrI1")), vocabRows(-1, doc));
}

}  // namespace
}  // namespace vessik::testkit
