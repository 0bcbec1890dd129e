/* The frame the Korean content extractors share: CP949 character walking, the keyword
 * tables and their searches, the bounded copy of a content into the candidate list, span
 * relations, the end adjustment over sentence endings, the honorific rewrite of message
 * bodies and the reply text of the conversation-agent mode. The rule entity hook feeds
 * it the analysed sentence; the extractors of every domain build on it. Every text is
 * CP949, every position a byte offset into the sentence's normalised text, every end
 * the byte after. */
#ifndef DIALOGUE_KO_EXTRACT_FRAME_H
#define DIALOGUE_KO_EXTRACT_FRAME_H

#include <dialogue/nlu_records.h>

enum {
    KO_CONTENT_MAX = DM_NE_TEXT_SIZE - 1, /* bytes a candidate's texts hold: 80 */
    KO_CUT_KEEP_MIN = 4,                  /* a cut whose space lies within this of the start gives up */
};

/* A keyword table: CP949 rows in the order they are tried, ended by an empty row (""). */
using KoKeywordTable = const char* const*;

/* ---- CP949 characters ---- */
/* 2 for a lead byte followed by another byte, 1 otherwise (0 at the NUL). */
int ko_char_width(const char* text, int at);
/* 1 when a character starts at `at` (walking from the start of text), else 0. */
int ko_is_boundary(const char* text, int at);
/* The greatest character boundary of text at or below limit, not below from (a boundary). */
int ko_boundary_floor(const char* text, int from, int limit);

/* ---- Keyword searches (only whole characters match) ---- */
/* The first occurrence of word at or after from, or -1. */
int ko_find(const char* text, const char* word, int from);
/* The first row of the table (in table order) that occurs at or after from: its
 * position, with its index in *row when row is not null; -1 when none occurs. */
int ko_find_row(const char* text, KoKeywordTable table, int from, int* row = nullptr);
/* The row's position, one less when a space stands before it and it is not at 0; -1
 * when no row occurs. */
int ko_keyword_end(const char* text, KoKeywordTable table, int from);
/* The row's position plus its length, one more when a space follows; -1 when none. */
int ko_keyword_start(const char* text, KoKeywordTable table, int from);
/* The index of the first row that begins the text at `at`, or -1. */
int ko_row_at(const char* text, int at, KoKeywordTable table);
/* The index of the first row equal to word, or -1. */
int ko_row_equal(const char* word, KoKeywordTable table);
/* 1 when the first len bytes of text end with the whole characters of suffix. */
int ko_ends_with(const char* text, int len, const char* suffix);
/* Over one space at `at` when there is one; over all of them. */
int ko_skip_space(const char* text, int at);
int ko_skip_spaces(const char* text, int at);

/* ---- Contents ---- */
/* The cut of a long content: an end more than 80 bytes past start goes back to the last
 * space at or before start + 80; 0 (content given up) when that space lies at or before
 * start + 4, else 1. Without a space the end is the last whole character within 80
 * bytes. */
int ko_cut_80(const char* text, int start, int* end);
/* text[start, end) in out (DM_NE_TEXT_SIZE bytes), shortened to whole characters within
 * 80 bytes: the end of what was copied. */
int ko_copy_span(const char* text, int start, int end, char* out);
/* Appends word as a candidate of the given name over [start, end) (word, space-free text
 * and annotation all from word, within 80 bytes); 1, or 0 when the list is full or the
 * word empty. The word is user text: it is logged only to the personal log. */
int ko_add_candidate(ENTITY_CAND_LIST* list, const char* word, const char* ne_name, int start, int end);
/* The same for the sentence's text[start, end); end is cut to what the candidate holds. */
int ko_add_content(ENTITY_CAND_LIST* list, const NluSentence* sentence, const char* ne_name, int start, int end);
/* The morpheme index of an utterance position, -1 where none lies. */
int ko_morpheme_at(const NluSentence* sentence, int position);

/* ---- Shared operations of the extractors ---- */
/* -1 when [a, b) and [c, d) do not overlap; else 10 when c = a, 20 when c < a (else 0)
 * plus 1 when d = b, 2 when d < b (else 0). */
int get_span_relation(int a, int b, int c, int d);
/* Moves *end over a syllable in front of a quotative or command word that belongs to the
 * content ("다" of "다고", "라" of "라고" after a verb, a final "이"); 1. */
int adjust_ecs(const NluSentence* sentence, int* end);
/* Rewrites an informal question ending of the body in content (DM_NE_TEXT_SIZE bytes,
 * the text of [start, end)) into its polite form when the addressee in contact (may be
 * null) is honorific; 1 when rewritten, else 0 (nothing that would not fit is made). */
int adjust_honorific(char* content, int start, int end, const ENTITY_CAND* contact, const NluSentence* sentence);
/* The conversation-agent reply: the sentence's entity list becomes one "vc_contents"
 * holding the utterance up to its first reply ending; 1. */
int Get_Reply_Ment(NluSentence* sentence);

#endif
