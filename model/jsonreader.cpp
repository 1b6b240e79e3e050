#include "jsonreader.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_set>
#include <utility>

namespace vessik::json {

namespace {

// The text as the parser reads it, one character at a time, in parts. It
// also notes where lines start, for the position of a NUL byte: the parser
// takes a NUL for the end of the text, so the text after it would otherwise
// go unread and unrefused.
class Feed {
public:
    explicit Feed(std::string_view whole)
        : pos_(whole.data()), end_(whole.data() + whole.size()), base_(whole.data()) {}
    explicit Feed(const Refill& refill) : refill_(&refill), buf_(1 << 20) {}

    bool atEnd() {
        if (pos_ != end_) return false;
        if (!refill_ || done_) return true;
        const std::size_t n = (*refill_)(buf_.data(), buf_.size());
        if (n == 0) {
            done_ = true;
            return true;
        }
        consumed_ += static_cast<std::size_t>(end_ - base_);
        base_ = pos_ = buf_.data();
        end_ = pos_ + n;
        return false;
    }
    char peek() const { return *pos_; }
    void advance() {
        const char c = *pos_++;
        if (c == '\n') {
            ++line_;
            lineStart_ = offset();
        } else if (c == '\0' && !sawNul_) {
            sawNul_ = true;
            nulLine_ = line_;
            nulColumn_ = offset() - lineStart_;
        }
    }

    bool sawNul() const { return sawNul_; }
    std::size_t nulLine() const { return nulLine_; }
    std::size_t nulColumn() const { return nulColumn_; }

private:
    std::size_t offset() const { return consumed_ + static_cast<std::size_t>(pos_ - base_); }

    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    const char* base_ = nullptr;  // where the part in hand starts
    const Refill* refill_ = nullptr;
    std::vector<char> buf_;
    std::size_t consumed_ = 0;  // bytes of the parts before this one
    bool done_ = false;
    std::size_t line_ = 1, lineStart_ = 0;
    bool sawNul_ = false;
    std::size_t nulLine_ = 0, nulColumn_ = 0;
};

// The parser reads through an input iterator; both ends share the feed, and
// an iterator is at the end when the feed is.
class FeedIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    explicit FeedIterator(Feed* feed) : feed_(feed) {}
    char operator*() const { return feed_->peek(); }
    FeedIterator& operator++() {
        feed_->advance();
        return *this;
    }
    FeedIterator operator++(int) {
        FeedIterator before = *this;
        feed_->advance();
        return before;
    }
    // Only ever compared with the end.
    bool operator==(const FeedIterator&) const { return feed_->atEnd(); }
    bool operator!=(const FeedIterator& other) const { return !(*this == other); }

private:
    Feed* feed_;
};

bool plainKey(std::string_view k) {
    return !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Builds the value as the parser goes, with the rules above. The stack holds
// the open containers; an object's current key is its last member's.
class Builder {
public:
    Builder(Feed& feed, const ReadHooks& hooks) : feed_(feed), hooks_(hooks) {}

    bool null() { return put(Value(nullptr)); }
    bool boolean(bool v) { return put(Value(v)); }
    bool number_integer(Value::number_integer_t v) { return put(Value(v)); }
    bool number_unsigned(Value::number_unsigned_t v) { return put(Value(v)); }
    bool number_float(Value::number_float_t v, const std::string&) { return put(Value(v)); }
    bool string(std::string& v) { return put(Value(std::move(v))); }
    bool binary(Value::binary_t&) { return true; }  // JSON text has none

    bool start_object(std::size_t) { return open(Value::object()); }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& k) {
        Frame& f = frames_.back();
        auto& members = f.value->get_ref<Value::object_t&>();
        // A few keys are compared in place; a large object gets a set.
        if (f.keys) {
            if (!f.keys->insert(k).second) duplicate(k);
        } else {
            for (const auto& m : members)
                if (m.first == k) duplicate(k);
            if (members.size() >= 16) {
                f.keys = std::make_unique<std::unordered_set<std::string>>();
                for (const auto& m : members) f.keys->insert(m.first);
                f.keys->insert(k);
            }
        }
        // Appended without the map's own search: the keys are known to differ.
        members.Value::object_t::Container::emplace_back(std::move(k), nullptr);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (feed_.sawNul()) nulError();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        std::string what = e.what();
        if (const auto end = what.find("] "); what.starts_with("[json.exception") && end != std::string::npos)
            what.erase(0, end + 2);
        throw ReadError{"not valid JSON: " + what};
    }

    void finish() {
        if (feed_.sawNul()) nulError();
    }

    Value root;

private:
    struct Frame {
        Value* value;
        bool streamed = false;   // a top-level list whose elements are handed over
        std::size_t handed = 0;  // streamed: elements handed over so far
        std::unique_ptr<std::unordered_set<std::string>> keys;
    };

    [[noreturn]] void nulError() const {
        throw ReadError{"not valid JSON: parse error at line " + std::to_string(feed_.nulLine()) + ", column " +
                        std::to_string(feed_.nulColumn()) +
                        ": a NUL byte; JSON allows none, and nothing but white space after the value"};
    }

    // The path through the first n open containers to the value each is
    // building: an array's last element, an object's last member.
    std::string prefix(std::size_t n) const {
        std::string s = "$";
        for (std::size_t i = 0; i < n; ++i) {
            const Frame& f = frames_[i];
            if (f.value->is_array()) {
                const std::size_t size = f.value->size();
                s += "[" + std::to_string(f.streamed ? f.handed : size - 1) + "]";
            } else {
                s += memberPath(f.value->get_ref<const Value::object_t&>().back().first);
            }
        }
        return s;
    }

    [[noreturn]] void duplicate(const std::string& k) const {
        throw ReadError{prefix(frames_.size() - 1) + memberPath(k) + ": duplicate key"};
    }

    // Where a new value goes: the root, the end of an array, or the member
    // whose key came last.
    Value* slot(Value&& v) {
        if (frames_.empty()) {
            root = std::move(v);
            return &root;
        }
        Value& top = *frames_.back().value;
        if (top.is_array()) {
            auto& elements = top.get_ref<Value::array_t&>();
            elements.push_back(std::move(v));
            return &elements.back();
        }
        Value& m = top.get_ref<Value::object_t&>().back().second;
        m = std::move(v);
        return &m;
    }

    bool put(Value&& v) {
        Value* at = slot(std::move(v));
        completed(*at);
        return true;
    }

    bool open(Value&& v) {
        if (frames_.size() >= kMaxDepth)
            throw ReadError{newPath() + ": nested more than " + std::to_string(kMaxDepth) +
                            " levels deep; the text form goes " + std::to_string(kTextFormDepth) + " deep"};
        const bool streamed = frames_.size() == 1 && v.is_array() && root.is_object() && isStreamed(lastRootKey());
        Value* at = slot(std::move(v));
        frames_.push_back(Frame{at, streamed, 0, nullptr});
        return true;
    }

    // The path of a value about to be put into the innermost container.
    std::string newPath() const {
        const Frame& f = frames_.back();
        if (!f.value->is_array()) return prefix(frames_.size());
        return prefix(frames_.size() - 1) + "[" + std::to_string(f.streamed ? f.handed : f.value->size()) + "]";
    }

    bool close() {
        Value* done = frames_.back().value;
        frames_.pop_back();
        completed(*done);
        return true;
    }

    // A value is complete: hand over a streamed list's element, tell of a
    // top-level member.
    void completed(Value& v) {
        if (frames_.size() == 2 && frames_[1].streamed) {
            Frame& list = frames_[1];
            if (hooks_.element) hooks_.element(lastRootKey(), list.handed, v);
            ++list.handed;
            list.value->get_ref<Value::array_t&>().pop_back();
        } else if (frames_.size() == 1 && root.is_object() && hooks_.member) {
            hooks_.member(lastRootKey(), v);
        }
    }

    const std::string& lastRootKey() const { return root.get_ref<const Value::object_t&>().back().first; }
    bool isStreamed(std::string_view key) const {
        return std::find(hooks_.streamedLists.begin(), hooks_.streamedLists.end(), key) != hooks_.streamedLists.end();
    }

    Feed& feed_;
    const ReadHooks& hooks_;
    std::vector<Frame> frames_;
};

Value readFrom(Feed& feed, const ReadHooks& hooks) {
    Builder b(feed, hooks);
    Value::sax_parse(FeedIterator(&feed), FeedIterator(&feed), &b);
    b.finish();
    return std::move(b.root);
}

}  // namespace

Value read(std::string_view text, const ReadHooks& hooks) {
    Feed feed(text);
    return readFrom(feed, hooks);
}

Value read(const Refill& refill, const ReadHooks& hooks) {
    Feed feed(refill);
    return readFrom(feed, hooks);
}

std::string memberPath(std::string_view key) {
    if (plainKey(key)) return "." + std::string(key);
    return "[" + Value(std::string(key)).dump(-1, ' ', true, Value::error_handler_t::replace) + "]";
}

}  // namespace vessik::json
