// The engine's bridge to the text-processing library in process: a Spanish page through the
// engine's two sentence phases over the build tree's database and placeholder voice under
// DEVICE_ROOT, the loads that must fail, the phrase callback's limits and the adjustment of
// hand-filled records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hts_engine.h"
#include "labels.h"
#include "platform/test_support.h"
#include "spurt_builder.h"
#include <mvtp/cbout.h>

#include "speech/frontend_services.h"
#include "speech/mvtp_engine.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_linguistic.h"
#include "speech/tts_services.h"
#include "speech/tts_settings.h"

namespace {

constexpr const char* kDataPath = "/sdcard/ZIdOvarORIV/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string WordText(const stTTSWord& w) { return std::string(w.szWord, strnlen(w.szWord, sizeof w.szWord)); }

// A Spanish request as a host makes one: the data files sit in the phone's data folder.
class SpanishRequest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("MVTP_DATA_DIR");
        ASSERT_NE(data, nullptr);
        voices_ = root_.path() + kDataPath;
        std::filesystem::create_directories(voices_);
        for (const char* name : {"sp_dic.dat", "sp_zq1.dat"})
            std::filesystem::copy_file(std::string(data) + "/" + name, voices_ + name);
        setenv("DEVICE_ROOT", root_.path().c_str(), 1);
    }
    void TearDown() override {
        nVen_TTS_CloseDB();
        unsetenv("DEVICE_ROOT");
        nVen_SetTTS_DBPATH(kDataPath);
    }

    // Prepares the request; the language's data opens here. 1 when it did.
    int Start(const std::string& text) {
        EXPECT_EQ(nVen_SetTTS_Language(TTS_LANG_SPANISH), 1);
        EXPECT_EQ(nVen_SetTTS_SmplRate(TTS_RATE_16K), 1);
        EXPECT_EQ(nVen_SetTTS_DBPATH(kDataPath), 1);
        nVen_SetTTS_SynthesisMode(0);
        EXPECT_EQ(nVen_TTS_AllocMemory(), 1);
        EXPECT_EQ(nVen_TTS_InitGlobalData(), 1);
        text_ = text;
        return nVen_TTS_SetInputData(text_.data());
    }

    testsupport::ScratchDir root_;
    std::string voices_;
    std::string text_;
};

// What the two phases left for one sentence.
struct Sentence {
    std::string text;
    std::vector<stTTSWord> words;
    std::vector<std::vector<uint8_t>> labels;
};

TEST_F(SpanishRequest, EveryPageSentencePassesBothPhasesWithItsWordsAndLabels) {
    const std::string page = ReadFile(SPANISH_PAGE);
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(Start(page), 1) << gTI_pVariable->nErrCode;
    // The database came in through the engine's dictionary record.
    EXPECT_NE(g_iorec_TagDict.fp, nullptr);
    ASSERT_NE(tpdb, nullptr);
    ASSERT_NE(tpc, nullptr);
    EXPECT_EQ(std::string(ftpdb), std::string(kDataPath) + "sp_dic.dat");

    std::vector<Sentence> sentences;
    while (nVen_TTS_PreprocessPhase1(nullptr) == 1) {
        ASSERT_EQ(nVen_TTS_PreprocessPhase2(nullptr), 1) << g_szSentence;
        const stTTSVar* v = gTI_pVariable;
        Sentence s{g_szSentence, {v->astWord, v->astWord + v->nWordCnt}, {}};
        for (int k = 0; k < engine.label.size; ++k)
            s.labels.emplace_back(engine.label.label[k], engine.label.label[k] + htsmodel::kLabelBytes);
        sentences.push_back(s);
        ASSERT_LT(sentences.size(), 40u) << "the page never ends";
    }
    ASSERT_GE(sentences.size(), 6u);

    int questions = 0;
    for (const Sentence& s : sentences) {
        ASSERT_FALSE(s.words.empty()) << s.text;
        // Every word's span is where the word stands in the page (with its punctuation).
        for (const stTTSWord& w : s.words) {
            ASSERT_GE(w.nTextStart, 0);
            ASSERT_LE(w.nTextEnd, static_cast<int>(page.size()));
            const std::string span = Lower(page.substr(w.nTextStart, w.nTextEnd - w.nTextStart));
            EXPECT_NE(span.find(WordText(w)), std::string::npos) << "'" << span << "' for " << WordText(w);
        }
        const bool question = Check_MVTP_QEDN(s.text.c_str()) == 1;
        questions += question;
        EXPECT_EQ(s.words.back().cBreak, question ? '^' : 'Z') << s.text;
        for (size_t w = 0; w + 1 < s.words.size(); ++w)
            EXPECT_NE(std::string("\\_[Z").find(s.words[w].cBreak), std::string::npos) << s.text;

        // The labels walk the words' Spanish phones in order, each with its word's class.
        size_t k = 0;
        for (const stTTSWord& w : s.words) {
            const int pos_class = HTS_POSClass(w.acPos[0]);
            for (int p = 0; p < w.nPhoneCount; ++p) {
                while (k < s.labels.size() && (s.labels[k][2] == 0 || s.labels[k][2] == 255)) ++k;
                ASSERT_LT(k, s.labels.size()) << s.text;
                EXPECT_EQ(s.labels[k][2], w.acPhone[p]) << WordText(w);
                EXPECT_STRNE(HTS_PhonemeString(w.acPhone[p]), "xx") << WordText(w);
                EXPECT_EQ(s.labels[k][31], pos_class) << WordText(w);
                ++k;
            }
        }
    }
    EXPECT_EQ(questions, 2);
    // The labels are Spanish ones: the Spanish names and classes are chosen.
    EXPECT_EQ(lang_hts_label, TTS_LANG_SPANISH);
    std::string casa;
    for (int p = 0; p < sentences[0].words[1].nPhoneCount; ++p)
        casa += std::string(HTS_PhonemeString(sentences[0].words[1].acPhone[p])) + " ";
    EXPECT_EQ(casa, "k aa s aa ");
    EXPECT_EQ(HTS_POSClass(4), 2);  // a noun
    // Articles and nouns are told apart by the tagger and its code map.
    const stTTSWord& article = sentences[0].words[0];
    EXPECT_EQ(WordText(article), "la");
    EXPECT_EQ(article.acPos[0], 9);
    EXPECT_EQ(WordText(sentences[0].words[1]), "casa");
    EXPECT_EQ(sentences[0].words[1].acPos[0], 4);
}

TEST_F(SpanishRequest, ADatabaseThatDoesNotLoadFailsTheLanguageOpen) {
    // The header survives, the objects do not.
    const std::string good = ReadFile(voices_ + "sp_dic.dat");
    std::ofstream(voices_ + "sp_dic.dat", std::ios::binary | std::ios::trunc) << good.substr(0, 40);
    EXPECT_EQ(Start("La casa."), 0);
    EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_DB_OPEN);
    EXPECT_EQ(tpdb, nullptr);
    EXPECT_EQ(tpc, nullptr);
    EXPECT_EQ(g_bTTSDBOpened, 0);
}

// The database path is composed into a fixed record: one that does not fit is refused
// whole, and one that just fits still loads.
TEST_F(SpanishRequest, ADataPathLongerThanTheRecordFailsTheLoad) {
    const std::string file = "sp_dic.dat";
    for (int extra : {0, 1}) {
        // A folder of the phone, under DEVICE_ROOT here.
        std::string dir = "/sdcard/";
        while (dir.size() < MVTP_DB_PATH - 1 - file.size() + extra - 1) dir += "d";
        dir += "/";
        std::filesystem::create_directories(root_.path() + dir);
        std::filesystem::copy_file(voices_ + file, root_.path() + dir + file,
                                   std::filesystem::copy_options::overwrite_existing);
        std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s", dir.c_str());
        gTI_pVariable->cLanguage = TTS_LANG_SPANISH;
        ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, (dir + file).c_str(), "rb"), 1);
        const int loaded = Load_MVTP();
        nVen_TTS_fclose(&g_iorec_TagDict);
        if (extra == 0) {
            EXPECT_EQ(loaded, 1) << (dir + file).size();
            EXPECT_EQ(std::string(ftpdb), dir + file);
        } else {
            EXPECT_EQ(loaded, 0) << (dir + file).size();
            EXPECT_STREQ(ftpdb, "");
            EXPECT_EQ(tpdb, nullptr);
        }
        Unload_MVTP();
    }
}

// Sentences straight into the controller, as the first phase leaves them.
class SpanishBridge : public SpanishRequest {
protected:
    void SetUp() override {
        SpanishRequest::SetUp();
        ASSERT_EQ(Start("La casa."), 1);
    }
    static void Run(const std::string& sentence) {
        std::memset(g_szSentence, 0, sizeof g_szSentence);
        std::snprintf(g_szSentence, sizeof g_szSentence, "%s", sentence.c_str());
        ASSERT_EQ(Process_MVTP(), 1);
    }
};

TEST_F(SpanishBridge, AFiftyFirstWordAndWhatFollowsAreDropped) {
    std::string sentence;
    for (int i = 0; i < 60; ++i) sentence += i % 10 == 9 ? "mesa. " : "la ";
    Run(sentence);
    const stTTSVar* v = gTI_pVariable;
    EXPECT_EQ(v->nWordCnt, TTS_MAX_WORDS);
    EXPECT_EQ(outputFull, 1u);
    const int phrases = v->nPhraseCnt;
    EXPECT_LE(phrases, 6);
    // A new sentence starts afresh.
    Run("La casa.");
    EXPECT_EQ(v->nWordCnt, 2);
    EXPECT_EQ(outputFull, 0u);
}

// Another front-end's sentence leaves its records behind (the English and French ones
// reset only their counts): whatever byte of them it left, the next sentence starts
// from cleared records, past its own words and syllables as well.
TEST_F(SpanishBridge, WhatAnEarlierSentenceLeftInTheRecordsIsCleared) {
    stTTSVar* v = gTI_pVariable;
    auto* syllables = reinterpret_cast<unsigned char*>(v->astSyllable);
    auto* words = reinterpret_cast<unsigned char*>(v->astWord);
    const size_t left[] = {0, 4095, 4096, 4097, 123457, sizeof v->astSyllable / 2, sizeof v->astSyllable - 1};
    for (size_t at : left) syllables[at] = 0x5A;
    words[sizeof v->astWord - 1] = 1;
    reinterpret_cast<unsigned char*>(v->astPhrase)[sizeof v->astPhrase - 1] = 1;
    v->nSylTotal = v->nWordCnt = v->nPhraseCnt = 0;
    Run("La casa.");
    ASSERT_EQ(v->nWordCnt, 2);
    EXPECT_EQ(syllables[0], 0) << "a byte the sentence's records do not set";
    const auto zero_from = [](const unsigned char* p, size_t from, size_t to) {
        return std::all_of(p + from, p + to, [](unsigned char b) { return b == 0; });
    };
    EXPECT_TRUE(zero_from(syllables, sizeof(stTTSSyllable) * static_cast<size_t>(v->nSylTotal), sizeof v->astSyllable));
    EXPECT_TRUE(zero_from(words, sizeof(stTTSWord) * 2, sizeof v->astWord));
    EXPECT_TRUE(zero_from(reinterpret_cast<unsigned char*>(v->astPhrase), sizeof(stTTSPhrase) * static_cast<size_t>(v->nPhraseCnt),
                          sizeof v->astPhrase));
}

// A spurt as phrasing hands it on: a pause left on a token without phones (a break of
// the markup) goes to the word before it, and only to a word.
TEST_F(SpanishBridge, ThePauseOfASilentTokenMovesToTheWordBefore) {
    pipeline_test::Spurts spurts(tpc);
    spurts.Add();
    spurts.SetTag(spurts.Word("la"), "lex", "spron", "l+a1|");
    spurts.SetTag(spurts.Word("casa"), "lex", "spron", "k+a1|s+a0|");
    MVTP_toxtoken* pause = spurts.Word("");
    spurts.SetTag(pause, "break", "type", "4");
    MVTP_toxtoken* quiet = spurts.Word("");
    spurts.SetTag(quiet, "break", "type", "1");
    spurts.SetTag(spurts.Word("mesa"), "lex", "spron", "m+e1|s+a0|");
    stTTSVar* v = gTI_pVariable;
    v->nWordCnt = v->nPhraseCnt = v->nSylTotal = 0;
    int32_t position = 0;
    uint32_t full = 0;
    ASSERT_EQ(phrase_callback(tpc->cbout, v, spurts.Spurt(0), &position, &full), 1);
    ASSERT_EQ(v->nWordCnt, 3);
    EXPECT_EQ(v->astWord[0].cBreak, 1);
    EXPECT_EQ(v->astWord[1].cBreak, 4) << "casa takes the pause";
    EXPECT_EQ(v->astWord[2].cBreak, 1);
    EXPECT_EQ(v->astWord[1].nSylCount, 2);
    EXPECT_EQ(v->nSylTotal, 5);
    EXPECT_EQ(v->astWord[2].ptSyllable, &v->astSyllable[3]);
    EXPECT_EQ(v->astSyllable[3].nPhoneNum, 2);
    EXPECT_EQ(v->nPhraseCnt, 1);
}

// A word the tagger leaves with two tags reaches the records with its first code where
// the front-ends and the label builder read one (the first two bytes as one code) and
// its second code after it; a tag without a code reads 0, not the last sentence's byte.
TEST_F(SpanishBridge, AWordOfTwoTagsKeepsItsFirstCodeForTheLabels) {
    pipeline_test::Spurts spurts(tpc);
    spurts.Add();
    struct Case {
        const char* pos;
        int count, first, second;
    } cases[] = {{"NC VM", 2, 4, 6}, {"DA", 1, 9, 0}, {"VM NC AQ", 2, 6, 4}, {"XX NC", 2, 0, 4}};
    for (const Case& c : cases) {
        MVTP_toxtoken* t = spurts.Word("casa");
        spurts.SetTag(t, "lex", "spron", "k+a1|s+a0|");
        MVTP_toxtoken_setpos(t, c.pos, -1, nullptr, 0);
    }
    stTTSVar* v = gTI_pVariable;
    v->nWordCnt = v->nPhraseCnt = v->nSylTotal = 0;
    for (stTTSWord& w : v->astWord) std::memset(w.acPos, 0x77, sizeof w.acPos);
    int32_t position = 0;
    uint32_t full = 0;
    ASSERT_EQ(phrase_callback(tpc->cbout, v, spurts.Spurt(0), &position, &full), 1);
    ASSERT_EQ(v->nWordCnt, 4);
    for (int i = 0; i < 4; ++i) {
        const stTTSWord& w = v->astWord[i];
        EXPECT_EQ(w.nPosCount, cases[i].count) << cases[i].pos;
        EXPECT_EQ(TTS_WordPosCode(&w), cases[i].first) << cases[i].pos;
        EXPECT_EQ(w.acPos[2], cases[i].second) << cases[i].pos;
    }
}

// A chunk of symbols only is passed over inside the same call; the end of the text ends
// the request.
TEST(BridgeExtraction, ASentenceOfSymbolsOnlyIsSkipped) {
    stTTSVar* v = gTI_pVariable;
    v->cLanguage = TTS_LANG_SPANISH;
    std::string text = "La casa. !!! ... La mesa.";
    nVen_SetRequestText(v, text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(nVen_ExtractOneSentence_MVTP(), 9);
    EXPECT_STREQ(g_szSentence, "La casa. ");
    EXPECT_EQ(nVen_ExtractOneSentence_MVTP(), static_cast<int>(text.size()));
    EXPECT_STREQ(g_szSentence, "La mesa.");
    EXPECT_EQ(v->nSentEnd - v->nSentLastByte - 1, 17) << "the sentence's start";
    EXPECT_EQ(v->nTextEnded, 0u);
    EXPECT_EQ(nVen_ExtractOneSentence_MVTP(), 0);
    EXPECT_EQ(v->nTextEnded, 1u);
    v->pcText = nullptr;
    EXPECT_EQ(nVen_ExtractOneSentence_MVTP(), 0);
}

// Word records as the callback leaves them, then adjusted.
class Adjustment : public ::testing::Test {
protected:
    void SetUp() override {
        v_ = gTI_pVariable;
        std::memset(v_->astWord, 0, sizeof v_->astWord);
        std::memset(v_->astSyllable, 0, 64 * sizeof(stTTSSyllable));
        v_->nWordCnt = v_->nSylTotal = 0;
    }
    // A word of one syllable per entry of syllables (phone counts) over these codes.
    void Word(std::vector<int> phones, std::vector<int> syllables, int level, int start, int end) {
        stTTSWord& w = v_->astWord[v_->nWordCnt++];
        for (size_t i = 0; i < phones.size(); ++i) {
            w.acPhone[i] = static_cast<uint8_t>(phones[i]);
            w.acPhoneType[i] = i == 1 ? 2 : 1;
            w.acStressMark[i] = i == 1 ? '1' : '0';
        }
        w.nPhoneCount = static_cast<int16_t>(phones.size());
        w.cBreak = static_cast<char>(level);
        w.nTextStart = static_cast<int16_t>(start);
        w.nTextEnd = static_cast<int16_t>(end);
        w.ptSyllable = &v_->astSyllable[v_->nSylTotal];
        w.nSylCount = static_cast<int16_t>(syllables.size());
        for (int count : syllables) v_->astSyllable[v_->nSylTotal++].nPhoneNum = static_cast<int16_t>(count);
    }
    stTTSVar* v_ = nullptr;
};

TEST_F(Adjustment, BreakMarksPositionsPhonesAndSyllableLinks) {
    struct Case {
        const char* sentence;
        char last;
    } cases[] = {{"la casa de mi abuela?", '^'}, {"la casa de mi abuela.", 'Z'}, {"la casa de mi \"abuela?\"", '^'}};
    for (const Case& c : cases) {
        SetUp();
        v_->cLanguage = TTS_LANG_SPANISH;
        Word({21, 2}, {2}, 1, 0, 2);
        Word({20, 2, 29, 2}, {2, 2}, 2, 3, 7);
        Word({9, 11}, {2}, 3, 8, 10);
        Word({22, 18}, {2}, 4, 11, 13);
        Word({2, 7, 36, 11, 21, 2}, {1, 3, 2}, 7, 14, 20);
        std::snprintf(g_szSentence, sizeof g_szSentence, "%s", c.sentence);
        // The sentence ends at byte 130 of the text, its last byte 20 bytes after its start.
        v_->nSentEnd = 130;
        v_->nSentLastByte = 20;
        ASSERT_EQ(Adjust_MVTP(), 1);
        EXPECT_EQ(std::string({v_->astWord[0].cBreak, v_->astWord[1].cBreak, v_->astWord[2].cBreak,
                               v_->astWord[3].cBreak, v_->astWord[4].cBreak}),
                  std::string("\\_[Z") + c.last)
            << c.sentence;
        EXPECT_EQ(v_->unSentStart, 109u);
        EXPECT_EQ(v_->astWord[1].nTextStart, 112);
        EXPECT_EQ(v_->astWord[4].nTextEnd, 129);
        // Database codes became the engine's Spanish phones: casa is k a s a.
        EXPECT_EQ(std::vector<int>(v_->astWord[1].acPhone, v_->astWord[1].acPhone + 4),
                  (std::vector<int>{10, 1, 18, 1}));
        // Syllables point at their phones and know their shape.
        const stTTSWord& abuela = v_->astWord[4];
        EXPECT_EQ(abuela.ptSyllable[1].pcPhone, &abuela.acPhone[1]);
        EXPECT_EQ(abuela.ptSyllable[2].pcPhone, &abuela.acPhone[4]);
        EXPECT_EQ(abuela.ptSyllable[2].pcStressMark, &abuela.acStressMark[4]);
        EXPECT_EQ(abuela.ptSyllable[0].cSylType, 3);  // a lone onset-typed phone
        EXPECT_EQ(abuela.ptSyllable[1].cSylType, 2);  // a nucleus first
        EXPECT_EQ(v_->nPhraseCnt, 3);  // after "[", after "Z", and the end
    }
}

TEST_F(Adjustment, GermanPairsBecomeTwoPhonesAndTheirSyllablesGrow) {
    v_->cLanguage = TTS_LANG_GERMAN;
    Word({3, 212}, {2}, 1, 0, 4);          // a, then the pair 3 + 33
    Word({20, 13, 230, 27}, {2, 2}, 4, 5, 9);  // h, pair 3 + 5, a dropped code, s
    std::snprintf(g_szSentence, sizeof g_szSentence, "ab cd.");
    v_->nSentEnd = 6;
    v_->nSentLastByte = 5;
    ASSERT_EQ(Adjust_MVTP(), 1);
    const stTTSWord& a = v_->astWord[0];
    ASSERT_EQ(a.nPhoneCount, 3);
    EXPECT_EQ(std::vector<int>(a.acPhone, a.acPhone + 4), (std::vector<int>{1, 3, 33, 0}));
    EXPECT_EQ(a.acStressMark[1], '1');
    EXPECT_EQ(a.acStressMark[2], '0');
    EXPECT_EQ(a.acPhoneType[2], 3);
    EXPECT_EQ(a.ptSyllable[0].nPhoneNum, 3);
    const stTTSWord& b = v_->astWord[1];
    ASSERT_EQ(b.nPhoneCount, 4);
    EXPECT_EQ(std::vector<int>(b.acPhone, b.acPhone + 4), (std::vector<int>{29, 3, 5, 34}));
    EXPECT_EQ(b.acPhoneType[2], 2);
    EXPECT_EQ(b.ptSyllable[0].nPhoneNum, 3);
    EXPECT_EQ(b.ptSyllable[1].nPhoneNum, 1);
    EXPECT_EQ(b.ptSyllable[1].pcPhone, &b.acPhone[3]);
    EXPECT_EQ(v_->nPhoneCnt, 7);
}

// A word of pairs only would double past its slots: it keeps what fits.
TEST_F(Adjustment, AGermanWordNeverOutgrowsItsPhoneSlots) {
    v_->cLanguage = TTS_LANG_GERMAN;
    Word(std::vector<int>(TTS_WORD_PHONES, 212), {TTS_WORD_PHONES}, 4, 0, 4);
    ASSERT_EQ(Adjust_MVTP(), 1);
    const stTTSWord& w = v_->astWord[0];
    EXPECT_EQ(w.nPhoneCount, TTS_WORD_PHONES);
    EXPECT_EQ(w.ptSyllable[0].nPhoneNum, TTS_WORD_PHONES);
    EXPECT_EQ(w.acPhone[TTS_WORD_PHONES - 1], 33);
}

}  // namespace
