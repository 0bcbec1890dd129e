// A fixed ring of access units with their times and types, one per stream of the bitstream
// object. Filled by the delivery callback while packets are fed; emptied by getNextFrame,
// possibly on another thread: every operation holds the queue's mutex throughout.
#ifndef DMB_TSDEMUX_ACCESS_UNIT_QUEUE_H
#define DMB_TSDEMUX_ACCESS_UNIT_QUEUE_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "byte_buffer.h"

namespace dmb {

class AccessUnitQueue {
public:
    explicit AccessUnitQueue(uint32_t capacity);

    // -1 without storage or for null data, -3 when full (the unit is dropped), else 0 (an
    // access unit whose copy cannot be allocated is dropped as well).
    int push(const uint8_t* data, uint32_t size, uint32_t time, uint32_t type);
    // The same for the size bytes at offset of buffer, which the queue takes in exchange
    // for a buffer of its own (empty, or one that held an earlier unit) instead of copying
    // them; when the unit is not queued, buffer is left as it was.
    int push(ByteBuffer& buffer, uint32_t offset, uint32_t size, uint32_t time,
             uint32_t type);
    // -1 without storage, -2 when empty. Otherwise takes the oldest unit: copies it into
    // buffer (when not null) and reports its time if its size is at most limit; a larger one
    // is consumed with nothing copied and time 0. Size and type are always reported.
    int pop(uint8_t* buffer, uint32_t* size, uint32_t* time, uint32_t* type, uint32_t limit);
    // -1 without storage, -2 when already empty, else 0 after releasing every unit.
    int flush();
    uint32_t count() const;

private:
    struct Entry {
        ByteBuffer data;  // the unit lies at offset
        uint32_t offset = 0;
        uint32_t size = 0;          // bytes
        uint32_t time = 0;          // ms
        uint32_t type = 0;          // NAL unit type for video
    };
    // The entry at the write index, or null when the queue is full or has no storage.
    Entry* vacant();
    void queued(Entry& e, uint32_t size, uint32_t time, uint32_t type);
    static constexpr uint32_t kKeptCapacity = 64 * 1024;
    static void release(Entry& e);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;  // capacity entries, empty when storage failed
    uint32_t write_ = 0;
    uint32_t read_ = 0;
    uint32_t count_ = 0;
};

}  // namespace dmb

#endif
