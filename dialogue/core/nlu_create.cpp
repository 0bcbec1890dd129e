// Creation and termination of the understanding core, its resource names, and the
// entity and user-data edits the dialogue manager forwards. The record is allocated
// once from its real layout and cleared; every copy is cut to its field.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>
#include <dialogue/norm_regex.h>
#include <dialogue/normalize_eng.h>
#include <dialogue/qzn_db.h>
#include <dialogue/rep_annot.h>

#include <android/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The code owns the single heap record new_nlu_info, which the rest of the core reads and changes.
// NLU_Create clears it, stores the root and then loads the resources one after another; the root
// comes first because the classifier's database path is built from it. NLU_Terminate frees the
// record last, since closing the classifier takes its handle out of it. The entity edits work on
// the sentence held in the record, bounded by ne_count, while user data goes into the dictionary
// hash instead.
constexpr int kUserDataLine = 49;  // bytes of one line of application text

// The record must already be allocated. The index is used as given, and the callers here pass the
// NLU_ constants.
void SetName(int which, const std::string& value) {
    xstrncpy(new_nlu_info->resource_names[which], value.c_str(), NLU_PATH_FIELD_SIZE);
}

// The two macros stand side by side and join into one literal. No separator is put between it and
// the root, so any slash has to come from the pieces themselves.
std::string DbDir() { return std::string(new_nlu_info->resource_root) + DIALOG_DB_DIR DIALOG_LOCALE_DIR; }

// Keeps a loop inside its array when the stored count is out of range: -3 gives 0, max + 5 gives
// max.
int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

}  // namespace

int Alloc_Memory() {
    // An existing record is reused, so a second call keeps the same address and only clears the
    // contents.
    if (!new_nlu_info) new_nlu_info = static_cast<NluInfo*>(malloc(sizeof(NluInfo)));
    if (!new_nlu_info) return 0;
    // No constructor runs on malloc memory; this fill is what makes counts 0, handles null and
    // names empty.
    memset(new_nlu_info, 0, sizeof(NluInfo));
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "NLU Alloc_Memory (%d) ... OK \n",
                        static_cast<int>(sizeof(NluInfo)));
    return 1;
}

void Free_Memory() {
    free(new_nlu_info);
    // The functions that test new_nlu_info fall back to their defaults once it is null; a stale
    // pointer would pass their test.
    new_nlu_info = nullptr;
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "NLU Free_Memory ... OK \n");
}

void Set_NLU_Path_Configuration(const char* root) {
    xstrncpy(new_nlu_info->resource_root, root ? root : "", NLU_PATH_FIELD_SIZE);
}

void Set_Common_Classifier_Configuration() {
    SetName(NLU_CLASSIFIER_DIR, DbDir());
    SetName(NLU_CLASSIFIER_DB, "QZE.db");
}

void Set_Domain_Expert_Configuration() {
    SetName(NLU_EXPERT_LIST, "expert.list");
    SetName(NLU_EXPERT_POOL, "expert.pool");
    SetName(NLU_EXPERT_WEIGHT, "expert.weight");
    SetName(NLU_PATTERN_TABLE, "LSP");
}

void Set_Domain_Configuration() {
    SetName(NLU_DOMAIN_MODEL, "total.domain.model");
    SetName(NLU_DOMAIN_LIST, "total.list");
    SetName(NLU_DOMAIN_POOL, "total.pool");
}

void Set_DialAct_Configuration() {
    SetName(NLU_DIALACT_MODEL, "dial_act.action.model");
    SetName(NLU_DIALACT_LIST, "dial_act.list");
    SetName(NLU_DIALACT_POOL, "dial_act.pool");
}

// The name is the common stem of three files: "call" gives call.action.model, call.list and
// call.pool. NLU_Classify_By_SVM calls this once the domain is known, so the names change from
// turn to turn.
void Set_Action_Configuration(const char* name) {
    const std::string n = name ? name : "";
    SetName(NLU_ACTION_MODEL, n + ".action.model");
    SetName(NLU_ACTION_LIST, n + ".list");
    SetName(NLU_ACTION_POOL, n + ".pool");
}

void Set_NE_Configuration(const char* kind) {
    xstrncpy(new_nlu_info->model_dir, DbDir().c_str(), NLU_PATH_FIELD_SIZE);
    // The conditional operator binds last, so a null kind and a kind other than "mobile" both take
    // the second file name.
    xstrncpy(new_nlu_info->model_file, kind && strcmp(kind, "mobile") == 0 ? "QZNM.db" : "QZXXXXXXX.db",
             NLU_PATH_FIELD_SIZE);
    SetName(NLU_NE_EXTRA_1, "");
    SetName(NLU_NE_EXTRA_2, "");
    SetName(NLU_NE_TEST, "test.ner");
    SetName(NLU_NE_OUT, "out.ner");
}

#if !defined(DIALOG_BUILD_KO)  // the Korean pack creates its own
int NLU_Create(const char* root) {
    if (!Alloc_Memory()) return DM_ERR_NOT_CREATED;
    Set_NLU_Path_Configuration(root);
    if (!Classifier_Resource_Load()) return DM_ERR_RESOURCE;
    if (!Norm_Regex_Load()) return DM_ERR_RESOURCE;
    // Unlike the neighbouring loads, zero and negative results both count as failure here.
    if (DictHash_Load() <= 0) return DM_ERR_RESOURCE;
    if (!Representative_Annot_Load()) return DM_ERR_RESOURCE;
#if defined(DIALOG_BUILD_ES)
    if (!Load_MVTP()) return DM_ERR_RESOURCE;
#else
    if (!Check_Tagger_Dictionary_ENG(root)) return DM_ERR_RESOURCE;
#endif
    Cache_Resource_Load();
    return DM_OK;
}

int NLU_Terminate() {
    if (!Norm_Regex_Unload()) return DM_ERR_FAILURE;
    if (!DictHash_UnLoad()) return DM_ERR_FAILURE;
    // This answers 0 when no database is open, so a second termination cannot get as far as
    // freeing the record again.
    if (!Classifier_Resource_UnLoad()) return DM_ERR_FAILURE;
    if (!Representative_Annot_Unload()) return DM_ERR_FAILURE;
#if defined(DIALOG_BUILD_ES)
    if (!Unload_MVTP()) return DM_ERR_FAILURE;
#endif
    Cache_Resource_UnLoad();
    Free_Memory();
    return DM_OK;
}
#endif

sqlite3* NLU_Classifier_DB() { return new_nlu_info ? new_nlu_info->classifier_db : nullptr; }

// Changes the first entity of that name and returns; later entities with the same name keep their
// values. Text and annotation both receive the normalised form, whereas NLU_Add_NE keeps the text
// as given and looks the annotation up.
int NLU_Change_NE(const char* name, const char* text, int attribute) {
    if (!new_nlu_info || !name) return DM_ERR_FAILURE;
    NluSentence& s = new_nlu_info->sentence;
    for (int i = 0; i < Bounded(s.ne_count, DM_NE_MAX); ++i) {
        if (strcmp(s.ne[i].name, name) != 0) continue;
        char normalised[NE_TEXT_MAX];
        xstrncpy(normalised, text ? text : "", sizeof(normalised));
        Normalize_Text_ENG(normalised);
        xstrncpy_whole(s.ne[i].text, normalised, sizeof(s.ne[i].text));
        xstrncpy_whole(s.ne[i].annotation, normalised, sizeof(s.ne[i].annotation));
        s.ne[i].attr = attribute;
        return DM_OK;
    }
    return DM_ERR_FAILURE;
}

int NLU_Reset_NE() {
    // Only the count goes back to 0. The old entries stay in the array, so readers must go by
    // ne_count.
    if (new_nlu_info) new_nlu_info->sentence.ne_count = 0;
    return DM_OK;
}

int NLU_Add_NE(const char* name, const char* text, int attribute) {
    if (!new_nlu_info || !name) return DM_ERR_FAILURE;
    NluSentence& s = new_nlu_info->sentence;
    if (s.ne_count < 0 || s.ne_count >= DM_NE_MAX) return DM_ERR_FAILURE;
    char normalised[NE_TEXT_MAX];
    xstrncpy(normalised, text ? text : "", sizeof(normalised));
    normalizeSentenceForNETable(normalised);
    // The annotation starts empty, so a lookup that writes nothing leaves an empty annotation, not
    // stack contents.
    char annotation[DM_NE_TEXT_SIZE] = "";
    Find_Annot_Eng(name, normalised, annotation);
    NeSpan& ne = s.ne[s.ne_count++];
    // The slot may still hold an entity from before a reset or a deletion, so it is cleared before
    // its fields are filled.
    ne = {};
    xstrncpy_whole(ne.name, name, sizeof(ne.name));
    xstrncpy_whole(ne.text, text ? text : "", sizeof(ne.text));
    xstrncpy(ne.annotation, annotation, sizeof(ne.annotation));
    ne.attr = attribute;
    return DM_OK;
}

int NLU_Delete_NE(const char* name) {
    if (!new_nlu_info || !name) return DM_OK;
    NluSentence& s = new_nlu_info->sentence;
    // Removes all matches in one pass and keeps the order; kept is the next slot to write.
    // Deleting A from A, B, A, C moves B to slot 0 and C to slot 1 and leaves a count of 2.
    int kept = 0;
    for (int i = 0; i < Bounded(s.ne_count, DM_NE_MAX); ++i) {
        if (strcmp(s.ne[i].name, name) == 0) continue;
        if (kept != i) s.ne[kept] = s.ne[i];
        ++kept;
    }
    s.ne_count = kept;
    return DM_OK;
}

int NLU_UserData_String_Load_ENG(const char* text, int type) {
    char name[DM_NAME_SIZE];
    if (!DataType2NeName(name, type)) return DM_ERR_FAILURE;
    if (!text) return DM_OK;
    // Each round takes the bytes up to the next line end. From "Anna\nBob\nx" the lines Anna and
    // Bob are stored, while the final x, one byte with no line end after it, is passed over.
    for (const char* p = text;;) {
        const char* end = strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
        // A last piece under 2 bytes is what a trailing line end leaves; an empty line
        // would store an empty key that every empty word then matches.
        if (n > 0 && (end || n >= 2)) {
            char line[kUserDataLine + 1];
            xstrncpy_whole(line, std::string(p, n).c_str(), sizeof(line));
            // A refused line ends the load at once; nothing here takes back the lines added before
            // it.
            if (addTxtToDictHash(line, name, 3) != 0) return DM_ERR_FAILURE;
        }
        if (!end) break;
        p = end + 1;
    }
    return DM_OK;
}

int NLU_UserData_Load_ENG(const char* file_name, int type) {
    char name[DM_NAME_SIZE];
    if (!DataType2NeName(name, type)) return DM_ERR_FAILURE;
    // The loader refuses a name that is not a plain file name: the application's text
    // never chooses the directory.
    return addNEFileToDictHash(file_name, name) == -1 ? DM_ERR_FAILURE : DM_OK;
}

int NLU_UserData_Unload_ENG() { return DM_ERR_FAILURE; }

int NLU_UserData_Insert_ENG(const char* text, int type) {
    NLU_UserData_String_Load_ENG(text, type);
    return DM_OK;
}

int IsExist_Call_Dial_Word_ENG(const char* text) {
    // A plain, case-sensitive substring test: "recall" answers 1, "Call" answers 0.
    return text && (strstr(text, "call") || strstr(text, "sms") || strstr(text, "message")) ? 1 : 0;
}

void Empty_Function(void*, void*) {}
int Empty_True_Function() { return 1; }
