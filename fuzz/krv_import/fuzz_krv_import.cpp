// Picture and packed-block bytes come from content files, bundles and sticker resources:
// whatever they hold, import and unpacking return a code or a block of the size they
// report, never read past the input and never end the process.
#include <krv/krv_grp_bitmap.h>
#include <krv/krv_import.h>
#include <krv/krv_zip.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Pictures up to the codec's limit are legal and decode for seconds into gigabytes; the
// fuzzer skips those it can see declared (PNG IHDR, JPEG SOF) to keep each run short.
constexpr uint32_t kMaxFuzzPixels = 4096 * 4096;

uint32_t BE(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

bool DeclaresHugePicture(const uint8_t* data, size_t size) {
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P')
        return static_cast<uint64_t>(BE(data + 16, 4)) * BE(data + 20, 4) > kMaxFuzzPixels;
    for (size_t i = 2; i + 9 <= size; ++i) {
        uint8_t m = data[i + 1];
        bool sof = data[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof && static_cast<uint64_t>(BE(data + i + 5, 2)) * BE(data + i + 7, 2) > kMaxFuzzPixels) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || DeclaresHugePicture(data, size)) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    int n = static_cast<int>(size);

    CKrvGrpBitmap bitmap;
    if (bitmap.Decode(bytes.data(), n, nullptr) == 0) {
        int64_t pixels = static_cast<int64_t>(bitmap.GetWidth()) * bitmap.GetHeight();
        if (bitmap.GetBufferLength() != pixels * 4) abort();
        if (pixels > 0) bitmap.GetPixel(static_cast<int>(pixels - 1));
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
