// What the auxiliary windows need from the main window. The main window
// implements it and hands itself to each dialog; tests may hand a fake.
#pragma once

#include <QString>
#include <QStringList>

#include "selection.h"

namespace vessik {
class MissionDocument;
}

namespace vessik::ui {

class EditSession;

class EditorLink {
public:
    virtual ~EditorLink() = default;

    // Windows read the mission; only the edit session writes it.
    virtual const MissionDocument& document() = 0;
    // Every change goes through here; windows refresh from its announcements.
    virtual EditSession& edits() = 0;
    // What the user looks at; windows follow its signals and set it.
    virtual Selection& selection() const = 0;
    // Number of the flight group the tabs show; 0 when they show none.
    int currentFg() const { return selection().fg(); }
    // Order slot 1..16 chosen on the Orders tab.
    int currentOrderSlot() const { return selection().orderSlot(); }
    // Row selected in the main window's region list ListSectors, -1 for none.
    int selectedSector() const { return selection().sector(); }
    // The rows of ListSectors, region 1 first.
    virtual QStringList sectorNames() const = 0;

    // An error box titled with the application title (tests capture it).
    // It opens once the handler that reports it has returned, never inside a
    // control's own event handling; the same text is not shown twice in a row.
    virtual void showError(const QString& text) = 0;
};

}  // namespace vessik::ui
