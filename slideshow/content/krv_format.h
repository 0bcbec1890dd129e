// The "$KRV" content file, shared by its reader and writer (little-endian; "str4" is an
// int32 byte count and the bytes, "str2" the same with a 16-bit count; no NUL).
//
// Header:
//   offset   size   field
//   0        10     "$KRV" and six zero bytes (the reader compares four)
//   10       4      file size: the whole file (must equal the buffer)
//   14       4      format version: 7
//   18       28     seven body-block offsets in writing order (0 = unused)
//   46       4      content type
//   50       1      0
//   51       4+t    str4 title (t < 256)
//   …        4+v    str4 content version (v < 30): the library version when written
//   …        4+s    str4 third string (s < 256; written empty)
//   …        8      width, height
//   …        16     rectangle x, y, width, height
//   …        24     creation time: year, month, day, hour, minute, second
//  Versions beginning "2.0.0" only:
//   …        2      zero
//   …        4      run time, ms
//   …        4      0
//   then the sections "@1" (settings), "@2" (clip records), "@3" (effect resources),
//   each a str2 tag followed by a packed block (krv_zip.h); "@3" is a u16 count and,
//   when above 0, one packed block holding that many packed resource blocks.
//
// Body blocks, each a str4 tag and its body: "@MGB" sound, "@METI" images, "@4" movies,
// "@5" image names, "@7" texts, "@MIB" bundle (read from the tag on), "@GMIKB"
// background picture (read only).
#pragma once

constexpr char kKrvMagic[] = "$KRV";
constexpr int kKrvMagicSize = 10;
constexpr int kKrvFileSizeOffset = 10;
constexpr int kKrvFormatVersion = 7;
constexpr int kKrvBodyOffsetsOffset = 18;
constexpr int kKrvTypeOffset = 46;
constexpr int kKrvMaxBodyTag = 20480000;  // a body tag length above this ends the read

constexpr char kKrvCurrentPrefix[] = "2.0.0";               // versions with sections
constexpr char kKrvFirstLayout[] = "001.000.001";           // clips in the first "@METI"
constexpr char kKrvShortTextsUpTo[] = "2.0.0.0016.20071126"; // "@7" items end after attr 4
constexpr char kKrvCutLastText[] = "2.0.0.0017.08040201";   // the last item ends after attr 5
constexpr int kKrvTextLayoutCompare = 19;

constexpr int kKrvImageTrailer = 4000;  // written after each "@EGAMI" image, then 0
