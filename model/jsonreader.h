// The one JSON reader for every text the program takes (a mission's text
// form, copied flight groups), so that all of them follow the same rules of
// syntax with the same messages: strict JSON, nothing after the value but
// white space (a NUL byte included), no key twice in an object, nesting at
// most kMaxDepth deep. It reads in time linear in the text and can hand the
// elements of the top-level lists over one by one as they are complete, so a
// text of hundreds of megabytes never becomes one tree.
//
// What a text must hold (its keys, their types and ranges) is its reader's
// rule, not this one's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vessik::json {

// ordered_json keeps keys in the order of the text; the order itself carries
// nothing, but it keeps error reports in reading order.
using Value = nlohmann::ordered_json;

// A refusal: a message for the user, "PATH: problem" or "not valid JSON: ...".
struct ReadError {
    std::string message;
};

// The text form nests seven deep (an order point in a flight group); the
// limit leaves room and stays far from what recursion can bear.
inline constexpr std::size_t kMaxDepth = 16;
inline constexpr std::size_t kTextFormDepth = 7;

struct ReadHooks {
    // Top-level keys whose arrays are not kept: each element goes to
    // element() as soon as it is complete and is dropped after, so the
    // array in the result is empty.
    std::vector<std::string_view> streamedLists;
    std::function<void(std::string_view list, std::size_t index, Value& element)> element;
    // Each member of the top-level object, once its value is complete (a
    // streamed list empty by then): lets a reader refuse a wrong format early.
    std::function<void(std::string_view key, const Value& value)> member;
};

// Gives the next part of the text: up to n bytes into buf, 0 at the end.
// May throw ReadError (a failed read).
using Refill = std::function<std::size_t(char* buf, std::size_t n)>;

// The value of the text. Throws ReadError, and whatever the hooks throw.
Value read(std::string_view text, const ReadHooks& hooks = {});
Value read(const Refill& refill, const ReadHooks& hooks = {});

// A member's part of a path: ".Name", or ["odd key"] for a key that is not
// a plain word.
std::string memberPath(std::string_view key);

}  // namespace vessik::json
