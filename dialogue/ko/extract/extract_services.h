/* The extractors of short service requests: the app to run, the place whose time is
 * asked, the company whose share price is asked, the web-search phrase, and the news
 * step that picks the news action. They read the sentence and new_nlu_info's candidate
 * list and append to it; texts are CP949, positions utterance-text byte offsets, ends the
 * byte after. */
#ifndef DIALOGUE_KO_EXTRACT_EXTRACT_SERVICES_H
#define DIALOGUE_KO_EXTRACT_EXTRACT_SERVICES_H

#include <dialogue/nlu_records.h>

/* 1 when a candidate was added, else 0. */
int Get_Apps(NluSentence* sentence);
/* 1 when a place was added or none is stored under the spoken name; the utterance text
 * then names the place as stored (unless that would not fit in 499 bytes). */
int Get_WorldClock(NluSentence* sentence);
int Get_StockName(NluSentence* sentence);
int Get_Websearch_Contents(NluSentence* sentence);

int Get_end_position_app(const NluSentence* sentence);
int Get_end_position_worldclock(const NluSentence* sentence);
int Get_start_position_stock_name(const NluSentence* sentence);
int Get_end_position_stock_name(const NluSentence* sentence);
int Get_end_position_websearch(const NluSentence* sentence);

/* The news step of a news request (normal mode, domain 6): may change the main action;
 * 1 when news contents became the only candidate. */
int News_NE(NluSentence* sentence);
int FindNewsSection();
int GetMainNews(NluSentence* sentence);
int GetNewsContents(NluSentence* sentence);
/* The attribute id of a news section name; 15 for any other. */
int GetAttributeNewsSection_KOR(const char* section);

/* Narrow [*start, *end) to leave out the search engine (or "internet") phrase. */
int delete_web_engine(NluSentence* sentence, int* start, int* end);
/* 1 with the span of the earliest "web_engine" candidate and its connector; candidates
 * that take no part, and all but the chosen one, are flagged. At most 10 take part. */
int check_web_engine(NluSentence* sentence, int* engine_start, int* engine_end);
int check_internet(const NluSentence* sentence, int* start, int* end);
/* Drops a final particle of the phrase ending at *end; 1 when one was dropped. */
int delete_josa_after_contents(const NluSentence* sentence, int start, int* end);

#endif
