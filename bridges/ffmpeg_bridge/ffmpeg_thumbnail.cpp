// One open movie for thumbnails: seek to a key frame near a time, decode until an intra
// picture comes out and scale it into RGB 565 pixels.
#include "ffmpeg_build.h"
#include "ffmpeg_bridge.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/display.h>
#include <libavutil/time.h>
#include <libswscale/swscale.h>
}

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Movie {
    AVFormatContext* format = nullptr;
    int video = -1;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int thumb_width = 0, thumb_height = 0;   // kept when a movie closes
    bool cancel = false;                     // atomic: set from another thread
};
Movie g_movie;

bool Cancelled() { return __atomic_load_n(&g_movie.cancel, __ATOMIC_RELAXED); }

void CloseMovie() {
    av_frame_free(&g_movie.frame);
    avcodec_free_context(&g_movie.codec);
    avformat_close_input(&g_movie.format);
    sws_freeContext(g_movie.scaler);
    g_movie.scaler = nullptr;
    g_movie.video = -1;
}

const char* DirectionName(int direction) { return direction == 1 ? "backword" : "forward"; }

}  // namespace

EXPORT int ffmpeg_thumbnail_open_movie(const char* path) {
    static const char* const kFunction = "ffmpeg_thumbnail_open_movie";
    FFBridgeLog(kFunction, "call \n");
    Movie& m = g_movie;
    auto fail = [&] {
        FFBridgeLog(kFunction, "error \n");
        CloseMovie();
        return -1;
    };
    if (m.format != nullptr || path == nullptr) return fail();
    if (avformat_open_input(&m.format, path, nullptr, nullptr) != 0) return fail();
    if (avformat_find_stream_info(m.format, nullptr) < 0) return fail();
    const AVCodec* decoder = nullptr;
    m.video = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m.video < 0 || decoder == nullptr) return fail();
    m.codec = avcodec_alloc_context3(decoder);
    if (m.codec == nullptr || avcodec_parameters_to_context(m.codec, m.format->streams[m.video]->codecpar) < 0)
        return fail();
    // One thread: pictures come out as their packets go in, as the older decoder gave them.
    m.codec->thread_count = 1;
    if (avcodec_open2(m.codec, decoder, nullptr) < 0) return fail();
    m.frame = av_frame_alloc();
    if (m.frame == nullptr) return fail();
    __atomic_store_n(&m.cancel, false, __ATOMIC_RELAXED);
    return 0;
}

EXPORT void ffmpeg_thumbnail_close_movie() { CloseMovie(); }

EXPORT int ffmpeg_thumbnail_get_video_width() { return g_movie.codec ? g_movie.codec->width : 0; }
EXPORT int ffmpeg_thumbnail_get_video_height() { return g_movie.codec ? g_movie.codec->height : 0; }
EXPORT int ffmpeg_thumbnail_get_thumbnail_width() { return g_movie.thumb_width; }
EXPORT int ffmpeg_thumbnail_get_thumbnail_height() { return g_movie.thumb_height; }

EXPORT void ffmpeg_thumbnail_set_thumbnail_size(int width, int height) {
    if (g_movie.format == nullptr || width <= 0 || height <= 0) return;
    g_movie.thumb_width = width;
    g_movie.thumb_height = height;
}

EXPORT int ffmpeg_thumbnail_get_frame_numbers() {
    return g_movie.format ? static_cast<int>(g_movie.format->streams[g_movie.video]->nb_frames) : 0;
}

EXPORT int64_t ffmpeg_thumbnail_get_duration() {
    return g_movie.format && g_movie.format->duration != AV_NOPTS_VALUE ? g_movie.format->duration / 1000 : 0;
}

// Clockwise degrees, as the older build's "rotate" tag gave them: this FFmpeg keeps the
// container's display matrix as side data instead, with the angle counter-clockwise.
EXPORT int ffmpeg_thumbnail_get_rotation() {
    if (g_movie.format == nullptr) return 0;
    const AVStream* stream = g_movie.format->streams[g_movie.video];
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix != nullptr && size >= 9 * sizeof(int32_t)) {
        const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (!std::isnan(angle)) {
            int degrees = static_cast<int>(std::lround(-angle)) % 360;
            return degrees < 0 ? degrees + 360 : degrees;
        }
    }
    const AVDictionaryEntry* e = av_dict_get(stream->metadata, "rotate", nullptr, 0);
    return e ? atoi(e->value) : 0;
}

EXPORT void ffmpeg_thumbnail_cancel() { __atomic_store_n(&g_movie.cancel, true, __ATOMIC_RELAXED); }

EXPORT int ffmpeg_thumbnail_seek(int64_t time_ms, int direction) {
    if (g_movie.format == nullptr) return -1;
    FFBridgeLog("ffmpeg_thumbnail_seek", "time:%" PRId64 ", %s \n", time_ms, DirectionName(direction));
    return ffbuild_seek_frame(g_movie.format, time_ms * 1000, direction == 1 ? AVSEEK_FLAG_BACKWARD : 0);
}

EXPORT int ffmpeg_thumbnail_get_minimum_seek_interval() {
    static const char* const kFunction = "ffmpeg_thumbnail_get_minimum_seek_interval";
    if (g_movie.format == nullptr) return 0;
    int s = 0, interval = 0;
    for (int k = 0; k < 100; ++k) {
        int r = ffbuild_seek_frame(g_movie.format, (int64_t{s} + k) * 1000, 0);
        interval = r - s;
        FFBridgeLog(kFunction, "seek_time:%d, pre_seek_time:%d, seek_interval:%d \n", r, s, interval);
        if (interval > 700) break;
        s = r;
    }
    FFBridgeLog(kFunction, "seek_interval:%d \n", interval);
    return interval;
}

int FFBridgeExtractKeyframe(int64_t time_ms, int direction, void* pixels, int row_bytes) {
    static const char* const kFunction = "ffmpeg_thumbnail_extract_keyframe";
    Movie& m = g_movie;
    if (m.format == nullptr || pixels == nullptr || Cancelled() || m.thumb_width <= 0 || m.thumb_height <= 0)
        return 0;
    if (!ffmpeg_info_check_supported_format(m.format->iformat->name)) return 0;
    int result = ffbuild_seek_frame(m.format, time_ms * 1000, direction == 1 ? AVSEEK_FLAG_BACKWARD : 0);
    FFBridgeLog(kFunction, "seek_time:%d \n", result);
    avcodec_flush_buffers(m.codec);
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr) return -1;
    int decoded = 0;
    bool taken = false, ended = false;
    while (!taken) {
        if (!ended && av_read_frame(m.format, packet) < 0) {
            // The last pictures are still in the decoder.
            ended = true;
            avcodec_send_packet(m.codec, nullptr);
        }
        if (!ended && packet->stream_index != m.video) {
            av_packet_unref(packet);
            if (Cancelled()) break;
            continue;
        }
        if (!ended) {
            avcodec_send_packet(m.codec, packet);
            av_packet_unref(packet);
            ++decoded;
        }
        int got = avcodec_receive_frame(m.codec, m.frame) == 0;
        if (!got && ended) break;
        int type = m.frame->pict_type;
        FFBridgeLog(kFunction, "got_picture:%d, pict_type:%d \n", got, type);
        taken = (got && type == AV_PICTURE_TYPE_I) || (!got && type == AV_PICTURE_TYPE_I && decoded > 2);
        if (taken) {
            FFBridgeLog(kFunction, "key_frame:%d, pict_type:%d \n", m.frame->key_frame, type);
            break;
        }
        if (Cancelled()) break;
    }
    av_packet_free(&packet);
    if (!taken) return Cancelled() ? 0 : -1;
    int64_t started = av_gettime();
    FFBridgeLog(kFunction, "starting to convert thumbnail (%dx%d) with %s \n", m.thumb_width, m.thumb_height,
                "sws_scale");
    m.scaler = sws_getCachedContext(m.scaler, m.frame->width, m.frame->height,
                                    static_cast<AVPixelFormat>(m.frame->format), m.thumb_width, m.thumb_height,
                                    AV_PIX_FMT_RGB565LE, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (m.scaler == nullptr) return -1;
    uint8_t* planes[4] = {static_cast<uint8_t*>(pixels)};
    int strides[4] = {row_bytes};
    sws_scale(m.scaler, m.frame->data, m.frame->linesize, 0, m.frame->height, planes, strides);
    FFBridgeLog(kFunction, "finished to convert thumbnail (%dx%d), %" PRId64 " us \n", m.thumb_width, m.thumb_height,
                av_gettime() - started);
    return result;
}

EXPORT int ffmpeg_thumbnail_extract_keyframe(int64_t time_ms, int direction, void* pixels) {
    return FFBridgeExtractKeyframe(time_ms, direction, pixels, 2 * g_movie.thumb_width);
}

EXPORT int64_t ffmpeg_util_seek_intra_frame(AVFormatContext* context, int64_t time_us, int flags) {
    if (context == nullptr) return -1;
    const AVCodec* decoder = nullptr;
    int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (video < 0 || decoder == nullptr) return -1;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr || avcodec_parameters_to_context(codec, context->streams[video]->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
        avcodec_free_context(&codec);
        return -1;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t ms = -1;
    if (packet && frame && av_seek_frame(context, -1, time_us, flags) >= 0) {
        const AVRational base = context->streams[video]->time_base;
        while (ms < 0 && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == video && avcodec_send_packet(codec, packet) >= 0)
                while (ms < 0 && avcodec_receive_frame(codec, frame) == 0)
                    if (frame->pict_type == AV_PICTURE_TYPE_I)
                        ms = av_rescale(frame->best_effort_timestamp, int64_t{base.num} * 1000, base.den);
            av_packet_unref(packet);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    return ms;
}
