// The application's class as the natives expect it.
package com.qze.orvadyne.library;

public class VoiceActivity {
    static {
        System.loadLibrary("voiceactivity");
    }

    public native int GetEnergy(byte[] pcm);
    public native int ReSamplingInit();
    public native int ReSamplingInit2();
    public native void ReSamplingFree();
    public native byte[] UpSampling(byte[] pcm);
    public native byte[] DownSampling(byte[] pcm);
    public native int mkfifo(byte[] path);
}
