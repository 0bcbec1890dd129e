// Exported handles on the engine doubles inside the plug-in's test build, so a test that
// loads the library with dlopen can script the fake decoder and read what it produced.
#include "engine_internal.h"
#include "fake_doubles.h"

#define HOOK extern "C" __attribute__((visibility("default")))

HOOK fake::Script* FakePlugin_Script() { return &fake::script; }
HOOK uint64_t FakePlugin_Produced() { return fake::produced; }
HOOK const char* FakePlugin_TextSeen() { return fake::textSeen.c_str(); }
HOOK void FakePlugin_SetTimerPeriod(int period_ms) { nven::SetTimerPeriodForTesting(period_ms); }
