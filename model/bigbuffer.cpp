#include "bigbuffer.h"

#include <cstdlib>
#include <sys/mman.h>

namespace vessik::bigbuffer {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a buffer is an ordinary allocation: rounding it up to whole huge
// pages would waste more than the faults cost.
constexpr std::size_t kLarge = 2 * kHugePage;

bool isLarge(std::size_t n) { return n >= kLarge; }

}  // namespace

bool hugePages() {
    static const bool on = std::getenv("VESSIK_NO_HUGEPAGES") == nullptr;
    return on;
}

void* allocate(std::size_t n) {
    if (!isLarge(n) || !hugePages()) return ::operator new(n);
    const std::size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only advice: where the kernel offers no huge pages the buffer works as any other.
    madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void release(void* p, std::size_t n) noexcept {
    if (!isLarge(n) || !hugePages())
        ::operator delete(p);
    else
        std::free(p);
}

}  // namespace vessik::bigbuffer
