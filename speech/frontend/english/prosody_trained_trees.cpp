// The duration, tone and pitch trees fitted to the US voice's recordings, which the
// build writes (train_prosody_trees.py); the deliverables link them over the placeholder.
#include "english/prosody_trees.h"

namespace nven::eng {
namespace trained {
#include "prosody_trained_trees.inc"
}  // namespace trained

extern const ProsodyTreeSet kProsodyTrees = NVEN_PROSODY_TREE_SET(trained::);

}  // namespace nven::eng
