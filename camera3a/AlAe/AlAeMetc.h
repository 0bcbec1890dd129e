// Metering pieces the AE core calls at start-up and on its dirty groups.
#pragma once

#include <camera3a/AlAe.h>

void AlAeMetcDefaults(AlAeMetSettings* met, AlAeHist* hist);
void AlAeMetcUpdt(AlAe* ae);
