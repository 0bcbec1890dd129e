/*
 * Cuts elementary streams into the units fed to the writer and takes written files apart again for
 * checking. The stream cutters return copies in stream order; the MPEG-4 one drives the writer's
 * own search, while the others parse start codes or frame lengths here, independently of the
 * writer. On the reading side, FindBox descends through box types by way of FindIn and ChildrenAt,
 * and ProbePackets turns ffprobe's text into records. OutputInfo supplies the preset record that
 * WriteVideoFile or a test opens for writing.
 */
#include "writer_support.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

namespace mp4test {

std::vector<Bytes> CutM4v(const Bytes& stream, std::vector<int>* keys) {
    BSFile bs{};
    EXPECT_EQ(DRS_SKMHandler_SetInputStream(nullptr, stream.data(), static_cast<uint32_t>(stream.size()), &bs,
                                            kMp4ModeMemory),
              kMp4Ok);
    std::vector<Bytes> frames;
    // The search reports the index of the frame's last byte, inclusive. The next frame therefore
    // starts at last + 1, and the loop ends when that reaches the stream's size.
    for (uint32_t offset = 0; offset < stream.size();) {
        uint32_t last = 0, key = 0;
        DRS_SKMMixer_SearchMP4VFrame(&bs, offset, &last, &key);
        frames.emplace_back(stream.begin() + offset, stream.begin() + last + 1);
        // Flags are appended, not replaced, so a caller reusing its vector has to clear it first.
        if (keys) keys->push_back(static_cast<int>(key));
        offset = last + 1;
    }
    DRS_SKMHandler_FinalizeInputStream(&bs);
    return frames;
}

std::vector<Bytes> CutH263(const Bytes& s) {
    std::vector<size_t> starts;
    // The start code is 22 bits: two zero bytes and the six upper bits of the third. The mask 0xFC
    // ignores the two bits of temporal reference that follow. Bytes ahead of the first start code
    // belong to no picture and are dropped.
    for (size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && (s[i + 2] & 0xFC) == 0x80) starts.push_back(i);
    std::vector<Bytes> frames;
    for (size_t k = 0; k < starts.size(); ++k)
        frames.emplace_back(s.begin() + starts[k], k + 1 < starts.size() ? s.begin() + starts[k + 1] : s.end());
    return frames;
}

// Copies bytes into current and closes it when a NAL unit shows that a new picture begins. The
// closing decision needs sliceSeen: parameter sets and SEI ahead of the first slice stay with that
// slice.
std::vector<Bytes> CutAnnexB(const Bytes& s) {
    std::vector<Bytes> units;
    Bytes current;
    bool sliceSeen = false;
    size_t i = 0;
    // Returns the length of the start code at a position, or 0. At 00 00 00 01 the three-byte test
    // fails and 4 is returned, so the extra zero goes with the new unit and not with the end of
    // the one before.
    auto codeAt = [&](size_t at) -> size_t {
        if (at + 3 <= s.size() && s[at] == 0 && s[at + 1] == 0 && s[at + 2] == 1) return 3;
        if (at + 4 <= s.size() && s[at] == 0 && s[at + 1] == 0 && s[at + 2] == 0 && s[at + 3] == 1) return 4;
        return 0;
    };
    while (i < s.size()) {
        size_t code = codeAt(i);
        if (!code) {
            current.push_back(s[i++]);
            continue;
        }
        size_t head = i + code;
        if (head < s.size()) {
            int type = s[head] & 0x1F;
            bool slice = type >= 1 && type <= 5;
            // The slice header opens with the first macroblock's number in Exp-Golomb code, where
            // 0 is a single 1 bit. A set top bit therefore means the slice starts a picture.
            bool firstMb = slice && head + 1 < s.size() && (s[head + 1] & 0x80);
            // Type 0 never opens a unit. For SPS, PPS, IDR, P the cut comes before P alone; a
            // second slice with a later first macroblock stays in the same unit.
            if (sliceSeen && ((!slice && type != 0) || firstMb)) {
                units.push_back(current);
                current.clear();
                sliceSeen = false;
            }
            sliceSeen = sliceSeen || slice;
        }
        // Just the start code is copied here; the NAL header byte follows through the plain copy
        // on the next turn.
        current.insert(current.end(), s.begin() + i, s.begin() + head);
        i = head;
    }
    if (!current.empty()) units.push_back(current);
    return units;
}

std::vector<Bytes> CutAdts(const Bytes& s) {
    std::vector<Bytes> frames;
    for (size_t i = 0; i + 7 <= s.size();) {
        // The 13-bit frame length, header included, spans three bytes. For 0x80, 0x2E, 0x7F it is
        // 0 + 368 + 3 = 371.
        size_t length = ((s[i + 3] & 3u) << 11) | (s[i + 4] << 3) | (s[i + 5] >> 5);
        // A length below the header's own would not move on, and one past the end has no whole
        // frame; either ends the cutting with the frames found so far.
        if (length < 7 || i + length > s.size()) break;
        frames.emplace_back(s.begin() + i, s.begin() + i + length);
        i += length;
    }
    return frames;
}

std::vector<ProbedPacket> ProbePackets(const std::string& path, const std::string& stream) {
    std::string out = testsupport::CommandOutput("ffprobe -v error -select_streams " + stream +
                                                 " -show_entries packet=pts,size,duration,flags -of compact=p=0 '" +
                                                 path + "'");
    std::vector<ProbedPacket> packets;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        ProbedPacket p;
        std::istringstream fields(line);
        std::string field;
        // The compact format puts one packet on a line as key=value fields separated by bars, so
        // fields are matched by name and their order does not matter.
        while (std::getline(fields, field, '|')) {
            size_t eq = field.find('=');
            if (eq == std::string::npos) continue;
            std::string key = field.substr(0, eq), value = field.substr(eq + 1);
            // A value that is not a number, such as N/A, reads as 0, while a field missing from
            // the line stays at -1.
            if (key == "pts") p.pts = std::atoll(value.c_str());
            if (key == "size") p.size = std::atoll(value.c_str());
            if (key == "duration") p.duration = std::atoll(value.c_str());
            if (key == "flags") p.key = !value.empty() && value[0] == 'K';
        }
        packets.push_back(p);
    }
    return packets;
}


namespace {

// Where a box's children begin, counted from its start.
size_t ChildrenAt(const std::string& type) {
    // The 8-byte header, 4 bytes of version and flags, and a 4-byte entry count.
    if (type == "stsd") return 16;
    // A visual sample entry has 78 fixed bytes after its 8-byte header, an audio one 28.
    if (type == "mp4v" || type == "s263" || type == "avc1") return 86;
    if (type == "mp4a" || type == "samr" || type == "sevc" || type == "sqcp") return 36;
    return 8;
}

Bytes FindIn(const Bytes& bytes, size_t begin, size_t end, const char* type) {
    for (size_t at = begin; at + 8 <= end;) {
        size_t size = Be32(&bytes[at]);
        // Sizes 0 and 1, which have special meanings in the format, are below 8 and end the search
        // like a damaged size.
        if (size < 8 || at + size > end) return {};
        if (std::memcmp(&bytes[at + 4], type, 4) == 0) return Bytes(bytes.begin() + at, bytes.begin() + at + size);
        at += size;
    }
    return {};
}

}  // namespace

// Each found box is copied with its header, so the next search starts at an offset counted from
// the box's own start. Passing a box found earlier works too, if the path names that box first.
Bytes FindBox(const Bytes& file, std::initializer_list<const char*> path) {
    Bytes box = file;
    size_t begin = 0;
    for (const char* type : path) {
        box = FindIn(box, begin, box.size(), type);
        if (box.empty()) return {};
        begin = ChildrenAt(type);
    }
    return box;
}

std::vector<Bytes> TopBoxes(const Bytes& file) {
    std::vector<Bytes> boxes;
    for (size_t at = 0; at + 8 <= file.size();) {
        size_t size = Be32(&file[at]);
        // Stops at the first damaged size, so whatever follows the last whole box is not returned.
        if (size < 8 || at + size > file.size()) break;
        boxes.emplace_back(file.begin() + at, file.begin() + at + size);
        at += size;
    }
    return boxes;
}

std::vector<unsigned> TableWords(const Bytes& box, size_t skip) {
    std::vector<unsigned> words;
    // An empty box gives an empty list, so a table that was not found shows up as a mismatch in
    // the caller's comparison.
    for (size_t at = skip; at + 4 <= box.size(); at += 4) words.push_back(Be32(&box[at]));
    return words;
}

uint32_t Code4(const char* c) {
    // The bytes go through uint8_t so that a negative char cannot spread its sign into the upper
    // bits. "mp4v" becomes 0x6D703476.
    return c ? (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
                   uint8_t(c[3])
             : 0;
}

MP4FileInfo OutputInfo(const char* video, const char* audio) {
    MP4FileInfo info{};
    info.movieTimescale = 1000;
    info.videoTrackId = 1;
    info.audioTrackId = 2;
    info.videoTimescale = 15000;
    info.videoCodec = Code4(video);
    info.width = 176;
    info.height = 144;
    // In tenths of a frame per second: 150 is 15, matching frames of 1000 ticks at 15000.
    info.frameRate = 150;
    info.audioCodec = Code4(audio);
    info.audioTimescale = 8000;
    info.audioChannels = 1;
    info.audioSampleSize = 16;
    info.audioSampleRate = 8000;
    info.framesPerSample = 1;
    info.amrModeSet = 0x81FF;
    return info;
}

int WriteVideoFile(const std::string& path, MP4FileInfo info, const std::vector<Bytes>& frames, uint32_t duration,
                   int kind, std::vector<int> keys) {
    // The record is a by-value copy, so the caller's own stays as it was. A failed open returns at
    // once, without finalizing.
    int rc = DRS_SKMMixer_Init(&info, path.c_str(), 4096, kMp4ModeFile, kind);
    if (rc != kMp4Ok) return rc;
    // Where keys is shorter than frames, the first frame is handed over as key (1) and the others
    // as not key (2).
    for (size_t i = 0; i < frames.size() && rc == kMp4Ok; ++i)
        rc = DRS_SKMMixer_AddVideoFrame(&info, frames[i].data(), static_cast<uint32_t>(frames[i].size()), duration,
                                        i < keys.size() ? keys[i] : (i == 0 ? 1 : 2));
    if (rc == kMp4Ok) rc = DRS_SKMMixer_WriteHeader(&info);
    int finish = DRS_SKMMixer_Finalize(&info);
    return rc == kMp4Ok ? finish : rc;
}

}  // namespace mp4test
