// The region name dialog and the hyper point wizard, driven with keys and
// clicks; the document's bytes are checked afterwards.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dialogs/frmhpwizard.h"
#include "dialogs/frmsecprop.h"
#include "fakelink.h"
#include "session/regionsmodel.h"

using vessik::testkit::pickRow;
#include "groupops.h"
#include "layout.h"
#include "missionfactory.h"
#include "vocab.h"

using vessik::MissionDocument;
using vessik::testkit::FakeLink;
namespace fgrec = vessik::fgrec;
namespace hdr = vessik::hdr;
namespace point = vessik::point;

namespace {

template <class T>
T* child(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(name);
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

// Key by key; characters beyond ASCII arrive as a keyboard layout would send them.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Selects the whole text of the edit and types over it.
void retype(QLineEdit* edit, const QString& text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

std::vector<std::uint8_t> headerBytes(const MissionDocument& doc) {
    const auto all = doc.serialize();
    return {all.begin(), all.begin() + vessik::block::kHeader};
}

// A document whose header bytes are all random, so bytes a rename must keep are not zero.
struct RandomMission {
    RandomMission(FakeLink& link) {
        vessik::testkit::MissionShape shape;
        shape.flightGroups = 2;
        EXPECT_TRUE(vessik::testkit::writeBytes(dir.file("m.tie"), vessik::testkit::makeMissionBytes(shape)));
        EXPECT_TRUE(link.doc.read(dir.file("m.tie")).ok());
    }
    vessik::testkit::TempDir dir;
};

// ------------------------------------------------------------ region names

struct SecpropFixture : ::testing::Test {
    FakeLink link;
    vessik::ui::Tfrmsecprop dlg{link, nullptr};
    QLineEdit* edit = child<QLineEdit>(dlg, "EditSectorName");
    QPushButton* ok = child<QPushButton>(dlg, "Button1");
    QPushButton* cancel = child<QPushButton>(dlg, "Button2");
    QLabel* hint = child<QLabel>(dlg, "lblhint");
};

TEST_F(SecpropFixture, FullWidthNameFillsTheSlotAndLeavesTheRestOfTheHeader) {
    RandomMission mission(link);
    const auto before = headerBytes(link.doc);
    link.select.setSector(1);
    dlg.show();
    EXPECT_EQ(edit->text(), QString::fromLatin1(link.doc.regionName(1)));

    const QString name36 = "Outer rim patrol zone beyond Kessa 9";
    ASSERT_EQ(name36.size(), 36);
    retype(edit, name36 + "XYZW");  // the box takes no more than 36
    EXPECT_EQ(edit->text(), name36);
    click(ok);

    EXPECT_TRUE(dlg.isHidden());
    EXPECT_EQ(link.regionRefreshes, 1);
    EXPECT_GT(link.changes, 0);
    EXPECT_EQ(link.doc.regionName(1), name36.toStdString());
    const auto after = headerBytes(link.doc);
    const std::size_t slot = hdr::regionName(1).offset;
    ASSERT_EQ(slot, 232u);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= slot && i < slot + 36)
            EXPECT_EQ(after[i], static_cast<std::uint8_t>(name36.at(static_cast<qsizetype>(i - slot)).toLatin1()));
        else
            EXPECT_EQ(after[i], before[i]) << "header byte " << i;
    }
}

TEST_F(SecpropFixture, ShortNameIsFollowedByZeroBytes) {
    link.select.setSector(1);
    dlg.show();
    EXPECT_EQ(edit->text(), "Region 2");
    retype(edit, "A");
    click(ok);
    const auto bytes = headerBytes(link.doc);
    EXPECT_EQ(bytes[232], 'A');
    for (std::size_t i = 233; i < 268; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(link.doc.regionName(1), "A");
}

TEST_F(SecpropFixture, EmptyNameIsValid) {
    link.select.setSector(3);
    dlg.show();
    retype(edit, "");
    click(ok);
    EXPECT_EQ(link.doc.regionName(3), "");
    const auto bytes = headerBytes(link.doc);
    for (std::size_t i = 496; i < 532; ++i) EXPECT_EQ(bytes[i], 0);
}

TEST_F(SecpropFixture, WithoutASelectedRegionNothingIsStoredUntilOneIsChosen) {
    link.select.setSector(-1);
    const auto before = link.doc.serialize();
    dlg.show();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(edit->text(), "");
    QTest::keyClicks(edit, "Nebula");
    click(ok);
    EXPECT_TRUE(dlg.isVisible()) << "OK without a region must not close the dialog";
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(link.doc.serialize(), before);
    EXPECT_EQ(link.regionRefreshes, 0);
    EXPECT_TRUE(link.errors.isEmpty());

    // The user picks region 3 in the main window: the box shows its name, and
    // what was typed for no region is never stored into it.
    link.select.setSector(2);
    EXPECT_EQ(edit->text(), "Region 3");
    EXPECT_FALSE(hint->isVisible());
    click(ok);
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_EQ(link.doc.serialize(), before);

    dlg.show();
    retype(edit, "Nebula");
    click(ok);
    EXPECT_EQ(link.doc.regionName(2), "Nebula");
    EXPECT_EQ(link.regionRefreshes, 1);
}

// The box always holds the name of the region OK renames: a selection made
// while it is open loads that region's name (it once stored the text typed
// for another region, or an empty one).
TEST_F(SecpropFixture, TheNameBoxFollowsTheSelectedRegion) {
    link.select.setSector(0);
    dlg.show();
    retype(edit, "Home");
    link.select.setSector(3);
    EXPECT_EQ(edit->text(), "Region 4");
    click(ok);
    EXPECT_EQ(link.doc.regionName(0), "Region 1");
    EXPECT_EQ(link.doc.regionName(3), "Region 4");

    // A selection made from code is followed too: the text typed for
    // another region is never stored into it.
    link.select.setSector(0);
    dlg.show();
    retype(edit, "Home");
    link.select.setSector(1);
    click(ok);
    EXPECT_EQ(link.doc.regionName(0), "Region 1");
    EXPECT_EQ(link.doc.regionName(1), "Region 2");
    EXPECT_EQ(edit->text(), "Region 2");
}

TEST_F(SecpropFixture, CancelAndCloseBoxStoreNothingAndTheNextShowingRefills) {
    link.select.setSector(0);
    const auto before = link.doc.serialize();
    dlg.show();
    retype(edit, "Discarded");
    click(cancel);
    EXPECT_TRUE(dlg.isHidden());

    link.select.setSector(2);
    dlg.show();
    EXPECT_EQ(edit->text(), "Region 3");
    retype(edit, "Also discarded");
    QPointer<QDialog> alive(&dlg);
    dlg.close();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_EQ(link.doc.serialize(), before);
    EXPECT_EQ(link.regionRefreshes, 0);
}

TEST_F(SecpropFixture, NameTakesLatin1CharactersOnly) {
    link.select.setSector(0);
    dlg.show();
    retype(edit, QString::fromUtf8("Caf\u00e9 \u03a9"));  // the omega cannot be stored in one byte
    EXPECT_EQ(edit->text(), QString::fromUtf8("Caf\u00e9 "));
    click(ok);
    EXPECT_EQ(link.doc.regionName(0), std::string("Caf\xe9 "));
}

TEST_F(SecpropFixture, SetRegionNameOutsideTheFourSlotsChangesNothing) {
    const auto before = link.doc.serialize();
    dlg.SetRegionName(4, "Nowhere");
    dlg.SetRegionName(-1, "Nowhere");
    EXPECT_EQ(link.doc.serialize(), before);
    EXPECT_EQ(link.changes, 0);
}

// ------------------------------------------------------------ hyper point wizard

struct WizardFixture : ::testing::Test {
    FakeLink link;
    vessik::ui::Tfrmhpwizard dlg{link, nullptr};
    QComboBox* from = child<QComboBox>(dlg, "ComboBox1");
    QComboBox* to = child<QComboBox>(dlg, "ComboBox2");
    QPushButton* add = child<QPushButton>(dlg, "Button1");
};

// The fields the wizard sets, by offset; every other byte of a new buoy must
// be what a newly added flight group holds.
std::set<std::size_t> wizardFields() {
    std::set<std::size_t> s = {fgrec::RoleAux1.offset, fgrec::RoleAux2.offset, fgrec::RoleAux3.offset,
                               fgrec::CraftType.offset, fgrec::Status.offset,
                               fgrec::startPointRegion(1).offset};
    const std::size_t enabled = (point::Enabled + fgrec::startPointBase(1)).offset;
    s.insert({enabled, enabled + 1});
    for (std::size_t i = 0; i < fgrec::Name.width; ++i) s.insert(fgrec::Name.offset + i);
    return s;
}

TEST(Wizard, AddsAPairOfBuoysWithTheTableValues) {
    ASSERT_EQ(vessik::vocab::craftNames().at(85), "Hyper buoy");
    ASSERT_EQ(vessik::vocab::statusLabels().at(20), "Use when hyper buoy");
    struct Case {
        int from, to;
        std::string toName;
    };
    const Case cases[] = {
        {0, 2, "Thirty characters long name .."},  // cut to 20
        {3, 3, "Same"},                             // one region for both ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 10 + c.to);
        FakeLink link;
        vessik::ui::Tfrmhpwizard dlg{link, nullptr};
        auto* from = dlg.findChild<QComboBox*>("ComboBox1");
        auto* to = dlg.findChild<QComboBox*>("ComboBox2");
        auto* add = dlg.findChild<QPushButton*>("Button1");
        while (link.doc.flightGroupCount() < 5) link.doc.addFlightGroup();
        link.doc.setRegionName(c.to, c.toName);
        MissionDocument fresh = link.doc;  // what plain new flight groups 6 and 7 would hold
        fresh.addFlightGroup();
        fresh.addFlightGroup();
        const MissionDocument before = link.doc;

        dlg.show();
        EXPECT_FALSE(add->isEnabled());
        pickRow(from, c.from);
        EXPECT_FALSE(add->isEnabled());
        pickRow(to, c.to);
        ASSERT_TRUE(add->isEnabled());
        click(add);

        EXPECT_TRUE(dlg.isHidden());
        EXPECT_EQ(link.fgRefreshes, 1);
        EXPECT_GT(link.changes, 0);
        ASSERT_EQ(link.doc.flightGroupCount(), 7);
        for (int fg = 1; fg <= 5; ++fg) {
            const auto a = link.doc.record(fg), b = before.record(fg);
            EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "flight group " << fg;
        }
        const std::string name = c.toName.substr(0, 20);
        const struct {
            int fg, region, roleAux3;
        } buoys[] = {{6, c.from, 16 + c.to}, {7, c.to, 255}};
        for (const auto& b : buoys) {
            SCOPED_TRACE(b.fg);
            EXPECT_EQ(link.doc.byte(b.fg, fgrec::RoleAux1), 0);
            EXPECT_EQ(link.doc.byte(b.fg, fgrec::RoleAux2), 255);
            EXPECT_EQ(link.doc.byte(b.fg, fgrec::RoleAux3), b.roleAux3);
            EXPECT_EQ(link.doc.byte(b.fg, fgrec::CraftType), 85);
            EXPECT_EQ(link.doc.byte(b.fg, fgrec::Status), 20);
            EXPECT_EQ(link.doc.word(b.fg, point::Enabled + fgrec::startPointBase(1)), 1);
            EXPECT_EQ(link.doc.byte(b.fg, fgrec::startPointRegion(1)), b.region);
            EXPECT_EQ(link.doc.text(b.fg, fgrec::Name), name);
            const auto got = link.doc.record(b.fg), want = fresh.record(b.fg);
            const auto set = wizardFields();
            for (std::size_t i = 0; i < got.size(); ++i)
                if (!set.count(i)) {
                    EXPECT_EQ(got[i], want[i]) << "record byte " << i;
                }
        }
    }
}

// A pair needs room for two: at 32,765 flight groups it fills the mission to
// the largest count the header holds; after that "Add" adds neither buoy.
TEST_F(WizardFixture, NoPairPassesTheLargestFlightGroupCount) {
    while (link.doc.flightGroupCount() < MissionDocument::kMaxFlightGroups - 2) link.doc.addFlightGroup();
    for (int pass = 0; pass < 2; ++pass) {
        dlg.show();
        pickRow(from, 0);
        pickRow(to, 1);
        click(add);
    }
    EXPECT_EQ(link.doc.flightGroupCount(), MissionDocument::kMaxFlightGroups);
    EXPECT_EQ(link.doc.byte(MissionDocument::kMaxFlightGroups, fgrec::CraftType), 85);
    EXPECT_EQ(link.fgRefreshes, 1);
    ASSERT_EQ(link.errors.size(), 1);
    EXPECT_TRUE(link.errors[0].contains("32767")) << link.errors[0].toStdString();
    EXPECT_TRUE(dlg.isVisible());  // the choice stays, to try again after deleting

    // One place left is still too few.
    dlg.hide();
    deleteFlightGroup(link.doc, 1);
    dlg.show();
    pickRow(from, 0);
    pickRow(to, 1);
    click(add);
    EXPECT_EQ(link.doc.flightGroupCount(), MissionDocument::kMaxFlightGroups - 1);
    EXPECT_EQ(link.errors.size(), 2);
}

TEST_F(WizardFixture, ListsAreRefilledWithoutSelectionOnEveryShowing) {
    dlg.show();
    pickRow(from, 1);
    pickRow(to, 2);
    dlg.close();  // the close box adds nothing
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_EQ(link.doc.flightGroupCount(), 1);

    link.doc.setRegionName(1, "Renamed");
    dlg.show();
    for (QComboBox* box : {from, to}) {
        ASSERT_EQ(box->count(), 4);
        EXPECT_EQ(box->itemText(0), "Region 1");
        EXPECT_EQ(box->itemText(1), "Renamed");
        EXPECT_EQ(box->currentIndex(), -1);
    }
    EXPECT_FALSE(add->isEnabled());
    click(add);
    EXPECT_EQ(link.doc.flightGroupCount(), 1);
    EXPECT_EQ(link.fgRefreshes, 0);
}

// One regions model behind every list of regions: a rename through the edit
// session shows in the open wizard's lists at once, keeping what is picked;
// only the renamed row is announced, a change that renames nothing (a group's
// field, a group added) announces nothing, and undo and another mission bring
// the names back.
TEST_F(WizardFixture, TheListsFollowARenameWhileTheyAreOpen) {
    vessik::ui::RegionsModel& regions = vessik::ui::RegionsModel::of(link.session);
    ASSERT_EQ(&regions, &vessik::ui::RegionsModel::of(link.session));
    EXPECT_EQ(from->model(), &regions);
    EXPECT_EQ(to->model(), &regions);
    dlg.show();
    pickRow(from, 2);
    QSignalSpy told(&regions, &QAbstractItemModel::dataChanged);
    link.session.edit(nullptr, [](MissionDocument& d) { d.setByte(1, fgrec::Iff, 2); });
    link.session.edit(nullptr, [](MissionDocument& d) { d.addFlightGroup(); });
    EXPECT_EQ(told.count(), 0);

    link.session.edit(nullptr, [](MissionDocument& d) { d.setRegionName(2, "Kessel"); });
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.at(0).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(told.at(0).at(1).value<QModelIndex>().row(), 2);
    EXPECT_EQ(from->currentIndex(), 2);
    EXPECT_EQ(from->currentText(), "Kessel");
    EXPECT_EQ(to->itemText(2), "Kessel");
    EXPECT_EQ(to->itemText(1), "Region 2");

    link.session.undoStack()->undo();
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(from->currentText(), "Region 3");

    // Another mission: its names, announced.
    RandomMission other(link);
    link.session.reset();
    EXPECT_GT(told.count(), 2);  // a row for each name that differs
    for (int r = 0; r < 4; ++r) EXPECT_EQ(to->itemText(r), QString::fromLatin1(link.doc.regionName(r))) << r;
}

}  // namespace
