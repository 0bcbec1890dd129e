// The image decoders: DCT against djpeg (grey, colour and progressive JPEGs from cjpeg,
// with junk before the start marker) and CCITT fax against the bilevel image and mutool
// (G3 one- and two-dimensional and G4 strips made by tiffcp from ImageMagick's
// min-is-black TIFF, hence BlackIs1 false).
#include "pdf_fixture.h"
#include "reader_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using pdftest::Decode;

class ImageFilters : public imgtest::Engine {};

std::string Pixels(const imgtest::Raster& r) { return std::string(r.pixels.begin(), r.pixels.end()); }

TEST_F(ImageFilters, DctAgreesWithDjpeg) {
    struct Case {
        const char* name;
        int channels;
        const char* options;
        const char* junk;
    };
    const Case cases[] = {
        {"grey", 1, "-quality 75", ""},
        {"colour", 3, "-quality 85 -sample 2x2", ""},
        {"progressive", 3, "-progressive -quality 70", ""},
        {"junk", 3, "-quality 60", "junk\xff\xfe\xff"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> jpeg = imgtest::Cjpeg(*this, imgtest::Pattern(45, 37, c.channels), c.options, c.name);
        ASSERT_FALSE(jpeg.empty()) << c.name;
        std::string path = Path(std::string(c.name) + ".jpg"), out = Path(std::string(c.name) + ".pnm");
        imgtest::WriteFile(path, jpeg);
        ASSERT_EQ(imgtest::Run("djpeg -dct fast -nosmooth -pnm -outfile " + out + " " + path), 0);
        std::string data = std::string(c.junk) + std::string(jpeg.begin(), jpeg.end());
        EXPECT_EQ(Decode("/Filter /DCTDecode", data), Pixels(imgtest::ReadPnm(out))) << c.name;
    }
    // No start marker at all: no data; a picture cut short gives no error beyond its end.
    EXPECT_EQ(Decode("/Filter /DCT", "not a picture"), "");
    std::vector<uint8_t> jpeg = imgtest::Cjpeg(*this, imgtest::Pattern(45, 37, 3), "-quality 60", "cut");
    std::string cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    EXPECT_LE(Decode("/Filter /DCT", cut).size(), 45u * 37u * 3u);
}

// A bilevel test picture: shapes, lines and long runs (past the 64-pixel make-up codes).
std::string BilevelPbm(int width, int height) {
    std::string rows;
    int row_bytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        std::string row(row_bytes, '\0');
        for (int x = 0; x < width; ++x) {
            bool black = ((x - 40) * (x - 40) + (y - 20) * (y - 20) < 300) || (y % 11 == 0 && x > 100) ||
                         (x > 150 + y && x < 190 + y) || ((x / 7 + y / 5) % 9 == 0 && x < 30);
            if (black) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
        rows += row;
    }
    return rows;
}

TEST_F(ImageFilters, CcittAgreesWithTheImageAndMutool) {
    const int width = 230, height = 60;
    std::string bits = BilevelPbm(width, height);
    // The decoders give the bits past the last column of a row as white (1 here).
    std::string want = bits;
    for (int y = 0; y < height; ++y) want[(y + 1) * ((width + 7) / 8) - 1] |= static_cast<char>(0xff >> (width % 8));
    std::string pbm = Path("in.pbm");
    pdftest::WriteText(pbm, "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + bits);
    std::string plain = Path("plain.tif");
    ASSERT_EQ(imgtest::Run("convert " + pbm + " -compress none " + plain), 0);
    struct Case {
        const char* compression;
        int k;
        bool end_of_line;
    };
    const Case cases[] = {{"g3:1d", 0, true}, {"g3:2d", 4, true}, {"g4", -1, false}};
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (const Case& c : cases) {
        std::string tif = Path(std::string("fax_") + (c.k < 0 ? "g4" : c.k == 0 ? "g31" : "g32") + ".tif");
        ASSERT_EQ(imgtest::Run(std::string("tiffcp -c ") + c.compression + " -r 100000 " + plain + " " + tif), 0);
        std::string strip = pdftest::TiffStrip(tif);
        ASSERT_FALSE(strip.empty()) << c.compression;
        std::string params = "<< /K " + std::to_string(c.k) + " /Columns " + std::to_string(width) + " /Rows " +
                             std::to_string(height) + (c.end_of_line ? " /EndOfLine true" : "") +
                             (c.k < 0 ? " /EndOfBlock false" : "") + " >>";
        std::string dict = "/Filter /CCITTFaxDecode /DecodeParms " + params;
        EXPECT_TRUE(Decode(dict, strip) == want) << c.compression;
        objects.push_back(pdffix::Stream(dict, strip));
    }
    std::string pdf = Path("fax.pdf");
    pdftest::WriteText(pdf, pdffix::Classic(objects));
    for (int num = 3; num <= 5; ++num)
        EXPECT_TRUE(pdftest::Shell("mutool show -b " + pdf + " " + std::to_string(num) + " 2>/dev/null") == want) << num;

    // Columns past 65,535 decode: positions are 32-bit. Two white rows of 70,000 pixels.
    auto run = [](std::string* out, int* bits_used, const char* code) {
        for (const char* p = code; *p; ++p, ++*bits_used) {
            if (*bits_used % 8 == 0) *out += '\0';
            if (*p == '1') out->back() = static_cast<char>(out->back() | (0x80 >> (*bits_used % 8)));
        }
    };
    // 1-D codes: white 70,000 = 27 x 2560 (000000011111) + 832 (011010010) + 48 (00001011)
    std::string wide;
    int used = 0;
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 27; ++i) run(&wide, &used, "000000011111");
        run(&wide, &used, "011010010");
        run(&wide, &used, "00001011");
    }
    std::string out = Decode("/Filter /CCF /DecodeParms << /Columns 70000 /Rows 2 /EndOfBlock false >>", wide);
    EXPECT_EQ(out, std::string(2 * 8750, '\xff'));
    // Columns 0 decodes with a width of one pixel.
    EXPECT_EQ(Decode("/Filter /CCF /DecodeParms << /Columns 0 /Rows 1 /EndOfBlock false >>", "\x1c"),
              std::string(1, '\xff'));
}

}  // namespace
