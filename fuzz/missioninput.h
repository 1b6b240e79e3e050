// The fuzzer's input format. A mission file is mostly large blocks the reader
// never looks into (about 104 KB of 110 KB for a small mission); mutating them
// costs time and finds nothing. So the fuzzer's input holds only the parts
// whose values steer the reader -- the header with its counts, the flight
// group and message records, the string tables and any bytes after the end --
// and the fixed blocks are put in from a template when the input is expanded
// into the file the reader sees.
//
// Input layout:
//   byte 0   flags: bit 0 = raw (the rest is the file as it is),
//                   bit 1 = cut (4 bytes follow, little-endian: the file is
//                   cut to at most that many bytes, so ends inside a fixed
//                   block are reachable too),
//                   bits 2-3 = what the fixed blocks hold: 0 a byte pattern,
//                   1 zeros, 2 zeros with a byte here and there, 3 all 0xFF
//                   (the text form writes zero lines and runs of unknown
//                   bytes differently, which one pattern never shows),
//                   bit 4 = made-up texts: a positive string length takes no
//                   characters from the input, they are made up, so long and
//                   odd lengths (256, 32767) cost the input two bytes
//   then, unless raw: the 628-byte header, as many flight group records and
//   messages as its counts say, the tag table and the string table (each
//   128 entries of a 16-bit length and that many characters), then whatever
//   is left, which becomes bytes after the last block.
// Where the input runs out, the file ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "layout.h"

namespace vessik::fuzzcheck {

inline constexpr std::uint8_t kRawInput = 1;
inline constexpr std::uint8_t kCutInput = 2;
inline constexpr std::uint8_t kBlockFillShift = 2;  // two bits
inline constexpr std::uint8_t kMadeUpTexts = 16;

namespace detail {

inline std::int16_t wordAt(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// A fixed block's template: a byte pattern that differs by block and by
// position, so bytes written back in the wrong place do not go unnoticed;
// or, by fill, zeros, zeros with a pattern byte in about one of 61, or 0xFF.
inline const std::vector<std::uint8_t>& templateBlock(std::size_t size, std::uint8_t salt, unsigned fill = 0) {
    static std::vector<std::uint8_t> blocks[4][5];
    std::vector<std::uint8_t>& b = blocks[fill % 4][salt % 5];
    if (b.size() != size) {
        b.resize(size);
        std::uint32_t x = 0x9e3779b9u * (salt + 1u);
        for (std::size_t i = 0; i < size; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            const auto v = static_cast<std::uint8_t>(x);
            switch (fill % 4) {
            case 0: b[i] = v; break;
            case 1: b[i] = 0; break;
            case 2: b[i] = (x >> 8) % 61 == 0 ? static_cast<std::uint8_t>(v | 1) : 0; break;
            default: b[i] = 0xFF; break;
            }
        }
    }
    return b;
}

// Made-up characters of a text: letters, a zero now and then, and bytes
// beyond ASCII, which the text form writes as Latin-1. The sequence repeats
// every 53 * 17 * 64 * 13 characters, so it is made once and sliced: written a
// byte at a time, two tables of 32,767-character texts took most of a run.
inline void appendMadeUpText(std::vector<std::uint8_t>& out, std::size_t n, std::size_t entry) {
    constexpr std::size_t kPeriod = 53 * 17 * 64 * 13;  // 26 = 2 * 13
    static const std::vector<std::uint8_t> pattern = [] {
        std::vector<std::uint8_t> p(kPeriod + 32768);
        for (std::size_t k = 0; k < p.size(); ++k)
            p[k] = k % 53 == 52 ? 0 : k % 17 == 16 ? static_cast<std::uint8_t>(0xC0 + k % 64)
                                                   : static_cast<std::uint8_t>('a' + k % 26);
        return p;
    }();
    const std::size_t from = (entry * 7) % kPeriod;
    n = std::min<std::size_t>(n, 32768);
    out.insert(out.end(), pattern.begin() + static_cast<std::ptrdiff_t>(from),
               pattern.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// Copies n bytes of the input at pos to out; false (copying what there is) when it runs out.
inline bool take(std::span<const std::uint8_t> in, std::size_t& pos, std::size_t n, std::vector<std::uint8_t>& out) {
    const std::size_t have = std::min(n, in.size() - pos);
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(pos),
               in.begin() + static_cast<std::ptrdiff_t>(pos + have));
    pos += have;
    return have == n;
}

inline bool takeStringTable(std::span<const std::uint8_t> in, std::size_t& pos, std::vector<std::uint8_t>& out,
                            bool madeUp = false) {
    for (std::size_t i = 0; i < block::kStringTableEntries; ++i) {
        if (!take(in, pos, 2, out)) return false;
        const std::int16_t length = wordAt(out.data() + out.size() - 2);
        if (length <= 0) continue;
        if (madeUp)
            appendMadeUpText(out, static_cast<std::size_t>(length), i);
        else if (!take(in, pos, static_cast<std::size_t>(length), out))
            return false;
    }
    return true;
}

inline void appendTemplate(std::vector<std::uint8_t>& out, std::size_t size, std::uint8_t salt, unsigned fill = 0) {
    const std::vector<std::uint8_t>& t = templateBlock(size, salt, fill);
    out.insert(out.end(), t.begin(), t.end());
}

}  // namespace detail

// The file the reader sees for a fuzzer input; out is reused to save allocations.
inline void expandInput(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    out.clear();
    if (input.empty()) return;
    const std::uint8_t flags = input[0];
    std::size_t pos = 1;
    std::optional<std::size_t> cut;
    if (flags & kCutInput) {
        if (input.size() < 5) return;
        cut = static_cast<std::size_t>(input[1]) | static_cast<std::size_t>(input[2]) << 8 |
              static_cast<std::size_t>(input[3]) << 16 | static_cast<std::size_t>(input[4]) << 24;
        pos = 5;
    }
    if (flags & kRawInput) {
        out.assign(input.begin() + static_cast<std::ptrdiff_t>(pos), input.end());
    } else {
        [&] {
            using namespace detail;
            const unsigned fill = (flags >> kBlockFillShift) & 3u;
            const bool madeUp = flags & kMadeUpTexts;
            if (!take(input, pos, block::kHeader, out)) return;
            const int fgCount = wordAt(out.data() + hdr::FlightGroupCount.offset);
            const int msgCount = wordAt(out.data() + hdr::MessageCount.offset);
            appendTemplate(out, block::kHeaderRest, 0, fill);
            if (fgCount > 0 && !take(input, pos, static_cast<std::size_t>(fgCount) * block::kFlightGroup, out)) return;
            if (msgCount > 0 && !take(input, pos, static_cast<std::size_t>(msgCount) * block::kMessage, out)) return;
            appendTemplate(out, block::kOpaqueA, 1, fill);
            appendTemplate(out, block::kOpaqueB, 2, fill);
            appendTemplate(out, block::kOpaqueC, 3, fill);
            if (!takeStringTable(input, pos, out, madeUp) || !takeStringTable(input, pos, out, madeUp)) return;
            appendTemplate(out, block::kTail, 4, fill);
            take(input, pos, input.size() - pos, out);
        }();
    }
    if (cut && *cut < out.size()) out.resize(*cut);
}

// The input that expands to a file of the same shape as this one (its fixed
// blocks replaced by the template); a file the structure does not fit, such
// as a cut one, is kept raw.
inline std::vector<std::uint8_t> compactInput(std::span<const std::uint8_t> file) {
    std::vector<std::uint8_t> in{0};
    auto raw = [&] {
        std::vector<std::uint8_t> r{kRawInput};
        r.insert(r.end(), file.begin(), file.end());
        return r;
    };
    std::size_t pos = 0;
    auto copy = [&](std::size_t n) {
        if (n > file.size() - pos) return false;
        in.insert(in.end(), file.begin() + static_cast<std::ptrdiff_t>(pos),
                  file.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return true;
    };
    auto skip = [&](std::size_t n) {
        if (n > file.size() - pos) return false;
        pos += n;
        return true;
    };
    auto table = [&] {
        for (std::size_t i = 0; i < block::kStringTableEntries; ++i) {
            if (!copy(2)) return false;
            const std::int16_t length = detail::wordAt(in.data() + in.size() - 2);
            if (length > 0 && !copy(static_cast<std::size_t>(length))) return false;
        }
        return true;
    };
    if (!copy(block::kHeader)) return raw();
    const int fgCount = detail::wordAt(in.data() + 1 + hdr::FlightGroupCount.offset);
    const int msgCount = detail::wordAt(in.data() + 1 + hdr::MessageCount.offset);
    if (fgCount < 0 || msgCount < 0 || !skip(block::kHeaderRest) ||
        !copy(static_cast<std::size_t>(fgCount) * block::kFlightGroup) ||
        !copy(static_cast<std::size_t>(msgCount) * block::kMessage) ||
        !skip(block::kOpaqueA + block::kOpaqueB + block::kOpaqueC) || !table() || !table() || !skip(block::kTail))
        return raw();
    copy(file.size() - pos);
    return in;
}

}  // namespace vessik::fuzzcheck
