// Driving the main window as a user would: picking rows from drop-down lists,
// clicking entries, typing key by key, editing grid cells. Questions the
// window asks (file dialogs, unsaved changes, errors) are answered by a
// script instead of a person.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <QToolButton>
#include <csignal>
#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <memory>
#include <string>
#include <vector>

#include "common/fglist.h"
#include "main/mainwindow.h"
#include "session/prompts.h"
#include "mission.h"
#include "missionfactory.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vessik::testkit {

// What the scripted user answers, and what the window asked.
struct Script {
    std::deque<QString> openAnswers;  // empty text = cancel
    std::deque<QString> saveAnswers;
    std::deque<ui::UnsavedAnswer> unsavedAnswers;
    bool replaceAnswer = true;
    bool deleteAnswer = true;

    QStringList errors;
    QStringList errorTitles;
    int unsavedQuestions = 0;
    QStringList replaceQuestions;
    QStringList deleteReferences;
    int deleteQuestions = 0;

    bool readOnlyAnswer = false;
    bool changedAnswer = false;
    bool reloadAnswer = false;
    std::deque<ui::RecoveryAnswer> recoveryAnswers;  // empty: Later
    QStringList readOnlyQuestions;
    QStringList changedQuestions;
    QStringList reloadQuestions;
    QStringList recoveryQuestions;  // the file each copy belongs to
    QStringList informations;
    ui::OutsideAnswer outsideAnswer = ui::OutsideAnswer::Clear;
    QStringList outsideQuestions;  // the lines of each question about references not found
};

class ScriptedPrompts : public ui::Prompts {
public:
    explicit ScriptedPrompts(std::shared_ptr<Script> script) : s_(std::move(script)) {}

    QString openMissionFile(QWidget*, const QString&) override { return take(s_->openAnswers); }
    QString saveMissionFile(QWidget*, const QString&) override { return take(s_->saveAnswers); }
    bool confirmReplace(QWidget*, const QString& path) override {
        s_->replaceQuestions << path;
        return s_->replaceAnswer;
    }
    ui::UnsavedAnswer askUnsaved(QWidget*, const QString&) override {
        ++s_->unsavedQuestions;
        if (s_->unsavedAnswers.empty()) {
            ADD_FAILURE() << "unexpected unsaved-changes question";
            return ui::UnsavedAnswer::Cancel;
        }
        const ui::UnsavedAnswer a = s_->unsavedAnswers.front();
        s_->unsavedAnswers.pop_front();
        return a;
    }
    bool confirmDelete(QWidget*, const QString&, const QStringList& references) override {
        ++s_->deleteQuestions;
        s_->deleteReferences = references;
        return s_->deleteAnswer;
    }
    void showError(QWidget*, const QString& title, const QString& text) override {
        s_->errorTitles << title;
        s_->errors << text;
    }
    bool confirmReplaceReadOnly(QWidget*, const QString& path) override {
        s_->readOnlyQuestions << path;
        return s_->readOnlyAnswer;
    }
    bool confirmReplaceChanged(QWidget*, const QString& path) override {
        s_->changedQuestions << path;
        return s_->changedAnswer;
    }
    bool askReload(QWidget*, const QString& path, bool) override {
        s_->reloadQuestions << path;
        return s_->reloadAnswer;
    }
    ui::RecoveryAnswer askRecovery(QWidget*, const QString& file, const QString&) override {
        s_->recoveryQuestions << file;
        if (s_->recoveryAnswers.empty()) return ui::RecoveryAnswer::Later;
        const ui::RecoveryAnswer a = s_->recoveryAnswers.front();
        s_->recoveryAnswers.pop_front();
        return a;
    }
    void showInformation(QWidget*, const QString&, const QString& text) override { s_->informations << text; }
    ui::OutsideAnswer askOutsideReferences(QWidget*, const QStringList& references) override {
        s_->outsideQuestions << references.join(QLatin1Char('\n'));
        return s_->outsideAnswer;
    }

private:
    static QString take(std::deque<QString>& answers) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return {};
        }
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    std::shared_ptr<Script> s_;
};

// --- user actions -------------------------------------------------------------

// Opens the list and picks the row with the keyboard, as a user does.
inline void pickRow(QComboBox* box, int row) {
    ASSERT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    ASSERT_LT(row, box->count()) << box->objectName().toStdString();
    box->showPopup();
    QAbstractItemView* view = box->view();
    view->setCurrentIndex(view->model()->index(row, box->modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
}

inline void clickRow(ui::FlightGroupList* list, int row) {
    ASSERT_LT(row, list->count());
    list->scrollToRow(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
}

inline void clickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Types text key by key, letting the event loop run after each key as it
// does between a person's keystrokes (boxes about a key open then).
inline void typeKeys(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QTest::keyClicks(target, QString(c));
        QApplication::processEvents();
    }
}

// Replaces the text by typing it key by key after clearing the box.
inline void retype(QLineEdit* edit, const QString& text) {
    // Keys go to the window in front; a popup closed before may have left none.
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (!edit->text().isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    QApplication::processEvents();
    typeKeys(edit, text);
}

// Clicks a button; a check box or radio button on its indicator, which is
// where a click counts however wide the layout made the control.
// Types characters that no key of a US layout gives, as a keyboard of
// another layout (or an input method) delivers them.
inline void typeCharacters(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }
}

inline void click(QAbstractButton* button) {
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QPoint at = button->rect().center();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    if (radio || qobject_cast<QCheckBox*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        at = button->style()
                 ->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button)
                 .center();
    }
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// Opens the cell's editor with a double click, replaces its text key by key,
// and, when commit is set, closes the editor with Return.
inline void typeIntoCell(QTableWidget* grid, int column, int row, const QString& text, bool commit = true) {
    QTableWidgetItem* item = grid->item(row, column);
    ASSERT_NE(item, nullptr);
    const QPoint at = grid->visualItemRect(item).center();
    QApplication::setActiveWindow(grid->window());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (!editor->text().isEmpty()) QTest::keyClick(editor, Qt::Key_Backspace);
    QApplication::processEvents();
    typeKeys(editor, text);
    if (commit) {
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();  // the view commits the editor's text queued
    }
}

// Runs action with the process's file size limit lowered to bytes, so that
// every write past it fails (SIGXFSZ ignored meanwhile); both are put back.
inline void withFileSizeLimit(rlim_t bytes, const std::function<void()>& action) {
    rlimit keep{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
    rlimit small = keep;
    small.rlim_cur = bytes;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    action();
    setrlimit(RLIMIT_FSIZE, &keep);
    std::signal(SIGXFSZ, previous);
}

// Runs act on the next message box as soon as it is open, as a person would
// answer it: the editor opens its boxes once the handler that asked has returned.
// With every set, it answers every box until owner is destroyed.
inline void whenBoxOpens(std::function<void(QMessageBox*)> act, QObject* owner = nullptr) {
    auto* poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act, owner] {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        if (!box || box->property("vessikAnswered").toBool()) return;
        box->setProperty("vessikAnswered", true);
        if (!owner) {
            poll->stop();
            poll->deleteLater();
        }
        // Answered from the box's own event loop, not from inside this
        // timer: a box that opens as this one closes would otherwise wait
        // for a timer that cannot fire again until this call returns.
        QMetaObject::invokeMethod(box, [act, box] { act(box); }, Qt::QueuedConnection);
    });
    poll->start();
}

// How the lists of the roster (motherships, flight-group targets) show
// flight group fg: its number, then its display name.
inline QString rosterRow(const MissionDocument& doc, int fg) {
    return QString::number(fg) + QStringLiteral(": ") + QString::fromLatin1(doc.displayName(fg));
}

// A mission of n flight groups as the editor adds them, named "Group 1" and
// on: showing one rewrites nothing, so the history holds only the user's edits.
inline std::vector<std::uint8_t> plainMission(int n) {
    MissionDocument d;
    d.newMission();
    for (int i = 1; i < n; ++i) d.addFlightGroup();
    for (int i = 1; i <= n; ++i) d.setFgName(i, "Group " + std::to_string(i));
    return d.serialize();
}

// --- the window under test -------------------------------------------------------

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        script = std::make_shared<Script>();
        window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Made in idle moments after the first frame, when not at once.
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->partsBuilt(); }));
    }
    void TearDown() override {
        // Nothing may be left to answer: every scripted answer was asked for.
        EXPECT_TRUE(script->openAnswers.empty());
        EXPECT_TRUE(script->saveAnswers.empty());
        EXPECT_TRUE(script->unsavedAnswers.empty());
        window.reset();
    }

    template <class T>
    T* ctl(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << "no control " << name;
        return w;
    }
    QComboBox* combo(const char* name) { return ctl<QComboBox>(name); }
    QLineEdit* edit(const char* name) { return ctl<QLineEdit>(name); }
    ui::FlightGroupList* fgList() { return ctl<ui::FlightGroupList>("ListFG"); }

    // Writes a mission file into the temporary folder and opens it with the
    // open button, as a user would.
    std::string openMission(const std::vector<std::uint8_t>& bytes, const std::string& name = "m.tie") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeBytes(path, bytes));
        script->openAnswers.push_back(QString::fromStdString(path));
        QTest::mouseClick(ctl<QToolButton>("SpeedButton2"), Qt::LeftButton);
        return path;
    }
    // A mission of n flight groups whose records are random bytes.
    std::string openRandomMission(int flightGroups, std::uint32_t seed = 7) {
        MissionShape shape;
        shape.flightGroups = flightGroups;
        shape.messages = 2;
        shape.seed = seed;
        return openMission(makeMissionBytes(shape));
    }
    void selectFg(int fg) { clickRow(fgList(), fg - 1); }

    std::uint8_t byteOf(int fg, ByteField f) const { return doc.byte(fg, f); }
    std::int16_t wordOf(int fg, WordField f) const { return doc.word(fg, f); }

    TempDir dir;
    MissionDocument doc;  // outlives the window
    std::shared_ptr<Script> script;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace vessik::testkit
