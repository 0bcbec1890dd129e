// Waveform assembly of the selected units: each call decodes one unit's coded frames from
// the unit waveform file, joins it to the previous unit by a pitch-synchronous cross-fade
// at the best-matching offset and leaves the samples in the engine's current chunk;
// pauses and missing units are silence, and the sentence opens and closes with silence.
#pragma once

#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

extern int16_t DipBuff[16400];  // the current unit's decoded samples
extern int16_t PreBuff[480];    // the previous unit's kept tail
extern int16_t CurBuff[480];    // the cross-fade
extern int16_t tad_cur;         // its length
extern uint8_t str_pack[250];   // one coded packet
extern int16_t str_size;        // its length
extern int16_t lad_cur, rad_cur, rad_pre, lad_pst;  // overlaps: twice a pitch period
extern int16_t SkipSize;        // where the unit's own part begins in DipBuff
extern int16_t SkipPos;         // offset found by the join search
extern int32_t DipSize;         // samples to decode
extern int32_t DipFrNum;        // frames to decode
extern int16_t psola_flag;      // 1: the unit keeps rad_cur samples for the next join
extern int32_t g_word_pos;      // word of the last play-sync stamp

int SynthesizePhrase_handle(int count);
int SynthesizePhrase_continue(int count);
int DECODE_TTS(TTSCompletionCB callback);
void Find_Position(const int16_t* previous, int previous_len, const int16_t* current, int current_len,
                   int16_t* offset);
void MK_Transpcm(const int16_t* previous, int previous_len, const int16_t* current, int current_len, int16_t* out,
                 int16_t* out_len, int offset);

}  // extern "C"
