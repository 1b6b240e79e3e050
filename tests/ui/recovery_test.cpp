// A crash loses at most the last minute of work: an editor killed in the
// middle of editing leaves a recovery copy, which the next start offers; and
// wherever a write of a copy is cut short, the newest complete copy is what
// is offered and nothing else is left behind.
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include "maindriver.h"
#include "session/recovery.h"

namespace vessik::testkit {
namespace {

// The next start runs with the killed editor's data folder and name.
class AsTheKilledEditor {
public:
    explicit AsTheKilledEditor(const QString& dataHome)
        : oldData_(qgetenv("XDG_DATA_HOME")), oldName_(QCoreApplication::applicationName()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        QCoreApplication::setApplicationName(QStringLiteral("recovery_child"));
    }
    ~AsTheKilledEditor() {
        qputenv("XDG_DATA_HOME", oldData_);
        QCoreApplication::setApplicationName(oldName_);
    }

private:
    QByteArray oldData_;
    QString oldName_;
};

// Starts the editor of recovery_child on path, typing names, with its data
// and settings under home; killAt as VESSIK_RECOVERY_KILL_AT when given; run
// under the command wrapper when given (a umask, another user).
void startChild(QProcess& child, const QString& home, const std::string& path, const QStringList& names,
                const QString& killAt = {}, const QStringList& wrapper = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!killAt.isEmpty()) env.insert("VESSIK_RECOVERY_KILL_AT", killAt);
    child.setProcessEnvironment(env);
    const QStringList command = wrapper + QStringList{QStringLiteral(VESSIK_RECOVERY_CHILD), QString::fromStdString(path)} + names;
    child.start(command.first(), command.mid(1));
}

// The permission bits of path itself (a link is not followed), or -1.
int modeOf(const QString& path) {
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Every entry of a folder, hidden ones too.
QStringList everything(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(Recovery, KilledEditorsWorkIsOfferedAndOpened) {
    TempDir dir;
    const std::string path = dir.file("crash.tie");
    MissionShape shape;
    shape.flightGroups = 4;
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(shape)));
    const std::vector<std::uint8_t> original = readBytes(path);
    const QString home = QString::fromStdString(dir.path());

    // The copy is written a second after the edit; then the editor dies.
    QProcess child;
    startChild(child, home, path, {"Survivor"});
    ASSERT_TRUE(child.waitForStarted(10000));
    while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.readLine().trimmed(), "copy 1");
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QString folder = home + "/data/VessikTests/recovery_child/recovery";
    ASSERT_EQ(QDir(folder).entryList({"*.recovery"}, QDir::Files).size(), 1) << "no recovery copy before the kill";
    EXPECT_EQ(readBytes(path), original) << "the user's file is never written by autosave";

    const AsTheKilledEditor next(home + "/data");
    const std::vector<ui::RecoveryCopy> copies = ui::recovery::orphans();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].file, QString::fromStdString(path));

    MissionDocument doc;
    auto script = std::make_shared<Script>();
    script->recoveryAnswers = {ui::RecoveryAnswer::Open};
    ui::MainWindow window(doc, std::make_unique<ScriptedPrompts>(script));
    window.show();
    window.offerRecovery();
    EXPECT_EQ(script->recoveryQuestions, QStringList{QString::fromStdString(path)});
    EXPECT_EQ(doc.text(1, fgrec::Name), "Survivor");
    EXPECT_EQ(doc.fileName(), path);
    EXPECT_TRUE(window.isWindowModified()) << "recovered work is unsaved until saved";
    EXPECT_FALSE(QFile::exists(copies[0].path)) << "the old copy went once this editor had its own";
    EXPECT_TRUE(ui::recovery::orphans().empty());

    // Saving puts the work into the file and leaves no copy behind.
    ASSERT_TRUE(window.SaveMissionCommand());
    EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join("\n").toStdString();
    EXPECT_EQ(readBytes(path), doc.serialize());
    EXPECT_TRUE(QDir(folder).entryList({"*.recovery"}, QDir::Files).isEmpty());
}

// An editor killed at each point of writing its first and its second copy:
// the next start offers the newest copy that was complete (none before the
// first was in place), opens it, and once that editor has closed nothing is
// left, neither in the recovery folder nor among the notes of temporary files.
struct KillPoint {
    const char* at;        // copy:step, see recovery_child
    const char* offered;   // the name in the copy offered; nullptr for none
};

class KilledWhileWritingACopy : public ::testing::TestWithParam<KillPoint> {};

TEST_P(KilledWhileWritingACopy, TheNewestCompleteCopyIsOfferedAndNothingIsLeft) {
    const KillPoint point = GetParam();
    TempDir dir;
    const std::string path = dir.file("work.tie");
    MissionShape shape;
    shape.flightGroups = 3;
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(shape)));
    const std::vector<std::uint8_t> original = readBytes(path);
    const QString home = QString::fromStdString(dir.path());

    QProcess child;
    startChild(child, home, path, {"First", "Second"}, QString::fromLatin1(point.at));
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(120000)) << "never reached " << point.at;
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    EXPECT_EQ(readBytes(path), original);

    const AsTheKilledEditor next(home + "/data");
    const QString folder = ui::recovery::folder();
    {
        MissionDocument doc;
        auto script = std::make_shared<Script>();
        script->recoveryAnswers = {ui::RecoveryAnswer::Open};
        ui::MainWindow window(doc, std::make_unique<ScriptedPrompts>(script));
        window.show();
        window.offerRecovery();
        if (!point.offered) {
            EXPECT_TRUE(script->recoveryQuestions.isEmpty()) << script->recoveryQuestions.join(", ").toStdString();
        } else {
            EXPECT_EQ(script->recoveryQuestions, QStringList{QString::fromStdString(path)});
            EXPECT_EQ(doc.text(1, fgrec::Name), point.offered);
            EXPECT_TRUE(window.isWindowModified());
            EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join("\n").toStdString();
        }
    }
    EXPECT_EQ(everything(folder), QStringList{});
    EXPECT_EQ(everything(home + "/data/Vessik/vessik/saves"), QStringList{});
    // Beside the user's file, only the folders of the two editors' data and settings.
    QStringList beside = everything(QString::fromStdString(dir.path()));
    beside.removeAll("config");
    beside.removeAll("data");
    EXPECT_EQ(beside, QStringList{"work.tie"});
}

const KillPoint kKillPoints[] = {
    {"1:before", nullptr}, {"1:created", nullptr}, {"1:written", nullptr}, {"1:after", "First"},
    {"2:before", "First"}, {"2:created", "First"}, {"2:written", "First"}, {"2:after", "Second"},
};

INSTANTIATE_TEST_SUITE_P(Points, KilledWhileWritingACopy, ::testing::ValuesIn(kKillPoints), [](const auto& info) {
    std::string name = info.param.at;
    name.replace(name.find(':'), 1, "_");
    return "Copy" + name;
});

// What a killed editor leaves, as a file: the copy holds the file it belongs to.
void leaveCopy(const QString& path, const std::string& file) {
    QByteArray bytes = "vessik recovery copy 1\n" + QByteArray::number(file.size()) + "\n" +
                       QByteArray::fromStdString(file) + "\n";
    const std::vector<std::uint8_t> mission = makeMissionBytes(MissionShape{});
    bytes.append(reinterpret_cast<const char*>(mission.data()), static_cast<qsizetype>(mission.size()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Later keeps the copy for the next start; Discard removes it; a copy older
// than its file (saved since) is not offered.
TEST(Recovery, LaterKeepsDiscardRemovesOlderIsNotOffered) {
    TempDir dir;
    const AsTheKilledEditor next(QString::fromStdString(dir.path()) + "/data");
    const std::string path = dir.file("m.tie");
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(MissionShape{})));
    const QString folder = ui::recovery::folder();
    ASSERT_TRUE(QDir().mkpath(folder));
    leaveCopy(folder + "/a.recovery", "");
    QTest::qWait(20);
    MissionDocument doc;
    auto script = std::make_shared<Script>();
    ui::MainWindow window(doc, std::make_unique<ScriptedPrompts>(script));
    script->recoveryAnswers = {ui::RecoveryAnswer::Later};
    window.offerRecovery();
    EXPECT_EQ(script->recoveryQuestions, QStringList{QString()});
    script->recoveryAnswers = {ui::RecoveryAnswer::Discard};
    window.offerRecovery();
    EXPECT_EQ(script->recoveryQuestions.size(), 2) << "Later offers it again";
    EXPECT_FALSE(QFile::exists(folder + "/a.recovery"));

    // A copy older than its file is out of date.
    leaveCopy(folder + "/b.recovery", path);
    QFile old(folder + "/b.recovery");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    old.close();
    window.offerRecovery();
    EXPECT_EQ(script->recoveryQuestions.size(), 2);
}

// The copy of a private mission is private whatever the mask the editor ran
// under: the folders it made are 0700, the copy and its lock 0600; as the
// test's own user and, when the test runs as root, as an ordinary user.
struct PrivacyCase {
    const char* name;
    const char* umask;
    bool asNobody;
};

void PrintTo(const PrivacyCase& c, std::ostream* os) { *os << c.name; }

class RecoveryPrivacy : public ::testing::TestWithParam<PrivacyCase> {};

TEST_P(RecoveryPrivacy, FoldersCopyAndLockAreOnlyTheOwners) {
    const PrivacyCase c = GetParam();
    if (c.asNobody && geteuid() != 0) GTEST_SKIP() << "only root can run the editor as another user";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const QString home = QString::fromStdString(dir.path()) + "/home";
    ASSERT_TRUE(QDir().mkpath(home));
    const std::string path = home.toStdString() + "/private.tie";
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(MissionShape{})));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    QStringList wrapper{"sh", "-c", "umask \"$0\" && exec \"$@\"", c.umask};
    if (c.asNobody) {
        ASSERT_EQ(chown(home.toLocal8Bit().constData(), 65534, 65534), 0);
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        wrapper << "setpriv" << "--reuid=65534" << "--regid=65534" << "--clear-groups";
    }

    QProcess child;
    startChild(child, home, path, {"Private"}, {}, wrapper);
    ASSERT_TRUE(child.waitForStarted(10000));
    while (!child.canReadLine())
        ASSERT_TRUE(child.waitForReadyRead(60000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.readLine().trimmed(), "copy 1");

    // Looked at while the editor runs and holds its lock.
    const QString data = home + "/data";
    const QString folder = data + "/VessikTests/recovery_child/recovery";
    const QStringList copies = QDir(folder).entryList({"*.recovery"}, QDir::Files);
    const QStringList locks = QDir(folder).entryList({"*.lock"}, QDir::Files | QDir::Hidden);
    child.kill();
    child.waitForFinished(10000);
    for (const QString& made : {data + "/VessikTests", data + "/VessikTests/recovery_child", folder,
                                data + "/Vessik", data + "/Vessik/vessik", data + "/Vessik/vessik/saves"})
        EXPECT_EQ(modeOf(made), 0700) << made.toStdString();
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(locks.size(), 1);
    EXPECT_EQ(modeOf(folder + "/" + copies[0]), 0600);
    EXPECT_EQ(modeOf(folder + "/" + locks[0]), 0600);
}

const PrivacyCase kPrivacyCases[] = {
    {"Umask022", "022", false},
    {"Umask000", "000", false},
    {"Umask022AsAnOrdinaryUser", "022", true},
    {"Umask000AsAnOrdinaryUser", "000", true},
};

INSTANTIATE_TEST_SUITE_P(, RecoveryPrivacy, ::testing::ValuesIn(kPrivacyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A recovery folder that is a symbolic link (to a folder anyone may write),
// or another user's folder, is never used: no copy is written into it, none
// found there is offered, and the status bar says once that copies cannot be
// written, and again once they can.
class UnsafeRecoveryFolder : public ::testing::TestWithParam<bool> {};

TEST_P(UnsafeRecoveryFolder, IsNotUsedAndTheStatusBarSaysSoOnce) {
    const bool link = GetParam();
    if (!link && geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    TempDir dir;
    const AsTheKilledEditor next(QString::fromStdString(dir.path()) + "/data");
    const QString folder = ui::recovery::folder();
    const QString shared = QString::fromStdString(dir.path()) + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(chmod(shared.toLocal8Bit().constData(), 0777), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    if (link) {
        ASSERT_TRUE(QFile::link(shared, folder));
    } else {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(chown(folder.toLocal8Bit().constData(), 4242, 4242), 0);
    }
    const QString where = link ? shared : folder;
    leaveCopy(where + "/planted.recovery", "");
    EXPECT_TRUE(ui::recovery::orphans().empty()) << "a copy someone else could have put there was offered";

    const std::string path = dir.file("m.tie");
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(MissionShape{})));
    MissionDocument doc;
    auto script = std::make_shared<Script>();
    ui::MainWindow window(doc, std::make_unique<ScriptedPrompts>(script));
    window.show();
    ASSERT_TRUE(window.openMissionFile(QString::fromStdString(path)));
    auto* list = window.findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"));
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("EditFGName"));
    clickRow(list, 0);
    QStatusBar* bar = window.statusBar();

    typeKeys(name, "a");
    EXPECT_FALSE(window.autosaveNow());
    EXPECT_TRUE(bar->currentMessage().startsWith("Recovery copies cannot be written: ")) << bar->currentMessage().toStdString();
    EXPECT_TRUE(bar->currentMessage().contains(link ? "symbolic link" : "belongs to user 4242")) << bar->currentMessage().toStdString();
    EXPECT_EQ(everything(where), QStringList{"planted.recovery"});
    // Said once, not at every copy that fails.
    bar->clearMessage();
    typeKeys(name, "b");
    EXPECT_FALSE(window.autosaveNow());
    EXPECT_EQ(bar->currentMessage(), QString());

    // The folder put right: copies are written again, and the status bar says so.
    if (link)
        ASSERT_TRUE(QFile::remove(folder));
    else
        ASSERT_EQ(chown(folder.toLocal8Bit().constData(), geteuid(), getegid()), 0);
    typeKeys(name, "c");
    EXPECT_TRUE(window.autosaveNow());
    EXPECT_EQ(bar->currentMessage(), "Recovery copies can be written again.");
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(QDir(folder).entryList({"*.recovery"}, QDir::Files).size(), link ? 1 : 2);
    EXPECT_EQ(everything(shared), link ? QStringList{"planted.recovery"} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(, UnsafeRecoveryFolder, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SymbolicLink" : "AnotherUsersFolder"; });

// A write that fails on the worker thread (here past a file size limit, as on
// a full disk) is said once, and so is the first copy written after it.
TEST(Recovery, AFailingWriteIsSaidOnceAndSoIsTheRecovery) {
    TempDir dir;
    const AsTheKilledEditor next(QString::fromStdString(dir.path()) + "/data");
    const std::string path = dir.file("m.tie");
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(MissionShape{})));
    MissionDocument doc;
    ui::MainWindow window(doc, std::make_unique<ScriptedPrompts>(std::make_shared<Script>()));
    window.show();
    ASSERT_TRUE(window.openMissionFile(QString::fromStdString(path)));
    clickRow(window.findChild<ui::FlightGroupList*>(QStringLiteral("ListFG")), 0);
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("EditFGName"));
    QStatusBar* bar = window.statusBar();
    // On the worker thread, as the editor writes copies while work goes on;
    // the result comes back to the window's thread.
    typeKeys(name, "a");
    ASSERT_NO_FATAL_FAILURE(withFileSizeLimit(4096, [&] {
        window.autosaveInBackground();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->currentMessage().isEmpty(); }, 20000));
    }));
    EXPECT_TRUE(bar->currentMessage().startsWith("Recovery copies cannot be written: ")) << bar->currentMessage().toStdString();
    EXPECT_TRUE(bar->currentMessage().contains(std::strerror(EFBIG))) << bar->currentMessage().toStdString();
    bar->clearMessage();
    typeKeys(name, "b");
    bool written = true;
    ASSERT_NO_FATAL_FAILURE(withFileSizeLimit(4096, [&] { written = window.autosaveNow(); }));
    EXPECT_FALSE(written);
    EXPECT_EQ(bar->currentMessage(), QString()) << "said again at the next copy that failed";
    typeKeys(name, "c");
    EXPECT_TRUE(window.autosaveNow());
    EXPECT_EQ(bar->currentMessage(), "Recovery copies can be written again.");
    bar->clearMessage();
    typeKeys(name, "d");
    EXPECT_TRUE(window.autosaveNow());
    EXPECT_EQ(bar->currentMessage(), QString());
    EXPECT_EQ(QDir(ui::recovery::folder()).entryList({"*.recovery"}, QDir::Files).size(), 1);
}

}  // namespace
}  // namespace vessik::testkit
