// The edit layer between the windows and the mission: every change a user
// makes runs through edit(), which records what it changed as one step of
// the undo history and announces it. Windows refresh themselves from
// changed(); no handler calls into another window to say what it did.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>
#include <memory>

#include "change.h"

class QUndoStack;

namespace vessik {
class MissionDocument;
}

namespace vessik::ui {

class SessionFlow;

class EditSession : public QObject {
    Q_OBJECT
public:
    explicit EditSession(MissionDocument& doc, QObject* parent = nullptr);
    ~EditSession() override;

    const MissionDocument& document() const { return doc_; }
    QUndoStack* undoStack() const { return stack_; }
    // The mission's flow, brought up to date before every change is announced.
    SessionFlow& flow() const { return *flow_; }

    enum class Typing { Step, Merge };
    // Runs change on the document, recording every byte it changes, as one
    // step named text (empty: named after the field). origin is the window
    // or page that made it; it is handed back with changed() so a window can
    // tell its own edits from others'. Typing::Merge joins the step to the
    // previous one while the same control keeps the focus (keys typed in one
    // box); a step that ends up changing nothing leaves the history.
    // Returns whether anything changed.
    bool edit(const QObject* origin, const std::function<void(MissionDocument&)>& change, Typing typing = Typing::Step,
              const QString& text = QString());

    // While one of these lives, changes are the display's own rewrites of
    // odd stored values as a flight group is shown (a check box that can
    // only store 0 or 1, say): they are kept out of the history, and the
    // mission counts as modified until it is saved.
    class DisplayWrites {
    public:
        DisplayWrites();
        ~DisplayWrites();
        DisplayWrites(const DisplayWrites&) = delete;
        DisplayWrites& operator=(const DisplayWrites&) = delete;
        static bool active();
    };

    // While one of these lives, every edit is typing (Typing::Merge): the
    // rows a drop-down list's keyboard search passes over are one step.
    // startTypingRun() makes the next typing a step of its own even in the
    // control that has the focus still (a new search).
    class TypingRun {
    public:
        TypingRun();
        ~TypingRun();
        TypingRun(const TypingRun&) = delete;
        TypingRun& operator=(const TypingRun&) = delete;
        static bool active();
    };
    static void startTypingRun();

    // Whether the step an undo would take back is keys typed into control
    // while it has kept the focus: an undo then restores what that typing
    // replaced, as the control's own undo would, and stays in the history.
    bool undoIsTypingOf(const QObject* control) const;

    // The mission differs from what was last read or saved.
    bool isModified() const;
    // After a save: this is the saved state.
    void markSaved();
    // After new or open: no history, nothing modified.
    void reset();
    // The mission differs from its file although no step was taken here
    // (work recovered after a crash): it counts as modified until saved.
    void markUnsaved() { setDisplayModified(true); }

    // Origin of changes made by undo and redo.
    static const QObject* undoOrigin() { return nullptr; }
    // Whether the change being announced is an undo or redo (historyStepApplied follows).
    bool applyingStep() const { return applyingStep_; }

signals:
    // After every change of the document, including undo and redo.
    void changed(const vessik::ChangeSummary& what, const QObject* origin);
    // After undo or redo: the flight group a user would want to see.
    void historyStepApplied(const vessik::ChangeSummary& what);
    void modifiedChanged(bool modified);
    // After reset(): the whole document was replaced.
    void documentReset();

private:
    friend class RecordCommand;
    void applied(const ChangeRecord& record, bool forward);
    void setDisplayModified(bool on);
    void emitModified();
    void announce(const ChangeSummary& what, const QObject* origin);

    MissionDocument& doc_;
    QUndoStack* stack_;
    std::unique_ptr<SessionFlow> flow_;
    bool displayModified_ = false;
    bool lastModified_ = false;
    quint64 focusEpoch_ = 0;
    bool applyingStep_ = false;
    QPointer<QWidget> lastFocus_;
};

}  // namespace vessik::ui
