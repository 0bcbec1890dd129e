// TIFF through KlImage against libtiff-tools (tiff2rgba -c none, read by tifftopnm):
// tiffcp's compressions, strip sizes, separate planes and tiles, fax2tiff's bilevel
// pages, ImageMagick's palette, grey, 16-bit, CMYK, RGBA and three-page files, reduced
// decodes; information records against tiffinfo's values; BigTIFF, cut-off and zero-width
// files.
#include "codec_support.h"

#include "klimage/kl_tiff.h"

#include <platform/test_support.h>

#include <tiffio.h>

namespace {

using imgtest::Pnm;
using imgtest::Quote;

class Tiff : public imgtest::Engine {
public:
    // ImageMagick's uncompressed TIFF of the pattern, the base of tiffcp's variants.
    std::string Magick(const std::string& name, const std::string& options, int w = 45, int h = 100) {
        return imgtest::MagickFixture(*this, name, "-depth 8 " + options + " -compress none TIFF:", w, h, ".tif");
    }
    std::string Tiffcp(const std::string& base, const std::string& name, const std::string& options) {
        std::string out = Path(name + ".tif");
        EXPECT_EQ(imgtest::Run("tiffcp " + options + " " + Quote(base) + " " + Quote(out)), 0) << options;
        return out;
    }
    // ImageMagick's view of the first page: oriented, on white.
    Pnm Shown(const std::string& tif) {
        return imgtest::PeerPnm("convert " + Quote(tif + "[0]") + " -auto-orient -background white -alpha remove "
                                "-alpha off -depth 8 ppm:-");
    }
    // libtiff's own RGBA reading of the first page.
    Pnm Ref(const std::string& tif) {
        std::string rgba = tif + ".rgba.tif";
        EXPECT_EQ(imgtest::Run("tiff2rgba -c none " + Quote(tif) + " " + Quote(rgba)), 0);
        return imgtest::PeerPnm("tifftopnm " + Quote(rgba));
    }
};

TEST_F(Tiff, DecodesFirstPagesAsTiff2rgbaShows) {
    std::string base = Magick("base", "");
    std::string grey = Magick("grey", "-colorspace gray");
    struct Case { std::string name, path; int bits; };
    std::vector<Case> cases = {
        {"none", Tiffcp(base, "none", "-c none"), 16},
        {"lzw", Tiffcp(base, "lzw", "-c lzw"), 16},
        {"zip", Tiffcp(base, "zip", "-c zip"), 16},
        {"packbits", Tiffcp(base, "packbits", "-c packbits"), 16},
        {"jpeg", Tiffcp(base, "jpeg", "-c jpeg -r 16"), 16},
        {"strips16", Tiffcp(base, "strips16", "-r 16"), 16},
        {"separate", Tiffcp(base, "separate", "-p separate"), 16},
        {"tiled", Tiffcp(base, "tiled", "-c lzw -t -w 16 -l 16"), 16},
        {"tilednone", Tiffcp(base, "tilednone", "-c none -t -w 16 -l 32"), 16},
        {"tiledplanes", Tiffcp(base, "tiledplanes", "-c none -p separate -t -w 32 -l 16"), 16},
        {"grey8", Tiffcp(grey, "grey8", "-c lzw"), 8},
        {"grey4", Magick("grey4", "-colorspace gray -depth 4"), 4},
        {"grey2", Magick("grey2", "-colorspace gray -depth 2"), 16},
        {"bilevel", Magick("bilevel", "-monochrome -depth 1"), 1},
        {"palette", Magick("palette", "-colors 50 -type palette -depth 8"), 8},
        {"deep", Magick("deep", "-depth 16"), 16},
        {"cmyk", Magick("cmyk", "-colorspace CMYK"), 16},
    };
    // A bilevel fax page from fax2tiff.
    std::string g3 = imgtest::MagickFixture(*this, "fax", "-monochrome fax:", 64, 40, ".g3");
    std::string fax = Path("fax.tif");
    ASSERT_EQ(imgtest::Run("fax2tiff -X 64 -o " + Quote(fax) + " " + Quote(g3)), 0);
    cases.push_back({"fax", fax, 1});
    // Transparent parts show what a viewer shows under them: white.
    std::string rgba = Magick("rgba", "-alpha set -channel A -fx 'i/w' +channel");
    cases.push_back({"rgba", rgba, 16});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(c.path.c_str(), &info));
        EXPECT_EQ(info.type, 9);
        if (c.path == rgba) {
            KlImage image;
            KlImageEffects none;
            ASSERT_TRUE(image.Decode(c.path.c_str(), 0, 0, 0, 0, &none, nullptr));
            imgtest::ExpectPixels(image.bitmap, Shown(c.path), imgtest::kRgb565Tolerance);
            continue;
        }
        KlImage image;
        KlImageEffects none;
        ASSERT_TRUE(image.Decode(c.path.c_str(), 0, 0, 0, 0, &none, nullptr));
        EXPECT_EQ(image.bitmap->bit_count, c.bits);
        imgtest::ExpectPixels(image.bitmap, Ref(c.path), c.bits == 16 ? imgtest::kRgb565Tolerance : 0);
    }
}

// Every orientation, in one strip, in strips of one and of several rows, and in tiles: the
// page shows the picture as ImageMagick's auto-orient does, at its shown size, also when
// reduced toward a page of that shape.
TEST_F(Tiff, EveryOrientationShowsAsAutoOrientDoes) {
    std::string base = Magick("obase", "", 37, 22);
    std::string grey = Magick("ogrey", "-colorspace gray", 37, 22);
    struct Layout { const char* name; std::string from, options; };
    const Layout layouts[] = {{"one", base, "-r 22"}, {"rows1", base, "-r 1"}, {"rows5", base, "-c lzw -r 5"},
                              {"tiles", base, "-t -w 16 -l 16"}, {"grey", grey, "-r 3"}};
    for (const Layout& l : layouts) {
        for (int o = 1; o <= 8; ++o) {
            std::string name = std::string(l.name) + std::to_string(o);
            SCOPED_TRACE(name);
            std::string tif = Tiffcp(l.from, name, l.options);
            ASSERT_EQ(imgtest::Run("tiffset -s 274 " + std::to_string(o) + " " + Quote(tif)), 0);
            Pnm shown = Shown(tif);
            KlImageInfo info{};
            ASSERT_TRUE(KlImage::GetInfo(tif.c_str(), &info));
            EXPECT_EQ(info.width, shown.width);
            EXPECT_EQ(info.height, shown.height);
            KlImage image;
            KlImageEffects none;
            ASSERT_TRUE(image.Decode(tif.c_str(), 0, 0, 0, 0, &none, nullptr));
            imgtest::ExpectPixels(image.bitmap, shown, imgtest::kRgb565Tolerance);
        }
    }
    // Reduced toward a page of the shown shape: 2 x 2 blocks of the shown picture.
    std::string big = Tiffcp(Magick("obig", "", 60, 40), "obig6", "-r 7");
    ASSERT_EQ(imgtest::Run("tiffset -s 274 6 " + Quote(big)), 0);
    KlImage image;
    KlImageEffects none;
    ASSERT_TRUE(image.Decode(big.c_str(), 0, 20, 30, 0, &none, nullptr));
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.height, 30);
    imgtest::ExpectBlockMeans(image.bitmap, Shown(big), 2, 2, imgtest::kRgb565Tolerance);
}

TEST_F(Tiff, InformationPagesResolutionAndReducedDecodes) {
    std::string pages = Path("pages.tif");
    std::string a = Magick("a", ""), b = Magick("b", "-negate");
    ASSERT_EQ(imgtest::Run("convert " + Quote(a) + " " + Quote(b) + " " + Quote(a) + " " + Quote(pages)), 0);
    std::string cm = Magick("cm", "-density 118 -units PixelsPerCentimeter");
    std::string plain = Path("plain.tif");
    ASSERT_EQ(imgtest::Run("{ pnmtotiff " + Quote(Path("a.ppm")) + " > " + Quote(plain) + "; }"), 0);
    struct Case { std::string path; int pages, dpi, bits; };
    const Case cases[] = {{pages, 3, -1, 24}, {cm, 1, 299, 24}, {plain, 1, 300, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        KlImageInfo info{};
        ASSERT_TRUE(KlImage::GetInfo(c.path.c_str(), &info));
        std::string tiffinfo = testsupport::CommandOutput("tiffinfo " + Quote(c.path) + " 2>/dev/null");
        EXPECT_NE(tiffinfo.find("Image Width: " + std::to_string(info.width) + " Image Length: " +
                                std::to_string(info.height)), std::string::npos) << tiffinfo;
        EXPECT_EQ(info.page_count, c.pages);
        EXPECT_EQ(info.bits_per_pixel, c.bits);
        if (c.dpi > 0) {
            EXPECT_EQ(info.x_dpi, c.dpi);
            EXPECT_EQ(info.y_dpi, c.dpi);
        }
    }
    // Only the first page is decoded.
    KlImage image;
    KlImageEffects none;
    ASSERT_TRUE(image.Decode(pages.c_str(), 0, 0, 0, 0, &none, nullptr));
    imgtest::ExpectPixels(image.bitmap, Ref(a), imgtest::kRgb565Tolerance);

    // Reduced toward the page: means of 3 x 3 blocks; 50 % of a doubled target is the same.
    std::string big = Tiffcp(Magick("big", "", 120, 90), "biglzw", "-c lzw -r 7");
    ASSERT_TRUE(image.Decode(big.c_str(), 0, 40, 30, 0, &none, nullptr));
    imgtest::ExpectBlockMeans(image.bitmap, Ref(big), 3, 3, imgtest::kRgb565Tolerance);
    ASSERT_TRUE(image.Decode(big.c_str(), 0, 80, 60, 50, &none, nullptr));
    EXPECT_EQ(image.width, 40);
}

TEST_F(Tiff, FilesLibtiffCannotOpenAreRefused) {
    std::string base = Magick("base", "");
    std::vector<uint8_t> bytes = imgtest::ReadFile(base);
    std::string big = Tiffcp(base, "bigtiff", "-8");
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 12);
    std::string cutfile = Path("cut.tif");
    imgtest::WriteFile(cutfile, cut);
    std::string zero = Tiffcp(base, "zero", "-c none");
    ASSERT_EQ(imgtest::Run("tiffset -s 256 0 " + Quote(zero)), 0);
    // A file cut inside its pixel data but whole in its directory fails its strip reads.
    std::string tornfile = Tiffcp(base, "torn", "-c lzw -r 1");
    std::vector<uint8_t> t = imgtest::ReadFile(tornfile);
    for (size_t i = 200; i < t.size() / 2; ++i) t[i] ^= 0x5A;
    imgtest::WriteFile(tornfile, t);
    const std::string cases[] = {big, cutfile, zero};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        KlImageInfo info{};
        EXPECT_FALSE(KlImage::GetInfo(path.c_str(), &info));
        KlImage image;
        KlImageEffects none;
        KlLastError = 1;
        EXPECT_FALSE(image.Decode(path.c_str(), 0, 0, 0, 0, &none, nullptr));
        EXPECT_EQ(KlLastError, -1);   // the one code a failed TIFF decode gives
        EXPECT_TRUE(image.CreateBlank(8, 8, 16));
    }
    KlImage image;
    KlImageEffects none;
    image.Decode(tornfile.c_str(), 0, 0, 0, 0, &none, nullptr);   // either way, nothing overruns
}

}  // namespace

namespace {

// ImageMagick's palette TIFF stores 16-bit colour-map values; a map of bytes is 8 bits.
TEST_F(Tiff, ColormapDepthTellsWideMaps) {
    std::string palette = Magick("cmap", "-colors 50 -type palette -depth 8");
    TIFF* tif = TIFFOpen(palette.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
    EXPECT_EQ(KlTiffColormapDepth(256, r, g, b), 16);
    TIFFClose(tif);
    uint16_t bytes[4] = {0, 17, 255, 3}, wide[4] = {0, 17, 255, 256};
    EXPECT_EQ(KlTiffColormapDepth(4, bytes, bytes, bytes), 8);
    EXPECT_EQ(KlTiffColormapDepth(4, bytes, bytes, wide), 16);
    EXPECT_EQ(KlTiffColormapDepth(3, bytes, bytes, wide), 8);   // only count entries are read
    EXPECT_EQ(KlTiffColormapDepth(0, nullptr, nullptr, nullptr), 8);
}

}  // namespace
