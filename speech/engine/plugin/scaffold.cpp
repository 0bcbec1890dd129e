// Stand-ins for the speech components neither speech deliverable (the plug-in, and the
// service, which compiles this file too) contains yet: the rest of the language
// front-ends. Each reports itself unavailable (loaders fail, so a request ends with the
// engine's data-file error before anything else runs). Each component deletes its share
// when it lands and names what only its code defines in speechplugin.symbols.
#include <cstdint>

#include "speech/frontend_services.h"
#include "speech/tts_services.h"

namespace {
int Unavailable() { return 0; }
}  // namespace

extern "C" {

// ---- Front-ends ----------------------------------------------------------------------
int nVen_ExtractOneSentence_MVTP(void) { return 0; }
int Process_MVTP(void) { return Unavailable(); }
int Adjust_MVTP(void) { return Unavailable(); }
int Pass_To_Synthesis_MVTP(void) { return Unavailable(); }

// ---- Front-end data loaders -----------------------------------------------------------
int Load_MVTP(void) { return Unavailable(); }
int Unload_MVTP(void) { return 1; }

}  // extern "C"
