// The displayer list stand-in: the list and its mutex, and a visible-size call that
// records its arguments for the tests.
#include "VideoDisplayer.h"

namespace android {

std::vector<VideoDisplayer*> VideoDisplayer::m_vectorDisplayer;
std::mutex VideoDisplayer::m_mutexForVideoRendererVector;

void VideoDisplayer::setVisibleSize(int32_t left, int32_t top, int32_t width, int32_t height) {
    std::lock_guard<std::mutex> l(lock_);
    visible_.push_back({left, top, width, height});
}

std::vector<VideoDisplayer::Rect> VideoDisplayer::visibleSizes() const {
    std::lock_guard<std::mutex> l(lock_);
    return visible_;
}

}  // namespace android
