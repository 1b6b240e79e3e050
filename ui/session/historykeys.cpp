#include "historykeys.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "editsession.h"

namespace vessik::ui {

HistoryKeys::Key HistoryKeys::historyKey(const QKeyEvent& event) {
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    if (event.matches(QKeySequence::Undo) || pressed == QKeyCombination(Qt::CTRL | Qt::Key_Z)) return Key::Undo;
    if (event.matches(QKeySequence::Redo) || pressed == QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Z) ||
        pressed == QKeyCombination(Qt::CTRL | Qt::Key_Y))
        return Key::Redo;
    return Key::None;
}

namespace {

const QLineEdit* lineEditOf(const QObject* focus) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(focus)) return edit;
    // A spin box and an editable drop-down list type into a line edit of their own.
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus)) return spin->findChild<QLineEdit*>();
    if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->lineEdit();
    return nullptr;
}

}  // namespace

bool HistoryKeys::keepsKey(const QObject* focus, Key key) {
    const bool undo = key == Key::Undo;
    if (const QLineEdit* edit = lineEditOf(focus))
        return !edit->isReadOnly() && (undo ? edit->isUndoAvailable() : edit->isRedoAvailable());
    const QTextDocument* text = nullptr;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus); plain && !plain->isReadOnly())
        text = plain->document();
    if (const auto* rich = qobject_cast<const QTextEdit*>(focus); rich && !rich->isReadOnly()) text = rich->document();
    if (text) return undo ? text->isUndoAvailable() : text->isRedoAvailable();
    // Anything else is left to itself (a cell editor's keys wait for it to close).
    return true;
}

bool HistoryKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const Key key = historyKey(*static_cast<QKeyEvent*>(event));
    if (key == Key::None) return false;
    const bool historyTyping = key == Key::Undo && edits_.undoIsTypingOf(watched);
    if (!historyTyping && keepsKey(watched, key)) return false;
    // Not claimed: the shortcut (the window's Undo or Redo) takes the key.
    event->ignore();
    return true;
}

}  // namespace vessik::ui
