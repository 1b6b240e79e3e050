/*
 * Puts the session's questions to the user as modal boxes and file dialogs, and turns what was
 * clicked into a bool, an enum or a path. Nothing here reads, writes or deletes a mission: the
 * caller, such as MissionSession, acts on the answer. Both file dialogs run through one helper,
 * which remembers the folder last used in the settings. The calls block in an event loop of their
 * own until the user is done, so callers must expect other events to be handled meanwhile.
 * Dismissing a question with Esc gives the answer that leaves things as they are.
 */
#include "prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "settings.h"

namespace vessik::ui {

namespace {

// Every button of a question has its Alt letter, as in every desktop
// application; the platform's own texts of the standard buttons have none.
void name(QMessageBox& box, QMessageBox::StandardButton which, const QString& text) {
    // button() gives null when the box was built without that standard button; the text is then
    // dropped. The & in a text marks the letter that works with Alt.
    if (QAbstractButton* button = box.button(which)) button->setText(text);
}

// The order matters: makeMissionFileDialog preselects the first entry.
const QStringList kMissionFilters = {"Talvoren missions (*.tie)", "All files (*.*)"};

// Returns the path chosen, or an empty string when the user cancelled, which the session takes as
// the end of the command. current is the path of the mission being edited, empty for an untitled
// one.
QString runFileDialog(QWidget* parent, FileDialogMode mode, const QString& current) {
    QFileDialog* dialog = makeMissionFileDialog(parent, mode);
    // The dialogs start beside the mission being edited, else where the user
    // left them last time.
    const QFileInfo mission(current);
    // With current at /m/a/raid.tie the dialog starts in /m/a if that folder still exists. If it
    // is gone, or the mission is untitled, folder stays empty and the remembered one is tried
    // next; if that is empty too, the dialog picks its own start.
    QString folder = !current.isEmpty() && mission.absoluteDir().exists() ? mission.absolutePath() : QString();
    if (folder.isEmpty()) folder = settings::lastFolder();
    if (!folder.isEmpty()) dialog->setDirectory(folder);
    // Only the bare name is offered, so it applies to whichever folder was set above, even when
    // the mission's own folder is gone. Opening starts with no name filled in.
    if (mode == FileDialogMode::Save && !current.isEmpty()) dialog->selectFile(mission.fileName());
    QString chosen;
    // The list is tested as well because constFirst() must not be called on an empty one.
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        chosen = dialog->selectedFiles().constFirst();
        // The folder of the file chosen: a path typed into the name box goes
        // elsewhere than the folder the dialog showed.
        settings::setLastFolder(QFileInfo(chosen).absolutePath());
    }
    // A parent would keep the dialog until it is destroyed itself, so each use would leave one
    // more behind; with no parent nothing else would free it.
    delete dialog;
    return chosen;
}

}  // namespace

// Builds the dialog without showing it; the caller runs it and deletes it.
QFileDialog* makeMissionFileDialog(QWidget* parent, FileDialogMode mode) {
    auto* dialog = new QFileDialog(parent);
    dialog->setNameFilters(kMissionFilters);
    dialog->selectNameFilter(kMissionFilters.constFirst());
    dialog->setOption(QFileDialog::ReadOnly, false);
    dialog->setSizeGripEnabled(true);
    // The dialog gets no extension to add. MissionSession::saveWithDialog does that itself: raid,
    // if no such file exists, becomes raid.tie, and that name is checked again before writing.
    dialog->setDefaultSuffix(QString());
    if (mode == FileDialogMode::Open) {
        dialog->setWindowTitle(QStringLiteral("Open mission"));
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // A name that names no file is accepted; opening it then reports why.
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setWindowTitle(QStringLiteral("Save mission"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The dialog must ask before it accepts an existing name: saveWithDialog then goes on to
        // write over it without a replace question of its own.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    }
    return dialog;
}

QString DialogPrompts::openMissionFile(QWidget* parent, const QString& current) {
    return runFileDialog(parent, FileDialogMode::Open, current);
}

QString DialogPrompts::saveMissionFile(QWidget* parent, const QString& current) {
    return runFileDialog(parent, FileDialogMode::Save, current);
}

bool DialogPrompts::confirmReplace(QWidget* parent, const QString& path) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                    QMessageBox::Yes | QMessageBox::No, parent);
    name(box, QMessageBox::Yes, QStringLiteral("&Yes"));
    name(box, QMessageBox::No, QStringLiteral("&No"));
    // Enter alone must not replace a file.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

UnsavedAnswer DialogPrompts::askUnsaved(QWidget* parent, const QString& missionLabel) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("The mission %1 has unsaved changes.").arg(missionLabel),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("Do you want to save them?"));
    name(box, QMessageBox::Save, QStringLiteral("&Save"));
    name(box, QMessageBox::Discard, QStringLiteral("&Don't save"));
    name(box, QMessageBox::Cancel, QStringLiteral("&Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedAnswer::Save;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    // Esc and closing the box count as Cancel, so maybeSave returns false and the command that
    // would have replaced the mission stops.
    default:
        return UnsavedAnswer::Cancel;
    }
}

bool DialogPrompts::confirmDelete(QWidget* parent, const QString& flightGroup, const QStringList& references) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("Other flight groups refer to %1.").arg(flightGroup),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // The first lines where they are read; all of them in the details.
    constexpr int kShown = 12;
    // mid() copes with a shorter list. With 15 references, 12 are shown, followed by "(and 3
    // more)"; with exactly 12 all are shown and no count is added.
    QString shown = references.mid(0, kShown).join(QLatin1Char('\n'));
    if (references.size() > kShown) shown += QStringLiteral("\n(and %1 more)").arg(references.size() - kShown);
    box.setInformativeText(QStringLiteral("Remove it anyway? These references will name no flight group (they are "
                                          "cleared, and listed in the Issues window):\n") +
                           shown);
    // This adds a button that unfolds the whole list and does not answer the question.
    box.setDetailedText(references.join(QLatin1Char('\n')));
    name(box, QMessageBox::Yes, QStringLiteral("&Yes"));
    name(box, QMessageBox::No, QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Returns only once the box is closed, so the session's errorShowing_ flag covers the whole time
// it is up.
void DialogPrompts::showError(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

namespace {

// Shared by the questions about replacing a file. True only if the button labelled yes was
// clicked; Enter and Esc both lead to Cancel.
bool askYesNo(QWidget* parent, const QString& text, const QString& informative, const QString& yes) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
    box.setInformativeText(informative);
    QPushButton* replace = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QMessageBox::Cancel);
    keep->setText(QStringLiteral("&Cancel"));
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // With buttons added by hand the value of exec() does not tell which was clicked, so the
    // pointers are compared. The box owns the buttons, so this must happen while it still exists.
    return box.clickedButton() == replace;
}

}  // namespace

// Yes makes confirmSaveOver set replaceReadOnly for this one save; no gives up the save.
bool DialogPrompts::confirmReplaceReadOnly(QWidget* parent, const QString& path) {
    return askYesNo(parent, QStringLiteral("%1 is read-only. Replace it anyway?").arg(path),
                    QStringLiteral("The file is protected against changes."), QStringLiteral("&Replace"));
}

// Comes after the read-only question, so a file that is both read-only and changed is asked about
// twice, and one refusal is enough to stop the save.
bool DialogPrompts::confirmReplaceChanged(QWidget* parent, const QString& path) {
    return askYesNo(parent, QStringLiteral("%1 was changed by another program since it was opened or saved here.")
                                .arg(path),
                    QStringLiteral("Replace it with this mission? The other program's changes will be lost."),
                    QStringLiteral("&Replace"));
}

bool DialogPrompts::askReload(QWidget* parent, const QString& path, bool modified) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("%1 was changed by another program.").arg(path), QMessageBox::NoButton, parent);
    box.setInformativeText(modified ? QStringLiteral("Open it again? The changes made here will be lost.")
                                    : QStringLiteral("Open it again?"));
    QPushButton* reload = box.addButton(QStringLiteral("&Reload"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(QStringLiteral("&Keep this version"), QMessageBox::RejectRole);
    // Enter picks what loses no work: keeping this version while there are unsaved changes,
    // reloading when there are none.
    box.setDefaultButton(modified ? keep : reload);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == reload;
}

// file is empty for work that never had a file. written is put into the text as it comes, already
// formatted by the caller.
RecoveryAnswer DialogPrompts::askRecovery(QWidget* parent, const QString& file, const QString& written) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    file.isEmpty() ? QStringLiteral("Unsaved work on an untitled mission was recovered.")
                                   : QStringLiteral("Unsaved work on %1 was recovered.").arg(file),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("The editor did not end normally. The recovered copy was written %1.")
                               .arg(written));
    QPushButton* open = box.addButton(QStringLiteral("&Open recovered"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("&Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == open) return RecoveryAnswer::Open;
    if (box.clickedButton() == discard) return RecoveryAnswer::Discard;
    // Later also stands for Esc. The copy is kept, and offerRecovery goes on to the next one; only
    // Discard has it removed without being opened.
    return RecoveryAnswer::Later;
}

MissingAnswer DialogPrompts::askSaveMissing(QWidget* parent, const QString& path) {
    // Used just to split the path into name and folder, which works although the file is gone.
    const QFileInfo file(path);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("%1 no longer exists. Save it there again?").arg(file.fileName()),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(QStringLiteral("It was in %1. Another program may have moved, renamed or deleted it.")
                               .arg(QDir::toNativeSeparators(file.absolutePath())));
    QPushButton* there = box.addButton(QStringLiteral("&Save there"), QMessageBox::AcceptRole);
    // The Alt letter is A because "Save there" already uses S.
    QPushButton* elsewhere = box.addButton(QStringLiteral("Save &as..."), QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(there);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == there) return MissingAnswer::SaveThere;
    if (box.clickedButton() == elsewhere) return MissingAnswer::SaveAs;
    return MissingAnswer::Cancel;
}

OutsideAnswer DialogPrompts::askOutsideReferences(QWidget* parent, const QStringList& references) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                    QStringLiteral("Some pasted flight groups name groups of the copied mission that are not found here."),
                    QMessageBox::NoButton, parent);
    constexpr int kShown = 12;
    QString shown = references.mid(0, kShown).join(QLatin1Char('\n'));
    if (references.size() > kShown) shown += QStringLiteral("\n(and %1 more)").arg(references.size() - kShown);
    box.setInformativeText(shown + QStringLiteral("\n\nClear those references (they name no group), or keep the "
                                                  "numbers they had there?"));
    box.setDetailedText(references.join(QLatin1Char('\n')));
    QPushButton* clear = box.addButton(QStringLiteral("C&lear them"), QMessageBox::AcceptRole);
    // The object names let the two buttons be found without relying on their texts.
    clear->setObjectName(QStringLiteral("btnClearReferences"));
    QPushButton* keep = box.addButton(QStringLiteral("&Keep the numbers"), QMessageBox::DestructiveRole);
    keep->setObjectName(QStringLiteral("btnKeepNumbers"));
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(clear);
    box.exec();
    if (box.clickedButton() == clear) return OutsideAnswer::Clear;
    if (box.clickedButton() == keep) return OutsideAnswer::KeepNumbers;
    // Cancel and Esc end here, kept apart from KeepNumbers so that the caller can tell a refusal
    // from a choice about the references.
    return OutsideAnswer::Cancel;
}

// MissionSession::tellLater calls this from a zero timer, so the box's event loop starts only
// after the command has returned.
void DialogPrompts::showInformation(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

}  // namespace vessik::ui
