// The tagger sentence structure of the English and French front-ends: 50 word slots, 100
// lattice nodes and 100 tagger word records, laid out before every sentence in the
// engine's rule buffer (nVen_tokenStructMemAssign). The French normaliser fills the word
// slots and word texts; the taggers fill the lattice and the chosen codes.
#pragma once

#include <cstdint>

extern "C" {

enum { TAGGER_WORD_SLOTS = 50, TAGGER_NODES = 100, TAGGER_SLOT_TEXT = 121, TAGGER_WORD_TEXT = 60,
       TAGGER_PRON_TEXT = 30, TAGGER_CANDIDATES = 20 };

struct stTaggerSlot {
    char* pcText;                 // TAGGER_SLOT_TEXT bytes: the word piece
    char* pcText2;                // TAGGER_SLOT_TEXT bytes: not used by French
    uint8_t cFlag;                // word flag: 1 for a word
    uint8_t cExtra;
    uint16_t usStart;             // start offset in the input text
    uint16_t usEnd;               // end offset in the input text
    uint8_t cNumClass;            // 0 plain, 1 number word, 2 read letter by letter
    uint8_t cSymbolFlag;          // 0 none, 1 hyphen followed, 10 ends with an apostrophe
};

struct stTaggerNode {
    int16_t nWordIdx;
    int8_t* pcCandidates;         // TAGGER_CANDIDATES codes, ended by 0xFF
    int16_t nLastCandidate;       // -1: none
    int16_t* psBackPointer;       // TAGGER_CANDIDATES entries
    int16_t nNextChoice;
    int16_t nUnknown;
    int16_t nSFlag;
    char** ppcPron;               // TAGGER_CANDIDATES texts of TAGGER_PRON_TEXT bytes
    int32_t* pnEmission;
    int32_t* pnPath;
};

struct stTaggerWord {
    int16_t nFlag;                // 0 in French
    int32_t nWordIdx;
    char* pcText;                 // TAGGER_WORD_TEXT bytes: the word to tag
    uint8_t cCode;                // chosen part-of-speech code
    char* pcPron;                 // TAGGER_PRON_TEXT bytes
};

struct stTaggerResult {
    stTaggerWord* ptWords;        // TAGGER_NODES records
    int16_t nCount;
};

struct stTaggerSentence {
    stTaggerSlot* ptSlots;        // TAGGER_WORD_SLOTS slots
    stTaggerNode* ptNodes;        // TAGGER_NODES nodes
    stTaggerResult* ptResult;
    int16_t nWordCnt;             // slots filled for the sentence
};

// The current sentence itself is the English workspace's tSentence (stEngSentence, of the
// same layout field for field); the French extraction hands it to the normaliser in this
// view.

}  // extern "C"
