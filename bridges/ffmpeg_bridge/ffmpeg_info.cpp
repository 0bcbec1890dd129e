// The probe: container, duration, bit rates, the authoring mark, the stereo-3D type and the
// key frames' count and spacing, found by seeking from key frame to key frame.
#include "ffmpeg_build.h"
#include "ffmpeg_bridge.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>

extern "C" {
#include <libavutil/time.h>
}

#ifndef FFMPEG_BRIDGE_ORIGIN_TAG
#define FFMPEG_BRIDGE_ORIGIN_TAG "QZE"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Probe {
    int64_t duration_ms;
    int overall_bitrate, audio_bitrate, video_bitrate;
    int qze_video;
    int keyframe_count, keyframe_max, keyframe_mean, keyframe_first;
    int s3d_type;
};
Probe g_probe;

void KeyframeStatistics(AVFormatContext* ctx) {
    static const char* const kFunction = "ffmpeg_info_check_media";
    int64_t started = av_gettime();
    FFBridgeLog(kFunction, "starting to get keyframe info \n");
    Probe& p = g_probe;
    int first = ffbuild_seek_frame(ctx, 0, 0);
    if (first >= 0) {
        p.keyframe_first = first;
        p.keyframe_count = 1;
        FFBridgeLog(kFunction, "%d is first keyframe time \n", first);
        int step = 1;
        for (int k = 1; k <= 10000; ++k) {
            if (ffbuild_seek_frame(ctx, (int64_t{first} + k) * 1000, 0) > first) {
                step = k;
                FFBridgeLog(kFunction, "found second keyframe time at seek_offset:%d \n", k);
                break;
            }
        }
        int o = first;
        for (;;) {
            int r = ffbuild_seek_frame(ctx, (int64_t{o} + step) * 1000, 0);
            if (r == o && r > 0) {
                // The seek stayed on this key frame: try half the widest gap further on.
                if (p.keyframe_max <= 0) break;
                r = ffbuild_seek_frame(ctx, (int64_t{r} + p.keyframe_max / 2) * 1000, 0);
            }
            int interval = r - o;
            if (interval <= 0) break;
            if (p.keyframe_count == 0) {
                p.keyframe_first = r;
                interval = 0;
            }
            ++p.keyframe_count;
            if (interval > p.keyframe_max) p.keyframe_max = interval;
            if (r <= 0) break;
            o = r;
        }
        if (o > 0 && p.keyframe_count > 1) p.keyframe_mean = (o - p.keyframe_first) / (p.keyframe_count - 1);
    }
    FFBridgeLog(kFunction, "keyframe_total_count:%d \n", p.keyframe_count);
    FFBridgeLog(kFunction, "keyframe_interval_max:%d \n", p.keyframe_max);
    FFBridgeLog(kFunction, "keyframe_interval_mean:%d \n", p.keyframe_mean);
    FFBridgeLog(kFunction, "finished to get keyframe info, %" PRId64 " us \n", av_gettime() - started);
}

}  // namespace

EXPORT int ffmpeg_info_check_supported_format(const char* name) {
    static const char* const kFunction = "ffmpeg_info_check_supported_format";
    if (name == nullptr) name = "";
    for (const char* refused : {"avi", "matroska,webm", "mpegts"})
        if (strcmp(name, refused) == 0) {
            FFBridgeLog(kFunction, "%s is not supported format \n", name);
            return 0;
        }
    if (strcmp(name, "mov,mp4,m4a,3gp,3g2,mj2") == 0) return 1;
    FFBridgeLog(kFunction, "only mov format is supported \n");
    return 0;
}

EXPORT int ffmpeg_info_check_media(const char* path) {
    static const char* const kFunction = "ffmpeg_info_check_media";
    FFBridgeLog(kFunction, "filepath:%s \n", path ? path : "");
    g_probe = Probe{};
    AVFormatContext* ctx = avformat_alloc_context();
    if (ctx == nullptr || path == nullptr) {
        avformat_free_context(ctx);
        FFBridgeLog(kFunction, "open error \n");
        return -1;
    }
    // The older build's flags 0x20004 name nothing this FFmpeg has but non-blocking input,
    // which would make a file read give "try again": generated time stamps are kept.
    ctx->flags |= AVFMT_FLAG_GENPTS;
    if (avformat_open_input(&ctx, path, nullptr, nullptr) != 0) {
        FFBridgeLog(kFunction, "open error \n");
        return -1;
    }
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        FFBridgeLog(kFunction, "find stream error \n");
        avformat_close_input(&ctx);
        return -1;
    }
    av_dump_format(ctx, 0, path, 0);
    FFBridgeLog(kFunction, "iformat->name:%s \n", ctx->iformat->name);
    if (!ffmpeg_info_check_supported_format(ctx->iformat->name)) {
        avformat_close_input(&ctx);
        return -1;
    }
    Probe& p = g_probe;
    p.duration_ms = ctx->duration == AV_NOPTS_VALUE ? 0 : ctx->duration / 1000;
    p.overall_bitrate = static_cast<int>(ctx->bit_rate);
    FFBridgeLog(kFunction, "duration:%" PRId64 " \n", p.duration_ms);
    FFBridgeLog(kFunction, "overall_bitrate:%d \n", p.overall_bitrate);
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters* c = ctx->streams[i]->codecpar;
        if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
            p.video_bitrate = static_cast<int>(c->bit_rate);
            FFBridgeLog(kFunction, "video_bitrate:%d \n", p.video_bitrate);
        } else if (c->codec_type == AVMEDIA_TYPE_AUDIO) {
            int bits = av_get_bits_per_sample(c->codec_id);
            p.audio_bitrate = bits > 0 ? c->sample_rate * c->ch_layout.nb_channels * bits : static_cast<int>(c->bit_rate);
            FFBridgeLog(kFunction, "audio_bitrate:%d \n", p.audio_bitrate);
        }
    }
    const AVDictionaryEntry* auth = av_dict_get(ctx->metadata, "auth", nullptr, 0);
    const char* tag = FFMPEG_BRIDGE_ORIGIN_TAG;
    p.qze_video = auth != nullptr && strncmp(auth->value, tag, strlen(tag)) == 0 ? 1 : 0;
    FFBridgeLog(kFunction, "from udta_auth, is_qze_video:%d\n", p.qze_video);
    int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0 && ctx->streams[video]->codecpar->codec_id == AV_CODEC_ID_H264)
        p.s3d_type = ffbuild_stereo3d_type(ctx->streams[video]);
    FFBridgeLog(kFunction, "s3d_video_type:%d \n", p.s3d_type);
    KeyframeStatistics(ctx);
    avformat_close_input(&ctx);
    return 0;
}

EXPORT int64_t ffmpeg_info_get_duration() { return g_probe.duration_ms; }
EXPORT int ffmpeg_info_get_overall_bitrate() { return g_probe.overall_bitrate; }
EXPORT int ffmpeg_info_get_audio_bitrate() { return g_probe.audio_bitrate; }
EXPORT int ffmpeg_info_get_video_bitrate() { return g_probe.video_bitrate; }
EXPORT int ffmpeg_info_is_qze_video() { return g_probe.qze_video; }
EXPORT int ffmpeg_info_keyframe_total_count() { return g_probe.keyframe_count; }
EXPORT int ffmpeg_info_keyframe_interval_max() { return g_probe.keyframe_max; }
EXPORT int ffmpeg_info_keyframe_interval_mean() { return g_probe.keyframe_mean; }
EXPORT int ffmpeg_info_keyframe_first_time() { return g_probe.keyframe_first; }
EXPORT int ffmpeg_info_s3d_video_type() { return g_probe.s3d_type; }

EXPORT void ffmpeg_info_print_smaps(const char* suffix) {
    if (suffix == nullptr) return;
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr) return;
    char line[256];
    size_t n = strlen(suffix);
    while (fgets(line, sizeof line, maps) != nullptr) {
        size_t len = strcspn(line, "\n");
        bool whole = line[len] == '\n';
        line[len] = '\0';
        if (len >= n && strcmp(line + len - n, suffix) == 0) {
            // Addresses at pointer width: 32-bit fields would cut them here.
            uintptr_t start = 0, end = 0, offset = 0;
            char perms[4], dev;
            if (sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4c %" SCNxPTR " %c", &start, &end, perms, &offset, &dev) == 5)
                av_log(nullptr, AV_LOG_INFO, "%s --> %" PRIxPTR "-%" PRIxPTR " %c%c%c%c %" PRIxPTR "\n", suffix, start,
                       end, perms[0], perms[1], perms[2], perms[3], offset);
        }
        // The rest of a line longer than the buffer is not a line of its own.
        while (!whole) {
            if (fgets(line, sizeof line, maps) == nullptr) break;
            whole = strchr(line, '\n') != nullptr;
        }
    }
    fclose(maps);
}
