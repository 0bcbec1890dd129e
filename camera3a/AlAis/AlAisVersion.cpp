// Version records of every module of the library: the short version (version word and
// build) and the 64-byte internal record with name, numbers and build date.
#include <string.h>

#include "AlAisInternal.h"

namespace {

// Keeps one constant record per module and writes it out in two forms, a pair of 16-bit words or a
// zero-padded byte record. Each exported version getter only pairs a record with a writer, and the
// build-date getters share one date for all modules. The writers ignore a null destination but are
// given no size, so the caller's buffer must hold the whole form.
constexpr uint16_t kBuildBcd[3] = {0x2013, 0x0704, 0x1148};  // year, month-day, hour-minute

struct VersionInfo {
    uint16_t usWord;       // GetVersion's first u16
    uint16_t usBuild;      // GetVersion's second u16
    const char* pszName;   // internal name, bytes 0..
    const char* pszName2;  // second name part from byte 8, or NULL
    uint8_t ucMajor, ucMinor;
    uint16_t usInternalBuild;
};

const VersionInfo kAis = {0x0201, 99, "AlAis", nullptr, 1, 2, 99};
// Same name and internal numbers as kAis, so both give identical internal records; only the short
// versions differ.
const VersionInfo kAisPrd = {0x0001, 9999, "AlAis", nullptr, 1, 2, 99};
const VersionInfo kUtil = {0x0201, 9999, "AlUtil", "Lib", 1, 2, 9999};
const VersionInfo kFix = {0x0201, 9999, "AlFix", "Lib", 1, 2, 9999};
const VersionInfo kAe = {0x0102, 0, "AE", nullptr, 2, 1, 0};
const VersionInfo kFlk = {0x0002, 0, "FLK", nullptr, 2, 0, 0};
const VersionInfo kAsc = {0x0100, 0, "ASC", nullptr, 0, 1, 0};
const VersionInfo kAwb = {0x0204, 5, "AWB", "ais", 4, 2, 5};
const VersionInfo kAwbLineAdj = {0x0100, 0, "AWB", "LINEADJ", 0, 1, 0};

void WriteVersion(const VersionInfo& v, uint16_t* out) {
    if (out == nullptr) return;
    out[0] = v.usWord;
    out[1] = v.usBuild;
}

void WriteInternal(const VersionInfo& v, uint8_t* out) {
    if (out == nullptr) return;
    // The names are copied without their terminators, so this clearing is what ends them and
    // zeroes the fields not set below.
    memset(out, 0, ALAIS_INTERNAL_VER_BYTES);
    // At most 24 bytes, so a name cannot run into the major number at byte 24.
    memcpy(out, v.pszName, strnlen(v.pszName, 24));
    // A second name overwrites from byte 8, so the first must stay within 8 characters to survive
    // whole. "AWB" and "ais" fill bytes 0-2 and 8-10 with zeros between; the limit of 16 again
    // ends before byte 24.
    if (v.pszName2 != nullptr) memcpy(out + 8, v.pszName2, strnlen(v.pszName2, 16));
    out[24] = v.ucMajor;
    out[25] = v.ucMinor;
    // Low byte first on any host: 9999 is 0x270F and is stored as 0F 27.
    AlAisPutU16(out + 26, v.usInternalBuild);
    AlAisPutU16(out + 28, 324);
    AlAisPutU16(out + 40, 0x9999);
    AlAisPutU16(out + 42, 0x9999);
    for (int i = 0; i < 3; ++i) AlAisPutU16(out + 44 + 2 * i, kBuildBcd[i]);
}

void WriteBuildBcd(uint16_t* out) {
    // Copies six bytes in the host's own byte order, whereas the internal record fixes the order
    // byte by byte.
    if (out != nullptr) memcpy(out, kBuildBcd, sizeof kBuildBcd);
}

}  // namespace

extern "C" {

void AlAisGetVersion(uint16_t* out) { WriteVersion(kAis, out); }
void AlAisGetInternalVer(uint8_t* out) { WriteInternal(kAis, out); }
void AlAisPrdGetVersion(uint16_t* out) { WriteVersion(kAisPrd, out); }
void AlAisPrdGetInternalVer(uint8_t* out) { WriteInternal(kAisPrd, out); }
void AlUtilGetVersion(uint16_t* out) { WriteVersion(kUtil, out); }
void AlUtilGetInternalVer(uint8_t* out) { WriteInternal(kUtil, out); }
void AlFixGetVersion(uint16_t* out) { WriteVersion(kFix, out); }
void AlFixGetInternalVer(uint8_t* out) { WriteInternal(kFix, out); }
void AlAeGetVersion(uint16_t* out) { WriteVersion(kAe, out); }
void AlAeGetInternalVer(uint8_t* out) { WriteInternal(kAe, out); }
void AlFlkGetVersion(uint16_t* out) { WriteVersion(kFlk, out); }
void AlFlkGetInternalVer(uint8_t* out) { WriteInternal(kFlk, out); }
void AlAscGetVersion(uint16_t* out) { WriteVersion(kAsc, out); }
void AlAscGetInternalVer(uint8_t* out) { WriteInternal(kAsc, out); }
void AlAwbGetVersion(uint16_t* out) { WriteVersion(kAwb, out); }
void AlAwbGetInternalVer(uint8_t* out) { WriteInternal(kAwb, out); }
void AlAwbLineAdjGetVersion(uint16_t* out) { WriteVersion(kAwbLineAdj, out); }
void AlAwbLineAdjGetInternalVer(uint8_t* out) { WriteInternal(kAwbLineAdj, out); }

void AlAeCfiGetVersion(uint16_t* out) { AlAeGetVersion(out); }
void AlFlkCfiGetVersion(uint16_t* out) { AlFlkGetVersion(out); }
// Both write the same record, so the flicker version is what remains.
void AlAeiGetVersion(uint16_t* out) {
    AlAeCfiGetVersion(out);
    AlFlkCfiGetVersion(out);
}

void AlAscGetBuildDateTimeBcd(uint16_t* out) { WriteBuildBcd(out); }
void AlAwbGetBuildDateTimeBcd(uint16_t* out) { WriteBuildBcd(out); }
void AlAwbLineAdjGetBuildDateTimeBcd(uint16_t* out) { WriteBuildBcd(out); }

void AlTestVersionPrint(void) {}

}  // extern "C"
