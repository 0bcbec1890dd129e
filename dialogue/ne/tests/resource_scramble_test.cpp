// Resource text obfuscation: round trips, the key's cycle and the terminator, and a
// damaged record that has no terminator inside its field.
#include <dialogue/resource_scramble.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(ResourceScramble, RoundTripsAnyLine) {
    std::vector<std::string> lines = {"", "a", "colou?r", "exactly7", std::string(199, 'q'),
                                      "\xC5\xA9\xBE\xC6 \xC3\xA1"};
    std::string every_byte;
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    lines.push_back(every_byte);
    for (const std::string& line : lines) {
        std::vector<char> buf(line.begin(), line.end());
        buf.push_back('\0');
        ASSERT_EQ(char_encryption(buf.data(), buf.size()), 1);
        EXPECT_NE(buf.back(), '\0');  // the terminator is scrambled with the text
        ASSERT_EQ(char_decryption(buf.data(), buf.size()), 1);
        EXPECT_EQ(std::string(buf.data(), buf.size() - 1), line);
        EXPECT_EQ(buf.back(), '\0');
    }
}

TEST(ResourceScramble, KeyCyclesEverySevenBytes) {
    const char* key = ES_DWT_PFYGGZATUI_NGM_FVYTBO;
    ASSERT_EQ(strlen(key), 7u);
    char line[] = "\x01\x01\x01\x01\x01\x01\x01\x01";  // eight bytes and the terminator
    ASSERT_EQ(char_encryption(line, sizeof(line)), 1);
    EXPECT_EQ(line[7], static_cast<char>(key[0] ^ 1));  // the eighth byte: the first key character again
    EXPECT_EQ(line[8], key[1]);                          // the terminator with its position's character
    char empty[4] = "";
    ASSERT_EQ(char_encryption(empty, sizeof(empty)), 1);
    EXPECT_EQ(empty[0], key[0]);
    EXPECT_EQ(empty[1], '\0');  // only the one byte is touched
}

TEST(ResourceScramble, RecordWithoutTerminatorIsBad) {
    // Every byte of this field descrambles to a letter: there is no end inside it.
    std::vector<char> field(50);
    for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<char>('a' ^ ES_DWT_PFYGGZATUI_NGM_FVYTBO[i % 7]);
    EXPECT_EQ(char_decryption(field.data(), field.size()), 0);
    EXPECT_EQ(char_decryption(nullptr, 10), 0);
    EXPECT_EQ(char_encryption(nullptr, 10), 0);
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(char_encryption(unterminated, sizeof(unterminated)), 0);
}

}  // namespace
