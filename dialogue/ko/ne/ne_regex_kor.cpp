// The store's entity expressions, compiled once per load, and the ordinal choice ("the
// second one", "the previous one") read from the select-list expressions.
#include <dialogue/ko_ne.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

#include <pcre.h>

#include <cstdlib>
#include <cstring>

NeRegexListRecord NeRegexList;
NeRegexListRecord ExceptNeRegexList;

namespace {

constexpr int kGroups = 10;

bool IsOrdinalName(const char* name) {
    return std::strcmp(name, "select_direction") == 0 || std::strcmp(name, "ordinal_keyword") == 0;
}

void RemoveAt(ENTITY_CAND_LIST* list, int k) {
    std::memmove(&list->cand[k], &list->cand[k + 1], sizeof(ENTITY_CAND) * (list->count - k - 1));
    --list->count;
}

}  // namespace

int Free_NE_Regex_List(NeRegexListRecord* list) {
    if (!list) return 1;
    if (list->items) {
        for (int i = 0; i < list->count; ++i) pcre_free(list->items[i].compiled);
        std::free(list->items);
    }
    list->items = nullptr;
    list->capacity = list->count = 0;
    return 1;
}

int Set_Ne_Regex_List(NeRegexListRecord* list, const char* class_name) {
    if (!list) return 0;
    list->capacity = list->count = 0;
    list->items = nullptr;
    const int k = Get_NE_Class_Index(class_name, DictClass.count);
    if (k < 0) return 1;
    const int first = DictClass.classes[k].first, last = DictClass.classes[k].last;
    const int capacity = last - first + 1;
    if (capacity <= 0) return 0;
    list->items = static_cast<NeRegexItem*>(std::calloc(capacity, sizeof(NeRegexItem)));
    if (!list->items) return 0;
    list->capacity = capacity;
    for (int i = first; i <= last && list->count < list->capacity; ++i) {
        DictEntry& e = DictList.entries[i];
        char* dollar = std::strchr(e.text, '$');
        if (!dollar) continue;
        *dollar = '\0';
        NeRegexItem& item = list->items[list->count];
        std::memset(&item, 0, sizeof(item));
        xstrncpy(item.pattern, e.key, sizeof(item.pattern));
        if (std::strcmp(e.text, "null") != 0) xstrncpy(item.annotation, e.text, sizeof(item.annotation));
        xstrncpy(item.name, dollar + 1, sizeof(item.name));
        item.group = e.value;
        const char* error = nullptr;
        int offset = 0;
        item.compiled = pcre_compile(item.pattern, PCRE_CASELESS | PCRE_MULTILINE, &error, &offset, nullptr);
        if (item.compiled) ++list->count;
    }
    return 1;
}

int Init_NE_Regex_List() {
    if (!Set_Ne_Regex_List(&NeRegexList, "regex_ne")) return 0;
    return Set_Ne_Regex_List(&ExceptNeRegexList, "regex_ne_except");
}

int Final_NE_Regex_List() {
    Free_NE_Regex_List(&NeRegexList);
    Free_NE_Regex_List(&ExceptNeRegexList);
    return 1;
}

int Find_RegexCand(const char* text, const NeRegexItem* item, ENTITY_CAND_LIST* list) {
    if (!text || !item || !item->compiled || !list || item->group < 0 || item->group >= kGroups) return 0;
    char work[NE_TEXT_MAX];
    xstrncpy(work, text, sizeof(work));
    const int length = static_cast<int>(std::strlen(work));
    int ovector[kGroups * 3];
    while (list->count < ENTITY_CAND_MAX) {
        // The store's expressions come from its lists: the entity rules' limits hold here too.
        const int rc = NE_Exec_Limited(item->compiled, work, length, ovector, kGroups * 3);
        // No match, or a group past the last one set (0: every kept pair is set).
        if (rc < 0 || (rc > 0 && item->group >= rc)) break;
        const int start = ovector[2 * item->group], end = ovector[2 * item->group + 1];
        if (start < 0 || end < start) break;
        char span[NE_TEXT_MAX];
        xstrncpy(span, work + start, end - start + 1);
        Add_ENTITY_CAND_ele(list, span, span, item->annotation[0] ? item->annotation : span, item->name, start, end,
                            4, 0, 0, 0);
        std::memset(work + start, '*', end - start);
    }
    return 1;
}

int __qsort_start_pos_cmp_func__(const void* a, const void* b) {
    const auto* x = static_cast<const ENTITY_CAND*>(a);
    const auto* y = static_cast<const ENTITY_CAND*>(b);
    return x->start != y->start ? x->start - y->start : y->end - x->end;
}

int Find_Ordinal_NE_KOR(const char* text, ENTITY_CAND_LIST* list) {
    if (!text || !list) return -1;
    const int first = list->count;
    for (int i = 0; i < ExceptNeRegexList.count; ++i)
        if (IsOrdinalName(ExceptNeRegexList.items[i].name)) Find_RegexCand(text, &ExceptNeRegexList.items[i], list);
    if (list->count == first) return 0;
    if (list->count - first >= 2)
        std::qsort(&list->cand[first], list->count - first, sizeof(ENTITY_CAND), __qsort_start_pos_cmp_func__);

    char sign = '+';
    int direction = -1;
    for (int k = first; k < list->count;) {
        if (std::strcmp(list->cand[k].ne_name, "select_direction") != 0) {
            ++k;
            continue;
        }
        if (direction < 0) {
            direction = k++;
            if (list->cand[direction].txt_out[0]) sign = list->cand[direction].txt_out[0];
        } else {
            RemoveAt(list, k);
        }
    }
    bool ordinal = false;
    for (int k = first; k < list->count; ++k)
        if (std::strcmp(list->cand[k].ne_name, "ordinal_keyword") == 0) ordinal = true;
    if (ordinal) {
        if (direction >= 0) RemoveAt(list, direction);
        for (int k = first; k < list->count; ++k) {
            const ENTITY_CAND& c = list->cand[k];
            while (k + 1 < list->count) {
                const ENTITY_CAND& n = list->cand[k + 1];
                const bool same_start = n.start == c.start && n.end <= c.end;
                const bool same_end = n.end == c.end && n.start >= c.start;
                const bool inside = n.start > c.start && n.start < c.end;
                if (!(same_start || same_end || inside)) break;
                RemoveAt(list, k + 1);
            }
        }
    } else {
        ENTITY_CAND& last = list->cand[list->count - 1];
        Set_ENTITY_CAND_name(&last, "ordinal_keyword");
        const char one[3] = {sign, '1', '\0'};
        Set_ENTITY_CAND_text_out(&last, one);
    }
    for (int k = first; k < list->count; ++k)
        if (list->cand[k].txt_out[0]) list->cand[k].txt_out[0] = sign;
    return list->count - first;
}
