// Work kept safe and what the editor remembers: recovery copies of unsaved
// work, backups of replaced files, the questions before saving over a
// read-only or changed file, reloading a file changed on disk, the recent
// files and the window's size and place.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "dialogs/issueswindow.h"
#include "mainform.h"
#include "preferences.h"
#include "recovery.h"
#include "settings.h"
#include "windowfit.h"
#include "map/mapwindow.h"

namespace vessik::ui {

namespace {

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString displayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QString text(const std::string& message) { return QString::fromLocal8Bit(message); }

// Unsaved work is copied at the latest this many changes after the last copy.
constexpr int kChangesPerCopy = 50;

const QString kGeometry = QStringLiteral("window/geometry");
const QString kState = QStringLiteral("window/state");
const QString kSplitters = QStringLiteral("window/splitters/");
const QString kIssuesHeight = QStringLiteral("window/issuesHeight");

}  // namespace

void Tfrmmain::setUpSafety() {
    recovery_ = std::make_unique<RecoveryWriter>();
    autosaveTimer_ = new QTimer(this);
    autosaveTimer_->setObjectName(QStringLiteral("AutosaveTimer"));
    autosaveTimer_->setSingleShot(true);
    connect(autosaveTimer_, &QTimer::timeout, this, &Tfrmmain::autosaveInBackground);
    connect(edits_, &EditSession::changed, this, [this] { noteChange(); });
    // Saved, back at the saved state, or replaced: the copy has nothing to keep.
    connect(edits_, &EditSession::modifiedChanged, this, [this](bool modified) {
        if (!modified) dropRecovery();
    });
    connect(edits_, &EditSession::documentReset, this, &Tfrmmain::dropRecovery);
    // Kept as it changes, not only at exit, so a crash loses no more than this moment.
    geometrySave_ = new QTimer(this);
    geometrySave_->setObjectName(QStringLiteral("GeometrySaveTimer"));
    geometrySave_->setSingleShot(true);
    geometrySave_->setInterval(500);
    connect(geometrySave_, &QTimer::timeout, this, &Tfrmmain::saveWindowState);

    // File > Open recent, before Exit; Edit > Preferences.
    if (QMenu* file = fileMenu_) {
        recentMenu_ = new QMenu(QStringLiteral("Open &recent"), file);
        recentMenu_->setObjectName(QStringLiteral("RecentMenu"));
        QAction* exit = actExit_;
        QAction* before = exit;
        const QList<QAction*> actions = file->actions();
        const qsizetype at = actions.indexOf(exit);
        if (at > 0 && actions.at(at - 1)->isSeparator()) before = actions.at(at - 1);
        file->insertMenu(before, recentMenu_);
        connect(recentMenu_, &QMenu::aboutToShow, this, &Tfrmmain::fillRecentMenu);
        fillRecentMenu();
    }
    if (QMenu* edit = editMenu_) {
        edit->addSeparator();
        QAction* prefs = edit->addAction(QStringLiteral("&Preferences..."), this, &Tfrmmain::showPreferences);
        prefs->setObjectName(QStringLiteral("Preferences"));
        prefs->setMenuRole(QAction::PreferencesRole);
    }
}

// ------------------------------------------------------------- recovery

void Tfrmmain::noteChange() {
    if (!edits_->isModified()) return;
    if (++changesSinceAutosave_ >= kChangesPerCopy) {
        autosaveInBackground();
        return;
    }
    // Started by the first change after a copy and not pushed back by later
    // ones: the copy is never older than the interval while work goes on.
    if (!autosaveTimer_->isActive()) autosaveTimer_->start(settings::autosaveSeconds() * 1000);
}

bool Tfrmmain::autosaveNow() {
    autosaveTimer_->stop();
    changesSinceAutosave_ = 0;
    if (!edits_->isModified() || !doc_.loaded()) return false;
    const Result r = recovery_->write(doc_);
    noteRecoveryResult(r);
    return r.ok();
}

void Tfrmmain::noteRecoveryResult(const Result& r) {
    // Not the user's command: a note, not a box in the middle of their work,
    // and said once, not at every copy, until copies can be written again.
    if (!r.ok() && !recoveryFailing_)
        statusBar()->showMessage(QStringLiteral("Recovery copies cannot be written: %1").arg(text(r.message())));
    else if (r.ok() && recoveryFailing_)
        statusBar()->showMessage(QStringLiteral("Recovery copies can be written again."));
    recoveryFailing_ = !r.ok();
}

void Tfrmmain::autosaveInBackground() {
    autosaveTimer_->stop();
    changesSinceAutosave_ = 0;
    if (!edits_->isModified() || !doc_.loaded()) return;
    // Only the copy's bytes are taken here; a large mission's write would
    // otherwise hold up the typing that caused it.
    recovery_->writeInBackground(doc_, this, [this](const Result& r) { noteRecoveryResult(r); });
}

void Tfrmmain::waitForRecoveryCopy() { recovery_->wait(); }

void Tfrmmain::dropRecovery() {
    autosaveTimer_->stop();
    changesSinceAutosave_ = 0;
    recovery_->discard();
}

void Tfrmmain::offerRecovery() {
    for (const RecoveryCopy& copy : recovery::orphans()) {
        const QString when = QLocale().toString(copy.written, QLocale::ShortFormat);
        switch (prompts_->askRecovery(this, copy.file, when)) {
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

bool Tfrmmain::openRecovered(const RecoveryCopy& copy) {
    if (!maybeSave()) return false;
    if (Result r = recovery::load(copy, doc_); !r) {
        showCommandError(text(r.message()));
        return false;
    }
    // The work belongs to its file, and is unsaved until the user saves it.
    doc_.adoptFileName(nativePath(copy.file));
    showNoFlightGroup();  // before the refresh: see showNoFlightGroup
    edits_->reset();
    RefreshMissionView();
    edits_->markUnsaved();
    updateTitle();
    // This editor's own copy holds the work before the old one goes.
    if (autosaveNow()) recovery::remove(copy);
    statusBar()->showMessage(QStringLiteral("Recovered unsaved work%1. Save it to keep it.")
                                 .arg(copy.file.isEmpty() ? QString() : QStringLiteral(" on ") + copy.file));
    return true;
}

// --------------------------------------------------------------- saving

bool Tfrmmain::confirmSaveOver(const QString& path, SaveOptions& options) {
    const std::string native = nativePath(path);
    const SaveTarget target = inspectTarget(native);
    // What cannot be saved over at all is refused by the save, with the reason.
    if (!target.refusal.empty() || !target.exists) return true;
    if (target.readOnly) {
        if (!prompts_->confirmReplaceReadOnly(this, path)) return false;
        options.replaceReadOnly = true;
    }
    if (native == doc_.fileName() && doc_.changedOnDisk()) {
        if (!prompts_->confirmReplaceChanged(this, path)) return false;
        options.replaceChangedFile = true;
    }
    return true;
}

void Tfrmmain::afterSave(const QString& path, const Result& result) {
    settings::addRecentFile(path);
    fillRecentMenu();
    reloadAsked_ = {};
    QStringList notes;
    for (const std::string& w : result.warnings()) notes << text(w);
    if (notes.isEmpty()) {
        statusBar()->showMessage(QStringLiteral("Saved %1").arg(path), 5000);
        return;
    }
    // Saved, with something to know: said after the command has returned.
    statusBar()->showMessage(QStringLiteral("Saved with warnings: %1").arg(notes.join(QLatin1Char(' '))));
    QTimer::singleShot(0, this, [this, path, notes] {
        prompts_->showInformation(this, applicationTitle(),
                                  QStringLiteral("%1 was saved.\n\n%2").arg(path, notes.join(QLatin1Char('\n'))));
    });
}

void Tfrmmain::afterOpen(const QString& path) {
    settings::addRecentFile(path);
    fillRecentMenu();
    reloadAsked_ = {};
    // A note about the file opened before is no note about this one.
    statusBar()->clearMessage();
    if (const std::size_t dropped = doc_.droppedTrailingBytes(); dropped > 0)
        statusBar()->showMessage(text(trailingBytesNote(dropped)));
}

// ------------------------------------------------------ changed on disk

void Tfrmmain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Asked once the activation is over, never inside it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &Tfrmmain::checkFileOnDisk);
}

void Tfrmmain::checkFileOnDisk() {
    if (reloadAsking_ || QApplication::activeModalWidget() || doc_.fileName().empty() || !doc_.changedOnDisk()) return;
    const FileStamp now = fileStamp(doc_.fileName());
    // A file removed is left to Save, which says so and asks where to save.
    if (!now.exists || now == reloadAsked_) return;
    reloadAsked_ = now;
    const QString path = displayPath(doc_.fileName());
    reloadAsking_ = true;
    const bool reload = prompts_->askReload(this, path, edits_->isModified());
    reloadAsking_ = false;
    if (reload) readFrom(path);
}

// ------------------------------------------------- remembered between runs

void Tfrmmain::fillRecentMenu() {
    if (!recentMenu_) return;
    recentMenu_->clear();
    const QStringList files = settings::recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        // &1 .. &9, then 1&0: a key for each.
        const QString key = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* a = recentMenu_->addAction(QStringLiteral("%1 %2").arg(key, QFileInfo(path).fileName()));
        a->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
        a->setData(path);
        a->setToolTip(path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] {
            // Opened once the menu has closed.
            QTimer::singleShot(0, this, [this, path] { openRecent(path); });
        });
    }
    if (files.isEmpty()) recentMenu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
    recentMenu_->addSeparator();
    QAction* clear = recentMenu_->addAction(QStringLiteral("&Clear"), this, [this] {
        settings::clearRecentFiles();
        fillRecentMenu();
    });
    clear->setObjectName(QStringLiteral("ClearRecent"));
    clear->setEnabled(!files.isEmpty());
}

void Tfrmmain::openRecent(const QString& path) {
    if (!QFileInfo::exists(path)) {
        settings::removeRecentFile(path);
        fillRecentMenu();
        statusBar()->showMessage(QStringLiteral("%1 no longer exists; it was removed from the recent files.").arg(path));
        return;
    }
    openMissionFile(path);
}

void Tfrmmain::restoreWindowState() {
    const QSettings s;
    if (s.contains(kGeometry)) {
        restoreGeometry(s.value(kGeometry).toByteArray());
    } else if (const QScreen* on = screen()) {
        // Left to itself the window would take two thirds of the screen at
        // most, where the pages scroll; most of the screen shows them whole.
        // The frame's title bar and edges come on top of the size set here.
        const QRect avail = on->availableGeometry();
        const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 32);
        const QRect r = windowfit::mainWindow(avail.adjusted(0, 0, -frame.width(), -frame.height()), sizeHint());
        setGeometry(r.translated(frame.width() / 2, frame.height()));
    }
    if (s.contains(kState)) restoreState(s.value(kState).toByteArray());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty())
            splitter->restoreState(s.value(kSplitters + splitter->objectName()).toByteArray());
}

void Tfrmmain::saveWindowState() {
    QSettings s;
    s.setValue(kGeometry, saveGeometry());
    s.setValue(kState, saveState());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty()) s.setValue(kSplitters + splitter->objectName(), splitter->saveState());
}

void Tfrmmain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible() && geometrySave_) geometrySave_->start();
}

void Tfrmmain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isVisible() && geometrySave_) geometrySave_->start();
}

bool Tfrmmain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The View items follow their windows, also when closed by their own button.
    if ((watched == map_ || watched == issues_) && (type == QEvent::Show || type == QEvent::Hide)) {
        QAction* item = watched == map_ ? actMap_ : actIssues_;
        const QSignalBlocker quiet(item);
        item->setChecked(static_cast<QWidget*>(watched)->isVisible());
    }
    // The height the user gave the docked Issues window is the one it opens at.
    if (watched == issues_ && type == QEvent::Resize && issues_->isVisible() && !issues_->isFloating() &&
        geometrySave_) {
        QSettings().setValue(kIssuesHeight, issues_->height());
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfrmmain::setIssuesShown(bool on) {
    if (!on) {
        issues_->hide();
        return;
    }
    const bool opening = !issues_->isVisible();
    issues_->showList();
    if (!opening || issues_->isFloating()) return;
    const int given = QSettings().value(kIssuesHeight, 0).toInt();
    const int quarter = height() / 4;
    const int h = given > 0 ? std::min(given, height() / 2) : std::min(issues_->sizeHint().height(), quarter);
    resizeDocks({issues_}, {h}, Qt::Vertical);
}

void Tfrmmain::showPreferences() {
    if (!preferences_) {
        preferences_ = new PreferencesWindow(this);
        shareShortcuts(preferences_);
    }
    preferences_->show();
    preferences_->raise();
    preferences_->activateWindow();
}

}  // namespace vessik::ui
