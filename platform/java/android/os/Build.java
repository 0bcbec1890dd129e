// Device identity of the framework: the model name natives read from MODEL.
package android.os;

public final class Build {
    /** The device's model name, overridable with the system property "android.model". */
    public static final String MODEL = System.getProperty("android.model", "Linux host");

    private Build() {}
}
