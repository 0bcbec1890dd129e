// The 2D engine's sprite stamps and contrast stickers: one frame of a sheet of frames laid
// side by side, used as a shape (the key colour is transparent) or added to the picture
// under it with a contrast stretch. Every sheet and picture position is tested before it
// is read or written.
#include <krv/krv_2dengine.h>
#include <krv/krv_grp_bitmap.h>

#include <algorithm>
#include <cstdint>

namespace {

// Where a stamp lands and what it reads: the frame, the sizes after limiting to the
// picture, and the top-left destination corner.
struct Stamp {
    // The contrast stickers fill this in drawn columns, because the scaled branch of Walk
    // multiplies start by its step together with the column. When the drawn size is the frame's,
    // drawn and sheet columns are the same.
    int start;        // the frame's first sheet column
    int fw, fh;       // frame size, at most the picture's
    int dw, dh;       // drawn size
    int x, y;         // destination corner
    int sheetWidth, sheetHeight, width, height;
};

// The corner of a frame centred on (cx, cy), pulled inside the picture unless free.
void Centre(int cx, int cy, int frameWidth, int frameHeight, int width, int height, bool clamp, int& x, int& y) {
    // Halves are whole numbers: a frame 21 wide centred on 50 covers columns 40 to 60, one 20 wide
    // covers 40 to 59.
    x = cx - frameWidth / 2;
    y = cy - frameHeight / 2;
    if (!clamp) return;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // The far edges are handled after the near ones, so a frame wider than the picture ends with a
    // negative corner: 120 columns in a picture of 100 give x = -20. Walk leaves out the columns
    // that fall outside.
    if (x + frameWidth >= width) x = width - frameWidth;
    if (y + frameHeight >= height) y = height - frameHeight;
}

// The stamp's sizes; false when nothing is drawn (the frame lies past the drawn width).
bool Measure(int frame, int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int width, int height,
             int x, int y, int drawnWidth, int drawnHeight, Stamp& s) {
    if (width <= 0 || height <= 0 || sheetWidth <= 0 || sheetHeight <= 0) return false;
    // Limiting the sizes here also bounds the loops in Walk, however large the sizes a caller
    // passes.
    s.fw = std::min(frameWidth, width);
    s.fh = std::min(frameHeight, height);
    s.dw = std::min(drawnWidth, width);
    s.dh = std::min(drawnHeight, height);
    // A drawn size of 0 or less asks for the frame's own size; with both defaulted, Walk takes its
    // unscaled branch. This has to follow the limiting of fw and fh, whose results it copies.
    if (s.dw < 1) s.dw = s.fw;
    if (s.dh < 1) s.dh = s.fh;
    if (s.fw < 1 || s.fh < 1 || s.dw < 1 || s.dh < 1) return false;
    // The product is taken in 64 bits so that it cannot wrap. Once it is known to be no larger
    // than dw, the int product on the next line fits too, for a frame of 0 or more.
    if (static_cast<int64_t>(s.dw) < static_cast<int64_t>(s.fw) * frame) return false;
    s.start = s.fw * frame;
    s.x = x;
    s.y = y;
    s.sheetWidth = sheetWidth;
    s.sheetHeight = sheetHeight;
    s.width = width;
    s.height = height;
    return true;
}

// Calls visit(destination index, sheet index) for every stamped position inside both
// pictures, unscaled when the drawn size is the frame's, else in 7-bit fixed-point steps.
// Returns true for the unscaled walk.
template <class Visit>
bool Walk(const Stamp& s, Visit visit) {
    int64_t sheetSize = static_cast<int64_t>(s.sheetWidth) * s.sheetHeight;
    int64_t size = static_cast<int64_t>(s.width) * s.height;
    // Columns are tested on their own because a column past the edge still gives a valid linear
    // index, that of a pixel in the next row. With the column in range, the size test also bounds
    // the row: in a sheet of 10 x 5, row 5 starts at index 50, which is refused.
    auto at = [&](int64_t sc, int64_t sr, int64_t dc, int64_t dr) {
        if (sc < 0 || sc >= s.sheetWidth || dc < 0 || dc >= s.width) return;
        int64_t from = sr * s.sheetWidth + sc, to = dr * s.width + dc;
        if (sr < 0 || from >= sheetSize || dr < 0 || to >= size) return;
        visit(to, from);
    };
    bool unscaled = s.dw == s.fw && s.dh == s.fh;
    if (unscaled) {
        for (int i = 0; i < s.fh; ++i)
            for (int j = 0; j < s.fw; ++j) at(s.start + j, i, static_cast<int64_t>(s.x) + j, static_cast<int64_t>(s.y) + i);
        return true;
    }
    // Sheet pixels per drawn pixel, times 128. A frame of 50 drawn 100 wide gives 64, so drawn
    // column 31 reads (31 * 64) >> 7 = 15. The division rounds down, so the frame's last column is
    // not overrun: 100 drawn as 300 gives 42, and column 299 reads 98.
    int64_t kx = s.fw * 128 / s.dw, ky = s.fh * 128 / s.dh;
    for (int r = 0; r < s.dh; ++r)
        for (int c = 0; c < s.dw; ++c)
            at(((s.start + c) * kx) >> 7, (r * ky) >> 7, static_cast<int64_t>(s.x) + c, static_cast<int64_t>(s.y) + r);
    return false;
}

// The centred RGB565 members: where the sheet pixel differs from the key, under is
// blended towards the colour, or towards the sheet pixel when towardsSheet.
void Stamp565(unsigned short* sheet, unsigned short* under, unsigned short* out, int frame, int frameWidth,
              int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int cx, int cy, int dw, int dh,
              unsigned short colour, bool towardsSheet, unsigned short key, bool freePlacement, int level) {
    if (sheet == nullptr || under == nullptr || out == nullptr) return;
    int x, y;
    Centre(cx, cy, frameWidth, frameHeight, width, height, !freePlacement, x, y);
    Stamp s;
    if (!Measure(frame, frameWidth, frameHeight, sheetWidth, sheetHeight, width, height, x, y, dw, dh, s)) return;
    Walk(s, [&](int64_t to, int64_t from) {
        // Where the sheet holds the key, out is not written, so the caller must have the picture
        // in out beforehand. A destination is visited at most once and reads its own position
        // alone, so under and out may be the same block.
        if (sheet[from] != key) out[to] = Krv_2DEngineBlendColor(under[to], towardsSheet ? sheet[from] : colour, level);
    });
}

// Set by an unscaled Krv_2DEngineDrawTranxSticker that copied at least one pixel and read through
// Krv_2DEngineTranxStickerCopied. Nothing sets it back to false, so it tells about the whole run
// and not about the last call.
bool g_TranxCopied = false;

// Adds the two channels, then moves the sum away from 128 by k/128 of its distance. With k = 64,
// 100 + 60 = 160 becomes 160 + 64 * 32 / 128 = 176, and 40 + 24 = 64 becomes 32. A k of 0 is a
// plain saturated sum; a k of -128 gives 128 whatever the input.
int Contrast(int under, int sheet, int k) {
    int t = under + sheet;
    return std::clamp(t + (k * (t - 128)) / 128, 0, 255);
}

}  // namespace

// The unnamed int stands where the 16-bit overload takes its key. It is ignored, since
// DrawSticker32 reads the key from the sheet itself.
void Krv_2DEngineDrawSticker(unsigned int* sheet, unsigned int* under, unsigned int* out, int frame, int frameWidth,
                             int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int centreX,
                             int centreY, int drawnWidth, int drawnHeight, unsigned short colour, int,
                             int freePlacement, int level) {
    krv::DrawSticker32(sheet, under, out, frame, frameWidth, frameHeight, sheetWidth, sheetHeight, width, height,
                       centreX, centreY, drawnWidth, drawnHeight, colour, freePlacement, level);
}

void krv::DrawSticker32(unsigned int* sheet, unsigned int* under, unsigned int* out, int frame, int frameWidth,
                        int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int centreX,
                        int centreY, int drawnWidth, int drawnHeight, unsigned int colour, int freePlacement,
                        int level) {
    if (sheet == nullptr || under == nullptr || out == nullptr) return;
    // The first sheet pixel names the key, by its low 16 bits; the upper two bytes take no part in
    // the comparison below. It is read before Measure looks at the sizes, so the sheet must hold
    // at least one pixel.
    unsigned int key = sheet[0] & 0xFFFF;
    int x, y;
    Centre(centreX, centreY, frameWidth, frameHeight, width, height, freePlacement == 0, x, y);
    Stamp s;
    if (!Measure(frame, frameWidth, frameHeight, sheetWidth, sheetHeight, width, height, x, y, drawnWidth, drawnHeight,
                 s))
        return;
    Walk(s, [&](int64_t to, int64_t from) {
        if ((sheet[from] & 0xFFFF) != key) out[to] = Krv_2DEngineBlendColor(under[to], colour, level);
    });
}

void Krv_2DEngineDrawSticker(unsigned short* sheet, unsigned short* under, unsigned short* out, int frame,
                             int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int width, int height,
                             int centreX, int centreY, int drawnWidth, int drawnHeight, unsigned short colour,
                             unsigned short key, int freePlacement, int level) {
    Stamp565(sheet, under, out, frame, frameWidth, frameHeight, sheetWidth, sheetHeight, width, height, centreX, centreY,
             drawnWidth, drawnHeight, colour, false, key, freePlacement != 0, level);
}

// Here x and y are the top-left corner, not a centre, and are not pulled inside the picture. The
// frame size comes from the record, 400 columns in 8 frames being 50 each, so sheet must have the
// record's width and height.
void Krv_2DEngineDrawSticker(unsigned short* sheet, unsigned short* under, unsigned short* out,
                             _ST_RGB16IMAGE* record, int width, int height, int x, int y, int drawnWidth,
                             int drawnHeight, int colour, int level) {
    if (sheet == nullptr || under == nullptr || out == nullptr || record == nullptr || record->frames < 1) return;
    Stamp s;
    if (!Measure(record->frame, record->width / record->frames, record->height, record->width, record->height, width,
                 height, x, y, drawnWidth, drawnHeight, s))
        return;
    unsigned short key = record->key;
    Walk(s, [&](int64_t to, int64_t from) {
        if (sheet[from] == key) return;
        // A colour of 0 or less means the sheet's own pixels, so 0 cannot be used to ask for a
        // black shape.
        unsigned short towards = colour <= 0 ? sheet[from] : static_cast<unsigned short>(colour);
        out[to] = Krv_2DEngineBlendColor(under[to], towards, level);
    });
}

void Krv_2DEngineDraw2(unsigned short* sheet, unsigned short* under, unsigned short* out, int frame, int frameWidth,
                       int frameHeight, int sheetWidth, int sheetHeight, int width, int height, int centreX,
                       int centreY, int drawnWidth, int drawnHeight, unsigned short key, int freePlacement,
                       int level) {
    // With towardsSheet set, the colour argument of 0 is not used.
    Stamp565(sheet, under, out, frame, frameWidth, frameHeight, sheetWidth, sheetHeight, width, height, centreX, centreY,
             drawnWidth, drawnHeight, 0, true, key, freePlacement != 0, level);
}

void Krv_2DEngineDrawTranxSticker(unsigned short* sheet, unsigned short*, unsigned short* under, unsigned short* out,
                                  int frame, int frameWidth, int frameHeight, int sheetWidth, int sheetHeight,
                                  int width, int height, int centreX, int centreY, int drawnWidth, int drawnHeight,
                                  unsigned short key) {
    if (sheet == nullptr || under == nullptr || out == nullptr) return;
    int x, y;
    Centre(centreX, centreY, frameWidth, frameHeight, width, height, false, x, y);
    Stamp s;
    if (!Measure(frame, frameWidth, frameHeight, sheetWidth, sheetHeight, width, height, x, y, drawnWidth, drawnHeight,
                 s))
        return;
    bool copied = false;
    bool unscaled = Walk(s, [&](int64_t to, int64_t from) {
        // The test is the reverse of the other stamps': the picture shows through where the sheet
        // holds the key, and out keeps its content elsewhere.
        if (sheet[from] != key) return;
        out[to] = under[to];
        copied = true;
    });
    if (unscaled && copied) g_TranxCopied = true;
}

int Krv_2DEngineTranxStickerCopied() { return g_TranxCopied ? 1 : 0; }

void Krv_2DEngineDrawStickerContrast(unsigned int* under, unsigned int* out, CKrvGrpBitmap* sheet, int width,
                                     int height, int x, int y, int drawnWidth, int drawnHeight, int contrast,
                                     int frame, int frames) {
    if (under == nullptr || out == nullptr || sheet == nullptr || sheet->GetBuffer() == nullptr) return;
    // A drawn size or frame count of 0 would divide by zero: nothing is drawn.
    if (drawnWidth < 1 || drawnHeight < 1 || frames < 1) return;
    int sw = sheet->GetWidth(), sh = sheet->GetHeight();
    int fw = sw / frames;
    // More frames than sheet columns would leave a frame of no width, and the nudge below divides
    // by fw.
    if (fw < 1) return;
    const unsigned int* px = sheet->GetBuffer();
    // The whole 32-bit value is the key, alpha byte included, unlike in DrawSticker32.
    unsigned int key = px[0];
    // Counted in drawn columns, since Walk scales it: a sheet of 400 in 4 frames drawn 50 wide has
    // frame 2 start at 100, and the step of 256 turns that into sheet column 200.
    int64_t start = static_cast<int64_t>(frame) * drawnWidth;
    // The step is rounded down, so a later frame could start a column early. Frames of 100 drawn
    // 150 wide have step 85: start 150 reads column 99, while 150 + 2 reads column 100.
    if (start != 0 && sw % drawnWidth != 0) start += 1 + drawnWidth / fw;
    if (start < INT32_MIN || start > INT32_MAX) return;
    Stamp s{static_cast<int>(start), fw, sh, drawnWidth, drawnHeight, x, y, sw, sh, width, height};
    Walk(s, [&](int64_t to, int64_t from) {
        unsigned int v = px[from], u = under[to];
        if (v == key) return;
        unsigned int t = 0;
        for (int shift = 0; shift < 24; shift += 8)
            t |= static_cast<unsigned int>(Contrast(u >> shift & 0xFF, v >> shift & 0xFF, contrast)) << shift;
        // Unscaled, the sheet pixel's alpha byte is both the blend level and the top byte of the
        // colour passed on; in the scaled case it has no influence.
        if (s.dw == s.fw && s.dh == s.fh) {
            out[to] = Krv_2DEngineBlendColor(u, (v & 0xFF000000u) | t, static_cast<int>(v >> 24));
        } else {
            out[to] = t | 0xFF000000u;  // opaque, as Krv_2DEngineColorToRGB32 stores it
        }
    });
}

void Krv_2DEngineDrawStickerContrast(unsigned short* under, unsigned short* out, _ST_RGB16IMAGE* record, int width,
                                     int height, int x, int y, int drawnWidth, int drawnHeight, int contrast) {
    if (under == nullptr || out == nullptr || record == nullptr || record->pixels == nullptr) return;
    if (drawnWidth < 1 || drawnHeight < 1 || record->frames < 1) return;
    int fw = record->width / record->frames;
    if (fw < 1) return;
    // Start and nudge are worked out as in the 32-bit version, with the sheet's size, frame count
    // and key taken from the record.
    int64_t start = static_cast<int64_t>(record->frame) * drawnWidth;
    if (start != 0 && record->width % drawnWidth != 0) start += 1 + drawnWidth / fw;
    if (start < INT32_MIN || start > INT32_MAX) return;
    Stamp s{static_cast<int>(start), fw, record->height, drawnWidth, drawnHeight, x, y, record->width, record->height,
            width, height};
    const unsigned short* px = record->pixels;
    Walk(s, [&](int64_t to, int64_t from) {
        if (px[from] == record->key) return;
        // The stretch works on separate channels, so both RGB565 pixels are unpacked first and the
        // result is packed again.
        _ST_PIXEL u = Krv_2DEngineRGB16ToColor(under[to]), v = Krv_2DEngineRGB16ToColor(px[from]);
        _ST_PIXEL t = {Contrast(u.first, v.first, contrast), Contrast(u.second, v.second, contrast),
                       Contrast(u.third, v.third, contrast), 0, 1};
        out[to] = Krv_2DEngineColorToRGB16(t);
    });
}
