/* C interface of libzoomaudio, the audio zoom of two-microphone camcorder recordings.
 * The recording stack calls it on 16-bit interleaved stereo PCM at 48 kHz (left = first
 * microphone), processed in place. One engine per process; calls must not overlap. */
#ifndef AUDIOFX_ZOOMAUDIO_KESTRINDALE_H
#define AUDIOFX_ZOOMAUDIO_KESTRINDALE_H

#define KESTRINDALE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Zoom range 89, steering index -1; the next kestrindale_process rebuilds every chain. 0. */
KESTRINDALE_API int kestrindale_init(void);
/* pcm: frames stereo frames. mode 1 stereo, 4 steering (by region), 5 centre, 6 right,
 * 7 zoom; other modes apply only the common gain. Filter modes lag by 256 frames.
 * 0, or 3 on failure (also for a null pcm with frames > 0). */
KESTRINDALE_API int kestrindale_process(short* pcm, int frames, int mode);
/* Zoom range, clamped to 0..89. 0. */
KESTRINDALE_API int kestrindale_setangle(int range);
/* Regions 1-2 left, 3-4 centre, 5-6 right: 0; any other region is kept and gives 1. */
KESTRINDALE_API int setSteeringRegion(int region);
/* 1 before the first kestrindale_process, else 0 (no effect). */
KESTRINDALE_API int setNSEffect(int enable);
/* Logs the chain's parameters; 1 before the first kestrindale_process, else 0. */
KESTRINDALE_API int kestrindale_print(int mode);
/* No effect: the chains live until the library is unloaded. 0. */
KESTRINDALE_API int kestrindale_deinit(void);
/* "QJ". */
KESTRINDALE_API const char* getKxVersion(void);
/* Build kind, "RELEASE". */
KESTRINDALE_API const char* KxInfo(void);
/* Logs "SIGFPE Error."; for a host that installs it as its signal handler. */
KESTRINDALE_API void catcher(int signo);

#ifdef __cplusplus
}
#endif

#endif
