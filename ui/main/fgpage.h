// What the property pages share: the window they live in (TabHost) and the
// writes into the flight group on the tabs.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "editorlink.h"
#include "editsession.h"
#include "layout.h"

class QAbstractItemModel;
class QComboBox;
class QLineEdit;

namespace vessik::ui {

// The main window as the pages see it.
class TabHost : public EditorLink {
public:
    // The flight groups as rows for the lists that name a group, flight
    // group 1 first (one model, shared by every such list).
    virtual QAbstractItemModel* roster() = 0;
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
    const MissionDocument& doc() const { return host_.document(); }
    int fg() const { return host_.currentFg(); }

    using Typing = EditSession::Typing;
    // Writes into flight group fg() as one step of the history; the document
    // refuses them when none is shown.
    void storeByte(ByteField field, int value, Typing typing = Typing::Step);  // the low 8 bits
    void storeWord(WordField field, int value, Typing typing = Typing::Step);  // the low 16 bits
    // Runs change on the document as one step.
    void store(const std::function<void(MissionDocument&)>& change, Typing typing = Typing::Step);

    // The strict integer conversion. A text that can still become a number
    // as the user types on (empty, "-", "$") is Incomplete and says nothing;
    // one that never can shows the error box.
    enum class Conversion { Valid, Incomplete, Invalid };
    Conversion convertInteger(const QString& text, std::int32_t& value);
    // A number box storing the low 8 bits of field() as the user types. While
    // its text is not what is stored it is marked, and when the user leaves
    // it, it shows the stored value again.
    void numberBox(QLineEdit* box, std::function<ByteField()> field);
    // Rows of a target index list for a class (-1: none selected).
    void fillTargetIndexList(QComboBox* index, int targetClass);
    const QStringList& fixedTargetIndexRows(int targetClass);

    TabHost& host_;
};

}  // namespace vessik::ui
