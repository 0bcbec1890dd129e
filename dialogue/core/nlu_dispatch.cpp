// The classification of a tagged sentence: its feature words (a word, "/" and its tag),
// then the domain expert, the support-vector classifiers when the expert leaves the
// domain unknown, the language's domain filter and the web-search check.
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_process.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/norm_dict.h>
#include <dialogue/normalize_eng.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif

#include <android/log.h>

#include <cstring>
#include <string>

namespace {

// A sentence goes through stages that each write their result into the same NluSentence.
// NLU_Classification tries the domain expert first: domain 0 ends the turn there, domain 1 sends
// the sentence on to the support-vector path, and other domains go straight to the filter and the
// web check. Both paths rebuild tags and features before they classify. A domain set by the
// application replaces the expert's search unless domain_fixed is set, and kResourceFailure is
// handed back unchanged.
constexpr int kDomainUnknown = 1;
constexpr int kResourceFailure = -100;

// Number and name are written together so that they cannot drift apart; Set_Action_Configuration
// later builds file names from the name.
void SetDomain(NluSentence* s, int domain) {
    s->domain = domain;
    xstrncpy(s->domain_name, DM_Get_Domain_Name(domain), sizeof(s->domain_name));
}

// Spanish and English tokens may be empty and still count (the Korean copy skips them).
int CopyPosWords(NluSentence* s, int from, int to) {
    for (int i = 0; i < s->pos_word_count && i < NLU_WORDS_MAX; ++i) {
        const PosWord& w = s->pos_words[i];
        // A word must lie wholly inside the range: for 5 to 12, a word at 5 to 12 is taken and one
        // at 4 to 8 is not. The last test drops a word whose end precedes its start.
        const bool inside = w.start >= from && w.end <= to && w.end >= w.start;
        // Words are appended after those already there; the count is not reset here.
        if (inside && s->ne_pos_word_count < NLU_WORDS_MAX) s->ne_pos_words[s->ne_pos_word_count++] = w;
    }
    return 1;
}

// The shared body of the Spanish and English feature hooks; unknown_tag is the tag of a
// word neither the tagger nor the dictionary knows (null: the aligned word's).
// (The Korean build takes its features from its pack.)
[[maybe_unused]] int ExtractFeatures(NluSentence* s, const char* unknown_tag) {
    char text[NE_TEXT_MAX];
    xstrncpy(text, s->norm_text, sizeof(text));
    Normalize_Abb_ENG(text);
    normalizeSentenceForNE(text);
    const int n = countWordNum_ENG(text);
    const int words = s->pos_word_count < 0 ? 0 : s->pos_word_count > NLU_WORDS_MAX ? NLU_WORDS_MAX : s->pos_word_count;
    int k = 0;
    // The list is rebuilt from nothing, because the support-vector path extracts features a second
    // time for the same sentence.
    s->feature_count = 0;
    const char* cursor = text;
    for (int step = 0; step < n && step < NLU_WORDS_MAX; ++step) {
        while (*cursor == ' ') ++cursor;
        // If the count promises more words than the text holds, the remaining steps do nothing.
        if (*cursor == '\0') continue;
        const char* end = strchr(cursor, ' ');
        const std::string word(cursor, end ? static_cast<size_t>(end - cursor) : strlen(cursor));
        cursor += word.size();

        std::string tag;
        bool found = false;
        // The search starts at the current word position, not at 0, so a repeated word does not
        // pick up the tag of an earlier occurrence that lies before k.
        for (int j = k; j < words; ++j) {
            if (word == s->pos_words[j].text) {
                tag = s->pos_words[j].tag;
                found = true;
                break;
            }
        }
        if (!found) {
            char dictionary_tag[NLU_TAG_SIZE];
            // The fallbacks run from specific to general: the dictionary, then the fixed tag ("NN"
            // for English), then the tagged word at the same position (Spanish). Past the last
            // tagged word the tag stays empty.
            if (getNewPos(word.c_str(), dictionary_tag, sizeof(dictionary_tag)) == 1) tag = dictionary_tag;
            else if (unknown_tag) tag = unknown_tag;
            else if (k < words) tag = s->pos_words[k].tag;
        }
        // Advances also for words dropped below, so k stays the word's position in the text and
        // not the number of features.
        ++k;
        if (word == "please") tag = "RB";

        char token[NE_TEXT_MAX];
        xstrncpy(token, (word + "/" + tag).c_str(), sizeof(token));
        char normal_tag[NE_TEXT_MAX] = "";
        if (toNormalizedWord_eng(token, normal_tag, sizeof(normal_tag)) == -1) continue;
        std::string t = normal_tag;
        // A word whose normalised tag is CD gives no feature.
        if (t == "CD") continue;
        // Variants collapse to one tag, so NNS and NNP become NN and VBD becomes VB; one pool
        // entry then covers them all.
        if (t.find("NN") != std::string::npos) t = "NN";
        else if (t.find("VB") != std::string::npos) t = "VB";
        if (s->feature_count >= NLU_WORDS_MAX) break;
        NluFeature& f = s->features[s->feature_count++];
        f = {};
        xstrncpy(f.text, (std::string(token) + "/" + t).c_str(), sizeof(f.text));
        // Stays -1 until Get_Ranked_Domain_Expert_List stores the result of its word pool search.
        f.pool_index = -1;
    }
    return 1;
}

int FeatureHook(NluSentence* s) {
#if defined(DIALOG_BUILD_ES)
    return Extract_Feature_ES(s);
#elif defined(DIALOG_BUILD_KO)
    return Extract_Feature_KOR(s);
#else
    return Extract_Feature_ENG(s);
#endif
}

int PosTagNeHook(NluSentence* s) {
#if defined(DIALOG_BUILD_KO)
    return Make_PosTag_NE_KOR(s);
#else
    return Make_PosTag_NE_ENG(s);
#endif
}

int DomainFilterHook(NluSentence* s) {
#if defined(DIALOG_BUILD_ES)
    return Domain_Filtering_ES(s);
#elif defined(DIALOG_BUILD_KO)
    return Domain_Filtering_KOR(s);
#else
    return Domain_Filtering_ENG(s);
#endif
}

// Runs twice in the support-vector path, before the features are extracted and again after the
// classifiers. Two of the passes take no sentence and so work on shared state, which makes the
// order of the calls part of the contract.
void EntityPasses(NluSentence* s) {
    Make_Active_NE_List(s);
    DictList_MaximumLength_Match();
#if defined(DIALOG_BUILD_KO)
    Entity_Merge_KOR(s);
#else
    Entity_Merge_Eng(s);
#endif
    Make_Tagged_Text();
}

}  // namespace

// The English pattern-flag table is generated beside the Korean one (nlu_features_kor.cpp).

int Copy_PosTag_ES(NluSentence* s, int from, int to, int) {
    // An equal start and end is accepted here, while the English version refuses it. With both at
    // 4, an empty word at 4 can still be copied.
    if (to < from) return 0;
    return CopyPosWords(s, from, to);
}

int Copy_PosTag_ENG(NluSentence* s, int from, int to) {
    if (to <= from) return 0;
    return CopyPosWords(s, from, to);
}

int getNewPos(const char* word, char* tag_out, size_t tag_size) {
    return replaceByPosDict(word, tag_out, tag_size) == 1 ? 1 : 0;
}

#if defined(DIALOG_BUILD_ES)
int Extract_Feature_ES(NluSentence* s) { return ExtractFeatures(s, nullptr); }
#elif !defined(DIALOG_BUILD_KO)
int Extract_Feature_ENG(NluSentence* s) { return ExtractFeatures(s, "NN"); }
#endif

int Check_Hybrid_Websearch(NluSentence* s) {
    // Action 12001 stands only if a clue_web entity was found on its own. Otherwise the domain
    // falls back to unknown, while the main action keeps its number.
    if (s->main_action == 12001 && Include_Clue_Word("clue_web") != 1) SetDomain(s, kDomainUnknown);
    return 1;
}

int Check_Vopal_Flag_ENG(NluSentence* s) {
    xstrncpy(s->pattern_text, s->norm_text, sizeof(s->pattern_text));
    return Match_Vopal_Table(s, vopal_pattern_table_eng);
}

int NLU_Classify_By_Domain_Expert(const char*, NluSentence* s, NluInfo* info) {
    // Tags and features are made even when the application's domain is used below, so they are
    // filled on either route.
    PosTagNeHook(s);
    FeatureHook(s);
    // With domain_fixed the expert still runs although the application named a domain: the domain
    // is settled, but its action has yet to be found.
    if (info->app_domain == 0 || s->domain_fixed) {
        return NLU_Classification_By_Domain_Expert(s, info) < 0 ? kResourceFailure : 0;
    }
    SetDomain(s, info->app_domain);
    s->main_action = info->app_main_action;
    xstrncpy(s->main_action_name, DM_Get_MainAction_Name(s->main_action), sizeof(s->main_action_name));
    s->dialog_act = info->app_dialog_act;
    xstrncpy(s->dialog_act_name, DM_Get_DialogAct_Name(s->dialog_act), sizeof(s->dialog_act_name));
    return 0;
}

int NLU_Classify_By_SVM(const char*, NluSentence* s, NluInfo* info) {
    EntityPasses(s);
    PosTagNeHook(s);
    FeatureHook(s);
    // NLU_Classification comes here only with the domain unknown, so on that route the domain
    // model decides.
    if (info->app_domain != 0 && s->domain != kDomainUnknown) {
        SetDomain(s, info->app_domain);
    } else if (NLU_Classification_By_SVM(s, info->resource_names[NLU_DOMAIN_MODEL], 0) < 0) {
        return kResourceFailure;
    }
    // Must stand between the domain decision and the action classifier, whose model name is built
    // from domain_name. It writes to the shared record, so info has to be that same record for the
    // new name to be seen below.
    Set_Action_Configuration(s->domain_name);
    if (NLU_Classification_By_SVM(s, info->resource_names[NLU_DIALACT_MODEL], 2) < 0) return kResourceFailure;
    if (NLU_Classification_By_SVM(s, info->resource_names[NLU_ACTION_MODEL], 1) < 0) return kResourceFailure;
    EntityPasses(s);
    Change_Classification_Result(s);
    return 0;
}

int NLU_Classification(const char* text, NluSentence* s, NluInfo* info) {
    if (!s || !info) return kResourceFailure;
    // Domains 21 and 22 are pinned before the expert runs, because the ranking compares its
    // experts with s->domain.
    if (info->app_domain == 22 || info->app_domain == 21) {
        SetDomain(s, info->app_domain);
        s->domain_fixed = 1;
    }
    int result = NLU_Classify_By_Domain_Expert(text, s, info);
    if (result != 0) return result;
    if (s->domain == 0) return result;
    if (s->domain == kDomainUnknown) {
        result = NLU_Classify_By_SVM(text, s, info);
        // A sentence that is still unknown returns before the filter and the web check.
        if (result != 0 || s->domain == kDomainUnknown) return result;
    }
    DomainFilterHook(s);
    // This can turn a known domain back to unknown. The support-vector stage is already past, so
    // the turn then ends as unknown.
    Check_Hybrid_Websearch(s);
    s->pattern_flag = 0;
    return 0;
}
