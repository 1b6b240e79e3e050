// What the property pages share: the mission session they show and the
// writes into the flight group on the tabs.
#pragma once

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "session/editsession.h"
#include "layout.h"
#include "session/missionsession.h"

namespace vessik::fields {
struct Field;
}

class QComboBox;
class QLineEdit;

namespace vessik::ui {

class FieldBinding;

class FgPage : public QWidget {
    Q_OBJECT
public:
    // places: where the fields the page shows are (the field table's places).
    FgPage(MissionSession& host, const QString& name, std::initializer_list<Place> places);
    ~FgPage() override;

    // Empties the page's fields: no flight group is shown.
    virtual void showNone() = 0;
    // Shows the flight group on the tabs again: the page's share of the
    // loader, in the loader's order. The main window runs the whole loader
    // when another group is chosen; a page runs its own share when a change
    // made elsewhere (a dialog, the map) touches what it shows.
    virtual void showGroup() = 0;
    // Takes the user to field f of the group on the tabs: the page chooses
    // the field's order or goal and puts the keyboard on its control. False
    // when no enabled control of the page shows it.
    virtual bool showField(const fields::Field& f);

    // While one lives, every page acts as it does with no flight group on
    // the tabs: a page made after groups were shown is brought to the state
    // it reached while none was, storing nothing into the group now shown.
    class AsIfNone {
    public:
        AsIfNone() { ++asIfNone_; }
        ~AsIfNone() { --asIfNone_; }
        AsIfNone(const AsIfNone&) = delete;
        AsIfNone& operator=(const AsIfNone&) = delete;
    };
    // Marks again every bound control whose value differs among the selected groups.
    void markFields();

protected:
    const MissionDocument& doc() const { return host_.document(); }
    int fg() const { return asIfNone_ > 0 ? 0 : host_.currentFg(); }
    Selection& selection() const { return host_.selection(); }
    // The page's control of that objectName (the field table names controls so).
    QWidget* control(const QString& name);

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
    // The page's binding of the field at keyPath (see FieldBinding), kept
    // for the page's life; a page shows, clears and marks its fields through
    // these.
    FieldBinding& bind(const char* keyPath, int count = 1, std::function<int()> item = {});
    FieldBinding& binding(const char* keyPath) const;  // bound before
    // Shows the bound fields of those key paths, in that order.
    void showFields(std::initializer_list<const char*> keyPaths);
    // Empties every bound control.
    void clearFields();
    // Rows of a target index list for a class (-1: none selected).
    void fillTargetIndexList(QComboBox* index, int targetClass);
    const QStringList& fixedTargetIndexRows(int targetClass);

    MissionSession& host_;

private:
    friend class FieldBinding;
    void documentChanged(const ChangeSummary& what, const QObject* origin);

    std::vector<std::unique_ptr<FieldBinding>> bindings_;
    std::map<std::string, FieldBinding*, std::less<>> byKey_;  // found without making a string
    bool markPending_ = false;
    bool marked_ = false;  // marked for several groups: one pass is owed when they go
    static inline int asIfNone_ = 0;

    std::uint32_t places_ = 0;
    QHash<QString, QWidget*> controls_;
};

}  // namespace vessik::ui
