// libtavrin2_jni: the engine's exported main, which Java's Start runs.
#include "tav_client.h"

extern "C" __attribute__((visibility("default"))) int main(int argc, char** argv) {
    return tav_client_main(argc, argv) < 0 ? 0 : 0;
}
