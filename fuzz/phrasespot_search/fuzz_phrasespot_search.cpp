// Search files come from outside: parse search objects back to back, bring each to the
// current form, and, when the checks pass, copy and join it with itself and run the
// best-path decoder over it for 100 frames of scores drawn from the input; every decoder
// indexes with these numbers, so nothing may read past an array, leak or end the process.
#include <stdint.h>
#include <stdlib.h>

#include "../phrasespot_session.h"
#include "../quiet_log.h"
#include "search/search_net.h"
#include "search/vit_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();  // a refused network is logged once per input
    zqvSession* session = FuzzSession();
    Cntr_Input input = {data, size};
    size_t position = 0;
    while (position < size) {
        zqvObject* object = Cntr_ObjectRead(session, nullptr, &input, &position);
        if (object == nullptr) break;
        SearchNetwork* net = searchFromObject(session, object);
        if (net != nullptr) {
            SearchNetwork* clone = cloneSearch(net);
            CompileError error{};
            SearchNetwork* joined = concatSearch(net, clone, &error);
            if (joined != nullptr && searchCheck(joined) != nullptr) abort();  // joining broke a sound network
            Net_Free(joined);
            VitDecoder* v = initFastSearch(net, nullptr, 1.0f, 1000.0f, 1000.0f, 0.5f, 0.05f,
                                           static_cast<uint16_t>(size & 15), static_cast<uint16_t>(size * 7));
            uint32_t seed = static_cast<uint32_t>(size) * 2654435761u;
            for (int frame = 0; v != nullptr && frame < 100; ++frame) {
                for (uint32_t o = 0; o < net->outputCount; ++o) {
                    seed = seed * 1664525u + 1013904223u;
                    v->scores[o] = static_cast<int16_t>(-static_cast<int32_t>(seed >> 19));
                }
                Vit_Step(v);
            }
            Vit_Free(v);
            Net_Free(clone);
            Net_Free(net);
        }
        Cntr_ObjectFree(session, object);
    }
    return 0;
}
