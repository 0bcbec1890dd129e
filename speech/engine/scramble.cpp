// The byte unscrambling of scrambled voice data (user dictionaries, emotion words,
// English-in-Korean dictionary) and its inverse for the tools that write such files.
// The bit permutation and the constant stand in for the data producer's own values.
#include "speech/tts_settings.h"

namespace {
constexpr unsigned char kMask = 0xA5;
constexpr int kRotate = 3;  // the bit permutation: a rotation left by three places
}  // namespace

unsigned char Decryption(unsigned char c) {
    unsigned rotated = ((c << kRotate) | (c >> (8 - kRotate))) & 0xFFu;
    return static_cast<unsigned char>(rotated ^ kMask);
}

unsigned char Encryption(unsigned char c) {
    unsigned x = static_cast<unsigned>(c ^ kMask);
    return static_cast<unsigned char>(((x >> kRotate) | (x << (8 - kRotate))) & 0xFFu);
}
