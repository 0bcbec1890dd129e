package voiceshutter;

import java.nio.ByteBuffer;

/** Calls libphrasespot's audio hooks on a recorder object, as the app's audio source does. */
public final class HookProbe {
    static {
        System.loadLibrary("phrasespot_hook_probe");
    }

    private HookProbe() {}

    /** startRecord(env, recorder). */
    public static native int start(Object recorder);

    /** stopRecord(env, recorder). */
    public static native int stop(Object recorder);

    /** audioGetNextBuffer: the samples of the record it made (then nuked), or null for none. */
    public static native short[] next(Object recorder);

    /** A recorder with the methods the hooks look up. */
    public static class Recorder {
        public int started, stopped;
        public ByteBuffer buffer;
        public boolean throwOnStop;

        public void startRecording() {
            ++started;
        }

        public void stopRecording() {
            ++stopped;
            if (throwOnStop) throw new IllegalStateException("recorder gone");
        }

        public ByteBuffer getBuffer() {
            return buffer;
        }
    }
}
