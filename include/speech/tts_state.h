// The speech engine's process-wide state: the request record stTTSVar with its phrase,
// word and syllable records, the per-phone targets, the play-sync table, the PCM ring
// counters and the settings and control globals. The engine resets it per request; the
// front-ends fill the linguistic areas; prosody, labels, synthesis and players read it.
#pragma once

#include <atomic>
#include <cstdint>

extern "C" {

// ---- Codes ---------------------------------------------------------------------------

// Engine language codes; the plug-in build knows 0..13, the service build 0..12.
enum TTSLanguage {
    TTS_LANG_US_ENGLISH = 0,
    TTS_LANG_FRENCH = 1,
    TTS_LANG_UK_ENGLISH = 2,
    TTS_LANG_SPANISH = 3,
    TTS_LANG_GERMAN = 4,
    TTS_LANG_ITALIAN = 5,
    TTS_LANG_KOREAN = 6,
    TTS_LANG_MEXICAN_SPANISH = 7,
    TTS_LANG_PORTUGUESE = 8,
    TTS_LANG_BRAZILIAN_PORTUGUESE = 9,
    TTS_LANG_RUSSIAN = 10,
    TTS_LANG_MANDARIN = 11,
    TTS_LANG_CANTONESE = 12,
    TTS_LANG_JAPANESE = 13,
};

// Resolved sampling-rate codes (nVen_GetTTS_DBSmplRate); 4 in g_nTTS_SmplRate means
// "the language's default".
enum TTSRateCode { TTS_RATE_16K = 0, TTS_RATE_22K = 3, TTS_RATE_DEFAULT = 4 };

// Error codes left in nErrCode.
enum TTSError {
    TTS_ERR_NONE = 0,
    TTS_ERR_TEXT = 1,         // empty text, or too long for the 16-bit text positions
    TTS_ERR_DB_OPEN = 2,      // language data not opened, or unit waveform file missing
    TTS_ERR_UNIT_INDEX = 3,   // unit index or unit dictionary file missing
    TTS_ERR_DATA_FILE = 4,    // dictionary, model, UK letter-to-sound or user dictionary
    TTS_ERR_DB_CLOSE = 6,     // a data file could not be closed
    TTS_ERR_ANALYSIS = 7,     // the first sentence could not be analysed
    TTS_ERR_WORK_MEMORY = 11, // work areas could not be set up
    TTS_ERR_PLAY_BUFFER = 12, // ring counters or global data could not be set up
};

// Commands of nVen_TTS_CmdProcess.
enum TTSCommand {
    TTS_CMD_STOP_FLAG = 0,
    TTS_CMD_INIT = 1,
    TTS_CMD_FIRST_SENTENCE = 2,
    TTS_CMD_SYNTHESIZE = 11,
    TTS_CMD_SYNTH_ENDED = 12,
    TTS_CMD_NOTIFY = 13,
    TTS_CMD_NOP = 14,
    TTS_CMD_CMX_ABORTED = 15,
    TTS_CMD_CMX_ERROR = 17,
    TTS_CMD_CMX_SUCCESS = 18,
    TTS_CMD_CMX_DONE = 19,
    TTS_CMD_END = 20,
};

// Statuses in g_nTTS_Status.
enum TTSStatus {
    TTS_ST_IDLE = 0,
    TTS_ST_PREPARED = 1,      // text prepared, data files open
    TTS_ST_INITIALISED = 2,
    TTS_ST_FIRST_ANALYSED = 3,
    TTS_ST_READY = 8,         // parameters generated, units selected
    TTS_ST_DECODING = 10,
    TTS_ST_BUDGET_USED = 11,  // a decode slice used up its time budget
    TTS_ST_SENTENCE_DONE = 14,
    TTS_ST_EXTRACTED = 15,
    TTS_ST_ANALYSED = 16,
    TTS_ST_WAIT_RING = 20,    // waiting for room in the PCM ring
};

// Steps of nVen_Synth_CmdProcess.
enum TTSSynthStep {
    TTS_STEP_FIRST_BURST = 3,
    TTS_STEP_EXTRACT = 4,
    TTS_STEP_ANALYSE = 5,
    TTS_STEP_UNIT_CANDIDATE = 6,
    TTS_STEP_BEST_SELECTION = 7,
    TTS_STEP_BEST_UNIT = 8,
    TTS_STEP_DECODE = 9,
    TTS_STEP_SEND = 10,
};

// Completion codes delivered to nVen_Synth_CommonCB by steps, decoders and drivers.
enum TTSCompletion {
    TTS_DONE_OK = 0,
    TTS_DONE_FAILED = 1,
    TTS_DONE_NOTHING = 2,     // no sentence found, or analysis failed
    TTS_DONE_CHUNK = 3,       // a decoder has a PCM chunk ready
    TTS_DONE_SENTENCE = 6,
    TTS_DONE_RING_FULL = 8,
    TTS_DONE_TEXT_ENDED = 9,
    TTS_DONE_STOP = 10,
};

// Codes passed to the optional application callback nVen_TTS_PlayCB.
enum TTSPlayCBCode {
    TTS_CB_NOTIFY = 0,
    TTS_CB_PLAYING = 1,
    TTS_CB_DONE = 2,
    TTS_CB_ABORTED = 3,
    TTS_CB_ERROR = 4,
    TTS_CB_PLAY_BUFFER_FAILED = 5,
    TTS_CB_MEMORY_FAILED = 6,
    TTS_CB_EMPTY_TEXT = 7,
    TTS_CB_DATA_FILE = 8,
    TTS_CB_NEW_WORD = 9,
    TTS_CB_TICK_OR_STOP = 10,
};

typedef void (*TTSPlayCB)(int code);        // application callback
typedef void (*TTSCompletionCB)(int code);  // completion callback of steps and decoders

// ---- Linguistic records --------------------------------------------------------------

enum {
    TTS_MAX_PHRASES = 50,
    TTS_MAX_WORDS = 50,
    TTS_MAX_SYLLABLES = 12000,
    TTS_WORD_TEXT = 60,
    TTS_WORD_PHONES = 120,
    TTS_WORD_POS = 3,
    TTS_MAX_PHONES = 1000,
    TTS_PLAY_SYNC_ENTRIES = 300,
};

struct stTTSWord;
struct stTTSSyllable;

struct stTTSPhrase {
    int16_t nFirstWord;               // index of the phrase's first word
    int16_t nWordNum;                 // words in the phrase
    int16_t nSylNum;                  // syllables: sum over its words
    stTTSWord* ptFirstWord;           // first word record
    stTTSSyllable* ptFirstSyllable;   // first syllable record
};

struct stTTSWord {
    stTTSSyllable* ptSyllable;        // first syllable; a word's syllables are consecutive
    int16_t nSylCount;                // syllables of the word
    char szWord[TTS_WORD_TEXT];       // normalised text, zero-padded (60 bytes: no terminator)
    uint8_t acPhone[TTS_WORD_PHONES]; // phone codes of the front-end's set, 0 after the last
    char acStressMark[TTS_WORD_PHONES]; // one ASCII digit per phone: '0', '1' primary, ...
    int16_t nPhoneCount;              // phones in acPhone, at most 120
    char cBreak;                      // break mark of the boundary after the word
    int16_t nPosCount;                // part-of-speech codes, at most 3
    uint8_t acPos[TTS_WORD_POS];      // part-of-speech codes: the first two bytes the first
                                      // code as one 16-bit code (TTS_WordPosCode), which the
                                      // front-ends and the label builder read; the third a
                                      // second one-byte code
    int16_t nTextStart;               // word's start in the input text
    int16_t nTextEnd;                 // word's end in the input text
    char cPunct;                      // punctuation code after the word (1..4 a mark)
    uint8_t acPhoneType[TTS_WORD_PHONES]; // per phone: 1 onset, 2 nucleus, 3 coda
    // French word marks (the French normaliser and pronunciation write them).
    char cNumClass;                   // 0 plain, 1 French number word, 2 read letter by letter
    char cSymbolFlag;                 // 0 none, 1 a hyphen followed, 10 ends with an apostrophe
    char cPronSource;                 // 1 as normalised, 0 stored pronunciation, 2 by rule
    char szStoredPron[30];            // stored pronunciation: phone codes, zero-terminated
    char cStressCount;                // stress marks written (0 for French)
    char cLiaison;                    // 1: liaison may examine the last phone
    // English word classes (the English extraction writes them).
    int8_t cClass;                    // token class of the word's chunk, or a word class
    int8_t cSubClass;                 // token subclass of the word's chunk
    // English lexicon pronunciation chosen with the tag (the English tagger writes it).
    char szLexPron[30];               // English phone codes, zero-terminated; empty if none
    // English pronunciation marks: 3 a number or symbol word, 2 spelled, else 0; and the
    // letter marks its spelled phone string held.
    int8_t cWordKind;
    int8_t cLetterMarkCount;
    // Content-word bytes of the label builder: content flag, content words before and
    // after it in the phrase, distance back and forward to the nearest content word.
    uint8_t acContent[5];
    // Korean eojeol: its pronounced Johab string, the string's length and per syllable
    // the initial, vowel and final as 5-bit Johab indices.
    char szKorPron[32];
    int16_t nKorPronLen;
    uint8_t acKorJamo[48];
    // English duration predictions, one per phone of acPhone (nVen_Predict_Duration).
    int16_t anPhoneDur[TTS_WORD_PHONES];
    // Further per-word values of the front-ends and the label builder follow here; their
    // own components add them.
};

// The first two part-of-speech bytes of a word as one signed 16-bit code, low byte first
// as on the device, and the writer of such a code.
inline int16_t TTS_WordPosCode(const stTTSWord* word) {
    return static_cast<int16_t>(word->acPos[0] | word->acPos[1] << 8);
}
inline void TTS_SetWordPosCode(stTTSWord* word, int16_t code) {
    word->acPos[0] = static_cast<uint8_t>(code);
    word->acPos[1] = static_cast<uint8_t>(static_cast<uint16_t>(code) >> 8);
}
// Stores one-byte codes, as the text-processing library gives them, in that layout: the
// first as the 16-bit code, the second in the third byte; a third has no place. Returns
// the codes kept, the word's nPosCount.
inline int16_t TTS_SetWordPosCodes(stTTSWord* word, const uint8_t* codes, int count) {
    TTS_SetWordPosCode(word, count > 0 ? codes[0] : 0);
    word->acPos[2] = count > 1 ? codes[1] : 0;
    return static_cast<int16_t>(count < 0 ? 0 : count > 2 ? 2 : count);
}

struct stTTSSyllable {
    char cStress;                     // stress digit of the nucleus
    char cSylType;                    // syllable class / shape
    char cSylPos;                     // position in its word: 1 first, 2 inner, 3 last
    char cTone;                       // tone class
    int16_t anPitch[12];              // pitch points across the syllable
    uint8_t* pcPhone;                 // first phone code, inside its word's acPhone
    uint8_t* pcPhoneType;             // the same phone in its word's acPhoneType
    int16_t nPhoneNum;                // phones of the syllable
    char* pcStressMark;               // the same phone in its word's acStressMark
    uint8_t acAccent[5];              // label builder: accent flag, accented syllables before
                                      // and after it in the phrase, distance back and forward
};

// ---- The request record --------------------------------------------------------------

// One Korean word phrase (eojeol) of the analysed sentence: its morphemes with their
// engine part-of-speech names, its text, its pronounced Johab form and the boundary after
// it (2 plain, 3 intonation break, 4 question end, 1 joined).
enum { TTS_KOR_MORPHS = 11, TTS_KOR_POS_NAME = 12, TTS_KOR_MORPH_TEXT = 20, TTS_KOR_EOJEOL_TEXT = 32,
       TTS_KOR_MAX_EOJEOLS = 150 };
struct stKorEojeol {
    char aszPos[TTS_KOR_MORPHS][TTS_KOR_POS_NAME];
    char aszMorph[TTS_KOR_MORPHS][TTS_KOR_MORPH_TEXT];
    char szText[TTS_KOR_EOJEOL_TEXT];
    char szPron[TTS_KOR_EOJEOL_TEXT];
    int16_t nMorphCnt;                // 1..11
    int16_t nBreak;
};


struct stTTSVar {
    int32_t nErrCode;                 // TTSError of the request; 0 after command 1
    char* pcText;                     // the prepared text
    int32_t nTextLen;                 // its length in bytes
    int32_t nSentEnd;                 // offset past the current sentence, where extraction
                                      // continues; negative when no sentence was found
    int16_t* psPcmChunk;              // PCM chunk area waiting to go into the ring
    uint32_t unScratchSize;           // 150,000: usable scratch memory
    int32_t nPcmChunkLen;             // bytes of the chunk still to be sent
    uint32_t nTextEnded;              // 1 once the splitter reached the end of the text

    // Sentence area: rebuilt for every sentence by the front-ends.
    stTTSPhrase astPhrase[TTS_MAX_PHRASES];
    stTTSWord astWord[TTS_MAX_WORDS];
    stTTSSyllable astSyllable[TTS_MAX_SYLLABLES];
    int16_t nSylTotal;                // syllable records of the sentence
    int16_t nPhraseCnt;               // phrases, written by the passes to synthesis
    int16_t nWordCnt;                 // word records of the sentence
    int16_t nPhoneCnt;                // phones of the sentence

    int16_t nPhraseIdx;               // phrase being synthesised; 0 after each analysis
    int16_t nPhoneIdx;                // phone being decoded, for play positions
    uint32_t unSentStart;             // text offset where the current sentence starts
    int32_t nSentLastByte;            // text offset of the current sentence's last byte
    int32_t nSentTextStart;           // input offset of the sentence's first word (French)
    int32_t nSentTextEnd;             // input offset of its last word's end (French)

    // The Korean front-end's eojeol records, one per word record of the sentence
    // (nWordCnt of them).
    stKorEojeol astKorEojeol[TTS_KOR_MAX_EOJEOLS];

    // Unit-selection counters, written by each decode step: the units of the sentence
    // decoded so far (0 again once its last piece is out) and the units chosen for it.
    int16_t nUnitIdx;
    int16_t nUnitCnt;

    void* pWorkArea1;                 // scratch + 131,592
    void* pWorkArea2;                 // scratch + 4
    void* pWorkArea3;                 // scratch + 4
    void* pWorkArea4;                 // scratch + 65,796
    void* pScratchLex;                // scratch + 4: English/French lexicon and tagger
    int32_t nPcmAreaOffset;           // chunk area from scratch + 4: 102,000 (16 kHz),
                                      // 86,000 (22.05 kHz)
    int8_t cLanguage;                 // TTSLanguage of the request, from g_nTTS_Language
    uint32_t unMode;                  // engine mode of the request, from g_nTTS_Mode

    // Korean sentence preparation's text area (the character handlers write it).
    char acKorText[1024];             // the sentence as the morphological analyser reads it
    int32_t nKorEojeolCnt;            // eojeols written so far
    int32_t nKorEojeolLen;            // bytes of Hangul in the eojeol being written
};

// Points the request at a text, from its start, as the splitters read it.
inline void nVen_SetRequestText(stTTSVar* v, char* text, int32_t length) {
    v->pcText = text;
    v->nTextLen = length;
    v->nSentEnd = 0;
    v->nTextEnded = 0;
}

extern stTTSVar g_stTTSVarBase;
extern stTTSVar* const g_stTTSVar;    // error code and text
extern stTTSVar* const gTI_pVariable; // front-ends, callbacks, synthesis

enum { TTS_SHARE_MEMORY_SIZE = 150004, TTS_SCRATCH_SIZE = 150000 };
extern unsigned char g_pcShareMemory[TTS_SHARE_MEMORY_SIZE]; // overlapping work areas

// ---- Per-phone targets (entries 0 and 1 are the leading pause) -----------------------

extern uint8_t alphabet_ID[TTS_MAX_PHONES];   // phone of each position
extern uint8_t st_Bnd[TTS_MAX_PHONES];        // boundary strength (+5 on primary stress)
extern uint8_t alphabet_flag[TTS_MAX_PHONES]; // 1 where the phone's word is read letter by letter
extern uint8_t xpit[TTS_MAX_PHONES];          // pitch target
extern uint8_t xLdur[TTS_MAX_PHONES];         // left half-phone duration target
extern uint8_t xRdur[TTS_MAX_PHONES];         // right half-phone duration target
extern int16_t WordIndex_of_phone[TTS_MAX_PHONES]; // play-sync slot of the phone's word
extern int32_t g_nPhones;                     // valid entries

// ---- Play-sync table -----------------------------------------------------------------

struct stTTSTextSpan {
    int16_t nStart;
    int16_t nEnd;                     // never below nStart
};

struct stTTSPcmSpan {
    uint32_t unStart;                 // write total where the word's PCM begins
    uint32_t unEnd;                   // write total where it ends
};

struct stPlaySyncInfo {
    uint32_t nNextEntry;              // entries written; next index 0..299, wraps to 0
    uint32_t nCurrEntry;              // entry of the word being played
    stTTSTextSpan astSentSpan[TTS_PLAY_SYNC_ENTRIES]; // the word's sentence span
    stTTSTextSpan astWordSpan[TTS_PLAY_SYNC_ENTRIES]; // the word's own span
    stTTSPcmSpan astPcmSpan[TTS_PLAY_SYNC_ENTRIES];   // filled by the decoders
};

extern stPlaySyncInfo g_stPlaySyncInfo;
extern int16_t g_nLastSyncStart;      // last position reported to the application
extern int16_t g_nLastSyncEnd;

// ---- PCM ring ------------------------------------------------------------------------
// One writer (synthesis) advances the write pair, one reader (the player) the read pair;
// the counters are atomics so the copied bytes are published before the total moves.

extern unsigned char* g_ucTTSPlayBuffer;         // ring bytes, owned by the host
extern std::atomic<uint32_t> g_unTTSTotalSize;   // write total of the request
extern std::atomic<uint32_t> g_unTTSBufPos;      // write position, 0..ring size
extern std::atomic<uint32_t> g_unCMXTotalSize;   // read total of the request
extern std::atomic<uint32_t> g_unCMXBufPos;      // read position, 0..ring size
extern std::atomic<uint32_t> g_unCMXReadSize;    // last grant of nVen_CMX_GetReadSize
extern uint32_t g_unSendOffset;                  // resume offset into the chunk
extern std::atomic<uint8_t> g_bttsSynthRoutineExitFlag; // play-start flag
extern std::atomic<int32_t> g_nCMX_Status;       // player status: 1 playing

enum { NVEN_WAVE_HEADER_SIZE = 44 };

// ---- Settings globals (setters in the settings module) -------------------------------

extern int32_t g_nTTS_Language;       // TTSLanguage, 0
extern int32_t g_nTTS_VoiceActor;     // 0 FEMALE1, 1 FEMALE2, 2 FEMALE3, 5 MALE1
extern int32_t g_nTTS_VoiceEmotion;   // 0..6
extern int32_t g_nTTS_UseEmotionMode; // 0 none, 1 fixed, 2 from text, 3 random
extern int32_t g_nTTS_SynthesisMode;  // 0 parametric, 1 per sentence, 2 unit selection
extern int32_t g_nTTS_PASentence;     // sentence class: nonzero -> unit selection in mode 1
extern int32_t g_nTTS_PASentence_Prev; // -1
extern int32_t g_nTTS_SmplRate;       // TTSRateCode, 4
extern int32_t g_nTTS_SpeechSpeed;    // speed step, positive slower
extern int32_t g_nTTS_ctrlF0;         // pitch factor Q16, 65,536
extern int32_t g_nTTS_Application;    // application profile code
extern int32_t g_nTTS_Mode;           // engine mode 0 or 1
extern char g_TTSDB_PATH[256];        // data directory ending in "/"
extern int32_t HTS_SAVE_HEADER;       // wave header on whole-text buffers, 1

// ---- Engine control globals ----------------------------------------------------------

extern std::atomic<int32_t> g_nTTS_Status;      // TTSStatus
extern std::atomic<int32_t> g_nTTS_PrevStatus;  // status before the last change
extern std::atomic<uint8_t> bTTSStopFlag;       // raised by command 0
extern std::atomic<uint8_t> bTTSFunctionOutFlag; // 1 while no guarded command runs
extern std::atomic<uint8_t> g_bTTSSynthEndFlag; // end of synthesis
extern TTSPlayCB nVen_TTS_PlayCB;               // optional application callback
extern char* pcTextCopied;                      // heap copy of the request text
extern uint8_t g_bTTSDBOpened;                  // language data files open
extern uint8_t IS_PLAYTTS_TO_BUFFER;            // whole-text-to-buffer mode
extern int16_t* pLongPcmBuffer;                 // whole-text buffer
extern int32_t nLongPcmBufferSize;              // samples in it
extern int32_t AVR_SILENCE_LENGTH;              // samples of silence instead of speech
extern uint8_t g_bTTSResumed;                   // request started by nVen_ResumeTTS
extern uint32_t g_unTTSStartPos;                // text offset a resumed request began at
extern int32_t g_unSend2Buffer_Count;           // chunks sent in the current decode slice
extern int32_t g_nUnitStepIdleCount;            // unit steps that found the player idle

}  // extern "C"
