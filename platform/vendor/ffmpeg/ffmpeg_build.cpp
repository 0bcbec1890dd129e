// The older FFmpeg build's extras over this machine's FFmpeg. No transcoder library ships
// here, so the transcoder is Debian's ffmpeg program run as a child with the caller's
// arguments (never through a shell), its progress read from a pipe.
#include "ffmpeg_build.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/stereo3d.h>
}

extern char** environ;

extern "C" {
__attribute__((visibility("default"))) int exit_code = 0;
__attribute__((visibility("default"))) int64_t current_pts = 0;
}

namespace {

pid_t g_child = 0;           // atomic: the running transcoder
bool g_stop_asked = false;   // atomic: a stop before the child exists
bool g_running = false;      // atomic: a run holds the state below until it returns

// One line of ffmpeg's -progress output: the time written so far.
void ReadProgress(const std::string& line) {
    // ffmpeg 5 writes microseconds under both names.
    for (const char* key : {"out_time_us=", "out_time_ms="}) {
        size_t n = strlen(key);
        if (line.compare(0, n, key) != 0) continue;
        char* end = nullptr;
        long long v = strtoll(line.c_str() + n, &end, 10);
        if (end != line.c_str() + n && v >= 0) __atomic_store_n(&current_pts, int64_t{v}, __ATOMIC_RELAXED);
        return;
    }
}

}  // namespace

// What a refused second run returns: EBUSY, an error number as the exit codes are.
constexpr int kBusy = EBUSY;

extern "C" __attribute__((visibility("default"))) void sigterm_handler(int) {
    __atomic_store_n(&g_stop_asked, true, __ATOMIC_SEQ_CST);
    pid_t child = __atomic_load_n(&g_child, __ATOMIC_SEQ_CST);
    if (child > 0) kill(child, SIGTERM);
}

namespace {
int RunTranscoder(int argc, char** argv);
}

// One run at a time: the exit code, the progress and the child a cancel reaches are one
// set of state, so a second run while one is under way is refused and leaves it alone.
extern "C" __attribute__((visibility("default"))) int ffmpeg_main(int argc, char** argv) {
    bool idle = false;
    if (!__atomic_compare_exchange_n(&g_running, &idle, true, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        std::fprintf(stderr, "ffmpeg_main: a transcoder run is already under way\n");
        return kBusy;
    }
    const int code = RunTranscoder(argc, argv);
    __atomic_store_n(&g_running, false, __ATOMIC_SEQ_CST);
    return code;
}

namespace {

int RunTranscoder(int argc, char** argv) {
    __atomic_store_n(&current_pts, int64_t{0}, __ATOMIC_RELAXED);
    __atomic_store_n(&exit_code, -1, __ATOMIC_SEQ_CST);
    __atomic_store_n(&g_stop_asked, false, __ATOMIC_SEQ_CST);
    const char* program = getenv("FFMPEG_PROGRAM");
    std::string name = program && *program ? program : "ffmpeg";
    std::vector<char*> args{name.data()};
    char progress[] = "-progress", pipe_out[] = "pipe:1", nostats[] = "-nostats", nostdin[] = "-nostdin";
    args.insert(args.end(), {nostdin, nostats, progress, pipe_out});
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        __atomic_store_n(&exit_code, 1, __ATOMIC_SEQ_CST);
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, name.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        __atomic_store_n(&exit_code, 1, __ATOMIC_SEQ_CST);
        return 1;
    }
    __atomic_store_n(&g_child, child, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(&g_stop_asked, __ATOMIC_SEQ_CST)) kill(child, SIGTERM);
    std::string line;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                if (line.size() < 4096) line += buffer[i];
                continue;
            }
            ReadProgress(line);
            line.clear();
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    __atomic_store_n(&g_child, pid_t{0}, __ATOMIC_SEQ_CST);
    // A child ended by a signal has no exit status: the shell's 128 + signal stands for it.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    __atomic_store_n(&exit_code, code, __ATOMIC_SEQ_CST);
    return code;
}

}  // namespace

int ffbuild_seek_frame(AVFormatContext* ctx, int64_t us, int flags) {
    if (ctx == nullptr || av_seek_frame(ctx, -1, us, flags) < 0) return -1;
    int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return -1;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) return -1;
    int64_t at = AV_NOPTS_VALUE;
    while (av_read_frame(ctx, packet) >= 0) {
        bool ours = packet->stream_index == video;
        if (ours) at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        av_packet_unref(packet);
        if (ours) break;
    }
    av_packet_free(&packet);
    if (at == AV_NOPTS_VALUE) return -1;
    const AVStream* s = ctx->streams[video];
    // Back to that frame, so the caller's next read is the frame reported.
    avformat_seek_file(ctx, video, INT64_MIN, at, at, 0);
    int64_t ms = av_rescale_q(at, s->time_base, AVRational{1, 1000});
    return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

int ffbuild_stereo3d_type(const AVStream* stream) {
    if (stream == nullptr) return 0;
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_STEREO3D, &size);
    if (data == nullptr || size < sizeof(AVStereo3D)) return 0;
    return reinterpret_cast<const AVStereo3D*>(data)->type;
}
