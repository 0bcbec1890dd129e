// The HEVC body's bounded FIFO: at most 64 entries in fixed slots 1..64 with a linked list
// of filled slots and one of free slots, every operation under the queue's own binary
// semaphore. The body's buffer queues hold buffer headers, DTSQ holds time stamps; the
// component's callbacks and the engine's calls meet in them.
#pragma once

#include <zupSAL.h>

#include <semaphore.h>

#include <cstdint>

namespace zupcalbody {

template <class T>
class Queue {
public:
    static constexpr uint32_t kSlots = 64;

    // name: for the traces; empty: what a pop or peek of an empty queue gives.
    void init(const char* name, T empty) {
        name_ = name;
        empty_ = empty;
        capacity_ = kSlots;
        sem_init(&lock_, 0, 1);
        Reset();
    }
    void destroy() { sem_destroy(&lock_); }

    // How many entries the queue takes (at most 64); false when more are asked for.
    bool setCapacity(uint32_t capacity) {
        if (capacity > kSlots) return false;
        Locked l(this);
        capacity_ = capacity;
        return true;
    }

    // At the tail; a full queue keeps what it has and the push is traced and refused.
    bool push(T value) {
        Locked l(this);
        Trace("pre");
        if (count_ >= capacity_ || free_ == 0) {
            zupSAL_TraceCat(ZUPSAL_CAT_QUEUE, 0, "[%s %d] \"%s\" full: f%u/%u h%u", kTag, __LINE__, name_, count_,
                            capacity_, head_);
            return false;
        }
        const uint8_t slot = free_;
        free_ = next_[slot];
        values_[slot] = value;
        next_[slot] = 0;
        prev_[slot] = tail_;
        if (tail_ != 0) next_[tail_] = slot;
        tail_ = slot;
        if (head_ == 0) head_ = slot;
        ++count_;
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "[%s %d] \"%s\" post: f%u/%u h%u", kTag, __LINE__, name_, count_,
                        capacity_, head_);
        return true;
    }

    T pop() {
        Locked l(this);
        Trace("pre");
        if (head_ == 0) return empty_;
        const uint8_t slot = head_;
        const T value = values_[slot];
        head_ = next_[slot];
        if (head_ != 0) prev_[head_] = 0; else tail_ = 0;
        next_[slot] = free_;
        free_ = slot;
        --count_;
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "[%s %d] \"%s\" post: f%u h%u", kTag, __LINE__, name_, count_, head_);
        return value;
    }

    T peek() {
        Locked l(this);
        Trace("peek");
        return head_ == 0 ? empty_ : values_[head_];
    }

    bool search(T value) {
        Locked l(this);
        for (uint8_t s = head_; s != 0; s = next_[s])
            if (values_[s] == value) return true;
        return false;
    }

    // Every entry in turn, oldest first (the count stays).
    template <class F>
    void forEach(F f) {
        Locked l(this);
        for (uint8_t s = head_; s != 0; s = next_[s]) f(values_[s]);
    }

    uint32_t count() {
        Locked l(this);
        return count_;
    }

    void clear() {
        Locked l(this);
        Reset();
    }

private:
    static constexpr const char* kTag = "zupCalBody_HEVC_QZE_ICS";

    struct Locked {
        explicit Locked(Queue* q) : q(q) { while (sem_wait(&q->lock_) != 0) {} }
        ~Locked() { sem_post(&q->lock_); }
        Queue* q;
    };

    void Trace(const char* when) {
        zupSAL_TraceCat(ZUPSAL_CAT_INFO, 3, "[%s %d] \"%s\" %s: f%u h%u", kTag, __LINE__, name_, when, count_, head_);
    }

    void Reset() {
        count_ = head_ = tail_ = 0;
        for (uint32_t s = 1; s <= kSlots; ++s) next_[s] = uint8_t(s < kSlots ? s + 1 : 0);
        free_ = 1;
    }

    const char* name_ = "";
    T empty_{};
    uint32_t capacity_ = kSlots;  // entries taken: 64 for DTSQ, the buffer count for the others
    uint32_t count_ = 0;
    uint8_t head_ = 0, tail_ = 0, free_ = 0;  // slot numbers, 0 = none
    sem_t lock_;
    T values_[kSlots + 1];
    uint8_t next_[kSlots + 1], prev_[kSlots + 1];
};

}  // namespace zupcalbody
