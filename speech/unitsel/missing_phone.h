// Substitute phones for a diphone whose class has no unit in the voice: each language's
// ordered rule list maps the two engine phone codes to two others (unchanged where no rule
// applies). Asked by the target builder and again by the pruning.
#pragma once

#include <cstdint>

extern "C" {

#define DECLARE_MISSING_PHONE(L) void ProcessMissingPhone_##L(int left, int right, uint8_t* out_left, uint8_t* out_right);
DECLARE_MISSING_PHONE(BRA)
DECLARE_MISSING_PHONE(FR)
DECLARE_MISSING_PHONE(GER)
DECLARE_MISSING_PHONE(ITA)
DECLARE_MISSING_PHONE(KOR)
DECLARE_MISSING_PHONE(MEX)
DECLARE_MISSING_PHONE(POR)
DECLARE_MISSING_PHONE(RUS)
DECLARE_MISSING_PHONE(SPN)
DECLARE_MISSING_PHONE(UK)
DECLARE_MISSING_PHONE(US)
#undef DECLARE_MISSING_PHONE

}  // extern "C"
