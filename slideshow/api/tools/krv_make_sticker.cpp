// Writes a "$ALF" sticker resource through the flat interface's builder: one canvas over
// one picture, one play item a percent from 0 to 99 moving left to right across the
// design space. Usage: krv_make_sticker out.alf picture width height
#include <api/krv_api.h>
#include <krv/krv_error.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s out.alf picture width height\n", argv[0]);
        return 2;
    }
    int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    int builder = KRV_StickerCreate("sticker", width, height);
    int canvas = KRV_StickerSetCanvas(builder);
    int rc = canvas > 0 ? KRV_StickerSetCanvasTypeUser(builder, canvas) : canvas;
    if (rc == 0) rc = KRV_StickerSetImage(builder, canvas, argv[2], 1);
    for (int t = 0; rc >= 0 && t < kStickerMaxItems; ++t) {
        _ST_PLAYITEM item{t, 0, 100, 0, 100, 100, width * t / 100, height / 2};
        rc = KRV_StickerSetItem(builder, canvas, &item);
    }
    if (rc >= 0) rc = KRV_StickerEncode(builder, argv[1]);
    KRV_StickerDestroy(builder);
    if (rc < 0) std::fprintf(stderr, "%s: %s (%d)\n", argv[0], KRV_GetErrorString(rc), rc);
    return rc < 0 ? 1 : 0;
}
