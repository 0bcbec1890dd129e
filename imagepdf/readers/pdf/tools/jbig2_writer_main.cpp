// jbig2_writer: an embedded JBIG2 stream (page, and globals when asked) from a bilevel PBM.
//   jbig2_writer [--template N] [--tpgdon] [--symbols [--huffman]] in.pbm page.jb2 [globals.jb2]
// By default the page is one generic region; --symbols cuts it into 8 x 8 tiles, keeps
// one symbol per distinct non-blank tile in a symbol dictionary (in the globals when a
// globals file is named) and lays them with a text region. Exit status 0 when written.
#include "jbig2_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Reads the whole file into memory, then parses the header by hand. It returns false for a file
// that cannot be opened (the bytes are then empty and fail the P4 test), a malformed header or too
// few rows. The image is replaced once the header has passed, so it may already hold a blank
// picture when the row check fails.
bool ReadPbm(const char* path, jbig2w::Image* im) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t at = 0;
    long fields[2] = {};
    if (bytes.compare(0, 2, "P4") != 0) return false;
    at = 2;
    for (long& v : fields) {
        while (at < bytes.size() && (isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            // A comment runs to its newline and the increment below steps over that newline. A
            // comment that never ends leaves npos, which has to be caught before the increment.
            if (bytes[at] == '#') at = bytes.find('\n', at);
            if (at == std::string::npos) return false;
            ++at;
        }
        size_t end = at;
        while (end < bytes.size() && isdigit(static_cast<unsigned char>(bytes[end]))) ++end;
        // At most six digits, so stol cannot overflow and the value fits an int.
        if (end == at || end - at > 6) return false;
        v = std::stol(bytes.substr(at, end - at));
        at = end;
    }
    if (fields[0] < 1 || fields[1] < 1 || at >= bytes.size()) return false;
    *im = jbig2w::Blank(static_cast<int>(fields[0]), static_cast<int>(fields[1]));
    ++at;   // the one white space before the rows
    // Bytes beyond the last row are ignored. The rows can be copied as they are because a binary
    // PBM packs pixels just as Image does.
    if (bytes.size() - at < im->rows.size()) return false;
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + im->rows.size()),
              im->rows.begin());
    return true;
}

bool Write(const char* path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    // Closing first flushes the buffer, so a failure on the last bytes still shows in the stream
    // state.
    f.close();
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    jbig2w::GenericOptions generic;
    bool symbols = false, huffman = false;
    int i = 1;
    for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i) {
        // The mask keeps the template in 0..3: 5 becomes 1, and text that is no number becomes 0.
        if (strcmp(argv[i], "--template") == 0 && i + 1 < argc) generic.templ = atoi(argv[++i]) & 3;
        else if (strcmp(argv[i], "--tpgdon") == 0) generic.tpgdon = true;
        else if (strcmp(argv[i], "--symbols") == 0) symbols = true;
        else if (strcmp(argv[i], "--huffman") == 0) huffman = true;
        else break;
    }
    if (argc - i < 2 || argc - i > 3) {
        fprintf(stderr, "usage: jbig2_writer [--template N] [--tpgdon] [--symbols [--huffman]] in.pbm page.jb2 [globals.jb2]\n");
        return 2;
    }
    jbig2w::Image im;
    if (!ReadPbm(argv[i], &im)) {
        fprintf(stderr, "jbig2_writer: %s is not a binary PBM\n", argv[i]);
        return 1;
    }
    const bool with_globals = argc - i == 3;
    std::string page = jbig2w::Segment(0, 48, {}, 1, jbig2w::PageInfo(im.width, im.height, 0)), globals;
    if (!symbols) {
        page += jbig2w::Segment(1, 38, {}, 1, jbig2w::GenericRegion(im, 0, 0, 0, generic));
    } else {
        std::map<std::vector<uint8_t>, uint32_t> seen;
        std::vector<jbig2w::Image> tiles;
        std::vector<jbig2w::Instance> instances;
        for (int y = 0; y < im.height; y += 8)
            for (int x = 0; x < im.width; x += 8) {
                jbig2w::Image t = jbig2w::Blank(8, 8);
                bool ink = false;
                for (int ty = 0; ty < 8; ++ty)
                    for (int tx = 0; tx < 8; ++tx)
                        if (im.Get(x + tx, y + ty)) t.Set(tx, ty, 1), ink = true;
                if (!ink) continue;
                // The id offered is the index the tile would get in tiles. emplace leaves an
                // existing entry alone, so a repeated tile yields the id of its first appearance.
                auto [it, fresh] = seen.emplace(t.rows, static_cast<uint32_t>(tiles.size()));
                if (fresh) tiles.push_back(t);
                instances.push_back({it->second, x, y, nullptr});
            }
        std::vector<jbig2w::NewSymbol> made;
        for (const auto& t : tiles) made.push_back({t, -1, 0, 0, {}});
        jbig2w::SymbolDictOptions so;
        so.huffman = huffman;
        so.templ = generic.templ;
        jbig2w::TextOptions to;
        to.huffman = huffman;
        // A dictionary in the globals is associated with page 0, meaning no particular page;
        // otherwise it belongs to page 1 and has to precede the text region that refers to it as
        // segment 1.
        std::string dict = jbig2w::Segment(1, 0, {}, with_globals ? 0 : 1, jbig2w::SymbolDict({}, made, so));
        if (with_globals) globals = dict;
        else page += dict;
        page += jbig2w::Segment(2, 6, {1}, 1, jbig2w::TextRegion(im.width, im.height, 0, 0, 0, tiles, instances, to));
    }
    if (!Write(argv[i + 1], page) || (with_globals && !Write(argv[i + 2], globals))) {
        fprintf(stderr, "jbig2_writer: cannot write the output\n");
        return 1;
    }
    return 0;
}
