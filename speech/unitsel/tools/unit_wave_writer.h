// Writes a unit voice's waveform file and its offset file from the samples of each unit
// (lead-in, left part and right part, as the unit decoder reads them back): each unit
// becomes consecutive frames of a little-endian int16 packet length and one packet of
// the codec stand-in, and the offset file lists where each unit starts, with one entry
// after the last marking the end of the waveform file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nven::unitsel {

// Frames the decoder reads of one unit at most; samples past them are never heard.
constexpr int kMaxUnitFrames = 34;

// Appends the frames of count samples (the last frame padded with zeros, at most
// kMaxUnitFrames) to wave.
void AppendUnitFrames(const int16_t* samples, int count, std::vector<uint8_t>* wave);

struct UnitWaveFiles {
    std::vector<uint8_t> wave;     // the unit waveform file
    std::vector<uint8_t> offsets;  // the unit offset file: units + 1 int32 entries
};

// The two files of units given in unit-number order.
UnitWaveFiles UnitWaveBytes(const std::vector<std::vector<int16_t>>& units);

// Reads the builder's unit samples (raw little-endian int16, the units one after another)
// with their sample counts (one a line), in unit-number order; empty error on success.
std::string ReadUnitSamples(const std::string& counts_path, const std::string& samples_path,
                            std::vector<std::vector<int16_t>>* units);

}  // namespace nven::unitsel
