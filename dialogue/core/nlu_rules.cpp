// The word rules that check the support-vector classifiers' main action: a reject rule
// per action keeps or drops it, the change rules may put a rule-derived action in its
// place, and fixed bypasses send unsure or help results to the domain "unknown".
#include <dialogue/dialog_build.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_sentence.h>

#include <cstring>

#if defined(DIALOG_BUILD_ES)
#include "svm_rules_es.inc"
#elif !defined(DIALOG_BUILD_EN)
// The Korean build's confirmation rules are learnt from its corpus at build time
// (rule_lists.py, CP949 words); it has no change rules, so a rejected action is unknown.
#include "reject_rules_ko.inc"
const ChangeRule main_action_change_table[CHANGE_RULE_SLOTS] = {};
#endif
// The English build's tables are the English pack's (dialogue/en/action_rules.cpp).

namespace {

constexpr int kDomainUnknown = 1;

bool Empty(const char (*words)[RULE_WORD_SIZE]) { return words[0][0] == '\0'; }

// 1 when some word of the list passes the sentence's include test.
bool AnyIncluded(const NluSentence* s, const char (*words)[RULE_WORD_SIZE]) {
    for (int i = 0; i < RULE_WORDS && words[i][0] != '\0'; ++i) {
        if (Check_Include_Word(s->tagged_text, s->nospace_text, words[i])) return true;
    }
    return false;
}

bool AnyOccurs(const NluSentence* s, const char (*words)[RULE_WORD_SIZE]) {
    for (int i = 0; i < RULE_WORDS && words[i][0] != '\0'; ++i) {
        if (strstr(s->nospace_text, words[i])) return true;
    }
    return false;
}

bool AnyEnding(const NluSentence* s, const char (*words)[RULE_WORD_SIZE]) {
    for (int i = 0; i < RULE_WORDS && words[i][0] != '\0'; ++i) {
        if (Check_EndWord_Matching(s->nospace_text, words[i])) return true;
    }
    return false;
}

void SetDomain(NluSentence* s, int domain) {
    s->domain = domain;
    xstrncpy(s->domain_name, DM_Get_Domain_Name(domain), sizeof(s->domain_name));
}

// An unknown sentence keeps no entities: its tagged text is the normalised text again.
void ForgetEntities(NluSentence* s) {
    xstrncpy(s->tagged_text, s->norm_text, sizeof(s->tagged_text));
    s->ne_count = 0;
}

}  // namespace

int Check_EndWord_Matching(const char* text, const char* word) {
    const size_t t = strlen(text), w = strlen(word);
    return w <= t && strcmp(text + (t - w), word) == 0 ? 1 : 0;
}

int Get_Action_Id(int main_action) {
    for (int i = 0; i < REJECT_RULE_SLOTS; ++i) {
        if (reject_rule_table[i].main_action == main_action) return i;
    }
    return -1;
}

int Reject_Rule(int slot, NluSentence* s) {
    if (slot < 0 || slot >= REJECT_RULE_SLOTS) return 1;
    const RejectRule& r = reject_rule_table[slot];
    if (Empty(r.include) && Empty(r.pattern) && Empty(r.accept) && Empty(r.exception)) {
        // Both sides are float: the score as stored against the float nearest 0.6.
        return s->domain_score > 0.6f ? 1 : 0;
    }
    if (AnyIncluded(s, r.exception)) return 0;
    if (AnyIncluded(s, r.accept)) return 1;
    return AnyIncluded(s, r.include) && AnyOccurs(s, r.pattern) ? 1 : 0;
}

int Change_Domain_Action(NluSentence* s, int domain, int main_action) {
    SetDomain(s, domain);
    if (domain == kDomainUnknown) {
        ForgetEntities(s);
        return 1;
    }
    s->main_action = main_action;
    xstrncpy(s->main_action_name, DM_Get_MainAction_Name(main_action), sizeof(s->main_action_name));
    return 1;
}

int Change_Main_Action(NluSentence* s) {
    for (int i = 0; i < CHANGE_RULE_SLOTS; ++i) {
        const ChangeRule& r = main_action_change_table[i];
        const bool matched = AnyEnding(s, r.end) || AnyIncluded(s, r.sole) ||
                             (AnyIncluded(s, r.include) && AnyOccurs(s, r.pattern));
        if (matched) {
            Change_Domain_Action(s, r.domain, r.main_action);
            return 1;
        }
    }
    Change_Domain_Action(s, kDomainUnknown, 0);
    return 0;
}

int Domain_Bypass(NluSentence* s) {
    const int a = s->main_action;
    if (a == 16001 || a == 16002 || a == 1201) SetDomain(s, kDomainUnknown);
    if (static_cast<double>(s->main_action_score) < 0.2) SetDomain(s, kDomainUnknown);
    if (s->domain == kDomainUnknown) ForgetEntities(s);
    if (s->domain == 30 && static_cast<double>(s->main_action_score) < 0.9) SetDomain(s, kDomainUnknown);
    return 1;
}

int Main_Action_Bypass(NluSentence* s) {
    static const int kMap[][2] = {{1081, 1082}, {1002, 1004}, {1003, 1004}, {1022, 1024}, {1023, 1024},
                                  {1042, 1044}, {1043, 1044}, {1072, 1074}, {1073, 1074}};
    for (const auto& m : kMap) {
        if (s->main_action != m[0]) continue;
        s->main_action = m[1];
        xstrncpy(s->main_action_name, DM_Get_MainAction_Name(m[1]), sizeof(s->main_action_name));
        break;
    }
    return 1;
}

int Change_Classification_Result(NluSentence* s) {
    const int slot = Get_Action_Id(s->main_action);
    int result = 0;
    if (slot < 0 || Reject_Rule(slot, s) == 1) {
        s->classify_type = 2;
    } else {
        result = Change_Main_Action(s);
        if (result == 1) s->classify_type = 3;
    }
    Domain_Bypass(s);
    return result;
}
