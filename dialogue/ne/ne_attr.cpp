// Entity attributes from neighbouring keywords. The table is emptied at every load, so
// that a second engine in one process holds its lists once, not twice.
#include <dialogue/ne_attr.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_strings.h>
#include <dialogue/normalize_eng.h>

#include <initializer_list>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

AttrTableRecord AttrTable = {};
// The list that entry lines are added to. It carries over from one loadAttribute call to the next,
// so the lines must arrive in file order, each header before its entries.
AttrList* pAttrList = nullptr;

namespace {

// Entities with these exact names are passed over by ApplyMatch and never get an attribute.
const char* const kUnmarkedNames[] = {"vc_contents", "dt_holiday",  "vc_subject",        "sns_contents",
                                      "music_keyword", "vc_search_contents"};

// A decimal as atoi reads it, held inside int so that no amount can overflow.
long Decimal(const char* text) {
    const long v = strtol(text, nullptr, 10);
    // Half of INT_MAX on either side, so the sum of two such values, at most 2147483646, still
    // fits where long has 32 bits.
    return v > INT_MAX / 2 ? INT_MAX / 2 : v < -(INT_MAX / 2) ? -(INT_MAX / 2) : v;
}

bool Unmarked(const char* name) {
    for (const char* n : kUnmarkedNames) {
        if (strcmp(name, n) == 0) return true;
    }
    return false;
}

bool DateOrTime(const char* name) { return strncmp(name, "dt_", 3) == 0 || strncmp(name, "tm_", 3) == 0; }

int AllowAmount(const NeSpan* ne, const AttrEntry* entry) {
#if defined(DIALOG_BUILD_ES)
    return isAllowToCalculateAnnot_ES(ne, entry);
#else
    return isAllowToCalculateAnnot_ENG(ne, entry);
#endif
}

bool OneOf(const char* keyword, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (strcmp(keyword, w) == 0) return true;
    }
    return false;
}

// Rewrites the value by the entry's change. A bare sign is put in front, so "+" turns 3 into "+3";
// a signed number is calculated, so "+12" with the keyword pm turns hour 3 into 15.
void ChangeAnnotation(NeSpan* ne, const AttrEntry& entry) {
    const char first = ne->annotation[0];
    // A value that already carries a sign is left alone, so a second keyword cannot change it
    // again.
    if (first == '!' || first == '+' || first == '-' || !entry.change[0]) return;
    const long h = labs(Decimal(ne->annotation));
    const long n = labs(Decimal(entry.change));
    char out[DM_NE_TEXT_SIZE];
    if (n == 0) {
        snprintf(out, sizeof(out), "%c%ld", entry.change[0], h);
    } else {
        if (!AllowAmount(ne, &entry)) return;
        long v = entry.change[0] == '-' ? h - n : h + n;
        // On a 24-hour clock midnight is hour 0, so a result of 12 under "am" is written as 0.
        if (v == 12 && strcmp(entry.keyword, "am") == 0) v = 0;
        snprintf(out, sizeof(out), "%ld", v);
    }
    xstrncpy(ne->annotation, out, sizeof(ne->annotation));
}

void SetAttribute(NeSpan* ne, AttrEntry* entry, bool forward) {
    // An '@' is settled to the side where the entity was found. This alters the match's own copy
    // of the entry, not the table.
    if (entry->value[0] == '@') entry->value[0] = forward ? '+' : '-';
    // A forward entry overwrites whatever is there. A backward one needs an unset attribute or a
    // priority number no higher than the stored one: against a stored 3, an entry with 2 replaces
    // it and one with 5 does not.
    if (forward || ne->attr == 0 || ne->attr_priority >= entry->priority) {
        ne->attr = static_cast<int32_t>(labs(Decimal(entry->value + 1)));
        ne->attr_priority = entry->priority;
    }
}

const AttrEntry* FindKeyword(const AttrList* list, const char* key) {
    for (int i = 0; i < list->entry_count && i < ATTR_ENTRIES_MAX; ++i) {
        if (strcmp(list->entries[i].keyword, key) == 0) return &list->entries[i];
    }
    return nullptr;
}

// The word's key: its text, or for an entity word its span of the text without spaces.
void WordKey(const NluSentence* s, const PosWord& w, char (&out)[ATTR_KEYWORD_SIZE]) {
    if (strcmp(w.tag, "NE") != 0) {
        xstrncpy(out, w.text, sizeof(out));
        return;
    }
    // The span comes from another step, so it is clipped to the text at both ends. The end
    // position belongs to the word.
    int n = 0;
    const int len = static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE));
    for (int i = w.start < 0 ? 0 : w.start; i <= w.end && i < len && n < ATTR_KEYWORD_SIZE - 1; ++i) {
        if (s->norm_text[i] != ' ') out[n++] = s->norm_text[i];
    }
    out[n] = '\0';
}

// Tries two neighbouring words joined before the single word, so the longer keyword wins and uses
// up both. Each match moves on by at least one word, so NLU_WORDS_MAX matches are enough.
int CollectMatches(const NluSentence* s, const AttrList* list, AttrMatch* matches) {
    const int words = s->ne_pos_word_count < NLU_WORDS_MAX ? s->ne_pos_word_count : NLU_WORDS_MAX;
    char keys[NLU_WORDS_MAX][ATTR_KEYWORD_SIZE];
    for (int k = 0; k < words; ++k) WordKey(s, s->ne_pos_words[k], keys[k]);
    int count = 0;
    for (int k = 0; k < words;) {
        const std::string pair = std::string(keys[k]) + (k + 1 < words ? keys[k + 1] : "");
        if (const AttrEntry* e = FindKeyword(list, pair.c_str())) {
            matches[count++] = {s->ne_pos_words[k].start,
                                s->ne_pos_words[k].start + static_cast<int32_t>(pair.size()), *e};
            k += 2;
            continue;
        }
        if (const AttrEntry* e = FindKeyword(list, keys[k])) {
            matches[count++] = {s->ne_pos_words[k].start, s->ne_pos_words[k].end, *e};
        }
        ++k;
    }
    return count;
}

// A '+' entry looks at entities that start at the keyword or within ATTR_FORWARD_REACH after it, a
// '-' entry at those that end before the keyword's end, and '@' at both. An entry with another
// first character, or an empty value, does nothing.
void ApplyMatch(NluSentence* s, const AttrList* list, AttrMatch& match) {
    const char direction = match.entry.value[0];
    bool forward = direction == '+' || direction == '@';
    bool backward = direction == '-' || direction == '@';
    if (!forward && !backward) return;
    const int count = s->ne_count < DM_NE_MAX ? s->ne_count : DM_NE_MAX;
    for (int i = 0; i < count; ++i) {
        NeSpan& ne = s->ne[i];
        if (strcmp(ne.name, "vc_contact") == 0 && isNE(s, &match)) continue;
        if (Unmarked(ne.name)) continue;
        bool hit = false;
        if (forward && ne.start >= match.start && ne.start <= match.start + ATTR_FORWARD_REACH) {
            hit = true;
            // The first hit settles the side, so one '@' keyword cannot mark entities on both
            // sides of it.
            backward = false;
        } else if (backward && ne.end < match.end) {
            hit = true;
            forward = false;
        }
        if (hit && isAttrOk(list, ne.name)) {
            ChangeAnnotation(&ne, match.entry);
            SetAttribute(&ne, &match.entry, forward);
        }
        if (forward && !DateOrTime(ne.name)) break;
    }
}

}  // namespace

// Has to run before the first loadAttribute of a load. pAttrList points into a table, so it is
// reset along with it.
void Attr_Initialize() {
    NeNameInitialize();
    AttrTable = {};
    pAttrList = nullptr;
}

// Handles one line of the list file. A "<ne>" line opens a list and returns 0, an entry returns
// the number of fields after its keyword, and -1 means that the line was not taken: "pm:+1:5:+12"
// returns 3.
int loadAttribute(const char* line, AttrTableRecord* table) {
    if (!line || !table) return -1;
    if (strncmp(line, "<ne>", 4) == 0) {
        if (table->list_count >= ATTR_LISTS_MAX) {
            // Without this, the entries under a refused header would land in the list before it.
            pAttrList = nullptr;
            return 0;
        }
        pAttrList = &table->lists[table->list_count++];
        SPLIT_STRARR* pieces = split_seperator(line, ":,");
        // Starts at 1 because piece 0 is the "<ne>" mark itself.
        for (int i = 1; pieces && i < pieces->count; ++i) {
            const char* name = cleanWhite(pieces->items[i]);
            if (!name[0]) continue;
            AddNeName(name);
            // A name beyond the limit has still been registered by AddNeName, but it does not
            // count as a pattern of this list.
            if (pAttrList->pattern_count < ATTR_PATTERNS_MAX) {
                xstrncpy_whole(pAttrList->patterns[pAttrList->pattern_count++], name, ATTR_PATTERN_SIZE);
            }
        }
        clear_SPLIT_STRARR(pieces);
        return 0;
    }
    // An entry before any header, or after one that opened no list, has nowhere to go.
    if (!pAttrList || pAttrList->entry_count >= ATTR_ENTRIES_MAX) return -1;
    SPLIT_STRARR* fields = split_seperator(line, ":");
    if (!fields) return -1;
    const int n = fields->count < 4 ? fields->count : 4;
    // The slot is taken after the split has succeeded, so a failed line leaves no empty entry
    // behind.
    AttrEntry& e = pAttrList->entries[pAttrList->entry_count++];
    e = {};
    char field[NE_TEXT_MAX];
    xstrncpy_whole(field, fields->items[0], sizeof(field));
    // Brought to the form of the word keys, which CollectMatches joins without a space. A keyword
    // of two words could not match otherwise.
    normalizeSentenceForNETable(field);
    Remove_Space(field);
    xstrncpy_whole(e.keyword, field, sizeof(e.keyword));
    if (n > 1) xstrncpy_whole(e.value, fields->items[1], sizeof(e.value));
    if (n > 2) e.priority = static_cast<int32_t>(Decimal(fields->items[2]));
    if (n > 3) xstrncpy_whole(e.change, fields->items[3], sizeof(e.change));
    clear_SPLIT_STRARR(fields);
    return n - 1;
}

int isAttrOk(const AttrList* list, const char* ne_name) {
    if (!list || !ne_name) return 0;
    for (int i = 0; i < list->pattern_count && i < ATTR_PATTERNS_MAX; ++i) {
        // A pattern may stand anywhere in the name, so "dt_" covers all names that contain it. A
        // list without patterns accepts nothing.
        if (strstr(ne_name, list->patterns[i])) return 1;
    }
    return 0;
}

int isNE(const NluSentence* sentence, const AttrMatch* match) {
    for (int i = 0; i < sentence->ne_count && i < DM_NE_MAX; ++i) {
        const NeSpan& ne = sentence->ne[i];
        // Both ends count: an entity at 4 to 7 and a match at 7 to 9 overlap at 7.
        if (ne.start <= match->end && ne.end >= match->start) return 1;
    }
    return 0;
}

int isAllowToCalculateAnnot_ES(const NeSpan* ne, const AttrEntry* entry) {
    if (strcmp(ne->name, "tm_hour") != 0) return 0;
    const long h = labs(Decimal(ne->annotation));
    if (OneOf(entry->keyword, {"am", "lamañana", "lasmañanas", "matutina", "estamañana"})) return h <= 12;
    // Hour 12 is left out here, so noon stays 12 instead of becoming 24. The keywords are written
    // without spaces, as loadAttribute stores them.
    if (OneOf(entry->keyword, {"pm", "latarde", "tardes", "lastardes", "mediodia", "mediodía", "md", "vespertina",
                               "lanoche", "noche", "nocturna"}))
        return h <= 11;
    return 0;
}

// The same limits as the Spanish rule, for two keywords. A 0 makes ChangeAnnotation leave the
// value as it is.
int isAllowToCalculateAnnot_ENG(const NeSpan* ne, const AttrEntry* entry) {
    if (strcmp(ne->name, "tm_hour") != 0) return 0;
    const long h = labs(Decimal(ne->annotation));
    if (strcmp(entry->keyword, "am") == 0) return h <= 12;
    if (strcmp(entry->keyword, "pm") == 0) return h <= 11;
    return 0;
}

int MarkSingleAttribute(NluSentence* sentence, const AttrList* list) {
    if (!sentence || !list) return 0;
    AttrMatch matches[NLU_WORDS_MAX];
    // All matches are gathered before the first is applied, each with its own copy of the entry,
    // so settling an '@' does not reach the shared table.
    const int count = CollectMatches(sentence, list, matches);
    for (int m = 0; m < count; ++m) ApplyMatch(sentence, list, matches[m]);
    return 0;
}

void MarkAttribute(NluSentence* sentence, const AttrTableRecord* table) {
    if (!sentence || !table) return;
    // Every entity starts at priority 10 before any list runs, while its attr value is kept. The
    // lists then apply in table order, so a later one can overwrite an earlier one.
    for (int i = 0; i < sentence->ne_count && i < DM_NE_MAX; ++i) sentence->ne[i].attr_priority = 10;
    for (int l = 0; l < table->list_count && l < ATTR_LISTS_MAX; ++l) MarkSingleAttribute(sentence, &table->lists[l]);
}
