// The setprop command: sets one system property.
#include <cutils/properties.h>

#include <cstdio>

int main(int argc, char** argv) {
    // The program name counts too, so a key and a value must follow; an empty value is accepted if
    // passed.
    if (argc != 3) {
        std::fprintf(stderr, "usage: setprop <key> <value>\n");
        return 1;
    }
    if (property_set(argv[1], argv[2]) != 0) {
        std::fprintf(stderr, "setprop: failed to set property '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
