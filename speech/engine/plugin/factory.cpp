// The deliverable's entry: the factory the text-to-speech service looks up with dlsym.
// It hands out the plug-in class that the rest of the library implements.
#include "tts/TtsEngine.h"

extern "C" android::TtsEngine* getTtsEngine() { return new android::TtsEngine(); }
