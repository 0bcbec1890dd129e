// The CRF entity step and the token alignment: feature lines byte for byte, labels read
// back, labelled runs turned into candidates, spans moved to the normalised text, and
// token spans with the per-byte token index, on ASCII and CP949 sentences.
#include <dialogue/crf_entity.h>

#include <dialogue/crf_tagger.h>

#include <android/log.h>
#include <android/log_capture.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "crf_model_fixture.h"

namespace {

struct Token {
    std::string text;
    int word;
    std::string label = "NONE";
};

// CP949 bytes of a UTF-8 text, through iconv.
std::string Cp949(const std::string& utf8) {
    return testsupport::CommandOutput("printf '%s' '" + utf8 + "' | " ICONV_PROGRAM " -f UTF-8 -t CP949");
}

class CrfEntity : public ::testing::Test {
protected:
    void SetUp() override {
        info_.reset(static_cast<NluInfo*>(calloc(1, sizeof(NluInfo))));
        new_nlu_info = info_.get();
        android_log_set_min_priority(ANDROID_LOG_DEBUG);
        android_log_set_capture(
            [](int, const char*, const char* text, void* user) { static_cast<std::string*>(user)->append(text); },
            &log_);
    }
    void TearDown() override {
        android_log_set_capture(nullptr, nullptr);
        new_nlu_info = nullptr;
    }
    NluSentence& Sentence(const std::vector<Token>& tokens, const std::string& analysis,
                          const std::string& norm = "") {
        NluSentence& s = info_->sentence;
        strcpy(s.tagger_input, analysis.c_str());
        strcpy(s.norm_text, (norm.empty() ? analysis : norm).c_str());
        s.pos_word_count = static_cast<int>(tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            strcpy(s.pos_words[i].text, tokens[i].text.c_str());
            s.pos_words[i].word_number = tokens[i].word;
            strcpy(s.pos_words[i].tagger_data, tokens[i].label.c_str());
        }
        return s;
    }
    std::vector<std::string> Candidates() const {
        std::vector<std::string> out;
        const ENTITY_CAND_LIST& l = info_->crf_cand;
        for (int i = 0; i < l.count; ++i)
            out.push_back(std::string(l.cand[i].ne_name) + ":" + l.cand[i].txt + ":" + std::to_string(l.cand[i].start) +
                          "-" + std::to_string(l.cand[i].end));
        return out;
    }
    struct Free {
        void operator()(NluInfo* p) const { free(p); }
    };
    std::unique_ptr<NluInfo, Free> info_;
    std::string log_;
    testsupport::ScratchDir dir_;
};

TEST_F(CrfEntity, FeatureLinesForOneAndTwoTokens) {
    char buffer[CRF_TEXT_BUFFER] = "";
    ASSERT_EQ(Print_CRF_Data(buffer, &Sentence({{"kim", 0}}, "kim")), 1);
    EXPECT_STREQ(buffer, "NONE word=kim word-1=<s> word+1=</s> \n\n");
    buffer[0] = '\0';
    ASSERT_EQ(Print_CRF_Data(buffer, &Sentence({{"kim", 0}, {"call", 1}}, "kim call")), 1);
    EXPECT_STREQ(buffer,
                 "NONE word=kim word-1=<s> word+1=call word+2=</s> \n"
                 "NONE word=call word-2=<s> word-1=kim word+1=</s> \n\n");
    buffer[0] = '\0';
    ASSERT_EQ(Print_CRF_Data(buffer, &Sentence({{"a", 0}, {"b", 0}, {"c", 1}}, "ab c")), 1);
    EXPECT_STREQ(buffer,
                 "NONE word=a word-1=<s> word+1=b word+2=c \n"
                 "NONE word=b word-2=<s> word-1=a word+1=c word+2=</s> \n"
                 "NONE word=c word-2=a word-1=b word+1=</s> \n\n");
    // 50 tokens of 49 bytes pass the 9,900-byte limit: refused, never overrun.
    std::vector<Token> many(50, {std::string(49, 'x'), 0});
    buffer[0] = '\0';
    EXPECT_EQ(Print_CRF_Data(buffer, &Sentence(many, "x")), 0);
    EXPECT_LT(strlen(buffer), sizeof buffer);
}

TEST_F(CrfEntity, LabelsComeBackIntoTheTokens) {
    NluSentence& s = Sentence({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}, "abcd");
    std::string out = "vc_contact_B\n" + std::string(50, 'L') + "\nlc_poi_B\n";
    std::vector<char> buf(out.begin(), out.end());
    buf.push_back('\0');
    ASSERT_EQ(Get_CRF_Result(buf.data(), &s), 1);
    EXPECT_STREQ(s.pos_words[0].tagger_data, "vc_contact_B");
    EXPECT_STREQ(s.pos_words[1].tagger_data, "NONE") << "a line of 50 bytes";
    EXPECT_STREQ(s.pos_words[2].tagger_data, "lc_poi_B");
    EXPECT_STREQ(s.pos_words[3].tagger_data, "lc_poi_B") << "no line left: the last label again";
}

TEST_F(CrfEntity, LabelledRunsBecomeCandidates) {
    struct Case {
        const char* what;
        std::vector<Token> tokens;
        std::string analysis;
        std::vector<std::string> expect;
    } cases[] = {
        {"every token outside", {{"kim", 0}, {"call", 1}}, "kim call", {}},
        {"two adjacent B tokens are two entities; I extends",
         {{"aa", 0, "X_B"}, {"bb", 1, "Y_B"}, {"cc", 2, "Z_I"}, {"dd", 3}},
         "aa bb cc dd",
         {"X:aa:0-2", "Z:bb cc:3-8"}},
        {"any last letter but B or E extends", {{"aa", 0, "X_B"}, {"bb", 0, "zz_Q"}, {"cc", 0, "W_E"}}, "aabbcc",
         {"zz:aabb:0-4", "W:cc:4-6"}},
        {"an entity may open without B", {{"aa", 0}, {"bb", 1, "lc_poi_I"}}, "aa bb", {"lc_poi:bb:3-5"}},
        {"labels of one or two letters lose them all", {{"aa", 0, "XB"}}, "aa", {":aa:0-2"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Align_Word_POS(&Sentence(c.tokens, c.analysis)), 1);
        EXPECT_EQ(Candidates(), c.expect) << c.what;
    }
}

TEST_F(CrfEntity, CollapsedSpanEndsTheExtraction) {
    // Both tokens align with the one byte; the second would start where the first ends.
    Align_Word_POS(&Sentence({{"a", 0, "X_B"}, {"a", 0, "Y_B"}, {"b", 0, "Z_B"}}, "ab"));
    EXPECT_EQ(Candidates(), std::vector<std::string>({"X:a:0-1"}));
    EXPECT_NE(log_.find("WARNNING: end <= start"), std::string::npos);
}

TEST_F(CrfEntity, ThirtyCandidatesAtMost) {
    std::vector<Token> tokens;
    std::string text;
    for (int i = 0; i < 40; ++i) {
        tokens.push_back({"a", i, "X_B"});
        text += i ? " a" : "a";
    }
    NluSentence& s = Sentence(tokens, text);
    std::string printed = testsupport::CapturedStdout([&] { Align_Word_POS(&s); });
    EXPECT_EQ(new_nlu_info->crf_cand.count, 30);
    EXPECT_EQ(printed, "WARNNING: CRFCand->num_entity(30) <= MAX_NUM_ENTITY_PER_SENT(30) \n");
}

TEST_F(CrfEntity, KoreanSpansKeepWholeCharactersAndMoveToTheNormalisedText) {
    const std::string hong = Cp949("홍"), gildong = Cp949("길동"), ege = Cp949("에게");
    const std::string call = Cp949("전화"), hae = Cp949("해");
    NluSentence& s = Sentence({{call, 0}, {hae, 1}, {hong, 2, "vc_contact_B"}, {gildong, 2, "vc_contact_I"}, {ege, 2}},
                              call + " " + hae + " " + hong + gildong + ege, call + hae + " " + hong + gildong + ege);
    Align_Word_POS(&s);
    EXPECT_EQ(Candidates(), std::vector<std::string>({"vc_contact:" + hong + gildong + ":8-14"}));
    Adjust_Position_CRF(&s);
    EXPECT_EQ(new_nlu_info->crf_cand.cand[0].start, 7);
    EXPECT_EQ(new_nlu_info->crf_cand.cand[0].end, 13);
}

TEST_F(CrfEntity, TokenSpansAndTheByteIndex) {
    // Tokens spelling the text align at cost 0, and their spans are their own places.
    NluSentence& s = Sentence({{"ab", 0}, {"cd", 1}, {"ef", 2}}, "ab cd ef");
    ASSERT_EQ(POS_Aligne(&s), 1);
    int best = 1 << 30;
    for (int col = 0; col < 8; ++col) best = std::min(best, delta[7][col]);
    EXPECT_EQ(best, 0);
    const int spans[3][2] = {{0, 2}, {3, 5}, {6, 8}};
    for (int q = 0; q < 3; ++q) {
        EXPECT_EQ(s.pos_words[q].start, spans[q][0]) << q;
        EXPECT_EQ(s.pos_words[q].end, spans[q][1]) << q;
    }
    const int index[9] = {0, 0, 49, 1, 1, 49, 2, 2, 49};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(s.pos_word_index[i], index[i]) << i;

    // Equal costs resolve to the leftmost text position.
    NluSentence& tie = Sentence({{"a", 0}}, "aa");
    ASSERT_EQ(POS_Aligne(&tie), 1);
    EXPECT_EQ(tie.pos_words[0].start, 0);
    EXPECT_EQ(tie.pos_words[0].end, 1);

    // Bytes no token covers keep 49; the text ends with the last analysed word.
    NluSentence& part = Sentence({{"ab", 0}}, "ab cd");
    ASSERT_EQ(POS_Aligne(&part), 1);
    const int part_index[6] = {0, 0, 49, 49, 49, 49};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(part.pos_word_index[i], part_index[i]) << i;

    // Nothing to align: nothing changes.
    NluSentence& empty = Sentence({}, "ab");
    empty.pos_word_index[0] = 7;
    EXPECT_EQ(POS_Aligne(&empty), 0);
    EXPECT_EQ(empty.pos_word_index[0], 7);
    NluSentence& no_text = Sentence({{"ab", 0}}, "");
    EXPECT_EQ(POS_Aligne(&no_text), 0);
}

TEST_F(CrfEntity, KoreanTokenSpans) {
    const std::string hong = Cp949("홍길동"), ege = Cp949("에게"), call = Cp949("전화");
    NluSentence& s = Sentence({{hong, 0}, {ege, 0}, {call, 1}}, hong + ege + " " + call);
    ASSERT_EQ(POS_Aligne(&s), 1);
    EXPECT_EQ(s.pos_words[0].start, 0);
    EXPECT_EQ(s.pos_words[0].end, 6);
    EXPECT_EQ(s.pos_words[1].start, 6);
    EXPECT_EQ(s.pos_words[1].end, 10);
    EXPECT_EQ(s.pos_words[2].start, 11);
    EXPECT_EQ(s.pos_words[2].end, 15);
}

TEST_F(CrfEntity, LongSentencesAlignTheirFirstBytesOnly) {
    std::vector<Token> tokens;
    std::string text;
    for (int i = 0; i < 50; ++i) {
        tokens.push_back({std::string(12, static_cast<char>('a' + i % 26)), i, i == 49 ? "X_B" : "NONE"});
        text += (i ? " " : "") + tokens.back().text;
    }
    text.resize(499);
    NluSentence& s = Sentence(tokens, text);
    EXPECT_EQ(POS_Aligne(&s), 1);
    for (int q = 0; q < 50; ++q) {
        EXPECT_LE(s.pos_words[q].start, s.pos_words[q].end) << q;
        EXPECT_LE(s.pos_words[q].end, 499) << q;
    }
    Align_Word_POS(&s);
    EXPECT_EQ(new_nlu_info->crf_cand.count, 0) << "the labelled token lies past the aligned bytes";
}

TEST_F(CrfEntity, StepLabelsContactsAndPlacesWithTheHandSetModel) {
    const std::string text_model = dir_.Path("model.txt");
    ASSERT_EQ(testsupport::RunCommand(ICONV_PROGRAM " -f UTF-8 -t CP949 '" SOURCE_DIR_DATA "/crf_contact_model.txt' > '" +
                                      text_model + "'"),
              0);
    ASSERT_EQ(BuildCrfModel(text_model, dir_.Path("QZNM.db")), 0);
    snprintf(info_->model_dir, sizeof info_->model_dir, "%s/", dir_.path().c_str());
    strcpy(info_->model_file, "QZNM.db");

    const std::string hong = Cp949("홍"), gildong = Cp949("길동"), ege = Cp949("에게");
    NluSentence& s = Sentence({{hong, 0}, {gildong, 0}, {ege, 0}, {Cp949("전화"), 1}, {Cp949("해"), 2},
                               {Cp949("줘"), 2}},
                              Cp949("홍길동에게 전화 해줘"), Cp949("홍길동에게 전화해줘"));
    ASSERT_EQ(NLU_NER(&s, info_.get()), 1);
    const char* labels[] = {"vc_contact_B", "vc_contact_I", "NONE", "NONE", "NONE", "NONE"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(s.pos_words[i].tagger_data, labels[i]) << i;
    EXPECT_EQ(Candidates(), std::vector<std::string>({"vc_contact:" + hong + gildong + ":0-6"}));
    EXPECT_EQ(new_nlu_info->crf_cand.cand[0].kind, 2);

    const std::string station = Cp949("강남역");
    NluSentence& place = Sentence({{station, 0}, {Cp949("으로"), 0}, {Cp949("가자"), 1}}, Cp949("강남역으로 가자"));
    ASSERT_EQ(NLU_NER(&place, info_.get()), 1);
    EXPECT_EQ(Candidates(), std::vector<std::string>({"lc_poi:" + station + ":0-6"}));

    strcpy(info_->model_file, "QZXXXXXXX.db");
    EXPECT_EQ(NLU_NER(&place, info_.get()), 0);
    EXPECT_NE(log_.find("ERROR : Cannot find model_file"), std::string::npos);
}

}  // namespace
