#include "missionsession.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include "recovery.h"
#include "regionsmodel.h"
#include "rostermodel.h"
#include "settings.h"
#include "mission.h"

namespace vessik::ui {

namespace {

std::string nativePath(const QString& path) {
    const QByteArray b = QFile::encodeName(path);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

QString displayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString text(const std::string& message) { return QString::fromLocal8Bit(message); }

bool isMissionFile(const QString& path) { return path.endsWith(QStringLiteral(".tie"), Qt::CaseInsensitive); }

// Unsaved work is copied at the latest this many changes after the last copy.
constexpr int kChangesPerCopy = 50;

}  // namespace

QString MissionSession::applicationTitle() { return QStringLiteral("Talvoren mission design kit"); }

MissionSession::MissionSession(MissionDocument& doc, std::unique_ptr<Prompts> prompts, QObject* parent)
    : QObject(parent), doc_(doc), prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>()) {
    edits_ = new EditSession(doc_, this);
    // Before the pages, which follow it from the start.
    selection_ = new Selection(this);
    // Follows each change before the pages that show it do.
    roster_ = new RosterModel(*edits_, this);

    // Leaving the box an error was about lets the same error be said again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != lastErrorWidget_ && !QApplication::activeModalWidget()) lastError_.clear();
    });

    recovery_ = std::make_unique<RecoveryWriter>();
    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setObjectName(QStringLiteral("AutosaveTimer"));
    autosaveTimer_->setSingleShot(true);
    connect(autosaveTimer_, &QTimer::timeout, this, &MissionSession::autosaveInBackground);
    connect(edits_, &EditSession::changed, this, [this] { noteChange(); });
    // Saved, back at the saved state, or replaced: the copy has nothing to keep.
    connect(edits_, &EditSession::modifiedChanged, this, [this](bool modified) {
        if (!modified) dropRecovery();
    });
    connect(edits_, &EditSession::documentReset, this, &MissionSession::dropRecovery);
}

MissionSession::~MissionSession() {
    // The history clears itself as it goes and announces that.
    disconnect(edits_, nullptr, this, nullptr);
}

QAbstractItemModel* MissionSession::roster() const { return roster_; }

QStringList MissionSession::sectorNames() const { return RegionsModel::of(*edits_).names(); }

// ------------------------------------------------------------- reporting

void MissionSession::showMessage(const QString& caption, const QString& text) {
    if (messages_) messages_(caption, text);
}

void MissionSession::showError(const QString& text) {
    // The same error about the text in the same box is said once per visit.
    // Only errors about what is typed come here; a command's error goes to
    // showCommandError, whatever box has the focus.
    QWidget* about = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(about) && text == lastError_ && about == lastErrorWidget_) return;
    lastError_ = text;
    lastErrorWidget_ = about;
    sayError(text);
}

void MissionSession::showCommandError(const QString& text) {
    // A command that failed (a save, an open) is said every time: the user
    // asked for it, and may not look at the file to see it was not done.
    sayError(text);
}

void MissionSession::sayError(const QString& text) {
    emit errorReported(text);
    // A box has its own event loop. Opened here, inside the handler of the
    // control that reports it, that loop would run while the control's own
    // key handling is still on the stack (and may delete it): it opens once
    // the handler has returned. One box at a time; a report while one is up
    // adds nothing.
    QTimer::singleShot(0, this, [this, text] {
        if (errorShowing_) return;
        errorShowing_ = true;
        prompts_->showError(window_, applicationTitle(), text);
        errorShowing_ = false;
    });
}

void MissionSession::tellLater(const QString& text) {
    QTimer::singleShot(0, this, [this, text] { prompts_->showInformation(window_, applicationTitle(), text); });
}

// ---------------------------------------------------------- the file's life

QString MissionSession::missionLabel() const {
    return doc_.fileName().empty() ? QStringLiteral("untitled") : QFileInfo(displayPath(doc_.fileName())).fileName();
}

QString MissionSession::filePath() const { return displayPath(doc_.fileName()); }

void MissionSession::start() {
    doc_.newMission();
    // Every window that shows the mission takes it from here.
    edits_->reset();
    emit replaced();
}

bool MissionSession::maybeSave() {
    if (!edits_->isModified()) return true;
    switch (prompts_->askUnsaved(window_, missionLabel())) {
    case UnsavedAnswer::Save:
        return SaveMissionCommand();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void MissionSession::NewMissionCommand() {
    if (!maybeSave()) return;
    doc_.newMission();
    // A new mission belongs to no file: Save asks for a name instead of
    // replacing the file opened last.
    doc_.forgetFileName();
    emit replacing();
    edits_->reset();
    emit replaced();
    emit fileChanged();
}

bool MissionSession::readFrom(const QString& path) {
    if (Result r = doc_.read(nativePath(path)); !r) {
        showCommandError(text(r.message()));
        return false;
    }
    emit replacing();
    edits_->reset();
    emit replaced();
    emit fileChanged();
    emit opened(path);
    afterOpen(path);
    return true;
}

void MissionSession::OpenMissionCommand() {
    if (!maybeSave()) return;
    const QString path = prompts_->openMissionFile(window_, filePath());
    if (path.isEmpty()) return;
    readFrom(path);
}

bool MissionSession::openMissionFile(const QString& path) {
    if (!maybeSave()) return false;
    return readFrom(path);
}

void MissionSession::openRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        settings::removeRecentFile(path);
        emit recentFilesChanged();
        say(QStringLiteral("%1 no longer exists; it was removed from the recent files.").arg(path));
        return;
    }
    openMissionFile(path);
}

bool MissionSession::writeTo(const QString& path) {
    SaveOptions options;
    if (!confirmSaveOver(path, options)) return false;
    options.keepBackup = settings::backups();
    const Result r = doc_.write(nativePath(path), options);
    if (!r) {
        showCommandError(text(r.message()));
    } else {
        edits_->markSaved();
        afterSave(path, r);
    }
    emit fileChanged();
    if (r.ok()) emit saved();
    return r.ok();
}

bool MissionSession::saveWithDialog() {
    QString name = prompts_->saveMissionFile(window_, filePath());
    if (name.isEmpty()) return false;
    // The dialog asked before returning a name that exists.
    if (QFileInfo::exists(name)) return writeTo(name);
    if (!isMissionFile(name)) {
        name += QStringLiteral(".tie");
        // The dialog asked about the name without the extension, not this one.
        if (QFileInfo::exists(name) && !prompts_->confirmReplace(window_, name)) return false;
    }
    return writeTo(name);
}

bool MissionSession::SaveMissionCommand() {
    const QString current = filePath();
    if (current.isEmpty()) return saveWithDialog();
    if (QFileInfo::exists(current)) return writeTo(current);
    // The file went away under the editor: said, not a silent Save As.
    switch (prompts_->askSaveMissing(window_, current)) {
    case MissingAnswer::SaveThere:
        return writeTo(current);
    case MissingAnswer::SaveAs:
        return saveWithDialog();
    case MissingAnswer::Cancel:
        break;
    }
    return false;
}

bool MissionSession::SaveMissionAsCommand() { return saveWithDialog(); }

bool MissionSession::confirmSaveOver(const QString& path, SaveOptions& options) {
    const std::string native = nativePath(path);
    const SaveTarget target = inspectTarget(native);
    // What cannot be saved over at all is refused by the save, with the reason.
    if (!target.refusal.empty() || !target.exists) return true;
    if (target.readOnly) {
        if (!prompts_->confirmReplaceReadOnly(window_, path)) return false;
        options.replaceReadOnly = true;
    }
    if (native == doc_.fileName() && doc_.changedOnDisk()) {
        if (!prompts_->confirmReplaceChanged(window_, path)) return false;
        options.replaceChangedFile = true;
    }
    return true;
}

void MissionSession::afterSave(const QString& path, const Result& result) {
    settings::addRecentFile(path);
    emit recentFilesChanged();
    reloadAsked_ = {};
    QStringList notes;
    for (const std::string& w : result.warnings()) notes << text(w);
    if (notes.isEmpty()) {
        say(QStringLiteral("Saved %1").arg(path), 5000);
        return;
    }
    // Saved, with something to know: said after the command has returned.
    say(QStringLiteral("Saved with warnings: %1").arg(notes.join(QLatin1Char(' '))));
    tellLater(QStringLiteral("%1 was saved.\n\n%2").arg(path, notes.join(QLatin1Char('\n'))));
}

void MissionSession::afterOpen(const QString& path) {
    settings::addRecentFile(path);
    emit recentFilesChanged();
    reloadAsked_ = {};
    // A note about the file opened before is no note about this one.
    say(QString());
    if (const std::size_t dropped = doc_.droppedTrailingBytes(); dropped > 0) say(text(trailingBytesNote(dropped)));
}

void MissionSession::checkFileOnDisk() {
    if (reloadAsking_ || QApplication::activeModalWidget() || doc_.fileName().empty() || !doc_.changedOnDisk()) return;
    const FileStamp now = fileStamp(doc_.fileName());
    // A file removed is left to Save, which says so and asks where to save.
    if (!now.exists || now == reloadAsked_) return;
    reloadAsked_ = now;
    const QString path = filePath();
    reloadAsking_ = true;
    const bool reload = prompts_->askReload(window_, path, edits_->isModified());
    reloadAsking_ = false;
    if (reload) readFrom(path);
}

// ------------------------------------------------------------- recovery

void MissionSession::noteChange() {
    if (!edits_->isModified()) return;
    if (++changesSinceAutosave_ >= kChangesPerCopy) {
        autosaveInBackground();
        return;
    }
    // Started by the first change after a copy and not pushed back by later
    // ones: the copy is never older than the interval while work goes on.
    if (!autosaveTimer_->isActive()) autosaveTimer_->start(settings::autosaveSeconds() * 1000);
}

bool MissionSession::autosaveNow() {
    autosaveTimer_->stop();
    changesSinceAutosave_ = 0;
    if (!edits_->isModified() || !doc_.loaded()) return false;
    const Result r = recovery_->write(doc_);
    noteRecoveryResult(r);
    return r.ok();
}

void MissionSession::noteRecoveryResult(const Result& r) {
    // Not the user's command: a note, not a box in the middle of their work,
    // and said once, not at every copy, until copies can be written again.
    if (!r.ok() && !recoveryFailing_)
        say(QStringLiteral("Recovery copies cannot be written: %1").arg(text(r.message())));
    else if (r.ok() && recoveryFailing_)
        say(QStringLiteral("Recovery copies can be written again."));
    recoveryFailing_ = !r.ok();
}

void MissionSession::autosaveInBackground() {
    autosaveTimer_->stop();
    changesSinceAutosave_ = 0;
    if (!edits_->isModified() || !doc_.loaded()) return;
    // Only the copy's bytes are taken here; a large mission's write would
    // otherwise hold up the typing that caused it.
    recovery_->writeInBackground(doc_, this, [this](const Result& r) { noteRecoveryResult(r); });
}

void MissionSession::waitForRecoveryCopy() { recovery_->wait(); }

void MissionSession::dropRecovery() {
    autosaveTimer_->stop();
    changesSinceAutosave_ = 0;
    recovery_->discard();
}

void MissionSession::offerRecovery() {
    for (const RecoveryCopy& copy : recovery::orphans()) {
        const QString when = QLocale().toString(copy.written, QLocale::ShortFormat);
        switch (prompts_->askRecovery(window_, copy.file, when)) {
        case RecoveryAnswer::Later:
            break;
        case RecoveryAnswer::Discard:
            recovery::remove(copy);
            break;
        case RecoveryAnswer::Open:
            // One mission at a time: the others are offered at the next start.
            if (openRecovered(copy)) return;
            break;
        }
    }
}

bool MissionSession::openRecovered(const RecoveryCopy& copy) {
    if (!maybeSave()) return false;
    if (Result r = recovery::load(copy, doc_); !r) {
        showCommandError(text(r.message()));
        return false;
    }
    // The work belongs to its file, and is unsaved until the user saves it.
    doc_.adoptFileName(nativePath(copy.file));
    emit replacing();
    edits_->reset();
    emit replaced();
    edits_->markUnsaved();
    emit fileChanged();
    // This editor's own copy holds the work before the old one goes.
    if (autosaveNow()) recovery::remove(copy);
    say(QStringLiteral("Recovered unsaved work%1. Save it to keep it.")
            .arg(copy.file.isEmpty() ? QString() : QStringLiteral(" on ") + copy.file));
    return true;
}

}  // namespace vessik::ui
