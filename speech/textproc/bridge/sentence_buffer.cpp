// The text-processing bridge's sentence buffer: the sentence it hands to the library,
// which the front-ends' digit-run rewriting edits in place.
#include "speech/mvtp_bridge.h"

extern "C" {
char g_szSentence[MVTP_SENTENCE_BUF];
}
