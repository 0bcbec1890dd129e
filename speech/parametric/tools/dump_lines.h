// The lines the front-ends' dump tools share: the sentence's full-context labels and the
// per-phone arrays of its pass to unit selection, in one format for every language.
#pragma once

#include <cstdio>
#include <string>

namespace dumplines {

// "label", the phone name and the label's numbers, per label of the current sentence.
void PrintLabels(std::FILE* out);
// "entry", index, letter, strength, play-sync word, pitch and the two durations, per
// position of the per-phone arrays.
void PrintPhoneEntries(std::FILE* out);
// The text of a file (standard input without one) as the engine takes it: up to its first
// NUL. False, with the reason printed, when the file cannot be read.
bool ReadText(const char* file, std::string* text);

}  // namespace dumplines
