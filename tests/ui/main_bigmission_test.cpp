// Working in a long mission: the filter box, typing names in the list, the
// list's own keys, the numbered roster lists, and the window's fit on a small
// screen; with the keyboard habits of the main window.
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTabBar>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>

#include "layout.h"
#include "session/qtext.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

struct Group {
    int craft;
    const char* name;
};

class BigMissionTest : public MainWindowTest {
protected:
    // Opens a mission whose flight groups have these crafts and names.
    void openGroups(const std::vector<Group>& groups) {
        MissionShape shape;
        shape.flightGroups = static_cast<int>(groups.size());
        shape.messages = 0;
        MissionDocument made;
        ASSERT_TRUE(MissionDocument::parse(makeMissionBytes(shape), made).ok());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const int fg = static_cast<int>(i) + 1;
            made.setByte(fg, fgrec::CraftType, static_cast<std::uint8_t>(groups[i].craft));
            made.setFgName(fg, groups[i].name);
        }
        openMission(made.serialize());
        ASSERT_EQ(fgList()->count(), static_cast<int>(groups.size()));
    }
    QLineEdit* filter() { return edit("FilterFG"); }
    std::vector<int> shownGroups() {
        std::vector<int> shown;
        for (int r = 0; r < fgList()->count(); ++r)
            if (!fgList()->isRowHidden(r)) shown.push_back(r + 1);
        return shown;
    }
    static QString craft(int type) { return QString::fromStdString(vocab::craftName(type)); }
};

const std::vector<Group> kFleet = {{1, "Red"},   {2, "Gold"},   {1, "Blue"}, {3, "Red"},
                                   {2, "Green"}, {1, "Redwing"}, {4, "Nav"},  {1, "Gray"},
                                   {2, "Ruby"},  {1, "Ten"},     {2, "Tally"}};

TEST_F(BigMissionTest, FilterShowsTheGroupsMatchingNumberCraftAndName) {
    openGroups(kFleet);
    QStringList texts;
    for (int r = 0; r < fgList()->count(); ++r) texts << fgList()->rowText(r);
    const QString craft2 = craft(2);
    const struct {
        QString typed;
        std::vector<int> shown;
    } cases[] = {
        {"red", {1, 4, 6}},
        {"RED", {1, 4, 6}},
        {"10", {10}},  // the group's number
        {"red " + craft(1).left(3), {1, 6}},  // every word must match
        {craft2, {2, 5, 9, 11}},
        {"nothing like it", {}},
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        filter()->setFocus();
        QTest::keyClick(filter(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(filter(), Qt::Key_Backspace);
        typeKeys(filter(), c.typed);
        EXPECT_EQ(shownGroups(), c.shown);
    }
    QStringList after;
    for (int r = 0; r < fgList()->count(); ++r) after << fgList()->rowText(r);
    EXPECT_EQ(after, texts) << "the list keeps its own texts";
}

TEST_F(BigMissionTest, KeyboardSkipsFilteredRowsAndTheShownGroupStaysListed) {
    openGroups(kFleet);
    selectFg(2);
    retype(filter(), "red");
    EXPECT_EQ(shownGroups(), (std::vector<int>{1, 2, 4, 6})) << "the group on the pages stays in the list";
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_Down);
    EXPECT_EQ(window->currentFg(), 4);
    EXPECT_EQ(edit("EditFGName")->text(), "Red");
    QTest::keyClick(fgList(), Qt::Key_Down);
    EXPECT_EQ(window->currentFg(), 6);
    // Renamed so it no longer matches: the group stays, the others follow the filter.
    retype(edit("EditFGName"), "Blue2");
    EXPECT_FALSE(fgList()->isRowHidden(5));
    EXPECT_EQ(fgList()->rowText(5), ui::fromBytes(doc.listText(6)));
    // A group added while filtering is shown, selected and on the pages.
    click(ctl<QToolButton>("SpeedButton6"));
    EXPECT_EQ(window->currentFg(), 12);
    EXPECT_FALSE(fgList()->isRowHidden(11));
    EXPECT_TRUE(fgList()->isRowHidden(1)) << "the filter is applied again";
}

TEST_F(BigMissionTest, TypingInTheListJumpsByName) {
    openGroups(kFleet);
    selectFg(1);
    fgList()->setFocus();
    // Whether keys count as one word depends on the time between them. The
    // interval is set for each key instead of racing the clock: an hour for a
    // key that continues a word, nothing for the first key after a pause.
    const int interval = QApplication::keyboardInputInterval();
    struct Restore {
        int interval;
        ~Restore() { QApplication::setKeyboardInputInterval(interval); }
    } restore{interval};
    auto type = [&](const char* keys, bool afterPause) {
        for (const char* k = keys; *k; ++k) {
            const bool newWord = afterPause && k == keys;
            QApplication::setKeyboardInputInterval(newWord ? 0 : 3600000);
            if (newWord) QTest::qWait(5);  // any time at all is longer than no interval
            QTest::keyClick(fgList(), *k);
        }
    };
    const struct {
        const char* keys;
        bool afterPause;
        int expected;
    } steps[] = {
        {"g", true, 2},    // Gold: by name, not by the "(count)" at the row's start
        {"r", false, 5},   // "gr" typed quickly: Green
        {"t", true, 10},   // a pause starts a new word: Ten
        {"t", true, 11},   // the same letter again: the next name with it, Tally
        {"re", true, 1},   // wraps to the first "Re": Red
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys);
        type(s.keys, s.afterPause);
        EXPECT_EQ(window->currentFg(), s.expected);
        EXPECT_EQ(fgList()->currentRow(), s.expected - 1);
        EXPECT_EQ(edit("EditFGName")->text(), QString::fromLatin1(kFleet[s.expected - 1].name));
    }
    // Hidden rows are passed over.
    retype(filter(), "gold");
    fgList()->setFocus();
    type("r", true);
    EXPECT_EQ(window->currentFg(), 1) << "no visible name starts with r but the current one";
}

TEST_F(BigMissionTest, InsertAndDeleteOnTheListAddAndDelete) {
    openGroups({{1, "One"}, {2, "Two"}});
    selectFg(1);
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_Insert);
    ASSERT_EQ(doc.flightGroupCount(), 3);
    EXPECT_EQ(window->currentFg(), 2) << "the new group is selected, after the one that was";
    EXPECT_EQ(fgList()->currentRow(), 1);
    EXPECT_EQ(edit("EditFGName")->text(), ui::fromBytes(doc.text(2, fgrec::Name)));
    EXPECT_EQ(doc.text(3, fgrec::Name), "Two");
    EXPECT_TRUE(ctl<QWidget>("PanelFGGeneral")->isEnabled());
    const std::string added = doc.text(2, fgrec::Name);
    selectFg(3);
    QTest::keyClick(fgList(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(doc.flightGroupCount(), 2);
    EXPECT_EQ(doc.text(1, fgrec::Name), "One");
    EXPECT_EQ(doc.text(2, fgrec::Name), added);
    EXPECT_EQ(window->currentFg(), 2) << "the last group, now in the deleted one's place";
    // Delete typed in a text box deletes text, not the group.
    selectFg(1);
    edit("EditFGName")->setFocus();
    QTest::keyClick(edit("EditFGName"), Qt::Key_Home);
    QTest::keyClick(edit("EditFGName"), Qt::Key_Delete);
    EXPECT_EQ(doc.flightGroupCount(), 2);
    EXPECT_EQ(doc.text(1, fgrec::Name), "ne");
}

TEST_F(BigMissionTest, AddedGroupIsScrolledIntoView) {
    std::vector<Group> many(120, Group{1, "Wing"});
    openGroups(many);
    selectFg(1);
    click(ctl<QToolButton>("SpeedButton6"));
    ASSERT_EQ(window->currentFg(), 121);
    ui::FlightGroupList* list = fgList();
    EXPECT_TRUE(list->viewport()->rect().contains(list->rowRect(120)));
}

TEST_F(BigMissionTest, RosterListsNumberTheirRowsAndStoreTheGroupsIndex) {
    openGroups({{1, "Red"}, {2, "Gold"}, {1, "Red"}});
    selectFg(2);
    const QStringList expected = {"1: " + craft(1) + " Red", "2: " + craft(2) + " Gold", "3: " + craft(1) + " Red"};
    for (const char* name : {"ComboArrMship1", "ComboFGDepMShip"}) {
        QComboBox* box = combo(name);
        QStringList rows;
        for (int r = 0; r < box->count(); ++r) rows << box->itemText(r);
        EXPECT_EQ(rows, expected) << name;
    }
    // The flight-group class of a trigger lists the same rows; picking the
    // third stores index 2, as before the numbers.
    auto* targetClass = combo("ComboFGArrC1");
    pickRow(targetClass, vocab::kClassFlightGroup);
    auto* index = combo("ComboFGArrI1");
    ASSERT_EQ(index->count(), 3);
    EXPECT_EQ(index->itemText(2), expected[2]);
    pickRow(index, 2);
    EXPECT_EQ(byteOf(2, trigger::TargetIndex + fgrec::ArrivalTrigger1), 2);
    pickRow(combo("ComboArrMship1"), 2);
    EXPECT_EQ(byteOf(2, fgrec::ArrivalMothership), 2);
    // A rename shows in the numbered rows once they are filled again.
    retype(edit("EditFGName"), "Blue");
    selectFg(1);
    EXPECT_EQ(combo("ComboArrMship1")->itemText(1), "2: " + craft(2) + " Blue");
}

TEST_F(BigMissionTest, PagesSayToSelectAGroupUntilOneIsSelected) {
    openGroups({{1, "One"}, {2, "Two"}});
    auto* tabs = ctl<QTabWidget>("TCFG");
    auto notice = [&] { return qobject_cast<QStackedWidget*>(tabs->currentWidget())->currentWidget(); };
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        auto* label = qobject_cast<QLabel*>(notice());
        ASSERT_NE(label, nullptr) << "tab " << t;
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), "Select a flight group in the list");
    }
    selectFg(2);
    EXPECT_TRUE(ctl<QWidget>("PanelFGWps")->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(notice()), nullptr);
    selectFg(2);
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(fgList(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(doc.flightGroupCount(), 0);
    ASSERT_NE(qobject_cast<QLabel*>(notice()), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(notice())->text(), "Select a flight group in the list");
    EXPECT_FALSE(ctl<QWidget>("PanelFGWps")->isVisible());
}

TEST_F(BigMissionTest, WindowFitsASmallScreenAndTheListWidens) {
    // 1366x768 at 125 %: 1092x614 device-independent pixels, less a frame
    // and title bar.
    const QSize room(1092 - 16, 614 - 40);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(least.width(), room.width());
    EXPECT_LE(least.height(), room.height());
    window->resize(room);
    QApplication::processEvents();
    EXPECT_LE(window->width(), room.width());
    EXPECT_LE(window->height(), room.height());

    auto* splitter = ctl<QSplitter>("FgSplitter");
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_TRUE(splitter->widget(0)->isAncestorOf(fgList()));
    const int before = fgList()->width();
    splitter->setSizes({before + 150, splitter->sizes().at(1) - 150});
    QApplication::processEvents();
    EXPECT_GT(fgList()->width(), before + 100);

    // A wide window does not stretch the name box across it.
    window->resize(1800, 900);
    openGroups({{1, "One"}});
    selectFg(1);
    QApplication::processEvents();
    for (const char* name : {"EditFGName", "EditFGPcargo"})
        EXPECT_LE(edit(name)->width(), edit(name)->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 22) << name;
    // The label stays next to its box.
    QWidget* cargo = edit("EditFGPcargo");
    for (QLabel* label : ctl<QWidget>("PanelFGGeneral")->findChildren<QLabel*>())
        if (label->buddy() == cargo) EXPECT_LT(cargo->x() - (label->x() + label->width()), 40);
}

TEST_F(BigMissionTest, FocusStartsInTheListAndSaveAsHasCtrlShiftS) {
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fgList()));
    const std::string path = dir.file("as.tie");
    script->saveAnswers.push_back(QString::fromStdString(path));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(BigMissionTest, MenusAndBoxLabelsHaveTheirOwnAltLetters) {
    QStringList menus;
    for (QAction* a : window->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Help"}));
    // Per page: every label naming a box has it as buddy and a letter used
    // nowhere else that is active at the same time.
    const std::set<QChar> menuLetters = {'F', 'E', 'V', 'H', 'R'};
    int labelled = 0;
    for (const char* page : {"PanelFGGeneral", "PanelFGSel", "PanelFGGoals", "PanelFGOrders", "PanelFGArrDep",
                             "PanelFGDep", "PanelFGWps"}) {
        std::map<QChar, QString> letters;
        for (QLabel* label : ctl<QWidget>(page)->findChildren<QLabel*>()) {
            if (!label->buddy()) continue;
            const qsizetype amp = label->text().indexOf('&');
            if (amp < 0) continue;
            ++labelled;
            const QChar letter = label->text().at(amp + 1).toUpper();
            EXPECT_FALSE(menuLetters.count(letter)) << page << " " << label->text().toStdString();
            EXPECT_TRUE(letters.emplace(letter, label->text()).second)
                << page << ": " << label->text().toStdString() << " and " << letters[letter].toStdString();
        }
    }
    EXPECT_GT(labelled, 20);

    // Alt and the letter takes the keyboard to the box.
    openGroups({{1, "One"}});
    selectFg(1);
    QLabel* iff = nullptr;
    for (QLabel* label : ctl<QWidget>("PanelFGGeneral")->findChildren<QLabel*>())
        if (label->buddy() == combo("ComboFGIFF")) iff = label;
    ASSERT_NE(iff, nullptr);
    EXPECT_EQ(iff->text(), "&IFF:");
    fgList()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(combo("ComboFGIFF")));
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(filter()));
}

TEST_F(BigMissionTest, EveryPictureButtonHasATooltip) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Qt's own buttons inside its controls (tab scrolling, clear buttons) are not ours.
        QWidget* owner = b->parentWidget();
        if (b->objectName().startsWith("qt_")) continue;  // a dock's float and close buttons
        if (qobject_cast<QTabBar*>(owner) || qobject_cast<QLineEdit*>(owner) || qobject_cast<QComboBox*>(owner) ||
            qobject_cast<QMenuBar*>(owner))
            continue;
        auto* tool = qobject_cast<QToolButton*>(b);
        const bool picture = !b->icon().isNull() || (tool && tool->arrowType() != Qt::NoArrow);
        if (picture && b->text().isEmpty()) EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
}

TEST_F(BigMissionTest, OpeningAFileEndsTheNewMissionNotice) {
    EXPECT_TRUE(ctl<QLabel>("lblinfo")->isVisible());
    openGroups({{1, "One"}});
    EXPECT_FALSE(ctl<QLabel>("lblinfo")->isVisible());
}

}  // namespace
}  // namespace vessik::testkit
