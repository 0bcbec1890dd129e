// Korean text conversion against the system converters: the plug-in's UTF-8 to CP949
// conversion must give the bytes uconv and iconv give for the same text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "plugin_internal.h"

namespace {

std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::string Convert(const std::string& utf8, int capacity) {
    std::string dst(static_cast<size_t>(capacity), '\x7f');
    int n = android::convertKorean(utf8.data(), static_cast<int>(utf8.size()), dst.data(), capacity);
    EXPECT_EQ(dst[static_cast<size_t>(n)], '\0');
    return dst.substr(0, static_cast<size_t>(n));
}

}  // namespace

// Includes syllables outside EUC-KR ("똠", "햏", "뷁"), which only CP949 encodes.
TEST(KoreanText, MatchesUconvAndIconv) {
    const std::string text = "안녕하세요, 똠방각하! 햏 뷁 ABC 123.";
    char path[] = "/tmp/korean_text_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    { std::ofstream(path, std::ios::binary) << text; }
    std::string uconv = Output(std::string("uconv -f utf-8 -t windows-949 ") + path);
    std::string iconv = Output(std::string("iconv -f UTF-8 -t CP949 ") + path);
    std::remove(path);
    close(fd);
    ASSERT_FALSE(uconv.empty());
    std::string ours = Convert(text, static_cast<int>(text.size()) + 1);
    EXPECT_EQ(ours, uconv);
    EXPECT_EQ(ours, iconv);
}

TEST(KoreanText, OutputStopsAtTheBufferAndIsTerminated) {
    std::string cut = Convert("가나다라", 5);  // room for two syllables and the zero
    EXPECT_EQ(cut.size(), 4u);
    EXPECT_EQ(Convert("", 4), "");
}
