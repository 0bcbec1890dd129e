// Speed of the JBIG2 decoder (run.sh): bench_jbig2 <page.jb2> [globals.jb2] decodes an
// embedded stream through the JBIG2Decode filter and prints the page's byte count; with
// --write <dir> it first makes the A4 test streams there, at 300 and at 600 dpi: a text
// page as a symbol dictionary with a text region (text<dpi>.jb2), the same page as one
// generic region (generic<dpi>.jb2), and a halftone page of 4 x 4 patterns over a smooth
// picture (halftone<dpi>.jb2). --digest <file>... prints each file's decoded byte count and a
// hash of its bytes (identity.sh's check that speed work leaves the output unchanged); a
// file whose name ends in .jb2 is a page stream, any other is in the fuzz target's form
// (two bytes of globals length, the globals, the page).
// Each run is a process of its own, timed whole against jbig2dec's, so it starts as a host
// that has the reader loaded would: the C++ library linked in (CMakeLists.txt), files read
// through stdio, and of the engine only the heap the decoder allocates from.
#include "../../fuzz/imagepdf_heap.h"
#include "../../fuzz/pdf_drain.h"

#include <jbig2_writer.h>
#include <pdfreader/pdf_jbig2.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

int WritePages(const std::string& dir, int dpi) {
    const int kWidth = 2480 * dpi / 300, kHeight = 3508 * dpi / 300;
    // Seventy glyphs of one body size, set in lines of text with word gaps.
    std::vector<jbig2w::Image> glyphs;
    for (int i = 0; i < 70; ++i) glyphs.push_back(jbig2w::Pattern(14 + i % 9, 24 + (i % 3) * 4, i));
    std::vector<jbig2w::Instance> text;
    jbig2w::Image page = jbig2w::Blank(kWidth, kHeight);
    for (int line = 0, y = 150; y + 40 < kHeight - 150; ++line, y += 50) {
        for (int i = 0, x = 150; ; ++i) {
            uint32_t id = static_cast<uint32_t>((line * 31 + i * 17 + i * i) % glyphs.size());
            if (x + glyphs[id].width > kWidth - 150) break;
            text.push_back({id, x, y + 28 - glyphs[id].height, nullptr});
            jbig2w::Draw(&page, glyphs[id], x, y + 28 - glyphs[id].height);
            x += glyphs[id].width + 2 + (i % 7 == 6 ? 14 : 0);
        }
    }
    std::vector<jbig2w::NewSymbol> symbols;
    for (const auto& g : glyphs) symbols.push_back({g, -1, 0, 0, {}});
    std::string info = jbig2w::Segment(0, 48, {}, 1, jbig2w::PageInfo(kWidth, kHeight, 0));
    std::string textpage = info + jbig2w::Segment(1, 0, {}, 1, jbig2w::SymbolDict({}, symbols, {})) +
                           jbig2w::Segment(2, 6, {1}, 1,
                                           jbig2w::TextRegion(kWidth, kHeight, 0, 0, 0, glyphs, text, {}));
    std::string generic = info + jbig2w::Segment(1, 38, {}, 1, jbig2w::GenericRegion(page, 0, 0, 0, {}));
    // Sixteen 4 x 4 patterns, darker by one pixel each, drawn from a smooth picture.
    std::vector<jbig2w::Image> patterns;
    for (int g = 0; g < 16; ++g) {
        jbig2w::Image p = jbig2w::Blank(4, 4);
        for (int k = 0; k < g; ++k) p.Set((k * 5) % 4, k / 4, 1);
        patterns.push_back(p);
    }
    const int gw = kWidth / 4, gh = kHeight / 4;
    std::vector<uint32_t> gray(static_cast<size_t>(gw) * gh);
    for (int m = 0; m < gh; ++m)
        for (int n = 0; n < gw; ++n) gray[static_cast<size_t>(m) * gw + n] = static_cast<uint32_t>((n * 16 / gw + m * 16 / gh) / 2 % 16);
    jbig2w::HalftoneOptions o{};
    o.vx = 4 << 8;
    std::string halftone = info + jbig2w::Segment(1, 16, {}, 1, jbig2w::PatternDict(patterns, 0)) +
                           jbig2w::Segment(2, 22, {1}, 1,
                                           jbig2w::HalftoneRegion(kWidth, kHeight, 0, 0, 0, gw, gh, gray, 16, 4, 4, o));
    const std::string suffix = std::to_string(dpi) + ".jb2";
    return WriteFile(dir + "/text" + suffix, textpage) && WriteFile(dir + "/generic" + suffix, generic) &&
                   WriteFile(dir + "/halftone" + suffix, halftone)
               ? 0
               : 1;
}

int Write(const std::string& dir) { return WritePages(dir, 300) || WritePages(dir, 600); }

// Read straight into a buffer of the file's size (a block buffer on the stack would
// fault in pages of its own).
std::vector<uint8_t> ReadFile(const char* path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = fopen(path, "rb")) {
        if (fseek(f, 0, SEEK_END) == 0) {
            const long size = ftell(f);
            if (size > 0 && fseek(f, 0, SEEK_SET) == 0) {
                bytes.resize(static_cast<size_t>(size));
                bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
            }
        }
        fclose(f);
    }
    return bytes;
}

// The page's byte count, and with hash its FNV-1a hash.
long Decode(const uint8_t* page, size_t page_size, const uint8_t* globals, size_t globals_size, uint64_t* hash) {
    PDFObject none, g;
    none.InitNull();
    g.InitNull();
    if (globals_size) g.InitStream(PDFNew<PDFMemoryStream>(globals, 0, static_cast<long>(globals_size), &none));
    none.InitNull();
    auto* source = PDFNew<PDFMemoryStream>(page, 0, static_cast<long>(page_size), &none);
    auto* decoder = PDFNew<PDFJBIG2Decoder>(source, &g);
    g.Free();
    long bytes = 0;
    if (hash == nullptr) {
        bytes = DrainStream(decoder, 1, LONG_MAX);
    } else {
        uint64_t h = 14695981039346656037ull;
        decoder->Reset();
        for (int c; (c = decoder->NextByte()) >= 0; ++bytes) h = (h ^ static_cast<uint64_t>(c)) * 1099511628211ull;
        decoder->Close();
        *hash = h;
    }
    PDFStreamRelease(decoder);
    return bytes;
}

int Digest(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> in = ReadFile(paths[i]);
        const std::string name = paths[i];
        size_t at = 0, globals = 0;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jb2") != 0) {
            if (in.size() < 2) continue;
            globals = static_cast<size_t>(in[0] << 8 | in[1]);
            if (globals > in.size() - 2) globals = in.size() - 2;
            at = 2;
        }
        uint64_t hash = 0;
        const long bytes = Decode(in.data() + at + globals, in.size() - at - globals, in.data() + at, globals, &hash);
        printf("%016llx %ld %s\n", static_cast<unsigned long long>(hash), bytes, paths[i]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write") == 0) return Write(argv[2]);
    DecoderHeap();
    if (argc >= 2 && strcmp(argv[1], "--digest") == 0) return Digest(argc - 2, argv + 2);
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: bench_jbig2 page.jb2 [globals.jb2] | --write dir | --digest file...\n");
        return 2;
    }
    std::vector<uint8_t> page = ReadFile(argv[1]), globals = argc == 3 ? ReadFile(argv[2]) : std::vector<uint8_t>();
    const long bytes = Decode(page.data(), page.size(), globals.data(), globals.size(), nullptr);
    printf("%ld bytes\n", bytes);
    return bytes > 0 ? 0 : 1;
}
