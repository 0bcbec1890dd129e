package slideshowhost;

import com.draso.krv.KrvCodec;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;

/**
 * Plays the slide-show application: builds a content from pictures, one transition per
 * later clip and a sticker on the first, encodes it to a file, decodes it, prepares the
 * player and writes frames at the asked times as BMP files.
 * Usage: SlideShowHost outDir width height sticker.alf picture... -- time...
 */
public class SlideShowHost {
    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }

    static void check(boolean ok, String what) {
        if (!ok) throw new IllegalStateException(what);
    }

    /** Builds, encodes and decodes a content: the playable handle. */
    public static int build(KrvCodec codec, String dir, String sticker, String[] pictures, byte[] transition) {
        int content = codec.KRVSetContent(b("host show"), 320, 240);
        check(content > 0, "content " + content);
        for (int i = 0; i < pictures.length; ++i) {
            int clip = codec.KRVSetClip(content, i * 3000, 3000, b(pictures[i]));
            check(clip > 0, "clip " + pictures[i] + " " + clip);
            if (i > 0) check(codec.KRVSetEffectTrans(content, clip, 0, 2000, transition) > 0, "transition");
            if (i == 0 && sticker != null)
                check(codec.KRVSetEffectSticker(content, clip, 0, 3000, b("sticker"), b(sticker)) > 0, "sticker");
        }
        String file = dir + "/show.krv";
        int rc = codec.KRVEncodeContent(content, b(file));
        check(rc >= 0, "encode " + rc);
        codec.KRVDestroyContent(content);
        int played = codec.KRVDecodeContent(b(file));
        check(played > 0, "decode " + played);
        return played;
    }

    public static void writeFrames(KrvCodec codec, int content, String dir, int width, int height, int[] times)
            throws IOException {
        check(codec.KRVInitPlayer(content, width, height, 0) == 0, "init player");
        byte[] frame = new byte[54 + 4 * width * height];
        for (int t : times) {
            int rc = codec.KRVGetFrame(content, t, 0, frame);
            check(rc >= 0, "frame " + t + ": " + rc);
            try (FileOutputStream out = new FileOutputStream(String.format("%s/frame-%06d.bmp", dir, t))) {
                out.write(frame);
            }
        }
    }

    public static void main(String[] args) throws IOException {
        String dir = args[0];
        int width = Integer.parseInt(args[1]), height = Integer.parseInt(args[2]);
        String sticker = args[3];
        int split = 4;
        while (!args[split].equals("--")) ++split;
        String[] pictures = java.util.Arrays.copyOfRange(args, 4, split);
        int[] times = new int[args.length - split - 1];
        for (int i = 0; i < times.length; ++i) times[i] = Integer.parseInt(args[split + 1 + i]);
        KrvCodec codec = new KrvCodec();
        int content = build(codec, dir, sticker, pictures, b("T000000050"));
        writeFrames(codec, content, dir, width, height, times);
        codec.KRVDestroyContent(content);
    }
}
