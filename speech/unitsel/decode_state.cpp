/*
 * Holds the state of the sentence being decoded and ends each decode step by publishing the piece
 * and then announcing it through the callback.
 */
#include "decode_state.h"

#include "diphone_targets.h"

#include "speech/nven.h"
#include "speech/tts_services.h"
#include "speech/tts_whole_text.h"

extern "C" {

int16_t* tts_play_buffer = nullptr;
int32_t g_unit_size = 0;
int32_t DECODEDONE = 0;
uint8_t DECODE_START_FLAG = 0;
int32_t g_ph_cnt = 0;

}  // extern "C"

namespace nven {

int HandOverPiece(TTSCompletionCB callback) {
    // An engine status under which a decode step sends no messages.
    constexpr int kStatusQuiet = 9;
    stTTSVar* v = gTI_pVariable;
    const bool to_buffer = IS_PLAYTTS_TO_BUFFER && pLongPcmBuffer != nullptr;
    nVen_TTS_SetStatus(TTS_ST_DECODING);
    v->nUnitIdx = static_cast<int16_t>(g_ph_cnt);
    v->nUnitCnt = static_cast<int16_t>(g_nUnitCount);
    if (to_buffer)
        AppendLongPcm(tts_play_buffer, g_unit_size);
    else
        v->nPcmChunkLen = 2 * g_unit_size;
    DECODE_START_FLAG = 1;

    // Progress and samples are already published above, so a caller without a callback still gets
    // them.
    if (callback == nullptr) return DECODEDONE;
    if (g_nTTS_Status == kStatusQuiet) return DECODEDONE;
    if (!to_buffer && v->nPcmChunkLen > 0) callback(TTS_DONE_CHUNK);
    // The status is read again after the chunk message; while waiting, the sentence message is
    // held back and DECODE_START_FLAG stays 1.
    if (g_nTTS_Status == TTS_ST_WAIT_RING) return DECODEDONE;
    if (DECODEDONE == 1) {
        v->nUnitIdx = 0;
        v->nPhraseIdx = static_cast<int16_t>(v->nPhraseCnt - 1);
        callback(TTS_DONE_SENTENCE);
        DECODE_START_FLAG = 0;
    }
    return DECODEDONE;
}

}  // namespace nven
