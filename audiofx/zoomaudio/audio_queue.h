// Two-channel frame queue: cuts buffers of any length into frames of a fixed length and
// hands processed samples back in the amounts the caller asks for. The processed side
// starts with one frame of zeros, so output lags input by exactly one frame.
#ifndef AUDIOFX_ZOOMAUDIO_AUDIO_QUEUE_H
#define AUDIOFX_ZOOMAUDIO_AUDIO_QUEUE_H

#include "ring_buffer.h"

#include <array>
#include <memory>

namespace kxutil {

class AudioQueue {
public:
    // Always two channels; every ring holds three frames.
    AudioQueue(int frame_length, int channels);
    virtual ~AudioQueue() = default;

    // channels: two arrays of at least frame_length samples; 0 <= n <= frame_length.
    // Appends n samples per channel to the waiting queues. With a full frame waiting it
    // moves that frame into the arrays and returns 1; otherwise it puts the n oldest
    // processed samples into the arrays and returns 0.
    int PushWaitedQueue(short** channels, int n);
    // Appends one processed frame per channel, then moves the n oldest processed samples
    // back into the arrays. Returns 0.
    int PushProcessedQueue(short** channels, int n);

    int frame_length() const { return frame_length_; }

private:
    static constexpr int kChannels = 2;
    int frame_length_;                                      // samples per channel per frame
    int channels_;                                          // as given; storage is for two
    std::array<std::shared_ptr<RingBuffer>, kChannels> waiting_;    // input of a partial frame
    std::array<std::shared_ptr<RingBuffer>, kChannels> processed_;  // output not yet handed back
};

}  // namespace kxutil

#endif
