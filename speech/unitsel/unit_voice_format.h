// The byte layout of a unit-selection voice's index file ("*_pud.dat"), shared by the
// loader and the unit-voice builder. All integers are little-endian. T = unit count,
// N = phone count of the language, C = N x N diphone classes.
//
//   offset                     size            meaning
//   0                          4               int32 T
//   4                          4T              dip_tbl: unit numbers grouped by class
//   4 + 4T                     4C              cls_tbl: first position of a class, or -1
//   4 + 4T + 4C                4C              ch_tbl: units of each class
//   4 + 4T + 8C                8,128           cep_tbl: spectral class pair distances
//   4 + 4T + 8C + 8,128        8,128 / 32,640  pit_tbl: value pair distances (0..127 or
//                                              0..255; the larger for voice actor 5 and up)
//   after pit_tbl              24 (T + 2)      unit records; T missing unit, T+1 pause
//
// A pair table holds one byte per unordered pair a < b at index a + b(b-1)/2.
//
// The offset file ("*_dic.dat") holds T + 1 int32 byte offsets into the waveform file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nven::unitsel {

constexpr int kSpectralClasses = 128;
constexpr int kPairTableSmall = 128 * 127 / 2;  // 8,128
constexpr int kPairTableLarge = 256 * 255 / 2;  // 32,640
constexpr int kUnitRecordBytes = 24;
constexpr int kFirstLargePitchActor = 5;        // voice actor 5 ("MALE1") and up

// Bytes after the count for a voice of t units, n phones and the given voice actor.
constexpr int64_t IndexBodyBytes(int64_t t, int64_t n, int actor) {
    return 28 * t + 8 * n * n + kPairTableSmall +
           (actor < kFirstLargePitchActor ? kPairTableSmall : kPairTableLarge) + 2 * kUnitRecordBytes;
}

// Index of the unordered pair a != b in a pair table.
constexpr int PairIndex(int a, int b) { return a < b ? a + b * (b - 1) / 2 : b + a * (a - 1) / 2; }

// One unit record as it lies in the file (and, on a little-endian host, in memory).
struct UnitRecord {
    int16_t left_len;       // 0-1 samples from the unit's start to its phone boundary
    int16_t right_len;      // 2-3 samples from the boundary to the unit's end
    uint8_t start_period;   // 4 pitch period at the start, samples (0 none)
    uint8_t end_period;     // 5 pitch period at the end
    uint8_t ctx_pitch[4];   // 6-9 pitch of the phones two before, before, after, two after
    uint8_t mid_pitch[4];   // 10-13 left phone halves, right phone halves
    int8_t bnd_before;      // 14 boundary strength of the phone before the diphone
    int8_t bnd_left;        // 15 of the left phone
    int8_t bnd_right;       // 16 of the right phone
    uint8_t phone_before;   // 17 engine phone code ('#' silence)
    uint8_t phone_after;    // 18
    uint8_t start_class;    // 19 spectral class 0..127
    uint8_t end_class;      // 20
    uint8_t phone_two_before;  // 21
    uint8_t phone_two_after;   // 22
    uint8_t text_type;      // 23 letter-reading flag (KOR: sentence type, flag in the tens)
};
static_assert(sizeof(UnitRecord) == kUnitRecordBytes);
static_assert(offsetof(UnitRecord, bnd_before) == 14 && offsetof(UnitRecord, text_type) == 23);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "unit records are read in place");

}  // namespace nven::unitsel
