// Two-channel frame queue (see audio_queue.h): the engine pushes host buffers in and
// takes 256-sample frames out for its chains, and processed samples back.
#include "audio_queue.h"

#include <stdexcept>

namespace kxutil {

AudioQueue::AudioQueue(int frame_length, int channels)
    : frame_length_(frame_length), channels_(channels) {
    if (frame_length < 1 || frame_length > (1 << 20))
        throw std::invalid_argument("frame length out of range");
    for (int c = 0; c < kChannels; ++c) {
        waiting_[c] = std::make_shared<RingBuffer>(3 * frame_length);
        processed_[c] = std::make_shared<RingBuffer>(3 * frame_length);
        processed_[c]->Stuff(frame_length);
    }
}

int AudioQueue::PushWaitedQueue(short** channels, int n) {
    for (int c = 0; c < kChannels; ++c) waiting_[c]->Write(channels[c], n);
    if (n < frame_length_ && waiting_[0]->Size() < frame_length_) {
        for (int c = 0; c < kChannels; ++c) processed_[c]->Read(channels[c], n);
        return 0;
    }
    for (int c = 0; c < kChannels; ++c) waiting_[c]->Read(channels[c], frame_length_);
    return 1;
}

int AudioQueue::PushProcessedQueue(short** channels, int n) {
    for (int c = 0; c < kChannels; ++c) {
        processed_[c]->Write(channels[c], frame_length_);
        processed_[c]->Read(channels[c], n);
    }
    return 0;
}

}  // namespace kxutil
