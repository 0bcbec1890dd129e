// Prosody markup across phrases: a prosody span that a phrase boundary cuts has its
// duration and pitch contour shared out between the two phrases by the bytes of text on
// each side, and every prosody tag gets a "sig" companion with the contour in a simpler
// form and the duration in seconds. The phrasing module calls both while it builds phrases.
#pragma once

#include <mvtp/tox.h>

// tokens[first..last] is the phrase, tokens after last follow it. Splits the first
// prosody or sig tag of tokens[last] when its span goes on after the phrase; 1 when it did.
int MVTP_prosody_split(MVTP_array *tokens, int first, int last);
// Adds the sig companion after each prosody tag of the token that has a duration or a
// contour (tags from the pool); one that has its companion already is left.
int MVTP_prosody_prepare(MVTP_toxtoken *t, MVTP_toxpool *pool);
// Duration text in seconds: "1.5", "500ms"; 0 when unreadable.
int MVTP_prosody_duration(const char *text, double *seconds);
