// The analysis of one turn in the understanding mode the dialogue manager set. Each
// mode starts from a cleared sentence; whatever a failing step leaves is still cleaned
// and copied into the turn's record. Counts read from other records are limited to the
// arrays they index.
#include <dialogue/nlu_process.h>

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_create.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/normalize_eng.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_ne.h>
#include <dialogue/ko_understanding.h>
#endif

#include <android/log.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int kDialogActRequest = 13;
constexpr int kDomainNone = 1;
constexpr int kWebSearch = 12001;
constexpr int kYes = 11001, kNo = 11002;
constexpr int kRunAction = 5, kCancelAction = 7;
constexpr int kSystemQuestion = 2, kSystemMessageReading = 8;
constexpr int kPostagStop = 446;       // no word is added once postag is longer
constexpr float kReadingScore = 0.8f;  // below it the reading simply goes on

int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

bool OneOf(int value, std::initializer_list<int> values) {
    for (int v : values) {
        if (v == value) return true;
    }
    return false;
}

NluSentence& S() { return new_nlu_info->sentence; }

int Tag(const char* text, NluSentence* s) {
#if defined(DIALOG_BUILD_ES)
    return POS_Tagging_ES(text, s);
#elif defined(DIALOG_BUILD_KO)
    return POS_Tagging_KOR(text, s);
#else
    return POS_Tagging_ENG(text, s);
#endif
}

int Features(NluSentence* s) {
#if defined(DIALOG_BUILD_ES)
    return Extract_Feature_ES(s);
#elif defined(DIALOG_BUILD_KO)
    return Extract_Feature_KOR(s);
#else
    return Extract_Feature_ENG(s);
#endif
}

int YesNo(const NluSentence* s) {
#if defined(DIALOG_BUILD_ES)
    return Search_YesNo_ES(s);
#elif defined(DIALOG_BUILD_KO)
    return Search_YesNo_KOR(s);
#else
    return Search_YesNo_ENG(s);
#endif
}

// The entity hooks of the build.
#if defined(DIALOG_BUILD_KO)
void Normalize(char* text) { Normalize_Text_KOR(text); }
void Spacing(NluSentence* s) { Process_Space_KOR(s); }
int CallWord(const char* text) { return IsExist_Call_Dial_Word_KOR(text); }
void DictUpdate() { NE_DictList_Update_KOR(); }
void FullMatch(NluSentence* s) { DictList_FullMatch_KOR(s); }
void PreCandidates(NluSentence* s) { Search_DictPreCand_KOR(s); }
void RulePass(NluSentence* s) { Get_NE_CandList_By_Rule_KOR(s, new_nlu_info); }
void Merge(NluSentence* s) { Entity_Merge_KOR(s); }
void Annotate() { Annotation_NE_List_KOR(); }
void PosTagNe(NluSentence* s) { Make_PosTag_NE_KOR(s); }
#else
void Normalize(char* text) { Normalize_Text_ENG(text); }
void Spacing(NluSentence* s) { Process_Space_ENG(s); }
int CallWord(const char* text) { return IsExist_Call_Dial_Word_ENG(text); }
void DictUpdate() { NE_DictList_Update_ENG(0); }
void FullMatch(NluSentence* s) { DictList_FullMatch_Eng(s); }
void PreCandidates(NluSentence* s) { Search_DictPreCand_Eng(s); }
void RulePass(NluSentence* s) { Get_NE_CandList_By_Rule_Eng(s, new_nlu_info); }
void Merge(NluSentence* s) { Entity_Merge_Eng(s); }
void Annotate() { Annotation_NE_List_Eng(); }
void PosTagNe(NluSentence* s) { Make_PosTag_NE_ENG(s); }
#endif

// What a failed tagger leaves: no entity, and which of the two failures it was.
int TaggingFailure(NluSentence& s) {
    s.ne_count = 0;
    return s.pos_word_count < NLU_WORDS_MAX ? DM_ERR_EMPTY_INPUT : DM_ERR_TOO_LONG;
}

void SetDomain(NluSentence& s, int domain) {
    s.domain = domain;
    xstrncpy(s.domain_name, DM_Get_Domain_Name(domain), sizeof(s.domain_name));
}

void Opening(const char* text, bool spacing, bool tagged_copy) {
    Init_Sentence();
    NluSentence& s = S();
    xstrncpy(s.received_text, text ? text : "", DM_TEXT_SIZE);
    xstrncpy(s.norm_text, s.received_text, DM_TEXT_SIZE);
    Normalize(s.norm_text);
    if (spacing) Spacing(&s);
    xstrncpy(s.nospace_text, s.norm_text, DM_TEXT_SIZE);
    Remove_Space(s.nospace_text);
    Make_Adjust_Path(&s);
    if (tagged_copy) xstrncpy(s.tagged_text, s.norm_text, DM_TEXT_SIZE);
}

bool OnlyQuestion(const char* name) {
    return new_nlu_info->question_ne_count == 1 && strcmp(new_nlu_info->question_ne[0], name) == 0;
}

bool FirstQuestion(const char* name) {
    return new_nlu_info->question_ne_count >= 1 && strcmp(new_nlu_info->question_ne[0], name) == 0;
}

// The answer to the previous question taken as an entity, by the first rule that fits.
void QuestionEntity(NluSentence& s, int previous) {
    if (OnlyQuestion("vc_contents") && OneOf(previous, {1041, 1071, 1083, 1702, 1084, 1703})) {
        Get_New_Entity(&s, "vc_contents");
    } else if (OnlyQuestion("vc_subject") && previous == 1702) {
        Get_New_Entity(&s, new_nlu_info->question_ne[0]);
    } else if (FirstQuestion("vc_contents") && previous == 22001) {
        Get_New_Entity(&s, "sns_contents");
    } else if (OnlyQuestion("vc_contact") && OneOf(previous, {1021, 1024})) {
        Get_New_Entity(&s, "vc_contact");
    } else if (FirstQuestion("vc_number") && previous == 1021) {
        DictList_MaximumLength_Match();
    } else if (FirstQuestion("vc_contact") &&
               OneOf(previous, {1011, 1013, 1017, 1018, 1024, 1082, 1088, 1089, 1083, 1702, 20001, 19001})) {
        if (ExistPhoneNumber()) {
            DictList_MaximumLength_Match();
        } else {
            Get_New_Entity(&s, "vc_contact");
            if (OneOf(previous, {1011, 1083, 19001, 20001, 1024})) s.pattern_flag = 2;
        }
    } else if (previous == 4001) {
        Get_New_Entity(&s, "lc_poi");
    } else if (previous == 1501) {
        Get_New_Entity(&s, "vc_apps");
    } else if (previous == 14002) {
        Get_New_Entity(&s, "stock_name");
    } else if (previous == 12001) {
        Get_New_Entity(&s, "web_contents");
    } else {
        DictList_MaximumLength_Match();
    }
}

// The class of answer the previous turn waits for, 0 when none.
int ExpectedAnswer(const SentenceInfo& previous) {
    if (previous.system_action == kSystemMessageReading) return 9;
    if (previous.system_action != kSystemQuestion || previous.question_count < 1) return 0;
    switch (previous.question[0]) {
        case 1:
        case 2: return 1;
        case 9: return 2;
        case 6: return 3;
        case 8: return 4;
        case 14: return 5;
        default: return 0;
    }
}

bool FitsAnswer(int answer, const NluSentence& s, const char* utterance, int double_click) {
    const bool call_word = CallWord(utterance) != 0;
    switch (answer) {
        case 1: return s.domain == 1 || s.domain == 12 || s.main_action == 1031;
        case 2:
        case 5:
        case 9: return double_click == 2;
        case 3: return (s.domain == 1 || s.main_action == 1011 || s.main_action == 1024) && !call_word;
        case 4: return s.main_action == 1011 && !call_word;
        default: return false;
    }
}

}  // namespace

int Init_Sentence() {
    if (!new_nlu_info) return 0;
    NluInfo& info = *new_nlu_info;
    NluSentence& s = info.sentence;
    memset(&s, 0, sizeof(s));
    strcpy(s.domain_name, "none");
    strcpy(s.main_action_name, "none");
    s.dialog_act = kDialogActRequest;
    strcpy(s.dialog_act_name, "request");
    // Zero would name the first item of a list the user never chose from.
    s.select_index = -1;
    memset(&info.pre_cand, 0, sizeof(info.pre_cand));
    memset(&info.cand, 0, sizeof(info.cand));
    memset(&info.crf_cand, 0, sizeof(info.crf_cand));
    DictUpdate();
    return 1;
}

int NLU_Process_Normal(const char* text) {
    if (!new_nlu_info) return DM_ERR_NOT_CREATED;
    Set_Domain_Configuration();
    Set_DialAct_Configuration();
    Opening(text, true, true);
    NluSentence& s = S();
    if (!Tag(s.norm_text, &s)) {
        SetDomain(s, kDomainNone);
        return TaggingFailure(s);
    }
    FullMatch(&s);
    PreCandidates(&s);
    const int classified = NLU_Classification(s.norm_text, &s, new_nlu_info);
    if (classified != 0 || s.domain == kDomainNone) return classified;
    Set_NE_Configuration(s.domain_name);
    Make_Active_NE_List(&s);
    DictList_MaximumLength_Match();
    RulePass(&s);
    Merge(&s);
    Annotate();
    Make_Tagged_Text();
    return DM_OK;
}

int NLU_Process_Question(const char* text) {
    if (!new_nlu_info) return DM_ERR_NOT_CREATED;
    Opening(text, true, false);
    NluSentence& s = S();
    Tag(s.norm_text, &s);  // an answer is read from the dictionary and the text alone
    PreCandidates(&s);
    QuestionEntity(s, NLU_Previous_Sentence()->main_action);
    Merge(&s);
    Annotate();
    Make_Tagged_Text();
    return DM_OK;
}

int NLU_Process_Select(const char* text, int index, int kind) {
    if (!new_nlu_info) return DM_ERR_NOT_CREATED;
    Opening(text, false, false);
    NluSentence& s = S();
    s.select_index = kind == 1 ? index : Search_Select_List(&s);
    __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "select_index = %d", s.select_index);
    if (kind == 0) s.pattern_flag = NLU_Previous_Sentence()->main_action == 18001 ? 0 : 2;
    return DM_OK;
}

int NLU_Process_YesNo(const char* text, int index, int kind) {
    if (!new_nlu_info) return DM_ERR_NOT_CREATED;
    Opening(text, false, true);
    NluSentence& s = S();
    if (kind == 1) {
        s.select_index = index;
        s.main_action = index != 0 ? kNo : kYes;
    } else {
        const int answer = YesNo(&s);
        s.main_action = answer == 1 ? kYes : answer == 0 ? kNo : 0;
    }
    s.system_action = s.main_action == kYes ? kRunAction : s.main_action == kNo ? kCancelAction : 0;
    return DM_OK;
}

int NLU_Process_SMSREAD(const char* text, int index, int kind) {
    if (!new_nlu_info) return DM_ERR_NOT_CREATED;
    const int previous = NLU_Previous_Sentence()->main_action;
    int next = 0, reply = 0;
    if (previous == 1085 || previous == 1082) {
        next = 1085;
        reply = 1084;
    } else if (previous == 1706 || previous == 1701) {
        next = 1706;
        reply = 1703;
    }
    Opening(text, false, true);
    NluSentence& s = S();
    if (kind == 1) {
        s.select_index = index;
        s.main_action = index != 0 ? reply : next;
        return DM_OK;
    }
    if (!Tag(s.norm_text, &s)) return TaggingFailure(s);
    PosTagNe(&s);
    Features(&s);
    Set_Action_Configuration("read");
    if (NLU_Classification_By_SVM(&s, new_nlu_info->resource_names[NLU_ACTION_MODEL], 1) < 0) {
        return DM_ERR_RESOURCE;
    }
    if (s.main_action_score < kReadingScore) {
        s.main_action = next;
        s.system_action = kCancelAction;
    }
    if (s.main_action == 1801) s.main_action = reply;
    else if (s.main_action == 1802) s.main_action = next;
    if (s.main_action == reply) {
        RulePass(&s);
        Merge(&s);
        Make_Tagged_Text();
        Annotate();
    }
    return DM_OK;
}

int NLU_Process_CA(const char* text) {
    if (!new_nlu_info) return DM_ERR_NOT_CREATED;
    Opening(text, false, false);
    NluSentence& s = S();
    SetDomain(s, new_nlu_info->app_domain);
    s.dialog_act = kDialogActRequest;
    xstrncpy(s.dialog_act_name, "request", sizeof(s.dialog_act_name));
    if (!Tag(s.norm_text, &s)) return TaggingFailure(s);
    PosTagNe(&s);
    Features(&s);
    const int expert = Mapping_Domain_and_Expert(s.domain);
    const int found = Get_Main_Action_Candidate(&s, nullptr, expert, DM_Get_Expert_Name(expert), 0.0f, 0);
    s.main_action = found > 0 && s.action_candidate_count > 0 ? s.action_candidates[0].main_action : 0;
    if (s.main_action == 9010) RulePass(&s);
    return DM_OK;
}

void Remove_Empty_NE(NluSentence* sentence) {
    if (!sentence) return;
    int kept = 0;
    for (int i = 0; i < Bounded(sentence->ne_count, DM_NE_MAX); ++i) {
        if (!sentence->ne[i].text[0] || !sentence->ne[i].annotation[0]) continue;
        if (kept != i) sentence->ne[kept] = sentence->ne[i];
        ++kept;
    }
    sentence->ne_count = kept;
}

ENTITY_CAND_PTR_LIST* Get_Matched_NE_List(const char* ne_name) {
    search_entity_cand_list = {};
    if (!new_nlu_info || !ne_name) return nullptr;
    ENTITY_CAND_LIST& pre = new_nlu_info->pre_cand;
    for (int i = 0; i < Bounded(pre.count, ENTITY_CAND_MAX); ++i) {
        if (strcmp(pre.cand[i].ne_name, ne_name) != 0) continue;
        search_entity_cand_list.cand[search_entity_cand_list.count++] = &pre.cand[i];
    }
    return search_entity_cand_list.count > 0 ? &search_entity_cand_list : nullptr;
}

int Copy_CurrentSentence(SentenceInfo* si, const NluSentence* s) {
    if (!si || !s) return 0;
    xstrncpy(si->user_utterence, s->received_text, DM_TEXT_SIZE);
    xstrncpy(si->ne_pattern, s->pattern_text, DM_TEXT_SIZE);
    si->domain = s->domain;
    si->main_action = s->main_action;
    si->dialog_act = s->dialog_act;
    si->system_action = s->system_action;
    si->ne_count = Bounded(s->ne_count, DM_NE_MAX);
    for (int i = 0; i < si->ne_count; ++i) {
        NeItem& out = si->ne[i];
        out = {};
        xstrncpy(out.name, s->ne[i].name, sizeof(out.name));
        xstrncpy(out.text, s->ne[i].text, sizeof(out.text));
        xstrncpy(out.annotation, s->ne[i].annotation, sizeof(out.annotation));
        out.attr = s->ne[i].attr;
    }
    si->select_index = s->select_index;
    si->select_count = new_nlu_info ? Bounded(new_nlu_info->select_count, DM_SELECT_MAX) : 0;
    for (int i = 0; i < si->select_count; ++i) {
        si->select[i] = {};
        xstrncpy(si->select[i].name, new_nlu_info->select_list[i].name, sizeof(si->select[i].name));
        xstrncpy(si->select[i].text, new_nlu_info->select_list[i].text, sizeof(si->select[i].text));
    }
    si->pattern_flag = s->pattern_flag;
    si->classify_type = s->classify_type;
    si->ambiguity = s->ambiguity;
    si->action_candidate_count = Bounded(s->action_candidate_count, DM_TURN_CANDIDATES_MAX);
    for (int i = 0; i < si->action_candidate_count; ++i) {
        const ActionCandidate& c = s->action_candidates[i];
        si->action_candidate[i] = {c.domain, c.main_action, c.dialog_act, c.score};
    }
    if (s->multi_action == 1) xstrncpy(si->user_multiact, si->user_utterence, DM_TEXT_SIZE);
    si->dialog_mode = new_dialog_info ? new_dialog_info->mode : 0;
    std::string postag;
    int last = 0;
    for (int i = 0; i < Bounded(s->pos_word_count, NLU_WORDS_MAX); ++i) {
        if (postag.size() > static_cast<size_t>(kPostagStop)) break;
        const char* word = s->pos_words[i].text;
        last = static_cast<int>(strnlen(word, DM_NAME_SIZE - 1));
        if (!postag.empty()) postag += ' ';
        postag.append(word, last);
    }
    xstrncpy(si->postag, postag.c_str(), DM_TEXT_SIZE);
    return last;
}

int NLU_Process_ModeChange(SentenceInfo* si) {
    if (!new_nlu_info || !si || !new_dialog_info) return 0;
    const SpeechInput& input = new_dialog_info->speech_input;
    if (input.double_click_time == 0 || input.no_mode_change == 1) return 0;
    const SentenceInfo& previous = new_dialog_info->previous;
    const std::string utterance(si->user_utterence, strnlen(si->user_utterence, DM_TEXT_SIZE));
    int answer = ExpectedAnswer(previous);
    if (!FitsAnswer(answer, S(), utterance.c_str(), input.double_click_time)) answer = 0;
    int dialog_mode = 0;
    if (answer >= 1 && answer <= 5) {
        NLU_Set_Mode(1);
        NLU_Set_QuestionList(previous.question, Bounded(previous.question_count, DM_QUESTION_MAX));
        NLU_Process_Question(utterance.c_str());
        if (S().ne_count <= 0) return 0;
        dialog_mode = 1;
    } else if (answer == 9) {
        NLU_Set_Mode(4);
        NLU_Process_SMSREAD(utterance.c_str(), si->selected_index, si->input_kind);
        if (!OneOf(S().main_action, {1085, 1084, 1706, 1703})) return 0;
        dialog_mode = 4;
    } else {
        return 0;
    }
    DM_Set_Mode(dialog_mode);
    Copy_CurrentSentence(si, &S());
    return 1;
}

int NLU_Process_MultiAction(SentenceInfo* si) {
    if (!new_nlu_info || !si) return 0;
    const SentenceInfo& previous = *NLU_Previous_Sentence();
    const std::string utterance(si->user_utterence, strnlen(si->user_utterence, DM_TEXT_SIZE));
    NLU_Process_Select(utterance.c_str(), si->selected_index, si->input_kind);
    NluSentence& s = S();
    const int offered = Bounded(previous.action_candidate_count, DM_TURN_CANDIDATES_MAX);
    // An index past the actions offered chooses nothing, as an unmatched answer does.
    if (s.select_index < 0 || s.select_index >= offered) {
        s.ambiguity = previous.ambiguity;
        s.action_candidate_count = offered;
        for (int i = 0; i < offered; ++i) {
            s.action_candidates[i].domain = previous.action_candidate[i].domain;
            s.action_candidates[i].main_action = previous.action_candidate[i].main_action;
        }
        Copy_CurrentSentence(si, &s);
        xstrncpy(si->user_multiact, previous.user_multiact, DM_TEXT_SIZE);
        return 0;
    }
    const TurnActionCandidate& chosen = previous.action_candidate[s.select_index];
    DM_Set_Mode(0);
    NLU_Set_Mode(0);
    NLU_Set_Domain(chosen.domain);
    NLU_Set_MainAction(chosen.main_action);
    NLU_Set_DialogAct(chosen.dialog_act);
    si->changed = 1;
    xstrncpy(si->changed_utterance, utterance.c_str(), DM_TEXT_SIZE);
    xstrncpy(si->user_utterence, previous.user_multiact, DM_TEXT_SIZE);
    return 1;
}

// The yes patterns ("call", "go", "set", "llamar", ...) also match inside a request of
// its own ("call david lee instead"). A reply of one word is an answer; a longer one
// whose own analysis finds an entity the waiting turn did not hold (in its entities or
// its dictionary and user-data candidates), or an action other than the waiting one, is
// that request, read in normal mode, and the waiting action does not run.
int YesNoOrNewRequest(const char* text, SentenceInfo* si) {
    const int result = NLU_Process_YesNo(text, si->selected_index, si->input_kind);
    if (si->input_kind != 0 || S().main_action != kYes || !strchr(S().norm_text, ' ')) return result;
    const SentenceInfo& waiting = *NLU_Previous_Sentence();
    const auto held = [&waiting](const char* name, const char* text) {
        for (int j = 0; j < Bounded(waiting.ne_count, DM_NE_MAX); ++j) {
            const NeItem& e = waiting.ne[j];
            if (strcmp(name, e.name) == 0 && (strcmp(text, e.text) == 0 || strcmp(text, e.annotation) == 0)) return true;
        }
        return false;
    };
    NLU_Set_Mode(0);
    const int normal = NLU_Process_Normal(text);
    NluSentence& s = S();
    Remove_Empty_NE(&s);
    bool new_entity = false;
    for (int i = 0; i < Bounded(s.ne_count, DM_NE_MAX); ++i) new_entity |= !held(s.ne[i].name, s.ne[i].text);
    const ENTITY_CAND_LIST& pre = new_nlu_info->pre_cand;
    for (int i = 0; i < Bounded(pre.count, ENTITY_CAND_MAX); ++i) {
        if (!pre.cand[i].iserror) new_entity |= !held(pre.cand[i].ne_name, pre.cand[i].txt);
    }
    const bool new_action = normal == DM_OK && s.domain != kDomainNone && s.main_action != 0 &&
                            s.main_action != waiting.main_action;
    if (new_entity || new_action) {
        DM_Set_Mode(0);
        return normal;
    }
    NLU_Set_Mode(3);
    return NLU_Process_YesNo(text, si->selected_index, si->input_kind);
}

int NLU_Process(SentenceInfo* si) {
    if (!new_nlu_info || !si) return DM_ERR_NOT_CREATED;
    // The list the user picks from belongs to the list-mode turn that answers it; no
    // later turn (nor a new dialogue) carries it into its output.
    if (new_nlu_info->mode != 2) new_nlu_info->select_count = 0;
    bool replaced = false;
    if (new_nlu_info->mode == 2 && NLU_Previous_Sentence()->ambiguity == 1) {
        if (NLU_Process_MultiAction(si) == 0) return DM_OK;
        replaced = true;
    }
    const std::string text(si->user_utterence, strnlen(si->user_utterence, DM_TEXT_SIZE));
    int result;
    switch (new_nlu_info->mode) {
        case 1: result = NLU_Process_Question(text.c_str()); break;
        case 2: result = NLU_Process_Select(text.c_str(), si->selected_index, si->input_kind); break;
        case 3: result = YesNoOrNewRequest(text.c_str(), si); break;
        case 4: result = NLU_Process_SMSREAD(text.c_str(), si->selected_index, si->input_kind); break;
        default: result = NLU_Process_Normal(text.c_str()); break;
    }
    NluSentence& s = S();
    Remove_Empty_NE(&s);
    if (s.main_action == kWebSearch && s.ne_count == 0) {
        NeSpan& ne = s.ne[s.ne_count++];
        ne = {};
        xstrncpy(ne.name, "web_contents", sizeof(ne.name));
        // Cut at a whole character: the turn's entities reach Java as modified UTF-8.
        xstrncpy_whole(ne.text, s.received_text, sizeof(ne.text));
        xstrncpy_whole(ne.annotation, s.received_text, sizeof(ne.annotation));
        ne.start = 0;
        ne.end = static_cast<int>(strlen(s.received_text)) - 1;
    }
    Copy_CurrentSentence(si, &s);
    if (new_nlu_info->mode == 0 && !replaced) NLU_Process_ModeChange(si);
    return result;
}

void Print_Result() {
    if (!new_nlu_info) return;
    const NluSentence& s = S();
    DIALOG_LOG_PERSONAL("==================================================\n");
    DIALOG_LOG_PERSONAL("  %s \n", s.received_text);
    DIALOG_LOG_PERSONAL("==================================================\n");
    DIALOG_LOG_PERSONAL(" Domain -----> %s (%.2f%% id=%d) \n", s.domain_name, s.domain_score * 100.0, s.domain);
    DIALOG_LOG_PERSONAL(" Main Action -----> %s (%.2f%% id=%d) \n", s.main_action_name,
                        s.main_action_score * 100.0, s.main_action);
    DIALOG_LOG_PERSONAL(" Dialog Act -----> %s (%.2f%% id=%d) \n", s.dialog_act_name, s.dialog_act_score * 100.0,
                        s.dialog_act);
    const int n = Bounded(s.ne_count, DM_NE_MAX);
    DIALOG_LOG_PERSONAL(" NE count -----> %d \n", n);
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = s.ne[i];
        if (ne.annotation[0]) {
            DIALOG_LOG_PERSONAL("   [%s] %s --> %s  (%s) \n", ne.name, ne.text, ne.annotation, DM_Get_Attr_Name(ne.attr));
        } else {
            DIALOG_LOG_PERSONAL("   [%s] %s \n", ne.name, ne.text);
        }
    }
}
