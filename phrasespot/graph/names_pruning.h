// Names objects cut down to what searches use, and models moved between names objects:
// the phone that owns an output, and (below) the pruning and re-targeting operations.
#pragma once

#include <stdint.h>

#include "../nn/names.h"

// Index of the first phone whose own unit, left- or right-context list or triphone table
// holds `output`, else -1.
int findContextEntry(const Names3* names, uint16_t output);
