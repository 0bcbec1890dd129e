// The player's HTTP server on a streamed content that is still arriving: curl and ffmpeg
// read it while the test feeds its blocks, and must end with the source's bytes (cmp) and
// packets (ffprobe). The server thread runs as the engine starts it.
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "transfer_fixture.h"
#include "tav_qos_http.h"
#include "wire.h"

namespace {

using testsupport::CommandOutput;
using testsupport::RunCommand;

// A command running beside the test; its exit status once it ends.
class Background {
public:
    explicit Background(std::string cmd) : thread_([this, cmd] { status_ = RunCommand(cmd); done_ = true; }) {}
    ~Background() { thread_.join(); }
    bool Done() const { return done_; }
    int Wait() {
        thread_.join();
        thread_ = std::thread([] {});
        return status_;
    }

private:
    std::atomic<bool> done_{false};
    int status_ = -1;
    std::thread thread_;
};

class TavrinStreaming : public TavrinTransfer {
protected:
    void SetUp() override {
        TavrinTransfer::SetUp();
        for (const char* p : {"curl", "ffmpeg", "ffprobe", "cmp"}) ASSERT_TRUE(testsupport::ProgramInstalled(p)) << p;
        mc.stop_flag = 0;
        tav_client_qos_http_interface_init();
        ASSERT_EQ(pthread_create(&server_, nullptr, tav_qos_http_streaming_server, nullptr), 0);
        started_ = true;
        ASSERT_TRUE(WaitFor([] { return tav_qos_get_port() != 0; }));
        // An MP4 of several blocks, with video and audio, its index first unless a test
        // wants it last.
        source_ = dir_.Path("source.mp4");
        ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi "
                             "-i sine=frequency=440:sample_rate=22050 -t 3 -c:v mpeg4 -q:v 2 -c:a aac -b:a 64k " +
                             std::string(index_first_ ? "-movflags +faststart " : "") + source_),
                  0);
        data_ = testsupport::ReadFile(source_);
        ASSERT_GT(data_.size(), 4 * TAV_BLOCK_BYTES);
        ContentAdd a;
        a.mode = TAV_META_RX;
        a.svckind = 1;
        a.path = dir_.Path("clip.mp4");
        SetContentSize(&a, data_.size());
        blocks_ = a.sid_end + 1;
        last_unit_ = a.pid_end;
        content_ = AddContent(a);
        ASSERT_NE(content_, nullptr);
        ExchangeWith("127.0.0.1");
    }
    void TearDown() override {
        mc.stop_flag = 1;
        if (started_) pthread_join(server_, nullptr);
        tav_client_qos_http_interface_destroy();
        mc.stop_flag = 0;
        TavrinTransfer::TearDown();
    }
    void FeedBlock(int b) {
        int n = b == blocks_ - 1 ? last_unit_ + 1 : 200;
        for (int u = 0; u < n; ++u)
            tav_client_data_recv_process(99, 12, Unit(12, data_, b, u, u == n - 1).data(), TAV_DATA_UNIT_LEN,
                                         Ip("127.0.0.1"));
    }
    // The blocks from `from` on, 100 ms apart, as a slow link delivers them.
    void FeedRest(int from) {
        for (int b = from; b < blocks_; ++b) {
            usleep(100000);
            FeedBlock(b);
        }
    }
    std::string Url(const std::string& name) {
        return "http://127.0.0.1:" + std::to_string(tav_qos_get_port()) + "/" + name;
    }
    bool Held() {
        tav_client_mutex_lock_related_meta();
        bool held = content_->ref_count > 0 || content_->stream_req != 0;
        tav_client_mutex_unlock_related_meta();
        return held || mc.streaming_wait.load() != 0;
    }
    std::string Packets(const std::string& file) {
        return CommandOutput("ffprobe -v error -show_entries packet=stream_index,pts,dts,duration,size,flags -of csv=p=0 " +
                             file);
    }
    // A socket that asked for the whole content and reads nothing, its receive buffer small.
    int StalledPlayer() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        int small = 2048;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(tav_qos_get_port()));
        a.sin_addr.s_addr = Ip("127.0.0.1");
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
        const char ask[] = "GET /clip.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (write(fd, ask, sizeof ask - 1) != ssize_t(sizeof ask - 1)) return -1;
        return fd;
    }
    bool index_first_ = true;
    pthread_t server_{};
    bool started_ = false;
    std::string source_;
    testsupport::Bytes data_;
    int blocks_ = 0, last_unit_ = 0;
    tav_meta* content_ = nullptr;
};

class TavrinStreamingIndexLast : public TavrinStreaming {
protected:
    TavrinStreamingIndexLast() { index_first_ = false; }
};

}  // namespace

TEST_F(TavrinStreaming, CurlReadsWholeAndFromABlockWhileBlocksArrive) {
    FeedBlock(0);
    const std::string whole = dir_.Path("whole"), tail = dir_.Path("tail");
    Background full("curl -s -o " + whole + " " + Url("clip.mp4"));
    Background ranged("curl -s -r 283200- -o " + tail + " " + Url("clip.mp4"));
    usleep(500000);
    EXPECT_FALSE(full.Done()) << "the server waits for the missing blocks";
    EXPECT_TRUE(Held());
    FeedRest(1);
    EXPECT_EQ(full.Wait(), 0);
    EXPECT_EQ(ranged.Wait(), 0);
    EXPECT_EQ(RunCommand("cmp " + whole + " " + source_), 0);
    EXPECT_EQ(RunCommand("tail -c +283201 " + source_ + " | cmp - " + tail), 0);
    EXPECT_TRUE(WaitFor([&] { return !Held(); })) << "request and reference let go";
    // A player that reads at its own pace keeps the server waiting on a full socket.
    const std::string slow = dir_.Path("slow");
    EXPECT_EQ(RunCommand("curl -s --limit-rate 2M -o " + slow + " " + Url("clip.mp4")), 0);
    EXPECT_EQ(RunCommand("cmp " + slow + " " + source_), 0);
}

TEST_F(TavrinStreaming, FfmpegCopiesThePacketsOfAContentStillArriving) {
    FeedBlock(0);
    FeedBlock(1);
    const std::string out = dir_.Path("out.mp4");
    // As an Android 2.2 player, which is told the length: over a chunked answer ffmpeg
    // cannot tell where the file ends and asks past it.
    Background copy("ffmpeg -v error -y -user_agent 'stagefright/1.1 (Linux;Android 2.2)' -i " + Url("clip.mp4") +
                    " -c copy -f mp4 " + out);
    FeedRest(2);
    ASSERT_EQ(copy.Wait(), 0);
    std::string want = Packets(source_);
    EXPECT_GT(want.size(), 1000u);
    EXPECT_EQ(Packets(out), want);
}

TEST_F(TavrinStreaming, AnswersByMethodNameRangeAndClient) {
    for (int b = 0; b < blocks_; ++b) FeedBlock(b);
    const std::string total = std::to_string(data_.size());
    const std::string heads = dir_.Path("heads");
    struct Case {
        std::string args, path;
        int exit;            // curl's status: 52 is an empty reply
        std::string code;    // the answer's status
        std::string header;  // a line the head must carry
    } cases[] = {
        {"-X POST -d x=1", "clip.mp4", 0, "501", ""},
        {"", "other.mp4", 52, "000", ""},
        {"", "aclip.mp4", 52, "000", ""},
        {"", "clip.mp4?start=3", 0, "200", "Transfer-Encoding: chunked"},
        {"-H 'User-Agent: stagefright/1.1 (Linux;Android 2.2)'", "clip.mp4", 0, "200", "Content-Length: " + total},
        {"", "clip.mp4", 0, "200", "Transfer-Encoding: chunked"},  // the last client's version is not kept
        {"-H 'User-Agent: stagefright/1.2 (Linux;Android 4.1)'", "clip.mp4", 0, "200", "Transfer-Encoding: chunked"},
        {"-r 1000- -H 'User-Agent: stagefright/1.1 (Linux;Android 2.2)'", "clip.mp4", 0, "206",
         "Content-Range: bytes 1000-" + std::to_string(data_.size() - 1) + "/" + total},
        {"-r " + total + "-", "clip.mp4", 0, "416", "Content-Range: bytes */" + total},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " " + c.path);
        std::string cmd = "curl -s -o /dev/null -D " + heads + " -w '%{http_code}' " + c.args + " '" + Url(c.path) +
                          "'; echo \" $?\"";
        std::string got = CommandOutput(cmd);
        EXPECT_EQ(got, c.code + " " + std::to_string(c.exit) + "\n");
        testsupport::Bytes h = testsupport::ReadFile(heads);
        if (!c.header.empty()) {
            EXPECT_NE(std::string(h.begin(), h.end()).find(c.header + "\r\n"), std::string::npos);
        }
    }
    // A range with an end gets those bytes alone, however the length is told.
    for (const char* agent : {"Android 2.2", "Android 4.1"}) {
        const std::string part = dir_.Path("part");
        ASSERT_EQ(RunCommand("curl -s -r 283000-283999 -A 'x (" + std::string(agent) + ")' -o " + part + " " +
                             Url("clip.mp4")),
                  0);
        EXPECT_EQ(testsupport::ReadFile(part), testsupport::Bytes(data_.begin() + 283000, data_.begin() + 284000))
            << agent;
    }
    // Only the phone's own player reaches it: the server listens on 127.0.0.1 alone.
    EXPECT_EQ(RunCommand("curl -s -o /dev/null http://127.0.0.2:" + std::to_string(tav_qos_get_port()) + "/clip.mp4"),
              7);
    EXPECT_TRUE(WaitFor([&] { return !Held(); }));
}

// Offsets past 4 GiB: the partial file and the place in it, and the head's numbers.
TEST_F(TavrinStreaming, RangePastFourGibibytesReadsItsPartialFile) {
    const uint64_t size = 4500000000ull, from = 4490000123ull;  // both in the last partial file
    ContentAdd a;
    a.mode = TAV_META_RX;
    a.svckind = 1;
    a.ctid = 2;
    a.path = dir_.Path("big.mp4");
    SetContentSize(&a, size, 10);
    tav_meta* big = AddContent(a);
    ASSERT_NE(big, nullptr);
    const uint64_t part = 50 * TAV_BLOCK_BYTES;
    testsupport::Bytes tail = Pattern(size_t(size - from), 9);
    std::string file = dir_.Path("big.mp4_p_" + std::to_string(from / part));
    FILE* f = fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseeko(f, off_t(from % part), SEEK_SET), 0);
    ASSERT_EQ(fwrite(tail.data(), 1, tail.size(), f), tail.size());
    ASSERT_EQ(fclose(f), 0);
    tav_client_mutex_lock_related_meta();
    big->completed = 1;
    tav_client_mutex_unlock_related_meta();
    const std::string out = dir_.Path("tail"), heads = dir_.Path("heads");
    ASSERT_EQ(RunCommand("curl -s -r " + std::to_string(from) + "- -H 'User-Agent: x (Android 2.2)' -D " + heads +
                         " -o " + out + " " + Url("big.mp4")),
              0);
    EXPECT_EQ(testsupport::ReadFile(out), tail);
    testsupport::Bytes h = testsupport::ReadFile(heads);
    std::string head(h.begin(), h.end());
    EXPECT_NE(head.find("Content-Range: bytes 4490000123-4499999999/4500000000\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Length: 9999877\r\n"), std::string::npos) << head;
}

TEST_F(TavrinStreaming, APlayerLeavingOrTheEngineStoppingEndsTheWait) {
    FeedBlock(0);
    // Leaves while the server waits for block 1.
    EXPECT_EQ(RunCommand("curl -s -o /dev/null --max-time 1 " + Url("clip.mp4")), 28);
    EXPECT_TRUE(WaitFor([&] { return !Held(); }, 2000)) << "the wait ended at its next poll";
    // A client that says nothing is closed, and the next one is served.
    int quiet = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(tav_qos_get_port()));
    a.sin_addr.s_addr = Ip("127.0.0.1");
    ASSERT_EQ(connect(quiet, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(RunCommand("curl -s -o /dev/null --max-time 20 " + Url("other.mp4")), 52);
    char c;
    EXPECT_EQ(recv(quiet, &c, 1, 0), 0) << "closed without an answer";
    close(quiet);
    // The engine stopping ends a wait too.
    Background waiting("curl -s -o /dev/null " + Url("clip.mp4"));
    ASSERT_TRUE(WaitFor([&] { return Held(); }));
    mc.stop_flag = 1;
    pthread_join(server_, nullptr);
    started_ = false;
    EXPECT_NE(waiting.Wait(), 0) << "the stream was cut, and not reported whole";
    EXPECT_FALSE(Held());
}

// Players keep one connection while they open another, and may stop reading: the others
// are served meanwhile, and a player that takes nothing is let go.
TEST_F(TavrinStreaming, ConnectionsAreServedAtOnceAndAStalledPlayerIsLetGo) {
    for (int b = 0; b < blocks_; ++b) FeedBlock(b);
    int stalled = StalledPlayer();
    ASSERT_GE(stalled, 0);
    ASSERT_TRUE(WaitFor([&] { return Held(); }));
    const std::string part = dir_.Path("part");
    EXPECT_EQ(RunCommand("curl -s --max-time 20 -r 0-9999 -o " + part + " " + Url("clip.mp4")), 0);
    EXPECT_EQ(testsupport::ReadFile(part), testsupport::Bytes(data_.begin(), data_.begin() + 10000));
    // The stalled one is dropped after the write time-out, well within the bound.
    EXPECT_TRUE(WaitFor([&] { return !Held(); }, 90000));
    close(stalled);
}

TEST_F(TavrinStreamingIndexLast, FfmpegReadsAnIndexAtTheEndOfAContentStillArriving) {
    FeedBlock(0);
    const std::string out = dir_.Path("out.mp4");
    // ffmpeg keeps the first connection while it asks for the index at the end on a second.
    Background copy("ffmpeg -v error -y -i " + Url("clip.mp4") + " -c copy -f mp4 " + out);
    FeedRest(1);
    ASSERT_EQ(copy.Wait(), 0);
    std::string want = Packets(source_);
    EXPECT_GT(want.size(), 1000u);
    EXPECT_EQ(Packets(out), want);
}
