// Speed of the JBIG2 decoder (run.sh): bench_jbig2 <page.jb2> [globals.jb2] decodes an
// embedded stream through the JBIG2Decode filter and prints the page's byte count; with
// --write <dir> it first makes the A4 test streams there: a 300 dpi text page as a symbol
// dictionary with a text region (text.jb2) and the same page as one generic region
// (generic.jb2).
#include "../../fuzz/imagepdf_heap.h"
#include "../../fuzz/pdf_drain.h"

#include <jbig2_writer.h>
#include <pdfreader/pdf_jbig2.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return static_cast<bool>(f);
}

int Write(const std::string& dir) {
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
    return WriteFile(dir + "/text.jb2", textpage) && WriteFile(dir + "/generic.jb2", generic) ? 0 : 1;
}

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--write") == 0) return Write(argv[2]);
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: bench_jbig2 page.jb2 [globals.jb2] | --write dir\n");
        return 2;
    }
    FuzzEngineHeap();
    std::vector<uint8_t> page = ReadFile(argv[1]), globals = argc == 3 ? ReadFile(argv[2]) : std::vector<uint8_t>();
    PDFObject none, g;
    none.InitNull();
    g.InitNull();
    if (!globals.empty()) g.InitStream(PDFNew<PDFMemoryStream>(globals.data(), 0, static_cast<long>(globals.size()), &none));
    none.InitNull();
    auto* source = PDFNew<PDFMemoryStream>(page.data(), 0, static_cast<long>(page.size()), &none);
    auto* decoder = PDFNew<PDFJBIG2Decoder>(source, &g);
    g.Free();
    const long bytes = DrainStream(decoder, 1, LONG_MAX);
    PDFStreamRelease(decoder);
    printf("%ld bytes\n", bytes);
    return bytes > 0 ? 0 : 1;
}
