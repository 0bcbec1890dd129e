// The content model and the "$KRV" file: a content built from ImageMagick pictures, an
// ffmpeg movie clip and MP3, texts, a sticker and a bundle, written and read back; golden
// bytes of a content without media; older layouts from the test-side writer with the
// fix-ups they get; damaged files; and the safe forms of writing and of resources.
#include <content/krv_lib.h>
#include <content/krv_mib.h>
#include <krv/krv_error.h>
#include <mp4/krv_mp4.h>
#include <platform/clock.h>

#include "clips.h"
#include "layout_writer.h"
#include "peers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace {

using contenttest::Bytes;
using contenttest::Le32;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

// The keys are given as byte escapes so that the bytes compared do not depend on the encoding of
// this source file.
const char kRolling[] = "\xB1\xBC\xB7\xAF\xBF\xC0\xB4\xC2\xBF\xF8";  // 굴러오는원
const char kNoEffect[] = "\xB9\xAB\xC8\xBF\xB0\xFA";                 // 무효과
// The version that Encode is expected to write. The golden layout and the newest text form below
// depend on it too.
const char kVersion[] = "2.0.0.355.08VOV110819";

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. If ffmpeg fails, the test is marked failed and goes on with whatever could be read.
Bytes Mp3() {
    EXPECT_TRUE(testsupport::ProgramInstalled("ffmpeg"));
    ScratchDir dir;
    EXPECT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame " +
                                      dir.Path("a.mp3")),
              0);
    return ReadFile(dir.Path("a.mp3"));
}

// The exact bytes put on disk, kept so that what comes back from the content file can be compared
// byte for byte.
struct Media {
    Bytes jpg, png, mp4, mp3, alf, bundleFile;
};

// A content of every kind of part, written to dir/c.krv.
Media BuildAndWrite(ScratchDir& dir, CKrvLib& lib, CKrvMib& mib, int* result) {
    Media m;
    // The widths 40 and 20 are expected again after reading, and the 20 columns of the PNG also
    // serve as the sticker's sheet.
    m.jpg = contenttest::MagickImage("-size 40x30 gradient:yellow-green", "jpg");
    m.png = contenttest::MagickImage("-size 20x10 xc:blue -alpha set", "png");
    m.mp4 = mp4test::Clip("xvid.mp4");
    m.mp3 = Mp3();
    m.bundleFile = Bytes(1000, 'b');
    EXPECT_TRUE(WriteFile(dir.Path("a.jpg"), m.jpg));
    EXPECT_TRUE(WriteFile(dir.Path("b.png"), m.png));
    EXPECT_TRUE(WriteFile(dir.Path("c.mp4"), m.mp4));
    EXPECT_TRUE(WriteFile(dir.Path("s.mp3"), m.mp3));
    EXPECT_TRUE(WriteFile(dir.Path("notes.txt"), m.bundleFile));
    // Media are only read: a read-only file is as good as any.
    chmod(dir.Path("a.jpg").c_str(), 0444);

    CSticker sticker;
    std::strcpy(sticker.m_szName, "star-sticker");
    sticker.m_nWidth = 320;
    sticker.m_nHeight = 240;
    intptr_t canvas = sticker.SetCanvas();
    sticker.SetCanvasTypeAuto(canvas, 5, 6);
    // The sheet is declared as 2 frames, so its 20 columns become two pictures of 10.
    sticker.SetImage(canvas, dir.Path("b.png").c_str(), 2);
    _ST_PLAYITEM item = {0, 1, 100, 0, 100, 100, 10, 10};
    sticker.SetItem(canvas, &item);
    // The sticker file has to exist before the content is encoded, since until then the effect
    // holds only its path.
    EXPECT_EQ(sticker.Encode(dir.Path("star.alf").c_str(), ""), 0);
    m.alf = ReadFile(dir.Path("star.alf"));

    EXPECT_EQ(lib.SetContent(320, 240, KRV_CONTENT_SLIDESHOW, nullptr), 0);
    EXPECT_EQ(lib.SetTitle("holiday"), 0);
    // The clips follow each other without gaps and the last ends at 9000 + 2000, which gives the
    // run time of 11000 checked later. The first and last use the same picture on purpose, to show
    // that it is stored once.
    intptr_t c1 = lib.SetClip(0, 3000, dir.Path("a.jpg").c_str(), 0, 0);
    intptr_t c2 = lib.SetClip(3000, 2000, dir.Path("b.png").c_str(), 0, 0);
    intptr_t c3 = lib.SetClip(5000, 4000, dir.Path("c.mp4").c_str(), 0, 0);
    intptr_t c4 = lib.SetClip(9000, 2000, dir.Path("a.jpg").c_str(), 0, 0);
    EXPECT_GT(c1, 0);
    EXPECT_GT(c4, 0);
    // One effect of each of three types, on three different clips. The sticker's key "star" is
    // only the beginning of the resource's name "star-sticker", and that is enough for the
    // resource to find its effect on reading.
    EXPECT_GT(lib.SetEffect(c1, kRolling, KRV_EFFECT_TYPE_TRANSITION, 0, 1000, nullptr), 0);
    EXPECT_GT(lib.SetEffect(c2, "E000000010", KRV_EFFECT_TYPE_SCREEN, 500, 1500, nullptr), 0);
    EXPECT_GT(lib.SetEffect(c3, "star", KRV_EFFECT_TYPE_STICKER, 0, 4000, dir.Path("star.alf").c_str()), 0);
    EXPECT_EQ(lib.SetAudioClip(dir.Path("s.mp3").c_str()), 0);
    _ST_KRV_RECT rect = {1, 2, 30, 40};
    const unsigned char text[] = "hello";
    // The numbers 7, 8 and 12 end up in m_nAttr1, m_nAttr4 and m_nAttr2; they differ so that a
    // mix-up shows.
    EXPECT_EQ(lib.SetText(&rect, text, 5, 7, 8, 0xFF00FF00u, "greeting", 12), 0);
    // A text with an empty name, and with length 3, so only "hel" of the buffer belongs to it.
    EXPECT_EQ(lib.SetText(&rect, text, 3, 0, 0, 0xFFFFFFFFu, "", 10), 0);
    EXPECT_EQ(mib.SetContent(dir.Path("notes.txt").c_str()), 0);
    lib.SetMib(&mib);
    *result = lib.Encode(dir.Path("c.krv").c_str(), "");
    return m;
}

// Builds one content, writes it, reads it into a second object and compares that with the first
// object, with the literal values used in building and with the media bytes. A value lost in both
// writing and reading is thus still caught by the literals.
TEST(ContentFileTest, EveryKindOfPartWrittenAndReadBackIntoAnEqualModel) {
    ScratchDir dir;
    CKrvLib lib;
    CKrvMib mib("bundle", 3);
    int result = 0;
    Media m = BuildAndWrite(dir, lib, mib, &result);
    int bundleLength = 0;
    // The bundle is encoded a second time on its own. The comparisons of length and bytes rely on
    // the same bundle giving the same bytes each time.
    unsigned char* bundle = mib.EncodeToBuffer(&bundleLength);
    ASSERT_EQ(result, bundleLength);  // a write with a bundle reports the bundle's bytes
    Bytes file = ReadFile(dir.Path("c.krv"));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(lib.m_nFileSize, static_cast<int>(file.size()));
    EXPECT_EQ(lib.GetRunTime(), 11000);
    EXPECT_STREQ(lib.GetContentVersion(), kVersion);

    CKrvLib back;
    ASSERT_EQ(back.Decode(file.data(), static_cast<int>(file.size())), 0);
    EXPECT_EQ(back.GetType(), KRV_CONTENT_SLIDESHOW);
    EXPECT_STREQ(back.GetTitle(), "holiday");
    EXPECT_EQ(back.GetWidth(), 320);
    EXPECT_EQ(back.GetHeight(), 240);
    EXPECT_EQ(back.GetRunTime(), 11000);
    // The time was set while writing, so the reader must return it exactly; comparing the whole
    // structure covers every field.
    EXPECT_EQ(std::memcmp(&back.m_CreateTime, &lib.m_CreateTime, sizeof lib.m_CreateTime), 0);
    ASSERT_EQ(back.GetClipCount(), 4);

    // What each clip must look like after reading. The kind is 1 for a picture and 2 for a movie,
    // and the width is that of the decoded picture.
    struct Want {
        int start, duration, kind;
        const Bytes* medium;
        const char* type;
        int width;
    };
    const Want want[] = {{0, 3000, 1, &m.jpg, "image/jpeg", 40},
                         {3000, 2000, 1, &m.png, "image/png", 20},
                         {5000, 4000, 2, &m.mp4, "video/MPEG4", 176},
                         {9000, 2000, 1, &m.jpg, "image/jpeg", 40}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Slot 0 is not an ordinary clip, so the clips counted by GetClipCount sit in slots 1 to
        // 4.
        CKrvClip* clip = back.Clip(i + 1);
        CKrvClip* orig = lib.Clip(i + 1);
        EXPECT_STREQ(clip->m_szName, orig->m_szName);
        EXPECT_EQ(clip->m_nStart, want[i].start);
        EXPECT_EQ(clip->m_nDuration, want[i].duration);
        EXPECT_EQ(clip->m_nMediumKind, want[i].kind);
        EXPECT_STREQ(clip->m_szMediumType, want[i].type);
        EXPECT_EQ(Bytes(clip->m_pMedium, clip->m_pMedium + clip->m_nMediumLength), *want[i].medium);
        // Movies carry a decoded picture as well, so this holds for all four clips. It is asserted
        // before the width taken from it is checked.
        ASSERT_NE(clip->m_pPicture, nullptr);
        EXPECT_EQ(clip->m_nWidth, want[i].width);
        EXPECT_EQ(clip->m_Effects.GetSize(), orig->m_Effects.GetSize());
        for (int e = 0; e < clip->m_Effects.GetSize(); ++e) {
            EXPECT_STREQ(clip->Effect(e)->m_szKey, orig->Effect(e)->m_szKey);
            EXPECT_EQ(clip->Effect(e)->m_nType, orig->Effect(e)->m_nType);
            EXPECT_EQ(clip->Effect(e)->m_nSubType, orig->Effect(e)->m_nSubType);
            EXPECT_EQ(clip->Effect(e)->m_nStart, orig->Effect(e)->m_nStart);
            EXPECT_EQ(clip->Effect(e)->m_nDuration, orig->Effect(e)->m_nDuration);
        }
    }
    EXPECT_GT(back.Clip(3)->m_nMovieHandle, 0);
    // GetClipHandle takes the slot number: 3 is the movie, which reports its own rate, and 1 is a
    // picture, which reports 20.
    EXPECT_EQ(back.GetClipFrameRate(back.GetClipHandle(3)), 15);
    EXPECT_EQ(back.GetClipFrameRate(back.GetClipHandle(1)), 20);

    // The sticker effect now holds the resource itself, parsed.
    CKrvEffect* sticker = back.Clip(3)->Effect(0);
    EXPECT_EQ(Bytes(sticker->m_pResource, sticker->m_pResource + sticker->m_nResourceLength), m.alf);
    EXPECT_EQ(sticker->m_nResWidth, 320);
    // Fatal, because the sheet looked up next exists only if the resource was really parsed.
    ASSERT_EQ(sticker->m_Canvases.GetSize(), 1);
    EXPECT_EQ(sticker->Image(0)->m_Frames.GetSize(), 2);

    const unsigned char* sound = nullptr;
    int soundLength = 0;
    const char* soundType = nullptr;
    ASSERT_EQ(back.GetAudioClip(&sound, &soundLength, &soundType), 0);
    EXPECT_EQ(Bytes(sound, sound + soundLength), m.mp3);
    EXPECT_STREQ(soundType, "audio/MP3");

    ASSERT_EQ(back.GetTextCount(), 2);
    int code = 0;
    const CKrvText* text = back.GetText(0, &code);
    ASSERT_EQ(code, 0);
    EXPECT_STREQ(text->m_szName, "greeting");
    EXPECT_EQ(std::string(text->m_pText, text->m_pText + text->m_nTextLength), "hello");
    EXPECT_EQ(text->m_nAttr1, 7);
    EXPECT_EQ(text->m_nAttr2, 12);
    // SetText takes no value for this attribute or for the duration below; both read back as -1.
    EXPECT_EQ(text->m_nAttr3, -1);
    EXPECT_EQ(text->m_nAttr4, 8);
    EXPECT_EQ(text->m_nColour, 0xFF00FF00u);
    EXPECT_EQ(text->m_Rect.height, 40);
    EXPECT_EQ(text->m_nTextDuration, -1);
    // With two texts the valid indexes are 0 and 1. Beyond them the result is null and the reason
    // comes through code.
    EXPECT_EQ(back.GetText(2, &code), nullptr);
    EXPECT_EQ(code, KRV_ERR_MEMORY);

    int length = 0;
    const unsigned char* stored = back.MibData(&length);
    EXPECT_EQ(Bytes(stored, stored + length), Bytes(bundle, bundle + bundleLength));
    free(bundle);
    CKrvMib readBundle;
    ASSERT_EQ(readBundle.Decode(const_cast<unsigned char*>(stored), length), 0);
    EXPECT_EQ(readBundle.GetCount(), 1);

    // The same image file is stored once.
    int meti = Le32(file, 18 + 4);
    // The offset table starts at byte 18 with 4 bytes per entry, and the second entry leads to the
    // images. The tag there has a 4-byte length in front, so its 5 characters are bytes 4 to 8 and
    // the count follows at 9.
    ASSERT_EQ(std::string(file.begin() + meti + 4, file.begin() + meti + 9), "@METI");
    // Three clips show pictures but only two files are behind them, a.jpg and b.png.
    EXPECT_EQ(Le32(file, meti + 9), 2);
}

// After reading, a sticker effect holds the resource's bytes in the field that held a path when
// the content was built. Writing treats that field as a path, so the test makes sure that contents
// of a file do not get used as one.
TEST(ContentFileTest, ResourceBytesReadFromAFileAreNeverOpenedAsAPath) {
    ScratchDir dir;
    CKrvLib lib;
    CKrvMib mib;
    int result = 0;
    BuildAndWrite(dir, lib, mib, &result);
    // Also the reference copy for the comparison after the refused write, which aims at the same
    // path.
    Bytes file = ReadFile(dir.Path("c.krv"));
    CKrvLib back;
    ASSERT_EQ(back.Decode(file.data(), static_cast<int>(file.size())), 0);
    // Rewriting the read content would have to open its sticker resource's bytes as a
    // file name; it is refused and the file in place stays whole.
    EXPECT_EQ(back.Encode(dir.Path("c.krv").c_str(), ""), KRV_ERR_FILE_OPEN);
    EXPECT_EQ(ReadFile(dir.Path("c.krv")), file);
    // Without the sticker the read content writes again.
    CKrvClip* movie = back.Clip(3);
    // The array holds plain pointers, so the effect is deleted by hand, and before its slot is
    // removed, while it can still be reached through the clip.
    delete movie->Effect(0);
    movie->m_Effects.RemoveAt(0);
    // Not compared with 0, because a write with a bundle returns the bundle's length.
    EXPECT_GE(back.Encode(dir.Path("again.krv").c_str(), ""), 0);
}

// The second name begins with the whole of the first, so a comparison over the shorter length
// alone would give clip 2 the movie of clip 1. Clips 1 and 3 really are the same and must both get
// the first movie.
TEST(ContentFileTest, MoviesAreSharedOnlyByClipsOfTheSameName) {
    ScratchDir dir;
    Bytes first = mp4test::Clip("xvid.mp4"), second = mp4test::Clip("mpeg4.3gp");
    ASSERT_TRUE(WriteFile(dir.Path("a.mp4"), first));
    ASSERT_TRUE(WriteFile(dir.Path("a.mp4.tmp"), second));
    CKrvLib lib;
    lib.SetContent(176, 144, KRV_CONTENT_SLIDESHOW, nullptr);
    lib.SetClip(0, 1000, dir.Path("a.mp4").c_str(), 0, 0);
    lib.SetClip(1000, 1000, dir.Path("a.mp4.tmp").c_str(), 0, 0);
    lib.SetClip(2000, 1000, dir.Path("a.mp4").c_str(), 0, 0);
    // Without a bundle a successful write returns exactly 0.
    ASSERT_EQ(lib.Encode(dir.Path("m.krv").c_str(), ""), 0);
    Bytes file = ReadFile(dir.Path("m.krv"));
    CKrvLib back;
    ASSERT_EQ(back.Decode(file.data(), static_cast<int>(file.size())), 0);
    const Bytes* want[] = {&first, &second, &first};
    for (int i = 0; i < 3; ++i) {
        CKrvClip* clip = back.Clip(i + 1);
        EXPECT_EQ(Bytes(clip->m_pMedium, clip->m_pMedium + clip->m_nMediumLength), *want[i]) << i;
    }
}

// An open movie handle reads from the movie's bytes, so replacing the medium must not take them
// away. The medium fields then describe the JPEG while m_pMovieData and m_nMovieLength still
// describe the movie.
TEST(ContentFileTest, ReplacingAReadMovieKeepsItsBytesForTheOpenHandle) {
    ScratchDir dir;
    ASSERT_TRUE(WriteFile(dir.Path("a.mp4"), mp4test::Clip("xvid.mp4")));
    ASSERT_TRUE(WriteFile(dir.Path("b.jpg"), contenttest::MagickImage("-size 8x8 xc:red", "jpg")));
    CKrvLib lib;
    lib.SetContent(176, 144, KRV_CONTENT_SLIDESHOW, nullptr);
    lib.SetClip(0, 1000, dir.Path("a.mp4").c_str(), 0, 0);
    ASSERT_EQ(lib.Encode(dir.Path("m.krv").c_str(), ""), 0);
    Bytes file = ReadFile(dir.Path("m.krv"));
    CKrvLib back;
    ASSERT_EQ(back.Decode(file.data(), static_cast<int>(file.size())), 0);
    CKrvClip* clip = back.Clip(1);
    ASSERT_GT(clip->m_nMovieHandle, 0);
    // Done twice because the second call starts from a different state: the medium is by then the
    // JPEG, and the kept movie must survive that as well.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(back.ReplaceClip(0, dir.Path("b.jpg").c_str()), 0);
    EXPECT_STREQ(clip->m_szMediumType, "image/jpeg");
    // The handle still decodes from the movie's bytes, which stay alive with the clip.
    EXPECT_EQ(Krv_ImportMp4Decode(clip->m_nMovieHandle, clip->m_pMovieData, clip->m_nMovieLength, 0,
                                  clip->m_pPicture),
              kClipOk);
}

// The expected bytes come from the test-side writer and not from the library, so an error made the
// same way in Encode and Decode, which a round trip would hide, shows up here.
TEST(ContentFileTest, ContentWithoutMediaHasTheGoldenLayout) {
    ScratchDir dir;
    // Creation time (local time of writing) from a fixed clock: 2026-12-19 06:00:00 UTC.
    setenv("TZ", "UTC0", 1);
    // Without this call the changed TZ might not reach the local time functions, and the creation
    // time would depend on the machine's zone.
    tzset();
    platform::ManualClock clock;
    clock.SetWallSeconds(1797660000);
    platform::SetClockForTesting(&clock);
    CKrvLib lib;
    lib.SetContent(64, 48, KRV_CONTENT_SLIDESHOW, nullptr);
    lib.SetTitle("golden");
    ASSERT_EQ(lib.Encode(dir.Path("g.krv").c_str(), ""), 0);
    // The clock lives on this function's stack, so the global pointer to it is taken back as soon
    // as the file is written.
    platform::SetClockForTesting(nullptr);
    Bytes file = ReadFile(dir.Path("g.krv"));

    contenttest::FileSpec spec;  // its time is 2026-12-19 06:00:00
    spec.version = kVersion;
    spec.title = "golden";
    EXPECT_EQ(file, contenttest::WriteContentFile(spec));
    // Three body blocks ("@MGB" 0, "@5" 0, "@7" 0); the other four offsets stay 0.
    for (int i = 3; i < 7; ++i) EXPECT_EQ(Le32(file, 18 + 4 * i), 0);
    // The blocks run from the first offset to the end of the file. Each is a 4-byte tag length,
    // the tag and a 4-byte count of 0: 4 + 4 + 4 = 12 for "@MGB" and 4 + 2 + 4 = 10 for each of
    // "@5" and "@7".
    EXPECT_EQ(file.size() - Le32(file, 18), 12u + 10 + 10);
}

// Every number is derived from base, so a field read from the wrong place shows. With base 10 the
// attributes are 10 to 14, the start is 15 and the duration 16.
contenttest::TextItem Text(const std::string& name, int base) {
    return {name, "txt" + name, {base, base + 1, base + 2, base + 3, base + 4}, 0xAABBCCDDu, {1, 2, 3, 4}, base + 5,
            base + 6};
}

// The same two texts are written in each form and read back. Fields that a form does not store
// must get fixed defaults rather than bytes of whatever follows.
TEST(ContentFileTest, OlderTextFormsReadWithTheirDefaults) {
    struct Case {
        const char* version;
        contenttest::TextForm form;
        // lastCut: only the last text lacks its start and duration. allShort: every text lacks
        // these two and the fifth attribute as well.
        bool lastCut, allShort;
    };
    const Case cases[] = {
        {kVersion, contenttest::TextForm::Full, false, false},
        {"2.0.0.0016.20071126", contenttest::TextForm::Short, false, true},
        {"2.0.0.0010.20070101", contenttest::TextForm::Short, false, true},
        {"2.0.0.0017.08040201", contenttest::TextForm::CutLast, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        contenttest::FileSpec spec;
        spec.version = c.version;
        spec.texts = {Text("a", 10), Text("b", 20)};
        spec.textForm = c.form;
        Bytes file = contenttest::WriteContentFile(spec);
        CKrvCore core;
        ASSERT_EQ(core.Decode(file.data(), static_cast<int>(file.size())), 0);
        ASSERT_EQ(core.m_Texts.GetSize(), 2);
        for (int i = 0; i < 2; ++i) {
            CText* text = core.Text(i);
            // Matches the bases given to Text above: 10 for the first, 20 for the second.
            int base = 10 * (i + 1);
            EXPECT_EQ(std::string(text->m_pText, text->m_pText + text->m_nTextLength), i ? "txtb" : "txta");
            EXPECT_EQ(text->m_nAttr4, base + 3);
            // In the CutLast form the first text keeps start 15 and duration 16, while the second
            // gets 0 and -1 but still has its fifth attribute, 24.
            bool cut = c.allShort || (c.lastCut && i == 1);
            EXPECT_EQ(text->m_nAttr5, c.allShort ? 0 : base + 4);
            EXPECT_EQ(text->m_nTextStart, cut ? 0 : base + 5);
            EXPECT_EQ(text->m_nTextDuration, cut ? -1 : base + 6);
        }
    }
}

// "@METI" first layout: clips of (image, duration, effect lists).
struct OldClip {
    Bytes image;
    int duration;
    // Either list may be empty. The two strings differ in some cases, so a reader that swaps key
    // and id is noticed.
    std::vector<std::pair<std::string, std::string>> screens, transitions;  // (key, id)
};

// Writes the number of clips, then for each a tag, the picture's length and bytes, the duration
// and the effect lists.
Bytes FirstLayoutImages(const std::vector<OldClip>& clips) {
    contenttest::LayoutWriter w;
    w.I32(static_cast<int>(clips.size()));
    for (const OldClip& c : clips) {
        w.Str4("@EGAMI").I32(static_cast<int>(c.image.size())).Raw(c.image).I32(c.duration);
        for (auto* list : {&c.screens, &c.transitions}) {
            // An empty list is left out altogether, its tag included, so the reader has to cope
            // with clips that carry no list, one or both.
            if (list->empty()) continue;
            w.Str4(list == &c.screens ? "@RCSE" : "@XRTE").I32(static_cast<int>(list->size()));
            for (auto& [key, id] : *list) w.Str4(key).Str4(id);
        }
    }
    return w.bytes;
}

// The first layout stores no start times and may lack effects. Reading must work out the starts
// and leave each clip with a screen effect followed by a transition; the four clips cover the
// combinations.
TEST(ContentFileTest, FirstLayoutClipsGetTheirEffectsMovedAndFilled) {
    Bytes jpg = contenttest::MagickImage("-size 8x8 xc:red", "jpg");
    Bytes mp3 = Mp3();
    contenttest::FileSpec spec;
    spec.version = "001.000.001";
    spec.sound = mp3;
    spec.firstLayoutImages = FirstLayoutImages({
        {jpg, 6000, {}, {}},
        {jpg, 4000, {}, {{kRolling, "T000000250"}}},
        {jpg, 2000, {{"E000000010", "E000000010"}}, {{"T000000100", "T000000100"}}},
        {jpg, 2000, {{"E000000020", "E000000020"}}, {{"T000000150", "T000000150"}}},
    });
    Bytes file = contenttest::WriteContentFile(spec);
    CKrvCore core;
    ASSERT_EQ(core.Decode(file.data(), static_cast<int>(file.size())), 0);
    // The sound takes slot 0 and the four pictures follow it. Fatal, since the slots are used
    // directly below.
    ASSERT_EQ(core.m_Clips.GetSize(), 5);
    EXPECT_EQ(core.m_nType, KRV_CONTENT_SLIDESHOW);
    EXPECT_EQ(Bytes(core.Clip(0)->m_pMedium, core.Clip(0)->m_pMedium + core.Clip(0)->m_nMediumLength), mp3);
    EXPECT_STREQ(core.Clip(0)->m_szMediumName, "BGM");

    struct Effect {
        int type;
        const char* key;
        int start, duration;
    };
    struct Want {
        const char* name;
        int start, duration;
        std::vector<Effect> effects;
    };
    // In these lists type 2 is a screen effect and 3 a transition. The third clip starts at 6000 +
    // 4000 = 10000 and drops from 2000 to 1000 ms, so the fourth starts at 11000. The fourth
    // carries the third's "T000000100" in place of its own "T000000150".
    const Want want[] = {
        // No effects: an empty screen effect over the second half, an empty transition.
        {"01", 0, 6000, {{2, kNoEffect, 3000, 3000}, {3, kNoEffect, 0, 3000}}},
        // Only a transition: an empty screen effect in front of it.
        {"02", 6000, 4000, {{2, kNoEffect, 2000, 2000}, {3, kRolling, 0, 2000}}},
        // The first clip with both gives its transition to the next one and shortens.
        {"03", 10000, 1000, {{2, "E000000010", 0, 1000}, {3, kNoEffect, 0, 0}}},
        {"04", 12000 - 1000, 2000, {{2, "E000000020", 1000, 1000}, {3, "T000000100", 0, 1000}}},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CClip* clip = core.Clip(i + 1);
        EXPECT_STREQ(clip->m_szName, want[i].name);
        EXPECT_EQ(clip->m_nStart, want[i].start);
        EXPECT_EQ(clip->m_nDuration, want[i].duration);
        ASSERT_EQ(clip->m_Effects.GetSize(), static_cast<int>(want[i].effects.size()));
        for (size_t e = 0; e < want[i].effects.size(); ++e) {
            EXPECT_EQ(clip->Effect(e)->m_nType, want[i].effects[e].type) << e;
            EXPECT_STREQ(clip->Effect(e)->m_szKey, want[i].effects[e].key) << e;
            EXPECT_EQ(clip->Effect(e)->m_nStart, want[i].effects[e].start) << e;
            EXPECT_EQ(clip->Effect(e)->m_nDuration, want[i].effects[e].duration) << e;
        }
    }
    // The effects filled in are real entries with ids of their own, and the letter in front tells
    // a screen effect from a transition.
    EXPECT_STREQ(core.Clip(1)->Effect(0)->m_szID, "E000000000");
    EXPECT_STREQ(core.Clip(1)->Effect(1)->m_szID, "T000000000");
    // 13000 and not the stored 14000: the 1000 ms taken from the third clip are gone from the
    // whole.
    EXPECT_EQ(core.m_nRunTime, 6000 + 4000 + 1000 + 2000);

    // A sticker list in the first layout is refused.
    contenttest::LayoutWriter ktse;
    // The refused list has a count of 0, so the tag alone is enough for the refusal.
    ktse.I32(1).Str4("@EGAMI").I32(static_cast<int>(jpg.size())).Raw(jpg).I32(1000).Str4("@KTSE").I32(0);
    spec.firstLayoutImages = ktse.bytes;
    file = contenttest::WriteContentFile(spec);
    CKrvCore refused;
    EXPECT_EQ(refused.Decode(file.data(), static_cast<int>(file.size())), KRV_ERR_TYPE);
}

// Appends at the end, so the first clip added to a new core becomes slot 0 and tests have to add
// that one first. The core holds the clip; the returned pointer is only for further setup.
CClip* AddClip(CKrvCore& core, int duration, int loopTo) {
    auto* clip = new CClip();
    clip->m_nDuration = duration;
    clip->m_nLoopTo = static_cast<int16_t>(loopTo);
    core.m_Clips.Add(clip);
    return clip;
}

// The start is left as the constructor set it. Effects are kept in the order added, which the
// fix-up tests depend on.
CEffect* AddEffect(CClip* clip, int type, const char* key, int duration = 1000) {
    auto* effect = new CEffect();
    std::strcpy(effect->m_szKey, key);
    effect->m_nType = type;
    effect->m_nDuration = duration;
    clip->m_Effects.Add(effect);
    return effect;
}

TEST(FixupTest, TypesRunTimesAndKeysAreNormalised) {
    struct TypeCase {
        int type, width, rectWidth, want;
    };
    // For types 4 and 4096 the rectangle decides: as wide as the content gives 4, narrower gives
    // 4096, whichever of the two was stored. 512 turns into 1024, while 1024 and 2048 stay. The
    // unknown type 7, with a full-width rectangle, becomes 4.
    for (TypeCase c : {TypeCase{4, 320, 320, 4}, TypeCase{4, 320, 300, 4096}, TypeCase{4096, 320, 320, 4},
                       TypeCase{512, 320, 100, 1024}, TypeCase{1024, 320, 320, 1024}, TypeCase{2048, 320, 1, 2048},
                       TypeCase{7, 320, 320, 4}}) {
        CKrvCore core;
        core.m_nType = c.type;
        core.m_nWidth = c.width;
        // Equal heights, so that only the width can make a difference.
        core.m_nHeight = core.m_Rect.height = 240;
        core.m_Rect.width = c.rectWidth;
        core.ModifyContentType_20100520();
        EXPECT_EQ(core.m_nType, c.want) << c.type << " " << c.rectWidth;
    }

    // The same slots are measured twice. As a slideshow the three clips add up to 3000 and the -1
    // of slot 0 does not count; as a loop the result is 2000, so there the loop targets matter.
    CKrvCore loop;
    loop.m_nType = KRV_CONTENT_LOOP;
    AddClip(loop, -1, 0);
    AddClip(loop, 1000, 2);
    AddClip(loop, 1000, 2);
    AddClip(loop, 1000, 3);
    EXPECT_EQ(loop.GetRunTime(), 2000);
    loop.m_nType = KRV_CONTENT_SLIDESHOW;
    EXPECT_EQ(loop.GetRunTime(), 3000);

    // Renamed transition keys (slot 0 and screen effects keep theirs), 과녁 → 과녘.
    CKrvCore core;
    CClip* slot0 = AddClip(core, -1, 0);
    CClip* clip = AddClip(core, 4000, 0);
    const char oldName[] = "\xC1\xBE\xC0\xCC\xB8\xBB\xB1\xE2-\xC1\xC2\xBB\xF3";  // 종이말기-좌상
    const char newName[] = "\xC1\xC2\xC3\xF8\xBB\xF3\xB4\xDC\xC1\xBE\xC0\xCC\xB8\xBB\xB1\xE2";
    const char middle[] = "\xC1\xDF\xBE\xD3\xC0\xB8\xB7\xCE\xC1\xBE\xC0\xCC\xC6\xEC\xB1\xE2" "2-\xC1\xC2\xBF\xEC";
    const char target[] = "\xB0\xFA\xB3\xE1";
    CEffect* kept = AddEffect(slot0, KRV_EFFECT_TYPE_TRANSITION, oldName);
    CEffect* renamed = AddEffect(clip, KRV_EFFECT_TYPE_TRANSITION, oldName);
    CEffect* toRegistry = AddEffect(clip, KRV_EFFECT_TYPE_TRANSITION, middle);
    CEffect* screen = AddEffect(clip, KRV_EFFECT_TYPE_SCREEN, oldName);
    CEffect* aimed = AddEffect(clip, KRV_EFFECT_TYPE_SCREEN, target);
    // Writing is tried first on purpose: after a read pass the old transition name would be gone,
    // and nothing would show that the write pass leaves it alone.
    EXPECT_EQ(core.ModifyContent(CKrvCore::MODIFY_WRITE), 0);
    EXPECT_STREQ(aimed->m_szKey, "\xB0\xFA\xB3\xE8");  // also before writing
    EXPECT_STREQ(renamed->m_szKey, oldName);            // renames only after reading
    EXPECT_EQ(core.ModifyContent(CKrvCore::MODIFY_READ), 0);
    EXPECT_STREQ(renamed->m_szKey, newName);
    EXPECT_STREQ(kept->m_szKey, oldName);
    EXPECT_STREQ(screen->m_szKey, oldName);
    // The one new name that is a registry entry.
    CKrvEffectMgr mgr;
    // Looking the new key up in the registry checks the spelling of the whole name, since a wrong
    // byte would not find this id.
    EXPECT_STREQ(mgr.GetEffect(KRV_EFFECT_TRANSITION, toRegistry->m_szKey)->GetID(), "TKPJ000790");
}

TEST(FixupTest, PassesFillAndMoveEffects) {
    // A 4000 ms clip with only a 1000 ms transition gets an empty screen effect from
    // 1000 ms for 3000 ms in front of it; a sound in slot 1 moves to slot 0.
    CKrvCore core;
    AddClip(core, -1, 0);
    CClip* sound = AddClip(core, -1, 0);
    std::strcpy(sound->m_szName, "BGM");
    sound->m_nMediumKind = KRV_MEDIUM_SOUND;
    CClip* clip = AddClip(core, 4000, 0);
    AddEffect(clip, KRV_EFFECT_TYPE_TRANSITION, "T000000250", 1000);
    // The sound leaves slot 1 for slot 0, so three slots become two and the clip moves down to
    // slot 1. The pointer clip stays valid because the array holds pointers, not clips.
    EXPECT_EQ(core.ModifyTeviran_20080703(), 0);
    ASSERT_EQ(core.m_Clips.GetSize(), 2);
    EXPECT_EQ(core.Clip(0)->m_nHasMedium, 1);
    EXPECT_EQ(core.Clip(0)->m_nMediumKind, KRV_MEDIUM_SOUND);
    // Run after the sound has moved, so that slot 1 is already the real clip with its transition.
    EXPECT_EQ(core.ModifyNonEffect_20090403(), 0);
    ASSERT_EQ(clip->m_Effects.GetSize(), 2);
    EXPECT_EQ(clip->Effect(0)->m_nType, KRV_EFFECT_TYPE_SCREEN);
    EXPECT_EQ(clip->Effect(0)->m_nStart, 1000);
    // What the transition leaves of the clip: 4000 - 1000.
    EXPECT_EQ(clip->Effect(0)->m_nDuration, 3000);
    EXPECT_EQ(clip->Effect(1)->m_nType, KRV_EFFECT_TYPE_TRANSITION);
}

// Walks one content through its states in order. Later checks depend on the clips, effects and
// background set before them, so the steps cannot be rearranged freely.
TEST(ContentModelTest, SlotsClipsAndEffectsAsBuilt) {
    ScratchDir dir;
    Bytes jpg = contenttest::MagickImage("-size 8x8 xc:red", "jpg");
    ASSERT_TRUE(WriteFile(dir.Path("a.jpg"), jpg));
    // Begins like a RIFF file but holds nothing that could be used, so it exists and opens, yet
    // has to be refused for its type.
    ASSERT_TRUE(WriteFile(dir.Path("riff"), Bytes{'R', 'I', 'F', 'F', 1, 2}));
    CKrvLib lib;
    // Before SetContent there are no slots at all, which is told apart from having slots but no
    // clips.
    EXPECT_EQ(lib.SetClip(0, 1000, dir.Path("a.jpg").c_str(), 0, 0), KRV_ERR_NO_SLOTS);
    EXPECT_EQ(lib.ReplaceClip(0, dir.Path("a.jpg").c_str()), KRV_ERR_NO_CLIPS);
    lib.SetContent(100, 80, KRV_CONTENT_BACKGROUND, nullptr);
    // A background content reserves slot 1 for the background, so ordinary clips start at slot 2.
    // The count is -1 until the background is set and 0 after that.
    EXPECT_EQ(lib.GetClipCount(), -1);
    EXPECT_EQ(lib.SetBackgroundClip(dir.Path("a.jpg").c_str()), 0);
    EXPECT_EQ(lib.GetClipCount(), 0);
    intptr_t clip = lib.SetClip(0, 1000, dir.Path("a.jpg").c_str(), 0, 0);
    EXPECT_GT(clip, 0);
    EXPECT_EQ(lib.SetClip(0, 1000, dir.Path("riff").c_str(), 0, 0), KRV_ERR_MEDIA_TYPE);
    EXPECT_EQ(lib.SetClip(0, 1000, dir.Path("none").c_str(), 0, 0), KRV_ERR_FILE_OPEN);
    // Neither of the two refused calls may leave a half-made clip behind.
    EXPECT_EQ(lib.GetClipCount(), 1);
    // Replacing beyond the clips touches nothing.
    EXPECT_EQ(lib.ReplaceClip(1, dir.Path("a.jpg").c_str()), KRV_ERR_NO_CLIPS);
    EXPECT_EQ(lib.ReplaceClip(-1, dir.Path("a.jpg").c_str()), KRV_ERR_NO_CLIPS);
    // The path need not exist: setting an effect only stores the string, and it is opened when the
    // content is written.
    intptr_t effect = lib.SetEffect(clip, "star", KRV_EFFECT_TYPE_STICKER, 0, 500, "/x/star.alf");
    char* key = nullptr;
    unsigned char* resource = nullptr;
    int type = 0, start = 0, duration = 0, length = 0;
    ASSERT_EQ(lib.GetEffect(clip, 0, &key, &type, &start, &duration, &resource, &length), 0);
    // The 11 characters of the path and its terminating zero, which is stored too; the comparison
    // below includes it.
    EXPECT_EQ(length, 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(resource), length), std::string("/x/star.alf", 12));
    EXPECT_EQ(lib.GetEffectType(effect), KRV_EFFECT_TYPE_STICKER);
    // The clip has one effect, so index 1 gives the null handle, and a null handle passed to
    // SetEffect is refused in turn.
    EXPECT_EQ(lib.GetEffectHandle(clip, 1), 0);
    EXPECT_EQ(lib.SetEffect(0, "x", 2, 0, 1, nullptr), KRV_ERR_HANDLE);
    EXPECT_EQ(lib.ReplaceClip(0, dir.Path("a.jpg").c_str()), 0);
    EXPECT_EQ(lib.Clip(2)->m_Effects.GetSize(), 1);  // replacing keeps effects and timing
    EXPECT_EQ(lib.Clip(2)->m_nDuration, 1000);

    const unsigned char* bytes = nullptr;
    const char* mediaType = nullptr;
    int n = 0;
    EXPECT_EQ(lib.GetAudioClip(&bytes, &n, &mediaType), -1);
    EXPECT_EQ(lib.SetAudioClip(dir.Path("riff").c_str()), KRV_ERR_MEDIA_TYPE);
    // The refused sound must not leave slot 0 marked as filled.
    EXPECT_EQ(lib.Clip(0)->m_nHasMedium, 0);
    EXPECT_EQ(lib.RemoveBackgroundClip(), 0);
    // The first removal succeeded, so there is nothing left to remove. The ordinary clip must not
    // be taken in its place.
    EXPECT_EQ(lib.RemoveBackgroundClip(), KRV_ERR_NO_CLIP_AT);
    EXPECT_EQ(lib.SetText(nullptr, bytes, 0, 0, 0, 0, "n", 0), KRV_ERR_EMPTY_TEXT);
    EXPECT_EQ(lib.SetTitle(std::string(256, 't').c_str()), KRV_ERR_NAME);

    struct Rate {
        int tenths, shown;
    };
    // The rate is kept in tenths and shown as a whole number, with an exact half going down: 156
    // shows 16, 155 shows 15.
    for (Rate r : {Rate{156, 16}, Rate{155, 15}, Rate{200, 20}}) {
        // With the background gone the clip has moved from slot 2 to slot 1, while the handle
        // obtained earlier still refers to it.
        lib.Clip(1)->m_nFrameRate = r.tenths;
        EXPECT_EQ(lib.GetClipFrameRate(clip), r.shown) << r.tenths;
    }
}

// A medium the content could not decode when it is read back is refused when it is set,
// so that one bad picture never makes the whole saved content unreadable.
TEST(ContentModelTest, UndecodableMediaAreRefusedWhenSet) {
    ScratchDir dir;
    Bytes jpg = contenttest::MagickImage("-size 16x8 xc:red", "jpg");
    Bytes png = contenttest::MagickImage("-size 16x8 xc:blue", "png");
    Bytes fragmented = mp4test::Clip("xvid_frag.mp4");
    struct Bad {
        const char* name;
        Bytes bytes;
        int code;  // 0: any error
    };
    // Only the first bytes of each picture are kept and the rest is filler up to 600 bytes. The
    // start still looks like the format, so the refusal has to come from decoding and not from the
    // type check.
    Bytes brokenJpg(jpg.begin(), jpg.begin() + 4);
    brokenJpg.resize(600, 0x5A);
    Bytes brokenPng(png.begin(), png.begin() + 8);
    brokenPng.resize(600, 0x5A);
    const Bad bad[] = {{"broken.jpg", brokenJpg, 0},
                       {"broken.png", brokenPng, 0},
                       {"cmyk.jpg", contenttest::MagickImage("-size 16x8 xc:red -colorspace CMYK", "jpg"), -5011},
                       {"frag.mp4", fragmented, KRV_ERR_MEDIA_TYPE}};
    ASSERT_TRUE(WriteFile(dir.Path("good.jpg"), jpg));
    CKrvLib lib;
    lib.SetContent(64, 32, KRV_CONTENT_SLIDESHOW, nullptr);
    ASSERT_GT(lib.SetClip(0, 1000, dir.Path("good.jpg").c_str(), 0, 0), 0);
    // Each bad medium is tried both as a new clip and as a replacement, as the two must apply the
    // same check.
    for (const Bad& b : bad) {
        ASSERT_TRUE(WriteFile(dir.Path(b.name), b.bytes));
        intptr_t rc = lib.SetClip(1000, 1000, dir.Path(b.name).c_str(), 0, 0);
        EXPECT_LT(rc, 0) << b.name;
        if (b.code) {
            EXPECT_EQ(rc, b.code) << b.name;
        }
        EXPECT_LT(lib.ReplaceClip(0, dir.Path(b.name).c_str()), 0) << b.name;
    }
    EXPECT_EQ(lib.GetClipCount(), 1);
    // The failed replacements must have left the good clip untouched, its name included.
    EXPECT_STREQ(lib.Clip(1)->m_szName, dir.Path("good.jpg").c_str());
    // What was accepted saves and opens again.
    ASSERT_GE(lib.Encode(dir.Path("c.krv").c_str(), ""), 0);
    Bytes file = ReadFile(dir.Path("c.krv"));
    CKrvLib read;
    EXPECT_EQ(read.Decode(file.data(), int(file.size())), 0);
    EXPECT_EQ(read.GetClipCount(), 1);

    CKrvLib background;
    background.SetContent(64, 32, KRV_CONTENT_BACKGROUND, nullptr);
    // The background is set through a call of its own, which has to refuse such a picture too and
    // still accept a good one afterwards.
    EXPECT_LT(background.SetBackgroundClip(dir.Path("broken.png").c_str()), 0);
    EXPECT_EQ(background.SetBackgroundClip(dir.Path("good.jpg").c_str()), 0);
}

TEST(ContentFileTest, DamagedFilesAreRefusedWithinTheBuffer) {
    contenttest::FileSpec spec;
    spec.version = kVersion;
    spec.title = "t";
    spec.texts = {Text("a", 1)};
    const Bytes good = contenttest::WriteContentFile(spec);
    // Overwrites bytes in a copy of the good file without changing its length, so each case
    // differs from it in one place only.
    auto Patched = [&](size_t at, std::initializer_list<uint8_t> b) {
        Bytes out = good;
        std::copy(b.begin(), b.end(), out.begin() + at);
        return out;
    };
    // One byte more than the size field says; the field itself is left as it was.
    Bytes longer = good;
    longer.push_back(0);
    // Position of the title's 4-byte length. FF FF 00 00 makes it 65535, far beyond the end, and
    // four FF bytes make it -1.
    const size_t title = 51;
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
    };
    // The bytes patched in are little-endian numbers. 0, 8 is type 2048 in the header, which does
    // not count because the settings hold the type again. 01 90 38 01 gives the first body tag a
    // length of 20484097, much more than the file holds.
    const Case cases[] = {
        {"well formed", good, 0},
        {"magic", Patched(0, {'$', 'K', 'R', 'W'}), KRV_ERR_TAG},
        {"size field", longer, KRV_ERR_FILE_READ},
        {"format version", Patched(14, {6}), KRV_ERR_VERSION},
        {"starts with int16 5", Patched(0, {5, 0}), KRV_ERR_CONTENT_OLD},
        {"title past the end", Patched(title, {0xFF, 0xFF, 0, 0}), KRV_ERR_NEGATIVE_LENGTH},
        {"negative title", Patched(title, {0xFF, 0xFF, 0xFF, 0xFF}), KRV_ERR_NEGATIVE_LENGTH},
        {"header type (the settings' type holds)", Patched(46, {0, 8}), 0},
        {"body tag too long", Patched(Le32(good, 18), {0x01, 0x90, 0x38, 0x01}), KRV_ERR_MEMORY},
    };
    for (const Case& c : cases) {
        CKrvCore core;
        // Decode takes a pointer to writable bytes, so each case gets its own copy and the table
        // stays constant.
        Bytes bytes = c.bytes;
        EXPECT_EQ(core.Decode(bytes.data(), static_cast<int>(bytes.size())), c.code) << c.what;
    }
    {
        // Type 2048 reads into the file model but the runtime model refuses it.
        contenttest::FileSpec refused = spec;
        refused.type = KRV_CONTENT_REFUSED;
        Bytes bytes = contenttest::WriteContentFile(refused);
        CKrvCore core;
        EXPECT_EQ(core.Decode(bytes.data(), static_cast<int>(bytes.size())), 0);
        EXPECT_EQ(core.m_nType, KRV_CONTENT_REFUSED);
        CKrvLib lib;
        EXPECT_EQ(lib.Decode(bytes.data(), static_cast<int>(bytes.size())), KRV_ERR_CONTENT_OLD);
    }
    // Every cut of the file, its size field set to match, is refused or read without
    // reading past the cut.
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + n);
        // The size field occupies bytes 10 to 13, so a cut below 14 bytes has no complete field to
        // set. For a cut at 60 the field becomes 60, 0, 0, 0, which gets the cut file past the
        // size check and into the parts behind it.
        if (n >= 14) {
            for (int i = 0; i < 4; ++i) cut[10 + i] = static_cast<uint8_t>(n >> (8 * i));
        }
        CKrvCore core;
        // No particular code is demanded, as it depends on where the cut falls. Each cut is a
        // buffer of exactly its own size, so a memory checker can see a read past its end.
        EXPECT_NE(core.Decode(cut.data(), static_cast<int>(cut.size())), 1) << n;
    }
    // A name too long for its field.
    spec.title = std::string(300, 'x');
    // Here the length is true and the bytes are present, so it is the destination that is too
    // small, and the code differs from that of a length past the end.
    Bytes longTitle = contenttest::WriteContentFile(spec);
    CKrvCore core;
    EXPECT_EQ(core.Decode(longTitle.data(), static_cast<int>(longTitle.size())), KRV_ERR_NAME);
    EXPECT_EQ(core.Decode(nullptr, 0), KRV_ERR_MEMORY);
}

}  // namespace
