// Entity post-processing of the Spanish and English builds. Nothing here reads the
// clock: dates and times stay relative or absolute as the rules leave them. Appended
// entities stop at the list's 30, and a sign put before a full annotation cuts it at a
// whole character so the field keeps its terminator.
#include <dialogue/ne_postproc.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_search.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/norm_dict.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Forces a stored count into 0..max so the loops that use it stay inside the entity array. With a
// max of 30, -1 becomes 0 and 35 becomes 30.
int Bounded(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool DateOrTime(const NeSpan& ne) { return StartsWith(ne.name, "tm_") || StartsWith(ne.name, "dt_"); }

// The signed text is built in a separate string because the annotation is both source and
// destination. An existing sign is not looked for, so a second call would turn "-10" into "--10".
void PutSign(NeSpan* ne, char sign) {
    const std::string signed_text = std::string(1, sign) + ne->annotation;
    xstrncpy_whole(ne->annotation, signed_text.c_str(), sizeof(ne->annotation));
}

// Position of the first occurrence of word in text, or -1.
int FirstAt(const char* text, const char* word) {
    const char* hit = strstr(text, word);
    return hit ? static_cast<int>(hit - text) : -1;
}

// Turns attr 6 and 3 into 1 where the main action calls for it. The alarm and schedule tests match
// by prefix and the date search by its full name; under other actions attr stays as it was.
void SettleByMainAction(NeSpan* ne, const NluSentence* s) {
    const bool six_or_three = ne->attr == 6 || ne->attr == 3;
    if (isMainAction(s, "vc_alarm")) {
        if (isNEName(ne, "dt_week_day")) ne->attr = 7;
        // Reads attr again instead of using six_or_three: a week day that came in with 6 has just
        // become 7 and must keep it, while an hour with 6 becomes 1.
        if (ne->attr == 6 || ne->attr == 3) ne->attr = 1;
    } else if (isMainAction(s, "vc_schedule")) {
        if (six_or_three && DateOrTime(*ne)) ne->attr = 1;
    } else if (strcmp(s->main_action_name, "vc_date_search") == 0) {
        if (six_or_three) ne->attr = 1;
    }
}

// A 6 gives way to 1 when the annotation already carries a sign or the entity is tm_others; other
// entities keep their 6.
void SettleFor(NeSpan* ne) {
    if (ne->attr == 6 && (ne->annotation[0] == '+' || ne->annotation[0] == '-' || isNEName(ne, "tm_others")))
        ne->attr = 1;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Word characters of the received text; every byte of a non-ASCII letter splits a word.
bool IsWordChar(char c) { return (c >= '0' && c <= '9') || IsAsciiLetter(c) || c == '+' || c == '\''; }

// The received wording of a contents entity, when it has the same letters.
void RestoreReceived(NeSpan* ne, const NluSentence* s) {
    // Zero-filled because xstrpath writes only as many entries as the normalised text needs, and
    // nothing at all when a text is null.
    int32_t map[NE_TEXT_MAX] = {};
    xstrpath(s->norm_text, s->received_text, map);
    // The offsets index map, so they are checked before it is read. The end is inclusive, hence
    // the + 1 in the length further down.
    if (ne->start < 0 || ne->end < ne->start || ne->end >= NE_TEXT_MAX) return;
    const int from = map[ne->start], to = map[ne->end];
    const int len = static_cast<int>(strnlen(s->received_text, DM_TEXT_SIZE - 1));
    // A word that xstrpath could not place maps to 0, which can put the end before the start. An
    // end at or past the received length is refused too.
    if (from < 0 || to < from || to >= len) return;
    char copy[DM_NE_TEXT_SIZE];
    xstrncpy_whole(copy, std::string(s->received_text + from, to - from + 1).c_str(), sizeof(copy));
    // Last guard against a wrong mapping: the wording is taken over only if its letters agree with
    // the entity. "hello" may become "Hello", but not another word that happens to lie at those
    // offsets.
    if (xstrcasecmpEx(copy, ne->text) != 0) return;
    xstrncpy(ne->text, copy, sizeof(ne->text));
    xstrncpy(ne->annotation, copy, sizeof(ne->annotation));
}

// Looks up only the last word of the contact and, if the dictionary holds a norm_contact form for
// it, rewrites the whole text or just its ending. Text and annotation then receive the same
// result. Entities of kind 3 are left alone.
void NormaliseDialledContact(NeSpan* ne) {
    if (ne->kind == 3) return;
    char text[NE_TEXT_MAX];
    xstrncpy(text, ne->text, sizeof(text));
    char last[NE_TEXT_MAX];
    getLastWord(text, last);
    ENTITY_CAND_LIST found = {};
    // An empty last word also ends here, since the search answers -1 for empty text.
    if (Search_Entity_By_Dict_Eng(last, &found) < 0) return;
    // This pass must finish before any replacement: a last word that is itself a contact or
    // partial contact keeps its wording, even when a norm_contact candidate stands earlier in the
    // list.
    for (int i = 0; i < found.count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(found.cand[i].ne_name, "partial_contact") == 0 || strcmp(found.cand[i].ne_name, "vc_contact") == 0)
            return;
    }
    for (int i = 0; i < found.count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = found.cand[i];
        if (strcmp(c.ne_name, "norm_contact") != 0) continue;
        if (strcmp(text, c.txt) == 0) xstrncpy(text, c.txt_out, sizeof(text));
        else replace_matching_ending(text, c.txt, c.txt_out);
        xstrncpy_whole(ne->text, text, sizeof(ne->text));
        xstrncpy_whole(ne->annotation, text, sizeof(ne->annotation));
        // Only the first norm_contact candidate is applied; a second one would work on text that
        // has already been changed.
        return;
    }
}

// Adds one entity at the end of the list, or returns false and changes nothing when the count is
// negative or the list is full. The slot is cleared first because it may still hold an older
// entity.
bool Append(NluSentence* s, const char* name, const char* text, const char* annotation, int attr) {
    if (s->ne_count < 0 || s->ne_count >= DM_NE_MAX) return false;
    NeSpan& ne = s->ne[s->ne_count++];
    ne = {};
    Set_Named_Entity_By_Value(&ne, text, name, annotation, 0, attr, 0, 0);
    return true;
}

}  // namespace

int isNEName(const NeSpan* ne, const char* name) { return ne && name && strcmp(ne->name, name) == 0 ? 1 : 0; }

// A prefix test, unlike isNEName: "vc_alarm" accepts every action name that begins with it. Code
// that needs one exact action has to compare main_action_name itself. Null arguments give 0.
int isMainAction(const NluSentence* sentence, const char* name) {
    return sentence && name && StartsWith(sentence->main_action_name, name) ? 1 : 0;
}

// Turns day digits into a seven-place mask with day 1 at the right: "67" becomes "1100000" and
// "12345" becomes "0011111". The buffer needs 8 bytes, or 9 when a leading sign is kept. Run it
// once per annotation, because a mask is read as digits again: "1100000" would come back as
// "0000001".
int annotWeekDay(char* annotation) {
    if (!annotation) return 1;
    char mask[] = "0000000";
    for (const char* p = annotation; *p; ++p) {
        if (*p >= '1' && *p <= '7') mask[7 - (*p - '0')] = '1';
    }
    // A first character that is not a digit, such as '+', stays in place and the mask is written
    // after it.
    char* at = isdigit(static_cast<unsigned char>(annotation[0])) || !annotation[0] ? annotation : annotation + 1;
    memcpy(at, mask, sizeof(mask));
    return 1;
}

// Copies the unit word with its ending, so "5 minutos" gives "minutos". Units are tried in table
// order, not text order: "2 horas y 5 minutos" also gives "minutos". Without a match out is left
// untouched, so the caller presets it; it must hold NE_TEXT_MAX bytes.
void check_time_word(const char* text, char* out) {
    if (!text || !out) return;
    static const char* const kUnits[] = {"minuto", "hora", "día", "mes", "año"};
    for (const char* unit : kUnits) {
        const char* hit = strstr(text, unit);
        if (!hit) continue;
        size_t n = strcspn(hit, " ");
        if (n >= NE_TEXT_MAX) n = NE_TEXT_MAX - 1;
        memcpy(out, hit, n);
        out[n] = '\0';
        return;
    }
}

void changeAttr_ES(NeSpan* ne, const NluSentence* s) {
    if (!ne || !s) return;
    SettleByMainAction(ne, s);
    SettleFor(ne);
    if (ne->attr == 4 && isNEName(ne, "dt_week_day")) {
        const int hace = FirstAt(s->norm_text, "hace");
        // "hace" and a space take 5 bytes, so a week day directly after it is at distance 5 and
        // keeps its 4. One further away, or standing before it, gets 1.
        if (!(hace >= 0 && ne->start - hace >= 0 && ne->start - hace <= 5)) ne->attr = 1;
    }
    const int menos = FirstAt(s->norm_text, "menos");
    // "menos" and a space take 6 bytes, so this holds only for a minute directly after it. In "las
    // tres menos diez", "menos" is at 9 and "diez" at 15, and an annotation "10" becomes "-10".
    if (isNEName(ne, "tm_minute") && menos >= 0 && ne->start == menos + 6) {
        PutSign(ne, '-');
        // Setting 1 here also keeps the unit step below, which signs only attr 4 and 5, from
        // adding a second sign.
        ne->attr = 1;
    }
    if (DateOrTime(*ne)) {
        char unit[NE_TEXT_MAX] = "";
        check_time_word(s->norm_text, unit);
        if (unit[0]) {
            const int at = FirstAt(s->norm_text, unit);
            // True when the unit starts one space after the entity. In "hace 10 minutos" the
            // entity "10" starts at 5 and the unit at 8, which is 5 + 2 + 1; attr 4 then gives
            // "-10". "una hora" and "media hora" contain their unit, so they are tested by their
            // own text.
            const bool right_after = at == ne->start + static_cast<int>(strlen(ne->text)) + 1;
            if (right_after || StartsWith(ne->text, "una hora") || StartsWith(ne->text, "media hora")) {
                if (ne->attr == 4) PutSign(ne, '-');
                else if (ne->attr == 5) PutSign(ne, '+');
                ne->attr = 1;
            }
        }
    }
    if (ne->attr == 0) ne->attr = 1;
}

void changeAttr_ENG(NeSpan* ne, const NluSentence* s) {
    if (!ne || !s) return;
    // With "in the morning" in the sentence, an entity "morning" with attr 5 becomes 1. The test
    // is on the whole sentence, not on the entity's own position.
    if (ne->attr == 5 && strstr(s->norm_text, (std::string("in the ") + ne->text).c_str())) ne->attr = 1;
    SettleByMainAction(ne, s);
    SettleFor(ne);
    if (ne->attr == 0) ne->attr = 1;
}

// Moves each tm_hour of the sentence to the half of the day that text names. When several words
// occur, the late group wins over night, and night over lunch: "night" makes 8 into 20 but leaves
// 2, and "lunch" makes 1 into 13 but leaves 12.
void reviseAnnotTmHourWithTmOthers(NluSentence* s, const char* text) {
    if (!s || !text) return;
    const bool late = strstr(text, "afternoon") || strstr(text, "evening") || strstr(text, "dinner");
    const bool night = strstr(text, "night");
    const bool lunch = strstr(text, "lunch");
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        NeSpan& ne = s->ne[i];
        if (!isNEName(&ne, "tm_hour")) continue;
        const int h = atoi(ne.annotation);
        // An hour above 12 is taken as already on the 24-hour clock, so a second call does not
        // push 15 on to 27.
        if (h > 12) continue;
        int v = h;
        if (late) v = h + 12;
        else if (night) v = h >= 6 ? h + 12 : h;
        else if (lunch) v = h == 1 || h == 2 ? h + 12 : h;
        if (v == 24) v = 0;
        snprintf(ne.annotation, sizeof(ne.annotation), "%d", v);
    }
}

// Both ends of a range belong to it: 1006 is accepted and 1007 is not. A single action is written
// as a range with equal ends.
int Is_EndTime_Action(int action) {
    static const int kRanges[][2] = {{1002, 1006}, {1012, 1013}, {1015, 1018}, {1042, 1044}, {1072, 1074},
                                     {1081, 1082}, {1086, 1089}, {1701, 1701}, {1704, 1706}};
    return std::any_of(std::begin(kRanges), std::end(kRanges),
                       [&](const int* r) { return action >= r[0] && action <= r[1]; })
               ? 1
               : 0;
}

// Supplies an hour when the sentence has only a part of the day: "morning" adds a tm_hour "12"
// with attr 3. An hour already present stops it, and so does a full list. With several tm_others
// entities, the last one that holds a known word decides.
int AddEndTime(NluSentence* s) {
    if (!s || !Is_EndTime_Action(s->main_action)) return 0;
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        if (isNEName(&s->ne[i], "tm_hour")) return 0;
    }
    int end_hour = -1;
    for (int i = 0; i < n; ++i) {
        const char* t = s->ne[i].text;
        if (!isNEName(&s->ne[i], "tm_others")) continue;
        if (strstr(t, "dawn")) end_hour = 7;
        else if (strstr(t, "morning")) end_hour = 12;
        else if (strstr(t, "lunch")) end_hour = 14;
        else if (strstr(t, "afternoon") || strstr(t, "dinner") || strstr(t, "evening") || strstr(t, "night"))
            end_hour = 24;
    }
    if (end_hour < 0) return 0;
    char hour[16];
    snprintf(hour, sizeof(hour), "%d", end_hour);
    return Append(s, "tm_hour", hour, hour, 3) ? 1 : 0;
}

// Gives each byte of the normalised text its offset in the received text. For "call bob" and
// "Call, Bob" the map is 0 1 2 3 4 6 7 8 9, where the 4 stands for the space. The result is 0 on
// every path, so it does not tell success from null input.
int xstrpath(const char* normalised, const char* received, int32_t* map) {
    if (!normalised || !received || !map) return 0;
    std::vector<std::string> words;
    {
        std::string w;
        for (const char* p = normalised; *p; ++p) {
            if (*p == ' ') {
                words.push_back(w);
                w.clear();
            } else {
                w += *p;
            }
        }
        words.push_back(w);
    }
    struct Token {
        int at;
        std::string text;
    };
    std::vector<Token> tokens;
    const int len = static_cast<int>(strlen(received));
    for (int pos = 0; pos < len;) {
        while (pos < len && !IsWordChar(received[pos])) ++pos;
        const int at = pos;
        while (pos < len && IsWordChar(received[pos])) ++pos;
        tokens.push_back({at, std::string(received + at, pos - at)});
        if (pos < len) ++pos;
    }
    int out = 0;
    auto put = [&](int v) {
        // Entries past NE_TEXT_MAX are dropped, so map must have room for that many.
        if (out < NE_TEXT_MAX) map[out++] = v;
    };
    size_t t = 0;
    for (const std::string& w : words) {
        size_t k = t;
        while (k < tokens.size() && xstrcasecmp(w.c_str(), tokens[k].text.c_str()) != 0) ++k;
        if (k < tokens.size()) {
            for (size_t c = 0; c < tokens[k].text.size(); ++c) put(tokens[k].at + static_cast<int>(c));
            put(tokens[k].at + static_cast<int>(tokens[k].text.size()));
            // The search goes on behind the matched token, so a repeated word takes its next
            // occurrence. A word without a match leaves t alone and later words can still be
            // placed.
            t = k + 1;
        } else {
            // An unmatched word still fills one entry per byte and one for its space; otherwise
            // every later offset would shift.
            for (size_t c = 0; c < w.size(); ++c) put(0);
            put(0);
        }
    }
    return 0;
}

// Compares the ASCII letters only, ignoring case and whatever stands between them: "It's ok"
// equals "its OK". After the last letter just spaces are allowed, so "ok!" gives -1, and so does
// "123" even against itself. The result is 0 or -1 and gives no sort order.
int xstrcasecmpEx(const char* a, const char* b) {
    if (!a || !b) return -1;
    auto letters = [](const char* s, std::string* out) {
        const char* last = nullptr;
        for (const char* p = s; *p; ++p) {
            if (IsAsciiLetter(*p)) {
                *out += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
                last = p;
            }
        }
        for (const char* p = last ? last + 1 : s; *p; ++p) {
            if (*p != ' ') return false;
        }
        return true;
    };
    std::string la, lb;
    if (!letters(a, &la) || !letters(b, &lb)) return -1;
    return la == lb ? 0 : -1;
}

// Takes each entity through three steps: day names and masks, then attr, then the change that
// belongs to its name. The renaming comes first so that a weekend turned into dt_week_day is
// settled as a week day by the attr rules.
void PostProcessForNE(const SentenceInfo* previous, NluSentence* s) {
    if (!s) return;
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    for (int i = 0; i < n; ++i) {
        NeSpan& ne = s->ne[i];
        if (s->main_action >= 1001 && s->main_action <= 1006) {
            if (isNEName(&ne, "dt_weekend")) {
                xstrncpy(ne.name, "dt_week_day", sizeof(ne.name));
                xstrncpy(ne.annotation, "67", sizeof(ne.annotation));
            } else if (isNEName(&ne, "dt_repeat") && (strcmp(ne.annotation, "1") == 0 || strcmp(ne.annotation, "2") == 0)) {
                // The digits are an intermediate form that annotWeekDay turns into a mask just
                // below: repeat "1" ends as "0011111" and "2" as "1111111".
                const char* days = ne.annotation[0] == '1' ? "12345" : "1234567";
                xstrncpy(ne.name, "dt_week_day", sizeof(ne.name));
                xstrncpy(ne.annotation, days, sizeof(ne.annotation));
            }
            if (isNEName(&ne, "dt_week_day")) annotWeekDay(ne.annotation);
        }
#if defined(DIALOG_BUILD_ES)
        changeAttr_ES(&ne, s);
#else
        changeAttr_ENG(&ne, s);
#endif
        if (isNEName(&ne, "vc_contents") || isNEName(&ne, "vc_search_contents") || isNEName(&ne, "vc_subject") ||
            isNEName(&ne, "sns_contents") || isNEName(&ne, "web_contents")) {
            RestoreReceived(&ne, s);
        } else if (isNEName(&ne, "lc_country")) {
            // The country's annotation survives only for a world clock search, or for a sentence
            // with action "none" that follows action 1101. Otherwise the spoken text replaces it.
            const bool keep = isMainAction(s, "vc_worldclock_search") ||
                              (isMainAction(s, "none") && previous && previous->main_action == 1101);
            if (!keep) xstrncpy(ne.annotation, ne.text, sizeof(ne.annotation));
        } else if (isNEName(&ne, "tm_others")) {
            reviseAnnotTmHourWithTmOthers(s, ne.text);
        } else if (isNEName(&ne, "vc_number")) {
            char annotation[NE_TEXT_MAX];
            xstrncpy(annotation, ne.annotation, sizeof(annotation));
            replaceByNormDict(annotation);
            Remove_Space(annotation);
            xstrncpy_whole(ne.annotation, annotation, sizeof(ne.annotation));
            Remove_Space(ne.text);
        } else if (isNEName(&ne, "tm_minute")) {
            // Drops one leading zero: "05" becomes "5", "00" becomes "0" and a lone "0" stays. The
            // old length equals the new length plus the terminator, so the moved bytes include it.
            if (ne.annotation[0] == '0' && ne.annotation[1]) memmove(ne.annotation, ne.annotation + 1, strlen(ne.annotation));
        } else if (isNEName(&ne, "vc_contact") && isMainAction(s, "vc_call_dial")) {
            NormaliseDialledContact(&ne);
        }
    }
    // Runs after the loop so that the added hour keeps its attr 3, which the attr rules would turn
    // into 1 for an alarm or schedule.
    AddEndTime(s);
}

// Puts the month, and the day or week day, of a known holiday directly behind it, with a lunar
// mark in front of them when field 3 is 1. The list is rebuilt in a second array because inserting
// in place would overwrite entities not yet read. Once 30 entries are reached, the remaining ones
// are left out.
int Change_Date_Holiday_Eng(NluSentence* s, neChanHT* table) {
    if (!s) return 1;
    const int n = Bounded(s->ne_count, DM_NE_MAX);
    NeSpan expanded[DM_NE_MAX];
    int count = 0;
    auto add = [&](const char* name, const char* text, const char* annotation) {
        if (count >= DM_NE_MAX) return;
        expanded[count] = {};
        Set_Named_Entity_By_Value(&expanded[count++], text, name, annotation, 0, 1, 0, 0);
    };
    for (int i = 0; i < n && count < DM_NE_MAX; ++i) {
        expanded[count++] = s->ne[i];
        const NeSpan& ne = s->ne[i];
        if (!isNEName(&ne, "dt_holiday") && !isNEName(&ne, "dt_mark")) continue;
        char key[30];
        xstrncpy(key, ne.annotation, sizeof(key));
        Remove_Space(key);
        NeChanEntity holiday;
        // A holiday the table does not know stays in the list without added dates.
        if (ne_chan_get_holiday_date(table, key, &holiday) != 0) continue;
        if (atoi(holiday.field[3]) == 1) add("dt_lunar", "lunar", "lunar");
        add("dt_month", holiday.field[4], holiday.field[4]);
        if (atoi(holiday.field[2]) == 0) {
            add("dt_day", holiday.field[5], holiday.field[5]);
        } else {
            // The annotation joins a plus sign with fields 6 and 7: "3" and "1" give "+31".
            const std::string week = std::string("+") + holiday.field[6] + holiday.field[7];
            add("dt_week_day", holiday.field[7], week.c_str());
        }
    }
    std::copy(expanded, expanded + count, s->ne);
    s->ne_count = count;
    return 1;
}
