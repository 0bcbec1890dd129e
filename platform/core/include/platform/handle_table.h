// Objects handed to Java or a host as an integer. A handle is a positive 32-bit number
// that the table maps back to the object; a pointer is never truncated into an int.
// Handles are not reused while any other is free, so a stale handle (one already
// removed) is refused rather than aliasing a newer object. Safe from several threads;
// the table does not own its objects, and a caller that removes and frees an object
// must make sure no other thread is still using a pointer it got for it.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {

class HandleTable {
public:
    // The new handle (> 0), or 0 when object is null or the table is full.
    int32_t Add(void* object);
    // The object, or nullptr for an unknown, stale or non-positive handle.
    void* Get(int32_t handle) const;
    // Forgets the handle; returns its object, or nullptr when it was not known.
    void* Remove(int32_t handle);
    size_t Size() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<int32_t, void*> objects_;
    int32_t next_ = 1;
};

// The same, for objects of one type.
template <class T>
class TypedHandleTable {
public:
    int32_t Add(T* object) { return table_.Add(object); }
    T* Get(int32_t handle) const { return static_cast<T*>(table_.Get(handle)); }
    T* Remove(int32_t handle) { return static_cast<T*>(table_.Remove(handle)); }
    size_t Size() const { return table_.Size(); }

private:
    HandleTable table_;
};

}  // namespace platform
