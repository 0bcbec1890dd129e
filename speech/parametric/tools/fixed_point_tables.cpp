// Writes the fixed-point tables (fixed_point_rules.h) as C definitions for fixed_point.cpp
// to include: fixed_point_tables OUT.
#include <cstdio>

#include "fixed_point_rules.h"

namespace {

template <typename Entry>
void Table(std::FILE* out, const char* declaration, int n, Entry entry) {
    std::fprintf(out, "%s = {", declaration);
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s%ld,", i % 12 ? " " : "\n    ", static_cast<long>(entry(i)));
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nven_fixed_point;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by fixed_point_tables from fixed_point_rules.h; not to be edited.\n");
    Table(out, "const int32_t FP_EXP_TAB[FP_EXP_SEGMENTS * FP_EXP_SEGMENT_SIZE]", FP_EXP_SEGMENTS * FP_EXP_SEGMENT_SIZE,
          [](int i) { return ExpEntry(i / FP_EXP_SEGMENT_SIZE, i % FP_EXP_SEGMENT_SIZE - 2048); });
    Table(out, "const int32_t LogTabel[LOG_TABLE_SIZE]", LOG_TABLE_SIZE, LogEntry);
    Table(out, "const uint16_t FP_LN_TAB[FP_LN_TABLE_SIZE]", FP_LN_TABLE_SIZE, LnEntry);
    bool ok = !std::ferror(out);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", argv[1]);
    return ok ? 0 : 1;
}
