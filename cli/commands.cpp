#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <sys/stat.h>
#include <utility>

#include "check.h"
#include "fileio.h"

#include "jsonwriter.h"
#include "layout.h"
#include "mission.h"
#include "text.h"
#include "textform.h"
#include "vocab.h"

namespace vessik::cli {

namespace {

// Texts in a dump: Latin-1 up to the first zero byte.
std::string jsonText(std::string_view bytes) { return latin1ToUtf8(upToZero(bytes)); }

struct NamedByte {
    const char* name;
    ByteField field;
};

// The flight group's plain numbers, in the order the dump lists them.
constexpr NamedByte kFgBytes[] = {
    {"RoleAux1", fgrec::RoleAux1},
    {"RoleAux2", fgrec::RoleAux2},
    {"RoleAux3", fgrec::RoleAux3},
    {"Role", fgrec::Role},
    {"CraftCountCopy", fgrec::CraftCountCopy},
    {"CraftType", fgrec::CraftType},
    {"CraftCount", fgrec::CraftCount},
    {"Status", fgrec::Status},
    {"Warhead", fgrec::Warhead},
    {"Beam", fgrec::Beam},
    {"Iff", fgrec::Iff},
    {"Team", fgrec::Team},
    {"AiRank", fgrec::AiRank},
    {"GlobalGroup", fgrec::GlobalGroup},
    {"PlayerNumber", fgrec::PlayerNumber},
    {"ArrivalAndOr", fgrec::ArrivalAndOr},
    {"ArrivalDelayMinutes", fgrec::ArrivalDelayMinutes},
    {"ArrivalDelaySeconds", fgrec::ArrivalDelaySeconds},
    {"DepartureAndOr", fgrec::DepartureAndOr},
    {"DepartureTimerMinutes", fgrec::DepartureTimerMinutes},
    {"DepartureTimerSeconds", fgrec::DepartureTimerSeconds},
    {"ArrivalMothership", fgrec::ArrivalMothership},
    {"ArrivalViaMothership", fgrec::ArrivalViaMothership},
    {"DepartureMothership", fgrec::DepartureMothership},
    {"DepartureViaMothership", fgrec::DepartureViaMothership},
};

constexpr std::pair<const char*, std::size_t> kTriggers[] = {
    {"ArrivalTrigger1", fgrec::ArrivalTrigger1},
    {"ArrivalTrigger2", fgrec::ArrivalTrigger2},
    {"DepartureTrigger1", fgrec::DepartureTrigger1},
    {"DepartureTrigger2", fgrec::DepartureTrigger2},
};

constexpr NamedByte kTriggerBytes[] = {
    {"Condition", trigger::Condition},
    {"TargetClass", trigger::TargetClass},
    {"TargetIndex", trigger::TargetIndex},
    {"Amount", trigger::Amount},
};

// Order fields before the points; the two "both" flags are words and come
// in between, so the list is split around them.
constexpr NamedByte kOrderBytesHead[] = {
    {"OrderType", order::OrderType},       {"Throttle", order::Throttle},
    {"Parameter1", order::Parameter1},     {"Parameter2", order::Parameter2},
    {"Target1Class", order::Target1Class}, {"Target1Index", order::Target1Index},
    {"Target2Class", order::Target2Class}, {"Target2Index", order::Target2Index},
    {"Target3Class", order::Target3Class}, {"Target3Index", order::Target3Index},
    {"Target4Class", order::Target4Class}, {"Target4Index", order::Target4Index},
};
constexpr NamedByte kOrderBytesTail[] = {
    {"OrderU1", order::OrderU1},
    {"OrderU2", order::OrderU2},
    {"OrderU3", order::OrderU3},
    {"OrderU4", order::OrderU4},
};

constexpr NamedByte kGoalBytes[] = {
    {"GoalKind", goal::GoalKind},
    {"GoalCondition", goal::GoalCondition},
    {"GoalAmount", goal::GoalAmount},
    {"GoalPoints", goal::GoalPoints},
    {"GoalTeam1Flag", goal::GoalTeam1Flag},
};

// X, Y, Z and Enabled of an order point or start point at base.
void writePoint(JsonWriter& json, const MissionDocument& doc, int fg, std::size_t base) {
    json.field("X", doc.word(fg, point::X + base));
    json.field("Y", doc.word(fg, point::Y + base));
    json.field("Z", doc.word(fg, point::Z + base));
    json.field("Enabled", doc.word(fg, point::Enabled + base));
}

void writeOrder(JsonWriter& json, const MissionDocument& doc, int fg, std::size_t slot) {
    const std::size_t base = fgrec::orderBase(slot);
    json.beginObject();
    json.field("Slot", static_cast<std::int64_t>(slot));
    for (const auto& [name, field] : kOrderBytesHead) json.field(name, doc.byte(fg, field + base));
    json.field("Targets12Both", doc.word(fg, order::Targets12Both + base));
    json.field("Targets34Both", doc.word(fg, order::Targets34Both + base));
    for (const auto& [name, field] : kOrderBytesTail) json.field(name, doc.byte(fg, field + base));
    json.key("OrderPoints");
    json.beginArray();
    for (std::size_t p = 1; p <= order::kPoints; ++p) {
        json.beginObject(true);
        writePoint(json, doc, fg, base + order::pointBase(p));
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeFlightGroup(JsonWriter& json, const MissionDocument& doc, int fg) {
    json.beginObject();
    json.field("Number", fg);
    json.field("Name", jsonText(doc.text(fg, fgrec::Name)));
    json.field("Cargo", jsonText(doc.text(fg, fgrec::Cargo)));
    json.field("CraftName", latin1ToUtf8(vocab::craftName(doc.byte(fg, fgrec::CraftType))));
    for (const auto& [name, field] : kFgBytes) json.field(name, doc.byte(fg, field));
    for (const auto& [name, base] : kTriggers) {
        json.key(name);
        json.beginObject(true);
        for (const auto& [fieldName, field] : kTriggerBytes) json.field(fieldName, doc.byte(fg, field + base));
        json.endObject();
    }
    json.key("Orders");
    json.beginArray();
    for (std::size_t s = 1; s <= fgrec::kOrderSlots; ++s) writeOrder(json, doc, fg, s);
    json.endArray();
    json.key("Goals");
    json.beginArray();
    for (std::size_t g = 0; g < fgrec::kGoals; ++g) {
        json.beginObject(true);
        for (const auto& [name, field] : kGoalBytes) json.field(name, doc.byte(fg, field + fgrec::goalBase(g)));
        json.endObject();
    }
    json.endArray();
    json.key("StartPoints");
    json.beginArray();
    for (std::size_t n = 1; n <= fgrec::kStartPoints; ++n) {
        json.beginObject(true);
        writePoint(json, doc, fg, fgrec::startPointBase(n));
        json.field("Region", doc.byte(fg, fgrec::startPointRegion(n)));
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeStringTable(JsonWriter& json, const char* name,
                      const std::array<StringSlot, block::kStringTableEntries>& table) {
    json.key(name);
    json.beginArray();
    for (const StringSlot& s : table) json.string(jsonText(s.text()));
    json.endArray();
}

// The label of the player's start location; values beyond the list show as
// their number.
std::string startLocationText(std::uint8_t value) {
    const auto& labels = vocab::startLocationLabels();
    if (value < labels.size() && !labels[value].empty()) return labels[value];
    return std::to_string(value);
}

// Why OUT is not replaced without --force, or "" when it may be written.
// What cannot be written at all (a folder, a device) is left to the save,
// which refuses it with the reason whatever the flags.
std::string refusalWithoutForce(const std::string& outPath, const SaveFlags& flags, bool mustBeNew) {
    const SaveTarget target = inspectTarget(outPath);
    if (flags.force || !target.refusal.empty() || !target.exists) return {};
    if (target.readOnly) return "Cannot save \"" + outPath + "\": it is read-only; give --force to replace it.";
    if (mustBeNew) return "Cannot save \"" + outPath + "\": it exists; give --force to replace it.";
    return {};
}

WriteOptions writeOptions(const std::string& outPath, const SaveFlags& flags) {
    WriteOptions w;
    w.replaceReadOnly = flags.force;
    if (flags.backup) w.backupPath = outPath + ".bak";
    return w;
}

Result save(MissionDocument& doc, const std::string& outPath, const SaveFlags& flags, bool mustBeNew) {
    if (std::string refusal = refusalWithoutForce(outPath, flags, mustBeNew); !refusal.empty())
        return Result::failure(refusal);
    SaveOptions options;
    options.replaceReadOnly = flags.force;
    options.keepBackup = flags.backup;
    return doc.write(outPath, options);
}

// Reads a whole text file, or standard input for "-". Unlike mission files
// there is no size cap: the text of the largest mission runs to hundreds of
// megabytes.
Result readText(const std::string& path, std::string& out) {
    const bool standardInput = path == "-";
    const std::string shown = standardInput ? "standard input" : "\"" + path + "\"";
    std::FILE* f = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) return Result::failure("Cannot open " + shown + ": " + std::strerror(errno) + ".");
    struct stat st {};
    if (!standardInput && (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode))) {
        std::fclose(f);
        return Result::failure("Cannot read " + shown + ": it is not a file.");
    }
    std::string text;
    if (!standardInput) text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool failed = std::ferror(f);
    const int err = errno;
    if (!standardInput) std::fclose(f);
    if (failed) return Result::failure("Cannot read " + shown + ": " + std::strerror(err) + ".");
    out = std::move(text);
    return Result::success();
}

}  // namespace

Result exportMission(const std::string& path, std::string& out) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    // Moved, not appended: the text of a large mission is hundreds of megabytes.
    std::string text = textform::exportText(doc);
    if (out.empty())
        out = std::move(text);
    else
        out += text;
    return Result::success();
}

Result exportSchema(std::string& out) {
    out += textform::schemaText();
    return Result::success();
}

Result importMission(const std::string& inPath, const std::string& outPath, const SaveFlags& flags) {
    // Refused before the text is read: a large text takes a while.
    if (std::string refusal = refusalWithoutForce(outPath, flags, false); !refusal.empty())
        return Result::failure(refusal);
    std::string text;
    if (Result r = readText(inPath, text); !r) return r;
    std::vector<std::uint8_t> image;
    if (Result r = textform::importText(text, image); !r)
        return Result::failure("Cannot import " + (inPath == "-" ? std::string("standard input") : "\"" + inPath + "\"") +
                               ": " + r.message());
    text = {};
    return writeFileAtomically(outPath, image, writeOptions(outPath, flags));
}

Result writeTextFile(const std::string& path, const std::string& text) {
    return writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result newMission(const std::string& outPath, const SaveFlags& flags) {
    MissionDocument doc;
    doc.newMission();
    return save(doc, outPath, flags, true);
}

Result copyMission(const std::string& inPath, const std::string& outPath, const SaveFlags& flags) {
    MissionDocument doc;
    if (Result r = doc.read(inPath); !r) return r;
    const std::string dropped = trailingBytesNote(doc.droppedTrailingBytes());
    Result r = save(doc, outPath, flags, false);
    if (r && !dropped.empty()) r.addWarning("\"" + inPath + "\": " + dropped);
    return r;
}

Result infoMission(const std::string& path, std::string& out) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    out += "Flight groups: " + std::to_string(doc.flightGroupCount()) + "\n";
    out += "Messages: " + std::to_string(doc.messageCount()) + "\n";
    for (int r = 0; r < static_cast<int>(hdr::kRegionCount); ++r) {
        const std::string name = printable(doc.regionName(r));
        out += "Region " + std::to_string(r + 1) + ":" + (name.empty() ? "" : " " + name) + "\n";
    }
    out += "Start location: " + startLocationText(doc.playerStartLocation()) + "\n";
    if (doc.droppedTrailingBytes() > 0) out += "Note: " + trailingBytesNote(doc.droppedTrailingBytes()) + "\n";
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg)
        out += "Flight group " + std::to_string(fg) + ": " + printable(doc.listText(fg)) + "\n";
    return Result::success();
}

Result dumpMission(const std::string& path, std::string& out) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    JsonWriter json;
    json.beginObject();
    json.field("PlatformId", doc.headerWord(hdr::PlatformId));
    json.field("FlightGroupCount", doc.headerWord(hdr::FlightGroupCount));
    json.field("MessageCount", doc.headerWord(hdr::MessageCount));
    json.key("RegionNames");
    json.beginArray();
    for (int r = 0; r < static_cast<int>(hdr::kRegionCount); ++r) json.string(jsonText(doc.regionName(r)));
    json.endArray();
    json.field("PlayerStartLocation", doc.playerStartLocation());
    json.key("FlightGroups");
    json.beginArray();
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) writeFlightGroup(json, doc, fg);
    json.endArray();
    writeStringTable(json, "BriefingTags", doc.briefingTags());
    writeStringTable(json, "BriefingStrings", doc.briefingStrings());
    json.endObject();
    out += json.text();
    return Result::success();
}

namespace {

void writeProblem(JsonWriter& json, const MissionDocument& doc, const Problem& p) {
    json.beginObject(true);
    json.field("severity", severityName(p.severity));
    json.field("check", checkKindName(p.kind));
    json.field("fg", p.fg);
    json.field("name", p.fg > 0 ? jsonText(doc.text(p.fg, fgrec::Name)) : std::string());
    json.field("place", placeName(p.place));
    json.field("region", p.region);
    json.field("order", p.order);
    json.field("item", p.item);
    json.field("field", p.field);
    json.field("recordOffset", static_cast<std::int64_t>(p.recordOffset));
    json.field("path", p.path);
    json.field("message", p.message);
    json.endObject();
}

// "FILE: FG 12: path: error: message"; the mission's own problems read "mission".
void writeLine(std::string& out, const std::string& file, const Problem& p) {
    std::string name = file;
    for (char& c : name)
        if (c == '\n' || c == '\r') c = ' ';
    out += name + ": " + (p.fg > 0 ? "FG " + std::to_string(p.fg) : std::string("mission")) + ": " + p.path + ": " +
           severityName(p.severity) + ": " + p.message + "\n";
}

}  // namespace

CheckOutcome checkMissions(const std::vector<std::string>& paths, bool json, std::string& out) {
    CheckOutcome outcome;
    JsonWriter writer;
    if (json) {
        writer.beginObject();
        writer.key("files");
        writer.beginArray();
    }
    for (const std::string& path : paths) {
        MissionDocument doc;
        const Result read = doc.read(path);
        if (json) {
            writer.beginObject();
            writer.field("file", fileNameUtf8(path));
        }
        if (!read) {
            outcome.unreadable.push_back(read.message());
            if (json) {
                writer.field("error", fileNameUtf8(read.message()));
                writer.endObject();
            }
            continue;
        }
        const std::vector<Problem> problems = checkMission(doc);
        const ProblemCounts counts = countProblems(problems);
        outcome.errors += counts.errors;
        outcome.warnings += counts.warnings;
        if (!json) {
            for (const Problem& p : problems) writeLine(out, path, p);
            continue;
        }
        writer.field("errors", counts.errors);
        writer.field("warnings", counts.warnings);
        writer.key("problems");
        writer.beginArray();
        for (const Problem& p : problems) writeProblem(writer, doc, p);
        writer.endArray();
        writer.endObject();
    }
    if (json) {
        writer.endArray();
        writer.field("errors", outcome.errors);
        writer.field("warnings", outcome.warnings);
        writer.field("unreadable", static_cast<std::int64_t>(outcome.unreadable.size()));
        writer.endObject();
        out += writer.text();
    }
    return outcome;
}

}  // namespace vessik::cli
