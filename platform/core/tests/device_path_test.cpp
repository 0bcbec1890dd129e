// Device-path mapping under DEVICE_ROOT, and the plain-file-name check.
#include <platform/device_path.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace {

struct MapCase {
    const char* root;  // nullptr: DEVICE_ROOT unset
    const char* in;
    const char* out;
};

// Names each case by its input in CTest's list.
void PrintTo(const MapCase& c, std::ostream* os) { *os << (c.root ? c.root : "unset") << " " << c.in; }

class DevicePathMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(DevicePathMapping, Maps) {
    const MapCase& c = GetParam();
    if (c.root) setenv("DEVICE_ROOT", c.root, 1); else unsetenv("DEVICE_ROOT");
    EXPECT_EQ(platform::MapDevicePath(c.in), c.out) << "root=" << (c.root ? c.root : "(unset)");
    unsetenv("DEVICE_ROOT");
}

INSTANTIATE_TEST_SUITE_P(Cases, DevicePathMapping, ::testing::Values(
    MapCase{nullptr, "/system/tts/lang/us_dic.dat", "/system/tts/lang/us_dic.dat"},
    MapCase{"", "/sdcard/a.krv", "/sdcard/a.krv"},
    MapCase{"/tmp/dev", "/system/tts/lang/us_dic.dat", "/tmp/dev/system/tts/lang/us_dic.dat"},
    MapCase{"/tmp/dev/", "/data/x", "/tmp/dev/data/x"},
    MapCase{"/tmp/dev", "/", "/tmp/dev"},
    MapCase{"/tmp/dev", "/sdcard/dir/", "/tmp/dev/sdcard/dir/"},
    MapCase{"/tmp/dev", "//data///./log//x", "/tmp/dev/data/log/x"},
    // ".." never climbs out of the device tree, as it never climbs above "/" on the phone.
    MapCase{"/tmp/dev", "/data/../../../etc/passwd", "/tmp/dev/etc/passwd"},
    MapCase{"/tmp/dev", "/..", "/tmp/dev"},
    MapCase{"/tmp/dev", "/data/a/../b", "/tmp/dev/data/b"},
    // Relative paths are the caller's own, relative to its working directory.
    MapCase{"/tmp/dev", "voice/us_dic.dat", "voice/us_dic.dat"},
    MapCase{"/tmp/dev", "", ""}));

TEST(PlainFileName, AcceptsNamesAndRefusesWhatChoosesADirectory) {
    EXPECT_TRUE(platform::IsPlainFileName("photo.jpg"));
    EXPECT_TRUE(platform::IsPlainFileName("..hidden"));
    EXPECT_TRUE(platform::IsPlainFileName("a..b"));
    EXPECT_FALSE(platform::IsPlainFileName(""));
    EXPECT_FALSE(platform::IsPlainFileName("."));
    EXPECT_FALSE(platform::IsPlainFileName(".."));
    EXPECT_FALSE(platform::IsPlainFileName("a/b"));
    EXPECT_FALSE(platform::IsPlainFileName("/etc"));
    EXPECT_FALSE(platform::IsPlainFileName(std::string_view("a\0b", 3)));
}

}  // namespace
