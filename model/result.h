// Success or a message for the user; failures are values, never swallowed.
// A success may carry warnings: things the user should know about an
// operation that did what was asked (a save that replaced the file but could
// not keep its owner, for example).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vessik {

class [[nodiscard]] Result {
public:
    static Result success() { return Result(); }
    static Result failure(std::string message) { return Result(std::move(message)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    // The reason of a failure; empty on success.
    const std::string& message() const { return message_; }

    const std::vector<std::string>& warnings() const { return warnings_; }
    Result& addWarning(std::string warning) {
        warnings_.push_back(std::move(warning));
        return *this;
    }

private:
    Result() = default;
    explicit Result(std::string message) : ok_(false), message_(std::move(message)) {}
    bool ok_ = true;
    std::string message_;
    std::vector<std::string> warnings_;
};

}  // namespace vessik
