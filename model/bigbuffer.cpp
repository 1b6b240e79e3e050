#include "bigbuffer.h"

#include <new>

#include "platform.h"

namespace vessik::bigbuffer {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a buffer is an ordinary allocation: rounding it up to whole huge
// pages would waste more than the faults cost.
constexpr std::size_t kLarge = 2 * kHugePage;

bool isLarge(std::size_t n) { return n >= kLarge; }

}  // namespace

bool hugePages() {
    static const bool on = platform::environment("VESSIK_NO_HUGEPAGES").empty();
    return on;
}

void* allocate(std::size_t n) {
    if (!isLarge(n) || !hugePages()) return ::operator new(n);
    const std::size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
    void* p = platform::allocateAligned(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    platform::adviseHugePages(p, rounded);
    return p;
}

void release(void* p, std::size_t n) noexcept {
    if (!isLarge(n) || !hugePages())
        ::operator delete(p);
    else
        platform::releaseAligned(p);
}

}  // namespace vessik::bigbuffer
