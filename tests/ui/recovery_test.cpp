// A crash loses at most the last minute of work: an editor killed in the
// middle of editing leaves a recovery copy, which the next start offers; and
// wherever a write of a copy is cut short, the newest complete copy is what
// is offered and nothing else is left behind.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include "maindriver.h"
#include "main/recovery.h"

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
// and settings under home; killAt as VESSIK_RECOVERY_KILL_AT when given.
void startChild(QProcess& child, const QString& home, const std::string& path, const QStringList& names,
                const QString& killAt = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!killAt.isEmpty()) env.insert("VESSIK_RECOVERY_KILL_AT", killAt);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VESSIK_RECOVERY_CHILD), QStringList{QString::fromStdString(path)} + names);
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
    ui::Tfrmmain window(doc, std::make_unique<ScriptedPrompts>(script));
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
        ui::Tfrmmain window(doc, std::make_unique<ScriptedPrompts>(script));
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
    ui::Tfrmmain window(doc, std::make_unique<ScriptedPrompts>(script));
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

}  // namespace
}  // namespace vessik::testkit
