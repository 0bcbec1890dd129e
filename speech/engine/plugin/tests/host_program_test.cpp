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
    // A longer file from before is replaced whole, not written over at its start.
    std::ofstream(wav, std::ios::binary) << std::string(100000, 'x');
    auto run = [&](const std::string& lang, const std::string& text, const std::string& out) {
        return Output("DEVICE_ROOT=" + root + " " HOST_PROGRAM " " FAKE_PLUGIN_LIBRARY " " + lang +
                      " USA '' 100 100 '" + text + "' " + out);
    };
    // The default script of the doubles: one sentence of 1,000 bytes.
    EXPECT_EQ(run("eng", "Hello.", wav), "eng-USA: 500 samples at 22050 Hz -> " + wav + "\n");
    EXPECT_EQ(Output("soxi -r " + wav), "22050\n");
    EXPECT_EQ(Output("soxi -s " + wav), "500\n");
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 1000u);
    // A language the plug-in refuses leaves the file alone.
    EXPECT_EQ(run("xxx", "Hello.", wav), "xxx-USA: language not available\n(exit status)");
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + 1000u);
    // Nothing spoken, or a wave that cannot be written, leaves no file under the name.
    EXPECT_EQ(run("eng", "", wav), "eng-USA: nothing to say\n");
    EXPECT_FALSE(std::filesystem::exists(wav));
    EXPECT_EQ(run("eng", "Hello.", root + "/missing/hello.wav"), "eng-USA: synthesis failed\n(exit status)");
    std::filesystem::remove_all(root);
}

}  // namespace
