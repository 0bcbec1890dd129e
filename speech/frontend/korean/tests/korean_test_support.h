// What the Korean front-end's tests share: conversions through the system's iconv (the
// outside peer of the code tables) and a readable form of EUC-KR texts for messages.
#pragma once

#include <string>

namespace kortest {

// The bytes converted by iconv from one character set to another; the test fails when
// iconv does not run or refuses the input.
std::string Iconv(const std::string& bytes, const std::string& from, const std::string& to);
// EUC-KR text as UTF-8, for failure messages and comparisons written in UTF-8.
std::string Utf8(const std::string& euc_kr);
std::string EucKr(const std::string& utf8);

}  // namespace kortest
