// Sticker resources: the builder's "$ALF" read back by ReadAlf and DecodeExternEffect with
// sprite sheets made by ImageMagick, the sheet cuts, the canvas block checked with
// Python's zlib, the builder's limits, and "@6" frame resources from a test-side writer.
#include <content/krv_lib.h>
#include <krv/krv_error.h>
#include <krv/krv_zip.h>

#include "peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using contenttest::Bytes;
using contenttest::Le16;
using contenttest::Le32;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

// Arguments go in the struct's field order, time before frame; the packed canvas block stores
// frame before time. The four middle values are the same for all items.
_ST_PLAYITEM Item(int time, int frame, int x, int y) { return {time, frame, 80, 15, 100, 90, x, y}; }

// The encoded resource is kept with the exact sheet files it was built from, so tests can compare
// the embedded bytes and decode the sheets independently.
struct Built {
    Bytes alf;
    Bytes png;  // 90 x 20, 3 frames, auto path
    Bytes jpg;  // 93 x 21, 3 frames, user path
};

Built BuildResource(ScratchDir& dir) {
    Built b;
    b.png = contenttest::MagickImage("-size 90x20 gradient:red-blue -alpha set -channel A -fx 'i/w'", "png");
    b.jpg = contenttest::MagickImage("-size 93x21 plasma:fractal -seed 3", "jpg");
    EXPECT_TRUE(WriteFile(dir.Path("sheet.png"), b.png));
    EXPECT_TRUE(WriteFile(dir.Path("sheet.jpg"), b.jpg));
    CSticker sticker;
    // The six letters of this name fix the offsets that the canvas block test reads, such as 56
    // for the first list tag.
    std::strcpy(sticker.m_szName, "hearts");
    std::strcpy(sticker.m_szID, "20261219");
    sticker.m_nWidth = 320;
    sticker.m_nHeight = 240;
    // The handle is the canvas's address as an integer: a later test casts it back to
    // CStickerCanvas to change a field. Zero is never a usable handle.
    intptr_t automatic = sticker.SetCanvas();
    EXPECT_GT(automatic, 0);
    // Adding a path point returns the point's index, 0 then 1, whereas SetItem below returns the
    // number of items after the addition, 1 then 2 then 3.
    EXPECT_EQ(sticker.SetCanvasTypeAuto(automatic, 10, 20), 0);
    EXPECT_EQ(sticker.SetCanvasTypeAuto(automatic, -30, 40), 1);
    EXPECT_GT(sticker.SetImage(automatic, dir.Path("sheet.png").c_str(), 3), 0);
    for (int t = 0; t < 3; ++t) {
        _ST_PLAYITEM item = Item(t, t, 100 + t, 50 - t);
        EXPECT_EQ(sticker.SetItem(automatic, &item), t + 1);
    }
    intptr_t user = sticker.SetCanvas();
    EXPECT_EQ(sticker.SetCanvasTypeUser(user), 0);
    EXPECT_GT(sticker.SetImage(user, dir.Path("sheet.jpg").c_str(), 3), 0);
    for (int t = 0; t < 2; ++t) {
        // Frame counts down while time counts up, so item 0 is time 0 with frame 2 and a reader
        // that swaps the two fields is caught. Item 1 is time 1, frame 1, at -7, 10.
        _ST_PLAYITEM item = Item(t, 2 - t, -7 * t, 9 + t);
        EXPECT_EQ(sticker.SetItem(user, &item), t + 1);
    }
    EXPECT_EQ(sticker.Encode(dir.Path("s.alf").c_str(), ""), 0);
    b.alf = ReadFile(dir.Path("s.alf"));
    return b;
}

TEST(StickerTest, BuiltResourceReadsBackIntoTheEffectWithItsSheetsCut) {
    ScratchDir dir;
    Built b = BuildResource(dir);
    ASSERT_FALSE(b.alf.empty());
    // The 32-bit field at offset 10 holds the length of the whole resource, itself and the ten
    // bytes before it included.
    EXPECT_EQ(Le32(b.alf, 10), static_cast<int>(b.alf.size()));

    CKrvEffect effect;
    // The type has to be set before ReadAlf, which uses it to choose how to parse the bytes; a
    // screen effect would ignore them and still return 0.
    effect.m_nType = KRV_EFFECT_TYPE_STICKER;
    ASSERT_EQ(effect.ReadAlf(b.alf.data(), static_cast<int>(b.alf.size())), 0);
    EXPECT_EQ(effect.m_nResWidth, 320);
    EXPECT_EQ(effect.m_nResHeight, 240);
    ASSERT_EQ(effect.m_Images.GetSize(), 2);

    // The 90-pixel sheet gives three 30-pixel frames; the 93-pixel one frames 32 wide
    // (31 columns and one transparent) from columns 0, 31 and 62, one row taller.
    struct Cut {
        const Bytes* file;
        int frameWidth, frameHeight, step;
    };
    const Cut cuts[] = {{&b.png, 30, 20, 30}, {&b.jpg, 32, 22, 31}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CKrvGrpBitmap sheet;
        Bytes bytes = *cuts[i].file;
        // The whole sheet goes through the same decoder as the frames, so JPEG loss is equal on
        // both sides and pixels can be compared exactly.
        ASSERT_EQ(sheet.Decode(bytes.data(), static_cast<int>(bytes.size()), nullptr), 0);
        CStickerImage* image = effect.Image(i);
        ASSERT_EQ(image->m_Frames.GetSize(), 3);
        // The image keeps the original file bytes beside the cut frames, without encoding them
        // again.
        EXPECT_EQ(Bytes(image->m_pData, image->m_pData + image->m_nLength), bytes);
        for (int f = 0; f < 3; ++f) {
            CKrvGrpBitmap* frame = image->Frame(f);
            ASSERT_EQ(frame->GetWidth(), cuts[i].frameWidth);
            ASSERT_EQ(frame->GetHeight(), cuts[i].frameHeight);
            for (int row = 0; row < frame->GetHeight(); ++row)
                for (int x = 0; x < frame->GetWidth(); ++x) {
                    // Columns from step onwards and rows below the sheet are padding and must be
                    // 0. In the JPEG's frame 2, x = 30 comes from sheet column 2 * 31 + 30 = 92,
                    // the last one, and x = 31 is padding.
                    bool copied = x < cuts[i].step && row < sheet.GetHeight();
                    unsigned want = copied ? sheet.GetPixel(f * cuts[i].step + x, row) : 0u;
                    ASSERT_EQ(frame->GetPixel(x, row), want) << f << " " << x << "," << row;
                }
        }
    }

    ASSERT_EQ(effect.m_Canvases.GetSize(), 2);
    CStickerCanvas* automatic = effect.Canvas(0);
    EXPECT_EQ(automatic->m_nPathType, 0);
    EXPECT_EQ(automatic->m_nImageIndex, 0);
    ASSERT_EQ(automatic->m_AutoPath.GetSize(), 2);
    EXPECT_EQ(automatic->AutoPoint(1)->x, -30);
    EXPECT_EQ(automatic->AutoPoint(1)->y, 40);
    ASSERT_EQ(automatic->m_Items.GetSize(), 3);
    _ST_PLAYITEM want = Item(2, 2, 102, 48);
    // Comparing the whole struct also covers the four middle fields, which no other check in this
    // test reads.
    EXPECT_EQ(std::memcmp(automatic->Item(2), &want, sizeof want), 0);

    CStickerCanvas* user = effect.Canvas(1);
    EXPECT_EQ(user->m_nPathType, 1);
    EXPECT_EQ(user->m_nImageIndex, 1);
    // No path points were set for this canvas: its user path has one point for each item, taken
    // from the item's x and y.
    ASSERT_EQ(user->m_UserPath.GetSize(), 2);
    EXPECT_EQ(user->UserPoint(1)->x, -7);
    EXPECT_EQ(user->UserPoint(1)->y, 10);
    want = Item(1, 1, -7, 10);
    EXPECT_EQ(std::memcmp(user->Item(1), &want, sizeof want), 0);
}

TEST(StickerTest, CanvasBlockIsOneZlibStreamStoredFrameFirst) {
    ScratchDir dir;
    Built b = BuildResource(dir);
    const char tag[] = "$ITEMINFO";
    // The length 9 leaves out the literal's closing zero, which the file does not hold after the
    // tag. If the tag is absent, at equals the file size and the next assertion stops the test.
    auto at = std::search(b.alf.begin(), b.alf.end(), tag, tag + 9) - b.alf.begin();
    ASSERT_LT(static_cast<size_t>(at), b.alf.size());
    // Two 16-bit lengths follow the nine-byte tag: the unpacked size at +9 and the packed size at
    // +11. The stream starts at +13 and runs to the end of the resource.
    size_t plain = Le16(b.alf, at + 9), packed = Le16(b.alf, at + 11);
    ASSERT_EQ(at + 13 + packed, b.alf.size());
    Bytes data = contenttest::PythonInflate(Bytes(b.alf.begin() + at + 13, b.alf.end()));
    ASSERT_EQ(data.size(), plain);
    // The block opens with the number of canvases, and each canvas starts with the length of its
    // name. The name fills bytes 4 to 9, the image index 10 and 11, and the zeros 12 to 55, which
    // puts the first tag at 56.
    EXPECT_EQ(Le16(data, 0), 2);
    // The first canvas: its name, image index, 44 zeros, then the tagged lists.
    EXPECT_EQ(Le16(data, 2), 6);
    EXPECT_EQ(std::string(data.begin() + 4, data.begin() + 10), "hearts");
    EXPECT_EQ(std::string(data.begin() + 56, data.begin() + 65), "$AUTOPATH");
    const char items[] = "$PLAYITEM";
    // After this tag come a 16-bit item count at +9 and the items from +11. The next search starts
    // past this tag, so it finds the second canvas's list.
    auto first = std::search(data.begin(), data.end(), items, items + 9) - data.begin();
    EXPECT_EQ(Le16(data, first + 9), 3);
    // The user canvas's first item has time 0 and frame 2: the frame comes first.
    auto second = std::search(data.begin() + first + 9, data.end(), items, items + 9) - data.begin();
    EXPECT_EQ(Le16(data, second + 11), 2);  // frame of item 0
    EXPECT_EQ(Le16(data, second + 13), 0);  // its time
}

TEST(StickerTest, SummaryListsSheetsCanvasesAndItems) {
    ScratchDir dir;
    Built b = BuildResource(dir);
    _KRV_EFFECT_TYPE type = KRV_EFFECT_TYPE_NONE;
    char name[256] = {};
    int width = 0, height = 0;
    _ST_KRV_STICKER_INFO info;
    // info is passed in without being initialised: the call fills it on success and empties it on
    // failure, and the caller releases it in both cases.
    ASSERT_EQ(CKrvLib::DecodeExternEffect(b.alf.data(), static_cast<int>(b.alf.size()), &type, name, sizeof name,
                                          &width, &height, &info),
              0);
    EXPECT_EQ(type, KRV_EFFECT_TYPE_STICKER);
    EXPECT_STREQ(name, "hearts");
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    ASSERT_EQ(info.imageCount, 2);
    EXPECT_STREQ(info.images[0].mediaType, "image/png");
    EXPECT_STREQ(info.images[1].mediaType, "image/jpeg");
    EXPECT_EQ(Bytes(info.images[1].bytes, info.images[1].bytes + info.images[1].length), b.jpg);
    EXPECT_EQ(info.images[1].frameCount, 3);
    ASSERT_EQ(info.canvasCount, 2);
    EXPECT_EQ(info.canvases[0].pathType, 0);
    EXPECT_EQ(info.canvases[0].pointCount, 2);
    EXPECT_EQ(info.canvases[0].points[0].x, 10);
    EXPECT_EQ(info.canvases[1].pathType, 1);
    EXPECT_EQ(info.canvases[1].imageIndex, 1);
    EXPECT_EQ(info.canvases[1].itemCount, 2);
    EXPECT_EQ(info.canvases[1].items[0].frame, 2);
    KrvFreeStickerInfo(&info);
    // Releasing also resets the pointer, so the struct holds no stale address afterwards.
    EXPECT_EQ(info.images, nullptr);
}

TEST(StickerTest, BuilderLimitsAndPaths) {
    ScratchDir dir;
    Bytes png = contenttest::MagickImage("-size 12x6 xc:green", "png");
    ASSERT_TRUE(WriteFile(dir.Path("a.png"), png));
    ASSERT_TRUE(WriteFile(dir.Path("a.png.bak"), png));

    CSticker sticker;
    // Encode reports a missing canvas before a missing image, so the same call gives a different
    // error once an empty canvas exists.
    EXPECT_EQ(sticker.Encode(dir.Path("x.alf").c_str(), ""), KRV_ERR_STICKER_NO_CANVAS);
    EXPECT_EQ(sticker.SetImage(0, dir.Path("a.png").c_str(), 1), KRV_ERR_MEMORY);
    intptr_t canvas = sticker.SetCanvas();
    EXPECT_EQ(sticker.Encode(dir.Path("x.alf").c_str(), ""), KRV_ERR_STICKER_NO_IMAGE);
    EXPECT_EQ(sticker.SetImage(canvas, dir.Path("missing.png").c_str(), 1), KRV_ERR_FILE_OPEN);

    // Only the same path shares a sheet; a path that merely starts another's is its own.
    intptr_t first = sticker.SetImage(canvas, dir.Path("a.png.bak").c_str(), 1);
    // The longer path was added first on purpose: a comparison that stopped at the end of "a.png"
    // would match "a.png.bak" and return the wrong sheet.
    intptr_t second = sticker.SetImage(canvas, dir.Path("a.png").c_str(), 1);
    EXPECT_NE(first, second);
    EXPECT_EQ(sticker.SetImage(canvas, dir.Path("a.png").c_str(), 1), second);
    // Two entries remain after four calls on this canvas: the repeated path added none, and
    // neither did the file that could not be opened.
    EXPECT_EQ(sticker.m_Images.GetSize(), 2);

    _ST_PLAYITEM item = Item(0, 0, 1, 1);
    // Each call returns the new item count up to the limit of 100. The 101st is refused, and the
    // full canvas can still be encoded.
    for (int i = 1; i <= 100; ++i) ASSERT_EQ(sticker.SetItem(canvas, &item), i);
    EXPECT_EQ(sticker.SetItem(canvas, &item), KRV_ERR_CANVAS_FULL);
    EXPECT_EQ(sticker.Encode(dir.Path("x.alf").c_str(), ""), 0);

    // Path types 0 and 1 are the two the builder writes. Setting 2 through the handle makes Encode
    // fail after all its earlier checks have passed.
    reinterpret_cast<CStickerCanvas*>(canvas)->m_nPathType = 2;
    ASSERT_TRUE(WriteFile(dir.Path("keep.alf"), Bytes{1, 2, 3}));
    EXPECT_EQ(sticker.Encode(dir.Path("keep.alf").c_str(), ""), KRV_ERR_NEGATIVE_LENGTH);
    EXPECT_EQ(ReadFile(dir.Path("keep.alf")), (Bytes{1, 2, 3}));  // a failed write keeps the old file
}

TEST(StickerTest, LaterSheetTooLongForItsFieldIsRefused) {
    ScratchDir dir;
    Bytes small = contenttest::MagickImage("-size 8x8 xc:red", "png");
    Bytes noise = contenttest::MagickImage("-size 200x200 xc: +noise Random", "png");
    // Random noise hardly compresses, so the file outgrows 32767, the largest signed 16-bit
    // length. With a smaller file the second order below would encode and the test would fail for
    // the wrong reason.
    ASSERT_GE(noise.size(), 32768u);
    ASSERT_TRUE(WriteFile(dir.Path("small.png"), small));
    ASSERT_TRUE(WriteFile(dir.Path("noise.png"), noise));
    // Both rounds use the same two sheets, so the order alone decides whether the long one fits
    // its length field.
    for (bool noiseFirst : {true, false}) {
        CSticker sticker;
        intptr_t a = sticker.SetCanvas();
        intptr_t c = sticker.SetCanvas();
        sticker.SetImage(a, dir.Path(noiseFirst ? "noise.png" : "small.png").c_str(), 1);
        sticker.SetImage(c, dir.Path(noiseFirst ? "small.png" : "noise.png").c_str(), 1);
        // The first sheet has a 32-bit length; later ones only 16 bits.
        EXPECT_EQ(sticker.Encode(dir.Path("n.alf").c_str(), ""), noiseFirst ? 0 : KRV_ERR_NEGATIVE_LENGTH);
    }
    // So does canvas data of 32768 bytes or more: a user-path canvas of 100 items takes
    // 2,881 bytes, so 11 fit (31,691) and 12 do not (34,572).
    _ST_PLAYITEM item = Item(0, 0, 1, 1);
    // The identical items pack down to very little, so it is the unpacked length of the block that
    // reaches the limit.
    for (int canvases : {11, 12}) {
        CSticker many;
        for (int c = 0; c < canvases; ++c) {
            intptr_t canvas = many.SetCanvas();
            // Every canvas names the same path and so shares one sheet, which keeps sheet lengths
            // out of this check.
            many.SetImage(canvas, dir.Path("small.png").c_str(), 1);
            for (int i = 0; i < 100; ++i) many.SetItem(canvas, &item);
        }
        EXPECT_EQ(many.Encode(dir.Path("m.alf").c_str(), ""), canvases == 11 ? 0 : KRV_ERR_NEGATIVE_LENGTH);
    }
}

// Bytes of a one-canvas resource with the given sheet, frame count and item frame.
Bytes SmallResource(ScratchDir& dir, const Bytes& sheet, int frames, int itemFrame) {
    WriteFile(dir.Path("sheet"), sheet);
    CSticker sticker;
    // The three-letter name and the untouched id set where later fields fall; the offset computed
    // in the next test depends on both.
    std::strcpy(sticker.m_szName, "one");
    intptr_t canvas = sticker.SetCanvas();
    sticker.SetImage(canvas, dir.Path("sheet").c_str(), frames);
    // The builder does not compare the item's frame with the frame count, which is how the next
    // test obtains an inconsistent resource.
    _ST_PLAYITEM item = Item(0, itemFrame, 0, 0);
    sticker.SetItem(canvas, &item);
    int length = 0, code = 0;
    // The buffer belongs to the caller and is released with free once its bytes are copied.
    unsigned char* bytes = sticker.EncodeToBuffer(&length, &code);
    Bytes out(bytes, bytes + length);
    free(bytes);
    return out;
}

TEST(StickerTest, DamagedOrInconsistentResourcesAreRefused) {
    ScratchDir dir;
    Bytes sheet = contenttest::MagickImage("-size 6x4 xc:blue", "png");
    // Two frames allow item frames 0 and 1, so this resource uses the highest valid one.
    Bytes good = SmallResource(dir, sheet, 2, 1);
    Bytes notKtse = good;
    // The sum is 14 + 7 + 4 + 15 + 2 + 4 = 46. The first 14 bytes end with the total size field,
    // and each string is a 32-bit length followed by its characters.
    size_t ktse = 14 + (4 + 3) + 4 + (4 + 11) + 2 + 4;  // name "one", empty id, version, u16, tag length
    ASSERT_EQ(std::string(notKtse.begin() + ktse, notKtse.begin() + ktse + 5), "@KTSE");
    notKtse[ktse + 1] = 'X';
    Bytes longer = good;
    // The extra byte leaves the stored total one short of the real length. ReadAlf accepts that,
    // while the summary insists that the two agree.
    longer.push_back(0);

    struct Case {
        const char* what;
        Bytes bytes;
        // The two readers check different things, so each case carries its own expected result.
        // Seven frames on a six-column sheet leave 6 / 7 = 0 columns each, which ReadAlf refuses
        // and the summary accepts.
        int readAlf, summary;
    };
    const Case cases[] = {
        {"well formed", good, 0, 0},
        {"fifth field", notKtse, KRV_ERR_STICKER_PARTS, KRV_ERR_TYPE},
        {"size field differs", longer, 0, KRV_ERR_STICKER_SIZE},
        {"not a resource", Bytes{'$', 'B', 'L', 'F'}, KRV_ERR_STICKER_PARTS, KRV_ERR_TYPE},
        {"more frames than columns", SmallResource(dir, sheet, 7, 0), KRV_ERR_STICKER_PARTS, 0},
        {"item frame beyond the sheet", SmallResource(dir, sheet, 2, 2), KRV_ERR_STICKER_PARTS, KRV_ERR_STICKER_PARTS},
        {"cut short", Bytes(good.begin(), good.end() - 20), KRV_ERR_NEGATIVE_LENGTH, KRV_ERR_STICKER_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        CKrvEffect effect;
        effect.m_nType = KRV_EFFECT_TYPE_STICKER;
        EXPECT_EQ(effect.ReadAlf(bytes.data(), static_cast<int>(bytes.size())), c.readAlf);
        _KRV_EFFECT_TYPE type;
        char name[256];
        int w, h;
        _ST_KRV_STICKER_INFO info;
        EXPECT_EQ(CKrvLib::DecodeExternEffect(bytes.data(), static_cast<int>(bytes.size()), &type, name, sizeof name,
                                              &w, &h, &info),
                  c.summary);
        // This runs after refused calls too, so each failure must leave info in a state that can
        // be released.
        KrvFreeStickerInfo(&info);
    }
    // A call refused at once still leaves the summary empty, so releasing it is safe.
    _ST_KRV_STICKER_INFO info;
    // The non-zero filler stands in for leftover memory: if the early refusal did not clear info,
    // the release would work on meaningless pointers.
    std::memset(&info, 0x5A, sizeof info);
    _KRV_EFFECT_TYPE type;
    char name[8];
    int w, h;
    EXPECT_EQ(CKrvLib::DecodeExternEffect(nullptr, 0, &type, name, sizeof name, &w, &h, &info), KRV_ERR_MEMORY);
    KrvFreeStickerInfo(&info);
    // Effects of other types ignore resource bytes.
    CKrvEffect screen;
    screen.m_nType = KRV_EFFECT_TYPE_SCREEN;
    // Three bytes are too few for any sticker, so the result 0 shows that they were not parsed.
    EXPECT_EQ(screen.ReadAlf(good.data(), 3), 0);
}

// A "@6" frame resource as the frame tool writes it: tag, name, and a packed block of
// three skipped strings and four bytes around the picture.
Bytes FrameResource(const std::string& name, const Bytes& picture, const char* tag = "@6") {
    // The block holds "abc", the four bytes 1 to 4, an empty string and "z", each string after a
    // 16-bit length. These 14 bytes differ in length so that a reader skipping a wrong amount
    // misses the picture.
    Bytes inner = {3, 0, 'a', 'b', 'c', 1, 2, 3, 4, 0, 0, 1, 0, 'z'};
    // The picture's size follows in 32 bits, low byte first: 300 would be stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) inner.push_back(static_cast<uint8_t>(picture.size() >> (8 * i)));
    inner.insert(inner.end(), picture.begin(), picture.end());
    int packedLength = 0;
    unsigned char* packed = Krv_ZipCompressBufToBuf(&packedLength, inner.data(), static_cast<int>(inner.size()), 1);
    // The name length's high byte is fixed at 0, so names here can have at most 255 characters.
    // The packed block follows the name directly, with no length of its own.
    Bytes out = {2, 0, static_cast<uint8_t>(tag[0]), static_cast<uint8_t>(tag[1]), static_cast<uint8_t>(name.size()), 0};
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), packed, packed + packedLength);
    free(packed);
    return out;
}

TEST(StickerTest, FrameResourcesGiveOnePicture) {
    Bytes picture = contenttest::MagickImage("-size 40x30 gradient:white-black", "png");
    Bytes resource = FrameResource("frame-gold", picture);
    CKrvEffect effect;
    effect.m_nType = KRV_EFFECT_TYPE_FRAME;
    ASSERT_EQ(effect.ReadAlf(resource.data(), static_cast<int>(resource.size())), 0);
    ASSERT_NE(effect.m_pFrame, nullptr);
    EXPECT_EQ(effect.m_pFrame->GetWidth(), 40);
    EXPECT_EQ(effect.m_pFrame->GetHeight(), 30);

    _KRV_EFFECT_TYPE type;
    char name[256];
    int w = 0, h = 0;
    _ST_KRV_STICKER_INFO info;
    ASSERT_EQ(CKrvLib::DecodeExternEffect(resource.data(), static_cast<int>(resource.size()), &type, name, sizeof name,
                                          &w, &h, &info),
              0);
    EXPECT_EQ(type, KRV_EFFECT_TYPE_FRAME);
    EXPECT_STREQ(name, "frame-gold");
    // A frame resource reports no size. Both variables started at 0, so -1 proves that the call
    // wrote them.
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);

    Bytes wrong = FrameResource("f", picture, "@9");
    CKrvEffect other;
    other.m_nType = KRV_EFFECT_TYPE_FRAME;
    EXPECT_EQ(other.ReadAlf(wrong.data(), static_cast<int>(wrong.size())), KRV_ERR_FRAME_TAG);
    EXPECT_EQ(CKrvLib::DecodeExternEffect(wrong.data(), static_cast<int>(wrong.size()), &type, name, sizeof name, &w,
                                          &h, &info),
              KRV_ERR_FRAME_TAG);
    // The tag and name at the front stay whole, so the missing ten bytes damage only the packed
    // block and the error differs from that of a wrong tag.
    Bytes cut(resource.begin(), resource.end() - 10);
    CKrvEffect third;
    third.m_nType = KRV_EFFECT_TYPE_FRAME;
    EXPECT_EQ(third.ReadAlf(cut.data(), static_cast<int>(cut.size())), KRV_ERR_NEGATIVE_LENGTH);
}

}  // namespace
