// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y belong to the history wherever the focus
// is, unless the control with the focus has typing of its own, not in the
// history, to take back or do again (a number not stored, say). A text box
// or spin box claims these keys for itself even when its own history is
// empty (after an undo has put the focus into it), which would stall the
// next undo; this filter hands them on to the window's Undo and Redo then.
// Typing that is the history's last step is undone by the history: that
// restores the box as its own undo would, and keeps the step for a redo.
#pragma once

#include <QObject>

class QKeyEvent;

namespace vessik::ui {

class EditSession;

class HistoryKeys : public QObject {
    Q_OBJECT
public:
    HistoryKeys(const EditSession& edits, QObject* parent) : QObject(parent), edits_(edits) {}

    enum class Key { None, Undo, Redo };
    static Key historyKey(const QKeyEvent& event);
    // Whether focus takes key for itself: a text control with typing of its
    // own to take back or do again, or any control that is no text control.
    static bool keepsKey(const QObject* focus, Key key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const EditSession& edits_;
};

}  // namespace vessik::ui
