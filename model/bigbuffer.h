// Byte buffers for the large blocks of a mission (tens of megabytes at the
// most flight groups). Growing one leaves the new bytes uninitialised: they
// are always filled by a read or a copy right after, and zero-filling first
// would touch every page twice. Large buffers are asked to be backed by huge
// pages, since faulting in a fresh 4 KiB page costs tens of microseconds here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace vessik {

namespace bigbuffer {
// Raw storage; n bytes, suitably aligned; large ones advised as huge pages.
void* allocate(std::size_t n);
void release(void* p, std::size_t n) noexcept;
// Whether large buffers are advised as huge pages (off when the environment
// sets VESSIK_NO_HUGEPAGES, for measuring the difference).
bool hugePages();
}  // namespace bigbuffer

template <class T>
struct BigBufferAllocator {
    using value_type = T;
    BigBufferAllocator() = default;
    template <class U>
    BigBufferAllocator(const BigBufferAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(bigbuffer::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { bigbuffer::release(p, n * sizeof(T)); }
    // resize() without a value leaves the bytes as they were.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const BigBufferAllocator<U>&) const noexcept {
        return true;
    }
};

using ByteBuffer = std::vector<std::uint8_t, BigBufferAllocator<std::uint8_t>>;

}  // namespace vessik
