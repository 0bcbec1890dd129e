// The video tool's declarations of the bridge's natives, as the application calls them.
package com.qze.ffmpeg;

import android.graphics.Bitmap;

public final class FFNative {
    static {
        System.loadLibrary("ffmpeg_bridge");
    }

    private FFNative() {}

    public static native int initializeFFmpeg();
    public static native int checkVideoFormat(String path);
    public static native long getTotalDurationTime();
    public static native int getOverAllBitrate();
    public static native int getAudioBitrate();
    public static native int getVideoBitrate();
    public static native boolean isQzeVideo();
    public static native int getKeyframeTotalCount();
    public static native int getKeyframeIntervalMax();
    public static native int getKeyframeIntervalMean();
    public static native int getKeyframeFirstTime();
    public static native int getS3dVideoType();
    public static native int openMovie(String path);
    public static native void closeMovie();
    public static native int getMovieWidth();
    public static native int getMovieHeight();
    public static native int getVideoFrameNumber();
    public static native long getVideoPlayTime();
    public static native int getVideoRotation();
    public static native void setThumbnailImageSize(int width, int height);
    public static native int getMinimumSeekIntervalTime();
    public static native int getSeekTime(long time, int direction);
    public static native int renderFrame(Bitmap bitmap, long time, int direction);
    public static native void cancelThumbnailing();
    public static native int invokeMain(String[] args);
    public static native boolean isCompleted();
    public static native int getErrorReason();
    public static native long getCurrentProcessingTime();
    public static native void doCancel();
    public static native void setLogLevel(int level);
    public static native int setForceOutOfMemory();
    public static native void printMemoryUsage();
    public static native void command();
    public static native void setOutputFileSizeLimitation();
    public static native void setTrimmingInterval();
    public static native void setOutputFilePath();
    public static native void setOutputAudioCodec();
    public static native void setOutputVideoCodec();
    public static native void setOutputResolution();
    public static native int setInputFilePath();
}
