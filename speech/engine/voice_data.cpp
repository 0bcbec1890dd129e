// Opening and closing a language's voice data: which files of the data directory go
// into which file record, in which order, and which loaders run on them. Text
// preparation opens them; the end of a request closes them. An open that fails releases
// exactly what it had acquired, so a failing request leaves nothing behind.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine_config.h"
#include "engine_internal.h"
#include "speech/nven.h"
#include "speech/tts_services.h"

namespace {

// Indexed by language code, so the order must follow the TTS_LANG values; PlainSet does no range
// check of its own.
const char* const kPrefix[] = {"us", "fr", "uk", "sp", "ge", "it", "kr",
                               "mx", "pt", "br", "ru", "cn", "hk", "jp"};

// What a language's opening acquired beyond its open file records.
struct Loaded {
    // Each flag goes up only when its loader succeeds and down when its data is unloaded, so
    // ReleaseAll undoes just what took effect and undoes it once.
    bool mvtp, hts, table, lts, korean, emotion;
};
Loaded s_loaded;

// The files and loaders of one language and voice.
struct VoiceSet {
    char dict[32];
    char model[32];
    char unitDB[32];      // empty: no unit voice
    char unitIDX[32];
    char unitSDICT[32];   // empty: no unit dictionary
    bool unitTable;       // load the unit index
    bool unitsFirst;      // text-processing languages open the unit files first
    bool mvtp, uk, korean;
};

int RateCode() { return nVen_GetTTS_DBSmplRate(); }
const char* ModelSuffix(int rate) { return rate == TTS_RATE_16K ? "_zq1.dat" : "_zq2.dat"; }
const char* ModelSuffix() { return ModelSuffix(RateCode()); }

// From the stem "us_wq2" this makes us_wq2.dat, us_wq2_pud.dat and us_wq2_dic.dat. Setting
// unitTable makes OpenUnits load the index after the files are open.
void SetUnits(VoiceSet& s, const char* stem) {
    std::snprintf(s.unitDB, sizeof s.unitDB, "%s.dat", stem);
    std::snprintf(s.unitIDX, sizeof s.unitIDX, "%s_pud.dat", stem);
    std::snprintf(s.unitSDICT, sizeof s.unitSDICT, "%s_dic.dat", stem);
    s.unitTable = true;
}

// Korean model stems by voice actor; the model reload uses the same names.
const char* KoreanModelStem(int actor) {
    switch (actor) {
    case 1: return "kr2";
    case 2: return "kr3";
    case 5: return "kr6";
    default: return "kr";
    }
}

// Model and unit voices are chosen separately. Actor 5 has a model of its own only at 16K and
// otherwise shares "us2"; every actor but 0 uses the us2_wq3 units, even one whose model stem
// stays "us".
VoiceSet UsSet(int actor, int rate) {
    VoiceSet s{};
    std::snprintf(s.dict, sizeof s.dict, "us_dic.dat");
    const char* stem = "us";
    if (actor == 1) stem = "us2";
    if (actor == 5) stem = rate == TTS_RATE_16K ? "us6" : "us2";
    std::snprintf(s.model, sizeof s.model, "%s%s", stem, ModelSuffix(rate));
    SetUnits(s, actor == 0 ? "us_wq2" : "us2_wq3");
    return s;
}

// The caller must pass a language within kPrefix; nVen_TTS_OpenDB_MVTP and ModelFileName check
// theirs first.
VoiceSet PlainSet(int language, int rate) {
    VoiceSet s{};
    const char* p = kPrefix[language];
    std::snprintf(s.dict, sizeof s.dict, "%s_dic.dat", p);
    std::snprintf(s.model, sizeof s.model, "%s%s", p, ModelSuffix(rate));
    // Later languages keep the empty names from the zeroed set, which OpenUnits takes as having no
    // unit voice.
    if (language <= TTS_LANG_RUSSIAN) {
        char stem[8];
        std::snprintf(stem, sizeof stem, "%s_wq2", p);
        SetUnits(s, stem);
    }
    s.uk = language == TTS_LANG_UK_ENGLISH;
    // The same languages that IsTextProcessingLanguage accepts, apart from its upper bound; the
    // two tests have to agree.
    s.mvtp = language >= TTS_LANG_SPANISH && language != TTS_LANG_KOREAN;
    s.unitsFirst = s.mvtp;
    return s;
}

VoiceSet KoreanSet(int actor, int rate) {
    VoiceSet s{};
    std::snprintf(s.dict, sizeof s.dict, "kr_dic.dat");
    std::snprintf(s.model, sizeof s.model, "%s%s", KoreanModelStem(actor), ModelSuffix(rate));
    // Actor 5 shares the units of actor 2, although its model stem is its own.
    SetUnits(s, actor == 1 ? "kr2_wq3" : (actor == 2 || actor == 5) ? "kr3_wq3" : "kr_wq3");
    s.korean = true;
    return s;
}

// Composes the data-file path and opens it; on failure leaves err in nErrCode.
bool OpenData(stIORec* rec, const char* name, int err) {
    int n = std::snprintf(g_szTTSFilePath, sizeof g_szTTSFilePath, "%s%s", g_TTSDB_PATH, name);
    if (n < 0 || n >= static_cast<int>(sizeof g_szTTSFilePath) ||
        !nVen_TTS_fopen(rec, g_szTTSFilePath, "rb")) {
        g_stTTSVar->nErrCode = err;
        return false;
    }
    return true;
}

bool OpenUnits(const VoiceSet& s) {
    // Having no units to open counts as success, so the chain in OpenSet goes on to its next step.
    if (g_nTTS_SynthesisMode == 0 || s.unitDB[0] == '\0') return true;
    if (!OpenData(&g_iorec_DB, s.unitDB, TTS_ERR_DB_OPEN)) return false;
    if (!OpenData(&g_iorec_IDX, s.unitIDX, TTS_ERR_UNIT_INDEX)) return false;
    if (s.unitSDICT[0] && !OpenData(&g_iorec_SDICT, s.unitSDICT, TTS_ERR_UNIT_INDEX)) return false;
    if (!s.unitTable) return true;
    s_loaded.table = Load_tts_table() != 0;
    if (!s_loaded.table) g_stTTSVar->nErrCode = TTS_ERR_UNIT_INDEX;
    return s_loaded.table;
}

// The MVTP loader runs only after its dictionary file is open. If it fails, the file stays open
// here and OpenSet releases it.
bool OpenDictionary(const VoiceSet& s) {
    if (!OpenData(&g_iorec_TagDict, s.dict, TTS_ERR_DATA_FILE)) return false;
    if (!s.mvtp) return true;
    g_iorec_TagDict.nPos = 0;
    s_loaded.mvtp = Load_MVTP() != 0;
    if (!s_loaded.mvtp) g_stTTSVar->nErrCode = TTS_ERR_DATA_FILE;
    return s_loaded.mvtp;
}

// Open and load are separate steps: a failed load leaves the record open with hts false, so the
// cleanup closes the file without calling unload_HTS.
bool OpenModel(const VoiceSet& s) {
    if (!OpenData(&g_iorec_HTS, s.model, TTS_ERR_DATA_FILE)) return false;
    g_iorec_HTS.nPos = 0;
    s_loaded.hts = load_HTS(g_szTTSFilePath) != 0;
    if (!s_loaded.hts) g_stTTSVar->nErrCode = TTS_ERR_DATA_FILE;
    return s_loaded.hts;
}

// Returns nothing because emotion is optional: when the word file cannot be loaded, the voice
// falls back to emotion 0 and the opening continues. Mode 3 loads no file and only seeds the
// drand48 family of generators with the time.
void OpenEmotion() {
    if (g_nTTS_VoiceActor != 2) return;
    if (g_nTTS_UseEmotionMode == 2) {
        char path[TTS_FILE_PATH_SIZE];
        int n = std::snprintf(path, sizeof path, "%skr_dic_emo_unit.dat", g_TTSDB_PATH);
        s_loaded.emotion = n > 0 && n < static_cast<int>(sizeof path) && LoadEmotion(path, g_Emotion);
        // A file that fails part-way leaves the blocks read so far; the fixed emotion does
        // not use them, so they go now rather than at a close that would not free them.
        if (!s_loaded.emotion) {
            unload_Emotion();
            nVen_SetTTS_Emotion(0);
        }
    } else if (g_nTTS_UseEmotionMode == 3) {
        srand48(static_cast<long>(std::time(nullptr)));
    }
}

// OpenSet sweeps this list before opening and ReleaseAll sweeps it last. A record added to the
// voice data belongs here too, or neither sweep will close it.
stIORec* const kManaged[] = {&g_iorec_TagDict, &g_iorec_HTS,     &g_iorec_DB,
                             &g_iorec_IDX,     &g_iorec_SDICT,   &g_iorec_LTS,
                             &g_iorec_RuleEtc, &g_iorec_TagHash, &g_iorec_TagCont,
                             &g_iorec_TagKey};

bool CloseRecord(stIORec* rec) {
    if (nVen_TTS_fclose(rec) != -1) return true;
    g_stTTSVar->nErrCode = TTS_ERR_DB_CLOSE;
    return false;
}

// Releases whatever is open or loaded, in the order of a language close; 0 with
// nErrCode 6 when a file does not close.
int ReleaseAll() {
    if (!CloseRecord(&g_iorec_TagDict)) return 0;
    if (s_loaded.mvtp) Unload_MVTP();
    s_loaded.mvtp = false;
    if (s_loaded.hts) unload_HTS();
    s_loaded.hts = false;
    if (!CloseRecord(&g_iorec_HTS)) return 0;
    if (!CloseRecord(&g_iorec_DB) || !CloseRecord(&g_iorec_IDX) || !CloseRecord(&g_iorec_SDICT))
        return 0;
    if (s_loaded.table) Unload_tts_table();
    s_loaded.table = false;
    if (!CloseRecord(&g_iorec_LTS)) return 0;
    if (s_loaded.lts) nVen_close_automata_uk();
    s_loaded.lts = false;
    if (s_loaded.korean) unloadTTS_Korean();
    s_loaded.korean = false;
    if (s_loaded.emotion) unload_Emotion();
    s_loaded.emotion = false;
    // Catches the records not named above, such as g_iorec_RuleEtc and the tag files. Those
    // already closed pass through again, so closing a closed record must not return -1.
    for (stIORec* rec : kManaged)
        if (!CloseRecord(rec)) return 0;
    g_bTTSDBOpened = 0;
    return 1;
}

int OpenSet(const VoiceSet& s) {
    // The set is not compared with the one already open, so a change of language or voice takes
    // effect only after a close.
    if (g_bTTSDBOpened) return 1;
    // Leftovers of an earlier failure are closed, never just forgotten.
    for (stIORec* rec : kManaged) nVen_TTS_fclose(rec);
    bool ok;
    if (s.unitsFirst) {
        // The chain stops at the first failure, so nothing after a failed step is opened and
        // nErrCode keeps that step's code.
        ok = OpenUnits(s) && OpenDictionary(s) && OpenModel(s);
    } else {
        ok = OpenDictionary(s);
        // Emotion data is loaded between the dictionary and the model, and its outcome does not
        // touch ok.
        if (ok && s.korean) OpenEmotion();
        ok = ok && OpenModel(s) && OpenUnits(s);
    }
    if (ok && s.uk) {
        ok = OpenData(&g_iorec_LTS, "uk_lts.dat", TTS_ERR_DATA_FILE);
        if (ok) {
            s_loaded.lts = nVen_init_automata_uk() != 0;
            if (!s_loaded.lts) g_stTTSVar->nErrCode = TTS_ERR_DATA_FILE;
            ok = s_loaded.lts;
        }
    }
    if (ok && s.korean) {
        s_loaded.korean = loadTTS_Korean() != 0;
        if (!s_loaded.korean) g_stTTSVar->nErrCode = TTS_ERR_DATA_FILE;
        ok = s_loaded.korean;
    }
    if (!ok) {
        // ReleaseAll can put its own close error into nErrCode, so the cause of the failed open is
        // saved and restored around it.
        int err = g_stTTSVar->nErrCode;
        ReleaseAll();
        g_stTTSVar->nErrCode = err;
        return 0;
    }
    // Set only after every step has succeeded; CloseSet relies on it to tell whether there is
    // anything to release.
    g_bTTSDBOpened = 1;
    return 1;
}

int CloseSet() { return g_bTTSDBOpened ? ReleaseAll() : 1; }

bool IsTextProcessingLanguage(int language) {
    return language >= TTS_LANG_SPANISH && language <= nven::kLastLanguage &&
           language != TTS_LANG_KOREAN;
}

}  // namespace

int nVen_TTS_OpenDB_US(void) { return OpenSet(UsSet(g_nTTS_VoiceActor, RateCode())); }
int nVen_TTS_OpenDB_French(void) { return OpenSet(PlainSet(TTS_LANG_FRENCH, RateCode())); }
int nVen_TTS_OpenDB_UK(void) { return OpenSet(PlainSet(TTS_LANG_UK_ENGLISH, RateCode())); }
int nVen_TTS_OpenDB_Kor(void) { return OpenSet(KoreanSet(g_nTTS_VoiceActor, RateCode())); }

// Names the model file without opening anything, from the language and actor given instead of the
// current request's. It goes through the same set builders as the opening, so the names cannot
// drift apart. A language out of range gives an empty string.
std::string nven::ModelFileName(int language, int actor) {
    if (language < 0 || language > kLastLanguage) return "";
    int rate = RateCodeFor(language);
    actor = StoredActor(language, actor);
    if (language == TTS_LANG_KOREAN) return KoreanSet(actor, rate).model;
    if (language == TTS_LANG_US_ENGLISH) return UsSet(actor, rate).model;
    return PlainSet(language, rate).model;
}

int nVen_TTS_OpenDB_MVTP(void) {
    int language = g_stTTSVar->cLanguage;
    // This check also protects PlainSet, which would index kPrefix with whatever code it was
    // given.
    if (!IsTextProcessingLanguage(language)) {
        g_stTTSVar->nErrCode = TTS_ERR_DATA_FILE;
        return 0;
    }
    return OpenSet(PlainSet(language, RateCode()));
}

// Keeps the US dictionary and model but swaps in the sms_etts unit files. Clearing unitSDICT and
// unitTable makes OpenUnits stop after those two files, with no unit dictionary and no index load.
int nVen_TTS_OpenDB_ELSE(void) {
    VoiceSet s = UsSet(g_nTTS_VoiceActor, RateCode());
    std::snprintf(s.unitDB, sizeof s.unitDB, "sms_etts.dat");
    std::snprintf(s.unitIDX, sizeof s.unitIDX, "sms_etts.idx");
    s.unitSDICT[0] = '\0';
    s.unitTable = false;
    return OpenSet(s);
}

int nVen_TTS_CloseDB_French(void) { return CloseSet(); }
int nVen_TTS_CloseDB_US(void) { return CloseSet(); }
int nVen_TTS_CloseDB_UK(void) { return CloseSet(); }
int nVen_TTS_CloseDB_MVTP(void) { return CloseSet(); }
int nVen_TTS_CloseDB_ELSE(void) { return CloseSet(); }

int nVen_TTS_CloseDB_Kor(void) {
    if (!g_bTTSDBOpened) {
        g_bTTSDBOpened = 0;
        return 1;
    }
    return ReleaseAll();
}

int nVen_TTS_OpenDB(void) {
    int language = g_stTTSVar->cLanguage;
    int ok;
    if (language == TTS_LANG_FRENCH)
        ok = nVen_TTS_OpenDB_French();
    else if (language == TTS_LANG_UK_ENGLISH)
        ok = nVen_TTS_OpenDB_UK();
    else if (language == TTS_LANG_KOREAN)
        ok = nVen_TTS_OpenDB_Kor();
    else if (IsTextProcessingLanguage(language))
        ok = nVen_TTS_OpenDB_MVTP();
    else
        ok = nVen_TTS_OpenDB_US();
    if (ok) return 1;
    // Whatever code the failed step left, the caller sees TTS_ERR_DB_OPEN. OpenSet has already
    // released its files by now, so the close below finds g_bTTSDBOpened at 0 and does nothing.
    g_stTTSVar->nErrCode = TTS_ERR_DB_OPEN;
    nVen_TTS_CloseDB();
    nVen_TTS_ErrorProcess(TTS_ERR_DB_OPEN);
    return 0;
}

// Every language's close releases what its open acquired, so one routine serves all.
int nVen_TTS_CloseDB(void) { return CloseSet(); }

// Loads only the model and leaves the dictionary, units and Korean data as they are. The stem is
// Korean whatever the current language, so it suits only a Korean voice.
int nVen_TTS_OpenHTSDB(void) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%s", KoreanModelStem(g_nTTS_VoiceActor), ModelSuffix());
    // Unloaded, with the flag cleared, before the new file is tried: if the open fails, a later
    // ReleaseAll will not unload the old model again.
    if (s_loaded.hts) unload_HTS();
    s_loaded.hts = false;
    if (!OpenData(&g_iorec_HTS, name, TTS_ERR_DATA_FILE)) return 0;
    g_iorec_HTS.nPos = 0;
    s_loaded.hts = load_HTS(g_szTTSFilePath) != 0;
    if (s_loaded.hts) return 1;
    g_stTTSVar->nErrCode = TTS_ERR_DATA_FILE;
    nVen_TTS_fclose(&g_iorec_HTS);
    return 0;
}

// Drops the model alone and leaves g_bTTSDBOpened untouched, so the full close still releases the
// rest; with hts false it skips the model.
int nVen_TTS_CloseHTSDB(void) {
    if (s_loaded.hts) unload_HTS();
    s_loaded.hts = false;
    if (nVen_TTS_fclose(&g_iorec_HTS) == -1) {
        g_stTTSVar->nErrCode = TTS_ERR_DB_CLOSE;
        return 0;
    }
    return 1;
}
