// The JBIG2 decoder against the images our writer encoded: the page's bytes must be the
// source rows inverted (black as 0). The MQ decoder is checked first against the writer's
// encoder, then the segment reader, page growth and damaged streams.
#include "jbig2_writer.h"
#include "pdf_fixture.h"
#include "reader_support.h"

#include <klcommon/kl_engine.h>
#include <klimage/kl_error.h>
#include <pdfreader/pdf_jbig2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>

namespace {

using jbig2w::Be32;
using jbig2w::Image;
using jbig2w::PageInfo;
using jbig2w::Segment;

std::string Inverted(const Image& im);

class Jbig2 : public imgtest::Engine {
public:
    // jbig2dec's page for the embedded streams, as PBM rows inverted (black as 0), the way
    // our decoder delivers them; "" when it gives no page.
    std::string Peer(const std::string& page, const std::string& globals = "") {
        std::string g = Path("globals.jb2"), p = Path("page.jb2"), out = Path("ref.pbm");
        pdftest::WriteText(p, page);
        if (!globals.empty()) pdftest::WriteText(g, globals);
        imgtest::Run("rm -f " + out);
        imgtest::Run("jbig2dec -e -t pbm -o " + out + " " + (globals.empty() ? "/dev/null" : g) + " " + p);
        std::string pbm = pdftest::ReadText(out);
        // P4, width, height, one white space, then the rows.
        size_t at = 0;
        for (int field = 0; field < 3 && at < pbm.size(); ++field) {
            while (at < pbm.size() && (isspace(static_cast<unsigned char>(pbm[at])) || pbm[at] == '#')) {
                if (pbm[at] == '#') at = pbm.find('\n', at);
                else ++at;
            }
            while (at < pbm.size() && !isspace(static_cast<unsigned char>(pbm[at]))) ++at;
        }
        if (at >= pbm.size()) return "";
        std::string rows = pbm.substr(at + 1);
        for (char& c : rows) c = static_cast<char>(c ^ 0xFF);
        return rows;
    }
    // Group 4 data from tiffcp; ImageMagick writes the PBM as min-is-black, so the PBM
    // holds the inverted picture for the fax code's white runs to be our 0 pixels.
    std::string G4(const Image& im) {
        std::string pbm = Path("in.pbm"), plain = Path("plain.tif"), g4 = Path("g4.tif");
        pdftest::WriteText(pbm, "P4\n" + std::to_string(im.width) + " " + std::to_string(im.height) + "\n" +
                                    Inverted(im));
        EXPECT_EQ(imgtest::Run("convert " + pbm + " -compress none " + plain), 0);
        EXPECT_EQ(imgtest::Run("tiffcp -c g4 -r 100000 " + plain + " " + g4), 0);
        return pdftest::TiffStrip(g4);
    }
    // Both jbig2dec (the writer is right) and our decoder (through a PDF) give want.
    void ExpectPage(const std::string& page, const std::string& globals, const Image& want, const std::string& what);
};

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

void Jbig2::ExpectPage(const std::string& page, const std::string& globals, const Image& want, const std::string& what) {
    EXPECT_EQ(Peer(page, globals), Inverted(want)) << "jbig2dec: " << what;
    EXPECT_EQ(DecodeJbig2(page, globals), Inverted(want)) << "decoder: " << what;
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
    // Mostly white, with lone pixels at every place in a byte: a white byte is decided at
    // once, which must stop wherever any of its eight contexts reaches a black pixel.
    Image sparse = jbig2w::Blank(203, 40);
    for (int i = 0; i < 48; ++i) sparse.Set((i * 37 + i / 8) % 203, (i * 7) % 40, 1);
    for (const Image& picture : {im, sparse}) {
        for (const Case& c : cases) {
            jbig2w::GenericOptions o{c.templ, c.tpgdon, c.at};
            std::string page = Page(picture, Segment(1, 38, {}, 1, jbig2w::GenericRegion(picture, 0, 0, 0, o)));
            ExpectPage(page, "", picture,
                       "template " + std::to_string(c.templ) + " tpgdon " + std::to_string(c.tpgdon) + " width " +
                           std::to_string(picture.width));
        }
    }
}

TEST_F(Jbig2, MmrRegionsDecodeToTheirImages) {
    for (int width : {230, 64, 7}) {
        Image im = jbig2w::Pattern(width, 45, width);
        std::string t6 = G4(im);
        ASSERT_FALSE(t6.empty());
        std::string page = Page(im, Segment(1, 38, {}, 1, jbig2w::MmrRegion(im, 0, 0, 0, t6)));
        ExpectPage(page, "", im, "MMR width " + std::to_string(width));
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
    // Mostly white, with pixels on both sides of byte edges: typical prediction passes its
    // empty stretches a byte at a time, and must stop where a neighbour is black.
    Image sparse = jbig2w::Pattern(150, 24, 0);
    sparse.rows.assign(sparse.rows.size(), 0);
    Image sparse_rough = sparse;
    const int marks[][2] = {{7, 3}, {8, 9}, {15, 10}, {40, 14}, {63, 15}, {64, 20}, {127, 2}, {149, 7}, {144, 23}};
    for (const auto& m : marks) {
        sparse.Set(m[0], m[1], 1);
        sparse_rough.Set(m[0], m[1], 1);
        sparse_rough.Set(m[0] > 0 ? m[0] - 1 : 1, m[1], 1);
    }
    struct Case {
        int templ;
        bool tpgron;
        std::vector<int8_t> at;
    };
    const Case cases[] = {{0, false, {}}, {1, false, {}}, {0, true, {}}, {1, true, {}}, {0, false, {2, -1, 0, 2}}};
    for (const auto& [picture, reference] : {std::pair{im, rough}, std::pair{sparse, sparse_rough}}) {
        for (const Case& c : cases) {
            jbig2w::RefinementOptions o{c.templ, c.tpgron, c.at};
            // Against an intermediate region it refers to, drawn with OR on a blank page
            // (jbig2dec stops at intermediate generic regions, so only our decoder is checked).
            std::string by_segment = Segment(1, 36, {}, 1, jbig2w::GenericRegion(reference, 0, 0, 0, {})) +
                                     Segment(2, 42, {1}, 1, jbig2w::RefinementRegion(picture, reference, 0, 0, 0, o));
            EXPECT_EQ(DecodeJbig2(Page(picture, by_segment)), Inverted(picture)) << c.templ << c.tpgron;
            // Against the page under it, replacing it there.
            std::string by_page = Segment(1, 38, {}, 1, jbig2w::GenericRegion(reference, 0, 0, 0, {})) +
                                  Segment(2, 42, {}, 1, jbig2w::RefinementRegion(picture, reference, 0, 0, 4, o));
            ExpectPage(Page(picture, by_page), "", picture, "by page " + std::to_string(c.templ) + std::to_string(c.tpgron));
        }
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
    // right and bottom edges, combined with each operator; at a column inside a byte and at
    // one on a byte boundary, where whole bytes are combined at once.
    Image base = jbig2w::Pattern(64, 30, 1), region = jbig2w::Pattern(50, 20, 5);
    const int ry = 16;
    for (int rx : {22, 16}) {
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
            ExpectPage(Page(base, regions, 4), "", want,
                       "operator " + std::to_string(op) + " at column " + std::to_string(rx));
        }
    }
}

TEST_F(Jbig2, CombineGivesEveryPixelItsOperator) {
    // Sources narrow enough for the one-word merge and wider, at every bit of a byte and at
    // positions clipped by each edge, over destinations whose last rows end the allocation
    // (the word merge must not read or write past it), against the operators' pixel rules.
    std::mt19937 rng(105);
    auto fill = [&](PDFJBIG2Bitmap* b) {
        for (int32_t y = 0; y < b->height_; ++y)
            for (int32_t x = 0; x < b->width_; ++x)
                if (rng() & 1) b->SetPixel(x, y);
    };
    for (int c = 0; c < 4000; ++c) {
        const int32_t dw = 1 + static_cast<int32_t>(rng() % 90), dh = 1 + static_cast<int32_t>(rng() % 9);
        const int32_t sw = 1 + static_cast<int32_t>(rng() % (c % 4 == 0 ? 80 : 58)), sh = 1 + static_cast<int32_t>(rng() % 9);
        const int32_t x = static_cast<int32_t>(rng() % static_cast<uint32_t>(dw + sw + 4)) - sw - 2;
        const int32_t y = static_cast<int32_t>(rng() % static_cast<uint32_t>(dh + sh + 2)) - sh - 1;
        const int op = c % 5;
        auto* dst = PDFNew<PDFJBIG2Bitmap>(0u, dw, dh);
        auto* src = PDFNew<PDFJBIG2Bitmap>(0u, sw, sh);
        ASSERT_TRUE(dst && src && dst->HasData() && src->HasData());
        dst->Clear();
        src->Clear();
        fill(dst);
        fill(src);
        std::vector<int> want(static_cast<size_t>(dw) * dh);
        for (int32_t py = 0; py < dh; ++py)
            for (int32_t px = 0; px < dw; ++px) {
                int d = dst->Pixel(px, py);
                const int32_t sx = px - x, sy = py - y;
                if (sx >= 0 && sy >= 0 && sx < sw && sy < sh) {
                    const int s = src->Pixel(sx, sy);
                    d = op == 0 ? (d | s) : op == 1 ? (d & s) : op == 2 ? (d ^ s) : op == 3 ? !(d ^ s) : s;
                }
                want[static_cast<size_t>(py) * dw + px] = d;
            }
        dst->Combine(src, x, y, op);
        int wrong = 0;
        for (int32_t py = 0; py < dh; ++py)
            for (int32_t px = 0; px < dw; ++px) wrong += dst->Pixel(px, py) != want[static_cast<size_t>(py) * dw + px];
        // Padding bits past the width stay 0: the page's bytes are delivered whole.
        for (int32_t py = 0; py < dh && dw % 8; ++py) wrong += (dst->Row(py)[dst->line_ - 1] & (0xFF >> (dw % 8))) != 0;
        EXPECT_EQ(wrong, 0) << "destination " << dw << "x" << dh << ", source " << sw << "x" << sh << " at " << x
                            << "," << y << ", operator " << op;
        PDFDelete(dst);
        PDFDelete(src);
        if (wrong) break;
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

// A host holding the decoder by its own type reads through the inline NextByte, a host
// holding a PDFStream through the virtual one; either way reads on past the page give -1 and
// leave the position at the page's end, and a stream without a page gives -1 from the start.
TEST_F(Jbig2, ReadingPastThePageStaysAtItsEnd) {
    Image im = jbig2w::Pattern(21, 7);
    const std::string with_page = Page(im, Segment(1, 38, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {})));
    const std::string no_page = Segment(1, 38, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {}));
    for (const std::string* data : {&with_page, &no_page}) {
        const std::string want = data == &with_page ? Inverted(im) : "";
        for (bool as_stream : {false, true}) {
            PDFObject none;
            none.InitNull();
            auto* source = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(data->data()), 0,
                                                   static_cast<long>(data->size()), &none);
            none.InitNull();
            auto* decoder = PDFNew<PDFJBIG2Decoder>(source, &none);
            PDFStream* stream = decoder;
            auto next = [&] { return as_stream ? stream->NextByte() : decoder->NextByte(); };
            EXPECT_EQ(next(), -1) << "before Reset";
            decoder->Reset();
            std::string got;
            for (int c; (c = next()) >= 0;) got += static_cast<char>(c);
            EXPECT_EQ(got, want) << as_stream;
            for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), -1) << as_stream;
            EXPECT_EQ(decoder->PeekByte(), -1);
            EXPECT_EQ(decoder->Tell(), static_cast<long>(want.size())) << as_stream;
            decoder->Close();
            EXPECT_EQ(next(), -1) << "after Close";
            EXPECT_EQ(decoder->Tell(), 0);
            PDFStreamRelease(decoder);
        }
    }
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

// ---- symbol dictionaries, text regions, halftones ----

// The model of a combination: dst's pixels under src, clipped, with operator op.
void CombineInto(Image* dst, const Image& src, int x, int y, int op) {
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            int dx = x + sx, dy = y + sy;
            if (dx < 0 || dy < 0 || dx >= dst->width || dy >= dst->height) continue;
            int d = dst->Get(dx, dy), v = src.Get(sx, sy);
            dst->Set(dx, dy, op == 0 ? (d | v) : op == 1 ? (d & v) : op == 2 ? (d ^ v) : op == 3 ? !(d ^ v) : v);
        }
}

Image Filled(int w, int h, int pixel) {
    Image im = jbig2w::Blank(w, h);
    if (pixel) im.rows.assign(im.rows.size(), 0xFF);
    // Padding bits stay 0 as the decoder keeps them.
    for (int y = 0; y < h && w % 8; ++y) im.rows[static_cast<size_t>(y) * im.RowBytes() + im.RowBytes() - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
    return im;
}

// Glyph-like symbols of a few heights and widths.
std::vector<Image> Glyphs() {
    std::vector<Image> g;
    const int sizes[][2] = {{9, 12}, {7, 12}, {11, 12}, {8, 15}, {13, 15}, {6, 9}, {10, 9}};
    int seed = 1;
    for (auto [w, h] : sizes) g.push_back(jbig2w::Pattern(w, h, seed++));
    return g;
}

// Lines of text: each instance's symbol and top-left corner, with gaps of -1 to 3 pixels.
std::vector<jbig2w::Instance> Typeset(const std::vector<Image>& symbols, int lines, int per_line, bool columns) {
    std::vector<jbig2w::Instance> out;
    for (int l = 0; l < lines; ++l) {
        int at = 2 + l % 3;
        for (int i = 0; i < per_line; ++i) {
            uint32_t id = static_cast<uint32_t>((l * 5 + i * 3) % symbols.size());
            int across = 2 + l * 18;
            jbig2w::Instance in{id, columns ? across : at, columns ? at : across + (i % 2), nullptr};
            out.push_back(in);
            at += (columns ? symbols[id].height : symbols[id].width) + (i * 7 % 5) - 1;
        }
    }
    return out;
}

std::vector<jbig2w::NewSymbol> AsNew(const std::vector<Image>& images) {
    std::vector<jbig2w::NewSymbol> out;
    for (const Image& im : images) out.push_back({im, -1, 0, 0, {}});
    return out;
}

// The page a text region makes: its instances on the default pixel, the region laid on
// a blank page with OR.
Image TextPage(int pw, int ph, int rx, int ry, int rw, int rh, const std::vector<Image>& symbols,
               const std::vector<jbig2w::Instance>& instances, const jbig2w::TextOptions& o) {
    Image region = Filled(rw, rh, o.default_pixel);
    for (const auto& in : instances) CombineInto(&region, in.refined ? *in.refined : symbols[in.symbol], in.x, in.y, o.op);
    Image page = jbig2w::Blank(pw, ph);
    CombineInto(&page, region, rx, ry, 0);
    return page;
}

TEST_F(Jbig2, ArithmeticTextRegionsDecodeToTheirPages) {
    struct Case {
        int corner;
        bool transposed;
        int log_strips, ds_offset, op, default_pixel, sd_template;
        bool in_globals;
    };
    const Case cases[] = {
        {1, false, 0, 0, 0, 0, 0, false}, {0, false, 0, 0, 0, 0, 1, true},  {2, false, 1, 0, 0, 0, 2, false},
        {3, false, 2, -2, 2, 0, 3, false}, {1, true, 0, 0, 0, 0, 0, false}, {0, true, 2, 3, 2, 1, 0, true},
        {3, true, 1, 0, 3, 0, 1, false},  {2, true, 3, 15, 0, 0, 2, false},
    };
    std::vector<Image> glyphs = Glyphs();
    for (const Case& c : cases) {
        jbig2w::TextOptions o;
        o.corner = c.corner;
        o.transposed = c.transposed;
        o.log_strips = c.log_strips;
        o.ds_offset = c.ds_offset;
        o.op = c.op;
        o.default_pixel = c.default_pixel;
        std::vector<jbig2w::Instance> text = Typeset(glyphs, 4, 7, c.transposed);
        jbig2w::SymbolDictOptions so;
        so.templ = c.sd_template;
        std::string dict = Segment(1, 0, {}, c.in_globals ? 0 : 1, jbig2w::SymbolDict({}, AsNew(glyphs), so));
        std::string region = Segment(2, 6, {1}, 1, jbig2w::TextRegion(90, 80, 3, 2, 0, glyphs, text, o));
        Image want = TextPage(96, 84, 3, 2, 90, 80, glyphs, text, o);
        std::string info = Segment(0, 48, {}, 1, PageInfo(96, 84, 0));
        std::string what = "corner " + std::to_string(c.corner) + " transposed " + std::to_string(c.transposed) +
                           " strips " + std::to_string(c.log_strips);
        if (c.in_globals) ExpectPage(info + region, dict, want, what);
        else ExpectPage(info + dict + region, "", want, what);
    }
}

TEST_F(Jbig2, IntegersOfEveryLengthPlaceTheirSymbols) {
    // Two lines whose gaps (S deltas) and first offsets take values of each of the integer
    // decoder's six lengths, at both ends of each and with either sign, among them values
    // whose bits run to nine or more equal symbols (past 256 a context node is then its own
    // next node: 340-355, 4435, 4436 with its 32 zero bits, 4947 with nine ones).
    const std::vector<Image> glyphs = Glyphs();
    const int gaps[] = {0, 1, 3, 4, 19, 20, 83, 84, 339, 340, 347, 355, 356, 4435, 4436, 4947, 5000, -1, -2, 2, 21};
    std::vector<jbig2w::Instance> text;
    int width = 0;
    for (int line = 0; line < 2; ++line) {
        int x = line == 0 ? 347 : 2, y = 2 + line * 17;
        for (size_t i = 0; i < std::size(gaps); ++i) {
            const auto id = static_cast<uint32_t>((i * 3 + static_cast<size_t>(line)) % glyphs.size());
            text.push_back({id, x, y, nullptr});
            width = std::max(width, x + glyphs[id].width);
            // The next S is the last column of this one plus the gap (corner top left).
            x += glyphs[id].width - 1 + gaps[(i + static_cast<size_t>(line) * 5) % std::size(gaps)];
        }
    }
    width += 3;
    jbig2w::TextOptions o;
    std::string dict = Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, AsNew(glyphs), {}));
    std::string region = Segment(2, 6, {1}, 1, jbig2w::TextRegion(width, 40, 0, 0, 0, glyphs, text, o));
    ExpectPage(Page(jbig2w::Blank(width, 40), dict + region), "", TextPage(width, 40, 0, 0, width, 40, glyphs, text, o),
               "integers of every length");
}

TEST_F(Jbig2, PageSizedRegionsOverABlankPage) {
    // A text or generic region covering the whole page, over either default pixel, with
    // each operator (some give the region back over that pixel, others do not); a second
    // page-sized region and a small one follow, and must combine with what the first left.
    const std::vector<Image> glyphs = Glyphs();
    const std::vector<jbig2w::Instance> text = Typeset(glyphs, 4, 7, false);
    const Image second = jbig2w::Pattern(96, 84, 9), small = jbig2w::Pattern(20, 10, 4);
    std::string dict = Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, AsNew(glyphs), {}));
    for (int kind = 0; kind < 2; ++kind) {
        for (int pixel = 0; pixel <= 1; ++pixel) {
            for (int op = 0; op <= 4; ++op) {
                jbig2w::TextOptions o;
                o.default_pixel = pixel;
                Image region = jbig2w::Pattern(96, 84, 3);
                std::string first = Segment(2, 38, {}, 1, jbig2w::GenericRegion(region, 0, 0, op, {}));
                if (kind == 0) {
                    region = Filled(96, 84, pixel);
                    for (const auto& in : text) CombineInto(&region, glyphs[in.symbol], in.x, in.y, 0);
                    first = dict + Segment(2, 6, {1}, 1, jbig2w::TextRegion(96, 84, 0, 0, op, glyphs, text, o));
                }
                Image want = Filled(96, 84, pixel);
                CombineInto(&want, region, 0, 0, op);
                CombineInto(&want, second, 0, 0, 2);
                CombineInto(&want, small, 5, 7, 0);
                std::string page = Segment(0, 48, {}, 1, PageInfo(96, 84, pixel ? 4 : 0)) + first +
                                   Segment(3, 38, {}, 1, jbig2w::GenericRegion(second, 0, 0, 2, {})) +
                                   Segment(4, 38, {}, 1, jbig2w::GenericRegion(small, 5, 7, 0, {}));
                ExpectPage(page, "", want,
                           std::string(kind == 0 ? "text" : "generic") + " over " + std::to_string(pixel) +
                               ", operator " + std::to_string(op));
            }
        }
    }
}

TEST_F(Jbig2, HuffmanTextRegionsDecodeToTheirPages) {
    // Standard tables throughout, then a custom table for the dictionary's widths and one for
    // the region's S deltas; with strips, and with refined instances.
    jbig2w::Table widths = jbig2w::CustomTable(-8, 16, {{3, 3}, {2, 2}, {2, 2}, {3, 3}}, 4, 4, 3);
    jbig2w::Table deltas = jbig2w::CustomTable(-4, 12, {{2, 2}, {2, 2}, {3, 2}, {3, 2}}, 3, 4, 4);
    std::vector<Image> glyphs = Glyphs();
    Image heavy = glyphs[2];
    for (int y = 0; y < heavy.height; y += 2) heavy.Set(y % heavy.width, y, 1);
    Image wider = jbig2w::Pattern(12, 13, 3);
    for (int custom = 0; custom < 2; ++custom)
        for (int refine = 0; refine < 2; ++refine) {
            jbig2w::SymbolDictOptions so;
            so.huffman = true;
            so.custom_dw = custom ? &widths : nullptr;
            jbig2w::TextOptions o;
            o.huffman = true;
            o.custom_ds = custom ? &deltas : nullptr;
            o.log_strips = custom ? 2 : 0;
            o.refine = refine;
            std::vector<jbig2w::Instance> text = Typeset(glyphs, 3, 6, false);
            if (refine) {
                text[1].refined = &heavy;
                text[1].symbol = 2;
                text[8].refined = &wider;
                text[8].symbol = 4;
            }
            std::string tables = custom ? Segment(1, 53, {}, 1, widths.segment) + Segment(2, 53, {}, 1, deltas.segment) : "";
            std::vector<uint32_t> dict_refs = custom ? std::vector<uint32_t>{1} : std::vector<uint32_t>{};
            std::vector<uint32_t> text_refs = custom ? std::vector<uint32_t>{3, 2} : std::vector<uint32_t>{3};
            std::string page = Segment(0, 48, {}, 1, PageInfo(80, 64, 0)) + tables +
                               Segment(3, 0, dict_refs, 1, jbig2w::SymbolDict({}, AsNew(glyphs), so)) +
                               Segment(4, 6, text_refs, 1, jbig2w::TextRegion(80, 64, 0, 0, 0, glyphs, text, o));
            Image want = TextPage(80, 64, 0, 0, 80, 64, glyphs, text, o);
            // jbig2dec takes no refinement AT bytes in Huffman regions and decodes their
            // refined instances otherwise: those are checked by our decoder alone.
            if (refine) EXPECT_EQ(DecodeJbig2(page), Inverted(want)) << custom;
            else ExpectPage(page, "", want, "custom " + std::to_string(custom));
        }
}

TEST_F(Jbig2, RefinedAndAggregateSymbolsDecode) {
    // A base dictionary; a second one makes symbols from it by refinement (in place and
    // moved) and by aggregation (one part refined), and a text region refines an instance.
    std::vector<Image> base = {jbig2w::Pattern(9, 12, 1), jbig2w::Pattern(7, 12, 2), jbig2w::Pattern(8, 12, 3)};
    Image rough = base[0];
    for (int i = 0; i < 12; ++i) rough.Set(i % 9, i, !rough.Get(i % 9, i));
    Image shifted = jbig2w::Blank(10, 12);
    jbig2w::Draw(&shifted, base[1], 1, 0);
    Image pair = jbig2w::Blank(17, 14);
    jbig2w::Draw(&pair, base[1], 0, 1);
    jbig2w::Draw(&pair, base[2], 9, 2);
    Image touched = base[2];
    touched.Set(3, 3, !touched.Get(3, 3));
    Image trio = jbig2w::Blank(26, 14);
    jbig2w::Draw(&trio, base[0], 0, 0);
    jbig2w::Draw(&trio, base[1], 10, 1);
    jbig2w::Draw(&trio, touched, 18, 2);
    for (bool huffman : {false, true}) {
        jbig2w::SymbolDictOptions so;
        so.huffman = huffman;
        so.refagg = true;
        so.rtemplate = 1;
        std::vector<jbig2w::NewSymbol> made = {
            {rough, 0, 0, 0, {}},
            {shifted, 1, 1, 0, {}},
            {pair, -1, 0, 0, {{1, 0, 1, nullptr}, {2, 9, 2, nullptr}}},
            {trio, -1, 0, 0, {{0, 0, 0, nullptr}, {1, 10, 1, nullptr}, {2, 18, 2, &touched}}},
        };
        std::vector<Image> all = base;
        for (const auto& m : made) all.push_back(m.image);
        std::string first = Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, AsNew(base), {}));
        std::string dict = Segment(2, 0, {1}, 1, jbig2w::SymbolDict(base, made, so));
        jbig2w::TextOptions o;
        o.huffman = huffman;
        o.refine = true;
        std::vector<jbig2w::Instance> text = Typeset(all, 3, 5, false);
        Image bolder = all[3];
        for (int y = 0; y < bolder.height; ++y) bolder.Set(0, y, 1);
        text[2].symbol = 3;
        text[2].refined = &bolder;
        std::string region = Segment(3, 6, {1, 2}, 1, jbig2w::TextRegion(100, 60, 0, 0, 0, all, text, o));
        std::string page = Segment(0, 48, {}, 1, PageInfo(100, 60, 0)) + first + dict + region;
        Image want = TextPage(100, 60, 0, 0, 100, 60, all, text, o);
        // jbig2dec reads a symbol-ID table inside Huffman aggregates, where the IDs are
        // fixed-length codes: those streams are checked by our decoder alone.
        if (huffman) EXPECT_EQ(DecodeJbig2(page), Inverted(want));
        else ExpectPage(page, "", want, "arithmetic");
    }
}

TEST_F(Jbig2, RetainedContextsCarryIntoTheNextDictionary) {
    std::vector<Image> first = Glyphs(), second = {jbig2w::Pattern(9, 11, 7), jbig2w::Pattern(12, 11, 8)};
    for (int templ : {0, 2}) {
        jbig2w::SymbolDictOptions keep, reuse;
        keep.templ = reuse.templ = templ;
        keep.retain = true;
        reuse.reuse = true;
        std::vector<Image> all = first;
        all.insert(all.end(), second.begin(), second.end());
        std::vector<jbig2w::Instance> text = Typeset(all, 3, 6, false);
        // The second dictionary's coder starts where the first one's contexts ended.
        std::vector<uint8_t> kept;
        keep.kept = reuse.kept = &kept;
        std::string dict1 = Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, AsNew(first), keep));
        std::string dict2 = Segment(2, 0, {1}, 1, jbig2w::SymbolDict(first, AsNew(second), reuse));
        std::string page = Segment(0, 48, {}, 1, PageInfo(90, 60, 0)) + dict1 + dict2 +
                           Segment(3, 6, {1, 2}, 1, jbig2w::TextRegion(90, 60, 0, 0, 0, all, text, {}));
        // jbig2dec does not keep contexts between dictionaries: our decoder alone.
        EXPECT_EQ(DecodeJbig2(page), Inverted(TextPage(90, 60, 0, 0, 90, 60, all, text, {}))) << templ;
    }
}

TEST_F(Jbig2, HalftoneRegionsDecodeToTheirPages) {
    // Eight 4x4 patterns, darker with each gray value.
    std::vector<Image> patterns;
    for (int g = 0; g < 8; ++g) {
        Image p = jbig2w::Blank(4, 4);
        for (int k = 0; k < g * 2; ++k) p.Set((k * 3) % 4, (k * 5 / 4) % 4, 1);
        patterns.push_back(p);
    }
    const int gw = 14, gh = 11;
    std::vector<uint32_t> gray(gw * gh);
    for (int m = 0; m < gh; ++m)
        for (int n = 0; n < gw; ++n) gray[m * gw + n] = static_cast<uint32_t>((n + m * 2 + (n * m) % 3) % 8);
    struct Case {
        int templ;
        bool skip;
        int op, default_pixel;
        int32_t gx, gy;
        uint16_t vx, vy;
    };
    const Case cases[] = {
        {0, false, 0, 0, 0, 0, 4 << 8, 0},     {1, true, 0, 0, -3 << 8, -2 << 8, 4 << 8, 0},
        {2, false, 0, 0, 0, 0, 4 << 8, 0},     {3, true, 4, 0, 5 << 8, 1 << 8, 4 << 8, 0},
        {1, false, 2, 0, 0, 0, 4 << 8, 0},     {0, false, 2, 1, 0, 0, 4 << 8, 0},
        {0, true, 0, 0, 10 << 8, 0, 3 << 8 | 128, 1 << 8},   // a rotated grid
    };
    for (const Case& c : cases) {
        jbig2w::HalftoneOptions o{c.templ, c.skip, c.op, c.default_pixel, c.gx, c.gy, c.vx, c.vy};
        const int w = 50, h = 40;
        Image region = Filled(w, h, c.default_pixel);
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n)
                CombineInto(&region, patterns[gray[m * gw + n]], (c.gx + m * c.vy + n * c.vx) >> 8,
                            (c.gy + m * c.vx - n * c.vy) >> 8, c.op);
        Image want = jbig2w::Blank(56, 44);
        CombineInto(&want, region, 4, 2, 0);
        std::string page = Segment(0, 48, {}, 1, PageInfo(56, 44, 0)) +
                           Segment(1, 16, {}, 1, jbig2w::PatternDict(patterns, c.templ)) +
                           Segment(2, 22, {1}, 1,
                                   jbig2w::HalftoneRegion(w, h, 4, 2, 0, gw, gh, gray, 8, 4, 4, o));
        // jbig2dec does not start a halftone region from its default pixel: those are
        // checked by our decoder alone.
        if (c.default_pixel) EXPECT_EQ(DecodeJbig2(page), Inverted(want)) << c.templ;
        else ExpectPage(page, "", want, "template " + std::to_string(c.templ) + " skip " + std::to_string(c.skip));
        if (c.skip || c.default_pixel) continue;
        // The same planes MMR-coded, back to back with no lengths: each must start at the
        // byte after the end-of-block code that closes the one before.
        std::vector<std::string> t6;
        for (const Image& plane : jbig2w::HalftonePlanes(gw, gh, gray, 8)) t6.push_back(G4(plane));
        page = Segment(0, 48, {}, 1, PageInfo(56, 44, 0)) +
               Segment(1, 16, {}, 1, jbig2w::PatternDict(patterns, c.templ)) +
               Segment(2, 22, {1}, 1, jbig2w::MmrHalftoneRegion(w, h, 4, 2, 0, gw, gh, t6, o));
        ExpectPage(page, "", want, "MMR planes, op " + std::to_string(c.op));
    }
    // A plane cut short leaves the planes after it without data: the page still comes out
    // the region's size, and nothing is read past the segment (ASan would see it).
    std::vector<std::string> t6;
    for (const Image& plane : jbig2w::HalftonePlanes(gw, gh, gray, 8)) t6.push_back(G4(plane));
    t6[1].resize(t6[1].size() / 2);
    t6.pop_back();
    jbig2w::HalftoneOptions o{};
    o.vx = 4 << 8;
    std::string page = Segment(0, 48, {}, 1, PageInfo(56, 44, 0)) +
                       Segment(1, 16, {}, 1, jbig2w::PatternDict(patterns, 0)) +
                       Segment(2, 22, {1}, 1, jbig2w::MmrHalftoneRegion(50, 40, 4, 2, 0, gw, gh, t6, o));
    EXPECT_EQ(DecodeJbig2(page).size(), size_t{7 * 44});
}

TEST_F(Jbig2, HalftoneRowsOfPatternsThatStraddleWords) {
    // Patterns 7 wide in grid rows of 23 (161 pixels: each row's patterns cross 64-bit
    // words), upright grids at byte and at odd offsets, clipped by every edge, with each
    // pattern operator; and a grid one pixel wider than the patterns, whose cells leave gaps.
    std::vector<Image> patterns;
    for (int g = 0; g < 16; ++g) patterns.push_back(jbig2w::Pattern(7, 5, g + 3));
    const int gw = 23, gh = 9;
    std::vector<uint32_t> gray(gw * gh);
    for (int m = 0; m < gh; ++m)
        for (int n = 0; n < gw; ++n) gray[m * gw + n] = static_cast<uint32_t>((n * 7 + m * 3 + n * m) % 16);
    struct Case {
        int op;
        int32_t gx, gy;
        uint16_t vx;
    };
    const Case cases[] = {
        {0, 0, 0, 7 << 8}, {0, -5 << 8, -2 << 8, 7 << 8}, {1, 3 << 8, 1 << 8, 7 << 8}, {2, 9 << 8, 0, 7 << 8},
        {3, -11 << 8 | 77, 4 << 8, 7 << 8}, {4, 1 << 8, -3 << 8, 7 << 8}, {2, 2 << 8, 1 << 8, 8 << 8},
    };
    for (const Case& c : cases) {
        jbig2w::HalftoneOptions o{};
        o.pattern_op = c.op;
        o.gx = c.gx;
        o.gy = c.gy;
        o.vx = c.vx;
        const int w = 150, h = 40;
        Image region = jbig2w::Blank(w, h);
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n)
                CombineInto(&region, patterns[gray[m * gw + n]], (c.gx + n * c.vx) >> 8, (c.gy + m * c.vx) >> 8, c.op);
        Image want = jbig2w::Blank(160, 44);
        CombineInto(&want, region, 5, 2, 0);
        std::string page = Segment(0, 48, {}, 1, PageInfo(160, 44, 0)) +
                           Segment(1, 16, {}, 1, jbig2w::PatternDict(patterns, 0)) +
                           Segment(2, 22, {1}, 1, jbig2w::HalftoneRegion(w, h, 5, 2, 0, gw, gh, gray, 16, 7, 5, o));
        ExpectPage(page, "", want, "operator " + std::to_string(c.op) + " at " + std::to_string(c.gx >> 8));
    }
}

// A page-sized region under a grid much larger than the page, its cells outside skipped:
// far more cells than its few kilobytes could code one by one, yet a valid stream.
TEST_F(Jbig2, PageSizedHalftoneWithSkippedCells) {
    std::vector<Image> patterns;
    for (int g = 0; g < 4; ++g) {
        Image p = jbig2w::Blank(8, 8);
        for (int k = 0; k < g * 16; ++k) p.Set(k % 8, (k * 3 / 8) % 8, 1);
        patterns.push_back(p);
    }
    const int gw = 814, gh = 814, w = 1700, h = 2200;
    std::vector<uint32_t> gray(gw * gh);
    for (int m = 0; m < gh; ++m)
        for (int n = 0; n < gw; ++n) gray[m * gw + n] = static_cast<uint32_t>((m / 40 + n / 40) % 4);
    jbig2w::HalftoneOptions o{};
    o.skip = true;
    o.gx = -(40 << 8);
    o.vx = 8 << 8;
    Image want = jbig2w::Blank(w, h);
    for (int m = 0; m < gh; ++m)
        for (int n = 0; n < gw; ++n) CombineInto(&want, patterns[gray[m * gw + n]], (o.gx >> 8) + n * 8, m * 8, 0);
    std::string region = jbig2w::HalftoneRegion(w, h, 0, 0, 0, gw, gh, gray, 4, 8, 8, o);
    ASSERT_LT(region.size(), size_t{gw} * gh / 128);
    ExpectPage(Segment(0, 48, {}, 1, PageInfo(w, h, 0)) + Segment(1, 16, {}, 1, jbig2w::PatternDict(patterns, 0)) +
                   Segment(2, 22, {1}, 1, region),
               "", want, "page-sized halftone");
}

TEST(Jbig2Tables, StandardTablesAreCompleteAndContiguous) {
    // Each table's codes fill the code space exactly (no gap, no overlap), and its ranges
    // join up from the lower range line to the upper one.
    for (int n = 1; n <= 15; ++n) {
        const PDFJBIG2HuffmanLine* t = PDFJBIG2StandardTable(n);
        ASSERT_NE(t, nullptr);
        uint64_t space = 0;
        std::vector<std::pair<int64_t, int64_t>> ranges;   // [low, high)
        int64_t lower = INT64_MIN;
        for (; t->range_length != kPDFJBIG2LineEnd; ++t) {
            space += uint64_t{1} << (32 - t->prefix_length);
            if (t->range_length == kPDFJBIG2LineLower) lower = t->low;
            else if (t->range_length >= 0)
                ranges.push_back({t->low, t->range_length == 32 ? INT64_MAX : t->low + (int64_t{1} << t->range_length)});
        }
        EXPECT_EQ(space, uint64_t{1} << 32) << "B." << n;
        std::sort(ranges.begin(), ranges.end());
        if (lower != INT64_MIN) {
            EXPECT_EQ(lower + 1, ranges.front().first) << "B." << n;
        }
        for (size_t i = 1; i < ranges.size(); ++i) EXPECT_EQ(ranges[i - 1].second, ranges[i].first) << "B." << n << " line " << i;
    }
    EXPECT_EQ(PDFJBIG2StandardTable(0), nullptr);
    EXPECT_EQ(PDFJBIG2StandardTable(16), nullptr);
}

TEST_F(Jbig2, DamagedTextPagesGiveWhatWasDecoded) {
    std::vector<Image> glyphs = Glyphs();
    std::vector<jbig2w::Instance> text = Typeset(glyphs, 2, 5, false);
    for (bool huffman : {false, true}) {
        jbig2w::SymbolDictOptions so;
        so.huffman = huffman;
        jbig2w::TextOptions o;
        o.huffman = huffman;
        std::string info = Segment(0, 48, {}, 1, PageInfo(64, 40, 0));
        std::string dict = Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, AsNew(glyphs), so));
        std::string region = Segment(2, 6, {1}, 1, jbig2w::TextRegion(64, 40, 0, 0, 0, glyphs, text, o));
        std::string whole = info + dict + region;
        ASSERT_EQ(DecodeJbig2(whole), Inverted(TextPage(64, 40, 0, 0, 64, 40, glyphs, text, o)));
        for (size_t cut = info.size(); cut < whole.size(); ++cut) {
            std::string out = DecodeJbig2(whole.substr(0, cut));
            ASSERT_EQ(out.size(), 8u * 40) << huffman << " cut " << cut;
            // Without its whole dictionary the region has no symbols and is skipped.
            if (cut < info.size() + dict.size()) EXPECT_EQ(out, std::string(8 * 40, '\xFF')) << cut;
        }
    }
}

TEST_F(Jbig2, OversizedCountsAreRefusedAndReadingGoesOn) {
    // Each bad segment is skipped before it allocates or loops by its counts; the generic
    // region after it still decodes.
    Image im = jbig2w::Pattern(40, 24, 5);
    std::string good = Segment(9, 38, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, {}));
    std::vector<Image> glyphs = Glyphs();
    std::string dict = Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, AsNew(glyphs), {}));
    std::string many_instances = jbig2w::TextRegion(40, 24, 0, 0, 0, glyphs, Typeset(glyphs, 1, 3, false), {});
    many_instances.replace(19, 4, Be32(0xFFFFFFFF));
    std::string many_symbols = std::string("\0\0", 2) + std::string("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8) + Be32(0) +
                               Be32(0x0FFFFFFE) + std::string(10, '\x5A');
    // A table from 0 to 2^31 - 1 in lines of one-bit prefixes and ranges needs far more
    // bits than its two bytes.
    std::string long_table = std::string(1, '\0') + Be32(0) + Be32(0x7FFFFFFF) + std::string("\x55\x55", 2);
    std::string many_patterns = std::string("\0\x04\x04", 3) + Be32(0xFFFFFFFE) + std::string(16, '\0');
    std::string patterns = Segment(5, 16, {}, 1, jbig2w::PatternDict({jbig2w::Blank(4, 4), jbig2w::Pattern(4, 4, 1)}, 0));
    std::string huge_grid = jbig2w::RegionInfo(im, 0, 0, 0) + std::string(1, '\0') + Be32(40000) + Be32(40000) +
                            Be32(0) + Be32(0) + std::string("\x04\x00\x00\x00", 4) + std::string(8, '\0');
    struct Case {
        const char* what;
        std::string segments;
    };
    const Case cases[] = {
        {"symbols", Segment(1, 0, {}, 1, many_symbols)},
        {"instances", dict + Segment(2, 6, {1}, 1, many_instances)},
        {"table lines", Segment(3, 53, {}, 1, long_table)},
        {"patterns", Segment(4, 16, {}, 1, many_patterns)},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeJbig2(Page(im, c.segments + good)), Inverted(im)) << c.what;
    // A halftone grid whose work passes the bound fails the stream with an error rather
    // than leaving its page without the region; a page as wide as its field allows has
    // no data (and its row length does not overflow on the way there).
    struct Refused {
        const char* what;
        std::string stream;
        int32_t error;
    } refused[] = {
        {"grid", Page(im, patterns + Segment(6, 22, {5}, 1, huge_grid) + good), kKlErrorInvalid},
        {"page width", Segment(0, 48, {}, 1, PageInfo(0x7FFFFFFF, 1, 0)) + good, 0},
    };
    for (const Refused& r : refused) {
        KlLastError = 0;
        EXPECT_EQ(DecodeJbig2(r.stream), "") << r.what;
        EXPECT_EQ(KlLastError, r.error) << r.what;
    }
}

TEST_F(Jbig2, WriterProgramMakesStreamsFromPbm) {
    // A picture with repeated glyphs, so that tiles repeat in the symbol modes.
    Image im = jbig2w::Pattern(123, 77, 4);
    std::vector<Image> glyphs = Glyphs();
    for (const auto& in : Typeset(glyphs, 2, 6, false)) jbig2w::Draw(&im, glyphs[in.symbol], in.x + 8, in.y + 30);
    std::string pbm = Path("in.pbm"), page = Path("out.jb2"), globals = Path("out_globals.jb2");
    pdftest::WriteText(pbm, "P4\n# comment\n123 77\n" + std::string(im.rows.begin(), im.rows.end()));
    const char* writer = getenv("JBIG2_WRITER");
    ASSERT_NE(writer, nullptr);
    for (std::string mode : {"", "--template 2 --tpgdon ", "--symbols ", "--symbols --huffman "}) {
        for (bool with_globals : {false, true}) {
            ASSERT_EQ(imgtest::Run(std::string(writer) + " " + mode + pbm + " " + page + (with_globals ? " " + globals : "")), 0) << mode;
            std::string g = with_globals ? pdftest::ReadText(globals) : "";
            ExpectPage(pdftest::ReadText(page), g, im, mode + (with_globals ? "with globals" : ""));
        }
    }
    // Not a binary PBM: refused.
    pdftest::WriteText(pbm, "P1\n2 2\n0 1 1 0\n");
    EXPECT_NE(imgtest::Run(std::string(writer) + " " + pbm + " " + page), 0);
}

}  // namespace
