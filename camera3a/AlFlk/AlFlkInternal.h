// What the framework's AE IP needs of flicker control beyond the flat interface.
#pragma once

#include <camera3a/AlFlk.h>

// The flicker control the AE IP's command 0x3416 reaches: the last one set up.
AlFlkCfi* AlFlkCfiCurrent();
// The camera owns flicker control's memory and frees it with its framework: a new AE IP
// forgets the last one, so that only one set up under it is reached.
void AlFlkCfiForget();
