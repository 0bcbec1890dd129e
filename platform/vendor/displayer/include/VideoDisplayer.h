// The codec vendor's displayer list (libzupvideodisplayer): the player's displayers, each
// with the identifier the engine hands a codec body, in one list under one mutex. A body
// tells its displayer the visible size when the crop changes; the stand-in records it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace android {

class __attribute__((visibility("default"))) VideoDisplayer {
public:
    explicit VideoDisplayer(uint32_t id) : id_(id) {}
    virtual ~VideoDisplayer() = default;

    uint32_t getId() const { return id_; }
    // The visible part of the pictures to come.
    virtual void setVisibleSize(int32_t left, int32_t top, int32_t width, int32_t height);

    struct Rect {
        int32_t left, top, width, height;
    };
    // What setVisibleSize was given, in order.
    std::vector<Rect> visibleSizes() const;

    static std::vector<VideoDisplayer*> m_vectorDisplayer;
    static std::mutex m_mutexForVideoRendererVector;

private:
    const uint32_t id_;
    mutable std::mutex lock_;
    std::vector<Rect> visible_;
};

}  // namespace android
