// Recovery copies of unsaved work. While a mission has unsaved changes the
// window writes a copy of it, with a note naming the file it belongs to,
// into the application's data folder (never beside or over the user's
// file). A clean exit or a save removes it; what an editor that crashed or
// was killed left behind is offered when the editor starts next.
#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <memory>
#include <vector>

#include "result.h"

namespace vessik {
class MissionDocument;
}

namespace vessik::ui {

// A copy left behind by an editor that is no longer running.
struct RecoveryCopy {
    QString mission;  // the copy itself, a mission file
    QString note;     // the note that names the file it belongs to
    QString lock;     // held by the editor that writes the copy
    QString file;     // the file it belongs to; empty for an untitled mission
    QDateTime written;
};

namespace recovery {

QString folder();
// Copies whose editor is gone and that are newer than their file (or whose
// file is gone, or that belong to no file), newest first.
std::vector<RecoveryCopy> orphans();
void remove(const RecoveryCopy& copy);

}  // namespace recovery

// The recovery copy of one window. The copy is locked while this editor
// runs, so that another editor started meanwhile does not offer it.
class RecoveryWriter {
public:
    RecoveryWriter();
    ~RecoveryWriter();  // a clean end: the copy goes
    RecoveryWriter(const RecoveryWriter&) = delete;
    RecoveryWriter& operator=(const RecoveryWriter&) = delete;

    // Writes the document's bytes through the safe writer, then the note.
    Result write(const MissionDocument& doc);
    // Removes the copy (saved, discarded, or back to the saved state).
    void discard();
    bool exists() const { return written_; }
    QString missionPath() const;

private:
    QString base_;  // folder/name without extension, unique per window
    std::unique_ptr<QLockFile> lock_;
    bool written_ = false;
};

}  // namespace vessik::ui
