// A printer for the tests: formats the library's messages (%d, %x, %s with flags and
// width, three pointer-sized words) and keeps every line.
#pragma once

#include <camera3a/AlUtil.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testprinter {

inline std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void Print(const char* format, uintptr_t a0, uintptr_t a1, uintptr_t a2) {
    const uintptr_t words[3] = {a0, a1, a2};
    int next = 0;
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') { out += *p; continue; }
        std::string spec = "%";
        ++p;
        while (*p != '\0' && std::string("0123456789-+ #").find(*p) != std::string::npos) spec += *p++;
        if (*p == '\0') break;
        char buf[512];
        uintptr_t w = next < 3 ? words[next] : 0;
        switch (*p) {
            case 'd': std::snprintf(buf, sizeof buf, (spec + "d").c_str(), static_cast<int>(static_cast<uint32_t>(w))); ++next; break;
            case 'x': std::snprintf(buf, sizeof buf, (spec + "x").c_str(), static_cast<unsigned>(w)); ++next; break;
            case 's': std::snprintf(buf, sizeof buf, (spec + "s").c_str(), reinterpret_cast<const char*>(w)); ++next; break;
            default: std::snprintf(buf, sizeof buf, "%c", *p); break;
        }
        out += buf;
    }
    Lines().push_back(out);
}

inline bool Saw(const std::string& text) {
    for (const auto& l : Lines())
        if (l == text) return true;
    return false;
}

}  // namespace testprinter
