// What the text-processing bridge shares with the front-ends: its sentence buffer, a
// NUL-terminated text that the English digit-run rewriting edits in place.
#pragma once

extern "C" {

enum { MVTP_SENTENCE_BUF = 500 };
extern char g_szSentence[MVTP_SENTENCE_BUF];

}  // extern "C"
