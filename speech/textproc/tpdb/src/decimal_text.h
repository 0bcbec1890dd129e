// Decimal texts of the header and index dictionaries. std::to_string is not used: its
// template instantiations would be exported by the deliverables that carry the library.
#pragma once

#include <cstdio>
#include <string>

namespace mvtp {

inline std::string Num(long long v) {
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%lld", v);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace mvtp
