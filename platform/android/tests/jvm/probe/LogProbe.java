// Calls a native that logs through the Android log stand-in, then reads back the line
// the native side captured. Exits non-zero on any mismatch.
package probe;

public final class LogProbe {
    static {
        System.loadLibrary("logprobe_jni");
    }

    /** Logs text under tag at debug priority; returns what the log call returned. */
    static native int logDebug(String tag, String text);

    /** The last line the capture hook saw, as "P/TAG: text", or null. */
    static native String lastCaptured();

    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    public static void main(String[] args) {
        int n = logDebug("ProbeTag", "hello from java \u00e9");
        check(n > 0, "debug line passes the filter the native side set");
        check("D/ProbeTag: hello from java \u00e9".equals(lastCaptured()), "captured line: " + lastCaptured());
        int passed = 2 - failures;
        System.out.println(passed + " passed, " + failures + " failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
