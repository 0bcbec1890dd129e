// The diagnostic logger: mask frames split at '~' and spaced, the stream recorded byte
// for byte, the erase mask and the end on the property, refused mask names, SIGUSR1, and
// ioctls the pty refuses.
#include "odlogd_fixture.h"

namespace {

using namespace odlogdtest;

TEST(MaskFrames, SplitAtTheFlagInPiecesAndWithoutTheOpenTail) {
    const std::string big(9000, 'x');
    const auto writes = odlogd::MaskWrites("\x01\x02~\x03~" + big + "~\x09\x09", odlogd::kMaskPiece);
    ASSERT_EQ(writes.size(), 4u);
    EXPECT_EQ(writes[0], "\x01\x02~");
    EXPECT_EQ(writes[1], "\x03~");
    EXPECT_EQ(writes[2], big.substr(0, 8192));
    EXPECT_EQ(writes[3], big.substr(8192) + "~");
    EXPECT_EQ(odlogd::MaskWrites(std::string(5000, 'e') + "~", odlogd::kErasePiece).size(), 3u);
    EXPECT_TRUE(odlogd::MaskWrites("no flag", odlogd::kMaskPiece).empty());
}

TEST_F(Odlogd, SendsTheMaskRecordsTheStreamAndEndsOnTheProperty) {
    const std::string mask = std::string("\x01\x02~\x03~", 5) + std::string(9000, 'x') + "~\x09\x09";
    Put("sdcard/QZODL/cfg/modem.cfg", mask);
    Put("sdcard/QZODL/current_cfg.txt", "modem.cfg");
    Start();
    const auto started = Clock::now();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Read Thread is running") != std::string::npos; })) << Log();
    std::vector<char> data(1 << 20);
    Stream().Fill(data.data(), data.size());
    WriteToDevice(data.data(), data.size());
    ASSERT_TRUE(WaitFor([&] { return Recorded() >= data.size(); })) << Recorded();
    ASSERT_TRUE(WaitFor([&] { return Received().size() >= mask.size() - 2; }));
    EXPECT_EQ(Finish(), 0);

    // The three frames (the long one in two pieces), not the tail, then the erase mask.
    EXPECT_EQ(Received(), mask.substr(0, mask.size() - 2) + kErase);
    // Each frame follows the one before by at least 100 ms.
    {
        std::lock_guard<std::mutex> g(lock);
        ASSERT_EQ(arrivals.size(), 5u);
        EXPECT_GE(arrivals[2] - started, std::chrono::milliseconds(200));
    }
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().rfind("diag_log_", 0), 0u);
    EXPECT_EQ(files[0].extension(), ".qmdl");
    EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string copy = root.Path("sent");
    ASSERT_TRUE(testsupport::WriteFile(copy, testsupport::Bytes(data.begin(), data.end())));
    EXPECT_EQ(testsupport::RunCommand("cmp '" + copy + "' '" + files[0].string() + "'"), 0);

    // A pty refuses the modem ioctls: both failures are logged and the program went on.
    const std::string log = Log();
    EXPECT_NE(log.find("DeviceIOControl failed DM_DEV_TTY_MODEM_OPEN failed."), std::string::npos) << log;
    EXPECT_NE(log.find("DeviceIOControl failed DM_DEV_TTY_MODEM_CLOSE failed."), std::string::npos) << log;
    EXPECT_NE(log.find("[QZODL] End of QZODL!!"), std::string::npos) << log;
}

// The selection file can be written by any app: names that reach outside the mask folder
// or are too long send no mask; a missing mask file is logged and recording goes on.
TEST_F(Odlogd, MaskNamesOutsideTheFolderAreRefused) {
    Put("sdcard/QZODL/cfg/modem.cfg", "\x01~");
    Put("sdcard/secret.cfg", "\x66~");
    const struct {
        std::string name;
        const char* logged;
    } cases[] = {
        {"../secret.cfg", "mask file name is refused"},
        {root.Path("sdcard/secret.cfg"), "mask file name is refused"},
        {std::string("modem.cfg\0x", 11), "mask file name is refused"},
        {std::string(42, 'a'), "mask file name is refused"},
        {"missing.cfg", "can't open mask file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> g(lock);
            received.clear();
        }
        Put("sdcard/QZODL/current_cfg.txt", c.name);
        ASSERT_EQ(property_set("persist.service.qze.odl_on", "false"), 0);
        Start();
        EXPECT_EQ(Finish(), 0);
        ASSERT_TRUE(WaitFor([&] { return Received().size() >= kErase.size(); }, 10));
        EXPECT_EQ(Received(), kErase);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    }
}

// SIGUSR1 ends the reader thread at its next pass; the program itself runs on until the
// property says otherwise.
TEST_F(Odlogd, SigusrOneEndsTheReaderOnly) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Read Thread is running") != std::string::npos; })) << Log();
    ASSERT_EQ(kill(child, SIGUSR1), 0);
    ASSERT_TRUE(WaitFor([&] { return Log().find("[QZODL] end_qzodl") != std::string::npos; })) << Log();
    const char data[] = "after the end";
    WriteToDevice(data, sizeof data);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Recorded(), 0u);
}

}  // namespace
