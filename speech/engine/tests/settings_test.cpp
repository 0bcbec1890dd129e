// Settings: setter checks per language and voice, application profiles and request
// re-checks, the English phone-set switch, the user dictionary (files from the test-side
// writer, plain and scrambled) and the byte filters.
#include <android/log.h>
#include <android/log_capture.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_services.h"
#include "speech/english_phone_sets.h"
#include "speech/tts_settings.h"
#include "tools/userdic_writer.h"

namespace {

// Sets the language in both places the engine keeps it, the global and the request's cLanguage.
// The actor is written straight to the global, past the setter's check, so a test can also start
// from a value the setter would refuse.
void Voice(int language, int actor) {
    g_nTTS_Language = language;
    gTI_pVariable->cLanguage = static_cast<int8_t>(language);
    g_nTTS_VoiceActor = actor;
}

}  // namespace

TEST(SettingsTest, VoiceActorPerLanguage) {
    // A refused actor still changes the stored one: the setter returns 0 and falls back to a
    // default, which is 0 for languages 6, 1 and 3 but 1 for language 0. So {0, 2, 1, 0} asks for
    // actor 2, gets 0 back and leaves actor 1.
    struct Case { int lang, actor, stored, ok; } cases[] = {
        {6, 0, 0, 1}, {6, 1, 1, 1}, {6, 2, 2, 1}, {6, 5, 5, 1}, {6, 3, 0, 0}, {6, -1, 0, 0},
        {0, 0, 0, 1}, {0, 1, 1, 1}, {0, -1, 1, 0}, {0, 2, 1, 0}, {1, 0, 0, 1}, {1, 1, 0, 0},
        {3, 5, 0, 0},
    };
    for (Case c : cases) {
        // Starting from actor 0 proves that the 1 expected after a refusal in language 0 was
        // written by the setter and is not left over.
        Voice(c.lang, 0);
        EXPECT_EQ(nVen_SetTTS_VoiceActor(c.actor), c.ok) << c.lang << "/" << c.actor;
        EXPECT_EQ(nVen_GetTTS_VoiceActor(), c.stored) << c.lang << "/" << c.actor;
    }
    Voice(6, 0);
    g_nTTS_VoiceEmotion = 0;
    // Picking actor 2 also moves the emotion from 0 to 6 and the use mode to 2, so a caller who
    // wants another emotion has to set it after the voice.
    nVen_SetTTS_VoiceActor(2);
    EXPECT_EQ(g_nTTS_VoiceEmotion, 6);
    EXPECT_EQ(g_nTTS_UseEmotionMode, 2);
}

TEST(SettingsTest, EmotionAndSynthesisModeFollowTheVoice) {
    // With actor 2 of language 6 the use mode follows the emotion: 0 and 4 give 1, 6 gives 2 and 5
    // gives 3. A refused value stores emotion 0 with use mode 0. Language 0 accepts emotion 0,
    // also with use mode 0.
    struct Case { int lang, actor, emotion, stored, use_mode, ok; } emotions[] = {
        {6, 2, 0, 0, 1, 1}, {6, 2, 4, 4, 1, 1}, {6, 2, 6, 6, 2, 1}, {6, 2, 5, 5, 3, 1},
        {6, 2, 7, 0, 0, 0}, {6, 2, -1, 0, 0, 0}, {6, 0, 3, 0, 0, 0}, {0, 0, 0, 0, 0, 1},
    };
    for (Case c : emotions) {
        Voice(c.lang, c.actor);
        // No row expects 9, so a setter path that leaves the use mode untouched fails the check.
        g_nTTS_UseEmotionMode = 9;
        EXPECT_EQ(nVen_SetTTS_Emotion(c.emotion), c.ok) << c.emotion;
        EXPECT_EQ(g_nTTS_VoiceEmotion, c.stored) << c.emotion;
        EXPECT_EQ(g_nTTS_UseEmotionMode, c.use_mode) << c.emotion;
    }
    struct Mode { int lang, actor, mode, stored, ok, pa; } modes[] = {
        {6, 2, 1, 1, 1, 1}, {6, 2, 2, 2, 1, 1}, {6, 2, 3, 0, 0, 0}, {6, 0, 1, 0, 0, 0},
        {0, 0, 0, 0, 1, 0}, {0, 0, 2, 0, 0, 0},
    };
    for (Mode c : modes) {
        Voice(c.lang, c.actor);
        // The flag starts at 1 to show who clears it: it survives an accepted mode 1 or 2, and is
        // cleared by mode 0 and by a refused mode.
        g_nTTS_PASentence = 1;
        EXPECT_EQ(nVen_SetTTS_SynthesisMode(c.mode), c.ok) << c.lang << "/" << c.mode;
        EXPECT_EQ(nVen_GetTTS_SynthesisMode(), c.stored);
        EXPECT_EQ(g_nTTS_PASentence, c.pa) << c.lang << "/" << c.mode;
    }
}

TEST(SettingsTest, ValueSetters) {
    // The factor is 16.16 fixed point, where 65536 is 1.0 and a step is a tenth; steps beyond 3
    // either way are clamped, yet still return 1. Fractions do not all go the same way: step -2 is
    // 52428.8 and is stored as 52429, step 3 is 85196.8 and is stored as 85196. A change to the
    // arithmetic can therefore move a value by one.
    struct Pitch { int step; int32_t factor; } pitches[] = {
        {-7, 45875}, {-3, 45875}, {-2, 52429}, {-1, 58982}, {0, 65536}, {1, 72090}, {2, 78643}, {3, 85196}, {9, 85196},
    };
    for (Pitch p : pitches) {
        EXPECT_EQ(nVen_SetTTS_Pitch(p.step), 1);
        EXPECT_EQ(g_nTTS_ctrlF0, p.factor) << p.step;
    }
    // A non-zero start shows that setting the play rate also resets this second rate to 0.
    nven_speaking_rate = 5;
    EXPECT_EQ(nVen_TTS_PlayRate_Setting(-4), -4);
    EXPECT_EQ(g_nTTS_SpeechSpeed, -4);
    EXPECT_EQ(nven_speaking_rate, 0);
    // The refused rows come after accepted ones for the same global, so their stored 0 shows that
    // a refusal overwrites the earlier value: rate 2 replaces 4 with 0, and application 12
    // replaces 9999 with 0.
    struct Coded { int (*set)(int); int32_t* global; int value, stored, ok; } coded[] = {
        {nVen_SetTTS_SmplRate, &g_nTTS_SmplRate, 3, 3, 1}, {nVen_SetTTS_SmplRate, &g_nTTS_SmplRate, 4, 4, 1},
        {nVen_SetTTS_SmplRate, &g_nTTS_SmplRate, 2, 0, 0}, {nVen_SetTTS_Application, &g_nTTS_Application, 11, 11, 1},
        {nVen_SetTTS_Application, &g_nTTS_Application, 9999, 9999, 1},
        {nVen_SetTTS_Application, &g_nTTS_Application, 12, 0, 0},
    };
    for (Coded c : coded) {
        EXPECT_EQ(c.set(c.value), c.ok) << c.value;
        EXPECT_EQ(*c.global, c.stored) << c.value;
    }
    EXPECT_EQ(nVen_SetTTS_Mode(1), 1);
    EXPECT_EQ(nVen_SetTTS_Mode(2), 0);
    EXPECT_EQ(nVen_GetTTS_Mode(), 1);
    // A path that is too long is cut to 255 characters and still reported as set. The short path
    // that follows must end with its own terminator, or the tail of the long one would show
    // through.
    std::string path(300, 'p');
    EXPECT_EQ(nVen_SetTTS_DBPATH(path.c_str()), 1);
    EXPECT_EQ(std::string(g_TTSDB_PATH), path.substr(0, 255));
    EXPECT_EQ(nVen_SetTTS_DBPATH("/data/tts/"), 1);
    EXPECT_STREQ(g_TTSDB_PATH, "/data/tts/");
}

TEST(SettingsTest, ApplicationProfilesComeAndGo) {
    // Korean, actor 0: the profile picks the emotional voice and a faster step.
    Voice(6, 0);
    g_nTTS_SynthesisMode = 0;
    // Speed 2 and synthesis mode 0 are the values the profile has to save and later give back.
    nVen_TTS_PlayRate_Setting(2);
    nVen_TTS_CustomizatioToAPP(1);
    EXPECT_EQ(g_bAppCustomised, 1);
    EXPECT_EQ(g_nTTS_SpeechSpeed, -1);
    EXPECT_EQ(g_nTTS_VoiceActor, 2);
    EXPECT_EQ(g_nTTS_VoiceEmotion, 6);
    EXPECT_EQ(g_nTTS_SynthesisMode, 0);   // judged on the voice before the change
    nVen_TTS_CustomizatioToAPP(1);        // now actor 2 with emotion from the text
    EXPECT_EQ(g_nTTS_SynthesisMode, 1);
    g_nTTS_Application = 8;
    // Speed 2 comes back although the second call began at speed -1, so the values are saved on
    // entering a profile and not again while one is active.
    nVen_TTS_CustomizatioToAPP(8);        // ends the profile: saved values come back
    EXPECT_EQ(g_bAppCustomised, 0);
    EXPECT_EQ(g_nTTS_SpeechSpeed, 2);
    EXPECT_EQ(g_nTTS_SynthesisMode, 0);
    EXPECT_EQ(g_nTTS_Application, 0);

    // Code 1 changes the actor as well as the speed, to 2 in language 6 and to 1 in language 0,
    // while code 10 keeps actor 1. Rows expecting speed 0 follow a row that left -1, so the 0 is
    // written by the call.
    struct Case { int lang, actor, code, speed, actor_after; } cases[] = {
        {6, 1, 10, -1, 1}, {6, 1, 1, -1, 2}, {6, 5, 11, 0, 5}, {0, 0, 1, -1, 1}, {3, 0, 10, 0, 0},
    };
    for (Case c : cases) {
        Voice(c.lang, c.actor);
        // Clearing the flag makes each row enter its profile afresh; otherwise it would count as a
        // call made inside the previous row's profile.
        g_bAppCustomised = 0;
        nVen_TTS_CustomizatioToAPP(c.code);
        EXPECT_EQ(g_nTTS_SpeechSpeed, c.speed) << c.lang << "/" << c.code;
        EXPECT_EQ(g_nTTS_VoiceActor, c.actor_after) << c.lang << "/" << c.code;
    }
    Voice(6, 2);
    g_nTTS_UseEmotionMode = 2;
    g_bAppCustomised = 0;
    nVen_TTS_CustomizatioToAPP(9999);
    EXPECT_EQ(g_bAppCustomised, 1);
    EXPECT_EQ(g_nTTS_SynthesisMode, 1);
}

TEST(SettingsTest, RequestStartRechecksTheSettings) {
    // These values could not come from the setters for language 0. The check repairs them with the
    // setters' own fallbacks, actor 1, emotion 0 and mode 0, and still returns 1.
    Voice(0, 7);
    g_nTTS_VoiceEmotion = 3;
    g_nTTS_SynthesisMode = 2;
    EXPECT_EQ(nVen_TTS_SettingCheck(), 1);
    EXPECT_EQ(g_nTTS_VoiceActor, 1);
    EXPECT_EQ(g_nTTS_VoiceEmotion, 0);
    EXPECT_EQ(g_nTTS_SynthesisMode, 0);
    Voice(6, 2);
    g_nTTS_VoiceEmotion = 6;
    g_nTTS_UseEmotionMode = 2;
    g_nTTS_SynthesisMode = 2;
    // A valid combination has to pass through unchanged, including the use mode that belongs to
    // emotion 6.
    nVen_TTS_SettingCheck();
    EXPECT_EQ(g_nTTS_VoiceEmotion, 6);
    EXPECT_EQ(g_nTTS_UseEmotionMode, 2);
    EXPECT_EQ(g_nTTS_SynthesisMode, 2);
    g_nTTS_VoiceEmotion = 7;
    nVen_TTS_SettingCheck();
    EXPECT_EQ(g_nTTS_VoiceEmotion, 0);
    EXPECT_EQ(g_nTTS_UseEmotionMode, 0);
}

// Only the service build traces the settings at a request start (and a missing user
// dictionary); the plug-in build logs none of it.
TEST(SettingsTest, ServiceBuildTracesTheSettings) {
    // Static because the capture callback is a lambda without captures, which can reach this list
    // only if it is not an ordinary local.
    static std::vector<std::string> lines;
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    android_log_set_capture([](int, const char* tag, const char* text, void*) {
        if (std::string(tag) == "RAVODUre") lines.push_back(text);
    }, nullptr);
    Voice(6, 2);
    g_nTTS_VoiceEmotion = 3;
    g_nTTS_UseEmotionMode = 1;
    g_nTTS_ctrlF0 = 72090;
    g_nTTS_Application = 1;
    g_nTTS_SpeechSpeed = -2;
    g_nTTS_SmplRate = 4;
    nVen_TTS_SettingCheck();
    char text[] = "hola";
    g_nTTS_Language = 3;
    gTI_pVariable->cLanguage = 3;
    // The directory does not exist, so opening the dictionary fails and gives the last of the
    // expected lines.
    std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "/nonexistent/");
    nVen_sms_UserDictionary(text);
    // Capture is removed before the checks, so later log output no longer lands in the list.
    android_log_set_capture(nullptr, nullptr);
#ifdef NVEN_SERVICE_BUILD
    // F1.1 is the pitch factor as a decimal: 72090 / 65536 is about 1.1.
    EXPECT_EQ(lines, (std::vector<std::string>{"[TTS]Setting: L6, VA2, VE3 F1.1 EM1, AP1", "[TTS]Setting: PS-2",
                                               "[TTS]Setting: FS2", "[TTS]Error: OpenError-USERDICDB"}));
#else
    EXPECT_TRUE(lines.empty());
#endif
}

TEST(SettingsTest, EnglishPhoneSetsFollowTheLanguage) {
    nVen_SetTTS_Variable_UK(2);
    EXPECT_EQ(EnglishPhoneSet, UKEnglishPhoneSet);
    EXPECT_EQ(PhoneTableEng, PhoneTableEng_UK);
    EXPECT_EQ(nTTSNumStressPhone, 81);
    // Language 5 shares the UK tables with language 2. The closing call with 0 must switch the
    // tables and the stress phone count back together, from 81 to 78.
    nVen_SetTTS_Variable_UK(5);
    EXPECT_EQ(pcIsVowel, pcIsVowel_UK);
    nVen_SetTTS_Variable_UK(0);
    EXPECT_EQ(EnglishPhoneSet, USEnglishPhoneSet);
    EXPECT_EQ(pcPhoneAccentEng, pcPhoneAccentEng_US);
    EXPECT_EQ(nTTSNumStressPhone, 78);
}

// Files are written under dataDir_ while the engine is given an /sdcard path, so these tests rely
// on both leading to the same file.
class UserDictionaryTest : public EngineTest {
protected:
    void Dictionary(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(userdic::Write(dataDir_ + name, bytes));
    }
    // The language selects both the dictionary file and the entries that apply. The text is copied
    // because the function takes a writable buffer; the result is read from pNewTextTTS.
    std::string Rewrite(const char* text, int language = TTS_LANG_US_ENGLISH) {
        gTI_pVariable->cLanguage = static_cast<int8_t>(language);
        std::string copy = text;
        EXPECT_EQ(nVen_sms_UserDictionary(copy.data()), 1) << text;
        return pNewTextTTS;
    }
    void SetUp() override {
        EngineTest::SetUp();
        std::snprintf(g_TTSDB_PATH, sizeof g_TTSDB_PATH, "/sdcard/ZIdOvarORIV/");
    }
};

TEST_F(UserDictionaryTest, ReplacesWordsKeepingOneTrailingMark) {
    // The leading number limits where an entry applies: 1 works for US English, 2 for Spanish, 0
    // for both, and 7 for neither. Entries that do not apply are still loaded, hence the count of
    // 5.
    const std::vector<userdic::Entry> entries = {
        {1, "brb", "be right back"}, {2, "q", "que"}, {0, "thx", "thanks"}, {1, "<3", "love"}, {7, "ok", "KO"},
    };
    for (bool scrambled : {false, true}) {
        Dictionary("us_user_dic.dat", userdic::Build(entries, scrambled));
        EXPECT_EQ(Rewrite("ok brb!!"), "ok be right back! ") << scrambled;
        EXPECT_EQ(user_dict_num, 5);
        EXPECT_STREQ(udict[0].szValue, "be right back");
        // Runs of spaces shrink to one, a line break stays without an added space, and brbx is
        // left alone because only whole words match.
        EXPECT_EQ(Rewrite("q  thx.\n<3 brbx"), "q thanks.\nlove brbx ") << scrambled;
    }
    Dictionary("sp_user_dic.dat", userdic::Build(entries));
    EXPECT_EQ(Rewrite("q brb thx", TTS_LANG_SPANISH), "que brb thanks ");
    EXPECT_EQ(g_iorec_UserDic.fp, nullptr);
}

TEST_F(UserDictionaryTest, CountsAreBoundedAndMissingFilesReported) {
    std::vector<userdic::Entry> many;
    // Indexes start at 0, so w499 is the 500th entry and the last one kept, while w500 falls past
    // the limit and stays as typed.
    for (int i = 0; i < 700; ++i) many.push_back({0, "w" + std::to_string(i), "v"});
    Dictionary("uk_user_dic.dat", userdic::Build(many));
    EXPECT_EQ(Rewrite("w499 w500", TTS_LANG_UK_ENGLISH), "v w500 ");
    EXPECT_EQ(user_dict_num, 500);
    // A count larger than the file holds: what is there is read.
    Dictionary("uk_user_dic.dat", userdic::Build({{0, "a", "b"}}, true, 3));
    EXPECT_EQ(Rewrite("a", TTS_LANG_UK_ENGLISH), "b ");
    // The count drops from 500 to the one entry actually read, not the 3 the file claims, which
    // also shows that the rewritten file was loaded anew.
    EXPECT_EQ(user_dict_num, 1);

    gTI_pVariable->cLanguage = TTS_LANG_MEXICAN_SPANISH;
    gTI_pVariable->nErrCode = 0;
    char text[] = "hola";
    // Called directly because Rewrite expects a return of 1.
    EXPECT_EQ(nVen_sms_UserDictionary(text), 0);
    EXPECT_EQ(gTI_pVariable->nErrCode, TTS_ERR_DATA_FILE);
}

// A lone non-ASCII character is replaced only inside a spoken-keyboard announcement, and
// a replacement repeating the announcement's "capital" loses it.
TEST_F(UserDictionaryTest, LoneCharacterOnlyInsideKeyboardAnnouncements) {
    Dictionary("us_user_dic.dat", userdic::Build({{0, "\xc3\xa9", "capital e-acute"}}));
    // Plain replacement would give "capital capital e-acute".
    EXPECT_EQ(Rewrite("capital \xc3\xa9"), "capital e-acute ");
    EXPECT_EQ(Rewrite("x \xc3\xa9"), "x \xc3\xa9 ");
    EXPECT_EQ(Rewrite("\xc3\xa9"), "capital e-acute ");  // the whole text is that character
}

TEST_F(UserDictionaryTest, SpellsDigitsInModeOne) {
    // An empty dictionary is still needed, since a missing file makes the call return 0.
    Dictionary("us_user_dic.dat", userdic::Build({}));
    gTI_pVariable->unMode = 1;
    // A hyphen between digits becomes a comma and a space, while one between letters stays.
    EXPECT_EQ(Rewrite("2013 3-4 a-b"), "2 0 1 3 3, 4 a-b ");
    std::string digits(90, '9');
    char word[TTS_UDICT_WORD];
    std::memcpy(word, digits.c_str(), digits.size() + 1);
    // Ninety digits with spaces between them need 179 characters, so the output is cut to leave
    // room for the terminator.
    Process_Digit(word);  // stays within its buffer
    EXPECT_EQ(std::strlen(word), static_cast<size_t>(TTS_UDICT_WORD - 1));
    gTI_pVariable->unMode = 0;
}

TEST_F(UserDictionaryTest, ByteFiltersOfEnglishAndJapanese) {
    char english[] = "caf\xc3\xa9 ok\xff";
    nVen_Proc4AbnormalTextUSUK(english);
    EXPECT_STREQ(english, "caf ok");
    // The pound and degree signs stay whole for the front end to read; a lone lead byte
    // or one before another trail byte goes as any other.
    char signs[] = "\xc2\xa3" "3 at 20\xc2\xb0, \xc2\xa9\xc2 x\xc2";
    nVen_Proc4AbnormalTextUSUK(signs);
    EXPECT_STREQ(signs, "\xc2\xa3" "3 at 20\xc2\xb0,  x");
    // Each three-byte ideographic zero becomes one ASCII 0, while the full stop, also three bytes,
    // stays. The literal is split before the 5 because a hex escape would otherwise take that
    // digit in.
    char japanese[] = "1\xe3\x80\x87\xe3\x80\x87" "5\xe3\x80\x82";
    nVen_Proc4AbnormalTextJPN(japanese);
    EXPECT_STREQ(japanese, "1005\xe3\x80\x82");
    // Through a request: the US English text reaches analysis without the byte.
    WriteAllDataFiles();
    g_nTTS_Language = TTS_LANG_US_ENGLISH;
    ASSERT_EQ(nVen_PlayTTS("Caf\xc3\xa9 time.", nullptr), 1);
    EXPECT_EQ(fake::textSeen, "Caf time.");
}
