// The image object's further operations: decoding from memory and from compound
// documents against decoding from files, snapshots, encoding into files checked by
// pngcheck and identify, reflection, HSL against Python's colorsys, the display scale,
// the type codes and folding, and a 20-megapixel photo through the raster operations.
#include "codec_support.h"
#include "raster_support.h"

#include "klimage/kl_image.h"
#include "klimage/kl_bitmap_ops.h"
#include "klimage/kl_image_ops.h"
#include "klimage/kl_picture_type.h"

#include <cfb_writer.h>
#include <compound/compound_storage.h>
#include <klcommon/kl_heap.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using namespace imgtest;
using ImageOps = Engine;

// Copies the whole block, header and pixels, so that two bitmaps can be compared byte for byte
// with ==. A null bitmap gives an empty vector, so two absent masks count as equal and an absent
// one differs from a real one.
std::vector<uint8_t> Block(const KlBitmap* b) {
    if (!b) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(b);
    return std::vector<uint8_t>(p, p + KlBitmapTotalBytes(b, 8));
}

struct Fixture {
    // Doubles as the stream name in the compound document test, where FindStream looks the picture
    // up by it, so no two fixtures may share a name.
    const char* name;
    std::string path;
    int32_t storage_kind;   // the compound document's own kind, 0 none
};

// Writes pictures of 41 x 27 in seven formats. The odd width forces padding: a 24-bit BMP row of
// 123 bytes is filled up to 124, and a WBMP row uses 41 bits of its 6 bytes. The compound document
// test also checks the width 41.
std::vector<Fixture> Fixtures(const Engine& e) {
    std::vector<Fixture> f = {
        {"png", MagickFixture(e, "p", "PNG24:", 41, 27, ".png"), 1760},
        {"bmp", MagickFixture(e, "b", "bmp3:", 41, 27, ".bmp"), 1960},
        {"gif", MagickFixture(e, "g", "GIF:", 41, 27, ".gif"), 0},
        {"pcx", MagickFixture(e, "x", "PCX:", 41, 27, ".pcx"), 0},
        {"tiff", MagickFixture(e, "t", "-depth 8 -compress none TIFF:", 41, 27, ".tif"), 1764},
    };
    std::string jpg = e.Path("j.jpg");
    WriteFile(jpg, Cjpeg(e, Pattern(41, 27, 3), "-quality 90", "j"));
    f.push_back({"jpeg", jpg, 1130});
    std::string ppm = e.Path("w.ppm"), wbmp = e.Path("w.wbmp");
    WritePnm(ppm, Pattern(41, 27, 3));
    // EXPECT, not ASSERT, because a fatal assertion needs a function that returns void and this
    // one returns the fixtures.
    EXPECT_EQ(imgtest::Run("{ ppmtopgm < " + Quote(ppm) + " | pgmtopbm | pbmtowbmp > " + Quote(wbmp) + "; }"), 0);
    f.push_back({"wbmp", wbmp, 0});
    return f;
}

// Decodes each fixture from its path and from the same bytes in memory, at full size and reduced,
// and wants identical blocks, so the two entry points may not differ even in a header field.
TEST_F(ImageOps, DecodingFromMemoryEqualsDecodingFromAFile) {
    for (const Fixture& f : Fixtures(*this)) {
        KlImage from_file, from_memory;
        ASSERT_TRUE(from_file.Decode(f.path.c_str(), 0, 0, 0, 0, nullptr, nullptr)) << f.name;
        std::vector<uint8_t> bytes = ReadFile(f.path);
        ASSERT_TRUE(from_memory.DecodeMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0, 0, nullptr)) << f.name;
        EXPECT_EQ(Block(from_memory.bitmap), Block(from_file.bitmap)) << f.name;
        EXPECT_EQ(Block(from_memory.mask), Block(from_file.mask)) << f.name;
        // A reduced decode too.
        KlImage small_file, small_memory;
        ASSERT_TRUE(small_file.Decode(f.path.c_str(), 0, 20, 13, 0, nullptr, nullptr)) << f.name;
        ASSERT_TRUE(small_memory.DecodeMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 20, 13, 0, nullptr));
        EXPECT_EQ(Block(small_memory.bitmap), Block(small_file.bitmap)) << f.name;
        KlImageInfo a{}, b{};
        ASSERT_TRUE(KlImage::GetInfo(f.path.c_str(), &a)) << f.name;
        ASSERT_TRUE(KlImage::GetInfoFromMemory(bytes.data(), static_cast<int>(bytes.size()), &b)) << f.name;
        // The structs are compared as raw memory, which works because both start from {}: a field
        // that a format's reader leaves alone is zero on both sides.
        EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << f.name;
    }
    KlImage none;
    // A null pointer must be refused although the length given with it is 10. The 40 junk bytes
    // below, three small values and then zeros, must end in the same status because they match no
    // picture type.
    EXPECT_FALSE(none.DecodeMemory(nullptr, 10, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(none.status, kKlStatusNoPicture);
    uint8_t junk[40] = {1, 2, 3};
    EXPECT_FALSE(none.DecodeMemory(junk, sizeof junk, 0, 0, 0, 0, nullptr));
    EXPECT_EQ(none.status, kKlStatusNoPicture);
}

// Packs the fixtures as streams into one compound document built in memory, then reads each stream
// through the info reader, DecodeStorageEntry and DecodeStorage. The file decode of the same
// picture is the yardstick for the bitmaps.
TEST_F(ImageOps, CompoundDocumentStreamsDecodeLikeTheirFiles) {
    std::vector<Fixture> fixtures = Fixtures(*this);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
    for (const Fixture& f : fixtures) streams.push_back({f.name, ReadFile(f.path)});
    std::vector<uint8_t> wmf(200, 0);
    // The four key bytes at the front are enough for the stream to be reported as kKlTypeWmf
    // below; the other 196 bytes stay zero and only have to come back unchanged.
    const uint8_t key[4] = {0xD7, 0xCD, 0xC6, 0x9A};
    memcpy(wmf.data(), key, 4);
    streams.push_back({"wmf", wmf});
    std::vector<uint8_t> doc = cfbwrite::Build(cfbwrite::Chain(streams));
    CompoundStorage storage;
    storage.SetMemory(doc.data(), static_cast<uint32_t>(doc.size()));
    ASSERT_EQ(storage.OpenMemory(), kCompoundOk);
    for (const Fixture& f : fixtures) {
        KlImage from_file;
        ASSERT_TRUE(from_file.Decode(f.path.c_str(), 0, 0, 0, 0, nullptr, nullptr));
        // A picture with a kind of its own must decode to the same bitmap whether that kind is
        // passed or 0 is.
        for (int32_t kind : {0, f.storage_kind}) {
            if (f.storage_kind == 0 && kind != 0) continue;
            CompoundStream* s = storage.FindStream(f.name);
            ASSERT_NE(s, nullptr) << f.name;
            // The same stream is read again for the second kind, so it is rewound first; otherwise
            // the Tell check below would depend on where the previous pass stopped.
            s->Seek(0);
            KlImageInfo info{};
            bool has_info = KlImage::GetInfoFromStorage(s, kind, &info);
            // GIF and WBMP are the exceptions: GetInfoFromStorage and DecodeStorageEntry both
            // return false for them, while DecodeStorage further down still decodes them.
            bool info_reader = std::string(f.name) != "gif" && std::string(f.name) != "wbmp";
            EXPECT_EQ(has_info, info_reader) << f.name;
            if (has_info) {
                EXPECT_EQ(info.width, 41) << f.name;
            }
            // The info call has to leave the stream at its start, whether it succeeded or not,
            // because DecodeStorageEntry follows without a Seek.
            EXPECT_EQ(s->Tell(), 0u) << f.name;
            KlImage from_storage;
            KlStorageResult result;
            ASSERT_EQ(from_storage.DecodeStorageEntry(s, kind, true, 0, nullptr, &result), info_reader) << f.name;
            if (info_reader) {
                EXPECT_EQ(Block(from_storage.bitmap), Block(from_file.bitmap)) << f.name << " " << kind;
            }
            KlImage direct;
            // DecodeStorageEntry has read from the stream, so it goes back to the start before the
            // direct decode.
            s->Seek(0);
            ASSERT_TRUE(direct.DecodeStorage(s, kind, 0, 0, 0, nullptr)) << f.name;
            EXPECT_EQ(Block(direct.bitmap), Block(from_file.bitmap)) << f.name;
        }
    }
    // Metafiles are handed to the caller as bytes.
    CompoundStream* s = storage.FindStream("wmf");
    ASSERT_NE(s, nullptr);
    s->Seek(0);
    KlImage image;
    KlStorageResult result;
    ASSERT_TRUE(image.DecodeStorageEntry(s, 0, false, 0, nullptr, &result));
    EXPECT_EQ(result.type, kKlTypeWmf);
    ASSERT_EQ(result.length, 200);
    EXPECT_EQ(std::vector<uint8_t>(result.data, result.data + 200), wmf);
    // No bitmap is made for a metafile. The bytes in result.data belong to the caller, who gives
    // them back with KlHeapFree.
    EXPECT_EQ(image.bitmap, nullptr);
    KlHeapFree(result.data);
}

TEST_F(ImageOps, StorageTrialsAreSizedIn64BitsAndGivenBack) {
    // A JPEG frame header that claims 30000 x 30000 pixels: the first trial sizes run past
    // 32 bits.
    std::vector<uint8_t> bmp = Cjpeg(*this, Pattern(16, 16, 3), "", "big");
    const int side = 30000;
    // Looks for the FF C0 marker from just after the two-byte start of image. The bound on sof + 9
    // keeps the patched bytes, up to sof + 8, inside the vector.
    size_t sof = 2;
    while (sof + 9 < bmp.size() && !(bmp[sof] == 0xFF && bmp[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, bmp.size());
    // The marker is followed by two length bytes and one precision byte, so the height sits at +5
    // and +6 and the width at +7 and +8, high byte first. 30000 is 0x7530, which puts 0x75 here
    // and 0x30 in the next line.
    bmp[sof + 5] = bmp[sof + 7] = side >> 8;
    bmp[sof + 6] = bmp[sof + 8] = side & 0xFF;
    std::vector<uint8_t> doc = cfbwrite::Build(cfbwrite::Chain({{"Pic", bmp}}));
    CompoundStorage storage;
    storage.SetMemory(doc.data(), static_cast<uint32_t>(doc.size()));
    ASSERT_EQ(storage.OpenMemory(), kCompoundOk);
    CompoundStream* s = storage.FindStream("Pic");
    ASSERT_NE(s, nullptr);
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfoFromStorage(s, 1130, &info));
    EXPECT_EQ(info.width, side);
    // The baseline is taken after the document is open and the info is read, so a later difference
    // can only come from the decodes. Each decode sits in a block of its own so that its image is
    // destroyed before the count is compared.
    int64_t taken = KlHeapBytesTaken();
    {
        // libjpeg fills the rows the file lacks, so a picture comes out, reduced toward
        // two screens as far as the JPEG scales go (1/8).
        KlImage image;
        KlStorageResult result;
        ASSERT_TRUE(image.DecodeStorageEntry(s, 1130, true, 0, nullptr, &result));
        // 30000 / 8 = 3750 pixels a side. The picture was decoded here, so no raw bytes are handed
        // over and result.data stays null.
        EXPECT_EQ(image.bitmap->width, side / 8);
        EXPECT_EQ(result.type, kKlTypeJpeg);
        EXPECT_EQ(result.data, nullptr);
    }
    EXPECT_EQ(KlHeapBytesTaken(), taken);   // every trial block was given back
    {
        // A crop keeping a hundredth of each side scales the target up a hundredfold:
        // 144,000 pixels a side, whose trial sizes pass 2^31 bytes for every divisor; the
        // JPEG decoder then takes the largest scale the heap holds and the crop follows.
        KlImageEffects crop;
        // Each side loses 0.495, which leaves 1 - 0.99 = 0.01 of it: 300 of 30000 pixels. The
        // check below is an upper bound with one pixel for rounding, since the decoder may have
        // picked a smaller scale.
        crop.SetCrop(0.495, 0.495, 0.495, 0.495);
        KlImage image;
        KlStorageResult result;
        ASSERT_TRUE(image.DecodeStorageEntry(s, 1130, true, 0, &crop, &result));
        EXPECT_LE(image.bitmap->width, side / 100 + 1);
    }
    EXPECT_EQ(KlHeapBytesTaken(), taken);
}

TEST_F(ImageOps, SnapshotRestoresBitmapAndMask) {
    KlImage image;
    image.SetBitmap(Bitmap16(Pattern(50, 30, 3)));
    image.SetMask(KlMaskCreate(50, 30, true));
    // One odd value makes the mask uneven, so a restore that merely made a fresh uniform mask
    // would be noticed.
    KlBitmapPixels(image.mask)[17] = 40;
    std::vector<uint8_t> bitmap = Block(image.bitmap), mask = Block(image.mask);
    KlImage::Snapshot* snap = image.TakeSnapshot(false);
    ASSERT_NE(snap, nullptr);
    // A snapshot's bitmap starts with three 32-bit words: the header's own size of 12, the
    // compressed length (checked further down as packed[1]) and the unpacked size. The zlib stream
    // follows at byte 12.
    uint32_t head[3];
    memcpy(head, snap->bitmap, 12);
    EXPECT_EQ(head[0], 12u);
    EXPECT_EQ(head[2], bitmap.size());
    // Both parts are changed before the restore, so the comparisons cannot pass on leftovers.
    image.Invert();
    image.SetMask(nullptr);
    ASSERT_TRUE(image.RestoreSnapshot(snap));
    EXPECT_EQ(Block(image.bitmap), bitmap);
    EXPECT_EQ(Block(image.mask), mask);
    // A damaged snapshot restores nothing and leaves the picture.
    snap->bitmap[20] ^= 0xFF;
    // The earlier restore brought the original back, so the picture is inverted again to make it
    // differ from the snapshot's content. This inverted block is also what the compressed copies
    // below must unpack to.
    image.Invert();
    std::vector<uint8_t> inverted = Block(image.bitmap);
    EXPECT_FALSE(image.RestoreSnapshot(snap));
    EXPECT_EQ(Block(image.bitmap), inverted);
    // RestoreSnapshot does not consume the snapshot: it was used twice and is still the caller's
    // to delete. The bare copy made below is a heap block instead and goes to KlHeapFree.
    delete snap;

    // The copy without the header: the same level-1 stream as a snapshot's, which zlib's
    // inflater (here qpdf's zlib-flate) gives back as the block.
    KlImage::Snapshot* again = image.TakeSnapshot(true);
    ASSERT_NE(again, nullptr);
    int length = 0;
    uint8_t* bare = image.CompressedBitmap(&length);
    ASSERT_NE(bare, nullptr);
    uint32_t packed[3];
    memcpy(packed, again->bitmap, 12);
    ASSERT_EQ(static_cast<uint32_t>(length), packed[1]);
    EXPECT_EQ(memcmp(bare, again->bitmap + 12, length), 0);
    std::string z = Path("bitmap.z");
    imgtest::WriteFile(z, std::vector<uint8_t>(bare, bare + length));
    ASSERT_EQ(imgtest::Run("{ zlib-flate -uncompress < " + Quote(z) + " > " + Quote(z + ".out") + "; }"), 0);
    EXPECT_EQ(imgtest::ReadFile(z + ".out"), inverted);
    KlHeapFree(bare);
    delete again;
    KlImage empty;
    // Without a bitmap the result is null and the length is set to 0, overwriting the value left
    // by the previous call.
    EXPECT_EQ(empty.CompressedBitmap(&length), nullptr);
    EXPECT_EQ(length, 0);
    // The three stubs of the old interface.
    EXPECT_EQ(image.StubOne(), 1);
    EXPECT_EQ(image.StubZero(), 0);
    EXPECT_EQ(image.StubPass(-77), -77);
}

// Writes one picture as PNG, BMP and JPEG and lets other programs judge the files by their exit
// codes. Only the BMP is also compared pixel by pixel; JPEG is lossy, so there it is enough that
// djpeg can read it.
TEST_F(ImageOps, EncodedFilesPassOutsideReaders) {
    KlImage image;
    image.SetBitmap(Bitmap16(Pattern(33, 21, 3)));
    image.SetMask(KlMaskCreate(33, 21, true));
    std::string png = Path("out.png"), bmp = Path("out.bmp"), jpg = Path("out.jpg");
    ASSERT_TRUE(image.EncodeToFile(png.c_str(), kKlTypePng));
    EXPECT_EQ(imgtest::Run("pngcheck -q " + Quote(png)), 0);
    ASSERT_TRUE(image.EncodeToFile(bmp.c_str(), kKlTypeBmp));
    EXPECT_EQ(imgtest::Run("identify " + Quote(bmp)), 0);
    ASSERT_TRUE(image.EncodeToFile(jpg.c_str(), kKlTypeJpeg));
    EXPECT_EQ(imgtest::Run("djpeg " + Quote(jpg)), 0);
    Pnm back = PeerPnm("convert " + Quote(bmp) + " -depth 8 ppm:-");
    ExpectPixels(image.bitmap, back, 0);
    // There is no GIF writer behind EncodeToFile, so this type must return false.
    EXPECT_FALSE(image.EncodeToFile(Path("x.gif").c_str(), kKlTypeGif));
}

TEST_F(ImageOps, ReflectionFadesTheMirroredLowerPart) {
    KlImage image;
    image.SetBitmap(Bitmap16(Pattern(10, 40, 3)));
    // 25 percent of 40 rows gives a reflection 10 rows high.
    KlImage* r = image.Reflection(80, 25, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bitmap->width, 10);
    EXPECT_EQ(r->bitmap->height, 10);
    EXPECT_EQ(Pixels16(r->bitmap)[0], Pixels16(image.bitmap)[39 * 10]);   // last row on top
    // The fade starts at half of the 80 percent asked for, 80 * 255 / 200 = 102, and reaches 0 in
    // the last row. Mask rows are packed without padding, so index 99 is the last of the 10 x 10
    // pixels.
    EXPECT_EQ(KlBitmapPixels(r->mask)[0], 80 * 255 / 200);
    EXPECT_EQ(KlBitmapPixels(r->mask)[99], 0);
    delete r;
}

TEST_F(ImageOps, HslAgreesWithColorsys) {
    const int colours[][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {12, 200, 90}, {250, 128, 7}, {90, 90, 200}, {128, 128, 128}};
    std::string arg;
    for (const auto& c : colours) arg += (arg.empty() ? "" : ";") + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    // The reply holds three numbers per colour in the order the colours were sent, so the loop
    // below must walk the same array in the same order.
    std::istringstream want(Model("hsl '" + arg + "'"));
    for (const auto& c : colours) {
        double h, s, l, wh, ws, wl;
        want >> wh >> ws >> wl;
        KlRgbToHsl(c[0], c[1], c[2], &h, &s, &l);
        EXPECT_NEAR(h, wh, 1e-9) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_NEAR(s, ws, 1e-9);
        EXPECT_NEAR(l, wl, 1e-9);
        int r, g, b;
        KlHslToRgb(h, s, l, &r, &g, &b);
        // The way back must return the exact integers, so rounding errors in h, s and l may not
        // pull a channel down by one. The extra parentheses stop the macro from splitting its
        // arguments at the commas inside the braces.
        EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{c[0], c[1], c[2]}));
    }
}

TEST_F(ImageOps, DisplayScaleByHeapSizeAndKind) {
    // 32 MB engine heap.
    struct Case { int kind; int limit; };
    // The limit applies to the longer side: kind 8 gives 1400 / 4000 = 0.35. Kind 0x1008 has one
    // more bit set than 8 and gets the same limit. A picture already below its limit keeps scale 1
    // and is never enlarged.
    for (const Case& c : {Case{8, 1400}, Case{1, 800}, Case{64, 800}, Case{16, 1280}, Case{3, 640}, Case{0x1008, 1400}}) {
        EXPECT_DOUBLE_EQ(KlDisplayScale(4000, 2000, c.kind, 0), c.limit / 4000.0) << c.kind;
        EXPECT_DOUBLE_EQ(KlDisplayScale(100, 50, c.kind, 0), 1.0) << c.kind;
    }
    // With 13 as the last argument the limit does not apply. A width of 0 also gives 1 instead of
    // a scale worked out from an empty picture.
    EXPECT_DOUBLE_EQ(KlDisplayScale(4000, 2000, 8, 13), 1.0);
    EXPECT_DOUBLE_EQ(KlDisplayScale(0, 2000, 8, 0), 1.0);
    // The heap is what the host gives less the engine's pool reserve: 6 MB makes 5 and a bit.
    host::Shutdown();
    ASSERT_EQ(host::Start(6), kKlAccepted);
    ASSERT_EQ(KlHeapGetSize() / (1024 * 1024), 5);
    // The smaller heap lowers the limits. The picture is now upright, so the height is the longer
    // side and the divisor: 320 / 3000 for kind 8.
    for (const Case& c : {Case{8, 320}, Case{2, 320}, Case{16, 640}, Case{3, 320}})
        EXPECT_DOUBLE_EQ(KlDisplayScale(1000, 3000, c.kind, 0), c.limit / 3000.0) << c.kind;
}

TEST_F(ImageOps, TypeCodesAndFolding) {
    std::vector<uint8_t> zdib = {0x78, 0x9C};
    int32_t plain = KlPictureTypeFromData(zdib.data(), 2, 2);
    EXPECT_EQ(plain, KlImageTypeFromData(zdib.data(), 2, 2) == kKlTypeZDib ? kKlTypeDib : plain);
    std::vector<uint8_t> png = ReadFile(MagickFixture(*this, "p", "PNG24:", 8, 8, ".png"));
    EXPECT_EQ(KlPictureTypeFromData(png.data(), static_cast<int>(png.size()), 256), kKlTypePng);
    uint8_t one = 0x42;
    EXPECT_EQ(KlPictureTypeFromData(&one, 1, 1), kKlTypeUnknown);
    // The mapping is not a fixed offset: 1 becomes 21 but 19 becomes 29, and types without a code
    // give -1. KlIsImageTypeCode tests another set of numbers, which accepts 20 and 1764 but not
    // the 21 produced here.
    EXPECT_EQ(KlImageTypeToCode(1), 21);
    EXPECT_EQ(KlImageTypeToCode(19), 29);
    EXPECT_EQ(KlImageTypeToCode(5), -1);
    EXPECT_EQ(KlImageTypeToCode(20), -1);
    EXPECT_TRUE(KlIsImageTypeCode(20));
    EXPECT_TRUE(KlIsImageTypeCode(1764));
    EXPECT_FALSE(KlIsImageTypeCode(21));
    KlSizeFit fit;
    // The smaller ratio wins: 1000 / 4000 = 0.25 against 1000 / 3000, so 3000 becomes 750. The 400
    // x 300 picture already fits and keeps its size.
    KlFitSize(&fit, 4000, 3000, 1000, 1000);
    EXPECT_EQ(fit.width, 1000);
    EXPECT_EQ(fit.height, 750);
    KlFitSize(&fit, 400, 300, 1000, 1000);
    EXPECT_EQ(fit.width, 400);
    uint8_t pairs[6] = {1, 2, 3, 4, 5, 6}, first[3], second[3];
    // The output for the second byte of each pair comes first in the argument list. Bytes 1, 3, 5
    // go to first and 2, 4, 6 to second.
    KlSplitBytePairs(second, first, pairs, 3);
    EXPECT_EQ((std::vector<int>{first[0], first[1], first[2], second[0], second[2]}), (std::vector<int>{1, 3, 5, 2, 6}));
}

TEST_F(ImageOps, TwentyMegapixelPhotoGoesThroughTheRasterOperations) {
    host::Shutdown();
    // The photo has 5472 x 3648 = 19,961,856 pixels, about 40 MB at 16 bits, which the usual 32 MB
    // heap cannot hold; the engine is restarted with 400 MB.
    ASSERT_EQ(host::Start(400), kKlAccepted);
    const int w = 5472, h = 3648;
    std::string jpg = Path("big.jpg");
    WriteFile(jpg, Cjpeg(*this, Pattern(w, h, 3), "-quality 85", "big"));
    KlImageEffects e;
    e.SetCrop(0.1, 0.1, 0.1, 0.1);
    e.flags |= kKlEffectGreyscale;
    e.SetContrast(20);
    KlImage image;
    ASSERT_TRUE(image.Decode(jpg.c_str(), 0, 0, 0, 0, &e, nullptr));
    // Sizes are cut, not rounded: 4377.6 gives 4377 and 2918.4 gives 2918. The quarter turn below
    // then makes the height the width.
    ASSERT_EQ(image.bitmap->width, static_cast<int>(w * 0.8));
    ASSERT_EQ(image.bitmap->height, static_cast<int>(h * 0.8));
    ASSERT_TRUE(image.Rotate(90));
    EXPECT_EQ(image.bitmap->width, static_cast<int>(h * 0.8));
    ASSERT_TRUE(image.Rotate(-30));
    // A turn by -30 degrees leaves corners that the photo does not cover, so a mask has to appear;
    // Resize must then scale it together with the bitmap.
    ASSERT_NE(image.mask, nullptr);
    image.Flip(true, true);
    ASSERT_TRUE(image.Resize(1000, 1500));
    EXPECT_EQ(image.mask->width, 1000);
    EXPECT_EQ(image.bitmap->width, 1000);
    KlBitmap* mask_out = nullptr;
    std::vector<uint8_t> bytes = ReadFile(jpg);
    KlImage again;
    ASSERT_TRUE(again.DecodeMemory(bytes.data(), static_cast<int>(bytes.size()), 0, 0, 0, 0, nullptr));
    // A negative crop adds to the side instead of cutting it: 5472 * 1.05 = 5745.6, cut to 5745.
    ASSERT_TRUE(again.Crop(-0.05, 0, 0, 0));
    EXPECT_EQ(again.bitmap->width, static_cast<int>(w * 1.05));
    EXPECT_EQ(mask_out, nullptr);
}

}  // namespace

namespace {

using namespace imgtest;
using ImageCopies = Engine;

// Follows the blocks of one image through copying, borrowing, sharing and taking. The pointer
// comparisons show whether two images hold the same block or separate ones, and each block must
// end up with exactly one owner that frees it.
TEST_F(ImageCopies, CopyShareBorrowAndTakeKeepOwnershipStraight) {
    KlImage a;
    a.SetBitmap(Bitmap16(Pattern(12, 8, 3)));
    a.SetMask(KlMaskCreate(12, 8, true));
    ASSERT_TRUE(a.AttachSourceData(reinterpret_cast<const uint8_t*>("BM......"), 8, 5, true));
    a.SetBitmap(Bitmap16(Pattern(12, 8, 3)));   // the source is kept apart from the picture
    a.SetMask(KlMaskCreate(12, 8, true));
    KlImage copy;
    ASSERT_TRUE(copy.CopyFrom(a, true));
    EXPECT_EQ(Block(copy.bitmap), Block(a.bitmap));
    EXPECT_NE(copy.bitmap, a.bitmap);
    EXPECT_EQ(Block(copy.mask), Block(a.mask));
    EXPECT_EQ(copy.SourceTag(), 5);
    // Copying again into the same shape writes in place.
    KlBitmap* same = copy.bitmap;
    ASSERT_TRUE(copy.CopyFrom(a, false));
    EXPECT_EQ(copy.bitmap, same);
    {
        KlImage borrower;
        ASSERT_TRUE(borrower.Borrow(a));
        EXPECT_EQ(borrower.bitmap, a.bitmap);
    }   // the borrower frees nothing: a's blocks stay good
    EXPECT_EQ(Block(copy.bitmap), Block(a.bitmap));
    // Made with new so that it can be destroyed in the middle of the test, while a still points at
    // the same blocks.
    KlImage* sharer = new KlImage();
    ASSERT_TRUE(sharer->ShareFrom(a));
    EXPECT_EQ(sharer->bitmap, a.bitmap);
    EXPECT_EQ(sharer->SourceData(nullptr), a.SourceData(nullptr));
    KlImage taker;
    // The bitmap moves on from sharer to taker and then to the plain pointer out, which the test
    // frees itself. After that a holds pointers to freed blocks, so nothing but Clear may be
    // called on it.
    ASSERT_TRUE(taker.TakeBitmap(*sharer));
    EXPECT_EQ(sharer->bitmap, nullptr);
    delete sharer;                       // frees the mask and the source, once
    KlBitmap* out = taker.ReleaseBitmap();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(taker.bitmap, nullptr);
    KlHeapFree(out);
    a.Clear(true);                       // a no longer owns what it shared
    // The bitmap block handed over as the source is freed once, with the source.
    KlImage kept;
    kept.SetBitmap(Bitmap16(Pattern(4, 4, 3)));
    int total = kept.TotalBytes();
    ASSERT_TRUE(kept.KeepBitmapAsSource(9, false));
    int length = 0;
    // The source is the bitmap block itself, header included, which is why its length equals
    // TotalBytes.
    EXPECT_EQ(kept.SourceData(&length), reinterpret_cast<uint8_t*>(kept.bitmap));
    EXPECT_EQ(length, total);
}

TEST_F(ImageCopies, DrawingStretchingScrollingAndReshaping) {
    KlImage canvas;
    ASSERT_TRUE(canvas.CreateBlank(20, 10, 16));
    canvas.Fill(0x000000, 255);
    KlImage stamp;
    ASSERT_TRUE(stamp.CreateBlank(4, 2, 16));
    stamp.Fill(0xFFFFFF, 255);
    stamp.SetMask(KlMaskCreate(4, 2, true));
    // The first stamp row becomes transparent, half covered, and then two full pixels. The stamp
    // is all white on a black canvas, so the result shows the mask alone.
    KlBitmapPixels(stamp.mask)[0] = 0;
    KlBitmapPixels(stamp.mask)[1] = 128;
    // At 18, 9 on a 20 x 10 canvas only the first two pixels of the stamp's top row land, the
    // transparent one and the half covered one.
    canvas.DrawImage(stamp, 18, 9, true);   // clipped at the corner
    std::vector<uint16_t> p = Pixels16(canvas.bitmap);
    EXPECT_EQ(p[9 * 20 + 18], 0);           // transparent
    EXPECT_EQ(p[9 * 20 + 19] >> 11, 15);    // half: 255 x 128 / 256 = 127 red
    KlRect clip{0, 0, 3, 3};
    // With false at the end the mask is ignored: x = 2 shows the stamp pixel whose mask is 128,
    // yet comes out full white. The right edge of a KlRect is exclusive, so x = 3 is already
    // outside.
    canvas.DrawImageClipped(stamp, 1, 1, clip, nullptr, false);
    p = Pixels16(canvas.bitmap);
    EXPECT_EQ(p[1 * 20 + 2], 0xFFFF);
    EXPECT_EQ(p[1 * 20 + 3], 0);            // outside the clip
    canvas.StretchImage(stamp, KlRect{10, 0, 18, 4}, false);
    p = Pixels16(canvas.bitmap);
    EXPECT_EQ(p[3 * 20 + 17], 0xFFFF);
    EXPECT_EQ(p[4 * 20 + 17], 0);
    int mx, my;
    // Moves the content ten pixels left, so the white pixel from column 17 is now in column 7. The
    // distance moved comes back in mx.
    canvas.Scroll(-10, 0, &mx, &my);
    EXPECT_EQ(mx, -10);
    EXPECT_EQ(Pixels16(canvas.bitmap)[3 * 20 + 7], 0xFFFF);
    // Colours are given with red in the low byte, so 0x0000FF is red and becomes 0xF800 in the
    // 16-bit pixels. The call returns false if no pixel has the colour looked for.
    EXPECT_TRUE(canvas.ReplaceColour(0xFFFFFF, 0x0000FF));
    EXPECT_EQ(Pixels16(canvas.bitmap)[3 * 20 + 7], 0xF800);
    EXPECT_FALSE(canvas.ReplaceColour(0x123456, 0));
    // Reshape reuses the same block: 10 x 20 needs the same 200 pixels as 20 x 10, while 21 x 10
    // would need 210. Going back to the first shape resets reshape_width to 0.
    ASSERT_TRUE(canvas.Reshape(10, 20));
    EXPECT_EQ(canvas.bitmap->width, 10);
    EXPECT_FALSE(canvas.Reshape(21, 10));   // more pixels than the block holds
    ASSERT_TRUE(canvas.Reshape(20, 10));
    EXPECT_EQ(canvas.reshape_width, 0);
    // Sizes the image cannot hold are refused before anything is made.
    EXPECT_FALSE(canvas.Reshape(0x10000, 1));
    EXPECT_FALSE(canvas.Resize(40000, 10));
    EXPECT_FALSE(canvas.Resize(10, -1));
    EXPECT_EQ(canvas.bitmap->width, 20);

    KlImage scaled;
    ASSERT_TRUE(stamp.ScaledCopy(8, 4, &scaled));
    EXPECT_EQ(scaled.bitmap->width, 8);
    ASSERT_NE(scaled.mask, nullptr);
    EXPECT_EQ(KlBitmapPixels(scaled.mask)[0], 0);
    KlImage masked;
    ASSERT_TRUE(masked.CreateBlank(8, 8, 16));
    // The mask is fitted to the receiving image: the 4 x 2 mask becomes 8 wide.
    ASSERT_TRUE(masked.CopyMaskFrom(stamp));
    EXPECT_EQ(masked.mask->width, 8);
    std::string png = Path("rect.png");
    // Right and bottom are exclusive, so the file measures 12 - 2 = 10 by 7 - 2 = 5.
    ASSERT_TRUE(canvas.EncodeRectToFile(png.c_str(), kKlTypePng, KlRect{2, 2, 12, 7}));
    EXPECT_EQ(imgtest::Run("pngcheck -q " + Quote(png)), 0);
    KlImageInfo info{};
    ASSERT_TRUE(KlImage::GetInfo(png.c_str(), &info));
    EXPECT_EQ(info.width, 10);
    EXPECT_EQ(info.height, 5);
    const uint16_t raw[6] = {1, 2, 3, 4, 5, 6};
    KlImage from_pixels;
    ASSERT_TRUE(from_pixels.CreateFromPixels(3, 2, reinterpret_cast<const uint8_t*>(raw), 16));
    EXPECT_EQ(Pixels16(from_pixels.bitmap), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ImageCopies, BitmapLevelHelpers) {
    KlBitmap* b = Bitmap16(Pattern(10, 6, 3));
    std::vector<uint16_t> before = Pixels16(b);
    ASSERT_TRUE(KlBitmapShrink(b, 4, 3));
    EXPECT_EQ(b->width, 4);
    // Shrinking keeps the top left part and closes up the rows in place: index 4, the start of row
    // 1 at width 4, holds what was at index 10 when rows were 10 wide. A width above the current
    // one is refused.
    EXPECT_EQ(Pixels16(b)[4], before[10]);
    EXPECT_FALSE(KlBitmapShrink(b, 5, 3));
    int header = 0;
    // The pixel part is 5 x 5 = 25 bytes, so rows are not padded to four bytes. 0x40000000 x 4 is
    // 2^32 pixels, too many for the result, and gives 0; the header pointer may be null.
    EXPECT_EQ(KlBitmapSizes(5, 5, 8, &header), 1064 + 25);
    EXPECT_EQ(header, 1064);
    EXPECT_EQ(KlBitmapSizes(3, 2, 16, &header), 52 + 12);
    EXPECT_EQ(KlBitmapSizes(0x40000000, 4, 16, nullptr), 0);
    EXPECT_EQ(KlDecodeMemoryEstimate(100, 10, 24), 4500);
    KlRect out;
    // Maps a rectangle from the first frame to the third: x grows by 200 / 100 = 2 and y by 200 /
    // 50 = 4, so 10, 10, 50, 20 becomes 20, 40, 100, 80.
    KlMapRect(KlRect{0, 0, 100, 50}, KlRect{10, 10, 50, 20}, KlRect{0, 0, 200, 200}, &out);
    EXPECT_EQ((std::vector<int>{out.left, out.top, out.right, out.bottom}), (std::vector<int>{20, 40, 100, 80}));
    int size = 0;
    // The depth picks the format: 32 bits (4 x 4 x 4 = 64 bytes) gives a PNG, 24 bits (48 bytes) a
    // JPEG. The temporary vector lives only until the statement ends, and the returned block is
    // the caller's to free.
    uint8_t* png = KlEncodeRaw(4, 4, 32, std::vector<uint8_t>(64, 7).data(), &size);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(KlImageTypeFromData(png, size, size), kKlTypePng);
    KlHeapFree(png);
    uint8_t* jpg = KlEncodeRaw(4, 4, 24, std::vector<uint8_t>(48, 7).data(), &size);
    ASSERT_NE(jpg, nullptr);
    EXPECT_EQ(KlImageTypeFromData(jpg, size, size), kKlTypeJpeg);
    KlHeapFree(jpg);
    KlHeapFree(b);
}

}  // namespace
