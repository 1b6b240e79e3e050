// The commands of vessik-cli. Each returns a failure with a message for the
// user, or a success that may carry warnings; output meant for standard
// output is appended to out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace vessik::cli {

// How new, copy and import treat an OUT that exists. Without force, they
// refuse to replace a read-only file, and new refuses any existing file. A
// replaced file is kept as OUT.bak unless backup is off.
struct SaveFlags {
    bool force = false;
    bool backup = true;
};

Result newMission(const std::string& outPath, const SaveFlags& flags);
Result copyMission(const std::string& inPath, const std::string& outPath, const SaveFlags& flags);
Result infoMission(const std::string& path, std::string& out);
Result dumpMission(const std::string& path, std::string& out);
// The text form: export hands it to sink in parts (sink returns false on a
// failed write, which stops it) or writes it to outPath; import reads it from
// inPath ("-" for standard input) and writes the mission to outPath. Neither
// holds the whole text.
Result exportMission(const std::string& path, const std::function<bool(std::string_view)>& sink);
Result exportMissionTo(const std::string& path, const std::string& outPath);
Result exportSchema(std::string& out);
Result importMission(const std::string& inPath, const std::string& outPath, const SaveFlags& flags);
// Several flight groups: export --groups appends the fragment Copy puts on
// the clipboard; paste inserts a fragment after group `after` (-1: at the
// end) and appends the references that point outside it, one a line; move
// moves the groups so the first lands at position to.
Result exportGroups(const std::string& path, const std::string& list, std::string& out);
// paste's choices: keep the stored number of an outside reference its
// fingerprint does not find (default: cleared, listed), and "Beta 1" pasted
// named "Beta 2" (default: names kept).
struct PasteFlags {
    bool keepNumbers = false;
    bool rename = false;
};
Result pasteMission(const std::string& fragmentPath, const std::string& inPath, const std::string& outPath, int after,
                    const PasteFlags& paste, const SaveFlags& flags, std::string& out);
// usage: set when --to does not fit the mission (a usage error; no file is written).
Result moveMission(const std::string& inPath, const std::string& outPath, const std::string& list, int to,
                   const SaveFlags& flags, std::string& out, bool& usage);
// When each flight group can arrive and leave, and the goals that can never
// be met: a line per group, or (json) the "vessik-flow" document.
Result flowMission(const std::string& path, bool json, std::string& out);
// Writes text to path the safe way missions are written.
Result writeTextFile(const std::string& path, const std::string& text);

// Checks each file; the report (lines or JSON) is appended to out, and a
// file that cannot be read adds its message to unreadable.
struct CheckOutcome {
    int errors = 0;
    int warnings = 0;
    std::vector<std::string> unreadable;
};
CheckOutcome checkMissions(const std::vector<std::string>& paths, bool json, std::string& out);

}  // namespace vessik::cli
