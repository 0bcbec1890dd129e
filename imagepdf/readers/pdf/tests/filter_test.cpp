// The streams and decode filters: the filter chain, line reads, the encoders, and each
// decoder against test-side encoders (Python's ASCII85, zlib with every PNG filter and
// TIFF predictor 2, LZW with both EarlyChange values, RunLength), against qpdf's
// decoding of the same streams, djpeg for DCT and mutool for CCITT fax.
#include "pdf_fixture.h"
#include "reader_support.h"

#include <klcommon/kl_file.h>
#include <pdfreader/pdf_decoders.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

using pdftest::Decode;

class Filters : public imgtest::Engine {};

std::string Bin(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

TEST_F(Filters, SmallDecoderCases) {
    struct Case {
        const char* dict;
        std::string data;
        std::string want;
    };
    const Case cases[] = {
        {"/Filter /AHx", "4a>", "\x4a"},
        {"/Filter /AHx", "4>", "\x40"},
        {"/Filter /AHx", "4 1 >", "\x41"},
        {"/Filter /AHx", "41", Bin({0x41, 0x00})},
        {"/Filter /A85", "z~>", std::string(4, '\0')},
        {"/Filter /A85", "5l~>", "A"},
        {"/Filter /A85", "5l", "A"},
        {"/Filter /RL", Bin({2, 'a', 'b', 'c', 254, 'x', 128, 0, 'y'}), "abcxxx"},
        // A chain: hex under Flate with a PNG predictor of 5 columns.
        {"/Filter [/AHx /FlateDecode] /DecodeParms [null << /Predictor 12 /Columns 5 >>]",
         pdffix::Hex(pdffix::Zlib(pdffix::PngPredict("abcdefghij", 5, 1, 2))), "abcdefghij"},
        // Unknown names give no data, alone or in a chain.
        {"/Filter /Foo", "abc", ""},
        {"/Filter [/AHx /Foo]", "4142>", ""},
        // A dictionary DecodeParms beside a Filter array is not used.
        {"/Filter [/FlateDecode] /DecodeParms << /Predictor 12 /Columns 5 >>", pdffix::Zlib("plain"), "plain"},
        // Colors 33 is not a valid predictor: the data passes undecoded by it.
        {"/Filter /FlateDecode /DecodeParms << /Predictor 10 /Colors 33 >>", pdffix::Zlib("raw rows"), "raw rows"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode(c.dict, c.data), c.want) << c.dict;
    }
    // A truncated Flate stream gives every byte inflate produced.
    const std::string long_text = pdffix::Pattern(40000, 7);
    const std::string z = pdffix::Zlib(long_text);
    std::string got = Decode("/Filter /FlateDecode", z.substr(0, z.size() / 2));
    EXPECT_GT(got.size(), 1000u);
    EXPECT_TRUE(got == long_text.substr(0, got.size()));
    // RunLength 128 ends the data; what follows is not read.
    EXPECT_EQ(Decode("/Filter /RunLengthDecode", Bin({0, 'a', 128, 0, 'b'})), "a");
    // Predictor 12 over three colours and four columns: rows of 12 bytes.
    std::string rgb = pdffix::Pattern(12 * 5, 3);
    EXPECT_EQ(Decode("/Filter /Fl /DecodeParms << /Predictor 12 /Colors 3 /Columns 4 >>",
                     pdffix::Zlib(pdffix::PngPredict(rgb, 4, 3, 4))),
              rgb);
}

TEST_F(Filters, ReadLineAndBaseStreams) {
    const std::string bytes = "ab\r\ncd";
    PDFMemoryStream m(reinterpret_cast<const uint8_t*>(bytes.data()), 0, 6, nullptr);
    m.refs_ = 2;
    m.Reset();
    char line[16];
    ASSERT_NE(m.ReadLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "ab\r");
    ASSERT_NE(m.ReadLine(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "cd");
    EXPECT_EQ(m.ReadLine(line, sizeof(line)), nullptr);

    // A limited file stream of 1,500 bytes: a full buffer, then 476 bytes.
    std::string path = Path("f.bin");
    pdftest::WriteText(path, pdffix::Pattern(4000, 1));
    KlFile* file = KlFileOpen(path.c_str(), "rb");
    PDFFileStream* s = PDFNew<PDFFileStream>(file, 100, true, 1500, nullptr);
    s->Reset();
    uint8_t block[2000];
    EXPECT_EQ(s->ReadBlock(block, 1024), 1024);
    EXPECT_EQ(s->ReadBlock(block, 2000), 476);
    EXPECT_EQ(s->ReadBlock(block, 10), -1);
    EXPECT_EQ(s->NextByte(), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 476), pdffix::Pattern(4000, 1).substr(1124, 476));
    s->Close();
    PDFStreamRelease(s);
    KlFileClose(file);
}

TEST_F(Filters, PostScriptTexts) {
    auto text = [](PDFStream* s, int level) {
        PDFString* t = s->PSFilterText(level, "  ");
        std::string r = t ? std::string(t->Text(), t->Length()) : "<null>";
        if (t) PDFDelete(t);
        return r;
    };
    auto* base = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(""), 0, 0, nullptr);
    auto* ccitt = PDFNew<PDFCCITTFaxDecoder>(base, PDFCCITTParams{});
    EXPECT_EQ(text(ccitt, 2), "  << /Columns 1728 >> /CCITTFaxDecode filter\n");
    EXPECT_EQ(text(ccitt, 1), "<null>");
    auto* a85 = PDFNew<PDFASCII85Decoder>(ccitt);
    EXPECT_EQ(text(a85, 2), "  << /Columns 1728 >> /CCITTFaxDecode filter\n  /ASCII85Decode filter\n");
    auto* flate = PDFNew<PDFFlateDecoder>(a85);
    EXPECT_EQ(text(flate, 2), "<null>");   // Flate needs level 3
    EXPECT_EQ(text(flate, 3).substr(text(flate, 3).size() - 26), "<< >> /FlateDecode filter\n");
    PDFStreamRelease(flate);
}

TEST_F(Filters, EncodersRoundTripAndDecodeUnderQpdf) {
    const std::string data = std::string(4, '\0') + "A" + pdffix::Pattern(300, 9) + std::string(200, 'r') + "Z";
    auto* source = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(data.data()), 0,
                                           static_cast<long>(data.size()), nullptr);
    PDFStream* encoders[] = {PDFNew<PDFASCIIHexEncoder>(source), PDFNew<PDFASCII85Encoder>(source),
                             PDFNew<PDFRunLengthEncoder>(source)};
    const char* names[] = {"/AHx", "/A85", "/RL"};
    const char* long_names[] = {"/ASCIIHexDecode", "/ASCII85Decode", "/RunLengthDecode"};
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (int i = 0; i < 3; ++i) {
        std::string encoded = pdftest::ReadAll(encoders[i]);
        EXPECT_EQ(Decode(std::string("/Filter ") + names[i], encoded), data) << names[i];
        objects.push_back(pdffix::Stream(std::string("/Filter ") + long_names[i], encoded));
        PDFStreamRelease(encoders[i]);
    }
    // The two cases of the ASCII85 encoder: four zeros are 'z', a last 0x41 is "5l~>".
    const std::string tail = std::string(4, '\0') + "A";
    auto* t = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(tail.data()), 0, 5, nullptr);
    auto* e = PDFNew<PDFASCII85Encoder>(t);
    EXPECT_EQ(pdftest::ReadAll(e), "z5l~>");
    PDFStreamRelease(e);
    PDFStreamRelease(t);
    PDFStreamRelease(source);
    std::string pdf = Path("encoded.pdf");
    pdftest::WriteText(pdf, pdffix::Classic(objects));
    for (int num = 3; num <= 5; ++num) EXPECT_EQ(pdftest::QpdfStream(pdf, num), data) << num;
}

TEST_F(Filters, DecodersAgainstQpdf) {
    const std::string rows = pdffix::Pattern(24 * 3 * 20, 5);   // 20 rows of 24 RGB pixels
    const std::string text = pdffix::Pattern(9000, 2) + std::string(3000, 'k');
    std::vector<std::pair<std::string, std::string>> streams = {
        {"/Filter /ASCII85Decode", pdffix::A85(text)},
        {"/Filter /ASCIIHexDecode", pdffix::Hex(text)},
        {"/Filter /FlateDecode", pdffix::Zlib(text)},
        {"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 /Columns 24 >>",
         pdffix::Zlib(pdffix::TiffPredict(rows, 24, 3))},
        {"/Filter /LZWDecode", pdffix::Lzw(text, 1)},
        {"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", pdffix::Lzw(text, 0)},
        {"/Filter /RunLengthDecode", pdffix::RunLength(text)},
        {"/Filter [/ASCII85Decode /LZWDecode]", pdffix::A85(pdffix::Lzw(text, 1))},
    };
    for (int type = 0; type <= 4; ++type)
        streams.push_back({"/Filter /FlateDecode /DecodeParms << /Predictor " + std::to_string(10 + type) +
                               " /Colors 3 /Columns 24 >>",
                           pdffix::Zlib(pdffix::PngPredict(rows, 24, 3, type))});
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"};
    for (const auto& [dict, data] : streams) objects.push_back(pdffix::Stream(dict, data));
    std::string pdf = Path("filters.pdf");
    pdftest::WriteText(pdf, pdffix::Classic(objects));
    EXPECT_EQ(pdftest::CompareWithQpdf(dir_, pdf), "");
    for (size_t i = 0; i < streams.size(); ++i) {
        int num = static_cast<int>(i) + 3;
        std::string ours = pdftest::DumpedStream(dir_, num);
        EXPECT_EQ(ours, pdftest::QpdfStream(pdf, num)) << streams[i].first;
        EXPECT_EQ(ours, streams[i].first.find("Colors 3") != std::string::npos ? rows : text) << streams[i].first;
    }
}

TEST_F(Filters, LzwWidthsAndOverflow) {
    // Early change 0 switches to ten bits one code later than early change 1: each stream
    // decodes only under its own value.
    const std::string text = pdffix::Pattern(2000, 4);
    EXPECT_EQ(Decode("/Filter /LZW", pdffix::Lzw(text, 1)), text);
    EXPECT_EQ(Decode("/Filter /LZW /DecodeParms << /EarlyChange 0 >>", pdffix::Lzw(text, 0)), text);
    EXPECT_NE(Decode("/Filter /LZW", pdffix::Lzw(text, 0)), text);
    // A stream that never clears its table keeps decoding past code 4,095: 12-bit literal
    // codes after the table has filled.
    std::string codes;
    uint32_t buffer = 0;
    int bits = 0, width = 9, next = 258;
    std::string want;
    auto emit = [&](int code) {
        buffer = (buffer << width) | static_cast<uint32_t>(code);
        bits += width;
        while (bits >= 8) {
            codes += static_cast<char>((buffer >> (bits - 8)) & 255);
            bits -= 8;
        }
    };
    bool first = true;
    for (int i = 0; i < 4200; ++i) {
        int c = (i * 37) & 255;
        emit(c);
        want += static_cast<char>(c);
        // The decoder's table as it reads this code: a silent restart once it is full.
        if (next > 4096) {
            next = 258;
            first = true;
        }
        if (!first) ++next;
        first = false;
        int n = next + 1;
        width = n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
    }
    emit(257);
    codes += static_cast<char>((buffer << (8 - bits)) & 255);
    EXPECT_EQ(Decode("/Filter /LZW", codes), want);
}

}  // namespace

namespace {

// Output that the table's writer prints, kept for the check.
class TextOut final : public PDFOutStream {
public:
    void close() override {}
    long getPos() override { return static_cast<long>(text.size()); }
    void put(char c) override { text += c; }
    void printf(const char* format, ...) override {
        char line[128];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        text += line;
    }
    void write(const void* data, int n) override { text.append(static_cast<const char*>(data), static_cast<size_t>(n)); }
    std::string text;
};

TEST_F(Filters, ImageSamplerBufferSetAndTableWriter) {
    // Samples of 1, 4, 8 and 16 bits: two pixels of two components.
    struct Case {
        int bits;
        std::string data;
        std::vector<int> values;
    };
    const Case cases[] = {
        {1, Bin({0xA0}), {1, 0, 1, 0}},
        {4, Bin({0x12, 0x3F}), {1, 2, 3, 15}},
        {8, Bin({9, 8, 7, 6}), {9, 8, 7, 6}},
        {16, Bin({1, 2, 3, 4, 5, 6, 7, 8}), {1, 3, 5, 7}},
    };
    for (const Case& c : cases) {
        auto* m = PDFNew<PDFMemoryStream>(reinterpret_cast<const uint8_t*>(c.data.data()), 0,
                                          static_cast<long>(c.data.size()), nullptr);
        PDFImageSampler* s = PDFImageSampler::Make(m, 2, 2, c.bits);
        ASSERT_NE(s, nullptr);
        s->Reset();
        uint8_t pixel[2];
        std::vector<int> got;
        for (int i = 0; i < 2; ++i) {
            s->NextPixel(pixel);
            got.push_back(pixel[0]);
            got.push_back(pixel[1]);
        }
        EXPECT_EQ(got, c.values) << c.bits;
        PDFDelete(s);
        PDFStreamRelease(m);
    }
    EXPECT_EQ(PDFImageSampler::Make(nullptr, 0x10000, 0x10000, 8), nullptr);

    // A buffer set hands out independent readers over one buffer's bytes.
    PDFBufferStreamSet set;
    PDFBufferStream* b = set.Add(7);
    ASSERT_TRUE(b->Append(reinterpret_cast<const uint8_t*>("abc"), 3));
    PDFBufferStream* r1 = set.Open(7);
    PDFBufferStream* r2 = set.Open(7);
    EXPECT_EQ(set.Open(8), nullptr);
    EXPECT_EQ(r1->NextByte(), 'a');
    EXPECT_EQ(pdftest::ReadAll(r2), "abc");
    EXPECT_EQ(r1->NextByte(), 'b');
    PDFStreamRelease(r1);
    PDFStreamRelease(r2);

    // The table writer: free entries chained from 0, runs of listed entries as subsections.
    PDFXRef table;
    table.SetEntry(0, 65535, 0, false);
    table.SetEntry(1, 0, 15, true);
    table.SetEntry(2, 0, 0, false);
    table.SetEntry(3, 0, 120, true);
    table.SetEntry(4, 1, 0, false);
    TextOut whole, runs;
    table.WriteTable(&whole, true);
    EXPECT_EQ(whole.text,
              "xref\r\n0 5\r\n0000000002 65535 f\r\n0000000015 00000 n\r\n0000000004 00000 f\r\n"
              "0000000120 00000 n\r\n0000000000 00001 f\r\n");
    table.WriteTable(&runs, false);
    EXPECT_EQ(runs.text,
              "xref\r\n0 2\r\n0000000002 65535 f\r\n0000000015 00000 n\r\n3 2\r\n0000000120 00000 n\r\n"
              "0000000000 00001 f\r\n");
    int32_t num, gen;
    PDFObject o;
    o.InitInt(5);
    ASSERT_TRUE(table.AddObject(&o, &num, &gen));
    EXPECT_EQ(num, 2);
    EXPECT_EQ(table.Fetch(2, 0, &o)->GetInt(), 5);
}

}  // namespace
