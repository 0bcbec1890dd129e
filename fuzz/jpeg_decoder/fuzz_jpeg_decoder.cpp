// JPEG pictures come from outside (engine frames, files): whatever the bytes, the decoder
// reads only the stream, writes only inside the planes it reported, and returns. The
// last byte chooses scale, orientation, output format, buffer mode and mask.
#include <ZpJPEGDecAPI.h>

#include "zupCalBody_MJPEG.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A sixteenth of the largest picture the MJPEG body accepts.
constexpr uint64_t kMaxDecodedPixels = kMjpegMaxPicturePixels / 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t options = data[size - 1];
    ZpJPEGDecStream stream{nullptr, nullptr, const_cast<uint8_t*>(data), static_cast<int32_t>(size - 1)};

    ZpJPEGDecParam param, thumb;
    if (ZpJPEGDec_initParam(&param) != 0) return 0;
    if (ZpJPEGDec_initParam(&thumb) != 0) {
        ZpJPEGDec_release(&param);
        return 0;
    }
    param.scale = static_cast<uint8_t>(1 << (options & 3));
    param.orientation = static_cast<uint8_t>((options >> 2) & 7);
    param.outputFormat = (options & 0x20) ? ZPJPEG_OUT_YUV422 : ZPJPEG_OUT_YUV420;
    const bool twoBuffers = (options & 0x40) != 0;
    const bool useMask = (options & 0x80) != 0 && param.scale == 1;

    char text[256];
    ZpJPEGDecExif exif{};
    exif.textBuffer = text;
    exif.textSize = sizeof(text);
    std::vector<uint8_t> thumbPlanes(4096);
    thumb.yPlane = thumbPlanes.data();
    thumb.ySize = static_cast<uint32_t>(thumbPlanes.size());

    // Pictures of up to a million pixels, in any shape, are decoded; larger ones are only
    // parsed. Past the end of its data a stream reads as zeros, so a few hundred bytes that
    // declare 4096 x 4096 decode 65,536 MCUs of padding: about a second in the replay, but
    // 10-30 s under libFuzzer's comparison tracing, which starves the campaign. The MJPEG
    // body's target still decodes pictures at the full limit through this decoder.
    if (ZpJPEGDec_getHeader(&stream, &param, &exif, &thumb) == 0 &&
        uint64_t{param.imageWidth} * param.imageHeight <= kMaxDecodedPixels) {
        // Exactly the reported sizes, so any write outside them is caught.
        std::vector<uint8_t> y(param.yPlaneSize), u(param.chromaPlaneSize), v(param.chromaPlaneSize);
        std::vector<int16_t> coef(param.coefNeed);
        std::vector<uint8_t> single(param.yPlaneSize + 2 * param.chromaPlaneSize + 16 + 2 * param.coefNeed);
        std::vector<uint8_t> mask((param.yStride + 7) / 8 * (param.yPlaneSize / (param.yStride ? param.yStride : 1)));
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 37);
        if (twoBuffers) {
            param.yPlane = y.data();
            param.uPlane = u.data();
            param.vPlane = v.data();
            param.ySize = param.yPlaneSize;
            param.chromaSize = param.chromaPlaneSize;
            param.coefStore = coef.data();
            param.coefSize = param.coefNeed;
        } else {
            param.yPlane = single.data();
            param.ySize = static_cast<uint32_t>(single.size());
            param.chromaSize = 0;
        }
        if (useMask && !mask.empty()) {
            param.mask = 1;
            param.maskData = mask.data();
            param.maskStride = (param.yStride + 7) / 8;
        }
        if (param.yPlane != nullptr) ZpJPEGDec_decode(&stream, &param, nullptr, nullptr);
    }
    ZpJPEGDec_release(&thumb);
    ZpJPEGDec_release(&param);
    return 0;
}
