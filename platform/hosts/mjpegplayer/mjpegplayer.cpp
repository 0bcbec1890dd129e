// Player-engine stand-in for the codec bodies: loads a body with dlopen, takes its entry
// table from GetHandle, initialises it with the first frame of a motion JPEG stream
// (concatenated JPEG pictures), feeds every frame to Dec, fetches ready pictures with
// GetOutput and writes them as raw YUV 4:2:0 (width x height, no padding). Calls come at
// the frame rate given (as a player's would), or back to back with rate 0.
#include <platform/clock.h>
#include <zupSAL.h>
#include <zupcalbody/zupCALBodyTable.h>

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct Frame {
    size_t offset;
    size_t length;
};

// Splits a stream into pictures: SOI, segments by their lengths, entropy-coded data up
// to the next marker that is not RSTn or a stuffed byte, ..., EOI.
std::vector<Frame> SplitFrames(const std::vector<uint8_t>& data) {
    std::vector<Frame> frames;
    size_t p = 0;
    const size_t n = data.size();
    while (p + 1 < n) {
        if (!(data[p] == 0xFF && data[p + 1] == 0xD8)) {
            ++p;
            continue;
        }
        size_t start = p;
        p += 2;
        bool done = false;
        while (!done && p + 1 < n) {
            if (data[p] != 0xFF) {
                ++p;  // entropy-coded data
                continue;
            }
            uint8_t m = data[p + 1];
            if (m == 0x00 || m == 0xFF || (m >= 0xD0 && m <= 0xD7)) {
                p += (m == 0xFF) ? 1 : 2;
                continue;
            }
            if (m == 0xD9) {
                p += 2;
                frames.push_back({start, p - start});
                done = true;
                break;
            }
            if (m == 0xD8) break;  // a new picture without EOI: drop the broken one
            if (p + 3 >= n) {
                p = n;
                break;
            }
            size_t len = (size_t{data[p + 2]} << 8) | data[p + 3];
            if (len < 2) {
                p += 2;
                continue;
            }
            p += 2 + len;
        }
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <codec body .so> <stream.mjpeg> <out.yuv> [frames per second]\n", argv[0]);
        return 2;
    }
    const double fps = argc == 5 ? std::atof(argv[4]) : 0.0;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "mjpegplayer: %s\n", dlerror());
        return 1;
    }
    auto getHandle = reinterpret_cast<zupCALBody_GetHandleFn>(dlsym(lib, "GetHandle"));
    auto closeHandle = reinterpret_cast<zupCALBody_CloseHandleFn>(dlsym(lib, "CloseHandle"));
    if (getHandle == nullptr || closeHandle == nullptr) {
        std::fprintf(stderr, "mjpegplayer: %s has no GetHandle/CloseHandle\n", argv[1]);
        return 1;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mjpegplayer: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Frame> frames = SplitFrames(data);
    if (frames.empty()) {
        std::fprintf(stderr, "mjpegplayer: no pictures in %s\n", argv[2]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "mjpegplayer: cannot write %s\n", argv[3]);
        return 1;
    }

    // Back to back, every call would follow the last decode at once and the body's skip
    // logic would take that for a late stream; rate 0 asks for every frame, so the body
    // sees a second between calls.
    platform::ManualClock unpaced;
    if (fps <= 0) zupSAL_SetClockForTesting(&unpaced);
    zupCALBodyTable* table = getHandle();
    int rc = 1;
    uint32_t instance = 0;
    int32_t width = 0, height = 0, pitch = 0;
    if (table == nullptr || table->Init == nullptr ||
        table->Init(0, data.data() + frames[0].offset, static_cast<int32_t>(frames[0].length), nullptr, 0, 0,
                    &width, &height, &pitch, nullptr, &instance) != 0) {
        std::fprintf(stderr, "mjpegplayer: Init failed\n");
    } else {
        int ready = 0, dropped = 0, failed = 0;
        bool writeOk = true;
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < frames.size(); ++i) {
            if (fps > 0) {
                std::this_thread::sleep_until(start + std::chrono::duration<double>(double(i) / fps));
            } else {
                unpaced.Advance(1000);
            }
            uint32_t result = 0;
            uint32_t pts = static_cast<uint32_t>(i);
            table->Dec(data.data() + frames[i].offset, static_cast<int32_t>(frames[i].length), pts, pts, 0, &result,
                       instance);
            if (result & ZUPCAL_DEC_FAILED) {
                ++failed;
                continue;
            }
            if (!(result & ZUPCAL_DEC_READY)) {
                ++dropped;
                continue;
            }
            uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
            uint32_t ts = 0;
            table->GetOutput(&y, &u, &v, &ts, instance);
            if (y == nullptr) continue;
            ++ready;
            const int cw = (width + 1) / 2, ch = (height + 1) / 2, cpitch = pitch / 2;
            for (int r = 0; r < height; ++r) writeOk &= std::fwrite(y + size_t(r) * pitch, 1, width, out) == size_t(width);
            for (int r = 0; r < ch; ++r) writeOk &= std::fwrite(u + size_t(r) * cpitch, 1, cw, out) == size_t(cw);
            for (int r = 0; r < ch; ++r) writeOk &= std::fwrite(v + size_t(r) * cpitch, 1, cw, out) == size_t(cw);
        }
        table->Close(instance);
        std::printf("frames %zu decoded %d dropped %d failed %d size %dx%d pitch %d\n", frames.size(), ready, dropped,
                    failed, width, height, pitch);
        rc = (writeOk && failed == 0) ? 0 : 1;
    }
    if (table != nullptr) closeHandle(table);
    zupSAL_SetClockForTesting(nullptr);
    if (std::fclose(out) != 0) rc = 1;
    dlclose(lib);
    return rc;
}
