// The formatting output module: phrases gathered into sentences under configurable limits,
// each sentence written as a line-oriented record with the mapped phone and part-of-speech
// codes. No controller type runs it; it shares the two code maps with cbout.
#pragma once

#include <mvtp/tpc.h>

struct MVTP_qzout {
    const char *name;  // "qzout": the configuration section and the log name
    MVTP_tpc *owner;
    int state;
    MVTP_dystr *output;
    MVTP_array *pending;  // spurts waiting for their sentence
    MVTP_dystr *scratch;
    int words, syllables, phrases;  // of the pending sentence
    int sentence;                   // records written since the last reset
    MVTP_hashstrarray *phonemap;
    MVTP_hashstrarray *posmap;
    int max_phone_word, max_chars_word, max_pos_word, max_phrase_sentence, max_word_sentence,
        max_syllable_sentence;
};

MVTP_qzout *MVTP_qzout_new(MVTP_tpc *c);
int MVTP_qzout_reset(MVTP_qzout *q, MVTP_tpc *c);
void MVTP_qzout_delete(MVTP_qzout *q);
// The records of the sentences completed by this run; the rest stays pending.
const char *MVTP_qzout_process(MVTP_qzout *q, MVTP_array *spurts, int mode);
