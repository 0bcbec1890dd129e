// The drawing surface of the framework, reduced to the field natives check for: the
// handle of the native canvas behind it.
package android.graphics;

public class Canvas {
    /** Handle of the native canvas; natives require the field to exist. */
    int mNativeCanvas;
}
