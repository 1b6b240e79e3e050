// A small streaming JSON writer that keeps keys in the order they are written,
// so a dump follows the layout of the records and two dumps diff line by line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vessik {

// Single-byte (Latin-1) texts of a mission as UTF-8: every byte is one character.
std::string latin1ToUtf8(const std::uint8_t* p, std::size_t n);
inline std::string latin1ToUtf8(std::string_view s) {
    return latin1ToUtf8(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

class JsonWriter {
public:
    // A compact container is written on one line, with everything inside it.
    void beginObject(bool compact = false) { open('{', compact); }
    void endObject() { close('}'); }
    void beginArray(bool compact = false) { open('[', compact); }
    void endArray() { close(']'); }

    void key(std::string_view name);
    void number(std::int64_t value);
    void string(std::string_view utf8);
    void boolean(bool value);
    void null();

    // Shorthands for a key followed by its value.
    void field(std::string_view name, std::int64_t value) {
        key(name);
        number(value);
    }
    void field(std::string_view name, std::string_view utf8) {
        key(name);
        string(utf8);
    }
    // Not an overload of field: a string literal would convert to bool.
    void flag(std::string_view name, bool value) {
        key(name);
        boolean(value);
    }

    // From now on, the text goes to sink in parts of about partBytes,
    // between two lines, instead of staying in text(); flush() hands over
    // the rest. A text of hundreds of megabytes is then never held whole.
    void streamTo(std::function<void(std::string_view)> sink, std::size_t partBytes = 1 << 20) {
        sink_ = std::move(sink);
        partBytes_ = partBytes;
        out_.reserve(partBytes + 4096);
    }
    void flush() {
        if (sink_ && !out_.empty()) sink_(out_);
        out_.clear();
    }

    // The document so far; complete once every container is closed.
    const std::string& text() const { return out_; }
    // Hands the document over without copying it (large missions give
    // hundreds of megabytes of text).
    std::string take() { return std::move(out_); }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

private:
    struct Level {
        bool compact;
        bool empty;
    };
    void open(char bracket, bool compact);
    void close(char bracket);
    void beforeValue();
    void appendQuoted(std::string_view utf8);
    void newline();

    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    std::function<void(std::string_view)> sink_;
    std::size_t partBytes_ = 0;
};

}  // namespace vessik
