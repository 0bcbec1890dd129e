// The JPX decoder against images ImageMagick renders, encoded by the project's own JPEG
// 2000 writer: reversible streams must give the source samples exactly, irreversible ones
// stay close to them; and beside Debian's OpenJPEG on the streams its encoder writes.
// Then the boxes and ImageParams, and cut, damaged and oversized streams, which must give
// no data or the decoded part and never read out of bounds.
#include "../pdf_jpx_internal.h"
#include "jpx_writer.h"
#include "pdf_fixture.h"
#include "reader_support.h"

#include <klcommon/kl_engine.h>
#include <klimage/kl_error.h>
#include <pdfreader/pdf_jpx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

using jpxw::Image;
using jpxw::Options;

std::string DecodeJpx(const std::string& data) { return pdftest::Decode("/Filter /JPXDecode", data); }

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Jpx : public imgtest::Engine {
public:
    // A plasma picture of the size and depth (gray: PGM, else PPM).
    Image Render(int width, int height, int depth, bool gray, int seed = 3) {
        std::string path = Path(gray ? "in.pgm" : "in.ppm");
        std::string cmd = "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " -seed " +
                          std::to_string(seed) + " plasma:fractal" + (gray ? " -colorspace gray" : "") + " -depth " +
                          std::to_string(depth) + " " + path;
        EXPECT_EQ(imgtest::Run(cmd), 0) << cmd;
        Image im;
        EXPECT_TRUE(jpxw::ReadPnm(path, &im));
        return im;
    }
    // Codes the rendered picture with opj_compress and the options into x.<suffix>, and
    // gives the packed samples opj_decompress and our decoder make of that stream.
    testing::AssertionResult ThroughOpenJpeg(bool gray, const std::string& options, const char* suffix,
                                             std::string* ours, std::string* peer_samples) {
        const std::string in = Path(gray ? "in.pgm" : "in.ppm"), coded = Path(std::string("x.") + suffix);
        const std::string out = Path(gray ? "peer.pgm" : "peer.ppm");
        if (imgtest::Run("opj_compress -i " + in + " -o " + coded + " " + options + " >/dev/null") != 0)
            return testing::AssertionFailure() << "opj_compress " << options;
        if (imgtest::Run("opj_decompress -i " + coded + " -o " + out + " >/dev/null") != 0)
            return testing::AssertionFailure() << "opj_decompress";
        Image peer;
        if (!jpxw::ReadPnm(out, &peer)) return testing::AssertionFailure() << "unreadable " << out;
        *ours = DecodeJpx(ReadFile(coded));
        *peer_samples = jpxw::Packed(peer);
        return testing::AssertionSuccess();
    }
};

// Equal bytes, or where they first differ (images are too long to print).
testing::AssertionResult Same(const std::string& got, const std::string& want) {
    if (got == want) return testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size() << ", first difference at " << i;
}

// A decoder over the bytes, for what the stream face does not show.
struct Direct {
    explicit Direct(const std::string& data) : bytes(data) {
        PDFObject none;
        none.InitNull();
        auto* base = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(bytes.data()), 0,
                                             static_cast<long>(bytes.size()), &none);
        decoder = PDFNew<PDFJPXDecoder>(base);
    }
    ~Direct() { PDFStreamRelease(decoder); }
    std::string bytes;
    PDFJPXDecoder* decoder;
};

double Psnr(const Image& a, const std::string& packed) {
    std::string want = jpxw::Packed(a);
    if (want.size() != packed.size() || a.comps[0].depth != 8) return 0;
    double se = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        double d = static_cast<uint8_t>(want[i]) - static_cast<uint8_t>(packed[i]);
        se += d * d;
    }
    return se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * want.size() / se);
}

TEST_F(Jpx, ReversibleStreamsGiveTheSourceSamples) {
    struct Case {
        const char* what;
        int w, h, depth;
        bool gray;
        Options o;
    };
    auto opts = [](auto f) {
        Options o;
        f(o);
        return o;
    };
    const Case cases[] = {
        {"gray 8", 97, 61, 8, true, {}},
        {"rgb rct", 80, 53, 8, false, {}},
        {"rgb no mct", 80, 53, 8, false, opts([](Options& o) { o.mct = false; })},
        {"gray 4", 33, 17, 4, true, opts([](Options& o) { o.levels = 2; })},
        {"gray 12", 70, 45, 12, true, {}},
        {"gray 16", 64, 40, 16, true, opts([](Options& o) { o.levels = 5; })},
        {"rgb 12 rct", 41, 29, 12, false, {}},
        {"tiles and offsets", 200, 150, 8, false, opts([](Options& o) {
             o.tile_w = 96, o.tile_h = 64, o.tile_x0 = 5, o.tile_y0 = 3;
         })},
        {"precincts and small blocks", 150, 110, 8, true, opts([](Options& o) {
             o.precincts = {{6, 6}, {5, 5}};
             o.cb_width = o.cb_height = 4;
         })},
        {"bypass", 90, 70, 12, true, opts([](Options& o) { o.cb_style = 1; })},
        {"reset termall causal segmentation", 90, 70, 8, false, opts([](Options& o) { o.cb_style = 2 | 4 | 8 | 32; })},
        {"every block style", 90, 70, 12, true, opts([](Options& o) { o.cb_style = 1 | 2 | 4 | 8 | 32; })},
        {"no levels", 30, 20, 8, true, opts([](Options& o) { o.levels = 0; })},
        {"two tile-parts", 120, 90, 8, false, opts([](Options& o) {
             o.two_tile_parts = true, o.layers = 2, o.tile_w = 64, o.tile_h = 64;
         })},
        {"odd tiny tiles", 23, 19, 8, true, opts([](Options& o) { o.tile_w = 7, o.tile_h = 5, o.levels = 3; })},
        {"levels per component", 80, 53, 8, false, opts([](Options& o) { o.comp_levels = {3, 1, 5}; })},
        {"levels per component, by position", 80, 53, 8, false, opts([](Options& o) {
             o.comp_levels = {2, 0, 4}, o.progression = 2, o.layers = 2, o.precincts = {{4, 4}, {5, 5}};
         })},
    };
    for (const Case& c : cases) {
        Image im = Render(c.w, c.h, c.depth, c.gray);
        // Tiles start at or before the image.
        im.x0 = c.o.tile_x0 ? c.o.tile_x0 + 2 : 0;
        im.y0 = c.o.tile_y0 ? c.o.tile_y0 + 1 : 0;
        const std::string want = jpxw::Packed(im);
        const std::string cs = jpxw::Codestream(im, c.o);
        EXPECT_TRUE(Same(DecodeJpx(cs), want)) << c.what;
    }
}

// A picture ImageMagick renders, coded by opj_compress with the options into a .suffix file.
struct OpenJpegCase {
    const char* what;
    int w, h, depth;
    bool gray;
    const char* options;
    const char* suffix;
    bool source = true;   // lossless streams: the decoded samples are the source's
};

// OpenJPEG's encoder writes what our writer does not choose (its own layer rates, tile and
// precinct layouts, every code-block mode at once, JP2 files); on each stream our samples
// equal opj_decompress's and, the streams being lossless, the source's. opj_decompress also
// reads our writer's streams back as their source.
TEST_F(Jpx, LosslessStreamsDecodeAsOpenJpegDecodesThem) {
    const OpenJpegCase cases[] = {
        {"defaults", 97, 61, 8, true, "", "j2k"},
        {"rgb, three levels, RPCL, tiles", 150, 110, 8, false, "-n 3 -p RPCL -t 64,48", "j2k"},
        {"layers by rate, PCRL", 120, 90, 8, false, "-r 20,10,1 -p PCRL", "j2k"},
        {"every code-block mode, small blocks", 90, 70, 8, true, "-b 16,16 -M 63", "j2k"},
        {"precincts, CPRL, SOP and EPH", 130, 100, 8, false, "-p CPRL -SOP -EPH -c [64,64],[32,32]", "j2k"},
        {"RLCP, four levels, sixteen bits", 80, 60, 16, true, "-p RLCP -n 4", "j2k"},
        {"JP2 file", 100, 75, 8, false, "-n 5", "jp2"},
        {"rgb without the colour transform, LRCP", 90, 70, 8, false, "-mct 0 -p LRCP", "jp2"},
        {"twelve bits", 70, 45, 12, true, "", "j2k"},
        // OpenJPEG codes these in its own way (four-bit PGM samples as eight bits; the
        // picture placed at the offset) or not losslessly, so only its decoder's samples
        // tell.
        {"four bits", 33, 17, 4, true, "-n 2", "jp2", false},
        {"image and tile offsets", 200, 150, 8, false, "-t 96,64 -d 5,3 -T 2,1", "j2k", false},
        // Cut to rates, the reversible path's integers are still exact.
        {"5-3 cut to rates", 120, 90, 8, false, "-r 40,20", "j2k", false},
        {"5-3 cut to rates, gray, 12 bits", 90, 70, 12, true, "-r 30,15 -p RPCL", "j2k", false},
    };
    for (const OpenJpegCase& c : cases) {
        SCOPED_TRACE(c.what);
        Image im = Render(c.w, c.h, c.depth, c.gray);
        std::string ours, peer;
        ASSERT_TRUE(ThroughOpenJpeg(c.gray, c.options, c.suffix, &ours, &peer));
        EXPECT_TRUE(Same(ours, peer));
        if (c.source) {
            EXPECT_TRUE(Same(ours, jpxw::Packed(im)));
        }
    }
    // A PDF that img2pdf makes around a JP2 file: the reader fetches its image stream and
    // decodes the samples.
    {
        Image im = Render(64, 48, 8, false, 6);
        ASSERT_EQ(imgtest::Run("opj_compress -i " + Path("in.ppm") + " -o " + Path("f.jp2") + " >/dev/null"), 0);
        ASSERT_EQ(imgtest::Run("img2pdf " + Path("f.jp2") + " -o " + Path("f.pdf")), 0);
        pdftest::Document doc(ReadFile(Path("f.pdf")));
        bool found = false;
        for (int num = 1; num < 20 && !found; ++num) found = pdftest::StreamData(doc.xref(), num) == jpxw::Packed(im);
        EXPECT_TRUE(found) << "no stream of the img2pdf file decodes to the picture";
    }
    // Our writer's streams, read back by OpenJPEG.
    for (bool gray : {true, false}) {
        Image im = Render(88, 66, 8, gray, 9);
        Options o;
        o.layers = 2, o.progression = 2, o.cb_style = 1 | 8;
        std::ofstream(Path("ours.j2k"), std::ios::binary) << jpxw::Codestream(im, o);
        const std::string out = Path(gray ? "back.pgm" : "back.ppm");
        ASSERT_EQ(imgtest::Run("opj_decompress -i " + Path("ours.j2k") + " -o " + out + " >/dev/null"), 0);
        Image back;
        ASSERT_TRUE(jpxw::ReadPnm(out, &back));
        EXPECT_TRUE(Same(jpxw::Packed(back), jpxw::Packed(im))) << (gray ? "gray" : "rgb");
    }
}

// Two decodings of samples of one depth, packed most significant bit first: the largest
// difference and the PSNR of one against the other.
struct Distance {
    int most = 0;
    double psnr = 99;
};
Distance Between(const std::string& got, const std::string& want, int depth) {
    Distance d;
    const size_t count = std::min(got.size(), want.size()) * 8 / static_cast<size_t>(depth);
    auto sample = [depth](const std::string& bytes, size_t i) {
        int v = 0;
        for (size_t bit = i * static_cast<size_t>(depth); bit < (i + 1) * static_cast<size_t>(depth); ++bit)
            v = v << 1 | (static_cast<uint8_t>(bytes[bit / 8]) >> (7 - bit % 8) & 1);
        return v;
    };
    double se = 0;
    for (size_t i = 0; i < count; ++i) {
        const int e = sample(got, i) - sample(want, i);
        d.most = std::max(d.most, std::abs(e));
        se += static_cast<double>(e) * e;
    }
    const double peak = (1 << depth) - 1;
    if (se > 0) d.psnr = 10 * std::log10(peak * peak * static_cast<double>(count) / se);
    return d;
}

// Our samples against OpenJPEG's floating-point ones: as many, none more than 1 apart, and
// at 50 dB or more against them.
testing::AssertionResult WithinOne(const std::string& got, const std::string& want, int depth = 8) {
    if (got.size() != want.size()) return testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
    const Distance d = Between(got, want, depth);
    if (d.most <= 1 && d.psnr >= 50) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "largest difference " << d.most << ", " << d.psnr << " dB";
}

// OpenJPEG's raw form: 8-bit components one after the other, each at its own size.
std::string RawPlanes(const Image& im) {
    std::string out;
    for (const jpxw::Component& c : im.comps)
        for (int32_t v : c.samples) out.push_back(static_cast<char>(v));
    return out;
}
bool FromRawPlanes(const std::string& raw, Image* im) {
    size_t at = 0;
    for (jpxw::Component& c : im->comps)
        for (int32_t& v : c.samples) {
            if (at >= raw.size()) return false;
            v = static_cast<uint8_t>(raw[at++]);
        }
    return at == raw.size();
}

// Irreversible streams OpenJPEG's encoder cuts to rates, most code-blocks stopping inside
// a bit plane: our samples stay within 1 of OpenJPEG's, at 50 dB or more against them.
TEST_F(Jpx, LossyStreamsDecodeWithinOneOfOpenJpeg) {
    const OpenJpegCase cases[] = {
        {"gray", 97, 61, 8, true, "-I -r 20,10", "j2k"},
        {"rgb", 120, 90, 8, false, "-I -r 20,10", "jp2"},
        {"gray, one level, tiny", 16, 16, 8, true, "-I -r 20,10 -n 1", "j2k"},
        {"rgb, tiles", 200, 150, 8, false, "-I -r 20,10 -t 64,48", "j2k"},
        {"gray, layers, RPCL, precincts", 150, 110, 8, true, "-I -r 40,20,10 -p RPCL -c [64,64],[32,32]", "j2k"},
        {"rgb, layers, no colour transform", 130, 100, 8, false, "-I -r 30,15,8 -mct 0 -p LRCP", "jp2"},
        {"rgb, offsets, every code-block mode", 150, 110, 8, false, "-I -r 20,10 -d 5,3 -t 64,48 -T 2,1 -M 63 -b 16,16",
         "j2k"},
        {"gray, every plane", 90, 70, 8, true, "-I", "j2k"},
        {"gray, twelve bits", 90, 70, 12, true, "-I -r 20,10", "j2k"},
        {"rgb, twelve bits", 90, 70, 12, false, "-I -r 20,10 -p CPRL", "jp2"},
        {"gray, sixteen bits", 80, 60, 16, true, "-I -r 20,10", "j2k"},
    };
    for (const OpenJpegCase& c : cases) {
        SCOPED_TRACE(c.what);
        Render(c.w, c.h, c.depth, c.gray);
        std::string ours, peer;
        ASSERT_TRUE(ThroughOpenJpeg(c.gray, c.options, c.suffix, &ours, &peer));
        EXPECT_TRUE(WithinOne(ours, peer, c.depth));
    }
    // OpenJPEG scales the high-pass bands by 1.625732422 where the filter's gain is 2 / K
    // (1.6257861), 3.3e-5 less; at sixteen bits through the colour transform that moves
    // its samples up to 2 levels from ours. Where no plane is cut, ours stay the closer to
    // the source.
    {
        const std::string source = jpxw::Packed(Render(80, 60, 16, false));
        std::string ours, peer;
        ASSERT_TRUE(ThroughOpenJpeg(false, "-I", "j2k", &ours, &peer));
        ASSERT_EQ(ours.size(), source.size());
        EXPECT_GT(Between(ours, source, 16).psnr, Between(peer, source, 16).psnr);
    }
}

// Subsampled components, which OpenJPEG's encoder takes from raw planes (it reads width x
// height / (dx x dy) samples for such a plane, so the picture's sides are even; the
// planes are odd). opj_decompress -upsample repeats each sample over the pixels it covers,
// as our output does. Its decoder takes three components with the second subsampled
// across for YCbCr and turns them to RGB, so the three-component layout halves the second
// one down and the third across; two components carry a quarter-size second one. The
// reversible streams give the samples exactly, the irreversible ones stay within 1 of
// OpenJPEG's.
TEST_F(Jpx, SubsampledStreamsDecodeAsOpenJpegDecodesThem) {
    const Image src = Render(62, 46, 8, false, 9);
    struct Layout {
        int dx[3], dy[3];
        size_t count;
        const char* format;
    };
    const Layout layouts[] = {
        {{1, 1, 2}, {1, 2, 1}, 3, " -F 62,46,3,8,u@1x1:1x2:2x1 -mct 0"},
        {{1, 2, 1}, {1, 2, 1}, 2, " -F 62,46,2,8,u@1x1:2x2"},
    };
    for (const Layout& l : layouts) {
        Image im = src, whole = src;
        im.comps.resize(l.count);
        whole.comps.resize(l.count);
        for (size_t c = 0; c < l.count; ++c) {
            jpxw::Component& k = im.comps[c];
            k.dx = l.dx[c], k.dy = l.dy[c];
            k.samples.clear();
            const int cw = im.CompWidth(static_cast<int>(c)), ch = im.CompHeight(static_cast<int>(c));
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) k.samples.push_back(src.comps[c].samples[y * k.dy * src.width + x * k.dx]);
        }
        std::ofstream(Path("in.raw"), std::ios::binary) << RawPlanes(im);
        for (const char* options : {"", "-p RPCL -c [32,32],[16,16]", "-I -r 20,10", "-I -r 30,12 -p CPRL -t 32,32"}) {
            SCOPED_TRACE(std::string(l.format) + " " + options);
            ASSERT_EQ(imgtest::Run("opj_compress -i " + Path("in.raw") + " -o " + Path("x.j2k") + l.format + " " +
                                   options + " >/dev/null 2>&1"),
                      0);
            ASSERT_EQ(imgtest::Run("opj_decompress -upsample -i " + Path("x.j2k") + " -o " + Path("peer.raw") +
                                   " >/dev/null"),
                      0);
            Image peer = whole;
            ASSERT_TRUE(FromRawPlanes(ReadFile(Path("peer.raw")), &peer));
            const std::string got = DecodeJpx(ReadFile(Path("x.j2k"))), want = jpxw::Packed(peer);
            if (options[0] == 0 || options[1] != 'I') {
                EXPECT_TRUE(Same(got, want));
                EXPECT_TRUE(Same(got, jpxw::Packed(im)));
                continue;
            }
            EXPECT_TRUE(WithinOne(got, want));
        }
    }
}

TEST_F(Jpx, ProgressionsLayersAndMarkers) {
    Image im = Render(150, 120, 8, false, 5);
    const std::string want = jpxw::Packed(im);
    Image shifted = im;
    shifted.x0 = 12, shifted.y0 = 9;
    for (int p = 0; p < 5; ++p) {
        for (int tiled = 0; tiled < 2; ++tiled) {
            Options o;
            o.progression = p;
            o.layers = 3;
            o.sop = o.eph = true;
            o.precincts = {{4, 4}, {5, 5}, {6, 6}};
            if (tiled) o.tile_w = 96, o.tile_h = 64, o.tile_x0 = 10, o.tile_y0 = 7;
            EXPECT_TRUE(Same(DecodeJpx(jpxw::Codestream(tiled ? shifted : im, o)), want)) << "progression " << p << " tiled " << tiled;
        }
    }
}

TEST_F(Jpx, SubsampledComponentsAndImageOffset) {
    Image src = Render(61, 45, 8, false, 9);
    Image im;
    im.width = src.width;
    im.height = src.height;
    im.x0 = 0, im.y0 = 0;
    im.comps.resize(3);
    for (int c = 0; c < 3; ++c) {
        im.comps[c].dx = im.comps[c].dy = c ? 2 : 1;
        const int cw = im.CompWidth(c), ch = im.CompHeight(c);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) im.comps[c].samples.push_back(src.comps[c].samples[(y * im.comps[c].dy) * src.width + x * im.comps[c].dx]);
    }
    for (int progression : {0, 2, 3, 4}) {
        Options o;
        o.mct = false;
        o.progression = progression;
        o.precincts = {{5, 5}, {5, 5}, {6, 6}};
        EXPECT_TRUE(Same(DecodeJpx(jpxw::Codestream(im, o)), jpxw::Packed(im))) << progression;
    }
    // An image offset on the grid.
    Image shifted = src;
    shifted.x0 = 13, shifted.y0 = 7;
    Options o;
    o.tile_w = 40, o.tile_h = 30, o.tile_x0 = 3, o.tile_y0 = 2;
    EXPECT_TRUE(Same(DecodeJpx(jpxw::Codestream(shifted, o)), jpxw::Packed(shifted)));
    // Subsampled components under an offset that is not a multiple of their subsampling:
    // each pixel takes the sample at or before it on the grid, as opj_decompress
    // -upsample places them. Before a component's first sample opj_decompress writes 0
    // where the decoder repeats that sample; the peer's rows and columns there are
    // filled the same way before comparing.
    for (auto [x0, y0] : {std::pair{13u, 7u}, std::pair{1u, 2u}, std::pair{6u, 3u}}) {
        Image odd;
        odd.width = src.width, odd.height = src.height, odd.x0 = x0, odd.y0 = y0;
        odd.comps.resize(3);
        for (int c = 0; c < 3; ++c) {
            odd.comps[c].dx = c ? 2 : 1;
            odd.comps[c].dy = c == 2 ? 2 : 1;
            for (int i = 0; i < odd.CompWidth(c) * odd.CompHeight(c); ++i)
                odd.comps[c].samples.push_back(src.comps[c].samples[static_cast<size_t>(i)]);
        }
        Options plain;
        plain.mct = false;
        const std::string cs = jpxw::Codestream(odd, plain);
        std::ofstream(Path("odd.j2k"), std::ios::binary) << cs;
        ASSERT_EQ(imgtest::Run("opj_decompress -upsample -i " + Path("odd.j2k") + " -o " + Path("peer.raw") + " >/dev/null"), 0);
        Image peer = src;
        peer.x0 = x0, peer.y0 = y0;
        ASSERT_TRUE(FromRawPlanes(ReadFile(Path("peer.raw")), &peer));
        for (int c = 1; c < 3; ++c) {
            const int dx = odd.comps[c].dx, dy = odd.comps[c].dy;
            const int fx = static_cast<int>((x0 + dx - 1) / dx * dx - x0), fy = static_cast<int>((y0 + dy - 1) / dy * dy - y0);
            std::vector<int32_t>& v = peer.comps[c].samples;
            for (int y = 0; y < static_cast<int>(src.height); ++y)
                for (int x = 0; x < static_cast<int>(src.width); ++x)
                    v[y * src.width + x] = v[std::max(y, fy) * src.width + std::max(x, fx)];
        }
        EXPECT_TRUE(Same(DecodeJpx(cs), jpxw::Packed(peer))) << x0 << "," << y0;
        EXPECT_TRUE(Same(DecodeJpx(cs), jpxw::Packed(odd))) << x0 << "," << y0;
    }
}

TEST_F(Jpx, IrreversibleStreamsStayCloseToTheSource) {
    for (bool gray : {true, false}) {
        Image im = Render(128, 96, 8, gray, 11);
        Options o;
        o.reversible = false;
        o.levels = 4;
        o.layers = 2;
        o.tile_w = 96, o.tile_h = 64;
        const std::string got = DecodeJpx(jpxw::Codestream(im, o));
        ASSERT_EQ(got.size(), jpxw::Packed(im).size());
        EXPECT_GE(Psnr(im, got), 48.0) << (gray ? "gray" : "rgb");
    }
    // Step sizes derived from the LL band's: coarser in the fine bands, still the picture.
    Image im = Render(100, 70, 8, false, 12);
    Options o;
    o.reversible = false;
    o.derived_steps = true;
    o.step = 1.0 / 32;
    EXPECT_GE(Psnr(im, DecodeJpx(jpxw::Codestream(im, o))), 30.0);
}

// A JP2 file whose colour space is sYCC comes out as RGB, as opj_decompress converts it,
// and says RGB to ImageParams.
TEST_F(Jpx, SyccComesOutAsRgb) {
    Image im = Render(45, 33, 8, false, 6);
    Options o;
    o.mct = false;
    const std::string jp2 = jpxw::Jp2(jpxw::HeaderBox(im, 18), jpxw::Codestream(im, o));
    std::ofstream(Path("sycc.jp2"), std::ios::binary) << jp2;
    ASSERT_EQ(imgtest::Run("opj_decompress -i " + Path("sycc.jp2") + " -o " + Path("peer.ppm") + " >/dev/null"), 0);
    Image peer;
    ASSERT_TRUE(jpxw::ReadPnm(Path("peer.ppm"), &peer));
    const std::string got = DecodeJpx(jp2);
    EXPECT_TRUE(Same(got, jpxw::Packed(peer)));
    EXPECT_FALSE(WithinOne(got, jpxw::Packed(im)));
    Direct d(jp2);
    int32_t bits = 0, mode = 0;
    d.decoder->ImageParams(&bits, &mode);
    EXPECT_EQ(mode, 2);
}

TEST_F(Jpx, Jp2FileAndBareCodestreamAgree) {
    Image im = Render(77, 51, 8, false);
    const std::string cs = jpxw::Codestream(im, {});
    const std::string jp2 = jpxw::Jp2(jpxw::HeaderBox(im, 16), cs);
    EXPECT_TRUE(Same(DecodeJpx(jp2), DecodeJpx(cs)));
    EXPECT_TRUE(Same(DecodeJpx(jp2), jpxw::Packed(im)));
    // Through a whole document, as the reader fetches an image stream.
    const std::string pdf = pdffix::Classic({"<< /Type /Catalog >>",
                                              pdffix::Stream("/Type /XObject /Subtype /Image /Width 77 /Height 51 "
                                                             "/Filter /JPXDecode", jp2)});
    pdftest::Document doc(pdf);
    EXPECT_TRUE(Same(pdftest::StreamData(doc.xref(), 2), jpxw::Packed(im)));
}

TEST_F(Jpx, FourBitSamplesPackTwoToAByte) {
    Image im = Render(5, 2, 4, true);
    const std::string got = DecodeJpx(jpxw::Codestream(im, {}));
    ASSERT_EQ(got.size(), 5u);   // ten samples, two a byte
    const auto& s = im.comps[0].samples;
    EXPECT_EQ(static_cast<uint8_t>(got[0]), s[0] << 4 | s[1]);
    EXPECT_EQ(static_cast<uint8_t>(got[2]), s[4] << 4 | s[5]);   // rows are not padded
}

TEST_F(Jpx, ImageParamsAndColourBoxes) {
    Image rgb = Render(16, 8, 8, false), gray = Render(16, 8, 8, true);
    const std::string cs3 = jpxw::Codestream(rgb, {}), cs1 = jpxw::Codestream(gray, {});
    auto colr = [](int space, int precedence, int approximation) {
        std::string p{1, static_cast<char>(precedence), static_cast<char>(approximation), 0, 0, 0,
                      static_cast<char>(space)};
        return jpxw::Box("colr", p);
    };
    auto header = [](const Image& im, const std::string& boxes) {
        std::string ihdr = jpxw::HeaderBox(im, 0).substr(8, 22);   // the ihdr box alone
        return jpxw::Box("jp2h", ihdr + boxes);
    };
    struct Case {
        std::string file;
        int bits, mode;
    } cases[] = {
        {jpxw::Jp2(header(rgb, colr(16, 0, 0)), cs3), 8, 2},
        {jpxw::Jp2(header(gray, colr(17, 0, 0)), cs1), 8, 1},
        {jpxw::Jp2(header(rgb, colr(12, 0, 0)), cs3), 8, 3},
        {jpxw::Jp2(header(rgb, colr(17, 0, 1) + colr(16, 0, 2)), cs3), 8, 2},   // higher approximation wins
        {jpxw::Jp2(header(rgb, colr(16, 0, 2) + colr(17, 0, 1)), cs3), 8, 2},
        {jpxw::Jp2(header(gray, ""), cs1), 8, 1},   // no colr: SIZ's component count
        {cs3, 8, 2},
        {cs1, 8, 1},
    };
    for (const Case& c : cases) {
        Direct d(c.file);
        int32_t bits = -7, mode = -7;
        d.decoder->ImageParams(&bits, &mode);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(mode, c.mode);
    }
    // Asking for the parameters after a reset leaves the decoded samples alone.
    {
        Direct d(cases[0].file);
        d.decoder->Reset();
        int32_t bits = 0, mode = 0;
        d.decoder->ImageParams(&bits, &mode);
        EXPECT_EQ(mode, 2);
        std::string got;
        for (int b; (b = d.decoder->NextByte()) >= 0;) got.push_back(static_cast<char>(b));
        EXPECT_TRUE(Same(got, jpxw::Packed(rgb)));
    }
    // The decoder keeps the colr box of the higher precedence.
    Direct both(jpxw::Jp2(header(rgb, colr(17, 1, 0) + colr(16, 3, 0)), cs3));
    both.decoder->Reset();
    EXPECT_EQ(both.decoder->Colour().space, 16);
    // A CIELab box of 7 bytes takes the default ranges, offsets and illuminant.
    Direct lab(jpxw::Jp2(header(rgb, colr(14, 0, 0)), cs3));
    lab.decoder->Reset();
    const uint32_t defaults[7] = {100, 0, 255, 128, 255, 96, 0x443530};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lab.decoder->Colour().lab[i], defaults[i]) << i;
    EXPECT_GE(lab.decoder->NextByte(), 0);
}

TEST_F(Jpx, PaletteMapAndChannelBoxesAreKept) {
    Image gray = Render(16, 8, 8, true);
    std::string pclr = std::string{0, 2, 3, 7, 7, static_cast<char>(0x87)} + std::string{1, 2, static_cast<char>(0xFF)} +
                       std::string{4, 5, 6};
    std::string cmap = std::string{0, 0, 1, 0} + std::string{0, 0, 1, 1} + std::string{0, 0, 1, 2};
    std::string cdef = std::string{0, 1, 0, 0, 0, 0, 0, 1};
    std::string header = jpxw::HeaderBox(gray, 16, jpxw::Box("pclr", pclr) + jpxw::Box("cmap", cmap) + jpxw::Box("cdef", cdef));
    Direct d(jpxw::Jp2(header, jpxw::Codestream(gray, {})));
    d.decoder->Reset();
    ASSERT_TRUE(d.decoder->HasPalette());
    EXPECT_EQ(d.decoder->Palette().entries, 2);
    EXPECT_EQ(d.decoder->Palette().values[2], -1);   // signed 8-bit column
    EXPECT_EQ(d.decoder->Palette().values[3], 4);
    EXPECT_EQ(d.decoder->ChannelMap().count, 3);
    EXPECT_EQ(d.decoder->ChannelMap().column[2], 2);
    EXPECT_EQ(d.decoder->ChannelDefs().count, 1);
    EXPECT_GE(d.decoder->NextByte(), 0);
    // A palette whose entries run past its box fails the image.
    std::string short_pclr = pclr.substr(0, pclr.size() - 2);
    EXPECT_EQ(DecodeJpx(jpxw::Jp2(jpxw::HeaderBox(gray, 16, jpxw::Box("pclr", short_pclr)), jpxw::Codestream(gray, {}))),
              "");
}

// Replaces bytes of a marker segment found by its code.
std::string Patched(std::string cs, uint16_t marker, size_t offset, const std::string& bytes) {
    const std::string m{static_cast<char>(marker >> 8), static_cast<char>(marker)};
    size_t at = cs.find(m);
    if (at == std::string::npos) return "";
    cs.replace(at + offset, bytes.size(), bytes);
    return cs;
}

TEST_F(Jpx, BadHeaderValuesGiveNoData) {
    Image im = Render(40, 30, 8, false);
    Options o;
    o.precincts = {{6, 6}, {5, 5}};
    const std::string cs = jpxw::Codestream(im, o);
    ASSERT_FALSE(DecodeJpx(cs).empty());
    const std::string z1(1, '\0'), z2(2, '\0');
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"no components", Patched(cs, 0xFF51, 38, z2)},
        {"too many components", Patched(cs, 0xFF51, 38, "\x40\x01")},
        {"subsampling 0", Patched(cs, 0xFF51, 42, z1)},
        {"depth 17", Patched(cs, 0xFF51, 40, "\x10")},
        {"no tile size", Patched(cs, 0xFF51, 22, std::string(4, '\0'))},
        {"too many tiles", Patched(Patched(cs, 0xFF51, 6, std::string{0, 1, 0x11, 0x70}), 0xFF51, 22,
                                   std::string{0, 0, 0, 1} + std::string{0, 0, 0, 1})},
        {"33 levels", Patched(cs, 0xFF52, 9, "\x21")},
        {"code-blocks too large", Patched(cs, 0xFF52, 10, "\x08\x04")},
        {"precinct exponent 0", Patched(cs, 0xFF52, 15, z1)},
        {"no layers", Patched(cs, 0xFF52, 6, z2)},
        {"progression 5", Patched(cs, 0xFF52, 5, "\x05")},
        {"too few step sizes", Patched(cs, 0xFF5C, 2, std::string{0, 4})},
        {"tile index past the tiles", Patched(cs, 0xFF90, 4, std::string{0, 5})},
        {"ihdr compression 6", jpxw::Jp2(Patched(jpxw::HeaderBox(im, 16), 0x6968, 15, "\x06"), cs)},
        {"component count unlike ihdr", jpxw::Jp2(Patched(jpxw::HeaderBox(im, 16), 0x6968, 12, std::string{0, 1}), cs)},
        {"unknown colour space", jpxw::Jp2(Patched(jpxw::HeaderBox(im, 16), 0x636F, 7, std::string{0, 0, 0, 99}), cs)},
        {"a 64-bit box length above 4 GB", std::string{0, 0, 0, 1} + "jp2c" + std::string{0, 0, 0, 1, 0, 0, 0, 0x20} + cs},
        {"a huge image", Patched(cs, 0xFF51, 6, std::string{0, 1, 0, 0} + std::string{0, 1, 0, 0})},
    };
    // 300 components (two-byte component indexes) decode; spread over 60,000 tiles they
    // give no data.
    Image many;
    many.width = many.height = 2;
    many.comps.resize(300);
    for (int c = 0; c < 300; ++c) many.comps[c].samples = {c % 256, 7, 9, 200};
    Options flat;
    flat.levels = 0;
    flat.comp_levels.assign(300, 0);
    flat.comp_levels[299] = 1;   // a COC and a QCC with a two-byte index
    const std::string wide = jpxw::Codestream(many, flat);
    EXPECT_TRUE(Same(DecodeJpx(wide), jpxw::Packed(many)));
    EXPECT_TRUE(Same(DecodeJpx(Patched(Patched(wide, 0xFF51, 6, std::string{0, 0, static_cast<char>(0xEA), 0x60}), 0xFF51, 22,
                                       std::string{0, 0, 0, 1} + std::string{0, 0, 0, 2})),
                     ""));
    for (const Case& c : cases) {
        ASSERT_FALSE(c.stream.empty()) << c.what;
        EXPECT_TRUE(Same(DecodeJpx(c.stream), "")) << c.what;
    }
    // Regions of interest, progression changes and packed packet headers are not read:
    // a stream with one of them is refused as invalid, in the main header or, for the
    // tile-part markers, after SOT (whose tile-part length then covers it).
    auto with = [&](uint16_t marker, const std::string& body, bool in_tile) {
        std::string segment{static_cast<char>(0xFF), static_cast<char>(marker & 0xFF)};
        segment += std::string{0, static_cast<char>(body.size() + 2)} + body;
        std::string out = cs;
        if (!in_tile) return out.insert(out.find("\xFF\x52"), segment);
        const size_t sot = out.find("\xFF\x90");
        uint32_t psot = 0;
        for (int i = 0; i < 4; ++i) psot = psot << 8 | static_cast<uint8_t>(out[sot + 6 + i]);
        psot += static_cast<uint32_t>(segment.size());
        out.replace(sot + 6, 4, std::string{static_cast<char>(psot >> 24), static_cast<char>(psot >> 16),
                                            static_cast<char>(psot >> 8), static_cast<char>(psot)});
        return out.insert(sot + 12, segment);
    };
    const Case unread[] = {
        {"RGN", with(0xFF5E, std::string{0, 0, 3}, false)},
        {"POC", with(0xFF5F, std::string{0, 0, 0, 1, 5, 0, 1}, false)},
        {"PPM", with(0xFF60, std::string{0, 0, 0, 0, 1, 0}, false)},
        {"PPT", with(0xFF61, std::string{0, 0}, true)},
    };
    for (const Case& c : unread) {
        KlLastError = 0;
        EXPECT_TRUE(Same(DecodeJpx(c.stream), "")) << c.what;
        EXPECT_EQ(KlLastError, kKlErrorInvalid) << c.what;
    }
}

TEST_F(Jpx, CutAndDamagedStreamsStayInBounds) {
    Image im = Render(100, 80, 8, false, 4);
    Options o;
    o.layers = 3;
    o.tile_w = 64, o.tile_h = 48;
    o.cb_style = 1 | 4;
    o.sop = true;
    const std::string cs = jpxw::Codestream(im, o);
    const size_t full = jpxw::Packed(im).size();
    // At every marker and at a spread of points inside the packet data.
    std::vector<size_t> cuts;
    for (size_t i = 0; i + 1 < cs.size(); ++i)
        if (static_cast<uint8_t>(cs[i]) == 0xFF && static_cast<uint8_t>(cs[i + 1]) >= 0x90) cuts.push_back(i), cuts.push_back(i + 3);
    for (size_t i = 1; i < cs.size(); i += cs.size() / 97 + 1) cuts.push_back(i);
    int decoded_parts = 0;
    for (size_t cut : cuts) {
        const std::string got = DecodeJpx(cs.substr(0, cut));
        EXPECT_TRUE(got.empty() || got.size() == full) << cut;
        decoded_parts += !got.empty();
    }
    EXPECT_GT(decoded_parts, 0);
    // Damaged bytes anywhere after the main header.
    std::mt19937 rng(5);
    for (int k = 0; k < 60; ++k) {
        std::string bad = cs;
        for (int n = 0; n < 4; ++n) bad[60 + rng() % (bad.size() - 60)] = static_cast<char>(rng());
        const std::string got = DecodeJpx(bad);
        EXPECT_TRUE(got.empty() || got.size() == full);
    }
}

// The code-block decoder the processor gets and the one built for any processor make the same
// values. Any bytes are a code-block's valid data, and random ones keep every pass busy:
// blocks of each shape, orientation and mode switch, the passes split into segments
// (raw ones past the tenth pass in bypass mode).
TEST(JpxBlocks, EveryBuildOfTheBlockDecoderAgrees) {
    struct Case {
        int width, height, orientation, cb_style, planes;
    };
    const Case cases[] = {
        {64, 64, 0, 0, 12},  {64, 64, 3, 0, 20},  {32, 32, 1, kJPXBypass, 14}, {16, 16, 2, kJPXReset | kJPXTermAll, 9},
        {64, 61, 1, kJPXCausal, 11}, {1024, 4, 3, kJPXSegmentation, 8}, {4, 1024, 2, kJPXBypass | kJPXCausal, 13},
        {7, 5, 0, kJPXBypass | kJPXReset | kJPXTermAll | kJPXCausal | kJPXSegmentation, 30}, {1, 1, 3, 0, 30},
    };
    std::mt19937 rng(11);
    int busy = 0;   // blocks that decoded to something
    std::vector<uint32_t> out(4096), portable(out.size()), words(kJPXBlockWords), more(kJPXBlockWords);
    for (const Case& c : cases) {
        for (int trial = 0; trial < 3; ++trial) {
            std::vector<JPXSegment> segments;
            std::string data;
            for (int passes = 3 * c.planes - 2; passes > 0;) {
                const int n = std::min<int>(passes, 1 + static_cast<int>(rng() % 4));
                const int length = static_cast<int>(rng() % (c.width * c.height / 2 + 40));
                for (int i = 0; i < length; ++i) data += static_cast<char>(rng());
                segments.push_back({n, length});
                passes -= n;
            }
            const JPXBlockInput in{c.width, c.height, c.orientation, c.cb_style, c.planes,
                                   reinterpret_cast<const uint8_t*>(data.data()), segments.data(),
                                   static_cast<int32_t>(segments.size())};
            JPXDecodeBlock(in, out.data(), words.data());
            JPXDecodeBlockPortable(in, portable.data(), more.data());
            const size_t values = static_cast<size_t>(c.width) * ((c.height + 3) & ~3);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(values), portable.begin()))
                << c.width << "x" << c.height << " style " << c.cb_style << " trial " << trial;
            busy += std::any_of(out.begin(), out.begin() + static_cast<long>(values), [](uint32_t v) { return v; });
        }
    }
    // Random data drives the adaptive contexts towards zeros, which a tiny block may keep.
    EXPECT_GE(busy, 24);
}

}  // namespace
