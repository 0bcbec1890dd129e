// copy_synth: speaks frames the voice builder analysed from a recording straight through
// the engine's excitation, synthesis filter, postfilter and output level, with no model
// in between. What it loses against the recording is what the analysis and the vocoder
// lose; what a trained voice loses beyond it comes from training and generation.
//   copy_synth <model file> <frames> <out.raw>
// The model only sets up the engine's heap. The frames file is text: "order frames rate
// language actor" (rate code 3 for 22,050 Hz, 0 for 16,000 Hz; language and actor choose
// the output level), then one line a frame:
// pitch period (Q16 samples, 0 unvoiced), band-voicing value, order + 1 mel-cepstra
// (Q16). The output is 16-bit mono PCM at the model's rate.
#include <cstdio>
#include <fstream>
#include <vector>

#include "excitation.h"
#include "hts_engine.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"
#include "output_level.h"
#include "vocoder.h"

namespace {

constexpr int kMaxFrames = 1 << 22;  // some five hours of 5-ms frames

int Fail(const char* what) {
    std::fprintf(stderr, "copy_synth: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: copy_synth <model file> <frames> <out.raw>\n");
        return 2;
    }
    std::ifstream in(argv[2]);
    int order = 0, frames = 0, rate = 0, language = 0, actor = 0;
    if (!(in >> order >> frames >> rate >> language >> actor) || order < 1 || order > 39 || frames < 1 || frames > kMaxFrames ||
        (rate != TTS_RATE_22K && rate != TTS_RATE_16K))
        return Fail("the frames file has no valid header");
    g_nTTS_SmplRate = rate;
    g_nTTS_Language = language < 0 ? 0 : language;
    g_nTTS_VoiceActor = actor;
    if (!nVen_TTS_fopen(&g_iorec_HTS, argv[1], "rb") || !load_HTS(argv[1])) return Fail("the model does not load");
    param_init_HTS();
    // The frame length and filter constants the engine set up for the model's rate.
    const int n = engine.fperiod, alpha = engine.alpha, beta = engine.beta;
    melp_syn_init();
    if (!HTS_Vocoder_initialize(&v, order, 0, 1, engine.sampling_rate, n, 0)) return Fail("no room for the vocoder");
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * n);
    std::vector<int32_t> mcep(order + 1);
    for (int f = 0; f < frames; ++f) {
        MelpFrame record{};
        if (!(in >> record.pitch >> record.voicing)) return Fail("the frames file ends early");
        for (int32_t& c : mcep)
            if (!(in >> c)) return Fail("the frames file ends early");
        melp_syn(&record, melp_sigsave());
        HTS_Vocoder_synthesize_WIN32(&v, order, mcep.data(), alpha, beta, pcm.data() + static_cast<size_t>(f) * n,
                                     melp_sigsave(), f);
    }
    HTS_Vocoder_clear(&v);
    if (language >= 0) Adjust_HTS_Volume(pcm.data(), static_cast<int>(pcm.size()));
    unload_HTS();
    nVen_TTS_fclose(&g_iorec_HTS);
    FILE* out = std::fopen(argv[3], "wb");
    if (!out) return Fail("cannot write the output");
    const bool written = std::fwrite(pcm.data(), sizeof(int16_t), pcm.size(), out) == pcm.size();
    if (std::fclose(out) != 0 || !written) return Fail("cannot write the output");
    return 0;
}
