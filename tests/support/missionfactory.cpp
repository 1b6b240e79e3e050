/*
 * Turns a shape and a seed into the bytes of a mission file, and builds small documents whose
 * flight groups refer to each other in known ways. One seeded generator feeds both the string
 * lengths and the filler bytes, so equal shapes give equal files. The block offsets are worked out
 * by a second pass that repeats the length draws and sums sizes instead of parsing the bytes. The
 * rest covers a self-deleting folder, whole-file reading and writing, and a dump of references by
 * group name that goes round the document class.
 */
#include "missionfactory.h"
#include "vocab.h"
#include "mission.h"

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <cstring>

#include "layout.h"

namespace vessik::testkit {

namespace {

// Each missing entry costs one draw, so the generator's state afterwards depends on how many
// lengths were given. Both callers must therefore pass the same lists in the same order to get the
// same lengths.
std::vector<std::int16_t> lengths(const std::vector<std::int16_t>& given, std::mt19937& rng) {
    static const std::int16_t shapes[] = {0, 0, -1, -300, 1, 10, 255, 256, 300, 37};
    std::vector<std::int16_t> out = given;
    while (out.size() < block::kStringTableEntries) out.push_back(shapes[rng() % std::size(shapes)]);
    return out;
}

}  // namespace

// Low byte first: -300 is 0xFED4 and is stored as D4 FE. Both bytes must already exist, since at()
// throws past the end.
void setWordAt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xff);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

std::vector<std::uint8_t> makeMissionBytes(const MissionShape& shape) {
    std::mt19937 rng(shape.seed);
    // The lengths are drawn before any filler byte. Drawing anything ahead of them, or swapping
    // the two tables, would put blockBoundaries out of step.
    const auto tags = lengths(shape.tagLengths, rng);
    const auto strings = lengths(shape.stringLengths, rng);
    std::vector<std::uint8_t> out;
    auto randomBytes = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
    };
    // The header is filled before the counts are set, because setWordAt overwrites existing bytes
    // and cannot append.
    randomBytes(block::kHeader);
    setWordAt(out, hdr::FlightGroupCount.offset, static_cast<std::int16_t>(shape.flightGroups));
    setWordAt(out, hdr::MessageCount.offset, static_cast<std::int16_t>(shape.messages));
    randomBytes(block::kHeaderRest);
    randomBytes(block::kFlightGroup * static_cast<std::size_t>(shape.flightGroups));
    randomBytes(block::kMessage * static_cast<std::size_t>(shape.messages));
    randomBytes(block::kOpaqueA + block::kOpaqueB + block::kOpaqueC);
    for (const auto* table : {&tags, &strings}) {
        for (std::int16_t len : *table) {
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(len) & 0xff));
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(len) >> 8));
            // A zero or negative length is written as it stands, with no characters after it.
            if (len > 0) randomBytes(static_cast<std::size_t>(len));
        }
    }
    randomBytes(block::kTail);
    // Trailing bytes are drawn last, so changing their number leaves everything before them as it
    // was.
    randomBytes(shape.trailingBytes);
    return out;
}

std::vector<std::size_t> blockBoundaries(const MissionShape& shape) {
    std::mt19937 rng(shape.seed);
    // Draw the lengths exactly as makeMissionBytes does (it draws them first).
    const auto tags = lengths(shape.tagLengths, rng);
    const auto strings = lengths(shape.stringLengths, rng);
    std::vector<std::size_t> b;
    std::size_t pos = 0;
    // Records the start of a block before stepping over it. The fixed blocks take indexes 0 to 6,
    // so the first tag is at index 7.
    auto mark = [&](std::size_t n) {
        b.push_back(pos);
        pos += n;
    };
    mark(block::kHeader);
    mark(block::kHeaderRest);
    mark(block::kFlightGroup * static_cast<std::size_t>(shape.flightGroups));
    mark(block::kMessage * static_cast<std::size_t>(shape.messages));
    mark(block::kOpaqueA);
    mark(block::kOpaqueB);
    mark(block::kOpaqueC);
    // Every table entry gets its own boundary, and the 2 is its length word: length 300 advances
    // 302 bytes, length -300 only 2.
    for (const auto* table : {&tags, &strings})
        for (std::int16_t len : *table) mark(2 + (len > 0 ? static_cast<std::size_t>(len) : 0));
    mark(block::kTail);
    b.push_back(pos);
    return b;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vessik-test-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so the path may be copied only after this call.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

// Lists the top level only, in no guaranteed order, so sort before comparing with a fixed list.
std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    return names;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // Stream buffer iterators keep whitespace bytes that formatted reads would skip. A file that
    // cannot be opened gives an empty vector, just like an empty file.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

MissionDocument randomMission(int flightGroups, std::uint32_t seed) {
    MissionShape shape;
    shape.flightGroups = flightGroups;
    shape.seed = seed;
    MissionDocument doc;
    if (!MissionDocument::parse(makeMissionBytes(shape), doc)) return MissionDocument();
    return doc;
}

MissionDocument linkedGroups() {
    MissionDocument doc;
    doc.newMission();
    // Five additions make six groups, counting the one newMission leaves.
    for (int i = 1; i < 6; ++i) doc.addFlightGroup();
    for (int g = 1; g <= 6; ++g) doc.setFgName(g, std::string(1, static_cast<char>('A' + g - 1)));
    doc.setByte(2, fgrec::ArrivalViaMothership, 1);
    // Groups are addressed from 1, but references are stored from 0, so 3 means group 4, "D".
    doc.setByte(2, fgrec::ArrivalMothership, 3);
    doc.setByte(4, trigger::TargetClass + fgrec::DepartureTrigger1, vocab::kClassFlightGroup);
    doc.setByte(4, trigger::TargetIndex + fgrec::DepartureTrigger1, 1);
    doc.setByte(5, order::Target1Class + fgrec::orderBase(1), vocab::kClassFlightGroup);
    doc.setByte(5, order::Target1Index + fgrec::orderBase(1), 5);
    doc.setByte(6, fgrec::ArrivalViaMothership, 1);
    // Index 0 is a real reference, to "A"; the flag set just above is what marks it as in use.
    doc.setByte(6, fgrec::ArrivalMothership, 0);
    return doc;
}

// Packages of five: "Mom N"; "Red N" arrives from Mom N when Beta N arrives;
// "Beta N" arrives from Mom N and attacks Frig N; "Frig N"; "Gold N" arrives
// when Red N arrives. FG 3 is "Beta 1".
MissionDocument packages(int count) {
    constexpr std::uint8_t kArrive = 1;  // trigger condition "arrive"
    MissionDocument d;
    d.newMission();
    while (d.flightGroupCount() < 5 * count) d.addFlightGroup();
    for (int p = 0; p < count; ++p) {
        const int b = 5 * p;  // FG b + 1 is the package's mothership
        const std::string n = std::to_string(p + 1);
        const char* names[] = {"Mom ", "Red ", "Beta ", "Frig ", "Gold "};
        for (int i = 0; i < 5; ++i) d.setFgName(b + 1 + i, names[i] + n);
        d.setByte(b + 4, fgrec::CraftType, 42);  // frigates and motherships are not fighters
        d.setByte(b + 1, fgrec::CraftType, 50);
        for (int fg : {b + 2, b + 3}) {
            d.setByte(fg, fgrec::ArrivalViaMothership, 1);
            // As a stored index, b names FG b + 1: in the second package b is 5, which is FG 6,
            // "Mom 2".
            d.setByte(fg, fgrec::ArrivalMothership, static_cast<std::uint8_t>(b));
        }
        // Both arguments are group numbers from 1; the subtraction turns the second into a stored
        // index.
        auto arriveWhen = [&](int fg, int other) {
            d.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger1, kArrive);
            d.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
            d.setByte(fg, trigger::TargetIndex + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(other - 1));
        };
        arriveWhen(b + 2, b + 3);
        arriveWhen(b + 5, b + 2);
        d.setByte(b + 3, order::Target1Class + fgrec::orderBase(1), vocab::kClassFlightGroup);
        // The index b + 3 means FG b + 4, the frigate, not the attacker itself. Indexes are one
        // byte, so they fit up to 51 packages, where the highest is 250 + 3 = 253.
        d.setByte(b + 3, order::Target1Index + fgrec::orderBase(1), static_cast<std::uint8_t>(b + 3));
    }
    return d;
}

// Every reference a saved file holds, by names: "Red 1: 138 -> Beta 1".
// Read from the bytes with the record layout alone.
std::multiset<std::string> referencesByName(const std::vector<std::uint8_t>& file) {
    const std::size_t first = block::kHeader + block::kHeaderRest;
    const int count = file[hdr::FlightGroupCount.offset] | (file[hdr::FlightGroupCount.offset + 1] << 8);
    auto rec = [&](int i) { return file.data() + first + static_cast<std::size_t>(i) * block::kFlightGroup; };
    auto name = [&](int i) {
        const char* p = reinterpret_cast<const char*>(rec(i));
        // A name that fills its field has no terminating zero, so the length is capped at the
        // field's width.
        return std::string(p, strnlen(p, fgrec::Name.width));
    };
    // A multiset keeps both entries when groups of the same name hold the same reference.
    std::multiset<std::string> out;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* r = rec(i);
        auto add = [&](std::size_t offset) {
            // An index at or past the group count has no record to take a name from, so it prints
            // as "?".
            out.insert(name(i) + ": " + std::to_string(offset) + " -> " + (r[offset] < count ? name(r[offset]) : "?"));
        };
        // The byte after each mothership index is its flag; when that is zero the index is
        // ignored, whatever it holds.
        for (std::size_t m : {fgrec::ArrivalMothership.offset, fgrec::DepartureMothership.offset})
            if (r[m + 1] != 0) add(m);
        // Within a trigger, the byte at 1 is the target's class and the byte at 2 its index. Only
        // class 1 refers to a flight group.
        for (std::size_t t : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1, fgrec::DepartureTrigger2})
            if (r[t + 1] == 1) add(t + 2);
        // Order slots count from 1. Each has four targets, with the class at c and the index in
        // the byte after it.
        for (std::size_t o = 1; o <= fgrec::kOrderSlots; ++o)
            for (std::size_t c : {12u, 14u, 6u, 8u})
                if (r[fgrec::orderBase(o) + c] == 1) add(fgrec::orderBase(o) + c + 1);
    }
    return out;
}

}  // namespace vessik::testkit
