// English words read in Korean: CMU phones to Phoman codes to Hangul syllables, and the
// dictionary pass over real words (the dictionary built from festlex-cmu at build time)
// and over small damaged dictionaries, whose bad entries must read as misses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "eng_dict_writer.h"
#include "korean_test_support.h"
#include "platform/test_support.h"
#include "speech/frontend_korean.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

// The test program defines this function itself; it ignores the state and reports success.
extern "C" int SentenceToKorean_New(stTTSVar*) { return 1; }

namespace {

// A zero return is turned into the text FAILED, so that refused and converted words can be
// compared in the same way.
std::string Hangul(const std::string& phoman) {
    char codes[256], out[512] = "untouched";
    std::snprintf(codes, sizeof codes, "%s", phoman.c_str());
    return PhomanToWanSung(codes, out) ? std::string(out) : std::string("FAILED");
}

TEST(KoreanPhoman, CodesToSyllables) {
    struct Case {
        const char* phoman;
        const char* hangul;
    };
    // A consonant left without a vowel can get one of its own, as S does in 부스, and T before S
    // merges with it into 츠. The results are compared as raw bytes; Utf8 serves the failure
    // message.
    const Case cases[] = {
        {"K @ T", "캣"},        {"B U K", "북"},           {"B U S", "부스"},         {"K @ T S", "캐츠"},
        {"F ! #", "피시"},      {"A!", "아이"},            {"F ! L M", "필름"},       {"P L E! ", "플레이"},
        {"S ! Q ! Q", "싱잉"},  {"T# Cr T#", "처치"},      {"D O R", "도어"},         {"P A R K", "파크"},
        {"W Cr L D", "월드"},   {"S W E T", "스왯"},       {"K W ! K", "퀵"},         {"R W A", "르와"},
        {"# E L", "셀"},        {"# O P", "숍"},         {"H W A T", "홧"},         {"T W ! N", "트윈"},
        {"J E S", "예스"},      {"D Z", "즈"},             {"^ P", "업"},             {"!: P", "이프"},
        {"W O T", "웠"},        {"N E T W Cr K", "넷웍"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Hangul(c.phoman), c.hangul) << c.phoman << " gave " << kortest::Utf8(Hangul(c.phoman));
    }
    EXPECT_EQ(Hangul("K @ W"), "FAILED") << "a glide ends the word";
    EXPECT_EQ(Hangul("K XX"), "FAILED") << "an unknown code";
    char cmu[] = "K AE T", out[64];
    ASSERT_EQ(TransCMU2Phoman(cmu, out), 1);
    EXPECT_STREQ(out, "K @ T");
    // A tab or several blanks part phones as well as one blank does. A stress digit, as in AE1, is
    // not accepted, so it must be gone before this call.
    ASSERT_EQ(TransCMU2Phoman("CH\tER  AY", out), 1);
    EXPECT_STREQ(out, "T# Cr A!");
    EXPECT_EQ(TransCMU2Phoman("K AE1 T", out), 0);
    stPhomanCode code{};
    // Here 0 means success, the reverse of the converters above: Q fills the code, which
    // isJongSungCode then accepts, and the unknown QQ gives 1.
    EXPECT_EQ(savePhomanCodeInfo("Q", &code), 0);
    EXPECT_EQ(isJongSungCode(&code), 1);
    EXPECT_EQ(savePhomanCodeInfo("QQ", &code), 1);
    EXPECT_EQ(cntPhomanCode("K @ T"), 3);
}

class KoreanEnglishWords : public ::testing::Test {
protected:
    // The path is a global that outlives the test, so it must be set before the first lookup of a
    // test.
    void UseDirectory(const std::string& dir) {
        std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s/", dir.c_str());
    }
    std::string Sentence(const std::string& in) {
        char out[KOR_WORK_BUF];
        EngToKorTransLiteration(in.c_str(), out);
        return out;
    }
    // The reading of one dictionary word, as the pass writes it.
    std::string Word(const std::string& w) {
        char out[KOR_WORK_BUF];
        // An empty result means the pass itself returned 0. A word not found comes back as
        // written, so it is not empty.
        return CMUTransLiteration(w.c_str(), out) ? std::string(out) : std::string();
    }
};

TEST_F(KoreanEnglishWords, WordsFromTheBuiltDictionary) {
    const char* dir = std::getenv("KOREAN_DATA_DIR");
    ASSERT_NE(dir, nullptr);
    UseDirectory(dir);
    EXPECT_EQ(Word("cat"), "캣");
    EXPECT_EQ(Word("book"), "북");
    EXPECT_EQ(Word("Cat"), "캣") << "the lookup ignores case";
    std::string hello = Word("hello"), world = Word("World");
    ASSERT_FALSE(hello.empty());
    ASSERT_FALSE(world.empty());
    // Words all in capitals, the lone letter a and Hangul pass through unchanged.
    EXPECT_EQ(Sentence("USB LTE AT&T a 는"), "USB LTE AT&T a 는");
    EXPECT_EQ(Sentence("(hello) 3"), "(" + hello + ") 3");
    EXPECT_EQ(Sentence("helloWorld"), hello + world);
    EXPECT_EQ(Sentence("bookcat"), Word("book") + Word("cat")) << "two known halves";
    EXPECT_EQ(Sentence("ABCat"), "AB" + Word("Cat")) << "a capital run before a capitalised word";
    EXPECT_EQ(Sentence("xqzvb"), "xqzvb");
    std::string long_token(600, 'x');
    // The 600 letters do not fit, and one byte of the buffer goes to the terminator.
    EXPECT_EQ(Sentence(long_token).size(), static_cast<size_t>(KOR_WORK_BUF - 1)) << "cut at the work buffer";
    EXPECT_EQ(g_iorec_CMUDict.fp, nullptr) << "the files are closed after each word";
    EXPECT_EQ(g_iorec_CMUInfo.fp, nullptr);
}

TEST_F(KoreanEnglishWords, MissingDictionaryLeavesTheSentence) {
    testsupport::ScratchDir dir;
    ASSERT_TRUE(kordict::Write(dir.path(), {{"cat", "K AE T"}}));
    UseDirectory(dir.path());
    EXPECT_EQ(Sentence("cat book"), "캣 book");
    // The index goes first, which leaves the content file as the open half; in the second round
    // both files are gone.
    for (const char* missing : {"kr_dic_eng2.dat", "kr_dic_eng1.dat"}) {
        std::remove(dir.Path(missing).c_str());
        EXPECT_EQ(Sentence("cat book"), "cat book") << missing;
        EXPECT_EQ(CMUDict_OpenDB(), 0);
        EXPECT_EQ(g_iorec_CMUDict.fp, nullptr) << "an open half of the pair is closed again";
        EXPECT_EQ(g_iorec_CMUInfo.fp, nullptr);
    }
}

// Entries that point outside their files or overflow their buffers are misses; a letter
// with a single word finds it.
TEST_F(KoreanEnglishWords, DamagedEntriesAreMisses) {
    testsupport::ScratchDir dir;
    UseDirectory(dir.path());
    auto files = kordict::Build({{"cat", "K AE T"}, {"dog", "D AO G"}, {"dot", "D AA T"}});
    // ASSERT_TRUE leaves the lambda, not the test, so a failed write is reported and the checks
    // after it still run.
    auto write = [&](const kordict::Files& f) {
        ASSERT_TRUE(testsupport::WriteFile(dir.Path("kr_dic_eng1.dat"), testsupport::Bytes(f.content.begin(), f.content.end())));
        ASSERT_TRUE(testsupport::WriteFile(dir.Path("kr_dic_eng2.dat"), testsupport::Bytes(f.index.begin(), f.index.end())));
    };
    // Stores the value low byte first, the order of the integers in the index.
    auto put32 = [](std::string& s, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
    };
    write(files);
    EXPECT_EQ(Word("cat"), "캣") << "the only word of its letter";
    EXPECT_FALSE(Word("dot").empty());
    // The index opens with letter ranges of 8 bytes, 208 in all, followed by records of 16 bytes
    // in word order: cat 0, dog 1, dot 2. Starting again from the intact files keeps one damage
    // from hiding another.
    kordict::Files bad = files;
    put32(bad.index, 208 + 16 * 0 + 0, 600);  // cat's word longer than the token
    write(bad);
    EXPECT_EQ(Word("cat"), "cat") << "a miss stays as written";
    bad = files;
    put32(bad.index, 208 + 16 * 1 + 12, 1 << 20);  // dog's pronunciation past the content
    write(bad);
    EXPECT_EQ(Word("dog"), "dog");
    bad = files;
    put32(bad.index, 208 + 16 * 2 + 8, 200);  // dot's pronunciation longer than its buffer
    write(bad);
    EXPECT_EQ(Word("dot"), "dot");
    bad = files;
    // Letter d is range 3, counted from a at 0; its second number now says 99 where three records
    // exist.
    put32(bad.index, 8 * 3 + 4, 99);  // d's range beyond the index
    write(bad);
    EXPECT_EQ(Word("dog"), "dog");
    bad = files;
    // These 229 bytes keep the ranges, cat's whole record and 5 bytes of dog's, so cat is still
    // found and dog is not.
    bad.index.resize(208 + 16 + 5);  // a short index
    write(bad);
    EXPECT_EQ(Word("dog"), "dog");
    EXPECT_EQ(Word("cat"), "캣");
}

}  // namespace
