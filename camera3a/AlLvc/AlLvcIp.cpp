// The output level-control IP of section 9, with its command table. Until the level
// controller is built it accepts every frame and its one command, and writes an empty
// log of the level log's size.
#include "../AlAis/AlAisInternal.h"

namespace {

constexpr uint32_t kLvcLogSize = 20;

uint32_t LvcInit(AlAisIif*, const void*, const void*, AlPrinter) { return AL_RES_OK; }
uint32_t LvcSetLevel(void*, void*, void*) { return AL_RES_OK; }

const AlCmdTblEntry kLvcCommands[] = {{0x1901, 0, LvcSetLevel}};

uint32_t LvcCommand(AlAisIif* iif, void* record, void* answer) {
    AlCmdHandler handler = AlUtilCmdSearch(kLvcCommands, 1, *static_cast<const uint16_t*>(record));
    return handler != nullptr ? handler(iif, record, answer) : static_cast<uint32_t>(AL_RES_NOT_HANDLED);
}

void LvcGetLog(AlAisIif*, void* destination) { AlAisClearLog(destination, kLvcLogSize); }

}  // namespace

extern "C" const AlIpProperties gttAlLvcProperties = {
    9, LvcInit, AlIpWrap_NullProc, AlIpWrap_NullProc, LvcCommand, 8, LvcGetLog, kLvcLogSize,
};
