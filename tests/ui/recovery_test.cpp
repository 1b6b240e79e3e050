// A crash loses at most the last minute of work: an editor killed in the
// middle of editing leaves a recovery copy, which the next start offers.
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

TEST(Recovery, KilledEditorsWorkIsOfferedAndOpened) {
    TempDir dir;
    const std::string path = dir.file("crash.tie");
    MissionShape shape;
    shape.flightGroups = 4;
    ASSERT_TRUE(writeBytes(path, makeMissionBytes(shape)));
    const std::vector<std::uint8_t> original = readBytes(path);
    const QString home = QString::fromStdString(dir.path());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VESSIK_RECOVERY_CHILD), {QString::fromStdString(path), "Survivor"});
    ASSERT_TRUE(child.waitForStarted(10000));
    while (!child.canReadLine()) ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(child.readLine().trimmed(), "edited");

    // The copy is written a second after the edit; then the editor dies.
    const QDir folder(home + "/data/VessikTests/recovery_child/recovery");
    for (int i = 0; i < 600 && folder.entryList({"*.json"}, QDir::Files).isEmpty(); ++i) QTest::qWait(50);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(folder.entryList({"*.json"}, QDir::Files).size(), 1) << "no recovery copy before the kill";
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
    EXPECT_FALSE(QFile::exists(copies[0].mission)) << "the old copy went once this editor had its own";
    EXPECT_TRUE(ui::recovery::orphans().empty());

    // Saving puts the work into the file and leaves no copy behind.
    ASSERT_TRUE(window.SaveMissionCommand());
    EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join("\n").toStdString();
    EXPECT_EQ(readBytes(path), doc.serialize());
    EXPECT_TRUE(folder.entryList({"*.tie"}, QDir::Files).isEmpty());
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
    // What a killed editor leaves: a copy and its note, no live lock.
    auto leave = [&](const QString& name, const std::string& file) {
        EXPECT_TRUE(writeBytes((folder + "/" + name + ".tie").toStdString(), makeMissionBytes(MissionShape{})));
        QFile note(folder + "/" + name + ".json");
        EXPECT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("{\"file\": \"" + QByteArray::fromStdString(file) + "\"}");
    };
    leave("a", "");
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
    EXPECT_FALSE(QFile::exists(folder + "/a.tie"));

    // A copy older than its file is out of date.
    leave("b", path);
    QFile old(folder + "/b.tie");
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    old.close();
    window.offerRecovery();
    EXPECT_EQ(script->recoveryQuestions.size(), 2);
}

}  // namespace
}  // namespace vessik::testkit
