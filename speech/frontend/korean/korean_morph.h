// What the morphological analyser's modules share: building and pushing pool morphemes,
// the dictionary search of the current span, and the span steps of the search.
#pragma once

#include "speech/frontend_korean.h"

namespace kor {

stKorMorph MakeMor(int16_t search, char kind, int start, int end, int reach, const int16_t* successors,
                   const char* text, int32_t score, char tag, char subclass, int32_t slot);
// The word's start or end pseudo-morpheme at a position.
stKorMorph MakeEndMor(int position, const int16_t* successors, int reach, char tag);
// Pool index of the pushed morpheme, or -1 when the pool is full (the last record is kept
// for the word-start morpheme).
int PushMorph(const stKorMorph* morph, stKorMA* ma, bool wordStart);
// Looks up the top marker's span and pushes its entries, or only those accept takes.
void LookupSpan(stKorMA* ma, bool (*accept)(const char* entry, char cls, char subclass), char cls,
                char subclass);
// The next admissible end after a position, or the previous admissible begin before it,
// under the top marker; -1 when there is none.
int NextEnd(int position, const stKorMA* ma);
int PreviousBegin(int position, const stKorMA* ma);

}  // namespace kor
