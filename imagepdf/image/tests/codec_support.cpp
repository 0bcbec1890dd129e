// Test support for the codecs (see codec_support.h).
#include "codec_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace imgtest {

namespace {

// A comment runs from '#' up to its newline, which the outer loop then skips as ordinary white
// space, so comments and blanks may alternate freely. At the end of the data it returns b.size().
size_t SkipSpace(const std::vector<uint8_t>& b, size_t pos) {
    while (pos < b.size() && (isspace(b[pos]) || b[pos] == '#')) {
        if (b[pos] == '#')
            while (pos < b.size() && b[pos] != '\n') ++pos;
        else ++pos;
    }
    return pos;
}

// Leaves *pos on the first byte after the digits. If no digit follows the blanks the result is 0,
// so a header cut short yields zero sizes.
int Number(const std::vector<uint8_t>& b, size_t* pos) {
    *pos = SkipSpace(b, *pos);
    int v = 0;
    while (*pos < b.size() && isdigit(b[*pos])) v = v * 10 + (b[(*pos)++] - '0');
    return v;
}

}  // namespace

// Other ranges scale with rounding to nearest: 512 of maxval 1023 gives (130560 + 511) / 1023 =
// 128, where plain truncation would give 127.
int Pnm::At8(int x, int y, int c) const {
    int v = At(x, y, c);
    if (maxval == 255) return v;
    if (maxval == 65535) return v >> 8;
    return (v * 255 + maxval / 2) / maxval;
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::string MagickFixture(const Engine& e, const std::string& name, const std::string& options, int w, int h,
                          const std::string& extension) {
    std::string src = e.Path(name + ".ppm"), out = e.Path(name + extension);
    WritePnm(src, Pattern(w, h, 3));
    // No space stands between the options and the output name, so the shell joins a closing
    // "PNG24:" and the quoted path into one argument.
    EXPECT_EQ(Run("convert " + Quote(src) + " " + options + Quote(out)), 0) << options;
    return out;
}

// On a failed start or output that isn't netpbm the result keeps width 0, which ExpectPixels
// reports as "no reference".
Pnm PeerPnm(const std::string& command) {
    Pnm p;
    FILE* f = popen((command + " 2>/dev/null").c_str(), "r");
    if (!f) return p;
    std::vector<uint8_t> b;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
    pclose(f);
    if (b.size() < 3 || b[0] != 'P') return p;
    char kind = static_cast<char>(b[1]);
    size_t pos = 2;
    p.width = Number(b, &pos);
    p.height = Number(b, &pos);
    // PBM headers carry no maxval; 1 lets At8 turn the samples into 0 and 255.
    p.maxval = kind == '4' ? 1 : Number(b, &pos);
    // Exactly one byte separates header and samples. SkipSpace would be wrong here, since the
    // first samples may themselves look like blanks or '#'.
    ++pos;
    p.channels = kind == '6' ? 3 : 1;
    size_t count = static_cast<size_t>(p.width) * p.height * p.channels;
    p.samples.resize(count);
    if (kind == '4') {
        // PBM rows are padded to whole bytes: a width of 10 takes 2.
        int row = (p.width + 7) / 8;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                size_t at = pos + static_cast<size_t>(y) * row + x / 8;
                int bit = at < b.size() ? (b[at] >> (7 - x % 8)) & 1 : 0;
                p.samples[static_cast<size_t>(y) * p.width + x] = bit ? 0 : 1;   // 1 is black in PBM
            }
        return p;
    }
    // Samples above 255 take two bytes, high byte first. If the data ends early, the remaining
    // samples stay 0 from the resize.
    int bytes = p.maxval > 255 ? 2 : 1;
    for (size_t i = 0; i < count; ++i) {
        size_t at = pos + i * bytes;
        if (at + bytes > b.size()) break;
        p.samples[i] = bytes == 2 ? b[at] << 8 | b[at + 1] : b[at];
    }
    return p;
}

// Does no range check on x and y, so callers compare the sizes first. Palette entries are four
// bytes with blue first.
void PixelRgb(const KlBitmap* b, int x, int y, int rgb[3]) {
    const uint8_t* row = KlBitmapPixels(b) + static_cast<size_t>(y) * KlBitmapRowBytes(b, 8);
    if (b->bit_count == 16) {
        uint8_t bgr[3];
        KlUnpackRgb565(bgr, static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8));
        rgb[0] = bgr[2]; rgb[1] = bgr[1]; rgb[2] = bgr[0];
        return;
    }
    int v;
    switch (b->bit_count) {
    case 1: v = (row[x / 8] >> (7 - x % 8)) & 1; break;
    // Even columns sit in the high half: in 0x3A, x = 0 reads 3 and x = 1 reads 10.
    case 4: v = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    default: v = row[x];
    }
    const uint8_t* e = KlBitmapPalette(b) + 4 * v;
    rgb[0] = e[2]; rgb[1] = e[1]; rgb[2] = e[0];
}

void ExpectPixels(const KlBitmap* b, const Pnm& ref, int tolerance) {
    ASSERT_TRUE(b);
    ASSERT_GT(ref.width, 0) << "no reference";
    ASSERT_EQ(b->width, ref.width);
    ASSERT_EQ(b->height, ref.height);
    // Keeps just the largest deviation and the first place it occurs, so a bad picture gives one
    // message rather than one per pixel.
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            int rgb[3];
            PixelRgb(b, x, y, rgb);
            for (int c = 0; c < 3; ++c) {
                int d = abs(rgb[c] - ref.At8(x, y, ref.channels == 3 ? c : 0));
                if (d > worst) { worst = d; wx = x; wy = y; }
            }
        }
    EXPECT_LE(worst, tolerance) << "at " << wx << "," << wy;
}

// Uses At, not At8, so indexes must equal the stored samples unscaled. With a PBM reference, index
// 1 matches a white pixel, because PeerPnm inverts the bits.
void ExpectIndexes(const KlBitmap* b, const Pnm& ref) {
    ASSERT_TRUE(b);
    ASSERT_EQ(b->width, ref.width);
    ASSERT_EQ(b->height, ref.height);
    ASSERT_LE(b->bit_count, 8);
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y) {
        const uint8_t* row = KlBitmapPixels(b) + static_cast<size_t>(y) * KlBitmapRowBytes(b, 8);
        for (int x = 0; x < ref.width; ++x) {
            int v = b->bit_count == 8 ? row[x] : b->bit_count == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                                   : (row[x / 8] >> (7 - x % 8)) & 1;
            if (v != ref.At(x, y, 0)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

void ExpectBlockMeans(const KlBitmap* b, const Pnm& ref, int fx, int fy, int tolerance) {
    ASSERT_TRUE(b);
    // Division drops incomplete blocks: a reference 101 wide with fx = 2 expects 50 columns and
    // ignores the last one.
    ASSERT_EQ(b->width, ref.width / fx);
    ASSERT_EQ(b->height, ref.height / fy);
    int worst = 0;
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            int rgb[3];
            PixelRgb(b, x, y, rgb);
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < fy; ++j)
                    for (int i = 0; i < fx; ++i) sum += ref.At8(x * fx + i, y * fy + j, ref.channels == 3 ? c : 0);
                // The mean is truncated: a 2 x 2 block summing to 511 counts as 127.
                worst = std::max(worst, abs(rgb[c] - sum / (fx * fy)));
            }
        }
    EXPECT_LE(worst, tolerance);
}

// Mask rows lie mask->width bytes apart without padding, and every byte must match exactly.
void ExpectMask(const KlBitmap* mask, const Pnm& ref) {
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->width, ref.width);
    ASSERT_EQ(mask->height, ref.height);
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x)
            if (KlBitmapPixels(mask)[static_cast<size_t>(y) * mask->width + x] != ref.At8(x, y, 0)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

}  // namespace imgtest
