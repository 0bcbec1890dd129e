// Byte layout of the user dictionary file ("us_user_dic.dat", "uk_user_dic.dat",
// "sp_user_dic.dat", "mx_user_dic.dat"), shared by the engine's reader and the fixture
// writers. All integers little-endian.
//
//   Offset  Size        Field
//   0       4           int32 N: entry count; negative: texts scrambled, count is -N
//   4       100 x count entries
//
//   Entry   Size        Field
//   0       4           int32 kind: 0 every language, 1 English (0, 2), 2 Spanish (3, 7)
//   4       48          key, zero-terminated
//   52      48          replacement, zero-terminated
//
// Scrambled files pass the 96 text bytes of every entry (not the kind) through the
// engine's byte scrambling.
#pragma once

namespace userdic {
inline constexpr int kHeaderSize = 4;
inline constexpr int kEntrySize = 100;
inline constexpr int kKindOffset = 0;
inline constexpr int kKeyOffset = 4;
inline constexpr int kValueOffset = 52;
inline constexpr int kTextSize = 48;
inline constexpr int kMaxEntries = 500;
}  // namespace userdic
