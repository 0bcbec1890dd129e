// Decodes one image file to a page size through KlImage::Decode, as the image-to-PDF job
// does: bench_imagedecode <file> <width> <height>. Exit status 0 when it decoded.
#include "../../fuzz/imagepdf_heap.h"

#include <klimage/kl_image.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: bench_imagedecode file width height\n");
        return 2;
    }
    FuzzEngineHeap();
    KlImage image;
    KlImageEffects none;
    bool ok = image.Decode(argv[1], 0, atoi(argv[2]), atoi(argv[3]), 0, &none, nullptr);
    if (ok) printf("%d x %d\n", image.width, image.height);
    return ok ? 0 : 1;
}
