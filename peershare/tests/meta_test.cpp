// The shared-content table through the app messages that drive it: the checks of an add
// request with their answers, the files a content gets, pause, resume, delete and cancel
// with the cursor, and a second record of a content taking over the first one's bitmaps.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "contents.h"
#include "platform/test_support.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_peer_tables.h"

namespace {

constexpr uint16_t kTag = 0x0707, kOtherTag = 0x0808;
constexpr uint8_t kSender = 0x5a;  // DUID byte of the neighbour that sends contents

using Add = ContentAdd;

std::vector<uint8_t> Message(uint8_t type, uint16_t tag, const std::vector<uint8_t>& body) {
    static uint8_t ueatid = 0;
    return AppMessage(type, tag, body, uint8_t(ueatid++ % 100));
}

std::vector<uint8_t> AddMessage(const Add& a) { return AddContentMessage(a); }

std::vector<uint8_t> ActMessage(uint8_t type, uint8_t all, uint32_t ctid, int body_len = 7) {
    std::vector<uint8_t> b(7);
    b[0] = all;
    tav_util_put_be32(&b[1], ctid);
    b.resize(size_t(body_len));
    return Message(type, kTag, b);
}

class TavrinContents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(tav_api_app_reg_manager_create(), 0);
        for (uint16_t tag : {kTag, kOtherTag}) {
            tav_app_node app{};
            app.app_sock = -1;
            app.app_tag = tag;
            app.app_port = 11100;
            memset(app.app_hash, tag & 0xff, 16);
            tav_api_app_reg_manager_add(&app);
            // The phone that sends contents to this app.
            tav_nbr_node n{};
            n.app_tag = tag;
            memset(n.app_hash, kSender, 16);
            n.mac[5] = uint8_t(tag);
            inet_pton(AF_INET, "10.9.0.2", &n.ip);
            tav_api_neighbor_manager_add(&n);
        }
        tav_client_refresh_app_count();
        tav_api_jni_set_app_sink([this](const uint8_t* m, int n) {
            std::lock_guard<std::mutex> hold(lock_);
            sent_.emplace_back(m, m + n);
        });
    }
    void TearDown() override {
        tav_api_jni_set_app_sink(nullptr);
        tav_client_mutex_lock_related_meta();
        tav_api_sa_meta_manager_reserve_del_all(meta_list, 0xffff);
        tav_api_sa_meta_manager_del_all(&meta_list);
        tav_client_mutex_unlock_related_meta();
        tav_api_neighbor_manager_del_all();
        tav_api_app_reg_manager_del_all();
        tav_api_app_reg_manager_destroy();
    }
    // Sends the request; the one answer it got (-1 none, -2 more than one).
    int Send(const std::vector<uint8_t>& m) {
        size_t before = Sent().size();
        tav_client_process_ae_signaling(m.data(), int(m.size()));
        std::vector<std::vector<uint8_t>> all = Sent();
        int answer = -1;
        for (size_t i = before; i < all.size(); ++i) {
            if (all[i][0] != m[0] + 1) continue;
            if (answer != -1) return -2;
            EXPECT_EQ(all[i].size(), 9u);
            EXPECT_EQ(all[i][1], m[1]) << "the answer carries the request's ueatid";
            answer = all[i][6];
        }
        return answer;
    }
    std::vector<std::vector<uint8_t>> Sent() {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_;
    }
    std::string MakeFile(const std::string& name, size_t size) {
        std::string path = dir_.Path(name);
        EXPECT_TRUE(testsupport::WriteFile(path, testsupport::Bytes(size, 0x3c)));
        return path;
    }
    tav_meta* Find(uint16_t tag, uint32_t ctid) {
        for (tav_meta* m = meta_list; m != nullptr; m = m->next)
            if (!m->deleted && m->app_tag == tag && m->ctid == ctid) return m;
        return nullptr;
    }
    testsupport::ScratchDir dir_;
    std::mutex lock_;
    std::vector<std::vector<uint8_t>> sent_;
};

}  // namespace

TEST_F(TavrinContents, AddRequestsAreCheckedInOrderAndAnsweredOnce) {
    const std::string file = MakeFile("song.mp3", 2932);
    const std::string other = MakeFile("other.mp3", 2932);
    MakeFile("short.mp3", 2931);
    // 199 segments of a sparse file: as many as the bitmaps hold.
    const std::string big = dir_.Path("big.bin");
    ASSERT_EQ(truncate(MakeFile("big.bin", 0).c_str(), off_t((199ull * 40000 + 2) * 1416 + 100)), 0);
    ASSERT_EQ(mkdir(dir_.Path(".taken.part").c_str(), 0700), 0);  // where it would be received
    ASSERT_EQ(Send(AddMessage({.ctid = 1, .path = file})), 0);
    struct Case {
        const char* what;
        Add add;
        int answer;
    } cases[] = {
        {"the same add again", {.ctid = 1, .path = file}, ENGINE_FAILURE_EXISTS_META_INFO},
        {"a body one byte short", {.ctid = 2, .path = other, .body_len = 1069}, ENGINE_FAILURE_PACKET_BODY_SIZE},
        {"200 segments", {.ctid = 2, .path = big, .cid_start = 5, .cid_end = 205}, 112},
        {"a range that ends before it starts", {.ctid = 2, .path = other, .cid_start = 6, .cid_end = 5}, 112},
        {"block 200 of a segment", {.ctid = 2, .path = other, .sid_end = 200}, 112},
        {"unit 200 of a block", {.ctid = 2, .path = other, .pid_end = 200}, 112},
        {"a last unit longer than a unit", {.ctid = 2, .path = other, .epsize = 1417}, 112},
        {"a file one byte short", {.ctid = 2, .path = dir_.Path("short.mp3"), .cid_start = 9, .cid_end = 9}, 111},
        {"a missing file", {.ctid = 2, .path = dir_.Path("gone.mp3"), .cid_start = 9, .cid_end = 9}, 110},
        {"a path without a folder", {.ctid = 2, .path = "song.mp3", .cid_start = 9, .cid_end = 9}, 110},
        {"the same file under another id", {.ctid = 2, .path = file, .cid_start = 9, .cid_end = 9}, 113},
        {"an overlapping range of the app", {.ctid = 2, .path = other}, ENGINE_FAILURE_OVERLAP_CID},
        {"streaming of an unknown kind", {.ctid = 2, .path = other, .svckind = 2}, 116},
        {"a sender no neighbour is", {.mode = TAV_META_RX, .ctid = 2, .path = dir_.Path("in.mp3"), .duid = 0x77}, 181},
        {"receiving a shared content", {.mode = TAV_META_RX, .ctid = 1, .path = dir_.Path("in.mp3"),
                                        .cid_start = 9, .cid_end = 9, .tag = kOtherTag}, 106},
        // The file cannot be made (a folder holds its name): the app hears 156 alone.
        {"a file that cannot be created", {.mode = TAV_META_RX, .ctid = 3, .path = dir_.Path("taken"),
                                           .cid_start = 9, .cid_end = 9}, 156},
        {"199 segments", {.ctid = 4, .path = big, .cid_start = 5, .cid_end = 204}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Send(AddMessage(c.add)), c.answer) << c.what;
    EXPECT_EQ(meta_count, 2);
    tav_meta* whole = Find(kTag, 4);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->total_size, (199ull * 40000 + 2) * 1416 + 100);
    EXPECT_EQ(whole->completed, 1) << "a shared file that is all there is complete";
    EXPECT_EQ(whole->sbm[198][24], 0xff);
    // Bitmaps answer only inside the content.
    tav_meta* small = Find(kTag, 1);
    ASSERT_NE(small, nullptr);
    small->completed = 0;
    EXPECT_NE(tav_api_sa_meta_manager_get_pbm(small, 0, 0), nullptr);
    EXPECT_EQ(tav_api_sa_meta_manager_get_pbm(small, 0, 1), nullptr);
    EXPECT_EQ(tav_api_sa_meta_manager_get_pbm(small, 1, 0), nullptr);
    EXPECT_EQ(tav_api_sa_meta_manager_get_pbm(whole, 205, 0), nullptr);
}

TEST_F(TavrinContents, ReceivedFilesAreOwnedAndNeverReachedThroughALink) {
    const std::string victim = MakeFile("victim", 10);
    const std::string in = dir_.Path("in.mp3");
    ASSERT_EQ(symlink(victim.c_str(), in.c_str()), 0);
    const std::string receiving = dir_.Path(".in.mp3.part");
    ASSERT_EQ(symlink(victim.c_str(), receiving.c_str()), 0);
    mode_t mask = umask(027);
    ASSERT_EQ(Send(AddMessage({.mode = TAV_META_RX, .ctid = 5, .path = in})), 0);
    umask(mask);
    EXPECT_EQ(testsupport::ReadFile(victim), testsupport::Bytes(10, 0x3c)) << "the link's target is left alone";
    struct stat st;
    EXPECT_NE(lstat(in.c_str(), &st), 0) << "nothing under the final name until the content is whole";
    ASSERT_EQ(lstat(receiving.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "0666 less the umask";
    // Streamed contents get their partial files the same way: 4 blocks, 1 file.
    const std::string stream = dir_.Path("live.ts");
    ASSERT_EQ(Send(AddMessage({.mode = TAV_META_RX, .ctid = 6, .path = stream, .svckind = 1, .cid_start = 3,
                               .cid_end = 3, .sid_end = 3})), 0);
    ASSERT_EQ(lstat((stream + "_p_0").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    EXPECT_NE(lstat((stream + "_p_1").c_str(), &st), 0);
    // The engine's end removes what was received only in part.
    tav_client_mutex_lock_related_meta();
    tav_api_sa_meta_manager_reserve_del_all(meta_list, 0xffff);
    tav_api_sa_meta_manager_del_all(&meta_list);
    tav_client_mutex_unlock_related_meta();
    EXPECT_NE(lstat(receiving.c_str(), &st), 0);
    EXPECT_NE(lstat((stream + "_p_0").c_str(), &st), 0);
    EXPECT_EQ(lstat(victim.c_str(), &st), 0);
}

TEST_F(TavrinContents, AFolderWithoutRoomRefusesAndWarns) {
    // A small file system of the test's own, in a mount namespace of its own.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const std::string small = dir_.Path("small");
    ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
    ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=512k"), 0);
    // 2 blocks do not fit in 512 KiB; 1 unit does.
    EXPECT_EQ(Send(AddMessage({.mode = TAV_META_RX, .ctid = 7, .path = small + "/a", .sid_end = 1, .pid_end = 199,
                               .epsize = 1416})), ENGINE_FAILURE_DISK_SHORTAGE);
    std::vector<std::vector<uint8_t>> sent = Sent();
    ASSERT_FALSE(sent.empty());
    const std::vector<uint8_t>& alarm = sent.back();
    ASSERT_EQ(alarm[0], EA_INTF_WARN_ENGINE_ALRM) << "the warning alarm follows the answer";
    EXPECT_EQ(alarm[6], 20);
    EXPECT_EQ(alarm[7], 'W');
    EXPECT_EQ(Send(AddMessage({.mode = TAV_META_RX, .ctid = 8, .path = small + "/b", .pid_end = 0, .epsize = 1})), 0);
    umount2(small.c_str(), MNT_DETACH);
}

TEST_F(TavrinContents, PauseResumeDeleteAndCancelKeepTheCursor) {
    for (uint32_t id = 1; id <= 3; ++id)
        ASSERT_EQ(Send(AddMessage({.ctid = id, .path = MakeFile("f" + std::to_string(id), 2932), .cid_start = id,
                                   .cid_end = id})), 0);
    ASSERT_EQ(meta_count, 3);
    meta_cursor = 2;  // the requester works on the third
    EXPECT_EQ(Send(ActMessage(AE_INTF_PAUSE_META_REQ, 0, 2, 6)), ENGINE_FAILURE_PACKET_BODY_SIZE);
    EXPECT_EQ(Send(ActMessage(AE_INTF_PAUSE_META_REQ, 0, 99)), ENGINE_FAILURE_NOT_FOUND_META_INFO);
    EXPECT_EQ(Send(ActMessage(AE_INTF_PAUSE_META_REQ, 0, 2)), 0);
    EXPECT_EQ(meta_count, 2);
    EXPECT_EQ(meta_cursor, 1) << "the cursor follows its content";
    EXPECT_EQ(tav_api_sa_meta_manager_get_at(meta_list, 1), Find(kTag, 3));
    EXPECT_EQ(Send(ActMessage(AE_INTF_PAUSE_META_REQ, 1, 0)), 0);
    EXPECT_EQ(meta_count, 0);
    EXPECT_EQ(meta_cursor, 0);
    // A paused content is still reported and found; only the active walk skips it.
    std::vector<uint8_t> body;
    EXPECT_EQ(tav_api_sa_meta_manager_progress_records(kTag, -1, 5, body), 3);
    EXPECT_EQ(Send(ActMessage(AE_INTF_RESUME_META_REQ, 1, 0)), 0);
    EXPECT_EQ(meta_count, 3);
    meta_cursor = 2;
    EXPECT_EQ(Send(ActMessage(AE_INTF_DEL_META_REQ, 0, 3)), 0);
    EXPECT_EQ(meta_cursor, 0) << "the cursor's content is gone";
    EXPECT_EQ(Send(ActMessage(AE_INTF_DEL_META_REQ, 0, 3)), ENGINE_FAILURE_NOT_FOUND_META_INFO);
    EXPECT_EQ(Send(ActMessage(AE_INTF_CANCEL_META_REQ, 0, 1)), 0);
    EXPECT_EQ(meta_count, 1);
    EXPECT_EQ(Send(ActMessage(AE_INTF_CANCEL_META_REQ, 0, 1)), ENGINE_FAILURE_NOT_FOUND_META_INFO);
    EXPECT_EQ(Send(ActMessage(AE_INTF_DEL_META_REQ, 1, 0)), 0);
    EXPECT_EQ(meta_count, 0);
    body.clear();
    EXPECT_EQ(tav_api_sa_meta_manager_progress_records(kTag, -1, 5, body), -1) << "no live content is left";
    EXPECT_NE(access(dir_.Path("f1").c_str(), F_OK), -1) << "a shared file is never removed";
}

TEST_F(TavrinContents, ASecondRecordOfAContentTakesItsBitmapsAndFile) {
    const std::string in = dir_.Path("in.bin");
    Add first{.mode = TAV_META_RX, .ctid = 9, .path = in, .cid_start = 4, .cid_end = 5, .sid_start = 1,
              .sid_end = 1, .pid_end = 0, .epsize = 10};
    ASSERT_EQ(Send(AddMessage(first)), 0);
    tav_meta* a = Find(kTag, 9);
    ASSERT_NE(a, nullptr);
    // Part of it has arrived: block 0 of the first segment whole, unit 5 of the last block.
    ASSERT_TRUE(testsupport::WriteFile(in, testsupport::Bytes(283200, 0x42)));
    tav_client_write_to_bitmap(a->sbm[0], 0);
    uint8_t* pbm = tav_api_sa_meta_manager_get_pbm(a, 5, 1);
    ASSERT_NE(pbm, nullptr);
    tav_client_write_to_bitmap(pbm, 5);
    a->cur_cid = 5;
    a->cur_sid = 1;
    // Another app wants the same content from the same phone, counting its segments from 5.
    Add second = first;
    second.tag = kOtherTag;
    second.cid_start = 5;
    second.cid_end = 6;
    ASSERT_EQ(Send(AddMessage(second)), 0);
    tav_meta* b = Find(kOtherTag, 9);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(memcmp(a->sbm, b->sbm, sizeof a->sbm), 0);
    uint8_t* taken = tav_api_sa_meta_manager_get_pbm(b, 6, 1);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken[0], 0x04);
    EXPECT_NE(taken, pbm) << "each record owns its bitmaps";
    EXPECT_EQ(b->cur_cid, 6u) << "the position moves by the difference of the first segments";
    EXPECT_EQ(b->cur_sid, 1);
    EXPECT_EQ(testsupport::ReadFile(in), testsupport::Bytes(283200, 0x42)) << "what arrived is kept";
}
