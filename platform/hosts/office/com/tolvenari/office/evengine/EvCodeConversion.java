// Code-page conversions offered to the library; this deliverable looks them up only.
package com.tolvenari.office.evengine;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;

public class EvCodeConversion {
    public String DecodeToUnicode(int codePage, ByteBuffer bytes) {
        return StandardCharsets.ISO_8859_1.decode(bytes).toString();
    }

    public void EncodeToAscii(int codePage, String text, byte[] output) {
        byte[] bytes = text.getBytes(StandardCharsets.ISO_8859_1);
        System.arraycopy(bytes, 0, output, 0, Math.min(bytes.length, output.length));
    }
}
