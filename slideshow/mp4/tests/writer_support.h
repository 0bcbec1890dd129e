// What the writer tests share: elementary streams cut into the units the host hands the
// writer, boxes found in a written file, and a writer opened on a scratch file with a
// fixed clock.
#pragma once

#include <mp4/mp4_writer.h>

#include <platform/clock.h>

#include <string>
#include <vector>

#include "clips.h"

namespace mp4test {

// MPEG-4 frames cut by the writer's own search (VOS header in front of the first).
std::vector<Bytes> CutM4v(const Bytes& stream, std::vector<int>* keys = nullptr);
// H.263 pictures, each from its byte-aligned picture start code.
std::vector<Bytes> CutH263(const Bytes& stream);
// H.264 access units with their start codes: a unit begins at a parameter set, SEI or
// delimiter after a slice, or at a slice whose first macroblock is 0.
std::vector<Bytes> CutAnnexB(const Bytes& stream);
// ADTS frames with their headers.
std::vector<Bytes> CutAdts(const Bytes& stream);

// The box at path (each element a type, entered from the previous box's payload) in the
// bytes from begin; empty when missing. Sample entries are entered past their fixed part.
Bytes FindBox(const Bytes& file, std::initializer_list<const char*> path);
std::vector<Bytes> TopBoxes(const Bytes& file);

// The 32-bit fields of a full box after its header: the entry count, then the table.
std::vector<unsigned> TableWords(const Bytes& box, size_t skip = 12);

// The four-character code of c (0 for null).
uint32_t Code4(const char* c);

// An output record for the codecs, with the summary fields the writer takes.
MP4FileInfo OutputInfo(const char* video, const char* audio);

// One packet of a stream as ffprobe lists it: presentation time and duration in the
// track's timescale, size, key flag.
struct ProbedPacket {
    long long pts = -1, size = -1, duration = -1;
    bool key = false;
};
std::vector<ProbedPacket> ProbePackets(const std::string& path, const std::string& stream);

// Fixes the creation time of every file written while it lives.
class FixedClock {
public:
    explicit FixedClock(int64_t unixSeconds = 1700000000) {
        clock_.SetWallSeconds(unixSeconds);
        platform::SetClockForTesting(&clock_);
    }
    ~FixedClock() { platform::SetClockForTesting(nullptr); }

private:
    platform::ManualClock clock_;
};

// Writes a whole file: opens path, adds each video unit with duration, closes. 100 or the
// first failure.
int WriteVideoFile(const std::string& path, MP4FileInfo info, const std::vector<Bytes>& frames, uint32_t duration,
                   int kind, std::vector<int> keys = {});

}  // namespace mp4test
