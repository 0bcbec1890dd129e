// Model files and SDK objects come from outside: parse objects back to back from the
// input, as the object-file reader does, and release them; nothing may read past the
// input, leak or end the process.
#include <stdint.h>
#include <stdlib.h>

#include "../phrasespot_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zqvSession* session = FuzzSession();
    Cntr_Input input = {data, size};
    size_t position = 0;
    while (position < size) {
        zqvObject* object = Cntr_ObjectRead(session, nullptr, &input, &position);
        if (object == nullptr) break;
        zqvObject* copy = Cntr_ObjectCopy(session, object);
        Cntr_ObjectFree(session, copy);
        Cntr_ObjectFree(session, object);
    }
    return 0;
}
