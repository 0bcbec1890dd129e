// Entity candidates. Lists are fixed arrays: a full list refuses the candidate rather
// than growing, and every text is cut to its field at a whole character.
#include <dialogue/ne_cand.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>

#include <cstring>

// Fills and searches fixed arrays of entity candidates, and compares, measures and shifts the
// spans they cover. The adders check that the list has room and then write the next slot through
// Set_ENTITY_CAND; the readers stop at both count and ENTITY_CAND_MAX, so a wrong count cannot
// carry them past the array. The pre-candidate checks read the shared new_nlu_info and answer 0
// while it is null. Make_Adjust_Path has to run on a sentence before Adjust_Position can turn
// space-free positions into positions in norm_text.
ENTITY_CAND_PTR_LIST search_entity_cand_list = {};

namespace {

struct NeListRow {
    int32_t main_action;
    const char* names[NE_LIST_NAMES_MAX];
};

// Get_NE_List walks this table until it meets main_action 0, so that row stays last and new rows
// go before it. Name slots a row leaves out are null.
const NeListRow kNeListByMainAction[] = {
    {22001, {"facebook", "Twitter"}},
    {0, {}},
};

const char* const kJobPositions[] = {
#include "job_positions.inc"
};

// The out buffer needs DM_NE_TEXT_SIZE bytes. The cut is made before the spaces go, so spaces
// count towards the limit.
void NoSpace(char* out, const char* text) {
    xstrncpy_whole(out, text ? text : "", DM_NE_TEXT_SIZE);
    Remove_Space(out);
}

// A negative count is treated as full too, because the adders use count directly as the index of
// the slot to write.
bool Full(const ENTITY_CAND_LIST* list) { return list->count < 0 || list->count >= ENTITY_CAND_MAX; }

const ENTITY_CAND_LIST* PreCandidates() { return new_nlu_info ? &new_nlu_info->pre_cand : nullptr; }

void TrimmedName(char* out, const char* name) {
    xstrncpy(out, name ? name : "", DM_NAME_SIZE);
    cleanWhite(out);
}

}  // namespace

// Null is tolerated for text_for_ns, which NoSpace turns into an empty string; the other texts go
// to the copy as they are. Passing a different text_for_ns lets txt_ns be built from another
// spelling than txt.
int Set_ENTITY_CAND(ENTITY_CAND* cand, const char* txt, const char* text_for_ns, const char* txt_out,
                    const char* ne_name, int start, int end, int kind, int iserror, int adjusted, int attr) {
    if (!cand) return 0;
    xstrncpy_whole(cand->txt, txt, sizeof(cand->txt));
    NoSpace(cand->txt_ns, text_for_ns);
    xstrncpy_whole(cand->txt_out, txt_out, sizeof(cand->txt_out));
    xstrncpy_whole(cand->ne_name, ne_name, sizeof(cand->ne_name));
    cand->start = start;
    cand->end = end;
    cand->kind = kind;
    cand->iserror = iserror;
    cand->adjusted = adjusted;
    cand->attr = attr;
    return 1;
}

// Returns 0 when added and -1 when refused, the reverse sense of Add_ENTITY_CAND_ele, which
// returns 1 and 0. Test the result accordingly when swapping one for the other.
int Add_Entity_Cand_By_Value(ENTITY_CAND_LIST* list, const char* txt, const char* ne_name, const char* txt_out,
                             int kind, int attr, int start, int end, int adjusted) {
    if (!list || Full(list)) return -1;
    ENTITY_CAND& c = list->cand[list->count];
    // The slot's present iserror is read first and written back, so this adder leaves that flag as
    // it was.
    const int iserror = c.iserror;
    Set_ENTITY_CAND(&c, txt, txt, txt_out, ne_name, start, end, kind, iserror, adjusted, attr);
    ++list->count;
    return 0;
}

// The source's iserror is not carried over; Add_ENTITY_CAND_st does carry it. Both rebuild txt_ns
// from txt instead of copying the source's txt_ns.
int Add_Entity_Cand(ENTITY_CAND_LIST* list, const ENTITY_CAND* cand) {
    if (!cand) return -1;
    return Add_Entity_Cand_By_Value(list, cand->txt, cand->ne_name, cand->txt_out, cand->kind, cand->attr,
                                    cand->start, cand->end, cand->adjusted);
}

int Add_ENTITY_CAND_ele(ENTITY_CAND_LIST* list, const char* txt, const char* text_for_ns, const char* txt_out,
                        const char* ne_name, int start, int end, int kind, int iserror, int adjusted, int attr) {
    if (!list || Full(list)) return 0;
    Set_ENTITY_CAND(&list->cand[list->count++], txt, text_for_ns, txt_out, ne_name, start, end, kind, iserror,
                    adjusted, attr);
    return 1;
}

int Add_ENTITY_CAND_st(ENTITY_CAND_LIST* list, const ENTITY_CAND* cand) {
    if (!cand) return 0;
    return Add_ENTITY_CAND_ele(list, cand->txt, cand->txt, cand->txt_out, cand->ne_name, cand->start, cand->end,
                               cand->kind, cand->iserror, cand->adjusted, cand->attr);
}

// The caller gives no kind, adjusted or attr: whatever the slot already holds in those three
// fields stays in force.
int DictCand_add_new_entity(ENTITY_CAND_LIST* list, const char* txt, const char* text_for_ns, const char* txt_out,
                            const char* ne_name, int start, int end, int iserror) {
    if (!list || Full(list)) return 0;
    ENTITY_CAND& c = list->cand[list->count++];
    Set_ENTITY_CAND(&c, txt, text_for_ns, txt_out, ne_name, start, end, c.kind, iserror, c.adjusted, c.attr);
    return 1;
}

int Set_ENTITY_CAND_name(ENTITY_CAND* cand, const char* ne_name) {
    if (!cand || !ne_name) return 0;
    xstrncpy_whole(cand->ne_name, ne_name, sizeof(cand->ne_name));
    return 1;
}

int Set_ENTITY_CAND_text_out(ENTITY_CAND* cand, const char* txt_out) {
    if (!cand || !txt_out) return 0;
    xstrncpy_whole(cand->txt_out, txt_out, sizeof(cand->txt_out));
    return 1;
}

// Nothing is removed and the count stays the same: candidates with another name are only flagged.
// A matching candidate keeps the iserror it had, so a flag set earlier survives.
int Set_Only_NE_tag(ENTITY_CAND_LIST* list, const char* ne_name) {
    if (!list || !ne_name) return 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(list->cand[i].ne_name, ne_name) != 0) list->cand[i].iserror = 1;
    }
    return 1;
}

int Set_Named_Entity_By_Value(NeSpan* span, const char* text, const char* ne_name, const char* annotation, int kind,
                              int attr, int start, int end) {
    if (!span) return 0;
    xstrncpy_whole(span->text, text, sizeof(span->text));
    xstrncpy_whole(span->name, ne_name, sizeof(span->name));
    xstrncpy_whole(span->annotation, annotation, sizeof(span->annotation));
    span->kind = kind;
    span->attr = attr;
    span->start = start;
    span->end = end;
    return 0;
}

// Candidates flagged with iserror still count as present.
int contains_ne_name(const ENTITY_CAND_LIST* list, const char* ne_name) {
    if (!list || !ne_name) return 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(list->cand[i].ne_name, ne_name) == 0) return 1;
    }
    return 0;
}

int Check_DictPreCand_By_NeName(const ENTITY_CAND_LIST* list, const char* ne_name) {
    return contains_ne_name(list, ne_name);
}

int Check_DictPreCand(const char* txt, const char* ne_name) {
    const ENTITY_CAND_LIST* list = PreCandidates();
    if (!list || !txt || !ne_name) return 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(list->cand[i].txt, txt) == 0 && strcmp(list->cand[i].ne_name, ne_name) == 0) return 1;
    }
    return 0;
}

int Check_DictPreCand_End(const char* text, const char* ne_name) {
    const ENTITY_CAND_LIST* list = PreCandidates();
    if (!list || !text || !ne_name) return 0;
    const size_t len = strlen(text);
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list->cand[i];
        const size_t n = strlen(c.txt);
        // Compares the candidate with the tail of the text. For "call home" (9 bytes) and a
        // candidate "home" (4), the comparison starts at byte 5. The test n <= len has to come
        // first, or the pointer would fall before the start of the text.
        if (strcmp(c.ne_name, ne_name) == 0 && n <= len && strcmp(text + len - n, c.txt) == 0) return 1;
    }
    return 0;
}

// Looks in cand, not in pre_cand as the neighbouring checks do, and compares with txt_ns, so the
// caller passes text whose spaces are already removed.
int Check_SameDictCand(const char* text_ns) {
    if (!new_nlu_info || !text_ns) return 0;
    const ENTITY_CAND_LIST& list = new_nlu_info->cand;
    for (int i = 0; i < list.count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(list.cand[i].txt_ns, text_ns) == 0) return 1;
    }
    return 0;
}

int ExistPhoneNumber() { return contains_ne_name(PreCandidates(), "vc_number"); }

int isNEAlreadyExist(const ENTITY_CAND_LIST* list, const char* /*text*/, int start, int end, const char* ne_name) {
    if (!list) return 0;
    char wanted[DM_NAME_SIZE];
    TrimmedName(wanted, ne_name);
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list->cand[i];
        // Both ends are inclusive here, so spans that merely touch collide: a candidate at 0..3
        // blocks a new one at 3..5. The name plays no part in this test.
        if (c.end >= start && c.start <= end) return 1;
        char name[DM_NAME_SIZE];
        TrimmedName(name, c.ne_name);
        // Away from the span, an equal name blocks only when the stored candidate has kind 0; for
        // vc_contact any kind blocks.
        if (strcmp(name, wanted) == 0 && (c.kind == 0 || strcmp(name, "vc_contact") == 0)) return 1;
    }
    return 0;
}

int Find_Numbers(const char* text) {
    for (const char* p = text; p && *p; ++p) {
        if (*p >= '0' && *p <= '9') return 1;
    }
    return 0;
}

// Only ASCII letters count, so a text made up of accented letters alone gives 0.
int Find_Alphas(const char* text) {
    for (const char* p = text; p && *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) return 1;
    }
    return 0;
}

// Ends are exclusive, unlike in isNEAlreadyExist: 0..3 and 3..5 do not overlap, while 0..4 and
// 3..5 do. The last clause covers the second span lying strictly inside the first.
int Check_OverlapCand(int s1, int e1, int s2, int e2) {
    return (s1 >= s2 && e2 >= e1) || (s1 >= s2 && s1 < e2) || (s2 < e1 && e2 >= e1) || (s1 < s2 && e2 < e1);
}

// Both min and max are allowed sizes, but 80 is a ceiling whatever max says: a span of 80 can
// pass, one of 81 cannot.
int Check_NE_Size(int start, int end, int min, int max) {
    const int size = end - start;
    return !(start < 0 || end < 0 || size < min || size > max || size > 80);
}

// Records for each byte that is not a space where it stands in norm_text, then the end of the
// text. "a bc" gives 0, 2, 3 and the end 4. Run it again whenever norm_text changes, as
// Adjust_Position trusts the map to match.
int Make_Adjust_Path(NluSentence* sentence) {
    if (!sentence) return 0;
    int k = 0;
    int i = 0;
    for (; i < DM_TEXT_SIZE && sentence->norm_text[i]; ++i) {
        if (sentence->norm_text[i] != ' ') sentence->position_map[k++] = i;
    }
    if (k < DM_TEXT_SIZE) sentence->position_map[k] = i;
    return 1;
}

// The adjusted flag makes this a one-time step: a second pass would take norm_text positions for
// space-free ones and shift the span again. A refused candidate is left unchanged.
int Adjust_Position(const NluSentence* sentence, ENTITY_CAND* cand) {
    if (!sentence || !cand || cand->adjusted) return 0;
    // The map has one slot per space-free byte and one for the end; a position beyond
    // it would read another sentence's leftovers.
    int slots = 1;
    for (int i = 0; i < DM_TEXT_SIZE && sentence->norm_text[i]; ++i) slots += sentence->norm_text[i] != ' ';
    if (cand->start < 0 || cand->start >= slots || cand->end < 1 || cand->end > slots) return 0;
    cand->start = sentence->position_map[cand->start];
    // Maps the last byte and adds one, because mapping the end itself would take in a following
    // space. In "a bc" the span 0..1 becomes 0..1, where the slot for 1 would have given 2; the
    // span 1..3 becomes 2..4.
    cand->end = sentence->position_map[cand->end - 1] + 1;
    cand->adjusted = 1;
    return 1;
}

// Two items are the same when name, text, annotation and attr agree; no other field is compared.
// Null equals nothing, not even another null.
int is_same_ne(const NeItem* a, const NeItem* b) {
    if (!a || !b) return 0;
    return strcmp(a->name, b->name) == 0 && strcmp(a->text, b->text) == 0 &&
           strcmp(a->annotation, b->annotation) == 0 && a->attr == b->attr;
}

int has_ne(const NeItem* list, int count, const NeItem* item) {
    for (int i = 0; list && i < count && i < DM_NE_MAX; ++i) {
        if (is_same_ne(&list[i], item)) return 1;
    }
    return 0;
}

// Each item of a is looked up on its own, so duplicates in a need only one partner in b. An empty
// a is a subset of any b that is not null.
int Is_Subset_NE_List(const NeItem* a, int a_count, const NeItem* b, int b_count) {
    if (!a || !b) return 0;
    for (int i = 0; i < a_count && i < DM_NE_MAX; ++i) {
        if (!has_ne(b, b_count, &a[i])) return 0;
    }
    return 1;
}

// The output is cleared before the search, so an unknown action leaves count 0 as well as
// returning 0. Action 22001 gives two names.
int Get_NE_List(int main_action, NeNameList* out) {
    if (!out) return 0;
    *out = {};
    for (const NeListRow* row = kNeListByMainAction; row->main_action != 0; ++row) {
        if (row->main_action != main_action) continue;
        for (const char* name : row->names) {
            if (name) xstrncpy(out->names[out->count++], name, DM_NE_TEXT_SIZE);
        }
        return 1;
    }
    return 0;
}

// Titles are tried in table order, so the result is the place of the first title that occurs, not
// of the leftmost one in the text. A result of 0 means either no title or a title at the very
// start.
int Find_Job_Position(const char* text) {
    if (!text) return 0;
    for (const char* title : kJobPositions) {
        if (const char* hit = strstr(text, title)) return static_cast<int>(hit - text);
    }
    return 0;
}

// Works in place and returns the length before the removal: "a(b)c" becomes "ac" and the result is
// 5. Nesting is not counted, so "((a)b)" leaves "b)", and an unclosed bracket drops everything
// after it.
int Delete_Bracket(char* text) {
    if (!text) return 0;
    const int len = static_cast<int>(strlen(text));
    int out = 0;
    bool inside = false;
    for (int i = 0; i < len; ++i) {
        if (!inside && text[i] == '(') inside = true;
        else if (inside && text[i] == ')') inside = false;
        else if (!inside) text[out++] = text[i];
    }
    text[out] = '\0';
    return len;
}

void print_dict_cand_list(const ENTITY_CAND_LIST* list) {
    if (!list) return;
    DIALOG_LOG_PERSONAL("---------------------------------------------------\n");
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list->cand[i];
        DIALOG_LOG_PERSONAL("txt[%2d]: [%s]\n", i, c.txt);
        DIALOG_LOG_PERSONAL("txt_ns : [%s]\n", c.txt_ns);
        DIALOG_LOG_PERSONAL("txt_out: [%s]\n", c.txt_out);
        DIALOG_LOG_PERSONAL("ne_name: [%s]\n", c.ne_name);
        DIALOG_LOG_PERSONAL("attr   : [%d]\n", c.attr);
        DIALOG_LOG_PERSONAL("iserror: [%d]\n", c.iserror);
        DIALOG_LOG_PERSONAL("\n");
    }
    DIALOG_LOG_PERSONAL("---------------------------------------------------\n");
}

void print_pos_result(const NluSentence* sentence) {
    if (!sentence) return;
    DIALOG_LOG_PERSONAL("|POS START|>>>>>>>>>>>>> %s[0,%d]\n", sentence->norm_text, sentence->pos_word_count);
    for (int i = 0; i < sentence->pos_word_count && i < NLU_WORDS_MAX; ++i) {
        const PosWord& w = sentence->pos_words[i];
        DIALOG_LOG_PERSONAL("[%d][%s][%s][%s][%d,%d]\n", w.word_number, w.text, w.tag, w.tagger_data, w.start, w.end);
    }
    DIALOG_LOG_PERSONAL("|POS E N D|>>>>>>>>>>>>>\n");
}
