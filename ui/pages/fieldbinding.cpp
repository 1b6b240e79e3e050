/*
 * Ties one field of the flight group record to one control, in both directions. A binding looks
 * its field up by key path when made, then a factory such as number() or list() creates the
 * control and hooks its handler to store(). What the user sets travels from there through
 * targets(), which picks the groups to write, into a single edit on the session. The other way,
 * show() reads the record of the group on the pages, puts the value in the control and ends in
 * mark(), which compares the selected groups. The flag mixed_ joins the two paths: marking sets
 * it, and showing, clearing or storing into several groups drops it.
 */
#include "fieldbinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstring>
#include <string>
#include <unordered_map>

#include "fields.h"
#include "common/controlrules.h"
#include "fgpage.h"
#include "session/qtext.h"
#include "mission.h"

namespace vessik::ui {

namespace {

// Every leaf of the flight group record by its key path, built once.
const fields::Field& fieldOf(const std::string& keyPath) {
    // The map holds pointers into the field table, so the table's fields must stay where they are
    // for the life of the program. If two fields had the same key path, emplace would keep the
    // first.
    static const auto byPath = [] {
        std::unordered_map<std::string, const fields::Field*> m;
        for (const fields::Field& f : fields::flightGroupRecord().fields) m.emplace(f.keyPath, &f);
        return m;
    }();
    const auto it = byPath.find(keyPath);
    // A key path the table does not have ends the program as soon as the binding is made, so a
    // misspelled one cannot go unnoticed until the control is used.
    if (it == byPath.end()) qFatal("vessik: the field table has no field %s", keyPath.c_str());
    return *it->second;
}

// Puts the element number in place of the first %1: "Orders[%1].Throttle" with 2 becomes
// "Orders[2].Throttle". A pattern without %1 comes back unchanged, which is how a field that is
// not repeated passes through.
std::string withElement(const char* pattern, int i) {
    std::string s = pattern;
    if (const auto at = s.find("%1"); at != std::string::npos) s.replace(at, 2, std::to_string(i));
    return s;
}

const QString kMixed = QStringLiteral("(mixed)");
// Number boxes are three or four digits wide: a dash fits where the word would be cut.
const QString kMixedNumber = QString(QChar(0x2014));

}  // namespace

// Every element is looked up here, so fields_[i] is element i from then on. count must be at least
// 1: the name, the caption and the text width are read from the first element without a check.
FieldBinding::FieldBinding(FgPage& page, const char* keyPath, int count, std::function<int()> item)
    : page_(page), item_(std::move(item)) {
    for (int i = 0; i < count; ++i) fields_.push_back(&fieldOf(withElement(keyPath, i)));
}

// Asks item() on each call, so the same control follows the order or goal the page shows now. An
// index outside the list, such as -1 for nothing chosen, falls back to element 0.
const fields::Field& FieldBinding::field() const {
    const int i = item_ ? item_() : 0;
    return *fields_[i >= 0 && i < static_cast<int>(fields_.size()) ? static_cast<std::size_t>(i) : 0];
}

// Taken from element 0 whichever element is shown, so the control keeps one name for life.
QString FieldBinding::controlName() const { return QString::fromStdString(fields_.front()->control()); }

QString FieldBinding::caption() const {
    const fields::Node& n = *fields_.front()->node;
    return QString::fromStdString(n.caption.empty() ? fields_.front()->label() : n.caption);
}

// ------------------------------------------------------------------ the controls

QComboBox* FieldBinding::list(int minimumChars, RowStore store) {
    const vocab::Rows* rows = fields_.front()->values();
    // A field without a row table gets an empty list, for the page to fill.
    return list(rows ? fromRows(*rows) : QStringList(), minimumChars, store);
}

QComboBox* FieldBinding::list(const QStringList& rows, int minimumChars, RowStore rowStore) {
    kind_ = Kind::List;
    list_ = make::list(controlName(), rows, minimumChars, rowStore);
    // pick_ and valueOf_ are looked at when the user picks, not now, so the page may set its rules
    // after the list is made. Without valueOf_ the row number itself is stored.
    rules::onPick(list_, [this](int row) {
        if (pick_)
            pick_(row);
        else
            store(valueOf_ ? valueOf_(row) : row);
    });
    return list_;
}

QLineEdit* FieldBinding::number(int chars) {
    kind_ = Kind::Number;
    edit_ = make::edit(controlName(), 0, chars);
    // A disabled page shows no flight group (and, as the window closes, its
    // host is already gone): nothing to put back.
    rules::keepStored(edit_, [this] { return storedNumber(); });
    rules::onEdit(edit_, [this](const QString& text) {
        // Text that does not convert, or that accept_ refuses, stores nothing. Merge is passed so
        // that the keystrokes of one number need not each be a step of their own.
        std::int32_t v = 0;
        if (page_.convertInteger(text, v) == FgPage::Conversion::Valid && (!accept_ || accept_(v)))
            store(v, EditSession::Typing::Merge);
        // Runs after the store, so the text is held against the value the record has now, whether
        // or not this keystroke changed it.
        rules::markStored(edit_, storedNumber());
    });
    return edit_;
}

QLineEdit* FieldBinding::text(int chars) {
    kind_ = Kind::Text;
    const int width = static_cast<int>(fields_.front()->width);
    edit_ = make::edit(controlName(), width, chars);
    edit_->setValidator(new SingleByteValidator(edit_));
    rules::onEdit(edit_, [this](const QString& t) { storeText(t); });
    return edit_;
}

QCheckBox* FieldBinding::check() {
    kind_ = Kind::Check;
    check_ = make::named(new QCheckBox(caption()), controlName());
    rules::onClick(check_, [this](bool on) { store(on ? 1 : 0); });
    // From the mixed state a click checks the box in every group. The box's
    // state was "checked" all along (partly), so only the click tells.
    QObject::connect(check_, &QCheckBox::clicked, check_, [this] {
        // In the plain state the handler above has done the storing; going on here would store 1
        // even when the user had just unchecked the box.
        if (!mixed_) return;
        {
            // Without the blocker, setting the state here could set off the box's own handlers on
            // top of the single store below.
            const QSignalBlocker quiet(check_);
            check_->setTristate(false);
            check_->setChecked(true);
        }
        store(1);
    });
    return check_;
}

// buttonFor must be given: show() calls it without testing for one.
void FieldBinding::radios(QRadioButton* button0, int value0, QRadioButton* button1, int value1,
                          std::function<int(int)> buttonFor) {
    kind_ = Kind::Radio;
    radio_[0] = button0;
    radio_[1] = button1;
    radioValue_[0] = value0;
    radioValue_[1] = value1;
    buttonFor_ = std::move(buttonFor);
    rules::pair(button0, button1);
    rules::onSelected(button0, [this] { store(radioValue_[0]); });
    rules::onSelected(button1, [this] { store(radioValue_[1]); });
}

// ------------------------------------------------------------------ the rules

FieldBinding& FieldBinding::rows(std::function<int(int)> rowOf, std::function<int(int)> valueOf) {
    rowOf_ = std::move(rowOf);
    valueOf_ = std::move(valueOf);
    return *this;
}

FieldBinding& FieldBinding::writeWith(std::function<void(MissionDocument&, int, int)> write) {
    write_ = std::move(write);
    return *this;
}

// A text box needs this before the user types: storeText() calls the writer directly and has no
// plain store to fall back on.
FieldBinding& FieldBinding::writeTextWith(std::function<void(MissionDocument&, int, const std::string&)> write) {
    writeText_ = std::move(write);
    return *this;
}

FieldBinding& FieldBinding::onPick(std::function<void(int)> handler) {
    pick_ = std::move(handler);
    return *this;
}

FieldBinding& FieldBinding::accept(std::function<bool(int)> check) {
    accept_ = std::move(check);
    return *this;
}

// One flag with three effects: the field is not compared among groups, it is stored into the group
// on the pages alone, and the tooltip says so.
FieldBinding& FieldBinding::ownValue() {
    shared_ = false;
    return *this;
}

// show() and clear() then leave the control alone and differs() answers false, so it is never
// marked as mixed. Storing works as usual.
FieldBinding& FieldBinding::notShown() {
    shown_ = false;
    return *this;
}

// ------------------------------------------------------------------ values

namespace {

// Words are low byte first and signed: the bytes FE FF give 0xFFFE, which is -2. A single byte
// stays unsigned, so FF gives 255. A record too short for the field, as an empty one is, reads as
// 0.
int valueAt(std::span<const std::uint8_t> r, const fields::Field& f) {
    if (r.size() < f.offset + f.width) return 0;
    if (f.width == 2) return static_cast<std::int16_t>(static_cast<std::uint16_t>(r[f.offset] | r[f.offset + 1] << 8));
    return r[f.offset];
}

}  // namespace

int FieldBinding::valueIn(int fg) const { return valueAt(page_.doc().record(fg), field()); }

int FieldBinding::value() const { return valueIn(page_.fg()); }

// Each selected group is compared with the one on the pages, so a single mismatch settles it.
// Groups whose record is too short for the field are passed over.
bool FieldBinding::differs() const {
    const std::vector<int>& groups = page_.selection().groups();
    if (groups.size() < 2 || !shared_ || !shown_) return false;
    const MissionDocument& d = page_.doc();
    const fields::Field& f = field();
    const std::span<const std::uint8_t> here = d.record(page_.fg());
    const std::size_t end = f.offset + f.width;
    if (here.size() < end) return false;
    if (kind_ == Kind::Text) {
        // A text is what it shows: its characters up to the first zero.
        const auto* mine = here.data() + f.offset;
        // The length is bounded by the width because a text may fill its field with no zero at the
        // end. Bytes behind the first zero do not count: "AB", zero, "x" equals "AB", zero, "y".
        const std::size_t length = strnlen(reinterpret_cast<const char*>(mine), f.width);
        for (int g : groups) {
            const std::span<const std::uint8_t> r = d.record(g);
            if (r.size() < end) continue;
            const auto* theirs = r.data() + f.offset;
            if (strnlen(reinterpret_cast<const char*>(theirs), f.width) != length ||
                std::memcmp(mine, theirs, length) != 0)
                return true;
        }
        return false;
    }
    // Compared as shown (a list whose rows are no values shows several
    // values alike); the plain compare of bytes when nothing maps them.
    const int mine = shownRow(valueAt(here, f));
    for (int g : groups) {
        const std::span<const std::uint8_t> r = d.record(g);
        if (r.size() < end) continue;
        // With a row mapping, the rows are compared instead: if the values 1 and 2 both show as
        // row 0, the groups do not differ.
        if (!rowOf_) {
            if (r[f.offset] != here[f.offset] || (f.width == 2 && r[f.offset + 1] != here[f.offset + 1])) return true;
        } else if (shownRow(valueAt(r, f)) != mine) {
            return true;
        }
    }
    return false;
}

// Returns a copy, so the list of groups stays fixed while an edit runs, even if the selection
// changes meanwhile.
std::vector<int> FieldBinding::targets() const {
    const int fg = page_.fg();
    // What the display rewrites as it shows a group is that group's alone.
    if (!shared_ || EditSession::DisplayWrites::active() || !page_.selection().isMulti()) return {fg};
    return page_.selection().groups();
}

QString FieldBinding::storedNumber() const {
    // isEnabled() has to be asked first: the tests after it go through the host, which may be gone
    // when the window closes. No group gives a null string, while the mixed state gives one that
    // is empty but not null, so the two can be told apart.
    if (!page_.isEnabled() || !page_.doc().hasFlightGroup(page_.fg())) return QString();
    if (mixed_) return QStringLiteral("");
    return QString::number(value());
}

// ------------------------------------------------------------------ showing

QWidget* FieldBinding::widget() const {
    // The members are QPointers, so the result is null both before the control is made and after
    // Qt has destroyed it; show() and mark() rely on that. For a radio pair the first button
    // stands for both.
    switch (kind_) {
    case Kind::List: return list_;
    case Kind::Number:
    case Kind::Text: return edit_;
    case Kind::Check: return check_;
    case Kind::Radio: return radio_[0];
    case Kind::None: break;
    }
    return nullptr;
}

void FieldBinding::show() {
    if (!shown_ || !widget()) return;
    const int fg = page_.fg();
    const MissionDocument& d = page_.doc();
    if (!d.hasFlightGroup(fg)) return;
    // Reset before mark() runs at the end. mark() calls show() only to go from mixed to unmixed,
    // and with the flag already false it cannot do so again, so the two do not call each other
    // endlessly.
    mixed_ = false;
    switch (kind_) {
    case Kind::List:
        list_->setPlaceholderText(QString());
        rules::showRow(list_, shownRow(value()));
        break;
    case Kind::Number:
        edit_->setPlaceholderText(QString());
        rules::showText(edit_, QString::number(value()));
        break;
    case Kind::Text: {
        const fields::Field& f = field();
        edit_->setPlaceholderText(QString());
        rules::showText(edit_, fromBytes(d.text(fg, TextField{f.offset, f.width})));
        break;
    }
    case Kind::Check: {
        if (check_->isTristate()) {
            const QSignalBlocker quiet(check_);
            check_->setTristate(false);
        }
        // Only a stored 1 shows as checked; a 2, say, shows unchecked and stays in the record
        // until the user clicks.
        rules::setChecked(check_, value() == 1);
        break;
    }
    case Kind::Radio:
        if (const int b = buttonFor_(value()); b == 0 || b == 1) rules::select(radio_[b]);
        break;
    case Kind::None: break;
    }
    mark();
}

void FieldBinding::clear() {
    if (!shown_) return;  // it keeps the user's choice
    mixed_ = false;
    switch (kind_) {
    case Kind::List:
        list_->setPlaceholderText(QString());
        rules::showRow(list_, -1);
        break;
    case Kind::Number:
    case Kind::Text:
        edit_->setPlaceholderText(QString());
        rules::showText(edit_, QString());
        break;
    case Kind::Check:
        if (check_->isTristate()) {
            const QSignalBlocker quiet(check_);
            check_->setTristate(false);
            check_->setChecked(true);  // the handler below finds the change
        }
        // Its handler runs and finds no flight group to write to.
        rules::setChecked(check_, false);
        break;
    case Kind::Radio: rules::clearPair(radio_[0], radio_[1]); break;
    case Kind::None: break;
    }
    explain();
}

void FieldBinding::mark() {
    if (!widget() || !page_.doc().hasFlightGroup(page_.fg())) return;
    const bool on = differs();
    // The control is touched only when the state changes, so marking again leaves a half-typed
    // text as it is.
    if (on != mixed_) {
        if (on)
            showMixed(true);
        else
            show();  // shows the value again, and marks it (unmixed)
    }
    explain();
}

void FieldBinding::showMixed(bool on) {
    mixed_ = on;
    if (!on) return;
    switch (kind_) {
    case Kind::List:
        list_->setPlaceholderText(kMixed);
        rules::showRow(list_, -1);
        break;
    case Kind::Number:
    case Kind::Text:
        // The box is emptied because Qt shows a placeholder only in an empty one.
        rules::showText(edit_, QString());
        edit_->setPlaceholderText(kind_ == Kind::Number ? kMixedNumber : kMixed);
        break;
    case Kind::Check: {
        // Showing the mixed state must not reach the click handlers, which would store a value
        // nobody chose.
        const QSignalBlocker quiet(check_);
        check_->setTristate(true);
        check_->setCheckState(Qt::PartiallyChecked);
        break;
    }
    case Kind::Radio: rules::clearPair(radio_[0], radio_[1]); break;
    case Kind::None: break;
    }
}

void FieldBinding::explain() {
    // Only the tooltips set here are taken back here: a number box keeps
    // its own about a value not stored. Cheap when there is nothing to say,
    // as with one group selected.
    const int n = static_cast<int>(page_.selection().groups().size());
    const bool own = !shared_ && n > 1 && page_.doc().hasFlightGroup(page_.fg());
    // explained_ lets the call through once more after the reason for a tip has gone, so that the
    // empty tip below removes it.
    if (!mixed_ && !own && !explained_) return;
    QString tip;
    if (mixed_)
        tip = QStringLiteral("Differs among the %1 selected flight groups; a value set here goes into all of them.").arg(n);
    else if (own)
        tip = QStringLiteral("Set for FG %1 only: each flight group keeps its own %2.")
                  .arg(page_.fg())
                  .arg(QString::fromStdString(field().label()).toLower());
    for (QWidget* w : {widget(), kind_ == Kind::Radio ? static_cast<QWidget*>(radio_[1]) : nullptr})
        if (w) w->setToolTip(tip);
    explained_ = !tip.isEmpty();
}

// ------------------------------------------------------------------ storing

QString FieldBinding::stepName(std::size_t groups) const {
    // Named for every group it is meant for, whether or not each needed the change.
    if (groups < 2) return QString();
    return QString::fromLatin1(fields::inGroups(field(), static_cast<int>(groups)));
}

// All groups are written inside one edit() call, so one undo takes the value back from each of
// them. A writer set by the page gets the value uncut; otherwise it is cut to the field's width:
// 300 becomes 44 in a byte, and -1 becomes 255.
void FieldBinding::store(int value, EditSession::Typing typing) {
    const std::vector<int> to = targets();
    const fields::Field& f = field();
    page_.host_.edits().edit(&page_, [&](MissionDocument& d) {
        for (int g : to) {
            if (write_)
                write_(d, g, value);
            else if (f.width == 2)
                d.setWord(g, WordField{f.offset}, static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xffff)));
            else
                d.setByte(g, ByteField{f.offset}, static_cast<std::uint8_t>(value & 0xff));
        }
    }, typing, stepName(to.size()));
    // Every selected group holds the value now.
    if (to.size() > 1 && mixed_) {
        // Dropped here and not left to mark(), which would call show() and rewrite the text the
        // user is still typing.
        mixed_ = false;
        if (list_) list_->setPlaceholderText(QString());
        if (edit_) edit_->setPlaceholderText(QString());
        explain();
    }
}

void FieldBinding::storeText(const QString& text) {
    const std::vector<int> to = targets();
    // Converted once, so each group gets the same bytes.
    const std::string bytes = toBytes(text);
    page_.host_.edits().edit(&page_, [&](MissionDocument& d) {
        for (int g : to) writeText_(d, g, bytes);
    }, EditSession::Typing::Merge, stepName(to.size()));
    if (to.size() > 1 && mixed_) {
        mixed_ = false;
        edit_->setPlaceholderText(QString());
        explain();
    }
}

}  // namespace vessik::ui
