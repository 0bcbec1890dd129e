// The English front-end's phone-set globals and the US and UK tables they point at,
// which the engine's settings switch per request (nVen_SetTTS_Variable_UK).
#pragma once

#include "../../speech/frontend/english/phone_inventory.h"
