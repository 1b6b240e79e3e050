// Several flight groups at once in the flight group list: selecting with
// the keyboard and the mouse, duplicate, copy, cut, paste (through the real
// clipboard, also into a second window) and moving; every reference keeps
// naming its group, and each is one step undone and redone to the same bytes.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <memory>

#include "groupops.h"
#include "layout.h"
#include "common/fglist.h"
#include "session/prompts.h"
#include "textform.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

class GroupsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(linkedGroups().serialize(), "six.tie");
        QApplication::processEvents();
        opened = doc.serialize();
    }
    QUndoStack* stack() { return window->edits().undoStack(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        fgList()->setFocus();
        QTest::keyClick(fgList(), static_cast<Qt::Key>(k), m);
        QApplication::processEvents();
    }
    // Groups 'from' to 'to' selected as a user does: a click, then Shift+click.
    void selectRange(int from, int to) {
        selectFg(from);
        const QRect r = fgList()->rowRect(to - 1);
        QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, Qt::ShiftModifier, r.center());
        QApplication::processEvents();
    }
    // The bytes an operation of the model gives on the mission as opened.
    std::vector<std::uint8_t> expected(const std::function<void(MissionDocument&)>& op) {
        MissionDocument m;
        EXPECT_TRUE(MissionDocument::parse(opened, m));
        op(m);
        return m.serialize();
    }
    // One step that undoes to the mission as it was and redoes to the same bytes.
    void expectOneStep(int stepsBefore, const std::vector<std::uint8_t>& before) {
        const std::vector<std::uint8_t> after = doc.serialize();
        ASSERT_EQ(stack()->count(), stepsBefore + 1);
        stack()->undo();
        EXPECT_TRUE(doc.serialize() == before);
        stack()->redo();
        EXPECT_TRUE(doc.serialize() == after);
    }
    std::vector<std::uint8_t> opened;
};

TEST_F(GroupsTest, ShiftClickSelectsSeveralAndCtrlDDuplicatesThem) {
    selectRange(2, 4);
    EXPECT_EQ(window->currentFg(), 4);  // the pages show the group with the focus
    EXPECT_EQ(window->statusField(QStringLiteral("StatusSelection"))->text(), "3 selected");
    EXPECT_TRUE(doc.serialize() == opened);  // selecting writes nothing

    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(doc.serialize() == expected([](MissionDocument& m) {
        GroupEdit e;
        ASSERT_TRUE(duplicateGroups(m, {2, 3, 4}, e));
    }));
    EXPECT_EQ(fgList()->count(), 9);
    EXPECT_EQ(fgList()->selectedRows().size(), 3);
    EXPECT_EQ(window->currentFg(), 5);  // the copies are selected
    EXPECT_EQ(stack()->undoText(), "Duplicate FG 2 B, FG 3 C, FG 4 D");
    expectOneStep(0, opened);
}

TEST_F(GroupsTest, MovingWithTheKeysKeepsEveryReference) {
    selectFg(4);
    key(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    const auto up = expected([](MissionDocument& m) {
        GroupEdit e;
        ASSERT_TRUE(moveGroups(m, {4}, 3, e));
    });
    EXPECT_TRUE(doc.serialize() == up);
    EXPECT_EQ(window->currentFg(), 3);
    EXPECT_EQ(doc.text(3, fgrec::Name), "D");
    EXPECT_EQ(doc.byte(2, fgrec::ArrivalMothership), 2);  // B's mothership D, now group 3
    expectOneStep(0, opened);

    key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(doc.serialize() == opened);  // back down where it was
    EXPECT_EQ(stack()->count(), 2);

    // Ctrl+A selects every group; Delete takes the selected ones out in one step.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(fgList()->selectedRows().size(), 6);
    selectFg(1);
    const QRect third = fgList()->rowRect(2);
    QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, Qt::ControlModifier, third.center());
    const std::vector<std::uint8_t> beforeDelete = doc.serialize();
    const int steps = stack()->count();
    key(Qt::Key_Delete);
    EXPECT_EQ(doc.flightGroupCount(), 4);
    EXPECT_EQ(doc.text(1, fgrec::Name), "B");
    EXPECT_EQ(script->deleteQuestions, 1);  // F names A
    EXPECT_EQ(script->deleteReferences, QStringList{"FG 6 F > Arrival > Mothership names FG 1 A"});
    EXPECT_EQ(doc.byte(1, fgrec::ArrivalMothership), 1);  // B's mothership D, now group 2
    EXPECT_EQ(doc.byte(4, fgrec::ArrivalViaMothership), 0);  // F's mothership A is gone: by hyperspace
    expectOneStep(steps, beforeDelete);
}

// A group moved with the keys, or the move undone and redone, stays on the
// pages all along: they are never emptied for "no group" in between (which
// would disable every page and take the focus from a box).
TEST_F(GroupsTest, AMovedGroupStaysOnThePagesAllAlong) {
    selectFg(4);
    std::vector<int> shown;
    QObject::connect(&window->selection(), &ui::Selection::fgChanged, window.get(), [&](int fg) { shown.push_back(fg); });
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int at;  // where D is afterwards
    } steps[] = {
        {"up", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 3},
        {"up again", Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"undo", Qt::Key_Z, Qt::ControlModifier, 3},
        {"redo", Qt::Key_Y, Qt::ControlModifier, 2},
        {"down", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        shown.clear();
        key(s.key, s.mods);
        EXPECT_EQ(doc.text(s.at, fgrec::Name), "D");
        EXPECT_EQ(window->currentFg(), s.at);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 0);
        EXPECT_EQ(edit("EditFGName")->text(), "D");
    }
}

TEST_F(GroupsTest, CopyAndPasteThroughTheClipboard) {
    selectRange(2, 4);
    key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("application/x-vessik-flight-groups")));
    EXPECT_TRUE(data->text().contains(QStringLiteral("\"vessik-flight-groups\"")));

    selectFg(6);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(doc.serialize() == expected([](MissionDocument& m) {
        GroupEdit e;
        ASSERT_TRUE(pasteGroups(m, takeGroups(m, {2, 3, 4}), 6, {}, e));
    }));
    EXPECT_TRUE(script->informations.isEmpty());  // all in the mission they came from
    expectOneStep(0, opened);

    // Cut takes them out, in one step.
    const std::vector<std::uint8_t> pasted = doc.serialize();
    selectRange(7, 9);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(doc.flightGroupCount(), 6);
    EXPECT_TRUE(doc.serialize() == opened);
    expectOneStep(1, pasted);
}

TEST_F(GroupsTest, PasteIntoASecondWindowListsOutsideReferences) {
    selectFg(6);  // F, whose mothership A is not copied
    key(Qt::Key_C, Qt::ControlModifier);

    MissionDocument otherDoc;
    auto otherScript = std::make_shared<Script>();
    ui::MainWindow other(otherDoc, std::make_unique<ScriptedPrompts>(otherScript));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const std::string path = dir.file("other.tie");
    MissionDocument two;
    two.newMission();
    two.addFlightGroup();
    ASSERT_TRUE(two.write(path));
    otherScript->openAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(other.findChild<QToolButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
    auto* list = other.findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"));
    clickRow(list, 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();

    ASSERT_EQ(otherDoc.flightGroupCount(), 3);
    EXPECT_EQ(otherDoc.text(2, fgrec::Name), "F");
    // A is not in the other mission: the question names both groups, and
    // the reference is cleared (the default answer).
    ASSERT_EQ(otherScript->outsideQuestions.size(), 1);
    EXPECT_EQ(otherScript->outsideQuestions[0],
              "F: Arrival > Mothership names A (FG 1 of the copied mission); FG 1 here is Unnamed");
    EXPECT_EQ(otherDoc.byte(2, fgrec::ArrivalViaMothership), 0);
    EXPECT_TRUE(otherScript->informations.isEmpty());
}

// A clipboard too large to read without freezing the window is refused with
// its size, even when it holds flight groups that would paste.
TEST_F(GroupsTest, AClipboardTooLargeToReadAtOnceIsRefused) {
    selectFg(1);
    key(Qt::Key_C, Qt::ControlModifier);
    QString text = QGuiApplication::clipboard()->text();
    const QString source = QStringLiteral("\"source\": \"");
    ASSERT_TRUE(text.contains(source));
    text.replace(source, source + QString(17 << 20, QLatin1Char('x')));
    QGuiApplication::clipboard()->setText(text);
    key(Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(script->errors.size(), 1);
    EXPECT_TRUE(script->errors[0].startsWith(QStringLiteral("Cannot paste: the clipboard holds 18 MB of text, and the "
                                                           "editor pastes at most 16 MB")))
        << script->errors[0].toStdString();
    EXPECT_TRUE(doc.serialize() == opened);
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(GroupsTest, AClipboardThatIsNoFragmentIsRefused) {
    QGuiApplication::clipboard()->setText(QStringLiteral("{\"format\": \"vessik-flight-groups\", \"version\": 1}"));
    selectFg(1);
    key(Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(script->errors.size(), 1);
    EXPECT_EQ(script->errors[0], "Cannot paste: $: missing key \"FlightGroups\"; this is not a set of flight groups");
    EXPECT_TRUE(doc.serialize() == opened);
    EXPECT_EQ(stack()->count(), 0);
}

// A drag of the list's selected rows, as the list itself starts one, ended by
// a drop at `at` (viewport co-ordinates). QDrag runs a loop of its own, so
// the events it would send are sent here. Returns whether the list took it.
bool dragSelectionTo(ui::FlightGroupList* list, QPoint at, QMimeData* data = nullptr) {
    std::unique_ptr<QMimeData> own;
    if (!data) {
        own.reset(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
        data = own.get();
    }
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    const bool taken = enter.isAccepted();
    QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &drop);
    QApplication::processEvents();
    return taken;
}

TEST_F(GroupsTest, DraggingInTheListMovesTheSelectedGroups) {
    auto* list = fgList();
    // Where on row (0-based) a drop lands: its upper or lower half, or below every row.
    enum Spot { Upper, Lower, Below };
    const auto spot = [&](int row, Spot s) {
        if (s == Below) {
            const QRect last = list->rowRect(list->count() - 1);
            return QPoint(last.center().x(), last.bottom() + 10);
        }
        const QRect r = list->rowRect(row);
        return QPoint(r.center().x(), s == Upper ? r.top() + 2 : r.bottom() - 2);
    };
    struct Case {
        const char* name;
        std::vector<int> groups;  // selected by clicks, the last one current
        int row;
        Spot at;
        int to;  // where moveGroups puts the first; 0: nothing moves
    };
    const Case cases[] = {
        {"one group down", {2}, 4, Lower, 5},
        {"two groups to the top", {5, 6}, 0, Upper, 1},
        {"two apart to the end", {1, 3}, 0, Below, 5},
        {"onto its own row", {3}, 2, Upper, 0},
        {"onto its own row, lower half", {3}, 2, Lower, 0},
        {"inside its own block", {2, 3, 4}, 2, Lower, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.serialize() == opened);
        selectFg(c.groups.front());
        for (std::size_t i = 1; i < c.groups.size(); ++i) {
            const QRect r = list->rowRect(c.groups[i] - 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
        }
        ASSERT_EQ(window->currentFg(), c.groups.back());
        // Each case starts where the last was undone: a new step replaces that one.
        const int steps = stack()->index(), kept = stack()->count();
        EXPECT_TRUE(dragSelectionTo(list, spot(c.row, c.at)));
        if (c.to == 0) {
            EXPECT_TRUE(doc.serialize() == opened);
            EXPECT_EQ(stack()->count(), kept);  // no step, not even an empty one
            EXPECT_EQ(stack()->index(), steps);
            continue;
        }
        EXPECT_TRUE(doc.serialize() == expected([&](MissionDocument& m) {
            GroupEdit e;
            ASSERT_TRUE(moveGroups(m, c.groups, c.to, e));
        }));
        // The moved groups stay selected, the current one among them.
        std::vector<int> moved;
        for (int i = 0; i < static_cast<int>(c.groups.size()); ++i) moved.push_back(c.to + i);
        std::vector<int> selected;
        for (int row : list->selectedRows()) selected.push_back(row + 1);
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(selected, moved);
        EXPECT_EQ(window->currentFg(), moved.back());
        EXPECT_EQ(stack()->undoText().toStdString().rfind("Move ", 0), 0u);
        expectOneStep(steps, opened);
        stack()->undo();
    }

    // A drag from anywhere else is refused: another list's rows, or text.
    MissionDocument otherDoc;
    ui::MainWindow other(otherDoc, std::make_unique<ScriptedPrompts>(std::make_shared<Script>()));
    auto* otherList = other.findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"));
    otherList->setRowSelected(0, true);
    std::unique_ptr<QMimeData> foreign(otherList->model()->mimeData(otherList->selectionModel()->selectedIndexes()));
    QMimeData text;
    text.setText(QStringLiteral("1"));
    for (QMimeData* data : {foreign.get(), static_cast<QMimeData*>(&text)}) {
        EXPECT_FALSE(dragSelectionTo(list, spot(0, Upper), data));
        EXPECT_TRUE(doc.serialize() == opened);
    }
    // A mission file dropped on the list is the window's: it opens.
    const std::string path = dir.file("dropped.tie");
    ASSERT_TRUE(writeBytes(path, plainMission(3)));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    EXPECT_TRUE(dragSelectionTo(list, spot(0, Upper), &file));
    QTRY_COMPARE(list->count(), 3);
    EXPECT_EQ(doc.fileName(), path);
}

// The pixels of rect that differ from its first pixel (the gutter's own colour).
int inkIn(const QImage& image, const QRect& rect) {
    const QRgb ground = image.pixel(rect.topLeft());
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) ink += image.pixel(x, y) != ground;
    return ink;
}

TEST_F(GroupsTest, TheListShowsGroupNumbersAndTheFilterSaysWhenOnlyANumberMatched) {
    // Fourteen groups named by letters; the third is "Red 12", a name that
    // holds the number of another group.
    MissionDocument m = linkedGroups();
    for (int g = 7; g <= 14; ++g) {
        m.addFlightGroup();
        m.setFgName(g, std::string(1, static_cast<char>('A' + g - 1)));
    }
    m.setFgName(3, "Red 12");
    openMission(m.serialize(), "fourteen.tie");
    auto* list = qobject_cast<ui::FlightGroupList*>(fgList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 14);
    EXPECT_EQ(list->rowText(0), "(1) X-wing A");  // the row texts are as they were
    EXPECT_EQ(list->rowText(11), "(1) X-wing L");

    // Each row's number is painted in the gutter left of its text, and it is
    // the group's number, not the row's place on the screen.
    const auto gutterOf = [&](int row) {
        list->scrollToRow(row);
        const QImage shot = list->viewport()->grab().toImage();
        const QRect r = list->numbers()->numberRect(list->rowRect(row), list->fontMetrics());
        return shot.copy(r);
    };
    std::vector<QImage> gutters;
    for (int row = 0; row < list->count(); ++row) gutters.push_back(gutterOf(row));
    const QImage one = gutters[0], twelve = gutters[11];
    EXPECT_GT(inkIn(one, one.rect()), 0);
    EXPECT_GT(inkIn(twelve, twelve.rect()), inkIn(one, one.rect()));  // two digits against one
    for (std::size_t a = 0; a < gutters.size(); ++a)
        for (std::size_t b = a + 1; b < gutters.size(); ++b)
            EXPECT_FALSE(gutters[a] == gutters[b]) << "rows " << a + 1 << " and " << b + 1 << " show one number";
    const QRect text = list->numbers()->textRect(list->rowRect(0), list->fontMetrics());
    EXPECT_GE(text.left(), one.width());  // the text starts past the gutter
    EXPECT_LE(list->fontMetrics().horizontalAdvance(list->rowText(0)), text.width());

    QLineEdit* filter = edit("FilterFG");
    auto* note = ctl<QLabel>("FilterNote");
    struct Case {
        const char* typed;
        std::vector<int> shown;
        const char* note;  // "" when hidden
    };
    const Case cases[] = {
        {"12", {3, 12}, "Matched by number: FG 12"},  // FG 3 by its name
        {"Red", {3}, ""},
        {"12 red", {3}, ""},  // FG 12 holds no "red"
        {"4 9", {}, ""},      // one row cannot have two numbers
        {"9", {9}, "Matched by number: FG 9"},
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        retype(filter, QString::fromLatin1(c.typed));
        std::vector<int> shown;
        for (int r = 0; r < list->count(); ++r)
            if (!list->isRowHidden(r)) shown.push_back(r + 1);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(note->isHidden() ? QString() : note->text(), QString::fromLatin1(c.note));
        if (QString::fromLatin1(c.typed) == "12") {
            EXPECT_TRUE(gutterOf(11) == twelve);  // FG 12, now the second row shown
        }
    }
    // A rename that puts the number into the name: now matched by its text.
    retype(filter, QStringLiteral("9"));
    selectFg(9);
    retype(edit("EditFGName"), QStringLiteral("I9"));
    EXPECT_TRUE(note->isHidden());
}

// The question about outside references not found is a real box, closed by a key.
TEST(GroupsRealBox, OutsideReferencesAreSaidInABoxClosedByAKey) {
    MissionDocument source = linkedGroups();
    const std::string text = textform::exportFragment(takeGroups(source, {6}, "/elsewhere/six.tie"));
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));

    MissionDocument doc;
    doc.newMission();
    ui::MainWindow window(doc, std::make_unique<ui::DialogPrompts>());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.RefreshMissionView();
    auto* list = window.findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"));
    ASSERT_EQ(list->count(), 1);
    clickRow(list, 0);
    QString said;
    bool answered = false;
    whenBoxOpens([&](QMessageBox* box) {
        said = box->text() + "\n" + box->informativeText();
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        QTest::keyClick(box, Qt::Key_Return);
        answered = true;
    });
    list->setFocus();
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 60000);
    EXPECT_EQ(doc.flightGroupCount(), 2);
    EXPECT_TRUE(said.contains(QStringLiteral("F: Arrival > Mothership names A (FG 1 of the copied mission); FG 1 here is")))
        << said.toStdString();
    EXPECT_EQ(doc.byte(2, fgrec::ArrivalViaMothership), 0);  // Return takes the default: cleared
}

}  // namespace
}  // namespace vessik::testkit
