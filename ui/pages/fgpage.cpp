#include "fgpage.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <map>

#include "common/controlrules.h"
#include "fieldbinding.h"
#include "coordinate.h"
#include "fields.h"
#include "mission.h"
#include "session/qtext.h"
#include "vocab.h"

namespace vessik::ui {

FgPage::FgPage(MissionSession& host, const QString& name, std::initializer_list<Place> places) : host_(host) {
    setObjectName(name);
    for (Place p : places) places_ |= ChangeSummary::placeBit(p);
    connect(&host_.edits(), &EditSession::changed, this, &FgPage::documentChanged);
    // Marked once the list has settled: it sets the groups before it says
    // which of them goes on the pages.
    connect(&host_.selection(), &Selection::groupsChanged, this, [this] {
        // One group alone, with no marks left from several: nothing differs.
        if (markPending_ || (!host_.selection().isMulti() && !marked_)) return;
        markPending_ = true;
        QTimer::singleShot(0, this, [this] {
            markPending_ = false;
            markFields();
        });
    });
}

FgPage::~FgPage() = default;

FieldBinding& FgPage::bind(const char* keyPath, int count, std::function<int()> item) {
    bindings_.push_back(std::make_unique<FieldBinding>(*this, keyPath, count, std::move(item)));
    byKey_.emplace(keyPath, bindings_.back().get());
    return *bindings_.back();
}

FieldBinding& FgPage::binding(const char* keyPath) const {
    const auto it = byKey_.find(std::string_view(keyPath));
    if (it == byKey_.end()) qFatal("vessik: page %s binds no field %s", qPrintable(objectName()), keyPath);
    return *it->second;
}

void FgPage::showFields(std::initializer_list<const char*> keyPaths) {
    for (const char* k : keyPaths) binding(k).show();
}

void FgPage::clearFields() {
    for (const auto& b : bindings_) b->clear();
}

void FgPage::markFields() {
    if (!isEnabled() || !doc().hasFlightGroup(fg())) return;
    marked_ = host_.selection().isMulti();
    const EditSession::DisplayWrites display;
    for (const auto& b : bindings_) b->mark();
}

void FgPage::documentChanged(const ChangeSummary& what, const QObject* origin) {
    // A page shows its own edits as they are made, and display rewrites come
    // from a page being filled. After an undo or redo, or groups put in or
    // taken out, the main window shows the group again as a whole.
    if (origin == this || origin == EditSession::undoOrigin() || what.structure || EditSession::DisplayWrites::active())
        return;
    if ((what.places & places_) == 0 || !isEnabled() || !doc().hasFlightGroup(fg())) return;
    if (std::find(what.flightGroups.begin(), what.flightGroups.end(), fg()) == what.flightGroups.end()) {
        // Another selected group changed: what differs among them may have.
        if (selection().isMulti()) markFields();
        return;
    }
    const EditSession::DisplayWrites display;
    showGroup();
}

QWidget* FgPage::control(const QString& name) {
    // Collected once, on the first navigation: the controls never change.
    if (controls_.isEmpty())
        for (QWidget* w : findChildren<QWidget*>())
            if (!w->objectName().isEmpty()) controls_.insert(w->objectName(), w);
    return controls_.value(name);
}

bool FgPage::showField(const fields::Field& f) {
    QWidget* w = control(QString::fromStdString(f.control()));
    if (!w || !w->isEnabled()) return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}

void FgPage::store(const std::function<void(MissionDocument&)>& change, Typing typing) {
    host_.edits().edit(this, change, typing);
}

void FgPage::storeByte(ByteField field, int value, Typing typing) {
    const int n = fg();
    store([&](MissionDocument& d) { d.setByte(n, field, static_cast<std::uint8_t>(value & 0xff)); }, typing);
}

void FgPage::storeWord(WordField field, int value, Typing typing) {
    const int n = fg();
    store([&](MissionDocument& d) {
        d.setWord(n, field, static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xffff)));
    }, typing);
}

FgPage::Conversion FgPage::convertInteger(const QString& text, std::int32_t& value) {
    // A character outside single bytes is no digit: toBytes makes it '?',
    // which the conversion refuses, and the message quotes the text as typed.
    const std::string bytes = toBytes(text);
    if (const std::optional<std::int32_t> v = parseStrictInt(bytes)) {
        value = *v;
        return Conversion::Valid;
    }
    if (isIntegerPrefix(bytes)) return Conversion::Incomplete;
    host_.showError(QStringLiteral("'%1' is not a valid integer value.").arg(text));
    return Conversion::Invalid;
}

const QStringList& FgPage::fixedTargetIndexRows(int targetClass) {
    // Every class but "Flight group" has fixed rows: converted once, then shared by every
    // list that shows them.
    static std::map<int, QStringList> fixed;
    auto it = fixed.find(targetClass);
    if (it == fixed.end())
        it = fixed.emplace(targetClass, fromRows(vocab::targetIndexRows(targetClass, {}))).first;
    return it->second;
}

void FgPage::fillTargetIndexList(QComboBox* index, int targetClass) {
    if (targetClass == vocab::kClassFlightGroup)
        rules::setRows(index, host_.roster());
    else
        rules::setRows(index, fixedTargetIndexRows(targetClass));
}

}  // namespace vessik::ui
