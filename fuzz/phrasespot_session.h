// One container store for the whole fuzz run of a phrase-spotter target (opening it
// registers every built-in type, too slow to repeat per input).
#pragma once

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
