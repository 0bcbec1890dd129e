// Golden frames: transitions whose integer formulas fix every pixel, drawn from two
// patterned pictures (every pixel's colour tells where it came from) and compared with
// PNG files a person has looked at. ImageMagick reads the PNG files, so the check does
// not lean on the codec's own decoder. KRV_WRITE_GOLDEN=<dir> writes the frames there
// instead, for a person to look at before they replace the kept ones.
#include <effects/krv_effect_mgr.h>
#include <krv/krv_grp_bitmap.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kW = 48, kH = 36;

// Picture coordinates (y from the top): the outgoing picture runs red across and green
// down over blue 0x40; the incoming one has red 0xC0 with green across and blue down.
CKrvGrpBitmap Pattern(bool incoming) {
    CKrvGrpBitmap b;
    b.Create(kW, kH, 32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned int a = static_cast<unsigned int>(x * 5), c = static_cast<unsigned int>(y * 7);
            unsigned int v = incoming ? 0xFFC00000u | a << 8 | c : 0xFF000040u | a << 16 | c << 8;
            b.SetPixel(x, kH - 1 - y, v);
        }
    return b;
}

// The frame as BGRA bytes, top line first (the order ImageMagick's bgra: format uses).
std::string TopDownBgra(CKrvGrpBitmap& b) {
    std::string out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            unsigned int v = b.GetPixel(x, kH - 1 - y);
            for (int shift : {0, 8, 16, 24}) out += static_cast<char>(v >> shift & 0xFF);
        }
    return out;
}

struct Golden {
    const char* id;
    int p;
};

const Golden kGolden[] = {
    {"T000000050", 37}, {"T000000060", 37}, {"T000000090", 70}, {"T000000190", 50}, {"T000000100", 40},
    {"T000000140", 50}, {"T000000320", 10}, {"T000000320", 30}, {"T000000320", 55}, {"T000000320", 85},
    {"TJJ0000040", 30}, {"TJJ0000040", 70},
    {"T000000220", 50}, {"T000000200", 30}, {"T000000201", 70}, {"T000000210", 60}, {"T000000411", 40},
    {"T000000400", 40}, {"T000000560", 30}, {"T000000560", 80}, {"T000000230", 40},
    {"T000000490", 30}, {"T000000490", 60}, {"TJJ0000020", 25}, {"TJJ0000060", 40},
    {"T000000380", 50}, {"T000000370", 40}, {"T000000430", 30}, {"T000000440", 40}, {"T000000540", 50},
    {"T000000240", 40}, {"T000000250", 30}, {"T000000250", 70}, {"T000000150", 20}, {"T000000150", 60},
    {"T000000030", 99}, {"T000000420", 50}, {"T000000040", 50}, {"T000000310", 40}, {"T000000350", 30},
    {"T000000470", 30}, {"T000000471", 70}, {"T000000520", 50}, {"T000000260", 30}, {"T000000260", 70},
    {"E000000100", 30}, {"E000000120", 30}, {"E000000220", 95}, {"EJJ0000010", 10}, {"EJJ0000070", 20},
    {"EKPJ000040", 70},
    {"E000000030", 30}, {"E000000040", 10}, {"E000000051", 30}, {"E000000060", 60}, {"E000000070", 40},
    {"EKPJ000080", 30}, {"EJJ0000100", 50}, {"EKPJ000010", 40}, {"EKPJ000020", 50}, {"EKPJ000070", 20},
    {"EKPJ000030", 40}, {"EKPJ000050", 20}, {"EKPJ000051", 70}, {"EKPJ000060", 30}, {"EKPJ000090", 40},
    {"EKPJ000091", 45}, {"E000000230", 76}, {"EKPJ000160", 40},
    {"E000000080", 20}, {"E000000090", 30}, {"E000000150", 10}, {"E000000170", 20}, {"E000000180", 30},
    {"E000000260", 70}, {"EKPJ000210", 0},  {"EKPJ000121", 30}, {"EKPJ000170", 20},
    {"EJJ0000060", 30}, {"EKPJ000220", 30},
    {"E000000020", 30}, {"EKPJ000110", 0},  {"EKPJ000190", 40}, {"EKPJ000200", 50},
    {"TKPJ000100", 40}, {"TKPJ000420", 30}, {"TKPJ000790", 40}, {"TKPJ000860", 70}, {"TKPJ001010", 50},
};

TEST(GoldenFrames, TransitionsDrawTheKeptFrames) {
    ASSERT_TRUE(testsupport::ProgramInstalled("convert"));
    const char* source = std::getenv("SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const char* writeTo = std::getenv("KRV_WRITE_GOLDEN");
    testsupport::ScratchDir scratch;
    for (const Golden& g : kGolden) {
        std::string name = std::string(g.id) + "-p" + std::to_string(g.p) + ".png";
        CKrvEffectMgr mgr;
        // Screen effects (ids from "E") draw on the incoming picture alone.
        bool screen = g.id[0] == 'E';
        CKrvEffectProtoType* effect = mgr.GetEffect(screen ? KRV_EFFECT_SCREEN : KRV_EFFECT_TRANSITION, g.id);
        ASSERT_NE(effect, nullptr) << g.id;
        CKrvGrpBitmap from = Pattern(false), to = Pattern(true), work;
        work.Create(kW, kH, 32);
        work.Clear(0xFF000000u);
        effect->Render(screen ? nullptr : &from, &to, &work, g.p * 100, 10000);
        std::string drawn = TopDownBgra(to);
        std::string size = " -size " + std::to_string(kW) + "x" + std::to_string(kH) + " -depth 8 ";
        if (writeTo != nullptr) {
            std::string raw = scratch.Path("frame.bgra");
            ASSERT_TRUE(testsupport::WriteFile(raw, testsupport::Bytes(drawn.begin(), drawn.end())));
            ASSERT_EQ(testsupport::RunCommand("convert" + size + "bgra:" + raw + " -strip png32:" + writeTo + "/" + name), 0);
            continue;
        }
        std::string path = std::string(source) + "/slideshow/effects/tests/golden/" + name;
        std::string kept = testsupport::CommandOutput("convert " + path + " -depth 8 bgra:-");
        ASSERT_EQ(kept.size(), drawn.size()) << name;
        size_t first = 0;
        while (first < drawn.size() && drawn[first] == kept[first]) ++first;
        EXPECT_EQ(first, drawn.size()) << name << ": first difference at pixel (" << first / 4 % kW << ", "
                                       << first / 4 / kW << ") from the top";
    }
}

}  // namespace
