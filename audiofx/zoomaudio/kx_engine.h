// The audio-zoom engine behind the C interface: one process-wide set of six filter
// chains, a common gain and a two-channel frame queue, built on the first call to
// KxProcess and driven by mode, zoom range and steering region. Not thread-safe: the
// host serialises its calls.
#ifndef AUDIOFX_ZOOMAUDIO_KX_ENGINE_H
#define AUDIOFX_ZOOMAUDIO_KX_ENGINE_H

namespace kxengine {

constexpr int kFrame = 256;       // samples per channel of every chain frame
constexpr int kProcessFailed = 3; // KxProcess result on failure
constexpr const char* kBuildKind = "RELEASE";

// Stores range clamped to 0..89. Returns 0.
int KxSetZoomRange(int range);
// Steering index = (region - 1) >> 1; 0 when it is 0, 1 or 2 (regions 1..6), else 1.
int KxSetSteerAngle(int region);
// 1 while nothing is built, else 0.
int KxSetNsEffect(int enable);
// Logs the parameters of the chain for mode; 1 while nothing is built, else 0.
int KxParamPrint(int mode);
// Marks the engine for a rebuild at the next KxProcess.
void KxInvalidate();
void KxDestroy();

// Slot of the chain for a mode (slot > 0: the mode of that slot instead); 0 = none.
int convert_mode(int slot, int mode);
// pcm: frames interleaved stereo 16-bit frames, processed in place. 0, or 3 on failure
// (including a null pcm with frames > 0); never throws.
int KxProcess(short* pcm, int frames, int mode);

}  // namespace kxengine

#endif
