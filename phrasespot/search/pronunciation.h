// Pronunciations: a pronunciation text (phone names with optional durations, in the
// expression language) becomes the phone graph of one word, and the words of a grammar
// graph are replaced by such graphs, leaving a phone graph with word-end labels for the
// acoustic expansion.
#pragma once

#include <stdint.h>

#include "../nn/names.h"
#include "compile_error.h"
#include "search_graph.h"

// The word's phone graph: phone nodes, then the word's label node last (no lists of its
// own); null with code 5 (unknown phone, bad durations) or the expression's code.
SearchGraph* compilePronunciation(const char* text, const char* word, const Names3* names, uint16_t model,
                                  CompileError* error);
// 0 when `item` names `phone` (backslashes in the item skipped; a ',' ends the name and
// *durations points behind it, else null), 1 otherwise.
int matchPhoneName(const char* item, const char* phone, const char** durations);
// A new graph with each word replaced by the lexicon graph of its text and model; the
// inputs stay as they are. Null with code 5 and the word when it has no entry.
SearchGraph* applyLexicon(const SearchGraph* grammar, SearchGraph* const* lexicon, uint32_t lexiconCount,
                          int tagLabels, int wordLabelAtStart, CompileError* error);
