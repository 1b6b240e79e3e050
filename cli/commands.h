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

}  // namespace vessik::cli
