// The phrase spotter under ThreadSanitizer as the app runs it: a recorder thread hands
// buffers over to the thread that owns the session, several sessions spot at once on
// their own threads, and a session moves from one thread to another between calls.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/recog.h"
#include "spot_audio.h"

namespace {

namespace sa = spotaudio;

struct Session {
    zqvSession* s = zqvSessionCreate();
    zqvRecog* r = nullptr;
    zqvSearch* search = nullptr;
    Session() {
        const std::string dir = sa::ModelDir();
        r = zqvRecogCreateFromFile(s, (dir + "qz_mobile_english_net.raw").c_str(), 65535, 65535, 1);
        search = r ? zqvSearchCreateFromFile(s, r, (dir + "qz_mobile_english_search.raw").c_str(), 1) : nullptr;
        if (search == nullptr || !zqvPhrasespotConfigSet(s, r, search, 3, 100.0f) || !zqvRecogInit(s, r, search, 3))
            ADD_FAILURE() << zqvGetLastError(s);
    }
    ~Session() {
        zqvRecogDestroy(r);
        zqvSearchDestroy(search);
        zqvSessionDestroy(s);
    }
    // 1 when a phrase ended in this buffer (the recogniser is then reset).
    int Pipe(const int16_t* samples, uint32_t n) {
        int16_t status = 0;
        if (!zqvRecogPipe(s, r, n, samples, 2, &status)) return -1;
        if (status != 3) return 0;
        float score = 0;
        const char* text = nullptr;
        zqvRecogResult(s, r, &score, &text, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        const int ok = text != nullptr && std::string(text) == "qz_mobile";
        zqvRecogReset(s, r);
        return ok ? 1 : -1;
    }
};

TEST(SpotThreads, RecorderThreadFeedsTheSessionThread) {
    const std::vector<int16_t> audio = sa::Sox({sa::kNoise, sa::kToneA, sa::kToneB, sa::kNoise, sa::kToneA, sa::kToneB,
                                                sa::kNoise});
    ASSERT_FALSE(audio.empty());
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::vector<int16_t>> queue;
    bool done = false;
    std::thread recorder([&] {
        for (size_t at = 0; at < audio.size(); at += 320) {
            std::vector<int16_t> b(audio.begin() + at, audio.begin() + std::min(at + 320, audio.size()));
            std::lock_guard<std::mutex> hold(lock);
            queue.push_back(std::move(b));
            ready.notify_one();
        }
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        ready.notify_one();
    });
    Session session;
    int spotted = 0;
    for (;;) {
        std::vector<int16_t> b;
        {
            std::unique_lock<std::mutex> hold(lock);
            ready.wait(hold, [&] { return !queue.empty() || done; });
            if (queue.empty()) break;
            b = std::move(queue.front());
            queue.pop_front();
        }
        const int r = session.Pipe(b.data(), static_cast<uint32_t>(b.size()));
        ASSERT_GE(r, 0);
        spotted += r;
    }
    recorder.join();
    EXPECT_EQ(spotted, 2);
}

TEST(SpotThreads, SessionsOnTheirOwnThreadsShareNothing) {
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    ASSERT_FALSE(audio.empty());
    std::vector<int> spotted(4, 0);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < spotted.size(); ++k)
        threads.emplace_back([&, k] {
            Session session;
            for (int round = 0; round < 2; ++round)
                for (size_t at = 0; at < audio.size(); at += 320)
                    spotted[k] += session.Pipe(audio.data() + at,
                                               static_cast<uint32_t>(std::min<size_t>(320, audio.size() - at)));
        });
    for (std::thread& t : threads) t.join();
    for (int n : spotted) EXPECT_EQ(n, 2);
}

TEST(SpotThreads, ASessionMovesBetweenThreadsBetweenCalls) {
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    Session session;
    int spotted = 0;
    // Each half of the audio on a new thread, one after the other.
    const size_t half = audio.size() / 2 / 320 * 320;
    for (size_t from : {size_t(0), half}) {
        std::thread t([&, from] {
            const size_t to = from == 0 ? half : audio.size();
            for (size_t at = from; at < to; at += 320)
                spotted += session.Pipe(audio.data() + at, static_cast<uint32_t>(std::min<size_t>(320, to - at)));
        });
        t.join();
    }
    EXPECT_EQ(spotted, 1);
}

}  // namespace
