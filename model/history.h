// The history's work on a document: a recorded change (change.h) applied
// forwards or backwards, what it touched for the views that show it, and its
// name for "Undo <name>". Above the document and the field table, which
// record changes without knowing how they are used.
#pragma once

#include <string>

#include "change.h"

namespace vessik {

class MissionDocument;

// What applying the change touches; after an undo (forward = false) the
// numbers are those before the change.
ChangeSummary summarize(const ChangeRecord& change, bool forward);

// Applies a recorded change to a document as it was before (redo) or after
// (undo) the change, through the document's bounds-checked functions.
// Returns false (the document may then be partly changed) when the record
// does not fit the document, which means the history was used on another one.
bool redoChange(MissionDocument& doc, const ChangeRecord& change);
bool undoChange(MissionDocument& doc, const ChangeRecord& change);

// A short name of what a change edits, for "Undo <name>", with the group it
// edits as it is in doc after the change: "FG 3 Gold: IFF", "FG 2 Alpha:
// Orders > Region 2, Order 3 > Target 1", "Region 2 name", "Delete FG 4 Red";
// a field set in several groups at once: "IFF of 4 flight groups".
// Texts are the mission's own bytes (Latin-1).
std::string describeChange(const ChangeRecord& change, const MissionDocument& doc);

}  // namespace vessik
