package speechservice;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.stream.Stream;

/**
 * Drives libspeechservice as the Java speech service does, one case a JVM: the playback
 * cycle over its own ring array, a player at the audio device's pace, natives called from
 * inside the player's callback, a stop from another thread, pause and resume, settings and
 * the refusals of bad arrays and paths. Peers: pocketsphinx for the words heard, soxi for
 * the files the service writes.
 *
 *   SpeechServiceTest <case> <us_zq2.dat> <us_dic.dat>     (DEVICE_ROOT: a tree it owns)
 */
public final class SpeechServiceTest {
    private static int failures;
    private static Path root;
    private static ServicePlayer player;

    private static final String DEFAULT_DIR = "/sdcard/ZIdOvarORIV/";
    private static final String OTHER_DIR = "/data/voices/";
    private static final String SHORT = "Hello world.";
    private static final String STORY = "The old lighthouse stood at the edge of the cliff for many years. "
        + "Every evening the keeper climbed the narrow stairs to light the great lamp. "
        + "Ships far out at sea watched for its steady beam through rain and fog. "
        + "One winter night a storm broke the windows and put out the light. "
        + "The keeper worked until morning to mend the glass and start the lamp again. "
        + "When the sun rose the fishing boats came home safely to the harbour. "
        + "The people of the village thanked him with bread and warm soup. "
        + "He smiled and said that the sea had been kind to them all that night.";

    private static void check(boolean ok, String what) {
        if (!ok) ++failures;
        System.out.println((ok ? "ok: " : "FAIL: ") + what);
    }

    private static byte[] bytes(String s) {
        return s.getBytes(StandardCharsets.UTF_8);
    }

    private static String run(String... command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectErrorStream(false).redirectError(ProcessBuilder.Redirect.DISCARD)
                        .start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        if (p.waitFor() != 0) throw new IOException(String.join(" ", command) + " failed");
        return out;
    }

    /** The file the service wrote at a device path, read under DEVICE_ROOT. */
    private static byte[] deviceFile(String devicePath) throws IOException {
        return Files.readAllBytes(root.resolve(devicePath.substring(1)));
    }

    /** What nativePlayTTSFile writes for the text: a WAVE file whose header stands over the first 44 bytes. */
    private static byte[] fileOutput(String text, String devicePath) throws IOException {
        check(player.service.nativePlayTTSFile(bytes(text), bytes(devicePath)) == 1, "file written: " + devicePath);
        return deviceFile(devicePath);
    }

    /**
     * The files of the texts (text, device path, ...) as a fresh process writes them, one
     * after the other. The voice's noise generator runs on across requests, so PCM is
     * byte for byte the same only between processes that speak the same texts in the
     * same order from the start.
     */
    private static void freshFiles(String dataDir, String... textsAndPaths) throws Exception {
        List<String> cmd = new ArrayList<>(List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                                                   "-Xcheck:jni",
                                                   "-Djava.library.path=" + System.getProperty("java.library.path"),
                                                   "-cp", System.getProperty("java.class.path"),
                                                   SpeechServiceTest.class.getName(), "files",
                                                   dataDir == null ? "default" : dataDir));
        cmd.addAll(Arrays.asList(textsAndPaths));
        Process p = new ProcessBuilder(cmd).inheritIO().start();
        check(p.waitFor() == 0, "a fresh process wrote " + textsAndPaths.length / 2 + " files");
    }

    /** The child's side of freshFiles. */
    private static void writeFiles(String[] args) {
        player.setUp(args[1].equals("default") ? null : args[1]);
        for (int i = 2; i + 1 < args.length; i += 2)
            check(player.service.nativePlayTTSFile(bytes(args[i]), bytes(args[i + 1])) == 1, "file written: " + args[i + 1]);
    }

    /** The ring's PCM is what the file holds after its header, and as long as the file. */
    private static boolean sameSpeech(byte[] pcm, byte[] file) {
        return pcm.length == file.length && pcm.length > 44
            && Arrays.equals(pcm, 44, pcm.length, file, 44, file.length);
    }

    /** Within one process the noise differs from request to request; the durations do not. */
    private static boolean sameLength(byte[] pcm, byte[] file) {
        return pcm.length == file.length && pcm.length > 44;
    }

    public static void main(String[] args) throws Exception {
        root = Path.of(System.getenv("DEVICE_ROOT"));
        if (args[0].equals("files")) {
            player = new ServicePlayer();
            writeFiles(args);
            System.exit(failures > 0 ? 1 : 0);
        }
        try {
            for (String dir : new String[] {DEFAULT_DIR, OTHER_DIR}) {
                Path d = root.resolve(dir.substring(1));
                Files.createDirectories(d);
                Files.copy(Path.of(args[1]), d.resolve("us_zq2.dat"), StandardCopyOption.REPLACE_EXISTING);
                Files.copy(Path.of(args[2]), d.resolve("us_dic.dat"), StandardCopyOption.REPLACE_EXISTING);
            }
            if (args[0].equals("settings")) {
                var unregistered = new com.qze.nvesk.zq.engine.QZnVeskZQService();
                check(unregistered.nativePlayTTS(bytes(SHORT)) == 0, "nothing plays before a ring is registered");
            }
            player = new ServicePlayer();
            switch (args[0]) {
                case "heldout" -> heldOut();
                case "long" -> longText();
                case "pause" -> pauseAndResume();
                case "stop" -> stops();
                case "settings" -> settings();
                case "refused" -> refusals();
                default -> check(false, "unknown case " + args[0]);
            }
        } finally {
            try (Stream<Path> walk = Files.walk(root)) {
                walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        if (failures > 0) {
            System.out.println(failures + " checks failed");
            System.exit(1);
        }
        System.out.println("all checks passed");
    }

    /** Word errors (substitutions, insertions, deletions) of what was heard against what was said. */
    static int wordErrors(String[] said, String[] heard) {
        int[] row = new int[heard.length + 1];
        for (int j = 0; j <= heard.length; ++j) row[j] = j;
        for (int i = 1; i <= said.length; ++i) {
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= heard.length; ++j) {
                int above = row[j];
                row[j] = Math.min(Math.min(row[j] + 1, row[j - 1] + 1), diagonal + (said[i - 1].equals(heard[j - 1]) ? 0 : 1));
                diagonal = above;
            }
        }
        return row[heard.length];
    }

    private static String[] heard(Path wav) throws Exception {
        Path low = Path.of(wav + ".16k.wav");
        // Repeatable dither: without it sox seeds its dither from the clock, and the recogniser
        // hears each run's wave a little differently.
        run("sox", "-R", wav.toString(), "-r", "16000", low.toString());
        String words = run("pocketsphinx_continuous", "-infile", low.toString(), "-logfn", "/dev/null").trim();
        return words.isEmpty() ? new String[0] : words.split("\\s+");
    }

    /** The held-out sentences of the voice, read from the ring, are understood and equal the file the service writes. */
    private static void heldOut() throws Exception {
        player.setUp(null);
        List<String> sentences = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of(System.getenv("SOURCE_DIR"),
                                                      "speech/parametric/tools/voice_builder/held_out.txt")))
            if (!line.isEmpty()) sentences.add(line);
        check(sentences.size() == 20, "20 held-out sentences");
        List<Path> waves = new ArrayList<>();
        List<byte[]> spoken = new ArrayList<>();
        List<String> files = new ArrayList<>();
        for (int i = 0; i < sentences.size(); ++i) {
            String s = sentences.get(i);
            String text = Character.toUpperCase(s.charAt(0)) + s.substring(1) + ".";
            byte[] pcm = player.speak(bytes(text), false);
            Path wav = root.resolve("ring" + i + ".wav");
            ServicePlayer.writeWave(wav, pcm, player.rate());
            waves.add(wav);
            spoken.add(pcm);
            files.add(text);
            files.add("/sdcard/file" + i + ".wav");
        }
        freshFiles(null, files.toArray(new String[0]));
        int identical = 0;
        for (int i = 0; i < spoken.size(); ++i)
            if (sameSpeech(spoken.get(i), deviceFile("/sdcard/file" + i + ".wav"))) ++identical;
        check(identical == sentences.size(), "ring PCM equals the file's samples for every sentence: " + identical);
        String format = run("soxi", "-r", root.resolve("sdcard/file0.wav").toString()).trim()
            + run("soxi", "-c", root.resolve("sdcard/file0.wav").toString()).trim();
        check(format.equals("220501"), "soxi reads the file as 22,050 Hz mono: " + format);

        // Four recognisers at a time: each spends most of its time loading its model.
        ExecutorService pool = Executors.newFixedThreadPool(4);
        List<Future<String[]>> runs = new ArrayList<>();
        for (Path wav : waves) runs.add(pool.submit(() -> heard(wav)));
        int said = 0, errors = 0;
        for (int i = 0; i < runs.size(); ++i) {
            String[] h = runs.get(i).get();
            String[] w = sentences.get(i).split(" ");
            said += w.length;
            errors += wordErrors(w, h);
            System.out.println("said \"" + sentences.get(i) + "\", heard \"" + String.join(" ", h) + "\"");
        }
        pool.shutdown();
        double rate = 100.0 * errors / said;
        System.out.printf("word error rate %.1f%% over %d words%n", rate, said);
        check(rate <= 25.0, "word error rate within 25%");
    }

    private static String spans(String text, List<Integer> packed) {
        StringBuilder b = new StringBuilder();
        for (int p : packed) b.append(p & 0xFFFF).append('-').append(p >>> 16).append(' ');
        return b.toString();
    }

    /** Checks a play position the player saw against the text: a word's first and last byte. */
    private static boolean isWord(String text, int packed, int from) {
        int start = packed & 0xFFFF, last = packed >>> 16;
        if (start < from || last < start || last >= text.length()) return false;
        // A sentence's last word carries its full stop.
        String word = text.substring(start, last + 1).replaceFirst("[.,;:!?]$", "");
        return !word.isEmpty() && word.chars().allMatch(Character::isLetter)
            && (start == 0 || !Character.isLetter(text.charAt(start - 1)))
            && (last + 1 == text.length() || !Character.isLetter(text.charAt(last + 1)));
    }

    /**
     * A text longer than the ring, read at the device's pace, is spoken whole (the ring
     * wraps under the player); the player asks for the word being played from inside its
     * callback, and -1/-1 stands in the position array once the last PCM was read.
     */
    private static void longText() throws Exception {
        player.setUp(OTHER_DIR);
        List<Integer> words = new ArrayList<>();
        ServicePlayer.Playback p = player.play(bytes(STORY), true, new ServicePlayer.Listener() {
            @Override
            public void onPiece(ServicePlayer.Playback playback, int total) {
                int packed = player.service.nativeTTSGetPlaySyncPosition(player.handle);
                if (packed != -1 && (words.isEmpty() || words.get(words.size() - 1) != packed)) words.add(packed);
                if (packed != player.positions[0]) check(false, "position array holds what was returned");
            }
        });
        check(p.started == 1, "long text started");
        p.join();
        byte[] pcm = p.pcm();
        check(pcm.length > 661500, "speech longer than the ring: " + pcm.length);
        freshFiles(OTHER_DIR, STORY, "/sdcard/story.wav");
        check(sameSpeech(pcm, deviceFile("/sdcard/story.wav")), "nothing cut: the ring's PCM equals the file's");
        check(player.service.nativeCMXCheckEnd() == 1, "end reported after the last read");
        player.service.nativeTTSGetPlaySyncPosition(player.handle);
        check(player.positions[0] == -1, "-1 in both halves after the last PCM was read");

        boolean allWords = true, inOrder = true;
        for (int i = 0; i < words.size(); ++i) {
            allWords &= isWord(STORY, words.get(i), 0);
            if (i > 0) inOrder &= (words.get(i) & 0xFFFF) > (words.get(i - 1) & 0xFFFF);
        }
        int count = STORY.split(" ").length;
        check(allWords && inOrder, "positions are words of the text, in order: " + spans(STORY, words));
        check(words.size() >= count / 2, "most words are seen while they play: " + words.size() + " of " + count);
        Path wav = root.resolve("story.wav");
        ServicePlayer.writeWave(wav, pcm, player.rate());
        check(run("soxi", "-s", wav.toString()).trim().equals(Integer.toString(pcm.length / 2)), "soxi reads the story");
    }

    /** Pause from inside the player's callback returns a word start; resume from it speaks the rest. */
    private static void pauseAndResume() throws Exception {
        player.setUp(OTHER_DIR);
        check(player.service.nativePauseTTS() == -1, "pause while nothing plays: -1");
        check(player.service.nativeResumeTTS(0, 0, 0) == 0, "resume before any text: 0");
        check(player.service.nativeCMXGetStatus() == 0, "nothing plays");

        final String text = STORY.substring(0, STORY.indexOf("Ships") - 1);
        final int[] offset = {-2};
        final int[] resumed = {-2};
        final List<Integer> after = new ArrayList<>();
        ServicePlayer.Playback p = player.play(bytes(text), true, new ServicePlayer.Listener() {
            @Override
            public void onPiece(ServicePlayer.Playback playback, int total) {
                if (offset[0] == -2 && total >= 3 * 44100) {
                    offset[0] = player.service.nativePauseTTS();
                    resumed[0] = playback.resume(offset[0]);
                } else if (offset[0] >= 0) {
                    int packed = player.service.nativeTTSGetPlaySyncPosition(player.handle);
                    if (packed != -1) after.add(packed);
                }
            }
        });
        p.join();
        int at = offset[0];
        check(at > 0 && at < text.length() && text.charAt(at - 1) == ' ' && Character.isLetter(text.charAt(at)),
              "pause gives the start of the word being played: " + at);
        check(resumed[0] == 1, "resume from that offset starts");
        byte[] pcm = p.pcm();
        byte[] rest = Arrays.copyOfRange(pcm, p.restartedAt, pcm.length);
        check(sameLength(rest, fileOutput(text.substring(Math.max(at, 0)), "/sdcard/rest.wav")),
              "the resumed speech is the rest of the text");
        boolean fromThere = !after.isEmpty();
        for (int packed : after) fromThere &= isWord(text, packed, at);
        check(fromThere, "positions after the resume count from the text's start: " + at + ": " + spans(text, after));

        check(player.service.nativeResumeTTS(0, text.length() + 1, 0) == 0, "resume past the end: 0");
        check(player.service.nativeCMXGetStatus() == 0, "and nothing started");

        // A resume takes the text last played, also when it ended by itself.
        player.speak(bytes(SHORT), false);
        ServicePlayer.Playback world = player.resume(6, false, new ServicePlayer.Listener() {});
        world.join();
        check(world.started == 1 && sameLength(world.pcm(), fileOutput("world.", "/sdcard/world.wav")),
              "resume of a text that was spoken to its end");
    }

    /** A stop from another thread mid-utterance ends the player; the engine then speaks the next text whole. */
    private static void stops() throws Exception {
        player.setUp(OTHER_DIR);
        ServicePlayer.Playback p = player.play(bytes(STORY), true, new ServicePlayer.Listener() {});
        Thread stopper = new Thread(() -> {
            try {
                Thread.sleep(1500);
            } catch (InterruptedException e) {
                return;
            }
            player.service.nativeStopTTS();
        });
        stopper.start();
        stopper.join();
        p.join();
        int seconds = p.pcm().length / (2 * player.rate());
        check(seconds >= 1 && seconds < 3, "stopped mid-utterance after about 1.5 s: " + seconds + " s read");
        check(player.service.nativeCMXCheckEnd() == 1 && player.service.nativeGetReadSize(661500, 0) == 0,
              "a stopped engine grants nothing and reports the end");
        check(sameLength(player.speak(bytes(SHORT), true), fileOutput(SHORT, "/sdcard/short.wav")),
              "the next text is spoken whole");

        // From inside the callback: the first piece of one text replaces it with the next.
        final int[] next = {0};
        ServicePlayer.Playback q = player.play(bytes(STORY), true, new ServicePlayer.Listener() {
            @Override
            public void onPiece(ServicePlayer.Playback playback, int total) {
                if (next[0] == 0) next[0] = playback.playNext(bytes(SHORT)) == 1 ? 1 : -1;
            }
        });
        q.join();
        byte[] pcm = q.pcm();
        check(next[0] == 1, "the next text starts from inside the callback");
        check(sameLength(Arrays.copyOfRange(pcm, q.restartedAt, pcm.length), deviceFile("/sdcard/short.wav")),
              "and is spoken whole after the piece of the first");

        // A stop from inside the callback ends the playback at once.
        ServicePlayer.Playback r = player.play(bytes(STORY), true, new ServicePlayer.Listener() {
            @Override
            public void onPiece(ServicePlayer.Playback playback, int total) {
                player.service.nativeStopTTS();
            }
        });
        r.join();
        check(r.pcm().length == ServicePlayer.PIECE, "stopped after the first piece");
    }

    private static void expect(int got, int want, String what) {
        check(got == want, what + ": " + got + (got == want ? "" : " (want " + want + ")"));
    }

    /** Settings round-trip with the engine's refusals; bad arrays and paths are refused and change nothing. */
    /** A text the service refuses ends its player at once, reporting the refusal. */
    private static void refusals() throws Exception {
        byte[] tooLong = new byte[40000];
        Arrays.fill(tooLong, (byte) 'a');
        Object[][] cases = {{DEFAULT_DIR, tooLong, "a text over 32,767 bytes"},
                            {"/data/empty/", bytes(SHORT), "a data directory without a voice"}};
        for (Object[] c : cases) {
            player.setUp((String) c[0]);
            ServicePlayer.Playback p = player.play((byte[]) c[1], false, new ServicePlayer.Listener() {});
            p.join();
            check(p.started != 1 && p.pcm().length == 0, c[2] + " is refused and its player ends");
        }
        player.setUp(DEFAULT_DIR);
        check(player.speak(bytes(SHORT), false).length > 0, "the next text speaks");
    }

    private static void settings() throws Exception {
        var s = player.service;
        check(player.handle > 0 && player.handle < 1 << 20, "the registration is a small positive handle: " + player.handle);
        expect(s.nativeTTSAllocateBuffer(new byte[661499], new int[1]), 0, "a short ring is refused");
        expect(s.nativeTTSAllocateBuffer(new byte[661500], new int[0]), 0, "an empty position array is refused");
        expect(s.nativeTTSAllocateBuffer(null, new int[1]), 0, "no ring is refused");

        // {value set, result, value read}, for each setter and its getter.
        int[][] rates = {{3, 1, 3}, {0, 1, 0}, {4, 1, 3}, {1, 0, 0}, {4, 1, 3}};
        for (int[] c : rates) {
            expect(s.nativeSetSamplingRate(c[0]), c[1], "sampling rate " + c[0]);
            expect(s.nativeGetSamplingRate(), c[2], "  then read");
        }
        int[][] apps = {{11, 1, 11}, {9999, 1, 9999}, {12, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
        for (int[] c : apps) {
            expect(s.nativeSetApplication(c[0]), c[1], "application " + c[0]);
            expect(s.nativeGetApplication(), c[2], "  then read");
        }
        int[][] actors = {{1, 1, 1}, {2, 0, 1}, {0, 1, 0}};
        for (int[] c : actors) {
            expect(s.nativeSetVoiceActor(c[0]), c[1], "US voice actor " + c[0]);
            expect(s.nativeGetVoiceActor(), c[2], "  then read");
        }
        int[][] modes = {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}};
        for (int[] c : modes) {
            expect(s.nativeSetSynthesisMode(c[0]), c[1], "US synthesis mode " + c[0]);
            expect(s.nativeGetSynthesisMode(), c[2], "  then read");
        }
        expect(s.nativeSetEmotion(0), 1, "no emotion");
        expect(s.nativeSetEmotion(1), 0, "an emotion the US voice lacks");
        expect(s.nativeSetPitch(9), 1, "pitch");
        expect(s.nativeTTSLanguageSetting(12), 1, "Cantonese");
        expect(s.nativeGetSamplingRate(), 0, "  speaks at 16,000 Hz");
        expect(s.nativeTTSLanguageSetting(13), 0, "no Japanese in the service build");
        expect(s.nativeGetSamplingRate(), 3, "  back to US English at 22,050 Hz");
        expect(s.nativeTTSLanguageSetting(6), 1, "Korean");
        expect(s.nativeSetVoiceActor(2), 1, "  the emotional voice");
        expect(s.nativeSetSynthesisMode(2), 1, "  unit selection");
        expect(s.nativeGetSynthesisMode(), 2, "  then read");
        expect(s.nativeSetEmotion(5), 1, "  random emotion");
        expect(s.nativeSetEmotion(7), 0, "  no emotion 7");

        // Paths: 99 bytes are taken, 100 refused with the old path kept.
        player.setUp(OTHER_DIR);
        String longest = "/" + "d".repeat(97) + "/";
        expect(s.nativeSetDBPath(bytes(longest)), 1, "a path of 99 bytes");
        expect(s.nativeSetDBPath(bytes("/" + "d".repeat(98) + "/")), 0, "a path of 100 bytes");
        expect(s.nativeSetDBPath(bytes(OTHER_DIR + "\0" + "x".repeat(200))), 1, "a path up to its zero byte");
        byte[] hello = player.speak(bytes(SHORT), false);
        check(hello.length > 22050, "the voice is found in that directory");
        expect(s.nativeSetDBPath(bytes("/" + "d".repeat(200) + "/")), 0, "a path of 202 bytes");
        check(player.speak(bytes(SHORT), false).length == hello.length, "the refusal kept the old directory");

        // A zero byte ends the text.
        byte[] cut = bytes(SHORT + "\0 And then a great many more words that are never spoken.");
        check(player.speak(cut, false).length == hello.length, "a text is played up to its zero byte");
        // The engine's positions are 16-bit: the longest text it takes starts, a longer one is refused.
        String sentence = "Every evening the keeper climbed the narrow stairs. ";
        String largest = sentence.repeat(32767 / sentence.length());
        largest += "x".repeat(32767 - largest.length());
        expect(s.nativePlayTTS(bytes(largest)), 1, "a text of 32,767 bytes plays");
        check(s.nativeGetTTSTotalSize() > 0, "  its first burst is in the ring");
        expect(s.nativeStopTTS(), 1, "  and stops");
        expect(s.nativePlayTTS(bytes(largest + "x")), 0, "a text of 32,768 bytes is refused");
        check(player.speak(bytes(SHORT), false).length == hello.length, "a text after them plays");
        expect(s.nativePlayTTSFile(bytes(SHORT), null), 0, "no file path");
        expect(s.nativePlayTTSFile(bytes(SHORT), bytes("/nowhere/at/all/x.wav")), 0, "a file that cannot be created");

        // The read position wraps at the ring's end; the callback hook changes nothing.
        s.nativeSetPlayTotalSize(1000, 661500);
        expect(s.nativeGetPosition(0), 0, "read position 661,500 reads 0");
        expect(s.nativeGetPosition(0), 0, "  and stays reset");
        int total = s.nativeGetTTSTotalSize(), status = s.nativeCMXGetStatus();
        s.nativePlayTTSCb(5);
        check(s.nativeGetTTSTotalSize() == total && s.nativeCMXGetStatus() == status, "the callback hook changes nothing");

        // A second registration takes over: the new ring receives the speech, the old one nothing more.
        byte[] ring2 = new byte[661500 + 100];
        int[] positions2 = new int[2];
        int h2 = s.nativeTTSAllocateBuffer(ring2, positions2);
        check(h2 > 0 && h2 != player.handle, "a second registration: a new handle " + h2);
        Arrays.fill(player.ring, (byte) 0);
        s.nativeSetPlayTotalSize(0, 0);
        expect(s.nativePlayTTS(bytes(SHORT)), 1, "played over the new ring");
        int read = 0;
        while (s.nativeCMXCheckEnd() == 0) {
            int n = s.nativeGetReadSize(s.nativeGetTTSTotalSize(), read);
            read += n;
            if (n == 0) Thread.sleep(5);
        }
        boolean newHas = false, oldEmpty = true;
        for (int i = 0; i < read; ++i) {
            newHas |= ring2[i] != 0;
            oldEmpty &= player.ring[i] == 0;
        }
        check(read == hello.length && newHas && oldEmpty, "the speech reaches the new ring only");
        player.positions[0] = 12345;
        s.nativeTTSGetPlaySyncPosition(h2);
        check(positions2[0] == -1 && player.positions[0] == 12345, "positions go to the new array only");
    }
}
