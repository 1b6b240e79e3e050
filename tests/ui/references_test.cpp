// The References window: every place that names the group on the pages, the
// same lines the delete question lists; Return or a double-click goes to the
// place as the Issues list does, and the list follows edits made there.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

#include "docks/referenceswindow.h"
#include "fields.h"
#include "layout.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

class ReferencesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(linkedGroups().serialize(), "six.tie");
        QApplication::processEvents();
    }
    ui::ReferencesWindow* refs() { return window->findChild<ui::ReferencesWindow*>(QStringLiteral("ReferencesWindow")); }
    QListWidget* view() { return ctl<QListWidget>("ReferencesView"); }
    QAction* viewItem() { return ctl<QAction>("References"); }
    void showReferences() {
        // The View item is checked while the window is shown; choosing it then would hide it.
        if (!viewItem()->isChecked()) viewItem()->trigger();
        QApplication::processEvents();
        ASSERT_NE(refs(), nullptr);
        ASSERT_TRUE(refs()->isVisible());
    }
    QStringList lines() {
        QApplication::processEvents();
        QStringList rows;
        for (int r = 0; r < view()->count(); ++r) rows.append(view()->item(r)->text());
        return rows;
    }
    QString heading() {
        QApplication::processEvents();
        return ctl<QLabel>("ReferencesHeading")->text();
    }
    QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    }
    // The control the field table names for a byte of the record.
    static QString controlOf(std::size_t offset) {
        return QString::fromStdString(fields::fieldAt(Block::FlightGroup, offset)->control());
    }
};

// What names each group of the fixture (B arrives from D, D's departure
// trigger waits for B, E's first order targets F, F arrives from A).
const std::vector<QStringList>& namedBy() {
    static const std::vector<QStringList> lines = {
        {"FG 6 F > Arrival > Mothership"},
        {"FG 4 D > Departure > Trigger 1 > Target"},
        {},
        {"FG 2 B > Arrival > Mothership"},
        {},
        {"FG 5 E > Orders > Region 1, Order 1 > Target 1"},
    };
    return lines;
}

TEST_F(ReferencesTest, ListsWhatNamesTheGroupOnThePagesAsTheDeleteQuestionDoes) {
    EXPECT_EQ(refs(), nullptr);  // made when first shown
    showReferences();
    EXPECT_TRUE(viewItem()->isChecked());
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(heading(), "Select a flight group to see every place that names it.");

    script->deleteAnswer = false;
    for (int fg = 1; fg <= 6; ++fg) {
        SCOPED_TRACE(fg);
        selectFg(fg);
        const QStringList& expected = namedBy()[static_cast<std::size_t>(fg - 1)];
        EXPECT_EQ(lines(), expected);
        // The delete question lists the same lines; with none it is not asked.
        const int asked = script->deleteQuestions;
        fgList()->setFocus();
        QTest::keyClick(fgList(), Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_EQ(script->deleteQuestions, asked + (expected.isEmpty() ? 0 : 1));
        if (expected.isEmpty()) {  // asked nothing: deleted; put back
            ctl<QAction>("Undo")->trigger();
            selectFg(fg);
        } else {
            EXPECT_EQ(script->deleteReferences, lines());
        }
        EXPECT_EQ(doc.flightGroupCount(), 6);
    }
    EXPECT_EQ(heading(), "FG 6 F is named in 1 place:");
    selectFg(3);
    EXPECT_EQ(heading(), "Nothing names FG 3 C.");

    // Hidden, it follows nothing; shown again, it lists what holds now.
    viewItem()->trigger();
    EXPECT_FALSE(refs()->isVisible());
    EXPECT_FALSE(viewItem()->isChecked());
    selectFg(1);
    window->edits().edit(nullptr, [](MissionDocument& m) { m.setFgName(6, "Foxtrot"); });
    showReferences();
    EXPECT_EQ(lines(), QStringList{"FG 6 Foxtrot > Arrival > Mothership"});
    // Its close button unchecks the View item.
    refs()->close();
    EXPECT_FALSE(viewItem()->isChecked());
}

TEST_F(ReferencesTest, ReturnAndDoubleClickGoWhereTheIssuesListWould) {
    showReferences();
    struct Case {
        int fg;
        bool doubleClick;
        int landsOn;  // the group that holds the reference
        int tab;
        std::size_t offset;  // the field of the reference
    };
    const Case cases[] = {
        {4, false, 2, 4, fgrec::ArrivalMothership.offset},
        {2, true, 4, 5, fgrec::DepartureTrigger1 + trigger::TargetIndex.offset},
        {6, false, 5, 3, fgrec::orderBase(1) + order::Target1Index.offset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fg);
        window->showPage(0);
        selectFg(c.fg);
        ASSERT_EQ(lines().size(), 1);
        const QRect row = view()->visualItemRect(view()->item(0));
        if (c.doubleClick) {
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            view()->setFocus();
            view()->setCurrentRow(0);
            QTest::keyClick(view(), Qt::Key_Return);
        }
        QApplication::processEvents();
        EXPECT_EQ(window->currentFg(), c.landsOn);
        EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), c.tab);
        EXPECT_EQ(focused(), controlOf(c.offset));
        // The list stays on its group, so the next place is one key away.
        EXPECT_EQ(lines(), namedBy()[static_cast<std::size_t>(c.fg - 1)]);
    }
    // A group chosen in the list is followed again.
    selectFg(1);
    EXPECT_EQ(lines(), namedBy()[0]);
}

TEST_F(ReferencesTest, EditsAtAListedPlaceShowAtOnce) {
    showReferences();
    selectFg(4);  // D, the mothership of B
    ASSERT_EQ(lines(), namedBy()[3]);
    view()->setFocus();
    view()->setCurrentRow(0);
    QTest::keyClick(view(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(window->currentFg(), 2);
    auto* mothership = qobject_cast<QComboBox*>(QApplication::focusWidget());  // where Return went
    ASSERT_NE(mothership, nullptr);
    ASSERT_EQ(mothership->objectName(), controlOf(fgrec::ArrivalMothership.offset));

    pickRow(mothership, 2);  // C instead
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(heading(), "Nothing names FG 4 D.");
    pickRow(mothership, 3);  // D again: a reference added
    EXPECT_EQ(lines(), namedBy()[3]);
    // A rename of the group that holds it shows in its line.
    window->showPage(0);
    retype(edit("EditFGName"), QStringLiteral("Bee"));
    EXPECT_EQ(lines(), QStringList{"FG 2 Bee > Arrival > Mothership"});
    // Moving the group on the pages is choosing it anew: the list follows
    // it to its new number.
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);  // B to the top
    QApplication::processEvents();
    EXPECT_EQ(heading(), "FG 1 Bee is named in 1 place:");
    EXPECT_EQ(lines(), namedBy()[1]);
}

}  // namespace
}  // namespace vessik::testkit
