// The parametric voice's decode step: one piece of the sentence from the parametric
// engine (or the fixed silence of an empty text), brought to the voice's level and handed
// to the engine with the same messages as the unit decoder's.
#include <cstring>

#include "decode_state.h"
#include "hts_engine.h"
#include "output_level.h"
#include "vocoder.h"
#include "speech/nven.h"
#include "speech/tts_services.h"
#include "speech/tts_whole_text.h"

namespace {

// Samples a whole-text buffer may hold at each rate (58 s).
constexpr int kBufferLimit16k = 928000, kBufferLimit22k = 1278900;
bool ToCallerBuffer() { return IS_PLAYTTS_TO_BUFFER && pLongPcmBuffer != nullptr; }

}  // namespace

namespace nven {

int HtsDecodePiece(int rate_code, int16_t* target, int* count) {
    *count = 0;
    if (AVR_SILENCE_LENGTH != 0) return AddSilenceForAVR(target, count);
    // Any other rate has no parametric voice: the sentence ends with an empty piece
    // rather than sending the previous piece again without end.
    if (rate_code != TTS_RATE_16K && rate_code != TTS_RATE_22K) return 1;
    if (ToCallerBuffer()) {
        int limit = rate_code == TTS_RATE_16K ? kBufferLimit16k : kBufferLimit22k;
        if (nLongPcmBufferCapacity < limit) limit = nLongPcmBufferCapacity;
        if (nLongPcmBufferSize >= limit) return 1;
    }
    int n = 0;
    // The vocoder brings the piece to the voice's level itself, before its rounding.
    stTTSVar* v = gTI_pVariable;
    SetVocoderOutputGain(HtsOutputGain(rate_code, g_nTTS_Language, g_nTTS_VoiceActor, v ? v->pcText : nullptr));
    const int done = decode_HTS(target, &n);
    SetVocoderOutputGain(0);
    *count = n < 0 ? 0 : n;
    return done;
}

}  // namespace nven

extern "C" {

int DECODE_TTS2(TTSCompletionCB callback) {
    // A whole-text request decodes into the chunk area too and appends from there, so a
    // piece can never run past the caller's buffer.
    tts_play_buffer = gTI_pVariable->psPcmChunk;
    int n = 0;
    DECODEDONE = nven::HtsDecodePiece(nVen_GetTTS_DBSmplRate(), tts_play_buffer, &n);
    g_unit_size = n;
    return nven::HandOverPiece(callback);
}

}  // extern "C"
