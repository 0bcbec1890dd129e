// Tags an English utterance with the speech front-end's tagger in its tagging build:
// the command layer readies the tagger state and the work area, opens the dictionary
// "QZP.db" under the resource root's "db/en_US/", extracts the first sentence and tags it;
// the glue copies the words and tag names into the sentence's part-of-speech list.
#include "enpos_tagger.h"

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>

#include <english/eng_tagger.h>
#include <english/eng_text.h>
#include <english/eng_workspace.h>
#include <english/lexicon_format.h>
#include <english/phone_inventory.h>
#include <speech/tts_settings.h>
#include <speech/tts_state.h>

#include <android/log.h>
#include <android/log_personal.h>

#include <cstdio>
#include <cstring>
#include <string>

extern "C" {

const char ENGLISH_POS_TABLE[ENGLISH_POS_TAGS][ENGLISH_POS_NAME] = {
    "SHARP", "dol",  "RIGHTQUOTE", "LEFTPAREN", "RIGHTPAREN", "COMMA", "PERIOD", "COLON", "CC",  "CD",
    "DT",    "EX",   "FW",         "IN",        "JJ",         "JJR",   "JJS",    "LS",    "MD",  "NN",
    "NNP",   "NNPS", "NNS",        "NON",       "PDT",        "POS",   "PRP",    "PRPdol", "RB", "RBR",
    "RBS",   "RP",   "SBEGIN",     "SEND",      "SYM",        "TO",    "UH",     "VB",    "VBD", "VBG",
    "VBN",   "VBP",  "VBZ",        "WDT",       "WP",         "WPdol", "WRB",    "LEFTQUOTE", "PRPS", "CS",
};

}  // extern "C"

namespace {

constexpr int kWorkAreaSize = 150000;     // bytes of g_pcShareMemory after its first 4
constexpr int kSecondRegion = 102000;     // offset of the second region in the work area
constexpr int kWordCut = 49;              // characters a tagged word keeps
constexpr char kDictionaryName[] = "QZP.db";

int g_command_guard = 1;   // 0 while an initialisation runs
int g_dictionary_open = 0; // set once QZP.db is open; nothing closes it
int g_synth_end = 0;       // never set in this build
int g_stop = 0;

}  // namespace

extern "C" {

int enpos_AllocMemory(void) {
    stTTSVar* v = gTI_pVariable;
    v->pScratchLex = g_pcShareMemory + 4;
    v->unScratchSize = kWorkAreaSize;
    v->nPcmAreaOffset = kSecondRegion;
    v->pWorkArea4 = g_pcShareMemory + 4 + kSecondRegion;
    return 1;
}

int enpos_InitGlobalData(void) {
    stTTSVar* v = gTI_pVariable;
    v->nSentEnd = 0;
    v->nPhraseIdx = 0;
    v->nTextEnded = 0;
    v->nWordCnt = 0;
    v->cLanguage = TTS_LANG_US_ENGLISH;
    return 1;
}

int enpos_Init(void) {
    const int result = enpos_AllocMemory();
    return result == 1 ? enpos_InitGlobalData() : result;
}

int enpos_CmdProcess(int command) {
    switch (command) {
    case 1: {
        if (g_command_guard != 1) return 1;
        g_command_guard = 0;
        const int result = enpos_Init();
        g_command_guard = 1;
        return result;
    }
    case 2:
        return enpos_InitialPreprocess();
    default:
        return command;
    }
}

int enpos_SetInputData(const char* text) {
    stTTSVar* v = gTI_pVariable;
    nVen_SetRequestText(v, const_cast<char*>(text), static_cast<int32_t>(std::strlen(text)));
    nVen_SetTTS_Variable_UK(TTS_LANG_US_ENGLISH);  // the US voiced-phone table of the base words
    enpos_OpenDB();
    return 1;
}

int enpos_PreprocessPhase1(void) {
    stTTSVar* v = gTI_pVariable;
    // Every utterance starts as a first sentence: nothing is carried from a previous one.
    v->nWordCnt = 0;
    nVen_tokenStructMemAssign();
    const int next = nVen_ExtractOneSentence();
    v->nSentEnd = next;
    return next;
}

int enpos_InitialPreprocess(void) {
    enpos_PreprocessPhase1();
    return nVen_GetPOSTagFromTP();
}

int enpos_OpenDB(void) {
    if (g_dictionary_open) return 1;
    for (stIORec* r : {&g_iorec_DB, &g_iorec_IDX, &g_iorec_TagHash, &g_iorec_TagCont, &g_iorec_TagKey,
                       &g_iorec_RuleEtc, &g_iorec_HTS})
        r->fp = nullptr;
    const std::string path = std::string(g_TTSDB_PATH) + kDictionaryName;
    if (enpos_fopen(&g_iorec_TagDict, path.c_str(), "rb") != 1) {
        std::printf("Dictionary DB open error\n");
        return 0;
    }
    g_dictionary_open = 1;
    enpos_Message("enpos_OpenDB-End", 1);
    return 1;
}

int enpos_CheckDB(const char* dir) {
    namespace lex = nven::lex;
    const std::string path = std::string(dir ? dir : "") + kDictionaryName;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    long long size = -1;
    unsigned char head[lex::kHeadSize];
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    const bool read = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0 && std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read) return 0;
    long long start[3];
    for (int i = 0; i < 3; ++i) {
        const unsigned char* b = head + 4 * i;
        start[i] = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    }
    const long long content = start[0], hash = start[1], key = start[2];
    const long long tables_end = key + lex::kUS.tablesAt + lex::kScrambleBytes + lex::kUS.tabMask + 1;
    return content >= lex::kHeadSize && content < size && hash >= lex::kHeadSize && key >= lex::kHeadSize &&
           hash + static_cast<long long>(lex::kSlotSize) * lex::kUS.slots <= size && tables_end <= size;
}

int enpos_CloseDB(void) {
    if (!g_dictionary_open) return 1;
    int failed = enpos_fclose(&g_iorec_TagDict) != 0;
    failed |= enpos_fclose(&g_iorec_HTS) != 0;
    if (failed) return 0;
    g_dictionary_open = 0;
    enpos_Message("enpos_CloseDB-End", 1);
    return 1;
}

int enpos_GetSynthEndFlag(void) { return g_synth_end == 1; }
int enpos_SetSyntheEndFlag(int value) { return g_synth_end = value; }
int enpos_StateStop(void) { return g_stop == 1; }
void enpos_Message(const char*, int) {}
void enpos_MessageOut(const char*) {}
void enpos_MessageOutData(const char*, int) {}
void enpos_MessageOutDataSimple(const char*) {}
void enpos_MessageOutStatus(int) {}
void enpos_MessageOutWord(const char*) {}
void enpos_MessageOutFrSynth(const char*) {}

int checkEnglish(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p >= 0x80) return 0;
    return 1;
}

void checkTextLength(char* out, const char* text) {
    size_t o = 0;
    for (const char* p = text; o + 1 < DM_TEXT_SIZE;) {
        const char* space = std::strchr(p, ' ');
        const size_t n = space ? static_cast<size_t>(space - p) : std::strlen(p);
        const size_t keep = n > static_cast<size_t>(kWordCut) ? kWordCut : n;
        const size_t room = DM_TEXT_SIZE - 1 - o;
        std::memcpy(out + o, p, keep < room ? keep : room);
        o += keep < room ? keep : room;
        if (!space || o + 1 >= DM_TEXT_SIZE) break;
        out[o++] = ' ';
        p = space + 1;
    }
    out[o] = '\0';
}

int taggingPOSUsingTTS(const char* text) {
    enpos_CmdProcess(1);
    enpos_SetInputData(text);
    return enpos_CmdProcess(2);
}

int printTaggingResult(NluSentence* s) {
    const stTTSVar* v = gTI_pVariable;
    int n = v->nWordCnt;
    if (n < 0) n = 0;
    if (n > NLU_WORDS_MAX) n = NLU_WORDS_MAX;
    DIALOG_LOG_PERSONAL("==POS TAGGING RESULT :Number of POS = %d\n", n);
    const char* norm = s->norm_text;
    size_t cursor = 0;
    for (int i = 0; i < n; ++i) {
        const stTTSWord& w = v->astWord[i];
        const std::string word(w.szWord, strnlen(w.szWord, sizeof w.szWord));
        const int tag = TTS_WordPosCode(&w);
        const char* name = tag >= 0 && tag < ENGLISH_POS_TAGS ? ENGLISH_POS_TABLE[tag] : "";
        DIALOG_LOG_PERSONAL("%s/%s (%d) ", word.c_str(), name, tag);
        PosWord& out = s->pos_words[i];
        out = {};
        xstrncpy(out.text, word.c_str(), sizeof(out.text));
        // The field holds nine characters and the terminator ("RIGHTQUOTE" loses its E).
        xstrncpy(out.tag, name, sizeof(out.tag));
        out.word_number = i;
        const char* at = word.empty() ? nullptr : std::strstr(norm + cursor, word.c_str());
        if (!at && !word.empty()) at = std::strstr(norm, word.c_str());
        // A word the tagger made that is nowhere in the text keeps the cursor's place.
        const size_t start = at ? static_cast<size_t>(at - norm) : cursor;
        out.start = static_cast<int32_t>(start);
        out.end = static_cast<int32_t>(start + word.size()) - 1;
        if (at) cursor = start + word.size();
    }
    s->pos_word_count = n;
    return n;
}

int tagEnglishPos(const char* text, NluSentence* s) {
    static char revised[DM_TEXT_SIZE];  // the tagger reads it by pointer until the next call
    checkTextLength(revised, text);
    DIALOG_LOG_PERSONAL("Revised TEXT = [%s]\n", revised);
    const std::string dir = std::string(new_nlu_info->resource_root) + DIALOG_DB_DIR DIALOG_LOCALE_DIR;
    nVen_SetTTS_DBPATH(dir.c_str());
    taggingPOSUsingTTS(revised);
    return printTaggingResult(s);
}

int LanguageProcessingENG(char* text, NluSentence* s) {
    if (text == nullptr || s == nullptr) return 0;
    if (strnlen(text, DM_TEXT_SIZE) >= DM_TEXT_SIZE) text[DM_TEXT_SIZE - 1] = '\0';
    if (!checkEnglish(text)) return 0;
    xstrncpy(s->tagger_input, text, sizeof(s->tagger_input));
    tagEnglishPos(text, s);
    return s->pos_word_count;
}

}  // extern "C"
