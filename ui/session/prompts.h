// The questions and boxes the main window puts to the user. The window asks
// through this interface so that tests can answer in place of a person; the
// editor itself uses DialogPrompts, the platform's dialogs.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace vessik::ui {

enum class UnsavedAnswer { Save, Discard, Cancel };
enum class RecoveryAnswer { Open, Discard, Later };
enum class MissingAnswer { SaveThere, SaveAs, Cancel };
enum class OutsideAnswer { Clear, KeepNumbers, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    // A file name, or an empty text when the user cancelled. current: the
    // mission's file ("" for an untitled one); the dialogs start in its
    // folder, else in the folder used last.
    virtual QString openMissionFile(QWidget* parent, const QString& current) = 0;
    // The dialog has already confirmed replacing a file that exists.
    virtual QString saveMissionFile(QWidget* parent, const QString& current) = 0;
    // Replace a file that exists under a name the user did not pick as such.
    virtual bool confirmReplace(QWidget* parent, const QString& path) = 0;
    virtual UnsavedAnswer askUnsaved(QWidget* parent, const QString& missionLabel) = 0;
    // Delete (or cut) a flight group that others refer to? references: one
    // line each; they are cleared if the user agrees.
    virtual bool confirmDelete(QWidget* parent, const QString& flightGroup, const QStringList& references) = 0;
    virtual void showError(QWidget* parent, const QString& title, const QString& text) = 0;
    // The questions below answer on the safe side unless overridden: keep
    // the file on disk, keep the recovered copy for later.
    // Save over a file without write permission?
    virtual bool confirmReplaceReadOnly(QWidget*, const QString&) { return false; }
    // Save over a file another program changed since it was opened or saved?
    virtual bool confirmReplaceChanged(QWidget*, const QString&) { return false; }
    // Read again a file another program changed; modified: the changes made here would go.
    virtual bool askReload(QWidget*, const QString&, bool) { return false; }
    // Unsaved work of an editor that did not end cleanly; file: "" for an untitled mission.
    virtual RecoveryAnswer askRecovery(QWidget*, const QString&, const QString&) { return RecoveryAnswer::Later; }
    // Something the user should know about a command that did what was asked.
    virtual void showInformation(QWidget*, const QString&, const QString&) {}
    // Save: the mission's file is gone from the disk (moved, renamed or deleted elsewhere).
    virtual MissingAnswer askSaveMissing(QWidget*, const QString&) { return MissingAnswer::SaveAs; }
    // Paste from another mission: references to groups that were not copied,
    // those not found here first, then those found (one line each). Clearing
    // the ones not found is the safe side.
    virtual OutsideAnswer askOutsideReferences(QWidget*, const QStringList&) { return OutsideAnswer::Clear; }
};

// The open or save dialog for missions: the missions filter first and
// selected, no read-only box, resizable, no default extension; the save
// dialog asks before replacing a file that exists.
enum class FileDialogMode { Open, Save };
QFileDialog* makeMissionFileDialog(QWidget* parent, FileDialogMode mode);

class DialogPrompts : public Prompts {
public:
    QString openMissionFile(QWidget* parent, const QString& current) override;
    QString saveMissionFile(QWidget* parent, const QString& current) override;
    bool confirmReplace(QWidget* parent, const QString& path) override;
    UnsavedAnswer askUnsaved(QWidget* parent, const QString& missionLabel) override;
    bool confirmDelete(QWidget* parent, const QString& flightGroup, const QStringList& references) override;
    void showError(QWidget* parent, const QString& title, const QString& text) override;
    bool confirmReplaceReadOnly(QWidget* parent, const QString& path) override;
    bool confirmReplaceChanged(QWidget* parent, const QString& path) override;
    bool askReload(QWidget* parent, const QString& path, bool modified) override;
    RecoveryAnswer askRecovery(QWidget* parent, const QString& file, const QString& written) override;
    void showInformation(QWidget* parent, const QString& title, const QString& text) override;
    MissingAnswer askSaveMissing(QWidget* parent, const QString& path) override;
    OutsideAnswer askOutsideReferences(QWidget* parent, const QStringList& references) override;
};

}  // namespace vessik::ui
