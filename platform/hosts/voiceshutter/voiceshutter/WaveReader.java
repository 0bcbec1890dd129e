package voiceshutter;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/** The 16-bit PCM samples of a WAVE file (the first channel of several). */
public final class WaveReader {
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
        int at = 12, rate = 0, channels = 0, bits = 0;
        while (at + 8 <= b.limit()) {
            int id = b.getInt(at);
            long size = b.getInt(at + 4) & 0xFFFFFFFFL;
            int body = at + 8;
            long end = body + size;
            if (end > b.limit()) end = b.limit();
            if (id == 0x20746d66 && size >= 16) {  // "fmt "
                if (b.getShort(body) != 1) throw new IOException(path + ": not PCM");
                channels = b.getShort(body + 2);
                rate = b.getInt(body + 4);
                bits = b.getShort(body + 14);
            } else if (id == 0x61746164) {  // "data"
                if (bits != 16 || channels < 1) throw new IOException(path + ": not 16-bit PCM");
                int frames = (int) ((end - body) / (2L * channels));
                short[] s = new short[frames];
                for (int i = 0; i < frames; ++i) s[i] = b.getShort(body + i * 2 * channels);
                return new WaveReader(s, rate);
            }
            at = (int) (end + (size & 1));
        }
        throw new IOException(path + ": no data chunk");
    }
}
