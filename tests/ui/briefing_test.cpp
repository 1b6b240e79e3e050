// The briefing editor: both tables edited in place with the keyboard, one
// step of the history per row typed in, and the saved file holding what was
// typed, read back here straight from the bytes.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QUndoStack>

#include "layout.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

// The 128 tags and 128 strings of a file, read from its bytes: from the start
// of the tags, an int16 length, then that many characters (none when it is 0
// or below).
struct Entry {
    std::int16_t length = 0;
    std::string text;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> readTables(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::vector<Entry> out;
    for (int i = 0; i < 256; ++i) {
        Entry e;
        e.length = static_cast<std::int16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
        at += 2;
        if (e.length > 0) {
            e.text.assign(reinterpret_cast<const char*>(&bytes.at(at)), static_cast<std::size_t>(e.length));
            at += static_cast<std::size_t>(e.length);
        }
        out.push_back(e);
    }
    return out;
}

QString latin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

class BriefingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        shape.flightGroups = 2;
        shape.tagLengths = {300, -4, 7};
        shape.stringLengths = {5, 0, 299, 10, 10, 10, 10, 10, 10, 10, 10, 20};
        original = makeMissionBytes(shape);
        path = openMission(original, "brief.tie");
        tablesAt = blockBoundaries(shape).at(7);  // header, rest, groups, messages, three blocks
        ctl<QAction>("Briefing strings")->trigger();
        dialog = window->findChild<QDialog*>("Tfrmbriefing");
        ASSERT_TRUE(dialog && dialog->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        tags = dialog->findChild<QListWidget*>("ListBox1");
        texts = dialog->findChild<QListWidget*>("ListBox2");
    }
    QUndoStack* stack() { return window->edits().undoStack(); }
    QLineEdit* openEditor() {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr) << "no row was opened";
        return editor;
    }
    // A click on a row; it takes the keyboard, as a real click does.
    void clickInto(QListWidget* list, int row) {
        clickRow(list, row);
        list->setFocus(Qt::MouseFocusReason);
    }
    // Keys typed one by one, each to where the focus is after the one before.
    void typeInFocus(const QString& text) {
        for (QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QApplication::processEvents();
        }
    }
    void pressInFocus(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QApplication::processEvents();
    }

    MissionShape shape;
    std::vector<std::uint8_t> original;
    std::string path;
    std::size_t tablesAt = 0;
    QDialog* dialog = nullptr;
    QListWidget* tags = nullptr;
    QListWidget* texts = nullptr;
};

TEST_F(BriefingTest, RowsAreEditedInPlaceAndSavedAsTheFileHoldsThem) {
    EXPECT_EQ(dialog->findChild<QLabel*>("Label2")->text(), "Briefing texts");
    std::vector<Entry> expected = readTables(original, tablesAt);
    const auto entry = [](int table, int n) { return static_cast<std::size_t>(table * 128 + n - 1); };

    // F2 opens string 12; End and the keys typed add to its text.
    clickInto(texts, 11);
    pressInFocus(Qt::Key_F2);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    pressInFocus(Qt::Key_End);
    typeKeys(editor, " there");
    // A character one byte cannot hold is refused, as in the name box.
    typeCharacters(editor, QStringLiteral("\u20ac"));
    pressInFocus(Qt::Key_Return);
    expected[entry(1, 12)].text += " there";
    expected[entry(1, 12)].length = static_cast<std::int16_t>(expected[entry(1, 12)].text.size());
    ASSERT_LE(expected[entry(1, 12)].length, 255);
    EXPECT_EQ(texts->item(11)->text(), latin(expected[entry(1, 12)].text));
    EXPECT_EQ(stack()->count(), 1) << "the keys typed into one row are one step";
    EXPECT_EQ(stack()->undoText(), "Briefing string 12");

    // The first key typed opens a row and replaces its text; so does a
    // double-click and the keys typed after it. Latin-1 as every text.
    clickInto(texts, 4);
    typeInFocus(QStringLiteral("Zed"));
    pressInFocus(Qt::Key_Return);
    expected[entry(1, 5)] = {3, "Zed"};
    clickInto(tags, 1);
    QTest::mouseDClick(tags->viewport(), Qt::LeftButton, {}, tags->visualItemRect(tags->item(1)).center());
    QApplication::processEvents();
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    typeCharacters(editor, QStringLiteral("D\u00e9j\u00e0"));
    pressInFocus(Qt::Key_Tab);
    expected[entry(0, 2)] = {4, "D\xe9j\xe0"};  // the tag read with length -4 takes the new one

    // At most 255 characters: the tag of 300 opens with its first 255 and
    // takes no more; one taken away leaves 254.
    clickInto(tags, 0);
    pressInFocus(Qt::Key_F2);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().size(), 255);
    pressInFocus(Qt::Key_End);
    typeKeys(editor, "x");
    pressInFocus(Qt::Key_Backspace);
    pressInFocus(Qt::Key_Return);
    expected[entry(0, 1)].text.resize(254);
    expected[entry(0, 1)].length = 254;

    // Escape puts the text back and leaves no step.
    const int steps = stack()->count();
    clickInto(texts, 6);
    typeInFocus(QStringLiteral("gone"));
    pressInFocus(Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Esc closed the window, not the row";
    EXPECT_EQ(stack()->count(), steps);
    EXPECT_EQ(texts->item(6)->text(), latin(expected[entry(1, 7)].text));

    pressInFocus(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isWindowModified());
    const std::vector<std::uint8_t> saved = readBytes(path);
    const std::vector<Entry> got = readTables(saved, tablesAt);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "entry " << i;
    // The blocks before and after the tables are the file's.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(tablesAt), saved.begin()));
    EXPECT_TRUE(std::equal(original.end() - static_cast<std::ptrdiff_t>(block::kTail), original.end(),
                           saved.end() - static_cast<std::ptrdiff_t>(block::kTail)));

    // Undo goes back row by row, from the list, showing the row it restored.
    pressInFocus(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tags->currentRow(), 0);
    EXPECT_EQ(tags->item(0)->text().size(), 300);
    EXPECT_EQ(QApplication::focusWidget(), tags);
    pressInFocus(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(tags->item(1)->text(), "");
    EXPECT_EQ(window->document().briefingTags()[1].length, -4);
    pressInFocus(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(tags->item(1)->text(), QString::fromLatin1("D\xe9j\xe0"));
}

}  // namespace
}  // namespace vessik::testkit
