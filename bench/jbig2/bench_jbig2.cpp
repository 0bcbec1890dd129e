// Speed of the JBIG2 decoder (run.sh): bench_jbig2 [-o page.pbm] <page.jb2> [globals.jb2]
// decodes an embedded stream through the JBIG2Decode filter and writes the page as a PBM (to
// /dev/null without -o), as jbig2dec -t pbm does; with --write <dir> it first makes the A4
// test streams there, at 300 and at 600 dpi: a text page as a symbol dictionary with a text
// region (text<dpi>.jb2), the same page as one generic region (generic<dpi>.jb2), and a
// halftone page of 4 x 4 patterns over a smooth picture (halftone<dpi>.jb2). --digest
// <file>... prints each file's decoded byte count and a hash of its bytes (identity.sh's
// check that speed work leaves the output unchanged); a file whose name ends in .jb2 is a
// page stream, any other is in the fuzz target's form (two bytes of globals length, the
// globals, the page).
// Each run is a process of its own, timed whole against jbig2dec's, so it starts as a host
// that has the reader loaded would: the C++ library linked in (CMakeLists.txt), files read
// through stdio, and of the engine only the heap the decoder allocates from. It holds the
// decoder by its own type, so the page comes through the inline NextByte.
#include "../../fuzz/imagepdf_heap.h"

#include <jbig2_writer.h>
#include <pdfreader/pdf_jbig2.h>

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

// A decoder over page (and globals, when there are any).
PDFJBIG2Decoder* NewDecoder(const uint8_t* page, size_t page_size, const uint8_t* globals, size_t globals_size) {
    PDFObject none, g;
    none.InitNull();
    g.InitNull();
    if (globals_size) g.InitStream(PDFNew<PDFMemoryStream>(globals, 0, static_cast<long>(globals_size), &none));
    none.InitNull();
    auto* source = PDFNew<PDFMemoryStream>(page, 0, static_cast<long>(page_size), &none);
    auto* decoder = PDFNew<PDFJBIG2Decoder>(source, &g);
    g.Free();
    return decoder;
}

// The page's byte count and the FNV-1a hash of its bytes.
long Hash(PDFJBIG2Decoder* decoder, uint64_t* hash) {
    long bytes = 0;
    uint64_t h = 14695981039346656037ull;
    decoder->Reset();
    for (int c; (c = decoder->NextByte()) >= 0; ++bytes) h = (h ^ static_cast<uint64_t>(c)) * 1099511628211ull;
    decoder->Close();
    *hash = h;
    return bytes;
}

// The page's width and height from its page information segment, the stream's first (a PDF
// host has them from the image dictionary); false when there is none or the height is left
// open (a striped page).
bool PageSize(const std::vector<uint8_t>& s, uint32_t* width, uint32_t* height) {
    auto be32 = [&s](size_t at) {
        return uint32_t{s[at]} << 24 | uint32_t{s[at + 1]} << 16 | uint32_t{s[at + 2]} << 8 | s[at + 3];
    };
    if (s.size() < 6 || (s[4] & 0x3F) != 48 || (s[5] >> 5) != 0) return false;
    const size_t data = 6 + (s[4] & 0x40 ? 4 : 1) + 4;
    if (s.size() < data + 8) return false;
    *width = be32(data);
    *height = be32(data + 4);
    return *width > 0 && *height > 0 && *height != 0xFFFFFFFF;
}

// One row of the page into row, black as 1; false when the page ends first. Both pointers
// are restrict (a byte stored or read could otherwise be the decoder's read position), so
// the position stays in a register for the row and is stored once, not once a byte; they
// hold as restrict only in a function of their own.
[[gnu::noinline]] bool ReadRow(PDFJBIG2Decoder* __restrict decoder, uint8_t* __restrict row, size_t line) {
    for (size_t i = 0; i < line; ++i) {
        const int c = decoder->NextByte();
        if (c < 0) return false;
        row[i] = static_cast<uint8_t>(~c);
    }
    return true;
}

// Decodes the page and writes it to out as a PBM, as jbig2dec -t pbm does, row by row: the
// decoder gives black as 0 and PBM wants it as 1. False when the page is not the size its
// page information gives or out cannot be written.
bool WritePbm(PDFJBIG2Decoder* decoder, uint32_t width, uint32_t height, FILE* out) {
    const size_t line = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> row(line);
    bool whole = fprintf(out, "P4\n%u %u\n", width, height) > 0;
    decoder->Reset();
    for (uint32_t y = 0; y < height && whole; ++y) {
        whole = ReadRow(decoder, row.data(), line) && fwrite(row.data(), 1, line, out) == line;
    }
    whole = whole && decoder->NextByte() < 0;
    decoder->Close();
    return whole;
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
        const uint8_t* page = in.data() + at + globals;
        PDFJBIG2Decoder* decoder = NewDecoder(page, in.size() - at - globals, in.data() + at, globals);
        const long bytes = Hash(decoder, &hash);
        PDFStreamRelease(decoder);
        printf("%016llx %ld %s\n", static_cast<unsigned long long>(hash), bytes, paths[i]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write") == 0) return Write(argv[2]);
    DecoderHeap();
    if (argc >= 2 && strcmp(argv[1], "--digest") == 0) return Digest(argc - 2, argv + 2);
    const char* out_path = "/dev/null";
    if (argc >= 3 && strcmp(argv[1], "-o") == 0) {
        out_path = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: bench_jbig2 [-o page.pbm] page.jb2 [globals.jb2] | --write dir | --digest file...\n");
        return 2;
    }
    std::vector<uint8_t> page = ReadFile(argv[1]), globals = argc == 3 ? ReadFile(argv[2]) : std::vector<uint8_t>();
    uint32_t width, height;
    if (!PageSize(page, &width, &height)) {
        fprintf(stderr, "bench_jbig2: %s does not open with the page's width and height\n", argv[1]);
        return 2;
    }
    FILE* out = fopen(out_path, "wb");
    if (!out) {
        fprintf(stderr, "bench_jbig2: cannot write %s\n", out_path);
        return 2;
    }
    // Rows go out in blocks of 64 KB, as jbig2dec writes its page in one: a write of 4 KB
    // per call would cost 270 system calls a page at 300 dpi.
    std::vector<char> buffer(1 << 16);
    setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    PDFJBIG2Decoder* decoder = NewDecoder(page.data(), page.size(), globals.data(), globals.size());
    bool written = WritePbm(decoder, width, height, out);
    PDFStreamRelease(decoder);
    written = fclose(out) == 0 && written;
    if (!written) {
        fprintf(stderr, "bench_jbig2: %s gave no page of %u x %u, or %s could not be written\n", argv[1], width,
                height, out_path);
        return 1;
    }
    printf("%zu bytes\n", (static_cast<size_t>(width) + 7) / 8 * height);
    return 0;
}
