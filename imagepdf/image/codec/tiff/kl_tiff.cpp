// The libtiff port layer and the TIFF decoder (see kl_tiff.h). libtiff reads through
// the stream (never a memory map) and prints its messages on standard error; its own
// allocations are held to what the engine heap could give. Fed by the image object's
// TIFF entries; feeds bitmaps.
#include "klimage/kl_tiff.h"

#include "klimage/kl_codec.h"
#include "klimage/kl_convert.h"
#include "klimage/kl_error.h"
#include "klimage/kl_image.h"
#include "klimage/kl_rotate.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include <tiffio.h>

namespace {

constexpr int64_t kRasterBytes = 16 << 20;   // RGBA rows fetched at a time, at most

KlInputStream* StreamOf(thandle_t h) { return static_cast<KlInputStream*>(h); }

// A request above INT_MAX is served in part, and the returned count tells libtiff how much it got.
tmsize_t StreamRead(thandle_t h, void* out, tmsize_t n) {
    if (n <= 0) return 0;
    return StreamOf(h)->Read(out, n > INT_MAX ? INT_MAX : static_cast<int>(n));
}
// Nothing can be written through this layer: 0 bytes written is a failure to libtiff.
tmsize_t StreamWrite(thandle_t, void*, tmsize_t) { return 0; }
// libtiff counts from the start of the TIFF data, which may lie inside a larger stream. With start
// = 512 a seek to 8 goes to 520 and reports 8; moves relative to the current place or the end need
// no shift on the way in.
toff_t StreamSeek(thandle_t h, toff_t offset, int origin) {
    KlInputStream* s = StreamOf(h);
    long off = static_cast<long>(offset);
    if (origin == SEEK_SET) off += s->start;
    long at = s->Seek(off, origin);
    return static_cast<toff_t>(at - s->start);
}
// TIFFClose leaves the stream open, since it belongs to whoever opened the TIFF.
int StreamClose(thandle_t) { return 0; }
// Measured by seeking to the end, so the position is saved and put back; otherwise libtiff's next
// read would start in the wrong place.
toff_t StreamSize(thandle_t h) {
    KlInputStream* s = StreamOf(h);
    long at = s->Tell();
    long size = s->Seek(0, 2) - s->start;
    s->Seek(at, 0);
    return static_cast<toff_t>(size);
}
// Returning 0 says that no mapping exists, and libtiff then falls back on StreamRead.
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

// libtiff keeps these handlers for the whole process and not per file, so installing them once is
// enough.
void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    TIFFSetErrorHandler(ErrorHandler);
    TIFFSetWarningHandler(WarningHandler);
    installed = true;
}

// Everything one decode owns. img_begun is kept apart because the fields of img do not show
// whether TIFFRGBAImageBegin has run and TIFFRGBAImageEnd is due.
struct Decode {
    TIFF* tif;
    KlBitmap* bitmap;
    uint8_t* strip;
    uint32_t* raster;
    uint8_t* tile;
    uint8_t* band;
    TIFFRGBAImage img;
    bool img_begun;
};

void ReleaseDecode(Decode* c, bool keep) {
    // Has to come before TIFFClose, because the image reader works on the open TIFF. The pointers
    // are nulled as they are freed, so the function can run at whatever stage the decode stopped.
    if (c->img_begun) TIFFRGBAImageEnd(&c->img);
    c->img_begun = false;
    KlHeapFree(c->strip);
    KlHeapFree(c->raster);
    KlHeapFree(c->tile);
    KlHeapFree(c->band);
    c->strip = c->band = c->tile = nullptr;
    c->raster = nullptr;
    if (c->tif) TIFFClose(c->tif);
    c->tif = nullptr;
    if (!keep) KlBitmapFree(c->bitmap, false);
    if (!keep) c->bitmap = nullptr;
}

// Needs a bitmap of 1, 4 or 8 bits, which DecodeIndexed provides. The colour arrays belong to
// libtiff and are not freed here; without a colour map the palette stays black.
void SetPalette(TIFF* tif, KlBitmap* b, int photometric) {
    uint8_t* pal = KlBitmapPalette(b);
    int n = 1 << b->bit_count;
    memset(pal, 0, static_cast<size_t>(n) * 4);
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &bl)) return;
        bool wide = r[0] > 255 || g[0] > 255 || bl[0] > 255;
        for (int i = 0; i < n; ++i) {
            // Dividing by 257 maps the 16-bit range onto 8 bits exactly: 65535 becomes 255 and
            // 32896 becomes 128.
            pal[4 * i] = static_cast<uint8_t>(wide ? bl[i] / 257 : bl[i] & 0xFF);
            pal[4 * i + 1] = static_cast<uint8_t>(wide ? g[i] / 257 : g[i] & 0xFF);
            pal[4 * i + 2] = static_cast<uint8_t>(wide ? r[i] / 257 : r[i] & 0xFF);
        }
        return;
    }
    // Grey levels spread evenly, white first when white is zero.
    for (int i = 0; i < n; ++i) {
        // At 4 bits the step is 17, so level 1 is 17 and level 15 is 255; at 1 bit the two levels
        // are 0 and 255. The divisor cannot be 0, as n is at least 2.
        int v = i * 255 / (n - 1);
        if (photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
        pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<uint8_t>(v);
    }
}

// Palette, grey and bilevel strips of 1, 4 or 8 bits: rows copied as they are stored.
KlBitmap* DecodeIndexed(Decode* c, KlInputStream* s, uint32_t W, uint32_t H, int bits, int photometric) {
    TIFF* tif = c->tif;
    // The target is 0 by 0 and the returned size is not used: indexed pictures are decoded at
    // their stored size.
    KlComputeDecodeSize(s, static_cast<int>(W), static_cast<int>(H), 0, 0, bits, 0, nullptr);
    // Computed in 64 bits before the division: 10 pixels at 1 bit need 2 bytes.
    int row_bytes = static_cast<int>((W * static_cast<uint64_t>(bits) + 7) / 8);
    tmsize_t scanline = TIFFScanlineSize(tif);
    tmsize_t strip_size = TIFFStripSize(tif);
    // A row shorter than what is copied from it would read past the strip.
    if (scanline < row_bytes || strip_size <= 0 || strip_size > INT_MAX) {
        KlSetLastError(kKlErrorMemory);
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
    // A file without this tag gets libtiff's default of the largest 32-bit number, meaning one
    // strip for the whole image; the next line brings that down to H. It also replaces 0, with
    // which the row loop would never advance.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > H) rps = H;
    int stride = KlBitmapRowBytes(c->bitmap, 8);
    uint8_t* out = KlBitmapPixels(c->bitmap);
    for (uint32_t row = 0; row < H; row += rps) {
        // The last strip may be short: H = 100 with 64 rows a strip leaves 36. Asking for just n
        // rows keeps the request within the strip buffer.
        uint32_t n = rps < H - row ? rps : H - row;
        tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, row, 0), c->strip,
                                            static_cast<tmsize_t>(n) * scanline);
        if (got < 0) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
        // A strip that decodes short gives up only its whole rows: 250 bytes at 100 a row copy 2
        // rows, and the rest of the strip's rows are left untouched in the bitmap.
        uint32_t whole = static_cast<uint32_t>(got / scanline);
        for (uint32_t k = 0; k < n && k < whole; ++k)
            memcpy(out + static_cast<size_t>(row + k) * stride, c->strip + static_cast<size_t>(k) * scanline, row_bytes);
        KlCodecStep();
    }
    return c->bitmap;
}

// One row of tiles into raster rows in file order: each tile read whole and handed to the
// reader's own pixel routine, as its tile reader does. libtiff's RGBA tile reading itself
// fails on uncompressed tiles when nothing is memory-mapped (it asks for the size of
// its RGBA buffer, not the tile's).
bool ReadTileRow(Decode* c, uint32_t W, uint32_t row, uint32_t n, uint32_t tw) {
    // Expects row to be the top of a row of tiles, c->raster to hold W by n pixels, and c->tile to
    // hold one tile, or four when the samples are in separate planes. DecodeRgba arranges all
    // three.
    TIFFRGBAImage* img = &c->img;
    tmsize_t bytes = TIFFTileSize(c->tif);
    for (uint32_t col = 0; col < W; col += tw) {
        uint32_t span = tw < W - col ? tw : W - col;
        uint32_t* to = c->raster + col;
        // The skews are the pixels to skip at the end of each row in the tile and in the raster.
        // With W = 100 and tiles 64 wide, the first tile has span 64 and skews 0 and 36; the
        // second has span 36 and skews 28 and 64.
        int32_t fromskew = static_cast<int32_t>(tw - span), toskew = static_cast<int32_t>(W - span);
        if (img->isContig) {
            if (TIFFReadTile(c->tif, c->tile, col, row, 0, 0) < 0) return false;
            img->put.contig(img, to, col, row, span, n, fromskew, toskew, c->tile);
            continue;
        }
        bool grey = img->photometric == PHOTOMETRIC_MINISWHITE || img->photometric == PHOTOMETRIC_MINISBLACK ||
                    img->photometric == PHOTOMETRIC_PALETTE;
        // Grey and palette images have a single plane that is passed for red, green and blue
        // alike. An alpha plane comes right after the colours, as sample 1 or 3, which is why
        // plane[colours] finds it.
        int colours = grey ? 1 : 3;
        uint8_t* plane[4] = {c->tile, c->tile + bytes, c->tile + 2 * bytes, c->tile + 3 * bytes};
        for (int k = 0; k < colours + (img->alpha ? 1 : 0); ++k)
            if (TIFFReadTile(c->tif, plane[k], col, row, 0, static_cast<uint16_t>(k)) < 0) return false;
        uint8_t* g = grey ? plane[0] : plane[1];
        uint8_t* b = grey ? plane[0] : plane[2];
        img->put.separate(img, to, col, row, span, n, fromskew, toskew, plane[0], g, b,
                          img->alpha ? plane[colours] : nullptr);
    }
    return true;
}

// Every other kind through libtiff's RGBA reader, fetched a strip (or tile row) at a time
// in file order, composited on white (libtiff hands alpha premultiplied) and reduced in
// groups of fy rows; the orientation is applied to the whole picture at the end, since
// libtiff's own flip works only within each request.
KlBitmap* DecodeRgba(Decode* c, KlInputStream* s, uint32_t W, uint32_t H, int tw, int th, int p) {
    // Returns the oriented bitmap, or null with the last error set; buffers and the bitmap stay in
    // c for ReleaseDecode. The steps are: start the reader, fix the output size, choose how many
    // rows to fetch at once, then convert row by row.
    TIFF* tif = c->tif;
    char message[1024] = "";
    // The 0 tells libtiff not to stop at the first read error but to carry on with the picture.
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&c->img, tif, 0, message)) {
        fprintf(stderr, "%s.\n", message);
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    c->img_begun = true;
    int orientation = c->img.orientation;
    c->img.req_orientation = c->img.orientation;   // no flips: rows and columns as stored
    if (orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT) std::swap(tw, th);   // the target is the shown page
    // Sets the reduction factors in s, which are read right after; the size is reckoned on the
    // stored rows and columns, before any turning.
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
        // Both a single tile and a full row of tiles across the image must fit the raster limit,
        // and zero sizes would stall the loops that step by them. The products are taken in 64
        // bits.
        if (tile_w == 0 || tile_h == 0 || static_cast<int64_t>(tile_w) * tile_h * 4 > kRasterBytes ||
            static_cast<int64_t>(W) * tile_h * 4 > kRasterBytes) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
        chunk = tile_h;
        // Separate planes need up to three colours and an alpha at once, so four tiles are set
        // aside.
        int64_t planes = c->img.isContig ? 1 : 4, tile_bytes = TIFFTileSize(tif);
        if (tile_bytes <= 0 || tile_bytes * planes > kRasterBytes) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
        c->tile = static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(tile_bytes * planes)));
        if (!c->tile) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &chunk);
        if (chunk == 0 || chunk > H) chunk = H;
        // The most rows that fit in 16 MiB: for W = 1000 that is 16777216 / 4000 = 4194. A very
        // wide image could give 0, so at least one row is taken.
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
    // filled lives outside the strip loop, so a group may span two fetches: with 10 rows a strip
    // and fy = 4, rows 8 and 9 wait in the band for rows 10 and 11.
    int filled = 0, made = 0;
    for (uint32_t row = 0; row < H && made < size.height; row += chunk) {
        uint32_t n = chunk < H - row ? chunk : H - row;
        // The image reader does not move on by itself, so the first row has to be set before each
        // fetch.
        c->img.row_offset = static_cast<int>(row);
        c->img.col_offset = 0;
        bool ok = tiled ? ReadTileRow(c, W, row, n, tile_w) : TIFFRGBAImageGet(&c->img, c->raster, W, n) != 0;
        if (!ok) {
            KlSetLastError(kKlErrorMemory);
            return nullptr;
        }
        for (uint32_t k = 0; k < n && made < size.height; ++k) {
            const uint32_t* px = c->raster + static_cast<size_t>(k) * W;
            uint8_t* rgb = c->band + static_cast<size_t>(filled) * W * 3;
            for (uint32_t x = 0; x < W; ++x) {
                // Associated alpha stored larger than its colour would overflow: held at 255.
                uint32_t under = 255 - TIFFGetA(px[x]);
                rgb[3 * x] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetR(px[x]) + under));
                rgb[3 * x + 1] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetG(px[x]) + under));
                rgb[3 * x + 2] = static_cast<uint8_t>(std::min<uint32_t>(255, TIFFGetB(px[x]) + under));
            }
            // Output is made only when fy rows are in the band; rows left over at the bottom of
            // the image make none.
            if (++filled < fy) continue;
            KlConvertRgbRow(s, nullptr, reinterpret_cast<uint16_t*>(out + static_cast<size_t>(made) * stride),
                            c->band, static_cast<int>(W) * 3, size.width, fx, fy);
            ++made;
            filled = 0;
        }
        KlCodecStep();
    }
    // The result replaces c->bitmap, so that ReleaseDecode and the caller both deal with the
    // turned picture.
    c->bitmap = KlBitmapOrient(c->bitmap, orientation);
    return c->bitmap;
}

// Opens the TIFF, reads its tags and picks one of two ways: simple indexed strips keep their
// palette and stored size, and everything else goes through RGBA to 16 bits with the requested
// size applied.
KlBitmap* DecodeBody(Decode* c, KlInputStream* s, int tw, int th, int p) {
    c->tif = KlTiffStreamOpen(s, "r");
    if (!c->tif) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    TIFF* tif = c->tif;
    uint32_t W = 0, H = 0;
    // Values for tags the file may lack. 0xFFFF matches none of the photometric kinds tested
    // below, so a file without that tag is not taken as indexed.
    uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = 0xFFFF, compression = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &W);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &H);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Comes before the choice of decoder because both cast W and H to int.
    if (!KlCodecSizeFits(W, H, 32)) {
        KlSetLastError(kKlErrorMemory);
        return nullptr;
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // Each condition keeps the plain row copy valid: rows already upright, strips and not tiles,
    // one sample a pixel, and a depth the bitmap also has. A 2-bit image, for example, goes the
    // RGBA way.
    bool indexed = orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tif) && planar == PLANARCONFIG_CONTIG && spp == 1 &&
                   (bps == 1 || bps == 4 || bps == 8) && compression != COMPRESSION_OJPEG &&
                   (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK ||
                    photometric == PHOTOMETRIC_PALETTE);
    if (indexed) return DecodeIndexed(c, s, W, H, bps, photometric);
    return DecodeRgba(c, s, W, H, tw, th, p);
}

}  // namespace

// Returns null on failure; otherwise the caller closes the handle with TIFFClose and must keep the
// stream alive until then.
tiff* KlTiffStreamOpen(KlInputStream* stream, const char* mode) {
    InstallHandlers();
    long at = stream->Tell();
    uint8_t head[4] = {};
    // A peek at the header: the position is put back so that libtiff sees the same bytes. With
    // fewer than 4 bytes the test below is skipped and libtiff judges the file.
    int n = stream->Read(head, 4);
    stream->Seek(at, 0);
    // The version number 43 marks BigTIFF, stored as 43, 0 after II and as 0, 43 after MM; both
    // byte orders are turned away.
    bool big = n == 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 43 && head[3] == 0) ||
                          (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 43));
    if (big) {
        fprintf(stderr, "TIFFClientOpen: Not a TIFF file, bad version number 43 (0x2b).\n");
        return nullptr;
    }
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return nullptr;
    // Limits each single allocation inside libtiff, so a file with absurd sizes fails there
    // instead of asking for that much memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(KlHeapGetSize()));
    // "m": libtiff never maps the stream, it reads through it.
    std::string_view m = mode ? mode : "r";
    // A null mode has become "r" in m and so turns into "rm" too; any other mode is passed on as
    // given.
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
    // TIFFGetField leaves its variable alone when the tag is missing, so these starting values are
    // what such a file reports.
    float xres = 300, yres = 300;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // Orientations 5 to 8 turn the page by a quarter, so stored width and height trade places.
    if (orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT) std::swap(w, h);
    info->type = 9;
    info->width = static_cast<int32_t>(w);   // as the page shows it
    info->height = static_cast<int32_t>(h);
    info->bits_per_pixel = bps * spp;
    info->page_count = TIFFNumberOfDirectories(tif);
    info->transparent = -1;
    int x = static_cast<int>(xres), y = static_cast<int>(yres);
    // Per centimetre to per inch in whole numbers: 118 becomes 118 * 254 / 100 = 299. The fraction
    // was already cut off by the cast above.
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

// Colour maps are 16-bit by the standard, but some files hold 8-bit values in them; one value
// above 255 in any array proves the map wide. Null arrays are passed over, and a count of 0 gives
// 8.
int KlTiffColormapDepth(int count, const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    for (int i = 0; i < count; ++i)
        if ((red && red[i] > 255) || (green && green[i] > 255) || (blue && blue[i] > 255)) return 16;
    return 8;
}

// Errors found by the decoder come back as null, while engine errors are passed on by the catch
// part after everything, the bitmap included, has been freed. On success the bitmap belongs to the
// caller.
KlBitmap* KlTiffDecode(KlInputStream* stream, int width, int height, int percent) {
    if (!stream) return nullptr;
    Decode c{};
    // Written inside the guarded part and read after it, so it is volatile to survive a long jump.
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
