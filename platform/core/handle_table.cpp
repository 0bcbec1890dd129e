// Positive integer handles for objects; see handle_table.h.
#include <platform/handle_table.h>

#include <limits>

namespace platform {

int32_t HandleTable::Add(void* object) {
    if (object == nullptr) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    if (objects_.size() >= static_cast<size_t>(kMax)) return 0;
    // Counting up means a freed handle comes back only after every other one was used.
    while (objects_.count(next_) != 0) next_ = (next_ == kMax) ? 1 : next_ + 1;
    int32_t handle = next_;
    next_ = (next_ == kMax) ? 1 : next_ + 1;
    objects_.emplace(handle, object);
    return handle;
}

void* HandleTable::Get(int32_t handle) const {
    if (handle <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
}

void* HandleTable::Remove(int32_t handle) {
    if (handle <= 0) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) return nullptr;
    void* object = it->second;
    objects_.erase(it);
    return object;
}

size_t HandleTable::Size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return objects_.size();
}

}  // namespace platform
