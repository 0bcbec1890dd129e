// Result and command words of the 3A library, and the command-table search that the
// framework and the IPs route commands through.
#include <camera3a/AlUtil.h>

namespace {

// Bit 15 of a result word is the flag and the low 15 bits are the status; each setter keeps the
// other part intact.
constexpr uint32_t kResBit = 0x8000;
constexpr uint32_t kErrStatMask = 0x7FFF;

uint16_t GetField(uint16_t cmd, int shift, uint16_t mask) {
    return static_cast<uint16_t>((cmd >> shift) & mask);
}

// Clears the field before inserting, and masks the value so that excess bits cannot spill into a
// neighbour: setting CAT of 0x9234 to 0x15 gives 0x9534.
uint16_t SetField(uint16_t cmd, int shift, uint16_t mask, uint16_t value) {
    return static_cast<uint16_t>((cmd & ~(mask << shift)) | ((value & mask) << shift));
}

}  // namespace

extern "C" {

uint32_t AlUtilCmd_SetRES(uint32_t result, uint32_t res) {
    return res ? (result | kResBit) : (result & ~kResBit);
}
uint32_t AlUtilCmd_GetRES(uint32_t result) { return (result & kResBit) ? 1 : 0; }
uint32_t AlUtilCmd_SetERRSTAT(uint32_t result, uint32_t errstat) {
    return (result & ~kErrStatMask) | (errstat & kErrStatMask);
}
uint32_t AlUtilCmd_GetERRSTAT(uint32_t result) { return result & kErrStatMask; }

// The four fields fill the 16 bits without overlap. For 0x9234, TYP is 1, CLS is 1, CAT is 2 and
// CMD is 0x34.
uint16_t AlUtilCmd_GetTYP(uint16_t cmd) { return GetField(cmd, 15, 0x1); }
uint16_t AlUtilCmd_GetCLS(uint16_t cmd) { return GetField(cmd, 12, 0x7); }
uint16_t AlUtilCmd_GetCAT(uint16_t cmd) { return GetField(cmd, 8, 0xF); }
uint16_t AlUtilCmd_GetCMD(uint16_t cmd) { return GetField(cmd, 0, 0xFF); }
uint16_t AlUtilCmd_SetTYP(uint16_t cmd, uint16_t typ) { return SetField(cmd, 15, 0x1, typ); }
uint16_t AlUtilCmd_SetCLS(uint16_t cmd, uint16_t cls) { return SetField(cmd, 12, 0x7, cls); }
uint16_t AlUtilCmd_SetCAT(uint16_t cmd, uint16_t cat) { return SetField(cmd, 8, 0xF, cat); }
uint16_t AlUtilCmd_SetCMD(uint16_t cmd, uint16_t no) { return SetField(cmd, 0, 0xFF, no); }

// Linear search in which the first match wins, so an earlier entry hides a later duplicate.
// Callers must check for null, the answer for an unknown command.
AlCmdHandler AlUtilCmdSearch(const AlCmdTblEntry* table, uint32_t count, uint16_t cmd) {
    if (table == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].usCmd == cmd) return table[i].pfnHandler;
    return nullptr;
}

}  // extern "C"
