// What the compact tree's reader, builders and runner share about its node block.
#pragma once

#include <mvtp/ccart.h>

namespace ccart_layout {

MVTP_ccart *New();                     // empty, with its work strings
int32_t NodeBytes(const MVTP_ccart *c);  // bytes of every tree's nodes, scores excluded
void StoreScores(MVTP_ccart *c);       // scores into the block after the nodes
void LoadScores(MVTP_ccart *c);        // and back

}  // namespace ccart_layout
