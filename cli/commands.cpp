/*
 * Runs the commands of the command line: each loads a mission into a MissionDocument, or reads
 * text through TextInput, then either appends its answer to the caller's string, streams it to a
 * sink, or writes a file. Failures come back as a Result, and the functions here print nothing
 * themselves. Commands that edit or copy a mission end in save(), which asks refusalWithoutForce()
 * before it writes; importing asks it first and writes the finished image directly. The reporting
 * commands build plain lines or a JsonWriter text, whose begin and end calls must pair up on every
 * path.
 */
#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>

#include "check.h"
#include "fileio.h"
#include "flow.h"
#include "groupops.h"

#include "jsonwriter.h"
#include "layout.h"
#include "mission.h"
#include "platform.h"
#include "text.h"
#include "textform.h"
#include "vocab.h"

namespace vessik::cli {

namespace {

// Texts in a dump: Latin-1 up to the first zero byte.
std::string jsonText(std::string_view bytes) { return latin1ToUtf8(upToZero(bytes)); }

// Every slot is written, an empty one as an empty string, so an entry's position in the array is
// its slot number counted from 0.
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
    // The size is tested before the index, and a label inside the list may itself be empty: both
    // cases fall through to the number, so the caller gets some text for any byte.
    const auto& labels = vocab::startLocationLabels();
    if (value < labels.size() && !labels[value].empty()) return labels[value];
    return std::to_string(value);
}

// Why OUT is not replaced without --force, or "" when it may be written.
// What cannot be written at all (a folder, a device) is left to the save,
// which refuses it with the reason whatever the flags.
std::string refusalWithoutForce(const std::string& outPath, const SaveFlags& flags, bool mustBeNew) {
    // Read-only is asked before mustBeNew, so an existing read-only file is refused even for
    // commands that may replace an ordinary one. A target that inspectTarget() refuses gives ""
    // here, which means "go on to the save", not "the save will work".
    const SaveTarget target = inspectTarget(outPath);
    if (flags.force || !target.refusal.empty() || !target.exists) return {};
    if (target.readOnly) return "Cannot save \"" + outPath + "\": it is read-only; give --force to replace it.";
    if (mustBeNew) return "Cannot save \"" + outPath + "\": it exists; give --force to replace it.";
    return {};
}

// The same two flags as save() hands to the document, for a caller that has only bytes to write.
// With backup set, "a.tie" is kept as "a.tie.bak".
WriteOptions writeOptions(const std::string& outPath, const SaveFlags& flags) {
    WriteOptions w;
    w.replaceReadOnly = flags.force;
    if (flags.backup) w.backupPath = outPath + ".bak";
    return w;
}

// The check comes before the document is touched, so a refusal leaves the target as it was.
// mustBeNew matters only without --force, since force skips the whole check.
Result save(MissionDocument& doc, const std::string& outPath, const SaveFlags& flags, bool mustBeNew) {
    if (std::string refusal = refusalWithoutForce(outPath, flags, mustBeNew); !refusal.empty())
        return Result::failure(refusal);
    SaveOptions options;
    options.replaceReadOnly = flags.force;
    options.keepBackup = flags.backup;
    return doc.write(outPath, options);
}

// A text file, or standard input for "-", read in parts: the text of the
// largest mission runs to hundreds of megabytes and is never held whole.
class TextInput {
public:
    TextInput() = default;
    // No copies: two objects would close the same FILE twice, and the function from source()
    // points at this one.
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;
    ~TextInput() {
        // Standard input belongs to the process and stays open; f_ is still null when open()
        // failed or was never called.
        if (f_ && f_ != stdin) std::fclose(f_);
    }
    Result open(const std::string& path) {
        // Set before anything can fail, because every message below is built from it.
        shown_ = path == "-" ? "standard input" : "\"" + path + "\"";
        f_ = path == "-" ? stdin : platform::openStdio(path, "rb");
        if (!f_ && errno == EISDIR) return Result::failure("Cannot read " + shown_ + ": it is not a file.");
        if (!f_) return Result::failure("Cannot open " + shown_ + ": " + std::strerror(errno) + ".");
        platform::Info st;
        // On some systems a folder opens for reading without an error, so the opened handle is
        // asked what it is. Anything but a regular file is refused when named by path; standard
        // input is exempt, so a pipe can be read through "-".
        if (f_ != stdin && (!platform::stat(f_, st) || st.kind != platform::Kind::File))
            return Result::failure("Cannot read " + shown_ + ": it is not a file.");
        return Result::success();
    }
    // The parts; a failed read ends the text early and is told by failure().
    textform::TextSource source() {
        // The function holds a pointer to this object, so the TextInput must outlive every reader
        // that uses it. It returns 0 both at the end of the text and on a failed read; only
        // failed() tells them apart, so callers must ask it once the reader is done. Bytes that
        // arrive are always handed on.
        return [this](char* buf, std::size_t n) -> std::size_t {
            const std::size_t got = std::fread(buf, 1, n, f_);
            if (got == 0 && std::ferror(f_)) error_ = errno;
            return got;
        };
    }
    // Said before what the reader made of a text cut short.
    Result failure() const {
        return Result::failure("Cannot read " + shown_ + ": " + std::strerror(error_) + ".");
    }
    bool failed() const { return error_ != 0; }
    const std::string& shown() const { return shown_; }

private:
    // Owned, and closed by the destructor, unless it is stdin.
    std::FILE* f_ = nullptr;
    // The input's name as messages show it, with its quotes already around a path.
    std::string shown_;
    // The errno of a failed read; 0 as long as none has failed.
    int error_ = 0;
};

}  // namespace

// The mission is read completely before the sink gets its first part, so one that cannot be read
// produces no output. The failure after a stopped export has an empty message, which a caller
// should not print as if it were a reason.
Result exportMission(const std::string& path, const std::function<bool(std::string_view)>& sink) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    if (!textform::exportText(doc, sink)) return Result::failure("");  // the sink has said why
    return Result::success();
}

// Each part of the text goes straight to the file writer, so the whole text is not gathered here
// first. The Result is that of writeFileAtomically(); what exportText() returns is not looked at.
// No SaveFlags are taken, so an existing outPath is not refused here.
Result exportMissionTo(const std::string& path, const std::string& outPath) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    return writeFileAtomically(outPath, [&](const PartWriter& write) {
        textform::exportText(doc, [&](std::string_view part) {
            return write(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
        });
    });
}

Result exportSchema(std::string& out) {
    out += textform::schemaText();
    return Result::success();
}

Result importMission(const std::string& inPath, const std::string& outPath, const SaveFlags& flags) {
    // Refused before the text is read: a large text takes a while.
    if (std::string refusal = refusalWithoutForce(outPath, flags, false); !refusal.empty())
        return Result::failure(refusal);
    TextInput input;
    if (Result r = input.open(inPath); !r) return r;
    std::vector<std::uint8_t> image;
    const Result r = textform::importText(input.source(), image);
    // Asked before r: a text cut short by a failed read usually looks malformed to the reader, and
    // the user would be told of a syntax error instead of the read that caused it.
    if (input.failed()) return input.failure();
    if (!r) return Result::failure("Cannot import " + input.shown() + ": " + r.message());
    return writeFileAtomically(outPath, image, writeOptions(outPath, flags));
}

namespace {

// Names are UTF-8 on every system (a plain string would be the code page's on Windows).
std::filesystem::path pathOf(const std::string& name) { return std::u8string(name.begin(), name.end()); }
std::string nameOf(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The path in absolute form with links resolved, so that "a.tie" and "./a.tie" give one name. The
// error_code overload does not throw for a path that cannot be resolved; the name as typed is used
// then.
std::string sourceName(const std::string& path) {
    std::error_code e;
    const auto c = std::filesystem::weakly_canonical(pathOf(path), e);
    return e ? path : nameOf(c);
}

}  // namespace

Result exportGroups(const std::string& path, const std::string& list, std::string& out) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    std::vector<int> groups;
    // The list is checked against the number of groups, which is why the mission must be read
    // first. The caller's string is appended to only once everything has worked.
    if (Result r = parseGroupList(list, doc.flightGroupCount(), groups); !r)
        return Result::failure("--groups: " + r.message());
    out += textform::exportFragment(takeGroups(doc, groups, sourceName(path)));
    return Result::success();
}

Result pasteMission(const std::string& fragmentPath, const std::string& inPath, const std::string& outPath, int after,
                    const PasteFlags& paste, const SaveFlags& flags, std::string& out) {
    TextInput input;
    if (Result r = input.open(fragmentPath); !r) return r;
    GroupFragment fragment;
    // The read failure is tested first here too, so it wins over whatever the reader said about
    // the shortened text.
    if (Result r = textform::importFragment(input.source(), fragment); input.failed() || !r)
        return input.failed() ? input.failure() : Result::failure("Cannot paste " + input.shown() + ": " + r.message());
    MissionDocument doc;
    if (Result r = doc.read(inPath); !r) return r;
    // A negative value stands for "after the last group". In a mission of 5 groups, -1 becomes 5,
    // 0 to 5 pass as they are (0 puts the groups in front), and 6 is refused.
    if (after < 0) after = doc.flightGroupCount();
    if (after > doc.flightGroupCount())
        return Result::failure("--after " + std::to_string(after) + ": the mission has " +
                               std::to_string(doc.flightGroupCount()) + " flight groups");
    // A separate process: an outside reference is found by its fingerprint,
    // never by the number it had, unless the user keeps the numbers.
    fragment.token.clear();
    PasteOptions options;
    options.keepUnfound = paste.keepNumbers;
    options.rename = paste.rename;
    GroupEdit edit;
    if (Result r = pasteGroups(doc, fragment, after, options, edit); !r) return r;
    // Both kinds of notes are added before the save, so they are in the caller's string even if
    // the save then fails. The document passed to describeCleared() is the one already pasted
    // into.
    for (const std::string& line : describeOutside(edit.outside)) out += line + "\n";
    for (const std::string& line : describeCleared(doc, edit.cleared)) out += line + "\n";
    return save(doc, outPath, flags, false);
}

Result moveMission(const std::string& inPath, const std::string& outPath, const std::string& list, int to,
                   const SaveFlags& flags, std::string& out, bool& usage) {
    // Set first so that every early return leaves it false. Only a bad target position turns it
    // true; a bad group list is reported without it.
    usage = false;
    MissionDocument doc;
    if (Result r = doc.read(inPath); !r) return r;
    std::vector<int> groups;
    if (Result r = parseGroupList(list, doc.flightGroupCount(), groups); !r)
        return Result::failure("--groups: " + r.message());
    // The highest number the first moved group can take with the rest still fitting behind it.
    // Moving 3 of 10 groups gives 10 - 3 + 1 = 8: they end up at 8, 9 and 10, and --to 9 is
    // refused.
    const int last = doc.flightGroupCount() - static_cast<int>(groups.size()) + 1;
    if (to < 1 || to > last) {
        usage = true;
        return Result::failure("--to " + std::to_string(to) + ": the " + std::to_string(groups.size()) +
                               " flight group" + (groups.size() == 1 ? "" : "s") + " fit at 1 to " + std::to_string(last) +
                               " of the " + std::to_string(doc.flightGroupCount()));
    }
    GroupEdit edit;
    if (Result r = moveGroups(doc, groups, to, edit); !r) return r;
    for (const std::string& line : describeCleared(doc, edit.cleared)) out += line + "\n";
    return save(doc, outPath, flags, false);
}

Result writeTextFile(const std::string& path, const std::string& text) {
    // The bytes go out exactly as held, by length, so a zero byte inside the text does not end it.
    return writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result newMission(const std::string& outPath, const SaveFlags& flags) {
    MissionDocument doc;
    doc.newMission();
    // The one command here that passes mustBeNew: an existing file is not replaced by an empty
    // mission without --force.
    return save(doc, outPath, flags, true);
}

Result copyMission(const std::string& inPath, const std::string& outPath, const SaveFlags& flags) {
    MissionDocument doc;
    if (Result r = doc.read(inPath); !r) return r;
    // Taken before the save, which gets the document as a changeable reference. The note is
    // attached only to a successful Result, so a failure keeps its own message alone.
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
    // Regions count from 0 in the document and from 1 in what the user sees; flight groups count
    // from 1 in both.
    for (int r = 0; r < static_cast<int>(hdr::kRegionCount); ++r) {
        const std::string name = printable(doc.regionName(r));
        // An unnamed region still gets its line, ending at the colon with no space after it.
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
    // The records' values under the text form's names: a dump and an export
    // name the same fields (an export also keeps every other byte).
    JsonWriter json;
    json.beginObject();
    // Both header blocks write their fields into the same outer object, so they appear side by
    // side with "FlightGroups" and not nested.
    textform::writeNamedFields(json, Block::Header, doc.blockBytes(Block::Header, 0));
    textform::writeNamedFields(json, Block::HeaderRest, doc.blockBytes(Block::HeaderRest, 0));
    json.key("FlightGroups");
    json.beginArray();
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) {
        json.beginObject();
        // record() counts groups from 1, the index passed last counts from 0.
        textform::writeNamedFields(json, Block::FlightGroup, doc.record(fg), static_cast<std::size_t>(fg - 1));
        json.endObject();
    }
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
    // A problem of the mission itself has no group number above 0, so no group may be asked for
    // its name; the field is still written, empty, to keep every object the same shape.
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
    // A file name can hold line breaks on some systems. They become spaces in a copy, so that the
    // name cannot split one problem over two lines.
    std::string name = file;
    for (char& c : name)
        if (c == '\n' || c == '\r') c = ' ';
    out += name + ": " + (p.fg > 0 ? "FG " + std::to_string(p.fg) : std::string("mission")) + ": " + p.path + ": " +
           severityName(p.severity) + ": " + p.message + "\n";
}

}  // namespace

// Goes through all paths whatever happens to one of them: an unreadable file is noted in the
// outcome and the next is checked. Such files are counted apart from errors and warnings. In plain
// form they add no line to out, so the caller has to show outcome.unreadable itself.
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
                // JSON must be UTF-8 and the message may contain the file's name, so it is
                // converted here, while the outcome keeps it as it was. The file's object is
                // closed before moving on; without that the next file would be nested inside it.
                writer.field("error", fileNameUtf8(read.message()));
                writer.endObject();
            }
            continue;
        }
        const std::vector<Problem> problems = checkMission(doc);
        const ProblemCounts counts = countProblems(problems);
        // Sums over all files, written after the list: files with 2 and 1 errors give a total of 3
        // beside their own counts.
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

namespace {

// A time that never comes is written as Never true, EarliestSeconds null and Exact false, whatever
// t.seconds and t.exact hold, so a reader cannot take a leftover number for a time.
void writeFlowTime(JsonWriter& w, const char* name, FlowTime t, const std::vector<int>& waits) {
    w.key(name);
    w.beginObject();
    w.flag("Never", t.never());
    w.key("EarliestSeconds");
    if (t.never()) w.null();
    else w.number(t.seconds);
    w.flag("Exact", !t.never() && t.exact);
    w.key("WaitsFor");
    w.beginArray();
    for (int fg : waits) w.number(fg);
    w.endArray();
    w.endObject();
}

std::string groupTitle(const MissionDocument& doc, int fg) {
    std::string t = "FG " + std::to_string(fg);
    const std::string name = printable(upToZero(doc.text(fg, fgrec::Name)));
    return name.empty() ? t : t + " " + name;
}

// "at 1:45 (exact)", "at 0:30 at the earliest".
std::string when(FlowTime t) {
    // Meant only for a time that does come: callers test never() first, since the seconds are
    // printed without a look at it.
    return "at " + flowClock(t.seconds) + (t.exact ? " (exact)" : " at the earliest");
}

}  // namespace

Result flowMission(const std::string& path, bool json, std::string& out) {
    MissionDocument doc;
    if (Result r = doc.read(path); !r) return r;
    MissionFlow flow;
    flow.reset(doc);
    const int n = doc.flightGroupCount();
    if (json) {
        JsonWriter w;
        // A rough size to avoid regrowing the text: 1,000 groups reserve 200,100 bytes. A longer
        // text is still written whole.
        w.reserve(static_cast<std::size_t>(n) * 200 + 100);
        w.beginObject(true);
        w.field("format", "vessik-flow");
        w.field("version", 1);
        w.key("FlightGroups");
        w.beginArray();
        for (int fg = 1; fg <= n; ++fg) {
            w.beginObject();
            w.field("Number", fg);
            w.field("Name", jsonText(doc.text(fg, fgrec::Name)));
            writeFlowTime(w, "Arrival", flow.arrival(fg), flow.waitsFor(fg));
            writeFlowTime(w, "Departure", flow.departure(fg), flow.departureWaitsFor(fg));
            w.endObject();
        }
        w.endArray();
        w.key("GoalsNeverMet");
        w.beginArray();
        // One flat list over all groups, an entry for each goal, so a group with two such goals
        // appears twice and one with none does not appear.
        for (int fg = 1; fg <= n; ++fg)
            for (const GoalNeverMet& g : flow.goalsNeverMet(fg)) {
                w.beginObject();
                w.field("Number", fg);
                w.field("Goal", g.goal);
                w.field("Kind", g.bonus ? "bonus must" : "must");
                w.endObject();
            }
        w.endArray();
        w.endObject();
        out += w.take();
        return Result::success();
    }
    for (int fg = 1; fg <= n; ++fg) {
        out += groupTitle(doc, fg) + ": ";
        const FlowTime a = flow.arrival(fg);
        if (a.never()) {
            out += "never: " + printable(flow.neverReason(doc, fg)) + "\n";
            // A group that never arrives gets its reason and nothing about leaving.
            continue;
        }
        out += "arrives " + when(a);
        const std::vector<int> chain = flow.arrivalChain(doc, fg);
        // Names the last entry but one of the chain: for 2, 5, 9 that is FG 5. The size test also
        // guards the subtraction, which is unsigned and would wrap for a chain of fewer than two.
        if (chain.size() >= 2) out += " after FG " + std::to_string(chain[chain.size() - 2]) + " arrives";
        const FlowTime d = flow.departure(fg);
        out += d.never() ? "; never leaves" : "; leaves " + when(d);
        out += "\n";
    }
    // A second pass, so the goal lines follow the complete list of groups; it includes groups that
    // never arrive, which the loop above left early.
    for (int fg = 1; fg <= n; ++fg)
        for (const GoalNeverMet& g : flow.goalsNeverMet(fg))
            out += groupTitle(doc, fg) + ": goal " + std::to_string(g.goal) + " (" + (g.bonus ? "bonus must" : "must") +
                   ") can never be met\n";
    return Result::success();
}

}  // namespace vessik::cli
