// Ring of access units shared by the delivery callback (push) and the player (pop), each
// operation under the queue's mutex.
#include "access_unit_queue.h"

#include <cstring>
#include <new>

namespace dmb {

AccessUnitQueue::AccessUnitQueue(uint32_t capacity) : entries_(capacity) {}

AccessUnitQueue::Entry* AccessUnitQueue::vacant() {
    if (entries_.empty() || count_ == entries_.size()) return nullptr;
    return &entries_[write_];
}

void AccessUnitQueue::queued(Entry& e, uint32_t size, uint32_t time, uint32_t type) {
    e.size = size;
    e.time = time;
    e.type = type;
    write_ = (write_ + 1) % entries_.size();
    ++count_;
}

int AccessUnitQueue::push(const uint8_t* data, uint32_t size, uint32_t time, uint32_t type) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty() || data == nullptr) return -1;
    Entry* e = vacant();
    if (e == nullptr) return -3;
    if (e->data.size() < size) {
        try {
            e->data.resize(size);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    if (size > 0) std::memcpy(e->data.data(), data, size);
    e->offset = 0;
    queued(*e, size, time, type);
    return 0;
}

int AccessUnitQueue::push(ByteBuffer& buffer, uint32_t offset, uint32_t size,
                          uint32_t time, uint32_t type) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty() || offset > buffer.size() || size > buffer.size() - offset) return -1;
    Entry* e = vacant();
    if (e == nullptr) return -3;
    e->data.swap(buffer);
    e->offset = offset;
    queued(*e, size, time, type);
    return 0;
}

// The slot keeps a buffer of an ordinary unit's size for the next push, so a stream of
// access units is not one allocation and one free each; a larger one is given back.
void AccessUnitQueue::release(Entry& e) {
    if (e.data.capacity() > kKeptCapacity) ByteBuffer().swap(e.data);
    e.offset = e.size = e.time = e.type = 0;
}

int AccessUnitQueue::pop(uint8_t* buffer, uint32_t* size, uint32_t* time, uint32_t* type,
                         uint32_t limit) {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty()) return -1;
    if (count_ == 0) return -2;
    Entry& e = entries_[read_];
    uint32_t t = 0;
    if (e.size <= limit) {
        if (buffer != nullptr && e.size > 0) std::memcpy(buffer, e.data.data() + e.offset, e.size);
        t = e.time;
    }
    if (size) *size = e.size;
    if (time) *time = t;
    if (type) *type = e.type;
    release(e);
    read_ = (read_ + 1) % entries_.size();
    --count_;
    return 0;
}

int AccessUnitQueue::flush() {
    std::lock_guard<std::mutex> hold(lock_);
    if (entries_.empty()) return -1;
    if (count_ == 0) return -2;
    for (; count_ > 0; --count_) {
        release(entries_[read_]);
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
