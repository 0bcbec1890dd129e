#include "access_units.h"

#include <cstring>
#include <utility>

namespace bodyplayer {

namespace {

constexpr int kPictureStart = 0x00;
constexpr int kSequenceHeader = 0xB3;
constexpr int kExtension = 0xB5;
constexpr int kUserData = 0xB2;
constexpr int kGroupStart = 0xB8;
constexpr int kFramePicture = 3;

using StartCodes = std::vector<std::pair<size_t, int>>;

// Offsets of MPEG start codes (the 00 00 01 prefix) and their code bytes.
StartCodes FindStartCodes(const std::vector<uint8_t>& s) {
    StartCodes out;
    // memchr finds each 0x01; a start code is one with two zeros before it and its code
    // byte after it, beginning after the last code found.
    const uint8_t* base = s.data();
    size_t from = 0;  // the earliest start of the next code
    while (from + 3 < s.size()) {
        const void* hit = std::memchr(base + from + 2, 1, s.size() - from - 3);
        if (hit == nullptr) break;
        const size_t one = size_t(static_cast<const uint8_t*>(hit) - base);
        if (s[one - 1] == 0 && s[one - 2] == 0) {
            out.push_back({one - 2, s[one + 1]});
            from = one + 2;
        } else {
            from = one - 1;
        }
    }
    return out;
}

// The picture structure of the picture coding extension after the picture header at
// codes[index]; a frame picture when there is none (MPEG-1).
int PictureStructure(const std::vector<uint8_t>& s, const StartCodes& codes, size_t index) {
    for (size_t k = index + 1; k < codes.size(); ++k) {
        const int c = codes[k].second;
        if (c == kExtension) {
            const size_t p = codes[k].first + 4;
            if (p + 3 < s.size() && (s[p] >> 4) == 8) return s[p + 2] & 3;
            continue;
        }
        if (c == kUserData) continue;
        break;
    }
    return kFramePicture;
}

int TemporalReference(const std::vector<uint8_t>& s, size_t pictureStart) {
    const size_t p = pictureStart + 4;
    return p + 1 < s.size() ? (s[p] << 2) | (s[p + 1] >> 6) : 0;
}

// Milliseconds a frame lasts, by the sequence header's frame_rate_code.
double FramePeriodMs(const std::vector<uint8_t>& s, const StartCodes& codes) {
    static const double kRates[9] = {25.0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    for (auto [offset, code] : codes) {
        if (code != kSequenceHeader) continue;
        const size_t p = offset + 7;
        const int rate = p < s.size() ? s[p] & 0x0F : 0;
        return 1000.0 / kRates[rate >= 1 && rate <= 8 ? rate : 0];
    }
    return 1000.0 / kRates[0];
}

// The next 0xFF at or after p that has a byte after it, else the last position.
size_t NextMarkerByte(const std::vector<uint8_t>& data, size_t p) {
    const void* hit = std::memchr(data.data() + p, 0xFF, data.size() - 1 - p);
    return hit != nullptr ? size_t(static_cast<const uint8_t*>(hit) - data.data()) : data.size() - 1;
}

}  // namespace

StreamKind DetectStream(const std::vector<uint8_t>& data) {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return StreamKind::kMotionJpeg;
    if (data.size() >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == kSequenceHeader)
        return StreamKind::kMpegVideo;
    return StreamKind::kUnknown;
}

// SOI, segments by their lengths, entropy-coded data up to the next marker that is not
// RSTn or a stuffed byte, ..., EOI.
std::vector<AccessUnit> SplitMotionJpeg(const std::vector<uint8_t>& data) {
    std::vector<AccessUnit> units;
    size_t p = 0;
    const size_t n = data.size();
    while (p + 1 < n) {
        if (data[p] != 0xFF) {
            p = NextMarkerByte(data, p);
            continue;
        }
        if (data[p + 1] != 0xD8) {
            ++p;
            continue;
        }
        const size_t start = p;
        p += 2;
        while (p + 1 < n) {
            if (data[p] != 0xFF) {
                p = NextMarkerByte(data, p);
                continue;
            }
            const uint8_t m = data[p + 1];
            if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) {
                p += (m == 0xFF) ? 1 : 2;
                continue;
            }
            if (m == 0xD9) {
                p += 2;
                const auto index = static_cast<uint32_t>(units.size());
                units.push_back({start, p - start, index, index});
                break;
            }
            if (m == 0xD8) break;
            if (p + 3 >= n) {
                p = n;
                break;
            }
            const size_t len = (size_t{data[p + 2]} << 8) | data[p + 3];
            p += len < 2 ? 2 : 2 + len;
        }
    }
    return units;
}

std::vector<AccessUnit> SplitMpegVideo(const std::vector<uint8_t>& data) {
    const StartCodes codes = FindStartCodes(data);
    const double period = FramePeriodMs(data, codes);
    std::vector<AccessUnit> units;
    size_t unitStart = 0;
    bool havePicture = false, firstFieldOpen = false;
    size_t groupBase = 0;       // display index of the current GOP's first picture
    int reference = 0;          // temporal reference of the open unit's picture
    auto close = [&](size_t end) {
        const auto index = units.size();
        const auto dts = static_cast<uint32_t>(double(index) * period + 0.5);
        const auto pts = static_cast<uint32_t>(double(groupBase + size_t(reference)) * period + 0.5);
        units.push_back({unitStart, end - unitStart, dts, pts});
    };
    for (size_t k = 0; k < codes.size(); ++k) {
        const int c = codes[k].second;
        if (c != kSequenceHeader && c != kGroupStart && c != kPictureStart) continue;
        if (c == kPictureStart && firstFieldOpen) {
            firstFieldOpen = false;  // the second field belongs to the same unit
            continue;
        }
        if (havePicture) {
            close(codes[k].first);
            unitStart = codes[k].first;
            havePicture = false;
        }
        if (c == kGroupStart) groupBase = units.size();
        if (c == kPictureStart) {
            havePicture = true;
            reference = TemporalReference(data, codes[k].first);
            firstFieldOpen = PictureStructure(data, codes, k) != kFramePicture;
        }
    }
    if (havePicture) close(data.size());
    return units;
}

size_t MpegSequenceHeaderLength(const std::vector<uint8_t>& data) {
    for (auto [offset, code] : FindStartCodes(data))
        if (code == kGroupStart || code == kPictureStart) return offset;
    return data.size();
}

}  // namespace bodyplayer
