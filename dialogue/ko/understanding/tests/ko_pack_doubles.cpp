// Test doubles for the Korean parts the hooks meet but these tests do not cover: the
// candidate search and merge, the features, the rule pass and the annotation. The
// similarity search is the one double with behaviour: it scores the store's entries of
// the class with the core's syllable score, as the pattern matching expects of it. All
// are weak, so that the real parts take their place once they are linked.
#include <dialogue/ko_understanding.h>

#include <dialogue/core_hooks.h>
#include <dialogue/ko_ne.h>
#include <dialogue/nlu_classify.h>

#include <cstring>

__attribute__((weak)) int DictList_FullMatch_KOR(NluSentence*) { return 0; }
__attribute__((weak)) int Search_DictPreCand_KOR(NluSentence*) { return 1; }
__attribute__((weak)) int Entity_Merge_KOR(NluSentence* s) { return s ? s->ne_count : 0; }
__attribute__((weak)) int Extract_Feature_KOR(NluSentence*) { return 1; }
__attribute__((weak)) int Get_NE_CandList_By_Rule_KOR(NluSentence* s, NluInfo* info) { return s && info ? 1 : 0; }
__attribute__((weak)) int Annotation_NE_List_KOR() { return 1; }
__attribute__((weak)) int Check_Invalid_DictCand_KOR(const char*) { return 1; }

__attribute__((weak)) int Search_Like_NE_KOR(const char* text, const char* cls, int threshold) {
    for (int i = 0; i < DictList.visible && i < DICT_ENTRY_MAX; ++i) {
        const DictEntry& e = DictList.entries[i];
        if (strcmp(e.cls, cls) == 0 && NLP_Get_Syllable_Score(e.key, text) >= threshold) return 1;
    }
    return 0;
}

// The chat engine's loaders, which the dialogue manager links.
__attribute__((weak)) int load_chat_resource_KOR(const char*, const char*) { return 0; }
__attribute__((weak)) int unload_chat_resource_KOR() { return 0; }
