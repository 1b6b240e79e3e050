// The text form of a mission: JSON that names every field the editor knows
// and keeps every other byte, so that importing an export gives back the
// identical file. Meant for version control (line-by-line diffs) and for
// scripts that change fields without knowing offsets.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "groupops.h"
#include "jsonwriter.h"
#include "mission.h"
#include "result.h"

namespace vessik::textform {

inline constexpr std::string_view kFormatName = "vessik-mission";
inline constexpr int kVersion = 1;
// Flight groups copied from a mission (the clipboard, `export --groups`).
inline constexpr std::string_view kFragmentFormatName = "vessik-flight-groups";

// The document as text: LF line endings, a final newline, and the same
// output for the same document.
std::string exportText(const MissionDocument& doc);
// The same text handed to sink in parts of about a megabyte, never held
// whole; false when sink returned false (a failed write), which stops it.
bool exportText(const MissionDocument& doc, const std::function<bool(std::string_view)>& sink);

// The values the text form names in a record (keys in the record's order),
// without the bytes it keeps besides them: the dump's view of a record.
// number is the record's index in its table (flight groups).
void writeNamedFields(JsonWriter& w, Block block, std::span<const std::uint8_t> rec, std::size_t number = 0);

// Rebuilds the file image from text. On failure image is left as it was and
// the message names the JSON path and the problem. The image is one the
// reader accepts.
Result importText(std::string_view text, std::vector<std::uint8_t>& image);
// Text read in parts (a file, standard input): fills buf with up to n bytes,
// 0 at the end. A text of hundreds of megabytes is never held whole.
using TextSource = std::function<std::size_t(char* buf, std::size_t n)>;
Result importText(const TextSource& source, std::vector<std::uint8_t>& image);

// Flight groups as text: the objects export writes for them, each with its
// "Number" in the mission it came from, which ties references among them.
std::string exportFragment(const GroupFragment& fragment);
// Reads a fragment; on failure out is unchanged and the message names the
// JSON path and the problem.
Result importFragment(std::string_view text, GroupFragment& out);
Result importFragment(const TextSource& source, GroupFragment& out);

// A JSON Schema (draft 2020-12) of the text form.
std::string schemaText();

// Faults in the field tables themselves: a byte named by two fields, or a
// field outside its record. Empty when the tables are sound.
std::vector<std::string> fieldTableProblems();

}  // namespace vessik::textform
