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

class Prompts {
public:
    virtual ~Prompts() = default;
    // A file name, or an empty text when the user cancelled.
    virtual QString openMissionFile(QWidget* parent) = 0;
    // The dialog has already confirmed replacing a file that exists.
    virtual QString saveMissionFile(QWidget* parent) = 0;
    // Replace a file that exists under a name the user did not pick as such.
    virtual bool confirmReplace(QWidget* parent, const QString& path) = 0;
    virtual UnsavedAnswer askUnsaved(QWidget* parent, const QString& missionLabel) = 0;
    // Delete a flight group that others refer to? references: one line each.
    virtual bool confirmDelete(QWidget* parent, const QString& flightGroup, const QStringList& references) = 0;
    virtual void showError(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The open or save dialog for missions: the missions filter first and
// selected, no read-only box, resizable, no default extension; the save
// dialog asks before replacing a file that exists.
enum class FileDialogMode { Open, Save };
QFileDialog* makeMissionFileDialog(QWidget* parent, FileDialogMode mode);

class DialogPrompts : public Prompts {
public:
    QString openMissionFile(QWidget* parent) override;
    QString saveMissionFile(QWidget* parent) override;
    bool confirmReplace(QWidget* parent, const QString& path) override;
    UnsavedAnswer askUnsaved(QWidget* parent, const QString& missionLabel) override;
    bool confirmDelete(QWidget* parent, const QString& flightGroup, const QStringList& references) override;
    void showError(QWidget* parent, const QString& title, const QString& text) override;
};

}  // namespace vessik::ui
