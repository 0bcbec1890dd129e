// Loads a mutated parametric voice model (first byte: the voice's rate, 16,000 or
// 22,050 Hz nodes) and fetches every pdf it claims, then searches every tree for labels
// taken from the input; a bad count, offset or index must fail the load or the fetch.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hts_engine.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    g_nTTS_SmplRate = (data[0] & 1) ? TTS_RATE_22K : TTS_RATE_16K;
    g_nTTS_Language = TTS_LANG_US_ENGLISH;
    std::vector<uint8_t> model(data + 1, data + size);
    FILE* fp = fmemopen(model.empty() ? nullptr : model.data(), model.size(), "rb");
    if (!fp) return 0;
    g_iorec_HTS = stIORec{fp, 0, static_cast<int32_t>(model.size()), "rb", 0};
    if (load_HTS("fuzz")) {
        int32_t mean[120], ivar[120], dmean[5], dvar[5];
        int fetched = 0;
        for (int leaf = 1; leaf <= engine.ms.duration.npdf[0] && fetched < 4000; ++leaf, ++fetched)
            HTS_ModelSet_read_duration(leaf, dmean, dvar);
        for (int stream = 0; stream < 3; ++stream)
            for (int state = 2; state <= 6; ++state)
                for (int leaf = 1; leaf <= engine.ms.stream[stream].model.npdf[state - 2] && fetched < 4000;
                     ++leaf, ++fetched) {
                    int voiced = 0;
                    HTS_ModelSet_read_pdf(stream, state, leaf, mean, ivar, &voiced);
                }
        uint8_t label[htsmodel::kLabelBytes] = {};
        for (size_t i = 0; i < sizeof label && i < model.size(); ++i) label[i] = model[model.size() - 1 - i];
        for (int stream = -1; stream < 3; ++stream)
            for (int state = 0; state < 5; ++state) {
                int leaf = HTS_SearchPDFNew(label, stream, state);
                if (stream < 0) HTS_ModelSet_read_duration(leaf, dmean, dvar);
                else HTS_ModelSet_read_pdf(stream, state + 2, leaf, mean, ivar, nullptr);
            }
        unload_HTS();
    }
    std::fclose(fp);
    g_iorec_HTS = stIORec{};
    return 0;
}
