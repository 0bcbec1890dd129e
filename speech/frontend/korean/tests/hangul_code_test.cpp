// Hangul code forms against glibc's CP949 and JOHAB converters, the letter alphabet in
// both directions, blank insertion, and the Hanja readings against libhangul-data.
#include <gtest/gtest.h>

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "korean_test_support.h"
#include "platform/test_support.h"
#include "speech/frontend_korean.h"

using kortest::Iconv;

namespace {

// Joins two bytes, high byte first. The casts matter where char is signed: 0xB0 would otherwise
// turn into a negative number.
int Code(const std::string& s, size_t i) {
    return static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
}

// Covers code points from 0x80 to 0xFFFF, so ASCII is outside its range. 0xAC00 takes the
// three-byte form, EA B0 80.
std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
    } else {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

struct Peer {
    std::vector<int> cp949, johab;  // per character, in Unicode order
};

// Every syllable and compatibility jamo as iconv encodes it.
Peer PeerCodes(char32_t first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Utf8Of(first + i);
    // One call converts the whole block, and character i is then found at 2 * i because both
    // encodings give it two bytes. The size checks guard that assumption, and the loop bound keeps
    // a short result from being read past its end.
    std::string cp = Iconv(text, "UTF-8", "CP949"), jo = Iconv(text, "UTF-8", "JOHAB");
    Peer p;
    EXPECT_EQ(cp.size(), 2u * count);
    EXPECT_EQ(jo.size(), 2u * count);
    for (int i = 0; i < count && 2 * i + 1 < static_cast<int>(std::min(cp.size(), jo.size())); ++i) {
        p.cp949.push_back(Code(cp, 2 * i));
        p.johab.push_back(Code(jo, 2 * i));
    }
    return p;
}

std::string Bytes2(int code) { return {static_cast<char>(code >> 8), static_cast<char>(code)}; }

TEST(HangulCode, EverySyllableAndJamoConvertsAsIconvDoes) {
    Peer syllables = PeerCodes(0xAC00, 11172), jamo = PeerCodes(0x3131, 51);
    ASSERT_EQ(syllables.cp949.size(), 11172u);
    std::string ks_text, ks_johab;
    int in_ks = 0;
    for (size_t i = 0; i < syllables.cp949.size(); ++i) {
        int cp = syllables.cp949[i], jo = syllables.johab[i];
        // A new state for each syllable: with a shared one the count would build up and a blank
        // would be put in after the fourteenth.
        stTTSVar state{};
        char out[8];
        ASSERT_EQ(KorTPP_Wan2Johab(Bytes2(cp).c_str(), out, 2, &state), 2);
        ASSERT_EQ(Code(out, 0), jo) << std::hex << "CP949 " << cp;
        // CP949 adds syllables outside the KS X 1001 block, with a lead below 0xB0 or a trail
        // below 0xA1. Those are compared through KorTPP_Wan2Johab alone.
        bool ks_code = cp >> 8 >= 0xB0 && (cp & 0xFF) >= 0xA1;
        if (!ks_code) continue;
        ++in_ks;
        EXPECT_EQ(Ksc2Combi_tts(cp), jo) << std::hex << cp;
        EXPECT_EQ(Combi2Ksc(jo), cp) << std::hex << jo;
        ks_text += Bytes2(cp);
        ks_johab += Bytes2(jo);
    }
    EXPECT_EQ(in_ks, KOR_KS_SYLLABLES);
    for (size_t i = 0; i < jamo.cp949.size(); ++i) {
        EXPECT_EQ(jamo.cp949[i], 0xA4A1 + static_cast<int>(i));
        EXPECT_EQ(Ksc2Combi_tts(jamo.cp949[i]), jamo.johab[i]);
        EXPECT_EQ(Combi2Ksc(jamo.johab[i]), jamo.cp949[i]);
        ks_text += Bytes2(jamo.cp949[i]);
        ks_johab += Bytes2(jamo.johab[i]);
    }
    // Whole strings, with ASCII between: EUC-KR to Johab and back, byte-equal.
    ks_text += "ok 1";
    ks_johab += "ok 1";
    // Both encodings take two bytes for a Hangul character and one for ASCII, so one size plus the
    // terminator fits either direction. The last argument of ks picks it: 1 to Johab, 0 back.
    std::vector<char> johab(ks_text.size() + 1), back(ks_text.size() + 1);
    ASSERT_EQ(ks(ks_text.c_str(), johab.data(), 1), 1);
    EXPECT_EQ(std::string(johab.data()), ks_johab);
    ASSERT_EQ(ks(johab.data(), back.data(), 0), 1);
    EXPECT_EQ(std::string(back.data()), ks_text);
}

TEST(HangulCode, LettersOfSyllablesAndJamo) {
    struct Case {
        const char* text;
        int johab;
        const char* letters;
    };
    // Capitals spell finals, and a lone ㄱ is written like one, as G. A silent initial before a
    // vowel writes nothing, as in 의. A code of 0 means that the Johab value is not compared.
    const Case cases[] = {{"가", 0x8861, "ga"}, {"과", 0x89C1, "gwa"}, {"닭", 0x946A, "daLG"},
                          {"값", 0, "gaBS"},    {"ㄱ", 0x8841, "G"},    {"ㄳ", 0x8444, "GS"},
                          {"ㅏ", 0x8461, "a"},  {"의자 1개", 0, "yija 1g8"}};
    for (const Case& c : cases) {
        char letters[64];
        ASSERT_EQ(ks2kimmo(c.text, letters), 1) << c.letters;
        EXPECT_STREQ(letters, c.letters);
        if (c.johab) {
            EXPECT_EQ(Ksc2Combi_tts(Code(c.text, 0)), c.johab) << c.letters;
        }
    }
    struct Back {
        const char* letters;
        int johab;
    };
    // The way back is not an exact mirror: ㅏ and 아 share the letter a, and it returns as 아. 0xB461
    // has initial 13, the silent one, where the lone ㅏ, 0x8461, has 1.
    for (Back b : {Back{"gwa", 0x89C1}, Back{"a", 0xB461}, Back{"G", 0x8841}, Back{"daLG", 0x946A}}) {
        char johab[16];
        ASSERT_EQ(kimmo2jh(b.letters, johab), 1) << b.letters;
        EXPECT_EQ(std::strlen(johab), 2u) << b.letters;
        EXPECT_EQ(Code(johab, 0), b.johab) << b.letters;
    }
    char out[16] = "untouched";
    EXPECT_EQ(kimmo2jh("gg", out), 0);
    EXPECT_EQ(kimmo2ks("gga", out), 0);
    EXPECT_STREQ(out, "untouched") << "a failed conversion leaves its output alone";
}

// Every KS X 1001 syllable, alone and in runs, comes back from its letters unchanged.
TEST(HangulCode, LettersRoundTripEverySyllable) {
    std::string run;
    for (int i = 0; i < KOR_KS_SYLLABLES; ++i) {
        std::string one = Bytes2(Combi2Ksc(g_asKsTbl[i]));
        char letters[16], back[16];
        ASSERT_EQ(ks2kimmo(one.c_str(), letters), 1);
        ASSERT_EQ(kimmo2ks(letters, back), 1) << letters;
        ASSERT_EQ(std::string(back), one) << letters;
        run += one;
        // A run is tested at 200 bytes, which is 100 syllables; the second condition catches the
        // remainder at the end of the table.
        if (run.size() == 200 || i == KOR_KS_SYLLABLES - 1) {
            char many[1024], again[512];
            ASSERT_EQ(ks2kimmo(run.c_str(), many), 1);
            ASSERT_EQ(kimmo2ks(many, again), 1);
            ASSERT_EQ(std::string(again), run);
            run.clear();
        }
    }
}

// The silent initial alone has no letter: it adds nothing and the word goes on.
TEST(HangulCode, LoneSilentInitialKeepsTheRestOfTheWord) {
    char letters[32];
    ASSERT_EQ(ks2kimmo("ㅇ가ㄱ", letters), 1);
    EXPECT_STREQ(letters, "gaG");
    // A lead byte at the very end of a Johab string ends it, never reads past.
    const char cut[] = {'\x88', '\x61', '\x88', '\0', 'x', '\0'};
    // The third byte is a lead with the terminator right after it. Taking the two as a pair would
    // step over the end, to the x.
    ASSERT_EQ(jh2kimmo(cut, letters), 1);
    EXPECT_STREQ(letters, "ga");
}

TEST(HangulCode, WorkStringsRefuseWhatTheyCannotHold) {
    std::string long_text(600, 'a');
    std::vector<char> out(2000, '\0');
    EXPECT_EQ(ks2kimmo(long_text.c_str(), out.data()), 0);
    EXPECT_EQ(kimmo2ks(std::string(256, 'a').c_str(), out.data()), 0);
    // An a becomes one two-byte syllable, so 255 letters give 510 bytes and 256 would give 512
    // before the terminator.
    EXPECT_EQ(kimmo2ks(std::string(255, 'a').c_str(), out.data()), 1);
    int position = -1;
    EXPECT_EQ(HangulCodeConvert(0, std::string(300, 'x').c_str(), out.data(), &position), 0);
}

TEST(HangulCode, BlankAfterFourteenSyllables) {
    std::string text;
    for (int i = 0; i < 16; ++i) text += "가";
    stTTSVar state{};
    char out[64];
    // The 16 syllables make 32 bytes and the inserted blank one more. It stands at 28, after 14 *
    // 2 bytes, and closes one eojeol, so the next syllable starts at 29.
    int n = KorTPP_Wan2Johab(text.c_str(), out, static_cast<int>(text.size()), &state);
    ASSERT_EQ(n, 33);
    EXPECT_EQ(out[28], ' ');
    EXPECT_EQ(std::string(out, 28).find(' '), std::string::npos);
    EXPECT_EQ(state.nKorEojeolCnt, 1);
    EXPECT_EQ(Code(out, 29), 0x8861);
    // Hanja go through their readings: 0xCAA1 reads 가.
    stTTSVar fresh{};
    // The literal is split because the a would otherwise be read as another hex digit of the
    // escape before it.
    const char hanja[] = "\xCA\xA1" "a" "\xB0\xA1";
    char johab[8];
    ASSERT_EQ(conversion_New(hanja, johab, 4, &fresh), 2) << "the ASCII pair is skipped";
    EXPECT_EQ(Code(johab, 0), 0x8861);
}

TEST(HangulCode, JohabToEucKrStrings) {
    unsigned char hi = 0x88, lo = 0x61;
    ASSERT_EQ(TG2KS(&hi, &lo), 1);
    EXPECT_EQ(hi << 8 | lo, 0xB0A1);
    hi = 0x88, lo = 0x41;
    ASSERT_EQ(TG2KS(&hi, &lo), 1);
    EXPECT_EQ(hi << 8 | lo, 0xA4A1);
    hi = 0xFF, lo = 0xFF;
    EXPECT_EQ(TG2KS(&hi, &lo), 0);
    EXPECT_EQ(hi << 8 | lo, 0x2020);
    ASSERT_EQ(KS2TG(&(hi = 0xB0), &(lo = 0xA1)), 1);
    EXPECT_EQ(hi << 8 | lo, 0x8861);
    // The three parts are already shifted to their places in a Johab code: 캣 is 0xC400 | 0x80 |
    // 0x15, or 0xC495.
    const stKorSyllable cat[] = {{0x8000 | 17 << 10, 4 << 5, 21}, {0x8000 | 13 << 10, 27 << 5, 1}};
    char out[16];
    int position = 0;
    ASSERT_EQ(JohabToWansung(cat, out, 2, &position), 1);
    EXPECT_EQ(std::string(out), "캣으");
    const stKorSyllable bad[] = {{0x8000 | 2 << 10, 3 << 5, 1}, {0x8000 | 2 << 10, 14 << 5, 27}};
    EXPECT_EQ(JohabToWansung(bad, out, 2, &position), 0) << "괕 is not a KS X 1001 syllable";
    EXPECT_EQ(position, 2);
    // Index 0 is a hit, so a result has to be compared with the count: the lone ㄱ is not a
    // syllable and gives the count back.
    EXPECT_EQ(Binary(0x8861, KOR_KS_SYLLABLES), 0);
    EXPECT_EQ(Binary(0x8841, KOR_KS_SYLLABLES), KOR_KS_SYLLABLES);
}

// The NFC form of a UTF-8 text (KS X 1001's duplicate Hanja decode to compatibility
// ideographs, which the reading list files under the unified character).
std::string Nfc(const std::string& utf8) {
    // ICU calls return at once when status already holds an error, so one check at the end covers
    // them all.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    UChar in[8], out[8];
    int32_t n = 0;
    u_strFromUTF8(in, 8, &n, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    int32_t m = unorm2_normalize(nfc, in, n, out, 8, &status);
    char back[32];
    int32_t k = 0;
    u_strToUTF8(back, sizeof back, &k, out, m, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    return std::string(back, k);
}

TEST(HangulCode, HanjaReadingsAreLibhangulDatas) {
    std::ifstream list("/usr/share/libhangul/hanja/hanja.txt");
    ASSERT_TRUE(list) << "libhangul-data is installed by scripts/setup";
    std::map<std::string, std::set<std::string>> readings;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find(':'), b = line.find(':', a + 1);
        // Colons at 3 and 7 mean one three-byte Hangul reading and one three-byte Hanja; entries
        // for longer words are passed over. A Hanja can have several readings, hence the set.
        if (a == 3 && b == 7) readings[line.substr(4, 3)].insert(line.substr(0, 3));
    }
    std::string hanja, read;
    for (int lead = 0xCA; lead <= 0xFD; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            hanja += Bytes2(lead << 8 | trail);
            // Rows start at lead 0xB0, columns at trail 0xA0, and a cell is two bytes: 0xCAA1 is
            // row 26, column 1. The cell holds a Johab code, which Combi2Ksc turns into one that
            // iconv can read as CP949.
            size_t at = ((lead - 0xB0) * KOR_PTD_COLUMNS + trail - 0xA0) * 2;
            read += Bytes2(Combi2Ksc(PTD[at] << 8 | PTD[at + 1]));
        }
    std::string hanja8 = Iconv(hanja, "CP949", "UTF-8"), read8 = Iconv(read, "CP949", "UTF-8");
    // 52 leads times 94 trails give 4888 characters. At three UTF-8 bytes apiece, character i
    // starts at 3 * i, which the loop needs.
    ASSERT_EQ(hanja8.size(), 3u * 4888);
    ASSERT_EQ(read8.size(), 3u * 4888);
    for (int i = 0; i < 4888; ++i) {
        std::string h = hanja8.substr(3 * i, 3), r = read8.substr(3 * i, 3);
        const auto& known = readings.count(h) ? readings[h] : readings[Nfc(h)];
        EXPECT_TRUE(known.count(r)) << h << " read " << r;
    }
    // Row 0xC9 and the edge columns hold two spaces; a syllable holds its own code.
    size_t c9 = ((0xC9 - 0xB0) * KOR_PTD_COLUMNS + 5) * 2, edge = (3 * KOR_PTD_COLUMNS) * 2;
    EXPECT_EQ(PTD[c9] << 8 | PTD[c9 + 1], 0x2020);
    EXPECT_EQ(PTD[edge] << 8 | PTD[edge + 1], 0x2020);
    EXPECT_EQ(PTD[2] << 8 | PTD[3], 0x8861);
}

TEST(HangulCode, CodeSelection) {
    // The selections are function pointers shared by the whole program. This check needs the
    // initial choice, and the test leaves both on Johab.
    EXPECT_EQ(han2kimmo, &ks2kimmo);
    InputHanCode(1);
    OutputHanCode(1);
    EXPECT_EQ(han2kimmo, &jh2kimmo);
    EXPECT_EQ(kimmo2han, &kimmo2jh);
    InputHanCode(7);
    EXPECT_EQ(han2kimmo, &jh2kimmo) << "an unknown code selects nothing";
    EXPECT_EQ(whattype('w'), 1);
    EXPECT_EQ(whattype('*'), 3);
    EXPECT_EQ(whattype('x'), 4);
}

}  // namespace
