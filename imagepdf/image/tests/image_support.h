// Test support for the image library: an engine started for its heap, a temporary
// folder, outside programs, and PPM/PGM files for djpeg and cjpeg.
#pragma once

#include "engine_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imgtest {

class Engine : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;
    // A fresh file path in this test's temporary folder.
    std::string Path(const std::string& name) const;
    std::string dir_;
};

struct Raster {
    int width = 0, height = 0, channels = 3;   // 1 grey, 3 RGB
    std::vector<uint8_t> pixels;               // rows top first, channels interleaved
};

// Exit status of a shell command (stdout and stderr discarded unless kept).
int Run(const std::string& command);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WritePnm(const std::string& path, const Raster& r);
Raster ReadPnm(const std::string& path);
// A smooth test picture with edges, so DCT scaling and chroma both matter.
Raster Pattern(int width, int height, int channels);
// cjpeg with extra options over a PNM of r; the JPEG bytes.
std::vector<uint8_t> Cjpeg(const Engine& e, const Raster& r, const std::string& options,
                           const std::string& name);

}  // namespace imgtest
