// Contents moving between two phones: two engines in two network namespaces joined by a
// veth pair. The owner (10.9.0.1) shares files; the member hears its beacons, asks for
// them by the owner app's DUID and must end with byte-identical copies (checked with cmp),
// with the progress, completion reports and their acknowledgements on both sides.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "contents.h"
#include "netns.h"
#include "platform/test_support.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "wire.h"

namespace {

constexpr uint16_t kTag = 0x0707;
constexpr uint8_t kOwner = 0x11, kMember = 0x22;

uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }

enum class Run { Plain, PauseResume, OwnerLeaves };

struct Options {
    Run run = Run::Plain;
    double bw = 2e9;  // far above the phone's default, so tests stay short
    bool slow_app = false;
};

// One phone: its engine and what its app was told. The app acknowledges completion
// reports from inside the engine's callback, as the Java side does.
class Phone {
public:
    bool Start(uint8_t hash, const std::string& console, const Options& o) {
        slow_ = o.slow_app;
        setenv("TAVRIN_CONSOLE", console.c_str(), 1);
        tav_api_jni_set_app_sink([this](const uint8_t* m, int n) { Take(m, n); });
        char name[] = "tavrin";
        char* argv[] = {name, nullptr};
        if (tav_client_main(1, argv) != 0) return false;
        tav_client_set_sending_bw(o.bw);
        std::vector<uint8_t> reg(661);
        reg[3] = 1;
        memset(reg.data() + 4, hash, 16);
        if (Send(AppMessage(AE_INTF_APP_REG_REQ, kTag, reg, 1)) != 0) return false;
        return Send(AppMessage(AE_INTF_CONNECTED_AP_REQ, kTag, {}, 2)) == 0;
    }
    int Send(const std::vector<uint8_t>& m) { return tav_client_process_ae_signaling(m.data(), int(m.size())); }
    // The answer to an add (its result byte), or -1.
    int Add(const ContentAdd& a) {
        std::vector<uint8_t> m = AddContentMessage(a);
        Send(m);
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& r : got_)
            if (r[0] == AE_INTF_ADD_META_REQ + 1 && r[1] == m[1]) return r[6];
        return -1;
    }
    int Count(uint8_t type) {
        std::lock_guard<std::mutex> hold(lock_);
        int n = 0;
        for (auto& m : got_) n += m[0] == type;
        return n;
    }
    // Content ids of the completion reports of a type (138 or 140).
    std::vector<uint32_t> Completed(uint8_t type) {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<uint32_t> ids;
        for (auto& m : got_)
            if (m[0] == type) ids.push_back(Get32(m.data() + 6 + (type == 138 ? 0 : 16)));
        return ids;
    }
    int Progress(uint32_t ctid) {
        std::lock_guard<std::mutex> hold(lock_);
        int n = 0;
        for (auto& m : got_) n += m[0] == 116 && Get32(m.data() + 6) == ctid;
        return n;
    }
    void Stop() {
        tav_client_request_stop(SIGTERM);
        tav_client_wait_stopped(10000);
        tav_api_jni_set_app_sink(nullptr);
    }

private:
    void Take(const uint8_t* m, int n) {
        // An app that takes its time over every progress message holds up the engine
        // thread that tells it.
        if (slow_ && m[0] == 116) usleep(5000);
        {
            std::lock_guard<std::mutex> hold(lock_);
            got_.emplace_back(m, m + n);
        }
        if (m[0] == 138 || m[0] == 140) {
            tav_com_head h;
            tav_api_read_com_head(m, &h);
            Send(AppMessage(uint8_t(m[0] + 1), kTag, {0}, h.ueatid));
        }
    }
    bool slow_ = false;
    std::mutex lock_;
    std::vector<std::vector<uint8_t>> got_;
};

std::vector<uint8_t> Action(uint8_t type, uint32_t ctid) {
    std::vector<uint8_t> b(TAV_META_ACT_BODY_LEN);
    tav_util_put_be32(&b[1], ctid);
    return AppMessage(type, kTag, b, 50);
}

struct Shared {
    std::string name;
    size_t size;
};

testsupport::Bytes Pattern(size_t n, uint32_t seed) {
    testsupport::Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

ContentAdd Content(uint8_t mode, uint32_t ctid, const std::string& path, size_t size) {
    ContentAdd a;
    a.mode = mode;
    a.ctid = ctid;
    a.path = path;
    a.duid = kOwner;
    SetContentSize(&a, size, (ctid - 1) * 10);
    return a;
}

// The member: asks for every content once it hears the owner, and waits for each to
// complete. Its result is the exit code (0 all arrived).
int Member(const testsupport::ScratchDir& dir, const std::vector<Shared>& files, const Options& o, int to_owner) {
    Phone phone;
    if (!phone.Start(kMember, dir.Path("member.console"), o)) return 20;
    uint8_t owner[16];
    memset(owner, kOwner, 16);
    if (!WaitFor([&] { return tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(kTag, owner) != 0; },
                 20000))
        return 21;
    for (size_t i = 0; i < files.size(); ++i)
        if (phone.Add(Content(TAV_META_RX, uint32_t(i + 1), dir.Path("in/" + files[i].name), files[i].size)) != 0)
            return 30 + int(i);
    int result = 0;
    if (o.run != Run::Plain && !WaitFor([&] { return phone.Progress(1) > 0; }, 30000)) result = 24;
    if (result == 0 && o.run == Run::PauseResume) {
        phone.Send(Action(AE_INTF_PAUSE_META_REQ, 1));
        usleep(1000000);
        phone.Send(Action(AE_INTF_RESUME_META_REQ, 1));
    }
    if (result == 0 && o.run == Run::OwnerLeaves) {
        // The owner goes mid-transfer: the content is reported broken, never complete,
        // and this phone is ready for the next exchange.
        if (write(to_owner, "p", 1) != 1) result = 25;
        if (result == 0 && !WaitFor([&] { return phone.Count(246) > 0; }, 20000)) result = 26;
        if (result == 0 && phone.Count(138) != 0) result = 27;
        // (or, the owner having been the group owner, off the network)
        if (result == 0 && !WaitFor([] {
                int s = mc.fsm_status.load();
                return s == TAVRIN_INIT || s == TAVRIN_NOT_ASSOC;
            }, 10000))
            result = 23;
        phone.Stop();
        return result;
    }
    if (result == 0 && !WaitFor([&] { return phone.Completed(138).size() == files.size(); }, 150000)) result = 22;
    for (size_t i = 0; result == 0 && i < files.size(); ++i) {
        if (testsupport::RunCommand("cmp '" + dir.Path(files[i].name) + "' '" + dir.Path("in/" + files[i].name) +
                                    "'") != 0)
            result = 40 + int(i);
        // A progress message every 200 units, and one at the end.
        int units = int((files[i].size + 1415) / 1416);
        if (result == 0 && o.run == Run::Plain && phone.Progress(uint32_t(i + 1)) < units / 200) result = 50 + int(i);
    }
    if (result == 0 && !WaitFor([] { return mc.fsm_status.load() == TAVRIN_INIT; }, 10000)) result = 23;
    phone.Stop();
    return result;
}

void PrintConsoles(const testsupport::ScratchDir& dir) {
    for (const char* who : {"owner.console", "member.console"}) {
        testsupport::Bytes log = testsupport::ReadFile(dir.Path(who));
        printf("---- %s ----\n", who);
        fwrite(log.data(), 1, log.size() > 20000 ? 20000 : log.size(), stdout);
    }
}

void Transfer(const std::vector<Shared>& files, const Options& o = {}) {
    ASSERT_TRUE(EnterPrivateNetwork());
    ASSERT_TRUE(testsupport::ProgramInstalled("cmp"));
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("in").c_str(), 0700), 0);
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_TRUE(testsupport::WriteFile(dir.Path(files[i].name), Pattern(files[i].size, uint32_t(i))));
    int leave[2];
    ASSERT_EQ(pipe(leave), 0);
    // The member is forked before the owner's engine has threads.
    pid_t child = ForkJoinedPeer([&] { return Member(dir, files, o, leave[1]); });
    ASSERT_GT(child, 0);
    int saved_out = dup(1), saved_err = dup(2);
    Phone owner;
    bool started = owner.Start(kOwner, dir.Path("owner.console"), o);
    std::vector<int> added;
    for (size_t i = 0; i < files.size(); ++i)
        added.push_back(owner.Add(Content(TAV_META_TX, uint32_t(i + 1), dir.Path(files[i].name), files[i].size)));
    int status = 0;
    bool left = false;
    bool ended = WaitFor([&] {
        pollfd p{leave[0], POLLIN, 0};
        char c;
        if (!left && poll(&p, 1, 0) == 1 && read(leave[0], &c, 1) == 1) {
            owner.Stop();
            left = true;
        }
        return waitpid(child, &status, WNOHANG) == child;
    }, 200000);
    if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
    if (o.run == Run::OwnerLeaves) {
        if (!left) owner.Stop();
        RestoreConsole(saved_out, saved_err);
        EXPECT_TRUE(left);
        ASSERT_TRUE(ended);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the member's step that failed";
        if (::testing::Test::HasFailure()) PrintConsoles(dir);
        return;
    }
    // The owner hears each completion (140) with its own content id.
    bool reported = WaitFor([&] { return owner.Completed(140).size() >= files.size(); }, 5000);
    std::vector<uint32_t> ids = owner.Completed(140);
    owner.Stop();
    RestoreConsole(saved_out, saved_err);
    EXPECT_TRUE(started);
    EXPECT_EQ(added, std::vector<int>(files.size(), 0));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the member's step that failed";
    EXPECT_TRUE(reported);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_NE(std::find(ids.begin(), ids.end(), uint32_t(i + 1 + 1000)), ids.end()) << files[i].name;
    if (::testing::Test::HasFailure()) PrintConsoles(dir);
}

}  // namespace

TEST(TavrinTransferPhones, SmallContentsArriveByteIdentical) {
    Transfer({{"hundred.bin", 100}, {"block.bin", 283200}, {"three blocks.bin", 3 * 283200}});
}

TEST(TavrinTransferPhones, TwoSegmentsAndThreeUnitsArriveByteIdentical) {
    Transfer({{"large.bin", 2 * 56640000 + 3 * 1416}});
}

TEST(TavrinTransferPhones, PausedAndResumedContentToASlowAppArrivesWhole) {
    Options o;
    o.run = Run::PauseResume;
    o.bw = 21e6;  // the phone's own pacing
    o.slow_app = true;
    Transfer({{"paused.bin", 30 * 283200 + 77}}, o);
}

TEST(TavrinTransferPhones, OwnerLeavingMidTransferIsReported) {
    Options o;
    o.run = Run::OwnerLeaves;
    o.bw = 21e6;
    Transfer({{"broken.bin", 60 * 283200}}, o);
}
