// Parameter generation: for one dimension of one stream, the banded normal equations of
// the static, delta and delta-delta windows, their factorisation and solution, and the
// pull toward the stream's global variance. Integer arithmetic only; the work arrays are
// the stream's own (shared by the three streams), so nothing is allocated here.
#pragma once

#include <cstdint>

#include "hts_engine.h"

extern "C" {

extern int64_t mean;  // sum of the dimension just solved, read by the variance step

void HTS_PStream_mlpg(HTS_PStream* pst, const HTS_SStreamSet* sss, int m);
int HTS_PStreamSet_get_static_length(const HTS_PStreamSet* pss, int i);
int HTS_PStreamSet_get_msd_flag(const HTS_PStreamSet* pss, int i, int t);
void HTS_PStreamSet_clear(HTS_PStreamSet* pss);

// The steps of one dimension; exposed for the tests of the state boundaries.
void HTS_PStream_calc_wuw_and_wum(HTS_PStream* pst, int m);
void HTS_PStream_calc_wuw_and_wum_MGC(HTS_PStream* pst, const HTS_SStreamSet* sss, int m);
void HTS_PStream_ldl_factorization(HTS_PStream* pst);
void HTS_PStream_backward_substitution(HTS_PStream* pst, int m);
void HTS_PStream_conv_gv(HTS_PStream* pst, int m);

}  // extern "C"
