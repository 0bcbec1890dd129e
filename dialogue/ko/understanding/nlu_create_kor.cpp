// Creation and termination of the Korean understanding core: the classifier database
// with the sentence-state lists, the normalisation expressions, the Korean entity store
// and the representative annotations, then the sentence cache; the tagger dictionary and
// the entity models are checked, not loaded.
#include <dialogue/ko_understanding.h>

#include <dialogue/core_hooks.h>
#include <dialogue/crf_tagger.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_pos.h>
#include <dialogue/ko_ne.h>
#include <dialogue/nlu_create.h>
#include <dialogue/norm_regex.h>
#include <dialogue/rep_annot.h>

#include <string>

namespace {

// The tagger dictionary and the entity models are opened by the turns that need them; a
// missing or broken one would only empty those turns' words and entities, so creation
// checks their structure (without loading them) and fails instead.
bool LazyResourcesSound(const char* root) {
    if (db_check() != 0) return false;
    for (const char* model : {"QZNM.db", "QZXXXXXXX.db"}) {
        const std::string path = std::string(root) + DIALOG_DB_DIR DIALOG_LOCALE_DIR + model;
        if (!crf_model_check(path.c_str())) return false;
    }
    return true;
}

}  // namespace

int NLU_Create(const char* root) {
    if (!Alloc_Memory()) return DM_ERR_NOT_CREATED;
    Set_NLU_Path_Configuration(root);
    Set_State_Info_Configuration();
    // What loaded before a failure stays loaded: the caller terminates.
    if (!Classifier_Resource_Load()) return DM_ERR_RESOURCE;
    if (!Norm_Regex_Load()) return DM_ERR_RESOURCE;
    if (!DictList_Load_KOR()) return DM_ERR_RESOURCE;
    if (!Representative_Annot_Load()) return DM_ERR_RESOURCE;
    if (!LazyResourcesSound(root)) return DM_ERR_RESOURCE;
    Cache_Resource_Load();
    return DM_OK;
}

int NLU_Terminate() {
    if (!Norm_Regex_Unload()) return DM_ERR_FAILURE;
    if (!DictList_Unload_KOR()) return DM_ERR_FAILURE;
    if (!Classifier_Resource_UnLoad()) return DM_ERR_FAILURE;
    if (!Representative_Annot_Unload()) return DM_ERR_FAILURE;
    Cache_Resource_UnLoad();
    Free_Memory();
    return DM_OK;
}
