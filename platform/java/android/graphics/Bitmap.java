// A picture of the framework in RGB 565 (16-bit pixels, row after row, each row padded to
// 4 bytes as the platform's allocator pads it): the natives reach its pixels through the
// AndroidBitmap functions, which read these fields.
package android.graphics;

public final class Bitmap {
    /** Format numbers as the native bitmap interface reports them. */
    public static final int FORMAT_RGB_565 = 4;

    final int mWidth;
    final int mHeight;
    final int mFormat;
    /** Pixels from one row to the next: the width rounded up to an even count. */
    final int mStride;
    /** Pixels, stride x height; null once recycled. */
    short[] mBuffer;

    private Bitmap(int width, int height) {
        mWidth = width;
        mHeight = height;
        mFormat = FORMAT_RGB_565;
        mStride = (width + 1) & ~1;
        mBuffer = new short[mStride * height];
    }

    public static Bitmap createBitmap(int width, int height) {
        if (width <= 0 || height <= 0) return null;
        return new Bitmap(width, height);
    }

    /** Nearest-neighbour scaling into a new bitmap. */
    public static Bitmap createScaledBitmap(Bitmap source, int width, int height) {
        if (source == null || source.mBuffer == null || width <= 0 || height <= 0) return null;
        Bitmap scaled = new Bitmap(width, height);
        for (int y = 0; y < height; y++) {
            int sy = (int) ((long) y * source.mHeight / height);
            for (int x = 0; x < width; x++) {
                int sx = (int) ((long) x * source.mWidth / width);
                scaled.mBuffer[y * scaled.mStride + x] = source.mBuffer[sy * source.mStride + sx];
            }
        }
        return scaled;
    }

    public int getWidth() { return mWidth; }
    public int getHeight() { return mHeight; }
    public short getPixel565(int x, int y) { return mBuffer[y * mStride + x]; }
    public void setPixel565(int x, int y, short pixel) { mBuffer[y * mStride + x] = pixel; }
    public boolean isRecycled() { return mBuffer == null; }

    public void recycle() { mBuffer = null; }
}
