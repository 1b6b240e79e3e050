/*
 * Builds and combines the steps of one change. addByteEdit records edits, folding a repeated write
 * into the step before it; canMerge compares two changes range by range, and merge, which relies
 * on that check, takes over the later change's new bytes.
 */
#include "change.h"

#include <algorithm>

namespace vessik {

namespace {

bool sameBytes(const ByteEdit& a, const ByteEdit& b) {
    return a.block == b.block && a.fg == b.fg && a.offset == b.offset && a.before.size() == b.before.size();
}

}  // namespace

// A record without steps also counts as a no-op; a single insert or removal makes it false.
bool ChangeRecord::isNoop() const {
    return std::all_of(steps.begin(), steps.end(), [](const ChangeStep& s) {
        const auto* e = std::get_if<ByteEdit>(&s);
        return e && e->before == e->after;
    });
}

bool ChangeRecord::canMerge(const ChangeRecord& next) const {
    if (steps.empty() || steps.size() != next.steps.size()) return false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto* a = std::get_if<ByteEdit>(&steps[i]);
        const auto* b = std::get_if<ByteEdit>(&next.steps[i]);
        // Steps are paired by index, so the same edits in another order do not merge.
        if (!a || !b || !sameBytes(*a, *b)) return false;
    }
    return true;
}

void ChangeRecord::merge(const ChangeRecord& next) {
    // Unless canMerge held, next could be read past its end, or std::get could throw on another
    // kind of step.
    for (std::size_t i = 0; i < steps.size(); ++i)
        std::get<ByteEdit>(steps[i]).after = std::get<ByteEdit>(next.steps[i]).after;
}

std::size_t ChangeRecord::byteSize() const {
    // Capacity rather than size, because spare room is memory held too.
    std::size_t n = sizeof(*this) + steps.capacity() * sizeof(ChangeStep);
    for (const ChangeStep& s : steps) {
        if (const auto* e = std::get_if<ByteEdit>(&s))
            n += e->before.capacity() + e->after.capacity();
        else if (const auto* i = std::get_if<FgInsert>(&s))
            n += i->record.capacity();
        else
            n += std::get<FgRemove>(s).record.capacity();
    }
    return n;
}

void ChangeRecord::addByteEdit(Block block, int fg, std::size_t offset, const std::uint8_t* before,
                               const std::uint8_t* after, std::size_t length) {
    // A second write of the same bytes within one change (a field stored
    // twice by one action) keeps the first before and the last after.
    if (!steps.empty()) {
        // Only the last step is compared: writing 5 over 3, then 9 over 5, leaves one step from 3
        // to 9.
        if (auto* last = std::get_if<ByteEdit>(&steps.back());
            last && last->block == block && last->fg == fg && last->offset == offset && last->before.size() == length) {
            last->after.assign(after, after + length);
            return;
        }
    }
    steps.push_back(ByteEdit{block, fg, static_cast<std::uint32_t>(offset), std::vector<std::uint8_t>(before, before + length),
                             std::vector<std::uint8_t>(after, after + length)});
}

}  // namespace vessik
