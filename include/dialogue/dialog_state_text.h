/* The dialogue state as text: the previous turn, the discourse counters and the
 * configuration, so that a conversation survives the engine being re-created. One line
 * per key ("[domain]\tweather\n"); lists are followed by their item lines. */
#ifndef DIALOGUE_DIALOG_STATE_TEXT_H
#define DIALOGUE_DIALOG_STATE_TEXT_H

#include <dialogue/dialog_records.h>

enum {
    DM_STATE_TEXT_SIZE = 50000, /* the caller's buffer for the written text, NUL included */
    DM_STATE_LINE_SIZE = 500,   /* a line as the reader holds it, NUL included */
};

/* Writes the state into out (DM_STATE_TEXT_SIZE bytes); 0, -101 without a state. An
 * empty previous utterance is written, and kept, as a single space. */
int DM_Get_PrevSentenceInfo(char* out);
/* Restores the state from text; "[init]" starts a new conversation. 0, or -1 for a
 * null, empty or too short text (-101 without a state). */
int DM_Set_PrevSentenceInfo(const char* text);
/* The next line of text from *pos into line (DM_STATE_LINE_SIZE bytes, longer lines
 * cut): 1, with *end the index of the line's terminator and *pos past it; 0 at the end. */
int get1line(const char* text, char* line, int* pos, int* end);
/* The text's leading decimal floating-point number, read the same in every locale;
 * 0.0 when none. */
double do_strtod(const char* text);

#endif
