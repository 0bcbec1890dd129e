// The English sentence workspace: the records that hold one sentence between the
// extraction and the copy into the engine's word records, carved out of the engine's
// rule buffer (pScratchLex) afresh for every US, UK and French sentence. The extraction,
// tokeniser, normaliser and tagger of both front-ends read and fill it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

enum {
    ENG_MAX_CHUNKS = 50,       // chunks per sentence
    ENG_CHUNK_TEXT = 121,      // 120 characters and the terminator
    ENG_MAX_TOKENS = 100,      // tagger slots
    ENG_MAX_CANDIDATES = 20,   // 19 tags and the 255 terminator
    ENG_PRON_TEXT = 30,        // bytes per candidate pronunciation
    ENG_MAX_WORD_ENTRIES = 100,
    ENG_WORD_TEXT = 60,
    ENG_RULE_BUFFER_SIZE = 150000, // what the rule buffer may hold
    ENG_RULE_BUFFER_CLEAR = 134280, // the least the layout clears
};

struct stEngChunk {
    char* szText;              // ENG_CHUNK_TEXT bytes; words one behind the other after
                               // normalisation, each NUL-terminated
    int8_t* pcWordOffset;      // ENG_CHUNK_TEXT start offsets of the words in szText
    int8_t cWordCount;         // words in szText; 0 until normalisation
    int16_t nTextStart;        // input offset of the chunk's first byte
    int16_t nTextEnd;          // input offset of its last byte, inclusive
    int8_t cClass;             // token class (tokeniser, normaliser)
    int8_t cSubClass;          // token subclass (tokeniser)
};

struct stEngToken {
    int16_t nWordIdx;          // word-list index of the word this slot analyses
    uint8_t* pcTag;            // ENG_MAX_CANDIDATES candidate tags, ended by 255
    int16_t nLastCand;         // candidates 0..nLastCand
    int16_t* pnPrevBest;       // per candidate: best candidate of the previous slot
    int16_t nNextBest;         // chosen candidate of the following slot (back-tracking)
    int16_t nUnkType;          // unknown-word type of the word analysis
    int16_t nSpellFlag;        // 1 when the lexicon marks the word for spelling out
    char** ppcPron;            // per candidate: its ENG_PRON_TEXT-byte pronunciation
    int32_t* pnEmitScore;      // per candidate: lexical log score
    int32_t* pnPathScore;      // per candidate: best path score up to this slot
};

struct stEngTaggedWord {
    int16_t nSpellOut;         // 1 when read letter by letter
    int32_t nWordIdx;          // index copied from the tagger slot
    char* szWord;              // ENG_WORD_TEXT bytes: the normalised word (extraction)
    int8_t cTag;               // chosen tag code (best path)
    char* szPron;              // ENG_PRON_TEXT bytes: chosen pronunciation, empty if none
};

struct stEngWordList {
    stEngTaggedWord* ptWord;   // ENG_MAX_WORD_ENTRIES entries
    int16_t nWordCount;        // entries the best path completed
};

struct stEngSentence {
    stEngChunk* ptChunk;       // ENG_MAX_CHUNKS chunks
    stEngToken* ptToken;       // ENG_MAX_TOKENS tagger slots
    stEngWordList* ptWordList; // the word list head
    int16_t nChunkCount;       // chunks in use (tokeniser)
};

// The current sentence: the head of the layout, null while the layout runs.
extern stEngSentence* tSentence;
// Copy of the engine state's rule-buffer pointer, refreshed by the layout and the lookups.
extern unsigned char* g_gcRuleBuffer;

// Lays the workspace out in the rule buffer, clears it and loads the lexicon hash tables
// of the request's language (1 French, 2 UK, any other US). Returns the loader's result:
// 0 when the lexicon's head or tables could not be read whole.
int nVen_tokenStructMemAssign(void);
// Rounds *offset up to a multiple of 4 in place; returns offset.
int* nVen_compensateOffset(int* offset);

}  // extern "C"

namespace nven::eng {

// Bytes from the first 8-aligned byte of the rule buffer to the end of the layout. The
// head sits on that byte: the records hold pointers, and the rule buffer itself may start
// 4 bytes off an 8-byte boundary.
size_t WorkspaceLayoutSize();

}  // namespace nven::eng
