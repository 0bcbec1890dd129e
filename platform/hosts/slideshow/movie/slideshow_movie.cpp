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
constexpr int kTransitionKind = 1;

std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    unsigned char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

// Builds the content, saves it beside the output and decodes it: a built content holds no
// pictures until it has been through its file. The playable handle, or 0.
int BuildShow(const std::string& saved, int width, int height, char** pictures, int count) {
    int content = KRV_SetContent(1, "movie", width, height, nullptr);
    if (content <= 0) return std::fprintf(stderr, "content: %d\n", content), 0;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        intptr_t clip[KRV_CLIP_WORDS] = {};
        clip[KRV_CLIP_START] = i * kClipMs;
        clip[KRV_CLIP_DURATION] = kClipMs;
        clip[KRV_CLIP_NAME] = reinterpret_cast<intptr_t>(pictures[i]);
        int handle = KRV_SetClip(content, clip);
        ok = handle > 0;
        if (!ok) std::fprintf(stderr, "clip %s: %d\n", pictures[i], handle);
        intptr_t effect[KRV_EFFECT_WORDS] = {kTransitionKind, reinterpret_cast<intptr_t>("T000000050"), 0,
                                             kTransitionMs};
        if (ok && i > 0 && KRV_SetEffect(content, handle, effect) <= 0) ok = false;
    }
    int rc = ok ? KRV_EncodeContent(content, saved.c_str()) : -1;
    KRV_DestroyContent(content);
    if (rc < 0) return std::fprintf(stderr, "encode: %d\n", rc), 0;
    std::vector<unsigned char> bytes = ReadAll(saved);
    int played = KRV_DecodeContent(bytes.data(), static_cast<int>(bytes.size()));
    if (played <= 0) return std::fprintf(stderr, "decode: %d\n", played), 0;
    return played;
}

int Render(const char* out, int width, int height, int fps, char** pictures, int count) {
    int played = BuildShow(std::string(out) + ".krv", width, height, pictures, count);
    if (played <= 0) return 1;
    FILE* file = KRV_InitPlayer(played, width, height, 0) == 0 ? std::fopen(out, "wb") : nullptr;
    bool ok = file != nullptr;
    std::vector<unsigned char> frame(54 + 4 * static_cast<size_t>(width) * height);
    int frames = count * kClipMs * fps / 1000;
    for (int i = 0; i < frames && ok; ++i)
        ok = KRV_GetFrame(played, i * 1000 / fps, 0, frame.data()) >= 0 &&
             std::fwrite(frame.data() + 54, 1, frame.size() - 54, file) == frame.size() - 54;
    KRV_DestroyContent(played);
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) return std::fprintf(stderr, "%s: frames not written\n", out), 1;
    std::printf("%d frames\n", frames);
    return 0;
}

int Mux(const char* in, const char* out, int width, int height, int fps) {
    // The stream over the whole encoded file in memory, as the application holds it.
    std::vector<unsigned char> bytes = ReadAll(in);
    if (bytes.empty()) return std::fprintf(stderr, "%s: no stream\n", in), 1;
    BSFile stream{};
    stream.buffer = bytes.data();
    stream.mode = kBSFileModeMemory;
    stream.fileSize = stream.bufferSize = stream.bufCount = static_cast<uint32_t>(bytes.size());
    stream.bitPos = 8;
    MP4FileInfo info{};
    info.movieTimescale = info.videoTimescale = 1000;
    info.movieDuration = 0;
    info.videoTrackId = 1;
    info.videoCodec = Mp4Code("mp4v");
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.frameRate = static_cast<uint32_t>(fps * 10);
    if (DRS_SKMMixer_Init(&info, out, 14857, kMp4ModeFile, kMp4KindMp4) != kMp4Ok) return std::perror(out), 1;
    int rc = kMp4Ok, frames = 0;
    for (uint32_t offset = 0; offset < stream.fileSize && rc == kMp4Ok; ++frames) {
        uint32_t last = 0, key = 2;
        DRS_SKMMixer_SearchMP4VFrame(&stream, offset, &last, &key);
        rc = DRS_SKMMixer_AddVideoFrame(&info, bytes.data() + offset, last - offset + 1,
                                        static_cast<uint32_t>(1000 / fps), static_cast<int>(key));
        offset = last + 1;
    }
    // The length is known once every frame is in: the movie lasts as long as its track.
    info.movieDuration = info.boxRecord->video.mdhd.duration;
    info.boxRecord->mvhd.duration = info.movieDuration;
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
