// The byte buffer that carries an access unit from the PES channel that collects it to the
// queue that hands it to the player: the two swap buffers instead of copying the unit, and
// bytes a buffer grows by are left unset, since they are written before they are read.
#ifndef DMB_TSDEMUX_BYTE_BUFFER_H
#define DMB_TSDEMUX_BYTE_BUFFER_H

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace dmb {

template <typename T>
struct UnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteBuffer = std::vector<uint8_t, UnsetAllocator<uint8_t>>;

}  // namespace dmb

#endif
