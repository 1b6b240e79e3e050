// Recovery copies of unsaved work. While a mission has unsaved changes the
// window writes a copy of it into the application's data folder (never beside
// or over the user's file). A copy is one file that holds both the name of
// the file the work belongs to and the mission, written whole or not at all,
// so there is never a copy without its description or the other way round. A
// clean exit or a save removes it; what an editor that crashed or was killed
// left behind is offered when the editor starts next.
#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "mission.h"
#include "result.h"

namespace vessik {
class MissionDocument;
}
class QObject;

namespace vessik::ui {

// A copy left behind by an editor that is no longer running.
struct RecoveryCopy {
    QString path;  // the copy: the file name and the mission
    QString lock;  // held by the editor that writes the copy
    QString file;  // the file it belongs to; empty for an untitled mission
    QDateTime written;
};

namespace recovery {

QString folder();
// Copies whose editor is gone and that are newer than their file (or whose
// file is gone, or that belong to no file), newest first. Removes on the way
// what dead writers left: temporary files of writes cut short and locks.
std::vector<RecoveryCopy> orphans();
// Reads the mission of a copy into doc (which then belongs to no file).
Result load(const RecoveryCopy& copy, MissionDocument& doc);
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

    // Writes the copy through the safe writer: the previous copy stays whole
    // until the new one has replaced it.
    Result write(const MissionDocument& doc);
    // The same, but only the copy's bytes are taken here; the file is
    // written on a worker thread, and done(result) runs on context's thread
    // afterwards; context must own the writer or outlive it. A request while
    // a write runs makes one more copy when it ends, of the mission as it is
    // then (doc must outlive the writer).
    void writeInBackground(const MissionDocument& doc, QObject* context, std::function<void(Result)> done);
    // Waits for the worker thread's job to end, and for the copy asked for
    // meanwhile, if any.
    void wait();
    // Removes the copy (saved, discarded, or back to the saved state).
    void discard();
    bool exists() const { return written_; }
    QString copyPath() const;

    // For tests that kill an editor at each point of a write: told "before"
    // and "after" each copy (numbered from 1 per writer) and the writer's
    // steps in between ("created", "written").
    using StepHook = std::function<void(int copy, const char* step)>;
    static void setStepHook(StepHook hook);

private:
    struct Job {
        int copy = 0;
        std::string head;
        MissionDocument::Snapshot bytes;  // shares the records with the document
        std::string path;
    };
    Result prepare(const MissionDocument& doc, Job& job);
    static Result run(const Job& job);

    void startJob(QObject* context, std::function<Result()> work, std::function<void(Result)> done);

    std::future<Result> running_;
    int jobs_ = 0;          // the number of the newest job on the worker
    std::function<void()> again_;
    QString base_;  // folder/name without extension, unique per window
    std::unique_ptr<QLockFile> lock_;
    bool written_ = false;
    int copies_ = 0;
};

}  // namespace vessik::ui
