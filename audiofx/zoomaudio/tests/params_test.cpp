// Parameter values, the default tables as the stores load them (later rows winning),
// parameter printing, and the chain's 16-bit clamp and parameter forwarding.
#include "audio_effect_factory.h"
#include "audio_effect_filter.h"
#include "audio_effect_param.h"
#include "default_tables.h"
#include "kx_params.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kxutil;

// Follows parameters from a single value, through tables loaded into a store, to a filter chain
// that passes them on to its members. The store tests put the tables in first, call set_params
// next and only then read by id. Get leaves its argument alone when the id has no row, so the
// tests start from values that they can recognise afterwards. Printing is checked through captured
// log lines, and a stub filter with fixed output shows what the chain itself does to samples.
TEST(KxParams, KeepsBothNumericViewsInStep) {
    struct Case {
        KxParams value;
        int type, as_int;
        float as_float;
    };
    const Case cases[] = {
        {KxParams(1), KxParams::kInt, 1, 1.0f},
        {KxParams(15.52f), KxParams::kFloat, 15, 15.52f},
        {KxParams(-2.7f), KxParams::kFloat, -2, -2.7f},
        {KxParams(3.0e9f), KxParams::kFloat, 2147483647, 3.0e9f},  // saturates, no overflow
        {KxParams("peq"), KxParams::kText, 0, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Type(), c.type);
        // No case expects -1, so a Get that failed to write its argument would show up here.
        int i = -1;
        float f = -1.0f;
        c.value.Get(i);
        c.value.Get(f);
        EXPECT_EQ(i, c.as_int);
        EXPECT_EQ(f, c.as_float);
    }
    KxParams p(7.5f);
    // Clear zeroes the value but keeps the type: the parameter is still a float, now reading 0.
    p.Clear();
    EXPECT_EQ(p.Type(), KxParams::kFloat);
    EXPECT_EQ(p.Int(), 0);
    p.Set(std::string("x"));
    EXPECT_EQ(p.Str(), "x");
    EXPECT_EQ(p.Float(), 0.0f);
}

TEST(DefaultTables, AllTwelveLoadWithTheirRowsAndValues) {
    struct Case {
        const AEParams* table;
        size_t rows;
        int id;
        float value;
    };
    const Case cases[] = {
        {reverse_mode, 1, 2, 0.0f},          {common_params1, 15, 4, 0.8f},
        {gun_params1, 11, 46, 5.0f},         {zoom_params1, 15, 50, 6.7f},
        {peq_param, 21, 122, -8.0f},         {left_steer_params1, 29, 90, -11.0f},
        {center_steer_params1, 29, 20, 11.8f}, {right_steer_params1, 29, 122, -10.0f},
        {stereo_params1, 5, 80, 1.0f},       {lowpass_params, 2, 103, 300.0f},
        {highpass_params, 2, 101, 4000.0f},  {alc_param, 7, 111, -21.0f},
    };
    for (const Case& c : cases) {
        // A new store for each table keeps the row count and the values free of rows from the
        // other tables.
        DefaultParam store(c.table);
        store.set_params("/data/local/kxconfig2.txt");
        EXPECT_EQ(store.rows().size(), c.rows) << c.table[0].name;
        // None of the tables' expected values is 12345, so a missing id can't pass for a found
        // one.
        float v = 12345.0f;
        store.Get(c.id, v);
        EXPECT_FLOAT_EQ(v, c.value) << c.table[0].name << " id " << c.id;
        // The row that ends a table only stops the loading and must not become a parameter.
        EXPECT_FALSE(store.Has(AudioEffectParam::kEndOfTable));
    }
    EXPECT_EQ(alc_param[1].name, "taget_gain");
}

TEST(DefaultTables, LaterRowsReplaceEarlierOnesAndAbsentIdsKeepTheDefault) {
    DefaultParam store;
    store.put_params(common_params1);
    // Order matters here: both tables have a row for id 0, and the one put in last decides its
    // value.
    store.put_params(right_steer_params1);
    store.set_params("");
    int gain_adjust = -1, missing = 42;
    store.Get(0, gain_adjust);
    store.Get(47, missing);
    EXPECT_EQ(gain_adjust, 2);  // the steering table's row, not common's 1
    EXPECT_EQ(missing, 42);
    int amp = 0;
    store.Get(20, amp);
    EXPECT_EQ(amp, 16);  // 16.59 read as int
}

struct Captured {
    std::vector<std::string> lines;
};

// Log callback that keeps only verbose lines tagged libkx, so other messages can't shift the line
// indices checked later; user must point to a live Captured.
void Capture(int prio, const char* tag, const char* text, void* user) {
    if (prio == ANDROID_LOG_VERBOSE && std::string(tag) == "libkx")
        static_cast<Captured*>(user)->lines.push_back(text);
}

TEST(AudioEffectParam, ZoomChainPrintsEveryRowOfItsMembersStores) {
    AudioEffectFactory factory("/data/local/kxconfig2.txt", 0);
    auto chain = factory.CreateZoomFilter("/data/local/kxconfig2.txt");
    // Gives the chain a value for an id without a table row before printing, so the line count
    // below also proves that such values aren't printed.
    chain->params()->Set(47, KxParams(30));
    chain->doSet(47);

    Captured captured;
    // Has to come before print(), since the rows are logged at verbose level and a higher minimum
    // would drop them.
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    android_log_set_capture(Capture, &captured);
    chain->print();
    // The capture holds a pointer to the local captured, so it is removed before that object goes
    // out of scope.
    android_log_set_capture(nullptr, nullptr);

    // Rows only: the zoom range the engine writes (id 47) has none.
    ASSERT_EQ(captured.lines.size(), 15u + 15u + 15u + 21u);
    EXPECT_EQ(captured.lines[0], "zoom : zoom_shift = 0");          // delay filter's store
    EXPECT_EQ(captured.lines[15], "common : reverse = 0");          // zoom filter's store
    EXPECT_EQ(captured.lines[18], "common : time_smooth = 0.800");
    EXPECT_EQ(captured.lines[65], "peq : type5 = 0");
}

// Writes fixed values, to see what the chain makes of them.
class Constant : public AudioEffectFilter {
public:
    // Writes three samples of a and two of b, so frames need at least three samples; whatever lies
    // beyond keeps its input value, which the clamp test relies on.
    void Process(float* a, float* b) override {
        a[0] = -40000.0f;
        a[1] = 40000.0f;
        a[2] = -32767.9f;
        b[0] = -1.9f;
        b[1] = 2.9f;
    }
    using AudioEffectFilter::Process;
    void doSet(int id) override { last_id = id; }
    int last_id = 0;
};

TEST(AudioFilterArray, ClampsToSymmetricSixteenBitsAndForwardsParameters) {
    AudioFilterArray chain(4);
    auto member = std::make_shared<Constant>();
    chain.Add(member);
    // Constant leaves a[3] alone, so its -32768 reaches the output stage as it came in and shows
    // that the clamp covers samples no member changed.
    short a[4] = {1, 2, 3, -32768}, b[4] = {0, 0, 0, 0};
    chain.Process(a, b);
    EXPECT_EQ(a[0], -32767);
    EXPECT_EQ(a[1], 32767);
    EXPECT_EQ(a[2], -32767);
    EXPECT_EQ(a[3], -32767);  // even an untouched -32768
    EXPECT_EQ(b[0], -1);      // truncation toward zero
    EXPECT_EQ(b[1], 2);

    chain.params()->Set(47, KxParams(12));
    // doSet takes only the id; the member must end up with both the call and the value 12 in its
    // own params.
    chain.doSet(47);
    EXPECT_EQ(member->last_id, 47);
    int range = 0;
    member->params()->Get(47, range);
    EXPECT_EQ(range, 12);
}

}  // namespace
