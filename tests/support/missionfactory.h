// Builds mission files for tests: random bytes in every block, with chosen
// counts and string lengths.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vessik {
class MissionDocument;
}

namespace vessik::testkit {

struct MissionShape {
    int flightGroups = 3;
    int messages = 2;
    // Lengths of the 128 briefing tags and 128 briefing strings; missing
    // entries get lengths drawn from every shape (0, negative, short, long, > 255).
    std::vector<std::int16_t> tagLengths;
    std::vector<std::int16_t> stringLengths;
    std::uint32_t seed = 1;
    std::size_t trailingBytes = 0;  // junk after the last block
};

std::vector<std::uint8_t> makeMissionBytes(const MissionShape& shape);

// Offsets where each block starts in a file made from this shape, in file order,
// ending with the file's length (without trailing bytes).
std::vector<std::size_t> blockBoundaries(const MissionShape& shape);

void setWordAt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::int16_t value);

// A folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> entries() const;  // names in the folder

private:
    std::string path_;
};

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Six flight groups named A to F that refer to each other: B arrives from
// mothership D, D's first departure trigger waits for B, E's first order
// targets F, F arrives from A; C names nobody. Showing any of them in the editor rewrites nothing.
MissionDocument linkedGroups();
// A mission of random bytes in the shape makeMissionBytes gives (an empty
// document if it did not parse, which the caller's checks then show).
MissionDocument randomMission(int flightGroups, std::uint32_t seed = 11);
std::vector<std::uint8_t> readBytes(const std::string& path);

// Packages of five groups: "Mom N"; "Red N" arrives from Mom N when Beta N
// arrives; "Beta N" arrives from Mom N and attacks Frig N; "Frig N"; "Gold N"
// arrives when Red N arrives. FG 3 is "Beta 1".
MissionDocument packages(int count);
// Every reference a mission file holds, by the names of both groups:
// "Red 1: 138 -> Beta 1" (holder, slot offset, the group named), read from
// the bytes with the record layout alone.
std::multiset<std::string> referencesByName(const std::vector<std::uint8_t>& file);

}  // namespace vessik::testkit
