// The engine stand-in's controls and a look at native memory, for the bridge's JVM test.
package eastest;

final class Engine {
    static {
        System.loadLibrary("eas_test_jni");
    }

    private Engine() {}

    static native String calls();
    static native void clear();
    static native long resolveRecipients(int results);
    static native long validateCertResponse(int count);
    static native int certFrees();
    static native int textFrees();
    static native void startLog();
    static native String stopLog();
    static native boolean zeroFilled(long handle, int bytes);
    static native int recordSize(String name);
    static native long folderTypeAddress(long handle);
    static native int freed(long address);
    static native long irmLength(long handle);
    static native int irmSetting(long handle);
    static native long cmdAddress(long handle);
    static native int listWord(long handle);
    static native void setListWord(long handle, int value);
}
