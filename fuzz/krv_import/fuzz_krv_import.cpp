// Picture and packed-block bytes come from content files, bundles and sticker resources:
// whatever they hold, import and unpacking return a code or a block of the size they
// report, never read past the input and never end the process.
#include <krv/krv_grp_bitmap.h>
#include <krv/krv_import.h>
#include <krv/krv_limits.h>
#include <krv/krv_zip.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared sizes are not skipped: the imports' own limit bounds the work of any input.
    // A few hundred bytes declaring 8192 x 8192 decode the whole picture twice (about 2 s in
    // the replay, 10-15 s under libFuzzer's comparison tracing), so the campaign reports
    // such inputs as slow units; they are the limit this target is here to walk, not a fault.
    if (size > (1u << 20)) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    int n = static_cast<int>(size);

    {
        CKrvGrpBitmap bitmap;  // released before the next import
        if (bitmap.Decode(bytes.data(), n, nullptr) == 0) {
            int64_t pixels = static_cast<int64_t>(bitmap.GetWidth()) * bitmap.GetHeight();
            if (pixels > kKrvMaxImportPixels || bitmap.GetBufferLength() != pixels * 4) abort();
            if (pixels > 0) bitmap.GetPixel(static_cast<int>(pixels - 1));
        }
    }

    _ST_RAW_DATA raw = {};
    if (Krv_PngReadImgToRawData(bytes.data(), n, &raw) == 0) {
        int64_t pixels = static_cast<int64_t>(raw.width) * raw.height;
        if (pixels <= 0 || raw.rgb565 == nullptr || raw.alpha == nullptr) abort();
        volatile unsigned last = raw.rgb565[pixels - 1] + raw.alpha[pixels - 1];
        (void)last;
        std::free(raw.rgb565);
        std::free(raw.alpha);
    }
    _ST_RAW_DATA jraw = {};
    if (Krv_JpegReadImgToRawData(bytes.data(), n, &jraw) == 0) std::free(jraw.rgb888);

    int length = -1, occupied = -1;
    unsigned char* unpacked = Krv_ZipUncompressBufToBuf(bytes.data(), n, &length, &occupied);
    if (unpacked != nullptr) {
        if (length <= 0 || occupied > n) abort();
        volatile unsigned char last = unpacked[length - 1];
        (void)last;
        std::free(unpacked);
    }
    return 0;
}
