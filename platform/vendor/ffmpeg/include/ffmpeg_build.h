// The FFmpeg build the video tool's bridge links: the FFmpeg libraries of this machine,
// the few behaviours of the older build the bridge relies on, and the transcoder with the
// state it exports while it runs.
#pragma once

#include <stdint.h>

extern "C" {
#include <libavformat/avformat.h>

// The transcoder, run on the calling thread: argv as the ffmpeg program takes it (argv[0]
// its name). Returns exit_code. While a run is under way another is refused with EBUSY
// and leaves exit_code, current_pts and the cancel to the first.
int ffmpeg_main(int argc, char** argv);
// Negative while a run is under way, 0 once one succeeded, else its error number. Read and
// written atomically (other threads poll it).
extern int exit_code;
// How far the running transcoder has written, in microseconds (atomic, as exit_code).
extern int64_t current_pts;
// Stops a running transcoder (any signal number); a run about to start stops at once.
void sigterm_handler(int sig);
}

// The older build's seek: av_seek_frame(ctx, -1, us, flags), then the time in ms of the
// video key frame it reached, the next read starting at that frame; -1 when the seek
// fails or no video frame follows.
int ffbuild_seek_frame(AVFormatContext* ctx, int64_t us, int flags);
// The older build kept the stereo-3D type in the codec context; it is the stream's side
// data here. 0 (2-D) when the stream has none.
int ffbuild_stereo3d_type(const AVStream* stream);
