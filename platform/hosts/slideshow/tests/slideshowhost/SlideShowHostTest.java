package slideshowhost;

import com.draso.krv.KrvCodec;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The slide-show application's calls from a real JVM: building from ImageMagick pictures
 * and an MPEG-4 clip, transitions by id and by EUC-KR name, a builder-made sticker, the
 * round trip through a file, frames that identify and ffprobe read, the queries, refused
 * arrays and handles, and (in a child JVM) the log lines.
 */
public class SlideShowHostTest {
    static int failures = 0;

    static void expect(boolean ok, String what) {
        if (!ok) {
            ++failures;
            System.err.println("FAILED: " + what);
        }
    }

    static byte[] b(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }

    static String run(String... command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int rc = p.waitFor();
        if (rc != 0) throw new IllegalStateException(String.join(" ", command) + " -> " + rc + "\n" + out);
        return out;
    }

    static void deleteTree(File f) {
        File[] children = f.listFiles();
        if (children != null) for (File c : children) deleteTree(c);
        f.delete();
    }

    public static void main(String[] args) throws Exception {
        Path dir = Files.createTempDirectory("krv-host");
        try {
            runAll(dir.toString(), args[0]);
        } finally {
            deleteTree(dir.toFile());
        }
        if (failures > 0) {
            System.err.println(failures + " failure(s)");
            System.exit(1);
        }
        System.out.println("slide-show host: all checks passed");
    }

    static void runAll(String dir, String stickerTool) throws Exception {
        String movie = dir + "/clip.mp4";
        run("ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=176x144:rate=10", "-c:v",
            "libxvid", "-bf", "0", "-t", "2", "-f", "mp4", movie);
        String jpg = dir + "/a.jpg", png = dir + "/b.png", stickerPng = dir + "/s.png", alf = dir + "/s.alf";
        run("convert", "-size", "320x240", "gradient:red-yellow", jpg);
        run("convert", "-size", "320x240", "plasma:fractal", "-seed", "7", png);
        run("convert", "-size", "40x30", "xc:#00FF00", stickerPng);
        run(stickerTool, alf, stickerPng, "320", "240");
        KrvCodec codec = new KrvCodec();

        // Arrays refused before anything is logged or built.
        expect(codec.KRVSetContent(new byte[0], 10, 10) == -9002, "empty title");
        expect(codec.KRVSetContent(null, 10, 10) == -9001, "null title");

        int content = codec.KRVSetContent(b("show"), 320, 240);
        expect(content > 0, "content");
        int first = codec.KRVSetClip(content, 0, 3000, b(jpg));
        int second = codec.KRVSetClip(content, 3000, 3000, b(png));
        int third = codec.KRVSetClip(content, 6000, 3000, b(movie));
        expect(first > 0 && second > 0 && third > 0, "clips " + first + " " + second + " " + third);
        byte[] eucKr = {(byte) 0xB1, (byte) 0xBC, (byte) 0xB7, (byte) 0xAF, (byte) 0xBF, (byte) 0xC0, (byte) 0xB4,
                        (byte) 0xC2, (byte) 0xBF, (byte) 0xF8};
        expect(codec.KRVSetEffectTrans(content, second, 0, 2000, b("T000000250")) > 0, "transition by id");
        expect(codec.KRVSetEffectTrans(content, third, 0, 2000, eucKr) > 0, "transition by name");
        expect(codec.KRVSetEffectSticker(content, first, 0, 3000, b("sticker"), b(alf)) > 0, "sticker");
        expect(codec.KRVGetClipCount(content) == 3, "clip count");
        expect(codec.KRVGetClipMimeType(content, codec.KRVGetClipHandle(content, 0)) == 1, "jpeg clip");
        expect(codec.KRVGetClipMimeType(content, codec.KRVGetClipHandle(content, 1)) == 2, "png clip");
        expect(codec.KRVGetClipMimeType(content, codec.KRVGetClipHandle(content, 2)) == 3, "movie clip");
        expect(codec.KRVGetFrame(content, 0, 0, new byte[54 + 4 * 320 * 240]) == -6001, "a built content does not play");

        String file = dir + "/show.krv";
        expect(codec.KRVEncodeContent(content, b(file)) >= 0, "encode to a file");
        int replaced = codec.KRVEncodeContent(content, null);
        expect(replaced > 0 && replaced != content, "encode without a path");
        expect(codec.KRVGetWidth(content) == -8000, "the old handle is retired");
        expect(codec.KRVDestroyContent(content) == -8000, "destroying it again");
        expect(codec.KRVDestroyContent(replaced) == 0, "destroy");

        int played = codec.KRVDecodeContent(b(file));
        expect(played > 0, "decode " + played);
        expect(codec.KRVGetType(played) == 1 && codec.KRVGetRuntime(played) == 9000, "type and run time");
        expect(new String(codec.KRVGetTitle(played), StandardCharsets.UTF_8).equals("show"), "title");
        expect(new String(codec.KRVGetLibraryVersion(), StandardCharsets.UTF_8).equals("2.0.0.355.08VOV110819"),
               "library version");
        int clip1 = codec.KRVGetClipHandle(played, 1);
        int effect = codec.KRVGetEffectHandle(played, clip1, 0);
        expect(codec.KRVGetEffectType(played, clip1, effect) == 1, "transition type");
        expect(Arrays.equals(codec.KRVGetEffectName(played, clip1, effect), b("T000000250")), "transition key");
        expect(codec.KRVGetMibCount(played) == 0 && codec.KRVGetMibTitle(played) == null, "no bundle");
        expect(codec.KRVGetMibContent(played, 0, b(dir + "/x")) == 0, "no bundle to write");
        expect(codec.KRVGetClipMedia(played, clip1, b(dir + "/media.png")) == 0, "clip media");
        expect(Arrays.equals(Files.readAllBytes(Path.of(dir + "/media.png")), Files.readAllBytes(Path.of(png))),
               "clip media bytes");

        expect(codec.KRVInitPlayer(played, 320, 240, 0) == 0, "init player");
        byte[] frame = new byte[54 + 307200];
        byte[] shortArray = new byte[54 + 307199];
        Arrays.fill(shortArray, (byte) 0x11);
        expect(codec.KRVGetFrame(played, 100, 0, shortArray) == -9001, "short frame array");
        boolean untouched = true;
        for (byte x : shortArray) untouched &= x == 0x11;
        expect(untouched, "short array untouched");
        // Arbitrary times, backwards, and through the movie clip.
        int[] times = {1110, 4000, 3500, 100, 6500, 7000, 15000, 2000};
        for (int t : times) {
            int rc = codec.KRVGetFrame(played, t, 0, frame);
            expect(rc >= 0, "frame at " + t + ": " + rc);
        }
        codec.KRVGetFrame(played, 1110, 0, frame);
        String bmp = dir + "/frame.bmp";
        Files.write(Path.of(bmp), frame);
        String identify = run("identify", "-format", "%w %h %m\n", bmp).trim();
        expect(identify.equals("320 240 BMP3"), "identify: " + identify);
        String probe = run("ffprobe", "-v", "error", "-show_entries", "stream=width,height", "-of", "csv=p=0", bmp).trim();
        expect(probe.equals("320,240"), "ffprobe: " + probe);

        // Effect resources: the builder-made sticker, and a frame picture is no sticker.
        int resource = codec.KRVDecodeEffectReosurce(b(alf));
        expect(resource > 0, "decode resource " + resource);
        expect(codec.KRVGetEffectResourceWidth(resource) == 320 && codec.KRVGetEffectResourceHeight(resource) == 240,
               "resource size");
        expect(codec.KRVGetEffectResourceStartPointX(resource) == 0 &&
               codec.KRVGetEffectResourceStartPointY(resource) == 120, "start point");
        expect(codec.KRVGetEffectResourceImage(resource, b(dir + "/img.png")) == 0, "resource image");
        String moved = dir + "/moved.alf";
        expect(codec.KRVCreateEffectResource(b(alf), b(moved), b("moved"), 10, 5, null) == 0, "create resource");
        int movedHandle = codec.KRVDecodeEffectReosurce(b(moved));
        expect(codec.KRVGetEffectResourceStartPointX(movedHandle) == 10 &&
               codec.KRVGetEffectResourceStartPointY(movedHandle) == 125, "moved start point");
        expect(new String(codec.KRVGetEffectResourceName(movedHandle), StandardCharsets.UTF_8).equals("moved"),
               "moved name");
        expect(codec.KRVCreateEffectResource(b(png), b(dir + "/no.alf"), b("x"), 0, 0, null) == -1, "not a resource");
        expect(new File(dir).list((d, n) -> n.startsWith("sticker.")).length == 0, "no fixed-name files");
        codec.KRVDestroyEffectReosurce(resource);
        codec.KRVDestroyEffectReosurce(movedHandle);
        expect(codec.KRVGetEffectResourceWidth(resource) == -8000, "stale resource");
        codec.KRVDestroyContent(played);
        expect(codec.KRVInitPlayer(played, 320, 240, 0) == -8000, "stale content");

        // The host in a child JVM with debug logging: its frames and its log lines.
        String java = System.getProperty("java.home") + "/bin/java";
        List<String> cmd = new ArrayList<>(List.of(java, "-Xcheck:jni",
                "-Djava.library.path=" + System.getProperty("java.library.path"),
                "-cp", System.getProperty("java.class.path"), "slideshowhost.SlideShowHost", dir, "320", "240",
                alf, jpg, png, "--", "100", "3500"));
        ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
        pb.environment().put("ANDROID_LOG_LEVEL", "D");
        Process child = pb.start();
        String log = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        expect(child.waitFor() == 0, "host run:\n" + log);
        for (String line : new String[] {"D/[KRV]: + KRVCreateContent(host show, 320, 240) ",
                                         "D/[KRV]: krv handle : [", "D/[KRV]: - KRVCreateContent() ",
                                         "D/[KRV]: + KRVSetClip(0, 3000, " + jpg + ") ",
                                         "D/[KRV]: + KRVSetEffectTrans(", "D/[KRV]: encode success ",
                                         "D/[KRV]: destroy content success ", "D/[KRV]: - KRVDestroyContent() : [0] ",
                                         "D/[KRV]: + KRVInitPlayer(", "D/[KRV]: init player success "})
            expect(log.contains(line), "log line: " + line);
        expect(!log.contains("KRVGetFrame"), "no frame log lines");
        expect(new File(dir + "/frame-003500.bmp").length() == 54 + 307200, "host frame");
    }
}
