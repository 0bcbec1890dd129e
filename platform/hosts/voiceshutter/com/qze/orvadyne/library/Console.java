package com.qze.orvadyne.library;

/** The camera app's phrase spotter: the natives of libphrasespot. */
public class Console {
    static {
        System.loadLibrary("phrasespot");
    }

    /** A handle for the model pair of the language and phrase in dir (which ends in '/'), or 0. */
    public native long phrasespotInit(String dir, long language, long phrase);

    /** The phrase spotted in this buffer of 16-bit native-order samples, or null. */
    public native String phrasespotPipe(long handle, java.nio.ByteBuffer samples, long sampleRate);

    public native void phrasespotClose(long handle);
}
