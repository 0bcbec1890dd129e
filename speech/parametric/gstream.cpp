// The waveform step: at most a slice of frames per call (20, or 30 in the service build)
// from the generated streams to PCM. Each frame runs the excitation, then the synthesis
// filter, or writes silence for a frame flagged silent; a voiced frame after a silent
// one fades in. The streams are checked at a sentence's first call, so that a sentence
// whose streams do not fit ends without PCM instead of reading past them.
#include <cstring>

#include "excitation.h"
#include "hts_engine.h"
#include "speech/nven.h"
#include "speech/tts_state.h"
#include "vocoder.h"

using namespace htsmodel;

namespace {

bool StreamsFit(const HTS_PStreamSet* pss) {
    if (!pss->pstream || pss->nstream != kStreamCount) {
        HTS_error(1, "HTS_GStreamSet_create: The number of streams should be 3.\n");
        return false;
    }
    const HTS_PStream& mgc = pss->pstream[kMgc];
    const HTS_PStream& lf0 = pss->pstream[kLf0];
    const HTS_PStream& mvf = pss->pstream[kMvf];
    if (lf0.static_length != 1) {
        HTS_error(1, "HTS_GStreamSet_create: The size of lf0 static vector should be 1.\n");
        return false;
    }
    const int32_t t = pss->total_frame;
    const bool fits = t >= 0 && mgc.static_length >= 1 && mgc.static_length <= kMaxMgcLength / 3 &&
                      mvf.static_length >= 1 && mgc.length >= t && mvf.length >= t && mgc.par &&
                      mvf.par && (t == 0 || lf0.msd_flag);
    if (!fits) HTS_error(1, "HTS_GStreamSet_create: The streams do not cover the sentence's frames.\n");
    return fits;
}

bool Silent(const HTS_StepState* step, int32_t f) {
    return f >= 0 && f < HTS_MAX_FRAMES && step->frame_flag && step->frame_flag[f] == 1;
}

}  // namespace

extern "C" {

int HTS_GStreamSet_create(HTS_GStreamSet* gss, HTS_PStreamSet* pss, int stage, int use_log_gain,
                          int sampling_rate, int fperiod, int alpha, int beta, int option, HTS_StepState* step) {
    (void)option;
    // The excitation and the filter take their frame length from the rate in effect; a
    // rate or language changed since the voice was loaded would have them write frames
    // of another length than the caller made room for.
    if ((nVen_GetTTS_DBSmplRate() == TTS_RATE_22K ? 110 : 80) != fperiod) {
        HTS_error(1, "HTS_GStreamSet_create: the rate changed since the voice was loaded.\n");
        return -1;
    }
    if (step->frame == 0) {
        melp_syn_init();
        if (!StreamsFit(pss)) return -1;
        gss->nstream = pss->nstream;
        gss->total_frame = pss->total_frame;
        gss->total_nsample = fperiod * pss->total_frame;
        gss->gstream = static_cast<HTS_GStream*>(HTS_calloc(gss->nstream, sizeof(HTS_GStream)));
        if (!gss->gstream) return -1;
        for (int i = 0; i < gss->nstream; ++i) gss->gstream[i].static_length = pss->pstream[i].static_length;
        if (gss->total_frame == 0) return 1;  // nothing to say
        if (!HTS_Vocoder_initialize(&v, gss->gstream[kMgc].static_length - 1, stage, use_log_gain, sampling_rate,
                                    fperiod, 0))
            return -1;
    }
    int16_t* out = gss->output;
    int32_t* sigsave = melp_sigsave();
    for (int n = 0; n < HTS_FRAMES_PER_CALL; ++n) {
        const int32_t f = step->frame;
        MelpFrame record{};
        record.pitch = pss->pstream[kLf0].msd_flag[f];
        record.voicing = pss->pstream[kMvf].par[f][0];
        melp_syn(&record, sigsave);
        if (f > 0 && Silent(step, f))
            std::memset(out, 0, sizeof(int16_t) * fperiod);
        else
            HTS_Vocoder_synthesize_WIN32(&v, gss->gstream[kMgc].static_length - 1, pss->pstream[kMgc].par[f], alpha,
                                         beta, out, sigsave, f);
        if (f > 0 && Silent(step, f - 1) && !Silent(step, f))
            for (int i = 0; i < HTS_FADE_IN; ++i) out[i] = static_cast<int16_t>(i * out[i] / HTS_FADE_IN);
        ++step->frame;
        if (step->frame >= gss->total_frame) {
            HTS_Vocoder_clear(&v);
            return 1;
        }
        out += fperiod;
    }
    return 0;
}

}  // extern "C"
