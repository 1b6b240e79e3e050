// Work kept safe: the questions before saving over a read-only or changed
// file, reloading a file changed on disk, save warnings, the note about bytes
// after the mission, backups, recovery copies, and what the editor keeps
// between runs (recent files, window geometry).
#include <QDir>
#include <algorithm>
#include <QMessageBox>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <sys/stat.h>
#include <unistd.h>

#include "maindriver.h"
#include "session/recovery.h"
#include "session/settings.h"

namespace vessik::testkit {
namespace {

class SafetyTest : public MainWindowTest {
protected:
    void SetUp() override {
        QSettings().clear();
        MainWindowTest::SetUp();
    }
    // Changes the name of flight group 1 as a user would.
    void editName(const QString& name) {
        selectFg(1);
        retype(edit("EditFGName"), name);
    }
    bool save() { return window->SaveMissionCommand(); }
    QString statusNote() { return window->statusBar()->currentMessage(); }
    // Another program replaces the file: other bytes, another size.
    void changeOnDisk(const std::string& path, int flightGroups) {
        MissionShape shape;
        shape.flightGroups = flightGroups;
        ASSERT_TRUE(writeBytes(path, makeMissionBytes(shape)));
    }
    static QString q(const std::string& s) { return QString::fromStdString(s); }
};

// Saving over a file that needs asking: the answer decides, "no" changes nothing.
TEST_F(SafetyTest, SaveAsksBeforeReplacingReadOnlyOrChangedFile) {
    struct Row {
        const char* what;
        bool readOnly;
        bool changed;
        bool answer;
    };
    const Row rows[] = {
        {"read-only, replace", true, false, true},
        {"read-only, keep", true, false, false},
        {"changed on disk, replace", false, true, true},
        {"changed on disk, keep", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        script = std::make_shared<Script>();
        window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
        window->show();
        const std::string path = openRandomMission(3);
        editName("Edited");
        if (row.changed) changeOnDisk(path, 5);
        if (row.readOnly) {
            ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        }
        const std::vector<std::uint8_t> before = readBytes(path);

        script->readOnlyAnswer = script->changedAnswer = row.answer;
        EXPECT_EQ(save(), row.answer);
        EXPECT_EQ(script->readOnlyQuestions.size(), row.readOnly ? 1 : 0);
        EXPECT_EQ(script->changedQuestions.size(), row.changed ? 1 : 0);
        EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join("\n").toStdString();
        if (row.answer) {
            EXPECT_EQ(readBytes(path), doc.serialize());
            EXPECT_FALSE(window->isWindowModified());
        } else {
            EXPECT_EQ(readBytes(path), before);
            EXPECT_TRUE(window->isWindowModified());
        }
        ::chmod(path.c_str(), 0644);
    }
}

// The read-only question as a real box, answered with the keyboard both ways.
TEST_F(SafetyTest, ReadOnlyQuestionIsARealBoxAnsweredByKeys) {
    auto realWindow = std::make_unique<ui::MainWindow>(doc);
    window.reset();
    realWindow->show();
    const std::string path = dir.file("ro.tie");
    MissionShape shape;
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(shape)));
    ASSERT_TRUE(realWindow->openMissionFile(q(path)));
    realWindow->findChild<ui::FlightGroupList*>("ListFG")->setCurrentRow(0);
    QApplication::processEvents();
    retype(realWindow->findChild<QLineEdit*>("EditFGName"), "Kept");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::vector<std::uint8_t> before = readBytes(path);

    QString asked;
    whenBoxOpens([&](QMessageBox* box) {
        asked = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(realWindow->SaveMissionCommand());
    EXPECT_EQ(asked, q(path) + " is read-only. Replace it anyway?");
    EXPECT_EQ(readBytes(path), before);

    whenBoxOpens([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_R); });
    EXPECT_TRUE(realWindow->SaveMissionCommand());
    EXPECT_EQ(readBytes(path), doc.serialize());
    EXPECT_NE(readBytes(path), before);
    ::chmod(path.c_str(), 0644);
    realWindow.reset();
    window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
}

// Coming back to the window after another program changed the file offers
// to read it again, once per change.
TEST_F(SafetyTest, ActivationOffersReloadOncePerChange) {
    const std::string path = openRandomMission(3);
    QWidget other;
    other.show();
    auto comeBack = [&] {
        QApplication::setActiveWindow(&other);
        QApplication::processEvents();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    };
    comeBack();
    EXPECT_TRUE(script->reloadQuestions.isEmpty()) << "asked although nothing changed";

    changeOnDisk(path, 5);
    script->reloadAnswer = false;
    comeBack();
    comeBack();
    EXPECT_EQ(script->reloadQuestions, QStringList{q(path)});
    EXPECT_EQ(doc.flightGroupCount(), 3);

    changeOnDisk(path, 6);
    script->reloadAnswer = true;
    comeBack();
    EXPECT_EQ(script->reloadQuestions.size(), 2);
    EXPECT_EQ(doc.flightGroupCount(), 6);
    EXPECT_EQ(fgList()->count(), 6);
    comeBack();
    EXPECT_EQ(script->reloadQuestions.size(), 2) << "asked again after reloading";
}

TEST_F(SafetyTest, BytesAfterTheMissionAreNotedOnOpen) {
    MissionShape shape;
    shape.trailingBytes = 7;
    openMission(makeMissionBytes(shape));
    EXPECT_EQ(statusNote(), "7 bytes after the end of the mission will not be saved.");
    EXPECT_TRUE(script->errors.isEmpty());
    openRandomMission(2);
    EXPECT_FALSE(statusNote().contains("after the end")) << "the note outlived its file";
}

// A save that did what was asked but has something to say is a save, with
// the warning shown, not an error.
TEST_F(SafetyTest, SaveWarningsAreShownAsInformation) {
    const std::string path = openRandomMission(2);
    const std::string link = dir.file("other-name.tie");
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    editName("Linked");
    EXPECT_TRUE(save());
    QApplication::processEvents();
    EXPECT_TRUE(script->errors.isEmpty());
    ASSERT_EQ(script->informations.size(), 1);
    EXPECT_TRUE(script->informations.constFirst().contains("was saved")) << script->informations.constFirst().toStdString();
    EXPECT_TRUE(statusNote().startsWith("Saved with warnings")) << statusNote().toStdString();
    EXPECT_EQ(readBytes(path), doc.serialize());
}

TEST_F(SafetyTest, BackupKeepsThePreviousVersionUnlessTurnedOff) {
    const std::string path = openRandomMission(2);
    const std::vector<std::uint8_t> first = readBytes(path);
    editName("One");
    ASSERT_TRUE(save());
    EXPECT_EQ(readBytes(path + ".bak"), first);
    const std::vector<std::uint8_t> second = readBytes(path);
    editName("Two");
    ASSERT_TRUE(save());
    EXPECT_EQ(readBytes(path + ".bak"), second) << "the backup is the version just replaced";

    // Turned off in the preferences window, as a user would.
    window->showPreferences();
    auto* prefs = window->findChild<QDialog*>("PreferencesWindow");
    ASSERT_NE(prefs, nullptr);
    auto* box = prefs->findChild<QCheckBox*>("chkBackups");
    ASSERT_TRUE(box->isChecked());
    click(box);
    EXPECT_FALSE(ui::settings::backups());
    ASSERT_EQ(::unlink((path + ".bak").c_str()), 0);
    editName("Three");
    ASSERT_TRUE(save());
    EXPECT_FALSE(QFileInfo::exists(q(path + ".bak")));

    // A new file has nothing to keep.
    ui::settings::setBackups(true);
    script->saveAnswers.push_back(q(dir.file("new.tie")));
    ASSERT_TRUE(window->SaveMissionAsCommand());
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("new.tie.bak"))));
}

// The recovery copy lives while there is unsaved work, names its file, and
// goes with a save, an undo back to the saved state, or a clean close.
TEST_F(SafetyTest, RecoveryCopyFollowsUnsavedWork) {
    const std::string path = openRandomMission(3);
    const QDir folder(ui::recovery::folder());
    auto copies = [&] { return folder.entryList({"*.recovery"}, QDir::Files); };
    EXPECT_FALSE(window->autosaveNow()) << "nothing unsaved yet";

    editName("Autosaved");
    ASSERT_TRUE(window->autosaveNow());
    ASSERT_EQ(copies().size(), 1);
    // One file: the file it belongs to, then the mission.
    const std::vector<std::uint8_t> copy = readBytes(folder.filePath(copies().constFirst()).toStdString());
    const std::vector<std::uint8_t> mission = doc.serialize();
    ASSERT_GT(copy.size(), mission.size());
    EXPECT_TRUE(std::equal(mission.begin(), mission.end(), copy.end() - static_cast<std::ptrdiff_t>(mission.size())));
    const std::string head(copy.begin(), copy.end() - static_cast<std::ptrdiff_t>(mission.size()));
    EXPECT_NE(head.find(path), std::string::npos) << head;
    // The copy belongs to a running editor: not offered.
    EXPECT_TRUE(ui::recovery::orphans().empty());

    ASSERT_TRUE(save());
    EXPECT_TRUE(copies().isEmpty()) << "a save leaves no copy";

    editName("Again");
    ASSERT_TRUE(window->autosaveNow());
    window->findChild<QAction*>("Undo")->trigger();
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_TRUE(copies().isEmpty()) << "back at the saved state";

    editName("Closing");
    ASSERT_TRUE(window->autosaveNow());
    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(copies().isEmpty()) << "a clean exit leaves no copy";
}

// Fifty changes write a copy without waiting for the timer.
// The fiftieth change asks for a copy; its file is written on a worker
// thread (the window only takes the bytes), and holds the mission as it was.
TEST_F(SafetyTest, EveryFiftiethChangeWritesTheCopyOffTheWindowsThread) {
    ui::settings::setAutosaveSeconds(3600);
    openRandomMission(2);
    selectFg(1);
    std::vector<std::pair<std::string, bool>> steps;  // step, on the window's thread
    ui::RecoveryWriter::setStepHook([&](int, const char* step) {
        steps.emplace_back(step, QThread::currentThread() == qApp->thread());
    });
    const QDir folder(ui::recovery::folder());
    retype(edit("EditFGName"), QString(19, 'x'));
    EXPECT_TRUE(folder.entryList({"*.recovery"}, QDir::Files).isEmpty());
    for (int i = 0; i < 40 && folder.entryList({"*.recovery"}, QDir::Files).isEmpty(); ++i) {
        retype(edit("EditFGName"), QString("n%1").arg(i));
        window->waitForRecoveryCopy();
    }
    ui::RecoveryWriter::setStepHook(nullptr);
    const QStringList copies = folder.entryList({"*.recovery"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"before", true}, {"created", false}, {"written", false}, {"after", false}};
    EXPECT_EQ(steps, expected);
    ui::RecoveryCopy copy;
    copy.path = folder.filePath(copies.front());
    MissionDocument back;
    ASSERT_TRUE(ui::recovery::load(copy, back).ok());
    EXPECT_TRUE(back.serialize() == doc.serialize());
}

TEST_F(SafetyTest, RecentFilesAndGeometrySurviveARestart) {
    const std::string a = openRandomMission(2);
    const std::string b = openMission(makeMissionBytes(MissionShape{}), "b.tie");
    const QSize size = window->size() + QSize(123, 45);
    window->resize(size);
    QApplication::processEvents();
    ASSERT_EQ(window->size(), size);
    window->findChild<QAction*>("Exit")->trigger();

    // The next run.
    script = std::make_shared<Script>();
    window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
    window->restoreWindowState();
    window->show();
    EXPECT_EQ(window->size(), size);
    auto* menu = window->findChild<QMenu*>("RecentMenu");
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    auto* first = window->findChild<QAction*>("Recent1");
    auto* second = window->findChild<QAction*>("Recent2");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data().toString(), QFileInfo(q(b)).canonicalFilePath());
    EXPECT_EQ(second->data().toString(), QFileInfo(q(a)).canonicalFilePath());
    EXPECT_TRUE(first->text().startsWith("&1 b.tie"));

    // A file that is gone is removed when chosen, with a note.
    ASSERT_EQ(::unlink(a.c_str()), 0);
    second->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(script->errors.isEmpty());
    EXPECT_TRUE(statusNote().contains("no longer exists")) << statusNote().toStdString();
    EXPECT_EQ(ui::settings::recentFiles(), QStringList{QFileInfo(q(b)).canonicalFilePath()});

    // The menu was rebuilt without it.
    first = window->findChild<QAction*>("Recent1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(window->findChild<QAction*>("Recent2"), nullptr);
    first->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window->statusField("StatusFile")->text(), QFileInfo(q(b)).canonicalFilePath());

    window->findChild<QAction*>("ClearRecent")->trigger();
    EXPECT_TRUE(ui::settings::recentFiles().isEmpty());
}

// The questions and notes of this work, each met as the real box it is and
// answered by a key, as a person answers it.
TEST(SafetyBoxes, EachBoxIsARealBoxAnsweredByKeys) {
    ui::DialogPrompts prompts;
    QObject closer;
    Qt::Key key = Qt::Key_Escape;
    QStringList texts;
    whenBoxOpens(
        [&](QMessageBox* box) {
            texts << box->text();
            QTest::keyClick(box, key);
        },
        &closer);
    struct Case {
        const char* name;
        Qt::Key key;
        std::function<QString()> ask;  // the answer, as text
        const char* answer;
    };
    static_assert(int(ui::RecoveryAnswer::Open) == 0 && int(ui::RecoveryAnswer::Later) == 2);
    const Case cases[] = {
        {"reload, Escape keeps", Qt::Key_Escape, [&] { return QString::number(prompts.askReload(nullptr, "m.tie", false)); }, "0"},
        {"reload, Return reloads an unmodified mission", Qt::Key_Return,
         [&] { return QString::number(prompts.askReload(nullptr, "m.tie", false)); }, "1"},
        {"reload, Return keeps a modified one", Qt::Key_Return,
         [&] { return QString::number(prompts.askReload(nullptr, "m.tie", true)); }, "0"},
        {"recovery, Escape is Later", Qt::Key_Escape,
         [&] { return QString::number(int(prompts.askRecovery(nullptr, "m.tie", "now"))); },
         "2"},
        {"recovery, Return opens", Qt::Key_Return,
         [&] { return QString::number(int(prompts.askRecovery(nullptr, "m.tie", "now"))); },
         "0"},
        {"changed on disk, Escape keeps the file", Qt::Key_Escape,
         [&] { return QString::number(prompts.confirmReplaceChanged(nullptr, "m.tie")); }, "0"},
        {"information, Return closes", Qt::Key_Return,
         [&] { prompts.showInformation(nullptr, "Saved", "The owner could not be kept."); return QString("shown"); },
         "shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        key = c.key;
        const qsizetype before = texts.size();
        EXPECT_EQ(c.ask(), QString::fromLatin1(c.answer));
        EXPECT_EQ(texts.size(), before + 1) << "the box opened and was answered";
    }
}

TEST(RecentFiles, KeepsTenMostRecentWithoutDuplicates) {
    QSettings().clear();
    for (int i = 0; i < 12; ++i) ui::settings::addRecentFile(QString("/nowhere/m%1.tie").arg(i));
    ui::settings::addRecentFile("/nowhere/m5.tie");
    const QStringList list = ui::settings::recentFiles();
    ASSERT_EQ(list.size(), ui::settings::kMaxRecentFiles);
    EXPECT_EQ(list.constFirst(), "/nowhere/m5.tie");
    EXPECT_EQ(list.count("/nowhere/m5.tie"), 1);
    EXPECT_EQ(list.at(1), "/nowhere/m11.tie");
    EXPECT_FALSE(list.contains("/nowhere/m0.tie"));
}

// The list is written to the settings file away from the open, and what the
// file keeps is the list as last set: no write lost, none out of order, a
// clear not undone by a write still under way.
TEST(RecentFiles, ReachTheSettingsFileAsLastSet) {
    QSettings().clear();
    auto onDisk = [] {
        ui::settings::waitForWrites();
        QFile file(QSettings().fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (int i = 0; i < 12; ++i) ui::settings::addRecentFile(QString("/nowhere/w%1.tie").arg(i));
    const QByteArray text = onDisk();
    for (int i = 2; i < 12; ++i) EXPECT_TRUE(text.contains(QString("/nowhere/w%1.tie").arg(i).toUtf8())) << i;
    EXPECT_FALSE(text.contains("/nowhere/w0.tie"));
    EXPECT_FALSE(text.contains("/nowhere/w1.tie"));
    EXPECT_LT(text.indexOf("/nowhere/w11.tie"), text.indexOf("/nowhere/w2.tie"));

    ui::settings::addRecentFile("/nowhere/w5.tie");
    ui::settings::clearRecentFiles();
    EXPECT_TRUE(ui::settings::recentFiles().isEmpty());
    EXPECT_FALSE(onDisk().contains("/nowhere/w"));
    EXPECT_TRUE(ui::settings::recentFiles().isEmpty());
}

}  // namespace
}  // namespace vessik::testkit
