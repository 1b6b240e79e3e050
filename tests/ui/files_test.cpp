// Saving a mission whose file went away on disk, and where the real file
// dialogs start: each box and dialog met for real and answered by keys.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <filesystem>

#include "session/settings.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

// Runs act on the next visible file dialog, from the dialog's own event loop.
void whenFileDialogOpens(std::function<void(QFileDialog*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d || !d->isVisible()) continue;
            poll->stop();
            poll->deleteLater();
            QMetaObject::invokeMethod(d, [act, d] { act(d); }, Qt::QueuedConnection);
            return;
        }
    });
    poll->start();
}

// Types a path into the dialog's name box key by key and presses Return.
void typePath(QFileDialog* d, const QString& path) {
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr) << "not the editor's own file dialog";
    QApplication::setActiveWindow(d);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    typeKeys(name, path);
    QTest::keyClick(name, Qt::Key_Return);
}

QString folderOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absolutePath(); }

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ui::DialogPrompts>());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void keys(Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), key, mods);
        QApplication::processEvents();
    }
    void addGroup() { QTest::mouseClick(window->findChild<QToolButton*>("SpeedButton6"), Qt::LeftButton); }

    TempDir a, b;
    MissionDocument doc;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(FilesTest, SavingAMissionWhoseFileWentAwaySaysSoAndDialogsStartBesideIt) {
    const std::string first = a.file("m.tie");
    MissionDocument m;
    m.newMission();
    ASSERT_TRUE(m.write(first).ok());

    // Opened by a path typed into the dialog: the folder typed is the one kept.
    QString openedIn;
    whenFileDialogOpens([&](QFileDialog* d) {
        openedIn = d->directory().absolutePath();
        typePath(d, QString::fromStdString(first));
    });
    keys(Qt::Key_O);
    ASSERT_EQ(doc.fileName(), first);
    EXPECT_EQ(ui::settings::lastFolder(), folderOf(first));

    // Deleted on disk, then saved: asked, and Return saves it there again.
    std::filesystem::remove(first);
    addGroup();
    QObject boxes;
    QStringList asked;
    Qt::Key answer = Qt::Key_Return;
    Qt::KeyboardModifiers answerMods = Qt::NoModifier;
    whenBoxOpens(
        [&](QMessageBox* box) {
            asked << box->text();
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, answer, answerMods);
        },
        &boxes);
    keys(Qt::Key_S);
    ASSERT_EQ(asked, QStringList{"m.tie no longer exists. Save it there again?"});
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(readBytes(first), doc.serialize());
    EXPECT_FALSE(window->edits().isModified());

    // Gone again; Escape saves nothing and leaves the changes unsaved.
    std::filesystem::remove(first);
    addGroup();
    answer = Qt::Key_Escape;
    keys(Qt::Key_S);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(window->edits().isModified());

    // Alt+A: Save as, whose dialog starts in the mission's folder with its name.
    answer = Qt::Key_A;
    answerMods = Qt::AltModifier;
    const std::string second = b.file("other.tie");
    QString savedFrom, offered;
    whenFileDialogOpens([&](QFileDialog* d) {
        savedFrom = d->directory().absolutePath();
        offered = d->findChild<QLineEdit*>("fileNameEdit")->text();
        typePath(d, QString::fromStdString(second));
    });
    keys(Qt::Key_S);
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(savedFrom, folderOf(first));
    EXPECT_EQ(offered, "m.tie");
    ASSERT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(doc.fileName(), second);
    EXPECT_EQ(ui::settings::lastFolder(), folderOf(second));

    // An untitled mission: the dialogs start in the folder used last.
    keys(Qt::Key_N);
    ASSERT_TRUE(doc.fileName().empty());
    QString untitledIn;
    whenFileDialogOpens([&](QFileDialog* d) {
        untitledIn = d->directory().absolutePath();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    keys(Qt::Key_O);
    EXPECT_EQ(untitledIn, folderOf(second));
    EXPECT_EQ(asked.size(), 3) << "no question for an untitled mission";
}

}  // namespace
}  // namespace vessik::testkit
