// Word disambiguation of Chinese and Japanese: whole sentences through the sentence
// controller over the Mandarin, Cantonese and Japanese test databases that tpdb_build
// writes from data/zh, data/yue and data/ja, and the module's run rules over token arrays
// made here.
#include "pipeline_fixture.h"

#include <mvtp/cbout.h>
#include <mvtp/disambiguation.h>
#include <mvtp/normalise.h>
#include <mvtp/strutil.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace pipeline_test;

namespace {

struct Word {
    std::string norm, pos, phonemes, acon, aconr, atype, mora;
};

std::string Attr(const MVTP_toxtoken *t, const char *tag, const char *name) {
    const char *v = MVTP_toxtoken_tagval(t, tag, name);
    return v ? v : "";
}

int Collect(MVTP_cbout *, void *user, MVTP_toxspurt *s, int32_t *, uint32_t *) {
    auto *out = static_cast<std::vector<Word> *>(user);
    MVTP_array *tokens = MVTP_cbout_tokens(s);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i));
        out->push_back({MVTP_toxtoken_getnorm(t), Attr(t, "lex", "pos"), Attr(t, "lex", "phonemes"), Attr(t, "jtag", "acon"),
                        Attr(t, "jtag", "aconr"), Attr(t, "jtag", "atype"), Attr(t, "jtag", "mora")});
    }
    return 0;
}

class Disambiguation : public ControllerTest {
protected:
    void StartWith(const std::string &source) {
        Start(MVTP_TPC_SENTENCE, "", 1, source);
        disam = static_cast<MVTP_normalise *>(tpc->normalise)->disam;
        ASSERT_NE(disam, nullptr);
    }
    // The words of a text through the whole sentence chain, empty tokens left out.
    std::vector<Word> Words(const std::string &text) {
        std::vector<Word> words, out;
        MVTP_tpc_set_phrase_callback(tpc, Collect, &words, nullptr, nullptr);
        MVTP_tpc_process(tpc, text.c_str(), -1, 1);
        for (const Word &w : words)
            if (!w.norm.empty()) out.push_back(w);
        return out;
    }
    std::string Division(const std::string &text) {
        std::string out;
        for (const Word &w : Words(text)) out += "[" + w.norm + "]";
        return out;
    }
    // Tokens of the test's own, from the controller's pool: "text" or "pre|text|post".
    MVTP_array *Tokens(const std::vector<std::string> &specs) {
        MVTP_array *a = MVTP_voidparray_new();
        arrays.push_back(a);
        for (const std::string &spec : specs) {
            MVTP_toxtoken *t = MVTP_toxpool_token(tpc->pool);
            size_t bar = spec.find('|'), bar2 = spec.rfind('|');
            std::string pre = bar == std::string::npos ? "" : spec.substr(0, bar);
            std::string text = bar == std::string::npos ? spec : spec.substr(bar + 1, bar2 - bar - 1);
            std::string post = bar == std::string::npos ? "" : spec.substr(bar2 + 1);
            MVTP_toxtoken_set(t, text.c_str(), -1);
            MVTP_toxtoken_set_norm(t, text.c_str(), -1);
            MVTP_toxtoken_setprepunc(t, pre.c_str(), -1);
            MVTP_toxtoken_setpstpunc(t, post.c_str(), -1);
            MVTP_voidparray_add(a, t);
        }
        return a;
    }
    static std::string Norms(const MVTP_array *a) {
        std::string out;
        for (int i = 0; i < MVTP_voidparray_sz(a); ++i)
            out += std::string("[") + MVTP_toxtoken_getnorm(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i))) + "]";
        return out;
    }
    void TearDown() override {
        for (MVTP_array *a : arrays) MVTP_voidparray_delete(a);
        ControllerTest::TearDown();
    }
    MVTP_disambiguation *disam = nullptr;
    std::vector<MVTP_array *> arrays;
};

std::string Repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(Disambiguation, MandarinCharactersMergeIntoLexiconWords) {
    StartWith("zh");
    struct Case {
        const char *text, *division;
    } cases[] = {
        {"我爱中国", "[我][爱][中国]"},
        // A seven-character word beats its characters: equal scores, fewer words.
        {"中华人民共和国", "[中华人民共和国]"},
        {"今天天气很好", "[今天][天气][很][好]"},
        {"我们去图书馆看书", "[我们][去][图书馆][看书]"},
        // Latin words are not single characters: they keep their tokens.
        {"abc中国", "[abc][中国]"},
    };
    for (const Case &c : cases) EXPECT_EQ(Division(c.text), c.division) << c.text;
}

TEST_F(Disambiguation, CantoneseWordsComeFromTheirOwnLexicon) {
    StartWith("yue");
    EXPECT_EQ(Division("我哋去飲茶"), "[我哋][去][飲茶]");
    EXPECT_EQ(Division("叉燒包好食"), "[叉燒包][好][食]");
    EXPECT_EQ(Division("香港冇問題"), "[香港][冇問題]");
}

TEST_F(Disambiguation, LongChineseTextLosesNoCharacter) {
    StartWith("zh");
    std::string text = Repeat("我们在北京学习汉语，", 60);
    std::string joined, expected;
    for (const Word &w : Words(text)) joined += w.norm;
    for (size_t i = 0; i < text.size(); i += 3)
        if (text.compare(i, 3, "，") != 0) expected += text.substr(i, 3);
    EXPECT_EQ(joined, expected);
}

TEST_F(Disambiguation, JapaneseWordsCarryPartOfSpeechPhonemesAndAccent) {
    StartWith("ja");
    std::vector<Word> w = Words("私は東京に行きます");
    ASSERT_EQ(w.size(), 5u);
    const char *norms[] = {"私", "は", "東京", "に", "行きます"};
    for (size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].norm, norms[i]);
    EXPECT_EQ(w[0].pos, "名詞");
    EXPECT_EQ(w[1].pos, "助詞");
    EXPECT_EQ(w[4].pos, "動詞");
    // The lexicon reading's phones, then the accent module's pitch marks on them.
    EXPECT_EQ(w[4].phonemes.substr(0, 4), "i0 k");
    EXPECT_EQ(w[0].acon, "C1@0");
    EXPECT_EQ(w[0].aconr, "C1");
    // A particle after a noun takes the alternative for nouns.
    EXPECT_EQ(w[1].acon, "名詞%F1@0/F2@1");
    EXPECT_EQ(w[1].aconr, "F1");
    // The pronounce module reads accent type and morae off the phonemes given here; the
    // accent rules then put a flat noun's nucleus on its last mora before a particle.
    EXPECT_EQ(w[2].atype, "4");
    EXPECT_EQ(w[2].mora, "4");
    EXPECT_EQ(w[4].atype, "3");
    EXPECT_EQ(w[4].mora, "4");
}

TEST_F(Disambiguation, TheCheaperReadingOfAJapaneseWordWins) {
    StartWith("ja");
    std::vector<Word> w = Words("今日は");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].norm, "今日");
    EXPECT_EQ(w[0].phonemes.substr(0, 5), "ky o1");
}

TEST_F(Disambiguation, AClassOutsideTheTableIsAPenaltyNotABonus) {
    StartWith("ja");
    // The cheaper reading of 日 has a class the table lacks; a cost that wrapped in 16
    // bits would make it win over the reading of class 1.
    std::vector<Word> w = Words("日は");
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].phonemes.substr(0, 4), "n i0");
}

TEST_F(Disambiguation, AnUnknownKatakanaCharacterTakesTheBestKatakanaRow) {
    StartWith("ja");
    std::vector<Word> w = Words("私はヌ");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2].norm, "ヌ");
    EXPECT_EQ(w[2].pos, "ng");
    EXPECT_EQ(w[2].acon, "*");
    EXPECT_EQ(w[2].aconr, "*");
}

TEST_F(Disambiguation, ATieGoesToTheDivisionOfFewerWords) {
    StartWith("zh");
    int start = 0;
    // 中国|人 and 中|国|人 score the same.
    EXPECT_EQ(MVTP_disambiguation_word_disam_n(disam, "中国人", &start, -1, 0), 2);
    EXPECT_EQ(disam->ncopied, 2);
    EXPECT_EQ(MVTP_disambiguation_word_disam_n(disam, "xyz", &start, -1, 0), 0);
}

TEST_F(Disambiguation, ShortChineseRunsBetweenPunctuationAreNotSearched) {
    StartWith("zh");
    struct Case {
        std::vector<std::string> tokens;
        const char *after;
    } cases[] = {
        {{"中", "国"}, "[中国][]"},
        {{"(|中|)"}, "[中]"},
        // Two tokens whose second closes the run: left as they are.
        {{"中", "|国|."}, "[中][国]"},
        {{"中", "国", "|人|."}, "[中国][][人]"},
        // An ideographic space starts no run: it is cleared, and the next token starts one.
        {{"\u3000", "中", "国"}, "[][中国][]"},
    };
    for (const Case &c : cases) {
        MVTP_array *a = Tokens(c.tokens);
        EXPECT_EQ(Norms(MVTP_disambiguation_process(disam, a, 1)), c.after);
    }
}

TEST_F(Disambiguation, TheLastThreeTokensWaitForTheFinalCall) {
    StartWith("zh");
    MVTP_array *a = Tokens({"人", "中", "国", "好"});
    EXPECT_EQ(Norms(MVTP_disambiguation_process(disam, a, 0)), "[人][中][国][好]");
    EXPECT_EQ(Norms(MVTP_disambiguation_process(disam, a, 1)), "[人][中国][][好]");
}

TEST_F(Disambiguation, ARunGathersAtMostEightyTokens) {
    StartWith("ja");
    for (int empties : {78, 79}) {
        std::vector<std::string> specs{"東"};
        for (int i = 0; i < empties; ++i) specs.push_back("");
        specs.push_back("京");
        MVTP_array *a = Tokens(specs);
        MVTP_disambiguation_process(disam, a, 1);
        std::string first = MVTP_toxtoken_getnorm(static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, 0)));
        EXPECT_EQ(first, empties == 78 ? "東京" : "東") << empties;
    }
}

TEST_F(Disambiguation, ModeBitLeavesJapaneseTagsOut) {
    StartWith("ja");
    MVTP_array *a = Tokens({"東", "京"});
    MVTP_disambiguation_process(disam, a, 1 | 0x10);
    auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, 0));
    EXPECT_STREQ(MVTP_toxtoken_getnorm(t), "東京");
    EXPECT_EQ(MVTP_toxtoken_gettag(t, "jtag"), nullptr);
}

TEST_F(Disambiguation, RestoredRulesServeTheCharacterClasses) {
    StartWith("ja");
    auto *n = static_cast<MVTP_normalise *>(tpc->normalise);
    // An override and its end: the search must read the database's rules again, not the
    // override's, which are gone.
    ASSERT_NE(MVTP_normalise_override_rules(n, "<rules><ordering name='default' sequence=''/></rules>", "0\n"), nullptr);
    EXPECT_EQ(MVTP_normalise_reset_rules(n), 1);
    std::vector<Word> w = Words("私はヌ");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2].pos, "ng");
}

// The first of the rule set's class expressions that PCRE finds to match the whole word.
int ClassByPcre(const MVTP_nrules *rules, const std::string &word) {
    static const char *const names[] = {
        "mvtp_disambiguation_space",    "mvtp_disambiguation_alpha",    "mvtp_disambiguation_kanji",
        "mvtp_disambiguation_symbol",   "mvtp_disambiguation_numeric",  "mvtp_disambiguation_hiragana",
        "mvtp_disambiguation_katakana", "mvtp_disambiguation_kanjinumeric", "mvtp_disambiguation_cyrillic",
        "mvtp_disambiguation_greek",
    };
    int ov[30];
    const int len = static_cast<int>(word.size());
    for (int k = 0; k < 10; ++k) {
        pcre *re = MVTP_nrules_getrgx(rules, names[k], -1);
        if (re && pcre_exec(re, nullptr, word.data(), len, 0, 0, ov, 30) > 0 && ov[0] == 0 && ov[1] == len) return k;
    }
    return -1;
}

std::string Utf8(uint32_t cp) {
    char b[5] = {};
    int n = MVTP_unicode2utf8(cp, b);
    return std::string(b, static_cast<size_t>(std::max(n, 0)));
}

// Words of one to three characters over characters at the classes' edges, and longer ones
// of them in a fixed pseudo-random order, some ending in a newline (which "$" lets a match
// stop before).
std::vector<std::string> EdgeWords() {
    const char *chars[] = {"A", "Z", "a", "z", "@", "[", "Ａ", "ｚ", "0", "9", "０", "９", " ", "\t", "\n", "\v", "!",
                           "。", "・", "ー", "一", "万", "億", "漢", "々", "〆", "ぁ", "ゖ", "ゝ", "ア", "ヺ", "ｱ",
                           "ㇰ", "Ж", "ё", "α", "Ω", "é", "ǅ", "😀", "\xf0\xa0\x80\x80", "\xc2\xa0"};
    std::vector<std::string> words;
    for (const char *a : chars) {
        words.push_back(a);
        for (const char *b : chars) {
            words.push_back(std::string(a) + b);
            for (const char *c : {"A", "漢", "ア", "\n", "0"}) words.push_back(std::string(a) + b + c);
        }
    }
    uint32_t seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        std::string w;
        const int n = 4 + i % 17;
        // Mostly characters of one class, so that long words match too.
        const int base = static_cast<int>(seed >> 8) % 34;
        for (int j = 0; j < n; ++j) {
            seed = seed * 1103515245u + 12345u;
            const int pick = (seed >> 16) % 8 == 0 ? static_cast<int>(seed >> 20) % 42 : base + static_cast<int>(seed >> 24) % 3;
            w += chars[std::min(pick, 41)];
        }
        words.push_back(w);
    }
    return words;
}

TEST_F(Disambiguation, CharacterClassesAnswerAsTheRuleSetsExpressionsOverTheWholeWord) {
    StartWith("ja");
    ASSERT_NE(disam->rules, nullptr);
    // Every character alone, surrogates aside (they are not UTF-8).
    for (uint32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string c = Utf8(cp);
        ASSERT_EQ(MVTP_disambiguation_character_class(disam, c.data(), static_cast<int>(c.size())),
                  ClassByPcre(disam->rules, c))
            << std::hex << cp;
    }
    for (const std::string &w : EdgeWords())
        ASSERT_EQ(MVTP_disambiguation_character_class(disam, w.data(), static_cast<int>(w.size())),
                  ClassByPcre(disam->rules, w))
            << w;
    // Text that is not UTF-8 and the empty word are of no class.
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "\xe6\xbc", 2), -1);
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "", 0), -1);

    // A rule set whose expressions are written otherwise, some not one class repeated,
    // beside two written as the Japanese rule set writes them.
    auto *n = static_cast<MVTP_normalise *>(tpc->normalise);
    const char *rules =
        "<rules>"
        "<regex name='mvtp_disambiguation_space'><![CDATA[^\\s+$]]></regex>"
        "<regex name='mvtp_disambiguation_alpha'><![CDATA[^(?:Az)+$]]></regex>"
        "<regex name='mvtp_disambiguation_kanji'><![CDATA[^\\p{Han}\\p{Han}$]]></regex>"
        "<regex name='mvtp_disambiguation_numeric'><![CDATA[^[0-9]+A$]]></regex>"
        "<regex name='mvtp_disambiguation_hiragana'><![CDATA[^\\p{Hiragana}+$]]></regex>"
        "<regex name='mvtp_disambiguation_katakana'><![CDATA[^[\\p{Katakana}ー]+$|^ア漢$]]></regex>"
        "<ordering name='default' sequence=''/></rules>";
    ASSERT_NE(MVTP_normalise_override_rules(n, rules, "0\n"), nullptr);
    for (const std::string &w : EdgeWords())
        ASSERT_EQ(MVTP_disambiguation_character_class(disam, w.data(), static_cast<int>(w.size())),
                  ClassByPcre(disam->rules, w))
            << w;
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "AzAz", 4), 1);
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "漢漢漢", 9), -1);
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "09A", 3), 4);
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "ア漢", 6), 6);
    EXPECT_EQ(MVTP_normalise_reset_rules(n), 1);
    EXPECT_EQ(MVTP_disambiguation_character_class(disam, "漢漢漢", 9), 2);
}

TEST_F(Disambiguation, AFullPoolIsReportedAndTheSearchGoesOn) {
    StartWith("ja");
    // One word with more readings than the pool holds nodes.
    MVTP_lexhash *h = MVTP_lexhash_new(4);
    for (int i = 0; i < MVTP_DISAM_POOL + 100; ++i) {
        std::string entry = "a0 pos_x weight_" + std::to_string(1000 + i) + " ctxt_1";
        ASSERT_TRUE(MVTP_lexhash_add(h, "ア", 3, entry.c_str(), static_cast<int>(entry.size())));
    }
    ASSERT_TRUE(MVTP_lexmgr_insert(disam->lexmgr, "many", MVTP_LEX_HASH_OWN, h, 0));
    MVTP_lexhash_delete(h);  // the manager holds it now
    int start = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(MVTP_disambiguation_word_disam_n(disam, "アア", &start, -1, 1), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Critical error: the disambiguation features pool is full!"), std::string::npos);
    EXPECT_EQ(disam->nfree, MVTP_DISAM_POOL);
    // The cheapest reading among those the pool took.
    EXPECT_EQ(disam->best[0].cost, -1000);
}

TEST_F(Disambiguation, OverlongAndDamagedTextsStayInBounds) {
    StartWith("ja");
    int start = 0;
    std::string long_text = Repeat("ヌ", 200);  // 600 bytes: only the first 320 are searched
    EXPECT_GT(MVTP_disambiguation_word_disam_n(disam, long_text.c_str(), &start, -1, 1), 0);
    EXPECT_LE(disam->nchars, MVTP_DISAM_TEXT / 3);
    const char damaged[] = {'\xe3', '\x83', 'a', '\xff', '\xe6', 0};
    start = 0;
    EXPECT_GE(MVTP_disambiguation_word_disam_n(disam, damaged, &start, -1, 1), 0);
    EXPECT_EQ(MVTP_disambiguation_word_disam_n(disam, "", &start, -1, 1), 0);
}

}  // namespace
