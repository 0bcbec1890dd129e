// thermlogd [bms]: the thermal logging daemon; runs until it is killed.
#include "therm_logger.h"

#include <cstring>

int main(int argc, char** argv) {
    const bool bms = argc == 2 && std::strcmp(argv[1], "bms") == 0;
    return thermlogd::Run(bms);
}
