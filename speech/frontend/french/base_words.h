// Base words and ending guesses for French words missing from the tagger dictionary.
#pragma once

extern "C" {
// The adverb ("ment": 8) or adjective (5 or 6) base of word into base (60 bytes), or 0.
int nVen_FindBaseWord_French(const char* word, char* base);
// The verb base of word into base and the form's code (17, 18, 31, 32, 33), or 0.
int nVen_FindBaseWord_French2(const char* word, char* base);
int search_adjective_suffix(const char* ending, int first, int last);
int search_verb_suffix(const char* ending, int first, int last);
int bin_search_suffix(const char* ending, int first, int last);
// The guesses of word's ending into szTagSets as a tag-set string; 1.
int nVen_HandleUnk_French(const char* word);
}
