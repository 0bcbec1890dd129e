// The parametric voice model file ("_zq1.dat" at 16,000 Hz, "_zq2.dat" at 22,050 Hz),
// shared by the loader and the model writer of tools/. All integers are little-endian;
// offsets count from the model base (0, or an emotion's base in the emotional Korean file).
//
//   header        6 x int32   section offsets: duration, mgc, lf0, mvf, GV, trees
//   duration      int32 S (5), int32 P, then P records of S 24-bit signed means and
//                 S 24-bit unsigned variances (Q15 frames)
//   mgc/lf0/mvf   int32 V, 5 x int32 pdf counts (states 2..6), then the records state by
//                 state: leaf k of state s at section + 24 + R * (C + k - 1), C = counts
//                 of the earlier states
//                   mgc: R = 4V, V int16 means then V int16 inverse variances
//                   lf0, mvf: R = 6V + 3, V pairs (24-bit mean, 24-bit inverse variance),
//                   then the voiced flag byte and two unused bytes
//   GV            mgc, lf0, mvf: int32 n, int32 (kept, unused), 2n x int32
//   trees         15 x int32 start nodes (5 * stream + state - 2), int32 N, N nodes,
//                 int32 M, M macro sets of 64 bytes (count byte, members)
//                   16,000 Hz node, 8 bytes: int16 yes, int16 no, u8 label index,
//                   u8 kind, int16 value; 22,050 Hz node, 12 bytes: int32 yes, int32 no,
//                   u8 label index, u8 kind, int16 value. A child -k ends at leaf k.
//
// Stored means and variances carry their scale in their lowest bits (Decode* below).
#pragma once

#include <cstdint>

namespace htsmodel {

enum Section { kDurationSection, kMgcSection, kLf0Section, kMvfSection, kGvSection, kTreeSection,
               kSectionCount };
enum Stream { kMgc, kLf0, kMvf, kStreamCount };

constexpr int kHeaderBytes = 4 * kSectionCount;
constexpr int kStates = 5;              // emitting states per label, numbered 2..6
constexpr int kFirstState = 2;
constexpr int kDurationHeadBytes = 8;   // S, P
constexpr int kStreamHeadBytes = 24;    // V and the five pdf counts
constexpr int kMaxMgcLength = 120;      // 40 static dimensions with deltas
constexpr int kMsdLength = 3;           // lf0 and mvf: one static dimension
constexpr int kVoicedFlagByte = 6 * kMsdLength;  // 18
constexpr int kMgcGvMax = 40;
constexpr int kStartNodes = 15;
constexpr int kNodeBytes16K = 8;
constexpr int kNodeBytes22K = 12;
constexpr int kMacroBytes = 64;
constexpr int kMaxMacroMembers = 63;
constexpr int kLabelBytes = 54;
enum QuestionKind { kKindMacro = 0, kKindEqual = 1, kKindLessEqual = 2 };

inline int DurationRecordBytes(int states) { return 6 * states; }
inline int StreamRecordBytes(int stream, int vlen) { return stream == kMgc ? 4 * vlen : 6 * vlen + 3; }

// Model bases of the emotional Korean voice (five models in one file), by emotion 1..4.
constexpr uint32_t kEmotionBase16K[5] = {0, 2421940, 1408478, 3693558, 4936282};
constexpr uint32_t kEmotionBase22K[5] = {0, 3850724, 2312764, 5898024, 8034688};

// Shifts in 32-bit two's complement, as the engine makes them.
inline int32_t Shl(int32_t v, int n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << n); }

inline int32_t DecodeMgcMean(int16_t w) { return (w & 1) ? Shl(w, 8) : Shl(w, 1); }
inline int32_t DecodeMgcVariance(int16_t u) { return (u & 1) ? Shl(u, 10) : Shl(u, 2); }
inline int32_t DecodeLf0Mean(int32_t v) { return (v & 1) ? Shl(v, 8) : Shl(v, 1); }
inline int32_t DecodeLf0Variance(uint32_t u) {
    // 64-bit, keeping the low 32 bits of the result.
    uint64_t wide = (u & 1) ? (static_cast<uint64_t>(u) << 18) : u;
    return static_cast<int32_t>(static_cast<uint32_t>(wide >> 8));
}
inline int32_t DecodeMvfMean(int32_t v) {
    static constexpr int kShift[4] = {9, 8, 0, 14};
    return Shl(v, kShift[v & 3]) >> 8;
}
inline int32_t DecodeMvfVariance(uint32_t u) {
    return (u & 1) ? static_cast<int32_t>(u << 18) : static_cast<int32_t>(u);
}

// Little-endian field access.
inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU24(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
inline int32_t GetS24(const uint8_t* p) {
    uint32_t u = GetU24(p);
    return static_cast<int32_t>(u & 0x800000 ? u | 0xFF000000u : u);
}

}  // namespace htsmodel
