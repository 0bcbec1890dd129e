package tavrintest;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;

import orbanteka.tavrin.TavrinManager;

/** Drives libtavrin2_jni as the sharing application does. */
public class TavrinTest {
    static final int TAG = 0x0102;
    static final int PID = (int) ProcessHandle.current().pid();  // a live app: the watchdog keeps it
    static final List<byte[]> received = new ArrayList<>();
    static volatile boolean answeredFromCallback = false;

    static void check(boolean ok, String what) {
        if (!ok) {
            System.out.println("FAIL: " + what);
            System.out.flush();
            System.exit(1);
        }
    }

    static byte[] message(int type, int ueatid, int tag, byte[] body) {
        byte[] m = new byte[6 + body.length];
        m[0] = (byte) type;
        m[1] = (byte) ueatid;
        m[2] = (byte) (tag >> 8);
        m[3] = (byte) tag;
        m[4] = (byte) (body.length >> 8);
        m[5] = (byte) body.length;
        System.arraycopy(body, 0, m, 6, body.length);
        return m;
    }

    static byte[] register(int tag, int pid, int ueatid) {
        return register(tag, pid, ueatid, (byte) 0x5a, "-port\t11100", 2);
    }

    // The app's registration: its hash (every byte the same) and its setting tokens,
    // tab-separated, with their count.
    static byte[] register(int tag, int pid, int ueatid, byte hash, String settings, int count) {
        byte[] body = new byte[661];
        body[0] = (byte) (pid >> 24);
        body[1] = (byte) (pid >> 16);
        body[2] = (byte) (pid >> 8);
        body[3] = (byte) pid;
        Arrays.fill(body, 4, 20, hash);
        byte[] text = "hello".getBytes(StandardCharsets.US_ASCII);
        System.arraycopy(text, 0, body, 20, text.length);
        byte[] tokens = settings.getBytes(StandardCharsets.US_ASCII);
        body[148] = (byte) count;
        System.arraycopy(tokens, 0, body, 149, tokens.length);
        return message(101, ueatid, tag, body);
    }

    // A settings request padded to 2,000 bytes; its head announces what the first 1,500 hold.
    static byte[] oversizeSetting(int tag) {
        byte[] m = new byte[2000];
        byte[] body = new byte[1494];
        Arrays.fill(body, 0, 16, (byte) 0x5a);
        byte[] text = "fromcb".getBytes(StandardCharsets.US_ASCII);
        System.arraycopy(text, 0, body, 16, text.length);
        byte[] head = message(105, 9, tag, body);
        System.arraycopy(head, 0, m, 0, head.length);
        return m;
    }

    /** The callback object: records every message and answers one alarm with a request. */
    public static class Callback {
        public byte[] onSignal(byte[] msg) {
            synchronized (received) {
                received.add(msg.clone());
                received.notifyAll();
            }
            if ((msg[0] & 0xff) == 151 && msg.length >= 8 && msg[6] == 38 && !answeredFromCallback) {
                answeredFromCallback = true;
                return oversizeSetting(TAG);
            }
            return new byte[0];
        }
    }

    static boolean waitFor(int type, int second, long ms) throws InterruptedException {
        long end = System.currentTimeMillis() + ms;
        synchronized (received) {
            while (true) {
                for (byte[] m : received)
                    if ((m[0] & 0xff) == type && (second < 0 || (m.length > 1 && (m[1] & 0xff) == second))) return true;
                long left = end - System.currentTimeMillis();
                if (left <= 0) return false;
                received.wait(left);
            }
        }
    }

    static int u8(byte[] m, int i) { return m[i] & 0xff; }

    static void checkAnswer(byte[] a, int type, int bodyLen, int result, String what) {
        check(a != null, what + ": no answer");
        check(u8(a, 0) == type, what + ": type " + u8(a, 0));
        check(((u8(a, 4) << 8) | u8(a, 5)) == bodyLen, what + ": body length");
        check(a.length == 6 + bodyLen, what + ": length " + a.length);
        if (result >= 0) check(u8(a, 6) == result, what + ": result " + u8(a, 6));
    }

    public static void main(String[] args) throws Exception {
        TavrinManager tm = new TavrinManager();
        check(tm.SetSignalCb(new Callback(), "missing") == 0, "unknown method accepted");
        check(tm.SetSignalCb(new Callback(), "onSignal") == 1, "callback refused");
        check(tm.Start(1, "tavrin") == 1, "engine did not start");
        check(waitFor(176, 1, 5000), "status {176, 1} not delivered");

        byte[] reg = tm.AppReg(register(TAG, PID, 1));
        checkAnswer(reg, 102, 133, 0, "AppReg");
        check(new String(reg, 11, 16, StandardCharsets.US_ASCII).equals("2.0.0-prerelease") && reg[27] == 0,
              "engine version in 102");
        checkAnswer(tm.AppReg(register(TAG, PID + 1, 2)), 102, 133, 141, "AppReg with another pid");

        // The alarm 38 was answered by the callback with 2,000 bytes; the first 1,500 are
        // a settings request, which changes the app message.
        check(waitFor(151, -1, 5000), "warning alarm not delivered");
        byte[] nbr = null;
        for (int i = 0; i < 100; ++i) {
            nbr = tm.ManualNeighbor(message(111, 3, TAG, new byte[] {1}));
            if (nbr != null && new String(nbr, StandardCharsets.ISO_8859_1).contains("fromcb")) break;
            Thread.sleep(50);
        }
        checkAnswer(nbr, 112, 171, -1, "ManualNeighbor");
        check(u8(nbr, 6) == 1 && u8(nbr, 7) == (TAG >> 8) && u8(nbr, 8) == (TAG & 0xff), "own neighbour record");
        String line = new String(nbr, 9, 168, StandardCharsets.ISO_8859_1);
        check(line.startsWith("5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a\t") && line.contains("\tD\tGC\tfromcb\n"),
              "own neighbour line: " + line);

        byte[] setBody = new byte[657];
        Arrays.fill(setBody, 0, 16, (byte) 0x5a);
        checkAnswer(tm.AppSetting(message(105, 4, TAG, setBody)), 106, 1, 0, "AppSetting");
        // A refused setting (143) goes only to a registered app, so an unknown tag gets none.
        check(tm.AppSetting(message(105, 4, 0x7777, setBody)) == null, "AppSetting unknown answered");
        checkAnswer(tm.AppStatus(message(107, 5, TAG, new byte[0])), 108, 1, 0, "AppStatus");
        checkAnswer(tm.ActiveApp(message(142, 6, TAG, new byte[0])), 143, 1, 0, "ActiveApp");
        checkAnswer(tm.ActiveApp(message(142, 6, 0x7777, new byte[0])), 143, 1, 168, "ActiveApp unknown");
        checkAnswer(tm.InactiveApp(message(144, 7, 0x7777, new byte[0])), 145, 1, 168, "InactiveApp unknown");
        checkAnswer(tm.InactiveApp(message(144, 7, TAG, new byte[0])), 145, 1, 0, "InactiveApp");
        byte[] ver = tm.GetEngineVersion(message(146, 8, TAG, new byte[0]));
        checkAnswer(ver, 147, 16, -1, "GetEngineVersion");
        check(new String(ver, 6, 16, StandardCharsets.US_ASCII).equals("2.0.0-prerelease"), "version text");
        check(tm.ManualProgress(message(114, 9, TAG, new byte[] {1})) == null, "progress without contents");
        check(tm.AppStatus(message(99, 10, TAG, new byte[0])) == null, "type 99 answered");
        check(tm.ConnectDevice(message(163, 11, TAG, new byte[] {0})) != null, "connect with no device");

        // Two Java threads at once: each gets its own answers.
        AtomicReference<String> failure = new AtomicReference<>();
        Thread[] threads = new Thread[2];
        for (int t = 0; t < 2; ++t) {
            final boolean status = t == 0;
            threads[t] = new Thread(() -> {
                for (int i = 0; i < 300 && failure.get() == null; ++i) {
                    int ueatid = i % 90;
                    byte[] a = status ? tm.AppStatus(message(107, ueatid, TAG, new byte[0]))
                                      : tm.GetEngineVersion(message(146, ueatid, TAG, new byte[0]));
                    int want = status ? 108 : 147;
                    if (a == null || u8(a, 0) != want || u8(a, 1) != ueatid)
                        failure.compareAndSet(null, "thread " + want + " got " + (a == null ? "null" : "" + u8(a, 0)));
                }
            });
            threads[t].start();
        }
        for (Thread t : threads) t.join();
        check(failure.get() == null, "answers crossed: " + failure.get());

        // The last app leaves: the answer is 104 with body 0 and the engine stops.
        checkAnswer(tm.AppUnreg(message(103, 12, TAG, new byte[0])), 104, 1, 0, "AppUnreg");
        check(tm.AppStatus(message(107, 13, TAG, new byte[0])) == null, "engine still answering after stop");
        check(tm.UnsetSignalCb() == 1, "UnsetSignalCb");

        String console = new String(Files.readAllBytes(Paths.get(System.getenv("TAVRIN_CONSOLE"))),
                                    StandardCharsets.ISO_8859_1);
        String[] order = {"[TAVRIN EXIT] NEW STOP HSL", "[## TAV_EXIT ##] COM PROCESS",
                          "[## TAV_EXIT ##] CLOSE SHARED VAR", "[## TAV_EXIT ##] CLOSE HEAP", "F..",
                          "[## TAV_EXIT ##] FINAL CLOSE!!"};
        int at = 0;
        for (String step : order) {
            int found = console.indexOf(step, at);
            check(found >= 0, "exit step missing or out of order: " + step);
            at = found;
        }
        check(!console.contains("HASH[5a"), "passphrase hash logged");
        System.out.println("TavrinTest OK");
    }
}
