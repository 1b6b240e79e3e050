/*
 * Turns a mission document into JSON text and back into a byte image, does the same for a set of
 * copied flight groups, and writes a JSON Schema for the text. One set of Node tables drives the
 * three directions: writeNode, readNode and schemaOf walk the same trees, so a field is described
 * once. Non-zero bytes that no field names travel as [offset, hex] runs, and import starts from
 * zeroed records, so zeros need no entry. Import turns streamed list entries into bytes one by
 * one, puts the blocks together in file order and has MissionDocument::parse accept the result.
 * Refusals are thrown as ImportError carrying a JSON path, and guarded turns them into a Result at
 * the public import functions.
 */
#include "textform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "fields.h"
#include "jsonreader.h"
#include "jsonwriter.h"
#include "layout.h"
#include "vocab.h"

namespace vessik::textform {

namespace {

using Json = json::Value;

// Opaque blocks are written as lines of this many bytes at fixed offsets, and
// runs of unknown bytes are cut at the same boundaries, so a one-byte change
// touches one line.
constexpr std::size_t kLineBytes = 32;

constexpr std::size_t kMaxCount = MissionDocument::kMaxFlightGroups;  // both counts are signed words
// The largest length a signed word can hold. A longer text would store a negative length, which in
// a string table means an entry without text.
constexpr std::int64_t kMaxTableLength = 32767;

// Little-endian and signed: the bytes fe ff give -2.
std::int16_t loadWord(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// The reverse of loadWord: -2 is stored as fe ff. The casts keep just the low 16 bits, so callers
// check the range first.
void storeWord(std::uint8_t* p, std::int64_t v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    p[0] = static_cast<std::uint8_t>(u & 0xff);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}

// Two lowercase digits per byte, high half first, so 0x3a becomes "3a". The string starts at its
// full length and is filled in place.
std::string hexOf(const std::uint8_t* p, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 0xf];
    }
    return out;
}

// ------------------------------------------------------------ field tables

// The records' fields come from the one table of the mission's fields.
using fields::Node;
using fields::Record;
using fields::headerRecord;
using fields::headerRestRecord;
using fields::flightGroupRecord;
using fields::messageRecord;
using Kind = Node::Kind;

// ------------------------------------------------------------------ export

// Length of the text at p: up to the first zero byte or the field's end.
std::size_t textLength(const std::uint8_t* p, std::size_t width) {
    // memchr finds nothing when the text fills the field to its last byte. Such a text has no
    // terminating zero, and its length is the width.
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(p, 0, width));
    return zero ? static_cast<std::size_t>(zero - p) : width;
}

// The bytes after the text's terminating zero, without trailing zeros.
std::string restHex(const std::uint8_t* p, std::size_t width) {
    const std::size_t len = textLength(p, width);
    // Nothing can follow a text that fills the field or leaves room for its zero alone: with width
    // 8 and length 7, 7 + 1 >= 8.
    if (len + 1 >= width) return {};
    // Trims from the end but not past the terminator, so an all-zero rest gives an empty string.
    // In an 8-byte field holding 41 42 00 00 05 00 00 00 the length is 2 and end moves from 8 to
    // 5, which leaves bytes 3 and 4, "0005". The inner zero stays, because the digits' position
    // says where they belong.
    std::size_t end = width;
    while (end > len + 1 && p[end - 1] == 0) --end;
    return hexOf(p + len + 1, end - (len + 1));
}

// A run is a pair, not an object: the parser rescans an array at the end of
// each object in it, which long lists of objects make quadratic.
void writeRun(JsonWriter& w, std::size_t offset, const std::uint8_t* p, std::size_t n) {
    w.beginArray(true);
    w.number(static_cast<std::int64_t>(offset));
    w.string(hexOf(p, n));
    w.endArray();
}

// A record's unknown bytes: runs of non-zero bytes no field names.
void writeUnknown(JsonWriter& w, const std::uint8_t* rec, const Record& r) {
    w.key("Unknown");
    w.beginArray();
    // owner[i] is the node that holds byte i, or null. Zero bytes are passed over since the
    // importer's record starts zeroed.
    for (std::size_t i = 0; i < r.size;) {
        if (r.owner[i] || rec[i] == 0) {
            ++i;
            continue;
        }
        // The do-while takes one byte before it tests the boundary; otherwise a run starting at a
        // multiple of kLineBytes would end at once with no bytes. Unnamed non-zero bytes 30 to 34
        // become two runs: offset 30 with 2 bytes and offset 32 with 3.
        const std::size_t start = i;
        do ++i;
        while (i < r.size && !r.owner[i] && rec[i] != 0 && i % kLineBytes != 0);
        writeRun(w, start, rec + start, i - start);
    }
    w.endArray();
}

// An opaque block: every line of it that holds a non-zero byte.
void writeLines(JsonWriter& w, const char* key, const std::uint8_t* p, std::size_t size) {
    w.key(key);
    w.beginArray();
    // A 70-byte block has lines at 0, 32 and 64, the last of them 6 bytes long. Zeros inside a
    // written line are kept, so a line's length doesn't depend on its contents.
    for (std::size_t line = 0; line < size; line += kLineBytes) {
        const std::size_t n = std::min(kLineBytes, size - line);
        if (std::any_of(p + line, p + line + n, [](std::uint8_t b) { return b != 0; })) writeRun(w, line, p + line, n);
    }
    w.endArray();
}

// rest: also the bytes after each text's end (the text form keeps them; the
// dump shows only the named values).
void writeNode(JsonWriter& w, const Node& n, const std::uint8_t* rec, std::size_t number, bool rest = true) {
    switch (n.kind) {
    case Kind::Byte: w.field(n.name, rec[n.offset]); break;
    case Kind::Word: w.field(n.name, loadWord(rec + n.offset)); break;
    case Kind::Text: {
        w.field(n.name, latin1ToUtf8(rec + n.offset, textLength(rec + n.offset, n.width)));
        // An empty rest writes no key. On import a missing rest key means that the bytes after the
        // text are zero.
        const std::string after = rest ? restHex(rec + n.offset, n.width) : std::string();
        if (!after.empty()) w.field(n.restName, after);
        break;
    }
    case Kind::TextList: {
        w.key(n.name);
        w.beginArray();
        // The rest list is written when at least one text has such bytes, and then it has an entry
        // for each text, with "" where there is nothing. readNode pairs the two lists by position
        // and refuses a rest list of another length.
        bool anyRest = false;
        for (const TextField& t : n.texts) {
            w.string(latin1ToUtf8(rec + t.offset, textLength(rec + t.offset, t.width)));
            anyRest = anyRest || (rest && !restHex(rec + t.offset, t.width).empty());
        }
        w.endArray();
        if (anyRest) {
            w.key(n.restName);
            w.beginArray();
            for (const TextField& t : n.texts) w.string(restHex(rec + t.offset, t.width));
            w.endArray();
        }
        break;
    }
    case Kind::Object:
        // An object that is an array's element may have no name, and then no key is written before
        // it.
        if (!n.name.empty()) w.key(n.name);
        w.beginObject(n.compact);
        for (const Node& c : n.children) writeNode(w, c, rec, number, rest);
        w.endObject();
        break;
    case Kind::Array:
        w.key(n.name);
        w.beginArray();
        for (const Node& c : n.children) writeNode(w, c, rec, number, rest);
        w.endArray();
        break;
    // An Info node writes its own output from the record and the record's number. readNode ignores
    // these values, so they carry nothing back into the mission.
    case Kind::Info: n.info(w, rec, number); break;
    }
}

// Walks the root's children rather than the root itself, so that the Unknown list can go into the
// same JSON object after them. number is the record's position counted from 0, which matters to
// Info nodes alone.
void writeRecord(JsonWriter& w, const Record& r, const std::uint8_t* rec, std::size_t number = 0) {
    w.beginObject();
    for (const Node& c : r.root.children) writeNode(w, c, rec, number);
    writeUnknown(w, rec, r);
    w.endObject();
}

// A slot with a negative length has no text to show, so its length is written as an object, such
// as {"Length": -1}. A slot with length 0 or more is a plain string, and readTable takes the
// length from that string.
void writeTable(JsonWriter& w, const char* key, const std::array<StringSlot, block::kStringTableEntries>& table) {
    w.key(key);
    w.beginArray();
    for (const StringSlot& s : table) {
        if (s.length < 0) {
            w.beginObject(true);
            w.field("Length", s.length);
            w.endObject();
        } else {
            w.string(latin1ToUtf8(s.text()));
        }
    }
    w.endArray();
}

// ------------------------------------------------------------------ import

// Where a value lies in the text, as a JSON path; spelled out only for a message.
struct Path {
    // Points at the caller's Path, which usually lives on the stack, so a Path must not outlive
    // the one it was made from. That makes a step down the tree cost no allocation.
    const Path* parent = nullptr;
    // A view, not a copy: the key's characters must stay in place as long as the Path is used.
    std::string_view key;  // "$" at the root
    std::size_t index = 0;
    bool isIndex = false;
};

Path member(const Path& p, std::string_view key) { return {&p, key, 0, false}; }
Path element(const Path& p, std::size_t i) { return {&p, {}, i, true}; }

// Goes up to the root first and adds each step on the way back, so the text reads from "$" down.
// An element step adds its zero-based index, as in "[3]".
std::string pathText(const Path& p) {
    if (!p.parent) return std::string(p.key);
    std::string s = pathText(*p.parent);
    if (p.isIndex) return s + "[" + std::to_string(p.index) + "]";
    return s + json::memberPath(p.key);
}

// The reader's refusals and the text form's are one kind.
using ImportError = json::ReadError;

// Being noreturn lets functions such as integerIn end in a call to it without returning a value.
// The exception passes through the JSON reader when a hook raised it, and is caught in guarded.
[[noreturn]] void fail(const Path& p, const std::string& problem) { throw ImportError{pathText(p) + ": " + problem}; }

// Completes a message of the form "expected ..., found ...": "found an array", "found a string",
// "found null". A float is shown with its value, because "a number" would not tell the user why it
// was refused.
std::string found(const Json& j) {
    if (j.is_number_float()) return "found the number " + j.dump();
    const std::string type = j.type_name();
    const bool vowel = type == "object" || type == "array";
    return std::string("found ") + (j.is_null() ? "" : vowel ? "an " : "a ") + type;
}

// Returns the number if it lies in lo..hi, both ends included. hi must not be negative, because
// the unsigned branch casts it to an unsigned type.
std::int64_t integerIn(const Json& j, const Path& p, std::int64_t lo, std::int64_t hi) {
    const auto outside = [&](const std::string& v) {
        fail(p, v + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    };
    // Unsigned values are compared as unsigned, so one above the signed 64-bit maximum is refused
    // and doesn't wrap to a negative number. The lo > 0 test is needed because a negative lo cast
    // to unsigned is huge: with lo = -32768 even 5 would count as too small.
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi) || (lo > 0 && u < static_cast<std::uint64_t>(lo)))
            outside(std::to_string(u));
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < lo || v > hi) outside(std::to_string(v));
        return v;
    }
    // A number held as a float ends up here too, and is refused even if its value is whole.
    fail(p, "expected an integer, " + found(j));
}

// A JSON string (UTF-8, checked by the parser) as Latin-1 bytes.
std::string latin1Of(const Json& j, const Path& p) {
    if (!j.is_string()) fail(p, "expected a string, " + found(j));
    const auto& s = j.get_ref<const std::string&>();
    std::string out;
    // The Latin-1 form is never longer than the UTF-8 one, so this is enough room.
    out.reserve(s.size());
    std::size_t chars = 0;
    // i steps over bytes while chars counts characters, since the message below names the
    // character's place as a user would count it.
    for (std::size_t i = 0; i < s.size(); ++chars) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        std::uint32_t cp = b;
        std::size_t n = 1;
        // The lead byte gives the sequence's length n and the top bits of the code point. For c3
        // a9, n is 2 and cp starts as 3; the continuation byte adds 0x29, and (3 << 6) | 0x29 is
        // 0xe9, the byte that is written. A continuation byte in the lead position falls to the
        // last branch and is refused.
        if (b >= 0xF0) cp = b & 0x07, n = 4;
        else if (b >= 0xE0) cp = b & 0x0F, n = 3;
        else if (b >= 0xC0) cp = b & 0x1F, n = 2;
        else if (b >= 0x80) fail(p, "not valid UTF-8");
        // Keeps the loop below from reading past the end of the string when a sequence is cut
        // short.
        if (i + n > s.size()) fail(p, "not valid UTF-8");
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
        // A field stores one byte per character, so a code point above 0xFF can't be kept and is
        // refused rather than replaced.
        if (cp > 0xFF) {
            // Wide enough: a four-byte sequence carries at most 21 bits, so the longest text is
            // "U+1FFFFF", eight characters and the zero.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            fail(p, std::string("character ") + code + " (character " + std::to_string(chars + 1) +
                        ") is outside Latin-1 (U+0000..U+00FF)");
        }
        out.push_back(static_cast<char>(cp));
        i += n;
    }
    return out;
}

// The digit's value, or -1 for another character. hexBytes tests for -1 on the whole string before
// it decodes anything.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Checks the digits, then that their number is even, and then decodes pairs, so the last loop
// meets valid digits alone. Both letter cases are accepted, though hexOf writes lowercase. An
// empty string gives no bytes: readText takes that as no rest, while applyRuns refuses it.
std::vector<std::uint8_t> hexBytes(const Json& j, const Path& p) {
    if (!j.is_string()) fail(p, "expected a string of hex digits, " + found(j));
    const auto& s = j.get_ref<const std::string&>();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (hexDigit(s[i]) < 0)
            fail(p, "malformed hex: character " + std::to_string(i + 1) + " is not a hex digit (0-9, a-f)");
    if (s.size() % 2) fail(p, "malformed hex: an odd number of digits (" + std::to_string(s.size()) + ")");
    std::vector<std::uint8_t> out(s.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(hexDigit(s[2 * i]) << 4 | hexDigit(s[2 * i + 1]));
    return out;
}

void readText(const TextField& f, const Json& j, const Json* rest, std::uint8_t* rec, const Path& p,
              const Path& restPath, const std::string& restName) {
    // The checks come before the first write to rec. Length is measured on the Latin-1 bytes, not
    // on the UTF-8 text, so an accented Latin-1 letter counts as one.
    const std::string text = latin1Of(j, p);
    if (text.find('\0') != std::string::npos)
        fail(p, "holds a zero character, which would end the text; bytes after the end belong in " + restName);
    // A text as long as the field is accepted; it is stored without a terminating zero, which
    // textLength can read back.
    if (text.size() > f.width)
        fail(p, std::to_string(text.size()) + " characters, but the field holds at most " + std::to_string(f.width));
    std::vector<std::uint8_t> after;
    if (rest) after = hexBytes(*rest, restPath);
    // The terminating zero takes a byte between the text and its rest. In an 8-byte field a
    // 5-character text leaves room for 8 - 5 - 1 = 2 bytes.
    if (!after.empty() && text.size() + 1 + after.size() > f.width) {
        // The sizes are unsigned, so a text that fills the field has to be given a room of 0
        // explicitly; the subtraction would wrap.
        const std::size_t room = f.width > text.size() + 1 ? f.width - text.size() - 1 : 0;
        fail(restPath, std::to_string(after.size()) + " bytes do not fit after the " + std::to_string(text.size()) +
                           "-character text in the " + std::to_string(f.width) + "-byte field (room for " +
                           std::to_string(room) + ")");
    }
    std::uint8_t* dst = rec + f.offset;
    // Clearing the whole field supplies the terminating zero and the padding. It also removes a
    // default name when the record began as a new flight group, where a shorter text would
    // otherwise leave the old one's end behind.
    std::memset(dst, 0, f.width);
    std::memcpy(dst, text.data(), text.size());
    if (!after.empty()) std::memcpy(dst + text.size() + 1, after.data(), after.size());
}

// An object's values by the node's children, checked for unknown and missing keys.
struct Members {
    // One entry per child, at the child's index, and null where the key was absent. The pointers
    // lead into the JSON object passed to collect, so that object must outlive this and stay
    // unchanged.
    std::vector<const Json*> value;
    std::vector<const Json*> rest;
    // Set for records alone; in a nested object "Unknown" is an unknown key like any other.
    const Json* unknown = nullptr;
};

// A pasted flight group may leave keys out; they keep a new group's values.
thread_local bool tMissingKeysKeepDefaults = false;

// Sorts the object's keys into slots by child index, so that readMembers can go through the fields
// in table order whatever order the text has them in. It writes nothing to the record.
void collect(const Node& n, const Json& j, const Path& p, bool record, Members& m) {
    if (!j.is_object()) fail(p, "expected an object, " + found(j));
    m.value.assign(n.children.size(), nullptr);
    m.rest.assign(n.children.size(), nullptr);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // The exact name is tried first, so a field whose own name ends in "Rest" is found as
        // itself and not taken for the rest of another.
        if (const auto c = n.index.find(k); c != n.index.end()) {
            m.value[c->second] = &*it;
            continue;
        }
        // For a key made of a child's name and "Rest", the value goes to that child's rest slot,
        // provided the child has a restName. The length test keeps the bare key "Rest" from being
        // looked up as an empty name.
        if (k.size() > 4 && k.ends_with("Rest")) {
            const auto c = n.index.find(k.substr(0, k.size() - 4));
            if (c != n.index.end() && !n.children[c->second].restName.empty()) {
                m.rest[c->second] = &*it;
                continue;
            }
        }
        if (record && k == "Unknown") {
            m.unknown = &*it;
            continue;
        }
        // Refusing such a key, rather than skipping it, tells the user of a misspelt field name
        // whose value would be lost.
        fail(member(p, k), "unknown key");
    }
    // With the flag set, absent keys leave null slots and the Unknown list may be missing too. The
    // checks above still apply, so a wrong key is refused in both modes.
    if (tMissingKeysKeepDefaults) return;
    // Info values are aids for people reading the text and may be left out. Rest keys are optional
    // as well, so an absent one is not reported. The Unknown list of a record is required even
    // when it is empty, and writeUnknown always writes it.
    for (std::size_t i = 0; i < n.children.size(); ++i)
        if (!m.value[i] && n.children[i].kind != Kind::Info)
            fail(p, "missing key \"" + n.children[i].name + "\"");
    if (record && !m.unknown) fail(p, "missing key \"Unknown\"");
}

// Declared ahead because readMembers and readNode call each other.
void readNode(const Node& n, const Json& j, const Json* rest, std::uint8_t* rec, const Path& p, const Path& parent);

// A child without a value is skipped, so its bytes in rec stay as they were: the new group's
// defaults when the flag above is set, or zeros for an Info child of a strict read.
void readMembers(const Node& n, const Members& m, std::uint8_t* rec, const Path& p) {
    for (std::size_t i = 0; i < n.children.size(); ++i)
        if (m.value[i]) readNode(n.children[i], *m.value[i], m.rest[i], rec, member(p, n.children[i].name), p);
}

// The counterpart of writeNode. p is the path of the value and parent the path of the object
// holding it; both are needed because a text's rest is a sibling key, not part of the text. rest
// is null when that key was absent.
void readNode(const Node& n, const Json& j, const Json* rest, std::uint8_t* rec, const Path& p, const Path& parent) {
    switch (n.kind) {
    // integerIn has checked the range, so the narrowing cast loses nothing.
    case Kind::Byte: rec[n.offset] = static_cast<std::uint8_t>(integerIn(j, p, 0, 255)); break;
    case Kind::Word: storeWord(rec + n.offset, integerIn(j, p, -32768, 32767)); break;
    case Kind::Text:
        readText({n.offset, n.width}, j, rest, rec, p, member(parent, n.restName), n.restName);
        break;
    case Kind::TextList: {
        const std::size_t count = n.texts.size();
        // Built even if there is no rest, as readText takes it in any case; its text is composed
        // only when a check on the rest fails.
        const Path restPath = member(parent, n.restName);
        if (!j.is_array()) fail(p, "expected an array, " + found(j));
        // The number of entries is fixed by the table. Entry i belongs to the text at a set
        // offset, so a shorter or longer list could not be matched up.
        if (j.size() != count)
            fail(p, "expected " + std::to_string(count) + " entries, found " + std::to_string(j.size()));
        if (rest && !rest->is_array()) fail(restPath, "expected an array, " + found(*rest));
        if (rest && rest->size() != count)
            fail(restPath, "expected " + std::to_string(count) + " entries, found " + std::to_string(rest->size()));
        for (std::size_t i = 0; i < count; ++i) {
            const Path at = element(p, i), restAt = element(restPath, i);
            readText(n.texts[i], j[i], rest ? &(*rest)[i] : nullptr, rec, at, restAt, n.restName);
        }
        break;
    }
    case Kind::Object: {
        Members m;
        collect(n, j, p, false, m);
        readMembers(n, m, rec, p);
        break;
    }
    case Kind::Array:
        if (!j.is_array()) fail(p, "expected an array, " + found(j));
        if (j.size() != n.children.size())
            fail(p, "expected " + std::to_string(n.children.size()) + " entries, found " + std::to_string(j.size()));
        // Elements get no rest, since an array has no sibling keys to give one. An object element
        // finds the rests of its own texts when it goes through collect.
        for (std::size_t i = 0; i < n.children.size(); ++i) readNode(n.children[i], j[i], nullptr, rec, element(p, i), p);
        break;
    // Export computes these values from the record, so a changed one is ignored on the way back.
    case Kind::Info: break;
    }
}

// Applies [offset, "hex"] entries to a zero-filled block. owner, when given,
// marks the bytes named fields hold, which an entry may not give.
void applyRuns(const Json& j, std::uint8_t* block, std::size_t size, const std::vector<const Node*>* owner,
               const Path& p) {
    if (!j.is_array()) fail(p, "expected an array, " + found(j));
    // With no entries the block keeps its zeros, and the map of given bytes need not be allocated.
    if (j.empty()) return;
    // Marks the bytes already set, so that two overlapping entries are refused instead of the
    // later one winning silently. Entries may come in any order and need not be cut at kLineBytes
    // as the export's are.
    std::vector<bool> given(size);
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Path at = element(p, i);
        const Json& e = j[i];
        if (!e.is_array() || e.size() != 2)
            fail(at, "expected [offset, \"hex\"], " + (e.is_array() ? "found " + std::to_string(e.size()) + " entries" : found(e)));
        // The offset is at most size - 1, so size - offset below is at least 1 and can't wrap. In
        // a 64-byte block, 3 bytes at offset 62 are refused, with 62..64 in the message.
        const auto offset =
            static_cast<std::size_t>(integerIn(e[0], element(at, 0), 0, static_cast<std::int64_t>(size) - 1));
        const std::vector<std::uint8_t> bytes = hexBytes(e[1], element(at, 1));
        if (bytes.empty()) fail(element(at, 1), "empty; an entry gives at least one byte");
        if (bytes.size() > size - offset)
            fail(at, "bytes " + std::to_string(offset) + ".." + std::to_string(offset + bytes.size() - 1) +
                         " run past the end of the " + std::to_string(size) + "-byte block");
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            const std::size_t b = offset + k;
            // A named field has one place in the text. Without this test a run could overwrite the
            // value that readMembers has just stored.
            if (owner && (*owner)[b])
                fail(at, "byte " + std::to_string(b) + " belongs to the field " + (*owner)[b]->name +
                             "; give its value there");
            if (given[b]) fail(at, "byte " + std::to_string(b) + " is also given by an earlier entry");
            given[b] = true;
            block[b] = bytes[k];
        }
    }
}

// rec must have r.size bytes and be zeroed, or hold a new group's defaults for a lenient read.
// Named fields go in first and unknown bytes after them; the owner map keeps the two from touching
// the same byte.
void readRecord(const Record& r, const Json& j, std::uint8_t* rec, const Path& p) {
    Members m;
    collect(r.root, j, p, true, m);
    readMembers(r.root, m, rec, p);
    if (m.unknown) applyRuns(*m.unknown, rec, r.size, &r.owner, member(p, "Unknown"));
}

// Appends the table to out in file form: each entry is a length word followed by the text's bytes.
// "AB" becomes 02 00 41 42, and {"Length": -1} becomes ff ff with nothing after it.
void readTable(const Json& j, const Path& p, std::vector<std::uint8_t>& out) {
    if (!j.is_array()) fail(p, "expected an array, " + found(j));
    if (j.size() != block::kStringTableEntries)
        fail(p, "expected " + std::to_string(block::kStringTableEntries) + " entries, found " + std::to_string(j.size()));
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Path at = element(p, i);
        const Json& e = j[i];
        std::uint8_t len[2];
        // The object form exists for negative lengths alone, so each entry has just one accepted
        // spelling. A length of 0 or more without its text would leave the table's data out of
        // step with its lengths.
        if (e.is_object()) {
            for (auto it = e.begin(); it != e.end(); ++it)
                if (it.key() != "Length") fail(member(at, it.key()), "unknown key");
            if (!e.contains("Length")) fail(at, "missing key \"Length\"");
            const Path lp = member(at, "Length");
            const std::int64_t n = integerIn(e["Length"], lp, -32768, 32767);
            if (n >= 0) fail(lp, "a length of 0 or more is given by the text itself, as a string");
            storeWord(len, n);
            out.insert(out.end(), len, len + 2);
            continue;
        }
        if (!e.is_string()) fail(at, "expected a string, or an object with a negative \"Length\", " + found(e));
        const std::string text = latin1Of(e, at);
        // The limit counts stored bytes, since text is already Latin-1 here. The storeWord below
        // relies on it to get a value that stays positive in a word.
        if (static_cast<std::int64_t>(text.size()) > kMaxTableLength)
            fail(at, std::to_string(text.size()) + " characters, but an entry holds at most " +
                         std::to_string(kMaxTableLength));
        storeWord(len, static_cast<std::int64_t>(text.size()));
        out.insert(out.end(), len, len + 2);
        out.insert(out.end(), text.begin(), text.end());
    }
}

// The complete top level, in the order of export. importImage uses it to refuse both unknown and
// missing keys, and schemaText for the required list, so a new key also needs its part in
// writeText, importImage and the schema's properties.
constexpr const char* kTopKeys[] = {"format",       "version", "Header",  "HeaderRest",   "FlightGroups",    "Messages",
                                    "OpaqueA",      "OpaqueB", "OpaqueC", "BriefingTags", "BriefingStrings", "Tail"};

void checkFormat(const Json& j, const Path& p) {
    if (!j.is_string() || j.get_ref<const std::string&>() != kFormatName)
        fail(p, "expected \"" + std::string(kFormatName) + "\"; this is not a mission's text form");
}

// The version must match exactly; an older or a newer one is refused. A value that isn't a whole
// number in range fails in integerIn with its own message.
void checkVersion(const Json& j, const Path& p) {
    const std::int64_t v = integerIn(j, p, 0, std::numeric_limits<std::int32_t>::max());
    if (v != kVersion)
        fail(p, "version " + std::to_string(v) + " is not supported; this program reads version " +
                    std::to_string(kVersion));
}

// The text's reader: the one JSON reader, with the text form's lists handed
// over one entry at a time.
using Parse = std::function<Json(const json::ReadHooks&)>;

// Each flight group and message is turned into bytes as soon as it is read,
// so no tree ever holds more than one of them (a mission may have 32,767).
Result importImage(const Parse& parse, std::vector<std::uint8_t>& image) {
    const Path top{nullptr, "$"};
    const Path fgsPath = member(top, "FlightGroups"), msgsPath = member(top, "Messages");
    // The flight groups go straight to their place in the image, after the headers.
    constexpr std::size_t kHeaders = block::kHeader + block::kHeaderRest;
    // The two headers are left as zeros and filled in once the whole text is parsed. Messages
    // collect in a vector of their own, because in the image they follow the last flight group,
    // while the text may list them first.
    std::vector<std::uint8_t> out(kHeaders), msgs;
    std::size_t fgCount = 0, msgCount = 0;
    json::ReadHooks hooks;
    hooks.streamedLists = {"FlightGroups", "Messages"};
    // Runs inside parse as a top-level value is completed. A failure thrown here ends the reading,
    // so a wrong file is refused early.
    hooks.member = [&](std::string_view key, const Json& value) {
        // Refused before the rest is read.
        if (key == "format") checkFormat(value, member(top, "format"));
        if (key == "version") checkVersion(value, member(top, "version"));
        // The header, met first in an export, says how large the image will
        // be: reserved at once, it is never copied to grow.
        if (key == "Header" && value.is_object() && fgCount == 0) {
            // The counts serve as a size estimate. An absent or odd one gives 0, and a large one
            // is capped at kMaxCount, which bounds what is reserved. Whether they are true is
            // checked by countMatches later.
            const auto count = [&](const char* k) -> std::size_t {
                const auto it = value.find(k);
                if (it == value.end() || !it->is_number_unsigned()) return 0;
                return static_cast<std::size_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kMaxCount));
            };
            out.reserve(block::kFixedFileBytes + count("FlightGroupCount") * block::kFlightGroup +
                        count("MessageCount") * block::kMessage + 65536);
        }
    };
    hooks.element = [&](std::string_view list, std::size_t i, Json& entry) {
        const bool groups = list == "FlightGroups";
        const Path at = element(groups ? fgsPath : msgsPath, i);
        // i counts from 0, so i == kMaxCount is the first entry too many. The test comes before
        // the vector grows.
        if (i >= kMaxCount)
            fail(groups ? fgsPath : msgsPath, "more than " + std::to_string(kMaxCount) +
                                                  " entries; the mission holds at most " + std::to_string(kMaxCount));
        if (!entry.is_object()) fail(at, "expected an object, " + found(entry));
        std::vector<std::uint8_t>& to = groups ? out : msgs;
        const std::size_t size = groups ? block::kFlightGroup : block::kMessage;
        // The resize adds one zeroed record, which readRecord needs. The pointer is taken
        // afterwards, because growing may move the vector's storage.
        to.resize(to.size() + size);
        readRecord(groups ? flightGroupRecord() : messageRecord(), entry, to.data() + to.size() - size, at);
        ++(groups ? fgCount : msgCount);
    };
    // The hooks above run during this call. When it returns, out holds the headers' space and the
    // flight groups, msgs holds the messages, and root has the remaining values.
    Json root = parse(hooks);
    if (!root.is_object()) fail(top, "expected an object, " + found(root));
    for (auto it = root.begin(); it != root.end(); ++it)
        if (std::find_if(std::begin(kTopKeys), std::end(kTopKeys), [&](const char* k) { return it.key() == k; }) ==
            std::end(kTopKeys))
            fail(member(top, it.key()), "unknown key");
    // Comes before the lookups below, so each root[k] there finds a key that exists.
    for (const char* k : kTopKeys)
        if (!root.contains(k)) fail(top, std::string("missing key \"") + k + "\"");

    // Taken after the last flight group was added and used up to the count checks. The inserts
    // after them may move the storage, so it must not be used from there on.
    std::uint8_t* header = out.data();
    const Path headerPath = member(top, "Header");
    readRecord(headerRecord(), root["Header"], header, headerPath);
    readRecord(headerRestRecord(), root["HeaderRest"], header + block::kHeader, member(top, "HeaderRest"));
    // The lists were emptied as their entries were read; what is left was not a list.
    for (const char* k : {"FlightGroups", "Messages"})
        if (!root[k].is_array()) fail(member(top, k), "expected an array, " + found(root[k]));
    // A header count that disagrees with its list would make a reader of the image split the
    // records wrongly. A header with 3 and a list of two gives "3, but $.FlightGroups has 2
    // entries"; a negative count is refused as well.
    const auto countMatches = [&](WordField f, const char* key, std::size_t n, const char* list) {
        const int count = loadWord(header + f.offset);
        if (count < 0 || static_cast<std::size_t>(count) != n)
            fail(member(headerPath, key), std::to_string(count) + ", but $." + list + " has " + std::to_string(n) +
                                              " entries");
    };
    countMatches(hdr::FlightGroupCount, "FlightGroupCount", fgCount, "FlightGroups");
    countMatches(hdr::MessageCount, "MessageCount", msgCount, "Messages");

    // From here on blocks are appended in file order: messages, the three opaque blocks, the two
    // string tables and the tail. The order of the keys in the text doesn't matter, but the order
    // of these steps does.
    out.insert(out.end(), msgs.begin(), msgs.end());
    msgs = {};
    for (const auto& [key, size] : {std::pair{"OpaqueA", block::kOpaqueA}, std::pair{"OpaqueB", block::kOpaqueB},
                                    std::pair{"OpaqueC", block::kOpaqueC}}) {
        const std::size_t at = out.size();
        // New bytes are zero, as applyRuns expects, and the address is computed after the vector
        // has grown.
        out.resize(at + size);
        applyRuns(root[key], out.data() + at, size, nullptr, member(top, key));
    }
    readTable(root["BriefingTags"], member(top, "BriefingTags"), out);
    readTable(root["BriefingStrings"], member(top, "BriefingStrings"), out);
    const std::size_t at = out.size();
    out.resize(at + block::kTail);
    applyRuns(root["Tail"], out.data() + at, block::kTail, nullptr, member(top, "Tail"));

    // Built to the reader's layout, so this holds by construction; checked
    // all the same, as nothing the reader refuses may be written. The reader
    // takes a flight group record's bytes as they are, so the check reads
    // the image without them (and a count of 0): a second copy of the
    // records would double what an import of 32,767 groups needs.
    {
        const std::size_t fgBytes = fgCount * block::kFlightGroup;
        std::vector<std::uint8_t> rest(out.begin(), out.begin() + kHeaders);
        storeWord(rest.data() + hdr::FlightGroupCount.offset, 0);
        rest.insert(rest.end(), out.begin() + static_cast<std::ptrdiff_t>(kHeaders + fgBytes), out.end());
        MissionDocument check;
        if (Result r = MissionDocument::parse(rest, check); !r)
            return Result::failure("the rebuilt mission is not one the reader accepts: " + r.message());
    }
    // The caller's image is replaced at this point and no earlier, so a failed import leaves it as
    // it was.
    image = std::move(out);
    return Result::success();
}

// ------------------------------------------------------------------ schema

void schemaOf(JsonWriter& w, const Node& n, bool record);

// Fills an object that the caller has opened and will close. The rules follow collect: no extra
// keys, each child but the Info ones required, and Unknown added for a record.
void schemaProperties(JsonWriter& w, const Node& n, bool record) {
    w.field("type", "object");
    w.flag("additionalProperties", false);
    w.key("required");
    w.beginArray(true);
    for (const Node& c : n.children)
        if (c.kind != Kind::Info) w.string(c.name);
    if (record) w.string("Unknown");
    w.endArray();
    w.key("properties");
    w.beginObject();
    for (const Node& c : n.children) {
        w.key(c.name);
        schemaOf(w, c, false);
        // Rest keys appear among the properties but not in the required list, since export omits
        // them when the bytes are zero. The $ref targets are defined at the end of schemaText and
        // must keep these names.
        if (c.kind == Kind::Text) {
            w.key(c.restName);
            w.beginObject(true);
            w.field("$ref", "#/$defs/hex");
            w.field("description", "Bytes after the text's terminating zero, when not all zero.");
            w.endObject();
        } else if (c.kind == Kind::TextList) {
            w.key(c.restName);
            w.beginObject(true);
            w.field("type", "array");
            w.key("items");
            w.beginObject(true);
            w.field("$ref", "#/$defs/hex");
            w.endObject();
            w.endObject();
        }
    }
    if (record) {
        w.key("Unknown");
        w.beginObject(true);
        w.field("$ref", "#/$defs/runs");
        w.endObject();
    }
    w.endObject();
}

// Writes one complete schema object for the node. record matters to objects only, where it adds
// the Unknown list.
void schemaOf(JsonWriter& w, const Node& n, bool record) {
    switch (n.kind) {
    case Kind::Byte:
    case Kind::Word:
        w.beginObject(true);
        w.field("$ref", n.kind == Kind::Byte ? "#/$defs/byte" : "#/$defs/word");
        w.endObject();
        break;
    case Kind::Text:
        w.beginObject(true);
        w.field("type", "string");
        // JSON Schema counts characters here, and a Latin-1 character takes one byte in the field,
        // so the field's width is the right limit.
        w.field("maxLength", static_cast<std::int64_t>(n.width));
        w.endObject();
        break;
    case Kind::TextList:
        w.beginObject(true);
        w.field("type", "array");
        w.field("minItems", static_cast<std::int64_t>(n.texts.size()));
        w.field("maxItems", static_cast<std::int64_t>(n.texts.size()));
        w.key("items");
        w.beginObject(true);
        w.field("type", "string");
        // One item schema covers the whole list, so the first text's width stands for the others.
        // The list must not be empty, as front() needs an element.
        w.field("maxLength", static_cast<std::int64_t>(n.texts.front().width));
        w.endObject();
        w.endObject();
        break;
    case Kind::Object:
        w.beginObject();
        schemaProperties(w, n, record);
        w.endObject();
        break;
    case Kind::Array:
        w.beginObject();
        w.field("type", "array");
        w.field("minItems", static_cast<std::int64_t>(n.children.size()));
        w.field("maxItems", static_cast<std::int64_t>(n.children.size()));
        w.key("items");
        schemaOf(w, n.children.front(), false);  // every element has the same keys
        w.endObject();
        break;
    case Kind::Info:
        // No type is given, because import accepts whatever stands under such a key.
        w.beginObject(true);
        w.field("description", n.about);
        w.endObject();
        break;
    }
}

}  // namespace

namespace {

// The file's bytes in order, read from the document's blocks where they lie
// (a block that spans two pieces, which none does now, is put together).
class PieceCursor {
public:
    // The spans are kept but their bytes are not copied, so the memory they point to must outlive
    // the cursor.
    explicit PieceCursor(std::vector<std::span<const std::uint8_t>> pieces) : pieces_(std::move(pieces)) {
        for (const auto& p : pieces_) total_ += p.size();
    }
    std::size_t total() const { return total_; }
    // Returns n consecutive bytes and moves past them. The pointer may lead into joined_, which
    // the next call can overwrite, so the bytes have to be used before then.
    const std::uint8_t* next(std::size_t n) {
        while (i_ < pieces_.size() && at_ == pieces_[i_].size()) ++i_, at_ = 0;
        // The usual case: the bytes lie in one piece and are used where they are, without a copy.
        if (i_ < pieces_.size() && pieces_[i_].size() - at_ >= n) {
            const std::uint8_t* p = pieces_[i_].data() + at_;
            at_ += n;
            offset_ += n;
            return p;
        }
        // Collects a block that crosses pieces. With 3 bytes left in this piece and 5 wanted, it
        // takes 3 here and 2 from the next.
        joined_.clear();
        while (joined_.size() < n && i_ < pieces_.size()) {
            const std::size_t take = std::min(n - joined_.size(), pieces_[i_].size() - at_);
            joined_.insert(joined_.end(), pieces_[i_].data() + at_, pieces_[i_].data() + at_ + take);
            at_ += take;
            offset_ += take;
            if (at_ == pieces_[i_].size()) ++i_, at_ = 0;
        }
        joined_.resize(n);  // never short for a parsed document
        return joined_.data();
    }
    // Moves forward only; an offset already passed does nothing. The steps are at most 64 KB, so a
    // step across pieces doesn't fill joined_ with the whole distance. offset must not exceed
    // total(), because the loop ends when offset_ reaches it.
    void skipTo(std::size_t offset) {
        while (offset_ < offset) next(std::min<std::size_t>(offset - offset_, 1 << 16));
    }

private:
    std::vector<std::span<const std::uint8_t>> pieces_;
    // i_ is the current piece and at_ the position in it; offset_ is the position over the pieces
    // taken together. next moves them in step, and skipTo relies on offset_.
    std::size_t i_ = 0, at_ = 0, offset_ = 0, total_ = 0;
    std::vector<std::uint8_t> joined_;
};

// The cursor can't go back, so the calls to next must follow the file's order: headers, flight
// groups, messages, opaque blocks, tail. The keys come out in the same order.
void writeText(JsonWriter& w, const MissionDocument& doc) {
    // Passed to filePieces and declared before the cursor, so that it lives until the cursor is
    // done with the pieces.
    std::vector<std::uint8_t> scratch;
    PieceCursor bytes(doc.filePieces(scratch));
    const auto fgs = static_cast<std::size_t>(doc.flightGroupCount());
    const auto msgs = static_cast<std::size_t>(doc.messageCount());
    w.beginObject();
    w.field("format", kFormatName);
    w.field("version", kVersion);
    w.key("Header");
    writeRecord(w, headerRecord(), bytes.next(block::kHeader));
    w.key("HeaderRest");
    writeRecord(w, headerRestRecord(), bytes.next(block::kHeaderRest));
    w.key("FlightGroups");
    w.beginArray();
    for (std::size_t i = 0; i < fgs; ++i) writeRecord(w, flightGroupRecord(), bytes.next(block::kFlightGroup), i);
    w.endArray();
    w.key("Messages");
    w.beginArray();
    for (std::size_t i = 0; i < msgs; ++i) writeRecord(w, messageRecord(), bytes.next(block::kMessage), i);
    w.endArray();
    writeLines(w, "OpaqueA", bytes.next(block::kOpaqueA), block::kOpaqueA);
    writeLines(w, "OpaqueB", bytes.next(block::kOpaqueB), block::kOpaqueB);
    writeLines(w, "OpaqueC", bytes.next(block::kOpaqueC), block::kOpaqueC);
    // The tables come from the document's parsed slots and not from the cursor, which is left
    // standing at their first byte.
    writeTable(w, "BriefingTags", doc.briefingTags());
    writeTable(w, "BriefingStrings", doc.briefingStrings());
    // The string tables vary in length, so the tail is found by counting back from the end of the
    // file.
    bytes.skipTo(bytes.total() - block::kTail);
    writeLines(w, "Tail", bytes.next(block::kTail), block::kTail);
    w.endObject();
}

// Thrown by a sink that wants no more.
struct Stopped {};

}  // namespace

std::string exportText(const MissionDocument& doc) {
    JsonWriter w;
    // About 19 KB of text per flight group, and the fixed blocks' lines.
    w.reserve(static_cast<std::size_t>(doc.flightGroupCount()) * 20000 +
              static_cast<std::size_t>(doc.messageCount()) * 400 + 2 * block::kFixedFileBytes + 65536);
    writeText(w, doc);
    return w.take();
}

// Hands the text to sink in parts as it is written. Returns false if the sink refused a part;
// other exceptions pass through to the caller.
bool exportText(const MissionDocument& doc, const std::function<bool(std::string_view)>& sink) {
    JsonWriter w;
    w.streamTo([&](std::string_view part) {
        // The writer functions return nothing that could tell them to stop, so an exception is the
        // way out of their nested calls.
        if (!sink(part)) throw Stopped{};
    });
    try {
        writeText(w, doc);
        // The last part may still be in the writer. This can call the sink once more, so it has to
        // stay inside the try.
        w.flush();
    } catch (const Stopped&) {
        return false;
    }
    return true;
}

// Writes the named values alone, without text rests or the Unknown list. It opens no object, so
// the caller must have one open to receive the keys.
void writeNamedFields(JsonWriter& w, Block block, std::span<const std::uint8_t> rec, std::size_t number) {
    const Record& r = fields::recordOf(block);
    // Nodes read at fixed offsets up to r.size, so a shorter record writes nothing rather than
    // being read past its end.
    if (rec.size() < r.size) return;
    for (const Node& c : r.root.children) writeNode(w, c, rec.data(), number, false);
}

namespace {

// The keys a fragment may have. Unlike a mission's, they are optional except for FlightGroups.
constexpr const char* kFragmentKeys[] = {"format", "version", "source", "document", "FlightGroups",
                                         "Identities", "Named", "Cut"};

std::uint64_t identityIn(const Json& j, const Path& p) {
    if (!j.is_number_unsigned()) fail(p, "expected an identity, " + found(j));
    return j.get<std::uint64_t>();
}

// A flight group of a fragment; one that leaves keys out (written by hand:
// a name and a craft are enough) gets a new group's values for them.
void readFragmentGroup(const Json& g, std::uint8_t* rec, const Path& at) {
    // A complete group passes at the first, strict attempt. Only a missing key leads to the second
    // one; another refusal is passed on as it is.
    try {
        readRecord(flightGroupRecord(), g, rec, at);
        return;
    } catch (const ImportError& e) {
        // Recognised by the wording of collect's messages: if "missing key" is changed there, this
        // has to change with it.
        if (e.message.find("missing key") == std::string::npos) throw;
    }
    const std::vector<std::uint8_t> defaults = MissionDocument::newFlightGroupRecord();
    // Overwrites what the strict attempt may already have stored before it failed.
    std::memcpy(rec, defaults.data(), defaults.size());
    // The destructor clears the flag even when the read below throws. Left set, it would let later
    // imports on this thread accept missions with missing keys.
    struct Lenient {
        Lenient() { tMissingKeysKeepDefaults = true; }
        ~Lenient() { tMissingKeysKeepDefaults = false; }
    } lenient;
    readRecord(flightGroupRecord(), g, rec, at);
}

// The groups the set names outside itself, with what tells each apart.
void readNamed(const Json& list, const Path& p, GroupFragment& f) {
    if (!list.is_array()) fail(p, "expected an array, " + found(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Path at = element(p, i);
        const Json& e = list[i];
        if (!e.is_object()) fail(at, "expected an object, " + found(e));
        GroupFragment::Named n;
        // Keys may come in any order, and only Number is required; the others leave the entry's
        // initial values when absent.
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            const Path kp = member(at, k);
            if (k == "Number") n.number = static_cast<int>(integerIn(*it, kp, 1, kMaxCount));
            else if (k == "Identity") n.id = identityIn(*it, kp);
            else if (k == "Name") n.print.name = latin1Of(*it, kp);
            else if (k == "CraftType") n.print.craft = static_cast<int>(integerIn(*it, kp, 0, 255));
            else if (k == "Iff") n.print.iff = static_cast<int>(integerIn(*it, kp, 0, 255));
            else if (k == "StartPoint") {
                if (!it->is_array() || it->size() != 3) fail(kp, "expected [x, y, z], " + found(*it));
                n.print.x = static_cast<int>(integerIn((*it)[0], element(kp, 0), -32768, 32767));
                n.print.y = static_cast<int>(integerIn((*it)[1], element(kp, 1), -32768, 32767));
                n.print.z = static_cast<int>(integerIn((*it)[2], element(kp, 2), -32768, 32767));
            } else fail(kp, "unknown key");
        }
        // Number is accepted from 1 up, so 0 can stand for a key that never came.
        if (n.number == 0) fail(at, "missing key \"Number\"");
        f.named.push_back(std::move(n));
    }
}

// A cut's cleared slots, for its paste into the same document.
void readCut(const Json& list, const Path& p, GroupFragment& f) {
    if (!list.is_array()) fail(p, "expected an array, " + found(list));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Path at = element(p, i);
        const Json& e = list[i];
        if (!e.is_object()) fail(at, "expected an object, " + found(e));
        for (const char* k : {"Holder", "Offset", "Group", "Method"})
            if (!e.contains(k)) fail(at, std::string("missing key \"") + k + "\"");
        // The four keys are known to be present at this point, so a size other than 4 means that
        // there is another key as well.
        if (e.size() != 4) fail(at, "unknown key");
        GroupFragment::CutSlot c;
        c.holder = identityIn(e["Holder"], member(at, "Holder"));
        // The bounds leave at least one byte of the record on either side of the offset.
        c.offset = static_cast<std::uint32_t>(integerIn(e["Offset"], member(at, "Offset"), 1, block::kFlightGroup - 2));
        // Counted from 0, while the Number keys elsewhere in a fragment start at 1.
        c.group = static_cast<int>(integerIn(e["Group"], member(at, "Group"), 0, kMaxCount - 1));
        c.method = static_cast<std::uint8_t>(integerIn(e["Method"], member(at, "Method"), 0, 255));
        f.cut.push_back(c);
    }
}

// The fragment's rules; the syntax is the reader's. Each group is turned
// into bytes as soon as it is read.
Result fragmentOf(const Parse& parse, GroupFragment& out) {
    const Path top{nullptr, "$"};
    const Path list = member(top, "FlightGroups");
    // Built apart and moved to out at the end, so a failed read doesn't change the caller's
    // fragment.
    GroupFragment f;
    // Indexed by the number itself, 1 to kMaxCount, hence the extra entry; index 0 stays unused.
    std::vector<bool> given(kMaxCount + 1);  // the numbers met so far
    json::ReadHooks hooks;
    hooks.streamedLists = {"FlightGroups"};
    hooks.member = [&](std::string_view key, const Json& value) {
        if (key == "format" && (!value.is_string() || value.get_ref<const std::string&>() != kFragmentFormatName))
            fail(member(top, "format"),
                 "expected \"" + std::string(kFragmentFormatName) + "\"; this is not a set of flight groups");
        if (key == "version") checkVersion(value, member(top, "version"));
    };
    hooks.element = [&](std::string_view, std::size_t i, Json& g) {
        if (i >= kMaxCount)
            fail(list, "more than " + std::to_string(kMaxCount) + " flight groups; a mission holds at most " +
                           std::to_string(kMaxCount));
        const Path at = element(list, i);
        if (!g.is_object()) fail(at, "expected an object, " + found(g));
        // Numbers tie the references among the groups together; a group
        // without one (written by hand) is numbered after the others below.
        int number = 0;
        if (g.contains("Number")) {
            number = static_cast<int>(integerIn(g["Number"], member(at, "Number"), 1, kMaxCount));
            if (given[static_cast<std::size_t>(number)])
                fail(member(at, "Number"), "flight group " + std::to_string(number) + " is given twice");
            given[static_cast<std::size_t>(number)] = true;
        }
        // numbers and records grow in step: the record of entry j starts at j * kFlightGroup. A 0
        // here marks a group that still needs a number.
        f.numbers.push_back(number);
        f.records.resize(f.records.size() + block::kFlightGroup);
        readFragmentGroup(g, f.records.data() + f.records.size() - block::kFlightGroup, at);
    };
    Json root = parse(hooks);
    if (!root.is_object()) fail(top, "expected an object, " + found(root));
    for (auto it = root.begin(); it != root.end(); ++it)
        if (std::find_if(std::begin(kFragmentKeys), std::end(kFragmentKeys),
                         [&](const char* k) { return it.key() == k; }) == std::end(kFragmentKeys))
            fail(member(top, it.key()), "unknown key");
    // A hand-written fragment may leave out the format and version.
    if (!root.contains("FlightGroups")) fail(top, "missing key \"FlightGroups\"; this is not a set of flight groups");
    for (const char* k : {"source", "document"}) {
        if (!root.contains(k)) continue;
        if (!root[k].is_string()) fail(member(top, k), "expected a string, " + found(root[k]));
        (std::string_view(k) == "source" ? f.source : f.token) = root[k].get<std::string>();
    }
    // Emptied as its groups were read; what is left was not a list.
    if (!root["FlightGroups"].is_array()) fail(list, "expected an array, " + found(root["FlightGroups"]));
    if (f.numbers.empty()) fail(list, "holds no flight group");
    // Waits until the groups are all read, so a free number can't collide with one given later in
    // the text. next only moves up, which keeps this to one pass. For the numbers 2, 0, 0 the
    // unnumbered groups get 1 and 3.
    std::size_t next = 1;
    for (int& n : f.numbers) {
        if (n != 0) continue;
        while (next <= kMaxCount && given[next]) ++next;
        if (next > kMaxCount) fail(list, "too many flight groups to number");
        given[next] = true;
        n = static_cast<int>(next);
    }
    // Identities are matched to groups by position, so there must be exactly as many of them.
    if (root.contains("Identities")) {
        const Json& ids = root["Identities"];
        const Path ip = member(top, "Identities");
        if (!ids.is_array() || ids.size() != f.numbers.size())
            fail(ip, "expected one identity per flight group, " + found(ids));
        for (std::size_t i = 0; i < ids.size(); ++i) f.ids.push_back(identityIn(ids[i], element(ip, i)));
    }
    if (root.contains("Named")) readNamed(root["Named"], member(top, "Named"), f);
    // The presence of the key marks a cut, even when its list is empty.
    if (root.contains("Cut")) {
        readCut(root["Cut"], member(top, "Cut"), f);
        f.isCut = true;
    }
    out = std::move(f);
    return Result::success();
}

// Text a user copied from elsewhere (it starts with a character of text that
// cannot start JSON's object or list) is said to be that, not a JSON error.
Result notAFragment(Result r, char first) {
    // As a signed char, a letter above 0x7F would be negative and pass for a control character in
    // the test below.
    const auto c = static_cast<unsigned char>(first);
    // Replaces the message only when it begins with the JSON reader's "not valid JSON", so this
    // depends on that wording. A first character of '\0', meaning that the text was blank, keeps
    // the reader's message.
    if (r || r.message().rfind("not valid JSON", 0) != 0 || c < 0x20 || first == '{' || first == '[') return r;
    return Result::failure("the text is not a set of flight groups (copied flight groups are JSON text that starts "
                           "with \"{\")");
}

// JSON's whitespace, the same four characters that importFragment skips in a text held in memory.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text form's failures as a message: a JSON path and what is wrong there.
template <class F>
Result guarded(F&& read) {
    // Running out of memory may show up in two ways: bad_alloc when an allocation fails, and
    // length_error when a container is asked for more than it can ever hold. Other exceptions are
    // not caught here.
    try {
        return read();
    } catch (const ImportError& e) {
        return Result::failure(e.message);
    } catch (const std::bad_alloc&) {
        return Result::failure("not enough memory to read the text.");
    } catch (const std::length_error&) {
        return Result::failure("not enough memory to read the text.");
    }
}

}  // namespace

std::string exportFragment(const GroupFragment& fragment) {
    JsonWriter w;
    w.beginObject();
    w.field("format", kFragmentFormatName);
    w.field("version", kVersion);
    w.field("source", fragment.source);
    // The editor document the groups came from, and their identities in it:
    // a paste there finds the groups they name by identity.
    if (!fragment.token.empty()) w.field("document", fragment.token);
    w.key("FlightGroups");
    w.beginArray();
    // A fragment's numbers start at 1, while writeRecord takes a position from 0, so 1 is
    // subtracted. Info nodes thus get the group's place in its source and not in the fragment.
    for (int j = 0; j < fragment.count(); ++j)
        writeRecord(w, flightGroupRecord(), fragment.records.data() + static_cast<std::size_t>(j) * block::kFlightGroup,
                    static_cast<std::size_t>(fragment.numbers[static_cast<std::size_t>(j)] - 1));
    w.endArray();
    // Identities mean something only together with the document's token. They are left out unless
    // there is one per group, because fragmentOf refuses a list of another length.
    if (!fragment.token.empty() && fragment.ids.size() == fragment.numbers.size()) {
        w.key("Identities");
        w.beginArray(true);
        for (std::uint64_t id : fragment.ids) w.number(static_cast<std::int64_t>(id));
        w.endArray();
    }
    // What tells each group they name outside the set apart, for a paste
    // anywhere else.
    w.key("Named");
    w.beginArray();
    for (const GroupFragment::Named& n : fragment.named) {
        w.beginObject(true);
        w.field("Number", n.number);
        if (!fragment.token.empty()) w.field("Identity", static_cast<std::int64_t>(n.id));
        w.field("Name", latin1ToUtf8(n.print.name));
        w.field("CraftType", n.print.craft);
        w.field("Iff", n.print.iff);
        w.key("StartPoint");
        w.beginArray(true);
        for (int v : {n.print.x, n.print.y, n.print.z}) w.number(v);
        w.endArray();
        w.endObject();
    }
    w.endArray();
    // Written for a cut even without any slots, since on import the key itself sets isCut.
    if (fragment.isCut) {
        w.key("Cut");
        w.beginArray();
        for (const GroupFragment::CutSlot& c : fragment.cut) {
            w.beginObject(true);
            w.field("Holder", static_cast<std::int64_t>(c.holder));
            w.field("Offset", static_cast<std::int64_t>(c.offset));
            w.field("Group", c.group);
            w.field("Method", static_cast<int>(c.method));
            w.endObject();
        }
        w.endArray();
    }
    w.endObject();
    return w.take();
}

Result importFragment(std::string_view text, GroupFragment& out) {
    // A blank text has no such character; it is passed on as '\0', which makes notAFragment keep
    // the reader's message.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return notAFragment(
        guarded([&] { return fragmentOf([&](const json::ReadHooks& h) { return json::read(text, h); }, out); }),
        first == std::string_view::npos ? '\0' : text[first]);
}

Result importFragment(const TextSource& source, GroupFragment& out) {
    // The first character that is not blank, seen as the text goes by.
    char first = '\0';
    // Hands the bytes through unchanged and only looks at them, so a streamed text doesn't have to
    // be read twice.
    const TextSource watched = [&](char* buf, std::size_t n) {
        const std::size_t got = source(buf, n);
        // '\0' means that nothing has been seen yet, so a real zero byte is noted as '\x01'.
        // notAFragment treats both alike, as control characters.
        for (std::size_t i = 0; i < got && first == '\0'; ++i)
            if (!blank(buf[i])) first = buf[i] == '\0' ? '\x01' : buf[i];
        return got;
    };
    // A statement of its own because first is set while this runs. As arguments of a single call
    // the two could be evaluated in either order, and first might be copied too soon.
    Result r = guarded([&] { return fragmentOf([&](const json::ReadHooks& h) { return json::read(watched, h); }, out); });
    return notAFragment(std::move(r), first);  // first is known once the text was read
}

// On success image holds the rebuilt mission; on failure it is untouched and the Result carries
// the message. The overload below differs only in where the JSON reader gets its characters.
Result importText(std::string_view text, std::vector<std::uint8_t>& image) {
    return guarded([&] { return importImage([&](const json::ReadHooks& h) { return json::read(text, h); }, image); });
}

Result importText(const TextSource& source, std::vector<std::uint8_t>& image) {
    return guarded([&] { return importImage([&](const json::ReadHooks& h) { return json::read(source, h); }, image); });
}

// Built from the same Node tables as import, with the shared shapes under $defs. A text can fit
// the schema and still be refused: it doesn't express that the header's counts match the lists,
// that runs don't overlap, or that text stays within Latin-1.
std::string schemaText() {
    JsonWriter w;
    w.beginObject();
    w.field("$schema", "https://json-schema.org/draft/2020-12/schema");
    w.field("title", "Mission text form, version " + std::to_string(kVersion));
    w.field("description",
            "A mission file as JSON. Named fields hold the values the editor knows; \"Unknown\" entries and the "
            "opaque blocks hold every other non-zero byte as [offset, hex] pairs, offsets counted from the start "
            "of their record or block. Keys marked as ignored on import are aids for the reader.");
    w.field("type", "object");
    w.flag("additionalProperties", false);
    w.key("required");
    w.beginArray(true);
    for (const char* k : kTopKeys) w.string(k);
    w.endArray();
    w.key("properties");
    w.beginObject();
    w.key("format");
    w.beginObject(true);
    w.field("const", kFormatName);
    w.endObject();
    w.key("version");
    w.beginObject(true);
    w.field("const", kVersion);
    w.endObject();
    w.key("Header");
    schemaOf(w, headerRecord().root, true);
    w.key("HeaderRest");
    schemaOf(w, headerRestRecord().root, true);
    // The two lists differ only in their record table. The item limit is the one importImage
    // enforces.
    for (const auto& [key, record] :
         {std::pair{"FlightGroups", &flightGroupRecord()}, std::pair{"Messages", &messageRecord()}}) {
        w.key(key);
        w.beginObject();
        w.field("type", "array");
        w.field("maxItems", static_cast<std::int64_t>(kMaxCount));
        w.key("items");
        schemaOf(w, record->root, true);
        w.endObject();
    }
    for (const char* key : {"OpaqueA", "OpaqueB", "OpaqueC"}) {
        w.key(key);
        w.beginObject(true);
        w.field("$ref", "#/$defs/runs");
        w.endObject();
    }
    for (const char* key : {"BriefingTags", "BriefingStrings"}) {
        w.key(key);
        w.beginObject(true);
        w.field("$ref", "#/$defs/table");
        w.endObject();
    }
    w.key("Tail");
    w.beginObject(true);
    w.field("$ref", "#/$defs/runs");
    w.endObject();
    w.endObject();

    w.key("$defs");
    w.beginObject();
    w.key("byte");
    w.beginObject(true);
    w.field("type", "integer");
    w.field("minimum", 0);
    w.field("maximum", 255);
    w.endObject();
    w.key("word");
    w.beginObject(true);
    w.field("type", "integer");
    w.field("minimum", -32768);
    w.field("maximum", 32767);
    w.endObject();
    w.key("hex");
    w.beginObject(true);
    w.field("type", "string");
    // Allows the empty string, which a rest list holds for each text with nothing after it.
    // Capitals are allowed since hexDigit reads them.
    w.field("pattern", "^([0-9A-Fa-f]{2})*$");
    w.endObject();
    w.key("runs");
    w.beginObject();
    w.field("type", "array");
    w.field("description", "[offset, hex] pairs: bytes from the offset on, counted from the start of the record or block.");
    w.key("items");
    w.beginObject();
    w.field("type", "array");
    w.field("minItems", 2);
    w.field("maxItems", 2);
    w.key("prefixItems");
    // Checked by position: the offset first, then the hex digits.
    w.beginArray();
    w.beginObject(true);
    w.field("type", "integer");
    // No maximum is given, because this definition serves records and blocks of different sizes.
    // applyRuns checks the end of the one at hand.
    w.field("minimum", 0);
    w.endObject();
    w.beginObject(true);
    w.field("type", "string");
    // At least one byte here, unlike the hex definition, because applyRuns refuses an entry that
    // is empty.
    w.field("pattern", "^([0-9A-Fa-f]{2})+$");
    w.endObject();
    w.endArray();
    w.endObject();
    w.endObject();
    w.key("table");
    w.beginObject();
    w.field("type", "array");
    w.field("minItems", static_cast<std::int64_t>(block::kStringTableEntries));
    w.field("maxItems", static_cast<std::int64_t>(block::kStringTableEntries));
    w.key("items");
    w.beginObject(true);
    w.key("oneOf");
    // The two spellings that readTable accepts: a string, or an object with a negative Length.
    w.beginArray();
    w.beginObject();
    w.field("type", "string");
    w.field("maxLength", kMaxTableLength);
    w.endObject();
    w.beginObject();
    w.field("type", "object");
    w.flag("additionalProperties", false);
    w.key("required");
    w.beginArray();
    w.string("Length");
    w.endArray();
    w.key("properties");
    w.beginObject();
    w.key("Length");
    w.beginObject();
    w.field("type", "integer");
    w.field("minimum", -32768);
    // Stops at -1 because a length of 0 or more is given by the string form.
    w.field("maximum", -1);
    w.endObject();
    w.endObject();
    w.endObject();
    w.endArray();
    w.endObject();
    w.endObject();
    w.endObject();
    w.endObject();
    return w.take();
}

std::vector<std::string> fieldTableProblems() { return fields::tableProblems(); }

}  // namespace vessik::textform
