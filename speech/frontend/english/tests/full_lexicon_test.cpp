// The full-size US lexicon built at test time from the festival dictionaries: every word
// is found with its entry, words it lacks miss, its key area fits; regular inflections of
// its words that it lacks are derived as cmudict pronounces them; and sentences through
// engfe_dump get the fixes and tags the best path and the word records add.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_lexicon.h"
#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "english_host.h"
#include "lexicon_fixture.h"
#include "lexicon_sources.h"

namespace {

namespace src = nven::lex::sources;

struct Sources {
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::map<std::string, std::string> words;  // what the file holds
};

const Sources& Read() {
    static Sources s = [] {
        Sources r;
        std::string error;
        EXPECT_TRUE(src::ReadPoslex(src::kPoslexPath, &r.poslex, &error)) << error;
        EXPECT_TRUE(src::ReadCmudict(src::kCmudictPath, &r.cmu, &error)) << error;
        r.words = src::FullSizeWords(r.poslex, r.cmu, 12000);
        return r;
    }();
    return s;
}

class FullLexiconTest : public lexfix::LexiconTest {
public:
    void SetUp() override {
        lexfix::LexiconTest::SetUp();
        path_ = US_LEXICON_PATH;
    }
    std::string Join(const std::vector<std::string>& phones) {
        std::string out;
        for (const std::string& p : phones) out += (out.empty() ? "" : " ") + (p == "IH0" ? std::string("AH0") : p);
        return out;
    }
};

TEST_F(FullLexiconTest, EveryWordIsFoundAndOthersMiss) {
    const Sources& s = Read();
    ASSERT_GE(s.words.size(), 12000u);
    ASSERT_NE(Open(TTS_LANG_US_ENGLISH), 0);
    for (const auto& [word, entry] : s.words) {
        ASSERT_EQ(nVen_SearchTaggerDic(word.c_str(), &aDicData, 1), 1) << word;
        ASSERT_EQ(std::string(aDicData.szText), entry) << word;
    }
    int misses = 0;
    for (const auto& [word, prons] : s.cmu) {
        if (misses == 1000) break;
        if (s.words.count(word) || word.size() > 60) continue;
        EXPECT_EQ(nVen_SearchTaggerDic(word.c_str(), &aDicData, 1), -1) << word;
        ++misses;
    }
    EXPECT_EQ(misses, 1000);

    // The keys end before the tables the reader finds 119,067 bytes behind the key start.
    std::ifstream in(path_, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), {});
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
        return v;
    };
    uint32_t hashStart = le32(4), keyStart = le32(8);
    size_t keyEnd = 0;
    for (uint32_t slot = 0; slot < nven::lex::kUS.slots; ++slot) {
        uint32_t off = le32(hashStart + 8 * slot);
        keyEnd = std::max(keyEnd, off + std::strlen(file.c_str() + keyStart + off) + 1);
    }
    EXPECT_LE(keyEnd, static_cast<size_t>(nven::lex::kUS.tablesAt));
}

TEST_F(FullLexiconTest, TheWordsReadingsWriteAreAlwaysThere) {
    ASSERT_NE(Open(TTS_LANG_US_ENGLISH), 0);
    for (const char* word : {"eleven", "twelve", "thirteen", "nineteen", "twenty", "thirty", "forty", "fifty",
                             "sixty", "seventy", "eighty", "ninety", "mister", "missus", "saint", "degrees"})
        EXPECT_EQ(nVen_SearchTaggerDic(word, &aDicData, 1), 1) << word;
}

TEST_F(FullLexiconTest, RegularInflectionsAreDerivedAsCmudictSaysThem) {
    const Sources& s = Read();
    // Regular inflections: cmudict says them as the base and an ending, the file lacks them,
    // and their base, a word of the file with one pronunciation, has a noun or verb tag.
    // The derivation voices -s and -ed endings by its own phone classes; where those part
    // from English (-s after TH or a sibilant of a base without a final e, -ed after a
    // voiced obstruent: "buzzed" ends in T) the inflection is not a regular one here.
    // IH0 Z follows only S, Z and JH of a base written with a final e.
    auto has = [](const std::string& entry, int tag) {
        for (size_t i = 0; i + 1 < entry.size(); ++i)
            if (entry[i] == 'T' && static_cast<unsigned char>(entry[i + 1]) == tag + 1) return true;
        return false;
    };
    auto in = [](const std::string& phone, std::initializer_list<const char*> set) {
        for (const char* p : set)
            if (phone == p) return true;
        return false;
    };
    std::vector<std::pair<std::string, std::string>> cases;  // inflection, cmudict phones
    for (const auto& [word, entry] : s.words) {
        // (The clitics the builder adds are not cmudict words.)
        if (entry[0] != 'T' || word.size() < 3 || !s.cmu.count(word) || s.cmu.at(word).size() != 1) continue;
        if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) continue;
        if (!has(entry, TAG_NN) && !has(entry, TAG_VB)) continue;
        std::string base = Join(s.cmu.at(word)[0].phones), last = s.cmu.at(word)[0].phones.back();
        for (std::string ending : {"s", "ed"}) {
            std::string inflected = word + ending;
            auto it = s.cmu.find(inflected);
            if (s.words.count(inflected) || it == s.cmu.end() || it->second.size() != 1) continue;
            std::string said = Join(it->second[0].phones);
            if (said.compare(0, base.size() + 1, base + " ") != 0) continue;
            bool sibilant = in(last, {"S", "Z", "SH", "ZH", "CH", "JH"});
            bool ruled = in(last, {"S", "Z", "JH"}) && word.back() == 'e';  // the rule's IH0 Z
            if (ending == "s" && (last == "TH" || (sibilant && !ruled))) continue;
            if (ending == "ed" && (s.cmu.count(word + "e") || in(last, {"B", "G", "V", "DH", "Z", "ZH", "JH"})))
                continue;
            cases.push_back({inflected, said});
        }
    }
    ASSERT_GE(cases.size(), 500u);
    cases.resize(500);
    std::string text;
    for (const auto& c : cases) text += c.first + ".\n";
    ASSERT_EQ(nVen_TTS_fopen(&g_iorec_TagDict, path_.c_str(), "rb"), 1);
    nven::eng::host::Start(text, TTS_LANG_US_ENGLISH);
    size_t k = 0, wrong = 0;
    for (nven::eng::host::Sentence st; (st = nven::eng::host::Next(true)).phase != 0 && k < cases.size(); ++k) {
        ASSERT_EQ(st.tagged, 1);
        ASSERT_EQ(st.words.size(), 1u) << cases[k].first;
        std::vector<std::string> phones;
        for (unsigned char c : st.words[0].lexPron) phones.push_back(PhoneTableEng_US[c].name);
        if (Join(phones) != cases[k].second) {
            ++wrong;
            ADD_FAILURE() << cases[k].first << ": " << Join(phones) << " against " << cases[k].second;
        }
    }
    EXPECT_EQ(k, cases.size());
    EXPECT_EQ(wrong, 0u);
}

// engfe_dump over a text: per word "word tag class/punct pron".
class DumpTest : public lexfix::LexiconTest {
public:
    // `uk` runs a UK request over the UK data (its lexicon and letter-to-sound trees).
    std::vector<std::string> Dump(const std::string& text, const std::string& lexicon, bool uk = false) {
        std::string input = dir_ + "/input.txt";
        std::ofstream(input) << text;
        std::string command = std::string(ENGFE_DUMP_PATH) + (uk ? " --uk --lts " UK_LTS_PATH : "") + " --lexicon " +
                              lexicon + " " + input;
        FILE* p = popen(command.c_str(), "r");
        std::vector<std::string> out;
        if (p == nullptr) return out;
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            if (line[0] != ' ') continue;
            std::istringstream fields(line);
            std::string word, span, cls, punct, tag, pron, rest;
            std::getline(fields, word, '\t');
            std::getline(fields, span, '\t');
            std::getline(fields, cls, '\t');
            std::getline(fields, punct, '\t');
            std::getline(fields, tag, '\t');
            std::getline(fields, pron, '\t');
            if (!pron.empty() && pron.back() == '\n') pron.pop_back();
            out.push_back(word.substr(2) + " " + tag + " " + cls.substr(0, cls.find('/')) + "/" + punct + " " + pron);
        }
        EXPECT_EQ(pclose(p), 0) << text;
        return out;
    }
};

TEST_F(DumpTest, PronunciationFixesAlongTheBestPath) {
    const struct { const char* text; int word; const char* line; } cases[] = {
        {"I read it.", 1, "read VB 2/0 R IY1 D"},
        {"I have read it.", 2, "read VB 2/0 R EH1 D"},
        {"Read it.", 0, "Read VB 2/0 R IY1 D"},
        {"It took 10 minute.", 3, "minute NN 2/2 M IH1 N IH0 T"},
        {"Wait a minute.", 2, "minute NN 2/2 M IH1 N AH0 T"},
        {"De facto rules.", 0, "De FW 2/0 D IY0"},
        {"De facto rules.", 1, "facto FW 2/0 F AE1 K T OW0"},
        {"I USED TO GO.", 1, "used VBN 2/0 Y UW1 S T"},  // the extraction lower-cases known capitals
        {"It is used.", 2, "used VBN 2/2 Y UW1 Z D"},
        {"I know that he is.", 2, "that CS 2/0 DH AE1 T"},
        {"That dog is here.", 0, "That DT 2/0 DH AE1 T"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = Dump(c.text, US_LEXICON_PATH);
        ASSERT_GT(words.size(), static_cast<size_t>(c.word)) << c.text;
        EXPECT_EQ(words[c.word], c.line) << c.text;
    }
}

TEST_F(DumpTest, TitlesMonthsAndTimesWithTheirPeriodGoOnInTheSentence) {
    // Each reads as its word, and none of them ends the sentence (no period mark 2).
    auto words = [&](const std::string& text) {
        std::vector<std::string> got;
        for (const std::string& w : Dump(text, US_LEXICON_PATH))
            got.push_back(w.substr(0, w.find(' ')) + w.substr(w.find('/'), 2));
        return got;
    };
    EXPECT_EQ(words("Dr. Smith met Mr. Jones and Mrs. Lee in St. Louis."),
              (std::vector<std::string>{"doctor/0", "Smith/0", "met/0", "mister/0", "Jones/0", "and/0", "missus/0",
                                        "Lee/0", "in/0", "saint/0", "Louis/2"}));
    // "Jan. 1" is a date; "a.m." is said by its letters, not as "uh" and "m".
    EXPECT_EQ(words("On Jan. 1 at 5 a.m. we go."),
              (std::vector<std::string>{"On/0", "January/0", "first/0", "at/5", "five/0", "a.m./0", "we/0", "go/2"}));
    std::vector<std::string> lines = Dump("At 5 a.m. now.", US_LEXICON_PATH);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(lines[2].rfind('/') + 1), "0 EY1 EH1 M") << lines[2];
}

// Titles, street names, units and "etc." are read as a reader says them, in US and UK
// text ("Dr." by the names around it), and their period does not end the sentence (it stays with the word, mark 0, at the
// end too); "com" in an address is a word, not three letters.
TEST_F(DumpTest, AbbreviationsReadAsTheirWords) {
    const struct { const char* text; const char* words; } cases[] = {
        {"Prof. Lee met Gen. Harris on Oak Ave. today.",
         "professor/0 Lee/0 met/0 general/0 Harris/0 on/0 Oak/0 avenue/0 today/2"},
        {"Ms Green met Ms. Clark and Capt. Moore.", "miz/0 Green/0 met/0 miz/0 Clark/0 and/0 captain/0 Moore/2"},
        {"Bring pens, paper, etc. to class.", "Bring/0 pens/1 paper/1 et/0 cetera/0 to/0 class/2"},
        {"Mt. Hood is on Elm Rd. near Acme Ltd.", "mount/0 Hood/0 is/0 on/0 Elm/0 road/0 near/0 Acme/0 limited/0"},
        {"It is 25 miles away, approx.", "It/0 is/5 twenty/0 five/0 miles/0 away/1 approximately/0"},
        {"The car went 90 mph on the road.", "The/0 car/0 went/5 ninety/0 miles/0 per/0 hour/0 on/0 the/0 road/2"},
        {"It holds 2 oz. of oil.", "It/0 holds/5 two/0 oz./0 of/0 oil/2"},
        {"The hotel is on Lake Dr. by the pier.", "The/0 hotel/0 is/0 on/0 Lake/0 drive/0 by/0 the/0 pier/2"},
        {"Ask Dr. Kim on Elm Dr.", "Ask/0 doctor/0 Kim/0 on/0 Elm/0 drive/0"},
    };
    auto words = [&](const std::string& text, const std::string& lexicon, bool uk) {
        std::string got;
        for (const std::string& w : Dump(text, lexicon, uk))
            got += (got.empty() ? "" : " ") + w.substr(0, w.find(' ')) + w.substr(w.find('/'), 2);
        return got;
    };
    for (const auto& c : cases) {
        EXPECT_EQ(words(c.text, US_LEXICON_PATH, false), c.words) << c.text;
        EXPECT_EQ(words(c.text, UK_LEXICON_PATH, true), c.words) << "UK: " << c.text;
    }
    for (bool uk : {false, true}) {
        std::vector<std::string> lines = Dump("Write to anna@mail.com now.", uk ? UK_LEXICON_PATH : US_LEXICON_PATH, uk);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[6].substr(lines[6].rfind('/') + 1), "0 K AA1 M") << lines[6];
    }
}

// A run of capitals spelled out past what one word's spelling holds is read as several
// words, every letter of it: one word lost the letters past about 30 (the 115-code bound).
TEST_F(DumpTest, LongSpelledCapitalsLoseNoLetter) {
    const std::string token = "XQZWKPTRVBNMXQZWKPTRVBNMXQZWKPTRVBNMXQZWKPTRVBNM";  // 48 letters, no word
    std::string input = dir_ + "/input.txt";
    std::ofstream(input) << "See " << token << " now.";
    FILE* p = popen((std::string(ENGFE_DUMP_PATH) + " --lexicon " + US_LEXICON_PATH + " " + input).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string joined, last_phones;
    char line[1024];
    while (std::fgets(line, sizeof line, p)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (line[0] != ' ' || f.size() < 7 || f[0] == "  See" || f[0] == "  now") continue;
        joined += f[0].substr(2);
        last_phones = f[6];
        EXPECT_EQ(f[1], "4-51") << "each piece keeps the token's span";
    }
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(joined, token);
    ASSERT_GE(last_phones.size(), 7u);
    EXPECT_EQ(last_phones.substr(last_phones.size() - 7), "N EH1 M") << "the last letters are read: " << last_phones;
}

TEST_F(DumpTest, SpelledCapitalsAndAbbreviationCommas) {
    using lexfix::kSep;
    using lexfix::Tag;
    Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH,
          {{"mp", "T" + Tag(TAG_NNP) + "50" + kSep + "S"},
           {"nasa", "T" + Tag(TAG_NNP) + "50" + kSep + "S" + kSep + "P" + Tag(TAG_NNP) + "|\x1b\x01\x1c"},
           {"inc.", "T" + Tag(TAG_NNP) + "50"},
           {"is", "T" + Tag(TAG_VBZ) + "900"}});
    // A mixed chunk's capitals marked for spelling become a spelled word; a word with a
    // pronunciation for its tag, or without the mark, keeps its class.
    std::vector<std::string> words = Dump("MP3 is NASA. XY3 is.", path_);
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(words[0], "MP NNP 2/0 -");
    EXPECT_EQ(words[1], "three NN 4/0 -");
    EXPECT_EQ(words[3].substr(0, 13), "NASA NNP 2/2 ");
    EXPECT_EQ(words[4], "XY NNP 4/0 -");

    // An abbreviation whose text keeps its comma gets the comma's mark; another word does not.
    std::string text = "Inc. is fine.";
    nven::eng::host::Start(text, TTS_LANG_US_ENGLISH);
    ASSERT_EQ(Open(TTS_LANG_US_ENGLISH), 8192);
    ASSERT_EQ(nven::eng::host::Next(false).words.size(), 3u);
    stTTSWord* w = gTI_pVariable->astWord;
    std::strcpy(w[0].szWord, "Inc.,");
    w[0].cClass = 16;
    std::strcpy(w[1].szWord, "is,");
    w[0].cPunct = w[1].cPunct = 0;
    ASSERT_EQ(nVen_GetPOSTagFromTP(), 1);
    EXPECT_EQ(w[0].cPunct, 1);
    EXPECT_EQ(w[1].cPunct, 0);
    EXPECT_EQ(TTS_WordPosCode(&w[1]), TAG_VBZ);
}

}  // namespace
