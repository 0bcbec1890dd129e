// The Korean speech front-end's text side: Hangul code forms and their conversions
// (EUC-KR/CP949, Johab, the analyser's letter alphabet), the normalisation pipeline with
// its number, date, time and telephone readers, English words read through the English
// pronunciation dictionary, and sentence splitting. All texts are NUL-terminated byte
// strings in EUC-KR unless a name says Johab or letters.
#pragma once

#include <array>
#include <cstdint>

#include "speech/tts_state.h"

extern "C" {

// ---- Code tables ----------------------------------------------------------------------
enum {
    KOR_KS_SYLLABLES = 2350,
    KOR_EXT_SYLLABLES = 8822,
    KOR_SINGLE_JAMO = 51,
    KOR_PTD_ROWS = 78,
    KOR_PTD_COLUMNS = 96,
};
extern const std::array<uint16_t, KOR_KS_SYLLABLES> g_asKsTbl;     // KS X 1001 -> Johab
extern const std::array<int32_t, KOR_KS_SYLLABLES> KStbl;          // the same, 32-bit
extern const std::array<int32_t, KOR_SINGLE_JAMO> SingleTable;     // compatibility jamo
extern const std::array<int32_t, KOR_SINGLE_JAMO> SGtbl;
extern const std::array<uint16_t, KOR_EXT_SYLLABLES> g_asExtKsTbl; // CP949 extension
// Rows 0xB0..0xFD times trails 0xA0..0xFF: Johab of the syllable, or of a Hanja's reading.
extern const std::array<uint8_t, KOR_PTD_ROWS * KOR_PTD_COLUMNS * 2> PTD;

extern const char Chos[32][3];
extern const char Jungs[32][3];
extern const char Jongs[32][3];
extern const uint8_t lenCho[32];
extern const uint8_t lenJung[32];
extern const uint8_t lenJong[32];
extern const char Is_cho[];
extern const char Is_half[];
extern const char Is_jung[];
extern const char Is_jong[];
extern const char Is_head[];
extern const char act_tbl[5][6];

// ---- Conversions (1 success, 0 failure unless stated) -----------------------------------
int whattype(char letter);                       // 0 initial 1 glide 2 vowel 3 final 4 other
int Ksc2Combi_tts(int code);                     // Johab of one EUC-KR code, or 0
int Combi2Ksc(int code);                         // EUC-KR of one Johab code, or 0
int binsearch(const uint16_t* table, int code);  // index in the 2,350 codes, or -1
int syllable(int code, int direction);           // 1: Ksc2Combi_tts, else Combi2Ksc
int Binary(int code, int count);                 // index in KStbl[0..count), or count
// dst holds as many bytes as src.
int ks(const char* src, char* dst, int direction);
// dst holds 3 bytes per source byte plus 1.
int jh2kimmo(const char* src, char* dst);
int ks2kimmo(const char* src, char* dst);
// dst holds 2 bytes per letter plus 1.
int kimmo2jh(const char* src, char* dst);
int kimmo2ks(const char* src, char* dst);
int make2c(char initial, char vowel1, char vowel2, char final1, char final2);
int InputHanCode(int code);
int OutputHanCode(int code);
extern int inputCode;
extern int outputCode;
extern int (*han2kimmo)(const char* src, char* dst);
extern int (*kimmo2han)(const char* src, char* dst);

// EUC-KR/CP949 to Johab with a blank every 28 bytes of Hangul; counts words in the
// state's eojeol counters. dst holds length + length / 14 + 2 bytes.
int KorTPP_Wan2Johab(const char* src, char* dst, int length, stTTSVar* state);
int conversion_New(const char* src, char* dst, int length, stTTSVar* state);
int TG2KS(unsigned char* hi, unsigned char* lo);
int KS2TG(unsigned char* hi, unsigned char* lo);
int HangulCodeConvert(int direction, const char* src, char* dst, int* position);

// A Hangul syllable as three Johab bit fields already in place (0: not set).
struct stKorSyllable {
    uint16_t usCho;
    uint16_t usJung;
    uint16_t usJong;
};
int JohabToWansung(const stKorSyllable* syllables, char* dst, int count, int* position);

// ---- Character classes and runs -----------------------------------------------------------
int check_type(unsigned char byte);              // 'H' 'N' 'E' 'S' ',' '!' '*'
int designs(const char* text, int pos);          // kind of the two-byte character at pos
int get_codetype(int code);                      // 0 Hangul, 1 Hanja, 2 symbol, 3 extended
int getLenEng(const char* text, int pos);
int getLenHan(char* text, int pos);
int getLenN(const char* text, int start);
int vw_strcasecmp(const char* a, const char* b);
int SIZECHECK(const char* text, int count);
// Indexed by the signed byte plus 128.
extern const std::array<uint16_t, 384> vw_chartype_table;
extern const std::array<uint16_t, 384> vw_buffer_tolower;
int GetPrepCode(unsigned char byte);
int PreIsHangul(const char* text, int* position, int* count);
int PreIsBlank(const char* text, int* position, int* words, int* characters);
int PREIS2BYTECODE(unsigned char byte);
int FindLast(const char* text, int position);
int FindFirst(const char* text, int position);
int getLenNum(const char* text, int position);

// ---- Normalisation ----------------------------------------------------------------------
enum { KOR_SENTENCE_BUF = 500, KOR_WORK_BUF = 400 };
int Kor_TextNormalization(char* text);
int read_KorUserDictionary(char* text);
void ReplaceWord(char* text, const char* pattern, const char* replacement);
int read_Special(char* src, char* dst);
int read_twoSpecial(const char* src, char* dst);
int read_English(char* src, char* dst);
void Spacing_NUM_ALPHA_before_HAN(char* text);
void ProcessSentEnd_Char(char* text);
void ProcessSentEbook(char* text);
int do_Read(const char* text);

// ---- Numbers, dates, times, telephone numbers ------------------------------------------------
int read_Number(const char* text, char* out);
int read_Cardinal(const char* digits, int runLength, int position, const char* digitText,
                  int outPos, const char* text, char* out);
int read_OrdiNAL(int flag, int runLength, int position, const char* digitText, int outPos,
                 char* out);
int is_OrdiNAL(const char* following, int runLength, const char* digitText);
int is_CardiNAL(const char* following, int runLength, const char* digitText);
int read_Digits(int count, int start, int outPos, const char* text, char* out);
int read_SingleLetter(int flag, int count, int start, int outPos, const char* text, char* out,
                      int unused1, int unused2);
int readDateFormat(char* text, char* out);
int readPhoneNumberFormat(char* text, char* out);
int read_ExceptionTime(char* text);
int read_zUvovuzOvad(char* text);
void Add_IP_at_Number(char* text);
int read_Time(const char* key, int length, int position, const char* text, char* out, int outPos);

// ---- English words read in Korean ------------------------------------------------------------
// One Phoman code with its class (0 vowel or glide, 1 consonant), subclass and table index.
struct stPhomanCode {
    char szCode[4];
    int32_t nClass, nSubClass, nIndex;
};
int savePhomanCodeInfo(const char* code, stPhomanCode* record);  // 0 found, 1 unknown
int isJongSungCode(const stPhomanCode* record);
int isValidWanSungCode(const char* vowel, const stPhomanCode* next, const stKorSyllable* syllable);
int cntPhomanCode(const char* text);
int ExtractOneCode(char* out, const char* token);
int TransCMU2Phoman(const char* cmu, char* out);
int PhomanToWanSung(char* phoman, char* out);
int CMUDict_OpenDB(void);
int CMUDict_CloseDB(void);
int EngToKorTransLiteration(const char* sentence, char* out);
int CMUTransLiteration(const char* token, char* out);
int BinarySearch(const char* word, char* pronunciation);
int splitWordCMUTransLiteration(const char* first, const char* second, char* out);
int isTransSkipWord(const char* word);
int AlphabetPos(int character);

// ---- Morpheme dictionary and tag tables -----------------------------------------------------
enum {
    KOR_DICT_SLOTS = 79540,        // also the slot number of an absent key
    KOR_DICT_KEY_BLOCK = 1127218,
    KOR_DICT_RECORD = 120,         // a slot's key and content with both terminators
    KOR_DICT_TEXT = 200,
    KOR_TAGS = 55,
    KOR_OPEN_CLASSES = 10,
    KOR_HASH_TAB = 32768,
    KOR_HASH_SCRAMBLE = 256,
    KOR_ENTRY_SIZE = 40,           // one content entry as SplitStr leaves it
    KOR_MAX_ENTRIES = 20,
};
struct stDictKey {
    char szKey[KOR_DICT_TEXT];     // letters of the key
    int32_t nLen;                  // its length + 1
};
struct stDictResult {
    char szCont[KOR_DICT_TEXT];    // the slot's content, empty when absent
    int32_t nSlot;                 // KOR_DICT_SLOTS when absent
};
// The perfect hash over the dictionary's keys, generated with the dictionary.
extern const uint8_t tab[KOR_HASH_TAB];
extern const uint32_t scramble[KOR_HASH_SCRAMBLE];
uint32_t lookup(const char* key, uint32_t length, uint32_t initial);
int phash(const char* key, int length);
int getphash(const char* text);
int unknownhashval(void);
stDictResult db_fetch(stDictKey key);
int SplitStr(const char* text, char (*entries)[KOR_ENTRY_SIZE]);
int RealLookupDict(const char* key, char (*entries)[KOR_ENTRY_SIZE], int* scores, int* count);
int OpenDict(void);
int CloseDict(void);
int loadTTS_Korean(void);
int unloadTTS_Korean(void);
// The loaded dictionary's block offsets; the English lexicon keeps its own in the same globals.
extern int32_t StartPosition_Cont, StartPosition_Hash, StartPosition_Key;

extern const char posTags[KOR_TAGS][4];
extern const int32_t tagfreq[KOR_TAGS];
extern const char tranTable[KOR_TAGS][KOR_TAGS + 1];
extern int32_t tranprob[KOR_TAGS][KOR_TAGS];  // placeholder scores, see tag_transitions.cpp
extern char _INITI_, _FINAL_, _FW_, _SCO_, _SCL_, _SLQ_, _SRQ_, _SCN_, _SNB_, _SSU_, _SSY_, _SSO_, _AD_,
    _NR_, _NC_, _PS_, _PD_, _EP_, _PA_, _PZ_, _EC_, _EF_, _EX_, _PP_, _VB_, _VJ_, _XV_, _XJ_, _VX_, _IT_,
    _XN_, _INT_;
extern char openClass[KOR_OPEN_CLASSES];
extern char jcp[];
extern char jcpInfo[8];
extern int jcphash;
char TagIdx(const char* name);                 // 'g' for an unknown name
int InitTag(void);
int InitOpenClass(void);
int InitTranProb(void);
int InitKTS(void);
void Log_2(int32_t x, int16_t* exponent, int16_t* fraction);
int LogE_(int32_t x);                          // 32,768 ln(x / 32,768)

// ---- Sentence splitting -----------------------------------------------------------------------
int Kor_ExtractOneSentence(void);
int Kor_Process_text_sep(const char* text, int length, int start);
int Kor_GetOneSentence(const char* text, int start, int length);
int Kor_Process_text_sep_1(const char* window);
int Kor_Process_text_sep_1_1(const char* window);
int Kor_Process_text_sep_2(const char* window);
int Kor_Process_text_sep_3(const char* window);
int Kor_Process_text_sep_4(const char* window);
int Kor_Process_text_sep_5(const char* window);
int Kor_isOnlySymbol(const char* text);
// Korean sentence preparation (the character handlers): > 0 when there is something to say.
int SentenceToKorean_New(stTTSVar* state);

}  // extern "C"
