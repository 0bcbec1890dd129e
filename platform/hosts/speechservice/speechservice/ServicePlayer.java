package speechservice;

import com.qze.nvesk.zq.engine.QZnVeskZQService;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.function.IntSupplier;

/**
 * Plays the Java speech service: registers the ring and position arrays once, starts a
 * text with nativePlayTTS and reads the PCM out of its own ring array on a player thread,
 * at the audio device's pace or as fast as the engine writes. Each piece read is handed
 * to a listener on the player thread, which may call the natives from there.
 *
 *   ServicePlayer <data dir> <text> <out.wav> [--paced]
 * speaks the text with the US voice into a WAVE file and prints "first sound <ms>"
 * (from nativePlayTTS to the first PCM read) as it reads it, then "bytes <n>".
 */
public final class ServicePlayer {
    /** What the player calls on its own thread. */
    public interface Listener {
        /** After each piece was read; total is what this request has read so far. */
        default void onPiece(Playback playback, int total) {}
    }

    /** Bytes a paced player takes at a time: 100 ms at 22,050 Hz, as an audio track would. */
    public static final int PIECE = 4410;

    public final QZnVeskZQService service = new QZnVeskZQService();
    public final byte[] ring = new byte[QZnVeskZQService.RING_SIZE];
    public final int[] positions = new int[1];
    public final int handle;

    public ServicePlayer() {
        handle = service.nativeTTSAllocateBuffer(ring, positions);
    }

    /** US English from the data directory (ending in '/'; null: the default), at the normal rate and pitch. */
    public void setUp(String dataDir) {
        service.nativeTTSLanguageSetting(0);
        service.nativeSetVoiceActor(0);
        if (dataDir != null) service.nativeSetDBPath(dataDir.getBytes(StandardCharsets.UTF_8));
        service.nativeTTSPlayRateSetting(0);
        service.nativeSetPitch(0);
    }

    public int rate() {
        return service.nativeGetSamplingRate() == 0 ? 16000 : 22050;
    }

    /** One request being read by a player thread. */
    public final class Playback implements Runnable {
        private final boolean paced;
        private final Listener listener;
        private final ByteArrayOutputStream pcm = new ByteArrayOutputStream();
        private final Thread thread = new Thread(this, "player");
        private final int sampleRate = rate();
        private int read;          // what this request has read, as the service counts it
        private long startNanos;   // when the player began, for its pace
        private long playedBytes;  // what it has handed to the device since then
        public volatile int started;
        public volatile long firstSoundNanos = -1;
        public volatile int restartedAt = -1;  // byte of the PCM where a resumed or next request begins

        Playback(boolean paced, Listener listener) {
            this.paced = paced;
            this.listener = listener;
        }

        @Override
        public void run() {
            startNanos = System.nanoTime();
            // A refused text never starts the engine, so no end would ever come.
            if (started != 1) return;
            for (;;) {
                int total = service.nativeGetTTSTotalSize();
                int position = service.nativeGetPosition(0);
                int unread = total - read;
                int n = 0;
                if (unread > 0) n = service.nativeGetReadSize(read + (paced ? Math.min(unread, PIECE) : unread), read);
                if (n > 0) {
                    if (firstSoundNanos < 0) firstSoundNanos = System.nanoTime();
                    pcm.write(ring, position, n);
                    read += n;
                    service.nativeGetPlayTextPosition();  // moves the word being played on
                    listener.onPiece(this, read);
                    if (paced) pace(n);
                } else if (service.nativeCMXCheckEnd() == 1) {
                    return;
                } else {
                    sleepNanos(5_000_000L);
                }
            }
        }

        private void pace(int bytes) {
            playedBytes += bytes;
            sleepNanos(startNanos + playedBytes * 1_000_000_000L / (2L * sampleRate) - System.nanoTime());
        }

        /** Resumes the text from a byte offset; from the player's thread (its listener). */
        public int resume(int offset) {
            return restart(service.nativeResumeTTS(0, offset, 0));
        }

        /** Replaces what plays with another text; from the player's thread. */
        public int playNext(byte[] text) {
            return restart(service.nativePlayTTS(text));
        }

        private int restart(int result) {
            service.nativeSetPlayTotalSize(0, 0);
            read = 0;
            restartedAt = pcm.size();
            return result;
        }

        public void join() throws InterruptedException {
            thread.join();
        }

        public byte[] pcm() {
            return pcm.toByteArray();
        }
    }

    /** Starts the text and a player thread reading it. */
    public Playback play(byte[] text, boolean paced, Listener listener) {
        return start(() -> service.nativePlayTTS(text), paced, listener);
    }

    /** Resumes the text last played from a byte offset, with a player thread reading it. */
    public Playback resume(int offset, boolean paced, Listener listener) {
        return start(() -> service.nativeResumeTTS(0, offset, 0), paced, listener);
    }

    private Playback start(IntSupplier request, boolean paced, Listener listener) {
        Playback p = new Playback(paced, listener);
        service.nativeSetPlayTotalSize(0, 0);
        p.started = request.getAsInt();
        p.thread.start();
        return p;
    }

    /** Speaks the text to the end; the PCM read. */
    public byte[] speak(byte[] text, boolean paced) throws InterruptedException {
        Playback p = play(text, paced, new Listener() {});
        p.join();
        return p.pcm();
    }

    private static void sleepNanos(long nanos) {
        if (nanos <= 0) return;
        try {
            Thread.sleep(nanos / 1_000_000L, (int) (nanos % 1_000_000L));
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** A 16-bit mono WAVE file of the PCM. */
    public static void writeWave(Path path, byte[] pcm, int rate) throws IOException {
        ByteBuffer h = ByteBuffer.allocate(44).order(ByteOrder.LITTLE_ENDIAN);
        h.put("RIFF".getBytes(StandardCharsets.US_ASCII)).putInt(36 + pcm.length);
        h.put("WAVEfmt ".getBytes(StandardCharsets.US_ASCII)).putInt(16).putShort((short) 1).putShort((short) 1);
        h.putInt(rate).putInt(rate * 2).putShort((short) 2).putShort((short) 16);
        h.put("data".getBytes(StandardCharsets.US_ASCII)).putInt(pcm.length);
        try (OutputStream out = Files.newOutputStream(path)) {
            out.write(h.array());
            out.write(pcm);
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length < 3) {
            System.err.println("usage: ServicePlayer <data dir> <text> <out.wav> [--paced]");
            System.exit(2);
        }
        ServicePlayer player = new ServicePlayer();
        player.setUp(args[0]);
        boolean paced = args.length > 3 && args[3].equals("--paced");
        final long begin = System.nanoTime();
        // The first line goes out with the first sound, so a timer of the whole process
        // sees it then.
        Playback p = player.play(args[1].getBytes(StandardCharsets.UTF_8), paced, new Listener() {
            private boolean heard;

            @Override
            public void onPiece(Playback playback, int total) {
                if (heard) return;
                heard = true;
                System.out.printf("first sound %.1f%n", (System.nanoTime() - begin) / 1e6);
                System.out.flush();
            }
        });
        p.join();
        if (p.started != 1 || p.firstSoundNanos < 0) {
            System.out.println("not spoken");
            System.exit(1);
        }
        byte[] pcm = p.pcm();
        writeWave(Path.of(args[2]), pcm, player.rate());
        System.out.println("bytes " + pcm.length);
    }
}
