// Ring of access units shared by the delivery callback (push) and the player (pop), each
// operation under the queue's mutex.
#include "access_unit_queue.h"

#include <cstring>
#include <new>

namespace dmb {

AccessUnitQueue::AccessUnitQueue(uint32_t capacity) : entries_(capacity) {}

int AccessUnitQueue::push(const uint8_t* data, uint32_t size, uint32_t time, uint32_t type) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty() || data == nullptr) return -1;
    if (count_ == entries_.size()) return -3;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!copy) return 0;
    std::memcpy(copy.get(), data, size);
    Entry& e = entries_[write_];
    e.data = std::move(copy);
    e.size = size;
    e.time = time;
    e.type = type;
    write_ = (write_ + 1) % entries_.size();
    ++count_;
    return 0;
}

int AccessUnitQueue::pop(uint8_t* buffer, uint32_t* size, uint32_t* time, uint32_t* type,
                         uint32_t limit) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty()) return -1;
    if (count_ == 0) return -2;
    Entry& e = entries_[read_];
    uint32_t t = 0;
    if (e.size <= limit) {
        if (buffer != nullptr) std::memcpy(buffer, e.data.get(), e.size);
        t = e.time;
    }
    if (size) *size = e.size;
    if (time) *time = t;
    if (type) *type = e.type;
    e = Entry();
    read_ = (read_ + 1) % entries_.size();
    --count_;
    return 0;
}

int AccessUnitQueue::flush() {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty()) return -1;
    if (count_ == 0) return -2;
    for (; count_ > 0; --count_) {
        entries_[read_] = Entry();
        read_ = (read_ + 1) % entries_.size();
    }
    read_ = write_ = 0;
    return 0;
}

uint32_t AccessUnitQueue::count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

}  // namespace dmb
