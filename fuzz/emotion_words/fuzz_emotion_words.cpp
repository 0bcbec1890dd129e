// The emotion word file is voice data read at voice selection: whatever its bytes, the
// load stays inside them and the scorers then walk only what was built.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../scratch_file.h"
#include "speech/emotion_words.h"
#include "speech/frontend_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = WriteFuzzScratch("fuzz_emotion_words", data, size);
    LoadEmotion(path.c_str(), g_Emotion);
    // A sentence whose morpheme is the input's first bytes, as a tagger record would hold it.
    static auto* state = new stTTSVar();
    state->nWordCnt = 1;
    stKorEojeol& e = state->astKorEojeol[0];
    std::memset(&e, 0, sizeof e);
    e.nMorphCnt = 1;
    std::memcpy(e.aszMorph[0], data, size < sizeof e.aszMorph[0] - 1 ? size : sizeof e.aszMorph[0] - 1);
    std::memcpy(e.aszPos[0], "NC", 3);
    const char* text = reinterpret_cast<const char*>(data);
    std::string copy(text, size);
    GetEmotion_PA(copy.c_str(), 0, static_cast<int>(copy.size()));
    GetEmotion_PA_RPT(copy.c_str(), 0, static_cast<int>(copy.size()));
    GetEmotion(state);
    for (int emotion = 0; emotion <= 4; ++emotion) CheckSimilarity(state, emotion);
    CheckSimilarity_2(state);
    GetZeroPos(state, 0, 10);
    unload_Emotion();
    return 0;
}
