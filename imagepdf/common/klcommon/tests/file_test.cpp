// The engine's file layer: handles from the engine heap over porting-layer streams and
// over memory, their neutral results, and the path helpers.
#include "engine_host.h"

#include "klcommon/kl_file.h"

#include <bmvinterface2/bmv_port.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Checks the engine's file calls from opening to closing, on disk files, a device that refuses
// writes, and a byte array. Each test starts the engine and gets a new directory in SetUp, so its
// file names cannot meet those of another test, and TearDown shuts the engine down again. The
// heap's region count shows when a handle is held or given back. Expected positions build on one
// another within a test, so the order of the calls matters.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(host::Start(), kKlAccepted);
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/klfileXXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { host::Shutdown(); }
    std::string dir_;
};

TEST_F(Files, HandlesComeFromTheEngineHeap) {
    EXPECT_EQ(KlFileOpen("", "rb"), nullptr);
    EXPECT_EQ(KlFileOpen(nullptr, "rb"), nullptr);
    EXPECT_EQ(KlHeapRegionCount(), 0);               // the heap was not touched
    EXPECT_EQ(KlFileOpen((dir_ + "/missing").c_str(), "rb"), nullptr);
    EXPECT_EQ(KlHeapRegionCount(), 0);               // the handle went back
    KlFile* f = KlFileOpen((dir_ + "/a").c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(KlHeapRegionCount(), 1);
    EXPECT_EQ(KlFileClose(f), 0);
    EXPECT_EQ(KlHeapRegionCount(), 0);
}

TEST_F(Files, ReadWriteSeekTellAndNeutralResults) {
    std::string path = dir_ + "/b";
    KlFile* f = KlFileOpen(path.c_str(), "wb+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(KlFileWrite(f, "0123456789", 10), 10);
    EXPECT_EQ(KlFileWrite(f, "x", 0), 0);
    // Origin 2 counts from the end and 0 from the start. After ten bytes the end is 10, and a seek
    // to 4 leaves 6 bytes for the 16 asked for.
    EXPECT_EQ(KlFileSeek(f, 0, 2), 0);
    EXPECT_EQ(KlFileTell(f), 10);
    EXPECT_EQ(KlFileSeek(f, 4, 0), 0);
    char buf[16] = {};
    EXPECT_EQ(KlFileRead(f, buf, 16), 6);
    EXPECT_STREQ(buf, "456789");
    EXPECT_EQ(KlFileRead(f, buf, 16), 0);
    EXPECT_EQ(KlFileClose(f), 0);

    EXPECT_EQ(KlFileRead(nullptr, buf, 4), 0);
    EXPECT_EQ(KlFileWrite(nullptr, buf, 4), 0);
    EXPECT_EQ(KlFileSeek(nullptr, 0, 0), -1);
    EXPECT_EQ(KlFileTell(nullptr), 0);
    EXPECT_EQ(KlFileClose(nullptr), 0);

    // On Linux this device opens normally but fails writes as if the disk were full.
    KlFile* full = KlFileOpen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(KlFileWrite(full, "abc", 3), 0);      // a refused write is 0
    KlFileClose(full);

    std::string renamed = dir_ + "/c";
    EXPECT_EQ(KlFileRename(path.c_str(), renamed.c_str()), 0);
    EXPECT_EQ(KlFileRemove(renamed.c_str()), 0);
}

TEST_F(Files, MemoryHandlesReadWithinTheirBytes) {
    const uint8_t bytes[] = {'P', 'K', 3, 4, 5};
    KlFile* f = KlFileOpenMemory(bytes, sizeof bytes);
    ASSERT_NE(f, nullptr);
    uint8_t buf[8] = {};
    EXPECT_EQ(KlFileRead(f, buf, 2), 2);
    EXPECT_EQ(buf[1], 'K');
    // One back from the end of five bytes is 4, so a request for 8 yields 1 byte and leaves the
    // position at 5. The three refused seeks below must not move it.
    EXPECT_EQ(KlFileSeek(f, -1, 2), 0);
    EXPECT_EQ(KlFileTell(f), 4);
    EXPECT_EQ(KlFileRead(f, buf, 8), 1);
    EXPECT_EQ(KlFileSeek(f, 1, 2), -1);              // past the end
    EXPECT_EQ(KlFileSeek(f, -1, 0), -1);
    EXPECT_EQ(KlFileSeek(f, 0, 5), -1);
    EXPECT_EQ(KlFileTell(f), 5);
    EXPECT_EQ(KlFileWrite(f, buf, 1), 0);            // read-only
    EXPECT_EQ(KlFileClose(f), 0);
}

TEST_F(Files, PathHelpersUseForwardSlashes) {
    char path[] = "a\\b\\c";
    EXPECT_EQ(KlPathToSlash(path), 5);
    EXPECT_STREQ(path, "a/b/c");
    EXPECT_EQ(KlPathToSlash(nullptr), 0);

    std::string file = dir_ + "/d";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // KlFileExists rewrites its argument in place, so it needs a mutable string, which afterwards
    // equals the slash form.
    std::string backslashed = dir_ + "\\d";
    EXPECT_EQ(KlFileExists(backslashed.data()), 1);
    EXPECT_EQ(backslashed, file);
    EXPECT_EQ(KlFileExists(nullptr), 0);

    bmv::SetTempPath("C:\\temp\\work");
    EXPECT_STREQ(KlGetTempPath(), "C:/temp/work");
    EXPECT_STREQ(BGetTempPath(), "C:\\temp\\work");   // the setting itself is unchanged
    char folder[] = "x\\y";
    EXPECT_EQ(KlDeleteDirectory(folder), 1);
    EXPECT_STREQ(folder, "x/y");
}

}  // namespace
