#include "editsession.h"

#include <QApplication>
#include <QUndoCommand>
#include <QWidget>
#include <QUndoStack>
#include <QtGlobal>

#include "history.h"
#include "mission.h"
#include "sessionflow.h"

namespace vessik::ui {

namespace {
int displayWritesDepth = 0;
int typingRunDepth = 0;
quint64 typingRuns = 0;
}

EditSession::DisplayWrites::DisplayWrites() { ++displayWritesDepth; }
EditSession::DisplayWrites::~DisplayWrites() { --displayWritesDepth; }
bool EditSession::DisplayWrites::active() { return displayWritesDepth > 0; }

EditSession::TypingRun::TypingRun() { ++typingRunDepth; }
EditSession::TypingRun::~TypingRun() { --typingRunDepth; }
bool EditSession::TypingRun::active() { return typingRunDepth > 0; }
void EditSession::startTypingRun() { ++typingRuns; }

// One step of the history: a recorded change, done when pushed (the edit
// already ran) and redone or undone through the document's own functions.
class RecordCommand : public QUndoCommand {
public:
    // Steps typed into one control while it keeps the focus share a key.
    struct TypingKey {
        const void* control = nullptr;
        quint64 focusEpoch = 0;
        quint64 run = 0;
        bool operator==(const TypingKey&) const = default;
    };

    // An empty text: the step is named after what it changed, and renamed
    // as typing goes on (a name typed into the name box names its group).
    RecordCommand(EditSession& session, ChangeRecord record, const QString& text, TypingKey key)
        : QUndoCommand(text), session_(session), record_(std::move(record)), key_(key), autoText_(text.isEmpty()) {
        if (autoText_) setText(QString::fromLatin1(describeChange(record_, session_.doc_)));
    }

    int id() const override { return key_.control ? 1 : -1; }
    const TypingKey& typingKey() const { return key_; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const RecordCommand*>(other);
        if (!(next->key_ == key_) || !record_.canMerge(next->record_)) return false;
        record_.merge(next->record_);
        if (autoText_) setText(next->text());
        // Typed and typed back: the step changes nothing and leaves the history.
        setObsolete(record_.isNoop());
        return true;
    }

    void redo() override {
        if (fresh_) {  // pushed after the edit itself ran
            fresh_ = false;
            return;
        }
        if (!redoChange(session_.doc_, record_)) qWarning("vessik: a history step did not fit the mission");
        session_.applied(record_, true);
    }

    void undo() override {
        if (!undoChange(session_.doc_, record_)) qWarning("vessik: a history step did not fit the mission");
        session_.applied(record_, false);
    }

private:
    EditSession& session_;
    ChangeRecord record_;
    TypingKey key_;
    bool autoText_;
    bool fresh_ = true;
};

EditSession::EditSession(MissionDocument& doc, QObject* parent)
    : QObject(parent), doc_(doc), stack_(new QUndoStack(this)), flow_(std::make_unique<SessionFlow>(doc)) {
    stack_->setObjectName(QStringLiteral("UndoStack"));
    connect(stack_, &QUndoStack::cleanChanged, this, [this] { emitModified(); });
    connect(stack_, &QUndoStack::indexChanged, this, [this] { emitModified(); });
    // A move of the focus ends a run of typing: the next key starts a new step.
    // A box shown over the window and closed again is no move: the keys
    // typed before and after it are one run.
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now || QApplication::activeModalWidget() || now == lastFocus_) return;
            lastFocus_ = now;
            ++focusEpoch_;
        });
}

EditSession::~EditSession() = default;

bool EditSession::edit(const QObject* origin, const std::function<void(MissionDocument&)>& change, Typing typing,
                       const QString& text) {
    ChangeRecord record;
    {
        const RecordingScope recording(doc_, record);
        change(doc_);
    }
    if (record.empty()) return false;
    const ChangeSummary what = summarize(record, true);
    if (DisplayWrites::active()) {
        setDisplayModified(true);
        announce(what, origin);
        return true;
    }
    RecordCommand::TypingKey key;
    if ((typing == Typing::Merge || TypingRun::active()) && QApplication::focusWidget())
        key = {QApplication::focusWidget(), focusEpoch_, typingRuns};
    stack_->push(new RecordCommand(*this, std::move(record), text, key));
    announce(what, origin);
    emitModified();
    return true;
}

bool EditSession::undoIsTypingOf(const QObject* control) const {
    if (!control || stack_->index() == 0) return false;
    const auto* step = dynamic_cast<const RecordCommand*>(stack_->command(stack_->index() - 1));
    return step && step->typingKey().control == control && step->typingKey().focusEpoch == focusEpoch_;
}

void EditSession::applied(const ChangeRecord& record, bool forward) {
    ++focusEpoch_;  // keys typed after an undo start a step of their own
    const ChangeSummary what = summarize(record, forward);
    applyingStep_ = true;
    announce(what, undoOrigin());
    applyingStep_ = false;
    emit historyStepApplied(what);
}

bool EditSession::isModified() const { return displayModified_ || !stack_->isClean(); }

void EditSession::markSaved() {
    stack_->setClean();
    setDisplayModified(false);
}

void EditSession::reset() {
    stack_->clear();
    displayModified_ = false;
    emitModified();
    flow_->replaced();
    emit documentReset();
}

void EditSession::setDisplayModified(bool on) {
    displayModified_ = on;
    emitModified();
}

void EditSession::announce(const ChangeSummary& what, const QObject* origin) {
    // Every listener reads the flow current, worked out once for all of them.
    flow_->follow(what);
    emit changed(what, origin);
}

void EditSession::emitModified() {
    const bool now = isModified();
    if (now == lastModified_) return;
    lastModified_ = now;
    emit modifiedChanged(now);
}

}  // namespace vessik::ui
