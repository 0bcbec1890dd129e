// Holiday dates, and the contact and place words that give an entity its attribute.
#include <dialogue/ko_annotation.h>

#include "particle_words.h"

#include <dialogue/ne_strings.h>

#include <cstdio>
#include <cstring>

// Supplies two lookups for the annotation pass: from holiday names to calendar dates, and from the
// words behind a contact or place to its attribute. Change_Date_Holiday rewrites a sentence's
// entity list, placing behind a known holiday the dates its row gives, so that they can be
// annotated later like spoken ones. The two Set_Attribute functions read the text from the
// entity's end and try their word tables in a fixed order, where the first match decides. The
// holiday table ends at the row with an empty name.
const HolidayRow holiday_list[] = {
    {"개천절", 0, "10월", "3일", 0, "", ""},
    {"광복절", 0, "8월", "15일", 0, "", ""},
    {"구정", 1, "1월", "1일", 0, "", ""},
    {"국군의날", 0, "10월", "1일", 0, "", ""},
    {"근로자의날", 0, "5월", "1일", 0, "", ""},
    {"발렌타인데이", 0, "2월", "14일", 0, "", ""},
    {"화이트데이", 0, "3월", "14일", 0, "", ""},
    {"빼빼로데이", 0, "11월", "11일", 0, "", ""},
    {"삼일절", 0, "3월", "1일", 0, "", ""},
    {"석가탄신일", 1, "4월", "8일", 0, "", ""},
    {"부처님오신날", 1, "4월", "8일", 0, "", ""},
    {"석탄일", 1, "4월", "8일", 0, "", ""},
    {"설", 1, "1월", "1일", 0, "", ""},
    {"설날", 1, "1월", "1일", 0, "", ""},
    {"성탄절", 0, "12월", "25일", 0, "", ""},
    {"스승의날", 0, "5월", "15일", 0, "", ""},
    {"식목일", 0, "4월", "5일", 0, "", ""},
    {"신정", 0, "1월 ", "1일", 0, "", ""},
    {"어린이날", 0, "5월", "5일", 0, "", ""},
    {"어버이날", 0, "5월", "8일", 0, "", ""},
    {"여성의날", 0, "3월", "8일", 0, "", ""},
    {"장애인의날", 0, "4월", "20일", 0, "", ""},
    {"정월대보름", 1, "1월", "15일", 0, "", ""},
    {"제헌절", 0, "7월", "17일", 0, "", ""},
    {"추석", 1, "8월", "15일", 0, "", ""},
    {"크리스마스", 0, "12월", "25일", 0, "", ""},
    {"크리스마스이브", 0, "12월", "24일", 0, "", ""},
    {"한글날", 0, "10월", "9일", 0, "", ""},
    {"현충일", 0, "6월 ", "6일", 0, "", ""},
    {"입춘", 0, "2월", "4일", 0, "", ""},
    {"우수", 0, "2월", "19일", 0, "", ""},
    {"경칩", 0, "3월", "6일", 0, "", ""},
    {"춘분", 0, "3월", "12일", 0, "", ""},
    {"청명", 0, "4월", "5일", 0, "", ""},
    {"곡우", 0, "4월", "20일", 0, "", ""},
    {"입하", 0, "5월", "6일", 0, "", ""},
    {"소만", 0, "5월", "21일", 0, "", ""},
    {"망종", 0, "6월", "6일", 0, "", ""},
    {"하지", 0, "6월", "22일", 0, "", ""},
    {"소서", 0, "7월", "7일", 0, "", ""},
    {"대서", 0, "7월", "23일", 0, "", ""},
    {"입추", 0, "8월", "8일", 0, "", ""},
    {"처서", 0, "8월", "23일", 0, "", ""},
    {"백로", 0, "9월", "8일", 0, "", ""},
    {"추분", 0, "9월", "23일", 0, "", ""},
    {"한로", 0, "10월", "9일", 0, "", ""},
    {"상강", 0, "10월", "24일", 0, "", ""},
    {"입동", 0, "11월", "8일", 0, "", ""},
    {"소설", 0, "11월", "23일", 0, "", ""},
    {"대설", 0, "12월", "7일", 0, "", ""},
    {"동지", 0, "12월", "22일", 0, "", ""},
    {"소한", 0, "1월", "6일", 0, "", ""},
    {"대한", 0, "1월", "20일", 0, "", ""},
    {"성년의날", 0, "5월", "", 1, "3", "1"},
    {"", 0, "", "", 0, "", ""},
};

namespace {

const char* const Find_Home_Word_Table[] = {"댁", "집", ""};
const char* const Find_Mobile_Word_Table[] = {"모바일", "폰", "핸드폰", "휴대전화", "휴대폰", "mobile", ""};
const char* const Find_Office_Word_Table[] = {"사무실", "집무실", "회사", "회사 사무실", "회사사무실", "오피스", "직장", ""};
const char* const Find_Fax_Word_Table[] = {"팩스", ""};
// The row for 서 includes a space, so a following word that merely begins with 서 does not match it.
const char* const Find_StartingPoint_Word_Table[] = {
    "근처 에서", "부근 에서", "주변 에서", "근방 에서", "부근에서", "근처에서", "주변에서", "근방에서",
    "서부터", "에서", "부터", "서 ", ""};
const char* const Find_Destination_Word_Table[] = {
    "에 도착", "에 가는", "으로 가는", "로 가는", "에 갈", "으로 갈", "로 갈", "에 오는", "으로 오는",
    "로 오는", "에 올", "으로 올", "로 올", "근처 까지", "부근 까지", "주변 까지", "근방 까지",
    "부근까지", "근처까지", "주변까지", "근방까지", "까지", "가는", ""};

// A contact's word may follow "의" (of), with a space on either side.
int ContactWord(const char* rest, KoKeywordTable table) {
    if (!rest) return 0;
    int at = ko_skip_space(rest, 0);
    static const char kOf[] = "의";
    // sizeof minus one is the byte length of 의 in whatever encoding the source is compiled in.
    // Both 의 집으로 and 집으로 arrive at 집.
    if (strncmp(rest + at, kOf, sizeof kOf - 1) == 0) at = ko_skip_space(rest, at + static_cast<int>(sizeof kOf - 1));
    return ko_row_at(rest, at, table) >= 0 ? 1 : 0;
}

bool HolidayNamed(const NeSpan& ne) {
    return strcmp(ne.name, "dt_holiday") == 0 || strcmp(ne.name, "dt_mark") == 0;
}

// A derived date lies on the holiday's own span. With holiday_end false it ends where the holiday
// starts, so what follows it is the holiday's name and not a particle; with true it ends where the
// holiday ends and sees the particle. In 추석부터 the day gets attr 2, and the month receives it later
// as a neighbour.
NeSpan DateOf(const NeSpan& holiday, const char* name, const char* value, bool holiday_end) {
    NeSpan ne = {};
    xstrncpy(ne.name, name, sizeof ne.name);
    xstrncpy(ne.text, value, sizeof ne.text);
    xstrncpy(ne.annotation, value, sizeof ne.annotation);
    ne.start = holiday.start;
    ne.end = holiday_end ? holiday.end : holiday.start;
    return ne;
}

}  // namespace

int Get_Holiday_Index(const char* text) {
    // The length is checked with the spaces still in, so a name that would have to be cut is
    // refused rather than matched in part.
    if (!text || strlen(text) >= HOLIDAY_NAME_SIZE) return -1;
    char name[HOLIDAY_NAME_SIZE];
    xstrncpy(name, text, sizeof name);
    // With the spaces gone, 설 날 finds the row of 설날.
    Remove_Space(name);
    for (int i = 0; holiday_list[i].name[0]; ++i)
        if (strcmp(name, holiday_list[i].name) == 0) return i;
    return -1;
}

// Keeps the order of the list: an entity is copied first and its dates follow directly. A holiday
// without a row stays as it is and gets no dates.
int Change_Date_Holiday(NluSentence* s) {
    if (!s) return 1;
    const int n = DM_Bounded_Count(s->ne_count, DM_NE_MAX);
    // A second array is needed because the list grows while it is read; writing into s->ne would
    // overwrite entities still to be copied.
    NeSpan out[DM_NE_MAX];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const NeSpan& ne = s->ne[i];
        out[count++] = ne;
        const int row = HolidayNamed(ne) ? Get_Holiday_Index(ne.text) : -1;
        if (row < 0) continue;
        const HolidayRow& h = holiday_list[row];
        // Four is the most a row can give: lunar mark, month, day and week rule.
        NeSpan dates[4];
        int k = 0;
        if (h.lunar) dates[k++] = DateOf(ne, "dt_lunar", "음력", false);
        dates[k++] = DateOf(ne, "dt_month", h.month, false);
        if (h.day[0]) dates[k++] = DateOf(ne, "dt_day", h.day, true);
        if (h.week_rule) {
            char rule[DM_NE_TEXT_SIZE];
            // Ordinal and weekday stand side by side: 3 and 1 give +31, the third Monday of the
            // month.
            snprintf(rule, sizeof rule, "+%s%s", h.ordinal, h.week_day);
            dates[k] = DateOf(ne, "dt_week_day", rule, true);
            dates[k++].attr = 1;
        }
        // The list holds 30: a date is added only while every entity still to be copied
        // keeps its place.
        for (int j = 0; j < k && count + (n - 1 - i) < DM_NE_MAX; ++j) out[count++] = dates[j];
    }
    // count cannot pass DM_NE_MAX here, since dates went only into places that no remaining entity
    // needed.
    memcpy(s->ne, out, sizeof(NeSpan) * count);
    s->ne_count = count;
    return 1;
}

int Find_Home_Word(const char* rest) { return ContactWord(rest, Find_Home_Word_Table); }
int Find_Mobile_Word(const char* rest) { return ContactWord(rest, Find_Mobile_Word_Table); }
int Find_Office_Word(const char* rest) { return ContactWord(rest, Find_Office_Word_Table); }
int Find_Fax_Word(const char* rest) { return ContactWord(rest, Find_Fax_Word_Table); }

// Sets 11 for home, 12 for mobile, 13 for office and 14 for fax. It returns 1 for a contact even
// when no word matches, and attr then keeps its value, as in 엄마에게.
int Set_Attribute_Contact(NeSpan* ne, const char* text) {
    if (!ne || !text || strcmp(ne->name, "vc_contact") != 0) return 0;
    const char* rest = ko_rest_after(ne, text);
    if (Find_Home_Word(rest)) ne->attr = 11;
    else if (Find_Mobile_Word(rest)) ne->attr = 12;
    else if (Find_Office_Word(rest)) ne->attr = 13;
    else if (Find_Fax_Word(rest)) ne->attr = 14;
    return 1;
}

int Find_StartingPoint_Word(const char* rest) { return ko_particle_at(rest, Find_StartingPoint_Word_Table); }
int Find_Destination_Word(const char* rest) { return ko_particle_at(rest, Find_Destination_Word_Table); }

// Unlike a contact, a place gets an attr even without a matching word: 2 as starting point, 3 as
// destination, 1 for neither. In 서울에서 부산으로 가는 the two cities get 2 and 3.
int Set_Attribute_Location(NeSpan* ne, const char* text) {
    if (!ne || !text) return 0;
    // bsr_ needs its own test because its third character differs from that of bs_. The lengths
    // must equal those of the prefixes.
    if (strncmp(ne->name, "lc_", 3) != 0 && strncmp(ne->name, "bs_", 3) != 0 && strncmp(ne->name, "bsr_", 4) != 0)
        return 0;
    const char* rest = ko_rest_after(ne, text);
    ne->attr = Find_StartingPoint_Word(rest) ? 2 : Find_Destination_Word(rest) ? 3 : 1;
    return 1;
}
