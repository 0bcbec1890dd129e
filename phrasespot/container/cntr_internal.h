// What the store's modules share: the kind handlers' installation and the unguarded
// record walks that entry calls wrap.
#pragma once

#include "cntr.h"

struct zqvSession;

// Installs the handlers of the 14 kinds, family by family.
void Cntr_InstallKinds(zqvSession* s);

int Cntr_RecordSizeWalk(zqvSession* s, zqvTypeSchema* type, void* record, size_t* size);
int Cntr_WriteRecordWalk(zqvSession* s, zqvTypeSchema* type, void* record, uint8_t* buffer, size_t* position);
void* Cntr_ReadRecordWalk(zqvSession* s, zqvTypeSchema* type, void* record, const Cntr_Input* input,
                          size_t* position);

// The fewest body bytes a record of the type can take (its fixed fields): a bound on
// how many such records the remaining input can hold.
size_t Cntr_MinBodySize(zqvSession* s, zqvTypeSchema* type);
