// Utterance normalisation of the Spanish and English builds: the hooks on their own, with
// the dictionaries and expressions they call, and the domain-expert query sentence.
#include <dialogue/normalize_eng.h>

#include <dialogue/ne_strings.h>
#include <dialogue/norm_dict.h>
#include <dialogue/norm_regex.h>

#include "ne_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Checks normalisation by handing the hooks writable C strings and comparing the text they leave
// behind along with what they return. The fixture starts each test with freshly initialised
// dictionaries and mode 0; a test then adds its own entries through parseFromLine, and teardown
// releases the dictionaries and the expressions, since both are global. The query-sentence tests
// build an NluSentence by hand, combining a pattern text with tagged words, and read the result
// from a separate buffer.
class NormalizeEng : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initNormHash(), 1);
        // The mode is a global that outlives a test, so it is reset here in case a test stopped on
        // a failed assertion before restoring it.
        g_test_mode = 0;
    }
    void TearDown() override {
        Norm_UnLoad();
        Norm_Regex_Unload();
    }
};

TEST_F(NormalizeEng, NormalizeTextWithEmptyResources) {
    Text t("Hello,  WORLD!!");
    // The return value is the length of the finished text: 5 + 1 + 5 = 11.
    EXPECT_EQ(Normalize_Text_ENG(t.buf), 11);
    EXPECT_STREQ(t.buf, "hello world");
    Text garbage("  pp call   mom sp ");
    // Here the result is 0 although the text was changed, so this return value cannot be read as a
    // length.
    EXPECT_EQ(Normalize_OnlyText_ENG(garbage.buf), 0);
    EXPECT_STREQ(garbage.buf, "call mom");
    EXPECT_EQ(Process_Space_ENG(nullptr), 0);
}

// The steps run in order: lower-casing before the utterance dictionary, symbols before
// the expressions of the current mode, spaces and garbage words last.
TEST_F(NormalizeEng, NormalizeTextRunsItsStepsInOrder) {
    ResourceRoot root;
    // The columns are pattern, replacement, group and mode. The first rule replaces only group 2,
    // so "call" survives, and it belongs to mode 1; the second belongs to mode 0.
    root.PutListText("(call) +(mum)$\tmom\t2\t1\nmom\tmother\t0\t0\n", "rules.txt");
    ASSERT_EQ(root.RunTool(QZNZ_BUILD, "rules.txt", "QZNZ.db"), 0);
    ASSERT_EQ(Norm_Regex_Load(), 1);
    parseFromLine(UttNormHash, "gimme:give me");
    // The value "none" deletes the word instead of replacing it.
    parseFromLine(UttNormHash, "uh:none");
    g_test_mode = 1;
    // Each step depends on the one before: "UH" matches the key "uh" only once lowered, and the
    // rule's "$" matches after "mum" only once the "!" is gone. The " +" in the pattern tolerates
    // a double space, because spaces are collapsed last.
    Text t("  UH Call  MUM!");
    Normalize_Text_ENG(t.buf);
    EXPECT_STREQ(t.buf, "call mom");  // mode 1's rule; mode 0's would have made "mother"
    g_test_mode = 0;
    Text u("GIMME pp the e-mail");
    Normalize_Text_ENG(u.buf);
    EXPECT_STREQ(u.buf, "give me the e mail");
}

TEST_F(NormalizeEng, SymbolFilters) {
    struct Case {
        int (*filter)(char*);
        const char* text;
        const char* result;
    };
    // The filters differ in what a symbol turns into. removeSymbol puts a space between two word
    // characters but deletes a leading or trailing symbol, while removeSymbolForExpert deletes it
    // outright, so "a+b" becomes "ab". The NE table filter splits off 's only at the end of a
    // word, hence "it'sx" is untouched. removeSymbolForNE leaves words beginning with "NE_" as
    // they are.
    const Case cases[] = {
        {removeSymbol, "e-mail", "e mail"},
        {removeSymbol, "rock&roll", "rock roll"},
        {removeSymbol, "-5", "5"},
        {removeSymbol, "ok!", "ok"},
        {removeSymbol, "3.5 + x", "3 5 + x"},
        {removeSymbol, "john's car", "john's car"},
        {removeSymbol, "a--b", "ab"},  // each dash has a dash on one side
        {removeSymbolForNETable, "john's car", "john s car"},
        {removeSymbolForNETable, "john's", "john s"},
        {removeSymbolForNETable, "it'sx", "it'sx"},
        {removeSymbolForExpert, "don't", "dont"},
        {removeSymbolForExpert, "a+b c_d 9", "ab cd 9"},
        {removeSymbolForNE, "NE_vc+contact", "NE_vc+contact"},
        {removeSymbolForNE, "a+b", "a b"},
        {removeSymbolForNE, "bob's NE_x's", "bob s NE_x's"},
        {normalizeSentenceForNETable, "  John's   CAR ", "john s car"},
    };
    for (const Case& c : cases) {
        Text t(c.text);
        EXPECT_EQ(c.filter(t.buf), static_cast<int>(strlen(c.result))) << c.text;
        EXPECT_STREQ(t.buf, c.result) << c.text;
    }
    // Accented letters stay in words in both builds: the Spanish build reads them as
    // letters, the English one keeps the bytes it does not read.
    Text accented("caf\xC3\xA9-bar jos\xC3\xA9 cami\xC3\xB3n");
    // The dash becomes a space only if the last byte of the accented letter counts as part of a
    // word; otherwise it would be deleted, as in "-5".
    removeSymbol(accented.buf);
    EXPECT_STREQ(accented.buf, "caf\xC3\xA9 bar jos\xC3\xA9 cami\xC3\xB3n");
    Text capital("JOS\xC3\x89 P\xC3\xA9rez");
    Normalize_Text_ENG(capital.buf);
#if DIALOG_ASCII_CASE_FOLD
    EXPECT_STREQ(capital.buf, "jos\xC3\x89 p\xC3\xA9rez");  // the capital survives: ASCII folding only
#else
    EXPECT_STREQ(capital.buf, "jos\xC3\xA9 p\xC3\xA9rez");
#endif
}

TEST_F(NormalizeEng, WordCountsAndTags) {
    // A run of spaces separates words once, so the double space adds no empty word.
    EXPECT_EQ(countWordNum_ENG("a  b"), 2);
    EXPECT_EQ(countWordNum_ENG("ab"), 1);
    Text t("a  b");
    EXPECT_EQ(Normalize_Abb_ENG(t.buf), 3);

    struct Case {
        const char* tag;
        const char* result;
    };
    // No entry exists for "word", so only the tag itself is reduced: noun and verb variants shrink
    // to NN and VB, and JJ stays.
    for (const Case& c : {Case{"NNS", "NN"}, Case{"VBD", "VB"}, Case{"NNP", "NN"}, Case{"JJ", "JJ"}}) {
        char tag[NLU_TAG_SIZE];
        strcpy(tag, c.tag);
        adjustPos("word", tag, sizeof(tag));
        EXPECT_STREQ(tag, c.result);
    }
    parseFromLine(PosNormHash, "running:VBG");
    char tag[NLU_TAG_SIZE] = "NN";
    // The dictionary's tag overrides the one passed in and is then reduced as well: NN is replaced
    // by VBG, which ends as VB.
    adjustPos("running", tag, sizeof(tag));
    EXPECT_STREQ(tag, "VB");
}

TEST_F(NormalizeEng, NormalizedWord) {
    parseFromLine(PatternNormHash, "the/dt:NONE");
    parseFromLine(PatternNormHash, "pics/nn:picture");
    struct Case {
        const char* token;
        int result;
        const char* after;
        const char* tag;
    };
    // Keys are lower-case "word/tag" with the reduced tag, so "pics/NNS" finds "pics/nn". The
    // result is 1 for a replacement, 0 for no entry and -1 for a NONE entry, which leaves the
    // caller's tag untouched. A token without a slash gets an empty tag.
    const Case cases[] = {
        {"the/DT", -1, "the/dt", "unset"},
        {"pics/NNS", 1, "picture", "NN"},
        {"Don't/VBP", 0, "Dont", "VB"},
        {"alone", 0, "alone", ""},
    };
    for (const Case& c : cases) {
        char token[NE_TEXT_MAX];
        strcpy(token, c.token);
        char tag[NLU_TAG_SIZE] = "unset";
        EXPECT_EQ(toNormalizedWord_eng(token, tag, sizeof(tag)), c.result) << c.token;
        EXPECT_STREQ(token, c.after) << c.token;
        EXPECT_STREQ(tag, c.tag) << c.token;
    }
}

std::unique_ptr<NluSentence> Sentence(const char* pattern_text) {
    auto s = std::make_unique<NluSentence>();
    // AddWord uses the counts as write positions, so they have to start at zero.
    memset(s.get(), 0, sizeof(NluSentence));
    xstrncpy(s->pattern_text, pattern_text, sizeof(s->pattern_text));
    return s;
}

void AddWord(PosWord* words, int32_t* count, const char* text, const char* tag) {
    xstrncpy(words[*count].text, text, sizeof(words[*count].text));
    xstrncpy(words[*count].tag, tag, sizeof(words[*count].tag));
    ++*count;
}

TEST_F(NormalizeEng, QuerySentence) {
    char out[NE_TEXT_MAX];
    auto plain = Sentence("call vc_contact tm_ tm_");
    getNormalizedSentence_ENG(out, plain.get());
    // A tm_ slot is written as dt_, and the repeated slot is then output once.
    EXPECT_STREQ(out, "call vc_contact dt_");

    parseFromLine(PatternNormHash, "the/dt:NONE");
    parseFromLine(PatternNormHash, "please/rb:pls");
    auto s = Sentence("show the lc_ lc_ vc_mode please");
    // Both word lists get the same tags here. The later cases fill one each: pos_words for the
    // English function, ne_pos_words for the Spanish one.
    for (PosWord* words : {s->pos_words, s->ne_pos_words}) {
        int32_t* count = words == s->pos_words ? &s->pos_word_count : &s->ne_pos_word_count;
        AddWord(words, count, "show", "VB");
        AddWord(words, count, "the", "DT");
        AddWord(words, count, "please", "UH");
    }
    getNormalizedSentence_ENG(out, s.get());
    // "please" is the sixth word of the pattern but the third tagged word. It therefore stays UH,
    // and the "please/rb" entry does not match.
    EXPECT_STREQ(out, "show lc_ vc_device please");  // "please" found off its position keeps UH

    auto own = Sentence("please show");
    AddWord(own->pos_words, &own->pos_word_count, "please", "UH");
    getNormalizedSentence_ENG(out, own.get());
    EXPECT_STREQ(out, "pls show");  // at its own position "please" is an adverb

    // Unlike the English function, the Spanish one keeps both repeated slots. The accented o is
    // written as a plain "o", or dropped in builds without two-byte letters.
    auto es = Sentence("canci\xC3\xB3n the dt_ dt_");
    AddWord(es->ne_pos_words, &es->ne_pos_word_count, "canci\xC3\xB3n", "NN");
    AddWord(es->ne_pos_words, &es->ne_pos_word_count, "the", "DT");
    getNormalizedSentence_ES(out, es.get());
#if DIALOG_NO_TWO_BYTE_LETTERS
    EXPECT_STREQ(out, "cancin dt_ dt_");
#else
    EXPECT_STREQ(out, "cancion dt_ dt_");
#endif
}

// Fifty long words of a 499-byte pattern text, each given a long dictionary form: the
// query stops before it would pass 499 bytes.
TEST_F(NormalizeEng, QuerySentenceStaysInsideItsBuffer) {
    // The sentence has no tagged words, so the key has an empty tag after the slash.
    parseFromLine(PatternNormHash, ("w/:" + std::string(45, 'x')).c_str());
    std::string pattern;
    while (pattern.size() + 2 <= 499) pattern += pattern.empty() ? "w" : " w";
    auto s = Sentence(pattern.c_str());
    char out[NE_TEXT_MAX];
    getNormalizedSentence_ENG(out, s.get());
    EXPECT_LT(strlen(out), static_cast<size_t>(NE_TEXT_MAX));
    // Each form takes 45 bytes plus a space, so ten make 10 * 46 - 1 = 459; an eleventh would
    // reach 505 and is left out whole.
    EXPECT_EQ(strlen(out), 10u * 46 - 1);
}

}  // namespace
