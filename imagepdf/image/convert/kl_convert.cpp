// The sizing step and the row converters (see kl_convert.h). Every converter averages a
// block per output pixel; the colour converters dither, the palette converters count
// transparent pixels into the mask. Fed by the codecs; feeds bitmap and mask rows.
#include "klimage/kl_convert.h"

#include "klimage/kl_image.h"
#include "klimage/kl_stream.h"

#include <klcommon/kl_heap.h>
#include <klcommon/kl_math.h>

#include <algorithm>
#include <cstring>

KlSize KlComputeDecodeSize(KlInputStream* s, int W, int H, int tw, int th, int bits, int p,
                           const KlImageEffects* effects) {
    s->source_width = W;
    s->source_height = H;
    if (effects && (effects->flags & kKlEffectCrop)) {
        double l = std::max(0.0, effects->crop[0]), t = std::max(0.0, effects->crop[1]);
        double r = std::max(0.0, effects->crop[2]), b = std::max(0.0, effects->crop[3]);
        double kw = std::min(1.0, 1 - l - r), kh = std::min(1.0, 1 - t - b);
        if (kw > 0) tw = static_cast<int>(tw / kw);
        if (kh > 0) th = static_cast<int>(th / kh);
    }
    if (p == 0) p = 100;
    s->fx = s->fy = 1;
    if (tw > 0 && th > 0 && bits > 8 && p > 0) {
        int64_t fx = static_cast<int64_t>(W) * 100 / (static_cast<int64_t>(tw) * p);
        int64_t fy = static_cast<int64_t>(H) * 100 / (static_cast<int64_t>(th) * p);
        if (fx > 0 && fy > 0 && fx * fy > 1) {
            s->fx = static_cast<int>(fx);
            s->fy = static_cast<int>(fy);
            return KlSize{static_cast<int>(W / fx), static_cast<int>(H / fy)};
        }
    }
    return KlSize{W, H};
}

void KlSetPalette(KlInputStream* s, const uint8_t* entries, int count, int form) {
    if (s->palette_owned && s->palette) KlHeapFree(s->palette);
    s->palette_owned = 0;
    s->palette_count = count;
    s->palette = const_cast<uint8_t*>(entries);
    if (form != kKlPaletteRgb && form != kKlPaletteBgrQuads) return;
    if (count <= 0) return;
    uint8_t* copy = static_cast<uint8_t*>(KlHeapAlloc(count * 3));
    if (!copy) return;   // the given entries serve in place
    int step = form == kKlPaletteRgb ? 3 : 4;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = entries + i * step;
        uint8_t* c = copy + i * 3;
        if (form == kKlPaletteRgb) { c[0] = e[2]; c[1] = e[1]; c[2] = e[0]; }
        else { c[0] = e[0]; c[1] = e[1]; c[2] = e[2]; }
    }
    s->palette = copy;
    s->palette_owned = static_cast<uint8_t>(form);
}

void KlSetAlphaTable(KlInputStream* s, const uint8_t* alphas, int count) {
    if (!alphas || count <= 0) return;
    if (!s->alpha_table) {
        s->alpha_table = static_cast<uint8_t*>(KlHeapAlloc(256));
        if (!s->alpha_table) return;
    }
    memset(s->alpha_table, 255, 256);
    memcpy(s->alpha_table, alphas, std::min(count, 256));
}

void KlSetTransparency(KlInputStream* s, int32_t index, int32_t key, int32_t background) {
    s->transparent_index = index;
    if (background != -1) {
        s->blend_on = 1;
        s->background[0] = static_cast<uint16_t>(((background & 0xFF) >> 3) << 11);
        s->background[1] = static_cast<uint16_t>((((background >> 8) & 0xFF) >> 2) << 5);
        s->background[2] = static_cast<uint16_t>(((background >> 16) & 0xFF) >> 3);
    }
    if (key != -1) {
        s->key_colour[0] = key & 0xFF;
        s->key_colour[1] = (key >> 8) & 0xFF;
        s->key_colour[2] = (key >> 16) & 0xFF;
        if (s->palette) {
            for (int i = 0; i < s->palette_count; ++i) {
                const uint8_t* e = s->palette + 3 * i;
                if (e[2] == s->key_colour[0] && e[1] == s->key_colour[1] && e[0] == s->key_colour[2]) {
                    s->key_index = i;
                    break;
                }
            }
        }
    }
}

void KlDither565(KlInputStream* s, int* blue, int* green, int* red) {
    int* channel[3] = {blue, green, red};
    static const int kDropped[3] = {7, 3, 7};
    for (int c = 0; c < 3; ++c) {
        int v = *channel[c] + s->carried[c] + s->dither_bias;
        if (v >= 255) {
            v = 255;
            s->carried[c] = 0;
        } else {
            s->carried[c] = static_cast<uint8_t>(v & kDropped[c]);
        }
        *channel[c] = v;
    }
}

namespace {

uint16_t Pack(int r, int g, int b) {
    if (g & 3) g |= 4;   // green rounding
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

uint16_t Blend(const KlInputStream* s, uint16_t p, int m) {
    int r = ((p & 0xF800) * m + s->background[0] * (255 - m)) / 255;
    int g = ((p & 0x07E0) * m + s->background[1] * (255 - m)) / 255;
    int b = ((p & 0x001F) * m + s->background[2] * (255 - m)) / 255;
    return static_cast<uint16_t>((r & 0xF800) | (g & 0x07E0) | (b & 0x001F));
}

bool KeyMatch(const KlInputStream* s, int r, int g, int b) {
    return (r >> 4) == (s->key_colour[0] >> 4) && (g >> 4) == (s->key_colour[1] >> 4) &&
           (b >> 4) == (s->key_colour[2] >> 4);
}

bool Transparent(const KlInputStream* s, int v) {
    if (s->alpha_table) return s->alpha_table[v & 0xFF] == 0;
    return (s->transparent_index != -1 && v == (s->transparent_index & 0xFF)) ||
           (s->key_index != -1 && v == (s->key_index & 0xFF));
}

// Palette colour of index v; an index beyond the palette reads as black.
const uint8_t* PaletteEntry(const KlInputStream* s, int v) {
    static const uint8_t kBlack[3] = {0, 0, 0};
    return v < s->palette_count ? s->palette + 3 * v : kBlack;
}

// Channel order of a colour source pixel.
struct Layout {
    int bytes;      // per pixel
    int r, g, b;    // byte offsets
    int a;          // alpha offset, -1 none
    bool cmyk;
};

// A dithered channel value v = sample + carried error + offset (0 .. 265) gives its
// bits of the packed pixel (low 16 bits) and the error it carries on (bits 16 and up):
// the arithmetic of KlDither565 and Pack, looked up instead of computed per pixel.
struct DitherTables {
    uint32_t red[266], green[266], blue[266];
    DitherTables() {
        for (int v = 0; v < 266; ++v) {
            int clamped = v >= 255 ? 255 : v;
            uint32_t carry_rb = v >= 255 ? 0 : static_cast<uint32_t>(v & 7);
            uint32_t carry_g = v >= 255 ? 0 : static_cast<uint32_t>(v & 3);
            red[v] = Pack(clamped, 0, 0) | carry_rb << 16;
            green[v] = Pack(0, clamped, 0) | carry_g << 16;
            blue[v] = Pack(0, 0, clamped) | carry_rb << 16;
        }
    }
};

// One source pixel per output pixel and no mask: the common case of photos, kept free of
// calls and per-pixel layout tests. The results are those of the general loop below.
template <int Bytes, int R, int G, int B, int A>
void ConvertColourRow(KlInputStream* s, uint16_t* out, const uint8_t* src, int width) {
    const uint8_t* p = src;
    if (!s->dither_on) {
        for (int i = 0; i < width; ++i, p += Bytes) {
            uint16_t v = Pack(p[R], p[G], p[B]);
            out[i] = A >= 0 && p[A < 0 ? 0 : A] <= 127 ? uint16_t{0xF7BE} : v;
        }
        return;
    }
    static const DitherTables kTables;
    // The offset is the row's for even pixels and one more for odd ones; it moves the
    // tables instead of each value.
    const int row_bias = 2 * (s->row_counter % 2);
    const uint32_t *tr0 = kTables.red + row_bias, *tg0 = kTables.green + row_bias, *tb0 = kTables.blue + row_bias;
    const uint32_t *tr1 = tr0 + 1, *tg1 = tg0 + 1, *tb1 = tb0 + 1;
    uint32_t cb = 0, cg = 0, cr = 0;
    auto pixel = [&](const uint32_t* tr, const uint32_t* tg, const uint32_t* tb, const uint8_t* q) {
        const uint32_t b = tb[q[B] + cb], g = tg[q[G] + cg], r = tr[q[R] + cr];
        cb = b >> 16;
        cg = g >> 16;
        cr = r >> 16;
        uint16_t v = static_cast<uint16_t>(r | g | b);
        return A >= 0 && q[A < 0 ? 0 : A] <= 127 ? uint16_t{0xF7BE} : v;
    };
    int i = 0;
    for (; i + 1 < width; i += 2, p += 2 * Bytes) {
        out[i] = pixel(tr0, tg0, tb0, p);
        out[i + 1] = pixel(tr1, tg1, tb1, p + Bytes);
    }
    if (i < width) out[i] = pixel(tr0, tg0, tb0, p);
    if (width > 0) s->dither_bias = row_bias + ((width - 1) & 1);
    s->carried[0] = static_cast<uint8_t>(cb);
    s->carried[1] = static_cast<uint8_t>(cg);
    s->carried[2] = static_cast<uint8_t>(cr);
}

using ColourRowFn = void (*)(KlInputStream*, uint16_t*, const uint8_t*, int);

ColourRowFn FastColourRow(const Layout& L) {
    struct Entry { Layout layout; ColourRowFn fn; };
    static const Entry kRows[] = {
        {{3, 0, 1, 2, -1, false}, ConvertColourRow<3, 0, 1, 2, -1>},
        {{3, 2, 1, 0, -1, false}, ConvertColourRow<3, 2, 1, 0, -1>},
        {{4, 2, 1, 0, -1, false}, ConvertColourRow<4, 2, 1, 0, -1>},
        {{4, 2, 1, 0, 3, false}, ConvertColourRow<4, 2, 1, 0, 3>},
    };
    for (const Entry& e : kRows) {
        const Layout& k = e.layout;
        if (k.bytes == L.bytes && k.r == L.r && k.g == L.g && k.b == L.b && k.a == L.a && k.cmyk == L.cmyk)
            return e.fn;
    }
    return nullptr;
}

void ConvertColour(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                   int width, int fx, int fy, const Layout& L) {
    memset(s->carried, 0, sizeof s->carried);
    if (!mask && fx == 1 && fy == 1) {
        if (ColourRowFn row = FastColourRow(L)) {
            row(s, out, src, width);
            ++s->row_counter;
            return;
        }
    }
    int count = fx * fy;
    for (int i = 0; i < width; ++i) {
        if (s->dither_on) s->dither_bias = 2 * (s->row_counter % 2) + (i % 2);
        int sum[4] = {0, 0, 0, 0};
        for (int y = 0; y < fy; ++y) {
            const uint8_t* p = src + static_cast<size_t>(y) * stride + static_cast<size_t>(i) * fx * L.bytes;
            for (int x = 0; x < fx; ++x, p += L.bytes) {
                sum[0] += p[L.r];
                sum[1] += p[L.g];
                sum[2] += p[L.b];
                if (L.a >= 0) sum[3] += p[L.a];
            }
        }
        int r, g, b, a = 255;
        if (L.cmyk) {
            int c = (sum[0] + count / 2) / count, m = (sum[1] + count / 2) / count;
            int yy = (sum[2] + count / 2) / count, k = (sum[3] + count / 2) / count;
            r = k * c / 255;
            g = k * m / 255;
            b = k * yy / 255;
        } else if (count > 1) {
            r = sum[0] / count; g = sum[1] / count; b = sum[2] / count; a = sum[3] / count;
        } else {
            r = sum[0]; g = sum[1]; b = sum[2]; a = sum[3];
        }
        if (mask) {
            if (L.a >= 0 && !L.cmyk) mask[i] = static_cast<uint8_t>(a);
            else if (KeyMatch(s, r, g, b)) mask[i] = 0;
        }
        if (s->dither_on) KlDither565(s, &b, &g, &r);
        uint16_t p = Pack(r, g, b);
        if (L.a >= 0 && !L.cmyk && !mask && a <= 127) p = 0xF7BE;
        if (mask && s->blend_on) p = Blend(s, p, mask[i]);
        out[i] = p;
    }
    ++s->row_counter;
}

// Index of source pixel j of a row of the given bit depth.
int IndexAt(const uint8_t* row, int j, int bits) {
    switch (bits) {
    case 1: return (row[j / 8] >> (7 - j % 8)) & 1;
    case 2: return (row[j / 4] >> (6 - 2 * (j % 4))) & 3;
    case 4: return (row[j / 2] >> (j % 2 ? 0 : 4)) & 0x0F;
    default: return row[j];
    }
}

void ConvertIndexed(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                    int width, int fx, int fy, int bits) {
    if (!s->palette) return;
    int count = fx * fy;
    for (int i = 0; i < width; ++i) {
        int sum[3] = {0, 0, 0}, opaque = 0;
        for (int y = 0; y < fy; ++y) {
            const uint8_t* row = src + static_cast<size_t>(y) * stride;
            for (int x = 0; x < fx; ++x) {
                int v = IndexAt(row, i * fx + x, bits);
                if (mask && Transparent(s, v)) continue;
                const uint8_t* e = PaletteEntry(s, v);
                sum[0] += e[0]; sum[1] += e[1]; sum[2] += e[2];
                ++opaque;
            }
        }
        int n = mask ? opaque : count;
        int b = n ? sum[0] / n : 0, g = n ? sum[1] / n : 0, r = n ? sum[2] / n : 0;
        uint16_t p = Pack(r, g, b);
        if (mask) {
            mask[i] = static_cast<uint8_t>(KlMulDiv(255, opaque, count));
            if (s->blend_on) p = Blend(s, p, mask[i]);
        }
        out[i] = p;
    }
    ++s->row_counter;
}

}  // namespace

void KlConvertRgbaRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                      int width, int fx, int fy, int bpp) {
    Layout L = bpp == 8 ? Layout{8, 4, 2, 0, 6, false} : Layout{bpp, 2, 1, 0, 3, false};
    ConvertColour(s, mask, out, src, stride, width, fx, fy, L);
}

void KlConvertCmykRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                      int width, int fx, int fy) {
    ConvertColour(s, mask, out, src, stride, width, fx, fy, Layout{4, 0, 1, 2, 3, true});
}

void KlConvertBgrRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                     int width, int fx, int fy, int bpp) {
    Layout L = bpp == 6 ? Layout{6, 4, 2, 0, -1, false} : Layout{bpp, 2, 1, 0, -1, false};
    ConvertColour(s, mask, out, src, stride, width, fx, fy, L);
}

void KlConvertRgbRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                     int width, int fx, int fy) {
    ConvertColour(s, mask, out, src, stride, width, fx, fy, Layout{3, 0, 1, 2, -1, false});
}

void KlConvert16Row(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src, int stride,
                    int width, int fx, int fy, bool is555, bool swap) {
    int count = fx * fy;
    for (int i = 0; i < width; ++i) {
        int r = count / 2, g = count / 2, b = count / 2;
        for (int y = 0; y < fy; ++y) {
            const uint8_t* p = src + static_cast<size_t>(y) * stride + static_cast<size_t>(i) * fx * 2;
            for (int x = 0; x < fx; ++x, p += 2) {
                int v = p[0] | p[1] << 8;
                int hi = is555 ? (v >> 10) & 0x1F : v >> 11, lo = v & 0x1F;
                int gg = is555 ? ((v >> 5) & 0x1F) << 1 | 1 : (v >> 5) & 0x3F;
                r += swap ? lo : hi;
                b += swap ? hi : lo;
                g += gg;
            }
        }
        r /= count; g /= count; b /= count;
        uint16_t p = static_cast<uint16_t>(r << 11 | g << 5 | b);
        if (mask && KeyMatch(s, r << 3, g << 2, b << 3)) mask[i] = 0;
        if (mask && s->blend_on) p = Blend(s, p, mask[i]);
        out[i] = p;
    }
    ++s->row_counter;
}

void KlConvertIndexAlphaRow(KlInputStream* s, uint8_t* mask, uint16_t* out, const uint8_t* src,
                            int stride, int width, int fx, int fy) {
    if (!s->palette) return;
    int count = fx * fy;
    for (int i = 0; i < width; ++i) {
        if (s->dither_on) s->dither_bias = 2 * (s->row_counter % 2) + (i % 2);
        int sum[4] = {0, 0, 0, 0};
        for (int y = 0; y < fy; ++y) {
            const uint8_t* p = src + static_cast<size_t>(y) * stride + static_cast<size_t>(i) * fx * 2;
            for (int x = 0; x < fx; ++x, p += 2) {
                const uint8_t* e = PaletteEntry(s, p[0]);
                sum[0] += e[0]; sum[1] += e[1]; sum[2] += e[2]; sum[3] += p[1];
            }
        }
        int b = sum[0] / count, g = sum[1] / count, r = sum[2] / count, a = sum[3] / count;
        if (mask) mask[i] = static_cast<uint8_t>(a);
        if (s->dither_on) KlDither565(s, &b, &g, &r);
        uint16_t p = Pack(r, g, b);
        if (mask && s->blend_on) p = Blend(s, p, mask[i]);
        out[i] = p;
    }
    ++s->row_counter;
}

void KlConvert1BitRow(KlInputStream* s, uint8_t* m, uint16_t* o, const uint8_t* src, int st, int w,
                      int fx, int fy) { ConvertIndexed(s, m, o, src, st, w, fx, fy, 1); }
void KlConvert2BitRow(KlInputStream* s, uint8_t* m, uint16_t* o, const uint8_t* src, int st, int w,
                      int fx, int fy) { ConvertIndexed(s, m, o, src, st, w, fx, fy, 2); }
void KlConvert4BitRow(KlInputStream* s, uint8_t* m, uint16_t* o, const uint8_t* src, int st, int w,
                      int fx, int fy) { ConvertIndexed(s, m, o, src, st, w, fx, fy, 4); }
void KlConvert8BitRow(KlInputStream* s, uint8_t* m, uint16_t* o, const uint8_t* src, int st, int w,
                      int fx, int fy) { ConvertIndexed(s, m, o, src, st, w, fx, fy, 8); }

void KlExpand2To4(uint8_t* destination, const uint8_t* source, int count) {
    for (int k = 0; k < count; ++k) {
        int v = (source[k / 4] >> (6 - 2 * (k % 4))) & 3;
        if (k % 2 == 0) destination[k / 2] = static_cast<uint8_t>(v << 4);
        else destination[k / 2] = static_cast<uint8_t>(destination[k / 2] + v);
    }
}
