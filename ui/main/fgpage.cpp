#include "fgpage.h"

#include <QComboBox>
#include <map>

#include "controlrules.h"
#include "coordinate.h"
#include "mission.h"
#include "qtext.h"
#include "vocab.h"

namespace vessik::ui {

FgPage::FgPage(TabHost& host, const QString& name) : host_(host) { setObjectName(name); }

void FgPage::storeByte(ByteField field, int value) {
    doc().setByte(fg(), field, static_cast<std::uint8_t>(value & 0xff));
    host_.documentEdited();
}

void FgPage::storeWord(WordField field, int value) {
    doc().setWord(fg(), field, static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xffff)));
    host_.documentEdited();
}

bool FgPage::convertInteger(const QString& text, std::int32_t& value) {
    // A character outside single bytes is no digit: toBytes makes it '?',
    // which the conversion refuses, and the message quotes the text as typed.
    const std::optional<std::int32_t> v = parseStrictInt(toBytes(text));
    if (!v) {
        host_.showError(QStringLiteral("'%1' is not a valid integer value.").arg(text));
        return false;
    }
    value = *v;
    return true;
}

void FgPage::storeNumber(ByteField field, const QString& text) {
    if (text.isEmpty()) return;
    std::int32_t v = 0;
    if (convertInteger(text, v)) storeByte(field, v);
}

const QStringList& FgPage::targetIndexRows(int targetClass) {
    if (targetClass == vocab::kClassFlightGroup) return host_.displayNameRows();
    // Every other class has fixed rows: converted once, then shared by every
    // list that shows them.
    static std::map<int, QStringList> fixed;
    auto it = fixed.find(targetClass);
    if (it == fixed.end())
        it = fixed.emplace(targetClass, fromRows(vocab::targetIndexRows(targetClass, {}))).first;
    return it->second;
}

void FgPage::fillTargetIndexList(QComboBox* index, int targetClass) {
    rules::setRows(index, targetIndexRows(targetClass));
}

}  // namespace vessik::ui
