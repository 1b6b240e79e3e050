// The commands of vessik-cli. Each returns a failure with a message for the
// user, or a success that may carry warnings; output meant for standard
// output is appended to out. force lets a save replace a read-only file.
#pragma once

#include <string>

#include "result.h"

namespace vessik::cli {

Result newMission(const std::string& outPath, bool force);
Result copyMission(const std::string& inPath, const std::string& outPath, bool force);
Result infoMission(const std::string& path, std::string& out);
Result dumpMission(const std::string& path, std::string& out);

}  // namespace vessik::cli
