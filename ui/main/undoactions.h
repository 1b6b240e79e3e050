// Edit > Undo and Redo and their buttons: enabled while the history has a
// step to take back or do again, named for that step, and held still while a
// grid's cell is being edited.
#pragma once

#include <QList>
#include <QObject>

class QAbstractButton;
class QAction;

namespace vessik::ui {

class EditSession;

class UndoActions : public QObject {
    Q_OBJECT
public:
    // buttons show the actions' names as their tips.
    UndoActions(EditSession& edits, QAction* undo, QAction* redo, QList<QAbstractButton*> buttons, QObject* parent);
    void update();

private:
    EditSession& edits_;
    QAction *undo_, *redo_;
    const QList<QAbstractButton*> buttons_;
    bool cellEditing_ = false;
};

}  // namespace vessik::ui
