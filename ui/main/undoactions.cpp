/*
 * Keeps the undo and redo actions, and the buttons that go with them, in step with the edit
 * session's undo stack. Stack signals and focus changes all lead to update, which recomputes
 * everything from the stack and cellEditing_, so the order in which they arrive does not matter.
 */
#include "undoactions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QUndoStack>

#include "common/controlrules.h"
#include "session/editsession.h"

namespace vessik::ui {

UndoActions::UndoActions(EditSession& edits, QAction* undo, QAction* redo, QList<QAbstractButton*> buttons,
                         QObject* parent)
    : QObject(parent), edits_(edits), undo_(undo), redo_(redo), buttons_(std::move(buttons)) {
    QUndoStack* stack = edits_.undoStack();
    connect(stack, &QUndoStack::canUndoChanged, this, &UndoActions::update);
    connect(stack, &QUndoStack::canRedoChanged, this, &UndoActions::update);
    connect(stack, &QUndoStack::undoTextChanged, this, &UndoActions::update);
    connect(stack, &QUndoStack::redoTextChanged, this, &UndoActions::update);
    connect(undo_, &QAction::triggered, this, [this] {
        if (undo_->isEnabled()) edits_.undoStack()->undo();
    });
    connect(redo_, &QAction::triggered, this, [this] {
        if (redo_->isEnabled()) edits_.undoStack()->redo();
    });
    // While a cell of a grid is being edited, its keys are stored as they
    // come; an undo then would pull the value from under the open editor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The new focus widget is null when focus leaves the application, so null reaches
        // isCellEditor too.
        cellEditing_ = rules::isCellEditor(now);
        update();
    });
    // The signals report changes only, so the first state has to be set here.
    update();
}

void UndoActions::update() {
    QUndoStack* stack = edits_.undoStack();
    undo_->setEnabled(stack->canUndo() && !cellEditing_);
    redo_->setEnabled(stack->canRedo() && !cellEditing_);
    // The text follows the stack alone: during cell editing a disabled action still names its
    // step, as "Undo Move" for a step called "Move".
    undo_->setText(stack->canUndo() ? QStringLiteral("Undo %1").arg(stack->undoText()) : QStringLiteral("Undo"));
    redo_->setText(stack->canRedo() ? QStringLiteral("Redo %1").arg(stack->redoText()) : QStringLiteral("Redo"));
    // Button 0 takes the undo text and any later one the redo text, so the list's order matters.
    // This comes last because it copies the texts just set.
    for (int i = 0; i < buttons_.size(); ++i) buttons_.at(i)->setToolTip((i == 0 ? undo_ : redo_)->text());
}

}  // namespace vessik::ui
