// The JBIG2 decoder against the images our writer encoded: the page's bytes must be the
// source rows inverted (black as 0). The MQ decoder is checked first against the writer's
// encoder, then the segment reader, page growth and damaged streams.
#include "jbig2_writer.h"
#include "pdf_fixture.h"
#include "reader_support.h"

#include <pdfreader/pdf_jbig2.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using jbig2w::Be32;
using jbig2w::Image;
using jbig2w::PageInfo;
using jbig2w::Segment;

class Jbig2 : public imgtest::Engine {};

// The decoder's output for a stream with optional globals, through the filter factory.
std::string DecodeJbig2(const std::string& page, const std::string& globals = "") {
    std::string pdf = pdffix::Classic({"<< /Type /Catalog >>", pdffix::Stream("", globals),
                                       pdffix::Stream("/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 2 0 R >>", page)});
    pdftest::Document doc(pdf);
    return pdftest::StreamData(doc.xref(), 3);
}

std::string Inverted(const Image& im) {
    std::string s(im.rows.begin(), im.rows.end());
    for (char& c : s) c = static_cast<char>(c ^ 0xFF);
    return s;
}

std::string Page(const Image& im, const std::string& regions, int flags = 0) {
    return Segment(0, 48, {}, 1, PageInfo(im.width, im.height, flags)) + regions;
}

TEST(MQ, DecodesWhatTheEncoderWrote) {
    // Skewed and even sources over a few contexts, long enough to pass every state.
    std::mt19937 rng(7);
    for (double p : {0.5, 0.1, 0.01, 0.999}) {
        std::vector<int> bits(20000);
        std::vector<int> which(bits.size());
        std::bernoulli_distribution d(p);
        for (size_t i = 0; i < bits.size(); ++i) {
            bits[i] = d(rng);
            which[i] = static_cast<int>(rng() % 3);
        }
        uint8_t enc[3] = {}, dec[3] = {};
        jbig2w::MQEncoder e;
        for (size_t i = 0; i < bits.size(); ++i) e.Encode(&enc[which[i]], bits[i]);
        std::vector<uint8_t> code = e.Finish();
        PDFMQDecoder m;
        m.Start(code.data(), code.size());
        size_t wrong = 0;
        for (size_t i = 0; i < bits.size(); ++i) wrong += m.Decode(&dec[which[i]]) != bits[i];
        EXPECT_EQ(wrong, 0u) << p;
        EXPECT_LE(m.Position(), code.size()) << p;
    }
    // Past its data the decoder runs on 1 bits without reading further (ASan would see it).
    uint8_t one = 0x12, cx = 0;
    PDFMQDecoder m;
    m.Start(&one, 1);
    for (int i = 0; i < 10000; ++i) m.Decode(&cx);
    EXPECT_LE(m.Position(), 1u);
}

TEST_F(Jbig2, GenericRegionsDecodeToTheirImages) {
    struct Case {
        int templ;
        bool tpgdon;
        std::vector<int8_t> at;
    };
    const Case cases[] = {
        {0, false, {}}, {1, false, {}}, {2, false, {}}, {3, false, {}},
        {0, true, {}},  {1, true, {}},  {2, true, {}},  {3, true, {}},
        {0, false, {-5, -1, 4, -2, -1, -1, 2, -3}}, {1, true, {-4, -2}}, {3, false, {-8, 0}},
    };
    Image im = jbig2w::Pattern(83, 61, 3);
    // Repeated rows so that typical prediction has something to skip.
    for (int x = 0; x < im.width; ++x) im.Set(x, 30, im.Get(x, 29));
    for (const Case& c : cases) {
        jbig2w::GenericOptions o{c.templ, c.tpgdon, c.at};
        std::string page = Page(im, Segment(1, 38, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, o)));
        EXPECT_EQ(DecodeJbig2(page), Inverted(im)) << "template " << c.templ << " tpgdon " << c.tpgdon;
    }
}

TEST_F(Jbig2, MmrRegionsDecodeToTheirImages) {
    // Group 4 data from tiffcp; ImageMagick writes the PBM as min-is-black, so the PBM
    // holds the inverted picture for the fax code's white runs to be our 0 pixels.
    for (int width : {230, 64, 7}) {
        Image im = jbig2w::Pattern(width, 45, width);
        std::string pbm = Path("in.pbm"), plain = Path("plain.tif"), g4 = Path("g4.tif");
        pdftest::WriteText(pbm, "P4\n" + std::to_string(width) + " 45\n" + Inverted(im));
        ASSERT_EQ(imgtest::Run("convert " + pbm + " -compress none " + plain), 0);
        ASSERT_EQ(imgtest::Run("tiffcp -c g4 -r 100000 " + plain + " " + g4), 0);
        std::string t6 = pdftest::TiffStrip(g4);
        ASSERT_FALSE(t6.empty());
        std::string page = Page(im, Segment(1, 38, {}, 1, jbig2w::MmrRegion(im, 0, 0, 0, t6)));
        EXPECT_EQ(DecodeJbig2(page), Inverted(im)) << width;
        // Cut short: the rows decoded so far stand, the rest of the page stays white.
        page = Page(im, Segment(1, 38, {}, 1, jbig2w::MmrRegion(im, 0, 0, 0, t6.substr(0, t6.size() / 2))));
        std::string out = DecodeJbig2(page);
        ASSERT_EQ(out.size(), im.rows.size());
        EXPECT_EQ(out.substr(0, im.RowBytes() * 5), Inverted(im).substr(0, im.RowBytes() * 5));
    }
}

TEST_F(Jbig2, RefinementRegionsDecodeToTheirImages) {
    // The reference is the picture with some pixels changed; the refinement restores it.
    Image im = jbig2w::Pattern(57, 33, 6), rough = im;
    for (int i = 0; i < 120; ++i) rough.Set((i * 37) % 57, (i * 11) % 33, i % 2);
    struct Case {
        int templ;
        bool tpgron;
        std::vector<int8_t> at;
    };
    const Case cases[] = {{0, false, {}}, {1, false, {}}, {0, true, {}}, {1, true, {}}, {0, false, {2, -1, 0, 2}}};
    for (const Case& c : cases) {
        jbig2w::RefinementOptions o{c.templ, c.tpgron, c.at};
        // Against an intermediate region it refers to, drawn with OR on a blank page.
        std::string by_segment = Segment(1, 36, {}, 1, jbig2w::GenericRegion(rough, 0, 0, 0, {})) +
                                 Segment(2, 42, {1}, 1, jbig2w::RefinementRegion(im, rough, 0, 0, 0, o));
        EXPECT_EQ(DecodeJbig2(Page(im, by_segment)), Inverted(im)) << c.templ << c.tpgron;
        // Against the page under it, replacing it there.
        std::string by_page = Segment(1, 38, {}, 1, jbig2w::GenericRegion(rough, 0, 0, 0, {})) +
                              Segment(2, 42, {}, 1, jbig2w::RefinementRegion(im, rough, 0, 0, 4, o));
        EXPECT_EQ(DecodeJbig2(Page(im, by_page)), Inverted(im)) << c.templ << c.tpgron;
    }
    // A reference window partly outside the page reads white there (no overrun), and a
    // refinement that refers to something other than a region is skipped.
    Image part = jbig2w::Pattern(20, 20, 1);
    std::string offside = Segment(1, 42, {}, 1, jbig2w::RefinementRegion(part, Image{20, 20, std::vector<uint8_t>(60)},
                                                                          -10, -10, 4, {}));
    Image want = jbig2w::Pattern(57, 33, 0);
    want.rows.assign(want.rows.size(), 0);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) want.Set(x - 10, y - 10, part.Get(x, y));
    EXPECT_EQ(DecodeJbig2(Page(im, offside)), Inverted(want));
    std::string to_unknown = Segment(1, 33, {}, 1, "x") + Segment(2, 42, {1}, 1, jbig2w::RefinementRegion(im, rough, 0, 0, 0, {}));
    EXPECT_EQ(DecodeJbig2(Page(im, to_unknown)), std::string(im.rows.size(), '\xFF'));
}

TEST_F(Jbig2, RegionsCombineIntoThePage) {
    // A page filled with its default pixel, one region laid at an offset and clipped by the
    // right and bottom edges, combined with each operator.
    Image base = jbig2w::Pattern(40, 30, 1), region = jbig2w::Pattern(25, 20, 5);
    const int rx = 22, ry = 16;
    for (int op = 0; op <= 4; ++op) {
        Image want = base;
        for (int y = 0; y < region.height; ++y)
            for (int x = 0; x < region.width; ++x) {
                if (rx + x >= want.width || ry + y >= want.height) continue;
                int d = want.Get(rx + x, ry + y), s = region.Get(x, y);
                int v = op == 0 ? (d | s) : op == 1 ? (d & s) : op == 2 ? (d ^ s) : op == 3 ? !(d ^ s) : s;
                want.Set(rx + x, ry + y, v);
            }
        std::string regions = Segment(1, 38, {}, 1, jbig2w::GenericRegion(base, 0, 0, 4, {})) +
                              Segment(2, 39, {}, 1, jbig2w::GenericRegion(region, rx, ry, op, {1, false, {}}));
        EXPECT_EQ(DecodeJbig2(Page(base, regions, 4)), Inverted(want)) << "operator " << op;
    }
}

TEST_F(Jbig2, SegmentReading) {
    Image im = jbig2w::Pattern(32, 12);
    std::string region = Segment(1, 38, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {}));
    // A region before the page information: no page at all.
    EXPECT_EQ(DecodeJbig2(region + Page(im, "")), "");
    // A default-pixel page without regions: every delivered byte is 0.
    EXPECT_EQ(DecodeJbig2(Page(im, "", 4)), std::string(4 * 12, '\0'));
    // An unknown type with ten bytes of data is stepped over, also with a 4-byte page
    // association and a long referred-to list.
    std::string unknown = Segment(5, 33, {}, 1, std::string(10, '\x5A'));
    std::string unknown_long = Segment(300, 33, {1, 2, 3, 4, 5, 6}, 700, std::string(10, '\xA5'));
    EXPECT_EQ(DecodeJbig2(Page(im, unknown + unknown_long + region)), Inverted(im));
    // A region that refers to a segment that is not there, or to a later one, is skipped.
    std::string missing = Segment(2, 38, {9}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {}));
    std::string forward = Segment(2, 38, {3}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {}));
    std::string blank(4 * 12, '\xFF');
    EXPECT_EQ(DecodeJbig2(Page(im, missing)), blank);
    EXPECT_EQ(DecodeJbig2(Page(im, forward + Segment(3, 33, {}, 1, ""))), blank);
    // An intermediate region is kept, not drawn.
    EXPECT_EQ(DecodeJbig2(Page(im, Segment(1, 36, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {})))), blank);
}

TEST_F(Jbig2, StripedPageGrowsToEachRegion) {
    Image a = jbig2w::Pattern(48, 10, 0), b = jbig2w::Pattern(48, 14, 4);
    std::string stripe1 = Segment(1, 38, {}, 1, jbig2w::GenericRegion(a, 0, 0, 0, {})) + Segment(2, 50, {}, 1, Be32(9));
    // The second stripe leaves its length open: it ends at its end marker and row count.
    std::string stripe2 = Segment(3, 38, {}, 1, jbig2w::GenericRegion(b, 0, 10, 0, {}) + Be32(14), true) +
                          Segment(4, 50, {}, 1, Be32(23));
    std::string info = Segment(0, 48, {}, 1, PageInfo(48, 0xFFFFFFFF, 0, 0x8000 | 10));
    std::string want = Inverted(a) + Inverted(b);
    EXPECT_EQ(DecodeJbig2(info + stripe1 + stripe2), want);
    // End of stripe alone does not grow the page: it stays at the initial stripe height.
    EXPECT_EQ(DecodeJbig2(info + Segment(1, 50, {}, 1, Be32(40))), std::string(6 * 10, '\xFF'));
    // A region far below the page's byte limit drops the page rather than growing it.
    Image tall = jbig2w::Pattern(48, 4, 0);
    std::string far = Segment(1, 38, {}, 1, jbig2w::GenericRegion(tall, 0, 0x7FFFFFF0, 0, {}));
    EXPECT_EQ(DecodeJbig2(info + far), "");
}

TEST_F(Jbig2, DamagedStreamsGiveWhatWasDecoded) {
    Image im = jbig2w::Pattern(64, 40, 2);
    Image top = im, bottom = im;
    top.height = bottom.height = 20;
    top.rows.assign(im.rows.begin(), im.rows.begin() + 8 * 20);
    bottom.rows.assign(im.rows.begin() + 8 * 20, im.rows.end());
    std::string info = Segment(0, 48, {}, 1, PageInfo(64, 40, 0));
    std::string first = Segment(1, 38, {}, 1, jbig2w::GenericRegion(top, 0, 0, 0, {}));
    std::string second = Segment(2, 38, {}, 1, jbig2w::GenericRegion(bottom, 0, 20, 0, {2, true, {}}));
    std::string whole = info + first + second;
    ASSERT_EQ(DecodeJbig2(whole), Inverted(im));
    std::string blank(8 * 20, '\xFF');
    // At each segment boundary the page holds exactly the regions before the cut.
    EXPECT_EQ(DecodeJbig2(info), blank + blank);
    EXPECT_EQ(DecodeJbig2(info + first), Inverted(top) + blank);
    // Every cut inside the data: no error, a page of full size once its information is in,
    // and the first region intact once its segment is whole.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string out = DecodeJbig2(whole.substr(0, cut));
        if (cut < info.size()) {
            EXPECT_EQ(out, "") << cut;
            continue;
        }
        ASSERT_EQ(out.size(), 8u * 40) << cut;
        if (cut >= info.size() + first.size()) {
            EXPECT_EQ(out.substr(0, 160), Inverted(top)) << cut;
        }
    }
}

}  // namespace
