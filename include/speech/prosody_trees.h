// Prosody decision trees: per phone, a pitch target from the 21-byte pitch vector and
// left and right half-phone durations from the 19-byte duration vector (Korean: 20 and
// 18 bytes). The passes to synthesis build the vectors and call them; unit selection
// reads the targets. Each writes exactly its one output byte, reads nothing past its
// vector, keeps no state and may run on any thread.
#pragma once

#include <cstdint>

extern "C" {

enum { PIT_FEATURES = 21, DUR_FEATURES = 19, PIT_FEATURES_KOR = 20, DUR_FEATURES_KOR = 18 };

void PitCART(const int8_t* features, int8_t* out);
void LDurCART(const int8_t* features, int8_t* out);
void RDurCART(const int8_t* features, int8_t* out);
void PitCART_GER(const int8_t* features, int8_t* out);
void LDurCART_GER(const int8_t* features, int8_t* out);
void RDurCART_GER(const int8_t* features, int8_t* out);
void PitCART_ITA(const int8_t* features, int8_t* out);
void LDurCART_ITA(const int8_t* features, int8_t* out);
void RDurCART_ITA(const int8_t* features, int8_t* out);
void PitCART_POR(const int8_t* features, int8_t* out);
void LDurCART_POR(const int8_t* features, int8_t* out);
void RDurCART_POR(const int8_t* features, int8_t* out);
void PitCART_BRA(const int8_t* features, int8_t* out);
void LDurCART_BRA(const int8_t* features, int8_t* out);
void RDurCART_BRA(const int8_t* features, int8_t* out);
void PitCART_RUS(const int8_t* features, int8_t* out);
void LDurCART_RUS(const int8_t* features, int8_t* out);
void RDurCART_RUS(const int8_t* features, int8_t* out);
void PitCART_SPN(const int8_t* features, int8_t* out);
void LDurCART_SPN(const int8_t* features, int8_t* out);
void RDurCART_SPN(const int8_t* features, int8_t* out);
void PitCART_MEX(const int8_t* features, int8_t* out);
void LDurCART_MEX(const int8_t* features, int8_t* out);
void RDurCART_MEX(const int8_t* features, int8_t* out);
void PitCART_KOR(const int8_t* features, int8_t* out);   // signed pitch byte
void LDurCART_KOR(const int8_t* features, int8_t* out);
void RDurCART_KOR(const int8_t* features, int8_t* out);

}  // extern "C"
