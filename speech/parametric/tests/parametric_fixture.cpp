// The parametric tests' fixture (see parametric_fixture.h).
#include "parametric_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "speech/tts_file.h"
#include "speech/tts_state.h"

void ParametricTest::SetUp() {
    unsetenv("DEVICE_ROOT");  // model paths are host paths here
    SetVoice(0);
}

// Tests that load nothing come through here too, so both calls have to accept a voice and a file
// that were never opened. The record is cleared only after the close, which still needs its
// handle.
void ParametricTest::TearDown() {
    unload_HTS();
    nVen_TTS_fclose(&g_iorec_HTS);
    g_iorec_HTS = stIORec{};
}

// Only sets globals: a loaded voice keeps its settings until the next Load.
void ParametricTest::SetVoice(int rate_code, int language, int actor, int emotion) {
    g_nTTS_SmplRate = rate_code;
    g_nTTS_Language = language;
    g_nTTS_VoiceActor = actor;
    g_nTTS_VoiceEmotion = emotion;
    g_nTTS_SpeechSpeed = 0;
    g_nTTS_PASentence = 0;
}

// The current rate goes to the writer, so SetVoice comes first. EXPECT is used because ASSERT
// cannot leave a function that returns a value; the path comes back even after a failure.
std::string ParametricTest::WriteModel(const std::vector<uint8_t>& bytes, const std::string& name,
                                       const std::vector<uint32_t>& bases) {
    std::string path = dir_.Path(name);
    std::string error = htsmodel::WriteModelFile(path, bytes, g_nTTS_SmplRate, bases);
    EXPECT_EQ(error, "");
    return path;
}

std::string ParametricTest::WriteRaw(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string path = dir_.Path(name);
    EXPECT_TRUE(testsupport::WriteFile(path, bytes));
    return path;
}

int ParametricTest::Load(const std::string& path) {
    unload_HTS();
    nVen_TTS_fclose(&g_iorec_HTS);
    // -1 tells a file that did not open from a model that load_HTS refused.
    if (!nVen_TTS_fopen(&g_iorec_HTS, path.c_str(), "rb")) return -1;
    return load_HTS(path.c_str());
}

// Needs a loaded model, since the blocks come from its heap, and at least one pitch value, since
// frames take the pitches in turn by modulo.
GeneratedStreams FillStreams(int frames, int order, const std::vector<int32_t>& pitch, int32_t voicing,
                             const std::vector<int32_t>& mcep_frame) {
    HTS_PStreamSet& pss = engine.pss;
    pss.nstream = 3;
    pss.total_frame = frames;
    pss.pstream = static_cast<HTS_PStream*>(HTS_calloc(3, sizeof(HTS_PStream)));
    const int statics[3] = {order + 1, 1, 1};
    for (int s = 0; s < 3; ++s) {
        HTS_PStream& p = pss.pstream[s];
        p.static_length = statics[s];
        p.vector_length = 3 * statics[s];
        p.length = frames;
        p.par = HTS_alloc_matrix_Int(frames, statics[s]);
    }
    // The pitch period travels in msd_flag; stream 1's own par rows stay zero.
    pss.pstream[1].msd_flag = static_cast<int32_t*>(HTS_calloc(frames, sizeof(int32_t)));
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i <= order; ++i) pss.pstream[0].par[f][i] = i < static_cast<int>(mcep_frame.size()) ? mcep_frame[i] : 0;
        pss.pstream[1].msd_flag[f] = pitch[f % pitch.size()];
        pss.pstream[2].par[f][0] = voicing;
    }
    return GeneratedStreams{frames, order};
}

std::vector<int32_t> VowelMcep(int order, double log_gain, double drift) {
    std::vector<int32_t> c(order + 1);
    c[0] = static_cast<int32_t>(log_gain * 65536);
    for (int k = 1; k <= order; ++k) {
        // Without drift, c[1] is 0.72 * 65536 = 47185 and c[2] is -0.6 * 0.5184 * 65536 = -20384,
        // both cut towards zero. A drift of 1 scales c[2] by 1.3 and c[3] by 0.7 and leaves c[1]
        // alone.
        double v = (k % 2 ? 1.0 : -0.6) * std::pow(0.72, k) * (1.0 + 0.3 * drift * ((k % 3) - 1));
        c[k] = static_cast<int32_t>(v * 65536);
    }
    return c;
}
