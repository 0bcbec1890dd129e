// Reads an HEVC stream (MP4 or Annex B) the way the player's demuxer hands it to a codec
// body: the configuration record of the container, and one access unit per coded picture
// with its decode and display times in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bodyplayer {

struct HevcUnit {
    std::vector<uint8_t> data;
    uint32_t dts, pts;  // an Annex B stream has no times: both count frames at 25 fps
};

struct HevcStream {
    std::vector<uint8_t> config;  // MP4: the hvcC record; Annex B: empty (in-band)
    int width = 0, height = 0;
    std::vector<HevcUnit> units;
};

// False when the file cannot be read or holds no HEVC video.
bool ReadHevcStream(const std::string& path, HevcStream* stream);

}  // namespace bodyplayer
