package dialoguetest;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/**
 * The exported string helpers that no native calls, reached through a small probe
 * library: round trips in UTF-8 and in the JVM's default charset, an array whose last entry
 * fills its field, and a charset the JVM does not know (null, nothing left pending).
 * Argument: the natives' library.
 */
public class StringProbe {
    static native String utf8RoundTrip(String s);
    static native String defaultRoundTrip(String s);
    static native String[] fields();
    static native boolean unknownCharsetGivesNull();
    static native boolean nullGivesNull();

    public static void main(String[] args) {
        System.loadLibrary(args[0]);
        System.loadLibrary("dialogue_string_probe");
        int failures = 0;
        String text = "llama a juan pérez ¿sí?";
        if (!text.equals(utf8RoundTrip(text))) { ++failures; System.err.println("FAILED: utf-8 round trip"); }
        // The default charset depends on the JVM's locale; ASCII survives every one.
        if (!"llama a juan".equals(defaultRoundTrip("llama a juan"))) {
            ++failures;
            System.err.println("FAILED: default round trip");
        }
        String[] f = fields();
        String[] want = {"Juan Pérez", "", "x".repeat(50)};
        if (!Arrays.equals(want, f)) { ++failures; System.err.println("FAILED: fields " + Arrays.toString(f)); }
        if (!unknownCharsetGivesNull()) { ++failures; System.err.println("FAILED: unknown charset"); }
        if (!nullGivesNull()) { ++failures; System.err.println("FAILED: null string"); }
        if (failures > 0) System.exit(1);
        System.out.println("string helpers: all checks passed");
    }
}
