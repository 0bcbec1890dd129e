// An AWB core in records of the sizes it asks for, initialised for a 16 x 16 grid, and
// the model sensor's tuning as camera3a/tools/tuning_writer.py writes it.
#pragma once

#include <camera3a/AlAwb.h>
#include <gtest/gtest.h>
#include <platform/test_support.h>

#include <cstring>
#include <string>
#include <vector>

#include "reference_runner.h"

// Keeps the core's three records in vectors of 64-bit words, which gives them 8-byte alignment.
// awb holds raw pointers into these vectors, so they must not be resized after construction, and a
// copied AwbCore would still work on the original's records.
struct AwbCore {
    std::vector<uint64_t> config, state, stat;
    AlAwb awb{};
    AwbCore() {
        uint32_t a, b, c;
        AlAwbGetWorkMemSize(&a, &b, &c);
        // Dividing by 8 and adding 1 covers a size that is not a multiple of 8: 20 bytes take 3
        // words.
        config.resize(a / 8 + 1), state.resize(b / 8 + 1), stat.resize(c / 8 + 1);
        awb = {config.data(), state.data(), stat.data()};
        AlAwbInitLib20130326(&awb);
        AlAwbSetStatisticsBlockInfo(&awb, 16, 16, 16, 256);
    }
};

template <class T>
std::vector<T> Load(const std::string& path) {
    // A missing or empty file is reported but does not stop the test; the caller then gets an
    // empty vector. Bytes after the last whole element are dropped.
    testsupport::Bytes b = testsupport::ReadFile(path);
    EXPECT_FALSE(b.empty()) << path;
    std::vector<T> v(b.size() / sizeof(T));
    std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    return v;
}

// The writer script has to run before the loads, since it creates the files in the scratch
// directory. ext chooses which form of the tables is read; the keys come from the same file either
// way.
struct Tuning {
    testsupport::ScratchDir dir;
    std::vector<int32_t> xyz, sources, xweight;
    std::vector<uint32_t> keys;
    std::vector<uint8_t> whiteMap, ctemp;
    explicit Tuning(const std::string& ext = "bin") {
        reference::RunPython("camera3a/tools/tuning_writer.py", dir.path(), {});
        xyz = Load<int32_t>(dir.Path("xyz." + ext));
        sources = Load<int32_t>(dir.Path("sources." + ext));
        xweight = Load<int32_t>(dir.Path("xweight." + ext));
        whiteMap = Load<uint8_t>(dir.Path("white_map." + ext));
        ctemp = Load<uint8_t>(dir.Path("ctemp." + ext));
        keys = Load<uint32_t>(dir.Path("keys.bin"));
    }
};

struct Awb : AwbCore {
    uint32_t Load(const Tuning& t, bool scrambled = false) {
        // The keys go in ahead of the tables they belong to.
        if (scrambled) alAwbWrite(&awb, t.keys.data());
        AlAwbSetRGB2XYZMatrix(&awb, t.xyz.data());
        AlAwbSetWhiteMap(&awb, t.whiteMap.data());
        AlAwbSetCTempTbl(&awb, t.ctemp.data());
        AlAwbSetXCoordinateTbl(&awb, t.xweight.data());
        // Each colour source takes 14 words, so 28 words count as two. This result is the only one
        // passed back.
        return AlAwbSetColorSource(&awb, t.sources.data(), static_cast<uint32_t>(t.sources.size() / 14));
    }
    // One frame of the statistics unit, line by line, then the main step.
    void Frame(const std::vector<uint16_t>& grid, int32_t bv, int32_t* gains, int32_t* matrix) {
        // Clears the previous frame's sums before the new lines are added; the copy after the loop
        // has to come before the main step.
        AlAwbResetStatisticsData(&awb);
        for (int l = 0; l < 16; ++l) {
            uint16_t line[48];
            for (int c = 0; c < 3; ++c)
                for (int b = 0; b < 16; ++b) line[c * 16 + b] = grid[c * 256 + l * 16 + b];
            AlAwbSetBlockLineStatistics(&awb, line, 0, nullptr);
        }
        AlAwbCopyStatisticsData(&awb);
        AlAwbSetBv(&awb, bv);
        AlAwbMain(&awb, gains, matrix);
    }
};


struct Offset {
    uint32_t index;
    double dx, dy, factor;
};

// numpy's counts, regions and Ex1 totals of the frame (see reference.py awb_regions).
inline std::vector<double> RegionsReference(const std::vector<uint16_t>& grid, const Tuning& tuning, uint32_t middle,
                                     uint32_t bottom, uint32_t mode, const std::vector<int32_t>& scale,
                                     const std::vector<Offset>& offsets) {
    // The grid needs at least 768 values. No count is written before scale or offsets, so the
    // order here has to match what the reference expects.
    std::vector<double> in(grid.begin(), grid.begin() + 768);
    in.insert(in.end(), tuning.whiteMap.begin(), tuning.whiteMap.end());
    for (int32_t w : tuning.xyz) in.push_back(reference::D(w));
    in.insert(in.end(), {double(middle), double(bottom), double(mode)});
    for (int32_t w : scale) in.push_back(reference::D(w));
    for (const Offset& o : offsets) in.insert(in.end(), {double(o.index), o.dx, o.dy, o.factor});
    return reference::Reference("awb_regions", in);
}

