// Mission preferences, the briefing strings viewer, the message window, the
// About box, and what every auxiliary window shares: hidden, never destroyed.
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dialogs/frmabout.h"
#include "dialogs/frmbriefing.h"
#include "dialogs/frmhpwizard.h"
#include "dialogs/frminfo.h"
#include "dialogs/frmmission.h"
#include "dialogs/frmorderco.h"
#include "dialogs/frmsecprop.h"
#include "fakelink.h"

using vessik::testkit::pickRow;
#include "layout.h"
#include "missionfactory.h"
#include "vessik_version.h"

using vessik::testkit::FakeLink;
namespace testkit = vessik::testkit;

namespace {

constexpr std::size_t kPlayerStartFileOffset = 9132;

// ------------------------------------------------------------ every window

TEST(AuxiliaryWindows, ModelessWithTheirCaptionsAndHiddenByTheCloseBox) {
    FakeLink link;
    struct Window {
        const char* caption;
        std::function<QDialog*()> make;
    };
    const Window windows[] = {
        {"Edit mission preferences", [&] { return new vessik::ui::TfrmMission(link); }},
        {"Briefing editor", [&] { return new vessik::ui::Tfrmbriefing(link); }},
        {"", [&] { return new vessik::ui::Tfrminfo(); }},
        {"Edit sector properties", [&] { return new vessik::ui::Tfrmsecprop(link); }},
        {"Order Co-ordinates", [&] { return new vessik::ui::TfrmfgorderCO(link); }},
        {"Hyper point wizard", [&] { return new vessik::ui::Tfrmhpwizard(link); }},
        {"About Vessik", [&] { return new vessik::ui::Tfrmabout(); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.caption);
        std::unique_ptr<QDialog> dlg(w.make());
        EXPECT_TRUE(dlg->isHidden()) << "created hidden";
        EXPECT_EQ(dlg->windowTitle(), w.caption);
        dlg->show();
        EXPECT_FALSE(dlg->isModal());
        QPointer<QDialog> alive(dlg.get());
        dlg->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(alive) << "the close box must not destroy the window";
        EXPECT_TRUE(dlg->isHidden());
    }
}

// ------------------------------------------------------------ mission preferences

struct MissionPrefsFixture : ::testing::Test {
    FakeLink link;
    vessik::ui::TfrmMission dlg{link, nullptr};
    QComboBox* combo = dlg.findChild<QComboBox*>("ComboMS");
    QLabel* info = dlg.findChild<QLabel*>("lblinfo");

    std::uint8_t storedByte() const { return link.doc.serialize().at(kPlayerStartFileOffset); }
};

TEST_F(MissionPrefsFixture, ShowsAndStoresTheStartLocation) {
    ASSERT_NE(combo, nullptr);
    dlg.show();
    ASSERT_EQ(combo->count(), 11);
    EXPECT_EQ(combo->currentText(), "Calamari cruiser hangar");

    const struct {
        const char* label;
        std::uint8_t stored;
    } picks[] = {{"Family base", 7}, {"0", 0}, {"10", 10}};
    for (const auto& p : picks) {
        pickRow(combo, combo->findText(p.label));
        EXPECT_EQ(storedByte(), p.stored) << p.label;
    }
    EXPECT_GT(link.changes, 0);
    EXPECT_EQ(info->text(), "");
    QTest::mouseClick(dlg.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isHidden());
}

TEST_F(MissionPrefsFixture, ValueBeyondTheListShowsNoEntryAndStaysUntilAPick) {
    testkit::TempDir dir;
    auto bytes = testkit::makeMissionBytes({});
    bytes.at(kPlayerStartFileOffset) = 200;
    ASSERT_TRUE(testkit::writeBytes(dir.file("start.tie"), bytes));
    ASSERT_TRUE(link.doc.read(dir.file("start.tie")).ok());

    dlg.show();
    EXPECT_EQ(combo->currentIndex(), -1);
    dlg.hide();
    dlg.show();
    EXPECT_EQ(storedByte(), 200);
    EXPECT_FALSE(link.session.isModified());
    EXPECT_EQ(link.changes, 0);

    pickRow(combo, 3);
    EXPECT_EQ(storedByte(), 3);
}

TEST_F(MissionPrefsFixture, RereadsTheDocumentOnEveryShowingOnly) {
    dlg.show();
    link.doc.setPlayerStartLocation(2);  // e.g. a file opened while the dialog is open
    EXPECT_EQ(combo->currentIndex(), 6);
    dlg.close();
    dlg.show();
    EXPECT_EQ(combo->currentIndex(), 2);
}

// ------------------------------------------------------------ briefing strings

TEST(BriefingViewer, OneEntryPerSlotWithEachTextWhole) {
    // Lengths of the first slots; the factory draws the rest from every shape.
    testkit::MissionShape shape;
    shape.tagLengths = {300, 0, -4, 7, 255, 256};
    shape.stringLengths = {1, 0, 299};
    testkit::TempDir dir;
    const auto bytes = testkit::makeMissionBytes(shape);
    ASSERT_TRUE(testkit::writeBytes(dir.file("brief.tie"), bytes));
    FakeLink link;
    ASSERT_TRUE(link.doc.read(dir.file("brief.tie")).ok());

    vessik::ui::Tfrmbriefing dlg(link, nullptr);
    auto* tags = dlg.findChild<QListWidget*>("ListBox1");
    auto* strings = dlg.findChild<QListWidget*>("ListBox2");
    ASSERT_TRUE(tags && strings);
    dlg.show();
    ASSERT_EQ(tags->count(), 128);
    ASSERT_EQ(strings->count(), 128);

    // Each entry is the text the file holds for its slot, read straight from
    // the file: an int16 count, then the characters.
    const auto bounds = testkit::blockBoundaries(shape);
    const std::size_t firstEntry = 7;  // header, rest, flight groups, messages, three opaque blocks
    auto fileText = [&](std::size_t entry) {
        const std::size_t at = bounds.at(firstEntry + entry);
        const auto len = static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
        return len <= 0 ? QString() : QString::fromLatin1(reinterpret_cast<const char*>(&bytes[at + 2]), len);
    };
    for (int n = 0; n < 128; ++n) {
        EXPECT_EQ(tags->item(n)->text(), fileText(static_cast<std::size_t>(n))) << "tag " << n;
        EXPECT_EQ(strings->item(n)->text(), fileText(128 + static_cast<std::size_t>(n))) << "string " << n;
    }
    EXPECT_EQ(tags->item(0)->text().size(), 300);
    EXPECT_EQ(tags->item(5)->text().size(), 256);
    EXPECT_EQ(strings->item(2)->text().size(), 299);
    EXPECT_EQ(tags->item(1)->text(), "");
    EXPECT_EQ(link.changes, 0);
    EXPECT_FALSE(link.session.isModified());

    // A new mission while the viewer is open shows at the next showing.
    link.doc.newMission();
    EXPECT_EQ(tags->item(0)->text().size(), 300);
    QTest::mouseClick(dlg.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(dlg.isHidden());
    dlg.show();
    ASSERT_EQ(tags->count(), 128);
    ASSERT_EQ(strings->count(), 128);
    for (int n = 0; n < 128; ++n) {
        EXPECT_EQ(tags->item(n)->text(), "");
        EXPECT_EQ(strings->item(n)->text(), "");
    }
}

// ------------------------------------------------------------ message window

// The two-second rule is read off the window's timer (its interval and the
// time it has left) against a clock started before the window could start
// it, so a busy machine makes no difference: only lower bounds on time.
TEST(MessageWindow, HidesTwoSecondsAfterItBecameVisible) {
    vessik::ui::Tfrminfo info(nullptr);
    auto* text = info.findChild<QLabel*>("lblinfo");
    auto* timer = info.findChild<QTimer*>("Timer1");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive()) << "not running until the window is shown";

    QElapsedTimer sinceShown;
    sinceShown.start();
    info.showMessage("Error!", "Maximum number of ships in FG is 255");
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.windowTitle(), "Error!");
    EXPECT_EQ(text->text(), "Maximum number of ships in FG is 255");
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    // Started by this showing: at most 2000 ms left, and no less than the
    // full period minus the time since just before it.
    EXPECT_LE(timer->remainingTime(), 2000);
    EXPECT_GE(timer->remainingTime() + sinceShown.elapsed(), 1999);

    QTest::qWait(200);
    ASSERT_TRUE(info.isVisible());
    // Restarted, the period would have more left after the second message
    // than before it; kept, it can only have less, however busy the machine.
    const int leftBefore = timer->remainingTime();
    info.showMessage("Second", "Another warning");  // does not prolong the period
    EXPECT_EQ(info.windowTitle(), "Second");
    EXPECT_EQ(text->text(), "Another warning");
    ASSERT_TRUE(timer->isActive());
    EXPECT_LE(timer->remainingTime(), leftBefore) << "the second message restarted the period";

    QTRY_VERIFY_WITH_TIMEOUT(info.isHidden(), 60000);
    EXPECT_GE(sinceShown.elapsed(), 1990);
    EXPECT_FALSE(timer->isActive());

    // The next showing after it hid starts a new period.
    sinceShown.restart();
    info.showMessage("Error!", "Third");
    EXPECT_TRUE(info.isVisible());
    ASSERT_TRUE(timer->isActive());
    EXPECT_GE(timer->remainingTime() + sinceShown.elapsed(), 1999);
    QTRY_VERIFY_WITH_TIMEOUT(info.isHidden(), 60000);
    EXPECT_GE(sinceShown.elapsed(), 1990);
}

// ------------------------------------------------------------ About box

TEST(AboutBox, CreditsTermsAndClose) {
    vessik::ui::Tfrmabout about(nullptr);
    about.show();
    for (int n = 64; n <= 69; ++n) {
        auto* line = about.findChild<QLabel*>(QString("Label%1").arg(n));
        ASSERT_NE(line, nullptr) << n;
        EXPECT_FALSE(line->text().isEmpty()) << n;
    }
    const QString title = about.findChild<QLabel*>("Label64")->text();
    EXPECT_TRUE(title.contains("Vessik " VESSIK_VERSION) && title.contains("2026")) << title.toStdString();
    auto* terms = about.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(terms->isReadOnly());
    EXPECT_TRUE(terms->toPlainText().contains("MIT"));
    EXPECT_TRUE(terms->toPlainText().contains("Permission is hereby granted, free of charge"));
    QTest::mouseClick(about.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(about.isHidden());
}

}  // namespace
