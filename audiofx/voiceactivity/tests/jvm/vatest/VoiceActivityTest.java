// Drives the voice-activity natives as the voice-shutter application does: 20 ms blocks
// at real-time pace, odd-length and very large arrays, and the pipe it listens on.
// Exits non-zero on any mismatch.
package vatest;

import com.qze.orvadyne.library.VoiceActivity;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.Arrays;
import java.util.Comparator;
import java.util.Set;
import java.util.stream.Stream;

public final class VoiceActivityTest {
    private static int failures = 0;
    private static int passed = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (ok) passed++; else failures++;
    }

    private static byte[] pcm(int... samples) {
        byte[] b = new byte[samples.length * 2];
        for (int i = 0; i < samples.length; i++) {
            b[2 * i] = (byte) samples[i];
            b[2 * i + 1] = (byte) (samples[i] >> 8);
        }
        return b;
    }

    private static int sample(byte[] b, int i) {
        return (short) ((b[2 * i] & 0xff) | (b[2 * i + 1] << 8));
    }

    private static byte[] tone(int samples, double step) {
        int[] s = new int[samples];
        for (int i = 0; i < samples; i++) s[i] = (int) (20000 * Math.sin(i * step));
        return pcm(s);
    }

    private static void energy(VoiceActivity va) {
        check(va.GetEnergy(pcm(100, -200, 300)) == 200, "energy of 100, -200, 300 is 200");
        byte[] odd = Arrays.copyOf(pcm(100, -200, 300), 7);
        odd[6] = 0x7f;
        check(va.GetEnergy(odd) == 200, "a trailing odd byte is not a sample");
        check(va.GetEnergy(new byte[0]) == 0, "energy of nothing is 0");
        check(va.GetEnergy(new byte[1]) == 0, "energy of one byte is 0");
        check(va.GetEnergy(pcm(-32768, -32768)) == 32768, "-32768 counts as 32768");
        check(va.GetEnergy(null) == 0, "energy of null is 0");
        byte[] loud = new byte[16 << 20];
        Arrays.fill(loud, (byte) 0x80);  // every sample -32640
        check(va.GetEnergy(loud) == 32640, "16 MiB of loud samples do not overflow the sum");
    }

    private static void resampling(VoiceActivity va) {
        va.ReSamplingFree();
        check(va.DownSampling(pcm(1, 2)) == null && va.UpSampling(pcm(1, 2)) == null, "no state: null");
        check(va.ReSamplingInit() != 0, "down-sampler created");
        byte[] five = pcm(1000, 2000, 3000, 4000, 5000);
        check(va.DownSampling(five).length == 6, "5 samples give 3");
        check(va.DownSampling(five).length == 4, "then 2: the phase carries over");
        check(va.DownSampling(null) == null, "null array gives null");
        check(va.DownSampling(Arrays.copyOf(five, 9)).length == 4, "odd byte count: 4 samples give 2");

        check(va.ReSamplingInit2() != 0, "up-sampler replaces it");
        check(va.UpSampling(pcm(1, 2, 3, 4)).length == 16, "4 samples give 8");
        check(va.DownSampling(pcm(1, 2, 3)).length == 12, "the state's direction decides: 3 give 6");
        va.ReSamplingFree();
        va.ReSamplingFree();
        check(va.UpSampling(pcm(1)) == null, "freed twice: still no state");

        // One large block against 20 ms blocks fed at real-time pace.
        byte[] speech = tone(16000 * 30 + 1, 0.23);
        va.ReSamplingInit();
        byte[] whole = va.DownSampling(speech);
        check(whole != null && whole.length == 2 * (16000 * 15 + 1), "30 s in one block");
        va.ReSamplingInit();
        byte[] paced = new byte[0];
        long start = System.nanoTime();
        for (int at = 0, n = 0; at < 640 * 25; at += 640, n++) {
            byte[] block = va.DownSampling(Arrays.copyOfRange(speech, at, at + 640));
            int old = paced.length;
            paced = Arrays.copyOf(paced, old + block.length);
            System.arraycopy(block, 0, paced, old, block.length);
            long due = start + (n + 1) * 20_000_000L;
            long wait = due - System.nanoTime();
            if (wait > 0) {
                try { Thread.sleep(wait / 1_000_000, (int) (wait % 1_000_000)); } catch (InterruptedException e) { }
            }
        }
        check(Arrays.equals(paced, Arrays.copyOf(whole, paced.length)), "paced blocks continue one another");

        // Full-scale input overshoots the filter: clipped to +-32767, never wrapped.
        va.ReSamplingInit2();
        int[] square = new int[4000];
        for (int i = 0; i < square.length; i++) square[i] = ((i / 8) % 2 == 0) ? 32767 : -32768;
        byte[] up = va.UpSampling(pcm(square));
        int min = 0, max = 0;
        for (int i = 0; i < up.length / 2; i++) { min = Math.min(min, sample(up, i)); max = Math.max(max, sample(up, i)); }
        check(max == 32767 && min == -32767, "full scale comes out as +-32767 (got " + min + ".." + max + ")");
        va.ReSamplingFree();
    }

    private static Set<PosixFilePermission> perms(Path p) throws IOException {
        return Files.getPosixFilePermissions(p);
    }

    private static void fifo(VoiceActivity va) throws IOException {
        Path dir = Files.createTempDirectory("voiceactivity");
        try {
            Path before = Files.createFile(dir.resolve("before"));
            Path pipe = dir.resolve("events");
            byte[] name = pipe.toString().getBytes(StandardCharsets.UTF_8);
            check(va.mkfifo(name) == 0, "pipe created");
            check(Files.readAttributes(pipe, BasicFileAttributes.class, LinkOption.NOFOLLOW_LINKS).isOther(), "it is a FIFO");
            check(perms(pipe).equals(PosixFilePermissions.fromString("rw-------")), "owner-only: " + perms(pipe));
            Path after = Files.createFile(dir.resolve("after"));
            check(perms(after).equals(perms(before)), "the creation mask is left alone");
            check(va.mkfifo(name) == -1, "an existing path fails");
            byte[] zeroEnded = (pipe + "2\0junk").getBytes(StandardCharsets.UTF_8);
            check(va.mkfifo(zeroEnded) == 0 && Files.exists(dir.resolve("events2")), "the path ends at its first zero");
            check(va.mkfifo(dir.resolve("missing/p").toString().getBytes(StandardCharsets.UTF_8)) == -1, "missing folder fails");
            check(va.mkfifo(null) == -1, "null path fails");
        } finally {
            try (Stream<Path> walk = Files.walk(dir)) {
                walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
    }

    public static void main(String[] args) throws IOException {
        VoiceActivity va = new VoiceActivity();
        energy(va);
        resampling(va);
        fifo(va);
        System.out.println(passed + " passed, " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
