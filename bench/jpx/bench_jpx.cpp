// Speed of the JPX decoder (run.sh): bench_jpx <file> decodes a JPEG 2000 file through the
// JPXDecode filter and prints the byte count; with --write <image.ppm> <dir> it first
// encodes the image there as 97.j2k (irreversible, 5 levels) and 53.j2k (reversible),
// and a 16 x 16 image of 4,096 components as components.j2k;
// --seeds <dir> writes the fuzz target's small seed streams; --digest <file>... prints each
// file's decoded byte count and a hash of its bytes (identity.sh's check that speed work
// leaves the output unchanged).
#include "../../fuzz/imagepdf_heap.h"
#include "../../fuzz/pdf_drain.h"

#include <jpx_writer.h>
#include <pdfreader/pdf_jpx.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return static_cast<bool>(f);
}

int Write(const char* ppm, const std::string& dir) {
    jpxw::Image im;
    if (!jpxw::ReadPnm(ppm, &im)) return 1;
    jpxw::Options lossy;
    lossy.reversible = false;
    lossy.levels = 5;
    lossy.step = 1.0 / 4;
    jpxw::Options lossless;
    lossless.levels = 5;
    // 4,096 small components: the decoder's heap holds tens of thousands of live blocks.
    jpxw::Image many;
    many.width = many.height = 16;
    many.comps.resize(4096);
    for (size_t c = 0; c < many.comps.size(); ++c)
        for (int i = 0; i < 256; ++i) many.comps[c].samples.push_back(static_cast<int32_t>((i * 13 + c * 7) % 256));
    jpxw::Options flat;
    flat.levels = 2;
    flat.mct = false;
    return WriteFile(dir + "/97.j2k", jpxw::Codestream(im, lossy)) &&
                   WriteFile(dir + "/53.j2k", jpxw::Codestream(im, lossless)) &&
                   WriteFile(dir + "/components.j2k", jpxw::Codestream(many, flat))
               ? 0
               : 1;
}

// Small pictures in the coding options the decoder reads: styles, progressions, tiles,
// precincts, subsampling, layers, markers and a JP2 file with its header boxes.
int Seeds(const std::string& dir) {
    jpxw::Image im;
    im.width = 19;
    im.height = 13;
    im.comps.resize(3);
    for (int c = 0; c < 3; ++c) {
        im.comps[c].dx = im.comps[c].dy = c == 2 ? 2 : 1;
        for (int i = 0; i < im.CompWidth(c) * im.CompHeight(c); ++i) im.comps[c].samples.push_back((i * 37 + c * 91) % 256);
    }
    struct Seed {
        const char* name;
        jpxw::Options o;
    };
    std::vector<Seed> seeds(6);
    seeds[0].name = "lossless";
    seeds[1].name = "lossy_tiles";
    seeds[1].o.reversible = false, seeds[1].o.tile_w = 8, seeds[1].o.tile_h = 8;
    seeds[2].name = "styles";
    seeds[2].o.cb_style = 1 | 2 | 4 | 8 | 32, seeds[2].o.cb_width = seeds[2].o.cb_height = 2;
    seeds[3].name = "rpcl_layers_markers";
    seeds[3].o.progression = 2, seeds[3].o.layers = 3, seeds[3].o.sop = seeds[3].o.eph = true;
    seeds[3].o.precincts = {{2, 2}, {3, 3}};
    seeds[4].name = "cprl_tile_parts";
    seeds[4].o.progression = 4, seeds[4].o.two_tile_parts = true, seeds[4].o.layers = 2;
    seeds[5].name = "pcrl_rlcp";
    seeds[5].o.progression = 3, seeds[5].o.levels = 1;
    for (const Seed& s : seeds)
        if (!WriteFile(dir + "/" + s.name, jpxw::Codestream(im, s.o))) return 1;
    std::string pclr = std::string{0, 2, 1, 7} + std::string{1, 2};
    return WriteFile(dir + "/jp2_boxes", jpxw::Jp2(jpxw::HeaderBox(im, 16, jpxw::Box("pclr", pclr)),
                                                   jpxw::Codestream(im, seeds[0].o)))
               ? 0
               : 1;
}

long Decode(const std::vector<uint8_t>& data, uint64_t* hash) {
    PDFObject none;
    none.InitNull();
    auto* source = PDFNew<PDFMemoryStream>(data.data(), 0, static_cast<long>(data.size()), &none);
    auto* decoder = PDFNew<PDFJPXDecoder>(source);
    long bytes = 0;
    if (hash == nullptr) {
        bytes = DrainStream(decoder, 1, LONG_MAX);
    } else {
        uint64_t h = 14695981039346656037ull;   // FNV-1a
        decoder->Reset();
        for (int c; (c = decoder->NextByte()) >= 0; ++bytes) h = (h ^ static_cast<uint64_t>(c)) * 1099511628211ull;
        decoder->Close();
        *hash = h;
    }
    PDFStreamRelease(decoder);
    return bytes;
}

// In one read, as opj_decompress reads its input.
std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> data(f ? static_cast<size_t>(f.tellg()) : 0);
    f.seekg(0);
    f.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "--write") == 0) return Write(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "--seeds") == 0) return Seeds(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "--digest") == 0) {
        FuzzEngineHeap(256);
        for (int i = 2; i < argc; ++i) {
            uint64_t hash = 0;
            const long bytes = Decode(ReadFile(argv[i]), &hash);
            printf("%016llx %ld %s\n", static_cast<unsigned long long>(hash), bytes, argv[i]);
        }
        return 0;
    }
    if (argc != 2) {
        fprintf(stderr, "usage: bench_jpx file.j2k | --write image.ppm dir | --seeds dir | --digest file...\n");
        return 2;
    }
    FuzzEngineHeap(256);   // a host's heap for a 3-megapixel page image
    const long bytes = Decode(ReadFile(argv[1]), nullptr);
    printf("%ld bytes\n", bytes);
    return bytes > 0 ? 0 : 1;
}
