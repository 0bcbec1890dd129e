// Lays the English sentence workspace out in the engine's rule buffer for every sentence:
// the head, the chunks, the tagger slots and the word list with all their buffers, cleared,
// then has the language's lexicon loader fill the hash tables. Fed by the engine state's
// rule-buffer pointer and language; feeds the extraction, the tagger and the French side.
#include <algorithm>
#include <cstring>

#include "english/eng_lexicon.h"
#include "english/eng_workspace.h"
#include "french/fr_lexicon.h"
#include "speech/tts_state.h"

extern "C" {
stEngSentence* tSentence = nullptr;
unsigned char* g_gcRuleBuffer = nullptr;
}

namespace {

constexpr size_t RoundUp(size_t value, size_t to) { return (value + to - 1) / to * to; }

enum class Piece {
    Head, Chunks, ChunkText, ChunkOffsets, Tokens, Tag, PrevBest, PronTable, PronText,
    EmitScore, PathScore, WordList, Words, WordText, WordPron,
};

// Walks the pieces in layout order, handing each its offset from the 8-aligned origin;
// returns the end. Every piece starts on a 4-byte boundary, and on its own alignment when
// that is larger (the pointer-bearing records on this host). One walk serves the compile
// time size check and the run-time layout.
template <class Visit>
constexpr size_t WalkLayout(Visit&& visit) {
    size_t off = 0;
    auto place = [&](Piece piece, int i, int j, size_t size, size_t align) {
        off = RoundUp(off, std::max<size_t>(4, align));
        visit(piece, i, j, off);
        off += size;
    };
    place(Piece::Head, 0, 0, sizeof(stEngSentence), alignof(stEngSentence));
    place(Piece::Chunks, 0, 0, sizeof(stEngChunk) * ENG_MAX_CHUNKS, alignof(stEngChunk));
    for (int i = 0; i < ENG_MAX_CHUNKS; ++i) {
        place(Piece::ChunkText, i, 0, ENG_CHUNK_TEXT, 1);
        place(Piece::ChunkOffsets, i, 0, ENG_CHUNK_TEXT, 1);
    }
    place(Piece::Tokens, 0, 0, sizeof(stEngToken) * ENG_MAX_TOKENS, alignof(stEngToken));
    for (int i = 0; i < ENG_MAX_TOKENS; ++i) {
        place(Piece::Tag, i, 0, ENG_MAX_CANDIDATES, 1);
        place(Piece::PrevBest, i, 0, sizeof(int16_t) * ENG_MAX_CANDIDATES, alignof(int16_t));
        place(Piece::PronTable, i, 0, sizeof(char*) * ENG_MAX_CANDIDATES, alignof(char*));
        for (int j = 0; j < ENG_MAX_CANDIDATES; ++j)
            place(Piece::PronText, i, j, ENG_PRON_TEXT, 1);
        place(Piece::EmitScore, i, 0, sizeof(int32_t) * ENG_MAX_CANDIDATES, alignof(int32_t));
        place(Piece::PathScore, i, 0, sizeof(int32_t) * ENG_MAX_CANDIDATES, alignof(int32_t));
    }
    place(Piece::WordList, 0, 0, sizeof(stEngWordList), alignof(stEngWordList));
    place(Piece::Words, 0, 0, sizeof(stEngTaggedWord) * ENG_MAX_WORD_ENTRIES,
          alignof(stEngTaggedWord));
    for (int i = 0; i < ENG_MAX_WORD_ENTRIES; ++i) {
        place(Piece::WordText, i, 0, ENG_WORD_TEXT, 1);
        place(Piece::WordPron, i, 0, ENG_PRON_TEXT, 1);
    }
    return off;
}

constexpr size_t kLayoutSize = WalkLayout([](Piece, int, int, size_t) {});
constexpr size_t kOriginSlack = alignof(void*) - 1;  // bytes before the 8-aligned origin
static_assert(kLayoutSize + kOriginSlack <= ENG_RULE_BUFFER_SIZE,
              "the workspace must fit the rule buffer");
static_assert(static_cast<int>(ENG_RULE_BUFFER_SIZE) <= static_cast<int>(TTS_SCRATCH_SIZE));

// Points every record at the buffers that the walk placed.
void Assign(unsigned char* origin) {
    stEngSentence* head = reinterpret_cast<stEngSentence*>(origin);
    WalkLayout([&](Piece piece, int i, int j, size_t off) {
        unsigned char* at = origin + off;
        switch (piece) {
        case Piece::Head: break;
        case Piece::Chunks: head->ptChunk = reinterpret_cast<stEngChunk*>(at); break;
        case Piece::ChunkText: head->ptChunk[i].szText = reinterpret_cast<char*>(at); break;
        case Piece::ChunkOffsets:
            head->ptChunk[i].pcWordOffset = reinterpret_cast<int8_t*>(at);
            break;
        case Piece::Tokens: head->ptToken = reinterpret_cast<stEngToken*>(at); break;
        case Piece::Tag: head->ptToken[i].pcTag = at; break;
        case Piece::PrevBest:
            head->ptToken[i].pnPrevBest = reinterpret_cast<int16_t*>(at);
            break;
        case Piece::PronTable: head->ptToken[i].ppcPron = reinterpret_cast<char**>(at); break;
        case Piece::PronText: head->ptToken[i].ppcPron[j] = reinterpret_cast<char*>(at); break;
        case Piece::EmitScore:
            head->ptToken[i].pnEmitScore = reinterpret_cast<int32_t*>(at);
            break;
        case Piece::PathScore:
            head->ptToken[i].pnPathScore = reinterpret_cast<int32_t*>(at);
            break;
        case Piece::WordList: head->ptWordList = reinterpret_cast<stEngWordList*>(at); break;
        case Piece::Words:
            head->ptWordList->ptWord = reinterpret_cast<stEngTaggedWord*>(at);
            break;
        case Piece::WordText:
            head->ptWordList->ptWord[i].szWord = reinterpret_cast<char*>(at);
            break;
        case Piece::WordPron:
            head->ptWordList->ptWord[i].szPron = reinterpret_cast<char*>(at);
            break;
        }
    });
}

}  // namespace

size_t nven::eng::WorkspaceLayoutSize() { return kLayoutSize; }

int* nVen_compensateOffset(int* offset) {
    *offset = static_cast<int>((static_cast<unsigned>(*offset) + 3u) & ~3u);
    return offset;
}

int nVen_tokenStructMemAssign(void) {
    tSentence = nullptr;
    g_gcRuleBuffer = static_cast<unsigned char*>(gTI_pVariable->pScratchLex);
    if (g_gcRuleBuffer == nullptr) return 0;  // the engine's work areas are not set up
    uintptr_t base = reinterpret_cast<uintptr_t>(g_gcRuleBuffer);
    size_t pad = RoundUp(base, alignof(void*)) - base;
    // The pieces may be larger than their 32-bit sizes, so the whole real layout is cleared.
    std::memset(g_gcRuleBuffer, 0, std::max<size_t>(ENG_RULE_BUFFER_CLEAR, pad + kLayoutSize));
    unsigned char* origin = g_gcRuleBuffer + pad;
    Assign(origin);
    tSentence = reinterpret_cast<stEngSentence*>(origin);
    switch (gTI_pVariable->cLanguage) {
    case TTS_LANG_FRENCH: return nVen_loadHashParam_French();
    case TTS_LANG_UK_ENGLISH: return nVen_loadHashParam_UK();
    default: return nVen_loadHashParam();
    }
}
