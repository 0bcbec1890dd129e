/* Who a request is about and what a message search looks for: the contact of call,
 * contact, message and mail requests, the CRF contact of a contact-adding request, the
 * addressee of an item shared by message, the direction of searched messages and the
 * phrase searched for. They read the sentence and new_nlu_info's lists; texts are CP949,
 * positions utterance-text byte offsets, ends the byte after. */
#ifndef DIALOGUE_KO_EXTRACT_EXTRACT_CONTACTS_H
#define DIALOGUE_KO_EXTRACT_EXTRACT_CONTACTS_H

#include <dialogue/nlu_records.h>

/* 1 when a "vc_contact" or "vc_number" candidate was added, else 0. */
int Get_Contact(NluSentence* sentence);
int Get_start_position_contact(const NluSentence* sentence);
int Get_end_position_contact(const NluSentence* sentence);
/* Moves *start over leading excepted words of text[*start, end); 0 when the span is one. */
int skip_except_contact_words(const char* text, int* start, int end);
/* Drops a final "님" that is not part of the name; 1 when it did. */
int delete_contact_nim(const NluSentence* sentence, int start, int* end);

/* Over the CRF candidates: 1 when a contact was cut or became a number. */
int Check_Contact_CRF(NluSentence* sentence);

/* The addressee of an item shared by message; every other candidate is flagged first. */
int Get_INAPP_Share_Sms(NluSentence* sentence);
int Get_INAPP_Share_Sms_Contact(NluSentence* sentence);
int has_except_keyword(const char* text);

/* Message and mail searches: return 1. */
int Get_SMS_Search_Info(NluSentence* sentence);
int Get_EMAIL_Search_Info(NluSentence* sentence);
/* 1 when the searched messages became the received ones ("vc_out" to "vc_in"). */
int Reset_VC_INOUT(NluSentence* sentence);
/* 1 when a "vc_search_contents" candidate was added. */
int Get_SMS_Search_Contents(NluSentence* sentence);
int get_sms_search_contents_start_position(const char* text);
int get_sms_search_contents_end_position(const char* text);

#endif
