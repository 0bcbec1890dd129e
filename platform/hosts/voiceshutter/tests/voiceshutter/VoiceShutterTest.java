package voiceshutter;

import com.qze.orvadyne.library.Console;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;
import java.util.stream.Stream;

/**
 * Drives libphrasespot as the camera app does: a recorder thread at the microphone's pace,
 * natives called from inside its callback, cancels mid-phrase, resets, other rates and
 * languages, bad directories, and the audio hooks on a recorder object.
 *
 *   VoiceShutterTest <model dir>
 */
public final class VoiceShutterTest {
    private static int failures;
    private static Path tmp;

    private static void check(boolean ok, String what) {
        if (!ok) {
            ++failures;
            System.out.println("FAIL: " + what);
        } else {
            System.out.println("ok: " + what);
        }
    }

    private static void run(String... command) throws IOException, InterruptedException {
        ProcessBuilder b = new ProcessBuilder(command).redirectErrorStream(true);
        // The sanitizer runtimes this JVM may be given are not for the tools (espeak-ng
        // hangs under them).
        b.environment().remove("LD_PRELOAD");
        Process p = b.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        if (p.waitFor() != 0) throw new IOException(String.join(" ", command) + ": " + out);
    }

    private static final String NOISE = "synth 1.0 whitenoise vol 0.05";
    private static final String A = "synth 0.3 sine 500 vol 0.5";
    private static final String B = "synth 0.3 sine 1500 vol 0.5";

    /** A WAVE file that sox makes from the chains at the rate. */
    private static WaveReader wave(String name, int rate, String... chains) throws Exception {
        List<String> cmd = new ArrayList<>(List.of("sox", "-R", "-n", "-r", Integer.toString(rate), "-b", "16", "-c", "1",
                                                   tmp.resolve(name).toString()));
        for (int i = 0; i < chains.length; ++i) {
            if (i > 0) cmd.add(":");
            cmd.addAll(Arrays.asList(chains[i].split(" ")));
        }
        run(cmd.toArray(new String[0]));
        return WaveReader.read(tmp.resolve(name));
    }

    private static ByteBuffer direct(short[] s, int from, int count) {
        ByteBuffer b = ByteBuffer.allocateDirect(count * 2).order(ByteOrder.nativeOrder());
        for (int i = 0; i < count; ++i) b.putShort(s[from + i]);
        b.flip();
        return b;
    }

    /** The host program in a JVM of its own: what it printed, and what it logged. */
    private static String[] host(String... args) throws Exception {
        List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                                                   "-Xcheck:jni",
                                                   "-Djava.library.path=" + System.getProperty("java.library.path"),
                                                   "-cp", System.getProperty("java.class.path"),
                                                   "voiceshutter.VoiceShutter"));
        cmd.addAll(Arrays.asList(args));
        File err = tmp.resolve("host.err").toFile();
        Process p = new ProcessBuilder(cmd).redirectError(err).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        int code = p.waitFor();
        return new String[] {out, Files.readString(err.toPath()), Integer.toString(code)};
    }

    public static void main(String[] args) throws Exception {
        // The test pairs (tones), then the deliverable's trained pairs.
        String models = args[0] + "/";
        String trainedModels = args[1] + "/";
        tmp = Files.createTempDirectory("voiceshutter");
        try {
            runAll(models, trainedModels);
        } finally {
            try (Stream<Path> walk = Files.walk(tmp)) {
                walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        if (failures > 0) {
            System.out.println(failures + " checks failed");
            System.exit(1);
        }
        System.out.println("all checks passed");
    }

    private static void runAll(String models, String trainedModels) throws Exception {
        final List<String> once = List.of("qz_mobile");
        WaveReader phrase = wave("phrase.wav", 16000, NOISE, A, B, NOISE);
        WaveReader phrase48 = wave("phrase48.wav", 48000, NOISE, A, B, NOISE);
        WaveReader twice = wave("twice.wav", 16000, NOISE, A, B, NOISE, A, B, NOISE);
        WaveReader reversed = wave("reversed.wav", 16000, NOISE, B, A, NOISE);
        WaveReader oneTone = wave("one.wav", 16000, NOISE, A, NOISE);
        WaveReader noise = wave("noise.wav", 16000, "synth 30 whitenoise vol 0.05");
        WaveReader longOne = wave("long.wav", 16000, "synth 4 whitenoise vol 0.05", A, B, "synth 4 whitenoise vol 0.05");

        Console console = new Console();
        long h = console.phrasespotInit(models, 1, 0);
        check(h > 0 && h < Integer.MAX_VALUE, "init gives a small positive handle, not an address: " + h);

        // At the recorder's pace, natives called from its callback.
        check(VoiceShutter.spot(console, h, phrase.samples, 16000, true, -1).equals(once), "paced phrase at 16 kHz");
        check(VoiceShutter.spot(console, h, phrase48.samples, 48000, true, -1).equals(once),
              "paced phrase at 48 kHz through the converter");
        check(VoiceShutter.spot(console, h, twice.samples, 16000, false, -1).equals(List.of("qz_mobile", "qz_mobile")),
              "two phrases, spotting after each reset");
        check(VoiceShutter.spot(console, h, reversed.samples, 16000, false, -1).isEmpty(), "reversed tones: nothing");
        check(VoiceShutter.spot(console, h, oneTone.samples, 16000, false, -1).isEmpty(), "one tone: nothing");
        check(VoiceShutter.spot(console, h, noise.samples, 16000, false, -1).isEmpty(), "30 s of noise: nothing");
        check(VoiceShutter.spot(console, h, phrase.samples, 16000, false, -1).equals(once), "still spotting after all");

        // One buffer far above the frame slots goes through in pieces.
        String whole = console.phrasespotPipe(h, direct(longOne.samples, 0, longOne.samples.length), 16000);
        check("qz_mobile".equals(whole), "a 8.6 s buffer in one call: " + whole);

        // Cancelled mid-phrase (the recorder stops inside tone A), then the same handle
        // goes on, and a handle closed mid-phrase leaves nothing behind.
        check(VoiceShutter.spot(console, h, phrase.samples, 16000, true, 58).isEmpty(), "cancelled inside tone A");
        check(VoiceShutter.spot(console, h, phrase.samples, 16000, false, -1).equals(once), "spotting after a cancel");
        VoiceShutter.Recorder[] holder = new VoiceShutter.Recorder[1];
        List<String> seen = new ArrayList<>();
        holder[0] = new VoiceShutter.Recorder(phrase.samples, 16000, true, -1, (b, r, at) -> {
            String t = console.phrasespotPipe(h, b, r);
            if (t != null) seen.add(t);
            if (at >= 1100) holder[0].cancel();
        });
        Thread t = new Thread(holder[0]);
        t.start();
        t.join();
        check(seen.isEmpty(), "recorder cancelled from its own callback mid-phrase");
        console.phrasespotClose(h);
        check(console.phrasespotPipe(h, direct(phrase.samples, 0, 320), 16000) == null, "a closed handle pipes nothing");
        console.phrasespotClose(h);

        // A native called from the callback closes the handle on the first phrase; the
        // recorder's later buffers then find nothing.
        AtomicLong live = new AtomicLong(console.phrasespotInit(models, 1, 0));
        List<String> got = new ArrayList<>();
        Thread closer = new Thread(new VoiceShutter.Recorder(twice.samples, 16000, false, -1, (b, r, at) -> {
            String text = console.phrasespotPipe(live.get(), b, r);
            if (text != null) {
                got.add(text);
                console.phrasespotClose(live.get());
            }
        }));
        closer.start();
        closer.join();
        check(got.equals(once), "closed from inside the callback after the first phrase: " + got);

        // A failed pipe (a rate the converter refuses) kills the handle's objects: later
        // pipes give null, close frees the record alone.
        long dead = console.phrasespotInit(models, 1, 0);
        check(console.phrasespotPipe(dead, direct(phrase.samples, 0, 320), -8000) == null, "refused rate");
        check(VoiceShutter.spot(console, dead, phrase.samples, 16000, false, -1).isEmpty(), "dead handle spots nothing");
        console.phrasespotClose(dead);

        threads(models, phrase);

        // Languages and directories.
        long korean = console.phrasespotInit(models, 7, 3);
        check(korean > 0, "language 7 opens the Korean qz_mobile pair");
        check(VoiceShutter.spot(console, korean, phrase.samples, 16000, false, -1).equals(once), "Korean pair spots");
        console.phrasespotClose(korean);
        check(console.phrasespotInit(models, 2, 5) == 0, "no Spanish hello_genie pair");
        check(console.phrasespotInit(args0(models), 1, 0) == 0, "a directory without its separator");
        check(console.phrasespotInit(models + "x".repeat(600) + "/", 1, 0) == 0, "a directory of 600 bytes");
        check(console.phrasespotPipe(0, direct(phrase.samples, 0, 320), 16000) == null, "handle 0");
        check(console.phrasespotPipe(123456, direct(phrase.samples, 0, 320), 16000) == null, "unknown handle");

        // The host as its own program: what it logs.
        String[] missing = host(tmp.toString() + "/", tmp.resolve("phrase.wav").toString());
        check(missing[0].contains("INIT FAILED") && missing[1].contains("Could not open file"),
              "missing model files: init fails with the open text in the log");
        String[] at48 = host(models, tmp.resolve("phrase48.wav").toString(), "--paced");
        check(at48[0].contains("SPOTTED COUNT 1"), "the host spots the 48 kHz phrase");
        check(at48[1].contains("Converted samplerate: 48000 -> 16000"), "the conversion is logged");
        check(!at48[1].contains("***RESULT"), "what was spoken stays out of the info log");
        String[] at16 = host(models, tmp.resolve("phrase.wav").toString());
        check(!at16[1].contains("Converted samplerate"), "no conversion at the recogniser's own rate");
        check(at16[1].contains("Done"), "close logs Done");

        headers(models);
        trained(trainedModels);
        hooks();
    }

    /** Samples of the text in a voice the trained model never heard, between stretches of quiet noise. */
    private static WaveReader heldOut(String name, String voice, String text) throws Exception {
        Path said = tmp.resolve(name + ".said.wav");
        // Through a file: a command line's encoding follows the locale, which may not carry Hangul.
        Path words = tmp.resolve(name + ".txt");
        Files.writeString(words, text, StandardCharsets.UTF_8);
        run("espeak-ng", "-v", voice, "-f", words.toString(), "-w", said.toString());
        Path noise = tmp.resolve(name + ".noise.wav");
        run("sox", "-R", "-n", "-r", "16000", "-b", "16", "-c", "1", noise.toString(), "synth", "1.0", "pinknoise", "vol",
            "0.01");
        Path speech = tmp.resolve(name + ".16k.wav");
        run("sox", "-R", said.toString(), "-r", "16000", "-b", "16", "-c", "1", speech.toString());
        Path whole = tmp.resolve(name + ".wav");
        run("sox", "-R", noise.toString(), speech.toString(), noise.toString(), whole.toString());
        return WaveReader.read(whole);
    }

    /**
     * The trained English, Spanish and Korean pairs spot their phrase said by a held-out voice, and nothing in other
     * speech of that voice.
     */
    private static void trained(String models) throws Exception {
        String[][] cases = {
            // language, phrase index, phrase, held-out voice, the phrase said, other speech
            {"1", "1", "hello_genie", "en-029", "hello genie",
             "the licensor grants you a worldwide, royalty free, non exclusive licence to reproduce the work and to"
                 + " share it with others"},
            {"1", "0", "qz_mobile", "en-029", "Q Z mobile",
             "the licensor grants you a worldwide, royalty free, non exclusive licence to reproduce the work and to"
                 + " share it with others"},
            // Right after a sentence in the same utterance, where espeak-ng makes no pause.
            {"1", "1", "hello_genie", "en-029", "please open the camera. hello genie",
             "the licensor grants you a worldwide, royalty free, non exclusive licence to reproduce the work and to"
                 + " share it with others"},
            {"0", "3", "genie_ya", "ko+f3", "지니야", "오늘 저녁에는 친구들과 함께 영화를 보러 갈 거예요"},
            {"0", "0", "qz_mobile", "ko+f3", "큐지 모바일", "오늘 저녁에는 친구들과 함께 영화를 보러 갈 거예요"},
            {"2", "1", "hello_genie", "es+f3", "jelou yini", "mañana por la tarde vamos a pasear por el puerto"},
            {"2", "0", "qz_mobile", "es+f3", "cu zeta móbail", "mañana por la tarde vamos a pasear por el puerto"},
            // The UK and Australian English entries of the table open the English pairs.
            {"4", "1", "hello_genie", "en+f5", "hello genie", "the work is provided on an as is basis"},
            {"3", "0", "qz_mobile", "en+f5", "Q Z mobile", "the work is provided on an as is basis"},
        };
        for (String[] c : cases) {
            Console console = new Console();
            long h = console.phrasespotInit(models, Long.parseLong(c[0]), Long.parseLong(c[1]));
            check(h > 0, "language " + c[0] + " phrase " + c[1] + " opens the trained " + c[2] + " pair");
            WaveReader phrase = heldOut(c[2], c[3], c[4]);
            check(VoiceShutter.spot(console, h, phrase.samples, 16000, true, -1).equals(List.of(c[2])),
                  "a held-out voice saying " + c[2] + ", at the recorder's pace");
            WaveReader other = heldOut(c[2] + ".other", c[3], c[5]);
            check(VoiceShutter.spot(console, h, other.samples, 16000, false, -1).isEmpty(),
                  c[2] + ": other speech gives nothing");
            console.phrasespotClose(h);
            String[] run = host(models, tmp.resolve(c[2] + ".wav").toString(), c[0], c[1]);
            check(run[0].contains("SPOTTED " + c[2]) && run[0].contains("SPOTTED COUNT 1"),
                  "the host spots the held-out " + c[2]);
        }
    }

    /** A mono 16-bit WAVE file of 0.1 s of silence with the rate and fmt length given. */
    private static Path badWave(String name, long rate, int fmtLength) throws IOException {
        int samples = 1600;
        ByteBuffer b = ByteBuffer.allocate(12 + 8 + Math.max(fmtLength, 0) + 8 + samples * 2).order(ByteOrder.LITTLE_ENDIAN);
        b.putInt(0x46464952).putInt(b.capacity() - 8).putInt(0x45564157);
        b.putInt(0x20746d66).putInt(fmtLength);
        ByteBuffer fmt = ByteBuffer.allocate(16).order(ByteOrder.LITTLE_ENDIAN);
        fmt.putShort((short) 1).putShort((short) 1).putInt((int) rate).putInt((int) (rate * 2)).putShort((short) 2)
            .putShort((short) 16);
        b.put(fmt.array(), 0, Math.min(fmtLength, 16));
        if (fmtLength < 16) {
            // The file ends inside the fmt chunk.
            Path path = tmp.resolve(name);
            Files.write(path, Arrays.copyOf(b.array(), b.position()));
            return path;
        }
        b.putInt(0x61746164).putInt(samples * 2);
        Path path = tmp.resolve(name);
        Files.write(path, b.array());
        return path;
    }

    /** The host refuses what it cannot pace or read, with a reason and a failing exit code; it mixes channels. */
    private static void headers(String models) throws Exception {
        Object[][] cases = {
            {"rate 20", badWave("r20.wav", 20, 16), "sample rate 20 Hz"},
            {"rate 49", badWave("r49.wav", 49, 16), "sample rate 49 Hz"},
            {"rate 0", badWave("r0.wav", 0, 16), "sample rate 0 Hz"},
            {"rate 0xFFFFFFFF", badWave("rmax.wav", 0xFFFFFFFFL, 16), "sample rate 4294967295 Hz"},
            {"truncated fmt", badWave("fmt10.wav", 16000, 10), "truncated fmt chunk"},
        };
        for (Object[] c : cases) {
            String[] got = host(models, c[1].toString());
            check(!got[2].equals("0") && got[1].contains((String) c[2]) && !got[0].contains("SPOTTED COUNT")
                      && !got[1].contains("Exception in thread"),
                  "the host refuses a WAVE file with " + c[0] + ": exit " + got[2] + ", " + got[1].trim());
        }
        run("sox", "-R", tmp.resolve("phrase.wav").toString(), "-r", "192000", tmp.resolve("phrase192.wav").toString());
        String[] at192 = host(models, tmp.resolve("phrase192.wav").toString());
        check(!at192[2].equals("0") && at192[1].contains("sample rate 192000 Hz"),
              "192 kHz is refused with its reason: exit " + at192[2]);

        // The phrase in the second channel only, noise in the first: heard once the channels are mixed.
        run("sox", "-R", "-M", tmp.resolve("noise.wav").toString(), tmp.resolve("phrase.wav").toString(),
            tmp.resolve("stereo.wav").toString(), "trim", "0", "2.6");
        String[] stereo = host(models, tmp.resolve("stereo.wav").toString());
        check(stereo[0].contains("SPOTTED COUNT 1") && stereo[2].equals("0"), "the phrase in the second channel");
    }

    /** Pipes the phrase through the handle, buffer by buffer, until stop is set; the phrases spotted. */
    private static int pipeLoop(Console console, long h, short[] s, AtomicBoolean stop, CountDownLatch piped) {
        int found = 0;
        while (!stop.get()) {
            for (int at = 0; at < s.length && !stop.get(); at += 320) {
                if (console.phrasespotPipe(h, direct(s, at, Math.min(320, s.length - at)), 16000) != null) ++found;
                piped.countDown();
            }
        }
        return found;
    }

    /** The app's pause path closes the handle while the recorder pipes; two threads pipe one handle. */
    private static void threads(String models, WaveReader phrase) throws Exception {
        Console console = new Console();
        for (int round = 0; round < 20; ++round) {
            long h = console.phrasespotInit(models, 1, 0);
            AtomicBoolean stop = new AtomicBoolean();
            CountDownLatch piped = new CountDownLatch(1 + round * 7);
            Thread recorder = new Thread(() -> pipeLoop(console, h, phrase.samples, stop, piped));
            recorder.start();
            check(piped.await(60, TimeUnit.SECONDS), "the recorder pipes");
            console.phrasespotClose(h);
            boolean after = console.phrasespotPipe(h, direct(phrase.samples, 0, 320), 16000) == null;
            stop.set(true);
            recorder.join();
            if (!after || round == 19) check(after, "closed while the recorder pipes, 20 rounds: later pipes give null");
        }

        long h = console.phrasespotInit(models, 1, 0);
        AtomicBoolean stop = new AtomicBoolean();
        CountDownLatch both = new CountDownLatch(2 * 3 * phrase.samples.length / 320);
        AtomicInteger spotted = new AtomicInteger();
        Thread[] pipers = new Thread[2];
        for (int i = 0; i < pipers.length; ++i) {
            pipers[i] = new Thread(() -> spotted.addAndGet(pipeLoop(console, h, phrase.samples, stop, both)));
            pipers[i].start();
        }
        check(both.await(120, TimeUnit.SECONDS), "two threads pipe one handle");
        stop.set(true);
        for (Thread t : pipers) t.join();
        // Interleaved, the two streams are not speech in order; the handle still works. Where
        // they stopped, the search may stand partway through a phrase, which the next frames
        // can complete: a spot at the start besides the phrase's own is not a fault.
        List<String> after = VoiceShutter.spot(console, h, phrase.samples, 16000, false, -1);
        check(!after.isEmpty() && after.size() <= 2 && after.stream().allMatch("qz_mobile"::equals),
              "the handle spots after two threads shared it");
        console.phrasespotClose(h);
    }

    private static String args0(String models) {
        return models.substring(0, models.length() - 1);
    }

    private static void hooks() {
        HookProbe.Recorder r = new HookProbe.Recorder();
        check(HookProbe.start(r) == 1 && r.started == 1, "startRecord calls startRecording");
        check(HookProbe.stop(r) == 1 && r.stopped == 1, "stopRecord calls stopRecording");
        r.throwOnStop = true;
        check(HookProbe.stop(r) == 0, "an exception in stopRecording gives 0");
        check(HookProbe.start(new Object()) == 0, "no startRecording method gives 0");
        check(HookProbe.next(new Object()) == null, "no getBuffer method gives null");
        short[] samples = {1, -2, 3, 32767, -32768};
        r.buffer = direct(samples, 0, samples.length);
        check(Arrays.equals(HookProbe.next(r), samples), "audioGetNextBuffer copies the samples");
        r.buffer = ByteBuffer.allocateDirect(7);
        check(HookProbe.next(r) == null, "odd length: null");
        r.buffer = ByteBuffer.allocateDirect(0);
        check(HookProbe.next(r) == null, "empty: null");
        r.buffer = ByteBuffer.allocate(8);
        check(HookProbe.next(r) == null, "not direct: null");
        r.buffer = ByteBuffer.allocateDirect(2 * 70000);
        check(HookProbe.next(r) == null, "70,000 samples do not fit the record's count: refused");
        r.buffer = ByteBuffer.allocateDirect(2 * 65535);
        short[] most = HookProbe.next(r);
        check(most != null && most.length == 65535, "65,535 samples fit");
    }
}
