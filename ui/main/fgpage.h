// What the property pages share: the window they live in (TabHost) and the
// writes into the flight group on the tabs.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "editorlink.h"
#include "layout.h"

class QComboBox;

namespace vessik::ui {

// The main window as the pages see it.
class TabHost : public EditorLink {
public:
    // Rebuilds the flight group list and selects the entry of the flight group on the tabs.
    virtual void RefreshFgList() = 0;
    // The flight groups' display texts (FgDisplayNames), flight group 1 first,
    // as rows for the lists that show the roster.
    virtual const QStringList& displayNameRows() = 0;
    // The message window: a warning that hides itself.
    virtual void showMessage(const QString& caption, const QString& text) = 0;
    // The Orders page shows another order (flight group, region or order changed).
    virtual void orderShown() = 0;
};

class FgPage : public QWidget {
    Q_OBJECT
public:
    FgPage(TabHost& host, const QString& name);

    // Empties the page's fields: no flight group is shown.
    virtual void showNone() = 0;

protected:
    MissionDocument& doc() const { return host_.document(); }
    int fg() const { return host_.currentFg(); }

    // Writes into flight group fg(); the document refuses them when none is shown.
    void storeByte(ByteField field, int value);  // the low 8 bits
    void storeWord(WordField field, int value);  // the low 16 bits
    // The numeric boxes: an empty text stores nothing; a text that is not an
    // integer shows the error and stores nothing; otherwise the low 8 bits.
    void storeNumber(ByteField field, const QString& text);
    // The strict integer conversion; false (after the error box) on failure.
    bool convertInteger(const QString& text, std::int32_t& value);
    // Rows of a target index list for a class (-1: none selected).
    void fillTargetIndexList(QComboBox* index, int targetClass);
    const QStringList& targetIndexRows(int targetClass);

    TabHost& host_;
};

}  // namespace vessik::ui
