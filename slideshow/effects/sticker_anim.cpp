// The animated sticker screen effects: balloons that grow and fade, twinkling stars,
// fireworks, a ghost with its companion, kiss marks, balloons that rise and burst, and a
// picture that swoops in. Their shapes are built into the library (effect_art); positions
// and paths are pixels of the frame as it stands, never scaled to its size.
#include "effect_classes.h"
#include "screen_effect.h"
#include "transition.h"  // the class table and class generators

#include <krv/krv_2dengine.h>
#include <krv/krv_limits.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "art/effect_art.inc"

namespace {

using Pixel = CScreenEffect::Pixel;

// The cast to unsigned keeps the remainders its callers take from going negative when the drawn
// int is negative.
unsigned Step(ClassGenerator& g) { return static_cast<unsigned>(g.Rand(-1)); }

// Having a buffer is what counts as decoded. Restart asks this to skip work already done, and Draw
// to leave the frame alone when decoding gave nothing.
bool Decoded(CKrvGrpBitmap& b) { return b.GetBuffer() != nullptr; }

void DecodePicture(CKrvGrpBitmap& b, const unsigned char* bytes, size_t size) {
    // A failure is not reported here, so callers find out through Decoded. The const_casts are
    // there because Decode takes non-const pointers.
    b.Decode(const_cast<unsigned char*>(bytes), static_cast<int>(size), const_cast<char*>("image/png"));
}

// A column spread over the frame's width: base plus a little jitter, or 5 near the edge.
int Spread(ClassGenerator& g, int base) {
    // The test and the result take separate draws. Base 100 gives 95 to 104, while base 2 with
    // draws 9 and 0 passes the test as 11 and returns -3, so a caller must cope with a negative
    // column.
    if (base + static_cast<int>(Step(g) % 10) > 10) return base + static_cast<int>(Step(g) % 10) - 5;
    return 5;
}

// The mask resampled to side x side into scratch; false when nothing is to be drawn.
bool Resampled(std::vector<unsigned char>& scratch, const unsigned char* mask, int maskSide, int side) {
    // A balloon of age 0 has size 0 and ends here.
    if (side < 1) return false;
    // The buffer belongs to the effect and is reused from frame to frame. It holds the mask row by
    // row, so cell (i, j) is at i * side + j.
    scratch.resize(static_cast<size_t>(side) * side);
    Krv_2DEngineResample(scratch.data(), const_cast<unsigned char*>(mask), maskSide, maskSide, side, side);
    return true;
}

// The shape as a tinting mask over the picture: the 32-bit sprite stamp of the drawing
// engine, with the whole colour.
void Tint(CKrvGrpBitmap& shape, Pixel* under, Pixel* out, int frame, int frameWidth, int w, int h, int cx, int cy,
          int outW, int outH, unsigned colour, int freePlacement, int level) {
    // A single picture passes frame 0 and its whole width; the balloon strip passes a cell width
    // of 51 and picks cell 0 or 1. Under and out may be the same buffer, as the stars do to stamp
    // in place.
    krv::DrawSticker32(shape.GetBuffer(), under, out, frame, frameWidth, shape.GetHeight(), shape.GetWidth(),
                       shape.GetHeight(), w, h, cx, cy, outW, outH, colour, freePlacement, level);
}

// One reusable slot: active 0 means free, and age counts the frames since it was taken, which sets
// size and strength. An effect frees the slot after its last age.
struct Particle {
    int active = 0, age = 0, x = 0, y = 0;
    unsigned colour = 0;
};

// A place drawn before the picture's margins were known moves to a random point of it.
void OntoTheFrame(Particle& s, ClassGenerator& g, int w, int h) {
    // A coordinate that is already 0 or more is kept and takes no draw.
    if (s.x < 0) s.x = g.Rand(w);
    if (s.y < 0) s.y = g.Rand(h);
}

// ES00000002: up to three balloons grow and fade at random places, the picture showing
// through more every frame.
class CBalloons : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    // Shared by all objects of the class, so the sequence runs on across runs and instances.
    static ClassGenerator s_random;
    Particle m_Balloons[3];
    std::vector<unsigned char> m_Mask, m_Scratch;

    void Restart(CKrvGrpBitmap*) override {
        // The mask is copied once and kept; the slots are cleared at every restart, so no balloon
        // of an earlier run lives on.
        if (m_Mask.empty()) m_Mask.assign(kBalloonMask, kBalloonMask + sizeof kBalloonMask);
        for (Particle& b : m_Balloons) b.active = 0;
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        Pixel* px = to->GetBuffer();
        int64_t n = static_cast<int64_t>(w) * h;
        for (Particle& b : m_Balloons) {
            if (!b.active) {
                // A free slot is taken with a chance of one in three per frame.
                if (Step(s_random) % 3 != 0) continue;
                b.active = 1;
                b.age = 0;
                b.x = static_cast<int>(Step(s_random) % 180) + 30;
                b.y = static_cast<int>(Step(s_random) % 136) + 30;
                // The three draws happen in the order written, so swapping them changes the
                // colours a given sequence yields. Each channel ends at 254.
                unsigned blue = Step(s_random) % 255, green = Step(s_random) % 255, red = Step(s_random) % 255;
                b.colour = 0xFF000000u | red << 16 | green << 8 | blue;
                continue;  // shown from the next frame
            }
            // Growth is quadratic: ages 0 to 9 give e from 0 to 81.
            int e = std::max(std::min(b.age * b.age, 99), b.age);
            // Scaled by the shorter side: on 640 x 480, age 5 gives 25 * 480 / 196 = 61 pixels and
            // age 9 gives 198. On tiny frames the age itself is the least size.
            int size = std::max(h < w ? e * h / 196 : e * w / 240, b.age);
            if (Resampled(m_Scratch, m_Mask.data(), kBalloonMaskSide, size)) {
                // The picture's share of the blend: 51 at age 1, the first one visible, and 255 at
                // age 9.
                int level = (b.age + 1) * 255 / 10;
                for (int i = 0; i < size; ++i)
                    for (int j = 0; j < size; ++j) {
                        if (m_Scratch[static_cast<size_t>(i) * size + j] != 1) continue;
                        // The mask is centred on (x, y). The index is 64 bits wide and checked
                        // against the whole buffer before it is used.
                        int64_t idx = b.x + static_cast<int64_t>(b.y - size / 2 + i) * w + j - size / 2;
                        if (idx > 0 && idx < n) px[idx] = Krv_2DEngineBlendColor(b.colour, px[idx], level);
                    }
            }
            // The old age is compared, so age 9 is still drawn before the slot is freed.
            if (b.age++ == 9) b.active = 0;
        }
    }
};
ClassGenerator CBalloons::s_random;

// ES00000003: yellow stars pop up in a row along the top, grow and fade in three frames.
class CStars : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    static constexpr unsigned kColours[3] = {0xFFFAFA8Cu, 0xFFFAF500u, 0xFFFAB900u};
    Particle m_Stars[15];
    int m_nSpawnBound = 0;
    CKrvGrpBitmap m_Star;

    void Restart(CKrvGrpBitmap* to) override {
        // After the first successful decode a restart changes nothing: stars in flight and the
        // spawn bound carry over.
        if (Decoded(m_Star)) return;
        // Each division truncates: width 640 gives 66, width 320 gives 50 * 66 / 100 = 33, and a
        // width below 7 gives 0.
        m_nSpawnBound = to->GetWidth() * 100 / 640 * 66 / 100;
        DecodePicture(m_Star, kStarPng, sizeof kStarPng);
        for (Particle& s : m_Stars) s.active = 0;
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        if (!Decoded(m_Star)) return;
        Pixel* px = to->GetBuffer();
        int sw = m_Star.GetWidth(), sh = m_Star.GetHeight();
        // Counts from 1 because k also sets the column: at width 640 the first star's base is 42 +
        // 21 = 63.
        for (int k = 1; k <= 15; ++k) {
            Particle& s = m_Stars[k - 1];
            if (s.active) {
                // Ages 1 to 3 give a quarter, a half and three quarters of the picture's size,
                // with levels 150, 100 and 50.
                int dw = sw * s.age / 4, dh = sh * s.age / 4;
                // Lines are stored from the bottom up, so h - y turns a small y into a place near
                // the top. Half the missing size is added to the column and taken from the line to
                // keep the centre still while the star grows.
                Tint(m_Star, px, px, 0, sw, w, h, s.x + (sw - dw) / 2, h - s.y - (sh - dh) / 2, dw, dh, s.colour, 1,
                     200 - 50 * s.age);
                if (s.age++ == 3) s.active = 0;
                continue;
            }
            // About one free slot in five is taken: with bound 66, the 14 multiples of 5 from 0 to
            // 65. A bound of 0 skips the draw and spawns every time.
            if (m_nSpawnBound != 0 && s_random.Rand(m_nSpawnBound) % 5 != 0) continue;
            s.active = 1;
            // Starts at 1 because age 0 would have no size; the first drawing comes with the next
            // frame.
            s.age = 1;
            s.x = Spread(s_random, k * (w / 15) + w / 30);
            int top = h / 10;
            // As in Spread, the value tested and the value kept come from different draws. At
            // height 480 the result is 48 to 63.
            s.y = top + static_cast<int>(Step(s_random) & 15) > 5 ? top + static_cast<int>(Step(s_random) & 15) : 5;
            s.colour = kColours[Step(s_random) % 3];
            // Spread can return a negative column on a narrow frame, which is replaced here.
            OntoTheFrame(s, s_random, w, h);
        }
    }
};
ClassGenerator CStars::s_random;
// Before C++17, an array indexed at run time needs this definition outside the class to link.
constexpr unsigned CStars::kColours[3];

// ES00000004: firework bursts expand over the upper half in solid colour and fade over
// their last two frames. The bursts keep their state from run to run.
class CFireworks : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    unsigned m_Colours[7] = {};
    Particle m_Bursts[7];
    std::vector<unsigned char> m_Scratch;

    void Restart(CKrvGrpBitmap*) override {
        const unsigned colours[7] = {0xFF2613FCu, 0xFF0072FCu, 0xFF00F5FCu, 0xFF00FC58u,
                                     0xFFFCFC00u, 0xFFFC5500u, 0xFFF700FCu};
        // The colours must be in place before Draw picks one; until the first restart they are all
        // 0.
        std::copy(colours, colours + 7, m_Colours);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int, int w, int h) override {
        Pixel* px = to->GetBuffer();
        int64_t n = static_cast<int64_t>(w) * h;
        for (int k = 1; k <= 7; ++k) {
            Particle& b = m_Bursts[k - 1];
            if (!b.active) {
                // 17 of the 82 remainders are multiples of 5, so about one free slot in five
                // starts a burst.
                if ((Step(s_random) % 82) % 5 != 0) continue;
                b.active = 1;
                b.age = 0;
                b.x = Spread(s_random, k * (w / 7) + w / 14);
                int hh = h / 2;
                // Frames less than two lines high have no upper half to draw a line from.
                if (hh == 0) {
                    b.y = 15;
                } else {
                    int r = s_random.Rand(hh);
                    // The first draw only decides whether the line is 15; otherwise a second one
                    // gives 15 to hh + 14.
                    b.y = r < 1 ? 15 : s_random.Rand(hh) + 15;
                }
                b.colour = m_Colours[Step(s_random) % 7];
                continue;
            }
            // The side grows by 9 a frame, from 10 at age 0 to 73 at age 7; age 8 takes the mask's
            // own size.
            int c = b.age * 9 > 71 ? kBurstMaskSide : b.age * 9 + 10;
            // 0 keeps the colour solid up to age 6; then the picture's share is 85 at age 7 and
            // 170 at age 8.
            int level = b.age >= 7 ? b.age * 85 - 510 : 0;
            if (Resampled(m_Scratch, kBurstMask, kBurstMaskSide, c))
                for (int i = 0; i < c; ++i)
                    for (int j = 0; j < c; ++j) {
                        if (m_Scratch[static_cast<size_t>(i) * c + j] != 1) continue;
                        int64_t idx = (b.x - c / 2 + j) + static_cast<int64_t>(b.y - c / 2 + i) * w;
                        // Index 0 must be left out as well: the mirrored place n - 0 would be one
                        // past the end of the buffer.
                        if (idx <= 0 || idx >= n) continue;
                        Pixel& at = px[n - idx];  // through the picture's centre: the upper half
                        at = Krv_2DEngineBlendColor(b.colour, at, level);
                    }
            // Compared after counting, so a burst lasts nine drawn frames, ages 0 to 8.
            if (++b.age == 9) b.active = 0;
        }
    }
};
ClassGenerator CFireworks::s_random;

struct Point {
    int x, y;
};

// The number of points is repeated as the factor 45 in Draw; change both together.
constexpr Point kGhostPath[45] = {
    {111, 111}, {111, 111}, {111, 111}, {109, 111}, {108, 109}, {106, 106}, {106, 100}, {107, 94}, {108, 90},
    {111, 85},  {114, 83},  {116, 81},  {125, 82},  {132, 84},  {134, 86},  {138, 90},  {139, 93}, {139, 96},
    {139, 102}, {137, 105}, {135, 110}, {133, 112}, {127, 118}, {123, 120}, {119, 120}, {118, 120}, {116, 120},
    {114, 116}, {112, 112}, {112, 109}, {112, 104}, {115, 100}, {118, 95},  {120, 93},  {122, 93},  {125, 93},
    {125, 94},  {126, 95},  {126, 96},  {126, 97},  {124, 99},  {124, 99},  {122, 99},  {120, 100}, {120, 100}};
// Its 38 points are likewise tied to a factor in Draw. The equal points at the end let the figure
// rest there.
constexpr Point kCompanionPath[38] = {
    {175, 178}, {171, 176}, {162, 174}, {148, 170}, {123, 164}, {108, 158}, {93, 151},  {75, 142},
    {61, 134},  {55, 129},  {53, 122},  {52, 115},  {57, 107},  {64, 102},  {83, 95},   {103, 92},
    {121, 87},  {142, 80},  {159, 74},  {174, 67},  {181, 61},  {183, 56},  {184, 52},  {184, 47},
    {181, 43},  {174, 37},  {166, 32},  {158, 26},  {146, 24},  {130, 22},  {117, 20},  {95, 18},
    {79, 16},   {68, 12},   {54, 7},    {49, 5},    {49, 5},    {49, 5}};
// One point for each of the ten steps of CScream; the wide jumps between them make the jitter.
constexpr Point kScreamPath[10] = {{120, 96}, {89, 97},  {139, 77},  {92, 114}, {143, 114},
                                   {89, 70},  {121, 115}, {83, 98}, {146, 78}, {120, 98}};

// ES00000005: a ghost drifts in along a curling path, its centre settling on the path,
// while a second figure flies across.
class CGhost : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    std::vector<Point> m_GhostPath, m_CompanionPath;
    CKrvGrpBitmap m_Ghost, m_Companion;

    void Restart(CKrvGrpBitmap*) override {
        // Both pictures must be there; if either failed, the next restart decodes both again.
        if (Decoded(m_Ghost) && Decoded(m_Companion)) return;
        m_GhostPath.assign(std::begin(kGhostPath), std::end(kGhostPath));
        m_CompanionPath.assign(std::begin(kCompanionPath), std::end(kCompanionPath));
        DecodePicture(m_Ghost, kGhostPng, sizeof kGhostPng);
        DecodePicture(m_Companion, kGhostCompanionPng, sizeof kGhostCompanionPng);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int, int) override {
        if (!Decoded(m_Ghost) || !Decoded(m_Companion)) return;
        // Progress must stay below 100: 99 gives index 44, the last point, while 100 would give
        // 45.
        Point g = m_GhostPath[p * 45 / 100];
        int gw = m_Ghost.GetWidth(), gh = m_Ghost.GetHeight();
        m_Ghost.BlendBitmap(to, g.x + (gw - KrvPercentOf(p, gw)) / 2, g.y + (gh - KrvPercentOf(p, gh)) / 2, static_cast<unsigned char>(p));
        // Progress 99 gives 3762 / 100 = 37, the last point.
        Point c = m_CompanionPath[p * 38 / 100];
        // Drawn second, so it lies over the ghost, and at twice its opacity. At p = 99 that is
        // 198, which still fits the byte.
        m_Companion.BlendBitmap(to, c.x, c.y, static_cast<unsigned char>(2 * p));
    }
};

// ES00000006: red and pink kiss marks appear at random places and grow.
class CKiss : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    static constexpr unsigned kColours[3] = {0xFFFF1326u, 0xFFFF7200u, 0xFFFF00F7u};
    Particle m_Marks[6];
    int m_nSpawnBound = 0;
    CKrvGrpBitmap m_Lips;

    void Restart(CKrvGrpBitmap*) override {
        if (Decoded(m_Lips)) return;
        // With Draw's test for multiples of 50, three values of 130 (0, 50 and 100) start a mark,
        // about one in 43 per free slot and frame.
        m_nSpawnBound = 130;
        DecodePicture(m_Lips, kLipsPng, sizeof kLipsPng);
        for (Particle& m : m_Marks) m.active = 0;
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int, int w, int h) override {
        if (!Decoded(m_Lips)) return;
        // Marks are read against the untouched frame and written to this copy, so one mark is not
        // blended with another. The copy goes back once, after the loop.
        std::memcpy(work->GetBuffer(), to->GetBuffer(), static_cast<size_t>(Count(w, h)) * sizeof(Pixel));
        int lw = m_Lips.GetWidth(), lh = m_Lips.GetHeight();
        for (Particle& m : m_Marks) {
            if (m.active) {
                // Ages 1 to 9 give tenths of the full size: a width of 60 grows from 6 to 54 while
                // the level falls from 180 to 20.
                int dw = lw * m.age / 10, dh = lh * m.age / 10;
                Tint(m_Lips, to->GetBuffer(), work->GetBuffer(), 0, lw, w, h, m.x + (lw - dw) / 2, m.y + (lh - dh) / 2,
                     dw, dh, m.colour, 1, 200 - 20 * m.age);
                if (m.age++ == 9) m.active = 0;
                continue;
            }
            if (m_nSpawnBound != 0 && s_random.Rand(m_nSpawnBound) % 50 != 0) continue;
            m.active = 1;
            m.age = 1;
            // Keeps the position 30 pixels clear of either side: at width 640, columns 30 to 609.
            m.x = s_random.Rand(w - 60) + 30;
            m.y = s_random.Rand(h - 60) + 30;
            m.colour = kColours[Step(s_random) % 3];
            OntoTheFrame(m, s_random, w, h);
        }
        *to = *work;
    }
};
ClassGenerator CKiss::s_random;
constexpr unsigned CKiss::kColours[3];

// ES00000007: three balloons rise, swell and burst; a restarted span sends them up again
// from the bottom.
class CBurstingBalloons : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    static ClassGenerator s_random;
    static constexpr unsigned kColours[7] = {0xFFFC1326u, 0xFFFC7200u, 0xFFFCF500u, 0xFF58FC00u,
                                             0xFF00FCFCu, 0xFF0055FCu, 0xFFFC00F7u};
    // The size of one cell of the strip: cell 0 is the whole balloon, cell 1 the burst one.
    static constexpr int kFrameWidth = 51, kFrameHeight = 70;
    // Present is nonzero until the balloon bursts; y is the distance down from the top, so rising
    // lowers it.
    struct Balloon {
        int present = 0, x = 0, y = 0, spare = 0;
        unsigned colour = 0;
        int rise = 0;
    } m_Balloons[3];
    CKrvGrpBitmap m_Strip;

    void Place(Balloon& b, int k, int w, int h) {
        // One balloon in the middle of each third: at width 600 the bases are 100, 300 and 500.
        b.x = Spread(s_random, w / 6 + k * (w / 3));
        b.y = h - static_cast<int>(Step(s_random) % 70);
    }
    void Restart(CKrvGrpBitmap* to) override {
        int w = to->GetWidth(), h = to->GetHeight();
        if (!Decoded(m_Strip)) {
            DecodePicture(m_Strip, kBalloonStripPng, sizeof kBalloonStripPng);
            for (int k = 0; k < 3; ++k) {
                Balloon& b = m_Balloons[k];
                b.present = 1;
                Place(b, k, w, h);
                // Kept beyond the block below because its low bits also set the rise; when m is 0
                // it stays 0 and the rise is 5.
                unsigned last = 0;
                int m = (h - 70) / 2;
                b.spare = m;
                if (m != 0) {
                    last = Step(s_random);
                    b.spare = m + static_cast<int>(last % static_cast<unsigned>(m));
                }
                b.colour = kColours[Step(s_random) % 7];
                int low = static_cast<int>(last & 3);
                // Low bits 0, 1, 2 and 3 give a rise of 5, 6, 3 and 4 lines a frame.
                b.rise = (low >= 2 ? low - 4 : low) + 5;  // the two low bits, signed
                // The value is dropped, but the draw moves the shared sequence on; without it the
                // later positions and colours would differ.
                Step(s_random);
            }
        } else if (m_nLastTime != -1) {
            // Only the places are new; colour, rise and present carry over.
            for (int k = 0; k < 3; ++k) Place(m_Balloons[k], k, w, h);
        }
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap* work, int p, int w, int h) override {
        if (!Decoded(m_Strip)) return;
        std::memcpy(work->GetBuffer(), to->GetBuffer(), static_cast<size_t>(Count(w, h)) * sizeof(Pixel));
        // Unlike the kiss marks, each balloon is copied back before the next is drawn, so a later
        // one tints the frame with the earlier ones on it.
        for (Balloon& b : m_Balloons) {
            Pixel *under = to->GetBuffer(), *out = work->GetBuffer();
            auto stamp = [&](int frame, int cx, int cy, int dw, int dh, int level) {
                Tint(m_Strip, under, out, frame, kFrameWidth, w, h, cx, cy, dw, dh, b.colour, 0, level);
            };
            // Three phases: rising below 60, swelling from 60 to 84, bursting from 85.
            if (p < 60) {
                stamp(0, b.x, h - b.y, kFrameWidth, kFrameHeight, 160);
                b.x += static_cast<int>(Step(s_random) % 5) - 2;
                // The floor of 0 stops the balloon at the top of the frame.
                b.y = std::max(0, b.y - b.rise);
            } else {
                if (p <= 84) {
                    // The level holds at 160 up to p = 65, where fade is 4000, then falls: 153 at
                    // 66 and 38 at 84.
                    int q = p - 60, fade = 14400 - 160 * p;
                    // Nearly doubles in size: at p = 84 it is 99 x 137. The position shifts by
                    // half the growth, so the balloon swells about its centre.
                    stamp(0, b.x - kFrameWidth * q / 50, h + kFrameHeight * q / 50 - b.y, kFrameWidth + kFrameWidth * q / 25,
                          kFrameHeight + kFrameHeight * q / 25, fade > 3998 ? 160 : fade / 25);
                } else {
                    // Each frame a whole balloon bursts with a chance of one in seven. Once 0,
                    // present is not drawn again, so it stays burst.
                    if (b.present) b.present = static_cast<int>(Step(s_random) % 7);
                    // From 96 on every balloon shows the burst cell, whatever its draws gave.
                    stamp(p >= 96 || !b.present ? 1 : 0, b.x, h - b.y, kFrameWidth, kFrameHeight, 225);
                }
                b.x += static_cast<int>(Step(s_random) % 5) - 2;
                b.y += static_cast<int>(Step(s_random) % 5) - 2;
            }
            *to = *work;
        }
    }
};
ClassGenerator CBurstingBalloons::s_random;
constexpr unsigned CBurstingBalloons::kColours[7];

// ES00000008: a picture swoops in along a jittering path while fading in; drawn at full
// size, only its centre moves.
class CScream : public CScreenEffect {
    using CScreenEffect::CScreenEffect;
    int m_nSteps = 10;
    std::vector<Point> m_Path;
    CKrvGrpBitmap m_Picture;

    void Restart(CKrvGrpBitmap*) override {
        if (Decoded(m_Picture)) return;
        m_nSteps = 10;
        m_Path.assign(std::begin(kScreamPath), std::end(kScreamPath));
        DecodePicture(m_Picture, kScreamPng, sizeof kScreamPng);
    }
    void Draw(CKrvGrpBitmap* to, CKrvGrpBitmap*, int p, int, int) override {
        if (!Decoded(m_Picture)) return;
        // With ten steps, k is the tens digit of p, 0 to 9. The step count must match the path's
        // length, and p must stay below 100.
        int n = m_nSteps, k = p / (100 / n);
        int pw = m_Picture.GetWidth(), ph = m_Picture.GetHeight();
        int sw = k * pw / n, sh = k * ph / n;
        // The offset shrinks as the steps go on: for a width of 200 it is 99 at step 0, 50 at step
        // 5 and 10 at step 9.
        m_Picture.BlendBitmap(to, m_Path[k].x + (pw - std::max(sw, 1)) / 2, m_Path[k].y + (ph - std::max(sh, 1)) / 2,
                              static_cast<unsigned char>(p));
    }
};

// Ties each id to the generator of its class; a new effect here needs its own entry to be created.
const TransitionEntry kEntries[] = {
    {"ES00000002", MakeTransition<CBalloons>}, {"ES00000003", MakeTransition<CStars>},
    {"ES00000004", MakeTransition<CFireworks>}, {"ES00000005", MakeTransition<CGhost>},
    {"ES00000006", MakeTransition<CKiss>},     {"ES00000007", MakeTransition<CBurstingBalloons>},
    {"ES00000008", MakeTransition<CScream>},
};

}  // namespace

// The classes and the table sit in the unnamed namespace, so other sources reach these effects
// through this function and an id.
CKrvEffectProtoType* CreateStickerAnimEffect(const char* id, const char* name) {
    return CreateFromTable(kEntries, id, name);
}
