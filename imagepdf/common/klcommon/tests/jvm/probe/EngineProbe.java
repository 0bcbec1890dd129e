// Drives the engine from a real JVM: a job whose task reports progress and its result
// while it runs, so every report reaches Java through the engine's callback. Java code
// cannot run on a task's own stack (the JVM takes it for a stack overflow), so this
// checks that reports made from a task arrive on the main context. Exits non-zero on
// any failure.
package probe;

public final class EngineProbe {
    static {
        System.loadLibrary("engineprobe_jni");
    }

    static native int start();
    static native int convert(int steps);
    static native int tick();
    static native int shutdown();
    /** Java exceptions the natives saw pending after a callback. */
    static native int callbackFailures();

    private static int saved = -1;
    private static int progress = 0;
    private static int failures = 0;

    /** Called from the engine's callback for every callback event. */
    static void onEvent(int source, int type, int value) {
        if (type == 3) progress++;
        if (type == 261) saved = value;
        StringBuilder work = new StringBuilder();
        for (int i = 0; i < 500; i++) work.append(i);
    }

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    public static void main(String[] args) {
        check(start() == 1, "engine starts");
        check(convert(6) == 1, "request accepted");
        for (int i = 0; i < 200 && saved < 0; i++) tick();
        check(saved == 1, "the job's result reached Java: " + saved);
        check(progress > 0, "progress reached Java: " + progress);
        check(callbackFailures() == 0, "no Java exception in a callback: " + callbackFailures());
        check(shutdown() == 1, "engine shuts down");
        System.exit(failures == 0 ? 0 : 1);
    }
}
