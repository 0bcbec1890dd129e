/* The Korean annotation pass: attributes of dates, times, contacts and places from the
 * particle after them, annotations of dates and times (plain or signed), signs and
 * attributes spread between neighbouring entities, holiday dates, and a few domain
 * fixes. Every text is CP949; positions are byte offsets into the normalised text, an
 * end the byte after. */
#ifndef DIALOGUE_KO_ANNOTATION_H
#define DIALOGUE_KO_ANNOTATION_H

#include <dialogue/nlu_records.h>

#include <cstdint>

/* ---- The pass over the current sentence (returns 1) ---- */
int Annotation_NE_List_KOR();

/* ---- Dates and times ---- */
/* For a date or time entity: the attribute from the words after it (text is the
 * normalised text the entity's end indexes); 1, or 0 for another entity. */
int Set_Attribute_DateTime(NeSpan* ne, const char* text);
/* 1 when rest, past one leading space, begins with a word of the table. */
int Find_From_Word(const char* rest);
int Find_To_Word(const char* rest);
int Find_Before_Word(const char* rest);
int Find_After_Word(const char* rest);
int Find_For_Word(const char* rest);
/* 1 when the entity's text denotes a span of time rather than a point. */
int Check_Duration_in_Entity(const char* text);
int Find_Duration_in_Entity(const char* text);
/* The ASCII digits of text, in order, into out (DM_NE_TEXT_SIZE bytes); their number. */
int Get_Digit(const char* text, char* out);
/* Writes the annotation of a date or time whose annotation is its text; 1 when written. */
int Annotation_DateTime(NeSpan* ne, const char* text);
/* '+' for an annotation beginning with '+' or '0', '-' for one beginning with '-', else 0. */
int get_annot_flag(const char* annotation);
/* An annotation (DM_NE_TEXT_SIZE bytes) without a flag becomes the flag and its digits;
 * one with a flag is left alone. The flag it ends with. */
int insert_annot_flag(char* annotation, int flag);
int Shift_Attribute_DateTime(NluSentence* sentence);
int Shift_Flag_DateTime(NluSentence* sentence);
/* Appends the end hour of a part of the day to a vague search; 1 when appended. */
int Add_EndTime(NluSentence* sentence);
/* A week-day list becomes its seven-day mask, from the first character on. */
int Annot_Week_Day(char* annotation);
/* 1 when a camera word follows the sentence's first entity. */
int RunApps_Camera(const NluSentence* sentence);
/* Cuts a lead byte left without its trail byte off entity texts. */
int Remove_GabageHangul(NluSentence* sentence);

/* ---- Holidays, contact and place words ---- */
enum { HOLIDAY_NAME_SIZE = 52, HOLIDAY_FIELD_SIZE = 50 };
struct HolidayRow {
    char name[HOLIDAY_NAME_SIZE];        /* without spaces; "" ends the table */
    int32_t lunar;
    char month[HOLIDAY_FIELD_SIZE];      /* "10월" */
    char day[HOLIDAY_FIELD_SIZE];        /* "3일"; "" for a week-day rule */
    int32_t week_rule;
    char ordinal[HOLIDAY_FIELD_SIZE];
    char week_day[HOLIDAY_FIELD_SIZE];   /* 1 Monday to 7 Sunday */
};
extern const HolidayRow holiday_list[];
/* Follows every holiday entity with its month, day, lunar mark or week-day rule; 1. */
int Change_Date_Holiday(NluSentence* sentence);
/* The row whose name is text without its spaces, or -1. */
int Get_Holiday_Index(const char* text);
/* For a contact: home 11, mobile 12, office 13, fax 14 from the word after it; 1, or 0
 * for another entity. */
int Set_Attribute_Contact(NeSpan* ne, const char* text);
/* 1 when rest, past a space, "의" and a space, begins with a word of the table. */
int Find_Home_Word(const char* rest);
int Find_Mobile_Word(const char* rest);
int Find_Office_Word(const char* rest);
int Find_Fax_Word(const char* rest);
/* For a place: from 2, to 3, else at 1; 1, or 0 for another entity. */
int Set_Attribute_Location(NeSpan* ne, const char* text);
int Find_StartingPoint_Word(const char* rest);
int Find_Destination_Word(const char* rest);

#endif
