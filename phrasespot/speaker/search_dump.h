// A readable dump of a search graph on standard output, one line per node with its
// name, attributes and links, and a check that every link is kept on both of its ends.
#pragma once

#include <stdint.h>

#include "../api/zqv.h"
#include "../nn/names.h"
#include "../search/search_graph.h"

extern "C" {
// `names` holds one names object per network a node's `model` may name.
ZQV_EXPORT void printSearchNet(const SearchGraph* net, Names3* const* names, int32_t namesCount);
}
