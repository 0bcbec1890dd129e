// Entity extraction by rules. Captured positions are checked against the texts and the
// position map before use, and every search runs under the entity code's PCRE limits.
#include <dialogue/ne_extract.h>

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_strings.h>
#include <dialogue/normalize_eng.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs the rule patterns stored under one key over a sentence and adds the entities they capture
// to a candidate list. The Spanish and English entry points share one Extract, which walks the
// matching groups, their rules and each rule's capture slots. A capture is carried back to base
// positions through the position map, stripped of words the normalisation table drops, filtered,
// and then added. Without a map the positions refer to the normalised copy of the text, so callers
// that have no map pass the same string as base and text.
enum class Form { kSpanish, kEnglish };

// For these Spanish keys one rule that adds a candidate ends the search; under other keys later
// rules still run and can add more. English stops for every key except "*".
const char* const kStoppingKeysEs[] = {"music_play",      "vc_contact_add",    "vc_contact_search",
                                       "vc_memo_add",     "vc_call_dial",      "vc_schedule_add",
                                       "browser_share_sms", "gallery_share_sms", "sns_update"};

bool StopsAfterHit(Form form, const char* key) {
    if (form == Form::kEnglish) return strcmp(key, "*") != 0;
    for (const char* k : kStoppingKeysEs) {
        if (strcmp(key, k) == 0) return true;
    }
    return false;
}

// True when the word holds an entity tag other than a holiday's.
bool CoversOtherEntity(const std::string& word) {
    // Any "NE" in the word counts as a tag unless "NE_dt_holiday" starts at that spot.
    // "NE_vc_number" therefore makes the capture unusable, while "NE_dt_holiday eve" may still
    // become a candidate. The search resumes one byte further on, so a second tag behind a holiday
    // is found too.
    for (size_t at = word.find("NE"); at != std::string::npos; at = word.find("NE", at + 1)) {
        if (word.compare(at, 13, "NE_dt_holiday") != 0) return true;
    }
    return false;
}

// An index outside the map is pulled to its nearest end instead of being refused, so the map must
// have NE_TEXT_MAX entries. PositionAt in the entity passes answers -1 in the same case.
int MapAt(const int32_t* map, int index) {
    if (index < 0) index = 0;
    if (index >= NE_TEXT_MAX) index = NE_TEXT_MAX - 1;
    return map[index];
}

// Returns 1 once a rule has added a candidate and the key stops after a hit, 0 when the rules run
// out or there is no store, -1 for empty text or a reject rule, and -2 for an empty key.
// Candidates added by earlier rules stay in the list even when a later reject rule returns -1.
int Extract(Form form, const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
            const NeRuleArray* store, neNormHT* norm_table, const int32_t* map) {
    if (!text || !text[0]) return -1;
    if (!key || !key[0]) return -2;
    if (!base) base = text;
    char copy[NE_TEXT_MAX];
    xstrncpy(copy, text, sizeof(copy));
    normalizeSentenceForNE(copy);
    if (!copy[0]) return -1;
    if (form == Form::kSpanish && key[0] != '*') remove_tilde(copy);
    if (!store) return 0;
    const int copy_len = static_cast<int>(strlen(copy));
    const int base_len = static_cast<int>(strnlen(base, NE_TEXT_MAX - 1));
    const int mode = NLU_Get_Mode();

    if (form == Form::kEnglish) DIALOG_LOG_PERSONAL("\n[NE PATTERN] %s\n\n", copy);
    for (int gi = 0; gi < store->count; ++gi) {
        const NeRuleGroup& group = store->groups[gi];
        if (strcmp(group.key, key) != 0) continue;
        if (form == Form::kSpanish) DIALOG_LOG_PERSONAL("\n[NE PATTERN] %s\n\n", copy);
        for (const NeRule* rule = group.first; rule; rule = rule->next) {
            if (static_cast<int>(rule->mode) != mode) continue;
            int ov[30];
            int groups = NeRule_Exec(rule, copy, ov, 30);
            if (groups < 0) continue;
            // PCRE returns 0 when the pattern has more groups than the vector can hold; the pairs
            // that fit are still filled in, so all slots are tried.
            if (groups == 0) groups = NE_RULE_SLOTS;
            // A rule whose slot 0 is named "NONE" is a veto: its match ends the whole extraction,
            // so its place in the rule chain decides which rules run before it.
            if (strcmp(rule->slots[0].ne_name, "NONE") == 0) {
                DIALOG_LOG_PERSONAL("[NE by RULES] Reject Rule Hit - pattern:%s\n", rule->pattern);
                return -1;
            }
            DIALOG_LOG_PERSONAL("[NE by RULES] Accept Rule Hit - pattern:%s\n", rule->pattern);
            bool added = false;
            for (int g = 0; g < groups && g < NE_RULE_SLOTS; ++g) {
                const NeRuleSlot& slot = rule->slots[g];
                if (!slot.ne_name[0]) continue;
                int first = ov[2 * g], after = ov[2 * g + 1];
                // Groups that took no part in the match have offset -1, and empty captures have
                // equal offsets; both are skipped.
                if (first < 0 || after <= first || after > copy_len) continue;
                std::string word(copy + first, after - first);
                if (CoversOtherEntity(word)) continue;
                char name[DM_NAME_SIZE];
                xstrncpy(name, slot.ne_name, sizeof(name));
                cleanWhite(name);
                // A contact loses a trailing " s". With "john s" at offsets 5 to 11, the word
                // becomes "john" and after becomes 9, so the inclusive end is 8.
                if (strcmp(name, "vc_contact") == 0 && word.size() >= 2 && word.compare(word.size() - 2, 2, " s") == 0) {
                    word.resize(word.size() - 2);
                    after -= 2;
                    if (word.empty()) continue;
                }
                int start = first, end = after - 1;
                char taken[NE_TEXT_MAX];
                xstrncpy(taken, word.c_str(), sizeof(taken));
                if (map) {
                    end = MapAt(map, end);
                    // The start is taken from the byte before the match, because
                    // makeTaggedNeSentence gives each separator the position just before its
                    // token. If the token starts at 12, the separator carries 11 and the start is
                    // 12. When a dropped token stood in between, the separator belongs to that
                    // token, so the span takes it in and the stripping below can remove it.
                    if (start > 0) {
                        const int prev = MapAt(map, start - 1), here = MapAt(map, start);
                        start = prev + 1 == here ? here : prev + 1;
                    }
                    if (start < 0 || end < start || end >= base_len) continue;
                    char back[DM_NE_TEXT_SIZE];
                    if (form == Form::kSpanish) revertNE_ES(base, back, start, end);
                    else revertNE_ENG(base, back, start, end);
                    xstrncpy(taken, back, sizeof(taken));
                }
                char* kept = ne_norm_eliminate_first_word(norm_table, taken, key, name);
                // kept points into taken, so the distance between them is the number of stripped
                // bytes. For "my john" at 5, kept is "john", start becomes 8 and end becomes 11.
                start += static_cast<int>(kept - taken);
                if (kept[0]) {
                    ne_norm_eliminate_last_word(norm_table, kept, key, name);
                    end = start + static_cast<int>(strlen(kept)) - 1;
                }
                if (!kept[0]) {
                    if (form == Form::kEnglish)
                        DIALOG_LOG_PERSONAL("%3d: %s/%s (%d,%d) >> Reject: NE filtering (normalized all words)\n", g,
                                            word.c_str(), name, start, end);
                    continue;
                }
                // A break here gives up the rule's remaining slots, whereas a continue drops only
                // the current one. Slots added earlier in the same rule remain.
                if (form == Form::kEnglish) {
                    if (ne_norm_reject_first_word(norm_table, kept, name)) {
                        DIALOG_LOG_PERSONAL("%3d: %s/%s (%d,%d) >> Reject: NE filtering (first word error)\n", g, kept,
                                            name, start, end);
                        break;
                    }
                    if (ne_norm_stop_word_by_rule(norm_table, kept, key, name) == 1) {
                        DIALOG_LOG_PERSONAL("%3d: %s/%s (%d,%d) >> Reject: NE filtering (stop word)\n", g, kept, name,
                                            start, end);
                        break;
                    }
                }
                bool rejected;
                // A number is judged within the whole base sentence, other entities by their own
                // text alone. English "vc_call_dial" skips the text filter.
                if (strcmp(name, "vc_number") == 0) rejected = Filter_NE_VcNumber(base, store, start, end);
                else if (form == Form::kEnglish && strcmp(key, "vc_call_dial") == 0) rejected = false;
                else rejected = Filter_NE_By_Rule(store, name, kept);
                if (rejected) {
                    DIALOG_LOG_PERSONAL(form == Form::kSpanish ? "%3d: %s/%s (%d,%d) >> Reject: NE filering\n"
                                                               : "%3d: %s/%s (%d,%d) >> Reject: NE filtering\n",
                                        g, kept, name, start, end);
                    break;
                }
                if (strcmp(key, "*") != 0 && isNEAlreadyExist(list, kept, start, end, name)) {
                    DIALOG_LOG_PERSONAL("%3d: %s/%s (%d,%d) >> Reject: NE already exist\n", g, kept, name, start, end);
                    continue;
                }
                if (form == Form::kEnglish && strcmp(name, "vc_contact") == 0 && start == end) {
                    DIALOG_LOG_PERSONAL("%3d: %s/%s (%d,%d) >> Reject: length = %d\n", g, kept, name, start, end, 1);
                    continue;
                }
                std::string output = slot.output;
                // These outputs act as a prefix to the captured text: "+" with "ten" gives "+ten".
                // Any other output replaces the text as the candidate's value.
                if (output.empty() || output == "!" || output == "+" || output == "-") output += kept;
                const int attr = abs(atoi(slot.attr));
                if (Add_Entity_Cand_By_Value(list, kept, name, output.c_str(), 4, attr, start, end, 0) == 0) added = true;
                DIALOG_LOG_PERSONAL("%3d: %s/%s/%s/%s (%d,%d)\n", g, kept, name, slot.output, slot.attr, start, end);
            }
            // A rule that matched but had all its slots turned down does not stop the search.
            if (added && StopsAfterHit(form, key)) return 1;
        }
    }
    return 0;
}

// Copies the inclusive span start..end into out, which must hold DM_NE_TEXT_SIZE bytes. Bad input
// leaves out empty, and an end past the text is cut: with 10 bytes of base, 7..20 yields bytes 7
// to 9.
void CopySpan(const char* base, char* out, int start, int end) {
    out[0] = '\0';
    if (!base || start < 0 || end < start) return;
    const int len = static_cast<int>(strnlen(base, NE_TEXT_MAX - 1));
    if (start >= len) return;
    if (end >= len) end = len - 1;
    xstrncpy_whole(out, std::string(base + start, end - start + 1).c_str(), DM_NE_TEXT_SIZE);
}

}  // namespace

int adjustPosition(int index, const int32_t* map) { return map ? MapAt(map, index) : index; }

void revertNE_ES(const char* base, char* out, int start, int end) {
    if (!out) return;
    // The end moves on by the count_tilde result for the span, and that call is made only when
    // base is not null.
    CopySpan(base, out, start, base ? end + count_tilde(base, start, end) : end);
}

void revertNE_ENG(const char* base, char* out, int start, int end) {
    if (out) CopySpan(base, out, start, end);
}

void revertNE(const char* base, char* out, int start, int end) {
#if defined(DIALOG_BUILD_ES)
    revertNE_ES(base, out, start, end);
#else
    revertNE_ENG(base, out, start, end);
#endif
}

int extractNEbyRule_ES(const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
                       const NeRuleArray* store, neNormHT* norm_table, const int32_t* map) {
    return Extract(Form::kSpanish, base, text, key, list, store, norm_table, map);
}

int extractNEbyRule_ENG(const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
                        const NeRuleArray* store, neNormHT* norm_table, const int32_t* map) {
    return Extract(Form::kEnglish, base, text, key, list, store, norm_table, map);
}

int extractNEbyRule(const char* base, const char* text, const char* key, ENTITY_CAND_LIST* list,
                    const NeRuleArray* store, neNormHT* norm_table, const int32_t* map) {
#if defined(DIALOG_BUILD_ES)
    return extractNEbyRule_ES(base, text, key, list, store, norm_table, map);
#else
    return extractNEbyRule_ENG(base, text, key, list, store, norm_table, map);
#endif
}
