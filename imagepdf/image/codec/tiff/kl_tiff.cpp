// The libtiff port layer and the TIFF decoder (see kl_tiff.h). libtiff reads through
// the stream (never a memory map) and prints its messages on standard error; its own
// allocations are held to what the engine heap could give. Fed by the image object's
// TIFF entries; feeds bitmaps.
#include "klimage/kl_tiff.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <tiffio.h>

namespace {

constexpr int64_t kRasterBytes = 16 << 20;   // RGBA rows fetched at a time, at most

KlInputStream* StreamOf(thandle_t h) { return static_cast<KlInputStream*>(h); }

tmsize_t StreamRead(thandle_t h, void* out, tmsize_t n) {
    if (n <= 0) return 0;
    return StreamOf(h)->Read(out, n > INT_MAX ? INT_MAX : static_cast<int>(n));
}
tmsize_t StreamWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t StreamSeek(thandle_t h, toff_t offset, int origin) {
    KlInputStream* s = StreamOf(h);
    long off = static_cast<long>(offset);
    if (origin == SEEK_SET) off += s->start;
    long at = s->Seek(off, origin);
    return static_cast<toff_t>(at - s->start);
}
int StreamClose(thandle_t) { return 0; }
toff_t StreamSize(thandle_t h) {
    KlInputStream* s = StreamOf(h);
    long at = s->Tell();
    long size = s->Seek(0, 2) - s->start;
    s->Seek(at, 0);
    return static_cast<toff_t>(size);
}
int StreamMap(thandle_t, void**, toff_t*) { return 0; }
void StreamUnmap(thandle_t, void*, toff_t) {}

void Message(const char* module, const char* warning, const char* fmt, va_list ap) {
    if (module) fprintf(stderr, "%s: ", module);
    fputs(warning, stderr);
    vfprintf(stderr, fmt, ap);
    fputs(".\n", stderr);
}
void ErrorHandler(const char* module, const char* fmt, va_list ap) { Message(module, "", fmt, ap); }
void WarningHandler(const char* module, const char* fmt, va_list ap) { Message(module, "Warning, ", fmt, ap); }

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    TIFFSetErrorHandler(ErrorHandler);
    TIFFSetWarningHandler(WarningHandler);
    installed = true;
}

struct Decode {
    TIFF* tif;
    KlBitmap* bitmap;
    uint8_t* strip;
    uint32_t* raster;
    uint32_t* tile;
    uint8_t* band;
    TIFFRGBAImage img;
    bool img_begun;
};

void ReleaseDecode(Decode* c, bool keep) {
    if (c->img_begun) TIFFRGBAImageEnd(&c->img);
    c->img_begun = false;
    KlHeapFree(c->strip);
    KlHeapFree(c->raster);
    KlHeapFree(c->tile);
    KlHeapFree(c->band);
    c->strip = c->band = nullptr;
    c->raster = c->tile = nullptr;
    if (c->tif) TIFFClose(c->tif);
    c->tif = nullptr;
    if (!keep) KlBitmapFree(c->bitmap, false);
    if (!keep) c->bitmap = nullptr;
}

void SetPalette(TIFF* tif, KlBitmap* b, int photometric) {
    uint8_t* pal = KlBitmapPalette(b);
    int n = 1 << b->bit_count;
    memset(pal, 0, static_cast<size_t>(n) * 4);
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &bl)) return;
        bool wide = r[0] > 255 || g[0] > 255 || bl[0] > 255;
        for (int i = 0; i < n; ++i) {
            pal[4 * i] = static_cast<uint8_t>(wide ? bl[i] / 257 : bl[i] & 0xFF);
            pal[4 * i + 1] = static_cast<uint8_t>(wide ? g[i] / 257 : g[i] & 0xFF);
            pal[4 * i + 2] = static_cast<uint8_t>(wide ? r[i] / 257 : r[i] & 0xFF);
        }
        return;
    }
    // Grey levels spread evenly, white first when white is zero.
    for (int i = 0; i < n; ++i) {
        int v = i * 255 / (n - 1);
        if (photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
        pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<uint8_t>(v);
    }
}

// Palette, grey and bilevel strips of 1, 4 or 8 bits: rows copied as they are stored.
KlBitmap* DecodeIndexed(Decode* c, KlInputStream* s, uint32_t W, uint32_t H, int bits, int photometric) {
    TIFF* tif = c->tif;
    KlComputeDecodeSize(s, static_cast<int>(W), static_cast<int>(H), 0, 0, bits, 0, nullptr);
    int row_bytes = static_cast<int>((W * static_cast<uint64_t>(bits) + 7) / 8);
    tmsize_t scanline = TIFFScanlineSize(tif);
    tmsize_t strip_size = TIFFStripSize(tif);
    // A row shorter than what is copied from it would read past the strip.
    if (scanline < row_bytes || strip_size <= 0 || strip_size > INT_MAX) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    c->bitmap = KlCodecBitmap(static_cast<int>(W), static_cast<int>(H), bits);
    if (!c->bitmap) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    SetPalette(tif, c->bitmap, photometric);
    c->strip = static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(strip_size)));
    if (!c->strip) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    uint32_t rps = H;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > H) rps = H;
    int stride = KlBitmapRowBytes(c->bitmap, 8);
    uint8_t* out = KlBitmapPixels(c->bitmap);
    for (uint32_t row = 0; row < H; row += rps) {
        uint32_t n = rps < H - row ? rps : H - row;
        tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), c->strip,
                                            static_cast<tmsize_t>(n) * scanline);
        if (got < 0) {
            KlSetLastError(kKlErrorInvalid);
            return nullptr;
        }
        uint32_t whole = static_cast<uint32_t>(got / scanline);
        for (uint32_t k = 0; k < n && k < whole; ++k)
            memcpy(out + static_cast<size_t>(row + k) * stride, c->strip + static_cast<size_t>(k) * scanline, row_bytes);
        KlCodecStep();
    }
    return c->bitmap;
}

// One row of tiles into raster rows, top first: libtiff's whole-width RGBA read of tiled
// images fails on some uncompressed ones, while its tile read (the one tiff2rgba uses)
// does not. A tile's raster is stored bottom row first.
bool ReadTileRow(Decode* c, uint32_t W, uint32_t row, uint32_t n, uint32_t tw, uint32_t th) {
    for (uint32_t col = 0; col < W; col += tw) {
        if (!TIFFReadRGBATile(c->tif, col, row, c->tile)) return false;
        uint32_t span = tw < W - col ? tw : W - col;
        for (uint32_t k = 0; k < n; ++k)
            memcpy(c->raster + static_cast<size_t>(k) * W + col, c->tile + static_cast<size_t>(th - 1 - k) * tw,
                   span * 4);
    }
    return true;
}

// Every other kind through libtiff's RGBA reader, fetched a strip (or tile row) at a time,
// then reduced in groups of fy rows.
KlBitmap* DecodeRgba(Decode* c, KlInputStream* s, uint32_t W, uint32_t H, int tw, int th, int p) {
    TIFF* tif = c->tif;
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&c->img, tif, 0, message)) {
        fprintf(stderr, "%s.\n", message);
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    c->img_begun = true;
    c->img.req_orientation = ORIENTATION_TOPLEFT;
    KlSize size = KlComputeDecodeSize(s, static_cast<int>(W), static_cast<int>(H), tw, th, 32, p, nullptr);
    int fx = s->fx, fy = s->fy;
    c->bitmap = KlCodecBitmap(size.width, size.height, 16);
    if (!c->bitmap) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    uint32_t chunk = H, tile_w = 0, tile_h = 0;
    bool tiled = TIFFIsTiled(tif);
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_w);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_h);
        if (tile_w == 0 || tile_h == 0 || static_cast<int64_t>(tile_w) * tile_h * 4 > kRasterBytes ||
            static_cast<int64_t>(W) * tile_h * 4 > kRasterBytes) {
            KlSetLastError(kKlErrorInvalid);
            return nullptr;
        }
        chunk = tile_h;
        c->tile = static_cast<uint32_t*>(KlHeapAlloc(static_cast<int>(tile_w * tile_h * 4)));
        if (!c->tile) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &chunk);
        if (chunk == 0 || chunk > H) chunk = H;
        int64_t most = kRasterBytes / (static_cast<int64_t>(W) * 4);
        if (most < 1) most = 1;
        if (chunk > most) chunk = static_cast<uint32_t>(most);
    }
    c->raster = static_cast<uint32_t*>(KlHeapAlloc(static_cast<int>(static_cast<int64_t>(W) * chunk * 4)));
    c->band = static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(static_cast<int64_t>(W) * 3 * fy)));
    if (!c->raster || !c->band) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    int stride = KlBitmapRowBytes(c->bitmap, 8);
    uint8_t* out = KlBitmapPixels(c->bitmap);
    int filled = 0, made = 0;
    for (uint32_t row = 0; row < H && made < size.height; row += chunk) {
        uint32_t n = chunk < H - row ? chunk : H - row;
        c->img.row_offset = static_cast<int>(row);
        c->img.col_offset = 0;
        bool ok = tiled ? ReadTileRow(c, W, row, n, tile_w, tile_h) : TIFFRGBAImageGet(&c->img, c->raster, W, n) != 0;
        if (!ok) {
            KlSetLastError(kKlErrorInvalid);
            return nullptr;
        }
        for (uint32_t k = 0; k < n && made < size.height; ++k) {
            const uint32_t* px = c->raster + static_cast<size_t>(k) * W;
            uint8_t* rgb = c->band + static_cast<size_t>(filled) * W * 3;
            for (uint32_t x = 0; x < W; ++x) {
                rgb[3 * x] = static_cast<uint8_t>(TIFFGetR(px[x]));
                rgb[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(px[x]));
                rgb[3 * x + 2] = static_cast<uint8_t>(TIFFGetB(px[x]));
            }
            if (++filled < fy) continue;
            KlConvertRgbRow(s, nullptr, reinterpret_cast<uint16_t*>(out + static_cast<size_t>(made) * stride),
                            c->band, static_cast<int>(W) * 3, size.width, fx, fy);
            ++made;
            filled = 0;
        }
        KlCodecStep();
    }
    return c->bitmap;
}

KlBitmap* DecodeBody(Decode* c, KlInputStream* s, int tw, int th, int p) {
    c->tif = KlTiffStreamOpen(s, "r");
    if (!c->tif) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    TIFF* tif = c->tif;
    uint32_t W = 0, H = 0;
    uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = 0xFFFF, compression = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &W);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &H);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    if (!KlCodecSizeFits(W, H, 32)) {
        KlSetLastError(kKlErrorInvalid);
        return nullptr;
    }
    bool indexed = !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG && spp == 1 &&
                   (bps == 1 || bps == 4 || bps == 8) && compression != COMPRESSION_OJPEG &&
                   (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                    photometric == PHOTOMETRIC_PALETTE);
    if (indexed) return DecodeIndexed(c, s, W, H, bps, photometric);
    return DecodeRgba(c, s, W, H, tw, th, p);
}

}  // namespace

tiff* KlTiffStreamOpen(KlInputStream* stream, const char* mode) {
    InstallHandlers();
    long at = stream->Tell();
    uint8_t head[4] = {};
    int n = stream->Read(head, 4);
    stream->Seek(at, 0);
    bool big = n == 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 43 && head[3] == 0) ||
                          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 43));
    if (big) {
        fprintf(stderr, "TIFFClientOpen: Not a TIFF file, bad version number 43 (0x2b).\n");
        return nullptr;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(KlHeapGetSize()));
    // "m": libtiff never maps the stream, it reads through it.
    std::string_view m = mode ? mode : "r";
    TIFF* t = TIFFClientOpenExt("", m == "r" ? "rm" : mode, static_cast<thandle_t>(stream), StreamRead, StreamWrite,
                                StreamSeek, StreamClose, StreamSize, StreamMap, StreamUnmap, options);
    TIFFOpenOptionsFree(options);
    return t;
}

int KlTiffReadInfo(KlInputStream* stream, KlImageInfo* info) {
    TIFF* tif = KlTiffStreamOpen(stream, "r");
    if (!tif) return 0;
    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, unit = RESUNIT_INCH;
    float xres = 300, yres = 300;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    info->type = 9;
    info->width = static_cast<int32_t>(w);
    info->height = static_cast<int32_t>(h);
    info->bits_per_pixel = bps * spp;
    info->page_count = TIFFNumberOfDirectories(tif);
    info->transparent = -1;
    int x = static_cast<int>(xres), y = static_cast<int>(yres);
    info->x_dpi = unit == RESUNIT_CENTIMETER ? x * 254 / 100 : x;
    info->y_dpi = unit == RESUNIT_CENTIMETER ? y * 254 / 100 : y;
    TIFFClose(tif);
    return 1;
}

int KlTiffInfoFromFile(KlFile* file, int length, KlImageInfo* info) {
    return KlCodecInfoFromFile(file, length, info, KlTiffReadInfo);
}
int KlTiffInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info) {
    return KlCodecInfoFromMemory(data, length, info, KlTiffReadInfo);
}
int KlTiffInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info) {
    return KlCodecInfoFromStorage(stream, length, start, info, KlTiffReadInfo);
}

KlBitmap* KlTiffDecode(KlInputStream* stream, int width, int height, int percent) {
    if (!stream) return nullptr;
    Decode c{};
    KlBitmap* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) { result = DecodeBody(&c, stream, width, height, percent); }
    bib_catch(frame) {
        ReleaseDecode(&c, false);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    ReleaseDecode(&c, result != nullptr);
    return result;
}
