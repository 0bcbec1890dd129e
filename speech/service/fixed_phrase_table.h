// The service build's table of fixed response phrases (EUC-KR, zero-terminated, 100-byte
// slots), read by the fixed-phrase routing check.
#pragma once

inline constexpr int kFixedPhraseCount = 82;
inline constexpr int kFixedPhraseSize = 100;

extern const char strToHTS[kFixedPhraseCount][kFixedPhraseSize];
