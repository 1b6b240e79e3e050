// One field of the flight group record and the control of a page that shows
// it. The field table gives the control's name, its rows and its caption;
// the binding makes the control, shows the value of the group on the pages,
// stores what the user sets and empties the control when no group is shown.
//
// With several groups selected, a value set here goes into every selected
// group as one step of the history, and a control whose value differs among
// them shows so: a list with no row and "(mixed)", a number box with a dash, a
// check box partly checked, a radio pair with neither button. Its tooltip
// names the value of the group on the pages. A field that cannot be shared
// (a name) stores into the group on the pages only, and says so.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "session/editsession.h"
#include "common/widgets.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vessik {
class MissionDocument;
namespace fields {
struct Field;
}
}  // namespace vessik

namespace vessik::ui {

class FgPage;

class FieldBinding {
public:
    // The field at keyPath of the flight group record ("Iff",
    // "ArrivalTrigger1.Condition"). A field repeated in every order or goal
    // is bound once: keyPath holds %1 for the element ("Orders[%1].Throttle"),
    // count elements, and item() says which one the page shows (0-based).
    FieldBinding(FgPage& page, const char* keyPath, int count = 1, std::function<int()> item = {});
    FieldBinding(const FieldBinding&) = delete;
    FieldBinding& operator=(const FieldBinding&) = delete;

    const fields::Field& field() const;
    QString controlName() const;
    // The text beside the control, as the table gives it.
    QString caption() const;

    // --- the control, made once --------------------------------------------------
    // A drop-down list with the field's rows; the rows of a list that
    // follows another value (a target index) are the page's: given here and
    // refilled by the page.
    QComboBox* list(int minimumChars = 12, RowStore store = RowStore::Items);
    QComboBox* list(const QStringList& rows, int minimumChars, RowStore store);
    // A number box storing the low 8 bits as the user types; maxLength 0: any.
    QLineEdit* number(int chars = 6);
    // A text box of the field's width, for texts of single-byte characters.
    QLineEdit* text(int chars);
    // A check box captioned from the table: checked is a stored 1.
    QCheckBox* check();
    // Two radio buttons made by the page, storing value0 and value1.
    // buttonFor(value) says which one shows a stored value (0, 1; -1 leaves
    // the pair as it is).
    void radios(QRadioButton* button0, int value0, QRadioButton* button1, int value1,
                std::function<int(int)> buttonFor);

    // --- the page's own rules --------------------------------------------------
    // The row a stored value shows and the value a row stores (a list whose
    // rows are no values).
    FieldBinding& rows(std::function<int(int)> rowOf, std::function<int(int)> valueOf);
    // Stores through write instead of setting the field's byte (a value
    // kept in two places); for a text box, writeText.
    FieldBinding& writeWith(std::function<void(MissionDocument&, int fg, int value)> write);
    FieldBinding& writeTextWith(std::function<void(MissionDocument&, int fg, const std::string&)> write);
    // Replaces what a pick does (the page then calls store itself).
    FieldBinding& onPick(std::function<void(int row)> handler);
    // Checks a number before it is stored: false stores nothing.
    FieldBinding& accept(std::function<bool(int value)> check);
    // The field is the group's own (a name): it stores into the group on
    // the pages only, and the control says so while several are selected.
    FieldBinding& ownValue();
    // The list is never shown from the record (it keeps the user's choice).
    FieldBinding& notShown();

    // --- showing and storing ------------------------------------------------------
    // The value of the group on the pages, marked when it differs among
    // the selected groups.
    void show();
    // Nothing shown: no group on the pages.
    void clear();
    // Marks the control again for the groups now selected, leaving its value.
    void mark();
    // Stores value into the selected groups (only the one on the pages for a
    // group's own field, or while the display rewrites what it shows).
    void store(int value, EditSession::Typing typing = EditSession::Typing::Step);
    void storeText(const QString& text);
    // The stored value of the group on the pages (the field's byte or word).
    int value() const;
    bool mixed() const { return mixed_; }

private:
    enum class Kind { None, List, Number, Text, Check, Radio };
    int valueIn(int fg) const;
    int shownRow(int value) const { return rowOf_ ? rowOf_(value) : value; }
    bool differs() const;
    std::vector<int> targets() const;
    QString stepName(std::size_t groups) const;
    QString storedNumber() const;
    void showMixed(bool on);
    void explain();
    QWidget* widget() const;

    FgPage& page_;
    std::vector<const fields::Field*> fields_;
    std::function<int()> item_;
    Kind kind_ = Kind::None;
    QPointer<QComboBox> list_;
    QPointer<QLineEdit> edit_;
    QPointer<QCheckBox> check_;
    QPointer<QRadioButton> radio_[2];
    int radioValue_[2] = {0, 1};
    std::function<int(int)> buttonFor_;
    std::function<int(int)> rowOf_, valueOf_;
    std::function<void(MissionDocument&, int, int)> write_;
    std::function<void(MissionDocument&, int, const std::string&)> writeText_;
    std::function<void(int)> pick_;
    std::function<bool(int)> accept_;
    bool shared_ = true;
    bool shown_ = true;
    bool mixed_ = false;
    bool explained_ = false;  // the control's tooltip is one set here
};

}  // namespace vessik::ui
