// Small T-DMB recordings built at test time with the fixture writer, and helpers to write
// them to temporary files and to capture what the object logs.
#ifndef DMB_TSDEMUX_TESTS_FIXTURES_H
#define DMB_TSDEMUX_TESTS_FIXTURES_H

#include <android/log_capture.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ts_writer.h"

namespace fixtures {

using dmbfix::Bytes;

// A NAL unit of the given type whose bytes tell frame and index apart.
inline Bytes Nal(int type, size_t size, int frame) {
    Bytes n(size);
    n[0] = static_cast<uint8_t>(0x60 | type);
    for (size_t i = 1; i < size; ++i) n[i] = static_cast<uint8_t>(frame * 7 + i);
    return n;
}

// frames video access units 40 ms apart from 1.4 s: the first holds SPS, PPS and an IDR
// slice, every idrEvery-th an IDR slice, the others a P slice; audio frames every 1,920
// ticks over the same span.
inline dmbfix::RecordingPlan Plan(int frames, int idrEvery = 1000, size_t sliceSize = 300) {
    dmbfix::RecordingPlan plan;
    plan.mediaSl = dmbfix::DefaultMediaSl();
    const int64_t start = 126000;
    for (int f = 0; f < frames; ++f) {
        dmbfix::VideoUnit u{start + f * 3600, {}};
        if (f == 0) {
            u.nals.push_back(Nal(7, 12, f));
            u.nals.push_back(Nal(8, 4, f));
        }
        const bool idr = f % idrEvery == 0;
        u.nals.push_back(Nal(idr ? 5 : 1, sliceSize + f % 50, f));
        plan.video.push_back(u);
    }
    for (int64_t t = start; t < start + frames * 3600; t += 1920)
        plan.audio.push_back({t, Bytes(64, static_cast<uint8_t>(t))});
    return plan;
}

// A file under the test's working directory, removed at the end of the test.
class TempFile {
public:
    explicit TempFile(const Bytes& data, const char* name = "rec.ts") : path_(name) {
        path_ = std::string(name) + "." + std::to_string(getpid());
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (f) {
            if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// Collects every line logged under a tag while it lives.
class LogCapture {
public:
    LogCapture() {
        android_log_set_min_priority(2);
        android_log_set_capture(&LogCapture::Hook, this);
    }
    ~LogCapture() { android_log_set_capture(nullptr, nullptr); }
    bool saw(const std::string& text) const { return count(text) > 0; }
    int count(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    void clear() { lines_.clear(); }

private:
    static void Hook(int, const char* tag, const char* text, void* user) {
        if (std::string(tag) == "SimpleTSFileParser")
            static_cast<LogCapture*>(user)->lines_.push_back(text);
    }
    std::vector<std::string> lines_;
};

}  // namespace fixtures

#endif
