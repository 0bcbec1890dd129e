// Bitmap services offered to the library's scaler.
package com.tolvenari.office.evengine;

import android.graphics.Bitmap;

public class EvImageUtil {
    public Bitmap CreateBitmap(int width, int height) {
        return Bitmap.createBitmap(width, height);
    }

    public Bitmap ScaleBitmap(Bitmap source, int width, int height) {
        return Bitmap.createScaledBitmap(source, width, height);
    }
}
