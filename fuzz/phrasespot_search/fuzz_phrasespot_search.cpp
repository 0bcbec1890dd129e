// Search files come from outside: parse search objects back to back, bring each to the
// current form, and, when the checks pass, copy and join it with itself; every decoder
// indexes with these numbers, so nothing may read past an array, leak or end the process.
#include <stdint.h>
#include <stdlib.h>

#include "../phrasespot_session.h"
#include "search/search_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
            Net_Free(clone);
            Net_Free(net);
        }
        Cntr_ObjectFree(session, object);
    }
    return 0;
}
