// The libzoomaudio C interface on 48 kHz stereo made by sox: the 256-frame latency,
// chunking of odd-sized calls, routing of modes and steering regions, the zoom
// amplification, a steered chain rejecting an off-axis source, and bad arguments.
#include "kestrindale.h"
#include "test_support.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr int kLatency = 256;

// Runs pcm through mode in calls whose sizes cycle through sizes.
std::vector<short> Process(std::vector<short> pcm, int mode, const std::vector<int>& sizes = {256}) {
    const size_t frames = pcm.size() / 2;
    size_t done = 0, turn = 0;
    while (done < frames) {
        const int n = static_cast<int>(std::min<size_t>(sizes[turn++ % sizes.size()], frames - done));
        EXPECT_EQ(kestrindale_process(pcm.data() + 2 * done, n, mode), 0);
        done += static_cast<size_t>(n);
    }
    return pcm;
}

// The engine rebuilt from scratch, then steered and zoomed as given.
void Fresh(int region, int range) {
    kestrindale_init();
    setSteeringRegion(region);
    kestrindale_setangle(range);
}

std::vector<short> Noise(const std::string& name, const std::string& effects = "") {
    return zoomtest::SoxStereo(name, "synth 1 whitenoise gain -40", effects);
}

TEST(Kestrindale, FilterModesLagByExactly256FramesWhateverTheCallSizes) {
    const std::vector<short> in = Noise("latency", "delay 0 5s");
    ASSERT_GT(in.size(), 2u * 40000);
    // The stereo filter with the shipped table passes both channels, so the output is the
    // input itself, 256 frames late.
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{
             {256}, {1, 7, 255}, {600}, {257, 1000, 3}, {4801}}) {
        Fresh(1, 0);
        const std::vector<short> out = Process(in, 1, sizes);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < 2 * kLatency ? 0 : in[i - 2 * kLatency]) << "sample " << i;
    }

    // 100 frames give 100 silent frames; 256 more give 156 silent frames, then the first 100.
    Fresh(1, 0);
    std::vector<short> first(in.begin(), in.begin() + 200), second(in.begin() + 200, in.begin() + 712);
    ASSERT_EQ(kestrindale_process(first.data(), 100, 1), 0);
    for (short s : first) ASSERT_EQ(s, 0);
    ASSERT_EQ(kestrindale_process(second.data(), 256, 1), 0);
    for (int i = 0; i < 2 * 156; ++i) ASSERT_EQ(second[i], 0);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(second[2 * 156 + i], in[i]);
}

TEST(Kestrindale, ZoomOutputDoesNotDependOnHowCallsCutTheBuffer) {
    const std::vector<short> in = zoomtest::SoxStereo(
        "zoomchunks", "synth 1 whitenoise gain -40 synth 1 sine mix 700 gain -3", "delay 0 4s");
    Fresh(3, 20);
    const std::vector<short> whole = Process(in, 7, {600});  // 256 + 256 + 88 per call
    for (const std::vector<int>& sizes : std::vector<std::vector<int>>{{256, 256, 88}, {1, 99, 500}, {48000}}) {
        Fresh(3, 20);
        EXPECT_EQ(Process(in, 7, sizes), whole);
    }
    size_t nonzero = 0;
    for (short s : whole) nonzero += s != 0;
    EXPECT_GT(nonzero, whole.size() / 2);
}

TEST(Kestrindale, ModesAndSteeringRegionsSelectTheirChains) {
    const std::vector<short> in = Noise("routing", "delay 0 3s");
    auto run = [&](int region, int range, int mode) {
        Fresh(region, range);
        return Process(in, mode, {333});
    };
    const std::vector<short> centre = run(1, 0, 5), right = run(1, 0, 6), zoom = run(1, 0, 7),
                             stereo = run(1, 0, 1), left = run(1, 0, 4);
    EXPECT_NE(left, centre);
    EXPECT_NE(right, centre);
    EXPECT_NE(zoom, centre);
    struct Case {
        int region;
        const std::vector<short>* expected;  // null: unchanged (gain-only path)
    };
    const Case cases[] = {{2, &left},   {3, &centre}, {4, &centre}, {5, &right}, {6, &right},
                          {7, &zoom},   // index 3: the zoom chain, without range updates
                          {-5, &stereo}, // index -3: the stereo filter
                          {0, nullptr}, {-1, nullptr}, {9, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const std::vector<short> out = run(c.region, 0, 4);
        EXPECT_EQ(out, c.expected ? *c.expected : in);
    }
    // After kestrindale_init the steering index is -1: mode 4 is gain-only.
    kestrindale_init();
    EXPECT_EQ(Process(in, 4), in);
    // Every mode without a chain leaves the buffer as it is (common gain 0 dB).
    for (int mode : {0, 2, 3, 8, 100, -1, INT_MIN}) EXPECT_EQ(Process(in, mode), in) << mode;
}

TEST(Kestrindale, GainOnlyCallsLeaveTheQueueAlone) {
    const std::vector<short> in = Noise("queue");
    Fresh(1, 0);
    std::vector<short> a(in.begin(), in.begin() + 200);
    ASSERT_EQ(kestrindale_process(a.data(), 100, 1), 0);  // 100 frames wait in the queue
    std::vector<short> b(in.begin() + 200, in.begin() + 1200), kept = b;
    ASSERT_EQ(kestrindale_process(b.data(), 500, 0), 0);
    EXPECT_EQ(b, kept);
    std::vector<short> c(in.begin() + 200, in.begin() + 712);
    ASSERT_EQ(kestrindale_process(c.data(), 256, 1), 0);
    for (int i = 0; i < 2 * 100; ++i) ASSERT_EQ(c[2 * 156 + i], in[i]);
}

// On-axis (identical channels) and steady, the zoom chain's output settles at the
// amplification of its range times the input.
TEST(Kestrindale, ZoomRangeSetsTheAmplification) {
    const std::vector<short> in = zoomtest::SoxStereo("tone", "synth 1 sine 1000 gain -45");
    const double in_rms = zoomtest::ChannelRms(in, 0, 24000, 48000 - kLatency);
    struct Case {
        int range;
        double amp;
    };
    for (const Case& c : {Case{0, 11.8}, Case{44, 6.7}, Case{60, 3.40}, Case{89, 2.5}}) {
        Fresh(3, c.range);
        const std::vector<short> out = Process(in, 7, {480});
        for (int ch = 0; ch < 2; ++ch) {
            const double gain = zoomtest::ChannelRms(out, ch, 24000 + kLatency, 48000) / in_rms;
            EXPECT_NEAR(gain, c.amp, 0.02 * c.amp) << "range " << c.range;
        }
    }
    // Out-of-range angles are clamped: 120 acts as 89 and -5 as 0.
    Fresh(3, 120);
    const std::vector<short> clamped_high = Process(in, 7);
    Fresh(3, 89);
    EXPECT_EQ(Process(in, 7), clamped_high);
    Fresh(3, -5);
    const std::vector<short> clamped_low = Process(in, 7);
    Fresh(3, 0);
    EXPECT_EQ(Process(in, 7), clamped_low);
}

// A source on the left reaches the left microphone 11 samples (0.23 ms) before the
// right one. The left steering chain aligns it and lets it through; the centre chain
// treats it as off-axis and suppresses it, and the other way round for a centred source.
TEST(Kestrindale, SteeringPassesItsDirectionAndSuppressesTheOthers) {
    const std::vector<short> on_left = Noise("left_source", "delay 0 11s");
    const std::vector<short> centred = Noise("centre_source");
    auto level = [&](const std::vector<short>& in, int region, int mode, double amp) {
        Fresh(region, 0);
        const std::vector<short> out = Process(in, mode, {512});
        const double in_rms = zoomtest::ChannelRms(in, 1, 12000, 47000);
        return zoomtest::ChannelRms(out, 0, 12000 + kLatency, 47000 + kLatency) / (amp * in_rms);
    };
    const double left_on_left = level(on_left, 1, 4, 15.52), centre_on_left = level(on_left, 3, 5, 11.8);
    const double left_on_centre = level(centred, 1, 4, 15.52), centre_on_centre = level(centred, 3, 5, 11.8);
    EXPECT_GT(left_on_left, 0.8);
    EXPECT_GT(centre_on_centre, 0.8);
    // At least 12 dB of rejection.
    EXPECT_LT(centre_on_left, 0.25 * left_on_left);
    EXPECT_LT(left_on_centre, 0.25 * centre_on_centre);
}

struct Captured {
    std::vector<std::string> lines;
};

void Capture(int prio, const char* tag, const char* text, void* user) {
    if (std::string(tag) == "libkx")
        static_cast<Captured*>(user)->lines.push_back(std::to_string(prio) + " " + text);
}

TEST(Kestrindale, BadArgumentsGetErrorCodesAndNothingThrows) {
    Captured captured;
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    android_log_set_capture(Capture, &captured);

    // Before anything is built.
    EXPECT_EQ(setNSEffect(1), 1);
    EXPECT_EQ(kestrindale_print(7), 1);
    EXPECT_EQ(kestrindale_process(nullptr, 10, 7), 3);  // null buffer
    EXPECT_EQ(kestrindale_print(7), 1);                 // and nothing was built by it
    // No frames: nothing happens, but the engine is built.
    EXPECT_EQ(kestrindale_process(nullptr, 0, 7), 0);
    EXPECT_EQ(kestrindale_process(nullptr, -5, 1), 0);
    EXPECT_EQ(setNSEffect(0), 0);
    EXPECT_EQ(kestrindale_print(7), 0);
    ASSERT_GE(captured.lines.size(), 2u);
    EXPECT_EQ(captured.lines[0], "2 Kestrindale Init Success.");
    EXPECT_EQ(captured.lines[1], "2 Kestrindal LIB Ver = RELEASE");

    struct Region {
        int region, result;
    };
    for (const Region& r : {Region{1, 0}, Region{2, 0}, Region{6, 0}, Region{0, 1}, Region{7, 1},
                            Region{-100, 1}, Region{INT_MIN, 1}, Region{INT_MAX, 1}})
        EXPECT_EQ(setSteeringRegion(r.region), r.result) << r.region;
    for (int range : {0, 89, 90, 120, -5, INT_MIN, INT_MAX}) EXPECT_EQ(kestrindale_setangle(range), 0);

    std::vector<short> pcm(2 * 301, 1234);
    EXPECT_EQ(kestrindale_process(pcm.data(), 301, 4), 0);
    EXPECT_EQ(kestrindale_process(pcm.data(), 301, 7), 0);
    EXPECT_EQ(kestrindale_process(nullptr, 1, 7), 3);
    EXPECT_EQ(kestrindale_deinit(), 0);
    EXPECT_EQ(kestrindale_process(pcm.data(), 301, 1), 0);  // still works after deinit
    EXPECT_EQ(kestrindale_init(), 0);
    EXPECT_EQ(kestrindale_print(1), 1);  // init asks for a rebuild

    EXPECT_STREQ(getKxVersion(), "QJ");
    EXPECT_STREQ(KxInfo(), "RELEASE");
    captured.lines.clear();
    catcher(8);
    android_log_set_capture(nullptr, nullptr);
    ASSERT_EQ(captured.lines.size(), 1u);
    EXPECT_EQ(captured.lines[0], "6 SIGFPE Error.");
}

}  // namespace
