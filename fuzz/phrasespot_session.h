// One container store for the whole fuzz run of a phrase-spotter target (opening it
// registers every built-in type, too slow to repeat per input).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "api/zqv_session.h"
#include "container/cntr.h"

inline zqvSession* FuzzSession() {
    static zqvSession* session = [] {
        auto* s = static_cast<zqvSession*>(calloc(1, sizeof(zqvSession)));
        Cntr_Open(s);
        return s;
    }();
    return session;
}

// Hands each(object) the objects read back to back from the input, as the object-file
// reader reads them, until one cannot be read; each releases what it is given.
template <typename Each>
void ForEachObject(zqvSession* session, const uint8_t* data, size_t size, Each each) {
    Cntr_Input input = {data, size};
    size_t position = 0;
    while (position < size) {
        zqvObject* object = Cntr_ObjectRead(session, nullptr, &input, &position);
        if (object == nullptr) break;
        each(object);
    }
}
