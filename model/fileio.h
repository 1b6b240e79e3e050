// Whole-file reading and crash-safe replacement of a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace vessik {

// Reads the whole file; the message names the file and the reason.
Result readFileBytes(const std::string& path, std::vector<std::uint8_t>& out);

// Writes bytes to a temporary file beside the target, syncs it and renames it
// over the target, so the old file stays whole until the new one is complete.
// A target that is a symbolic link keeps the link; the file it points to is
// replaced. On failure the temporary file is removed and the target untouched.
Result writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vessik
