// The tagging path end to end: sentence extraction into words with break and word
// marks, the dictionary lookups and the copy into the understanding record.
#include "en_fixture.h"

#include "../enpos_tagger.h"

#include <english/eng_lexicon.h>
#include <english/lexicon_format.h>
#include <lexicon_writer.h>
#include <speech/tts_state.h>

#include <english/eng_tagging_file.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string Marks(const std::vector<TaggedWord>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w.text + ":" + std::to_string(w.mark);
    return out;
}

}  // namespace

class Tagging : public EnglishPack {
protected:
    void SetUp() override {
        EnglishPack::SetUp();
        WriteDictionary();
    }
};

TEST_F(Tagging, WordsAndTagsOfTheFirstSentence) {
    const struct {
        const char* text;
        const char* tagged;
    } cases[] = {
        // an all-capitals sentence is lowered; "can't" keeps its "n"
        {"I CAN'T DO THAT", "i/PRP can/MD n't/RB do/VBP that/CS"},
        {"don't call john's mom", "do/VBP n't/RB call/VB john/NNP 's/POS mom/NN"},
        {"we'll send 3.5 and 1,000", "we/PRP 'll/MD send/VB 3.5/CD and/NN 1,000/CD"},
        // a subordinating conjunction tagged IN becomes CS
        {"call me if you can", "call/VB me/PRP if/CS you/PRP can/MD"},
        // only the first sentence is tagged
        {"set an alarm. play music", "set/VB an/DT alarm/NN"},
        // a sentence of symbols alone is skipped
        {"... play music", "play/VB music/NN"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tagged(c.text), c.tagged) << c.text;
}

TEST_F(Tagging, PunctuationBecomesBreakMarks) {
    EXPECT_EQ(Marks(Words("what is the weather in paris?")),
              "what:0 is:0 the:0 weather:0 in:0 paris:4");
    EXPECT_EQ(Marks(Words("call john, mary")), "call:0 john:1 mary:0");
    // a number after a word marks the word before it
    const auto words = Words("at 5 pm");
    EXPECT_EQ(Marks(words), "at:5 5:0 pm:0");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2].cls, 17);  // "pm" after a number
}

TEST_F(Tagging, PositionsFollowTheText) {
    const auto words = Words("call mom and call mom");
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[3].start, 13);  // the second "call" is found after the first
    EXPECT_EQ(words[4].start, 18);
    EXPECT_EQ(words[4].end, 20);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sentence_->pos_words[i].word_number, i);
    EXPECT_STREQ(sentence_->tagger_input, "call mom and call mom");
}

TEST_F(Tagging, RefusedAndCutTexts) {
    int result = -1;
    EXPECT_EQ(Tagged("call josé", &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Tagged("", &result), "");
    EXPECT_EQ(result, 0);
    // a word of 50 or more characters is tagged as its first 49
    const std::string long_word(60, 'x');
    Tagged("call " + long_word, &result);
    ASSERT_EQ(result, 2);
    EXPECT_EQ(std::string(sentence_->pos_words[1].text), long_word.substr(0, 49));
    // a text of 500 bytes is cut to 499 in the caller's field too
    std::string full(DM_TEXT_SIZE - 1, 'a');
    for (size_t i = 1; i < full.size(); i += 2) full[i] = ' ';
    std::memcpy(sentence_->norm_text, full.c_str(), DM_TEXT_SIZE);  // no terminator in the field
    sentence_->norm_text[DM_TEXT_SIZE - 1] = 'a';
    LanguageProcessingENG(sentence_->norm_text, sentence_);
    EXPECT_EQ(strnlen(sentence_->norm_text, DM_TEXT_SIZE), size_t{DM_TEXT_SIZE - 1});
}

TEST_F(Tagging, TagNamesFitTheirField) {
    // Tag 49 is copied as "CS"; the ten-letter names keep nine and their terminator.
    EXPECT_STREQ(ENGLISH_POS_TABLE[49], "CS");
    gTI_pVariable->nWordCnt = 2;
    std::memcpy(gTI_pVariable->astWord[0].szWord, "if", 3);
    TTS_SetWordPosCode(&gTI_pVariable->astWord[0], 49);
    std::memcpy(gTI_pVariable->astWord[1].szWord, "x", 2);
    TTS_SetWordPosCode(&gTI_pVariable->astWord[1], 2);
    ASSERT_EQ(printTaggingResult(sentence_), 2);
    EXPECT_STREQ(sentence_->pos_words[0].tag, "CS");
    EXPECT_STREQ(sentence_->pos_words[1].tag, "RIGHTQUOT");
}

TEST_F(Tagging, TaggingLogsNothingOnTheStandardOutput) {
    const std::string out = testsupport::CapturedStdout([&] { Tagged("call john smith"); });
    EXPECT_EQ(out, "");
}

TEST_F(Tagging, WordLengthCutKeepsTheSpaces) {
    char out[DM_TEXT_SIZE];
    const std::string word(55, 'b');
    checkTextLength(out, ("a  " + word + " c ").c_str());
    EXPECT_EQ(std::string(out), "a  " + word.substr(0, 49) + " c ");
    EXPECT_EQ(checkEnglish("plain text"), 1);
    EXPECT_EQ(checkEnglish("caf\xc3\xa9"), 0);
}

TEST_F(Tagging, DictionaryModes) {
    Tagged("weather");  // opens the dictionary and loads its tables
    ASSERT_GT(nVen_loadHashParam(), 0);
    stDicItem out;
    // Mode 0 hashes the packed key, any other mode the lower-cased word; the dictionary
    // files a word with letter pairs under both hashes, so both modes find it.
    EXPECT_EQ(nVen_SearchTaggerDic("Weather", &out, 2), 1);
    const std::string entry = out.szText;
    EXPECT_EQ(nVen_SearchTaggerDic("weather", &out, 0), 1);  // "we", "at", "he" packed
    EXPECT_EQ(std::string(out.szText), entry);
    EXPECT_EQ(out.nSize, static_cast<int>(entry.size()) + 1);
    EXPECT_EQ(nVen_SearchTaggerDic("WEATHER", &out, 0), 1);
    EXPECT_EQ(nVen_SearchTaggerDic("C++", &out, 2), 1);
    EXPECT_STREQ(out.szText, "$cplusplus");
    EXPECT_EQ(nVen_SearchTaggerDic("c++", &out, 0), 1);        // nothing to pack
    // A miss leaves an empty text with the slot count as its length, in both modes.
    for (int mode : {0, 2}) {
        EXPECT_EQ(nVen_SearchTaggerDic("nosuchword", &out, mode), -1) << mode;
        EXPECT_STREQ(out.szText, "");
        EXPECT_EQ(out.nSize, 21190) << mode;
    }
}

TEST_F(Tagging, FileLayerKeepsNoSize) {
    stIORec rec{};
    EXPECT_EQ(enpos_fopen(&rec, nullptr, "rb"), 0);
    EXPECT_EQ(enpos_fopen(&rec, (DictionaryPath() + ".missing").c_str(), "rb"), 0);
    ASSERT_EQ(enpos_fopen(&rec, DictionaryPath().c_str(), "rb"), 1);
    EXPECT_STREQ(rec.szMode, "rb");
    char buf[16];
    EXPECT_EQ(enpos_fseek_fread(&rec, 0, SEEK_SET, buf, 4, 3), 3u);
    EXPECT_EQ(rec.nPos, 0);  // held at the size it never measured
    const auto size = static_cast<long>(std::filesystem::file_size(DictionaryPath()));
    EXPECT_EQ(enpos_fseek_fread(&rec, size - 4, SEEK_SET, buf, 4, 2), 0u);  // one of two read
    EXPECT_EQ(enpos_fclose(&rec), 0);
    EXPECT_EQ(enpos_fclose(&rec), 0);
    const char* same = "The";
    EXPECT_EQ(enpos_strcasecmp(same, same), 0);
    EXPECT_EQ(enpos_strcasecmp("The", "the"), 0);
    EXPECT_LT(enpos_strcasecmp("a", "B"), 0);
}

// A word steered onto the slot of a stored one misses after comparing that one key.
TEST_F(EnglishPack, AMissComparesOneKey) {
    namespace w = nven::lex::writer;
    std::string error;
    w::Written info;
    ASSERT_TRUE(w::WriteLexicon(DictionaryPath(), w::English(nven::lex::kUS),
                                {{"weather", "T\x14" "9", 7}, {"ghost", "", 7, false}}, &info, &error))
        << error;
    Tagged("weather");
    stDicItem out;
    EXPECT_EQ(nVen_SearchTaggerDic("ghost", &out, 2), -1);
    char weather_key[61];
    nVen_ConvertKeyWord("weather", weather_key);
    EXPECT_STREQ(db_fetch_tmpbuff, weather_key);
    EXPECT_EQ(nVen_SearchTaggerDic("weather", &out, 2), 1);
}

// A file cut before an entry's text, or cut anywhere, fails the lookup instead of
// reading past its end.
TEST_F(EnglishPack, ShortFilesMiss) {
    namespace w = nven::lex::writer;
    std::string error;
    w::Written info;
    ASSERT_TRUE(w::WriteLexicon(DictionaryPath(), w::English(nven::lex::kUS), {{"weather", "T\x14" "9"}}, &info,
                                &error))
        << error;
    Tagged("weather");
    stDicItem out;
    ASSERT_EQ(nVen_SearchTaggerDic("weather", &out, 2), 1);
    std::filesystem::resize_file(DictionaryPath(), static_cast<uintmax_t>(info.contStart) + 1);
    EXPECT_EQ(nVen_SearchTaggerDic("weather", &out, 2), -1);
    EXPECT_STREQ(out.szText, "");
}

// Without a dictionary every utterance reports it and still tags; the dictionary is
// opened at the first utterance after it appears.
TEST_F(EnglishPack, AMissingDictionaryIsRetried) {
    for (int i = 0; i < 2; ++i) {
        const std::string out = testsupport::CapturedStdout([&] { Tagged("the weather"); });
        EXPECT_EQ(out, "Dictionary DB open error\n");
        EXPECT_EQ(sentence_->pos_word_count, 2);
    }
    WriteDictionary();
    std::string tagged;
    EXPECT_EQ(testsupport::CapturedStdout([&] { tagged = Tagged("the weather"); }), "");
    EXPECT_EQ(tagged, "the/DT weather/NN");
}
