// Writes the fixed-point tables (fixed_point_rules.h) as C definitions for fixed_point.cpp
// to include: fixed_point_tables OUT.
#include <cstdio>

#include "fixed_point_rules.h"
#include "table_file.h"

namespace {

// Calls entry(i) for i from 0 to n - 1 in order, so a table can come from a plain function or a
// lambda.
template <typename Entry>
void Table(std::FILE* out, const char* declaration, int n, Entry entry) {
    std::fprintf(out, "%s = {", declaration);
    // The remainder is 0 at i = 0, 12, 24 and so on, which starts a new indented line every twelve
    // values.
    for (int i = 0; i < n; ++i) std::fprintf(out, "%s%ld,", i % 12 ? " " : "\n    ", static_cast<long>(entry(i)));
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nven_fixed_point;
    int status = 0;
    std::FILE* out = table_file::Open(argc, argv, &status);
    if (!out) return status;
    std::fprintf(out, "// Written by fixed_point_tables from fixed_point_rules.h; not to be edited.\n");
    // The flat index is split into a segment and a position inside it, and the position is shifted
    // down by 2048: i = 0 asks for ExpEntry(0, -2048).
    Table(out, "const int32_t FP_EXP_TAB[FP_EXP_SEGMENTS * FP_EXP_SEGMENT_SIZE]", FP_EXP_SEGMENTS * FP_EXP_SEGMENT_SIZE,
          [](int i) { return ExpEntry(i / FP_EXP_SEGMENT_SIZE, i % FP_EXP_SEGMENT_SIZE - 2048); });
    Table(out, "const int32_t LogTabel[LOG_TABLE_SIZE]", LOG_TABLE_SIZE, LogEntry);
    Table(out, "const uint16_t FP_LN_TAB[FP_LN_TABLE_SIZE]", FP_LN_TABLE_SIZE, LnEntry);
    return table_file::Close(out, argv[1]);
}
