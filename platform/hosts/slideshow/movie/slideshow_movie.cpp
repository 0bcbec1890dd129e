// The slide-show application's movie export: plays a content through libkrv-lib's KRV_
// functions into raw frames, and turns an MPEG-4 elementary stream made from them into a
// movie file with the writer, cutting it with DRS_SKMMixer_SearchMP4VFrame as the
// application does.
//   slideshow_movie render out.raw width height fps picture...   (BGRA rows, bottom-up)
//   slideshow_movie mux in.m4v out.mp4 width height fps
#include <api/krv_api.h>
#include <mp4/mp4_writer.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kClipMs = 3000;
constexpr int kTransitionMs = 2000;
constexpr int kTransitionKind = 4;

int Render(const char* out, int width, int height, int fps, char** pictures, int count) {
    int content = KRV_SetContent(1, "movie", width, height, nullptr);
    if (content <= 0) return std::fprintf(stderr, "content: %d\n", content), 1;
    for (int i = 0; i < count; ++i) {
        intptr_t clip[KRV_CLIP_WORDS] = {};
        clip[KRV_CLIP_START] = i * kClipMs;
        clip[KRV_CLIP_DURATION] = kClipMs;
        clip[KRV_CLIP_NAME] = reinterpret_cast<intptr_t>(pictures[i]);
        int handle = KRV_SetClip(content, clip);
        if (handle <= 0) return std::fprintf(stderr, "clip %s: %d\n", pictures[i], handle), 1;
        if (i == 0) continue;
        intptr_t effect[KRV_EFFECT_WORDS] = {kTransitionKind, reinterpret_cast<intptr_t>("T000000050"), 0,
                                             kTransitionMs};
        if (KRV_SetEffect(content, handle, effect) <= 0) return std::fprintf(stderr, "transition\n"), 1;
    }
    // Encoding without a path gives the playable content (a built one holds no pictures).
    int played = KRV_EncodeContent(content, nullptr);
    if (played <= 0) return std::fprintf(stderr, "encode: %d\n", played), 1;
    if (KRV_InitPlayer(played, width, height, 0) != 0) return std::fprintf(stderr, "player\n"), 1;
    FILE* file = std::fopen(out, "wb");
    if (!file) return std::perror(out), 1;
    std::vector<unsigned char> frame(54 + 4 * static_cast<size_t>(width) * height);
    int frames = count * kClipMs * fps / 1000;
    for (int i = 0; i < frames; ++i) {
        if (KRV_GetFrame(played, i * 1000 / fps, 0, frame.data()) < 0) return std::fprintf(stderr, "frame %d\n", i), 1;
        if (std::fwrite(frame.data() + 54, 1, frame.size() - 54, file) != frame.size() - 54)
            return std::perror(out), 1;
    }
    KRV_DestroyContent(played);
    if (std::fclose(file) != 0) return std::perror(out), 1;
    std::printf("%d frames\n", frames);
    return 0;
}

int Mux(const char* in, const char* out, int width, int height, int fps) {
    BSFile stream{};
    if (DRS_SKMHandler_SetInputStream(in, nullptr, 14857, &stream, kMp4ModeFile) != kMp4Ok)
        return std::perror(in), 1;
    MP4FileInfo info{};
    info.movieTimescale = info.videoTimescale = 1000;
    info.movieDuration = 0;
    info.videoTrackId = 1;
    info.videoCodec = Mp4Code("mp4v");
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.frameRate = static_cast<uint32_t>(fps * 10);
    if (DRS_SKMMixer_Init(&info, out, 14857, kMp4ModeFile, kMp4KindMp4) != kMp4Ok) return std::perror(out), 1;
    std::vector<unsigned char> frame;
    int rc = kMp4Ok, frames = 0;
    for (uint32_t offset = 0; offset < stream.fileSize && rc == kMp4Ok; ++frames) {
        uint32_t last = 0, key = 2;
        DRS_SKMMixer_SearchMP4VFrame(&stream, offset, &last, &key);
        frame.resize(last - offset + 1);
        seekBSFile(&stream, static_cast<int32_t>(offset), 0);
        read_data(&stream, frame.data(), static_cast<uint32_t>(frame.size()));
        rc = DRS_SKMMixer_AddVideoFrame(&info, frame.data(), static_cast<uint32_t>(frame.size()),
                                        static_cast<uint32_t>(1000 / fps), static_cast<int>(key));
        offset = last + 1;
    }
    DRS_SKMHandler_FinalizeInputStream(&stream);
    if (rc == kMp4Ok) rc = DRS_SKMMixer_WriteHeader(&info);
    if (DRS_SKMMixer_Finalize(&info) != kMp4Ok || rc != kMp4Ok) return std::fprintf(stderr, "%s: not written\n", out), 1;
    std::printf("%d samples\n", frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc >= 7)
        return Render(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv + 6, argc - 6);
    if (mode == "mux" && argc == 7)
        return Mux(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    std::fprintf(stderr,
                 "usage: slideshow_movie render out.raw width height fps picture...\n"
                 "       slideshow_movie mux in.m4v out.mp4 width height fps\n");
    return 2;
}
