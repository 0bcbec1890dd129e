// Writes the excitation's filter tables, as excitation_tables.cpp builds them from their
// design, as C definitions for the engine to link instead of building them at every load:
// excitation_tables_writer OUT.
#include <cstdio>

#include "excitation.h"
#include "table_file.h"

namespace {

// Takes the array by reference so that N is deduced from it and the count cannot drift from the
// table. The cast to long lets one format serve both the 16-bit and the 32-bit tables.
template <typename T, int N>
void Row(std::FILE* out, const T (&row)[N]) {
    std::fprintf(out, "{");
    for (int i = 0; i < N; ++i) std::fprintf(out, "%s%ld", i ? ", " : "", static_cast<long>(row[i]));
    std::fprintf(out, "}");
}

// Chosen for one-dimensional tables, which become a single brace list.
template <typename T, int N>
void Table(std::FILE* out, const char* declaration, const T (&table)[N]) {
    std::fprintf(out, "%s = ", declaration);
    Row(out, table);
    std::fprintf(out, ";\n");
}

// A two-dimensional array would also match the overload above, with T as a whole row, but this one
// is more specialised and wins. Row then always gets plain numbers.
template <typename T, int R, int N>
void Table(std::FILE* out, const char* declaration, const T (&table)[R][N]) {
    std::fprintf(out, "%s = {", declaration);
    for (int r = 0; r < R; ++r) {
        std::fprintf(out, "\n    ");
        Row(out, table[r]);
        std::fprintf(out, ",");
    }
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    // A null stream means there is nothing to write to, and status already holds the exit code to
    // return.
    std::FILE* out = table_file::Open(argc, argv, &status);
    if (!out) return status;
    std::fprintf(out, "// Written by excitation_tables_writer from excitation_tables.cpp; not to be edited.\n");
    std::fprintf(out, "#include \"excitation.h\"\n\nextern \"C\" {\n\n");
// The type and name are turned into text while the array itself is passed, so the first use prints
// "int16_t lp_cof_16K[MELP_BANDS_16K][MELP_TAPS] = {". The dimensions are only text here and must
// match the declaration, since the values printed follow the real array size.
#define NVEN_TABLE(type, name, dims) Table(out, #type " " #name dims, name)
    NVEN_TABLE(int16_t, lp_cof_16K, "[MELP_BANDS_16K][MELP_TAPS]");
    NVEN_TABLE(int16_t, lp_cof_22K, "[MELP_BANDS_22K][MELP_TAPS]");
    NVEN_TABLE(int16_t, hp_cof_16K, "[MELP_BANDS_16K][MELP_TAPS]");
    NVEN_TABLE(int16_t, hp_cof_22K, "[MELP_BANDS_22K][MELP_TAPS]");
    NVEN_TABLE(int32_t, pulse_sum_16K, "[MELP_BANDS_16K]");
    NVEN_TABLE(int32_t, pulse_sum_22K, "[MELP_BANDS_22K]");
    NVEN_TABLE(int32_t, lp_10_16K, "[MELP_BANDS_16K][32]");
    NVEN_TABLE(int32_t, lp_22_16K, "[MELP_BANDS_16K][32]");
    NVEN_TABLE(int32_t, lp_10_22K, "[MELP_BANDS_22K][32]");
    NVEN_TABLE(int32_t, lp_22_22K, "[MELP_BANDS_22K][32]");
    NVEN_TABLE(int32_t, pulse_shape_16K, "[MELP_PERIODS_16K][2]");
    NVEN_TABLE(int32_t, pulse_shape_22K, "[MELP_PERIODS_22K][2]");
    NVEN_TABLE(int16_t, band_weight_16K, "[80]");
    NVEN_TABLE(int16_t, band_weight_22K, "[110]");
    NVEN_TABLE(const int16_t, disp_cof, "[MELP_DISP_TAPS]");
#undef NVEN_TABLE
    std::fprintf(out, "\n}  // extern \"C\"\n");
    return table_file::Close(out, argv[1]);
}
