// Success or a message for the user; failures are values, never swallowed.
#pragma once

#include <string>
#include <utility>

namespace vessik {

class [[nodiscard]] Result {
public:
    static Result success() { return Result(); }
    static Result failure(std::string message) { return Result(std::move(message)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const std::string& message() const { return message_; }

private:
    Result() = default;
    explicit Result(std::string message) : ok_(false), message_(std::move(message)) {}
    bool ok_ = true;
    std::string message_;
};

}  // namespace vessik
