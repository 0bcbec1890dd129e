import com.draso.krv.KrvCodec;

import java.nio.charset.StandardCharsets;

/**
 * Playback speed of the cross-fade through the application's natives: a show of two
 * pictures, the second coming in over the first, encoded and decoded, then KRVGetFrame
 * into one Java array frame after frame through the transition's span, as the
 * application's player does. Usage: BenchFrames dir first second width height frames
 */
public class BenchFrames {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }

    public static void main(String[] args) {
        String dir = args[0];
        int width = Integer.parseInt(args[3]), height = Integer.parseInt(args[4]);
        int frames = Integer.parseInt(args[5]);
        KrvCodec codec = new KrvCodec();
        int content = codec.KRVSetContent(b("bench"), width, height);
        int first = codec.KRVSetClip(content, 0, 1000, b(args[1]));
        int second = codec.KRVSetClip(content, 1000, 10000, b(args[2]));
        if (content <= 0 || first <= 0 || second <= 0
                || codec.KRVSetEffectTrans(content, second, 0, 10000, b("T000000220")) <= 0
                || codec.KRVEncodeContent(content, b(dir + "/bench.krv")) < 0) {
            throw new IllegalStateException("content not built");
        }
        codec.KRVDestroyContent(content);
        int played = codec.KRVDecodeContent(b(dir + "/bench.krv"));
        if (played <= 0 || codec.KRVInitPlayer(played, width, height, 0) != 0)
            throw new IllegalStateException("content not played");
        byte[] frame = new byte[54 + 4 * width * height];
        long begin = System.nanoTime();
        for (int i = 0; i < frames; ++i) {
            int rc = codec.KRVGetFrame(played, 1000 + (i % 100) * 100, 0, frame);
            if (rc < 0) throw new IllegalStateException("frame " + i + ": " + rc);
        }
        double seconds = (System.nanoTime() - begin) / 1e9;
        codec.KRVDestroyContent(played);
        System.out.printf("%d %.3f %.1f%n", frames, seconds, frames / seconds);
    }
}
