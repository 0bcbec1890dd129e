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
extern int32_t tranprob[KOR_TAGS][KOR_TAGS];  // trained on our tagged corpus, see tag_transitions.cpp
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

// ---- Morphological analysis: work record, word search, lattice and best path ----------------
enum {
    KOR_MA_TEXT = 512,             // sentence, character tags and analysis text
    KOR_MA_PATH = 200,             // best-path morphemes written to the result
    KOR_MA_MORPH_TEXT = 60,
    KOR_MA_LETTERS = 300,          // letter records of a word, restored letters included
    KOR_MA_SPAN_LETTERS = 59,      // longest span looked up, and longest word analysed
    KOR_MA_WSM = 3,
    KOR_MA_READINGS = 30,
    KOR_MA_POOL = 500,
    KOR_MA_NODES = 1000,
    KOR_MA_HANGUL_NODES = 850,     // a word that would take the lattice past this adds nothing
    KOR_MA_LINKS = 40,             // successor and predecessor lists, -1 ended (39 entries)
    KOR_MA_EOJEOLS = 150,
    KOR_MA_PHONEME_INFO = 500,
    KOR_BEST_PATH = 500,
    KOR_IRR_RULES = 20,
};

// One letter of the word being analysed, or a letter an irregular rule restored.
struct stKorLetter {
    int16_t nStart, nEnd;          // position units, six per letter
    char cMayStart;                // 'o' when a morpheme may begin here
    char cMayEnd;                  // 'o' when a morpheme may end with this letter
    char cLetter;
    char acIrr[KOR_IRR_RULES];     // 'o' where irregular rule j may apply
};

// A word-segment marker: the span being looked up and where it may move.
struct stKorWSM {
    int16_t nBegin, nEnd;
    int16_t nHigh;                 // highest letter record spans may use
    int16_t nSpare;
    int16_t nLeftLimit, nRightLimit;
    char cDir;                     // 'R' main search, 'L' leftward search of a rule
};

struct stKorMorph {
    int16_t nSearch;               // marker stack top when found
    char cKind;                    // 'o' when it ends an eojeol inside a pre-analysis
    int16_t nStart, nEnd;          // -1 inside a pre-analysed chain
    int16_t nReach;                // word end reached through its successors, -1 none
    int16_t anSucc[KOR_MA_LINKS];  // pool indices, -1 ended
    char szText[KOR_MA_MORPH_TEXT];
    int32_t nScore;
    char cTag, cSub;
    int32_t nSlot;
};

struct stKorReading {
    char szKey[60];
    char szReading[50];
    char cFinal;
};

struct stKorMANode {
    char cEojeolEnd;               // 'o' when a blank or the sentence end follows
    int32_t nBack;                 // best predecessor, -1 until scored
    int32_t nTextStart, nTextEnd;  // bytes of the token in the sentence text
    int32_t nMorStart, nMorEnd;    // position units inside the word
    int32_t nBest, nOwn;
    char szText[KOR_MA_MORPH_TEXT];
    char cTag;
    int32_t nSlot;
    int16_t anSucc[KOR_MA_LINKS];
    int16_t anPred[KOR_MA_LINKS];
};

// The analysis work record of one sentence.
struct stKorMA {
    char acAnalText[KOR_MA_TEXT];
    char aszMorph[KOR_MA_PATH][KOR_MA_MORPH_TEXT];
    char aszTag[KOR_MA_PATH][4];
    int32_t anTagIdx[KOR_MA_PATH];
    int32_t anSlot[KOR_MA_PATH];
    int32_t anEojeolEnd[KOR_MA_PATH];
    stKorWSM astWSM[KOR_MA_WSM];
    stKorLetter astLetter[KOR_MA_LETTERS];
    stKorReading astReading[KOR_MA_READINGS];
    stKorMorph astMorph[KOR_MA_POOL];
    int32_t nWSMTop;
    int32_t morPtr;
    int32_t nReadingCnt;
    int32_t sizeOfMorphPool;
    int32_t kimmolen;
    uint16_t usPosLen;
    stKorMANode astNode[KOR_MA_NODES];
    int32_t sizeOfSenPool;
    int32_t nNodeCnt;
    char acSentence[KOR_MA_TEXT];
    char acCharTag[KOR_MA_TEXT];
};

struct stKorEojeolMorphs {
    int32_t nMorphCnt;
    char (*pszMorph)[KOR_MA_MORPH_TEXT];
    char (*pszTag)[4];
    int32_t* pnTagIdx;
    int32_t* pnSlot;
};

// The text analysis of one sentence; the pronunciation rules fill the phoneme records.
struct stKorTextAnalysis {
    int32_t nEojeolCnt;
    char* apszEojeol[KOR_MA_EOJEOLS];
    stKorEojeolMorphs astEojeol[KOR_MA_EOJEOLS];
    uint8_t aPhonemeInfo[KOR_MA_EOJEOLS][KOR_MA_PHONEME_INFO];
};

// Word search (1 when a chain covers the word).
int PreMorphAn(const char* letters, stKorMA* ma);
int MorphAn(stKorMA* ma);
int MakeWP(const char* letters, int count, const char* mayStart, const char* mayEnd, stKorMA* ma);
void GetSE(char letter, char* mayStart, char* mayEnd);
void MakeWord(char* out, stKorMA* ma);
int GetNextWordPos(char direction, stKorMA* ma);
int ConTest(int top, int* reach, int16_t* successors, int position, char tag, stKorMA* ma);
void PutEntry(const char* key, char (*entries)[KOR_ENTRY_SIZE], const int* scores, int count, int slot,
              stKorMA* ma);
int MorPush(const stKorMorph* morph, stKorMA* ma);
int WSMPush(const stKorWSM* marker, stKorMA* ma);
int WSMPop(stKorMA* ma);
int CatCheck(char tag, char cls);
// Irregular stems.
void GetIrr(stKorMA* ma);
int SubMorA(char cls, char subclass, char direction, const stKorWSM* marker, stKorMA* ma);
typedef void (*KorIrrRule)(int letter, stKorMA* ma);
extern const KorIrrRule irr_func[KOR_IRR_RULES];
extern const int32_t irrShift[KOR_IRR_RULES];
// Unknown words.
void PredictUnknown(stKorMA* ma);
int GetUnknownWord(char* lastSyllable, char* letters, int length, stKorMA* ma);
int LingFltr(int syllables, const char* lastSyllable, int cls);
int CheckEndings(const char* tags, int count);
int CheckSuffix(const char* tags, int count);
// Lattice and best path.
stKorMA* MAT(const char* sentence, stKorMA* ma);
int GetLattice(stKorMA* ma);
int HanguelProcess(int start, int end, char following, stKorMA* ma);
void PutBackLink(stKorMA* ma);
void Viterbi(stKorMA* ma);
int* GetBestPath(int* length, stKorMA* ma);
void GetTextAnalysis(stKorMA* ma, stKorTextAnalysis* ta);
void AllocateSenPool(stKorMA* ma);
void ResizeSenPool(int size, stKorMA* ma);
char CharTag(unsigned char byte);
void TagAdjust(int count, stKorMA* ma);
char GetPos(char tagChar);
int CollectIndices(int16_t* out, stKorMA* ma);
void qsort2(int16_t* array, int count);
void PutIdx(int16_t* list, int* last, int index);
int cmp(const void* a, const void* b);
int Index(const int16_t* list, int value);
extern int g_bestpath[KOR_BEST_PATH];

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
// ---- Pronunciation rules ----------------------------------------------------------------------
enum { KOR_ALPH_POSITIONS = 150 };

// One eojeol as jamo positions: three per Hangul syllable (initial, vowel, final), one per
// other byte, each with the morpheme and tag that own it.
struct AlphNode {
    int8_t morph[KOR_ALPH_POSITIONS];   // morpheme on the eojeol's stretch of the path; -1 after the end
    int8_t jamo[KOR_ALPH_POSITIONS];    // Johab jamo index ('H', 'U'), the byte itself ('X')
    int8_t tag[KOR_ALPH_POSITIONS];     // tag code of the owning morpheme
    char kind[KOR_ALPH_POSITIONS];      // 'H' from the text, 'U' from a reading, 'X' other
    int16_t offset[KOR_ALPH_POSITIONS]; // position in the kimmo transcription, 6 per letter
    int32_t count;
};

extern const int8_t codaCodaRepr[30];   // final -> representative final
extern const int8_t codaOnsetRepr[30];  // final -> the initial it becomes when carried over
extern int bestPath[KOR_BEST_PATH];
extern int eojpaths[300];

void GetPhonemeString(stKorTextAnalysis* result, stKorMA* work);
void ReadTran(AlphNode* nodes, int count, stKorMA* work);
void PutAlphNode(AlphNode* node);
void PutTags(AlphNode* node, int first, int last, stKorMA* work);
void PreTranEojeol(AlphNode* node);
void TranEojeol(AlphNode* node);
void TranRule27(AlphNode* node, AlphNode* next);
void TranRule13(AlphNode* node, int position, int final, int onset);
void TranRule9(AlphNode* node, int position, int final);
void PhoneJoint(AlphNode* node, int vowelPosition);
void PhoneEU(AlphNode* node, int vowelPosition);
int FindRead(const char* morpheme, const char* tag, int8_t* out, stKorMA* work);  // 255 found, else 0
int syllable2jh(int initial, int vowel, int final);
void jh2bytes(int code, int8_t* out);
int SizeofStr(const char* text);
// The jamo and kind rows of an eojeol text; the positions written.
int GetJohabNCat(int8_t* jamo, char* kinds, const char* text);
// The pronounced string of count positions: 2-byte Johab codes and the other bytes.
int encodejohab(const int8_t* jamo, char* out, const char* kinds, int count);

// Korean sentence preparation (the character handlers): > 0 when there is something to say.
int SentenceToKorean_New(stTTSVar* state);

// ---- Tagging driver -----------------------------------------------------------------------------
// The sentence rewritten for the analyser into out (at least 1,024 bytes): the input
// position where it stopped, 0 when nothing was written.
int PreprocessText(const char* text, char* out, stTTSVar* state);
// Analysis tag to engine part-of-speech name, searched in order.
struct KorPosMap {
    const char* tag;
    const char* name;
};
enum { KOR_POS_MAP_ROWS = 52 };
extern const KorPosMap POS_MapTable[KOR_POS_MAP_ROWS];
// The engine part-of-speech name of an analysis tag into out (12 bytes): 1, or 0 and "".
int copyPosMap(char* out, const char* tag);
// Initial, vowel and final of each 2-byte Johab syllable into out; 3 per syllable.
int AnalSyl(const char* johab, int length, uint8_t* out);
void GetTagsFromTA(stTTSVar* state, const stKorTextAnalysis* result);
int GetPosTagging(char* korean_text, stTTSVar* state);

// ---- Phrase breaks ---------------------------------------------------------------------------
int NUM_POS(const char* name);                    // POS number of an engine name, 0 unknown
void Kor_BreakCART(const int32_t* features, int32_t* out);  // 1, 2 or 3 from ten POS numbers
int get_pred_Cboundary(int eojeol);               // 1, 2, 3 or 30 for the current sentence
void Adjust_POS_Results(void);
void Adjust_BI_Results(void);

// ---- Sentence structure and syllable prosody records ------------------------------------------
enum {
    KOR_SENT_PHRASES = 100,
    KOR_SENT_EOJEOLS = 12,
    KOR_SENT_SYLLABLES = 15,
    KOR_CINFO_SIZE = 26,
    KOR_CINFO_MAX = KOR_SENT_PHRASES * KOR_SENT_EOJEOLS * KOR_SENT_SYLLABLES,
};
struct KorSentSyllable {
    int8_t cPhoneCnt;              // 1..3
    char szType[4];                // "V", "CV", "VC" or "CVC"
    uint8_t acPhone[3];            // Johab indices; a vowel-initial syllable starts with its vowel
};
struct KorSentEojeol {
    int8_t cSylCnt;
    char szFirstPos[20];
    char szLastPos[20];
    KorSentSyllable astSyl[KOR_SENT_SYLLABLES];
};
struct KorSentPhrase {
    int8_t cEojeolCnt;
    KorSentEojeol astEojeol[KOR_SENT_EOJEOLS];
};
struct KorSent {
    int16_t nSylTotal;             // written last
    int8_t cPhraseCnt;             // eojeols with break level 3 or 4
    KorSentPhrase astPhrase[KOR_SENT_PHRASES];
};
extern KorSent Sent;
// Per syllable: codes of initial, vowel, final, type, locations, counts, the last-syllable
// mark and per phone its left context, code, right context and class.
extern uint8_t Cinfo[KOR_CINFO_MAX][KOR_CINFO_SIZE];
int GetCartInfo(stTTSVar* state);
void GetSentenceInfo(stTTSVar* state);
void GetInputData(void);
void get_left_right_morph(int phrase, int eojeolInPhrase, stTTSVar* state, int eojeol);
int NUM_SYLLTYPE(const char* name);
int NUM_SYLLLOCPHR(const char* name);
int NUM_SYLLLOCEOJ(const char* name);
int NUM_PHRLOC(const char* name);
int get_PHONE_TYPE(int code);
int GetPunctuationIndex(int c);

// The older per-word break features: per eojeol its syllables' jamo, syllable count, the
// punctuation that ends it, the POS numbers of its first and last morpheme and where it
// stands in its intonation phrase. Offered beside the syllable records; the engine reads
// the syllable records instead.
enum {
    KOR_BI_WORDS = 150,            // words of a sentence the features hold
    KOR_BI_WORD_JAMO = 200,        // jamo bytes of a word, with room for two more
    KOR_BI_JAMO_TOTAL = 500,       // jamo bytes of the whole sentence
};
enum {
    KOR_BI_PHRASE_FIRST = 0,       // opens an intonation phrase of more than one word
    KOR_BI_PHRASE_INSIDE = 1,
    KOR_BI_PHRASE_LAST = 2,        // its break level (3 or 4) closes the phrase
    KOR_BI_PHRASE_ALONE = 3,       // opens and closes its phrase
};
struct KorBIWord {
    uint8_t acJamo[KOR_BI_WORD_JAMO];  // initial, vowel, final Johab index per syllable; 0 after
    int16_t nSylCnt;
    int8_t cPunct;                 // GetPunctuationIndex of the mark ending the eojeol, 0 without one
    int8_t cFirstPos;              // NUM_POS of the first morpheme's tag, 0 without morphemes
    int8_t cLastPos;               // NUM_POS of the last morpheme's tag
    int8_t cBreak;                 // the eojeol's break level, 1..4
    int8_t cPosition;              // KOR_BI_PHRASE_*
};
struct KorBIWords {
    int32_t num;
    KorBIWord word[KOR_BI_WORDS];
};
struct KorBIFeature {
    KorBIWords pword;
    int32_t num;                   // jamo bytes held over all words
};
// One word's punctuation, POS numbers and break level from its eojeol record; 1 when the
// eojeol has morphemes, 0 otherwise (the POS numbers are then 0).
int GetPosInfo(const stTTSVar* state, int word, KorBIWord* out);
// Every word of the sentence into pg, after the break prediction; returns pg->pword.num.
// Words past KOR_BI_WORDS, jamo past a word's or the sentence's room are left out, each
// with its message on standard output.
int GetBIFeature(const stTTSVar* state, KorBIFeature* pg);

// The syllable records of a word: the index of its first one in Cinfo and their count
// (0 for a word the records do not hold).
void KorWordSyllables(const stTTSVar* state, int word, int* first, int* count);

// ---- Pass to synthesis --------------------------------------------------------------------------
enum { KOR_REAL_EMO = 58, KOR_HTS_PHONES = 49 };
extern const char qz_phone_korean_gtp[93];      // phone code -> phone letter
extern const char* const qz_phone;
extern const uint8_t ptbl_NLP_KOR[128];         // phone letter -> unit phone, 127 none
extern const char qz_CH_NLP_KOR[50];            // unit phone -> '0' onset '1' vowel '2' coda '3' pause
extern const char RealEmo[KOR_REAL_EMO][20];    // emoticon sound patterns
extern uint8_t real_emoticon[TTS_MAX_PHONES];
extern uint8_t real_emoticon_mc[TTS_MAX_PHONES];
// The parametric voice's Korean phone names, matched by their first character (defined
// with the label tables).
extern const char HTS_PhoneTable_KR[KOR_HTS_PHONES][5];
void ProcessRealEmo(const uint8_t* phones);
int Kor_AdjustPhonemeForHTS(void);
int PassToSynthesis_Kor(stTTSVar* state);

typedef int (*KorCharHandler)(const char* text, int* in, char* out, int* pos, stTTSVar* state);

// Character handlers of the sentence preparation: each takes the character at *in of the
// text, writes its form at *pos of out and moves both, or declines with 0.
int IsHangul(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int IsEnglish(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int IsNumeric(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int IsSentEndChar(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int IsSpecial1ByteCode(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int IsBlank(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int IsException(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int ConvertNumToHan(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int EngToSplitHan(const char* text, int* in, char* out, int* pos, stTTSVar* state);
int NumToSplitHan(const char* text, int* in, char* out, int* pos, stTTSVar* state);
// The run of letters (at most 23) or digits (at most 16) at text into run (24 and 17
// bytes); the characters consumed.
int GetAlphabet(char* run, const char* text);
int GetNumeric(char* run, const char* text);
int IsCharacter(const char* text, int c);
int ISALPHA_NLP(int c);
int ISDIGIT_NLP(int c);
int ISUPPER(int c);
int Search1ByteCode(int c);
int IsOneSentence(const char* text, int* length, int* cut, int value, int position, stTTSVar* state);
// The Johab place-value reading of at most 15 digits; 0 for a longer or empty run.
int Num_To_Korean_New(const char* digits, char* out);

}  // extern "C"
