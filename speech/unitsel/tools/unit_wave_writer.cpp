// The unit waveform and offset file writer of unit_wave_writer.h.
#include "unit_wave_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

#include "silk/silk_decoder.h"

namespace nven::unitsel {

namespace {

// Shifting puts the low byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void Put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

void AppendUnitFrames(const int16_t* samples, int count, std::vector<uint8_t>* wave) {
    // Rounds up to whole frames: at 480 samples a frame, 481 samples make (481 + 479) / 480 = 2
    // frames, and a zero or negative count makes none.
    const int frames = std::min((std::max(count, 0) + SILK_FRAME_SAMPLES - 1) / SILK_FRAME_SAMPLES, kMaxUnitFrames);
    std::vector<int16_t> frame(SILK_FRAME_SAMPLES);
    uint8_t packet[SILK_PACKET_BYTES];
    for (int f = 0; f < frames; ++f) {
        const int from = f * SILK_FRAME_SAMPLES;
        const int n = std::min<int>(SILK_FRAME_SAMPLES, count - from);
        // The buffer is reused, so without this a short last frame would carry samples of the
        // frame before it.
        std::fill(frame.begin(), frame.end(), 0);
        std::copy(samples + from, samples + from + n, frame.begin());
        const int bytes = SilkStandIn_Encode(frame.data(), packet);
        wave->push_back(static_cast<uint8_t>(bytes));
        wave->push_back(static_cast<uint8_t>(bytes >> 8));
        wave->insert(wave->end(), packet, packet + bytes);
    }
}

UnitWaveFiles UnitWaveBytes(const std::vector<std::vector<int16_t>>& units) {
    UnitWaveFiles out;
    for (const std::vector<int16_t>& u : units) {
        // Taken before the unit's frames are appended, so an empty unit shares its offset with the
        // next entry and has length 0.
        Put32(&out.offsets, static_cast<uint32_t>(out.wave.size()));
        AppendUnitFrames(u.data(), static_cast<int>(u.size()), &out.wave);
    }
    // The search takes a unit's length as the next entry minus its own, so the last unit needs
    // this one too.
    Put32(&out.offsets, static_cast<uint32_t>(out.wave.size()));
    return out;
}

std::string ReadUnitSamples(const std::string& counts_path, const std::string& samples_path,
                            std::vector<std::vector<int16_t>>* units) {
    std::ifstream counts(counts_path), samples(samples_path, std::ios::binary);
    if (!counts) return "cannot read " + counts_path;
    if (!samples) return "cannot read " + samples_path;
    units->clear();
    // Extraction stops at the end of the list or at text that is no number; the eof test after the
    // loop tells the two apart.
    for (long long n; counts >> n;) {
        // Half the int32 range, so that the 2 * n bytes of a unit still fit an int32.
        if (n < 0 || n > std::numeric_limits<int32_t>::max() / 2) return "unit " + std::to_string(units->size()) + ": bad count";
        std::vector<uint8_t> raw(static_cast<size_t>(2 * n));
        if (!samples.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
            return "unit " + std::to_string(units->size()) + ": the samples end early";
        std::vector<int16_t>& u = units->emplace_back(static_cast<size_t>(n));
        for (size_t i = 0; i < u.size(); ++i) u[i] = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    }
    if (!counts.eof()) return counts_path + ": not a list of counts";
    if (samples.peek() != std::char_traits<char>::eof()) return samples_path + ": samples left after the last unit";
    // Every unit's offset must fit the offset file's int32 entries.
    size_t bytes = 0;
    // An upper bound that takes each frame as a full packet plus its 2 length bytes, since the
    // real packet sizes are not known before encoding.
    for (const auto& u : *units)
        bytes += static_cast<size_t>(std::min<size_t>((u.size() + SILK_FRAME_SAMPLES - 1) / SILK_FRAME_SAMPLES, kMaxUnitFrames)) *
                 (2 + SILK_PACKET_BYTES);
    if (bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return "the units do not fit one waveform file";
    return "";
}

}  // namespace nven::unitsel
