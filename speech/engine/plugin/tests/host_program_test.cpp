// The TTS-service stand-in run as a program against the plug-in's test build: it must
// write the PCM it was handed as a WAV file that soxi reads with the plug-in's rate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_doubles.h"

namespace {

std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) out += "(exit status)";
    return out;
}

TEST(TtsServiceHost, WritesTheSpokenPcmAsAWave) {
    char tmpl[] = "/tmp/ttsservice_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string root = tmpl, voices = root + "/system/tts/lang_zirovev/";
    std::filesystem::create_directories(voices);
    for (const std::string& name : fake::AllDataFileNames())
        std::ofstream(voices + name, std::ios::binary) << std::string(64, 'v');
    std::string wav = root + "/hello.wav";
    // The default script of the doubles: one sentence of 1,000 bytes.
    std::string line = Output("DEVICE_ROOT=" + root + " " HOST_PROGRAM " " FAKE_PLUGIN_LIBRARY
                              " eng USA '' 100 100 'Hello.' " + wav);
    EXPECT_EQ(line, "eng-USA: 500 samples at 22050 Hz -> " + wav + "\n");
    EXPECT_EQ(Output("soxi -r " + wav), "22050\n");
    EXPECT_EQ(Output("soxi -s " + wav), "500\n");
    EXPECT_EQ(Output("DEVICE_ROOT=" + root + " " HOST_PROGRAM " " FAKE_PLUGIN_LIBRARY
                     " xxx USA '' 100 100 'Hello.' " + wav),
              "xxx-USA: language not available\n(exit status)");
    std::filesystem::remove_all(root);
}

}  // namespace
