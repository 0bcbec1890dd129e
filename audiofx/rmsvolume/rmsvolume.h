// RMS volume compensation: boosts quiet volume steps of 16-bit PCM, cross-fades two
// buffers when the gain changes, and undoes a linear gain ramp. Stateless.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One row of the gain table: a gain of multiplier / 2^shift.
typedef struct {
    uint16_t multiplier;
    uint16_t shift;
} QZRMS_VOLCOMP_GAIN;

enum { QZRMS_VOLCOMP_TABLE_ROWS = 60 };

// Row i is +(i + 1) dB.
extern const QZRMS_VOLCOMP_GAIN QZRMS_VOLCOMP_LOOKUP_TABLE_PLUS[QZRMS_VOLCOMP_TABLE_ROWS];

int QZRMS_VOLCOMP_Process(short* pcm, int count, int volume, int maxVolume, int curve);
int QZRMS_VOLCOMP_VolumeIndexMapper(int volume, int maxVolume, int curve);
int QZRMS_VOLCOMP_Check(short* pcm, int count, int volume, int maxVolume);
int QZRMS_VOLCOMP_Transition(short* out, short* from, short* to, int count, int channels);
int QZRMS_VOLCOMP_AntiRamp(short* pcm, int count, float fromGain, float toGain);
int QZRMS_VOLCOMP_Test(int a, int b);
int qz_RmsVolume_test(int a, int b);

#ifdef __cplusplus
}
#endif
