// The session calls: error texts, object files written and read back, damaged and
// oversized object files, and WAVE files through the session.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "api/zqv.h"
#include "api/zqv_session.h"
#include "container/cntr.h"
#include "platform/test_support.h"
#include "record_generator.h"

namespace {

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::ScratchDir;
using testsupport::WriteFile;

// Checks the session interface from outside, through return values, the last error text and the
// bytes left on disk. Each test that needs a session holds one in this struct, which destroys it
// at scope end, even when a fatal assertion returns early. MakeList supplies generated objects for
// the file tests, which write them, read them back or damage the bytes. The error text belongs to
// the session and outlives the call that set it, so tests reset it where a stale text could hide a
// result.
struct Session {
    zqvSession* s = zqvSessionCreate();
    ~Session() { zqvSessionDestroy(s); }
};

// A list of generated objects of a few types, in this order.
zqvObjList* MakeList(zqvSession* s, const std::vector<const char*>& types) {
    Generator gen(s, 7);
    zqvObjList* head = nullptr;
    zqvObjList** tail = &head;
    for (const char* name : types) {
        zqvTypeSchema* t = nullptr;
        // EXPECT is used because gtest's fatal assertions work only in functions returning void.
        EXPECT_EQ(Cntr_FindType(s, name, &t), CNTR_OK) << name;
        // The schema gives the record's size, so one loop can build objects of different types.
        void* record = DBCalloc(t->recordSize);
        EXPECT_TRUE(gen.Fill(t, record)) << name;
        auto* node = static_cast<zqvObjList*>(DBCalloc(sizeof(zqvObjList)));
        node->object = Cntr_ObjectNew(s, t, record);
        *tail = node;
        // tail points at the link to fill next, so nodes are appended and the list keeps the order
        // of the names.
        tail = &node->next;
    }
    return head;
}

TEST(ZqvSession, ErrorTextsAndTheCallsThatNeedNoSession) {
    EXPECT_STREQ(zqvGetLastError(nullptr), "zqvSessionCreate failed: Could not initialize.");
    EXPECT_EQ(zqvResetLastError(nullptr), nullptr);
    EXPECT_STREQ(zqvVersion(), "3.9.0");
    zqvSessionDestroy(nullptr);
    zqvFree(nullptr);
    char text[4] = "x";
    int calls = 0;
    auto callback = [](int a, int b, void* user) {
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
        ++*static_cast<int*>(user);
    };
    // Creation fails here, yet it must still empty the text and run the callback once. The text
    // starts as "x" so that the clearing shows.
    EXPECT_EQ(zqvSessionCreateWithAudio(text, callback, &calls), nullptr);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(calls, 1);

    Session ss;
    EXPECT_STREQ(zqvGetLastError(ss.s), "");
    EXPECT_EQ(zqvAudioDiscardInitialSamples(ss.s, 480), 480);
    // A failure text naming a 3,000-character path is cut to the 2,048 bytes.
    std::string path = "/nonexistent/" + std::string(3000, 'p');
    EXPECT_EQ(zqvObjRead(ss.s, path.c_str()), nullptr);
    std::string text2 = zqvGetLastError(ss.s);
    // 2,048 bytes include the closing 0, which leaves 2,047 characters.
    EXPECT_EQ(text2.size(), 2047u);
    // rfind from position 0 can match only at the start, so this tests the prefix and ignores
    // where the path was cut.
    EXPECT_EQ(text2.rfind("zqvObjRead failed: Could not open raw file \"/nonexistent/ppp", 0), 0u);
    EXPECT_STREQ(zqvResetLastError(ss.s), "");
}

TEST(ZqvObjFile, WritesAndReadsBackEveryObjectInOrder) {
    ScratchDir dir;
    Session ss;
    const std::vector<const char*> types = {"nn/cnnC", "mfccdd/iconstant5", "nn/descript3", "raw"};
    zqvObjList* list = MakeList(ss.s, types);
    std::string path = dir.Path("objects.raw");
    ASSERT_EQ(zqvObjWrite(ss.s, list, path.c_str()), 0) << zqvGetLastError(ss.s);
    zqvObjList* back = zqvObjRead(ss.s, path.c_str());
    ASSERT_NE(back, nullptr) << zqvGetLastError(ss.s);
    size_t n = 0;
    // Walks both lists in step, steered by the written one; a list read back too short stops at
    // the assertion.
    for (zqvObjList* a = list, *b = back; a != nullptr; a = a->next, b = b->next, ++n) {
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->object->type->name, types[n]);
    }
    EXPECT_EQ(n, types.size());
    std::string again = dir.Path("again.raw");
    ASSERT_EQ(zqvObjWrite(ss.s, back, again.c_str()), 0);
    // The loop above compares type names only; equal bytes on a second write also cover the
    // contents.
    EXPECT_EQ(ReadFile(again), ReadFile(path)) << "the read objects write the same bytes";
    zqvObjListFree(ss.s, back);
    zqvObjListFree(ss.s, list);

    // An empty list writes an empty file, which reads back as no list and no error.
    ASSERT_EQ(zqvObjWrite(ss.s, nullptr, path.c_str()), 0);
    EXPECT_TRUE(ReadFile(path).empty());
    // A null list can mean empty or failed, and only the error text tells them apart, so it is
    // cleared before the read.
    zqvResetLastError(ss.s);
    EXPECT_EQ(zqvObjRead(ss.s, path.c_str()), nullptr);
    EXPECT_STREQ(zqvGetLastError(ss.s), "");
}

TEST(ZqvObjFile, DamagedFilesFailWithTheirTextAndLeaveNoList) {
    ScratchDir dir;
    Session ss;
    zqvObjList* list = MakeList(ss.s, {"nn/cnnC", "raw"});
    std::string path = dir.Path("good.raw");
    ASSERT_EQ(zqvObjWrite(ss.s, list, path.c_str()), 0);
    zqvObjListFree(ss.s, list);
    // Kept in memory because the cases are cut from these bytes and then written over the same
    // path.
    Bytes good = ReadFile(path);
    Bytes huge = good;
    // The length word comes first, high byte first, so these four bytes claim 4,294,967,280 bytes.
    huge[0] = 0xFF, huge[1] = 0xFF, huge[2] = 0xFF, huge[3] = 0xF0;  // 4 GiB claimed
    struct Case { const char* what; Bytes bytes; const char* text; };
    // The length counts the bytes after its own word. In the last case 3 covers "raw" exactly,
    // which leaves no room for the 0 that must end the name.
    const Case cases[] = {
        {"ends inside the last body", Bytes(good.begin(), good.end() - 3),
         "objReadFunc failed: Error reading object data: truncated"},
        {"ends inside a length word", Bytes(good.begin(), good.begin() + 2),
         "objReadFunc failed: Error reading object header"},
        {"length claims 4 GiB", huge, "objReadFunc failed: Error reading object data: truncated"},
        {"length below 3", Bytes{0, 0, 0, 2, 'r', 0}, "objReadFunc failed: Invalid object length field"},
        {"no 0 after the type name", Bytes{0, 0, 0, 3, 'r', 'a', 'w'}, "objReadFunc failed: Invalid object length field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // Without the reset, a case that set no text could pass on the text of the one before.
        zqvResetLastError(ss.s);
        EXPECT_EQ(zqvObjRead(ss.s, path.c_str()), nullptr);
        EXPECT_STREQ(zqvGetLastError(ss.s), c.text);
    }
    // Writing where nothing can be written.
    list = MakeList(ss.s, {"raw"});
    // The two paths fail at different stages: the first has no directory and cannot be opened,
    // while /dev/full opens on Linux and refuses the data with "no space left".
    EXPECT_EQ(zqvObjWrite(ss.s, list, "/nonexistent/x.raw"), -1);
    EXPECT_STREQ(zqvGetLastError(ss.s), "zqvObjWrite failed: Could not open file \"/nonexistent/x.raw\"");
    EXPECT_EQ(zqvObjWrite(ss.s, list, "/dev/full"), -1);
    EXPECT_STREQ(zqvGetLastError(ss.s), "zqvObjWrite failed: Error writing output file \"/dev/full\"");
    zqvObjListFree(ss.s, list);
}

TEST(ZqvObjFile, ReadFunctionStatusesAreHonoured) {
    Session ss;
    struct Source {
        int calls = 0;
    } source;
    // A reader that fails outright reports the header error.
    auto failing = [](void*, size_t, size_t, void* user, int* status) -> size_t {
        ++static_cast<Source*>(user)->calls;
        *status = ZQV_READ_ERROR;
        return 0;
    };
    EXPECT_EQ(objReadFunc(ss.s, failing, &source), nullptr);
    EXPECT_STREQ(zqvGetLastError(ss.s), "objReadFunc failed: Error reading object header");
    // A reader that never ends, claiming an object of 4 GiB: the bytes are taken in
    // bounded pieces, and the reader's end after a few of them fails as truncated.
    struct Endless {
        // Bytes handed out so far; 0 marks the first call, which is answered with the length word.
        size_t given = 0;
    } endless;
    auto endlessRead = [](void* destination, size_t size, size_t count, void* user, int* status) -> size_t {
        auto* e = static_cast<Endless*>(user);
        size_t n = size * count;
        if (e->given == 0) {
            static const uint8_t header[4] = {0xFF, 0xFF, 0xFF, 0xF0};
            // Copies four bytes whatever n is, so the first request must be for at least that
            // many.
            memcpy(destination, header, 4);
        } else if (e->given > (8u << 20)) {
            *status = ZQV_READ_END;
            return 0;
        } else {
            memset(destination, 'r', n);
        }
        e->given += n;
        *status = ZQV_READ_OK;
        // Counts items and not bytes, as fread does.
        return count;
    };
    EXPECT_EQ(objReadFunc(ss.s, endlessRead, &endless), nullptr);
    EXPECT_STREQ(zqvGetLastError(ss.s), "objReadFunc failed: Error reading object data: truncated");
}

TEST(ZqvWave, SavesAndReadsBackThroughTheSession) {
    ScratchDir dir;
    Session ss;
    std::vector<int16_t> samples(321);
    // Runs from -16000 at i = 0 to 15040 at i = 320, so both signs are covered and each value fits
    // 16 bits. The size_t arithmetic wraps for small i, and the cast restores the negative value.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 97 - 16000);
    std::string path = dir.Path("s.wav");
    ASSERT_EQ(zqvWaveSaveToFile(ss.s, path.c_str(), samples.data(), samples.size(), 16000), 1);
    int16_t* back = nullptr;
    uint32_t count = 0, rate = 0;
    ASSERT_EQ(zqvWaveFromFile(ss.s, path.c_str(), &back, &count, &rate), 1);
    EXPECT_EQ(rate, 16000u);
    EXPECT_EQ(std::vector<int16_t>(back, back + count), samples);
    // The samples were allocated by the call and are released with zqvFree, after the comparison
    // has copied them.
    zqvFree(back);

    // Ten bytes of plain text open without trouble but are no WAVE file, so the failure names the
    // parser and not the path.
    ASSERT_TRUE(WriteFile(path, Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}));
    EXPECT_EQ(zqvWaveFromFile(ss.s, path.c_str(), &back, &count, &rate), 0);
    EXPECT_STREQ(zqvGetLastError(ss.s), "zqvWaveFromFile failed: riffReadWave");
    EXPECT_EQ(zqvWaveFromFile(ss.s, "/nonexistent.wav", &back, &count, &rate), 0);
    EXPECT_STREQ(zqvGetLastError(ss.s), "zqvWaveFromFile failed: Could not open file \"/nonexistent.wav\"");
    EXPECT_EQ(zqvWaveSaveToFile(ss.s, "/dev/full", samples.data(), samples.size(), 16000), 0);
    // The ending is the system's text for a full device, so the cause of the failed write must
    // reach the session's error.
    EXPECT_STREQ(zqvGetLastError(ss.s), "zqvWaveSaveToFile failed: fwrite of '/dev/full' failed: No space left on device");
}

}  // namespace
