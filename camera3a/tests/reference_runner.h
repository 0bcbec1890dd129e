// Runs camera3a/tests/reference.py (numpy and scipy) and the chart renderer
// camera3a/tools/scene.py from the tests, with Debian's python3.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace reference {

constexpr double kQ = 65536.0;
inline int32_t Q(double v) { return static_cast<int32_t>(std::llround(v * kQ)); }
inline double D(int32_t v) { return v / kQ; }

// The numbers a python script prints, given numbers on its standard input.
inline std::vector<double> RunPython(const std::string& script, const std::string& args,
                                     const std::vector<double>& input) {
    char path[] = "/tmp/alfix_refXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    std::string text;
    char buf[64];
    for (double v : input) {
        std::snprintf(buf, sizeof buf, "%.17g\n", v);
        text += buf;
    }
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    const char* src = std::getenv("SOURCE_DIR");
    const char* python = std::getenv("REFERENCE_PYTHON");
    std::string cmd = std::string(python ? python : "python3") + " " + (src ? src : ".") + "/" + script + " " +
                      args + " < " + path;
    std::vector<double> out;
    FILE* p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr);
    double v;
    while (p && std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
    if (p) {
        EXPECT_EQ(pclose(p), 0) << cmd;
    }
    unlink(path);
    return out;
}

inline std::vector<double> Reference(const std::string& args, const std::vector<double>& input) {
    return RunPython("camera3a/tests/reference.py", args, input);
}

// One rendered frame: 768 grid values (R, G, B planes) then 256 luminance samples.
inline std::vector<uint16_t> RenderScene(const std::string& args) {
    std::vector<double> v = RunPython("camera3a/tools/scene.py", args, {});
    return std::vector<uint16_t>(v.begin(), v.end());
}

}  // namespace reference
