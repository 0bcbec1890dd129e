// Contents moving between two phones: two engines in two network namespaces joined by a
// veth pair. The owner (10.9.0.1) shares files; the member hears its beacons, asks for
// them by the owner app's DUID and must end with byte-identical copies (checked with cmp),
// with the progress, completion reports and their acknowledgements on both sides.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "contents.h"
#include "netns.h"
#include "radio.h"
#include "platform/test_support.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_conabs_internal.h"
#include "wire.h"

namespace {

constexpr uint16_t kTag = 0x0707;
constexpr uint8_t kOwner = 0x11, kMember = 0x22;

uint32_t Get32(const uint8_t* p) { return tav_util_get_be32(p); }

// IdleRequester: the member's own request turns come an hour apart, so it asks by hand
// until units come, and only their arrival can finish the content.
enum class Run { Plain, PauseResume, OwnerLeaves, OwnerReturns, IdleRequester };

struct Options {
    Run run = Run::Plain;
    double bw = 2e9;  // far above the phone's default, so tests stay short
    bool slow_app = false;
    // The app's setting tokens, tab-separated ("-rtype\tQX\t-pass\t..."), and their count.
    std::string settings;
    int setting_count = 0;
    // The app reports the network as joined (request 158) instead of the connection
    // layer forming it.
    bool assume_connected = true;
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
        reg[148] = uint8_t(o.setting_count);
        memcpy(reg.data() + 149, o.settings.data(), std::min<size_t>(o.settings.size(), 500));
        if (Send(AppMessage(AE_INTF_APP_REG_REQ, kTag, reg, 1)) != 0) return false;
        return !o.assume_connected || Send(AppMessage(AE_INTF_CONNECTED_AP_REQ, kTag, {}, 2)) == 0;
    }
    // True once the app got a message of the type whose body passes the check.
    bool Saw(uint8_t type, const std::function<bool(const uint8_t* body, size_t len)>& check) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& m : got_)
            if (m[0] == type && check(m.data() + 6, m.size() - 6)) return true;
        return false;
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

ContentAdd Content(uint8_t mode, uint32_t ctid, const std::string& path, size_t size) {
    ContentAdd a;
    a.mode = mode;
    a.ctid = ctid;
    a.path = path;
    a.duid = kOwner;
    SetContentSize(&a, size, (ctid - 1) * 10);
    return a;
}

// The requester's turn, taken at once with the locks the timer takes.
void AskNow() {
    {
        std::lock_guard<std::recursive_mutex> apps(g_app_list_mutex);
        std::lock_guard<std::recursive_mutex> fsm(g_fsm_mutex);
        tav_client_mutex_lock_related_meta();
        meta_count = tav_api_sa_meta_manager_get_num(meta_list);
        tav_client_send_tavrin_request_broadcast();
        tav_client_mutex_unlock_related_meta();
    }
    tav_client_flush_app_outbox();
}

uint64_t BytesReceived() {
    uint64_t n = 0;
    tav_client_mutex_lock_related_meta();
    for (tav_meta* m = meta_list; m != nullptr; m = m->next)
        if (!m->deleted && m->mode == TAV_META_RX) n += m->stats.bytes_recv;
    tav_client_mutex_unlock_related_meta();
    return n;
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
    if (o.run == Run::IdleRequester) {
        std::lock_guard<std::recursive_mutex> hold(g_fsm_mutex);
        mc.cfg.req_intval = 3600;
    }
    for (size_t i = 0; i < files.size(); ++i)
        if (phone.Add(Content(TAV_META_RX, uint32_t(i + 1), dir.Path("in/" + files[i].name), files[i].size)) != 0)
            return 30 + int(i);
    int result = 0;
    if (o.run == Run::IdleRequester) {
        bool flowing = false;
        for (int i = 0; i < 20 && !flowing; ++i) {
            AskNow();
            flowing = WaitFor([] { return BytesReceived() > 0; }, 3000);
        }
        if (!flowing) result = 28;
    }
    if (o.run != Run::Plain && o.run != Run::IdleRequester && !WaitFor([&] { return phone.Progress(1) > 0; }, 30000))
        result = 24;
    if (result == 0 && o.run == Run::PauseResume) {
        phone.Send(Action(AE_INTF_PAUSE_META_REQ, 1));
        usleep(1000000);
        phone.Send(Action(AE_INTF_RESUME_META_REQ, 1));
    }
    if (result == 0 && o.run == Run::OwnerReturns) {
        // The owner goes mid-transfer and comes back on the same link: this phone, off the
        // network meanwhile, hears it again and gets the rest without its app asking again.
        if (write(to_owner, "p", 1) != 1) result = 25;
        if (result == 0 && !WaitFor([&] { return phone.Count(246) > 0; }, 20000)) result = 26;
        if (result == 0 && phone.Count(138) != 0) result = 27;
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
        ASSERT_TRUE(testsupport::WriteFile(dir.Path(files[i].name), SeededBytes(files[i].size, uint32_t(i))));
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
            if (o.run == Run::OwnerReturns) {
                started = owner.Start(kOwner, dir.Path("owner.console"), o);
                added.clear();
                for (size_t i = 0; i < files.size(); ++i)
                    added.push_back(
                        owner.Add(Content(TAV_META_TX, uint32_t(i + 1), dir.Path(files[i].name), files[i].size)));
            }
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
    if (o.run == Run::OwnerReturns) EXPECT_TRUE(left);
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

// The unit that completes a content finishes it (file named, both apps told) without
// waiting for the requester's next turn.
TEST(TavrinTransferPhones, AContentIsFinishedByItsLastUnit) {
    Options o;
    o.run = Run::IdleRequester;
    Transfer({{"two blocks.bin", 2 * 283200}}, o);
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

TEST(TavrinTransferPhones, OwnerLeavingAndComingBackMidTransferIsHeardAndTheContentArrives) {
    Options o;
    o.run = Run::OwnerReturns;
    o.bw = 21e6;
    Transfer({{"resumed.bin", 60 * 283200 + 5}}, o);
}

// Two phones that find each other over the radio stand-in and connect on demand: the
// connection layer forms the group (no app reports a joined network), the engines leave
// "not associated" on its events, and a content then moves between them.
namespace radio_phones {

enum class Policy { Qx, Nfc };

// A is the phone that shares the file and owns the group; B receives it.
Options PhoneOptions(Policy policy, bool owner) {
    Options o;
    if (policy == Policy::Qx) {
        o.settings = "-rtype\tQX\t-pass\tshared secret";
        o.setting_count = 4;
    } else {
        o.settings = std::string("-rtype\tNFC\t-mode\t") + (owner ? "S" : "R") + "\t-pass\tshared secret";
        o.setting_count = 6;
    }
    o.assume_connected = false;
    return o;
}

bool FoundSharingPeer(Phone& phone, const char* mac_text) {
    uint8_t mac[6];
    tav_conabs_parse_mac(mac_text, mac);
    return phone.Saw(169, [&](const uint8_t* b, size_t n) { return n >= 76 && b[4] == 1 && !memcmp(b + 69, mac, 6); });
}

bool Associated() { return mc.fsm_status.load() != TAVRIN_NOT_ASSOC; }

// The connect request (163) for one device; NFC hands over the address two below the
// device's own in its first byte.
std::vector<uint8_t> ConnectTo(const char* mac_text, Policy policy) {
    std::vector<uint8_t> body(1 + 71);
    body[0] = 1;
    tav_conabs_parse_mac(mac_text, body.data() + 1 + 64);
    if (policy == Policy::Nfc) body[1 + 64] = uint8_t(body[1 + 64] - 2);
    body[71] = 30;  // seconds
    return AppMessage(AE_INTF_CONNECT_DEVICE_REQ, kTag, body, 60);
}

// On the group's network: the peer's app is heard and listed, and the app tells the
// engine it is connected, as it does once the platform reports the connection.
int Joined(Phone& phone, uint8_t peer_hash) {
    uint8_t peer[16];
    memset(peer, peer_hash, 16);
    if (!WaitFor([&] { return tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(kTag, peer) != 0; },
                 20000))
        return 1;
    if (!WaitFor([&] { return phone.Count(113) > 0; }, 10000)) return 2;
    return phone.Send(AppMessage(AE_INTF_CONNECTED_AP_REQ, kTag, {}, 61)) == 0 ? 0 : 3;
}

int Owner(const testsupport::ScratchDir& dir, const Shared& file, Policy policy) {
    Phone phone;
    if (!phone.Start(kOwner, dir.Path("a.console"), PhoneOptions(policy, true))) return 20;
    if (phone.Add(Content(TAV_META_TX, 1, dir.Path(file.name), file.size)) != 0) return 21;
    if (policy == Policy::Qx) {
        if (!WaitFor([&] { return FoundSharingPeer(phone, kMacB); }, 30000)) return 22;
        if (Associated()) return 23;
        phone.Send(ConnectTo(kMacB, policy));
        if (!phone.Saw(164, [](const uint8_t* b, size_t n) { return n >= 1 && b[0] == 0; })) return 24;
    }
    if (!WaitFor(Associated, 40000)) return 25;
    if (int r = Joined(phone, kMember)) return 25 + r;
    if (!WaitFor([&] { return phone.Completed(140).size() == 1; }, 60000)) return 29;
    phone.Stop();
    return 0;
}

bool Warned(Phone& phone, uint8_t number) {
    return phone.Saw(151, [&](const uint8_t* b, size_t n) { return n >= 1 && b[0] == number; });
}

int Member(const testsupport::ScratchDir& dir, const Shared& file, Policy policy) {
    Phone phone;
    if (!phone.Start(kMember, dir.Path("b.console"), PhoneOptions(policy, false))) return 20;
    if (policy == Policy::Nfc) {
        if (!WaitFor([&] { return phone.Count(171) > 0; }, 20000)) return 21;
        phone.Send(ConnectTo(kMacA, policy));
    }
    if (!WaitFor(Associated, 70000)) return 22;
    if (int r = Joined(phone, kOwner)) return 22 + r;
    if (phone.Add(Content(TAV_META_RX, 1, dir.Path("in/" + file.name), file.size)) != 0) return 26;
    if (!WaitFor([&] { return phone.Completed(138).size() == 1; }, 60000)) return 27;
    if (testsupport::RunCommand("cmp '" + dir.Path(file.name) + "' '" + dir.Path("in/" + file.name) + "'") != 0)
        return 28;
    // The owner leaves once it heard the completion: its group ends, this phone is told
    // (warning 26) and is off the network.
    if (!WaitFor([&] { return Warned(phone, 26); }, 30000)) return 30;
    if (!WaitFor([] { return !Associated(); }, 10000)) return 31;
    phone.Stop();
    return 0;
}

// A asks for a phone whose app has another password: the on-demand request is never
// answered as it must be, the app is warned, then told the group could not be formed, and
// the layer waits again. Then A's supplicant dies.
int AsksInVain(const testsupport::ScratchDir& dir, pid_t radio) {
    Phone phone;
    if (!phone.Start(kOwner, dir.Path("a.console"), PhoneOptions(Policy::Qx, true))) return 20;
    uint8_t mac[6];
    tav_conabs_parse_mac(kMacB, mac);
    if (!WaitFor([&] { return phone.Saw(169, [&](const uint8_t* b, size_t) { return !memcmp(b + 69, mac, 6); }); },
                 30000))
        return 21;
    std::vector<uint8_t> ask = ConnectTo(kMacB, Policy::Qx);
    ask[6 + 71] = 8;  // seconds
    phone.Send(ask);
    if (!WaitFor([&] { return Warned(phone, 176); }, 30000)) return 22;
    if (!Warned(phone, 175) && !Warned(phone, 174)) return 23;
    // The layer's state belongs to its loop: read it there.
    std::atomic<int> reset{-1};
    if (!tav_conabs_post_to_loop([&reset] {
            auto& c = tavrinEscnData.sd_config;
            reset = c.sd_proceed == 1 && c.sd_target_len == 0 && c.tavrin_cap == 0x1401;
        }))
        return 24;
    if (!WaitFor([&] { return reset.load() >= 0; }, 5000) || reset.load() != 1) return 24;
    if (Associated()) return 25;
    kill(radio, SIGKILL);
    auto nodevice = [&] { return Occurrences(dir.Path("a.console"), "CB_TAVRIN_HSL_EVENT_NODEVICE\n"); };
    if (!WaitFor([&] { return nodevice() > 0; }, 30000)) return 26;
    // The layer goes on asking a supplicant that is gone; it is reported only once.
    WaitFor([] { return false; }, 3000);
    if (nodevice() != 1) return 27;
    phone.Stop();
    return testsupport::WriteFile(dir.Path("done"), {}) ? 0 : 29;
}

int OtherPassword(const testsupport::ScratchDir& dir) {
    Phone phone;
    Options o = PhoneOptions(Policy::Qx, false);
    o.settings = "-rtype\tQX\t-pass\tanother secret";
    if (!phone.Start(kMember, dir.Path("b.console"), o)) return 20;
    WaitFor([&] { return access(dir.Path("done").c_str(), F_OK) == 0; }, 90000);
    phone.Stop();
    return 0;
}

}  // namespace radio_phones

void ConnectAndTransfer(radio_phones::Policy policy) {
    using namespace radio_phones;
    setenv("ANDROID_LOG_LEVEL", "D", 1);
    ASSERT_TRUE(EnterPrivateNetwork());
    ASSERT_TRUE(testsupport::ProgramInstalled("cmp"));
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("in").c_str(), 0700), 0);
    Shared file{"clip.bin", 5 * 283200 + 77};
    ASSERT_TRUE(testsupport::WriteFile(dir.Path(file.name), SeededBytes(file.size, 7)));
    ASSERT_EQ(testsupport::RunCommand("ip link add airA type veth peer name airB"), 0);
    pid_t a = ForkPhone("airA", [&] {
        return WithRadio(kMacA, dir.Path("a.commands"), [&](pid_t) { return radio_phones::Owner(dir, file, policy); });
    });
    pid_t b = ForkPhone("airB", [&] {
        return WithRadio(kMacB, dir.Path("b.commands"), [&](pid_t) { return radio_phones::Member(dir, file, policy); });
    });
    ExpectPhonesPass(a, b);
    ExpectGroupFormedByA(dir, policy == radio_phones::Policy::Nfc);
    if (::testing::Test::HasFailure()) PrintTails(dir, {"a.console", "b.console", "a.commands", "b.commands"});
}

TEST(TavrinConnectedPhones, OnDemandConnectionFormsTheGroupAndAContentArrives) {
    ConnectAndTransfer(radio_phones::Policy::Qx);
}

TEST(TavrinConnectedPhones, NfcSenderOwnsTheGroupTheReceiverJoinsAndAContentArrives) {
    ConnectAndTransfer(radio_phones::Policy::Nfc);
}

TEST(TavrinConnectedPhones, UnansweredTargetFailsTheFormationAndALostSupplicantIsReportedOnce) {
    using namespace radio_phones;
    setenv("ANDROID_LOG_LEVEL", "D", 1);
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    ASSERT_EQ(testsupport::RunCommand("ip link add airA type veth peer name airB"), 0);
    pid_t a = ForkPhone("airA", [&] {
        return WithRadio(kMacA, dir.Path("a.commands"), [&](pid_t radio) { return AsksInVain(dir, radio); }, true);
    });
    pid_t b = ForkPhone("airB", [&] {
        return WithRadio(kMacB, dir.Path("b.commands"), [&](pid_t) { return OtherPassword(dir); });
    });
    ExpectPhonesPass(a, b, [&] { testsupport::WriteFile(dir.Path("done"), {}); });
    if (::testing::Test::HasFailure()) PrintTails(dir, {"a.console", "b.console", "a.commands", "b.commands"});
}

// Three phones on one link: the owner (10.9.0.1) and the member (10.9.0.2) run engines; a
// third (10.9.0.3) sends what would take the member's download over and end it: a leaving
// beacon in the owner's name, responses naming itself with the units of every block, and
// completion reports in the member's name to the owner. The member must still end with
// the owner's bytes and the owner hear one completion, the member's.
namespace third_phone {

constexpr char kOwnerMac[] = "02:11:11:11:11:01", kMemberMac[] = "02:11:11:11:11:02", kThirdMac[] = "02:11:11:11:11:03";
constexpr size_t kSize = 2 * 283200 + 500;  // three blocks
constexpr char kFile[] = "shared.bin";

bool AwaitFlag(const testsupport::ScratchDir& dir, const char* name, int ms = 60000) {
    return WaitFor([&] { return access(dir.Path(name).c_str(), F_OK) == 0; }, ms);
}

bool Raise(const testsupport::ScratchDir& dir, const char* name) { return testsupport::WriteFile(dir.Path(name), {}); }

bool Hears(uint8_t hash) {
    uint8_t h[16];
    memset(h, hash, 16);
    return tav_api_neighbor_manager_matching_addr_find_one_by_apptag_uid(kTag, h) != 0;
}

int Owner(const testsupport::ScratchDir& dir) {
    Phone phone;
    if (!phone.Start(kOwner, dir.Path("owner.console"), Options{})) return 20;
    if (!WaitFor([] { return Hears(kMember); }, 20000)) return 21;
    if (!AwaitFlag(dir, "member.checked")) return 22;
    if (phone.Add(Content(TAV_META_TX, 1, dir.Path(kFile), kSize)) != 0) return 23;
    if (!Raise(dir, "added") || !AwaitFlag(dir, "forged")) return 24;
    if (!WaitFor([&] { return phone.Completed(140).size() >= 1; }, 60000)) return 25;
    if (!AwaitFlag(dir, "member.done")) return 26;
    std::vector<uint32_t> reports = phone.Completed(140);
    phone.Stop();
    return reports == std::vector<uint32_t>{1001} ? 0 : 27;
}

int Member(const testsupport::ScratchDir& dir) {
    Phone phone;
    if (!phone.Start(kMember, dir.Path("member.console"), Options{})) return 20;
    if (!WaitFor([] { return Hears(kOwner); }, 20000)) return 21;
    if (phone.Add(Content(TAV_META_RX, 1, dir.Path("in/" + std::string(kFile)), kSize)) != 0) return 22;
    if (!Raise(dir, "member.up") || !AwaitFlag(dir, "attacked")) return 23;
    // The third phone's datagrams came before its flag; the member has taken none of it.
    WaitFor([] { return false; }, 500);
    uint64_t taken = 1;
    tav_client_mutex_lock_related_meta();
    for (tav_meta* m = meta_list; m != nullptr; m = m->next)
        if (m->mode == TAV_META_RX) taken = m->stats.bytes_recv;
    tav_client_mutex_unlock_related_meta();
    if (phone.Count(138) != 0) return 29;
    if (taken != 0) {
        fprintf(stderr, "member took %llu bytes\n", (unsigned long long)taken);
        return 24;
    }
    if (!Hears(kOwner) || mc.fsm_status.load() == TAVRIN_NOT_ASSOC) return 25;
    if (!Raise(dir, "member.checked")) return 30;
    if (!WaitFor([&] { return phone.Completed(138).size() == 1; }, 60000)) return 26;
    if (testsupport::RunCommand("cmp '" + dir.Path(kFile) + "' '" + dir.Path("in/" + std::string(kFile)) + "'") != 0)
        return 27;
    phone.Stop();
    return Raise(dir, "member.done") ? 0 : 28;
}

uint32_t Address(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

void SendUdp(int fd, const std::vector<uint8_t>& d, const char* to, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = Address(to);
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

bool SendTcp(const std::vector<uint8_t>& d, const char* to, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = Address(to);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              write(fd, d.data(), d.size()) == ssize_t(d.size());
    close(fd);
    return ok;
}

int Third(const testsupport::ScratchDir& dir) {
    if (!AwaitFlag(dir, "member.up")) return 20;
    uint8_t owner_mac[6], member_mac[6], third_mac[6];
    tav_conabs_parse_mac(kOwnerMac, owner_mac);
    tav_conabs_parse_mac(kMemberMac, member_mac);
    tav_conabs_parse_mac(kThirdMac, third_mac);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // The owner's leaving beacon, once naming the owner's address and once its own.
    for (const char* named : {"10.9.0.1", "10.9.0.3"}) {
        std::vector<uint8_t> b(197);
        b[0] = 10;
        memcpy(&b[1], "TAVRIN_NEIGHBOR_PROBING", 23);
        uint32_t ip = Address(named);
        memcpy(&b[28], &ip, 4);
        memcpy(&b[32], owner_mac, 6);
        b[38] = 255;
        memcpy(&b[43], "0103", 4);
        b[51] = uint8_t(kTag >> 8);
        b[52] = uint8_t(kTag);
        memset(&b[53], kOwner, 16);
        tav_util_pkt_bidirection_cryption(b.data(), int(b.size()));
        for (int i = 0; i < 7; ++i) SendUdp(fd, b, "10.9.0.2", 11002);
    }
    // For every block an unasked response naming this phone, then its units.
    std::vector<uint8_t> unit(TAV_DATA_UNIT_LEN, 0xee);
    for (int round = 0; round < 5; ++round)
        for (int block = 0; block < 3; ++block) {
            std::vector<uint8_t> r(TAV_IDLS_RESP_LEN, 0);
            r[0] = 6;
            r[1] = uint8_t(kTag >> 8);
            r[2] = uint8_t(kTag);
            r[3] = uint8_t(block);
            uint32_t ip = Address("10.9.0.3");
            memcpy(&r[8], &ip, 4);
            memcpy(&r[12], third_mac, 6);
            memcpy(&r[19], member_mac + 1, 5);
            r[24] = 13;
            SendUdp(fd, r, "10.9.0.2", 11000);
            usleep(2000);
            int units = block == 2 ? 1 : 200;
            for (int u = 0; u < units; ++u) {
                unit[0] = 11;
                unit[1] = uint8_t(kTag >> 8);
                unit[2] = uint8_t(kTag);
                unit[3] = uint8_t(block);
                unit[4] = uint8_t(u);
                unit[5] = u == units - 1;
                memset(&unit[6], 0, 4);
                SendUdp(fd, unit, "10.9.0.2", 11001);
            }
            usleep(20000);
        }
    close(fd);
    if (!Raise(dir, "attacked") || !AwaitFlag(dir, "added")) return 21;
    // The member's completion report, from this phone, naming the member's address and
    // then its own.
    for (const char* named : {"10.9.0.2", "10.9.0.3"}) {
        std::vector<uint8_t> body(34, 0);
        memset(body.data(), kMember, 16);
        tav_util_put_be32(&body[16], 1001);
        body[27] = uint8_t(kSize & 0xff);
        body[28] = 1;
        uint32_t ip = Address(named);
        memcpy(&body[29], &ip, 4);
        if (!SendTcp(AppMessage(140, kTag, body, 0), "10.9.0.1", 12000)) return 22;
    }
    return Raise(dir, "forged") ? 0 : 23;
}

}  // namespace third_phone

TEST(TavrinTransferPhones, AThirdPhoneCannotTakeOverOrEndADownload) {
    using namespace third_phone;
    ASSERT_TRUE(EnterPrivateNetwork());
    ASSERT_TRUE(testsupport::ProgramInstalled("cmp"));
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("in").c_str(), 0700), 0);
    ASSERT_TRUE(testsupport::WriteFile(dir.Path(kFile), SeededBytes(kSize, 3)));
    pid_t owner = ForkOnBridge("10.9.0.1", kOwnerMac, [&] { return Owner(dir); });
    pid_t member = ForkOnBridge("10.9.0.2", kMemberMac, [&] { return Member(dir); });
    pid_t third = ForkOnBridge("10.9.0.3", kThirdMac, [&] { return Third(dir); });
    ASSERT_GT(owner, 0);
    ASSERT_GT(member, 0);
    ASSERT_GT(third, 0);
    for (auto [pid, who] : {std::pair{third, "third"}, std::pair{member, "member"}, std::pair{owner, "owner"}}) {
        int status = 0;
        bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 150000);
        if (!ended) kill(pid, SIGKILL), waitpid(pid, &status, 0);
        EXPECT_TRUE(ended) << who;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << who << "'s step that failed: " << WEXITSTATUS(status);
    }
    if (::testing::Test::HasFailure()) PrintConsoles(dir);
}
