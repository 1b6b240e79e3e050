// The commands of vessik-cli. Each returns a failure with a message for the
// user; output meant for standard output is appended to out.
#pragma once

#include <string>

#include "result.h"

namespace vessik::cli {

Result newMission(const std::string& outPath);
Result copyMission(const std::string& inPath, const std::string& outPath);
Result infoMission(const std::string& path, std::string& out);
Result dumpMission(const std::string& path, std::string& out);
// The text form: export appends it to out; import reads it from inPath ("-"
// for standard input) and writes the mission to outPath.
Result exportMission(const std::string& path, std::string& out);
Result exportSchema(std::string& out);
Result importMission(const std::string& inPath, const std::string& outPath);
// Writes text to path the safe way missions are written.
Result writeTextFile(const std::string& path, const std::string& text);

}  // namespace vessik::cli
