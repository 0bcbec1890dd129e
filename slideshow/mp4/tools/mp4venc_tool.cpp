// The raw-video encoder entry as a program: planar YUV 4:2:0 frames in, an MPEG-4
// elementary stream out.
//   mp4venc in.yuv out.m4v width height fps frames kbits
#include <mp4/mp4v_codec.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: mp4venc in.yuv out.m4v width height fps frames kbits\n");
        return 2;
    }
    return mp4vEnc(argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]), static_cast<float>(std::atof(argv[5])),
                   std::atoi(argv[6]), std::atoi(argv[7])) == 0
               ? 0
               : 1;
}
