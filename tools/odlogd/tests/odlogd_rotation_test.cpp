// The diagnostic logger's files rotate at 100,000,000 bytes (a long run: kept out of the
// ThreadSanitizer build).
#include "odlogd_fixture.h"

namespace {

using namespace odlogdtest;

TEST_F(Odlogd, RotatesAfterOneHundredMillionBytes) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return Log().find("Read Thread is running") != std::string::npos; })) << Log();
    const size_t total = 100000000 + 300000;
    Stream stream;
    std::vector<char> chunk(1 << 20);
    for (size_t sent = 0; sent < total; sent += chunk.size()) {
        const size_t n = std::min(chunk.size(), total - sent);
        stream.Fill(chunk.data(), n);
        WriteToDevice(chunk.data(), n);
    }
    ASSERT_TRUE(WaitFor([&] { return Recorded() >= total; }, 300)) << Recorded();
    EXPECT_EQ(Finish(), 0);
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_GE(fs::file_size(files[0]), 100000000u);
    EXPECT_LT(fs::file_size(files[0]), 100000000u + 40000u);
    EXPECT_NE(Log().find("[QZODL] Make another log file = "), std::string::npos);
    // Both files together hold the stream in order.
    Stream expect;
    testsupport::Bytes want(1 << 20);
    for (const auto& f : files) {
        const testsupport::Bytes got = testsupport::ReadFile(f);
        for (size_t at = 0; at < got.size(); at += want.size()) {
            const size_t n = std::min(want.size(), got.size() - at);
            expect.Fill(reinterpret_cast<char*>(want.data()), n);
            const auto diff = std::mismatch(want.begin(), want.begin() + long(n), got.begin() + long(at));
            ASSERT_EQ(diff.first, want.begin() + long(n)) << f << " differs at " << at + size_t(diff.first - want.begin())
                                                        << " of " << got.size();
        }
    }
}

}  // namespace
