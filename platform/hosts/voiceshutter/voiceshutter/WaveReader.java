package voiceshutter;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/** The 16-bit PCM samples of a WAVE file, its channels mixed into one. */
public final class WaveReader {
    /** The rates a phone's recorder gives and the recogniser's converter takes. */
    public static final int MIN_RATE = 8000;
    public static final int MAX_RATE = 96000;

    public final short[] samples;
    public final int rate;

    private WaveReader(short[] samples, int rate) {
        this.samples = samples;
        this.rate = rate;
    }

    public static WaveReader read(Path path) throws IOException {
        ByteBuffer b = ByteBuffer.wrap(Files.readAllBytes(path)).order(ByteOrder.LITTLE_ENDIAN);
        if (b.remaining() < 12 || b.getInt(0) != 0x46464952 || b.getInt(8) != 0x45564157) {
            throw new IOException(path + ": not a RIFF WAVE file");
        }
        int at = 12, channels = 0, bits = 0;
        long rate = -1;
        while (at + 8 <= b.limit()) {
            int id = b.getInt(at);
            long size = b.getInt(at + 4) & 0xFFFFFFFFL;
            int body = at + 8;
            long end = body + size;
            if (end > b.limit()) end = b.limit();
            if (id == 0x20746d66) {  // "fmt "
                if (size < 16 || body + 16 > b.limit()) throw new IOException(path + ": truncated fmt chunk");
                if (b.getShort(body) != 1) throw new IOException(path + ": not PCM");
                channels = b.getShort(body + 2) & 0xFFFF;
                rate = b.getInt(body + 4) & 0xFFFFFFFFL;
                bits = b.getShort(body + 14) & 0xFFFF;
                if (rate < MIN_RATE || rate > MAX_RATE) {
                    throw new IOException(path + ": sample rate " + rate + " Hz outside " + MIN_RATE + " to " + MAX_RATE
                                          + " Hz");
                }
            } else if (id == 0x61746164) {  // "data"
                if (rate < 0) throw new IOException(path + ": data before its fmt chunk");
                if (bits != 16 || channels < 1) throw new IOException(path + ": not 16-bit PCM");
                int frames = (int) ((end - body) / (2L * channels));
                short[] s = new short[frames];
                for (int i = 0; i < frames; ++i) {
                    long sum = 0;
                    for (int c = 0; c < channels; ++c) sum += b.getShort(body + (i * channels + c) * 2);
                    s[i] = (short) (sum / channels);
                }
                return new WaveReader(s, (int) rate);
            }
            at = (int) Math.min(end + (size & 1), Integer.MAX_VALUE);
        }
        throw new IOException(path + ": no data chunk");
    }
}
