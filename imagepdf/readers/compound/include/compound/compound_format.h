// The compound-document (CFB version 3, 512-byte sectors) byte layout shared by the
// reader and the test-side writer. All values little-endian.
//
// File header (the first 512 bytes; sector s lies at (s + 1) x 512):
//   offset size field
//   0      8    signature D0 CF 11 E0 A1 B1 1A E1
//   8      16   class identifier
//   24     2    minor version (62)          26  2  major version (3)
//   28     2    byte order mark (0xFFFE)    30  2  sector shift (9)
//   32     2    mini sector shift (6)       34  6  reserved
//   40     4    number of directory sectors
//   44     4    number of FAT sectors
//   48     4    first directory sector
//   52     4    transaction signature
//   56     4    mini stream cutoff (4096)
//   60     4    first mini FAT sector
//   64     4    number of mini FAT sectors
//   68     4    first DIFAT sector
//   72     4    number of DIFAT sectors
//   76     436  109 DIFAT entries (FAT sector numbers)
// A DIFAT sector holds 127 FAT sector numbers and then the next DIFAT sector.
//
// Directory entry (128 bytes, four per sector):
//   0 64 name, UTF-16LE, NUL-terminated    64 2 name length in bytes with the NUL
//   66 1 type: 0 unused, 1 storage, 2 stream, 5 root    67 1 colour
//   68 4 left sibling   72 4 right sibling   76 4 child   (-1 none)
//   80 16 class id   96 4 state bits   100 8 creation time   108 8 modification time
//   116 4 starting sector   120 4 size in bytes (low 32 bits)   124 4 upper size bits
#pragma once

#include <cstdint>

namespace cfb {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kSectorSize = 512;
constexpr int kMiniSectorSize = 64;
constexpr int kHeaderDifatEntries = 109;
constexpr int kEntriesPerDifatSector = 127;
constexpr int kEntrySize = 128;
constexpr int kEntriesPerSector = 4;
constexpr int kMaxNameBytes = 63;     // a longer name length is a bad directory
constexpr int kMaxWalkDepth = 50;     // nested steps of the tree walk
constexpr int kYieldEverySectors = 128;

constexpr uint32_t kFreeSector = 0xFFFFFFFFu;     // -1
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;     // -2
constexpr uint32_t kFatSector = 0xFFFFFFFDu;      // -3, also ends the directory chain
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

enum EntryType : uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };

// Header field offsets.
enum HeaderOffset : int {
    kOffMinor = 24, kOffMajor = 26, kOffByteOrder = 28, kOffSectorShift = 30,
    kOffMiniShift = 32, kOffDirSectors = 40, kOffFatSectors = 44, kOffFirstDir = 48,
    kOffTransaction = 52, kOffMiniCutoff = 56, kOffFirstMiniFat = 60, kOffMiniFatSectors = 64,
    kOffFirstDifat = 68, kOffDifatSectors = 72, kOffDifat = 76,
};

// Directory entry field offsets.
enum EntryOffset : int {
    kOffNameLength = 64, kOffType = 66, kOffColour = 67, kOffLeft = 68, kOffRight = 72,
    kOffChild = 76, kOffClsid = 80, kOffState = 96, kOffCreated = 100, kOffModified = 108,
    kOffStart = 116, kOffSize = 120, kOffSizeHigh = 124,
};

}  // namespace cfb
