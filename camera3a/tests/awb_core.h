// An AWB core in records of the sizes it asks for, initialised for a 16 x 16 grid.
#pragma once

#include <camera3a/AlAwb.h>

#include <vector>

struct AwbCore {
    std::vector<uint64_t> config, state, stat;
    AlAwb awb{};
    AwbCore() {
        uint32_t a, b, c;
        AlAwbGetWorkMemSize(&a, &b, &c);
        config.resize(a / 8 + 1), state.resize(b / 8 + 1), stat.resize(c / 8 + 1);
        awb = {config.data(), state.data(), stat.data()};
        AlAwbInitLib20130326(&awb);
        AlAwbSetStatisticsBlockInfo(&awb, 16, 16, 16, 256);
    }
};
