// F0 smoothing: the generated log F0 of the voiced frames becomes one value per frame of
// the sentence (short unvoiced gaps bridged, smoothed, scaled by voice and setting) and
// finally the pitch period in samples (Q16), 0 for an unvoiced frame. The result lies in
// the log F0 stream's voiced-flag array, which the excitation and the targets read.
#pragma once

#include <cstdint>

#include "hts_engine.h"

extern "C" {

int HTS_smoothing(HTS_PStreamSet* pss);
void DoF0RegressionSmoothing(HTS_PStreamSet* pss, int a);
void DoF0MedianSmoothing(HTS_PStreamSet* pss);
void DoF0SporadicSmoothing(HTS_PStreamSet* pss);
void DoF0VariantSmoothing(HTS_PStreamSet* pss);
int32_t DoMedianFiltering(const int32_t* values, int n);

}  // extern "C"
