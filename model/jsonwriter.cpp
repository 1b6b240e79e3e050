/*
 * Writes JSON text into one string buffer, taking commas, line breaks and two-space indentation
 * from a stack of open containers. Each key and value first passes beforeValue, which picks the
 * separator; a key sets a flag so that the value after it gets none. The caller must pair opens
 * with closes and, in an object, put a key before each value.
 */
#include "jsonwriter.h"

#include <cstdio>

namespace vessik {

std::string latin1ToUtf8(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = p[i];
        // Bytes from 0x80 up take two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

void JsonWriter::newline() {
    // The only place that flushes by size, so parts end between lines; a long compact container
    // can take a part past partBytes_.
    if (sink_ && out_.size() >= partBytes_) flush();
    out_.push_back('\n');
    out_.append(2 * levels_.size(), ' ');
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (!level.empty) out_.push_back(',');
    if (level.compact) {
        if (!level.empty) out_.push_back(' ');
    } else {
        newline();
    }
    level.empty = false;
}

void JsonWriter::open(char bracket, bool compact) {
    beforeValue();
    out_.push_back(bracket);
    // Everything inside a one-line container stays on that line.
    const bool inCompact = !levels_.empty() && levels_.back().compact;
    levels_.push_back({compact || inCompact, true});
}

void JsonWriter::close(char bracket) {
    const Level level = levels_.back();
    levels_.pop_back();
    // The level is popped first, so the bracket lines up with the line that opened it; an empty
    // container stays as "[]" or "{}".
    if (!level.compact && !level.empty) newline();
    out_.push_back(bracket);
    if (levels_.empty()) out_.push_back('\n');
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    appendQuoted(name);
    out_ += ": ";
    afterKey_ = true;
}

void JsonWriter::null() {
    beforeValue();
    out_ += "null";
}

void JsonWriter::number(std::int64_t value) {
    beforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
}

void JsonWriter::string(std::string_view utf8) {
    beforeValue();
    appendQuoted(utf8);
}

void JsonWriter::appendQuoted(std::string_view utf8) {
    out_.push_back('"');
    for (char c : utf8) {
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            // Without the cast, UTF-8 bytes would be negative where char is signed and would be
            // escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[7];
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
                out_ += esc;
            } else {
                out_.push_back(c);
            }
        }
    }
    out_.push_back('"');
}

}  // namespace vessik
