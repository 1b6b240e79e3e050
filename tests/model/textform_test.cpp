// The text form: export then import gives back the identical file, the text
// is stable and line-oriented, and every invalid document is refused with the
// JSON path of its problem.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "groupops.h"
#include "layout.h"
#include "mission.h"
#include "missionfactory.h"
#include "textform.h"
#include "textform_check.h"

namespace vessik {
namespace {

using Json = nlohmann::ordered_json;
using testkit::makeMissionBytes;
using testkit::MissionShape;

// The list repeats until the table is full, so cycle({-1, -32768, 256, 1000}) gives -1, -32768,
// 256, 1000, -1 and so on. It needs at least one value, because its size is the divisor that picks
// the next one.
std::vector<std::int16_t> cycle(std::initializer_list<std::int16_t> lengths) {
    std::vector<std::int16_t> out;
    while (out.size() < block::kStringTableEntries) out.push_back(lengths.begin()[out.size() % lengths.size()]);
    return out;
}

// A refused parse is recorded as a failure, but the document is still returned. ASSERT_TRUE can't
// be used here, since it returns without a value and so fits only void functions.
MissionDocument parsed(const std::vector<std::uint8_t>& bytes) {
    MissionDocument doc;
    EXPECT_TRUE(MissionDocument::parse(bytes, doc).ok());
    return doc;
}

// getline drops the newline, and a newline at the very end of the text does not produce an extra
// empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Lines of a that b lacks and lines of b that a lacks, by position; enough
// for texts of the same line count.
std::vector<std::string> changedLines(const std::string& a, const std::string& b) {
    const auto la = lines(a), lb = lines(b);
    std::vector<std::string> changed;
    if (la.size() != lb.size()) return {"line counts differ"};
    for (std::size_t i = 0; i < la.size(); ++i)
        if (la[i] != lb[i]) changed.push_back(la[i] + " -> " + lb[i]);
    return changed;
}

// The file bytes from offset of an image with flight groups.
std::size_t fgOffset(int n) {
    // n counts from 1, unlike the indices in the JSON: fgOffset(1) is the first byte after the two
    // header blocks, and fgOffset(3) lies two records further on. An n of 0 would wrap around in
    // the unsigned cast.
    return block::kHeader + block::kHeaderRest + static_cast<std::size_t>(n - 1) * block::kFlightGroup;
}

// The check returns its findings as a list. Comparing it with an empty list makes a failure print
// the findings themselves and not just a count.
TEST(TextFormTables, EveryByteIsNamedOnceAndInsideItsRecord) {
    EXPECT_EQ(textform::fieldTableProblems(), std::vector<std::string>{});
}

// ------------------------------------------------------------ round trips

struct TripCase {
    // This becomes the suffix of the test's name, so it must be unique within the list and hold
    // only letters, digits or underscores.
    const char* name;
    // A function rather than the bytes, so the file is built only when its test runs and not when
    // the list of cases is made for registration.
    std::function<std::vector<std::uint8_t>()> make;
};

// googletest finds this by argument-dependent lookup and prints the case's name. Without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

// The seed is set before the tweak runs, so a case may override it along with the other settings.
std::vector<std::uint8_t> shaped(std::function<void(MissionShape&)> tweak) {
    MissionShape s;
    s.seed = 5;
    tweak(s);
    return makeMissionBytes(s);
}

// Texts in every field shape: full width, bytes after the zero, Latin-1 and
// control characters, and a zero-filled record beside random ones.
std::vector<std::uint8_t> textShapes() {
    MissionShape s;
    // Three groups give one with hand-written texts, one left as generated and one cleared to
    // zero. fgOffset(3) below relies on there being a third.
    s.flightGroups = 3;
    s.seed = 9;
    auto bytes = makeMissionBytes(s);
    // Writes the raw bytes over the image and checks no bounds. Each caller therefore pads its
    // string to the exact field width, 36 bytes for a region name and 20 for a group's texts, so
    // that nothing generated is left behind it.
    auto put = [&](std::size_t at, std::string_view raw) { std::copy(raw.begin(), raw.end(), bytes.begin() + at); };
    // Fills the whole field, so there is no zero to end the text, and the reader has to stop at
    // the field's width.
    put(hdr::regionName(0).offset, std::string(36, '\xFF'));
    // The explicit length 8 is needed because a string built from the bare literal would stop at
    // its first zero. The bytes are four of text, three zeros and a 01; 28 more zeros make up the
    // 36.
    put(hdr::regionName(1).offset, std::string("Caf\xE9\0\0\0\x01", 8) + std::string(28, '\0'));
    put(hdr::regionName(2).offset, std::string(36, '\0'));
    put(hdr::regionName(3).offset, std::string("Region 4") + std::string(28, '\0'));
    const std::size_t fg1 = fgOffset(1), fg3 = fgOffset(3);
    // Ten characters of text, then zero, zero, x, zero, and six zeros of padding: 20 bytes. The x
    // after the end of the text must survive the trip too.
    put(fg1 + fgrec::Name.offset, std::string("Tab\t\"q\"\\\x7F\x85\0\0x\0", 14) + std::string(6, '\0'));
    put(fg1 + fgrec::Cargo.offset, std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01", 20));
    // Clears the record's unnamed bytes as well as its fields, which is what leaves its Unknown
    // list empty.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(fg3), block::kFlightGroup, 0);
    return bytes;
}

std::vector<TripCase> tripCases() {
    std::vector<TripCase> cases = {
        {"NewMission",
         [] {
             MissionDocument d;
             d.newMission();
             return d.serialize();
         }},
        {"RandomBytesEverywhere", [] { return shaped([](MissionShape&) {}); }},
        {"NoFlightGroupsNoMessages", [] { return shaped([](MissionShape& s) { s.flightGroups = s.messages = 0; }); }},
        {"EveryOddLength",
         [] {
             // The 64 odd lengths 1 to 127 go to the tag table and the 64 from 129 to 255 to the
             // string table. Odd sizes put the data after each entry at odd offsets.
             return shaped([](MissionShape& s) {
                 for (std::int16_t n = 1; n < 256; n += 2) (n < 128 ? s.tagLengths : s.stringLengths).push_back(n);
             });
         }},
        {"NegativeAndLongLengths",
         [] {
             // Mixes lengths below zero, which carry no text and are written as an object with a
             // Length, with lengths beyond one byte, up to the largest a signed 16-bit word can
             // hold.
             return shaped([](MissionShape& s) {
                 s.tagLengths = cycle({-1, -32768, 256, 1000});
                 s.stringLengths = cycle({0, 255, -256, 32767});
             });
         }},
        {"TextShapes", textShapes},
        {"AllZero",
         [] {
             // Length 0 for every entry fixes the size of the image first, so that clearing the
             // length words below does not change where anything lies.
             auto b = shaped([](MissionShape& s) {
                 s.tagLengths = s.stringLengths = cycle({0});
                 s.messages = 1;
             });
             std::fill(b.begin(), b.end(), 0);
             // The fill wiped the counts too, and they must go back in afterwards or the reader
             // would expect a smaller file. The 3 has to equal the number of groups the shape
             // builds, which this case leaves at its default.
             testkit::setWordAt(b, hdr::FlightGroupCount.offset, 3);
             testkit::setWordAt(b, hdr::MessageCount.offset, 1);
             return b;
         }},
        {"AllOnes",
         [] {
             auto b = shaped([](MissionShape& s) {
                 s.flightGroups = 2;
                 s.messages = 0;
                 // One equal length for every entry puts the length words at a fixed distance from
                 // each other, which the loop below depends on.
                 s.tagLengths = s.stringLengths = cycle({3});
             });
             // This also turns the counts and the table lengths into -1, so the lines after it
             // restore those that decide the layout.
             std::fill(b.begin(), b.end(), 0xFF);
             testkit::setWordAt(b, hdr::FlightGroupCount.offset, 2);
             testkit::setWordAt(b, hdr::MessageCount.offset, 0);
             // An entry is a two-byte length and three bytes of text, so 5 bytes, and the 256
             // entries of both tables end where the tail block starts. Counting back from there,
             // entry 0 lies 1280 bytes before the tail and entry 255 lies 5 bytes before it.
             for (std::size_t i = 0; i < 256; ++i)
                 testkit::setWordAt(b, b.size() - block::kTail - 5 * (256 - i), 3);
             return b;
         }},
    };
    return cases;
}

class TextRoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(TextRoundTrip, ImportOfExportIsTheSameFile) {
    const std::vector<std::uint8_t> file = GetParam().make();
    const MissionDocument doc = parsed(file);
    // Separates the two halves of the trip: if parsing and saving alone changed the bytes, a later
    // difference would be blamed on the text form. Comparing inside ASSERT_TRUE keeps two whole
    // files out of the failure output.
    ASSERT_TRUE(doc.serialize() == file) << "the case must be a file the reader keeps whole";

    const std::string text = textform::exportText(doc);
    std::vector<std::uint8_t> image;
    const Result r = textform::importText(text, image);
    ASSERT_TRUE(r.ok()) << r.message();
    // Must stop the test on a difference, because the mismatch below walks the length of image and
    // would run past the end of a shorter file.
    ASSERT_EQ(image.size(), file.size());
    const auto diff = std::mismatch(image.begin(), image.end(), file.begin());
    EXPECT_TRUE(diff.first == image.end()) << "first difference at offset " << diff.first - image.begin();

    // The same text for the same mission, LF only, ending in one newline.
    EXPECT_EQ(textform::exportText(parsed(image)), text);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(text.ends_with("}\n"));
    // Valid JSON that names the format.
    const Json j = Json::parse(text);
    EXPECT_EQ(j["format"], "vessik-mission");
    EXPECT_EQ(j["version"], 1);
}

// The generator replaces googletest's running index with the case's name, so one case can be
// picked out as Missions/TextRoundTrip.ImportOfExportIsTheSameFile/AllZero.
INSTANTIATE_TEST_SUITE_P(Missions, TextRoundTrip, ::testing::ValuesIn(tripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes after the tail block are not part of the mission: the text gives
// back the file the editor would save.
TEST(TextForm, TrailingBytesAreNotPartOfTheMission) {
    MissionShape s;
    s.trailingBytes = 1000;
    const auto file = makeMissionBytes(s);
    MissionDocument doc = parsed(file);
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(textform::importText(textform::exportText(doc), image).ok());
    EXPECT_EQ(image.size(), file.size() - 1000);
    // This form of std::equal walks only the length of image, so the 1000 trailing bytes of file
    // stay out of the comparison.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin()));
}

TEST(TextForm, ChosenValuesAsTheyAreWritten) {
    const auto file = textShapes();
    const Json j = Json::parse(textform::exportText(parsed(file)));
    // Each byte of a field is one Latin-1 character, and from 0x80 up it takes two bytes in UTF-8,
    // so the 36-byte field becomes a 72-byte string.
    std::string y36;
    for (int i = 0; i < 36; ++i) y36 += "\xC3\xBF";  // U+00FF as UTF-8
    EXPECT_EQ(j["Header"]["RegionNames"][0], y36);
    EXPECT_EQ(j["Header"]["RegionNames"][1], "Caf\xC3\xA9");
    // The list runs parallel to RegionNames, so a name with no rest keeps its place with an empty
    // string. For the second name the zero that ends the text is not listed, the next three bytes
    // give 000001, and the zeros after the last non-zero byte are dropped.
    EXPECT_EQ(j["Header"]["RegionNamesRest"], Json::array({"", "000001", "", ""}));
    const Json& fg = j["FlightGroups"][0];
    EXPECT_EQ(fg["Name"], "Tab\t\"q\"\\\x7F\xC2\x85");
    // The first zero ends the text, the second gives 00 and the x gives 78. The zeros that follow
    // are not written.
    EXPECT_EQ(fg["NameRest"], "0078");
    EXPECT_EQ(fg["Cargo"], "");
    EXPECT_EQ(fg["CargoRest"], std::string(36, '0') + "01");  // 19 bytes after the first zero
    // A group leaves the key out when only zeros follow the text, whereas the region list above
    // has to hold its place.
    EXPECT_FALSE(j["FlightGroups"][2].contains("NameRest"));
    // The list is written even when empty, because the reader refuses a record that lacks the key.
    EXPECT_EQ(j["FlightGroups"][2]["Unknown"], Json::array());
    // A zero-filled record names its fields and nothing else.
    EXPECT_EQ(j["FlightGroups"][2]["Orders"][15]["OrderPoints"][7], Json::parse(R"({"X":0,"Y":0,"Z":0,"Enabled":0})"));
}

// Unknown runs: only non-zero bytes no field names, in runs cut at 32-byte
// boundaries, so a changed byte changes one line.
TEST(TextForm, UnknownBytesAreRunsOfNonZeroBytes) {
    MissionDocument doc;
    doc.newMission();
    auto file = doc.serialize();
    const std::size_t fg = fgOffset(1);
    // Bytes 24..39 are unknown (between Role and Cargo); 60..104 too.
    for (std::size_t b : {24, 25, 27, 60, 61, 62, 63, 64, 65}) file[fg + b] = static_cast<std::uint8_t>(b);
    const Json j = Json::parse(textform::exportText(parsed(file)));
    // Each byte was set to its own offset, so the hex can be read back: 0x18 is 24. Bytes 24 and
    // 25 form one run, the zero at 26 ends it, and 27 stands alone. Bytes 60 to 65 are contiguous
    // but are cut at 64, a multiple of 32.
    EXPECT_EQ(j["FlightGroups"][0]["Unknown"], Json::parse(R"([[24,"1819"],[27,"1b"],[60,"3c3d3e3f"],[64,"4041"]])"));

    // The sum steps over both header blocks, one flight group and OpaqueA, and lands on byte 40 of
    // OpaqueB. It holds only for a mission with exactly one group.
    file[block::kHeader + block::kHeaderRest + block::kFlightGroup + block::kOpaqueA + 40] = 7;  // in OpaqueB
    const std::string text = textform::exportText(parsed(file));
    const Json k = Json::parse(text);
    EXPECT_EQ(k["OpaqueA"], Json::array());
    // Here the run is a whole 32-byte row, zeros included, unlike the trimmed runs of a flight
    // group. Byte 40 lies in the row from 32 to 63 at index 8, so eight zero bytes come before the
    // 07. Rows that are all zero are left out.
    EXPECT_EQ(k["OpaqueB"], Json::parse(R"([[32,"0000000000000000070000000000000000000000000000000000000000000000"]])"));
}

// A script's one-field edit: one line of the text changes, and exactly the
// field's bytes change in the file.
TEST(TextForm, OneFieldEditIsOneLineAndTheFieldsBytes) {
    const auto file = shaped([](MissionShape& s) { s.flightGroups = 2; });
    const std::string text = textform::exportText(parsed(file));
    Json j = Json::parse(text);
    j["FlightGroups"][1]["Orders"][5]["OrderPoints"][2]["X"] = -1234;
    std::vector<std::uint8_t> image;
    const Result r = textform::importText(j.dump(), image);
    ASSERT_TRUE(r.ok()) << r.message();
    // The offset helpers count from 1 and the JSON from 0, so group [1], order [5] and point [2]
    // become 2, 6 and 3.
    const std::size_t at = fgOffset(2) + fgrec::orderBase(6) + order::pointBase(3) + point::X.offset;
    for (std::size_t i = 0; i < file.size(); ++i) {
        // The field is a two-byte word; every other byte must be as it was. No byte moves, because
        // the edit leaves the layout alone.
        if (i == at || i == at + 1) continue;
        ASSERT_EQ(image[i], file[i]) << "offset " << i;
    }
    // The low byte comes first: -1234 is 0xFB2E, stored as 2E FB. The cast brings the sign back,
    // since the joined bytes alone would read as 64302.
    EXPECT_EQ(static_cast<std::int16_t>(image[at] | image[at + 1] << 8), -1234);
    EXPECT_EQ(changedLines(text, textform::exportText(parsed(image))).size(), 1u);

    // A change of one unknown byte in a long run, and of one tail byte.
    auto edited = file;
    // Flipping a bit gives a different byte whatever the generated value was, which writing a
    // fixed value would not ensure.
    edited[fgOffset(1) + 3000] ^= 0x01;
    edited[edited.size() - 10] ^= 0x10;
    EXPECT_EQ(changedLines(text, textform::exportText(parsed(edited))).size(), 2u);
}

// ------------------------------------------------------ invalid documents

struct BadCase {
    const char* name;
    std::function<void(Json&)> edit;  // applied to the export of a two-group mission
    // The whole message, compared for equality, so a change of wording in the reader has to be
    // made here as well.
    std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The edits index into fixed places and rely on the text they are given having two flight groups
// and at least one message. Each case must have its own name, as these become test names.
std::vector<BadCase> badCases() {
    // Many cases sit one step past a limit: 256 for a byte, -32769 for a word, 21 characters for
    // 20. RunPastEnd starts at 160 with three bytes and so needs byte 162, while a 162-byte block
    // ends at 161. An unknown key is reported at its own path, a missing one at the path of the
    // object that lacks it.
    return {
        {"WordOutOfRange", [](Json& j) { j["FlightGroups"][1]["Orders"][5]["OrderPoints"][2]["X"] = 40000; },
         "$.FlightGroups[1].Orders[5].OrderPoints[2].X: 40000 is outside -32768..32767"},
        {"WordBelowRange", [](Json& j) { j["Header"]["PlatformId"] = -32769; },
         "$.Header.PlatformId: -32769 is outside -32768..32767"},
        {"ByteOutOfRange", [](Json& j) { j["FlightGroups"][0]["CraftType"] = 256; },
         "$.FlightGroups[0].CraftType: 256 is outside 0..255"},
        {"NegativeByte", [](Json& j) { j["FlightGroups"][0]["Goals"][7]["GoalPoints"] = -1; },
         "$.FlightGroups[0].Goals[7].GoalPoints: -1 is outside 0..255"},
        {"FractionalNumber", [](Json& j) { j["HeaderRest"]["PlayerStartLocation"] = 1.5; },
         "$.HeaderRest.PlayerStartLocation: expected an integer, found the number 1.5"},
        {"NumberAsString", [](Json& j) { j["FlightGroups"][0]["ArrivalTrigger2"]["Amount"] = "3"; },
         "$.FlightGroups[0].ArrivalTrigger2.Amount: expected an integer, found a string"},
        {"UnknownKey", [](Json& j) { j["FlightGroups"][1]["Orders"][0]["Speed"] = 1; },
         "$.FlightGroups[1].Orders[0].Speed: unknown key"},
        {"UnknownOddKey", [](Json& j) { j["Header"]["a b\"c"] = 1; }, "$.Header[\"a b\\\"c\"]: unknown key"},
        {"UnknownTopKey", [](Json& j) { j["Extra"] = Json::array(); }, "$.Extra: unknown key"},
        {"MissingKey", [](Json& j) { j["FlightGroups"][1]["Orders"][3].erase("Throttle"); },
         "$.FlightGroups[1].Orders[3]: missing key \"Throttle\""},
        {"MissingUnknownList", [](Json& j) { j["HeaderRest"].erase("Unknown"); },
         "$.HeaderRest: missing key \"Unknown\""},
        {"MissingBlock", [](Json& j) { j.erase("Tail"); }, "$: missing key \"Tail\""},
        {"ShortArray", [](Json& j) { j["FlightGroups"][0]["Orders"].erase(15); },
         "$.FlightGroups[0].Orders: expected 16 entries, found 15"},
        {"NameTooLong", [](Json& j) { j["FlightGroups"][1]["Name"] = std::string(21, 'N'); },
         "$.FlightGroups[1].Name: 21 characters, but the field holds at most 20"},
        {"RegionTooLong", [](Json& j) { j["Header"]["RegionNames"][3] = std::string(37, 'R'); },
         "$.Header.RegionNames[3]: 37 characters, but the field holds at most 36"},
        {"OutsideLatin1", [](Json& j) { j["Header"]["RegionNames"][1] = "Co\xE2\x82\xAC"; },
         "$.Header.RegionNames[1]: character U+20AC (character 3) is outside Latin-1 (U+0000..U+00FF)"},
        {"ZeroInName", [](Json& j) { j["FlightGroups"][0]["Cargo"] = std::string("a\0b", 3); },
         "$.FlightGroups[0].Cargo: holds a zero character, which would end the text; bytes after the end belong in "
         "CargoRest"},
        {"RestDoesNotFit", [](Json& j) {
             // This text is 18 characters long, and the zero that ends it takes one more byte, so
             // only 20 - 18 - 1 = 1 byte of rest fits. The two bytes below are one too many.
             j["FlightGroups"][0]["Name"] = "Eighteen letters!!";
             j["FlightGroups"][0]["NameRest"] = "0102";
         },
         "$.FlightGroups[0].NameRest: 2 bytes do not fit after the 18-character text in the 20-byte field (room for 1)"},
        {"HexOddLength", [](Json& j) { j["FlightGroups"][0]["Unknown"] = Json::parse(R"([[30,"abc"]])"); },
         "$.FlightGroups[0].Unknown[0][1]: malformed hex: an odd number of digits (3)"},
        {"HexBadDigit", [](Json& j) { j["Tail"] = Json::parse(R"([[0,"00"],[2,"0g"]])"); },
         "$.Tail[1][1]: malformed hex: character 2 is not a hex digit (0-9, a-f)"},
        {"HexEmpty", [](Json& j) { j["OpaqueC"] = Json::parse(R"([[0,""]])"); },
         "$.OpaqueC[0][1]: empty; an entry gives at least one byte"},
        {"RunPastEnd", [](Json& j) { j["Messages"][0]["Unknown"] = Json::parse(R"([[160,"010203"]])"); },
         "$.Messages[0].Unknown[0]: bytes 160..162 run past the end of the 162-byte block"},
        {"RunOffsetOutside", [](Json& j) { j["OpaqueA"] = Json::parse(R"([[3680,"01"]])"); },
         "$.OpaqueA[0][0]: 3680 is outside 0..3679"},
        {"RunOnNamedField", [](Json& j) {
             // The run covers bytes 104 and 105, of which only 105 is a named field. The message
             // therefore gives the byte in conflict and not the start of the run.
             j["FlightGroups"][1]["Unknown"] = Json::parse(R"([[104,"0102"]])");
         },
         "$.FlightGroups[1].Unknown[0]: byte 105 belongs to the field CraftCountCopy; give its value there"},
        {"RunsOverlap", [](Json& j) {
             // The first entry covers bytes 10 and 11, and the second gives 11 again. An overlap
             // is refused, so the order of entries never decides a value.
             j["Header"]["Unknown"] = Json::parse(R"([[10,"0102"],[11,"03"]])");
         },
         "$.Header.Unknown[1]: byte 11 is also given by an earlier entry"},
        {"RunNotAPair", [](Json& j) { j["Tail"] = Json::parse(R"([[0,"01",1]])"); },
         "$.Tail[0]: expected [offset, \"hex\"], found 3 entries"},
        {"RunAsObject", [](Json& j) { j["Tail"] = Json::parse(R"([{"Offset":0,"Hex":"01"}])"); },
         "$.Tail[0]: expected [offset, \"hex\"], found an object"},
        {"CountMismatch", [](Json& j) { j["FlightGroups"].erase(1); },
         "$.Header.FlightGroupCount: 2, but $.FlightGroups has 1 entries"},
        {"FlightGroupNotObject", [](Json& j) { j["FlightGroups"][1] = 5; },
         "$.FlightGroups[1]: expected an object, found a number"},
        {"FlightGroupsNotArray", [](Json& j) { j["FlightGroups"] = Json::object(); },
         "$.FlightGroups: expected an array, found an object"},
        {"TableShort", [](Json& j) { j["BriefingTags"].erase(0); }, "$.BriefingTags: expected 128 entries, found 127"},
        {"TableNonNegativeLength", [](Json& j) { j["BriefingStrings"][4] = Json::parse(R"({"Length":5})"); },
         "$.BriefingStrings[4].Length: a length of 0 or more is given by the text itself, as a string"},
        {"TableTooLong", [](Json& j) { j["BriefingStrings"][0] = std::string(32768, 'x'); },
         "$.BriefingStrings[0]: 32768 characters, but an entry holds at most 32767"},
        {"WrongFormat", [](Json& j) { j["format"] = "something else"; },
         "$.format: expected \"vessik-mission\"; this is not a mission's text form"},
        {"LaterVersion", [](Json& j) { j["version"] = 2; },
         "$.version: version 2 is not supported; this program reads version 1"},
        {"NotAnObject", [](Json& j) { j = Json::array(); }, "$: expected an object, found an array"},
    };
}

const std::string& twoGroupText() {
    // Built on the first call and then shared by the tests that use it. It is const, so a test
    // that wants to change it works on its own parsed or copied version.
    static const std::string text = [] {
        MissionShape s;
        s.flightGroups = 2;
        // The case that edits Messages[0] needs this message to exist.
        s.messages = 1;
        s.seed = 21;
        return textform::exportText(parsed(makeMissionBytes(s)));
    }();
    return text;
}

class InvalidText : public ::testing::TestWithParam<BadCase> {};

TEST_P(InvalidText, IsRefusedWithItsPath) {
    Json j = Json::parse(twoGroupText());
    GetParam().edit(j);
    // The output starts with recognizable bytes, so the last check shows that a refused import
    // leaves it untouched. An output that started empty could not tell that from one that was
    // cleared.
    const std::vector<std::uint8_t> before(3, 0x42);
    std::vector<std::uint8_t> image = before;
    const Result r = textform::importText(j.dump(2), image);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message(), GetParam().message);
    EXPECT_TRUE(image == before);
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidText, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults only raw text can carry.
TEST(TextForm, RawTextFaults) {
    const std::string good = twoGroupText();
    // Replaces the first occurrence only, which is why a fault in a flight group's key is expected
    // in FlightGroups[0].
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // The second member is only the start of the message, because the position and details the
    // parser adds depend on the generated text. A parsed Json object can't hold a duplicate key or
    // a half-finished document, so these faults are made in the text itself.
    const std::pair<std::string, std::string> cases[] = {
        {replaced("\"Role\": ", "\"Role\": 1, \"Role\": "), "$.FlightGroups[0].Role: duplicate key"},
        {replaced("\"Tail\": ", "\"Tail\": [], \"Tail\": "), "$.Tail: duplicate key"},
        {good.substr(0, good.size() / 2), "not valid JSON: parse error at line "},
        {"", "not valid JSON: parse error at line 1, column 1"},
        {replaced("\"Cargo\": \"", "\"Cargo\": \"\xFF"), "not valid JSON: parse error at line "},  // not UTF-8
        {"{\"format\": \"vessik-mission\", \"version\": 9, \"FlightGroups\": [1]}",
         "$.version: version 9 is not supported"},  // refused before anything else
    };
    for (const auto& [text, start] : cases) {
        SCOPED_TRACE(start);
        std::vector<std::uint8_t> image;
        const Result r = textform::importText(text, image);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.message().starts_with(start)) << r.message();
        EXPECT_TRUE(image.empty());
    }
}

// One reader for the text form and for copied flight groups: the same fault
// at the same place is refused with the same message by both.
TEST(TextForm, MissionTextAndFragmentFollowOneSetOfRules) {
    const MissionDocument doc = parsed(makeMissionBytes([] {
        MissionShape s;
        s.flightGroups = 2;
        s.seed = 21;
        return s;
    }()));
    const std::string text = textform::exportText(doc);
    // Takes both groups of the mission, so the fragment has the same flight groups at the same
    // paths and one expected message serves both readers.
    const std::string fragment = textform::exportFragment(takeGroups(doc, {1, 2}));
    const auto replaced = [](std::string t, const std::string& from, const std::string& to) {
        const std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // Made from a count and a character, because a string built from the literal "\0" would be
    // empty.
    const std::string nul(1, '\0');
    struct Case {
        std::function<std::string(const std::string&)> edit;
        std::string message;  // the whole message, or its start when it ends in "..."
    };
    // An @ stands for a line number that differs between the two texts and is filled in below. In
    // the nesting case the document is level 1, FlightGroups 2, the group 3 and the outer Iff
    // array 4, so the array thirteen steps further in is level 17, the first beyond 16.
    const Case cases[] = {
        {[&](const std::string& t) { return replaced(t, "\"CraftType\": ", "\"CraftType\": 1, \"CraftType\": "); },
         "$.FlightGroups[0].CraftType: duplicate key"},
        {[&](const std::string& t) { return replaced(t, "\"Name\": ", "\"Name\": \"x\", \"Name\": "); },
         "$.FlightGroups[0].Name: duplicate key"},
        {[&](const std::string& t) { return replaced(t, "\"version\"", "\"format\": \"x\", \"version\""); },
         "$.format: duplicate key"},
        {[&](const std::string& t) { return replaced(t, "\"FlightGroups\": ", "\"FlightGroups\": [], \"FlightGroups\": "); },
         "$.FlightGroups: duplicate key"},
        {[&](const std::string& t) { return replaced(t, "\"Iff\": ", "\"Iff\": [[[[[[[[[[[[[[]]]]]]]]]]]]]], \"Ignored\": "); },
         "$.FlightGroups[0].Iff[0][0][0][0][0][0][0][0][0][0][0][0][0]: nested more than 16 levels deep; the text "
         "form goes 7 deep"},
        // Nothing after the value but white space, a NUL byte no more than text.
        {[&](const std::string& t) { return t + nul + " this is not JSON {{{"; },
         "not valid JSON: parse error at line @, column 1: a NUL byte; JSON allows none, and nothing but white space "
         "after the value"},
        {[&](const std::string& t) { return "\n  " + nul + t; },
         "not valid JSON: parse error at line 2, column 3: a NUL byte; JSON allows none, and nothing but white space "
         "after the value"},
        {[&](const std::string& t) { return t + " x"; }, "not valid JSON: parse error at line @, column 2: ..."},
        {[&](const std::string& t) { return t.substr(0, t.size() - 2) + nul + "}\n"; },  // before the last brace
         "not valid JSON: parse error at line @, column 1: a NUL byte; ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const std::string* source : {&text, &fragment}) {
            const std::string bad = c.edit(*source);
            // Lines as the text has them: the faults at the end are on its last line or after it.
            std::string message = c.message;
            if (const auto at = message.find('@'); at != std::string::npos) {
                // Looks for the inserted character from three bytes before the end of the unedited
                // text, so that spaces further up are not found. The line is one more than the
                // number of newlines before it: a NUL after the final newline is on the line after
                // the last, and one before the closing brace is on the last line itself.
                const auto end = bad.find_first_of(std::string(" x") + nul, source->size() - 3);
                message.replace(at, 1, std::to_string(std::count(bad.begin(), bad.begin() + end, '\n') + 1));
            }
            std::vector<std::uint8_t> image;
            GroupFragment f;
            // Both outputs are declared but only one reader runs per round; the pointer tells
            // which text was edited. The checks at the end can then cover both, as the unused one
            // is still empty.
            const Result r = source == &text ? textform::importText(bad, image) : textform::importFragment(bad, f);
            ASSERT_FALSE(r.ok());
            if (message.ends_with("..."))
                EXPECT_TRUE(r.message().starts_with(message.substr(0, message.size() - 3))) << r.message();
            else
                EXPECT_EQ(r.message(), message);
            EXPECT_TRUE(image.empty());
            EXPECT_EQ(f.count(), 0);
        }
    }
    // A range checked at both ends: below it as above it.
    for (const char* number : {"0", "-1", "32768"}) {
        GroupFragment f;
        // The comma in the pattern keeps it from matching the start of a longer number such as 10.
        // Number is range-checked in a fragment, while a mission's text may hold anything there.
        const Result r = textform::importFragment(replaced(fragment, "\"Number\": 1,", std::string("\"Number\": ") + number + ","), f);
        EXPECT_EQ(r.message(), std::string("$.FlightGroups[0].Number: ") + number + " is outside 1..32767");
    }
}

// A text read in parts, however small, reads as the whole: the same image,
// the same refusals at the same line and column.
TEST(TextForm, ReadInPartsAsAWhole) {
    const std::string good = twoGroupText();
    const auto inParts = [](const std::string& t, std::size_t part) {
        // The source keeps its own position and hands out at most part bytes per call, never more
        // than the buffer takes; it returns 0 once the text is used up. It holds the text by
        // reference, so the text must outlive it.
        return [&t, part, at = std::size_t{0}](char* buf, std::size_t n) mutable {
            const std::size_t k = std::min({n, part, t.size() - at});
            std::copy_n(t.data() + at, k, buf);
            at += k;
            return k;
        };
    };
    std::vector<std::uint8_t> whole, parts;
    ASSERT_TRUE(textform::importText(good, whole).ok());
    ASSERT_TRUE(textform::importText(inParts(good, 7), parts).ok());
    EXPECT_TRUE(parts == whole);
    // A NUL well into a line: the line starts parts before it.
    const std::size_t mid = good.find("\"Name\": ", good.size() / 2) + 8;
    const std::string withNul = good.substr(0, mid) + std::string(1, '\0') + good.substr(mid);
    // Three kinds of fault: a NUL within a line, a text that ends too early, and a second value
    // after the first.
    for (const std::string& bad : {withNul, good.substr(0, good.size() / 3), good + "[]"}) {
        std::vector<std::uint8_t> a, b;
        const Result r = textform::importText(bad, a);
        ASSERT_FALSE(r.ok());
        // Compares whole messages, so a line or column counted from the start of a part, and not
        // of the text, would show up.
        EXPECT_EQ(textform::importText(inParts(bad, 5), b).message(), r.message());
    }
    GroupFragment f;
    const std::string fragment = textform::exportFragment(takeGroups(parsed(makeMissionBytes({})), {1, 3}));
    ASSERT_TRUE(textform::importFragment(inParts(fragment, 3), f).ok());
    // A fragment carries the numbers the groups had in their mission, 1 and 3, and does not
    // renumber them to 1 and 2.
    EXPECT_EQ(f.numbers, (std::vector<int>{1, 3}));
}

// An export handed over in parts is the same text; a sink that stops gets no more.
TEST(TextForm, ExportInPartsIsTheSameText) {
    MissionShape s;
    s.flightGroups = 150;  // about 3 MB: several parts
    const MissionDocument doc = parsed(makeMissionBytes(s));
    std::string joined;
    int parts = 0;
    // The sink returns true to ask for more, and exportText returns true only if it was not
    // stopped.
    EXPECT_TRUE(textform::exportText(doc, [&](std::string_view part) {
        joined += part;
        ++parts;
        return true;
    }));
    // Without this the test would also pass if the whole text came in one piece.
    EXPECT_GT(parts, 1);
    EXPECT_EQ(joined, textform::exportText(doc));
    int calls = 0;
    // The comma counts the call and then returns false, which stops the export at its first part.
    EXPECT_FALSE(textform::exportText(doc, [&](std::string_view) { return ++calls, false; }));
    EXPECT_EQ(calls, 1);
}

// Keys beside values for the reader may be left out, or hold anything.
TEST(TextForm, ReaderAidsAreIgnored) {
    Json j = Json::parse(twoGroupText());
    j["FlightGroups"][0].erase("CraftName");
    j["FlightGroups"][0]["Number"] = "seven";
    j["FlightGroups"][1]["Orders"][2]["Slot"] = 99;
    j["FlightGroups"][1]["Orders"][2].erase("OrderTypeName");
    std::vector<std::uint8_t> image;
    ASSERT_TRUE(textform::importText(j.dump(), image).ok());
    // These keys are written afresh from the mission on export, so the text comes back complete
    // and identical although they were removed or altered.
    EXPECT_EQ(textform::exportText(parsed(image)), twoGroupText());
}

TEST(TextForm, SchemaNamesEveryKeyOfTheExport) {
    const Json schema = Json::parse(textform::schemaText());
    EXPECT_EQ(schema["$schema"], "https://json-schema.org/draft/2020-12/schema");
    const Json text = Json::parse(twoGroupText());
    // Every key the export writes is a property of the schema at its place.
    std::function<void(const Json&, const Json&, const std::string&)> walk = [&](const Json& s, const Json& v,
                                                                                const std::string& path) {
        if (s.contains("$ref")) return;  // the shared leaf and run shapes
        if (v.is_object()) {
            // An ASSERT here leaves only the current call of walk, so the rest of the document is
            // still visited. It also requires the function to return void.
            ASSERT_TRUE(s.contains("properties")) << path;
            for (const auto& [key, value] : v.items()) {
                ASSERT_TRUE(s["properties"].contains(key)) << path << "." << key;
                walk(s["properties"][key], value, path + "." + key);
            }
            // The check in the other direction: what the schema requires must be present in the
            // export, so it would not reject the program's own text.
            for (const auto& key : s["required"]) EXPECT_TRUE(v.contains(key)) << path << " lacks " << key;
        } else if (v.is_array() && s.contains("items")) {
            for (const auto& e : v) walk(s["items"], e, path + "[]");
        }
    };
    walk(schema, text, "$");
}

}  // namespace
}  // namespace vessik

namespace vessik {
namespace {

// Every input the fuzzers once failed on, through the text form's checks.
TEST(TextFormRegressions, EveryKeptInputBehaves) {
    const std::filesystem::path dir = VESSIK_FUZZ_REGRESSIONS;
    // A missing directory is a failure, whereas an empty one only skips the test at the end, so a
    // wrong path can't pass for a lack of findings.
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Passes over subdirectories and dot files, which are not inputs.
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        const auto bytes = testkit::readBytes(entry.path().string());
        // Each check returns a description of the problem, or an empty string if there is none.
        // Every input goes through both, whichever one it was kept for.
        EXPECT_EQ(fuzzcheck::checkTextRoundTrip(bytes), "") << entry.path();
        EXPECT_EQ(fuzzcheck::checkImport(bytes), "") << entry.path();
        ++replayed;
    }
    if (replayed == 0) GTEST_SKIP() << "no fuzzer findings kept in " << dir;
}

}  // namespace
}  // namespace vessik
