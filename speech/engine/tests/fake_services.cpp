// The engine test fixture: a data directory under DEVICE_ROOT, a ring, hand-fired ticks
// and a manual clock per test, and the fopen wrapper that records data-file opens.
#include "fake_services.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {
std::string s_dataRoot;      // host directory of the fixture, to pick out data-file opens
}  // namespace

extern "C" {

// Every data-file open of the engine goes through fopen; the tests see them in order.
FILE* __real_fopen(const char* path, const char* mode);
FILE* __wrap_fopen(const char* path, const char* mode) {
    FILE* f = __real_fopen(path, mode);
    if (!s_dataRoot.empty() && std::strncmp(path, s_dataRoot.c_str(), s_dataRoot.size()) == 0)
        fake::events.push_back(std::string("open ") + (path + s_dataRoot.size()) + (f ? "" : " (missing)"));
    return f;
}

}  // extern "C"

// ---- Fixture -----------------------------------------------------------------------------------

void EngineTest::SetUp() {
    char tmpl[] = "/tmp/speech_engine_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dataDir_ = root_ + "/sdcard/ZIdOvarORIV/";
    std::filesystem::create_directories(dataDir_);
    setenv("DEVICE_ROOT", root_.c_str(), 1);
    s_dataRoot = dataDir_;
    ring_.assign(nven::kRingSize, 0);
    g_ucTTSPlayBuffer = ring_.data();
    nven::SetTickSourceForTesting(&ticks_);
    platform::SetClockForTesting(&clock_);
}

void EngineTest::TearDown() {
    nVen_StopTTS();
    nven::SetTickSourceForTesting(nullptr);
    platform::SetClockForTesting(nullptr);
    g_ucTTSPlayBuffer = nullptr;
    s_dataRoot.clear();
    std::filesystem::remove_all(root_);
}

void EngineTest::WriteDataFile(const std::string& name, size_t size) {
    std::ofstream out(dataDir_ + name, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i));
}

void EngineTest::RemoveDataFile(const std::string& name) { std::remove((dataDir_ + name).c_str()); }

void EngineTest::WriteAllDataFiles() {
    for (const std::string& name : fake::AllDataFileNames()) WriteDataFile(name);
}

std::vector<std::string> EngineTest::TakeOpened() {
    std::vector<std::string> opened;
    // The user dictionary belongs to text preparation, not to the voice data.
    for (const std::string& e : fake::events)
        if (e.rfind("open ", 0) == 0 && e.find("_user_dic.dat") == std::string::npos)
            opened.push_back(e.substr(5));
    fake::events.clear();
    return opened;
}
