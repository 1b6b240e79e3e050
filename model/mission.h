// The mission document: every block of a mission file kept as its byte image,
// with the few fields the editor knows read and written in place. Every change
// goes through the functions below, which check their bounds; bytes no
// function names are carried from the file read to the file written.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bigbuffer.h"
#include "records.h"
#include "change.h"
#include "fileio.h"
#include "layout.h"
#include "result.h"

namespace vessik {

// One entry of a briefing string table.
struct StringSlot {
    std::int16_t length = 0;                 // as read from the file, written back unchanged
    std::array<std::uint8_t, block::kStringSlot> slot{};  // byte 0 = low byte of length
    std::vector<std::uint8_t> overflow;      // characters past the 255th when length > 255

    // The characters the file holds for this entry (none when length <= 0).
    std::string text() const;
    void clear();  // length 0, byte 0 = 0; the rest is unreachable and left alone
};

// What a save may replace after the user agreed to it; by default a save
// refuses a read-only file and a file another program changed on disk.
struct SaveOptions {
    bool replaceReadOnly = false;
    bool replaceChangedFile = false;
    // Keep the file being replaced as PATH.bak (see WriteOptions::backupPath).
    bool keepBackup = false;
};

// The note for the user about bytes after the end of a mission, which are not
// kept when it is saved; "" when there are none.
std::string trailingBytesNote(std::size_t count);

class BlockReader;  // the parser's cursor over file bytes

class MissionDocument {
public:
    MissionDocument();  // the empty document of process start: all blocks zero, no flight group

    // --- whole-document operations ---------------------------------------
    // Replaces the document with the default new mission. Blocks the editor
    // never looks into keep what they held; the file name is kept.
    void newMission();
    // Reads a mission file; on any failure the document is left exactly as it was.
    Result read(const std::string& path);
    // The same from a file image held elsewhere (a recovery copy); the
    // document then belongs to no file until adoptFileName says which.
    Result load(std::span<const std::uint8_t> bytes);
    // Writes the mission safely (temporary file, then rename). On success the
    // file name becomes path and the document counts as saved; the result may
    // carry warnings for the user (see writeFileAtomically). Saving onto the
    // file this document was read from or last saved to is refused when
    // another program changed it since, unless options say otherwise; so is
    // saving over a read-only file.
    Result write(const std::string& path, const SaveOptions& options = {});

    // The file as this document last read or wrote it, and whether the file
    // on disk is no longer that (another program wrote, replaced or removed it).
    const FileStamp& savedStamp() const { return stamp_; }
    bool changedOnDisk() const;

    // Bytes of the file read after the end of the mission. They are not part
    // of it and are not written back; 0 after a save or for a new mission.
    std::size_t droppedTrailingBytes() const { return droppedTrailingBytes_; }

    bool loaded() const { return loaded_; }
    const std::string& fileName() const { return fileName_; }
    // The mission belongs to no file any more (a new mission): saving asks for a name.
    void forgetFileName() { fileName_.clear(); }
    // The document now stands for path as it is on disk now ("" for none):
    // work recovered from a copy belongs to the file the copy was made for.
    void adoptFileName(const std::string& path);

    // Changes since the document was created, read or saved. Only writes that
    // change a byte count.
    bool isModified() const { return revision_ != savedRevision_; }
    std::uint64_t revision() const { return revision_; }

    // --- header ----------------------------------------------------------
    int flightGroupCount() const { return static_cast<int>(fgDisplay_.size()); }
    int messageCount() const { return static_cast<int>(messages_.size() / block::kMessage); }
    std::int16_t headerWord(WordField f) const;
    std::uint8_t headerByte(ByteField f) const;
    std::string regionName(int region) const;  // region 0..3; "" outside
    // The four region names, region 1 first: every list of regions shows these.
    std::vector<std::string> regionNames() const;
    bool setRegionName(int region, std::string_view name);  // at most 36 bytes kept
    std::uint8_t playerStartLocation() const;
    void setPlayerStartLocation(std::uint8_t value);

    // --- flight groups (numbers 1..flightGroupCount()) ---------------------
    bool hasFlightGroup(int fg) const { return fg >= 1 && fg <= flightGroupCount(); }
    // Reads give 0 / "" for a flight group or field that does not exist.
    std::uint8_t byte(int fg, ByteField f) const;
    std::int16_t word(int fg, WordField f) const;
    std::string text(int fg, TextField f) const;
    // Writes return false, and change nothing, outside the table or record.
    bool setByte(int fg, ByteField f, std::uint8_t value);
    bool setWord(int fg, WordField f, std::int16_t value);
    bool setFgName(int fg, std::string_view name);    // at most 20 bytes kept
    bool setFgCargo(int fg, std::string_view cargo);  // at most 20 bytes kept
    std::span<const std::uint8_t> record(int fg) const;  // empty when fg does not exist

    // Each flight group's identity for the life of this document: given when
    // it is read or added, kept while it moves and through undo and redo, never
    // given twice. 0 for a group that does not exist.
    std::uint64_t groupId(int fg) const { return hasFlightGroup(fg) ? ids_[static_cast<std::size_t>(fg - 1)] : 0; }
    // Every identity given so far is below this.
    std::uint64_t nextGroupId() const { return nextId_; }
    // The position of the group with identity id (0 when none has it); one
    // walk over the mission.
    int findGroup(std::uint64_t id) const;
    // Tells this document apart from every other one, in this process and in
    // others (a new one for New, Open and a recovered copy): a clipboard that
    // carries it belongs to this document.
    const std::string& token() const { return token_; }

    // Craft name, a blank and the name.
    const std::string& displayName(int fg) const;
    const std::vector<std::string>& displayNames() const { return fgDisplay_; }  // index 0 = flight group 1
    // "(count) craft name" then the name, as the flight group list shows it.
    std::string listText(int fg) const;

    // The header counts flight groups in a signed 16-bit word.
    static constexpr int kMaxFlightGroups = 32767;
    // Appends a flight group with the defaults of an added group; returns its
    // number, or 0 (changing nothing) when the mission already holds kMaxFlightGroups.
    int addFlightGroup();
    // The record of an added flight group.
    static std::vector<std::uint8_t> newFlightGroupRecord();
    // Deleting a group with the references that follow it, and rewriting
    // references, are operations on the groups: groupops.h, references.h.

    // --- the history's access --------------------------------------------
    // Recording is started and always stopped by a RecordingScope.
    // The bytes of a block (a flight group's record for Block::FlightGroup).
    std::span<const std::uint8_t> blockBytes(Block block, int fg) const;
    // Replaces bytes of a block; false, changing nothing, outside it. The
    // header's counts cannot be written this way: they follow the tables.
    bool writeBytes(Block block, int fg, std::size_t offset, std::span<const std::uint8_t> bytes);
    // Puts a whole record in at position 1..count + 1, or takes one out,
    // without renumbering references (deleteFlightGroup in groupops.h does that). The group
    // put in gets identity id (an undo gives a group back its own), or a new one for 0.
    bool insertFlightGroup(int position, std::span<const std::uint8_t> record, std::uint64_t id = 0);
    bool removeFlightGroup(int position);

    // --- strings and raw blocks -----------------------------------------
    const std::array<StringSlot, block::kStringTableEntries>& briefingTags() const { return tags_; }
    const std::array<StringSlot, block::kStringTableEntries>& briefingStrings() const { return strings_; }
    // An entry (1..128) of a briefing table (Block::BriefingTag or
    // Block::BriefingString) as it is edited: the image brief:: describes,
    // then the characters past the 255th. Empty outside the tables.
    std::vector<std::uint8_t> briefingImage(Block table, int entry) const;
    // Writes text (at most 255 characters; more are cut off) into an entry:
    // its length and its byte 0 become the text's length. An entry read with
    // another length (negative, or past 255) keeps it until written.
    bool setBriefingText(Block table, int entry, std::string_view text);

    // The byte image of the whole file as it would be written.
    std::vector<std::uint8_t> serialize() const;
    // The same bytes into out, whose memory is reused: a copy kept for
    // writing elsewhere costs a copy, not fresh pages each time.
    void serializeInto(std::vector<std::uint8_t>& out) const;
    std::size_t serializedSize() const;
    // The blocks in file order, for writing without a copy; scratch holds the
    // string tables, laid out as in the file.
    std::vector<std::span<const std::uint8_t>> filePieces(std::vector<std::uint8_t>& scratch) const;
    // The file's bytes as they are now, for a writer on another thread while
    // the document goes on being edited here: the flight group records are
    // shared, not copied (one written meanwhile gets a copy of its own
    // first); the few other blocks are copied.
    struct Snapshot {
        std::vector<std::uint8_t> before, after;
        RecordTable::Snapshot records;
        std::vector<std::span<const std::uint8_t>> pieces() const;
    };
    Snapshot snapshot() const;
    // Parses a file image into a document; on failure returns the problem
    // (without a file name) and leaves out unchanged.
    static Result parse(std::span<const std::uint8_t> bytes, MissionDocument& out);

private:
    friend class RecordingScope;
    // While a recorder is set, every byte change, insert and removal is
    // appended to it (see change.h). Null stops recording.
    void setRecorder(ChangeRecord* recorder) { recorder_ = recorder; }
    // The parts of parsing: the two header blocks (giving the table sizes),
    // the blocks after the flight groups, and the display names at the end.
    static Result parseHeaders(BlockReader& r, MissionDocument& d, int& fgCount, int& msgCount);
    static Result parseAfterFlightGroups(BlockReader& r, int msgCount, MissionDocument& d);
    void finishParse();
    std::uint8_t* fgPtr(int fg);
    const std::uint8_t* fgPtr(int fg) const;
    bool setFgText(int fg, TextField f, std::string_view text);
    StringSlot* briefingSlot(Block table, int entry);
    const StringSlot* briefingSlot(Block table, int entry) const;
    // Puts an image (as briefingImage gives) into an entry; false, changing
    // nothing, when it is no image of an entry.
    bool setBriefingImage(Block table, int entry, std::span<const std::uint8_t> image);
    void rebuildDisplayName(int fg);
    void setHeaderWord(WordField f, std::int16_t v);
    bool replaceBytes(Block block, int fg, std::uint8_t* base, std::size_t offset, const std::uint8_t* bytes,
                      std::size_t n);
    void touch() { ++revision_; }

    std::array<std::uint8_t, block::kHeader> header_{};
    std::array<std::uint8_t, block::kHeaderRest> headerRest_{};
    RecordTable fgs_{block::kFlightGroup};  // flight group n at fgs_.at(n - 1)
    ByteBuffer messages_;  // never looked into
    std::vector<std::uint8_t> opaqueA_, opaqueB_, opaqueC_, tail_;
    std::array<StringSlot, block::kStringTableEntries> tags_{};
    std::array<StringSlot, block::kStringTableEntries> strings_{};
    std::vector<std::string> fgDisplay_;  // one per flight group
    std::vector<std::uint64_t> ids_;      // one per flight group
    std::uint64_t nextId_ = 1;
    std::string token_;
    bool loaded_ = false;
    std::string fileName_;
    FileStamp stamp_;
    std::size_t droppedTrailingBytes_ = 0;
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
    ChangeRecord* recorder_ = nullptr;
};

// While one lives, every byte change, insert and removal made to doc is
// appended to record; recording stops when it goes, also when an edit throws.
class RecordingScope {
public:
    RecordingScope(MissionDocument& doc, ChangeRecord& record) : doc_(doc) { doc_.setRecorder(&record); }
    ~RecordingScope() { doc_.setRecorder(nullptr); }
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;

private:
    MissionDocument& doc_;
};

}  // namespace vessik
