/* The dictated-text extractors: a schedule entry's title and place, a memo, the body of
 * a text message and the subject of an e-mail. They read the sentence and the lists of
 * new_nlu_info; the message and e-mail ones may join a quotative to the body in the
 * utterance and analyse it again. Texts CP949, ends the byte after. */
#ifndef DIALOGUE_KO_EXTRACT_CONTENTS_H
#define DIALOGUE_KO_EXTRACT_CONTENTS_H

#include <dialogue/nlu_records.h>

enum {
    KO_RETAG_FAILED = -102,   /* the repeated analysis failed */
    KO_RETAG_TOO_LONG = -103, /* ... on 50 or more morphemes */
};

/* 1 when a candidate was added (or, for the schedule, a stored holiday taken over), 0
 * when nothing was found; the message and e-mail ones -102 or -103 when the repeated
 * analysis fails. */
int Get_Schedule_Contents(NluSentence* sentence);
int Get_SMS_Contents(NluSentence* sentence);
int Get_Memo_Contents(NluSentence* sentence);
int Get_EMAIL_Title(NluSentence* sentence);

/* Start and end finders; an end of 0 is "none". */
int Get_start_position_contents(const NluSentence* sentence);
int Get_end_position_contents(const NluSentence* sentence, int start);
int Get_last_end_position_contents(const NluSentence* sentence);
/* The place in front of "에서" in content (DM_NE_TEXT_SIZE bytes out) and its span in the
 * content; 1 when there is one longer than 1 byte. */
int Get_location_in_contents(const char* content, char* place, int* place_start, int* place_end);
int Get_start_position_sms_contents(const NluSentence* sentence);
int Get_end_position_sms_contents(const NluSentence* sentence);
int Get_start_position_memo_contents(const NluSentence* sentence);
int Get_end_position_memo_contents(const NluSentence* sentence, int start);
/* 0 for a memo that is only a filler word ("지금"), else 1. */
int Is_Valid_Memo_Contents(const char* text);
int Get_start_position_email_title(const NluSentence* sentence);
int Get_end_position_email_title(const NluSentence* sentence, int start);
/* Join a quotative "고" to the dictated text by removing the space before it: the
 * position of the removed space (candidates beyond it move back), or -1. */
int removeSpaceRaGoSMS(NluSentence* sentence);
int removeSpaceRaGoEmail(NluSentence* sentence);

#endif
