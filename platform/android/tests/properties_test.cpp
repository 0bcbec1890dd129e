// System properties: values set by the library and by the setprop program are read
// afresh, defaults stand in for missing ones, and bad keys or values are refused.
#include <cutils/properties.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Points the property store into a scratch directory for each test, so values neither touch the
// machine's own store nor carry over between tests.
struct PropertyStore : testing::Test {
    testsupport::ScratchDir root;
    void SetUp() override { setenv("DEVICE_ROOT", root.path().c_str(), 1); }
    void TearDown() override { unsetenv("DEVICE_ROOT"); }
    std::string Get(const char* key, const char* fallback = "unset") {
        char value[PROPERTY_VALUE_MAX];
        const int n = property_get(key, value, fallback);
        // The returned length must agree with the terminated text, for stored values and defaults
        // alike.
        EXPECT_EQ(n, int(std::string(value).size()));
        return value;
    }
};

TEST_F(PropertyStore, ValuesAreReadAfreshOnEveryCall) {
    EXPECT_EQ(Get("persist.service.qze.odl_on", "true"), "true");
    ASSERT_EQ(property_set("persist.service.qze.odl_on", "false"), 0);
    EXPECT_EQ(Get("persist.service.qze.odl_on", "true"), "false");
    // OUT_DIR must be set, as a null result cannot become a string.
    const std::string setprop = std::string(std::getenv("OUT_DIR")) + "/bin/setprop";
    ASSERT_EQ(testsupport::RunCommand(setprop + " persist.service.qze.odl_on true"), 0);
    EXPECT_EQ(Get("persist.service.qze.odl_on", "x"), "true");
    // An empty value is stored as an empty file, so reading it gives "" and not the fallback
    // "unset".
    ASSERT_EQ(property_set("qze.audio.loopback_delay", ""), 0);
    EXPECT_EQ(Get("qze.audio.loopback_delay"), "");
    char value[PROPERTY_VALUE_MAX];
    EXPECT_EQ(property_get("missing.key", value, nullptr), 0);
    EXPECT_STREQ(value, "");
}

TEST_F(PropertyStore, BadKeysAndValuesAreRefused) {
    // 91 characters plus the terminator just fill the 92-byte buffer; 92 characters are one too
    // many.
    const std::string longest(PROPERTY_VALUE_MAX - 1, 'v'), tooLong(PROPERTY_VALUE_MAX, 'v');
    EXPECT_EQ(property_set("k", longest.c_str()), 0);
    EXPECT_EQ(Get("k"), longest);
    EXPECT_EQ(property_set("k", tooLong.c_str()), -1);
    // The refusal comes before the store is touched, so the earlier value survives.
    EXPECT_EQ(Get("k"), longest);
    // The last key has 34 characters, past the limit of 31.
    for (const char* key : {"", "..", "a/b", "../escape", "this.key.is.far.too.long.for.a.key"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(property_set(key, "1"), -1);
        EXPECT_EQ(Get(key), "unset");
    }
    EXPECT_EQ(property_set(nullptr, "1"), -1);
    EXPECT_EQ(property_set("k", nullptr), -1);
    const std::string setprop = std::string(std::getenv("OUT_DIR")) + "/bin/setprop";
    EXPECT_NE(testsupport::RunCommand(setprop + " a/b 1"), 0);
    // With the value missing, setprop prints its usage and returns 1.
    EXPECT_NE(testsupport::RunCommand(setprop + " onlykey"), 0);
}

}  // namespace
