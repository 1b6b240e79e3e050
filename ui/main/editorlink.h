// What the auxiliary windows need from the main window. The main window
// implements it and hands itself to each dialog; tests may hand a fake.
#pragma once

#include <QString>
#include <QStringList>

namespace vessik {
class MissionDocument;
}

namespace vessik::ui {

class EditorLink {
public:
    virtual ~EditorLink() = default;

    virtual MissionDocument& document() = 0;
    // Number of the flight group the tabs show; 0 when they show none.
    virtual int currentFg() const = 0;
    // Order slot 1..16 chosen on the Orders tab (region 1 while no region is selected).
    virtual int currentOrderSlot() const = 0;
    // Row selected in the main window's region list ListSectors, -1 for none.
    virtual int selectedSector() const = 0;
    // The rows of ListSectors, region 1 first.
    virtual QStringList sectorNames() const = 0;

    // After region names changed: refill every region list and caption.
    virtual void regionNamesChanged() = 0;
    // After flight groups were appended: rebuild the list and counts.
    virtual void flightGroupsAdded() = 0;
    // After any edit of the document: update the modified mark.
    virtual void documentEdited() = 0;
    // An error box titled with the application title (tests capture it).
    virtual void showError(const QString& text) = 0;
};

}  // namespace vessik::ui
