// The video tool's media functions over the FFmpeg build, for the FFNative natives and for
// other native callers: one probe result, one open movie and one transcoder run at a time,
// process-wide, the caller serialising calls per facility.
#pragma once

#include <stdint.h>

extern "C" {
struct AVFormatContext;

// Probe: 0 when the file opened and is in the one supported container, else -1. The
// getters give the last probe's results.
int ffmpeg_info_check_media(const char* path);
int ffmpeg_info_check_supported_format(const char* name);
int64_t ffmpeg_info_get_duration();
int ffmpeg_info_get_overall_bitrate();
int ffmpeg_info_get_audio_bitrate();
int ffmpeg_info_get_video_bitrate();
int ffmpeg_info_is_qze_video();
int ffmpeg_info_keyframe_total_count();
int ffmpeg_info_keyframe_interval_max();
int ffmpeg_info_keyframe_interval_mean();
int ffmpeg_info_keyframe_first_time();
int ffmpeg_info_s3d_video_type();
void ffmpeg_info_print_smaps(const char* suffix);

// Thumbnails of one open movie.
int ffmpeg_thumbnail_open_movie(const char* path);
void ffmpeg_thumbnail_close_movie();
int ffmpeg_thumbnail_get_video_width();
int ffmpeg_thumbnail_get_video_height();
int ffmpeg_thumbnail_get_thumbnail_width();
int ffmpeg_thumbnail_get_thumbnail_height();
void ffmpeg_thumbnail_set_thumbnail_size(int width, int height);
int ffmpeg_thumbnail_get_frame_numbers();
int64_t ffmpeg_thumbnail_get_duration();
int ffmpeg_thumbnail_get_minimum_seek_interval();
int ffmpeg_thumbnail_seek(int64_t time_ms, int direction);
// Pixels: RGB 565, thumbnail width x height, rows 2 x width bytes apart.
int ffmpeg_thumbnail_extract_keyframe(int64_t time_ms, int direction, void* pixels);
int ffmpeg_thumbnail_get_rotation();
void ffmpeg_thumbnail_cancel();
int64_t ffmpeg_util_seek_intra_frame(AVFormatContext* context, int64_t time_us, int flags);
}

// The extraction with the rows' distance given: an Android bitmap pads its rows.
int FFBridgeExtractKeyframe(int64_t time_ms, int direction, void* pixels, int row_bytes);
// "%s --> " and the message at error level in the FFmpeg log, as the FFmpeg-side functions
// report.
void FFBridgeLog(const char* function, const char* format, ...) __attribute__((format(printf, 2, 3)));
