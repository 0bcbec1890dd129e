// The 2D engine's drawing routines: a random lightning bolt, twinkle points, RGB565 lines
// and a sector of a disc blended between two pictures.
#include <krv/krv_2dengine.h>
#include <krv/krv_grp_bitmap.h>

#include "krv_internal.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

// One bolt of at most n steps; branches start a bolt of half the remaining steps. The
// fade works on the picture's own addressing (turned for 32-bit pixels), which ignores
// positions outside the picture; the bolt itself stops once it leaves the picture.
template <class Pixel>
void Bolt(Pixel* image, int width, int height, int x, int y, int n) {
    // A null picture or no steps left ends the call at once, which is also how branching dies out:
    // a branch started with one step left asks for 1 / 2 = 0 steps.
    if (n <= 0 || image == nullptr) return;
    int dir = 157;  // hundredths of a radian, 628 a full turn
    // The glow drops by 100 a step, so it stays at 100 times the steps left. With n = 100, l
    // starts at 10000 / 255 = 39 and is 0 on the last step.
    int glow = n * 100;
    // One correction is enough: between two calls dir moves by no more than 200, less than a full
    // turn.
    auto wrap = [&] {
        if (dir > 628) dir -= 628;
        if (dir < 0) dir += 628;
    };
    for (int step = 0; step < n; ++step) {
        // About one step in sixty starts a branch at the current point. It runs to its end before
        // this bolt goes on and takes numbers from the same random sequence, so an extra or
        // missing draw changes the shape of what follows.
        if (Krv_2DEngineNextRandom() % 60 == 1) Bolt(image, width, height, x, y, (n - step) / 2);
        int l = glow / 255;
        Krv_2DEnginefade(image, width, height, x, y, l, l, 100);
        for (int dx : {-1, 1})
            for (int dy : {-1, 1}) Krv_2DEnginefade(image, width, height, x + dx, y + dy, 0, 0, 100);
        // The four direct neighbours get smaller values than the centre: l = 39 gives r = 1 and g
        // = 35.
        int r = l * 3 / 100, g = l * 9 / 10;
        Krv_2DEnginefade(image, width, height, x, y - 1, r, g, g);
        Krv_2DEnginefade(image, width, height, x - 1, y, r, g, g);
        Krv_2DEnginefade(image, width, height, x + 1, y, r, g, g);
        Krv_2DEnginefade(image, width, height, x, y + 1, r, g, g);
        // Half of the remainders turn the bolt: o is then drawn again and shifts dir by -100, 0 or
        // 100. The last value stored in o also supplies the parity tested further down.
        uint32_t o = Krv_2DEngineNextRandom();
        if (o % 20 <= 9) {
            o = Krv_2DEngineNextRandom();
            dir += static_cast<int>(o % 3) * 100 - 100;
        }
        wrap();
        Krv_2DEngineNextRandom();  // the state moves on past o
        // In this half turn dir can only fall, to 57 at the lowest, so no wrap is needed. In the
        // other half it can only rise and may pass 628.
        if (dir >= 157 && dir <= 471) {
            if (o % 2 == 0) dir -= 100;
        } else {
            if (o % 2 == 0) dir += 100;
            wrap();
        }
        // Hundredths of a radian become whole degrees: 157 gives 28310 / 314 = 90.
        int a = (dir * 180 + 50) / 314;
        // The division truncates toward zero, so 7071 gives 1, while 4999 and -10000 both give 0.
        // For values from -10000 to 10000 each step is 0 or 1: y never decreases, and the side is
        // chosen by the test below.
        int cx = (Krv_2DEngineCos10k(a) + 5000) / 10000, cy = (Krv_2DEngineSin10k(a) + 5000) / 10000;
        uint32_t e = Krv_2DEngineNextRandom();
        // A move to the right needs x in the left third of the picture, and there it happens for
        // 66 of the 100 remainders, or whenever x is under 10. Otherwise the bolt moves left.
        if ((e % 100 % 3 != 0 || x < 10) && x < width / 3) x += cx;
        else x -= cx;
        if (x >= width || x <= 0) return;
        y += cy;
        if (y >= height || y < 0) return;
        glow -= 100;
    }
}

// Mixes colour into the corners of the box that reaches dx and dy from (x, y). Here width is the
// row stride and, with height, the clipping range, while pixels is the buffer's own size and
// guards against a range larger than the buffer.
template <class Pixel, class Mix>
void Twinkle(Pixel* image, int64_t pixels, int width, int height, int x, int y, int dx, int dy, Pixel colour, Mix mix) {
    if (image == nullptr || width <= 0 || height <= 0) return;
    // With just one of dx and dy at zero the four corners fall together in pairs. Dropping top
    // right and bottom left then keeps each pixel from being mixed twice.
    bool both = dx != 0 && dy != 0;
    auto point = [&](int64_t col, int64_t row, bool wanted) {
        if (!wanted || col < 0 || col >= width || row < 0 || row >= height) return;
        int64_t at = row * width + col;
        if (at < pixels) image[at] = mix(image[at], colour);
    };
    int64_t l = static_cast<int64_t>(x) - dx, r = static_cast<int64_t>(x) + dx;
    int64_t t = static_cast<int64_t>(y) - dy, b = static_cast<int64_t>(y) + dy;
    point(l, t, l >= 0 && t >= 0);
    point(r, t, r < width && t >= 0 && both);
    point(l, b, l >= 0 && b < height && both);
    point(r, b, r < width && b < height);
}

}  // namespace

void Krv_2DEnginelightning(unsigned int* image, int width, int height, int x, int y, int length) {
    Bolt(image, width, height, x, y, length);
}

void Krv_2DEnginelightning(unsigned short* image, int width, int height, int x, int y, int length) {
    Bolt(image, width, height, x, y, length);
}

// Each colour byte is scaled on its own, so 200 at 50 percent becomes 100, and the top byte is set
// to 255 whatever colour holds there. The bitmap's own size limits the writes, since width and
// height come from the caller.
void Krv_2DEngineSetNightColor(CKrvGrpBitmap* bitmap, int width, int height, int x, int y, int dx, int dy,
                               unsigned int colour, int percent) {
    if (bitmap == nullptr || bitmap->GetBuffer() == nullptr) return;
    unsigned int scaled = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        scaled |= static_cast<unsigned int>(static_cast<int>(colour >> shift & 0xFF) * percent / 100 & 0xFF) << shift;
    int64_t pixels = static_cast<int64_t>(bitmap->GetWidth()) * bitmap->GetHeight();
    Twinkle(bitmap->GetBuffer(), pixels, width, height, x, y, dx, dy, scaled, CKrvGrpBitmap::MixPixel);
}

void Krv_2DEngineSetNightColor(unsigned short* image, int width, int height, int x, int y, int dx, int dy,
                               unsigned short colour, int percent) {
    _ST_PIXEL c = Krv_2DEngineRGB16ToColor(colour);
    c.first = c.first * percent / 100;
    c.second = c.second * percent / 100;
    c.third = c.third * percent / 100;
    unsigned short scaled = Krv_2DEngineColorToRGB16(c);
    Twinkle(image, static_cast<int64_t>(width) * height, width, height, x, y, dx, dy, scaled, [](unsigned short a, unsigned short b) {
        return Krv_2DEngineMixColor(a, b);
    });
}

void Krv_2DEngineDrawLine(unsigned short* image, unsigned short colour, int width, int height, int x1, int y1,
                          int x2, int y2) {
    if (image == nullptr) return;
    // Ordering both pairs makes dx and dy non-negative, so the loops below only ever count upward.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    int x = x1, y = y1;
    Krv_2DEngineSetPixelColor(image, width, height, x, y, colour);
    int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1, acc = 0;
    // The longer axis moves one pixel at a time and acc decides when the shorter one follows. For
    // dx = 4 and dy = 2, acc runs 2, 4, 2, 4 and y rises at the second and fourth pixel. Equal
    // ends run neither loop and leave the single point already set.
    if (dy < dx) {
        for (x = x1 + 1; x <= x2; ++x) {
            acc += dy;
            if (acc > dx / 2) ++y, acc -= dx;
            Krv_2DEngineSetPixelColor(image, width, height, x, y, colour);
        }
    } else {
        for (y = y1 + 1; y <= y2; ++y) {
            acc += dx;
            if (acc > dy / 2) ++x, acc -= dy;
            Krv_2DEngineSetPixelColor(image, width, height, x, y, colour);
        }
    }
}

void Krv_2DEnginePlotHoleCirclePOINTs(unsigned short* a, unsigned short* b, unsigned short* out, int width,
                                      int height, int centreX, int centreY, int x, int y, int refX, int refY,
                                      int limitX, int limitY, int level) {
    if (a == nullptr || b == nullptr || out == nullptr) return;
    int64_t limitRows = static_cast<int64_t>(limitY) - refY + 1;
    if (limitRows == 0) return;  // the sector's slope is undefined: nothing is drawn
    // The sector's edge as columns per row, in hundredths, measured from (refX, refY). With that
    // point at (0, 0) and the limit at (50, 99) it is 5000 / 100 = 50, so on row 49 column 25
    // passes and column 30, at 60, does not.
    int64_t limit = (static_cast<int64_t>(limitX) - refX) * 100 / limitRows;
    auto span = [&](int64_t row, int64_t first, int64_t end) {
        // Only rows below refY are drawn, which also keeps the divisor in the slope test at 2 or
        // more.
        if (row < 0 || row >= height || row - refY <= 0) return;
        for (int64_t col = first < 0 ? 0 : first; col < end && col < width; ++col) {
            if (limit < (col - refX) * 100 / (row - refY + 1)) continue;
            int64_t at = row * width + col;
            out[at] = Krv_2DEngineBlendColor(a[at], b[at], level);
        }
    };
    // One point of the circle's walk fills four rows by symmetry, the end column excluded. Rows
    // may come round again; as the blend reads a and b, a repeat writes the same value provided
    // out is neither of them.
    span(static_cast<int64_t>(centreY) + y, static_cast<int64_t>(centreX) - x, static_cast<int64_t>(centreX) + x);
    span(static_cast<int64_t>(centreY) - y, static_cast<int64_t>(centreX) - x, static_cast<int64_t>(centreX) + x);
    span(static_cast<int64_t>(centreY) + x, static_cast<int64_t>(centreX) - y, static_cast<int64_t>(centreX) + y);
    span(static_cast<int64_t>(centreY) - x, static_cast<int64_t>(centreX) - y, static_cast<int64_t>(centreX) + y);
}

void Krv_2DEngineDrawHoleCircle(unsigned short* a, unsigned short* b, unsigned short* out, int width, int height,
                                int centreX, int centreY, int refX, int refY, int limitX, int limitY, int radius,
                                int level) {
    if (a == nullptr || b == nullptr || out == nullptr || width <= 0 || height <= 0) return;
    if (static_cast<int64_t>(limitY) - refY + 1 == 0) return;
    auto plot = [&](int sx, int sy) {
        Krv_2DEnginePlotHoleCirclePOINTs(a, b, out, width, height, centreX, centreY, sx, sy, refX, refY, limitX,
                                         limitY, level);
    };
    int x, y;
    // x and y have no value before this call. The test after it relies on the walk leaving its
    // final position in them, and the diagonal rows are plotted there when the two meet.
    krv::WalkCircle(radius, x, y, plot);
    if (x == y) plot(x, x);
}
