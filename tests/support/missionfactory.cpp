/*
 * Supplies tests with mission files, documents and a folder to keep files in. makeMissionBytes
 * writes the blocks in file order, random except for the two counts and the string lengths;
 * blockBoundaries finds where those blocks start without building the file, by replaying the same
 * draws. Both rely on one rule: from the same seed, the tag lengths are drawn first and the string
 * lengths second, before anything else. randomMission parses such bytes, while linkedGroups sets
 * up a known document field by field.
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

#include "layout.h"

namespace vessik::testkit {

namespace {

// Keeps the given lengths and draws only the missing ones, so how far rng advances depends on how
// many were given. A list longer than the table is not cut.
std::vector<std::int16_t> lengths(const std::vector<std::int16_t>& given, std::mt19937& rng) {
    static const std::int16_t shapes[] = {0, 0, -1, -300, 1, 10, 255, 256, 300, 37};
    std::vector<std::int16_t> out = given;
    while (out.size() < block::kStringTableEntries) out.push_back(shapes[rng() % std::size(shapes)]);
    return out;
}

}  // namespace

// Writes the low byte first: -300 is 0xFED4 and becomes D4, FE. at() throws if either byte lies
// outside the buffer.
void setWordAt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xff);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
}

std::vector<std::uint8_t> makeMissionBytes(const MissionShape& shape) {
    std::mt19937 rng(shape.seed);
    const auto tags = lengths(shape.tagLengths, rng);
    const auto strings = lengths(shape.stringLengths, rng);
    std::vector<std::uint8_t> out;
    auto randomBytes = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
    };
    randomBytes(block::kHeader);
    // The counts overwrite header bytes just drawn, so both offsets have to lie inside the first
    // kHeader bytes. Counts must not be negative: the casts to size_t below would turn them into
    // huge sizes.
    setWordAt(out, hdr::FlightGroupCount.offset, static_cast<std::int16_t>(shape.flightGroups));
    setWordAt(out, hdr::MessageCount.offset, static_cast<std::int16_t>(shape.messages));
    randomBytes(block::kHeaderRest);
    randomBytes(block::kFlightGroup * static_cast<std::size_t>(shape.flightGroups));
    randomBytes(block::kMessage * static_cast<std::size_t>(shape.messages));
    randomBytes(block::kOpaqueA + block::kOpaqueB + block::kOpaqueC);
    // A length is written as it is, even when negative, but text follows only a positive one: -300
    // takes two bytes in all, 10 takes twelve.
    for (const auto* table : {&tags, &strings}) {
        for (std::int16_t len : *table) {
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(len) & 0xff));
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(len) >> 8));
            if (len > 0) randomBytes(static_cast<std::size_t>(len));
        }
    }
    randomBytes(block::kTail);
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
    // Notes where a block starts, then steps over it. An empty block, such as the messages when
    // there are none, leaves the same offset in the list twice.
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
    for (const auto* table : {&tags, &strings})
        for (std::int16_t len : *table) mark(2 + (len > 0 ? static_cast<std::size_t>(len) : 0));
    mark(block::kTail);
    b.push_back(pos);
    return b;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vessik-test-XXXXXX").string();
    // mkdtemp fills in the X's inside the string itself, so path_ can only be taken afterwards.
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The form with an error code reports a failed removal without throwing, which a destructor
    // must not do.
    std::filesystem::remove_all(path_, ec);
}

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
    // A file that cannot be opened gives an empty vector, the same as an empty file.
    std::ifstream f(path, std::ios::binary);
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
    for (int i = 1; i < 6; ++i) doc.addFlightGroup();
    for (int g = 1; g <= 6; ++g) doc.setFgName(g, std::string(1, static_cast<char>('A' + g - 1)));
    // Groups are addressed from 1 in these calls but stored from 0: mothership 3 is group 4, D,
    // and mothership 0 is group 1, A.
    doc.setByte(2, fgrec::ArrivalViaMothership, 1);
    doc.setByte(2, fgrec::ArrivalMothership, 3);
    doc.setByte(4, trigger::TargetClass + fgrec::DepartureTrigger1, vocab::kClassFlightGroup);
    doc.setByte(4, trigger::TargetIndex + fgrec::DepartureTrigger1, 1);
    doc.setByte(5, order::Target1Class + fgrec::orderBase(1), vocab::kClassFlightGroup);
    doc.setByte(5, order::Target1Index + fgrec::orderBase(1), 5);
    doc.setByte(6, fgrec::ArrivalViaMothership, 1);
    doc.setByte(6, fgrec::ArrivalMothership, 0);
    return doc;
}

}  // namespace vessik::testkit
