/* The remaining extractors: the music element of a play or search request, the text of
 * a social post, the items of a shopping request, the medium shared from an app, a
 * photo's new name and bookmarks. They read the sentence and new_nlu_info's candidate
 * list, flag the candidates a request has no use for, and append to it; texts are CP949,
 * positions utterance-text byte offsets, ends the byte after. */
#ifndef DIALOGUE_KO_EXTRACT_EXTRACT_MEDIA_H
#define DIALOGUE_KO_EXTRACT_EXTRACT_MEDIA_H

#include <dialogue/nlu_records.h>

/* 1 when music candidates were renamed "music_keyword" or one was cut out, else 0. */
int Get_MUSIC_Elements(NluSentence* sentence);
int Get_start_position_music_elements(const NluSentence* sentence);
/* *kind: the row of the music names the element takes. */
int Get_end_position_music_elements(const NluSentence* sentence, int start, int* kind);
/* Always "music_keyword". */
const char* get_music_ne_tag_name(const char* text, int kind);
int is_stopword(const char* text);

/* 1 when an "sns_contents" candidate was added. */
int Get_SNS_Contents(NluSentence* sentence);
int Get_start_position_sns_contents(const NluSentence* sentence);
int Get_end_position_sns_contents(const NluSentence* sentence);

/* Shopping: Get_SHOPPING_Elements returns 0, its two steps 1. */
int Get_SHOPPING_Elements(NluSentence* sentence);
int Get_SHOPPING_Manufacturer(NluSentence* sentence);
int Get_SHOPPING_Keyword(NluSentence* sentence);
/* 1 when the text is not a shopping stopword. */
int is_sh_keyword(const char* text);

/* Flags every candidate not named ne_name; 1. */
int Get_INAPP_Share_Media(NluSentence* sentence, const char* ne_name);

/* 1 when a "gallery_new_name" candidate was added. */
int Get_GALLERY_Photo_New_Name(NluSentence* sentence);
int Get_start_position_photo_name(const NluSentence* sentence);
int Get_end_position_photo_name(const NluSentence* sentence);
/* Both return 1. */
int Get_BROWSER_Bookmark_Name();
int Get_BROWSER_Add_Bookmark_Name();

#endif
