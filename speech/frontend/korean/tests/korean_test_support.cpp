/*
 * Converts text by passing it through scratch files to the iconv command; Utf8 and EucKr fix the
 * direction.
 */
#include "korean_test_support.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/test_support.h"

namespace kortest {

std::string Iconv(const std::string& bytes, const std::string& from, const std::string& to) {
    testsupport::ScratchDir dir;
    std::string in = dir.Path("in"), out = dir.Path("out");
    EXPECT_TRUE(testsupport::WriteFile(in, testsupport::Bytes(bytes.begin(), bytes.end())));
    int status = testsupport::RunCommand("iconv -f " + from + " -t " + to + " " + in + " > " + out);
    // EXPECT does not return, so after a failure the caller still gets what was read back.
    EXPECT_EQ(status, 0) << "iconv " << from << " -> " << to;
    testsupport::Bytes result = testsupport::ReadFile(out);
    return std::string(result.begin(), result.end());
}

// CP949 extends EUC-KR, so Hangul syllables outside the EUC-KR set convert too.
std::string Utf8(const std::string& euc_kr) { return Iconv(euc_kr, "CP949", "UTF-8"); }
std::string EucKr(const std::string& utf8) { return Iconv(utf8, "UTF-8", "CP949"); }

}  // namespace kortest
