// One mission being edited: the document, the edit session every change
// runs through, the selection, the roster of groups for the lists that name
// one, the reporting of errors and messages, and the file's life (new, open,
// save, the questions around them, changes on disk, recent files and the
// recovery copies of unsaved work). Pages, dialogs and the map take this;
// none of them reaches the window they are shown in.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "fileio.h"
#include "editsession.h"
#include "prompts.h"
#include "selection.h"

class QAbstractItemModel;
class QTimer;
class QWidget;

namespace vessik {
class MissionDocument;
class Result;
struct SaveOptions;
}  // namespace vessik

namespace vessik::ui {

class RecoveryWriter;
class RosterModel;
struct RecoveryCopy;

class MissionSession : public QObject {
    Q_OBJECT
public:
    // prompts answers the session's questions; null means the platform's dialogs.
    explicit MissionSession(MissionDocument& doc, std::unique_ptr<Prompts> prompts = nullptr,
                            QObject* parent = nullptr);
    ~MissionSession() override;

    static QString applicationTitle();  // what the system shows for the program

    // --- what every window reads ------------------------------------------------
    // Windows read the mission; only the edit session writes it.
    const MissionDocument& document() const { return doc_; }
    EditSession& edits() const { return *edits_; }
    // What the user looks at; windows follow its signals and set it.
    Selection& selection() const { return *selection_; }
    // Number of the flight group the tabs show; 0 when they show none.
    int currentFg() const { return selection_->fg(); }
    // Order slot 1..16 chosen on the Orders tab.
    int currentOrderSlot() const { return selection_->orderSlot(); }
    // Row selected in the region list, -1 for none.
    int selectedSector() const { return selection_->sector(); }
    // The flight groups as rows for the lists that name a group, flight
    // group 1 first (one model, shared by every such list).
    QAbstractItemModel* roster() const;
    // The region names, region 1 first, as the mission stores them.
    QStringList sectorNames() const;
    Prompts& prompts() const { return *prompts_; }

    // --- reporting ----------------------------------------------------------------
    // The window questions and boxes open over (may be none).
    void setWindow(QWidget* window) { window_ = window; }
    QWidget* window() const { return window_; }
    // Where showMessage goes: the message window, a warning that hides itself.
    void setMessageWindow(std::function<void(const QString&, const QString&)> show) { messages_ = std::move(show); }
    void showMessage(const QString& caption, const QString& text);
    // An error about what was typed: said once per visit of the box. The box
    // opens once the handler that reports it has returned, never inside a
    // control's own event handling, and one at a time.
    void showError(const QString& text);
    // A command's error (a failed save or open): said every time.
    void showCommandError(const QString& text);
    // Something the user should know after a command did what was asked: a
    // box opened once the command's own handling is over.
    void tellLater(const QString& text);
    // A note in the status bar (timeout 0: until the next one; an empty text clears it).
    void say(const QString& text, int timeoutMs = 0) { emit statusMessage(text, timeoutMs); }

    // --- the file's life --------------------------------------------------------
    // The mission's file name without its folder, or "untitled"; its whole path ("" for none).
    QString missionLabel() const;
    QString filePath() const;
    // A new mission with no question asked (at start).
    void start();
    void NewMissionCommand();
    void OpenMissionCommand();
    // Both return whether the mission was written.
    bool SaveMissionCommand();
    bool SaveMissionAsCommand();
    // Opens path after the unsaved-changes question (command line, dropped files).
    bool openMissionFile(const QString& path);
    // A recent file: opened, or dropped from the list when it is gone.
    void openRecent(const QString& path);
    // The unsaved-changes question; false when the user cancelled.
    bool maybeSave();
    // Offers to read the file again when another program changed it (asked once per change).
    void checkFileOnDisk();

    // --- work kept safe -----------------------------------------------------------
    // Offers the recovery copies of editors that did not end cleanly (Open
    // recovered / Discard / Later), once, after start.
    void offerRecovery();
    // Writes the recovery copy now if there are unsaved changes; whether one was written.
    bool autosaveNow();
    // As the editor does it while work goes on (every 50 changes or after the
    // interval): the copy is written on a worker thread.
    void autosaveInBackground();
    // Waits until a copy being written on the worker thread is done.
    void waitForRecoveryCopy();
    // A clean end, or nothing left unsaved: no copy is kept.
    void dropRecovery();

signals:
    // The document is about to be shown anew (new, open, recovered): nothing
    // may go on naming its old groups.
    void replacing();
    // It was replaced: every view shows it from the start.
    void replaced();
    // A file was opened from path (after replaced()).
    void opened(const QString& path);
    // The file name or whether it is saved may have changed (the title).
    void fileChanged();
    // The mission was written to its file.
    void saved();
    void recentFilesChanged();
    // A note for the status bar (see say()).
    void statusMessage(const QString& text, int timeoutMs);
    // An error was said (before its box opens).
    void errorReported(const QString& text);

private:
    bool readFrom(const QString& path);
    bool writeTo(const QString& path);
    bool saveWithDialog();
    // Asks what saving over path needs asked; false when the user said no.
    bool confirmSaveOver(const QString& path, SaveOptions& options);
    void afterSave(const QString& path, const Result& result);
    void afterOpen(const QString& path);
    bool openRecovered(const RecoveryCopy& copy);
    void noteChange();
    // Says in the status bar when copies stop, and start again, being written.
    void noteRecoveryResult(const Result& r);
    void sayError(const QString& text);

    MissionDocument& doc_;
    std::unique_ptr<Prompts> prompts_;
    EditSession* edits_ = nullptr;
    Selection* selection_ = nullptr;
    RosterModel* roster_ = nullptr;
    QPointer<QWidget> window_;
    std::function<void(const QString&, const QString&)> messages_;

    // The error last shown and the control it was about: the same error for
    // the same control is not shown again while the user stays there.
    QString lastError_;
    QPointer<QWidget> lastErrorWidget_;
    bool errorShowing_ = false;

    std::unique_ptr<RecoveryWriter> recovery_;
    QTimer* autosaveTimer_ = nullptr;
    int changesSinceAutosave_ = 0;
    bool recoveryFailing_ = false;  // the last copy could not be written
    FileStamp reloadAsked_;         // the version of the file last offered for reloading
    bool reloadAsking_ = false;
};

}  // namespace vessik::ui
