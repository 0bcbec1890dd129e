// A second search joined onto a first under one runtime, with the second's names object
// and acoustic network cut down to what its network uses.
#pragma once

#include <stdint.h>

#include "../api/zqv.h"
#include "../nn/cnn.h"
#include "../search/vit_decoder.h"

extern "C" {
// 1 with a new runtime in *runtime and the joined acoustic network in *combinedNet, or 0
// (logged). `first` may be null: the runtime then spots the second search alone on its
// pruned model. The caller owns what comes back: the runtime, its network (Net_Free) and,
// when the runtime kept names (a network with a names checksum, only without a first
// search), runtime->names[0] (namesFree).
ZQV_EXPORT int combineSearches(const VitDecoder* first, const VitDecoder* second, const CnnC* firstNet,
                               const CnnC* secondNet, VitDecoder** runtime, CnnC** combinedNet, uint16_t delayMs);
}
