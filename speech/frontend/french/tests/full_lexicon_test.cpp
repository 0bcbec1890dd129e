// The French tagger dictionary built at test time from hunspell-fr-classical: every
// closed-class word of the source is found, the slots are nearly all used, words map to
// the codes of their "po:" fields with the count 1, and forms the source lacks miss; and
// frfe_dump prints each word with its span, punctuation code, tag, phones and liaison
// flag, or fails cleanly.
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "french/fr_lexicon.h"
#include "french/pos_codes.h"
#include "french/text_code.h"
#include "english_host.h"
#include "speech/tts_services.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "lexicon_fixture.h"
#include "platform/test_support.h"

namespace {

const char kDic[] = "/usr/share/hunspell/fr.dic";

class FullFrenchLexiconTest : public lexfix::LexiconTest {
public:
    void SetUp() override {
        lexfix::LexiconTest::SetUp();
        path_ = FR_LEXICON_PATH;
    }
    // The codes of a word's content, each checked to carry the count 1; empty on a miss.
    static std::set<int> Codes(const std::string& word) {
        stDicItem out;
        std::set<int> codes;
        if (nVen_SearchTaggerDic_French(word.c_str(), &out) != 1) return codes;
        std::istringstream items(out.szText);
        std::string item;
        while (std::getline(items, item, '\xff')) {
            EXPECT_EQ(item.size(), 3u) << word;
            if (item.size() != 3 || item[0] != 'T') continue;
            codes.insert((item[1] & 0x3f) - 1);
            EXPECT_EQ(item[2], '1') << word;
        }
        return codes;
    }
    static std::string OneByte(const std::string& utf8) {
        std::string out(utf8.size() + 1, '\0');
        utf2ascii(utf8.data(), static_cast<int32_t>(utf8.size()), out.data());
        return out.c_str();
    }
};

TEST_F(FullFrenchLexiconTest, SourceWordsAndTheirCodes) {
    ASSERT_NE(Open(TTS_LANG_FRENCH), 0);
    // Closed-class words are few and frequent: not one may be left out for want of room.
    static const char* const kClosed[] = {"po:det", "po:prep", "po:cjco", "po:cjsub", "po:propersuj",
                                          "po:properobj", "po:prodem", "po:proind", "po:prorel",
                                          "po:detpos", "po:detdem", "po:detind"};
    std::ifstream in(kDic);
    ASSERT_TRUE(in) << kDic;
    std::string line;
    std::getline(in, line);
    size_t closed = 0, found = 0, letters = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        std::string word = OneByte(line.substr(0, line.find_first_of("/ ")));
        if (word.empty() || word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIOPUVW") != std::string::npos ||
            !seen.insert(word).second)
            continue;
        ++letters;
        bool hit = !Codes(word).empty();
        found += hit;
        bool isClosed = false;
        for (const char* po : kClosed) isClosed |= (" " + line + " ").find(std::string(" ") + po + " ") != std::string::npos;
        if (isClosed) {
            ++closed;
            EXPECT_TRUE(hit) << word;
        }
    }
    EXPECT_GT(closed, 150u);
    EXPECT_GT(letters, 70000u);
    EXPECT_GE(found, 38000u);  // nearly every one of the 38,277 slots holds a word

    const std::tuple<const char*, std::set<int>> telling[] = {
        {"le", {FR_ATD, FR_RPC}},         {"un", {FR_ATI, FR_NNS}},     {"au", {FR_ATC, FR_PRE}},
        {"A", {FR_PRE}},                  {"ce", {FR_AD, FR_RD}},      {"nous", {FR_RPS, FR_RPC}},
        {"avoir", {FR_AX, FR_NNS, FR_VB}}, {"parler", {FR_NNS, FR_VB}}, {"grand", {FR_AQS, FR_NNS}},
        {"maison", {FR_NNS}},             {"trDs", {FR_AV}},     {"et", {FR_CJC}},
    };
    for (const auto& [word, codes] : telling) EXPECT_EQ(Codes(word), codes) << word;
    // Inflected forms are not in the source; neither are capitals or unconverted accents.
    for (const char* absent : {"parlaient", "maisons", "Le", "\xc3\xa0", "xyzzy"}) EXPECT_TRUE(Codes(absent).empty()) << absent;
}

// frfe_dump's word lines: text, span, punctuation code, tag.
std::vector<std::string> DumpWords(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == ' ') out.push_back(line.substr(2));
    return out;
}

TEST(FrfeDump, PrintsWordsSpansTagsPhonesAndLiaison) {
    testsupport::ScratchDir scratch;
    const std::string dir = scratch.path();
    std::string input = scratch.Path("in.txt");
    std::ofstream(input) << "Le Dr. Martin arrive \xc3\xa0 10h30. Il parle rapidement, et nous mangeons au caf\xc3\xa9?";
    std::string dump = std::string(FRFE_DUMP_PATH) + " --lexicon " + FR_LEXICON_PATH + " ";
    std::string output = testsupport::CommandOutput(dump + input);
    EXPECT_EQ(testsupport::RunCommand(dump + input + " > /dev/null"), 0);
    EXPECT_NE(output.find("sentence next=31 words=8 tagged=1 pronounced=1\n"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 4), "end\n");
    const std::vector<std::string> expected = {
        "le\t0-2\t0\tATD\tL E\t1",           "docteur\t3-6\t0\tNNS\tD AO K T OA R\t0",
        "martin\t7-13\t0\tNNS\tM A R T EN N\t1", "arrive\t14-20\t0\tNNS\tA R I V E\t1",
        "A\t21-23\t0\tPRE\tA\t1",             "dix\t24-30\t0\tAN\tD I Z\t1",
        "heures\t24-30\t0\tNNP\tOA R E Z\t1",  "trente\t24-30\t2\tAN\tT R AN T E\t1",
        "il\t31-33\t0\tRPS\tI L\t0",           "parle\t34-39\t0\tNNS\tP A R L E\t1",
        "rapidement\t40-51\t1\tAV\tR A P I D E M AN T\t1", "et\t52-54\t0\tCJC\tEH T\t1",
        "nous\t55-59\t0\tRPS\tN U Z\t1",       "mangeons\t60-68\t0\tVB\tM AN ZH E ON Z\t1",
        "au\t69-71\t0\tATC\tO\t1",             "cafE\t72-78\t4\tNNS\tK A F EH\t1",
    };
    EXPECT_EQ(DumpWords(output), expected) << output;

    // Without a dictionary every word is guessed; a bad option or a missing file fail.
    std::string plain = testsupport::CommandOutput(std::string(FRFE_DUMP_PATH) + " " + input);
    EXPECT_EQ(DumpWords(plain).size(), expected.size());
    EXPECT_EQ(testsupport::RunCommand(std::string(FRFE_DUMP_PATH) + " --bad 2>/dev/null"), 2);
    EXPECT_NE(testsupport::RunCommand(dump + dir + "/missing.txt 2>/dev/null"), 0);
    EXPECT_NE(testsupport::RunCommand(std::string(FRFE_DUMP_PATH) + " --lexicon " + dir + "/none.dat " + input +
                                          " > /dev/null 2>&1"),
              0);
}

int g_phase2Code = -1;
void Phase2Done(int code) { g_phase2Code = code; }

TEST(FrenchPhase2, EverySentenceOfAFrenchTextIsAnalysed) {
    // The engine's own second phase: tagging, pronunciation, breaks, liaison and labels
    // succeed on every sentence, and every word leaves with a mark and its syllables.
    std::ifstream in(FRENCH_TEXT_PATH);
    ASSERT_TRUE(in);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    nven::eng::host::Start(text, TTS_LANG_FRENCH);
    ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, FR_LEXICON_PATH, "rb"), 1);
    int sentences = 0;
    for (;;) {
        nven::eng::host::Sentence s = nven::eng::host::Next(false);
        if (s.phase == 0) break;
        ++sentences;
        stTTSVar* v = gTI_pVariable;
        ASSERT_GT(v->nWordCnt, 0);
        for (int i = 0; i < v->nWordCnt; ++i) v->astWord[i].nPhoneCount = 0;
        g_phase2Code = -1;
        EXPECT_EQ(nVen_TTS_PreprocessPhase2(Phase2Done), 1) << "sentence " << sentences;
        EXPECT_EQ(g_phase2Code, 0);
        const std::string marks = "\\_[";
        for (int i = 0; i < v->nWordCnt; ++i) {
            const stTTSWord& w = v->astWord[i];
            EXPECT_GT(w.nSylCount, 0) << "sentence " << sentences << " word " << i;
            if (i + 1 < v->nWordCnt) EXPECT_NE(marks.find(w.cBreak), std::string::npos) << sentences << ' ' << i;
            else EXPECT_TRUE(w.cBreak == '^' || w.cBreak == 'Z') << sentences;
        }
        EXPECT_GT(v->nPhraseCnt, 0);
    }
    EXPECT_GE(sentences, 12);
    nVen_TTS_fclose(&g_iorec_TagDict);
}

TEST(FrfeDump, PhrasesLabelsAndArraysOfASentence) {
    testsupport::ScratchDir scratch;
    std::string input = scratch.Path("in.txt");
    std::ofstream(input) << "Le Dr. Martin arrive \xc3\xa0 10h30.";
    const std::string output = testsupport::CommandOutput(std::string(FRFE_DUMP_PATH) + " --arrays --lexicon " +
                                                          FR_LEXICON_PATH + " " + input);
    std::vector<std::string> syllables, phrases, labels, classes, entries;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "syll") syllables.push_back(line.substr(5));
        if (kind == "phrase") phrases.push_back(line.substr(7));
        if (kind == "entry") entries.push_back(line.substr(6));
        if (kind == "label") {
            std::string name;
            std::vector<int> bytes;
            fields >> name;
            for (int b; fields >> b;) bytes.push_back(b);
            ASSERT_EQ(bytes.size(), 54u) << line;
            labels.push_back(name);
            classes.push_back(std::to_string(bytes[31]));
        }
    }
    // Marks, the liaison of "martin" before a vowel, mute e's and unreleased plosives.
    const std::vector<std::string> expected = {
        "le\t\\\tL E",       "docteur\t_\tD AO KC . T OA R", "martin\t\\\tM A R . T AE N",
        "arrive\t_\tA . R I V", "A\t\\\tA",                 "dix\t\\\tD I Z",
        "heures\t_\tOA R",     "trente\tZ\tT R AN TC"};
    EXPECT_EQ(syllables, expected) << output;
    EXPECT_EQ(phrases, std::vector<std::string>{"0\t8\t11"});
    // French phone names, function words (class 2) apart from content words (class 1).
    const std::vector<std::string> names = {"xx", "l", "e",  "d", "ao", "kc", "t", "oa", "r", "m",
                                            "a",  "r", "t",  "ae", "n", "a",  "r", "i",  "v", "a",
                                            "d",  "i", "z",  "oa", "r", "t",  "r", "an", "tc", "xx"};
    EXPECT_EQ(labels, names);
    ASSERT_EQ(classes.size(), names.size());
    EXPECT_EQ(classes[1], "2");
    EXPECT_EQ(classes[3], "1");
    // Two pauses, 28 phones, two pauses; pauses get no targets.
    ASSERT_EQ(entries.size(), 32u) << output;
    EXPECT_EQ(entries[0].substr(0, 6), "0\t#\t3\t");
    EXPECT_EQ(entries[2].substr(0, 6), "2\tl\t0\t");
    EXPECT_EQ(entries[31].substr(0, 7), "31\t#\t3\t");
    EXPECT_EQ(entries[31].substr(entries[31].size() - 6), "\t0\t0\t0");
}

}  // namespace
