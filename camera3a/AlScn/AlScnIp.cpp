// The scene-detection IP of section 1. Until the scene detector is built it accepts
// every frame and writes an empty log of the scene log's size.
#include "../AlAis/AlAisInternal.h"

namespace {

constexpr uint32_t kScnLogSize = 136;

uint32_t ScnInit(AlAisIif*, const void*, const void*, AlPrinter) { return AL_RES_OK; }
void ScnGetLog(AlAisIif*, void* destination) { AlAisClearLog(destination, kScnLogSize); }

}  // namespace

extern "C" const AlIpProperties gttAlScnProperties = {
    1, ScnInit, AlIpWrap_NullProc, AlIpWrap_NullProc, AlIpWrap_NullCmd, 4, ScnGetLog, kScnLogSize,
};
