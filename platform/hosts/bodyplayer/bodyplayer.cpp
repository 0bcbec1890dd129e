// Player-engine stand-in for the codec bodies: loads a body with dlopen, takes its entry
// table from GetHandle, cuts the stream into access units (motion JPEG pictures, or
// MPEG-1/MPEG-2 frames and field pairs with their DTS and PTS), initialises the body
// with the first picture or the sequence header, feeds every unit to Dec, hands the held
// picture out at the end of an MPEG stream, fetches ready pictures with GetOutput and
// writes them as raw YUV 4:2:0 (width x height, no pitch padding). Calls come at the
// frame rate given, as a player's would, or back to back with rate 0. An HEVC stream (MP4
// or Annex B) goes to the HEVC body with the engine's displayer, is drained with the
// end-of-stream flag, and each picture goes back with the display callback; the output
// times can be written to a file, one a line.
#include "access_units.h"
#include "hevc_units.h"

#include <VideoDisplayer.h>

#include <platform/clock.h>
#include <zupSAL.h>
#include <zupcalbody/zupCALBodyTable.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using bodyplayer::AccessUnit;
using bodyplayer::StreamKind;

// Codec types the player passes to Init.
constexpr uint32_t kCodecMotionJpeg = 0;
constexpr uint32_t kCodecMpegVideo = 2;

struct Output {
    std::FILE* file;
    bool ok = true;
    int written = 0;

    void Write(const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int height, int pitch) {
        const int cw = (width + 1) / 2, ch = (height + 1) / 2, cpitch = pitch / 2;
        Plane(y, width, height, pitch);
        Plane(u, cw, ch, cpitch);
        Plane(v, cw, ch, cpitch);
        ++written;
    }

    // A plane without padding goes out in one write, which large pictures pass straight
    // through the stream's buffer.
    void Plane(const uint8_t* p, int width, int rows, int pitch) {
        if (pitch == width) {
            ok &= std::fwrite(p, 1, size_t(width) * rows, file) == size_t(width) * rows;
            return;
        }
        for (int r = 0; r < rows; ++r) ok &= std::fwrite(p + size_t(r) * pitch, 1, width, file) == size_t(width);
    }
};

struct Counts {
    int decoded = 0, failed = 0;
};

// GetOutput and the write of its picture; false when the body handed out none.
bool WritePicture(zupCALBodyTable* table, uint32_t instance, int width, int height, int pitch, Output& out,
                  Counts& counts, uint32_t* ts) {
    uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    table->GetOutput(&y, &u, &v, ts, instance);
    if (y == nullptr || u == nullptr || v == nullptr) return false;
    ++counts.decoded;
    out.Write(y, u, v, width, height, pitch);
    return true;
}

// One Dec call and, when a picture is ready, its GetOutput and write.
void Decode(zupCALBodyTable* table, uint32_t instance, uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts,
            int width, int height, int pitch, Output& out, Counts& counts) {
    uint32_t result = 0;
    table->Dec(frame, length, dts, pts, 0, &result, instance);
    if (result & ZUPCAL_DEC_FAILED) {
        ++counts.failed;
        return;
    }
    uint32_t ts = 0;
    if (result & ZUPCAL_DEC_READY) WritePicture(table, instance, width, height, pitch, out, counts, &ts);
}

constexpr uint32_t kCodecHevc = 5;
constexpr uint32_t kDisplayerId = 1;
constexpr uint32_t kHevcEndOfStream = 0x08;
constexpr uint32_t kSettingsChanged = ZUPCAL_DEC_HEVC_BIT3, kEndOfStream = ZUPCAL_DEC_HEVC_BIT4;
// Dec calls for one frame before the player gives up on it (each waits at most seconds).
constexpr int kMaxCallsPerFrame = 64;

using DisplayFn = void (*)(uint32_t);

struct HevcPlayer {
    zupCALBodyTable* table;
    DisplayFn display;
    uint32_t instance = 0;
    int32_t width = 0, height = 0, pitch = 0;
    Output& out;
    std::FILE* times;
    Counts counts;

    void Reread() {
        uint32_t w = 0, h = 0, p = 0;
        if (table->GetInfo(1, &w, instance) == 0 && table->GetInfo(2, &h, instance) == 0 &&
            table->GetInfo(3, &p, instance) == 0) {
            width = int32_t(w);
            height = int32_t(h);
            pitch = int32_t(p);
        }
    }

    void Fetch() {
        uint32_t ts = 0;
        if (!WritePicture(table, instance, width, height, pitch, out, counts, &ts)) return;
        if (times != nullptr) std::fprintf(times, "%u\n", ts);
        display(instance);
    }

    // Calls Dec until the frame is consumed (or, draining, until the end of the stream).
    // False when the body failed.
    bool Play(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t flags) {
        int endsWithout = 0;
        for (int call = 0; call < kMaxCallsPerFrame || (flags & kHevcEndOfStream); ++call) {
            uint32_t result = 0;
            table->Dec(frame, length, dts, pts, flags, &result, instance);
            if (result & kSettingsChanged) Reread();
            if (result & ZUPCAL_DEC_READY) Fetch();
            if (result & ZUPCAL_DEC_FAILED) {
                ++counts.failed;
                return false;
            }
            if (flags & kHevcEndOfStream) {
                // Bit 4 without bit 2: the component has not signalled the end yet.
                if ((result & kEndOfStream) && (result & ZUPCAL_DEC_CONSUMED)) return true;
                if ((result & kEndOfStream) && ++endsWithout > kMaxCallsPerFrame) return false;
                if (call > 100000) return false;
            } else if (result & ZUPCAL_DEC_CONSUMED) {
                return true;
            }
        }
        ++counts.failed;
        return false;
    }
};

int PlayHevc(void* lib, zupCALBodyTable* table, const bodyplayer::HevcStream& stream, double fps, Output& out,
             const char* timesPath) {
    auto display = reinterpret_cast<DisplayFn>(dlsym(lib, "zupCALBody_Video_HEVC_QZE_DisplayCallback"));
    if (table->GetInfo == nullptr || display == nullptr) {
        std::fprintf(stderr, "bodyplayer: the body has no HEVC entries\n");
        return 1;
    }
    android::VideoDisplayer displayer(kDisplayerId);
    {
        std::lock_guard<std::mutex> l(android::VideoDisplayer::m_mutexForVideoRendererVector);
        android::VideoDisplayer::m_vectorDisplayer.push_back(&displayer);
    }
    std::FILE* times = timesPath != nullptr ? std::fopen(timesPath, "w") : nullptr;
    HevcPlayer player{table, display, kDisplayerId, 0, 0, 0, out, times, {}};
    player.width = stream.width;
    player.height = stream.height;
    auto* config = const_cast<uint8_t*>(stream.config.data());
    const auto configLength = static_cast<int32_t>(stream.config.size());
    int rc = 1;
    if (table->Init(kCodecHevc, config, configLength, config, configLength, 0, &player.width, &player.height,
                    &player.pitch, nullptr, &player.instance) != 0) {
        std::fprintf(stderr, "bodyplayer: Init failed\n");
    } else {
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        for (size_t i = 0; i < stream.units.size(); ++i) {
            if (fps > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(double(i) / fps));
            const bodyplayer::HevcUnit& unit = stream.units[i];
            ok &= player.Play(const_cast<uint8_t*>(unit.data.data()), static_cast<int32_t>(unit.data.size()),
                              unit.dts, unit.pts, 0);
        }
        const uint32_t end = stream.units.back().pts + 40;
        ok &= player.Play(nullptr, 0, end, end, kHevcEndOfStream);
        table->Close(player.instance);
        std::printf("frames %zu decoded %d dropped %d failed %d size %dx%d pitch %d\n", stream.units.size(),
                    player.counts.decoded,
                    std::max(0, int(stream.units.size()) - player.counts.decoded - player.counts.failed),
                    player.counts.failed, player.width, player.height, player.pitch);
        for (const auto& r : displayer.visibleSizes())
            std::printf("visible %d,%d %dx%d\n", r.left, r.top, r.width, r.height);
        rc = (ok && out.ok) ? 0 : 1;
    }
    {
        std::lock_guard<std::mutex> l(android::VideoDisplayer::m_mutexForVideoRendererVector);
        android::VideoDisplayer::m_vectorDisplayer.clear();
    }
    if (times != nullptr && std::fclose(times) != 0) rc = 1;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: %s <codec body .so> <stream> <out.yuv> [frames per second] [times.txt]\n",
                     argv[0]);
        return 2;
    }
    const double fps = argc >= 5 ? std::atof(argv[4]) : 0.0;
    const char* timesPath = argc == 6 ? argv[5] : nullptr;
    // One read of the whole file: a stream iterator takes a byte at a time.
    std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
    std::vector<uint8_t> data;
    if (in) {
        data.resize(size_t(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    }
    if (!in) {
        std::fprintf(stderr, "bodyplayer: cannot read %s\n", argv[2]);
        return 1;
    }
    const StreamKind kind = bodyplayer::DetectStream(data);
    std::vector<AccessUnit> units;
    if (kind == StreamKind::kMotionJpeg) units = bodyplayer::SplitMotionJpeg(data);
    if (kind == StreamKind::kMpegVideo) units = bodyplayer::SplitMpegVideo(data);
    bodyplayer::HevcStream hevc;
    const bool isHevc = kind == StreamKind::kUnknown && bodyplayer::ReadHevcStream(argv[2], &hevc);
    if (units.empty() && !isHevc) {
        std::fprintf(stderr, "bodyplayer: no pictures in %s\n", argv[2]);
        return 1;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "bodyplayer: %s\n", dlerror());
        return 1;
    }
    auto getHandle = reinterpret_cast<zupCALBody_GetHandleFn>(dlsym(lib, "GetHandle"));
    auto closeHandle = reinterpret_cast<zupCALBody_CloseHandleFn>(dlsym(lib, "CloseHandle"));
    if (getHandle == nullptr || closeHandle == nullptr) {
        std::fprintf(stderr, "bodyplayer: %s has no GetHandle/CloseHandle\n", argv[1]);
        dlclose(lib);
        return 1;
    }
    Output out{std::fopen(argv[3], "wb")};
    if (out.file == nullptr) {
        std::fprintf(stderr, "bodyplayer: cannot write %s\n", argv[3]);
        dlclose(lib);
        return 1;
    }
    // Padded pictures go out a row at a time: a buffer of a large picture's size makes
    // about one write of each (glibc takes the size only with a buffer given). It outlives
    // the stream's fclose.
    static std::vector<char> outBuffer(4 << 20);
    std::setvbuf(out.file, outBuffer.data(), _IOFBF, outBuffer.size());

    // Back to back, every call would follow the last decode at once and a body's skip
    // logic would take that for a late stream; rate 0 asks for every frame, so the body
    // sees a second between calls.
    platform::ManualClock unpaced;
    if (fps <= 0 && !isHevc) zupSAL_SetClockForTesting(&unpaced);
    zupCALBodyTable* table = getHandle();
    if (isHevc) {
        const int rc = table != nullptr ? PlayHevc(lib, table, hevc, fps, out, timesPath) : 1;
        if (table != nullptr) closeHandle(table);
        const bool closed = std::fclose(out.file) == 0;
        dlclose(lib);
        return closed ? rc : 1;
    }
    const bool mpeg = kind == StreamKind::kMpegVideo;
    uint8_t* config = data.data() + (mpeg ? 0 : units[0].offset);
    const size_t configLength = mpeg ? bodyplayer::MpegSequenceHeaderLength(data) : units[0].length;
    int rc = 1;
    uint32_t instance = 0;
    int32_t width = 0, height = 0, pitch = 0;
    if (table == nullptr || table->Init == nullptr ||
        table->Init(mpeg ? kCodecMpegVideo : kCodecMotionJpeg, config, static_cast<int32_t>(configLength), nullptr,
                    0, 0, &width, &height, &pitch, nullptr, &instance) != 0) {
        std::fprintf(stderr, "bodyplayer: Init failed\n");
    } else {
        Counts counts;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < units.size(); ++i) {
            if (fps > 0) {
                std::this_thread::sleep_until(start + std::chrono::duration<double>(double(i) / fps));
            } else {
                unpaced.Advance(1000);
            }
            Decode(table, instance, data.data() + units[i].offset, static_cast<int32_t>(units[i].length),
                   units[i].dts, units[i].pts, width, height, pitch, out, counts);
        }
        // A frame of length 0 ends an MPEG stream: the anchor the body still holds comes out.
        if (mpeg) {
            uint8_t end = 0;
            const uint32_t last = units.back().dts;
            Decode(table, instance, &end, 0, last, last, width, height, pitch, out, counts);
        }
        table->Close(instance);
        // Units neither shown nor failed were dropped by the body (or are still held by it).
        const int dropped = std::max(0, int(units.size()) - counts.decoded - counts.failed);
        std::printf("frames %zu decoded %d dropped %d failed %d size %dx%d pitch %d\n", units.size(), counts.decoded,
                    dropped, counts.failed, width, height, pitch);
        rc = (out.ok && counts.failed == 0) ? 0 : 1;
    }
    if (table != nullptr) closeHandle(table);
    zupSAL_SetClockForTesting(nullptr);
    if (std::fclose(out.file) != 0) rc = 1;
    dlclose(lib);
    return rc;
}
