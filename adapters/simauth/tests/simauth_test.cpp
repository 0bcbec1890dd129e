// The USIM client against a scripted "usim_service" server in a network namespace of the
// test's own (abstract socket names belong to it): request parcels byte for byte, reply
// handling, the MNC rules, a missing, silent, untrusted or lying server; the reply's
// bytes never reach standard output or the log.
#include <libsimauth.h>

#include <android/log_capture.h>
#include <binder/Parcel.h>
#include <cutils/properties.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// What the server answers one request with.
struct Answer {
    Bytes frame;           // sent as is (length included)
    bool silent = false;   // holds the connection open and says nothing
};

Bytes Framed(const Bytes& body) {
    const uint32_t n = uint32_t(body.size());
    Bytes out(4 + body.size());
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(n >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), out.begin() + 4);
    return out;
}

// A reply parcel: error, and when data is given its length, a skipped word and the bytes.
Bytes Reply(int32_t error, const Bytes* data = nullptr) {
    android::Parcel p;
    p.writeInt32(error);
    if (data != nullptr) {
        p.writeInt32(int32_t(data->size()));
        p.writeInt32(0);
        p.write(data->data(), data->size());
    }
    return Framed(Bytes(p.data(), p.data() + p.dataSize()));
}

class UsimServer {
public:
    UsimServer() {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path + 1, "usim_service", 12);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + 13)), 0);
        EXPECT_EQ(listen(fd_, 4), 0);
        thread_ = std::thread([this] { Serve(); });
    }
    ~UsimServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
        for (int c : held_) close(c);
    }
    void Script(std::vector<Answer> answers) {
        std::lock_guard<std::mutex> g(lock_);
        answers_ = std::move(answers);
    }
    std::vector<Bytes> Requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

private:
    void Serve() {
        while (!stop_) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            uint8_t head[4];
            if (recv(c, head, 4, MSG_WAITALL) != 4) {
                close(c);
                continue;
            }
            const uint32_t n = ntohl(*reinterpret_cast<uint32_t*>(head));
            Bytes body(n);
            if (n > 0 && recv(c, body.data(), n, MSG_WAITALL) != ssize_t(n)) body.clear();
            Answer answer;
            {
                std::lock_guard<std::mutex> g(lock_);
                Bytes whole(head, head + 4);
                whole.insert(whole.end(), body.begin(), body.end());
                requests_.push_back(whole);
                if (!answers_.empty()) {
                    answer = answers_.front();
                    answers_.erase(answers_.begin());
                }
            }
            if (answer.silent) {
                held_.push_back(c);
                continue;
            }
            if (!answer.frame.empty()) send(c, answer.frame.data(), answer.frame.size(), MSG_NOSIGNAL);
            close(c);
        }
    }

    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<Answer> answers_;
    std::vector<Bytes> requests_;
    std::vector<int> held_;
};

struct SimAuth : testing::Test {
    testsupport::ScratchDir root;
    static std::vector<std::string>& Logged() {
        static std::vector<std::string> lines;
        return lines;
    }
    void SetUp() override {
        // Abstract socket names are per network namespace: this process gets its own.
        ASSERT_EQ(unshare(CLONE_NEWNET), 0) << std::strerror(errno);
        setenv("DEVICE_ROOT", root.path().c_str(), 1);
        ASSERT_EQ(property_set("persist.qze.usim_service.uid", std::to_string(getuid()).c_str()), 0);
        android_log_set_capture([](int, const char*, const char* text, void*) { Logged().push_back(text); }, nullptr);
    }
    void TearDown() override {
        android_log_set_capture(nullptr, nullptr);
        unsetenv("DEVICE_ROOT");
    }
};

Bytes Int32s(std::initializer_list<int32_t> values) {
    android::Parcel p;
    for (int32_t v : values) p.writeInt32(v);
    return Bytes(p.data(), p.data() + p.dataSize());
}

TEST_F(SimAuth, AuthenticationParcelAndReplyDataStayOutOfTheLogs) {
    UsimServer server;
    const Bytes secret = {0xDE, 0xAD, 0xBE, 0xEF, 0x51, 0x7A};
    server.Script({{Reply(0, &secret)}});
    uint8_t rand[16], autn[16];
    for (int i = 0; i < 16; ++i) rand[i] = uint8_t(0xF0 + i), autn[i] = uint8_t(i);
    uint8_t dest[64] = {};
    int length = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(libsimauth_umts_auth(rand, 16, autn, 16, dest, &length), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(length, 6);
    EXPECT_EQ(Bytes(dest, dest + 6), secret);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The code, the RAND count, 16 RAND words, the AUTN count and 16 AUTN words: 35 words.
    Bytes want = {0, 0, 0, 140};
    std::vector<int32_t> words = {2, 16};
    for (int i = 0; i < 16; ++i) words.push_back(rand[i]);
    words.push_back(16);
    for (int i = 0; i < 16; ++i) words.push_back(autn[i]);
    android::Parcel p;
    for (int32_t w : words) p.writeInt32(w);
    want.insert(want.end(), p.data(), p.data() + p.dataSize());
    EXPECT_EQ(requests[0], want);

    EXPECT_NE(out.find("data size: 6, error code: 0"), std::string::npos) << out;
    for (const std::string& text : std::vector<std::string>{out}) {
        EXPECT_EQ(text.find("0xde"), std::string::npos);
        EXPECT_EQ(text.find("0xef"), std::string::npos);
    }
    // The reader thread may still log: the capture ends (under the log's lock) before the
    // lines are read.
    android_log_set_capture(nullptr, nullptr);
    ASSERT_FALSE(Logged().empty());
    for (const std::string& line : Logged()) EXPECT_EQ(line.find("0xde"), std::string::npos) << line;
}

TEST_F(SimAuth, ImsiAndTheServersErrorCode) {
    UsimServer server;
    const Bytes imsi = {0x08, 0x29, 0x54, 0x00, 0x10, 0x32, 0x54, 0x76, 0x98};
    server.Script({{Reply(0, &imsi)}, {Reply(7)}});
    uint8_t dest[16] = {};
    int length = -1;
    EXPECT_EQ(libsimauth_get_imsi(dest, &length), 0);
    EXPECT_EQ(Bytes(dest, dest + length), imsi);
    EXPECT_EQ(libsimauth_get_imsi(dest, &length), 7);
    EXPECT_EQ(length, 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], Framed(Int32s({1})));
}

TEST_F(SimAuth, MncLengthAndApplicationTypesNeedOneByteOfTwoOrThree) {
    UsimServer server;
    const struct {
        int32_t error;
        Bytes data;
        int want;
    } cases[] = {{0, {2}, 2}, {0, {3}, 3}, {0, {4}, -1}, {0, {2, 2}, -1}, {0, {}, -1}, {1, {2}, -1}};
    for (const auto& c : cases) {
        server.Script({{Reply(c.error, &c.data)}, {Reply(c.error, &c.data)}});
        EXPECT_EQ(libsimauth_get_mnc_length(), c.want) << int(c.data.size());
        EXPECT_EQ(libsimauth_get_uicc_apptypes(), c.want) << int(c.data.size());
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 12u);
    EXPECT_EQ(requests[0], Framed(Int32s({88})));
    EXPECT_EQ(requests[1], Framed(Int32s({89})));
}

TEST_F(SimAuth, NoServerGivesMinusOneEverywhere) {
    uint8_t dest[8];
    int length = 0;
    EXPECT_EQ(libsimauth_get_imsi(dest, &length), -1);
    EXPECT_EQ(libsimauth_umts_auth(dest, 1, dest, 1, dest, &length), -1);
    EXPECT_EQ(libsimauth_get_mnc_length(), -1);
    EXPECT_EQ(libsimauth_get_uicc_apptypes(), -1);
    EXPECT_EQ(libsimauth_get_test(onResponseCallback), -1);
}

// A server of another user gets no request at all.
TEST_F(SimAuth, ServerOfAnotherUserIsRefused) {
    UsimServer server;
    ASSERT_EQ(property_set("persist.qze.usim_service.uid", std::to_string(getuid() + 1).c_str()), 0);
    server.Script({{Reply(0)}});
    uint8_t dest[8];
    int length = 0;
    EXPECT_EQ(libsimauth_get_imsi(dest, &length), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Bytes& r : server.Requests()) EXPECT_TRUE(r.empty() || r.size() < 4) << r.size();
}

// Replies that lie about their size, stop early or never come fail the call.
TEST_F(SimAuth, BadRepliesAndSilenceFail) {
    UsimServer server;
    Bytes topBit = Reply(0);
    topBit[0] |= 0x80;
    Bytes tooLong = {0x00, 0x01, 0x00, 0x01};
    Bytes cut = Reply(0);
    cut.resize(6);
    android::Parcel lying;
    lying.writeInt32(0);
    lying.writeInt32(1000);
    lying.writeInt32(0);
    lying.writeInt32(0x01020304);
    const Bytes overLength = Framed(Bytes(lying.data(), lying.data() + lying.dataSize()));
    server.Script({{topBit}, {tooLong}, {cut}, {overLength}});
    uint8_t dest[16];
    int length = 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(libsimauth_get_imsi(dest, &length), -1) << i;

    server.Script({{Bytes{}, true}});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(libsimauth_get_mnc_length(), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(SimAuth, TestRequestReachesTheCallerOnTheReaderThread) {
    UsimServer server;
    const Bytes data = {1, 2, 3};
    server.Script({{Reply(5, &data)}});
    static std::atomic<int> seen{-1};
    static std::atomic<int> seenLength{-1};
    static std::atomic<bool> finished{false};
    android_log_set_capture(
        [](int, const char*, const char* text, void*) {
            if (std::strstr(text, "Finishing reader") != nullptr) finished = true;
        },
        nullptr);
    const int fd = libsimauth_get_test([](const libsimauth_reply* r) {
        seenLength = r->length;
        seen = r->error;
    });
    EXPECT_GE(fd, 0);
    for (int i = 0; i < 500 && seen < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(seenLength, 3);
    EXPECT_EQ(server.Requests().at(0), Framed(Int32s({99})));
    // The reader closes its connection right after saying it finishes; the caller's
    // descriptor stays the caller's socket all along, and closing it is the caller's.
    for (int i = 0; i < 500 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    android_log_set_capture(nullptr, nullptr);
    EXPECT_TRUE(finished);
    for (int i = 0; i < 50; ++i) {
        struct stat info {};
        ASSERT_EQ(fstat(fd, &info), 0) << i;
        ASSERT_TRUE(S_ISSOCK(info.st_mode));
        std::this_thread::yield();
    }
    EXPECT_EQ(close(fd), 0);
}

}  // namespace
