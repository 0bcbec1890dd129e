// Drives FFNative as the video tool does, on clips ffmpeg makes here: probe results against
// ffprobe, thumbnails against ffmpeg's own frame at the same key frame, and transcoder runs
// polled and cancelled from another thread. Exits non-zero on any failure.
package ffbridge;

import android.graphics.Bitmap;
import com.qze.ffmpeg.FFNative;

import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

public final class FFBridgeTest {
    private static int failures = 0;
    private static File dir;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    /** Runs a program (no shell) and gives its standard output; stderr is dropped. */
    static String run(String... command) throws IOException, InterruptedException {
        ProcessBuilder b = new ProcessBuilder(command);
        // Sanitizer preloads are for this JVM's natives, not for the outside programs.
        b.environment().remove("LD_PRELOAD");
        b.redirectError(ProcessBuilder.Redirect.DISCARD);
        Process p = b.start();
        byte[] out = p.getInputStream().readAllBytes();
        if (p.waitFor() != 0) throw new IOException("failed: " + String.join(" ", command));
        return new String(out, "UTF-8");
    }

    static String clip(String name, String... options) throws IOException, InterruptedException {
        File f = new File(dir, name);
        List<String> c = new ArrayList<>(Arrays.asList("ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                                                       "testsrc2=size=320x240:rate=25", "-t", "6"));
        c.addAll(Arrays.asList(options));
        c.add(f.getPath());
        run(c.toArray(new String[0]));
        return f.getPath();
    }

    static String probe(String path, String... what) throws IOException, InterruptedException {
        List<String> c = new ArrayList<>(Arrays.asList("ffprobe", "-v", "error"));
        c.addAll(Arrays.asList(what));
        c.addAll(Arrays.asList("-of", "default=nw=1:nk=1", path));
        return run(c.toArray(new String[0])).trim();
    }

    static void formats() throws Exception {
        String mp4 = clip("plain.mp4", "-c:v", "libx264", "-g", "25");
        check(FFNative.checkVideoFormat(mp4) == 0, "an MP4 is taken");
        for (String[] c : new String[][] {{"x.avi", "mpeg4"}, {"x.mkv", "libx264"}, {"x.ts", "libx264"}}) {
            String path = clip(c[0], "-c:v", c[1]);
            check(FFNative.checkVideoFormat(path) == -1, c[0] + " is refused");
        }
        check(FFNative.checkVideoFormat(new File(dir, "missing.mp4").getPath()) == -1, "a missing file is refused");
        File junk = new File(dir, "junk.mp4");
        Files.write(junk.toPath(), new byte[] {1, 2, 3, 4, 5, 6, 7, 8});
        check(FFNative.checkVideoFormat(junk.getPath()) == -1, "a damaged file is refused");
        // Results of a failed probe are cleared.
        check(FFNative.getTotalDurationTime() == 0 && FFNative.getKeyframeTotalCount() == 0,
              "a failed probe leaves no results of the one before");
    }

    static void durationAndBitrates() throws Exception {
        String mp4 = clip("rates.mp4", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "6",
                          "-c:v", "libx264", "-b:v", "300k", "-c:a", "aac", "-b:a", "96k", "-shortest");
        check(FFNative.checkVideoFormat(mp4) == 0, "probe of a clip with sound");
        long duration = Math.round(Double.parseDouble(probe(mp4, "-show_entries", "format=duration")) * 1000);
        check(Math.abs(FFNative.getTotalDurationTime() - duration) <= 1,
              "duration " + FFNative.getTotalDurationTime() + " ms against ffprobe's " + duration);
        check(FFNative.getOverAllBitrate() == Integer.parseInt(probe(mp4, "-show_entries", "format=bit_rate")),
              "overall bit rate " + FFNative.getOverAllBitrate());
        check(FFNative.getVideoBitrate() == Integer.parseInt(
                      probe(mp4, "-select_streams", "v", "-show_entries", "stream=bit_rate")),
              "video bit rate " + FFNative.getVideoBitrate());
        check(FFNative.getAudioBitrate() == Integer.parseInt(
                      probe(mp4, "-select_streams", "a", "-show_entries", "stream=bit_rate")),
              "coded audio takes its stream's bit rate " + FFNative.getAudioBitrate());
        String mov = clip("pcm.mov", "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "6", "-ac", "2",
                          "-c:v", "libx264", "-c:a", "pcm_s16le");
        check(FFNative.checkVideoFormat(mov) == 0 && FFNative.getAudioBitrate() == 1536000,
              "stereo 16-bit PCM at 48 kHz: " + FFNative.getAudioBitrate());
    }

    static void authoringMark() throws Exception {
        String[][] cases = {{"QZE video 1.0", "true"}, {"qze", "false"}, {"XQZE", "false"}, {"QZ", "false"}};
        for (String[] c : cases) {
            String mp4 = clip("auth.mp4", "-c:v", "libx264", "-movflags", "use_metadata_tags", "-metadata",
                              "auth=" + c[0]);
            check(FFNative.checkVideoFormat(mp4) == 0 && FFNative.isQzeVideo() == Boolean.parseBoolean(c[1]),
                  "auth \"" + c[0] + "\" gives " + c[1]);
        }
        String plain = clip("noauth.mp4", "-c:v", "libx264");
        check(FFNative.checkVideoFormat(plain) == 0 && !FFNative.isQzeVideo(), "no auth entry gives false");
    }

    /** ffprobe's key-frame times in ms, as [count, first, max, mean]. */
    static int[] peerKeyframes(String path) throws Exception {
        String[] lines = run("ffprobe", "-v", "error", "-select_streams", "v", "-skip_frame", "nokey",
                             "-show_entries", "frame=pts_time", "-of", "csv=p=0", path)
                                 .replace(",", "").trim().split("\n+");
        int n = lines.length, max = 0;
        long[] ms = new long[n];
        for (int i = 0; i < n; i++) {
            ms[i] = Math.round(Double.parseDouble(lines[i].trim()) * 1000);
            if (i > 0) max = (int) Math.max(max, ms[i] - ms[i - 1]);
        }
        int mean = n > 1 ? (int) ((ms[n - 1] - ms[0]) / (n - 1)) : 0;
        return new int[] {n, (int) ms[0], max, mean};
    }

    static void keyframes() throws Exception {
        String[][] cases = {
            {"g25.mp4", "-c:v", "libx264", "-g", "25", "-sc_threshold", "0"},
            {"g40.mp4", "-c:v", "libx264", "-g", "40", "-bf", "0", "-sc_threshold", "0"},
            {"forced.mp4", "-c:v", "libx264", "-g", "1000", "-sc_threshold", "0", "-force_key_frames",
             "0,0.7,2.3,4.1"},
        };
        for (String[] c : cases) {
            String path = clip(c[0], Arrays.copyOfRange(c, 1, c.length));
            int[] want = peerKeyframes(path);
            check(FFNative.checkVideoFormat(path) == 0, c[0] + " probes");
            int[] got = {FFNative.getKeyframeTotalCount(), FFNative.getKeyframeFirstTime(),
                         FFNative.getKeyframeIntervalMax(), FFNative.getKeyframeIntervalMean()};
            check(Arrays.equals(got, want), c[0] + ": count, first, max, mean " + Arrays.toString(got) +
                                              " against ffprobe's " + Arrays.toString(want));
        }
    }

    static double psnr565(short[] a, short[] b) {
        double sum = 0;
        for (int i = 0; i < a.length; i++) {
            int[] x = {(a[i] >> 11 & 31) << 3, (a[i] >> 5 & 63) << 2, (a[i] & 31) << 3};
            int[] y = {(b[i] >> 11 & 31) << 3, (b[i] >> 5 & 63) << 2, (b[i] & 31) << 3};
            for (int k = 0; k < 3; k++) sum += (x[k] - y[k]) * (x[k] - y[k]);
        }
        double mse = sum / (3.0 * a.length);
        return mse == 0 ? 99 : 10 * Math.log10(255 * 255 / mse);
    }

    static void thumbnails() throws Exception {
        String path = clip("thumbs.mp4", "-c:v", "libx264", "-g", "25", "-sc_threshold", "0");
        check(FFNative.getMovieWidth() == 0 && FFNative.getVideoPlayTime() == 0, "no movie: no sizes");
        check(FFNative.getSeekTime(1000, 0) == -1, "no movie: a seek gives -1");
        // Turned clips, as a phone records portrait video: the container's display matrix
        // says how far to turn, clockwise, as ffmpeg's own autorotate reads ffprobe's angle.
        String upright = clip("upright.mp4", "-c:v", "libx264", "-t", "1");
        for (String degrees : new String[] {"90", "180", "270"}) {
            String turned = new File(dir, "turned" + degrees + ".mp4").getPath();
            run("ffmpeg", "-y", "-v", "error", "-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=" + degrees, turned);
            long probed = Math.round(Double.parseDouble(
                probe(turned, "-select_streams", "v", "-show_entries", "stream_side_data=rotation")));
            int want = (int) (((-probed) % 360 + 360) % 360);
            check(FFNative.openMovie(turned) == 0, "the turned clip opens");
            check(want != 0 && FFNative.getVideoRotation() == want,
                  "rotation " + FFNative.getVideoRotation() + " as ffprobe's angle gives " + want);
            FFNative.closeMovie();
        }
        check(FFNative.openMovie(path) == 0, "the movie opens");
        check(FFNative.getMovieWidth() == 320 && FFNative.getMovieHeight() == 240, "its coded size");
        check(FFNative.getVideoFrameNumber() == 150, "its frame count " + FFNative.getVideoFrameNumber());
        check(Math.abs(FFNative.getVideoPlayTime() - 6000) <= 50, "its duration " + FFNative.getVideoPlayTime());
        check(FFNative.getVideoRotation() == 0, "no rotation");
        check(FFNative.getSeekTime(2500, 1) == 2000 && FFNative.getSeekTime(2500, 0) == 3000,
              "seeks reach the key frames either side of 2.5 s");
        check(FFNative.getMinimumSeekIntervalTime() == 1000, "seek interval " + FFNative.getMinimumSeekIntervalTime());
        // Before a size is set the bitmap cannot match it.
        Bitmap odd = Bitmap.createBitmap(161, 121);
        check(FFNative.renderFrame(odd, 2500, 1) == -1, "no thumbnail size: refused");
        FFNative.setThumbnailImageSize(0, 90);
        check(FFNative.renderFrame(odd, 2500, 1) == -1, "a size of 0 x 90 is not taken");
        check(FFNative.openMovie(path) == -1, "a second movie does not open");
        check(FFNative.openMovie(path) == 0, "...and closed the first, so the next open works");
        // An odd width: the bitmap pads its rows, which the scaled rows must follow.
        for (int[] size : new int[][] {{160, 120}, {161, 121}}) {
            int w = size[0], h = size[1];
            FFNative.setThumbnailImageSize(w, h);
            Bitmap bitmap = Bitmap.createBitmap(w, h);
            int result = FFNative.renderFrame(bitmap, 2500, 1);
            // ffmpeg's own input seek to 2.5 s starts its output at 2.44 s in this FFmpeg; at
            // the key frame's time it gives that key frame, as the bridge does.
            File raw = new File(dir, "peer.raw");
            run("ffmpeg", "-y", "-v", "error", "-noaccurate_seek", "-ss", "2.0", "-i", path, "-frames:v", "1",
                "-vf", "scale=" + w + ":" + h + ":flags=bicubic", "-pix_fmt", "rgb565le", "-f", "rawvideo",
                raw.getPath());
            byte[] peer = Files.readAllBytes(raw.toPath());
            short[] want = new short[w * h], got = new short[w * h];
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    int i = (y * w + x) * 2;
                    want[y * w + x] = (short) ((peer[i] & 0xFF) | (peer[i + 1] & 0xFF) << 8);
                    got[y * w + x] = bitmap.getPixel565(x, y);
                }
            double db = psnr565(got, want);
            check(result == 2000 && peer.length == w * h * 2 && db >= 40,
                  "thumbnail " + w + "x" + h + " at 2.5 s: result " + result + ", " + String.format("%.1f", db) +
                  " dB against ffmpeg");
        }
        Bitmap wrong = Bitmap.createBitmap(100, 121);
        check(FFNative.renderFrame(wrong, 2500, 1) == -1, "a bitmap of another width is refused");
        FFNative.cancelThumbnailing();
        Bitmap after = Bitmap.createBitmap(161, 121);
        check(FFNative.renderFrame(after, 2500, 1) == 0 && after.getPixel565(80, 60) == 0,
              "after a cancel nothing is decoded");
        FFNative.closeMovie();
        check(FFNative.getMovieWidth() == 0, "closed");
        check(FFNative.openMovie(path) == 0, "reopened: the cancel is cleared");
        Bitmap again = Bitmap.createBitmap(161, 121);
        check(FFNative.renderFrame(again, 2500, 1) == 2000, "and it renders, the size kept from before");
        FFNative.closeMovie();
    }

    static void transcoder() throws Exception {
        String in = clip("source.mp4", "-c:v", "libx264", "-g", "25");
        String out = new File(dir, "out.mp4").getPath();
        // A run paced at real time, polled from this thread as the application polls it.
        String[] args = {"ffmpeg", "-y", "-v", "error", "-re", "-i", in, "-t", "3", "-c:v", "libx264",
                         "-preset", "ultrafast", out};
        final int[] result = {Integer.MIN_VALUE};
        Thread t = new Thread(() -> result[0] = FFNative.invokeMain(args));
        t.start();
        Thread.sleep(200);
        check(!FFNative.isCompleted() || !t.isAlive(), "not completed while it runs");
        long seen = -1;
        int rises = 0;
        while (t.isAlive()) {
            long now = FFNative.getCurrentProcessingTime();
            if (now > seen && seen >= 0) rises++;
            seen = Math.max(seen, now);
            Thread.sleep(100);
        }
        t.join();
        check(result[0] == 0 && FFNative.isCompleted() && FFNative.getErrorReason() == 0, "the run succeeded");
        check(rises >= 2 && seen >= 1000, "processing time rose " + rises + " times to " + seen + " ms");
        check(Math.abs(Double.parseDouble(probe(out, "-show_entries", "format=duration")) - 3) < 0.2,
              "ffprobe reads the output");
        // A long run stopped from another thread.
        String[] slow = {"ffmpeg", "-y", "-v", "error", "-re", "-f", "lavfi", "-i", "testsrc2=rate=25", "-t", "60",
                         "-c:v", "libx264", "-preset", "ultrafast", out};
        Thread u = new Thread(() -> result[0] = FFNative.invokeMain(slow));
        long started = System.nanoTime();
        u.start();
        Thread.sleep(1500);
        // A second run while it goes on is refused and leaves the first to its cancel.
        File second = new File(dir, "second.mp4");
        int refused = FFNative.invokeMain(new String[] {"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i",
                                                        "testsrc2", "-t", "1", second.getPath()});
        check(refused != 0 && u.isAlive() && !FFNative.isCompleted() && !second.exists(),
              "a second run is refused with " + refused + " while the first goes on");
        FFNative.doCancel();
        u.join(20000);
        check(!u.isAlive() && (System.nanoTime() - started) / 1e9 < 15, "doCancel stops a long run");
        check(FFNative.isCompleted() && result[0] > 0 && FFNative.getErrorReason() == -result[0],
              "a cancelled run reports its exit " + result[0] + " as error " + FFNative.getErrorReason());
        // A bad argument fails the run with its error number.
        int bad = FFNative.invokeMain(new String[] {"ffmpeg", "-no-such-option", "-i", in, out});
        check(bad > 0 && FFNative.isCompleted() && FFNative.getErrorReason() == -bad,
              "a bad argument: exit " + bad + ", reason " + FFNative.getErrorReason());
    }

    public static void main(String[] args) throws Exception {
        dir = Files.createTempDirectory("ffbridge").toFile();
        try {
            check(FFNative.initializeFFmpeg() == 0, "initializeFFmpeg");
            FFNative.setLogLevel(-8);   // quiet: the test prints its own lines
            formats();
            durationAndBitrates();
            authoringMark();
            keyframes();
            thumbnails();
            transcoder();
            check(FFNative.setForceOutOfMemory() == 0 && FFNative.setInputFilePath() == 0, "retired natives");
        } finally {
            for (File f : dir.listFiles()) f.delete();
            dir.delete();
        }
        if (failures > 0) {
            System.out.println(failures + " failures");
            System.exit(1);
        }
    }
}
