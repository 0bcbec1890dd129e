package voiceshutter;

import com.qze.orvadyne.library.Console;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Plays the camera app: a recorder thread hands 20 ms direct buffers to a listener at the
 * microphone's pace, and the listener pipes each one through the natives from inside that
 * callback. Spotted phrases are printed as "SPOTTED <text> <ms>".
 */
public final class VoiceShutter {
    /** What the recorder calls with every buffer, on its own thread. */
    public interface Listener {
        void onBuffer(ByteBuffer samples, long rate, long atMs);
    }

    /** A recorder over samples in memory; cancel() stops it before its next buffer. */
    public static final class Recorder implements Runnable {
        private final short[] samples;
        private final int rate;
        private final boolean paced;
        private final Listener listener;
        private volatile boolean cancelled;
        private final int stopAfter;

        public Recorder(short[] samples, int rate, boolean paced, int stopAfterBuffers, Listener listener) {
            this.samples = samples;
            this.rate = rate;
            this.paced = paced;
            this.listener = listener;
            this.stopAfter = stopAfterBuffers;
        }

        public void cancel() {
            cancelled = true;
        }

        @Override
        public void run() {
            if (rate < 50) throw new IllegalArgumentException("sample rate " + rate + " Hz: less than one sample in 20 ms");
            final int per = rate / 50;  // 20 ms
            final long start = System.nanoTime();
            int sent = 0;
            for (int at = 0; at < samples.length && !cancelled; at += per, ++sent) {
                if (stopAfter >= 0 && sent >= stopAfter) break;
                int n = Math.min(per, samples.length - at);
                ByteBuffer b = ByteBuffer.allocateDirect(n * 2).order(ByteOrder.nativeOrder());
                for (int i = 0; i < n; ++i) b.putShort(samples[at + i]);
                b.flip();
                if (paced) {
                    long due = start + (long) sent * 20_000_000L;
                    long wait = due - System.nanoTime();
                    if (wait > 0) {
                        try {
                            Thread.sleep(wait / 1_000_000L, (int) (wait % 1_000_000L));
                        } catch (InterruptedException e) {
                            Thread.currentThread().interrupt();
                            return;
                        }
                    }
                }
                listener.onBuffer(b, rate, (long) at * 1000 / rate);
            }
        }
    }

    /** Pipes the samples through the handle on a recorder thread; the phrases spotted. */
    public static List<String> spot(Console console, long handle, short[] samples, int rate, boolean paced,
                                    int stopAfterBuffers) throws InterruptedException {
        List<String> found = Collections.synchronizedList(new ArrayList<>());
        Recorder recorder = new Recorder(samples, rate, paced, stopAfterBuffers, (b, r, atMs) -> {
            String text = console.phrasespotPipe(handle, b, r);
            if (text != null) {
                found.add(text);
                System.out.println("SPOTTED " + text + " " + atMs);
            }
        });
        Throwable[] failed = new Throwable[1];
        Thread t = new Thread(recorder, "recorder");
        t.setUncaughtExceptionHandler((thread, e) -> failed[0] = e);
        t.start();
        t.join();
        // What failed on the recorder thread fails the spotting, never a count of 0.
        if (failed[0] != null) throw new IllegalStateException("recorder thread failed: " + failed[0], failed[0]);
        return new ArrayList<>(found);
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 2) {
            System.err.println("usage: VoiceShutter <model dir/> <file.wav> [language [phrase]] [--paced]");
            System.exit(2);
        }
        long language = 1, phrase = 0;
        boolean paced = false;
        List<String> rest = new ArrayList<>();
        for (int i = 2; i < args.length; ++i) {
            if (args[i].equals("--paced")) paced = true;
            else rest.add(args[i]);
        }
        if (rest.size() > 0) language = Long.parseLong(rest.get(0));
        if (rest.size() > 1) phrase = Long.parseLong(rest.get(1));
        WaveReader wave;
        try {
            wave = WaveReader.read(Path.of(args[1]));
        } catch (java.io.IOException e) {
            System.err.println("VoiceShutter: " + e.getMessage());
            System.exit(1);
            return;
        }
        Console console = new Console();
        long handle = console.phrasespotInit(args[0], language, phrase);
        if (handle == 0) {
            System.out.println("INIT FAILED");
            System.exit(1);
        }
        List<String> found = spot(console, handle, wave.samples, wave.rate, paced, -1);
        console.phrasespotClose(handle);
        System.out.println("SPOTTED COUNT " + found.size());
    }
}
