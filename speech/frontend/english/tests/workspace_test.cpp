// The sentence workspace after a layout: every buffer inside the rule buffer, on a 4-byte
// boundary (pointer-bearing records on their own), apart from every other and cleared,
// for US, UK and French sentences, with the language's lexicon tables loaded.
#include <algorithm>
#include <cstring>
#include <utility>

#include "english/eng_lexicon.h"
#include "french/fr_lexicon.h"
#include "lexicon_fixture.h"

namespace {

using nven::lex::writer::Word;

// Pieces follows the pointers inside tSentence without testing them, so a layout must have
// succeeded before it is called.
class WorkspaceTest : public lexfix::LexiconTest {
public:
    // One buffer as a byte span. Ordering by address lets the overlap check compare neighbours
    // only.
    struct Piece {
        const unsigned char* at;
        size_t size;
        bool records;  // holds the layout's pointers, so it is not all zero
        bool operator<(const Piece& o) const { return at < o.at; }
    };
    // Every buffer the layout placed.
    static std::vector<Piece> Pieces() {
        std::vector<Piece> p;
        auto add = [&](const void* at, size_t size, bool records = false) {
            p.push_back({static_cast<const unsigned char*>(at), size, records});
        };
        stEngSentence* s = tSentence;
        add(s, sizeof *s, true);
        add(s->ptChunk, sizeof(stEngChunk) * ENG_MAX_CHUNKS, true);
        // The texts are reached through the pointers stored in the records, so a wrongly set
        // pointer shows up as a span that overlaps another or leaves the rule buffer.
        for (int i = 0; i < ENG_MAX_CHUNKS; ++i) {
            add(s->ptChunk[i].szText, ENG_CHUNK_TEXT);
            add(s->ptChunk[i].pcWordOffset, ENG_CHUNK_TEXT);
        }
        add(s->ptToken, sizeof(stEngToken) * ENG_MAX_TOKENS, true);
        // Each token adds 25 spans: five arrays and one pronunciation text for each of its 20
        // candidates.
        for (int i = 0; i < ENG_MAX_TOKENS; ++i) {
            const stEngToken& t = s->ptToken[i];
            add(t.pcTag, ENG_MAX_CANDIDATES);
            add(t.pnPrevBest, 2 * ENG_MAX_CANDIDATES);
            // This array points at the texts added next, so it is marked as a record and left out
            // of the zero check.
            add(t.ppcPron, sizeof(char*) * ENG_MAX_CANDIDATES, true);
            for (int j = 0; j < ENG_MAX_CANDIDATES; ++j) add(t.ppcPron[j], ENG_PRON_TEXT);
            add(t.pnEmitScore, 4 * ENG_MAX_CANDIDATES);
            add(t.pnPathScore, 4 * ENG_MAX_CANDIDATES);
        }
        add(s->ptWordList, sizeof(stEngWordList), true);
        add(s->ptWordList->ptWord, sizeof(stEngTaggedWord) * ENG_MAX_WORD_ENTRIES, true);
        for (int i = 0; i < ENG_MAX_WORD_ENTRIES; ++i) {
            add(s->ptWordList->ptWord[i].szWord, ENG_WORD_TEXT);
            add(s->ptWordList->ptWord[i].szPron, ENG_PRON_TEXT);
        }
        return p;
    }
};

bool AllZero(const unsigned char* p, size_t n) {
    return std::all_of(p, p + n, [](unsigned char b) { return b == 0; });
}

// Runs one layout per language over dirty memory, then checks the spans as a set: count,
// alignment, bounds, overlap and zero content.
TEST_F(WorkspaceTest, LayoutIsAlignedDisjointClearedAndLoadsTheLanguage) {
    struct Case {
        int language;
        nven::lex::writer::Language lexicon;
        int loaded;
    };
    const Case cases[] = {
        {TTS_LANG_US_ENGLISH, nven::lex::writer::English(nven::lex::kUS), 8192},
        {TTS_LANG_UK_ENGLISH, nven::lex::writer::English(nven::lex::kUK), 8192},
        {TTS_LANG_FRENCH, nven::lex::writer::French(), 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // With a nonzero fill, the zero checks below can pass only if this layout cleared its
        // buffers, not because the memory was empty or left over from the previous case.
        std::memset(g_pcShareMemory, 0xA5, sizeof g_pcShareMemory);  // the last user's bytes
        const unsigned char* rule = g_pcShareMemory + 4;
        ASSERT_EQ(Build(c.lexicon, c.language, {{"mot", "T" + lexfix::Tag(3) + "7"}}), c.loaded);
        EXPECT_EQ(g_gcRuleBuffer, rule);
        ASSERT_NE(tSentence, nullptr);
        // The head takes the first 8-aligned byte: the rule buffer starts 4 bytes off.
        EXPECT_LT(reinterpret_cast<const unsigned char*>(tSentence) - rule, 8);

        auto pieces = Pieces();
        // Head and chunk array, two texts for each of 50 chunks, the token array, 25 spans for
        // each of 100 tokens, the word list and its array, two texts for each of 100 words: 2805
        // spans.
        ASSERT_EQ(pieces.size(), 2u + 2 * 50 + 1 + 100 * 25 + 2 + 2 * 100);
        // Ends up as the highest end of the spans, which shows how much of the rule buffer the
        // layout uses.
        const unsigned char* end = rule;
        for (const Piece& p : pieces) {
            EXPECT_EQ((p.at - rule) % 4, 0) << p.at - rule;
            EXPECT_GE(p.at, rule);
            end = std::max(end, p.at + p.size);
        }
        EXPECT_LE(end - rule, ENG_RULE_BUFFER_SIZE);
        // Four-byte alignment is enough for the texts and scores, but these hold pointers and need
        // the stricter boundary.
        for (const void* rec : {static_cast<const void*>(tSentence), static_cast<const void*>(tSentence->ptChunk),
                                static_cast<const void*>(tSentence->ptToken),
                                static_cast<const void*>(tSentence->ptToken[7].ppcPron),
                                static_cast<const void*>(tSentence->ptWordList),
                                static_cast<const void*>(tSentence->ptWordList->ptWord)})
            EXPECT_EQ(reinterpret_cast<uintptr_t>(rec) % alignof(void*), 0u);
        // Once sorted, no two spans overlap if each one ends at or before the start of the next.
        std::sort(pieces.begin(), pieces.end());
        for (size_t i = 1; i < pieces.size(); ++i)
            ASSERT_LE(pieces[i - 1].at + pieces[i - 1].size, pieces[i].at) << i;

        // Counts, texts and scores are zero; so is everything else the layout covers.
        EXPECT_EQ(tSentence->nChunkCount, 0);
        EXPECT_EQ(tSentence->ptWordList->nWordCount, 0);
        // Records hold nonzero pointers, so their plain fields are checked one by one below, on
        // the last chunk, token and word.
        for (const Piece& p : pieces)
            if (!p.records) {
                EXPECT_TRUE(AllZero(p.at, p.size)) << p.at - rule;
            }
        const stEngChunk& ch = tSentence->ptChunk[49];
        EXPECT_EQ(ch.cWordCount + ch.nTextStart + ch.nTextEnd + ch.cClass + ch.cSubClass, 0);
        const stEngToken& tok = tSentence->ptToken[99];
        EXPECT_EQ(tok.nWordIdx + tok.nLastCand + tok.nNextBest + tok.nUnkType + tok.nSpellFlag, 0);
        const stEngTaggedWord& w = tSentence->ptWordList->ptWord[99];
        EXPECT_EQ(w.nSpellOut + w.nWordIdx + w.cTag, 0);

        // The loaded tables are those of the language: its lookup finds the word.
        stDicItem out;
        int found = c.language == TTS_LANG_FRENCH ? nVen_SearchTaggerDic_French("mot", &out)
                                                  : nVen_SearchTaggerDic("mot", &out, 1);
        EXPECT_EQ(found, 1);
    }
}

// Dirties a count, a text, a score and a pronunciation in different parts of the workspace, then
// lays it out again without a new Build and expects the same address with everything cleared.
TEST_F(WorkspaceTest, NextLayoutDiscardsTheSentenceBefore) {
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, {{"a", "#a"}}),
              8192);
    stEngSentence* first = tSentence;
    std::strcpy(tSentence->ptChunk[3].szText, "left over");
    tSentence->nChunkCount = 4;
    // Index 19 is the last candidate, so a clear that stops short of the end of the array is
    // caught.
    tSentence->ptToken[5].pnPathScore[19] = -77;
    std::strcpy(tSentence->ptToken[5].ppcPron[19], "\x07\x08");
    tSentence->ptWordList->nWordCount = 9;
    std::strcpy(tSentence->ptWordList->ptWord[99].szPron, "x");
    ASSERT_EQ(nVen_tokenStructMemAssign(), 8192);
    EXPECT_EQ(tSentence, first);
    EXPECT_EQ(tSentence->nChunkCount, 0);
    EXPECT_EQ(tSentence->ptChunk[3].szText[0], '\0');
    EXPECT_EQ(tSentence->ptToken[5].pnPathScore[19], 0);
    EXPECT_EQ(tSentence->ptToken[5].ppcPron[19][0], '\0');
    EXPECT_EQ(tSentence->ptWordList->nWordCount, 0);
    EXPECT_EQ(tSentence->ptWordList->ptWord[99].szPron[0], '\0');
}

// The value is rounded up in place to a multiple of four and the same pointer comes back: 121
// becomes 124, while 8 stays 8.
TEST(WorkspaceLayout, CompensateOffsetRoundsUpToFour) {
    const std::pair<int, int> cases[] = {{0, 0}, {8, 8}, {5, 8}, {121, 124}, {1, 4}, {3, 4}, {4, 4}};
    for (auto [in, want] : cases) {
        int v = in;
        EXPECT_EQ(nVen_compensateOffset(&v), &v);
        EXPECT_EQ(v, want) << in;
    }
}

// Without a rule buffer the layout must return 0 and leave tSentence null, so no stale pointer
// from an earlier layout survives.
TEST(WorkspaceLayout, NoRuleBufferLaysNothingOut) {
    gTI_pVariable->pScratchLex = nullptr;
    EXPECT_EQ(nVen_tokenStructMemAssign(), 0);
    EXPECT_EQ(tSentence, nullptr);
}

}  // namespace
