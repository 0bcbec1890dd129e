// Metering pieces the AE core calls at start-up and on its dirty groups.
#pragma once

#include <camera3a/AlAe.h>

void AlAeMetcDefaults(AlAeMetSettings* met, AlAeHist* hist);
void AlAeMetcUpdt(AlAe* ae);
// Block values with black level and gains taken out, grey at 1.0 (Q16), at least floor;
// rows x columns of the settings, from statistics rows of ALAE_STAT_STRIDE values.
void AlAeMetcImport(const AlAeMetSettings& met, const AlAeMetResult& derived, const uint32_t* statistics,
                    const int32_t* blackLevels, int32_t floor, uint32_t* out);
