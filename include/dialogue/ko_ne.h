/* The Korean build's named-entity store and its text side: the entity table with its
 * class index and its "QZN.db" image, the user-data hooks, the entity expressions and
 * ordinal choices, the Korean normaliser and spacing, the number reading and the phoneme
 * transcription. Every text is CP949; comparisons are byte comparisons. */
#ifndef DIALOGUE_KO_NE_H
#define DIALOGUE_KO_NE_H

#include <dialogue/nlu_records.h>

#include <cstdint>

struct real_pcre;

enum {
    DICT_FIELD_SIZE = 50,
    DICT_ENTRY_MAX = 50000,
    DICT_CLASS_MAX = 100,
    DICT_SLOT_BYTES = 156,                                   /* one entry in the image */
    DICT_HEADER_BYTES = 16,
    DICT_IMAGE_BODY = DICT_HEADER_BYTES + DICT_ENTRY_MAX * DICT_SLOT_BYTES, /* 7,800,016 */
};

struct DictEntry {
    char key[DICT_FIELD_SIZE];   /* text without spaces; pattern; normalisation source */
    char cls[DICT_FIELD_SIZE];   /* class name */
    char text[DICT_FIELD_SIZE];  /* text with spaces; annotation; replacement; "annot$name" */
    int32_t value;               /* 3 user data, 0 normalisation, group of an expression */
};

struct DictListRecord {
    int32_t visible;     /* entries the full-match search sees and the image scrambles */
    int32_t stored;      /* entries written */
    int32_t base_end;    /* entries of the image; user data lies from here to stored */
    int32_t norm_start;  /* first normalisation pair */
    DictEntry entries[DICT_ENTRY_MAX];
};

struct DictClassRow {
    char name[DICT_FIELD_SIZE];
    int32_t first, last; /* inclusive; other classes may lie between */
};

struct DictClassIndex {
    DictClassRow classes[DICT_CLASS_MAX];
    int32_t count;
};

extern DictListRecord DictList;
extern DictClassIndex DictClass;
extern const char Except_NE_List[][DICT_FIELD_SIZE];
extern const char VC_CONTACT_WORD[][DICT_FIELD_SIZE];

/* ---- Class index ---- */
int Get_NE_Class_Index(const char* name, int n);
/* The class count; an entry of a class beyond the 100th stays out of the index. */
int Make_NE_Class_Info();
int Make_UserNE_Class_Info(const char* name);

/* ---- Store: load, image, entries ---- */
/* visible after loading QZN.db, 0 when it is missing or damaged. */
int DictList_Load_KOR();
int DictList_Unload_KOR();
/* visible, or 0 (table left empty) for a missing file, a length above the table or past
 * the file's end, counts outside 0..50,000 or above stored, or a field without its
 * terminator. */
int DictFile_Load_Binary(const char* name);
int DictFile_Save_Binary(const char* name);
int NE_DictList_Update_KOR();

int Push_Dict(const char* text, const char* cls, int value);
int Push_Dict_vc_contact(const char* name, const char* cls, int value);
int Push_DictLine(const char* line, const char* cls, int value);
int DictString_Load(const char* text, const char* cls, int value);
int DictFile_Load(const char* file_name, const char* cls, int value);
int Push_AnnotLine(const char* cls, const char* key, const char* annotation);
int AnnotFile_Load(const char* file_name);
int Push_NormLine(const char* cls, const char* source, const char* replacement);
int NormFile_Load(const char* file_name);
int Push_RegexLine(const char* cls, const char* pattern, const char* text, int number);
int RegexFile_Load(const char* file_name);
int Dict_Encryption();
int Dict_Decryption();
int Dict_Garbage();
int make_garbage_txt(char* field, int position);

/* ---- User data: 0, or -1 for an unknown type (or a name that is not a plain file
 * name); nothing changes on -1. ---- */
int NLU_UserData_String_Load_KOR(const char* text, int type);
int NLU_UserData_Load_KOR(const char* file_name, int type);
int NLU_UserData_Insert_KOR(const char* text, int type);
int NLU_UserData_Unload_KOR();

/* ---- Entity expressions ---- */
struct NeRegexItem {
    real_pcre* compiled;
    int32_t group;
    char name[DICT_FIELD_SIZE];
    char annotation[DICT_FIELD_SIZE]; /* empty: the matched text */
    char pattern[DICT_FIELD_SIZE];
};

struct NeRegexListRecord {
    int32_t capacity;
    int32_t count;
    NeRegexItem* items;
};

extern NeRegexListRecord NeRegexList;
extern NeRegexListRecord ExceptNeRegexList;

int Init_NE_Regex_List();
int Final_NE_Regex_List();
int Set_Ne_Regex_List(NeRegexListRecord* list, const char* class_name);
int Free_NE_Regex_List(NeRegexListRecord* list);
int Find_RegexCand(const char* text, const NeRegexItem* item, ENTITY_CAND_LIST* list);
int Find_Ordinal_NE_KOR(const char* text, ENTITY_CAND_LIST* list);
int __qsort_start_pos_cmp_func__(const void* a, const void* b);

/* ---- Normalisation and spacing (texts in NE_TEXT_MAX buffers) ---- */
int Normalize_Text_KOR(char* text);
int Normalize_OnlyText_KOR(char* text);
int Replace_Text(char* text);
int Remove_Symbol(char* text);
int Remove_Symbol_arrow(char* text);
int Remove_Symbol_with_filter(char* text, int (*keep)(int byte));
/* Re-spaces sentence->norm_text; 0 when it has no syllable. */
int Process_Space_KOR(NluSentence* sentence);

/* ---- Number reading; out holds NE_TEXT_MAX bytes and stops at 499 on a whole
 * character ---- */
int Read_Number_NLP(const char* text, char* out);
int Get_Number_NLP(const char* text, char* digits);
int Convert_Number_NLP(const char* digits, const char* rest, char* out);
int Check_Ordinal_NLP(const char* rest, const char* digits);
int Read_Ordinal_NLP(const char* digits, char* out);
int read_digit_nlp(const char* text, char* out);

/* ---- Phoneme transcription ---- */
enum { ARPABET_IDS_SIZE = 2000 };
extern unsigned char arpabetIDs[ARPABET_IDS_SIZE];
int Transcription2PA(const char* text, char* out);
int WanToByte(const char* text, unsigned char* codes);
int Ksc2CombiSyn(int code);
char KR_get_phoneme(int id);

#endif
