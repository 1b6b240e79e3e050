/*
 * Puts the main window's questions to the user as modal boxes and turns each answer into a plain
 * value. Both file questions go through runFileDialog(), which builds a dialog with
 * makeMissionFileDialog(), runs it and hands back a path; the others use QMessageBox directly.
 * Nothing is kept between calls, and closing a question without choosing counts as the answer that
 * changes nothing.
 */
#include "prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vessik::ui {

namespace {

const QStringList kMissionFilters = {"Talvoren missions (*.tie)", "All files (*.*)"};

// Blocks until the dialog closes. Cancelling, or accepting with nothing selected, gives an empty
// string.
QString runFileDialog(QWidget* parent, FileDialogMode mode) {
    QFileDialog* dialog = makeMissionFileDialog(parent, mode);
    QString chosen;
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    // The path is copied out first because the selection goes with the dialog. Without the delete,
    // each call would leave one more hidden dialog on the parent.
    delete dialog;
    return chosen;
}

}  // namespace

// The dialog comes back configured but not shown, and the caller deletes it; the parent would do
// so only at its own end.
QFileDialog* makeMissionFileDialog(QWidget* parent, FileDialogMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setNameFilters(kMissionFilters);
    dialog->selectNameFilter(kMissionFilters.constFirst());
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(true);
    dialog->setDefaultSuffix(QString());
    if (mode == FileDialogMode::Open) {
        dialog->setWindowTitle(QStringLiteral("Open mission"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A name that names no file is accepted; opening it then reports why.
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setWindowTitle(QStringLiteral("Save mission"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // The name of a new mission matches no file yet, so ExistingFile would refuse it.
        dialog->setFileMode(QFileDialog::AnyFile);
        // The option is a negative: false keeps the dialog's question before overwriting.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    return dialog;
}

QString DialogPrompts::openMissionFile(QWidget* parent) { return runFileDialog(parent, FileDialogMode::Open); }

QString DialogPrompts::saveMissionFile(QWidget* parent) { return runFileDialog(parent, FileDialogMode::Save); }

bool DialogPrompts::confirmReplace(QWidget* parent, const QString& path) {
    return QMessageBox::question(parent, QApplication::applicationDisplayName(),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

UnsavedAnswer DialogPrompts::askUnsaved(QWidget* parent, const QString& missionLabel) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("The mission %1 has unsaved changes.").arg(missionLabel),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("Do you want to save them?"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    // Cancel, Escape and the close button all end here, so none of them loses the changes.
    default:
        return UnsavedAnswer::Cancel;
    }
}

bool DialogPrompts::confirmDelete(QWidget* parent, const QString& flightGroup, const QStringList& references) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("Other flight groups refer to %1.").arg(flightGroup),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setInformativeText(QStringLiteral("Delete it anyway? These references will name no flight group "
                                          "or another one afterwards."));
    // Shown only on request behind the box's details button, so a long list does not stretch the
    // question.
    box.setDetailedText(references.join(QLatin1Char('\n')));
    // Enter pressed out of habit must not delete.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void DialogPrompts::showError(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

}  // namespace vessik::ui
