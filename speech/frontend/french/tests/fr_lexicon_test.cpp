// The French tagger dictionary: key compression as the pair table gives it, and lookups
// in a full-size fr_dic.dat built at test time that hit, miss by case or by a shared slot,
// and fill or empty the result record.
#include <cstring>
#include <filesystem>

#include "french/fr_lexicon.h"
#include "lexicon_fixture.h"

namespace {

using lexfix::kSep;
using lexfix::Tag;
using nven::lex::writer::Word;

// The buffer holds the 60 bytes at which a key is cut, plus the terminator.
std::string Key(const char* word) {
    char out[61];
    nVen_ConvertKeyWord_French(word, out);
    return out;
}

TEST(FrenchKeyConversion, PairsAsTheTableGivesThem) {
    // Pairs are taken greedily from the left: "les" packs le and leaves s, although es is a pair
    // too. The literals are split because a hex escape would otherwise swallow a following hex
    // digit, as in "\x98" "e".
    const std::pair<const char*, const char*> cases[] = {
        {"parle", "\xdd" "r\xc1"}, {"ment", "\xc6\xd3"},  {"les", "\xc1s"},  {"a", "a"},
        {"", ""},                  {"elle", "\xa4\xc1"}, {"dEcembre", "\xa0\x9a" "m\x98" "e"},
        {"Parle", "P\x91\xc1"},      {"PARLE", "PARLE"},
    };
    for (auto [word, key] : cases) EXPECT_EQ(Key(word), key) << word;
    lexfix::ExpectPairsPack(
        "Bt Dr Ec Ee Ep Er Es Et ab ac ag ai al am an ap ar as at au ba bi bo br ca ce ch ci co "
        "cr ct dE de di ec el em en er es et eu ez fi ge gr ha he hi ia ic ie if ig il im in io "
        "iq ir is it lE la le li ll lo ma me mi mo mp na nc nd ne ng ni nn no ns nt oc ol om on "
        "op or os ot ou pa pe ph pi po pr qu rE ra re ri ro sa se si so ss st su tE ta te ti to "
        "tr tt ua ue ui ul ur us ut ve vi",
        Key);
    // No pair matches xx, so the 64 letters stay single bytes and only the cut at 60 shows.
    EXPECT_EQ(Key(std::string(64, 'x').c_str()), std::string(60, 'x'));
}

class FrenchLexiconTest : public lexfix::LexiconTest {
public:
    // The word "a" is pinned to the last slot, so a lookup at the upper end of the slot table is
    // covered as well.
    static std::vector<Word> Words() {
        return {
            {"parle", "T" + Tag(31) + "12" + kSep + "T" + Tag(32) + "3"},
            {"dEcembre", "T" + Tag(19) + "40" + kSep + "S" + kSep + "Pxyz"},
            {"les", "T" + Tag(5) + "900"},
            {"a", "T" + Tag(31) + "5000", static_cast<int>(nven::lex::kFrench.slots) - 1},
            {"Paris", "T" + Tag(20) + "77"},
        };
    }
    static int Search(const char* word, std::string* entry) {
        stDicItem out;
        // The filler makes sure that the empty text expected after a miss was written by the
        // lookup and was not there before.
        std::memset(&out, 0x55, sizeof out);
        int r = nVen_SearchTaggerDic_French(word, &out);
        *entry = out.szText;
        if (r == 1) {
            // nSize counts the terminator, hence the + 1.
            EXPECT_EQ(out.nSize, static_cast<int32_t>(entry->size() + 1));
        } else {
            EXPECT_EQ(out.szText[0], '\0');
        }
        return r;
    }
};

TEST_F(FrenchLexiconTest, FullSizeFileHitsAndMisses) {
    auto words = Words();
    ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, words, "fr_dic.dat"), 16384);
    // The first build is needed to learn which slot "parle" receives. The second places "parles"
    // in that same slot, so its lookup lands on the entry of "parle" and has to be turned away by
    // the key.
    words.push_back({"parles", "", info_.slot.at("parle"), false});
    ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, words, "fr_dic.dat"), 16384);
    // Slots, keys and tables at their full size; only the contents are small.
    EXPECT_GE(std::filesystem::file_size(path_), 12u + 38277 * 8 + 242001 + 1024 + 16384);
    ASSERT_EQ(nVen_phash_French("parles", 6), static_cast<uint32_t>(info_.slot.at("parle")));

    std::string entry;
    for (const Word& w : Words()) {
        EXPECT_EQ(Search(w.text.c_str(), &entry), 1) << w.text;
        EXPECT_EQ(entry, w.entry);
    }
    // Has to run before the misses below, while "Paris", the last word of the loop, is still the
    // latest key; 6 is its five letters and the terminator.
    EXPECT_EQ(std::string(aDicKey.szText), "Paris");
    EXPECT_EQ(aDicKey.nSize, 6);
    // No case is folded: upper-case letters are accent codes.
    for (const char* absent : {"parles", "Parle", "PARIS", "paris", "decembre", "", "zz"}) {
        EXPECT_EQ(Search(absent, &entry), -1) << absent;
    }
    EXPECT_EQ(nvfr_tab, nven::lex::Tables().tab);
    EXPECT_EQ(nvfr_scramble, nven::lex::Tables().scramble);
}

// Once opening has failed with 0, a word that was in the file must miss too, which shows that no
// partly read table is used.
TEST_F(FrenchLexiconTest, ShortTablesLoadNothing) {
    ASSERT_EQ(Build(nven::lex::writer::French(), TTS_LANG_FRENCH, Words()), 16384);
    std::filesystem::resize_file(path_, info_.contStart - 1);  // last tab byte missing
    EXPECT_EQ(Open(TTS_LANG_FRENCH), 0);
    std::string entry;
    EXPECT_EQ(Search("parle", &entry), -1);
}

}  // namespace
