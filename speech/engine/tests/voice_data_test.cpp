// Voice data files: the engine file record, which files each language and voice opens
// in which order, the error code of each missing file, and that failing requests leave
// no descriptor or memory behind.
#include <dirent.h>

#include <cstring>

#include "fake_services.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__. The
// test is nested because a preprocessor without __has_feature could not parse the call on the same
// line. Both definitions are identical, so meeting both conditions is harmless.
#define ENGINE_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TEST_ASAN 1
#endif
#ifdef ENGINE_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// Heap in use, not counting the doubles' event log. Only the sanitizer's allocator counts
// exactly (glibc's statistics include cached free chunks); elsewhere it reads 0.
size_t AllocatedBytes() {
    // Clearing alone would keep the vector's storage, which would then count as heap in use. The
    // log is lost here, so a test that still needs its events must take them before measuring.
    fake::events.clear();
    fake::events.shrink_to_fit();
#ifdef ENGINE_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}

// The count includes the "." and ".." entries and the descriptor that opendir itself holds, so
// only the difference between two calls means anything. It is 0 when the directory cannot be
// opened.
int OpenDescriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d && readdir(d)) ++n;
    if (d) closedir(d);
    return n;
}

// A record counts as open while its fp is set. The user dictionary's record, g_iorec_UserDic, is
// not among those looked at.
bool AnyRecordOpen() {
    for (stIORec* r : {&g_iorec_TagDict, &g_iorec_HTS, &g_iorec_DB, &g_iorec_IDX, &g_iorec_SDICT,
                       &g_iorec_LTS})
        if (r->fp) return true;
    return false;
}

using Events = std::vector<std::string>;

class VoiceDataTest : public EngineTest {
protected:
    // The language is stored twice, in the global and in the state record, and the two must agree.
    // The default rate code 4 lets the language pick its own rate.
    void Select(int lang, int actor, int mode, int rate = 4, int emotion_mode = 0) {
        g_nTTS_Language = lang;
        g_stTTSVar->cLanguage = static_cast<int8_t>(lang);
        g_nTTS_VoiceActor = actor;
        g_nTTS_SynthesisMode = mode;
        g_nTTS_SmplRate = rate;
        g_nTTS_UseEmotionMode = emotion_mode;
    }
    // Returns the log and empties it, so the next expectation sees only what happened since this
    // call.
    Events Take() {
        Events e = fake::events;
        fake::events.clear();
        return e;
    }
};

// A unit voice is three files followed by one loader call. The stem us2_wq3 gives us2_wq3.dat,
// us2_wq3_pud.dat and us2_wq3_dic.dat; the last is separate from the language's own us_dic.dat.
Events Units(const std::string& stem) {
    return {"open " + stem + ".dat", "open " + stem + "_pud.dat", "open " + stem + "_dic.dat",
            "Load_tts_table"};
}

// Keeps the order of the parts, which matters because the vectors are later compared element by
// element.
Events Join(std::initializer_list<Events> parts) {
    Events all;
    for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(VoiceDataTest, EachLanguageAndVoiceOpensItsFilesInOrder) {
    // Rows with mode 0 expect no unit files, while modes 1 and 2 add them where the voice has
    // some. The place of the units differs: after load_HTS for US English, French and Korean, but
    // ahead of everything else for Spanish. For US actor 5 the rate code alone decides between
    // us6_zq1.dat and us2_zq2.dat.
    struct Case {
        const char* name;
        int lang, actor, mode, rate, emotion_mode;
        Events expected;
    } cases[] = {
        {"US actor 0, parametric", 0, 0, 0, 4, 0,
         {"open us_dic.dat", "open us_zq2.dat", "load_HTS"}},
        {"US actor 1, units", 0, 1, 2, 4, 0,
         Join({{"open us_dic.dat", "open us2_zq2.dat", "load_HTS"}, Units("us2_wq3")})},
        {"US actor 5 at 16 kHz", 0, 5, 0, 0, 0, {"open us_dic.dat", "open us6_zq1.dat", "load_HTS"}},
        {"US actor 5 at 22 kHz", 0, 5, 0, 3, 0, {"open us_dic.dat", "open us2_zq2.dat", "load_HTS"}},
        {"French, units", 1, 0, 2, 4, 0,
         Join({{"open fr_dic.dat", "open fr_zq1.dat", "load_HTS"}, Units("fr_wq2")})},
        {"UK English", 2, 0, 0, 4, 0,
         {"open uk_dic.dat", "open uk_zq2.dat", "load_HTS", "open uk_lts.dat", "nVen_init_automata_uk"}},
        {"Spanish, units first", 3, 0, 2, 4, 0,
         Join({Units("sp_wq2"), {"open sp_dic.dat", "Load_MVTP", "open sp_zq1.dat", "load_HTS"}})},
        {"Russian, parametric", 10, 0, 0, 4, 0,
         {"open ru_dic.dat", "Load_MVTP", "open ru_zq1.dat", "load_HTS"}},
        {"Mandarin has no unit voice", 11, 0, 2, 4, 0,
         {"open cn_dic.dat", "Load_MVTP", "open cn_zq1.dat", "load_HTS"}},
        {"Korean actor 0", 6, 0, 0, 4, 0,
         {"open kr_dic.dat", "open kr_zq2.dat", "load_HTS", "loadTTS_Korean"}},
        {"Korean actor 1, units", 6, 1, 2, 4, 0,
         Join({{"open kr_dic.dat", "open kr2_zq2.dat", "load_HTS"}, Units("kr2_wq3"), {"loadTTS_Korean"}})},
        {"Korean emotional voice", 6, 2, 1, 4, 2,
         Join({{"open kr_dic.dat", "open kr_dic_emo_unit.dat", "LoadEmotion", "open kr3_zq2.dat", "load_HTS"},
               Units("kr3_wq3"), {"loadTTS_Korean"}})},
        {"Korean actor 5 shares actor 2's units", 6, 5, 2, 0, 0,
         Join({{"open kr_dic.dat", "open kr6_zq1.dat", "load_HTS"}, Units("kr3_wq3"), {"loadTTS_Korean"}})},
#ifndef NVEN_SERVICE_BUILD
        {"Japanese", 13, 0, 0, 4, 0, {"open jp_dic.dat", "Load_MVTP", "open jp_zq2.dat", "load_HTS"}},
#endif
    };
    WriteAllDataFiles();
    for (const Case& c : cases) {
        Select(c.lang, c.actor, c.mode, c.rate, c.emotion_mode);
        // Drops events left from setting up or from the previous row, so that the comparison
        // starts with this row's first open.
        Take();
        ASSERT_EQ(nVen_TTS_OpenDB(), 1) << c.name;
        EXPECT_EQ(Take(), c.expected) << c.name;
        EXPECT_EQ(g_bTTSDBOpened, 1);
        EXPECT_EQ(nVen_TTS_OpenDB(), 1) << c.name;  // already open: nothing reopened
        EXPECT_TRUE(Take().empty()) << c.name;
        // The close has to reset g_bTTSDBOpened; otherwise the next row's open would count as
        // already done and log nothing.
        ASSERT_EQ(nVen_TTS_CloseDB(), 1) << c.name;
        EXPECT_FALSE(AnyRecordOpen()) << c.name;
        EXPECT_EQ(g_bTTSDBOpened, 0);
        EXPECT_EQ(nVen_TTS_CloseDB(), 1);  // a second close finds nothing to do
    }
    // The text-processing languages differ only by prefix; those with a unit voice open it first.
    const char* prefix[] = {"us", "fr", "uk", "sp", "ge", "it", "kr", "mx", "pt", "br", "ru", "cn", "hk", "jp"};
#ifdef NVEN_SERVICE_BUILD
    const int last = 12;
#else
    const int last = 13;
#endif
    // Languages 0 to 2 have their own rows above, and 6 is skipped because Korean ends with its
    // own loader and has no Load_MVTP step.
    for (int lang = 3; lang <= last; ++lang) {
        if (lang == 6) continue;
        std::string p = prefix[lang];
        // These two resolve to the higher rate and so open the _zq2 file: language 7 expects
        // mx_zq2.dat, while language 4 expects ge_zq1.dat.
        bool k22 = lang == 7 || lang == 13;
        Events tp = {"open " + p + "_dic.dat", "Load_MVTP", "open " + p + (k22 ? "_zq2.dat" : "_zq1.dat"),
                     "load_HTS"};
        // Mode 2 is asked of every language, so those above 10 also show that a request for units
        // is passed over when the language has none. Language 4 expects the ge_wq2 files before
        // ge_dic.dat, and language 12 starts directly with hk_dic.dat.
        Select(lang, 0, 2);
        Take();
        ASSERT_EQ(nVen_TTS_OpenDB(), 1) << lang;
        EXPECT_EQ(Take(), lang <= 10 ? Join({Units(p + "_wq2"), tp}) : tp) << lang;
        ASSERT_EQ(nVen_TTS_CloseDB(), 1) << lang;
        EXPECT_FALSE(AnyRecordOpen()) << lang;
    }
}

TEST_F(VoiceDataTest, EachMissingFileGivesItsErrorCode) {
    struct Case {
        int lang, actor, mode;
        const char* missing;
        int (*open)();
        int code;
    } cases[] = {
        {0, 0, 2, "us_dic.dat", nVen_TTS_OpenDB_US, 4},
        {0, 0, 2, "us_zq2.dat", nVen_TTS_OpenDB_US, 4},
        {0, 0, 2, "us_wq2.dat", nVen_TTS_OpenDB_US, 2},
        {0, 0, 2, "us_wq2_pud.dat", nVen_TTS_OpenDB_US, 3},
        {0, 0, 2, "us_wq2_dic.dat", nVen_TTS_OpenDB_US, 3},
        {2, 0, 0, "uk_lts.dat", nVen_TTS_OpenDB_UK, 4},
        {3, 0, 2, "sp_wq2_pud.dat", nVen_TTS_OpenDB_MVTP, 3},
        {3, 0, 2, "sp_dic.dat", nVen_TTS_OpenDB_MVTP, 4},
        {6, 1, 2, "kr2_wq3_dic.dat", nVen_TTS_OpenDB_Kor, 3},
    };
    WriteAllDataFiles();
    // The code tells which kind of file is missing: 2 for the main unit file, 3 for its _pud or
    // _dic companion, and 4 for the language's dictionary, zq or lts file.
    for (const Case& c : cases) {
        Select(c.lang, c.actor, c.mode);
        RemoveDataFile(c.missing);
        // Taken just before the open. Both measurements empty the event log, so events logged in
        // between do not upset the comparison. Without the sanitizer both read 0 and the check
        // says nothing.
        size_t memory = AllocatedBytes();
        // Calls the language's own opener to see its detailed code; the tests that go through
        // nVen_TTS_OpenDB find TTS_ERR_DB_OPEN after a failure instead.
        EXPECT_EQ(c.open(), 0) << c.missing;
        EXPECT_EQ(g_stTTSVar->nErrCode, c.code) << c.missing;
        EXPECT_EQ(g_bTTSDBOpened, 0) << c.missing;
        EXPECT_FALSE(AnyRecordOpen()) << c.missing;
        EXPECT_EQ(AllocatedBytes(), memory) << c.missing << ": loaders not released";
        // Puts the file back so that the next row again lacks exactly one.
        WriteDataFile(c.missing);
    }
    // A missing file of an unused unit voice does not matter.
    Select(0, 0, 0);
    RemoveDataFile("us_wq2.dat");
    EXPECT_EQ(nVen_TTS_OpenDB_US(), 1);
    nVen_TTS_CloseDB();
}

TEST_F(VoiceDataTest, FailingLoaderReleasesWhatWasOpened) {
    WriteAllDataFiles();
    struct Case { const char* loader; int lang; } cases[] = {
        {"load_HTS", 0}, {"Load_tts_table", 0}, {"Load_MVTP", 4}, {"nVen_init_automata_uk", 2},
        {"loadTTS_Korean", 6},
    };
    for (Case c : cases) {
        // The assignment replaces the previous name, so one loader fails in each round while every
        // file is present.
        fake::script.failingLoaders = {c.loader};
        // Mode 2 is needed to reach Load_tts_table at all. It also makes later failures harder:
        // for language 4 the units are already loaded when Load_MVTP fails, and loadTTS_Korean
        // comes after everything else, so all earlier work has to be undone.
        Select(c.lang, 0, 2);
        size_t memory = AllocatedBytes();
        EXPECT_EQ(nVen_TTS_OpenDB(), 0) << c.loader;
        EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_DB_OPEN) << c.loader;
        EXPECT_FALSE(AnyRecordOpen()) << c.loader;
        EXPECT_EQ(AllocatedBytes(), memory) << c.loader;
    }
}

TEST_F(VoiceDataTest, EmotionalVoiceWithoutEmotionFileFallsBackToAFixedEmotion) {
    WriteAllDataFiles();
    RemoveDataFile("kr_dic_emo_unit.dat");
    Select(6, 2, 0, 4, 2);
    // A value other than 0, so that the 0 read below can only come from the fallback.
    g_nTTS_VoiceEmotion = 6;
    // Unlike the files in the error code table, the emotion file is optional: the open succeeds,
    // and the emotion mode drops from 2 to 1.
    EXPECT_EQ(nVen_TTS_OpenDB(), 1);
    EXPECT_EQ(g_nTTS_VoiceEmotion, 0);
    EXPECT_EQ(g_nTTS_UseEmotionMode, 1);
    nVen_TTS_CloseDB();
    EXPECT_FALSE(AnyRecordOpen());
}

TEST_F(VoiceDataTest, ThousandFailingRequestsLeaveNothingBehind) {
    WriteAllDataFiles();
    // The emotional Korean voice: the one that may open unit files (requests re-check it).
    const char* missing[] = {"kr_dic.dat", "kr3_zq2.dat", "kr3_wq3.dat", "kr3_wq3_pud.dat",
                             "kr3_wq3_dic.dat"};
    Select(6, 2, 2, 4, 1);
    std::vector<int> reported;
    // Room for the warm-up report and the 1000 that follow. Without it push_back would reallocate
    // between the two memory measurements and look like a leak.
    reported.reserve(1001);
    // The callback is a plain function pointer, so the lambda may not capture anything; a static
    // variable can be used without a capture.
    static std::vector<int>* sink;
    sink = &reported;
    // Warm up once so lazily allocated library state does not count.
    RemoveDataFile(missing[0]);
    nVen_PlayTTS("Hello.", [](int code) { sink->push_back(code); });
    WriteDataFile(missing[0]);
    int fds = OpenDescriptors();
    size_t memory = AllocatedBytes();
    for (int i = 0; i < 1000; ++i) {
        // Each of the five files is missing 200 times, so the failure strikes at different depths,
        // from the first open to the last unit file.
        const char* name = missing[i % 5];
        RemoveDataFile(name);
        ASSERT_EQ(nVen_PlayTTS("Hello.", [](int code) { sink->push_back(code); }), 0) << name;
        ASSERT_EQ(g_stTTSVar->nErrCode, TTS_ERR_DB_OPEN);
        WriteDataFile(name);
    }
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_EQ(AllocatedBytes(), memory);
    // Comparing the whole vector also fixes the number of reports: one for each request, none lost
    // or doubled.
    EXPECT_EQ(reported, std::vector<int>(1001, TTS_CB_DATA_FILE));
    EXPECT_EQ(nVen_TTS_GetStatus(), TTS_ST_IDLE);
}

TEST_F(VoiceDataTest, FileRecordRefusesTextModesAndTracksPosition) {
    // Byte k of this file has the value k, so a byte read back also tells which offset it came
    // from.
    WriteDataFile("ten.dat", 10);
    std::string path = "/sdcard/ZIdOvarORIV/ten.dat";
    stIORec rec{};
    // A refused text mode still leaves its mark in bTextMode, but no stream. The same record can
    // be opened again afterwards without a close.
    EXPECT_EQ(nVen_TTS_fopen(&rec, path.c_str(), "r"), 0);
    EXPECT_EQ(rec.fp, nullptr);
    EXPECT_EQ(rec.bTextMode, 1);
    EXPECT_EQ(nVen_TTS_fopen(&rec, path.c_str(), "rx"), 0);  // unknown mode after a text mode
    ASSERT_EQ(nVen_TTS_fopen(&rec, path.c_str(), "rb"), 1);
    EXPECT_EQ(rec.nPos, 0);
    EXPECT_EQ(rec.nSize, 10);
    EXPECT_STREQ(rec.szMode, "rb");
    uint32_t words[4] = {};
    // From offset 8 only half an item of 4 bytes is left, so no whole item is counted, yet the
    // position moves over those 2 bytes to 10.
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 8, SEEK_SET, words, 4, 4), 0u);  // 2 bytes left
    EXPECT_EQ(rec.nPos, 10);
    unsigned char b[3];
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 2, SEEK_SET, b, 1, 3), 3u);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(rec.nPos, 5);
    // On from where the last read ended, then back and forth.
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 5, SEEK_SET, b, 1, 2), 2u);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 6);
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 3, SEEK_SET, b, 1, 1), 1u);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 8, SEEK_SET, b, 1, 3), 2u);
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 10, SEEK_SET, b, 1, 1), 0u);  // at the end
    // Having reached the end does not stick: a seek back makes the last byte readable again.
    EXPECT_EQ(nVen_TTS_fseek_fread(&rec, 9, SEEK_SET, b, 1, 1), 1u);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(rec.nPos, 10);
    EXPECT_EQ(nVen_TTS_fclose(&rec), 0);
    EXPECT_EQ(nVen_TTS_fclose(&rec), 0);  // no file: nothing to close
    EXPECT_EQ(nVen_TTS_fopen(&rec, nullptr, "rb"), 0);
}

// A data file read through its mapping gives what the stream gives: the same items, bytes
// of a last partial item, positions and failed seeks. The user dictionary's record reads
// through the stream and serves as the reference.
TEST_F(VoiceDataTest, AMappedFileReadsAsItsStreamDoes) {
    WriteDataFile("ten.dat", 10);
    const std::string path = "/sdcard/ZIdOvarORIV/ten.dat";
    stIORec mapped{};
    // This global record is the one that reads through the stream, so it has to be this object and
    // not another local one.
    stIORec& stream = g_iorec_UserDic;
    ASSERT_EQ(nVen_TTS_fopen(&mapped, path.c_str(), "rb"), 1);
    ASSERT_EQ(nVen_TTS_fopen(&stream, path.c_str(), "rb"), 1);
    struct Step {
        bool seek_only;  // a seek alone, or a seek and a read
        long offset;
        int whence;
        size_t size, count;
    };
    // The order of the steps matters, because positions carry over. Three bytes read from offset 1
    // leave the position at 4, so the SEEK_CUR step of 2 starts at 6. Three back from the end is
    // offset 7, where only 3 of the 5 bytes asked for exist. Offsets before the start and the
    // whence value 7 are there to fail.
    const Step steps[] = {
        {false, 2, SEEK_SET, 1, 3},  {false, 5, SEEK_SET, 2, 2},  {false, 8, SEEK_SET, 4, 2},
        {false, 9, SEEK_SET, 1, 4},  {false, 10, SEEK_SET, 1, 1}, {false, 14, SEEK_SET, 1, 1},
        {false, -1, SEEK_SET, 1, 1}, {false, 1, SEEK_SET, 3, 1},  {false, 2, SEEK_CUR, 1, 2},
        {false, -3, SEEK_END, 1, 5}, {false, -12, SEEK_END, 1, 1}, {false, 0, SEEK_SET, 4, 0},
        {false, 3, 7, 1, 1},         {true, 4, SEEK_SET, 0, 0},   {true, 20, SEEK_SET, 0, 0},
        {true, -30, SEEK_CUR, 0, 0}, {true, -4, SEEK_END, 0, 0},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << st.offset << " from " << st.whence << ", " << st.count << " x " << st.size);
        unsigned char a[16], b[16];
        // Both buffers start with the same filler, so comparing all 16 bytes also catches a read
        // that writes further in one buffer than in the other.
        std::memset(a, 0xEE, sizeof a);
        std::memset(b, 0xEE, sizeof b);
        if (st.seek_only) {
            EXPECT_EQ(nVen_TTS_fseek(&mapped, st.offset, st.whence), nVen_TTS_fseek(&stream, st.offset, st.whence));
            // and a read on from there, without a seek
            EXPECT_EQ(nVen_TTS_fread(a, 1, 3, &mapped), nVen_TTS_fread(b, 1, 3, &stream));
        } else {
            EXPECT_EQ(nVen_TTS_fseek_fread(&mapped, st.offset, st.whence, a, st.size, st.count),
                      nVen_TTS_fseek_fread(&stream, st.offset, st.whence, b, st.size, st.count));
        }
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
        EXPECT_EQ(mapped.nPos, stream.nPos);
    }
    // The mapped record's stream never moved: its reads came from the mapping.
    EXPECT_EQ(std::ftell(mapped.fp), 0);
    EXPECT_EQ(nVen_TTS_fclose(&mapped), 0);
    EXPECT_EQ(nVen_TTS_fclose(&stream), 0);
}

// A reader's own mapping of a whole file: its bytes outlive the record's close; every
// record the stream must serve (another mode, the user dictionary, an empty file) is refused.
TEST_F(VoiceDataTest, AWholeFileMappingIsGivenOnlyForReadOnlyDataFiles) {
    WriteDataFile("ten.dat", 10);
    WriteDataFile("empty.dat", 0);
    const std::string dir = "/sdcard/ZIdOvarORIV/";
    unsigned char expected[10];
    stIORec rec{};
    ASSERT_EQ(nVen_TTS_fopen(&rec, (dir + "ten.dat").c_str(), "rb"), 1);
    // This read leaves the record at the end of the file; the mapping must begin at byte 0 all the
    // same.
    ASSERT_EQ(nVen_TTS_fread(expected, 1, 10, &rec), 10u);
    size_t size = 0;
    const unsigned char* view = nVen_TTS_fmap(&rec, &size);
    ASSERT_NE(view, nullptr);
    // Closed before the bytes are compared, because the view belongs to the caller and lasts until
    // nVen_TTS_funmap gets it back with its size.
    EXPECT_EQ(nVen_TTS_fclose(&rec), 0);
    ASSERT_EQ(size, 10u);
    EXPECT_EQ(std::memcmp(view, expected, 10), 0);
    nVen_TTS_funmap(view, size);
    struct Refused {
        stIORec* rec;
        const char* name;
        const char* mode;
    };
    stIORec other{};
    for (const Refused& r : {Refused{&other, "ten.dat", "rb+"}, Refused{&g_iorec_UserDic, "ten.dat", "rb"},
                             Refused{&other, "empty.dat", "rb"}}) {
        SCOPED_TRACE(testing::Message() << r.name << " " << r.mode);
        // The open itself must succeed, so that the null below is a refusal to map and not the
        // result of a missing file.
        ASSERT_EQ(nVen_TTS_fopen(r.rec, (dir + r.name).c_str(), r.mode), 1);
        size = 7;
        EXPECT_EQ(nVen_TTS_fmap(r.rec, &size), nullptr);
        EXPECT_EQ(nVen_TTS_fclose(r.rec), 0);
    }
    stIORec closed{};
    EXPECT_EQ(nVen_TTS_fmap(&closed, &size), nullptr);
}

TEST_F(VoiceDataTest, PathLongerThanThePathBufferIsRefused) {
    WriteAllDataFiles();
    Select(1, 0, 0);
    // The directory alone has 8 + 95 + 1 = 104 characters, and fr_dic.dat would bring the path to
    // 114.
    std::string longDir = "/sdcard/" + std::string(95, 'd') + "/";
    std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "%s", longDir.c_str());
    EXPECT_EQ(nVen_TTS_OpenDB_French(), 0);
    EXPECT_EQ(g_stTTSVar->nErrCode, TTS_ERR_DATA_FILE);
    // The refused path must still leave a terminated string within the buffer.
    EXPECT_LT(std::strlen(g_szTTSFilePath), sizeof g_szTTSFilePath);
}

}  // namespace
