// The lines the front-ends' dump tools share: the sentence's full-context labels and the
// per-phone arrays of its pass to unit selection, in one format for every language.
#pragma once

#include <cstdio>

namespace dumplines {

// "label", the phone name and the label's numbers, per label of the current sentence.
void PrintLabels(std::FILE* out);
// "entry", index, letter, strength, play-sync word, pitch and the two durations, per
// position of the per-phone arrays.
void PrintPhoneEntries(std::FILE* out);

}  // namespace dumplines
