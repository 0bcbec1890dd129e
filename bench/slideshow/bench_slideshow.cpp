// Playback speed of one transition: a content of two pictures, the second coming in over
// the first through the named transition, prepared at 640 x 480 (or the size given) and
// drawn frame after frame through the transition's span (progress 0 to 99, again and
// again), as the application's player does. run.sh times the whole process beside
// ffmpeg's xfade.
// Usage: bench_slideshow first.png second.png effect-id frames [width height]
#include <api/krv_api.h>
#include <krv/krv_error.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSpan = 10000;  // ms of the transition
int g_width = 640, g_height = 480;

int AddClip(int content, int start, int duration, const char* path) {
    intptr_t clip[KRV_CLIP_WORDS] = {};
    clip[KRV_CLIP_START] = start;
    clip[KRV_CLIP_DURATION] = duration;
    clip[KRV_CLIP_NAME] = reinterpret_cast<intptr_t>(path);
    return KRV_SetClip(content, clip);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: %s first.png second.png effect-id frames [width height]\n", argv[0]);
        return 2;
    }
    if (argc == 7) {
        g_width = std::atoi(argv[5]);
        g_height = std::atoi(argv[6]);
    }
    int frames = std::atoi(argv[4]);
    int built = KRV_SetContent(1, "bench", g_width, g_height, nullptr);
    int rc = built > 0 ? AddClip(built, 0, 1000, argv[1]) : built;
    int second = rc > 0 ? AddClip(built, 1000, kSpan, argv[2]) : rc;
    if (second > 0) {
        intptr_t e[KRV_EFFECT_WORDS] = {};
        e[KRV_EFFECT_KIND] = 1;  // transition
        e[KRV_EFFECT_KEY] = reinterpret_cast<intptr_t>(argv[3]);
        e[KRV_EFFECT_DURATION] = kSpan;
        rc = KRV_SetEffect(built, second, e);
    } else {
        rc = second;
    }
    int content = rc > 0 ? KRV_EncodeContent(built, nullptr) : rc;
    rc = content > 0 ? KRV_InitPlayer(content, g_width, g_height, 0) : content;
    if (rc < 0) {
        std::fprintf(stderr, "bench_slideshow: %s (%d)\n", KRV_GetErrorString(rc), rc);
        return 1;
    }
    std::vector<unsigned char> frame(54 + static_cast<size_t>(g_width) * g_height * 4);
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        rc = KRV_GetFrame(content, 1000 + (i % 100) * kSpan / 100, 0, frame.data());
        if (rc < 0) {
            std::fprintf(stderr, "bench_slideshow: frame %d: %s (%d)\n", i, KRV_GetErrorString(rc), rc);
            return 1;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    KRV_DestroyContent(content);
    std::printf("%d %.3f %.1f\n", frames, seconds, frames / seconds);
    return 0;
}
