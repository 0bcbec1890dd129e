// Candidate selection and merging. Lists are fixed arrays worked in place: orderings
// swap whole candidates, and every count read from a record is held to its array.
#include <dialogue/ne_select.h>
#if defined(DIALOG_BUILD_KO)
#include <dialogue/ko_understanding.h>
#endif

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

struct Range {
    int lo, hi;
};

struct ActiveRow {
    Range numbers[16];                       // {0, 0} ends the list
    const char* names[NLU_ACTIVE_NE_MAX];    // null ends the list
};

#include "active_ne_tables.inc"

int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

const ActiveRow* FindRow(const ActiveRow* rows, size_t n, int number) {
    if (number == 0) return nullptr;  // the end row never matches
    for (size_t r = 0; r < n; ++r) {
        for (const Range& range : rows[r].numbers) {
            if (range.lo == 0 && range.hi == 0) break;
            if (number >= range.lo && number <= range.hi) return &rows[r];
        }
    }
    return nullptr;
}

void SetActive(const char* const* names, size_t n) {
    NluInfo& info = *new_nlu_info;
    info.active_ne_count = 0;
    for (size_t i = 0; i < n && i < NLU_ACTIVE_NE_MAX && names[i] && names[i][0]; ++i) {
        xstrncpy(info.active_ne[info.active_ne_count++], names[i], DM_NAME_SIZE);
    }
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Smallest start first (the first of equal starts), then at each place the last later
// candidate of that start that reaches further than the one there.
void OrderByStartThenLength(ENTITY_CAND* c, int n) {
    for (int p = 0; p + 1 < n; ++p) {
        int best = p;
        for (int q = p + 1; q < n; ++q) {
            if (c[q].start < c[best].start) best = q;
        }
        if (best != p) std::swap(c[p], c[best]);
    }
    for (int p = 0; p + 1 < n; ++p) {
        int taken = -1;
        for (int q = p + 1; q < n; ++q) {
            if (c[q].start == c[p].start && c[q].end > c[p].end) taken = q;
        }
        if (taken >= 0) std::swap(c[p], c[taken]);
    }
}

#if defined(DIALOG_BUILD_ES)
// Within one span, a name met again in the group moves to the front.
void OrderByRepeatedName(ENTITY_CAND* c, int n) {
    for (int p = 0; p + 1 < n; ++p) {
        const char* names[ENTITY_CAND_MAX];
        int counters[ENTITY_CAND_MAX];
        int listed = 0;
        names[listed] = c[p].ne_name;
        counters[listed++] = 0;
        int best = -1;
        int choice = p;
        for (int q = p + 1; q < n; ++q) {
            if (c[q].start != c[p].start || c[q].end != c[p].end) continue;
            int hit = -1;
            for (int k = 0; k < listed; ++k) {
                if (StartsWith(names[k], c[q].ne_name)) {
                    hit = k;
                    break;
                }
            }
            if (hit >= 0) {
                if (++counters[hit] > best) {
                    best = counters[hit];
                    choice = q;
                }
            } else if (listed < ENTITY_CAND_MAX) {
                names[listed] = c[q].ne_name;
                counters[listed++] = 0;
            }
        }
        // Names point into the candidates; swapping last keeps them valid while read.
        if (choice != p) std::swap(c[p], c[choice]);
    }
}
#endif

void SelectList(ENTITY_CAND_LIST* list) {
    const int n = Bounded(list->count, ENTITY_CAND_MAX);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (Check_OverlapCand(list->cand[i].start, list->cand[i].end, list->cand[j].start, list->cand[j].end)) {
                list->cand[i].start = -1;
                list->cand[i].end = -1;
                break;
            }
        }
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (list->cand[i].start >= 0) {
            if (kept != i) list->cand[kept] = list->cand[i];
            ++kept;
        }
    }
    list->count = kept;
}

// Keeps the candidates for which keep(c) holds, in order.
template <typename Keep>
void KeepCandidates(ENTITY_CAND_LIST* list, Keep keep) {
    const int n = Bounded(list->count, ENTITY_CAND_MAX);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!keep(list->cand[i], kept)) continue;
        if (kept != i) list->cand[kept] = list->cand[i];
        ++kept;
    }
    list->count = kept;
}

void SortSpans(NluSentence* s) {
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    for (int p = 0; p + 1 < n; ++p) {
        int best = p;
        for (int q = p + 1; q < n; ++q) {
            if (s->ne[q].start < s->ne[best].start) best = q;
        }
        if (best != p) std::swap(s->ne[p], s->ne[best]);
    }
}

void RemoveSpan(NluSentence* s, int at) {
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    for (int i = at; i + 1 < n; ++i) s->ne[i] = s->ne[i + 1];
    s->ne_count = n - 1;
}

bool Close(const NeSpan& first, const NeSpan& second) { return first.end + 1 >= second.start; }

}  // namespace

int Make_Active_NE_List(NluSentence* sentence) {
    if (!sentence || !new_nlu_info) return 0;
    constexpr size_t kExperts = sizeof(kExpertRows) / sizeof(kExpertRows[0]);
    constexpr size_t kActions = sizeof(kMainActionRows) / sizeof(kMainActionRows[0]);
    const ActiveRow* row = FindRow(kExpertRows, kExperts, sentence->expert);
    if (!row) row = FindRow(kMainActionRows, kActions, sentence->main_action);
    if (row) {
        SetActive(row->names, NLU_ACTIVE_NE_MAX);
        return 1;
    }
    if (sentence->main_action == 0) {
        SetActive(kDefaultActive, sizeof(kDefaultActive) / sizeof(kDefaultActive[0]));
        return 1;
    }
    return 0;
}

int Check_Active_NE_List(const char* ne_name) {
    if (!ne_name || !new_nlu_info) return 0;
    const NluInfo& info = *new_nlu_info;
    if (info.sentence.main_action != 0 && strcmp(ne_name, "tm_allday") == 0) {
        if (info.mode == 0 && info.sentence.main_action != 1071) return 0;
        if (info.mode == 1 && NLU_Previous_Sentence()->main_action != 1071) return 0;
    }
    const int n = Bounded(info.active_ne_count, NLU_ACTIVE_NE_MAX);
    for (int i = 0; i < n; ++i) {
        if (StartsWith(ne_name, info.active_ne[i])) return 1;
    }
    return 0;
}

int Merge_DictPreCand() {
    if (!new_nlu_info) return 0;
    NluInfo& info = *new_nlu_info;
    info.cand.count = 0;
    const int n = Bounded(info.pre_cand.count, ENTITY_CAND_MAX);
    for (int i = 0; i < n; ++i) {
        const ENTITY_CAND& c = info.pre_cand.cand[i];
        const bool wanted = info.mode == 1 ? Check_Question_List(c.ne_name) : Check_Active_NE_List(c.ne_name);
        if (wanted) info.cand.cand[info.cand.count++] = c;
    }
    return info.cand.count;
}

int Sort_DictCand() {
    if (!new_nlu_info) return 0;
    ENTITY_CAND_LIST& list = new_nlu_info->cand;
    list.count = Bounded(list.count, ENTITY_CAND_MAX);
    OrderByStartThenLength(list.cand, list.count);
#if defined(DIALOG_BUILD_ES)
    OrderByRepeatedName(list.cand, list.count);
#endif
    return list.count;
}

int Check_Invalid_DictCand_Eng() { return 1; }

int Select_DictCand() {
    if (new_nlu_info) SelectList(&new_nlu_info->cand);
    return 1;
}

int DictList_MaximumLength_Match() {
    Merge_DictPreCand();
    Sort_DictCand();
#if defined(DIALOG_BUILD_KO)
    if (new_nlu_info) Check_Invalid_DictCand_KOR(new_nlu_info->sentence.norm_text);
#else
    Check_Invalid_DictCand_Eng();
#endif
    Select_DictCand();
    return 0;
}

int Delete_DictCand(int index) {
    if (!new_nlu_info) return 1;
    ENTITY_CAND_LIST& list = new_nlu_info->cand;
    const int n = Bounded(list.count, ENTITY_CAND_MAX);
    for (int i = index < 0 ? 0 : index; i + 1 < n; ++i) list.cand[i] = list.cand[i + 1];
    return 1;
}

int Entity_Merge_Eng(NluSentence* sentence) {
    if (!sentence || !new_nlu_info) return 0;
    const ENTITY_CAND_LIST& list = new_nlu_info->cand;
    const int n = Bounded(list.count, ENTITY_CAND_MAX);
    sentence->ne_count = 0;
    bool contact_taken = false;
    for (int i = 0; i < n; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        if (c.iserror) continue;
        if (sentence->ne_count >= DM_NE_MAX) break;
        const int priority = Get_NE_Priority(c.ne_name);
        bool outranked = false;
        for (int j = 0; j < n && !outranked; ++j) {
            outranked = j != i && strcmp(list.cand[j].txt, c.txt) == 0 && Get_NE_Priority(list.cand[j].ne_name) < priority;
        }
        if (outranked) continue;
        if (strcmp(c.ne_name, "vc_contact") == 0) {
            if (contact_taken) continue;
            contact_taken = true;
        }
        if (strcmp(c.ne_name, "vc_number") == 0 || strcmp(c.ne_name, "vc_shortcut") == 0 ||
            strcmp(c.ne_name, "vc_visual") == 0)
            sentence->pattern_flag = 0;
        NeSpan& ne = sentence->ne[sentence->ne_count++];
        ne = {};
        Set_Named_Entity_By_Value(&ne, c.txt, c.ne_name, c.txt_out, c.kind, c.attr, c.start, c.end);
    }
    return sentence->ne_count;
}

int Remove_NE(NluSentence*) {
    if (!new_nlu_info) return 0;
    bool contact_kept = false;
    KeepCandidates(&new_nlu_info->cand, [&](const ENTITY_CAND& c, int) {
        const bool contact = strcmp(c.ne_name, "vc_contact") == 0;
        if (c.kind == 0 && (contact || strcmp(c.ne_name, "vc_contents") == 0)) return false;
        if (contact) {
            if (contact_kept) return false;
            contact_kept = true;
        }
        return true;
    });
    return 0;
}

int Remove_NE_All(NluSentence*, const char* ne_name) {
    if (!new_nlu_info || !ne_name) return 0;
    KeepCandidates(&new_nlu_info->cand, [&](const ENTITY_CAND& c, int) { return strcmp(c.ne_name, ne_name) != 0; });
    return 0;
}

int Sort_Entity(NluSentence* sentence) {
    if (!sentence || sentence->ne_count <= 0) return 0;
    SortSpans(sentence);
    return Bounded(sentence->ne_count, DM_NE_MAX);
}

int Sort_Entity_By_Position(NluSentence* sentence) { return Sort_Entity(sentence); }

int Sort_Entity_Cand_List(ENTITY_CAND_LIST* list) {
    if (!list) return 0;
    list->count = Bounded(list->count, ENTITY_CAND_MAX);
    OrderByStartThenLength(list->cand, list->count);
    return list->count;
}

int Select_Entity_Cand_List(ENTITY_CAND_LIST* list) {
    if (list) SelectList(list);
    return 1;
}

int Check_Invalid_Entity_Cand_List(ENTITY_CAND_LIST* list, const char* const* names) {
    if (!list || !names) return 0;
    KeepCandidates(list, [&](const ENTITY_CAND& c, int) {
        for (const char* const* n = names; *n && (*n)[0]; ++n) {
            if (strcmp(c.ne_name, *n) == 0) return true;
        }
        return false;
    });
    return list->count;
}

int NE_for_DomainExpert(NluSentence* sentence, int expert) {
    if (!sentence) return 1;
    sentence->expert = expert;
    Make_Active_NE_List(sentence);
    DictList_MaximumLength_Match();
#if defined(DIALOG_BUILD_KO)
    Entity_Merge_KOR(sentence);
    Make_PosTag_NE_KOR(sentence);
#else
    Entity_Merge_Eng(sentence);
    Make_PosTag_NE_ENG(sentence);
#endif
    sentence->expert = 0;
    Make_Active_NE_List(sentence);
    return 1;
}

int Remove_Duplicate_NE() {
    if (!new_nlu_info) return 0;
    NluSentence& s = new_nlu_info->sentence;
    const int n = Bounded(s.ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        if (strcmp(s.ne[i].name, "bs_type") != 0) continue;
        for (int j = i + 1; j < n; ++j) {
            if (strcmp(s.ne[j].name, "bs_type") == 0 && strcmp(s.ne[j].annotation, s.ne[i].annotation) == 0) {
                RemoveSpan(&s, j);
                return 1;
            }
        }
    }
    static const char* const kOnce[] = {"vc_contact", "vc_number", "vc_shortcut", "vc_contents",
                                        "vc_device",  "vc_mode",   "vc_apps"};
    for (int i = 0; i + 1 < n; ++i) {
        if (std::none_of(std::begin(kOnce), std::end(kOnce), [&](const char* k) { return strcmp(s.ne[i].name, k) == 0; }))
            continue;
        for (int j = i + 1; j < n; ++j) {
            if (strcmp(s.ne[j].name, s.ne[i].name) == 0) {
                RemoveSpan(&s, j);
                return 1;
            }
        }
    }
    return 0;
}

int Check_Invalid_NE(NluSentence* sentence) {
    if (!sentence) return 1;
    // 반 (half), 밤 (night), 낮 (day) in CP949.
    static const char kHalf[] = "\xB9\xDD";
    static const char kNight[] = "\xB9\xE3";
    static const char kDay[] = "\xB3\xB7";
    const int n = Bounded(sentence->ne_count, DM_NE_MAX);
    bool invalid[DM_NE_MAX] = {};
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = sentence->ne[i];
        const NeSpan* before = i > 0 ? &sentence->ne[i - 1] : nullptr;
        const NeSpan* after = i + 1 < n ? &sentence->ne[i + 1] : nullptr;
        if (strcmp(ne.name, "tm_minute") == 0 && strcmp(ne.text, kHalf) == 0) {
            invalid[i] = !(before && strcmp(before->name, "tm_hour") == 0 && Close(*before, ne));
        } else if (strcmp(ne.name, "tm_others") == 0 && (strcmp(ne.text, kNight) == 0 || strcmp(ne.text, kDay) == 0)) {
            const bool hour_after = after && strcmp(after->name, "tm_hour") == 0 && Close(ne, *after);
            const bool day_before = before && strcmp(before->name, "dt_day") == 0 && Close(*before, ne);
            invalid[i] = !hour_after && !day_before;
        }
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (invalid[i]) continue;
        if (kept != i) sentence->ne[kept] = sentence->ne[i];
        ++kept;
    }
    sentence->ne_count = kept;
    return 1;
}

int Change_NE(NluSentence* sentence) {
    if (!sentence) return 1;
    static const char* const kPlaces[] = {"lc_city",     "lc_wcity", "lc_county", "lc_mountain", "lc_province",
                                          "lc_do",       "lc_gu",    "lc_dong",   "lc_river"};
    const int n = Bounded(sentence->ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        for (const char* p : kPlaces) {
            if (strcmp(sentence->ne[i].name, p) == 0) xstrncpy(sentence->ne[i].name, "lc_poi", DM_NAME_SIZE);
        }
    }
    return 1;
}
