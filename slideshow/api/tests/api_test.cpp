// Flat interface: handles stale after destroy and re-encode, refused types, the content
// query after a round trip, bundles replaced on a content.
#include <api/krv_api.h>
#include <krv/krv_error.h>

#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::ScratchDir;

// Shells out to ImageMagick's convert. The path goes into the command unquoted, so names must not
// contain spaces or shell characters. EXPECT does not stop the caller, so a path comes back even
// if no picture was written.
std::string Picture(const ScratchDir& dir, const std::string& name) {
    std::string path = dir.Path(name);
    EXPECT_EQ(testsupport::RunCommand("convert -size 12x10 gradient:red-blue " + path), 0);
    return path;
}

// Words not set here stay zero. The record carries a raw pointer into path, so the string must
// outlive the call. Returns a positive clip handle or a negative error.
int AddClip(int content, const std::string& path) {
    intptr_t clip[KRV_CLIP_WORDS] = {};
    clip[KRV_CLIP_DURATION] = 2000;
    clip[KRV_CLIP_NAME] = reinterpret_cast<intptr_t>(path.c_str());
    return KRV_SetClip(content, clip);
}

TEST(FlatInterface, RefusedRequests) {
    EXPECT_EQ(KRV_SetContent(4, "x", 10, 10, nullptr), KRV_ERR_TYPE);
    EXPECT_EQ(KRV_SetContent(2, "x", 10, 10, nullptr), KRV_ERR_NO_RECT);
    int content = KRV_SetContent(1, "x", 10, 10, nullptr);
    ASSERT_GT(content, 0);
    EXPECT_EQ(KRV_EncodeContent(content, nullptr), KRV_ERR_NO_CLIPS);
    // No such file exists either, so the expected code shows that the 300-character name is
    // refused as a name.
    std::string longPath(300, 'a');
    EXPECT_EQ(AddClip(content, longPath), KRV_ERR_NAME);
    // The only clip was refused, so the content holds none. Kind 5 must still give the type error,
    // which means the kind is judged ahead of the clip handle.
    intptr_t effect[KRV_EFFECT_WORDS] = {5};
    EXPECT_EQ(KRV_SetEffect(content, 1, effect), KRV_ERR_TYPE);
    effect[KRV_EFFECT_KIND] = 1;
    EXPECT_EQ(KRV_SetEffect(content, 0, effect), KRV_ERR_HANDLE);
    EXPECT_EQ(KRV_SetEffect(content, 123456, effect), KRV_ERR_HANDLE);  // never handed out
    EXPECT_EQ(KRV_DestroyContent(content), 0);
    EXPECT_EQ(KRV_DestroyContent(content), KRV_ERR_HANDLE);
    EXPECT_EQ(KRV_DestroyContent(0), KRV_ERR_HANDLE);
    EXPECT_EQ(KRV_InitPlayer(content, 8, 8, 0), KRV_ERR_HANDLE);
}

TEST(FlatInterface, EncodingWithoutPathRetiresTheOldHandlesAndLeavesNoFile) {
    ScratchDir dir, tmp;
    // Set before encoding, so that a temporary file left behind would show up in the otherwise
    // empty scratch directory checked below.
    setenv("TMPDIR", tmp.path().c_str(), 1);
    std::string pic = Picture(dir, "a.png");
    int content = KRV_SetContent(1, "round", 12, 10, nullptr);
    int clip = AddClip(content, pic);
    ASSERT_GT(clip, 0);
    // Words are filled by position, starting with kind 1 and the key. The literal has static
    // storage, so its pointer stays valid.
    intptr_t sticker[KRV_EFFECT_WORDS] = {1, reinterpret_cast<intptr_t>("T000000250"), 0, 1000};
    int effect = KRV_SetEffect(content, clip, sticker);
    ASSERT_GT(effect, 0);
    // With a null path the result is itself a content handle, and it replaces the one passed in.
    int played = KRV_EncodeContent(content, nullptr);
    ASSERT_GT(played, 0);
    EXPECT_NE(played, content);
    EXPECT_EQ(krv::ContentOf(content), nullptr);
    EXPECT_EQ(krv::ClipOf(content, clip), 0);
    EXPECT_EQ(KRV_SetEffect(content, clip, sticker), KRV_ERR_MEMORY);
    EXPECT_EQ(testsupport::CommandOutput("ls -A " + tmp.path()), "");
    // grep -c prints 0 but exits with status 1 when nothing matches; "|| true" turns that into
    // success.
    EXPECT_EQ(testsupport::CommandOutput("ls -A . | grep -c '^tmp.krv$' || true"), "0\n");

    intptr_t d[KRV_CONTENT_WORDS] = {};
    ASSERT_EQ(KRV_GetContent(played, d), 0);
    EXPECT_EQ(d[KRV_CONTENT_KIND], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(d[KRV_CONTENT_TITLE]), "round");
    EXPECT_EQ(d[KRV_CONTENT_RUN_TIME], 2000);
    ASSERT_EQ(d[KRV_CONTENT_CLIP_COUNT], 1);
    // Lists are nested as pointers stored in words: content to clips, clip to effects. Both counts
    // are asserted to be 1 first, so reading the first record needs no stride.
    const intptr_t* c = reinterpret_cast<const intptr_t*>(d[KRV_CONTENT_CLIPS]);
    EXPECT_EQ(c[KRV_CLIP_DURATION], 2000);
    EXPECT_STREQ(reinterpret_cast<const char*>(c[KRV_CLIP_MEDIUM_TYPE]), "image/png");
    ASSERT_EQ(c[KRV_CLIP_EFFECT_COUNT], 1);
    const intptr_t* e = reinterpret_cast<const intptr_t*>(c[KRV_CLIP_EFFECTS]);
    EXPECT_EQ(e[KRV_EFFECT_KIND], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(e[KRV_EFFECT_KEY]), "T000000250");
    EXPECT_EQ(KRV_DestroyContent(played), 0);
    unsetenv("TMPDIR");
}

TEST(FlatInterface, BundlesReplacedOnAContentAreDestroyed) {
    // Under the leak checker: a bundle replaced by a newer revision, or by the query's
    // fresh decode of the bundle bytes, must not be lost.
    ScratchDir dir;
    std::string pic = Picture(dir, "a.png");
    std::string entry = dir.Path("note.txt");
    ASSERT_TRUE(testsupport::WriteFile(entry, {'h', 'i'}));
    int content = KRV_SetContent(1, "mib", 12, 10, nullptr);
    ASSERT_GT(AddClip(content, pic), 0);
    int first = KRV_SetMib(content, "one", 1, entry.c_str());
    ASSERT_GT(first, 0);
    EXPECT_EQ(KRV_SetMib(content, "one", 1, entry.c_str()), first);  // same revision: same bundle
    int second = KRV_SetMib(content, "two", 2, entry.c_str());
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    intptr_t info[KRV_MIB_INFO_WORDS] = {};
    EXPECT_EQ(KRV_MibGetInfo(first, info), KRV_ERR_MEMORY);  // the replaced one is gone
    ASSERT_EQ(KRV_MibGetInfo(second, info), 0);
    EXPECT_EQ(info[KRV_MIB_COUNT], 1);
    std::string file = dir.Path("c.krv");
    ASSERT_GE(KRV_EncodeContent(content, file.c_str()), 0);
    KRV_DestroyContent(content);

    Bytes bytes = testsupport::ReadFile(file);
    int read = KRV_DecodeContent(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_GT(read, 0);
    // A single query could not show a loss between queries; the later passes make each fresh
    // bundle take the place of the previous pass's.
    for (int pass = 0; pass < 3; ++pass) {
        intptr_t d[KRV_CONTENT_WORDS] = {};
        ASSERT_EQ(KRV_GetContent(read, d), 0);
        // The bundle record sits inside the content record, so its fields are reached by adding
        // the two indices.
        EXPECT_STREQ(reinterpret_cast<const char*>(d[KRV_CONTENT_MIB + KRV_MIB_TITLE]), "two");
        EXPECT_EQ(d[KRV_CONTENT_MIB + KRV_MIB_COUNT], 1);
    }
    KRV_DestroyContent(read);
}

}  // namespace
