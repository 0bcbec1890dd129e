// Test support for the image library (see image_support.h).
#include "image_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace imgtest {

// Starts an engine and a scratch folder around each test, and moves pictures between memory and
// the outside cjpeg and djpeg programs. Pattern makes a Raster, Cjpeg writes it as PNM under
// Engine::Path and reads back the JPEG, and ReadPnm loads what djpeg wrote. Failures travel as
// empty values: an unreadable file gives no bytes, and those give a Raster of zero size.
void Engine::SetUp() {
    ASSERT_EQ(host::Start(32), kKlAccepted);
    char tmpl[] = "/tmp/klimage-XXXXXX";
    // mkdtemp writes the chosen name over the XXXXXX, so tmpl must be a writable array and is
    // copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
}

void Engine::TearDown() {
    host::Shutdown();
    imgtest::Run("rm -rf '" + dir_ + "'");
}

std::string Engine::Path(const std::string& name) const { return dir_ + "/" + name; }

int Run(const std::string& command) {
    int status = system((command + " >/dev/null 2>&1").c_str());
    // A command ended by a signal, or one that system could not start, gives -1, which no exit
    // status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePnm(const std::string& path, const Raster& r) {
    std::ostringstream head;
    head << (r.channels == 1 ? "P5" : "P6") << "\n" << r.width << " " << r.height << "\n255\n";
    std::string h = head.str();
    std::vector<uint8_t> bytes(h.begin(), h.end());
    bytes.insert(bytes.end(), r.pixels.begin(), r.pixels.end());
    WriteFile(path, bytes);
}

Raster ReadPnm(const std::string& path) {
    std::vector<uint8_t> b = ReadFile(path);
    Raster r;
    if (b.size() < 2) return r;
    r.channels = b[1] == '5' ? 1 : 3;
    size_t pos = 2;
    int fields[3] = {0, 0, 0};
    for (int f = 0; f < 3; ++f) {
        while (pos < b.size() && isspace(b[pos])) ++pos;
        while (pos < b.size() && isdigit(b[pos])) fields[f] = fields[f] * 10 + (b[pos++] - '0');
    }
    // Exactly one whitespace byte ends the header; skipping more would eat pixels whose value
    // happens to be that of a space or newline.
    ++pos;
    r.width = fields[0];
    r.height = fields[1];
    r.pixels.assign(b.begin() + static_cast<long>(pos), b.end());
    return r;
}

Raster Pattern(int w, int h, int channels) {
    Raster r;
    r.width = w;
    r.height = h;
    r.channels = channels;
    r.pixels.resize(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &r.pixels[(static_cast<size_t>(y) * w + x) * channels];
            // The ramps run from 0 to 255 inclusive, and a side of 1 divides by 1 instead of 0.
            // Grey at the origin is (0 + 30) / 2 = 15.
            int v[3] = {x * 255 / (w > 1 ? w - 1 : 1), y * 255 / (h > 1 ? h - 1 : 1),
                        ((x / 8 + y / 8) % 2) ? 220 : 30};
            for (int c = 0; c < channels; ++c) p[c] = static_cast<uint8_t>(channels == 1 ? (v[0] + v[2]) / 2 : v[c]);
        }
    return r;
}

std::vector<uint8_t> Cjpeg(const Engine& e, const Raster& r, const std::string& options,
                           const std::string& name) {
    std::string pnm = e.Path(name + ".pnm"), jpg = e.Path(name + ".jpg");
    WritePnm(pnm, r);
    if (Run("cjpeg " + options + " -outfile '" + jpg + "' '" + pnm + "'") != 0) return {};
    return ReadFile(jpg);
}

}  // namespace imgtest
