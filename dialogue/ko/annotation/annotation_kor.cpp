// The Korean annotation pass over the merged entities of a sentence: attributes from
// the particle after an entity, annotations of dates and times, and the domain fixes.
#include <dialogue/ko_annotation.h>

#include "extract_kit.h"
#include "extract_services.h"
#include "particle_words.h"

#include <dialogue/ne_postproc.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Turns extracted entities into values the program can act on, rewriting the list in new_nlu_info
// in place. Annotation_NE_List_KOR drives it: holidays are first expanded into dates, then
// AnnotateOne takes the entities left to right, sets attr from the words behind each one and
// reduces date and time annotations to digits with an optional sign. Later passes work across
// neighbours, so that a particle said once, after the last part of a date or time, also reaches
// the parts before it. The order matters, since signs are chosen from attributes and part-of-day
// words change the hours that follow them.
const char* const Find_From_Word_Table[] = {
    "부터", "로부터", "로 부터", "전부터", "후부터", "뒤부터", "이전부터", "이후부터", "전 부터", "후 부터",
    "뒤 부터", "이전 부터", "이후 부터", ""};
const char* const Find_To_Word_Table[] = {
    "까지", "전까지", "이전까지", "후까지", "이후까지", "뒤까지", "전 까지", "이전 까지", "후 까지",
    "이후 까지", "뒤 까지", "전 까지", ""};
// Rows such as 전부터 also stand in the from table. Annotation_DateTime asks this table on its own
// for the minus sign, so 3일 전부터 ends with attr 2 and still the annotation -3.
const char* const Find_Before_Word_Table[] = {
    "전", "전 ", "이전 ", "전에", "이전에", "전으로", "이전으로", "전부터", "전 부터", "전까지", "전 까지",
    "이전", ""};
const char* const Find_After_Word_Table[] = {
    "후 ", "후", "이후 ", "이후의", "뒤 ", "뒤", "후에", "이후에", "뒤에", "후로", "이따", "이후로", "뒤로",
    "뒤까지", "뒤 까지", "후까지", "후 까지", "뒤부터", "뒤 부터", "후부터", "후 부터", "이후", ""};
const char* const Find_For_Word_Table[] = {"동안", "간 ", "간", "간만", "종일", ""};
const char* const Camera_Ment[] = {"찍", "촬영", "작동", ""};

struct Count {
    const char* word;
    int days;
};
const Count kNativeDays[] = {{"하루", 1}, {"이틀", 2}, {"사흘", 3}, {"나흘", 4}, {"닷새", 5}, {"엿새", 6},
                             {"이레", 7}, {"여드레", 8}, {"아흐레", 9}, {"열흘", 10}, {"보름", 15}};
const char* const kDurationWords[] = {"개월", "시간", "주일", "하루", "이틀", "사흘", "나흘", "닷새", "엿새",
                                      "이레", "여드레", "아흐레", "열흘", "보름", ""};

struct PartOfDay {
    const char* word;
    int end_hour;
};
const PartOfDay kPartsOfDay[] = {{"새벽", 7}, {"아침", 12}, {"오전", 12}, {"점심", 14}, {"오후", 24},
                                 {"낮", 18},  {"저녁", 24}, {"밤", 24}};

const char* const kDateTimeNames[] = {"dt_year", "dt_month", "dt_week", "dt_day", "dt_weekend", "dt_week_day",
                                      "tm_hour", "tm_minute", "tm_second", "tm_others", ""};
// The digits of these replace the annotation; dt_weekend, dt_week_day and tm_others pass through
// Annotation_DateTime unchanged.
const char* const kNumberedNames[] = {"dt_year", "dt_month", "dt_week", "dt_day", "tm_hour", "tm_minute",
                                      "tm_second", ""};
const char* const kSignedNames[] = {"dt_year", "dt_month", "dt_day", "dt_week", "tm_others", "tm_hour",
                                    "tm_minute", ""};

bool Named(const NeSpan& ne, const char* name) { return strcmp(ne.name, name) == 0; }
bool NamedAmong(const NeSpan& ne, const char* const* names) { return ko_name_among(ne.name, names) != 0; }
bool Is(const char* text, const char* word) { return strcmp(text, word) == 0; }
bool Contains(const char* text, const char* word) { return ko_find(text, word, 0) >= 0; }

// The number the digits form, held below INT_MAX so a long run cannot overflow.
int DigitValue(const char* digits) {
    // With a 32-bit int, values from 214748364 on are pinned to INT_MAX; below that, times ten
    // plus 9 gives at most 2147483639, so even a 32-bit long holds it.
    long v = 0;
    for (const char* p = digits; *p; ++p) v = v >= INT_MAX / 10 ? INT_MAX : v * 10 + (*p - '0');
    return static_cast<int>(v);
}

// Sign (or none) and digits into an annotation, within its size.
void WriteSigned(NeSpan* ne, char sign, const char* digits) {
    if (sign) snprintf(ne->annotation, sizeof ne->annotation, "%c%s", sign, digits);
    else xstrncpy(ne->annotation, digits, sizeof ne->annotation);
}

// At most one byte may lie between the two, enough for a single space. Overlapping spans count
// too, which holiday dates rely on because they share the holiday's start.
bool Adjacent(const NeSpan& first, const NeSpan& second) { return second.start <= first.end + 1; }

int Bounded(int count) { return DM_Bounded_Count(count, DM_NE_MAX); }

}  // namespace

int Find_From_Word(const char* rest) { return ko_particle_at(rest, Find_From_Word_Table); }
int Find_To_Word(const char* rest) { return ko_particle_at(rest, Find_To_Word_Table); }
int Find_Before_Word(const char* rest) { return ko_particle_at(rest, Find_Before_Word_Table); }
int Find_After_Word(const char* rest) { return ko_particle_at(rest, Find_After_Word_Table); }
int Find_For_Word(const char* rest) { return ko_particle_at(rest, Find_For_Word_Table); }

// Joins the digits of the whole text, so 1시 30분 would give 130. out must hold DM_NE_TEXT_SIZE
// bytes. Reading byte by byte works because CP949 trail bytes start at 0x41, above the digits. A
// null text gives an empty string and 0.
int Get_Digit(const char* text, char* out) {
    if (!out) return 0;
    int n = 0;
    for (const char* p = text ? text : ""; *p && n < DM_NE_TEXT_SIZE - 1; ++p)
        if (*p >= '0' && *p <= '9') out[n++] = *p;
    out[n] = '\0';
    return n;
}

// Native day words have no digits for Check_Duration_in_Entity to judge, so the word itself marks
// the duration. 주일 alone is turned away before the search, although the table has it.
int Find_Duration_in_Entity(const char* text) {
    if (!text || Is(text, "주일")) return 0;
    return ko_find_row(text, kDurationWords, 0) >= 0 ? 1 : 0;
}

// Tells a length of time from a point in the calendar or clock by unit and size: 3년 is a duration
// and 2014년 a year, 31일 can be a day of the month and 40일 cannot, 61분 is a duration and 60분 is
// not. Without a digit the answer is 0.
int Check_Duration_in_Entity(const char* text) {
    char digits[DM_NE_TEXT_SIZE];
    if (!text || Get_Digit(text, digits) == 0) return 0;
    const int n = DigitValue(digits);
    if (Contains(text, "년") && n < 1900) return 1;
    if (Contains(text, "달") || Contains(text, "개월") || Contains(text, "주일") || Contains(text, "주")) return 1;
    if (Contains(text, "일") && n >= 32) return 1;
    if (Contains(text, "시간")) return 1;
    if ((Contains(text, "분") || Contains(text, "초")) && n >= 61) return 1;
    return 0;
}

// The codes are 2 from, 3 to, 4 before, 5 after, 6 duration and 1 for none of these. A particle
// outranks the entity's own wording: 2시간 전 gets 4 although 2시간 alone gets 6. Other names return 0
// and keep their attr.
int Set_Attribute_DateTime(NeSpan* ne, const char* text) {
    if (!ne || !text || !NamedAmong(*ne, kDateTimeNames)) return 0;
    const char* rest = ko_rest_after(ne, text);
    // From and to are tried first because 전부터 and 후까지 also begin with words of the before and
    // after tables, which would otherwise take them.
    if (Find_From_Word(rest)) ne->attr = 2;
    else if (Find_To_Word(rest)) ne->attr = 3;
    else if (Find_Before_Word(rest)) ne->attr = 4;
    else if (Find_After_Word(rest)) ne->attr = 5;
    else if (Find_For_Word(rest) || Check_Duration_in_Entity(ne->text) || Find_Duration_in_Entity(ne->text)) ne->attr = 6;
    else ne->attr = 1;
    return 1;
}

// Returns 1 when it rewrote the annotation. A number without 전 or 후 stays unsigned here even if it
// is a duration: 2시간 동안 leaves 2, and Shift_Flag_DateTime makes it +2.
int Annotation_DateTime(NeSpan* ne, const char* text) {
    if (!ne || !text) return 0;
    const char* rest = ko_rest_after(ne, text);
    char digits[DM_NE_TEXT_SIZE];
    if (NamedAmong(*ne, kNumberedNames) && Get_Digit(ne->text, digits) > 0) {
        // Zero stays bare, in step with get_annot_flag, which reads a leading 0 as a sign already
        // in place.
        const char sign = Is(digits, "0") ? 0 : Find_Before_Word(rest) ? '-' : Find_After_Word(rest) ? '+' : 0;
        WriteSigned(ne, sign, digits);
        return 1;
    }
    if (Named(*ne, "dt_day")) {
        for (const Count& c : kNativeDays) {
            if (!Is(ne->text, c.word)) continue;
            snprintf(digits, sizeof digits, "%d", c.days);
            // A native count takes plus unless 전 follows: 이틀 gives +2 and 이틀 전 gives -2.
            WriteSigned(ne, Find_Before_Word(rest) ? '-' : '+', digits);
            return 1;
        }
        // Day words without a number, such as 내일, keep the annotation they came with.
        return 0;
    }
    if (Named(*ne, "tm_minute") && Is(ne->text, "반")) {
        // Within a duration (attr 6) the half hour is an amount and takes plus; without that and
        // without 전 or 후 it is a clock minute and stays 30.
        const char sign = Find_Before_Word(rest) ? '-' : Find_After_Word(rest) || ne->attr == 6 ? '+' : 0;
        WriteSigned(ne, sign, "30");
        return 1;
    }
    return 0;
}

// Returns the sign as a character, or 0 for none. Counting a leading 0 as plus keeps
// insert_annot_flag from turning 0 into +0 or -0.
int get_annot_flag(const char* annotation) {
    if (!annotation) return 0;
    if (annotation[0] == '+' || annotation[0] == '0') return '+';
    return annotation[0] == '-' ? '-' : 0;
}

// A sign already there is kept and returned. Otherwise the annotation is stripped to its digits
// and flag goes in front; with flag 0 the digits stand alone. The buffer must be DM_NE_TEXT_SIZE
// bytes long.
int insert_annot_flag(char* annotation, int flag) {
    if (!annotation) return 0;
    const int had = get_annot_flag(annotation);
    if (had) return had;
    // The digits go through a second buffer because snprintf may not read from the array it
    // writes.
    char digits[DM_NE_TEXT_SIZE];
    // 80 digits and a flag do not fit: the flag keeps its place and the last digit goes.
    Get_Digit(annotation, digits);
    if (flag) snprintf(annotation, DM_NE_TEXT_SIZE, "%c%.*s", flag, DM_NE_TEXT_SIZE - 2, digits);
    else xstrncpy(annotation, digits, DM_NE_TEXT_SIZE);
    return flag;
}

// Spreads attributes between touching entities. In 3월 5일부터 the particle follows the day, so 5일 has
// 2 and 3월 has 1; the backward walk carries the 2 to the month. A gap ends the carrying.
int Shift_Attribute_DateTime(NluSentence* s) {
    if (!s) return 1;
    const int n = Bounded(s->ne_count);
    int carried = 0;
    for (int i = n - 1; i >= 0; --i) {
        NeSpan& ne = s->ne[i];
        const NeSpan* next = i + 1 < n ? &s->ne[i + 1] : nullptr;
        // Before and after are offsets, so they do not cross a weekday, a weekend or an entity
        // with its own sign. From and to may.
        const bool relative = carried == 4 || carried == 5;
        // An entity's own 2 to 5 replaces the carried value. The minute case further down serves
        // when nothing is carried: in 2분 90초 the seconds are a duration by size, and the minute
        // takes their 6.
        if (ne.attr >= 2 && ne.attr <= 5) carried = ne.attr;
        else if ((Named(ne, "dt_week_day") || Named(ne, "dt_weekend")) && relative) carried = 0;
        else if (get_annot_flag(ne.annotation) && relative) carried = 0;
        else if ((ne.attr == 1 || ne.attr == 6) && carried && next && Adjacent(ne, *next)) ne.attr = carried;
        else if (Named(ne, "tm_minute") && next && Named(*next, "tm_second") && Adjacent(ne, *next)) ne.attr = next->attr;
        else carried = 0;
    }
    // The second walk goes forward from an hour that is a duration. In 2시간 30분 it gives the minute
    // the 6 that 30, being under 61, does not earn by itself.
    carried = 0;
    for (int i = 0; i < n; ++i) {
        NeSpan& ne = s->ne[i];
        if (ne.attr == 6 && Named(ne, "tm_hour")) carried = 6;
        else if (ne.attr == 1 && (Named(ne, "tm_minute") || Named(ne, "tm_second")) && carried && i > 0 &&
                 Adjacent(s->ne[i - 1], ne))
            ne.attr = carried;
        else carried = 0;
    }
    // For this action an end date counts as the date itself. Coming after both walks, the change
    // also reaches entities that had the 3 carried to them.
    if (s->main_action == 1031) {
        for (int i = 0; i < n; ++i)
            if (s->ne[i].attr == 3) s->ne[i].attr = 1;
    }
    return 1;
}

// Needs the attributes already shifted. In 2시간 30분 전 the hour got its 4 from the minute, and its 2
// becomes -2 here.
int Shift_Flag_DateTime(NluSentence* s) {
    if (!s) return 1;
    const int n = Bounded(s->ne_count);
    // Last to first, so that next already has its sign when the entity before it copies it.
    for (int i = n - 1; i >= 0; --i) {
        NeSpan& ne = s->ne[i];
        const NeSpan* next = i + 1 < n ? &s->ne[i + 1] : nullptr;
        const bool signed_name = NamedAmong(ne, kSignedNames);
        if (signed_name && ne.attr == 4) {
            insert_annot_flag(ne.annotation, '-');
        } else if (signed_name && (ne.attr == 5 || ne.attr == 6)) {
            insert_annot_flag(ne.annotation, '+');
        } else if ((ne.attr == 2 || ne.attr == 3) && next && (Named(ne, "tm_hour") || Named(*next, "tm_minute")) &&
                   Adjacent(ne, *next)) {
            // From and to give no direction, so it comes from the neighbour: in 2시간 30분 전부터 the
            // minute is -30 and the hour becomes -2. In 2시 30분부터 the minute has no sign to pass
            // on.
            const int flag = get_annot_flag(next->annotation);
            if (flag) insert_annot_flag(ne.annotation, flag);
        }
    }
    return 1;
}

// Adds the closing hour of a part of the day: 아침 gives a tm_hour of 12 with attr 3. A spoken hour
// prevents it, and of several parts the last decides. It must come after AnnotateOne, where 아침
// would turn an hour of 12 into 0.
int Add_EndTime(NluSentence* s) {
    if (!s || !Is_EndTime_Action(s->main_action)) return 0;
    const int n = Bounded(s->ne_count);
    int end_hour = -1, hours = 0;
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = s->ne[i];
        if (Named(ne, "tm_hour")) ++hours;
        if (!Named(ne, "tm_others")) continue;
        for (const PartOfDay& p : kPartsOfDay)
            if (Is(ne.text, p.word)) end_hour = p.end_hour;
    }
    // A full list takes no end hour rather than overrunning.
    if (end_hour < 0 || hours > 0 || n >= DM_NE_MAX) return 0;
    // The added entity has no place in the text, so start and end stay 0.
    NeSpan& ne = s->ne[n];
    ne = {};
    xstrncpy(ne.name, "tm_hour", sizeof ne.name);
    snprintf(ne.text, sizeof ne.text, "%d시", end_hour);
    snprintf(ne.annotation, sizeof ne.annotation, "%d", end_hour);
    ne.attr = 3;
    s->ne_count = n + 1;
    return 1;
}

// Turns weekday numbers into a seven-place mask with day 1 at the right: 135 becomes 0010101.
int Annot_Week_Day(char* annotation) {
    if (!annotation) return 1;
    const bool led = annotation[0] && !(annotation[0] >= '0' && annotation[0] <= '9');
    annotWeekDay(annotation);
    // The shared mask keeps a leading sign; here the mask is the whole annotation.
    if (led) memmove(annotation, annotation + 1, strlen(annotation));
    return 1;
}

// Looks behind the first entity, whichever entity is being annotated: 사진 찍어줘 matches, 사진 보여줘 does
// not.
int RunApps_Camera(const NluSentence* s) {
    if (!s || s->ne_count <= 0) return 0;
    const char* rest = ko_rest_after(&s->ne[0], s->norm_text);
    return ko_find_row(rest, Camera_Ment, 0) >= 0 ? 1 : 0;
}

// Cuts a double-byte character that lost its second byte. It walks by character width because a
// trail byte can look like a lead byte. 가나 cut to three bytes stops at p = 2 and leaves 가.
int Remove_GabageHangul(NluSentence* s) {
    if (!s) return 1;
    const int n = Bounded(s->ne_count);
    for (int i = 0; i < n; ++i) {
        NeSpan& ne = s->ne[i];
        const int len = static_cast<int>(strnlen(ne.text, sizeof ne.text));
        if (len == 0) continue;
        int p = 0;
        while (p < len && p + ko_char_width(ne.text, p) < len) p += ko_char_width(ne.text, p);
        // p is the last character's start: a lead byte there has lost its trail byte.
        if (p != len - 1 || static_cast<unsigned char>(ne.text[p]) < 0x81) continue;
        // Compared before the cut: an annotation that copies the text is cut with it, one with its
        // own value stays whole.
        const bool same = strcmp(ne.text, ne.annotation) == 0;
        ne.text[p] = '\0';
        if (same) ne.annotation[p] = '\0';
    }
    return 1;
}

namespace {

// The part-of-day words seen so far in the sentence raise or reset the hours after them.
struct DayFlags {
    bool afternoon = false;
    bool midnight = false;
};

// 밤 sets both flags, so 밤 11시 becomes 23 and 밤 12시 becomes 0. 오후 sets afternoon alone, so 오후 12시
// stays 12.
void NoteDayPart(const NeSpan& ne, DayFlags& f) {
    if (!Named(ne, "tm_others")) return;
    for (const char* w : {"오후", "낮", "저녁", "밤"})
        if (Is(ne.text, w)) f.afternoon = true;
    for (const char* w : {"오전", "아침", "새벽", "밤", "저녁", "자정"})
        if (Is(ne.text, w)) f.midnight = true;
}

void DropSuffix(char* annotation, const char* suffix) {
    const int len = static_cast<int>(strlen(annotation));
    const int cut = static_cast<int>(strlen(suffix));
    // The length test keeps a text that is just the two-byte suffix, such as 번, from being
    // emptied.
    if (len > 2 && ko_ends_with(annotation, len, suffix)) annotation[len - cut] = '\0';
}

void DeviceText(NeSpan& ne) {
    static const char* const kDevices[][2] = {{"3g", "3G"},       {"쓰리지", "3G"}, {"4g", "4G"},
                                              {"포지", "4G"},     {"3g4g", "3G4G"}, {"쓰리지포지", "3G4G"}};
    for (const auto& d : kDevices)
        if (Is(ne.text, d[0])) xstrncpy(ne.text, d[1], sizeof ne.text);
}

void AlarmWeekDays(NeSpan& ne) {
    if (Named(ne, "dt_weekend") && Is(ne.text, "주말")) {
        xstrncpy(ne.name, "dt_week_day", sizeof ne.name);
        xstrncpy(ne.annotation, "67", sizeof ne.annotation);
    } else if (Named(ne, "dt_repeat") && (Is(ne.text, "평일") || Is(ne.text, "주중"))) {
        xstrncpy(ne.name, "dt_week_day", sizeof ne.name);
        xstrncpy(ne.annotation, "12345", sizeof ne.annotation);
    } else if (Named(ne, "dt_repeat") && Is(ne.text, "매일")) {
        xstrncpy(ne.name, "dt_week_day", sizeof ne.name);
        xstrncpy(ne.annotation, "1234567", sizeof ne.annotation);
    }
    // Not an else: the groups renamed above come through here too, and 67 becomes 1100000.
    if (Named(ne, "dt_week_day")) {
        ne.attr = 7;
        Annot_Week_Day(ne.annotation);
    }
}

void AnnotateOne(NluSentence& s, NeSpan& ne, DayFlags& flags) {
    NoteDayPart(ne, flags);
    Set_Attribute_DateTime(&ne, s.norm_text);
    Set_Attribute_Contact(&ne, s.norm_text);
    Set_Attribute_Location(&ne, s.norm_text);
    if (Named(ne, "ns_section")) ne.attr = GetAttributeNewsSection_KOR(ne.annotation);
    // Remembers whether the annotation is still a copy of the text. If an earlier step gave it a
    // value of its own, the suffix cuts and Annotation_DateTime leave it alone.
    const bool same = strcmp(ne.text, ne.annotation) == 0;
    if (same && Named(ne, "bsr_type")) DropSuffix(ne.annotation, "집");
    if (same && Named(ne, "qt_channel")) {
        const size_t before = strlen(ne.annotation);
        DropSuffix(ne.annotation, "번");
        if (strlen(ne.annotation) != before) Remove_Space(ne.annotation);
    }
    if (Named(ne, "vc_apps") && (Is(ne.text, "사진") || Is(ne.text, "동영상") || Is(ne.text, "비디오")) &&
        RunApps_Camera(&s))
        xstrncpy(ne.annotation, "카메라", sizeof ne.annotation);
    if (Named(ne, "vc_device")) DeviceText(ne);
    if (s.main_action == 1101 && (Is(ne.text, "la") || Is(ne.text, "엘에이"))) xstrncpy(ne.text, ne.annotation, sizeof ne.text);
    // Comes after the attribute setters, because the sign of 반 depends on attr.
    if (same) Annotation_DateTime(&ne, s.norm_text);
    if (Named(ne, "tm_hour")) {
        const int hour = atoi(ne.annotation);
        if (flags.afternoon && hour < 12) snprintf(ne.annotation, sizeof ne.annotation, "%d", hour + 12);
        else if (flags.midnight && Is(ne.annotation, "12")) xstrncpy(ne.annotation, "0", sizeof ne.annotation);
    }
    if (s.main_action >= 1001 && s.main_action <= 1006) AlarmWeekDays(ne);
    const bool place = Named(ne, "lc_country") || Named(ne, "lc_wcity") || Named(ne, "lc_city");
    // Outside 1101 and the wt_ actions a place is passed on as spoken; within them it keeps its
    // earlier annotation.
    if (s.main_action != 1101 && strncmp(s.main_action_name, "wt_", 3) != 0) {
        if (place) xstrncpy(ne.annotation, ne.text, sizeof ne.annotation);
    } else if (s.main_action == 1101 && Named(ne, "lc_city") && Is(ne.annotation, "서울")) {
        xstrncpy(ne.name, "lc_wcity", sizeof ne.name);
    }
}

}  // namespace

int Annotation_NE_List_KOR() {
    if (!new_nlu_info) return 1;
    NluSentence& s = new_nlu_info->sentence;
    // Settled first, because the alarm, place and end hour rules read main_action.
    if (new_nlu_info->mode == 1 && s.main_action == 0) {
        const SentenceInfo* previous = NLU_Previous_Sentence();
        if (previous) s.main_action = previous->main_action;
    }
    // Must precede the loop and its count, so that an added 8월 is annotated as 8 like a spoken
    // month.
    Change_Date_Holiday(&s);
    DayFlags flags;
    const int n = Bounded(s.ne_count);
    for (int i = 0; i < n; ++i) AnnotateOne(s, s.ne[i], flags);
    Remove_Duplicate_NE();
    Shift_Attribute_DateTime(&s);
    Shift_Flag_DateTime(&s);
    Add_EndTime(&s);
    Remove_GabageHangul(&s);
    return 1;
}
