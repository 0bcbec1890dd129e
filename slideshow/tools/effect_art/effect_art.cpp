// Draws the pictures the transitions carry built in, in the formats they read, and writes
// them as C++ data for the effect library: the spray blot (a 100 x 100 PNG with an 8-bit
// palette whose pure white pixels form a speckled splash over most of the square) and the
// footprint mask (45 rows of 36 cells of 0 or 1: five toes above a sole reaching the
// bottom row); and for the screen effects the fire strip (a 150 x 47 PNG with an 8-bit
// palette: ten frames of 15 x 47 side by side, flames rising from the bottom over a black
// key, the bottom-left pixel black), the viewfinder (a 168 x 120 palette PNG, white corner
// brackets and a centre mark over transparent pixels) and the bulb mask (60 x 60 cells of 0
// or 1: a round bulb on a short base); and for the sticker, particle and film effects the
// star (66 x 63), lips (130 x 101), balloon strip (102 x 70: a whole and a burst balloon
// of 51 x 70), ghost and its companion (113 x 141, 58 x 78), scream picture (240 x 196) and
// glyph strip (208 x 8: 26 glyphs of 8 x 8), all 8-bit palette PNGs whose bottom-left pixel
// is background, and the 60 x 60 balloon and 82 x 82 burst masks. Our own drawing, made at
// build time.
// Usage: effect_art out.inc
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kBlotSide = 100, kFootRows = 45, kFootColumns = 36;

uint32_t g_state = 2026;
int Next(int n) {
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int>((g_state >> 8) % static_cast<uint32_t>(n));
}

// Palette indexes: 0 dark, 1 grey, 2 light grey (never quite white), 3 pure white.
std::vector<unsigned char> BlotPixels() {
    std::vector<unsigned char> px(kBlotSide * kBlotSide, 0);
    for (int y = 0; y < kBlotSide; ++y)
        for (int x = 0; x < kBlotSide; ++x) {
            double dx = x - 49.5, dy = y - 49.5;
            double angle = std::atan2(dy, dx), d = std::sqrt(dx * dx + dy * dy);
            double edge = 50 + 6 * std::sin(5 * angle) + 3 * std::sin(11 * angle + 1);
            unsigned char v = d < edge ? (Next(100) < 85 ? 3 : 2) : (Next(100) < 6 ? 1 : 0);
            px[y * kBlotSide + x] = v;
        }
    // Droplets thrown beyond the splash.
    for (int k = 0; k < 24; ++k) {
        double angle = Next(628) / 100.0, reach = 50 + Next(6);
        int cx = static_cast<int>(49.5 + reach * std::cos(angle)), cy = static_cast<int>(49.5 + reach * std::sin(angle));
        int r = 1 + Next(2);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (x >= 0 && y >= 0 && x < kBlotSide && y < kBlotSide && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    px[y * kBlotSide + x] = 3;
    }
    return px;
}

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

constexpr int kFireFrames = 10, kFireFrameWidth = 15, kFireHeight = 47;

// Palette indexes: 0 the black key, 1 … 7 from deep red to pale yellow. Picture lines
// from the top; each frame a few tongues of flame whose heights flicker from frame to frame.
std::vector<unsigned char> FirePixels() {
    int w = kFireFrames * kFireFrameWidth;
    std::vector<unsigned char> px(static_cast<size_t>(w) * kFireHeight, 0);
    for (int f = 0; f < kFireFrames; ++f)
        for (int c = 1; c < kFireFrameWidth; ++c) {
            double tongue = 0.5 + 0.5 * std::sin(c * 0.9 + f * 0.7) * std::cos(c * 0.37 - f * 0.45);
            int height = 10 + static_cast<int>(tongue * 34) + Next(4);
            for (int d = 0; d < height && d < kFireHeight; ++d) {
                int y = kFireHeight - 1 - d;
                int level = 7 - d * 7 / height;
                px[static_cast<size_t>(y) * w + f * kFireFrameWidth + c] = static_cast<unsigned char>(level < 1 ? 1 : level);
            }
        }
    return px;
}

bool Inside(double x, double y, double cx, double cy, double rx, double ry);

constexpr int kViewfinderWidth = 168, kViewfinderHeight = 120, kBulbSide = 60;

// Palette indexes: 0 transparent, 1 white, 2 light grey (the brackets' shadow).
std::vector<unsigned char> ViewfinderPixels() {
    int w = kViewfinderWidth, h = kViewfinderHeight;
    std::vector<unsigned char> px(static_cast<size_t>(w) * h, 0);
    auto set = [&](int x, int y, unsigned char v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = v;
    };
    // Corner brackets 24 long and 3 thick, 6 in from the edges, with a grey shadow.
    for (int corner = 0; corner < 4; ++corner) {
        int sx = corner % 2 == 0 ? 1 : -1, sy = corner < 2 ? 1 : -1;
        int ox = corner % 2 == 0 ? 6 : w - 7, oy = corner < 2 ? 6 : h - 7;
        for (int pass = 0; pass < 2; ++pass)  // the shadow one pixel down and right, then the bracket
            for (int t = 0; t < 24; ++t)
                for (int k = 0; k < 3; ++k) {
                    int d = pass == 0 ? 1 : 0;
                    unsigned char v = pass == 0 ? 2 : 1;
                    set(ox + sx * t + d, oy + sy * k + d, v);
                    set(ox + sx * k + d, oy + sy * t + d, v);
                }
    }
    // The centre mark: a small cross in a square.
    for (int t = -8; t <= 8; ++t) {
        set(w / 2 + t, h / 2, 1);
        set(w / 2, h / 2 + t, 1);
    }
    for (int t = -14; t <= 14; ++t)
        for (int e : {-14, 14}) {
            set(w / 2 + t, h / 2 + e, 1);
            set(w / 2 + e, h / 2 + t, 1);
        }
    return px;
}

// A round bulb in the upper part of the square over a short base in the middle.
std::vector<unsigned char> Bulb() {
    std::vector<unsigned char> mask(kBulbSide * kBulbSide, 0);
    for (int r = 0; r < kBulbSide; ++r)
        for (int c = 0; c < kBulbSide; ++c) {
            bool on = Inside(c, r, 29.5, 26, 24, 24) || (r >= 46 && r < 58 && c >= 21 && c < 39);
            mask[r * kBulbSide + c] = on ? 1 : 0;
        }
    return mask;
}

const png_color kBlotPalette[4] = {{40, 36, 32}, {128, 128, 128}, {236, 236, 236}, {255, 255, 255}};
const png_color kViewfinderPalette[3] = {{0, 0, 0}, {255, 255, 255}, {200, 200, 200}};
const png_color kFirePalette[8] = {{0, 0, 0},     {96, 8, 0},     {150, 20, 0},   {200, 50, 0},
                                   {235, 90, 10}, {250, 140, 20}, {255, 200, 60}, {255, 240, 150}};

// Index 0 is fully transparent when transparent is set.
bool EncodePng(const std::vector<unsigned char>& px, int width, int height, const png_color* palette, int colours,
               bool transparent, std::vector<unsigned char>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colours);
    if (transparent) {
        png_byte alpha = 0;
        png_set_tRNS(png, info, &alpha, 1, nullptr);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&px[static_cast<size_t>(y) * width]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool Inside(double x, double y, double cx, double cy, double rx, double ry) {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
}

// Five toes in the upper left part, a sole below them reaching the bottom row.
std::vector<unsigned char> Footprint() {
    struct Toe { double cx, cy, rx, ry; } toes[] = {{5, 7, 3.5, 4.5}, {12, 4, 3, 3.5}, {18.5, 3.5, 2.5, 3},
                                                    {24, 5, 2.2, 2.6}, {28.5, 8, 2, 2.2}};
    std::vector<unsigned char> mask(kFootRows * kFootColumns, 0);
    for (int r = 0; r < kFootRows; ++r)
        for (int c = 0; c < kFootColumns; ++c) {
            bool on = Inside(c, r, 15, 29.5, 13, 15.5);  // the sole, rows 14 … 44
            for (const Toe& t : toes) on = on || Inside(c, r, t.cx, t.cy, t.rx, t.ry);
            mask[r * kFootColumns + c] = on ? 1 : 0;
        }
    return mask;
}

// ---- The sticker, particle and film effects' pictures ----------------------------------

constexpr int kStarWidth = 66, kStarHeight = 63, kLipsWidth = 130, kLipsHeight = 101;
constexpr int kBalloonFrameWidth = 51, kBalloonHeight = 70, kGhostWidth = 113, kGhostHeight = 141;
constexpr int kCompanionWidth = 58, kCompanionHeight = 78, kScreamWidth = 240, kScreamHeight = 196;
constexpr int kGlyphs = 26, kGlyphSide = 8, kBalloonMaskSide = 60, kBurstSide = 82;

// Inside the polygon of n points (even-odd rule).
bool InPolygon(double x, double y, const double* px, const double* py, int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    return in;
}

// A five-pointed star filling the picture: index 1 on the background 0.
std::vector<unsigned char> StarPixels() {
    double xs[10], ys[10];
    for (int k = 0; k < 10; ++k) {
        double r = k % 2 == 0 ? 31 : 12.5, a = -M_PI / 2 + k * M_PI / 5;
        xs[k] = 33 + r * std::cos(a);
        ys[k] = 33 + r * std::sin(a);
    }
    std::vector<unsigned char> px(kStarWidth * kStarHeight, 0);
    for (int y = 0; y < kStarHeight; ++y)
        for (int x = 0; x < kStarWidth; ++x) px[y * kStarWidth + x] = InPolygon(x + 0.5, y + 0.5, xs, ys, 10) ? 1 : 0;
    return px;
}

// Two lips, the upper with a dip in the middle, parted by a thin line.
std::vector<unsigned char> LipsPixels() {
    std::vector<unsigned char> px(kLipsWidth * kLipsHeight, 0);
    for (int y = 0; y < kLipsHeight; ++y)
        for (int x = 0; x < kLipsWidth; ++x) {
            double u = (x - 64.5) / 62.0;
            if (u <= -1 || u >= 1) continue;
            double top = 50 - 44 * std::sqrt(1 - u * u) + 14 * std::exp(-u * u * 40);
            double bottom = 52 + 46 * std::sqrt(1 - u * u);
            bool parted = std::fabs(y - 50.5 - 3 * std::cos(u * 1.5)) < 1.5;
            if (y >= top && y <= bottom && !parted) px[y * kLipsWidth + x] = y < 51 ? 1 : 2;
        }
    return px;
}

// Frame 0 a round balloon on its string, frame 1 its burst: shards thrown outwards.
std::vector<unsigned char> BalloonStripPixels() {
    int w = 2 * kBalloonFrameWidth;
    std::vector<unsigned char> px(static_cast<size_t>(w) * kBalloonHeight, 0);
    for (int y = 0; y < kBalloonHeight; ++y)
        for (int x = 0; x < kBalloonFrameWidth; ++x) {
            bool body = Inside(x, y, 25, 26, 22, 25);
            bool knot = y >= 51 && y < 55 && std::abs(x - 25) <= 55 - y;
            bool string = y >= 55 && y < 69 && x == 25 + static_cast<int>(2 * std::sin(y * 0.6));
            if (body || knot || string) px[static_cast<size_t>(y) * w + x] = 1;
            double dx = x - 25, dy = y - 28, a = std::atan2(dy, dx), d = std::sqrt(dx * dx + dy * dy);
            bool shard = d > 6 && d < 24 && std::fmod(a + M_PI + 8, M_PI / 4) < 0.22;
            if (shard) px[static_cast<size_t>(y) * w + kBalloonFrameWidth + x] = 1;
        }
    return px;
}

// A sheet ghost with two dark eyes and a wavy hem: 1 white, 2 eyes, 0 transparent.
std::vector<unsigned char> GhostPixels() {
    std::vector<unsigned char> px(kGhostWidth * kGhostHeight, 0);
    for (int y = 0; y < kGhostHeight; ++y)
        for (int x = 0; x < kGhostWidth; ++x) {
            bool head = Inside(x, y, 56, 52, 48, 48);
            double hem = 128 + 8 * std::sin(x * 0.28);
            bool body = y >= 52 && y < hem && x >= 8 && x <= 104;
            if (!head && !body) continue;
            bool eye = Inside(x, y, 40, 50, 7, 10) || Inside(x, y, 72, 50, 7, 10);
            px[y * kGhostWidth + x] = eye ? 2 : 1;
        }
    return px;
}

// A small bat: wings spread from a round body.
std::vector<unsigned char> CompanionPixels() {
    std::vector<unsigned char> px(kCompanionWidth * kCompanionHeight, 0);
    for (int y = 0; y < kCompanionHeight; ++y)
        for (int x = 0; x < kCompanionWidth; ++x) {
            double u = (x - 28.5) / 27.0;
            bool wing = std::fabs(u) < 1 && y > 30 - 14 * std::fabs(u) && y < 48 - 6 * std::cos(std::fabs(u) * 9);
            bool body = Inside(x, y, 28.5, 42, 7, 12);
            if (wing || body) px[y * kCompanionWidth + x] = 1;
        }
    return px;
}

// A pale face with wide eyes and an open mouth over bands of sunset colours (indexes 0 …
// 7 the bands, 8 the face, 9 the dark features).
std::vector<unsigned char> ScreamPixels() {
    std::vector<unsigned char> px(kScreamWidth * kScreamHeight, 0);
    for (int y = 0; y < kScreamHeight; ++y)
        for (int x = 0; x < kScreamWidth; ++x) {
            int band = static_cast<int>((y + 10 * std::sin(x * 0.05)) / 26);
            unsigned char v = static_cast<unsigned char>(std::min(std::max(band, 0), 7));
            if (Inside(x, y, 120, 90, 40, 58)) v = 8;
            if (Inside(x, y, 104, 72, 8, 12) || Inside(x, y, 136, 72, 8, 12) || Inside(x, y, 120, 118, 10, 18)) v = 9;
            px[y * kScreamWidth + x] = v;
        }
    return px;
}

// 26 glyphs of 8 x 8 side by side, each a pattern of strokes of its own: 1 lit, 0 dark.
std::vector<unsigned char> GlyphStripPixels() {
    int w = kGlyphs * kGlyphSide;
    std::vector<unsigned char> px(static_cast<size_t>(w) * kGlyphSide, 0);
    for (int g = 0; g < kGlyphs; ++g)
        for (int stroke = 0; stroke < 4; ++stroke) {
            int kind = Next(3), at = 1 + Next(6);
            for (int t = 1; t < 7; ++t) {
                int x = kind == 0 ? at : t, y = kind == 1 ? at : t;
                if (kind == 2) x = kGlyphSide - 1 - t;
                px[static_cast<size_t>(y) * w + g * kGlyphSide + x] = 1;
            }
        }
    return px;
}

std::vector<unsigned char> Disc(int side) {
    std::vector<unsigned char> mask(static_cast<size_t>(side) * side, 0);
    double c = (side - 1) / 2.0;
    for (int r = 0; r < side; ++r)
        for (int k = 0; k < side; ++k) mask[static_cast<size_t>(r) * side + k] = Inside(k, r, c, c * 0.85, c * 0.8, c * 0.85) ? 1 : 0;
    return mask;
}

// Sparks on twelve rays around an empty centre.
std::vector<unsigned char> Burst() {
    std::vector<unsigned char> mask(kBurstSide * kBurstSide, 0);
    double c = (kBurstSide - 1) / 2.0;
    for (int r = 0; r < kBurstSide; ++r)
        for (int k = 0; k < kBurstSide; ++k) {
            double dx = k - c, dy = r - c, d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) + M_PI;
            bool ray = std::fmod(a, M_PI / 6) < 0.12 && d > 8 && d < c;
            bool spark = std::fmod(d, 9) < 2.5;
            mask[static_cast<size_t>(r) * kBurstSide + k] = ray && spark ? 1 : 0;
        }
    return mask;
}

const png_color kStarPalette[2] = {{0, 0, 0}, {250, 230, 80}};
const png_color kLipsPalette[3] = {{255, 255, 255}, {200, 20, 40}, {170, 10, 30}};
const png_color kBalloonPalette[2] = {{0, 0, 0}, {255, 255, 255}};
const png_color kGhostPalette[3] = {{0, 0, 0}, {245, 245, 250}, {30, 30, 40}};
const png_color kScreamPalette[10] = {{250, 120, 30}, {240, 100, 40}, {220, 80, 50}, {180, 70, 70},
                                      {110, 80, 120}, {60, 80, 140}, {40, 60, 110}, {30, 40, 80},
                                      {235, 220, 190}, {40, 30, 30}};
const png_color kGlyphPalette[2] = {{0, 0, 0}, {60, 240, 90}};

void WriteBytes(FILE* f, const char* name, const std::vector<unsigned char>& bytes, int perLine) {
    std::fprintf(f, "const unsigned char %s[%zu] = {", name, bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(f, "%s%u,", i % perLine == 0 ? "\n    " : " ", bytes[i]);
    std::fprintf(f, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.inc\n", argv[0]);
        return 2;
    }
    std::vector<unsigned char> png, fire, viewfinder, star, lips, balloons, ghost, companion, scream, glyphs;
    if (!EncodePng(BlotPixels(), kBlotSide, kBlotSide, kBlotPalette, 4, false, &png) ||
        !EncodePng(FirePixels(), kFireFrames * kFireFrameWidth, kFireHeight, kFirePalette, 8, false, &fire) ||
        !EncodePng(ViewfinderPixels(), kViewfinderWidth, kViewfinderHeight, kViewfinderPalette, 3, true, &viewfinder) ||
        !EncodePng(StarPixels(), kStarWidth, kStarHeight, kStarPalette, 2, false, &star) ||
        !EncodePng(LipsPixels(), kLipsWidth, kLipsHeight, kLipsPalette, 3, false, &lips) ||
        !EncodePng(BalloonStripPixels(), 2 * kBalloonFrameWidth, kBalloonHeight, kBalloonPalette, 2, false, &balloons) ||
        !EncodePng(GhostPixels(), kGhostWidth, kGhostHeight, kGhostPalette, 3, true, &ghost) ||
        !EncodePng(CompanionPixels(), kCompanionWidth, kCompanionHeight, kGhostPalette, 3, true, &companion) ||
        !EncodePng(ScreamPixels(), kScreamWidth, kScreamHeight, kScreamPalette, 10, false, &scream) ||
        !EncodePng(GlyphStripPixels(), kGlyphs * kGlyphSide, kGlyphSide, kGlyphPalette, 2, false, &glyphs)) {
        std::fprintf(stderr, "effect_art: cannot encode a picture\n");
        return 1;
    }
    FILE* f = std::fopen(argv[1], "w");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Written by slideshow/tools/effect_art: the effects' built-in pictures.\n");
    std::fprintf(f, "constexpr int kSprayBlotSide = %d;\n", kBlotSide);
    WriteBytes(f, "kSprayBlotPng", png, 16);
    std::fprintf(f, "constexpr int kFootprintRows = %d, kFootprintColumns = %d;\n", kFootRows, kFootColumns);
    WriteBytes(f, "kFootprintMask", Footprint(), kFootColumns);
    std::fprintf(f, "// The screen effects' pictures (placeholders of our own drawing).\n");
    WriteBytes(f, "kFireStripPng", fire, 16);
    WriteBytes(f, "kViewfinderPng", viewfinder, 16);
    std::fprintf(f, "constexpr int kBulbSide = %d;\n", kBulbSide);
    WriteBytes(f, "kBulbMask", Bulb(), kBulbSide);
    WriteBytes(f, "kStarPng", star, 16);
    WriteBytes(f, "kLipsPng", lips, 16);
    WriteBytes(f, "kBalloonStripPng", balloons, 16);
    WriteBytes(f, "kGhostPng", ghost, 16);
    WriteBytes(f, "kGhostCompanionPng", companion, 16);
    WriteBytes(f, "kScreamPng", scream, 16);
    WriteBytes(f, "kGlyphStripPng", glyphs, 16);
    std::fprintf(f, "constexpr int kBalloonMaskSide = %d, kBurstMaskSide = %d;\n", kBalloonMaskSide, kBurstSide);
    WriteBytes(f, "kBalloonMask", Disc(kBalloonMaskSide), kBalloonMaskSide);
    WriteBytes(f, "kBurstMask", Burst(), kBurstSide);
    return std::fclose(f) == 0 ? 0 : 1;
}
