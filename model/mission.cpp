/*
 * Holds a mission as the raw blocks of its file and edits fields by offset, so bytes the editor
 * does not touch are written back as they were read. Field setters go through replaceBytes or
 * setBriefingImage, which skip equal data, tell the recorder and count the change; inserting and
 * removing groups record their own steps. Reading fills a fresh document through BlockReader and
 * replaces the old one only on success. Writing, sizing and snapshots all start from filePieces,
 * which fixes the block order. Groups and briefing entries count from 1, regions from 0.
 */
#include "mission.h"

#include <utility>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <cstring>

#include "fileio.h"
#include "vocab.h"

namespace vessik {

namespace {

// Low byte first, whatever the machine's own order; the bytes FE FF give -2.
std::int16_t loadWord(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void storeWord(std::uint8_t* p, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u & 0xff);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

// Stops at the first zero byte, or at the full width when there is none: a text that fills its
// field has no terminator, so it must not be read as a C string.
std::string loadText(const std::uint8_t* p, std::size_t width) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, width));
    const std::size_t n = end ? static_cast<std::size_t>(end - p) : width;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Characters from the first byte, then zero bytes to the field's end.
// Returns whether any byte changed.
bool storeText(std::uint8_t* p, std::size_t width, std::string_view text) {
    std::uint8_t buf[256] = {};
    const std::size_t n = std::min(text.size(), width);
    std::memcpy(buf, text.data(), n);
    if (std::memcmp(p, buf, width) == 0) return false;
    std::memcpy(p, buf, width);
    return true;
}

constexpr std::size_t kRecordEnd = block::kFlightGroup;

}  // namespace

// ---------------------------------------------------------------- StringSlot

std::string StringSlot::text() const {
    // A zero or negative length means no text. Otherwise the characters are split: a length of 300
    // has 255 in the slot and 45 in overflow. The overflow is appended without a check, so it must
    // be empty whenever the length is 255 or less.
    if (length <= 0) return {};
    const std::size_t inSlot = std::min<std::size_t>(static_cast<std::size_t>(length), block::kStringSlot - 1);
    std::string t(reinterpret_cast<const char*>(slot.data() + 1), inSlot);
    t.append(reinterpret_cast<const char*>(overflow.data()), overflow.size());
    return t;
}

// The old characters stay in the slot after its first byte; with length 0 they are neither shown
// by text() nor written to a file.
void StringSlot::clear() {
    length = 0;
    slot[0] = 0;
    overflow.clear();
}

// ------------------------------------------------------------ MissionDocument

namespace {

// Random enough that two editors (or two runs) never share one; a counter
// keeps two documents of one process apart even if the generator repeats.
// The device seeds one generator per thread: asked for every document, it
// took most of the time of reading a small mission.
std::string newDocumentToken() {
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    const std::uint64_t a = generator();
    std::uint64_t b = generator();
    b ^= ++counter;
    // Two 64-bit numbers as 16 hex digits each, and the terminating zero.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
    return text;
}

}  // namespace

MissionDocument::MissionDocument()
    : opaqueA_(block::kOpaqueA), opaqueB_(block::kOpaqueB), opaqueC_(block::kOpaqueC), tail_(block::kTail),
      token_(newDocumentToken()) {}

// Turns a group's lasting id into its present position, counted from 1; positions shift when
// groups are inserted or removed, ids do not. 0 serves both as the id of no group and as the
// answer for one not found. The search is linear in the number of groups.
int MissionDocument::findGroup(std::uint64_t id) const {
    if (id == 0) return 0;
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    return it == ids_.end() ? 0 : static_cast<int>(it - ids_.begin()) + 1;
}

// Gives the start of a group's record, or null when there is no such group; the accessors below
// rely on that null for their range check. Positions count from 1, the table from 0.
std::uint8_t* MissionDocument::fgPtr(int fg) {
    return hasFlightGroup(fg) ? fgs_.at(static_cast<std::size_t>(fg - 1)) : nullptr;
}

const std::uint8_t* MissionDocument::fgPtr(int fg) const {
    return hasFlightGroup(fg) ? fgs_.at(static_cast<std::size_t>(fg - 1)) : nullptr;
}

// A field that does not fit in the header reads as 0.
std::int16_t MissionDocument::headerWord(WordField f) const {
    return f.offset + 2 <= header_.size() ? loadWord(header_.data() + f.offset) : 0;
}

std::uint8_t MissionDocument::headerByte(ByteField f) const {
    return f.offset < header_.size() ? header_[f.offset] : 0;
}

// Every byte the editor changes passes here: it is compared, recorded for
// the history when a recorder listens, and counted as a change.
bool MissionDocument::replaceBytes(Block block, int fg, std::uint8_t* base, std::size_t offset,
                                   const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t* p = base + offset;
    // An equal write stops here, so it adds no undo step, does not mark the document as changed
    // and leaves the display name alone.
    if (std::memcmp(p, bytes, n) == 0) return false;
    // Must come before the copy: p still holds the old bytes, which the recorder needs for undo.
    if (recorder_) recorder_->addByteEdit(block, fg, offset, p, bytes, n);
    std::memcpy(p, bytes, n);
    touch();
    // The display text follows the craft type and the name.
    if (block == Block::FlightGroup && fgrec::touchesDisplayName(offset, n)) rebuildDisplayName(fg);
    return true;
}

void MissionDocument::setHeaderWord(WordField f, std::int16_t v) {
    std::uint8_t b[2];
    storeWord(b, v);
    replaceBytes(Block::Header, 0, header_.data(), f.offset, b, 2);
}

// Regions count from 0 here, so region 2 is the third name, at header offset 100 + 2 * 132 = 364.
// A region out of range gives an empty name.
std::string MissionDocument::regionName(int region) const {
    if (region < 0 || region >= static_cast<int>(hdr::kRegionCount)) return {};
    const TextField f = hdr::regionName(static_cast<std::size_t>(region));
    return loadText(header_.data() + f.offset, f.width);
}

std::vector<std::string> MissionDocument::regionNames() const {
    std::vector<std::string> names;
    names.reserve(hdr::kRegionCount);
    for (int r = 0; r < static_cast<int>(hdr::kRegionCount); ++r) names.push_back(regionName(r));
    return names;
}

// Writes the whole 36-byte field, padded with zeros, so nothing of a longer old name is left
// behind; a longer new name is cut. The result tells whether the region exists, not whether the
// name changed.
bool MissionDocument::setRegionName(int region, std::string_view name) {
    if (region < 0 || region >= static_cast<int>(hdr::kRegionCount)) return false;
    const TextField f = hdr::regionName(static_cast<std::size_t>(region));
    std::uint8_t buf[256] = {};
    std::memcpy(buf, name.data(), std::min(name.size(), f.width));
    replaceBytes(Block::Header, 0, header_.data(), f.offset, buf, f.width);
    return true;
}

std::uint8_t MissionDocument::playerStartLocation() const {
    return headerRest_[hdrrest::PlayerStartLocation.offset];
}

void MissionDocument::setPlayerStartLocation(std::uint8_t value) {
    replaceBytes(Block::HeaderRest, 0, headerRest_.data(), hdrrest::PlayerStartLocation.offset, &value, 1);
}

// Like word() and text() below, answers a missing group or a field outside the record with zero or
// an empty text, so a caller that must tell this from a real zero has to ask hasFlightGroup first.
std::uint8_t MissionDocument::byte(int fg, ByteField f) const {
    const std::uint8_t* p = fgPtr(fg);
    return p && f.offset < kRecordEnd ? p[f.offset] : 0;
}

std::int16_t MissionDocument::word(int fg, WordField f) const {
    const std::uint8_t* p = fgPtr(fg);
    return p && f.offset + 2 <= kRecordEnd ? loadWord(p + f.offset) : 0;
}

std::string MissionDocument::text(int fg, TextField f) const {
    const std::uint8_t* p = fgPtr(fg);
    return p && f.offset + f.width <= kRecordEnd ? loadText(p + f.offset, f.width) : std::string();
}

// A view into the document's own bytes, not a copy; empty when the group does not exist.
std::span<const std::uint8_t> MissionDocument::record(int fg) const {
    const std::uint8_t* p = fgPtr(fg);
    return p ? std::span<const std::uint8_t>(p, block::kFlightGroup) : std::span<const std::uint8_t>();
}

// True means the group and field exist, even when the value was already there; setWord and
// setFgText answer in the same way. False means nothing was written.
bool MissionDocument::setByte(int fg, ByteField f, std::uint8_t value) {
    std::uint8_t* p = fgPtr(fg);
    if (!p || f.offset >= kRecordEnd) return false;
    replaceBytes(Block::FlightGroup, fg, p, f.offset, &value, 1);
    return true;
}

bool MissionDocument::setWord(int fg, WordField f, std::int16_t value) {
    std::uint8_t* p = fgPtr(fg);
    if (!p || f.offset + 2 > kRecordEnd) return false;
    std::uint8_t b[2];
    storeWord(b, value);
    replaceBytes(Block::FlightGroup, fg, p, f.offset, b, 2);
    return true;
}

// Replaces the full width of the field with zeros after the text, and cuts a text that is longer.
// A text of exactly the field's width is stored without a terminator, which loadText allows for.
bool MissionDocument::setFgText(int fg, TextField f, std::string_view text) {
    std::uint8_t* p = fgPtr(fg);
    if (!p || f.offset + f.width > kRecordEnd) return false;
    std::uint8_t buf[256] = {};
    std::memcpy(buf, text.data(), std::min(text.size(), f.width));
    replaceBytes(Block::FlightGroup, fg, p, f.offset, buf, f.width);
    return true;
}

bool MissionDocument::setFgName(int fg, std::string_view name) { return setFgText(fg, fgrec::Name, name); }

bool MissionDocument::setFgCargo(int fg, std::string_view cargo) { return setFgText(fg, fgrec::Cargo, cargo); }

// fg matters only for the flight group block. The result is a view of the live bytes, empty for a
// missing group and for the briefing tables.
std::span<const std::uint8_t> MissionDocument::blockBytes(Block block, int fg) const {
    switch (block) {
    case Block::Header:
        return header_;
    case Block::HeaderRest:
        return headerRest_;
    case Block::FlightGroup:
        return record(fg);
    case Block::BriefingTag:
    case Block::BriefingString:
        break;  // no image is kept whole: see briefingImage
    }
    return {};
}

StringSlot* MissionDocument::briefingSlot(Block table, int entry) {
    // Shares the lookup with the const version below; dropping const is allowed because this call
    // is made on a non-const document.
    return const_cast<StringSlot*>(std::as_const(*this).briefingSlot(table, entry));
}

// Entries run from 1 to 128. A block that is not a briefing table gives null, as does an entry out
// of range.
const StringSlot* MissionDocument::briefingSlot(Block table, int entry) const {
    if (entry < 1 || entry > static_cast<int>(block::kStringTableEntries)) return nullptr;
    const auto i = static_cast<std::size_t>(entry - 1);
    if (table == Block::BriefingTag) return &tags_[i];
    if (table == Block::BriefingString) return &strings_[i];
    return nullptr;
}

// Lays an entry out as one run of bytes so that the history can keep and restore it whole: two
// bytes of length, the 256-byte slot, then the overflow. That is 258 bytes for an entry of up to
// 255 characters and 258 + 45 = 303 for one of 300. Empty only when there is no such entry.
std::vector<std::uint8_t> MissionDocument::briefingImage(Block table, int entry) const {
    const StringSlot* s = briefingSlot(table, entry);
    if (!s) return {};
    std::vector<std::uint8_t> image(brief::kSlotImage);
    storeWord(image.data() + brief::Length.offset, s->length);
    std::memcpy(image.data() + brief::SlotLength.offset, s->slot.data(), s->slot.size());
    image.insert(image.end(), s->overflow.begin(), s->overflow.end());
    return image;
}

bool MissionDocument::setBriefingImage(Block table, int entry, std::span<const std::uint8_t> image) {
    StringSlot* s = briefingSlot(table, entry);
    if (!s || image.size() < brief::kSlotImage) return false;
    const std::int16_t length = loadWord(image.data() + brief::Length.offset);
    // A negative length is a valid value that carries no characters, so it counts as 0 here but is
    // stored as given.
    const std::size_t past = length > 0 ? static_cast<std::size_t>(length) : 0;
    const std::size_t overflow = past > block::kStringSlot - 1 ? past - (block::kStringSlot - 1) : 0;
    // The size must agree exactly with the length inside the image. This keeps the rule text() and
    // the file writer depend on: the overflow holds just the characters past the 255th.
    if (image.size() != brief::kSlotImage + overflow) return false;
    // The old image is taken before anything is stored, since it is both compared with the new one
    // and handed to the recorder as the undo side.
    std::vector<std::uint8_t> before = briefingImage(table, entry);
    // Nothing to change counts as success, without an undo step or a new revision.
    if (std::equal(before.begin(), before.end(), image.begin(), image.end())) return true;
    if (recorder_)
        recorder_->steps.push_back(ByteEdit{table, entry, 0, std::move(before),
                                            std::vector<std::uint8_t>(image.begin(), image.end())});
    s->length = length;
    std::memcpy(s->slot.data(), image.data() + brief::SlotLength.offset, s->slot.size());
    s->overflow.assign(image.begin() + static_cast<std::ptrdiff_t>(brief::kSlotImage), image.end());
    touch();
    return true;
}

// Builds a new image from the present one and lets setBriefingImage compare, record and store it.
// The text is cut at 255 characters, so the length always fits the slot's first byte. Characters
// of a longer old text may stay in the slot beyond the new length, where they are not read as
// text.
bool MissionDocument::setBriefingText(Block table, int entry, std::string_view text) {
    std::vector<std::uint8_t> image = briefingImage(table, entry);
    if (image.empty()) return false;
    const std::size_t n = std::min(text.size(), brief::Text.width);
    image.resize(brief::kSlotImage);  // no characters past the 255th
    storeWord(image.data() + brief::Length.offset, static_cast<std::int16_t>(n));
    image[brief::SlotLength.offset] = static_cast<std::uint8_t>(n);
    std::memcpy(image.data() + brief::Text.offset, text.data(), n);
    return setBriefingImage(table, entry, image);
}

// Writes raw bytes at an offset and refuses what does not lie wholly inside the block. In the
// header it also refuses a write that touches bytes 2 to 5, the two counts: three bytes at offset
// 0 are refused, two are taken. For a briefing table, fg is the entry number.
bool MissionDocument::writeBytes(Block block, int fg, std::size_t offset, std::span<const std::uint8_t> bytes) {
    std::uint8_t* base = nullptr;
    std::size_t size = 0;
    switch (block) {
    case Block::Header:
        base = header_.data(), size = header_.size();
        // The counts are the table sizes; they change only with the tables.
        if (offset < hdr::MessageCount.offset + 2 && offset + bytes.size() > hdr::FlightGroupCount.offset)
            return false;
        break;
    case Block::HeaderRest:
        base = headerRest_.data(), size = headerRest_.size();
        break;
    case Block::FlightGroup:
        base = fgPtr(fg), size = block::kFlightGroup;
        break;
    case Block::BriefingTag:
    case Block::BriefingString:
        // An entry is written whole, as its image.
        return offset == 0 && setBriefingImage(block, fg, bytes);
    }
    // The offset is tested first so that size - offset cannot wrap; adding offset and length
    // instead could overflow. A missing group gives a null base and is refused here too.
    if (!base || offset > size || bytes.size() > size - offset) return false;
    if (!bytes.empty()) replaceBytes(block, fg, base, offset, bytes.data(), bytes.size());
    return true;
}

// Inserts before the given position; count + 1 appends. The records, display names and ids are
// parallel lists and must all shift together, as must the count in the header.
bool MissionDocument::insertFlightGroup(int position, std::span<const std::uint8_t> rec, std::uint64_t id) {
    const int count = flightGroupCount();
    if (position < 1 || position > count + 1 || count >= kMaxFlightGroups || rec.size() != block::kFlightGroup)
        return false;
    // With id 0 the group gets a new id. A given id puts a group back under its old one, and the
    // next free id is kept above it so that no two groups come to share one.
    if (id == 0) id = nextId_++;
    else nextId_ = std::max(nextId_, id + 1);
    // Recorded once the id is settled, so a later redo can bring the group back with the same id.
    if (recorder_) recorder_->steps.push_back(FgInsert{position, std::vector<std::uint8_t>(rec.begin(), rec.end()), id});
    fgs_.insert(static_cast<std::size_t>(position - 1), rec);
    fgDisplay_.insert(fgDisplay_.begin() + (position - 1), std::string());
    ids_.insert(ids_.begin() + (position - 1), id);
    // Stored directly rather than through replaceBytes: the count belongs to the insert step, and
    // writeBytes would refuse to play it back as a byte edit.
    storeWord(header_.data() + hdr::FlightGroupCount.offset, static_cast<std::int16_t>(count + 1));
    rebuildDisplayName(position);
    touch();
    return true;
}

bool MissionDocument::removeFlightGroup(int position) {
    if (!hasFlightGroup(position)) return false;
    // The record and its id are copied into the step before the erase, because undo has no other
    // source for them.
    const std::uint8_t* first = fgPtr(position);
    if (recorder_)
        recorder_->steps.push_back(FgRemove{position, std::vector<std::uint8_t>(first, first + block::kFlightGroup),
                                            ids_[static_cast<std::size_t>(position - 1)]});
    fgs_.erase(static_cast<std::size_t>(position - 1));
    fgDisplay_.erase(fgDisplay_.begin() + (position - 1));
    ids_.erase(ids_.begin() + (position - 1));
    storeWord(header_.data() + hdr::FlightGroupCount.offset, static_cast<std::int16_t>(flightGroupCount()));
    touch();
    return true;
}

// Needs the record and the list entry for fg to be in place already. Every path that changes the
// craft type or the name must end here, since displayName only returns the kept text.
void MissionDocument::rebuildDisplayName(int fg) {
    std::string& shown = fgDisplay_[static_cast<std::size_t>(fg - 1)];
    shown = vocab::craftName(byte(fg, fgrec::CraftType));
    shown += ' ';
    shown += text(fg, fgrec::Name);
}

// Returns a reference to the kept text, so it goes out of date with the next edit; a missing group
// gives a shared empty string.
const std::string& MissionDocument::displayName(int fg) const {
    static const std::string none;
    return hasFlightGroup(fg) ? fgDisplay_[static_cast<std::size_t>(fg - 1)] : none;
}

std::string MissionDocument::listText(int fg) const {
    if (!hasFlightGroup(fg)) return {};
    // The display name is kept current with the craft type and the name; the
    // list asks for a thousand of these at a time.
    const std::string count = std::to_string(byte(fg, fgrec::CraftCount));
    const std::string& name = displayName(fg);
    std::string out;
    // The 3 stands for the brackets and the blank around the count.
    out.reserve(count.size() + 3 + name.size());
    out += '(';
    out += count;
    out += ") ";
    out += name;
    return out;
}

// ------------------------------------------------------------------ roster

int MissionDocument::addFlightGroup() {
    // One more would wrap the count negative and the file would no longer read.
    if (flightGroupCount() >= kMaxFlightGroups) return 0;
    // The new group goes at the end; its position is returned, and 0 means the table is full.
    const int n = flightGroupCount() + 1;
    insertFlightGroup(n, newFlightGroupRecord());
    return n;
}

// The record for a group added to a mission. newMission fills its first group separately and
// differently: there the two role bytes and the target words stay zero and the player number is 1.
// A change to these defaults therefore does not reach a new mission.
std::vector<std::uint8_t> MissionDocument::newFlightGroupRecord() {
    std::vector<std::uint8_t> rec(block::kFlightGroup, 0);
    std::uint8_t* p = rec.data();
    p[fgrec::RoleAux1.offset] = 255;
    p[fgrec::RoleAux2.offset] = 255;
    p[fgrec::CraftCountCopy.offset] = 1;
    p[fgrec::CraftType.offset] = 1;
    p[fgrec::CraftCount.offset] = 1;
    p[fgrec::Preset129.offset] = 64;
    for (std::size_t s = 1; s <= fgrec::kOrderSlots; ++s) {
        const std::size_t base = fgrec::orderBase(s);
        p[base + order::Parameter1.offset] = 1;
        p[base + order::Parameter2.offset] = 1;
        storeWord(p + base + order::Targets12Both.offset, 1);
        storeWord(p + base + order::Targets34Both.offset, 1);
    }
    static constexpr char kUnnamed[] = "Unnamed";
    // The terminator is left out of the copy; the record was filled with zeros, so the rest of the
    // name field is zero already.
    std::memcpy(p + fgrec::Name.offset, kUnnamed, sizeof kUnnamed - 1);
    return rec;
}

// ------------------------------------------------------------- new mission

void MissionDocument::newMission() {
    const std::vector<std::uint8_t> blank(block::kFlightGroup, 0);
    // The table becomes one blank record, and the names, ids and header count below are set to
    // match it. These writes bypass replaceBytes, so a listening recorder sees none of them.
    fgs_.assign(blank);
    fgDisplay_.assign(1, std::string());
    ids_.assign(1, 1);
    // The only group has id 1, so the next one starts at 2.
    nextId_ = 2;
    token_ = newDocumentToken();
    messages_.clear();
    storeWord(header_.data() + hdr::FlightGroupCount.offset, 1);
    storeWord(header_.data() + hdr::MessageCount.offset, 0);
    header_[hdr::HeaderPreset8.offset] = 1;
    storeWord(header_.data() + hdr::PlatformId.offset, 18);
    const char* regions[] = {"Region 1", "Region 2", "Region 3", "Region 4"};
    for (std::size_t r = 0; r < hdr::kRegionCount; ++r) {
        const TextField f = hdr::regionName(r);
        storeText(header_.data() + f.offset, f.width, regions[r]);
    }
    for (auto& s : tags_) s.clear();
    for (auto& s : strings_) s.clear();
    std::uint8_t* p = fgs_.at(0);
    p[fgrec::Preset129.offset] = 64;
    p[fgrec::CraftType.offset] = 1;
    storeText(p + fgrec::Name.offset, fgrec::Name.width, "Unnamed");
    p[fgrec::CraftCount.offset] = 1;
    p[fgrec::PlayerNumber.offset] = 1;
    p[fgrec::CraftCountCopy.offset] = 1;
    // Needed by hand because the name and craft type were written straight into the record.
    rebuildDisplayName(1);
    headerRest_[hdrrest::PlayerStartLocation.offset] = 6;
    loaded_ = true;
    droppedTrailingBytes_ = 0;
    for (std::size_t s = 1; s <= fgrec::kOrderSlots; ++s) {
        const std::size_t base = fgrec::orderBase(s);
        p[base + order::Parameter1.offset] = 1;
        p[base + order::Parameter2.offset] = 1;
    }
    // A fresh mission has nothing to save.
    ++revision_;
    savedRevision_ = revision_;
}

// --------------------------------------------------------- reading, writing

// Reads blocks in file order, refusing to run past the end of the bytes.
// The bytes may be a part of the file starting at offset base; messages
// give offsets in the file.
class BlockReader {
public:
    explicit BlockReader(std::span<const std::uint8_t> bytes, std::size_t base = 0) : bytes_(bytes), base_(base) {}

    // Hands out a view of the next n bytes without copying them, so the source must outlive it. On
    // failure the position does not move and error() holds the message. Example: with base 9200,
    // 100 bytes in hand and 3646 wanted at the start, it says the file ends at offset 9300 and
    // 3646 bytes are needed from offset 9200.
    bool take(std::size_t n, const std::string& what, std::span<const std::uint8_t>& out) {
        // Compared with what is left rather than by adding n to the position, which could
        // overflow.
        if (n > bytes_.size() - pos_) {
            error_ = "the file ends at offset " + std::to_string(base_ + bytes_.size()) + ", but " +
                     std::to_string(n) + " bytes are needed from offset " + std::to_string(base_ + pos_) + " for " +
                     what + ".";
            return false;
        }
        out = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool copyTo(std::uint8_t* dst, std::size_t n, const std::string& what) {
        std::span<const std::uint8_t> s;
        if (!take(n, what, s)) return false;
        // An empty source may have a null pointer, which memcpy must not be given even for no
        // bytes.
        if (n) std::memcpy(dst, s.data(), n);
        return true;
    }
    const std::string& error() const { return error_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t base_;
    std::size_t pos_ = 0;
    std::string error_;
};

namespace {

bool readStringTable(BlockReader& r, std::array<StringSlot, block::kStringTableEntries>& table,
                     const char* name) {
    // In the file an entry is a two-byte length and then just its characters, so entries have no
    // fixed offsets and must be read in order. The table is expected to be fresh, since entries
    // without text leave the rest of their slot and overflow untouched.
    for (std::size_t i = 0; i < table.size(); ++i) {
        StringSlot& s = table[i];
        // The entry is named only for the message of a file that ends in it:
        // naming each entry of a whole file took more than half the time of
        // reading a small mission.
        const auto what = [&](const char* part) { return std::string(part) + name + " " + std::to_string(i + 1); };
        std::uint8_t len[2];
        // The test repeats the one inside take, so the name is built exactly when the read is
        // about to fail.
        if (!r.copyTo(len, 2, r.remaining() < 2 ? what("the length of ") : std::string())) return false;
        s.length = loadWord(len);
        // The slot's first byte holds only the low byte of the length: 300 gives 44.
        s.slot[0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(s.length) & 0xff);
        // A negative length is kept as read and has no characters after it, so writing gives the
        // same two bytes back.
        if (s.length <= 0) continue;
        const auto n = static_cast<std::size_t>(s.length);
        std::span<const std::uint8_t> chars;
        if (!r.take(n, r.remaining() < n ? what("the text of ") : std::string(), chars)) return false;
        const std::size_t inSlot = std::min(n, block::kStringSlot - 1);
        std::memcpy(s.slot.data() + 1, chars.data(), inSlot);
        s.overflow.assign(chars.begin() + static_cast<std::ptrdiff_t>(inSlot), chars.end());
    }
    return true;
}

// The reverse of readStringTable. A length of 300 writes 2 + 255 + 45 = 302 bytes, and a zero or
// negative one only its two bytes.
void appendStringTable(std::vector<std::uint8_t>& out, const std::array<StringSlot, block::kStringTableEntries>& table) {
    for (const StringSlot& s : table) {
        std::uint8_t len[2];
        storeWord(len, s.length);
        out.insert(out.end(), len, len + 2);
        if (s.length <= 0) continue;
        const std::size_t inSlot = std::min<std::size_t>(static_cast<std::size_t>(s.length), block::kStringSlot - 1);
        out.insert(out.end(), s.slot.begin() + 1, s.slot.begin() + 1 + static_cast<std::ptrdiff_t>(inSlot));
        out.insert(out.end(), s.overflow.begin(), s.overflow.end());
    }
}

}  // namespace

// Reads both header blocks and returns the counts that size the tables behind them. The counts are
// signed words, so a stored 65535 arrives as -1; it has to be refused before it is turned into an
// unsigned size.
Result MissionDocument::parseHeaders(BlockReader& r, MissionDocument& d, int& fgCount, int& msgCount) {
    if (!r.copyTo(d.header_.data(), block::kHeader, "the mission header")) return Result::failure(r.error());
    fgCount = d.headerWord(hdr::FlightGroupCount);
    msgCount = d.headerWord(hdr::MessageCount);
    if (fgCount < 0)
        return Result::failure("the flight group count is negative (" + std::to_string(fgCount) + ").");
    if (msgCount < 0) return Result::failure("the message count is negative (" + std::to_string(msgCount) + ").");
    if (!r.copyTo(d.headerRest_.data(), block::kHeaderRest, "the second header block"))
        return Result::failure(r.error());
    return Result::success();
}

// Reads everything behind the flight groups, in file order. The reader must stand just past the
// last record; each step starts where the one before it ended.
Result MissionDocument::parseAfterFlightGroups(BlockReader& r, int msgCount, MissionDocument& d) {
    std::span<const std::uint8_t> s;
    if (!r.take(static_cast<std::size_t>(msgCount) * block::kMessage, std::to_string(msgCount) + " messages", s))
        return Result::failure(r.error());
    d.messages_.assign(s.begin(), s.end());
    if (!r.copyTo(d.opaqueA_.data(), block::kOpaqueA, "the block after the messages") ||
        !r.copyTo(d.opaqueB_.data(), block::kOpaqueB, "the second block after the messages") ||
        !r.copyTo(d.opaqueC_.data(), block::kOpaqueC, "the third block after the messages") ||
        !readStringTable(r, d.tags_, "briefing tag") || !readStringTable(r, d.strings_, "briefing string") ||
        !r.copyTo(d.tail_.data(), block::kTail, "the last block"))
        return Result::failure(r.error());
    // Bytes after the last block are not part of the mission; counted so the
    // user can be told they will not be saved.
    d.droppedTrailingBytes_ = r.remaining();
    return Result::success();
}

// Sets up what the file does not hold, once the records are in place. Ids are given by position,
// so three groups get 1, 2 and 3 and the next new one gets 4.
void MissionDocument::finishParse() {
    fgDisplay_.resize(fgs_.count());
    ids_.resize(fgs_.count());
    for (std::size_t i = 0; i < ids_.size(); ++i) ids_[i] = i + 1;
    nextId_ = ids_.size() + 1;
    for (int n = 1; n <= flightGroupCount(); ++n) rebuildDisplayName(n);
    loaded_ = true;
}

// Parses into a local document and moves it to out at the very end, so a failure leaves out as it
// was.
Result MissionDocument::parse(std::span<const std::uint8_t> bytes, MissionDocument& out) {
    MissionDocument d;
    BlockReader r(bytes);
    int fgCount = 0, msgCount = 0;
    if (Result res = parseHeaders(r, d, fgCount, msgCount); !res) return res;
    std::span<const std::uint8_t> fgBlock;
    if (!r.take(static_cast<std::size_t>(fgCount) * block::kFlightGroup,
                std::to_string(fgCount) + " flight groups", fgBlock))
        return Result::failure(r.error());
    if (Result res = parseAfterFlightGroups(r, msgCount, d); !res) return res;
    d.fgs_.assign(fgBlock);
    d.finishParse();
    out = std::move(d);
    return Result::success();
}

// Lists the whole file as views in file order, which parse must match. The views point into this
// document and into scratch, so neither may change or go away while the list is in use.
std::vector<std::span<const std::uint8_t>> MissionDocument::filePieces(std::vector<std::uint8_t>& scratch) const {
    // The string tables are the one part that has to be built. They are finished before a view of
    // scratch is taken, since appending could move its storage.
    scratch.clear();
    appendStringTable(scratch, tags_);
    appendStringTable(scratch, strings_);
    std::vector<std::span<const std::uint8_t>> pieces = {header_, headerRest_};
    fgs_.appendRuns(pieces);
    for (std::span<const std::uint8_t> p : {std::span<const std::uint8_t>(messages_), std::span<const std::uint8_t>(opaqueA_),
                                            std::span<const std::uint8_t>(opaqueB_), std::span<const std::uint8_t>(opaqueC_),
                                            std::span<const std::uint8_t>(scratch), std::span<const std::uint8_t>(tail_)})
        pieces.push_back(p);
    return pieces;
}

std::vector<std::uint8_t> MissionDocument::serialize() const {
    std::vector<std::uint8_t> out;
    serializeInto(out);
    return out;
}

// Adds up the pieces, building the string tables on the way. A mission straight from newMission,
// with one group, no messages and empty strings, comes to 106012 + 3646 = 109658 bytes.
std::size_t MissionDocument::serializedSize() const {
    std::vector<std::uint8_t> tables;
    std::size_t size = 0;
    for (const auto& p : filePieces(tables)) size += p.size();
    return size;
}

MissionDocument::Snapshot MissionDocument::snapshot() const {
    Snapshot s;
    std::vector<std::uint8_t> tables;
    const auto pieces = filePieces(tables);
    // The header's two pieces come before the records, as filePieces orders them.
    constexpr std::size_t kBefore = 2;
    // The records are taken from the table's share() instead of being copied with the other
    // blocks. Its runs must be the same in number as those filePieces listed, because the loop
    // below skips them by index.
    s.records = fgs_.share();
    const std::size_t runs = s.records.runs.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // With three runs, pieces 2 to 4 are skipped, 0 and 1 go to before, and 5 onwards go to
        // after.
        if (i >= kBefore && i < kBefore + runs) continue;
        std::vector<std::uint8_t>& into = i < kBefore ? s.before : s.after;
        into.insert(into.end(), pieces[i].begin(), pieces[i].end());
    }
    return s;
}

// The file in order: the headers, the shared records, then the rest. The views are good only as
// long as the snapshot lives.
std::vector<std::span<const std::uint8_t>> MissionDocument::Snapshot::pieces() const {
    std::vector<std::span<const std::uint8_t>> out = {before};
    out.insert(out.end(), records.runs.begin(), records.runs.end());
    out.push_back(after);
    return out;
}

void MissionDocument::serializeInto(std::vector<std::uint8_t>& out) const {
    std::vector<std::uint8_t> tables;
    const auto pieces = filePieces(tables);
    std::size_t size = 0;
    for (const auto& p : pieces) size += p.size();
    out.clear();
    out.reserve(size);
    for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
}

Result MissionDocument::read(const std::string& path) {
    FileReader file;
    if (Result r = file.open(path); !r) return r;
    // For problems with the content of the file; errors from opening or reading it are returned as
    // they come.
    auto failed = [&](const Result& r) { return Result::failure("Cannot open \"" + path + "\": " + r.message()); };
    MissionDocument fresh;
    // The headers first: they give the size of the flight group table, whose
    // records are then read straight into it. A file too short for any part
    // is read whole and parsed as bytes, which names what is missing.
    constexpr std::size_t kHeaders = block::kHeader + block::kHeaderRest;
    std::vector<std::uint8_t> head(kHeaders);
    std::size_t got = 0;
    if (Result r = file.read(head.data(), head.size(), got); !r) return r;
    BlockReader headReader(std::span<const std::uint8_t>(head.data(), got));
    int fgCount = 0, msgCount = 0;
    if (Result r = parseHeaders(headReader, fresh, fgCount, msgCount); !r) return failed(r);
    const std::size_t fgBytes = static_cast<std::size_t>(fgCount) * block::kFlightGroup;
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (file.size() < kHeaders || fgBytes > file.size() - kHeaders) {
        // Drops the part of the buffer that was not filled, so no padding zeros are parsed as file
        // content.
        head.resize(got);
        if (Result r = file.readRest(head); !r) return r;
        MissionDocument whole;
        const Result r = parse(head, whole);
        // A file that grew after it was opened may have become whole.
        if (!r) return failed(r);
        fresh = std::move(whole);
    } else {
        std::uint8_t* records = fresh.fgs_.prepare(static_cast<std::size_t>(fgCount));
        if (Result r = file.read(records, fgBytes, got); !r) return r;
        ByteBuffer rest;
        if (got == fgBytes)
            if (Result r = file.readRest(rest); !r) return r;
        if (got < fgBytes) {
            // The file shrank while it was read.
            std::span<const std::uint8_t> none;
            BlockReader shortReader(std::span<const std::uint8_t>(records, got), kHeaders);
            // Called only for its message: fewer bytes are in hand than asked for, so it fails and
            // names the offsets.
            shortReader.take(fgBytes, std::to_string(fgCount) + " flight groups", none);
            return failed(Result::failure(shortReader.error()));
        }
        // The base makes messages give offsets in the whole file: with three groups this part
        // starts at 9200 + 3 * 3646 = 20138.
        BlockReader restReader(rest, kHeaders + fgBytes);
        if (Result r = parseAfterFlightGroups(restReader, msgCount, fresh); !r) return failed(r);
        fresh.finishParse();
    }
    // Worked out before the document is replaced, as its own revision is lost then. The new number
    // differs from the old one, so a view that compares revisions sees the change.
    const std::uint64_t revision = revision_ + 1;
    // The stamp is of the file as opened: a change that raced the read
    // shows as a change on disk.
    *this = std::move(fresh);
    fileName_ = path;
    stamp_ = file.stamp();
    revision_ = savedRevision_ = revision;
    return Result::success();
}

// Like read, but from bytes in memory: the document ends up unchanged since saving, with no file
// name and no stamp. On failure it stays as it was.
Result MissionDocument::load(std::span<const std::uint8_t> bytes) {
    MissionDocument fresh;
    if (Result r = parse(bytes, fresh); !r) return r;
    const std::uint64_t revision = revision_ + 1;
    *this = std::move(fresh);
    fileName_.clear();
    stamp_ = {};
    revision_ = savedRevision_ = revision;
    return Result::success();
}

bool MissionDocument::changedOnDisk() const {
    // A document without a stamp of an existing file has nothing to compare and is not reported as
    // changed.
    return stamp_.exists && fileStamp(fileName_) != stamp_;
}

// Takes the stamp of the file as it is now, so changes made to it before this call do not count.
// An empty path detaches the document from any file.
void MissionDocument::adoptFileName(const std::string& path) {
    fileName_ = path;
    stamp_ = path.empty() ? FileStamp{} : fileStamp(path);
}

Result MissionDocument::write(const std::string& path, const SaveOptions& options) {
    const std::uint64_t revision = revision_;
    WriteOptions w;
    w.replaceReadOnly = options.replaceReadOnly;
    if (options.keepBackup) w.backupPath = path + ".bak";
    // The check against a changed file applies only when saving over the file this document came
    // from; for another path the stamp says nothing about what is there.
    if (!options.replaceChangedFile && path == fileName_ && stamp_.exists) w.expected = stamp_;
    FileStamp written;
    // Written from the blocks themselves: no copy of the file is made.
    std::vector<std::uint8_t> tables;
    const auto pieces = filePieces(tables);
    Result r = writeFileAtomically(path, pieces, w, &written);
    // On failure the name, stamp and saved revision stay as they were, so the document still
    // counts as unsaved if it was.
    if (!r) return r;
    fileName_ = path;
    stamp_ = written;
    // The file just written ends with the last block, so there are no trailing bytes left to tell
    // about.
    droppedTrailingBytes_ = 0;
    savedRevision_ = revision;
    return r;
}

std::string trailingBytesNote(std::size_t count) {
    if (count == 0) return {};
    return std::to_string(count) + (count == 1 ? " byte" : " bytes") +
           " after the end of the mission will not be saved.";
}

}  // namespace vessik
