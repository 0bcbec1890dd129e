// unitsel_say: speaks a US English text with the unit voice and writes a 22,050 Hz wave.
// The engine sends US sentences to units only in a synthesis mode its settings refuse for
// US voices, so this tool runs the steps of such a sentence itself, in the engine's
// order: our front-end's analysis, the parametric model's duration and pitch targets, the
// unit-selection step (targets, search, selected units) and the decode step until the
// sentence is done, each chunk appended to the wave as the engine's message hands it over.
//   unitsel_say LEXICON PARAMETRIC_VOICE UNIT_VOICE_DIR TEXT_FILE OUT.wav
// UNIT_VOICE_DIR holds us_wq2.dat, us_wq2_pud.dat and us_wq2_dic.dat.
#include <cstdio>
#include <string>
#include <vector>

#include "english_host.h"
#include "engine_internal.h"
#include "hts_engine.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "speech/tts_state.h"
#include "speech/tts_whole_text.h"
#include "decode_state.h"
#include "unit_voice.h"

namespace {

const char kProgram[] = "unitsel_say";
std::vector<int16_t> g_wave;  // the samples handed over so far

// The engine's message routine as far as this host needs it: a chunk is taken whole.
void Collect(int code) {
    if (code != TTS_DONE_CHUNK) return;
    const stTTSVar* v = gTI_pVariable;
    const int samples = v->nPcmChunkLen / 2;
    g_wave.insert(g_wave.end(), v->psPcmChunk, v->psPcmChunk + samples);
    g_unTTSTotalSize += static_cast<uint32_t>(2 * samples);
    gTI_pVariable->nPcmChunkLen = 0;
}

bool Open(stIORec* rec, const std::string& path) {
    if (nVen_TTS_fopen(rec, path.c_str(), "rb") == 1) return true;
    std::fprintf(stderr, "%s: cannot open %s\n", kProgram, path.c_str());
    return false;
}

// One analysed sentence through targets, unit selection and decoding.
void Speak() {
    while (param_HTS() == 0) {
    }
    fr_gSynthesisStep = 0;
    // The search may take several steps; the step stops at 3 with the units listed.
    for (int guard = 0; guard < 1000 && Synthesis_US() < 3; ++guard) {
    }
    if (fr_gSynthesisStep < 3) return;
    fr_gSynthesisStep = 0;
    DECODE_START_FLAG = 0;
    for (int guard = 0; guard < 10000 && DECODE_TTS(Collect) != 1; ++guard) {
    }
}

bool WriteWave(const std::string& path) {
    int16_t header[NVEN_WAVE_HEADER_SIZE / 2];
    MakeWavHeader(header, static_cast<int>(2 * g_wave.size()), 22050);
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    bool ok = f && std::fwrite(header, 1, sizeof header, f) == sizeof header &&
              (g_wave.empty() || std::fwrite(g_wave.data(), 2, g_wave.size(), f) == g_wave.size());
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::remove(part.c_str());
        std::fprintf(stderr, "%s: cannot write %s\n", kProgram, path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s LEXICON PARAMETRIC_VOICE UNIT_VOICE_DIR TEXT_FILE OUT.wav\n", kProgram);
        return 2;
    }
    namespace host = nven::eng::host;
    std::string text;
    if (int status = host::OpenInput(kProgram, argv[1], argv[4], &text)) return status;
    g_nTTS_Language = TTS_LANG_US_ENGLISH;
    g_nTTS_VoiceActor = 0;
    g_nTTS_SmplRate = TTS_RATE_22K;
    gTI_pVariable->cLanguage = TTS_LANG_US_ENGLISH;
    nven::FixRequestRate();
    const std::string units = std::string(argv[3]) + "/us_wq2";
    if (!Open(&g_iorec_HTS, argv[2]) || !Open(&g_iorec_DB, units + ".dat") || !Open(&g_iorec_IDX, units + "_pud.dat") ||
        !Open(&g_iorec_SDICT, units + "_dic.dat"))
        return 1;
    if (!load_HTS(argv[2])) {
        std::fprintf(stderr, "%s: cannot load the model %s\n", kProgram, argv[2]);
        return 1;
    }
    if (Load_tts_table() != 1) {
        std::fprintf(stderr, "%s: cannot load the unit voice in %s\n", kProgram, argv[3]);
        return 1;
    }
    host::Start(text, TTS_LANG_US_ENGLISH);
    g_nTTS_SynthesisMode = 2;
    g_unTTSTotalSize = 0;
    int failed = 0;
    for (;;) {
        const host::Sentence s = host::Next(host::Depth::kAnalyse);
        if (s.phase == 0) break;
        if (s.analysed != 1) {
            ++failed;
            continue;
        }
        Speak();
    }
    Unload_tts_table();
    unload_HTS();
    for (stIORec* rec : {&g_iorec_HTS, &g_iorec_DB, &g_iorec_IDX, &g_iorec_SDICT, &g_iorec_TagDict}) nVen_TTS_fclose(rec);
    if (failed) std::fprintf(stderr, "%s: %d sentences were not analysed\n", kProgram, failed);
    if (!WriteWave(argv[5])) return 1;
    std::printf("%.3f\n", static_cast<double>(g_wave.size()) / 22050);
    return failed ? 1 : 0;
}
