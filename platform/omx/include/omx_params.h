// The size and IL version (1.1) every OpenMAX parameter and configuration structure
// starts with, filled before the structure is handed to a component.
#pragma once

#include <cstring>

template <class T>
void InitOMXParams(T* p) {
    std::memset(p, 0, sizeof(T));
    p->nSize = sizeof(T);
    p->nVersion.s.nVersionMajor = 1;
    p->nVersion.s.nVersionMinor = 1;
}
