// The natives of com.qze.ffmpeg.FFNative, bound by their exported names: each logs what it
// did with its own name and forwards to the media functions or the transcoder's state.
#include "ffmpeg_build.h"
#include "ffmpeg_bridge.h"

#include <android/bitmap.h>
#include <android/log.h>
#include <jni.h>

#include "com_qze_ffmpeg_FFNative.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/time.h>
}

// Gives Java a thin, synchronous surface over a native media library. The getters take no path, so
// they answer from whatever state the library holds when they are called, and the same library
// state backs the movie calls and renderFrame. invokeMain runs a whole command on the calling
// thread and returns when ffmpeg_main does. The polling methods read exit_code and current_pts
// atomically, so another thread can follow that run, and doCancel acts on the same transcoder.
#define NATIVE(type, name) extern "C" JNIEXPORT type JNICALL Java_com_qze_ffmpeg_FFNative_##name
#define NAME(name) "Java_com_qze_ffmpeg_FFNative_" #name

namespace {

constexpr const char* kTag = "VideoTool-ffmpeg_bridge";

// The format must be a string literal, because it is joined to the "%s --> " prefix at compile
// time. The ## before __VA_ARGS__ drops the comma when a call passes no values.
#define LOG(name, format, ...) __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s --> " format, NAME(name), ##__VA_ARGS__)

// A Java string as modified UTF-8 for the C functions; null when there is none.
class Utf {
public:
    // GetStringUTFChars can fail and return null, so get() has to be checked even when the Java
    // string exists. The object keeps env and a local reference, so it must not outlive the native
    // call that made it.
    Utf(JNIEnv* env, jstring s) : env_(env), s_(s), text_(s ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
    ~Utf() {
        if (text_) env_->ReleaseStringUTFChars(s_, text_);
    }
    // A copy would release the same characters a second time.
    Utf(const Utf&) = delete;
    Utf& operator=(const Utf&) = delete;
    const char* get() const { return text_; }

private:
    JNIEnv* env_;
    jstring s_;
    const char* text_;
};

// Reads the exit code that invokeMain or the transcoder sets, possibly on another thread; negative
// means no result yet, 0 success, positive a failure.
int AtomicExitCode() { return __atomic_load_n(&exit_code, __ATOMIC_SEQ_CST); }

// A media function of a path, logged with the path and its result under the native's name.
int OnPath(JNIEnv* env, jstring path, int (*call)(const char*), const char* native, const char* result) {
    Utf p(env, path);
    // A null or unreadable path never reaches the media function and gives -1.
    int r = p.get() ? call(p.get()) : -1;
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s --> filepath:%s, %s:%d", native, p.get() ? p.get() : "", result, r);
    return r;
}

}  // namespace

NATIVE(jint, initializeFFmpeg)(JNIEnv*, jclass) {
    // Formats and codecs register themselves in this FFmpeg.
    ffmpeg_info_print_smaps("ffmpeg.so");
    ffmpeg_info_print_smaps("ffmpeg_bridge.so");
    LOG(initializeFFmpeg, "svn revision:%s", "70");
    return 0;
}

NATIVE(jint, checkVideoFormat)(JNIEnv* env, jclass, jstring path) {
    return OnPath(env, path, ffmpeg_info_check_media, NAME(checkVideoFormat), "status");
}

NATIVE(jlong, getTotalDurationTime)(JNIEnv*, jclass) {
    int64_t v = ffmpeg_info_get_duration();
    LOG(getTotalDurationTime, "duration:%" PRId64 " ms", v);
    return v;
}

// Defines one native that calls a library function without arguments, logs the value and returns
// it unchanged, so an error value passes through to Java too. The label is pasted to ":%d" and
// must be a literal.
#define INT_GETTER(name, call, label)     \
    NATIVE(jint, name)(JNIEnv*, jclass) { \
        int v = call();                   \
        LOG(name, label ":%d", v);        \
        return v;                         \
    }

INT_GETTER(getOverAllBitrate, ffmpeg_info_get_overall_bitrate, "overall_bitrate")
INT_GETTER(getAudioBitrate, ffmpeg_info_get_audio_bitrate, "audio_bitrate")
INT_GETTER(getVideoBitrate, ffmpeg_info_get_video_bitrate, "video_bitrate")
INT_GETTER(getKeyframeTotalCount, ffmpeg_info_keyframe_total_count, "keyframe_total_count")
INT_GETTER(getKeyframeIntervalMax, ffmpeg_info_keyframe_interval_max, "keyframe_interval_max")
INT_GETTER(getKeyframeIntervalMean, ffmpeg_info_keyframe_interval_mean, "keyframe_interval_mean")
INT_GETTER(getKeyframeFirstTime, ffmpeg_info_keyframe_first_time, "keyframe_first_time")
INT_GETTER(getS3dVideoType, ffmpeg_info_s3d_video_type, "s3d_video_type")
INT_GETTER(getMovieWidth, ffmpeg_thumbnail_get_video_width, "width")
INT_GETTER(getMovieHeight, ffmpeg_thumbnail_get_video_height, "height")
INT_GETTER(getVideoFrameNumber, ffmpeg_thumbnail_get_frame_numbers, "frame_nums")
INT_GETTER(getVideoRotation, ffmpeg_thumbnail_get_rotation, "rotation")
INT_GETTER(getMinimumSeekIntervalTime, ffmpeg_thumbnail_get_minimum_seek_interval, "interval")

NATIVE(jboolean, isQzeVideo)(JNIEnv*, jclass) {
    int v = ffmpeg_info_is_qze_video();
    LOG(isQzeVideo, "qze_video:%d", v);
    // The library's int is narrowed strictly: 1 is true, while 0 and other values, negative ones
    // included, are false.
    return v == 1 ? JNI_TRUE : JNI_FALSE;
}

NATIVE(jint, openMovie)(JNIEnv* env, jclass, jstring path) {
    return OnPath(env, path, ffmpeg_thumbnail_open_movie, NAME(openMovie), "result");
}

NATIVE(void, closeMovie)(JNIEnv*, jclass) {
    LOG(closeMovie, "call");
    ffmpeg_thumbnail_close_movie();
}

NATIVE(jlong, getVideoPlayTime)(JNIEnv*, jclass) {
    int64_t v = ffmpeg_thumbnail_get_duration();
    LOG(getVideoPlayTime, "duration:%" PRId64, v);
    return v;
}

NATIVE(void, setThumbnailImageSize)(JNIEnv*, jclass, jint width, jint height) {
    LOG(setThumbnailImageSize, "width:%d, height:%d", width, height);
    ffmpeg_thumbnail_set_thumbnail_size(width, height);
}

NATIVE(jint, getSeekTime)(JNIEnv*, jclass, jlong time, jint direction) {
    int ret = ffmpeg_thumbnail_seek(time, direction);
    LOG(getSeekTime, "time:%lld, direction:%d, ret:%d", static_cast<long long>(time), direction, ret);
    return ret;
}

// Draws the keyframe for a time into a caller's bitmap. The format and size checks come before the
// pixels are locked, so those early returns have nothing to unlock. A failure of the bitmap calls
// returns their own negative code, a mismatch returns -1, and otherwise the extractor's result is
// passed on.
NATIVE(jint, renderFrame)(JNIEnv* env, jclass, jobject bitmap, jlong time, jint direction) {
    AndroidBitmapInfo info;
    int r = AndroidBitmap_getInfo(env, bitmap, &info);
    if (r < 0) {
        LOG(renderFrame, "fail to get Bitmap info \n");
        return r;
    }
    if (info.format != ANDROID_BITMAP_FORMAT_RGB_565) {
        LOG(renderFrame, "Bitmap format is not RGB565 \n");
        return -1;
    }
    // The bitmap must match the library's current thumbnail size exactly, because the extractor
    // receives a pixel pointer and a stride but no dimensions.
    if (static_cast<int>(info.width) != ffmpeg_thumbnail_get_thumbnail_width()) {
        LOG(renderFrame, "unexpected width:%u \n", info.width);
        return -1;
    }
    if (static_cast<int>(info.height) != ffmpeg_thumbnail_get_thumbnail_height()) {
        LOG(renderFrame, "unexpected height:%u \n", info.height);
        return -1;
    }
    void* pixels = nullptr;
    // From here to the unlock there must be no early return, or the bitmap would stay locked.
    r = AndroidBitmap_lockPixels(env, bitmap, &pixels);
    if (r < 0) return r;
    LOG(renderFrame, "starting to get thumbnail \n");
    int64_t started = av_gettime();
    // The bitmap's own row distance: its rows are padded, which 2 x width would not follow.
    int result = FFBridgeExtractKeyframe(time, direction, pixels, static_cast<int>(info.stride));
    LOG(renderFrame, "finished to get thumbnail, %" PRId64 " us \n", av_gettime() - started);
    AndroidBitmap_unlockPixels(env, bitmap);
    LOG(renderFrame, "tsms:%lld, result:%d", static_cast<long long>(time), result);
    return result;
}

NATIVE(void, cancelThumbnailing)(JNIEnv*, jclass) {
    LOG(cancelThumbnailing, "call");
    ffmpeg_thumbnail_cancel();
}

// Copies the Java strings into a C argument vector, runs the command and frees the copies. A null
// array counts as an empty one, so ffmpeg_main is then called with argc 0. A null element or a
// failed allocation stops the copying, and the command is not run.
NATIVE(jint, invokeMain)(JNIEnv* env, jclass, jobjectArray args) {
    int argc = args ? env->GetArrayLength(args) : 0;
    // The extra zeroed slot leaves argv[argc] null, as main-style code expects. Zeroing also lets
    // the cleanup run over a partly filled vector, since free accepts null.
    char** argv = static_cast<char**>(calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
    bool ok = argv != nullptr;
    for (int i = 0; ok && i < argc; ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        {
            // The inner scope releases the characters before the local reference they came from is
            // deleted.
            Utf text(env, s);
            argv[i] = text.get() ? strdup(text.get()) : nullptr;
        }
        ok = argv[i] != nullptr;
        // Deleting the reference on each pass keeps a long argument list from filling the local
        // reference table.
        if (s) env->DeleteLocalRef(s);
    }
    int result = -1;
    if (!ok) {
        // Records a failure that pollers can see although ffmpeg_main did not run: isCompleted
        // then gives true and getErrorReason gives -3.
        __atomic_store_n(&exit_code, 3, __ATOMIC_SEQ_CST);
    } else {
        LOG(invokeMain, "argc:%d", argc);
        for (int i = 0; i < argc; ++i) LOG(invokeMain, "argv[%d]:%s", i, argv[i]);
        result = ffmpeg_main(argc, argv);
    }
    for (int i = 0; argv && i < argc; ++i) free(argv[i]);
    free(argv);
    if (ok) LOG(invokeMain, "return:%d", result);
    return result;
}

NATIVE(jboolean, isCompleted)(JNIEnv*, jclass) {
    int code = AtomicExitCode();
    LOG(isCompleted, "exit_code:%d, completed:%d", code, code >= 0);
    return code >= 0 ? JNI_TRUE : JNI_FALSE;
}

NATIVE(jint, getErrorReason)(JNIEnv*, jclass) {
    int code = AtomicExitCode();
    // Positive exit codes are negated, so 3 becomes -3. Both success and a run still in progress
    // give 0; isCompleted tells them apart.
    int reason = code > 0 ? -code : 0;
    LOG(getErrorReason, "exit_code:%d, error_code:%d", code, reason);
    return reason;
}

NATIVE(jlong, getCurrentProcessingTime)(JNIEnv*, jclass) {
    // current_pts is in microseconds, so 1500000 is reported as 1500 ms. Relaxed order is enough
    // because the value is read alone and no other data depends on it.
    int64_t ms = __atomic_load_n(&current_pts, __ATOMIC_RELAXED) / 1000;
    LOG(getCurrentProcessingTime, "current_pts:%" PRId64 " ms", ms);
    return ms;
}

NATIVE(void, doCancel)(JNIEnv*, jclass) {
    LOG(doCancel, "do cancel");
    // Calls the handler as a plain function; no signal is raised in the process.
    sigterm_handler(1);
}

NATIVE(void, setLogLevel)(JNIEnv*, jclass, jint level) {
    LOG(setLogLevel, "level:%d", level);
    // Sets FFmpeg's own log threshold. The LOG lines here go straight to the Android log and are
    // not filtered by it.
    av_log_set_level(level);
}

NATIVE(jint, setForceOutOfMemory)(JNIEnv*, jclass) {
    LOG(setForceOutOfMemory, "debug function is disabled");
    return 0;
}

NATIVE(void, printMemoryUsage)(JNIEnv*, jclass) { LOG(printMemoryUsage, "debug function is disabled"); }

// Keeps the exported symbol, so a Java call still resolves instead of throwing
// UnsatisfiedLinkError, but does nothing except log.
#define RETIRED(name)                                                                              \
    NATIVE(void, name)(JNIEnv*, jclass) {                                                          \
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s is not functioned anymore", NAME(name)); \
    }

RETIRED(command)
RETIRED(setOutputFileSizeLimitation)
RETIRED(setTrimmingInterval)
RETIRED(setOutputFilePath)
RETIRED(setOutputAudioCodec)
RETIRED(setOutputVideoCodec)
RETIRED(setOutputResolution)

NATIVE(jint, setInputFilePath)(JNIEnv*, jclass) {
    // Written out because RETIRED produces void natives and this one returns an int, a constant 0.
    __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s is not functioned anymore", NAME(setInputFilePath));
    return 0;
}
