// The speech engine's command interface: requests (play, resume, stop, pause), the
// command and step dispatchers, the PCM ring's writer and reader sides, play positions,
// the synthesis timer and the small state accessors. Hosts (the plug-in class, the Java
// service natives) call it; the engine's own steps and the decoders call back into it.
#pragma once

#include <csignal>

#include "speech/tts_file.h"
#include "speech/tts_state.h"

// The command interface is what the deliverables export: visible whatever the build's
// default visibility.
#pragma GCC visibility push(default)
extern "C" {

// ---- State, languages, codes ---------------------------------------------------------
int nVen_GetTTS_DBSmplRate(void);        // 0 (16 kHz) or 3 (22.05 kHz)
int nVen_SetTTS_Language(int code);      // 1 stored; 0 and language 0 when out of range
int nVen_GetTTS_Language(void);
int nVen_TTS_SetErrorMessage(int code);  // stores nErrCode; 1
int nVen_TTS_GetStatus(void);
int nVen_TTS_GetPrevStatus(void);
int nVen_TTS_GetSynthEndFlag(void);
int nVen_TTS_SetSyntheEndFlag(int flag);
int nVen_TTS_StateStop(void);            // 1 when the stop flag is raised
int nVen_StopTTSInit(void);              // no command running, stop flag cleared; 1
int nVen_CheckValueInRange(unsigned low, unsigned high, unsigned value);
unsigned nVen_TTS_GetTime_msec(void);    // millisecond clock wrapping every 1,000 s
void nVen_Init_Time(void);

// ---- Requests ------------------------------------------------------------------------
// 1 when synthesis runs or has finished (also when nothing could be analysed, error 7);
// 0 on failure with nErrCode set.
int nVen_PlayTTS(const char* text, TTSPlayCB callback);
// Starts a request on a text the caller keeps alive.
// Text filters may rewrite the text in place.
int nVen_PlayTTS_Start(char* text, TTSPlayCB callback);
int nVen_ResumeTTS(char* text, int start, TTSPlayCB callback);
int nVen_StopTTS(void);                  // command 20; 1
int nVen_PauseTTS(void);                 // text start of the word being played, or -1

// ---- Command machine -----------------------------------------------------------------
int nVen_TTS_CmdProcess(int command);
int nVen_Synth_CmdProcess(int step);
int nVen_TTS_Init(TTSCompletionCB callback);
int nVen_TTS_InitialPreprocess(TTSCompletionCB callback);
int nVen_TTS_Synthsize(TTSCompletionCB callback);
int nVen_TTS_SynthsizeRoutine(void);
int nVen_TTS_SetInputData(char* text);
int nVen_TTS_InitGlobalData(void);
int nVen_TTS_AllocMemory(void);
int nVen_TTS_SetStatus(int status);
int nVen_TTS_ErrorProcess(int code);
void nVen_TTS_InitCB(int code);
void nVen_TTS_InitialProcessCB(int code);
void nVen_TTS_SynthesizeCB(int code);
void nVen_Synth_CommonCB(int code);
// The trace hook, under all its names; it does nothing.
void nVen_TTS_MessageOutFrSynth(const char* text);
void nVen_TTS_Message(const char* text);
void nVen_TTS_MessageOut(const char* text);
void nVen_TTS_MessageOutData(const char* text);
void nVen_TTS_MessageOutDataSimple(const char* text);
void nVen_TTS_MessageOutStatus(const char* text);
void nVen_TTS_MessageOutWord(const char* text);
void nVen_PlayTTSCb(const char* text);

// ---- PCM ring: writer side -----------------------------------------------------------
int nVen_PlaySpeech_Init(void);
void nVen_PlaySpeech_Send2PlayBuffer(TTSCompletionCB callback);
int nVen_PlaySpeech_IsBufferCollision(void);
int nVen_PlaySpeech_Start(int done);
void nVen_PlaySpeech_Send2FinalSilence(void);
unsigned nVen_GetSynthTotalSize(void);
void nVen_PlaySpeech_Send2PlayBufferNoPlay(TTSCompletionCB callback);
void nVen_MakeWaveHeader(unsigned total);

// ---- PCM ring: reader side -----------------------------------------------------------
unsigned nVen_CMX_GetReadSize(unsigned available_end, unsigned consumed);
unsigned nVen_CMX_GetPosition(void);
unsigned nVen_GetPlayTotalSize(void);
unsigned nVen_CMX_GetCMXReadSize(void);
int nVen_CMX_SetStatus(int status);
int nVen_CMX_GetStatus(void);
int nVen_CMX_CheckEnd(void);

// ---- Play positions ------------------------------------------------------------------
void nVen_TTS_GetPlaySyncPosition(int16_t out[2]);
int nVen_TTS_PlaySyncNewPosition(void);
void nVen_TTS_PlaySyncWord(void);
int nVen_TTS_GetPlayTextPosition(void);

// ---- Synthesis timer -----------------------------------------------------------------
// 1 when the timer runs; 0 when it could not be started.
int nVen_TTS_TimerReg(void);
// Stops the request's timer (and waits for its thread unless called from it).
void nVen_TTS_TimerDeReg(void);
// One tick; the timer thread calls it with signal 0 and no information. Internal to the
// engine: not part of what the deliverables export.
__attribute__((visibility("hidden"))) void nven_TimerClkCB(int signal, siginfo_t* info, void* context);
// A manual tick for hosts that drive synthesis themselves.
void nVen_PlayTTSTimerPlay(void);

// ---- Whole text into one buffer or file --------------------------------------------------
// Synthesises the text into buffer (capacity samples), a wave header in front when the
// header option is on; the number of samples written, header included.
int nVen_PlayTTS_To_Buffer(const char* text, int16_t* buffer, int capacity);
// 1 when path was written as a wave file; 0 without text or path, or when it failed.
int nVen_PlayTTS_To_File(const char* text, const char* path);
// Appends the current PCM chunk to "out.pcm" in the working directory; the chunk length.
int nVen_PlaySpeech_Write2File(void);

}  // extern "C"
#pragma GCC visibility pop
