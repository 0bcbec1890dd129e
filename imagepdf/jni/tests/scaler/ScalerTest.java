// Checks AndroidScaler from a real JVM: a source rectangle scaled into a destination
// rectangle, clipped at each edge without writing outside the destination picture, and
// empty rectangles refused. Exits non-zero on any failure.
package scaler;

import com.tolvenari.office.evengine.EvCodeConversion;
import com.tolvenari.office.evengine.EvImageUtil;
import com.tolvenari.office.evengine.EvListener;
import com.tolvenari.office.evengine.EvNative;

public final class ScalerTest {
    static {
        System.loadLibrary("scaler_test_jni");
    }

    static native int scale(short[] dst, int width, int height, int dx, int dy, int dw, int dh,
                            short[] src, int stride, int sx, int sy, int sw, int sh);

    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    static final int W = 10, H = 10, STRIDE = 5;
    static final short UNTOUCHED = (short) 0x7BEF;

    /** Scales the 4 x 2 source at (0, 0) to (dx, dy, dw, dh); compares every pixel with the
     *  unclipped nearest-neighbour mapping inside the picture and UNTOUCHED elsewhere. */
    static void scaleCase(String name, int dx, int dy, int dw, int dh, int expectedResult) {
        scaleCase(name, dx, dy, dw, dh, 0, 0, 4, 2, expectedResult);
    }

    /** The same with any source rectangle of the 5 x 3 source picture (3 rows of STRIDE). */
    static void scaleCase(String name, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                          int expectedResult) {
        short[] src = new short[STRIDE * 3];
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < STRIDE; x++) src[y * STRIDE + x] = (short) (y * 16 + x);
        short[] dst = new short[W * H];
        java.util.Arrays.fill(dst, UNTOUCHED);
        int result = scale(dst, W, H, dx, dy, dw, dh, src, STRIDE, sx, sy, sw, sh);
        int wrong = 0;
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                boolean inside = expectedResult == 1 && x >= dx && x < dx + dw && y >= dy && y < dy + dh;
                short want = inside ? src[(sy + (y - dy) * sh / dh) * STRIDE + sx + (x - dx) * sw / dw] : UNTOUCHED;
                if (dst[y * W + x] != want) wrong++;
            }
        }
        check(result == expectedResult && wrong == 0,
              name + ": result " + result + ", " + wrong + " pixels wrong");
    }

    public static void main(String[] args) {
        EvListener quiet = new EvListener() {
            public void onInitComplete(int result) {}
            public void onFinalizeComplete() {}
            public void onProgressStart(int kind) {}
            public void onProgress(int kind, int percent) {}
            public void onTimerStart() {}
            public void onTimerStop() {}
            public void onSaveDoc(int result) {}
            public void onOther(String what) {}
        };
        new EvNative(quiet).IBeginNative(new EvCodeConversion(), new EvImageUtil());

        scaleCase("inside", 1, 2, 8, 4, 1);
        scaleCase("clipped left and top", -4, -2, 8, 4, 1);
        scaleCase("clipped right and bottom", 6, 8, 8, 4, 1);
        scaleCase("entirely right of the picture", 12, 0, 8, 4, 0);
        scaleCase("empty destination", 0, 0, 0, 4, 0);
        // Odd widths: the bitmaps' rows are padded, so their stride is not their width.
        scaleCase("odd source and destination widths", 1, 1, 7, 5, 1, 0, 3, 3, 1);
        // A source rectangle starting before the picture is refused, nothing is written.
        scaleCase("negative source x", 0, 0, 4, 2, -1, 0, 3, 2, 0);
        scaleCase("negative source y", 0, 0, 4, 2, 0, -1, 3, 2, 0);
        System.exit(failures == 0 ? 0 : 1);
    }
}
