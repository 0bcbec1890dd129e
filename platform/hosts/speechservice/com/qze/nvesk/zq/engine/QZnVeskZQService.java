package com.qze.nvesk.zq.engine;

/**
 * The Java speech service's face of libspeechservice: texts, settings, the PCM ring the
 * service reads from its own array and the play positions. Calls are serialised by the
 * service; PCM is 16-bit mono at the voice's rate.
 */
public class QZnVeskZQService {
    static {
        System.loadLibrary("speechservice");
    }

    /** The bytes of the ring the engine uses; the ring array holds at least this many. */
    public static final int RING_SIZE = 661500;

    /** Registers the ring and position arrays; a positive handle, or 0 when refused. */
    public native int nativeTTSAllocateBuffer(byte[] ring, int[] positions);
    public native void nativeSetPlayTotalSize(int total, int position);
    public native int nativeGetTTSTotalSize();
    public native int nativeGetSynthesisMode();
    public native int nativeSetSynthesisMode(int mode);
    public native int nativeGetApplication();
    public native int nativeSetApplication(int application);
    public native int nativeGetSamplingRate();
    public native int nativeSetSamplingRate(int code);
    public native int nativePlayTTSFile(byte[] text, byte[] path);
    public native int nativeSetDBPath(byte[] path);
    public native int nativeGetVoiceActor();
    public native int nativeSetPitch(int step);
    public native int nativeSetEmotion(int emotion);
    public native int nativeSetVoiceActor(int actor);
    public native int nativeTTSLanguageSetting(int language);
    public native void nativeTTSPlayRateSetting(int rate);
    /** Writes the word being played into positions[0] (start low, end high); returns it. */
    public native int nativeTTSGetPlaySyncPosition(int handle);
    /** Claims up to a - b bytes from the read position; copies them into the ring array. */
    public native int nativeGetReadSize(int a, int b);
    public native int nativeGetPosition(int unused);
    public native int nativeGetPlayTextPosition();
    public native int nativeCMXGetStatus();
    public native int nativeResumeTTS(int unused, int start, int callback);
    public native int nativePauseTTS();
    public native int nativeStopTTS();
    public native void nativePlayTTSCb(int unused);
    public native int nativeCMXCheckEnd();
    public native int nativeTTSGetSynthEndFlag();
    public native int nativePlayTTS(byte[] text);
}
