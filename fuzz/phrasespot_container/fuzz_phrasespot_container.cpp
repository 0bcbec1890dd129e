// Model files and SDK objects come from outside: parse objects back to back from the
// input, as the object-file reader does, and release them; nothing may read past the
// input, leak or end the process.
#include <stdint.h>
#include <stdlib.h>

#include "../phrasespot_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zqvSession* session = FuzzSession();
    ForEachObject(session, data, size, [&](zqvObject* object) {
        zqvObject* copy = Cntr_ObjectCopy(session, object);
        Cntr_ObjectFree(session, copy);
        Cntr_ObjectFree(session, object);
    });
    return 0;
}
