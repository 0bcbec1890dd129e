// The tagger on a laid-out sentence: the fixed-point logarithm and the model's known
// values, slots filled from candidate-source strings (marks, pronunciation rules, spell
// segment, a slot's limit), derived candidates and their suffixes, the unknown-word and
// base-form rules, the lexicon pronunciation and the Viterbi choice with its ties.
#include <cstring>
#include <string>
#include <vector>

#include "english/eng_lexicon.h"
#include "english/eng_text.h"
#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "lexicon_fixture.h"

namespace {

using lexfix::kSep;
using lexfix::Tag;

// PhoneCodes writes a zero-terminated run of one-byte codes, and the returned string ends at that
// terminator. Its 64 bytes are well above the 29 codes of the longest pronunciation written by
// name here.
std::string Codes(const char* names) {
    char out[64];
    EXPECT_TRUE(nven::eng::PhoneCodes(names, out, sizeof out)) << names;
    return out;
}

// The reverse of Codes. Codes are read as unsigned char because each one indexes PhoneTableEng,
// and a plain char above 127 could become a negative index. An empty pronunciation gives "-", so
// "NN:-" in an expectation means a candidate that has a tag but no phones.
std::string Names(const char* codes) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(codes); *p; ++p)
        out += (out.empty() ? "" : " ") + std::string(PhoneTableEng[*p].name);
    return out.empty() ? "-" : out;
}

// Builds one pronunciation segment: "P", the tag byte, "|" and the codes. A segment for TAG_NULL
// serves every candidate: "W AO1 K" under TAG_NULL reaches both VB and NN of "walk".
std::string Pron(int tag, const char* names) { return "P" + Tag(tag) + "|" + Codes(names); }

// Fixture for filling one token slot by hand. Layout picks the language and builds a lexicon, Fill
// hands a candidate source to the insert functions through the shared globals, and Describe turns
// the resulting slot back into text for comparison.
class TaggerTest : public lexfix::LexiconTest {
public:
    // The case tables call Pron, and so PhoneCodes, before their first Layout, so the US phone
    // codes have to be in force as soon as the fixture is up.
    void SetUp() override {
        lexfix::LexiconTest::SetUp();
        nVen_SetTTS_Variable_UK(TTS_LANG_US_ENGLISH);  // the codes the cases are written in
    }
    // Sets the language before the lexicon is built, with the UK or US writer to match. The one
    // entry gives "walk" the tags VB with count 30 and NN with count 20, the count being decimal
    // digits after the tag byte.
    void Layout(int language = TTS_LANG_US_ENGLISH) {
        nVen_SetTTS_Variable_UK(language);
        Build(nven::lex::writer::English(language == TTS_LANG_UK_ENGLISH ? nven::lex::kUK : nven::lex::kUS),
              language, {{"walk", "T" + Tag(TAG_VB) + "30" + kSep + "T" + Tag(TAG_NN) + "20" + kSep +
                                      Pron(TAG_NULL, "W AO1 K")}});
    }
    // Fills slot `slot` from source and describes it as "TAG:phones" per candidate.
    std::string Fill(const std::string& source, int unknown = 0, int type = 0, bool uk = false, int slot = 0,
                     const char* base = "") {
        // The insert functions receive only the slot and two numbers, so the candidate source, the
        // base word and the current slot index must be in their globals before the call.
        nven::eng::CopyCut(szTagSets, sizeof szTagSets, source.c_str());
        nven::eng::CopyCut(szBaseWord, sizeof szBaseWord, base);
        nTagProcIdx = slot;
        // Type 0 means the word's own entry. Other values are the derivation kinds that
        // nVen_FindBaseWord returns, such as 1 for a final s, 2 for -ly, 5 for re- and 6 for -ed.
        // The uk flag matters only for these derived kinds.
        if (type == 0)
            nVen_InsertWordNode(slot, unknown, 0);
        else if (uk)
            nVen_InsertBaseWordNode_UK(slot, unknown, type);
        else
            nVen_InsertBaseWordNode(slot, unknown, type);
        return Describe(slot);
    }
    // nLastCand is the index of the last candidate and not a count, hence the "<=". A slot with
    // nLastCand 0 still describes one candidate.
    static std::string Describe(int slot) {
        const stEngToken& t = tSentence->ptToken[slot];
        std::string out;
        for (int i = 0; i <= t.nLastCand; ++i)
            out += (i ? " " : "") + std::string(VWTAGSET[t.pcTag[i]]) + ":" + Names(t.ppcPron[i]);
        return out;
    }
};

// Packs the tag plus one into the low six bits and the mark into the two bits above. Tag 5 with
// mark 1 becomes 6 | 64 = 70. Adding one keeps tag 0 from becoming a zero byte, which would end
// the C string that Fill copies.
std::string TagSeg(int tag, int count, int mark = 0) {
    return "T" + std::string(1, static_cast<char>((tag + 1) | (mark << 6))) + std::to_string(count);
}

TEST(TaggerModelTest, LogarithmAndKnownTransitions) {
    // The input is a fraction of 32768, so 32768 itself gives 0 and anything above it a positive
    // result. Zero and negative input have no logarithm and get the same floor as 1.
    const struct { int32_t in, out; } logs[] = {{32768, 0}, {1, -5451120}, {65535, 363319}, {0, -5451120},
                                                {-7, -5451120}};
    for (const auto& c : logs) EXPECT_EQ(nVen_LogE_(c.in), c.out) << c.in;
    // The row is the tag on the left and the column the tag that follows it. Values nearer zero
    // are likelier: a verb after a modal (-150474) beats a noun after a determiner (-396324).
    EXPECT_EQ(TranProb[TAG_DT][TAG_NN], -396324);
    EXPECT_EQ(TranProb[TAG_SBEGIN][TAG_DT], -851738);
    EXPECT_EQ(TranProb[TAG_MD][TAG_VB], -150474);
    EXPECT_EQ(TranProb[TAG_NN][TAG_PERIOD], -1151088);
    for (int r = 0; r < ENG_MODEL_TAGS; ++r) {
        for (int c = 0; c < ENG_MODEL_TAGS; ++c) {
            // These two rows hold one constant, so neither tag prefers any successor over another.
            if (r == TAG_HASH || r == TAG_SEND) {
                EXPECT_EQ(TranProb[r][c], -2029530);
            }
            EXPECT_GE(TranProb[r][c], -6337814);
            EXPECT_LE(TranProb[r][c], -44451);
        }
    }
    EXPECT_EQ(TaggerTablog[1], 1455);
    // Index 32 is read here, so the table needs at least 33 entries.
    EXPECT_EQ(TaggerTablog[32], 32767);
}

// With unknown 0, a segment carrying mark 1 or 2 is skipped, and a slot left without candidates
// falls back to NNP and NN without phones. With unknown 1 the same marked segment is accepted. The
// byte 0x3f stands for tag 62, which the model does not have, so only DT remains in that case.
TEST_F(TaggerTest, SlotFillingTakesTagsAndPronunciations) {
    Layout();
    const struct {
        const char* what;
        std::string source;
        int unknown;
        const char* slot;
    } cases[] = {
        {"base-form marks skipped in own tagging", TagSeg(TAG_NN, 5, 1) + kSep + TagSeg(TAG_VB, 3, 2), 0,
         "NNP:- NN:-"},
        {"marks count after unknown-word guesses", TagSeg(TAG_NN, 5, 1), 1, "NN:-"},
        {"VBP takes the VB pronunciation",
         TagSeg(TAG_VBP, 10) + kSep + TagSeg(TAG_NN, 5) + kSep + Pron(TAG_NN, "R EH1 D") + kSep + Pron(TAG_VB, "R IY1 D"),
         0, "VBP:R IY1 D NN:R EH1 D"},
        {"a default replaced by a later segment for its tag",
         TagSeg(TAG_VB, 10) + kSep + TagSeg(TAG_NN, 5) + kSep + Pron(TAG_NN, "R EH1 D") + kSep + Pron(TAG_VB, "R IY1 D"),
         0, "VB:R IY1 D NN:R EH1 D"},
        {"a tag the model lacks adds nothing", "T\x3f" "5" + kSep + TagSeg(TAG_DT, 9), 0, "DT:-"},
        {"segments of other kinds ignored", TagSeg(TAG_NN, 5) + kSep + "Xabc" + kSep + "P" + Tag(TAG_NN), 0, "NN:-"},
    };
    // Slot 0 is refilled for every case, so each fill has to replace the tags, phones and last
    // index of the one before.
    for (const auto& c : cases) EXPECT_EQ(Fill(c.source, c.unknown), c.slot) << c.what;

    // A bare "S" segment sets the spelling flag and leaves the unknown-word type at 0.
    Fill(TagSeg(TAG_NNP, 4) + kSep + "S");
    EXPECT_EQ(tSentence->ptToken[0].nSpellFlag, 1);
    EXPECT_EQ(tSentence->ptToken[0].nUnkType, 0);
}

TEST_F(TaggerTest, SlotKeepsTheCandidatesThatFit) {
    Layout();
    // 25 tag segments: a slot holds 19 and its end mark, nothing is written past them.
    std::string source;
    // Tags run from 0 to 24 in order, with NN standing in for TAG_NULL, so a candidate's position
    // can be checked against its tag.
    for (int i = 0; i < 25; ++i) source += (i ? kSep : "") + TagSeg(i == TAG_NULL ? TAG_NN : i, 1);
    Fill(source, 0, 0, false, 1);
    const stEngToken& t = tSentence->ptToken[1];
    // Nineteen candidates occupy indices 0 to 18 and the end mark 255 takes index 19. Index 18
    // holding tag 18 shows that the first nineteen are kept in order and the later six dropped.
    EXPECT_EQ(t.nLastCand, 18);
    EXPECT_EQ(t.pcTag[19], 255);
    EXPECT_EQ(t.pcTag[18], 18);
    EXPECT_EQ(tSentence->ptToken[2].pcTag[0], 0);  // the next slot untouched
}

// The ending follows the last phone of the base. A plural adds IH0 Z after S or SH, S after P and
// Z after G. A past form adds IH0 D after D, D after a vowel and T after S. After Z the past
// ending is T in US and D in UK, and the UK plural of "car" loses its R.
TEST_F(TaggerTest, DerivedCandidatesGetSuffixes) {
    const struct {
        int language, type;
        const char* base;
        std::string source;
        const char* slot;
    } cases[] = {
        {TTS_LANG_US_ENGLISH, 1, "face", TagSeg(TAG_NN, 9) + kSep + TagSeg(TAG_VB, 3) + kSep + Pron(TAG_NULL, "F EY1 S"),
         "NNS:F EY1 S IH0 Z VBZ:F EY1 S IH0 Z"},
        {TTS_LANG_US_ENGLISH, 1, "tip", TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, "T IH1 P"), "NNS:T IH1 P S"},
        {TTS_LANG_US_ENGLISH, 1, "dog", TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, "D AO1 G"), "NNS:D AO1 G Z"},
        {TTS_LANG_US_ENGLISH, 6, "need", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "N IY1 D"), "VBN:N IY1 D IH0 D"},
        {TTS_LANG_US_ENGLISH, 6, "play", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "P L EY1"), "VBN:P L EY1 D"},
        {TTS_LANG_US_ENGLISH, 6, "fix", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "F IH1 K S"), "VBN:F IH1 K S T"},
        {TTS_LANG_US_ENGLISH, 6, "buzz", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "B AH1 Z"), "VBN:B AH1 Z T"},
        {TTS_LANG_UK_ENGLISH, 6, "buzz", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "B AH1 Z"), "VBN:B AH1 Z D"},
        {TTS_LANG_US_ENGLISH, 2, "real", TagSeg(TAG_JJ, 9) + kSep + Pron(TAG_NN, "R IY1 L"), "RB:R IY1 L IY0"},
        {TTS_LANG_US_ENGLISH, 5, "walk", TagSeg(TAG_VB, 9) + kSep + TagSeg(TAG_NN, 3) + kSep + Pron(TAG_NULL, "W AO1 K"),
         "VB:R IH0 W AO1 K NNS:R IH0 W AO1 K"},
        {TTS_LANG_UK_ENGLISH, 1, "bush", TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, "B UH1 SH"), "NNS:B UH1 SH IH0 Z"},
        {TTS_LANG_UK_ENGLISH, 1, "car", TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, "K AA1 R"), "NNS:K AA1 Z"},
        {TTS_LANG_UK_ENGLISH, 7, "walk", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "W AO1 K"), "VBG:W AO1 K IH0 NG"},
        {TTS_LANG_UK_ENGLISH, 9, "judge", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "JH AH1 JH"),
         "NN:JH AH1 JH M AH0 N T"},
        // A contraction takes no pronunciation; a base tag without a class derives nothing.
        {TTS_LANG_US_ENGLISH, 3, "will", TagSeg(TAG_MD, 9) + kSep + TagSeg(TAG_NN, 2) + kSep + Pron(TAG_NULL, "W IH1 L"),
         "NNS:-"},
        {TTS_LANG_US_ENGLISH, 3, "is", TagSeg(TAG_VBZ, 9) + kSep + Pron(TAG_NULL, "IH1 Z"), "NNP:- NN:-"},
        {TTS_LANG_US_ENGLISH, 1, "walk", TagSeg(TAG_NN, 9, 1) + kSep + Pron(TAG_NN, "W AO1 K"), "NNS:W AO1 K S"},
    };
    // Layout runs for each case because the endings depend on the language. The table was built
    // before this loop, so its codes all come from the US setting made in SetUp.
    for (const auto& c : cases) {
        Layout(c.language);
        EXPECT_EQ(Fill(c.source, 0, c.type, c.language == TTS_LANG_UK_ENGLISH, 0, c.base), c.slot) << c.base;
    }
}

TEST_F(TaggerTest, DerivedPronunciationTooLongIsLeftEmpty) {
    Layout();
    // 29 codes and an ending do not fit the 29 a candidate holds; 27 and two codes do.
    std::string names;
    // Thirteen pairs make 26 codes; one more S gives 27 for fits and three more codes give 29 for
    // full. The names begin with a space, which substr(1) removes from the expected text.
    for (int i = 0; i < 13; ++i) names += " S AH0";
    std::string fits = names + " S", full = names + " S AH0 S";
    // The base ends in S, so the plural adds two codes: 29 + 2 = 31 is refused whole instead of
    // cut, and the NNS candidate stays without phones, while 27 + 2 = 29 just fits.
    EXPECT_EQ(Fill(TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, full.c_str()), 0, 1, false, 0, "sas"), "NNS:-");
    EXPECT_EQ(Fill(TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, fits.c_str()), 0, 1, false, 0, "sase"),
              "NNS:" + fits.substr(1) + " IH0 Z");
}

// The determiner has to be in slot 0 before slot 1 is filled, as the rule looks at the preceding
// slot. A VB base would otherwise give VBZ, as "face" does above; here it becomes NNS, and the
// duplicate candidate is kept.
TEST_F(TaggerTest, PluralAfterDeterminerIsANoun) {
    Layout();
    Fill(TagSeg(TAG_DT, 9), 0, 0, false, 0);
    EXPECT_EQ(Fill(TagSeg(TAG_VB, 9) + kSep + TagSeg(TAG_NN, 3) + kSep + Pron(TAG_NULL, "W AO1 K"), 0, 1, false, 1,
                   "walk"),
              "NNS:W AO1 K S NNS:W AO1 K S");
}

TEST_F(TaggerTest, UnknownWordAndBaseFormRules) {
    Layout();
    // The guesses depend on spelling alone. A final s makes "bus" a plural, but a final ss leaves
    // "glass" singular, and a capital turns NN into NNP and NNS into NNPS.
    const struct { const char* word; const char* tags; } unknown[] = {
        {"1990s", "NNS CD"}, {"3rd", "CD JJ"},  {"'tis", "''"},  {"Cats", "NNPS"}, {"glass", "NN"},
        {"Glass", "NNP"},    {"massive", "JJ"}, {"massiv3", "CD JJ"}, {"bus", "NNS"}, {"x", "NN"},
        {"X", "NNP"},        {"walked", "VBN VBD"}, {"quickly", "RB"}, {",", ","}, {"``", "``"},
    };
    for (const auto& c : unknown) {
        // The guess must come before the insert, which is called with unknown 1 and no source of
        // its own, so it takes the tags left by nVen_HandleUnk.
        ASSERT_EQ(nVen_HandleUnk(c.word), 1);
        nVen_InsertWordNode(0, 1, 0);
        std::string tags;
        const stEngToken& t = tSentence->ptToken[0];
        for (int i = 0; i <= t.nLastCand; ++i) tags += (i ? " " : "") + std::string(VWTAGSET[t.pcTag[i]]);
        EXPECT_EQ(tags, c.tags) << c.word;
    }
    // A result of 0 means no base form. US knows the prefix re- but not -ing, -er or -ment, and UK
    // the reverse. The base is what remains after stripping: "making" gives "mak", and the missing
    // e is not put back at this step.
    const struct { const char* word; int us, uk; const char* base; } bases[] = {
        {"walks", 1, 1, "walk"}, {"pass", 0, 0, "pass"}, {"gas", 0, 0, "gas"}, {"needed", 6, 6, "need"},
        {"quickly", 2, 2, "quick"}, {"rewalk", 5, 0, "walk"}, {"making", 0, 7, "mak"}, {"maker", 0, 8, "mak"},
        {"judgement", 0, 9, "judge"}, {"'ll", 3, 3, "will"}, {"n't", 3, 3, "not"}, {"wa.lk", 4, 4, "walk"},
    };
    for (const auto& c : bases) {
        char base[60] = "";
        // Each word starts with an empty dictionary text, so a lookup left over from an earlier
        // word cannot sway the result.
        aDicData.szText[0] = '\0';
        EXPECT_EQ(nVen_FindBaseWord(c.word, base), c.us) << c.word;
        // The base is compared only when a form was found; for a result of 0 its content is not
        // part of the check.
        if (c.us != 0) {
            EXPECT_STREQ(base, c.base) << c.word;
        }
        EXPECT_EQ(nVen_FindBaseWord_UK(c.word, base), c.uk) << c.word;
        if (c.uk != 0) {
            EXPECT_STREQ(base, c.base) << c.word;
        }
    }
    // A word of 59 characters with a mark inside keeps its base within the buffer.
    std::string longWord(58, 'a');
    // The 58 letters and the hyphen make 59 characters, which with the terminator is exactly 60
    // bytes. Kind 4 drops the mark, as in "wa.lk", leaving 58.
    longWord.insert(10, "-");
    char base[60];
    EXPECT_EQ(nVen_FindBaseWord(longWord.c_str(), base), 4);
    EXPECT_EQ(std::strlen(base), 58u);
}

class TaggerLexiconTest : public TaggerTest {};

TEST_F(TaggerLexiconTest, LexiconPronunciationIsTheFirstAndFitsItsBuffer) {
    std::string longPron(40, '\x05');
    // "read" lists its VB phones before its NN phones and "long" puts a 40-code segment before a
    // short one, so the first segment can be told from a later one. "tagged" has no pronunciation
    // segment at all.
    Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH,
          {{"read", TagSeg(TAG_VB, 9) + kSep + "P" + Tag(TAG_VB) + "|\x36\x27\x15" + kSep + "P" + Tag(TAG_NN) + "|\x36\x18\x15"},
           {"long", TagSeg(TAG_NN, 9) + kSep + "P" + Tag(TAG_NN) + "|" + longPron + kSep + "P" + Tag(TAG_VB) + "|\x01"},
           {"tagged", TagSeg(TAG_NN, 9)}});
    char pron[30];
    // Filling with 'z' means the string comparison passes only if the call writes its own
    // terminator. The upper-case query also shows that the lookup ignores case.
    std::memset(pron, 'z', sizeof pron);
    EXPECT_EQ(nVen_Eng_Tagger_GetPron("READ", pron), 1);
    EXPECT_STREQ(pron, "\x36\x27\x15");
    // A pronunciation longer than the buffer gives its first 29 codes, not the next segment.
    char guarded[40];
    std::memset(guarded, 'z', sizeof guarded);
    EXPECT_EQ(nVen_Eng_Tagger_GetPron("long", guarded), 1);
    EXPECT_EQ(std::string(guarded), std::string(29, '\x05'));
    // Codes take bytes 0 to 28 and the terminator byte 29, so byte 30 is the first that must keep
    // its filler.
    EXPECT_EQ(guarded[30], 'z');
    EXPECT_EQ(nVen_Eng_Tagger_GetPron("tagged", pron), -1);
    EXPECT_EQ(nVen_Eng_Tagger_GetPron("absent", pron), -1);
    // A failed lookup empties the buffer, so the phones of "READ" do not survive as a false
    // answer.
    EXPECT_STREQ(pron, "");
}

TEST_F(TaggerTest, ViterbiPrefersTheBetterPathAndTheEarlierOfEqualOnes) {
    Layout();
    stEngToken* t = tSentence->ptToken;
    // Writes the fields that scoring reads: tag, emission score, the end mark 255 and the last
    // index. All emissions used here are -100, so only the transitions can separate the paths.
    auto set = [&](int slot, std::vector<std::pair<int, int32_t>> cands) {
        for (size_t i = 0; i < cands.size(); ++i) {
            t[slot].pcTag[i] = static_cast<uint8_t>(cands[i].first);
            t[slot].pnEmitScore[i] = cands[i].second;
        }
        t[slot].pcTag[cands.size()] = 255;
        t[slot].nLastCand = static_cast<int16_t>(cands.size() - 1);
    };
    // Equal candidates everywhere: the first of each wins, forward and at the end.
    set(0, {{TAG_NN, -100}, {TAG_NN, -100}});
    set(1, {{TAG_NN, -100}, {TAG_NN, -100}});
    // Slot 0 has to be scored first, since each later slot builds on the one before it.
    // nVen_BackTracking then takes the number of slots, returns the best candidate of the last one
    // and leaves the choice for earlier slots in nNextBest.
    nVen_CompDelta_Begin(0);
    nVen_CompDelta(1, 0);
    EXPECT_EQ(t[1].pnPrevBest[1], 0);
    EXPECT_EQ(nVen_BackTracking(2), 0);
    EXPECT_EQ(t[0].nNextBest, 0);
    // The better path ends on the last slot's second candidate and runs through slot 0's
    // second.
    set(0, {{TAG_NN, -100}, {TAG_DT, -100}});
    set(1, {{TAG_VB, -100}, {TAG_NN, -100}});
    // With equal emissions the determiner followed by a noun wins, so the second candidate is
    // chosen in both slots. A tie rule that merely kept index 0 would fail here.
    nVen_CompDelta_Begin(0);
    nVen_CompDelta(1, 0);
    EXPECT_EQ(nVen_BackTracking(2), 1);
    EXPECT_EQ(t[0].nNextBest, 1);
}

// The word count of 7 is stale on purpose: with no chunks the analysis must reset it to 0 even
// though the caller asks for 3 words.
TEST_F(TaggerTest, SentenceWithoutChunksTagsNothing) {
    Layout();
    tSentence->nChunkCount = 0;
    tSentence->ptWordList->nWordCount = 7;
    EXPECT_EQ(nVen_Eng_TagAnal_Text(3), 0);
    EXPECT_EQ(tSentence->ptWordList->nWordCount, 0);
}

// Words of a sentence through the analysis: their slots, one description each.
class WordAnalysisTest : public TaggerTest {
public:
    // Places words straight into the word list and runs the tagging over them. A count below zero
    // means all the words given; a test can pass a larger one to go past the list.
    std::vector<std::string> Analyse(int language, const std::vector<std::string>& words,
                                     std::vector<nven::lex::writer::Word> lexicon, int* result = nullptr,
                                     int count = -1) {
        nVen_SetTTS_Variable_UK(language);
        Build(nven::lex::writer::English(language == TTS_LANG_UK_ENGLISH ? nven::lex::kUK : nven::lex::kUS),
              language, lexicon);
        // At least one chunk is needed, because a sentence with none is left untagged.
        tSentence->nChunkCount = 1;
        for (size_t i = 0; i < words.size(); ++i)
            nven::eng::CopyCut(tSentence->ptWordList->ptWord[i].szWord, ENG_WORD_TEXT, words[i].c_str());
        int r = nVen_Eng_TagAnal_Text(count < 0 ? static_cast<int>(words.size()) : count);
        if (result) *result = r;
        std::vector<std::string> out;
        // After the analysis nTagProcIdx is the number of slots filled, so it bounds the
        // description.
        for (int i = 0; i < nTagProcIdx; ++i) out.push_back(Describe(i));
        return out;
    }
    // "walks" must stay the last entry, because the US test removes it with pop_back.
    std::vector<nven::lex::writer::Word> Lexicon() {
        return {{"walk", TagSeg(TAG_VB, 30) + kSep + TagSeg(TAG_NN, 20) + kSep + Pron(TAG_NULL, "W AO1 K")},
                {"the", TagSeg(TAG_DT, 99) + kSep + Pron(TAG_DT, "DH AH0")},
                {"box", TagSeg(TAG_NN, 9) + kSep + Pron(TAG_NN, "B AA1 K S")},
                {"paris", TagSeg(TAG_NNP, 9)},
                {"judge", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "JH AH1 JH")},
                {"argue", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "AA1 R G Y UW0")},
                {"make", TagSeg(TAG_VB, 9) + kSep + Pron(TAG_VB, "M EY1 K")},
                {"walks", TagSeg(TAG_NNS, 5) + kSep + TagSeg(TAG_VBZ, 3)}};
    }
};

TEST_F(WordAnalysisTest, UsWordsFromTheirEntriesBaseFormsOrGuesses) {
    auto lexicon = Lexicon();
    lexicon.pop_back();  // the US file lacks "walks"
    std::vector<std::string> slots =
        Analyse(TTS_LANG_US_ENGLISH, {"The", "walks", "wa.lk", "boxes", "zorbs"}, lexicon);
    // "The" finds "the" despite its capital, and "walks" follows a determiner, so both its
    // candidates are NNS. "boxes" gets only a guess in US even though "box" has an entry.
    std::vector<std::string> expected = {"DT:DH AH0", "NNS:W AO1 K S NNS:W AO1 K S", "VB:W AO1 K NN:W AO1 K",
                                         "NNS:-", "NNS:-"};
    EXPECT_EQ(slots, expected);
}

TEST_F(WordAnalysisTest, UkWordsAreCheckedAgainstTheTagsOfTheirBase) {
    std::vector<std::string> slots = Analyse(
        TTS_LANG_UK_ENGLISH, {"walks", "boxes", "paris", "judgement", "argument", "making", "walked"}, Lexicon());
    // "making" and "argument" reach "make" and "argue", so the e lost in stripping is restored
    // before the lookup. "walked" has two VBN candidates, one for each tag of "walk".
    std::vector<std::string> expected = {
        "VBZ:W AO1 K S NNS:W AO1 K S", "NNS:B AA1 K S IH0 Z", "NNP:-", "NN:JH AH1 JH M AH0 N T",
        "NN:AA1 R G Y UW0 M AH0 N T",  "VBG:M EY1 K IH0 NG", "VBN:W AO1 K T VBN:W AO1 K T"};
    EXPECT_EQ(slots, expected);
}

TEST_F(WordAnalysisTest, StopsAtTheHundredthSlot) {
    // A word count past the word list's 100 entries stops the analysis there.
    int result = -1;
    std::vector<std::string> words(ENG_MAX_WORD_ENTRIES, "the");
    // Every entry of the list is filled and one word more is asked for, so the limit and not an
    // empty word has to stop the loop.
    std::vector<std::string> slots = Analyse(TTS_LANG_US_ENGLISH, words, Lexicon(), &result, 101);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(slots.size(), 100u);
    EXPECT_EQ(tSentence->ptWordList->nWordCount, 100);
}

TEST(TaggerWordTestsTest, CapitalAndWordTests) {
    // In these cases allCapital wants a capital and no small letter, while allUpper only forbids
    // small letters, so "123" and "" differ between them. firstCapital forbids a small first
    // letter and later capitals. The type is 0 without letters, 1 for small letters only, 2 for a
    // leading capital and 3 for other mixtures. The byte 0xff counts as no letter.
    const struct { const char* text; int allCapital, firstCapital, allUpper, type; } cases[] = {
        {"ABC", 1, 0, 1, 3}, {"AB1", 1, 0, 1, 3}, {"123", 0, 1, 1, 0}, {"", 0, 1, 1, 0},
        {"Paris", 0, 1, 0, 2}, {"McDonald", 0, 0, 0, 3}, {"1st", 0, 1, 0, 1}, {"a", 0, 0, 0, 1},
        {"A\xff", 1, 1, 1, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nVen_IsAllCapitalString(c.text), c.allCapital) << c.text;
        EXPECT_EQ(nVen_IsFirstCapital(c.text), c.firstCapital) << c.text;
        EXPECT_EQ(nVen_IsAllUpperCase(c.text), c.allUpper) << c.text;
        EXPECT_EQ(nVen_GetWordType(c.text), c.type) << c.text;
    }
    EXPECT_EQ(nVen_Is_POS_SubordinatingConjunction("That"), 1);
    EXPECT_EQ(nVen_Is_POS_SubordinatingConjunction("nevertheless"), 1);
    EXPECT_EQ(nVen_Is_POS_SubordinatingConjunction("than"), 0);
    // The result is the difference of the first unequal characters after lowering, here 'c' - 'd'
    // = -1.
    EXPECT_EQ(nven_strcasecmp("ABC", "abd"), 'c' - 'd');
    EXPECT_EQ(nVen_TagIdx("VBZ"), TAG_VBZ);
    // An unknown name gives the number of model tags, one past the last valid index, so the result
    // must be checked before it indexes a table.
    EXPECT_EQ(nVen_TagIdx("CS"), ENG_MODEL_TAGS);
}

}  // namespace

namespace {

TEST_F(TaggerTest, AllCapitalSentenceStaysInsideTheText) {
    std::string text = "HELLO, WORLD. more";
    stTTSVar* v = gTI_pVariable;
    v->pcText = text.data();
    v->nTextLen = static_cast<int32_t>(text.size());
    // The end is exclusive: 0 to 13 covers "HELLO, WORLD." and 18 takes in "more". A range without
    // letters, one whose end lies before its start and ends far past the text all give 0.
    const struct { uint32_t start; int32_t end; int all; } cases[] = {
        {0, 13, 1}, {0, 18, 0}, {14, 18, 0}, {5, 7, 0} /* ", " */, {13, 2, 0}, {0, 4000, 0}, {6, 4000, 0},
    };
    for (const auto& c : cases) {
        v->unSentStart = c.start;
        v->nSentEnd = c.end;
        EXPECT_EQ(nVen_IsAllCapitalSentence(), c.all) << c.start << "-" << c.end;
    }
    // The text is a local string, while the variable block is shared, so the pointer must not
    // outlive this test.
    v->pcText = nullptr;
}

}  // namespace
