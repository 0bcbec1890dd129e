// Lookups in US and UK lexicons built at test time: words and their segments are found
// in any case, absent and same-slot words miss, the UK constants hold, and a damaged
// file gives misses instead of reads past its end.
#include <cstring>
#include <filesystem>
#include <functional>

#include "english/eng_lexicon.h"
#include "lexicon_fixture.h"

namespace {

using lexfix::kSep;
using lexfix::Tag;
using nven::lex::writer::Word;

// Looked up by its first 60 characters, whose key packs into 30 bytes.
std::string LongWord() {
    std::string w;
    for (int i = 0; i < 35; ++i) w += "st";
    return w;
}
const std::string kLongWord = LongWord();
const std::string kEntry79(79, 'x');

std::vector<Word> Words() {
    return {
        {"the", "T" + Tag(10) + "69971" + kSep + "P" + Tag(10) + "|" + "\x16\x07"},
        {"station", "T" + Tag(19) + "4231" + kSep + "T" + Tag(37) + "17" + kSep + "P" +
                        Tag(19) + Tag(37) + "|\x37\x39\x1e\x38\x07\x2d"},
        {"read", "T" + Tag(37) + "120" + kSep + "P" + Tag(37) + "|\x36\x27\x15" + kSep + "P" +
                     Tag(23) + "|\x36\x18\x15"},
        {"nasa", "T" + Tag(21) + "5" + kSep + "S"},
        {"dr.", "#doctor"},
        {":-)", "$smiley face"},
        {"caf\xc3\xa9", "T" + Tag(19) + "3"},
        {"a", "T" + Tag(8) + "21000"},
        {kLongWord.substr(0, 60), "#long"},
        {"x79", kEntry79},
        {"last", "T" + Tag(15) + "9"},  // the last slot of the file
    };
}

std::vector<std::string> Segments(const char* text) {
    std::vector<std::string> out;
    std::string s(text);
    size_t at = 0, sep;
    while ((sep = s.find('\xff', at)) != std::string::npos) {
        out.push_back(s.substr(at, sep - at));
        at = sep + 1;
    }
    out.push_back(s.substr(at));
    return out;
}

class EnglishLexiconTest : public lexfix::LexiconTest {
protected:
    std::vector<Word> UsWords() {
        auto words = Words();
        words.back().slot = static_cast<int>(nven::lex::kUS.slots) - 1;
        return words;
    }
    // Found: 1, the entry, its size; not found: -1 and an empty entry.
    static std::string Search(const std::string& word) {
        stDicItem out;
        std::memset(&out, 0x55, sizeof out);
        int r = nVen_SearchTaggerDic(word.c_str(), &out, 1);
        if (r != 1) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(out.szText[0], '\0');
            return "<miss>";
        }
        EXPECT_EQ(out.nSize, static_cast<int32_t>(std::strlen(out.szText) + 1));
        return out.szText;
    }
};

TEST_F(EnglishLexiconTest, FindsEveryWordInAnyCaseWithItsSegments) {
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, UsWords()),
              8192);
    for (const Word& w : UsWords()) EXPECT_EQ(Search(w.text), w.entry) << w.text;
    EXPECT_EQ(Search("The"), Search("the"));
    EXPECT_EQ(Search("STATION"), Words()[1].entry);
    EXPECT_EQ(Search("CAF\xc3\xa9"), Words()[6].entry);  // bytes from 0x80 are not folded
    EXPECT_EQ(Search("caf\xc3\x89"), "<miss>");
    EXPECT_EQ(Search(kLongWord), "#long");
    EXPECT_EQ(std::string(keystr), kLongWord.substr(0, 60));
    EXPECT_EQ(aDicKey.nSize, 61);
    EXPECT_EQ(Search(kLongWord.substr(0, 59)), "<miss>");

    stDicItem out;
    ASSERT_EQ(nVen_SearchTaggerDic("Station", &out, 2), 1);
    EXPECT_EQ(Segments(out.szText),
              (std::vector<std::string>{"T" + Tag(19) + "4231", "T" + Tag(37) + "17",
                                        "P" + Tag(19) + Tag(37) + "|\x37\x39\x1e\x38\x07\x2d"}));
    ASSERT_EQ(nVen_SearchTaggerDic("read", &out, 1), 1);
    EXPECT_EQ(Segments(out.szText).size(), 3u);
}

TEST_F(EnglishLexiconTest, AbsentAndSameSlotWordsMiss) {
    auto words = UsWords();
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, words), 8192);
    // Steer absent words onto the slots of stored ones: only the key comparison tells them
    // apart (one of them differs from "station" only by a letter pair).
    int station = info_.slot.at("station");
    words.push_back({"stationx", "", station, false});
    words.push_back({"zebra", "", info_.slot.at("the"), false});
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, words), 8192);
    ASSERT_EQ(nVen_phash("stationx", 8), static_cast<uint32_t>(station));
    for (const char* absent : {"stationx", "zebra", "unknown", "", "st", "statio"})
        EXPECT_EQ(Search(absent), "<miss>") << absent;
    EXPECT_EQ(Search("station"), words[1].entry);
}

TEST_F(EnglishLexiconTest, UkFileUsesItsOwnConstants) {
    auto words = Words();
    words.back().slot = static_cast<int>(nven::lex::kUK.slots) - 1;
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUK), TTS_LANG_UK_ENGLISH, words), 8192);
    for (const Word& w : words) EXPECT_EQ(Search(w.text), w.entry) << w.text;
    EXPECT_EQ(nVen_phash_UK("last", 4), nven::lex::kUK.slots - 1);

    // Read as a US lexicon the file has no tables where the US reader looks for them.
    gTI_pVariable->cLanguage = TTS_LANG_US_ENGLISH;
    EXPECT_EQ(nVen_tokenStructMemAssign(), 0);
    for (const Word& w : words) EXPECT_EQ(Search(w.text), "<miss>") << w.text;
}

// Each case damages a good US file; the named word must then miss (and nothing may be read
// outside the file), while the loader's result says whether the tables came in whole.
TEST_F(EnglishLexiconTest, DamagedFilesMissInsteadOfOverrunning) {
    struct Case {
        const char* what;
        std::function<void(EnglishLexiconTest&)> damage;
        const char* word;
        bool tablesWhole;
    };
    auto slotAt = [](EnglishLexiconTest& t, const char* w) {
        return t.info_.hashStart + 8L * t.info_.slot.at(w);
    };
    const std::vector<Case> cases = {
        {"head cut short", [](auto& t) { std::filesystem::resize_file(t.path_, 8); }, "the", false},
        {"tab table cut short",
         [](auto& t) { std::filesystem::resize_file(t.path_, t.info_.contStart - 100); }, "the", false},
        {"hash start past the end", [](auto& t) { t.Patch(4, LE32(0x7FFFFFF0)); }, "the", true},
        {"negative key offset",
         [&](auto& t) { t.Patch(slotAt(t, "the"), LE32(0x80000000u)); }, "the", true},
        {"key offset past the end",
         [&](auto& t) { t.Patch(slotAt(t, "the"), LE32(0x40000000)); }, "the", true},
        {"content offset past the end",
         [&](auto& t) { t.Patch(slotAt(t, "the") + 4, LE32(0x40000000)); }, "the", true},
        {"entry without its terminator",
         [](auto& t) { t.Patch(t.info_.size - 1, "y"); },  // the file's last byte
         "last", true},
        {"entry of 80 bytes",
         [&](auto& t) {
             // x79 is stored just before "last": its NUL becomes a letter.
             std::string tail = "T" + Tag(15) + "9";
             t.Patch(t.info_.size - tail.size() - 2, "y");
         },
         "x79", true},
        {"slot above the range",
         [&](auto& t) {
             // Every scramble value that is in use is pushed past the last slot.
             for (int i = 1; i < 20; ++i)
                 t.Patch(t.info_.keyStart + nven::lex::kUS.tablesAt + 4 * i, LE32(0x7FFF0000));
         },
         "the", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, UsWords()),
                  8192);
        c.damage(*this);
        int loaded = Open(TTS_LANG_US_ENGLISH);
        EXPECT_EQ(loaded != 0, c.tablesWhole);
        EXPECT_EQ(Search(c.word), "<miss>");
    }
    // An entry of 79 bytes, right at the field's limit, is still whole.
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, UsWords()), 8192);
    EXPECT_EQ(Search("x79"), kEntry79);
}

TEST_F(EnglishLexiconTest, SlotPastTheLastIsAMissWithoutReads) {
    struct Case {
        const nven::lex::LexiconParams& p;
        int language;
        uint32_t (*phash)(const char*, int);
    };
    const Case cases[] = {{nven::lex::kUS, TTS_LANG_US_ENGLISH, nVen_phash},
                          {nven::lex::kUK, TTS_LANG_UK_ENGLISH, nVen_phash_UK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_EQ(Build(nven::lex::writer::English(c.p), c.language, Words()), 8192);
        uint32_t v = nVen_db_lookup("the", 3, c.p.initval);
        int index = nven::lex::Tables().tab[v & c.p.tabMask];
        Patch(info_.keyStart + c.p.tablesAt + 4 * index, LE32(c.p.slots ^ (v >> c.p.shift)));
        ASSERT_EQ(Open(c.language), 8192);
        ASSERT_EQ(c.phash("the", 3), c.p.slots);
        int32_t before = g_iorec_TagDict.nPos;
        EXPECT_EQ(Search("the"), "<miss>");
        EXPECT_EQ(g_iorec_TagDict.nPos, before);
        EXPECT_EQ(Search("station"), Words()[1].entry);
    }
}

TEST_F(EnglishLexiconTest, ClosedRecordLoadsNothingAndMisses) {
    ASSERT_EQ(Build(nven::lex::writer::English(nven::lex::kUS), TTS_LANG_US_ENGLISH, UsWords()), 8192);
    nVen_TTS_fclose(&g_iorec_TagDict);
    EXPECT_EQ(nVen_tokenStructMemAssign(), 0);
    EXPECT_EQ(Search("the"), "<miss>");
}

TEST(EnglishKeyConversion, PairsAreTakenGreedilyFromTheLeft) {
    struct Case {
        const char* word;
        const char* key;
    };
    const Case cases[] = {
        {"station", "\xf0\x8c\xb8n"}, {"reading", "\xe3\x83\xb7g"}, {"abc", "\x81" "c"},
        {"zz", "zz"},                 {"a", "a"},                   {"", ""},
        {"STATION", "\xf0\x8c\xb8n"}, {"wa", "\xff"},               {"caf\xc3\xa9", "\x92" "f\xc3\xa9"},
    };
    char out[61];
    for (const Case& c : cases) {
        nVen_ConvertKeyWord(c.word, out);
        EXPECT_STREQ(out, c.key) << c.word;
    }
    // Every row of the pair table is found by the bisection.
    lexfix::ExpectPairsPack(
        "ab ac ad ag ai al am an ap ar as at ba be bi bl bo ca ce ch ci ck co cr ct da de di ea "
        "ec ed ee el em en er es et fi ga ge gi gr ha he hi ho ia ic id ie ig il im in io ir is "
        "it iv ke la le li ll lo ly ma me mi mo na nc nd ne ng ni no ns nt oc og ol om on oo op "
        "or os ot ou pa pe ph pi po pr ra re ri ro rs rt sa sc se sh si so sp ss st su ta te th "
        "ti to tr ts ul un ur us ut ve wa",
        [&](const char* pair) {
            nVen_ConvertKeyWord(pair, out);
            return std::string(out);
        });
    std::string longWord(65, 'Z');
    nVen_MakeLowerCase(out, longWord.c_str());
    EXPECT_EQ(std::string(out), std::string(60, 'z'));
}

}  // namespace

namespace {

// The constants every lexicon file of a language is built against: a slip here would only
// show with a real file, as the fixture writer shares them.
TEST(LexiconConstants, MatchEachLanguagesFiles) {
    struct Case {
        const nven::lex::LexiconParams& p;
        uint32_t slots, initval, tabSize, shift;
        int32_t tablesAt;
    };
    const Case cases[] = {
        {nven::lex::kUS, 21190, 0xE3779B90u, 8192, 19, 119067},
        {nven::lex::kUK, 19713, 0xCEF4DD95u, 8192, 20, 107873},
        {nven::lex::kFrench, 38277, 817718236u, 16384, 19, 242001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.p.slots, c.slots);
        EXPECT_EQ(c.p.initval, c.initval);
        EXPECT_EQ(c.p.tabMask + 1, c.tabSize);
        EXPECT_EQ(c.p.shift, c.shift);
        EXPECT_EQ(c.p.tablesAt, c.tablesAt);
    }
}

}  // namespace
