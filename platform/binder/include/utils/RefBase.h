// Reference-counted objects and the strong pointer that holds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace android {

class RefBase {
public:
    void incStrong(const void* id) const;
    void decStrong(const void* id) const;
    int32_t getStrongCount() const { return strong_.load(); }

protected:
    RefBase() = default;
    virtual ~RefBase() = default;
    // Called when the first strong reference is taken.
    virtual void onFirstRef() {}

private:
    RefBase(const RefBase&) = delete;
    RefBase& operator=(const RefBase&) = delete;
    mutable std::atomic<int32_t> strong_{0};
};

template <typename T>
class sp {
public:
    sp() = default;
    sp(T* other) : ptr_(other) { if (ptr_) ptr_->incStrong(this); }
    sp(const sp& other) : sp(other.ptr_) {}
    sp(sp&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    template <typename U> sp(const sp<U>& other) : sp(other.get()) {}
    ~sp() { if (ptr_) ptr_->decStrong(this); }
    sp& operator=(sp other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    void clear() { sp().swap(*this); }
    void swap(sp& other) noexcept { std::swap(ptr_, other.ptr_); }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const sp& other) const { return ptr_ == other.ptr_; }
    bool operator==(std::nullptr_t) const { return ptr_ == nullptr; }

private:
    T* ptr_ = nullptr;
};

}  // namespace android
