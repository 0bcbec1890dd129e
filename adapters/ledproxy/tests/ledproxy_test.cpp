// The LED proxy against a recording "glowled" service registered with the servicemanager
// program, all in a network namespace of the test's own: request parcels byte for byte,
// start or stop by the arguments, a service that is missing and then appears, callers on
// several threads at once.
#include <IGlowingLedManager.h>

#include <android/log.h>
#include <android/log_capture.h>
#include <binder/IServiceManager.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// The expected bytes, written here by hand in the platform's parcel form.
struct Expect {
    Bytes bytes;
    Expect& Int(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Expect& Text(const std::u16string& s) {
        Int(int32_t(s.size()));
        for (char16_t u : s) bytes.push_back(uint8_t(u)), bytes.push_back(uint8_t(u >> 8));
        bytes.push_back(0), bytes.push_back(0);
        while (bytes.size() % 4) bytes.push_back(0);
        return *this;
    }
    Expect& Token() { return Int(0).Text(u"com.qze.systemservice.core.glowingledmanager.IGlowingLedManager"); }
};

struct Transaction {
    uint32_t code;
    Bytes data;
};

class RecordingLeds : public android::BBinder {
public:
    std::vector<Transaction> Seen() {
        std::lock_guard<std::mutex> g(lock_);
        return seen_;
    }

protected:
    android::status_t onTransact(uint32_t code, const android::Parcel& data, android::Parcel*, uint32_t) override {
        std::lock_guard<std::mutex> g(lock_);
        seen_.push_back({code, Bytes(data.data(), data.data() + data.dataSize())});
        return android::NO_ERROR;
    }

private:
    std::mutex lock_;
    std::vector<Transaction> seen_;
};

struct LedProxy : testing::Test {
    pid_t manager = -1;
    static std::vector<std::string>& Errors() {
        static std::vector<std::string> lines;
        return lines;
    }

    void SetUp() override {
        ASSERT_EQ(unshare(CLONE_NEWNET), 0) << std::strerror(errno);
        android_log_set_capture(
            [](int prio, const char* tag, const char* text, void*) {
                if (prio == ANDROID_LOG_ERROR && std::string(tag) == "lightsbindercall") Errors().push_back(text);
            },
            nullptr);
    }
    void TearDown() override {
        android_log_set_capture(nullptr, nullptr);
        if (manager > 0) {
            kill(manager, SIGTERM);
            waitpid(manager, nullptr, 0);
        }
    }
    void StartManager() {
        const std::string program = std::string(std::getenv("OUT_DIR")) + "/bin/servicemanager";
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&manager, program.c_str(), nullptr, nullptr, argv, environ), 0);
        // Ready when a lookup gets an answer (a null binder for an unknown name, but an answer).
        for (int i = 0; i < 500; ++i) {
            if (android::defaultServiceManager()->addService(android::String16("probe"), new RecordingLeds) ==
                android::NO_ERROR)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "servicemanager did not start";
    }
    android::sp<RecordingLeds> AddLeds() {
        android::sp<RecordingLeds> leds = new RecordingLeds;
        EXPECT_EQ(android::defaultServiceManager()->addService(android::String16("glowled"), leds), android::NO_ERROR);
        return leds;
    }
};

TEST_F(LedProxy, RequestsArriveInTheirLayout) {
    StartManager();
    const auto leds = AddLeds();
    LightFlashing(0x00FF8800, 12345, 500, 1500);
    LightFlashing(0, 7, 500, 500);          // no colour: stop
    LightFlashing(0xFF00FF, 7, 0, 0);       // no time: stop
    updateLightRestart();
    updateLightList(1, -2, 3, 4, 5, 6, "Anna \xED\x95\x9C");
    const auto seen = leds->Seen();
    ASSERT_EQ(seen.size(), 5u);
    const std::u16string caller = u"native.lights";
    const Bytes start =
        Expect().Token().Text(caller).Int(0).Int(1).Int(0).Int(0).Int(0x00FF8800).Int(500).Int(1500).Int(0)
            .Int(0).Text(caller).Int(0).bytes;
    const Bytes stop = Expect().Token().Text(caller).Int(0).bytes;
    EXPECT_EQ(seen[0].code, 1u);
    EXPECT_EQ(seen[0].data, start);
    EXPECT_EQ(seen[1].code, 2u);
    EXPECT_EQ(seen[1].data, stop);
    EXPECT_EQ(seen[2].code, 2u);
    EXPECT_EQ(seen[3].code, 4u);
    EXPECT_EQ(seen[3].data, Expect().Token().bytes);
    EXPECT_EQ(seen[4].code, 5u);
    EXPECT_EQ(seen[4].data, Expect().Token().Int(1).Int(-2).Int(3).Int(4).Int(5).Int(6).Text(u"Anna \uD55C").bytes);
    EXPECT_TRUE(Errors().empty());
}

// Without a manager, then without the service, every call logs its error and returns;
// once the service is registered the next call finds it.
TEST_F(LedProxy, MissingServiceIsLookedUpAgain) {
    LightFlashing(0xFF, 0, 100, 100);
    updateLightRestart();
    updateLightList(0, 0, 0, 0, 0, 0, "");
    StartManager();
    LightFlashing(0xFF, 0, 100, 100);
    const std::vector<std::string> want = {"Error! Service is null", "Error! Service is null",
                                           "Error! Service is null", "updateLightRestart : error!service is null",
                                           "Error! Service is null", "updateLightList : error!service is null",
                                           "Error! Service is null", "Error! Service is null"};
    EXPECT_EQ(Errors(), want);
    const auto leds = AddLeds();
    updateLightRestart();
    ASSERT_EQ(leds->Seen().size(), 1u);
    EXPECT_EQ(leds->Seen()[0].code, 4u);
}

TEST_F(LedProxy, CallersOnSeveralThreadsShareOneProxy) {
    StartManager();
    const auto leds = AddLeds();
    std::vector<std::thread> callers;
    for (int t = 0; t < 8; ++t)
        callers.emplace_back([t] {
            for (int i = 0; i < 5; ++i) LightFlashing(uint32_t(t + 1), 0, 10 * i + 1, 10);
        });
    for (auto& c : callers) c.join();
    EXPECT_EQ(leds->Seen().size(), 40u);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
