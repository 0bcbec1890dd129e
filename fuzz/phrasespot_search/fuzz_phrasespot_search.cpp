// Search files come from outside: parse search objects back to back, bring each to the
// current form, and, when the checks pass, copy and join it with itself and run the
// best-path decoder (with the phrase-spot decision every frame and an utterance result at
// the end) and the N-best decoder over it for 100 frames of scores drawn from the input;
// every decoder indexes with these numbers, so nothing may read past an array, leak or
// end the process.
#include <stdint.h>
#include <stdlib.h>

#include "../phrasespot_session.h"
#include "../quiet_log.h"
#include "search/search_net.h"
#include "search/nb_decoder.h"
#include "search/vit_decide.h"
#include "search/vit_decoder.h"
#include "search/vit_result.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();  // a refused network is logged once per input
    zqvSession* session = FuzzSession();
    ForEachObject(session, data, size, [&](zqvObject* object) {
        SearchNetwork* net = searchFromObject(session, object);
        if (net != nullptr) {
            SearchNetwork* clone = cloneSearch(net);
            CompileError error{};
            SearchNetwork* joined = concatSearch(net, clone, &error);
            if (joined != nullptr && searchCheck(joined) != nullptr) abort();  // joining broke a sound network
            Net_Free(joined);
            VitDecoder* v = initFastSearch(net, nullptr, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f,
                                           static_cast<uint16_t>(size & 15), static_cast<uint16_t>(size * 7));
            // The N-best decoder has no way round a names check: its copy of the network
            // drops the check, so that every network reaches the decoder.
            clone->modelCount = 0;
            NbDecoder* nb = Nb_Create(clone, nullptr, 1.0f, 500.0f, 0.5f, 0.05f, static_cast<uint16_t>(size & 7),
                                      static_cast<uint16_t>(size % 6));
            uint32_t seed = static_cast<uint32_t>(size) * 2654435761u;
            for (int frame = 0; frame < 100; ++frame) {
                for (uint32_t o = 0; o < net->outputCount; ++o) {
                    seed = seed * 1664525u + 1013904223u;
                    const int16_t score = static_cast<int16_t>(-static_cast<int32_t>(seed >> 19));
                    if (v != nullptr) v->scores[o] = score;
                    if (nb != nullptr) nb->scores[o] = score;
                }
                if (nb != nullptr) Nb_Step(nb);
                if (v == nullptr) continue;
                Vit_Step(v);
                int32_t limit = 0x7FFFFFFF;
                AlignmentList *words = nullptr, *phones = nullptr, *states = nullptr;
                Vit_SpotDecide(v, &limit, frame == 99 ? VIT_DECIDE_FORCE : 0, &words, &phones,
                               (v->level & VIT_LEVEL_STATE_LIST) ? &states : nullptr);
                AlignmentList_Free(words);
                AlignmentList_Free(phones);
                AlignmentList_Free(states);
            }
            for (int call = 0; call < 3; ++call) {
                AlignmentList *words = nullptr, *phones = nullptr, *states = nullptr;
                int32_t score = call == 2 ? -100 : 0, confidence = 0;
                if (v != nullptr) {
                    Vit_Result(v, &words, &phones, &states, &score, &confidence, call);
                    AlignmentList_Free(words);
                    AlignmentList_Free(phones);
                    AlignmentList_Free(states);
                    Vit_GarbageRatio(v);
                }
                if (nb != nullptr) {
                    Nb_Result(nb, &words, &phones, &states, &score, &confidence, call);
                    AlignmentList_Free(words);
                    AlignmentList_Free(phones);
                    AlignmentList_Free(states);
                }
            }
            Vit_Free(v);
            Nb_Free(nb);
            Net_Free(clone);
            Net_Free(net);
        }
        Cntr_ObjectFree(session, object);
    });
    return 0;
}
