// The effect harness: every registered effect over odd and large sizes, every progress
// from 0 to 99 and a jump back in time, under the sanitizers. What must hold for all:
// the frame keeps its size and the run is the same in two fresh processes. What must
// hold per family: the empty transition changes nothing, the wipes and slides show the
// outgoing picture at p = 0 and copy only their inputs' colours (and the transparent
// black some leave), blends stay between their inputs' channels, screen effects that
// mirror, blur, roll or shake leave a picture of one colour as it is, and those that
// zoom, turn or cut it show it over black.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include "pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using effecttest::Filled;

constexpr unsigned int kFrom = 0xFF2040C0u, kTo = 0xFFE0A010u;
const std::pair<int, int> kSizes[] = {{1, 1}, {2, 3}, {9, 9}, {17, 5}, {176, 144}, {321, 241}, {640, 480}, {16, 635}};

// Transitions that only copy pixels of their two inputs, and those that blend them.
const std::set<std::string> kCopying = {"T000000050", "T000000060", "T000000080", "T000000090", "T000000170",
                                        "T000000180", "T000000190", "T000000330", "TKPJ000040", "T000000100",
                                        "T000000010", "T000000320", "TJJ0000040", "T000000210",
                                        "T000000211", "T000000410", "T000000411", "T000000560",
                                        "T000000360", "T000000380", "T000000370", "T000000430",
                                        "T000000440", "T000000540", "T000000240", "T000000250",
                                        "T000000150", "T000000270", "T000000030", "T000000040",
                                        "T000000310", "T000000350", "T000000470", "T000000471"};
const std::set<std::string> kBlending = {"T000000140", "T000000220", "T000000400", "TKPJ000020",
                                         "T000000390", "T000000230", "T000000460", "T000000480",
                                         "TS00000001", "T000000420", "TKPJ000030"};
// Tile flips: tiles of either picture, lightened while they turn, and the cleared colour.
// Paper rolls likewise: either picture, brightened on the roll, and the black some
// leave where the roll uncovered the picture.
const std::map<std::string, unsigned int> kTileFlips = {
    {"TJJ0000010", 0xFF000000u}, {"TJJ0000020", 0u}, {"TJJ0000060", 0u}, {"T000000490", 0u},
    {"TKPJ000100", kTo},         {"TKPJ000130", kTo}, {"TKPJ000420", 0u}, {"TKPJ000542", kTo},
    {"TKPJ000702", 0u},          {"TKPJ000790", kTo}, {"TKPJ000800", kTo}, {"TKPJ000860", 0u},
    {"TKPJ001010", kTo}};
// The box and the book page: either picture, the outgoing one brightened, the incoming
// one darkened towards black, and the black the box leaves where no face lands.
const std::set<std::string> kShaded = {"T000000520", "T000000260"};
// Fades through a colour: every channel lies between an input's and that colour's.
const std::map<std::string, unsigned int> kFadesThrough = {{"T000000200", 0xFF000000u}, {"T000000201", 0xFFFFFFFFu}};
// Screen effects that leave a picture of one colour as it is (a mirror, a blur), and
// those that recolour it (the corner panes add up where they overlap).
// Rolls, shakes, tilings, magnifications and openings only move or blend the picture
// with itself.
const std::set<std::string> kKeepOneColour = {"E000000000", "E000000100", "EJJ0000010", "E000000040",
                                              "E000000050", "E000000051", "E000000250", "E000000251",
                                              "E000000070", "EKPJ000030", "EKPJ000031", "E000000030",
                                              "E000000060", "EKPJ000010", "EJJ0000100", "E000000080",
                                              "E000000090", "E000000260"};
const std::set<std::string> kRecolouring = {"E000000110", "E000000120", "E000000130", "E000000160", "E000000220",
                                            "EJJ0000070", "EKPJ000040", "EKPJ000100", "E000000150",
                                            "E000000180", "EKPJ000210", "EKPJ000120", "EKPJ000121",
                                            "EKPJ000150", "EKPJ000170", "E000000210", "EJJ0000030",
                                            "EJJ0000060", "EKPJ000220", "ES00000002", "ES00000003",
                                            "ES00000004", "ES00000005", "ES00000006", "ES00000007",
                                            "ES00000008", "E000000010", "E000000020", "EKPJ000110",
                                            "EKPJ000190", "EKPJ000200", "EKPJ000230"};
// Zooms, twists, flips, bands and the puzzle: the picture, black where it does not land,
// and blends of the two.
const std::set<std::string> kOverBlack = {"EKPJ000020", "EKPJ000070", "EKPJ000080", "EKPJ000050", "EKPJ000051",
                                          "EKPJ000060", "EKPJ000090", "EKPJ000091", "EKPJ000160",
                                          "EJJ0000020"};
// Tiles lit while they appear over the picture, the glare and the snow.
const std::set<std::string> kLightening = {"E000000230", "E000000170", "E000000200"};
// Wipes whose p = 0 frame is the outgoing picture.
const std::set<std::string> kOutgoingAtZero = {"T000000050", "T000000060", "T000000090", "T000000170",
                                               "T000000180", "T000000190", "T000000330", "TKPJ000040",
                                               "T000000100", "TJJ0000040", "T000000220", "T000000200",
                                               "T000000201", "T000000210", "T000000211", "T000000410",
                                               "T000000411", "T000000400", "T000000560", "T000000230",
                                               "T000000490", "T000000360", "T000000380", "T000000370",
                                               "T000000150", "T000000270", "T000000030", "T000000420",
                                               "TKPJ000030", "T000000310", "T000000260"};
// Copying transitions that leave transparent black where neither picture lands.
const std::set<std::string> kLeavesTransparent = {"TJJ0000040", "T000000240", "T000000350", "T000000470",
                                                  "T000000471"};

struct Key {
    int type;
    std::string id;
};

std::vector<Key> AllEffects() {
    CKrvEffectMgr mgr;
    std::vector<Key> keys;
    for (int type : {KRV_EFFECT_TRANSITION, KRV_EFFECT_SCREEN})
        for (int i = 0; i < mgr.GetEffectCount(type); ++i) keys.push_back({type, mgr.GetEffect(type, i)->GetID()});
    return keys;
}

bool Between(unsigned int v, unsigned int a, unsigned int b) {
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned int c = v >> shift & 0xFF, x = a >> shift & 0xFF, y = b >> shift & 0xFF;
        if (c < std::min(x, y) || c > std::max(x, y)) return false;
    }
    return true;
}

// Every colour channel of v at least that of base (a lightened base).
bool NoDarker(unsigned int v, unsigned int base) {
    for (int shift = 0; shift < 24; shift += 8)
        if ((v >> shift & 0xFF) < (base >> shift & 0xFF)) return false;
    return true;
}

// Copies the pixels of like into b, keeping b's block when the sizes agree.
void Refill(CKrvGrpBitmap* b, const CKrvGrpBitmap& like) {
    CKrvGrpBitmap& src = const_cast<CKrvGrpBitmap&>(like);
    if (b->GetWidth() == src.GetWidth() && b->GetHeight() == src.GetHeight() && b->GetBuffer() != nullptr)
        std::memcpy(b->GetBuffer(), src.GetBuffer(), static_cast<size_t>(src.GetBufferLength()));
    else
        *b = like;
}

// Runs the effect over every size and progress (then back to p = 10), checks the
// invariants, and leaves a hash of every frame in *hash.
void DrawAll(const Key& key, uint64_t* out) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* effect = mgr.GetEffect(key.type, key.id.c_str());
    ASSERT_NE(effect, nullptr) << key.id;
    bool copying = kCopying.count(key.id) > 0, blending = kBlending.count(key.id) > 0;
    bool empty = key.id == "T000000000", transparent = kLeavesTransparent.count(key.id) > 0;
    auto through = kFadesThrough.find(key.id);
    bool fading = through != kFadesThrough.end();
    auto tiles = kTileFlips.find(key.id);
    bool flipping = tiles != kTileFlips.end();
    bool shaded = kShaded.count(key.id) > 0;
    bool oneColour = kKeepOneColour.count(key.id) > 0, recolouring = kRecolouring.count(key.id) > 0;
    bool overBlack = kOverBlack.count(key.id) > 0, lightening = kLightening.count(key.id) > 0;
    uint64_t& hash = *out;
    hash = 1469598103934665603ull;
    // A drawing class of a built family shows something other than the untouched
    // incoming picture somewhere in its run; a drawing-less stand-in never does.
    bool built = (copying || blending || fading || flipping || shaded || recolouring || overBlack || lightening) && !empty;
    bool drew = false;
    for (auto [w, h] : kSizes) {
        CKrvGrpBitmap work = Filled(w, h, 0xFF000000u);
        std::vector<int> progress;
        for (int p = 0; p < 100; ++p) progress.push_back(p);
        progress.push_back(10);  // back in time: the effect starts again
        const CKrvGrpBitmap fromColour = Filled(w, h, kFrom), toColour = Filled(w, h, kTo);
        CKrvGrpBitmap from, to;
        for (int p : progress) {
            Refill(&from, fromColour);  // used as scratch: fresh every frame
            Refill(&to, toColour);
            effect->Render(key.type == KRV_EFFECT_TRANSITION ? &from : nullptr, &to, &work, p * 100, 10000);
            ASSERT_EQ(to.GetWidth(), w) << key.id;
            ASSERT_EQ(to.GetHeight(), h) << key.id;
            const unsigned int* px = to.GetBuffer();
            ASSERT_NE(px, nullptr);
            size_t n = static_cast<size_t>(w) * h;
            // The family's rule for this frame, decided once: an exact colour, a set of
            // copied colours, or channels between the inputs'.
            bool zeroIsFrom = p == 0 && kOutgoingAtZero.count(key.id) > 0;
            bool exact = empty || zeroIsFrom || oneColour;
            unsigned int want = zeroIsFrom ? kFrom : kTo;
            size_t bad = n;  // the first pixel that breaks the family's rule
            for (size_t i = 0; i < n; ++i) {
                hash = (hash ^ px[i]) * 1099511628211ull;
                drew = drew || px[i] != kTo;
            }
            for (size_t i = 0; i < n && bad == n; ++i) {
                unsigned int v = px[i];
                if (exact) {
                    if (v != want) bad = i;
                } else if (copying) {
                    if (v != kFrom && v != kTo && !(transparent && v == 0)) bad = i;
                } else if (blending) {
                    if (!Between(v, kFrom, kTo)) bad = i;
                } else if (flipping) {
                    if (v != tiles->second && !NoDarker(v, kFrom) && !NoDarker(v, kTo)) bad = i;
                } else if (shaded) {
                    if (!Between(v, kTo, 0xFF000000u) && !NoDarker(v, kFrom)) bad = i;
                } else if (fading) {
                    if (!Between(v, kFrom, through->second) && !Between(v, kTo, through->second)) bad = i;
                } else if (overBlack) {
                    if (!Between(v, kTo, 0xFF000000u)) bad = i;
                } else if (lightening) {
                    if (!NoDarker(v, kTo) || v >> 24 != 0xFF) bad = i;
                } else {
                    break;
                }
            }
            ASSERT_EQ(bad, n) << key.id << " " << w << "x" << h << " p " << p << ": pixel " << std::hex
                              << (bad < n ? px[bad] : 0);
        }
    }
    if (built) {
        EXPECT_TRUE(drew) << key.id << " drew nothing";
    }
}

class EveryEffect : public ::testing::TestWithParam<Key> {};

TEST_P(EveryEffect, KeepsItsInvariantsAndDrawsTheSameInFreshProcesses) {
    // Two children draw the whole run from a fresh process each: generators start at 10.
    uint64_t hashes[2] = {};
    for (uint64_t& out : hashes) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            uint64_t h = 0;
            DrawAll(GetParam(), &h);
            bool ok = !::testing::Test::HasFailure();
            if (write(fds[1], &h, sizeof h) != sizeof h) ok = false;
            _exit(ok ? 0 : 1);
        }
        close(fds[1]);
        ASSERT_EQ(read(fds[0], &out, sizeof out), static_cast<ssize_t>(sizeof out));
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << GetParam().id << " failed in the child";
    }
    EXPECT_EQ(hashes[0], hashes[1]) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryEffect, ::testing::ValuesIn(AllEffects()),
                         [](const ::testing::TestParamInfo<Key>& info) { return info.param.id; });

// Pixel-exact frames where the integer formulas fix every pixel.
TEST(WipeSlide, FramesOfTheFormulas) {
    CKrvEffectMgr mgr;
    struct Case {
        const char* id;
        int p, w, h;
        const char* rows;  // rows top line first; F outgoing, T incoming, 0 transparent black
    } cases[] = {
        {"T000000050", 50, 4, 1, "TTFF"},
        {"T000000080", 0, 20, 1, "TTTTTTTTTTTTTTTFFFFF"},          // 15 columns at once
        {"TKPJ000040", 50, 1, 4, "TTFF"},                        // comes down from the top
        {"T000000190", 50, 3, 2, "TF" "F" "FT" "T"},             // odd width: 1 and 2 columns
        {"T000000010", 0, 1, 196, nullptr},                      // 20/196 of the height at once
        // Skidding stop: a slant taller than the width reaches in at the bottom line
        // only; then the top line leans right, left, and right again.
        {"T000000320", 0, 3, 6, "FFF" "FFF" "FFF" "FFF" "FFF" "FFT"},
        {"T000000320", 20, 10, 2, "FFFFFFTTTT" "FFFTTTTTTT"},
        {"T000000320", 50, 10, 2, "TTTTTTTFFF" "TTTTTTTTTF"},
        {"T000000320", 85, 10, 2, "FFTTTTTTTT" "FTTTTTTTTT"},
        // Diagonal slide: one cell of each picture lands, the rest stays transparent.
        {"TJJ0000040", 50, 2, 2, "T0" "0F"},
    };
    for (const Case& c : cases) {
        CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_TRANSITION, c.id);
        ASSERT_NE(e, nullptr);
        CKrvGrpBitmap from = Filled(c.w, c.h, kFrom), to = Filled(c.w, c.h, kTo), work = Filled(c.w, c.h, 0);
        e->Render(&from, &to, &work, c.p * 100, 10000);
        std::string shown;
        for (int y = c.h - 1; y >= 0; --y)
            for (int x = 0; x < c.w; ++x) {
                unsigned int v = to.GetPixel(x, y);
                shown += v == kTo ? 'T' : v == kFrom ? 'F' : v == 0 ? '0' : '?';
            }
        if (c.rows != nullptr) {
            std::string want;
            for (const char* r = c.rows; *r; ++r) want += *r;
            EXPECT_EQ(shown, want) << c.id;
        } else {
            EXPECT_EQ(shown, std::string(20, 'T') + std::string(176, 'F')) << c.id;
        }
    }
}

// A picture as wide as the codec holds: 99 percent of its width times 100 passes 32 bits,
// and the slide still splits it where the percentage says.
TEST(WipeSlide, PicturesWhosePercentagesPass32Bits) {
    CKrvEffectMgr mgr;
    CKrvEffectProtoType* e = mgr.GetEffect(KRV_EFFECT_TRANSITION, "T000000050");
    ASSERT_NE(e, nullptr);
    const int w = 22000000;
    CKrvGrpBitmap from = Filled(w, 1, kFrom), to = Filled(w, 1, kTo), work = Filled(w, 1, 0);
    e->Render(&from, &to, &work, 99 * 100, 10000);
    const int k = int(int64_t{99} * w / 100);
    EXPECT_EQ(to.GetPixel(0, 0), kTo);
    EXPECT_EQ(to.GetPixel(k - 1, 0), kTo);
    EXPECT_EQ(to.GetPixel(k, 0), kFrom);
    EXPECT_EQ(to.GetPixel(w - 1, 0), kFrom);
}

}  // namespace
