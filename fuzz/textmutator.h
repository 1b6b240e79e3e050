// A structure-aware mutation of the text form, for the import harness that
// starts from valid missions: the text is parsed, one value, key or length in
// it is changed, and it is written back. Byte-level mutation of the same
// seeds breaks the JSON or its skeleton at nearly every step, so import
// refuses almost all of them before it looks at a field; this way most
// mutants are missions import reads as far as their one odd value.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vessik::fuzzcheck {

namespace textmutation {

using Json = nlohmann::ordered_json;
using Rng = std::minstd_rand;

inline std::size_t below(Rng& rng, std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); }

// Values at the edges of the field widths and of JSON's integers.
inline Json edgeNumber(Rng& rng, const Json& old) {
    static const std::int64_t edges[] = {0,     1,     -1,     2,      7,      8,           15,          16,
                                         127,   128,   -128,   -129,   255,    256,         32767,       32768,
                                         -32768, -32769, 65535, 65536, 2147483647, -2147483648LL, 4294967295LL,
                                         4294967296LL, INT64_MAX, INT64_MIN};
    switch (below(rng, 6)) {
    case 0:
        if (old.is_number_integer()) return static_cast<std::int64_t>(static_cast<std::uint64_t>(old.get<std::int64_t>()) + 1);
        break;
    case 1:
        if (old.is_number_integer()) return static_cast<std::int64_t>(static_cast<std::uint64_t>(old.get<std::int64_t>()) - 1);
        break;
    case 2: return std::uint64_t{UINT64_MAX};
    case 3: return below(rng, 2) ? Json(1.5) : Json(-0.0);
    default: break;
    }
    return edges[below(rng, std::size(edges))];
}

// Code points of a UTF-8 string (the text form's strings are valid UTF-8), so
// a string is cut and extended by characters, never inside one.
inline std::vector<char32_t> codePoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

inline std::string utf8(const std::vector<char32_t>& cps) {
    std::string s;
    for (const char32_t c : cps) {
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | c >> 6);
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | c >> 12);
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | c >> 18);
            s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

// Characters the text form treats differently: Latin-1 and beyond, a NUL,
// controls, a hex digit's neighbours.
inline char32_t oddChar(Rng& rng) {
    static const char32_t chars[] = {0, 1, '\n', '"', '\\', '0', '9', 'a', 'f', 'g', 'A', 'F', 0x7F, 0x80, 0xE9, 0xFF,
                                     0x100, 0x20AC, 0xFFFD, 0x1F600};
    return chars[below(rng, std::size(chars))];
}

// A run's bytes in hex: kept hex and of whole bytes, mostly.
inline bool isHex(const std::string& s) {
    return !s.empty() && s.size() % 2 == 0 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

inline void mutateHex(Rng& rng, Json& v) {
    std::string s = v.get<std::string>();
    static const char digits[] = "0123456789abcdef";
    switch (below(rng, 4)) {
    case 0: s[below(rng, s.size())] = digits[below(rng, 16)]; break;
    case 1: s.resize(2 + 2 * below(rng, s.size() / 2)); break;  // fewer bytes, one at least
    case 2: s.insert(2 * below(rng, s.size() / 2 + 1), below(rng, 2) ? "00" : "ff"); break;
    default: s.assign(s.size(), below(rng, 2) ? '0' : 'f'); break;  // zeros, which export leaves out
    }
    v = s;
}

inline void mutateString(Rng& rng, Json& v, bool otherKind = true) {
    if (!otherKind && isHex(v.get<std::string>()) && below(rng, 8) != 0) {
        mutateHex(rng, v);
        return;
    }
    std::vector<char32_t> cps = codePoints(v.get<std::string>());
    switch (below(rng, otherKind ? 7 : 6)) {
    case 0:  // cut
        cps.resize(below(rng, cps.size() + 1));
        break;
    case 1: {  // one character more, or one fewer (an odd number of hex digits)
        if (!cps.empty() && below(rng, 2)) cps.erase(cps.begin() + static_cast<std::ptrdiff_t>(below(rng, cps.size())));
        else cps.insert(cps.begin() + static_cast<std::ptrdiff_t>(below(rng, cps.size() + 1)), cps.empty() ? U'0' : cps[below(rng, cps.size())]);
        break;
    }
    case 2:  // one character changed
        if (cps.empty()) cps.push_back(oddChar(rng));
        else cps[below(rng, cps.size())] = oddChar(rng);
        break;
    case 3: {  // grown to a length at an edge of the fields and tables
        static const std::size_t lengths[] = {1, 2, 12, 13, 16, 17, 255, 256, 257, 300, 4096, 32767, 32768};
        const std::size_t n = lengths[below(rng, std::size(lengths))];
        const char32_t fill = cps.empty() ? U'a' : cps.back();
        cps.resize(n, fill);
        break;
    }
    case 4: {  // doubled
        const std::vector<char32_t> copy = cps;
        cps.insert(cps.end(), copy.begin(), copy.end());
        break;
    }
    case 5: cps.clear(); break;
    default: v = edgeNumber(rng, v); return;  // a number where a text was
    }
    v = utf8(cps);
}

// A change that keeps the value's kind and most often its range: a number a
// little off or a byte's value, a text changed as mutateString changes it.
inline void mutateNear(Rng& rng, Json& v) {
    if (v.is_number_integer()) {
        // Unsigned arithmetic: the edges of 64 bits wrap instead of overflowing.
        const auto old = static_cast<std::uint64_t>(v.get<std::int64_t>());
        const std::uint64_t size = std::min<std::uint64_t>(v.get<std::int64_t>() < 0 ? 0 - old : old, 1u << 20);
        switch (below(rng, 4)) {
        case 0: v = static_cast<std::int64_t>(old + 1); break;
        case 1: v = static_cast<std::int64_t>(old - 1); break;
        case 2: v = static_cast<std::int64_t>(below(rng, 256)); break;
        default: v = static_cast<std::int64_t>(below(rng, static_cast<std::size_t>(size * 2 + 2))); break;
        }
    } else if (v.is_string()) {
        mutateString(rng, v, false);
    } else if (v.is_structured() && !v.empty()) {
        mutateNear(rng, *v.begin());
    } else {
        v = edgeNumber(rng, v);
    }
}

// Every value in the part of the document chosen, so one can be changed in place.
inline void collect(Json& v, std::vector<Json*>& out) {
    out.push_back(&v);
    if (v.is_structured())
        for (auto& child : v) collect(child, out);
}

inline void mutateArray(Rng& rng, Json& a, const Json& root) {
    if (a.empty()) return;  // what an empty table holds is not known here
    const std::size_t i = below(rng, a.size());
    // A run, [offset, "hex"]: its offset or its bytes, as a rule.
    if (a.size() == 2 && a[0].is_number_integer() && a[1].is_string() && below(rng, 8) != 0) {
        mutateNear(rng, a[i]);
        return;
    }
    switch (below(rng, 10)) {
    case 0:
    case 1:
    case 2: a.erase(i); break;
    case 3:
    case 4:
    case 5: a.insert(a.begin() + static_cast<std::ptrdiff_t>(below(rng, a.size() + 1)), a[i]); break;  // a copy
    case 6: std::swap(a[i], a[below(rng, a.size())]); break;
    case 7: a.erase(a.begin() + static_cast<std::ptrdiff_t>(below(rng, a.size() + 1)), a.end()); break;  // cut
    case 8: mutateNear(rng, a[i]); break;
    default: {
        // An element of another array of the document: a flight group where
        // a message was, a string table's entry among runs.
        std::vector<const Json*> arrays;
        for (const auto& part : root)
            if (part.is_array() && !part.empty()) arrays.push_back(&part);
        if (arrays.empty()) break;
        const Json& from = *arrays[below(rng, arrays.size())];
        a.push_back(from[below(rng, from.size())]);
        break;
    }
    }
}

inline void mutateObject(Rng& rng, Json& o, const std::vector<std::string>& keys) {
    if (o.empty() || keys.empty()) {
        o["Unknown"] = Json::array();
        return;
    }
    auto it = std::next(o.begin(), static_cast<std::ptrdiff_t>(below(rng, o.size())));
    switch (below(rng, 3)) {
    case 0: o.erase(it); break;  // a key left out
    case 1: {                   // a key renamed to another the text form knows
        const std::string& to = keys[below(rng, keys.size())];
        if (o.contains(to)) break;
        Json value = it.value();
        o.erase(it);
        o[to] = std::move(value);
        break;
    }
    default: {  // a key added, with a copy of a neighbour's value
        Json value = it.value();
        o[below(rng, 4) == 0 ? std::string("Extra") : keys[below(rng, keys.size())]] = std::move(value);
        break;
    }
    }
}

inline void keysOf(const Json& v, std::vector<std::string>& keys) {
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) keys.push_back(it.key());
            keysOf(it.value(), keys);
        }
    else if (v.is_array())
        for (const auto& e : v) keysOf(e, keys);
}

// Changes one thing in the document; false (the document as it was) when
// the draw changed nothing.
inline bool changeOne(Rng& rng, Json& doc) {
    std::vector<std::string> keys;
    keysOf(doc, keys);
    // The part: a record, a table or a block; "format" and "version" change
    // only with the skeleton, as a mutant without them reads no further.
    std::vector<Json*> parts;
    for (auto& p : doc)
        if (p.is_structured() && !p.empty()) parts.push_back(&p);
    if (parts.empty()) return false;
    Json& part = *parts[below(rng, parts.size())];
    std::vector<Json*> places;
    collect(part, places);
    // Mostly a value changed within its kind (a number near it, a text cut or
    // grown), which import reads as far as that value; now and then a value
    // at an edge or of another kind, an entry added or taken away, or a key.
    Json& v = *places[below(rng, places.size())];
    const std::size_t what = below(rng, 32);
    Json* target = what == 0 ? &doc : &v;
    if (what != 0 && v.is_object() && what >= 2) {
        if (v.empty()) return false;
        target = &std::next(v.begin(), static_cast<std::ptrdiff_t>(below(rng, v.size()))).value();
    }
    // What was there, to tell a change from a swap of one entry with itself.
    const Json before = *target;
    if (what == 0) {
        mutateObject(rng, doc, keys);  // the skeleton itself
    } else if (v.is_array()) {
        mutateArray(rng, v, doc);
    } else if (v.is_object()) {
        if (what < 2) mutateObject(rng, v, keys);
        else mutateNear(rng, *target);
    } else if (what < 6) {
        v = edgeNumber(rng, v);
    } else {
        mutateNear(rng, v);
    }
    return *target != before;
}

}  // namespace textmutation

// The text with one thing in it changed, or nothing when it is not JSON (the
// caller falls back to changing bytes). A part of the mission (header, flight
// groups, a block) is chosen first and then a value in it, so the many runs
// of unknown bytes do not draw nearly every change.
inline std::optional<std::string> mutateTextForm(const std::string& text, std::uint32_t seed) {
    using namespace textmutation;
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.empty()) return std::nullopt;
    Rng rng(seed | 1u);
    // A draw that changes nothing (a swap of one entry with itself) leaves
    // the document as it was; then another is drawn.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!changeOne(rng, doc)) continue;
        // Written back indented as export writes it, or now and then on one line.
        try {
            return doc.dump(below(rng, 4) == 0 ? -1 : 2);
        } catch (const Json::exception&) {
            return std::nullopt;
        }
    }
    return doc.dump(-1);
}

}  // namespace vessik::fuzzcheck
