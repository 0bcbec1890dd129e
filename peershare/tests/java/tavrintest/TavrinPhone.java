package tavrintest;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Predicate;

import orbanteka.tavrin.TavrinManager;

/**
 * One phone's sharing application, as it drives libtavrin2_jni: phone A shares a file and
 * owns the group, phone B receives it. Both find each other through the connection layer
 * (policy "qx": A asks for B's address; "nfc": B is the receiver "R", A the sender "S").
 * Completion reports are acknowledged from inside the engine's callback.
 *
 * Arguments: a|b, qx|nfc, the file to share (A) or to write (B), its size, and "stream"
 * for a streamed content (see play); or ask|other,
 * qx, the directory it shares with the host, 0 (see asksInVain). The exit code is the step
 * that failed, 0 when every step passed.
 */
public class TavrinPhone {
    static final int TAG = 0x0707;
    static final byte HASH_A = 0x11, HASH_B = 0x22;
    static final String MAC_A = "02:00:00:00:00:0a", MAC_B = "02:00:00:00:00:0b";
    static final int UNIT = 1416, UNITS_PER_BLOCK = 200, SEGMENT_UNITS = 40000;

    static final List<byte[]> received = new ArrayList<>();
    static TavrinManager tm;

    static void fail(int step, String what) {
        System.out.println("FAIL at step " + step + ": " + what);
        System.out.flush();
        System.exit(step);
    }

    /** The callback: records every message; completion reports are acknowledged at once. */
    public static class Callback {
        public byte[] onSignal(byte[] msg) {
            synchronized (received) {
                received.add(msg.clone());
                received.notifyAll();
            }
            int type = msg[0] & 0xff;
            if (type == 138) tm.LocalProgressCompletedAck(TavrinTest.message(139, msg[1] & 0xff, TAG, new byte[] {0}));
            if (type == 140) tm.RemoteProgressCompletedAck(TavrinTest.message(141, msg[1] & 0xff, TAG, new byte[] {0}));
            return new byte[0];
        }
    }

    static byte[] body(byte[] m) { return Arrays.copyOfRange(m, 6, m.length); }

    static boolean saw(int type, Predicate<byte[]> check) {
        synchronized (received) {
            for (byte[] m : received)
                if ((m[0] & 0xff) == type && check.test(body(m))) return true;
        }
        return false;
    }

    static boolean waitFor(int type, Predicate<byte[]> check, long ms) throws InterruptedException {
        long end = System.currentTimeMillis() + ms;
        synchronized (received) {
            while (!saw(type, check)) {
                long left = end - System.currentTimeMillis();
                if (left <= 0) return false;
                received.wait(left);
            }
        }
        return true;
    }

    static byte[] mac(String text) {
        byte[] m = new byte[6];
        String[] parts = text.split(":");
        for (int i = 0; i < 6; ++i) m[i] = (byte) Integer.parseInt(parts[i], 16);
        return m;
    }

    static void put32(byte[] b, int at, long v) {
        b[at] = (byte) (v >> 24);
        b[at + 1] = (byte) (v >> 16);
        b[at + 2] = (byte) (v >> 8);
        b[at + 3] = (byte) v;
    }

    /** The add request of content 1, held by A, of size bytes at path; a streamed one is played while it arrives. */
    static byte[] addContent(int mode, String path, long size, boolean streamed) {
        byte[] b = new byte[1070];
        b[0] = (byte) mode;
        b[1049] = (byte) (streamed ? 1 : 0);
        put32(b, 1, 1);
        Arrays.fill(b, 5, 21, HASH_A);
        put32(b, 21, 1001);
        byte[] p = path.getBytes(StandardCharsets.UTF_8);
        System.arraycopy(p, 0, b, 25, Math.min(p.length, 1023));
        long last = (size + UNIT - 1) / UNIT - 1;
        put32(b, 1051, 0);
        put32(b, 1055, last / SEGMENT_UNITS);
        b[1060] = (byte) (last % SEGMENT_UNITS / UNITS_PER_BLOCK);
        b[1061] = (byte) (last % UNITS_PER_BLOCK);
        long epsize = size - last * UNIT;
        b[1062] = (byte) (epsize >> 8);
        b[1063] = (byte) epsize;
        return TavrinTest.message(120, 40, TAG, b);
    }

    /** The connect request (163) for one device; NFC hands over the address two below the device's own. */
    static byte[] connectTo(String macText, boolean nfc) {
        byte[] b = new byte[72];
        b[0] = 1;
        System.arraycopy(mac(macText), 0, b, 65, 6);
        if (nfc) b[65] = (byte) (b[65] - 2);
        b[71] = 30;  // seconds
        return TavrinTest.message(163, 60, TAG, b);
    }

    /** An answer that came back from the native or through the callback. */
    static boolean answered(byte[] returned, int type, long ms) throws InterruptedException {
        if (returned != null && returned.length > 6 && (returned[0] & 0xff) == type) return returned[6] == 0;
        return waitFor(type, b -> b.length > 0 && b[0] == 0, ms);
    }

    static String hex(byte hash) {
        return String.format("%02x", hash & 0xff).repeat(16);
    }

    /** On the group's network: the peer's app is listed (113), and the app reports the network as joined. */
    static void joined(int step, byte peerHash) throws InterruptedException {
        String peer = hex(peerHash);
        if (!waitFor(113, b -> new String(b, StandardCharsets.ISO_8859_1).contains(peer), 70000))
            fail(step, "the peer's app is not listed");
        if (!answered(tm.ConnectedAP(TavrinTest.message(158, 61, TAG, new byte[0])), 159, 5000))
            fail(step + 1, "joined network refused");
    }

    static void waitForFile(int step, Path file, long ms) throws InterruptedException {
        long end = System.currentTimeMillis() + ms;
        while (!Files.exists(file)) {
            if (System.currentTimeMillis() > end) fail(step, "no " + file);
            Thread.sleep(20);
        }
    }

    /**
     * A asks for B, whose app has another password: the request is never answered as it
     * must be. The app is warned, then told the group could not be formed. It then tells
     * the host (the file "asked" in dir), which takes its radio away, and waits for "done".
     */
    static void asksInVain(Path dir) throws Exception {
        byte[] b = mac(MAC_B);
        if (!waitFor(169, m -> m.length >= 76 && Arrays.equals(Arrays.copyOfRange(m, 69, 75), b), 30000))
            fail(4, "B not found");
        byte[] ask = connectTo(MAC_B, false);
        ask[6 + 71] = 8;  // seconds
        tm.ConnectDevice(ask);
        if (!waitFor(151, m -> m.length > 0 && (m[0] & 0xff) == 176, 30000)) fail(5, "formation failure not reported");
        if (!saw(151, m -> m.length > 0 && ((m[0] & 0xff) == 175 || (m[0] & 0xff) == 174)))
            fail(6, "unanswered target not reported");
        Files.createFile(dir.resolve("asked"));
        waitForFile(7, dir.resolve("done"), 60000);
    }

    static ProcessBuilder player(String... args) {
        List<String> command = new ArrayList<>(List.of("curl", "-s"));
        command.addAll(List.of(args));
        ProcessBuilder b = new ProcessBuilder(command).inheritIO();
        // The sanitizer runtimes the JVM was started with are for the JVM alone.
        b.environment().remove("LD_PRELOAD");
        return b;
    }

    /**
     * Once told to start its player (117, with the URL), the app fetches the content while
     * it is still arriving: whole, and from the second block on, into dir.
     */
    static void play(Path dir) throws Exception {
        if (!waitFor(117, m -> m.length >= 2, 60000)) fail(20, "player not started");
        String url = null;
        synchronized (received) {
            for (byte[] m : received)
                if ((m[0] & 0xff) == 117) {
                    byte[] b = body(m);
                    int n = ((b[0] & 0xff) << 8) | (b[1] & 0xff);
                    url = new String(b, 2, n, StandardCharsets.UTF_8);
                }
        }
        if (!url.startsWith("http://127.0.0.1:")) fail(21, "play-out URL " + url);
        if (saw(138, m -> true)) fail(22, "the content arrived before it was played");
        Process whole = player("-o", dir.resolve("played.bin").toString(), url).start();
        Process tail = player("-r", "283200-", "-o", dir.resolve("played_tail.bin").toString(), url).start();
        if (whole.waitFor() != 0 || tail.waitFor() != 0) fail(23, "curl failed");
    }

    public static void main(String[] args) throws Exception {
        String role = args[0];
        boolean a = role.equals("a") || role.equals("ask");
        boolean nfc = args[1].equals("nfc");
        String path = args[2];
        long size = Long.parseLong(args[3]);
        boolean streamed = args.length > 4 && args[4].equals("stream");
        String pass = role.equals("other") ? "another secret" : "shared secret";
        String settings = nfc ? "-rtype\tNFC\t-mode\t" + (a ? "S" : "R") + "\t-pass\t" + pass
                              : "-rtype\tQX\t-pass\t" + pass;
        tm = new TavrinManager();
        if (tm.SetSignalCb(new Callback(), "onSignal") != 1) fail(1, "callback refused");
        if (tm.Start(1, "tavrin") != 1) fail(2, "engine did not start");
        byte[] reg = tm.AppReg(TavrinTest.register(TAG, 1, 1, a ? HASH_A : HASH_B, settings, nfc ? 6 : 4));
        if (reg == null || (reg[0] & 0xff) != 102 || reg[6] != 0) fail(3, "registration refused");
        if (role.equals("ask")) {
            asksInVain(Paths.get(path));
        } else if (role.equals("other")) {
            waitForFile(4, Paths.get(path).resolve("done"), 90000);
        } else if (a) {
            if (!answered(tm.AddMeta(addContent(1, path, size, streamed)), 121, 5000)) fail(4, "share refused");
            if (!nfc) {
                byte[] b = mac(MAC_B);
                if (!waitFor(169, m -> m.length >= 76 && m[4] == 1 && Arrays.equals(Arrays.copyOfRange(m, 69, 75), b),
                             30000))
                    fail(5, "B's sharing app not found");
                if (!answered(tm.ConnectDevice(connectTo(MAC_B, false)), 164, 5000)) fail(6, "connect refused");
            }
            joined(7, HASH_B);
            if (!waitFor(140, m -> true, 60000)) fail(9, "no completion report");
        } else {
            if (nfc) {
                if (!waitFor(171, m -> true, 20000)) fail(4, "no connection event");
                tm.ConnectDevice(connectTo(MAC_A, true));
            }
            joined(5, HASH_A);
            long asked = System.nanoTime();
            if (!answered(tm.AddMeta(addContent(2, path, size, streamed)), 121, 5000)) fail(7, "receive refused");
            if (streamed) play(Paths.get(path).getParent());
            if (!waitFor(138, m -> true, 600000)) fail(8, "no completion report");
            // From the request to the completion report, as the app sees it (the benchmark reads it).
            String took = String.format("TavrinPhone b received %d bytes in %.3f s", size, (System.nanoTime() - asked) / 1e9);
            System.out.println(took);
            System.out.flush();
            // A leaves once it heard the completion: its group ends and this phone is told.
            if (!waitFor(151, m -> m.length > 0 && m[0] == 26, 30000)) fail(9, "owner leaving not reported");
        }
        // The app leaving is what stops the engine (Stop itself only answers).
        byte[] unreg = tm.AppUnreg(TavrinTest.message(103, 62, TAG, new byte[0]));
        if (unreg == null || (unreg[0] & 0xff) != 104 || unreg[6] != 0) fail(10, "unregistration refused");
        if (tm.Stop() != 1 || tm.UnsetSignalCb() != 1) fail(11, "Stop or UnsetSignalCb");
        System.out.println("TavrinPhone " + role + " OK");
    }
}
