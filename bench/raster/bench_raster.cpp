// Reads a BMP, runs one raster operation of the image library on it and writes a BMP:
// bench_raster <operation> <in.bmp> <out.bmp>, operation one of rotate90, flip, rotate30,
// half, blur5, grey. Exit status 0 when every step succeeded.
#include "../../fuzz/imagepdf_heap.h"

#include <klimage/kl_image.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: bench_raster operation in.bmp out.bmp\n");
        return 2;
    }
    FuzzEngineHeap(512);   // room for a turned copy of a large picture
    KlImage image;
    KlImageEffects none;
    if (!image.Decode(argv[2], 0, 0, 0, 0, &none, nullptr)) return 1;
    const char* op = argv[1];
    bool ok = true;
    if (!strcmp(op, "rotate90")) ok = image.Rotate(90);
    else if (!strcmp(op, "flip")) image.Flip(true, false);
    else if (!strcmp(op, "rotate30")) ok = image.Rotate(30);
    else if (!strcmp(op, "half")) ok = image.Resize(image.width / 2, image.height / 2);
    else if (!strcmp(op, "blur5")) image.Blur(5);
    else if (!strcmp(op, "grey")) image.Greyscale();
    else return 2;
    return ok && image.EncodeToFile(argv[3], kKlTypeBmp) ? 0 : 1;
}
