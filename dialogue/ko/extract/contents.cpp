// Dictated-text extraction: where a schedule title, a memo, a message body or a mail
// subject starts (after the date, the addressee or the memo word) and ends (in front of
// the quotative or command word), trimmed and bounded, into the candidate list. The rule
// entity hook calls it for the writing actions; the tagger re-analyses a text whose
// quotative was joined to the body.
#include "contents.h"

#include "extract_frame.h"

#include <dialogue/ko_ne_search.h>
#include <dialogue/ko_understanding.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>

#include <cstring>

namespace {

// ---- Schedules ----
const char* const kScheduleStartMent[] = {
    "에 있는", "에", "이후에 있는", "이후에", "이후", "이전에 있는", "이전에", "이전", "후에 있는",
    "뒤에 있는", "간", "날", "뒤에", "후에", "부터", "까지", "동안", "종일", "후", "일정에", "일정으로",
    "스케줄에", "스케줄로", "일정", "스케줄", ""};
// Rows that carry a particle, such as "으로 일정", end the title in front of the particle; the bare
// "일정" further on would leave "으로" on the title.
const char* const kScheduleAddMent[] = {
    "해야 한다", "해야한다", "이라고", "라고", "생겼다고", "한다고", "있으니", "있다고", "다고",
    "으로 일정", "로 일정", "으로 스케줄", "로 스케줄", "으로 약속", "로 약속", "지나간 일정", "과거 일정",
    "지난 일정", "최근 일정", "주요 일정", "최신 일정", "지난 스케줄", "최근 스케줄", "주요 스케줄",
    "최신 스케줄", "일정", "스케줄", "추가", "등록", "생성", "잡아", "만들", "약속", "넣어", ""};
const char* const kScheduleSearchMent[] = {"언제", ""};
const char* const kScheduleLastMent[] = {"약속", "일정", "추가", "등록", "생성", "잡아", "만들", "넣어", ""};
// When the row with the space is the one matched, its length covers the space too, so the title
// left after the place does not begin with one.
const char* const kScheduleLocation[] = {"에서 ", "에서", ""};
const char* const kExceptContents[] = {"무슨", "어떤", "다음", "모든", "나의", ""};

// ---- Messages ----
const char* const kSmsAddMent[] = {
    "이 라고", "이 라 고", "이라 고", "이라고", " 라고", "라고", "라 고", "이 라는", "이 라 는", "이라 는",
    "이라는", " 라는", "라는", "라 는", " 다고", "다고", "다 고", "고 전해", "고 답장", "고 회신", "고 말해",
    "고 얘기", "고 이야기", "고 알려", "고 보내", "고 문자", "고 메시지", "고 메일", "고 이메일", "고 전송",
    "고 sms", "고메시지", "고전해", "고답장", "고회신", "고말해", "고얘기", "고이야기", "고알려", "고보내",
    "고메시지", "고문자", "고메일", "고이메일", "고전송", "고sms", ""};
const char* const kSmsAddresseeWords[] = {
    "에게", "씨에게", "한테", "님께", "께", "님에게", "님한테", "이에게", "이한테", "님 에게", "님 한테",
    "이 에게", "이 한테", " 에게", " 한테", " 님께", " 께", " 님에게", " 님한테", "계 ", "회계 ", "으로",
    "로 ", "번으로", "번에", "집으로", "휴대폰으로", "핸드폰으로", "사무실로", "회사로", "에 ", ""};

// ---- Memos ----
const char* const kMemoAddMent[] = {
    "이라고 메모", "이라고 노트", "이라고 추가", "이라고 적어", "이라고 작성", "이라고 입력", "이라고 써",
    "라고 메모", "라고 노트", "라고 추가", "라고 적어", "라고 작성", "라고 입력", "라고 써", "하고 메모",
    "하고 노트", "하고 추가", "하고 적어", "하고 작성", "하고 입력", "하고 써", "고 메모", "고 노트",
    "고 추가", "고 적어", "고 작성", "고 입력", "고 써", "으로 메모", "으로 노트", "으로 써", "메모", "노트",
    "추가", "적어", "작성", "입력", "이라고", " 라고", ""};
const char* const kExceptMemoContents[] = {"지금", "바로", ""};
// Looked up at byte 0 only. "메모 " keeps its space so that a text beginning with a longer word such
// as "메모리" is not taken for an opener.
const char* const kMemoOpeners[] = {"메모에", "메모장에", "메모 ", "메모장 ", "노트에", "노트 ", ""};

// ---- Mails ----
const char* const kEmailAddMent[] = {
    "이 라고", "이 라 고", "이라 고", "이라고", "라고", "라 고", "이라는", "라는", "다고", "다 고", "고 메일",
    "고 이메일", "고메일", "고이메일", "는 메일", "는 이메일", "는메일", "는이메일", "에 대한 메일",
    "에 대한 이메일", "에 대해 메일", "에 대해 이메일", "에 관한 메일", "에 관한 이메일", "에 관련한 메일",
    "에 관련한 이메일", "에 관해 메일", "에 관해 이메일", "에 대한메일", "에 대한이메일", "에 대해메일",
    "에 대해이메일", "에 관한메일", "에 관한이메일", "에 관해메일", "에 관해이메일", "에대한 메일",
    "에대한 이메일", "에대해 메일", "에대해 이메일", "에관한 메일", "에관한 이메일", "에관해 메일",
    "에관해 이메일", "에대한메일", "에대한이메일", "에대해메일", "에대해이메일", "에관한메일", "에관한이메일",
    "에관해메일", "에관해이메일", ""};
const char* const kEmailAddresseeWords[] = {
    "에게", "씨에게", "한테", "님께", "께", "님에게", "님한테", "님 에게", "님 한테", "이에게", "이한테",
    "이 에게", "이 한테", " 에게", " 한테", " 님께", " 께", " 님에게", " 님한테", "이메일에", "이 이메일에",
    "메일에", "이 메일에", "메일주소에", "이 메일주소에", "이메일주소에", "이 이메일주소에", "메일 주소에",
    "이 메일 주소에", "이메일 주소에", "이 이메일 주소에", "주소에", "이 주소에", "이메일로", "이 이메일로",
    "메일로", "이 메일로", "메일주소로", "이 메일주소로", "이메일주소로", "이 이메일주소로", "메일 주소로",
    "이 메일 주소로", "이메일 주소로", "이 이메일 주소로", "주소로", "이 주소로", "에 ", ""};

// Length in bytes, a Hangul syllable being 2 in CP949; the count stops at DM_TEXT_SIZE.
int Len(const char* text) { return static_cast<int>(strnlen(text, DM_TEXT_SIZE)); }

bool NameIs(const ENTITY_CAND& c, const char* name) { return strcmp(c.ne_name, name) == 0; }
bool IsDateOrTime(const ENTITY_CAND& c) { return !strncmp(c.ne_name, "dt_", 3) || !strncmp(c.ne_name, "tm_", 3); }

ENTITY_CAND_LIST& Candidates() { return new_nlu_info->cand; }

// The keyword searches report "not found" as a negative number, the finders as 0. An ending word
// at byte 0 therefore also reads as none, since there is no text in front of it.
int EndOrZero(int end) { return end < 0 ? 0 : end; }

bool IsStoredSchedule(const char* text) { return Find_UserData("vc_contents", text) == 1; }

// Past the first addressee word that begins the text at start, then over a space.
int PastAddressee(const char* text, int start, KoKeywordTable words) {
    // A start of 0 means that no addressee was found, so a text that happens to begin with one of
    // these words keeps it.
    if (start > 0) {
        const int row = ko_row_at(text, start, words);
        if (row >= 0) start += static_cast<int>(strlen(words[row]));
    }
    return ko_skip_space(text, start);
}

// Removes the space at `at` from the utterance; every candidate position beyond it moves
// back with the text, or it would name the bytes one further on (past the end, or a
// trail byte). The space-free text is unchanged, its position map is not.
void RemoveSpaceAt(NluSentence* s, int at) {
    char* text = s->norm_text;
    // The ranges overlap, hence memmove; the extra byte carries the terminator along.
    memmove(text + at, text + at + 1, strlen(text + at + 1) + 1);
    ENTITY_CAND_LIST& cand = Candidates();
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        // The comparison is strict: with the space at 10 removed, a span 6 to 10 in front of it
        // stays, and a span 11 to 15 behind it becomes 10 to 14.
        if (cand.cand[i].start > at) --cand.cand[i].start;
        if (cand.cand[i].end > at) --cand.cand[i].end;
    }
    Make_Adjust_Path(s);
}

// The content's own span follows the removed space the same way.
void FollowRemovedSpace(int removed, int* start, int* end) {
    // start and end are the caller's locals, not list entries, so RemoveSpaceAt cannot reach them.
    // With the space at 10 removed, an end of 11 becomes 10, while an end of 10 stays.
    if (removed < 0) return;
    if (*start > removed) --*start;
    if (*end > removed) --*end;
}

// The analysis of the changed utterance; 0, or the failure code.
int Retag(NluSentence* s) {
    if (POS_Tagging_KOR(s->norm_text, s) > 0) return 0;
    // On failure the plain utterance replaces the tagged text, so that no tags of the text before
    // the change are left there. A word count that has reached NLU_WORDS_MAX then selects the "too
    // long" code.
    xstrncpy(s->tagged_text, s->norm_text, sizeof(s->tagged_text));
    return s->pos_word_count < NLU_WORDS_MAX ? KO_RETAG_FAILED : KO_RETAG_TOO_LONG;
}

}  // namespace

// ---- Schedules ----

int Get_start_position_contents(const NluSentence* s) {
    // The title starts behind the date or time that reaches furthest, whatever the order of the
    // list. For "내일 3시부터 회의" the candidates end at 4 and 8; "부터" takes the 8 to 12 and the space
    // to 13, where "회의" begins. Without such a candidate the search begins at 0.
    const char* text = s->norm_text;
    const ENTITY_CAND_LIST& cand = Candidates();
    int start = 0;
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = cand.cand[i];
        // An end outside the text is passed over, because the particles are read at that offset.
        if (!IsDateOrTime(c) || c.end < 0 || c.end > Len(text)) continue;
        int end = c.end;
        if (!strncmp(text + end, "에", 2)) end += 2;
        if (!strncmp(text + end, "부터", 4)) end += 4;
        if (end > start) start = end;
    }
    // The space goes first because words like "이후에" can stand apart from the date; after such a
    // word a further space is skipped, so the title does not begin with one.
    start = ko_skip_space(text, start);
    const int row = ko_row_at(text, start, kScheduleStartMent);
    if (row >= 0) start += static_cast<int>(strlen(kScheduleStartMent[row]));
    return ko_skip_space(text, start);
}

int Get_end_position_contents(const NluSentence* s, int start) {
    const char* text = s->norm_text;
    int end = ko_keyword_end(text, kScheduleAddMent, start);
    if (end >= 0) {
        // " 좀" is 3 bytes and is dropped from the title: after "회의 좀" an end of 7 goes back to 4.
        // The lower bound of 4 leaves at least one byte in front of it.
        if (end >= 4 && !strncmp(text + end - 3, " 좀", 3)) end -= 3;
        return end;
    }
    if (s->main_action >= 1072 && s->main_action <= 1074) return EndOrZero(ko_keyword_end(text, kScheduleSearchMent, start));
    return 0;
}

// Searches from byte 0, so the result can lie in front of the title's start; the caller has to
// compare the two.
int Get_last_end_position_contents(const NluSentence* s) { return EndOrZero(ko_keyword_end(s->norm_text, kScheduleLastMent, 0)); }

int Get_location_in_contents(const char* content, char* place, int* place_start, int* place_end) {
    place[0] = '\0';
    int row = 0;
    const int at = ko_find_row(content, kScheduleLocation, 0, &row);
    if (at < 0) return 0;
    // A space between the place and "에서" is left out: "회사에서" and "회사 에서" both give an end of 4.
    // Everything in front of the word counts as the place, so its span starts at 0.
    int end = at > 0 && content[at - 1] == ' ' ? at - 1 : at;
    if (end <= 1) return 0;
    memcpy(place, content, static_cast<size_t>(end));
    place[end] = '\0';
    *place_start = 0;
    *place_end = end;
    return 1;
}

int Get_Schedule_Contents(NluSentence* s) {
    ENTITY_CAND_LIST& cand = Candidates();
    // A title or place that is already in the list wins, and the list is left as it is.
    if (contains_ne_name(&cand, "vc_contents") || contains_ne_name(&cand, "vc_location")) return 0;
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = cand.cand[i];
        // A holiday that is also a stored schedule title is ambiguous. When the previous sentence
        // was marked so, the holiday itself becomes the title and nothing is cut from the text.
        if (NameIs(c, "dt_holiday") && IsStoredSchedule(c.txt) && NLU_Previous_Sentence()->ambiguity == 1) {
            Set_ENTITY_CAND_name(&c, "vc_contents");
            return 1;
        }
        // Only dates and times stay valid. The title and place are added after this loop, so the
        // marking does not touch them.
        c.iserror = IsDateOrTime(c) ? 0 : 1;
    }
    const char* text = s->norm_text;
    int start = Get_start_position_contents(s);
    int end = Get_end_position_contents(s, start);
    // No usable ending word behind the date: the shorter table is tried over the whole text. With
    // a start of 0 the first search has already covered all of its words.
    if (end < start) end = Get_last_end_position_contents(s);
    if (end < start) return 0;
    adjust_ecs(s, &end);

    char content[DM_NE_TEXT_SIZE];
    // Two bytes hold one syllable, too little to trust unless the user has a schedule stored under
    // exactly that text.
    if (end - start <= 2) {
        ko_copy_span(text, start, end, content);
        if (!IsStoredSchedule(content)) return 0;
    }
    if (!ko_cut_80(text, start, &end)) return 0;
    // The copy may end earlier than asked, so its end is taken over; the candidate's span and the
    // count back from end below both rely on it.
    end = ko_copy_span(text, start, end, content);

    char place[DM_NE_TEXT_SIZE];
    int place_start = 0, place_end = 0;
    if (Get_location_in_contents(content, place, &place_start, &place_end)) {
        ko_add_candidate(&cand, place, "vc_location", start + place_start, start + place_end);
        int row = 0;
        // Searched again because the place's end does not tell where the title resumes: a space
        // may precede the word, and the matched row may include one behind it. With "회사에서 회의" at 5
        // to 18, "에서 " is found at 4 and leaves 4 bytes, so the title starts at 14.
        const int at = ko_find_row(content, kScheduleLocation, 0, &row);
        const int rest = static_cast<int>(strlen(content + at + strlen(kScheduleLocation[row])));
        start = end - rest;
        // One syllable or less behind the place is no title. The place added above stays in the
        // list although the result is 0.
        if (rest <= 2) return 0;
        ko_copy_span(text, start, end, content);
    }
    if (ko_row_equal(content, kExceptContents) >= 0) return 0;
    return ko_add_candidate(&cand, content, "vc_contents", start, end);
}

// ---- Messages ----

int Get_start_position_sms_contents(const NluSentence* s) {
    const ENTITY_CAND_LIST& cand = Candidates();
    int start = 0;
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = cand.cand[i];
        // The first usable addressee in list order decides, whereas the mail finder takes the one
        // that ends last.
        if ((NameIs(c, "vc_contact") || NameIs(c, "vc_number") || NameIs(c, "vc_shortcut")) && c.end > 0 &&
            c.end <= Len(s->norm_text)) {
            start = c.end;
            break;
        }
    }
    start = ko_skip_space(s->norm_text, start);
    return PastAddressee(s->norm_text, start, kSmsAddresseeWords);
}

// Searches from byte 0, so a message dictated ahead of its addressee is found too; its end then
// lies in front of the start.
int Get_end_position_sms_contents(const NluSentence* s) { return EndOrZero(ko_keyword_end(s->norm_text, kSmsAddMent, 0)); }

int removeSpaceRaGoSMS(NluSentence* s) {
    const int at = ko_find(s->norm_text, "고 문자", 0);
    // Position 0 is refused along with "not found", which keeps at - 1 inside the text. In "늦는다 고
    // 문자" the word is at 7 and the space at 6 goes, giving "늦는다고 문자".
    if (at <= 0 || s->norm_text[at - 1] != ' ') return -1;
    RemoveSpaceAt(s, at - 1);
    return at - 1;
}

int Get_SMS_Contents(NluSentence* s) {
    ENTITY_CAND_LIST& cand = Candidates();
    int addressee = -1;
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = cand.cand[i];
        if (!NameIs(c, "vc_contact") && !NameIs(c, "vc_number") && !NameIs(c, "vc_shortcut")) c.iserror = 1;
        if (NameIs(c, "vc_contact")) addressee = i;
    }
    int start = Get_start_position_sms_contents(s);
    int end = Get_end_position_sms_contents(s);
    // In "늦는다고 엄마에게 문자 보내" the start behind the addressee is 18, past the ending word, so the body
    // is taken from 0.
    if (start > 0 && end > 0 && end < start) start = 0;
    // Both positions were measured with the space still in place, so they are moved before
    // anything reads the text through them. The analysis is repeated even when no space was
    // removed, and its failure returns before a body is added.
    FollowRemovedSpace(removeSpaceRaGoSMS(s), &start, &end);
    if (const int failed = Retag(s)) return failed;
    adjust_ecs(s, &end);
    const int least = s->main_action == 1084 ? 1 : 2;  // a reply may be a single syllable
    // With 1 a two-byte body such as "네" passes (0 + 1 < 2); with 2 it needs at least 3 bytes. An
    // end of 0, meaning none, fails either way.
    if (!(start + least < end)) return 0;
    if (!ko_cut_80(s->norm_text, start, &end)) return 0;

    char body[DM_NE_TEXT_SIZE];
    end = ko_copy_span(s->norm_text, start, end, body);
    adjust_honorific(body, start, end, addressee >= 0 ? &cand.cand[addressee] : nullptr, s);
    return ko_add_candidate(&cand, body, "vc_contents", start, end);
}

// ---- Memos ----

int Get_start_position_memo_contents(const NluSentence* s) {
    const int row = ko_row_at(s->norm_text, 0, kMemoOpeners);
    if (row < 0) return 0;
    return ko_skip_space(s->norm_text, static_cast<int>(strlen(kMemoOpeners[row])));
}

int Get_end_position_memo_contents(const NluSentence* s, int start) {
    // The search must begin behind the opener, since "메모" is an ending word as well: in "메모에 우유 사기
    // 추가" a search from 0 would stop at the opener, while one from 7 reaches "추가".
    return EndOrZero(ko_keyword_end(s->norm_text, kMemoAddMent, start));
}

int Is_Valid_Memo_Contents(const char* text) { return ko_row_equal(text, kExceptMemoContents) >= 0 ? 0 : 1; }

int Get_Memo_Contents(NluSentence* s) {
    ENTITY_CAND_LIST& cand = Candidates();
    // A memo keeps dates and names as part of its text, so all earlier candidates are dropped. The
    // list stays empty when one of the checks below returns 0.
    cand.count = 0;
    const int start = Get_start_position_memo_contents(s);
    int end = Get_end_position_memo_contents(s, start);
    adjust_ecs(s, &end);
    if (!(start + 2 < end)) return 0;
    if (!ko_cut_80(s->norm_text, start, &end)) return 0;
    char memo[DM_NE_TEXT_SIZE];
    end = ko_copy_span(s->norm_text, start, end, memo);
    if (!Is_Valid_Memo_Contents(memo)) return 0;
    return ko_add_candidate(&cand, memo, "vc_contents", start, end);
}

// ---- Mails ----

int Get_start_position_email_title(const NluSentence* s) {
    const ENTITY_CAND_LIST& cand = Candidates();
    int start = 0;
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = cand.cand[i];
        // With several valid contacts the subject starts behind the last of them; contacts marked
        // as errors do not count.
        if (NameIs(c, "vc_contact") && !c.iserror && c.end > start && c.end <= Len(s->norm_text)) start = c.end;
    }
    start = ko_skip_space(s->norm_text, start);
    return PastAddressee(s->norm_text, start, kEmailAddresseeWords);
}

int Get_end_position_email_title(const NluSentence* s, int start) {
    const char* text = s->norm_text;
    const int end = ko_keyword_end(text, kEmailAddMent, 0);
    if (end >= 0) return end;
    // "이메일" is tried first because it contains "메일": in "회의 자료 이메일" it is found at 10, and the
    // space before it moves the end to 9. Matching "메일" at 12 would leave "이" on the subject.
    int at = ko_find(text, "이메일", start);
    if (at < 0) at = ko_find(text, "메일", start);
    if (at < 0) return 0;
    if (at > 0 && text[at - 1] == ' ') --at;
    // Dropping the space can put the end in front of start when the mail word follows the
    // addressee directly; that means there is no subject.
    return at < start ? 0 : at;
}

int removeSpaceRaGoEmail(NluSentence* s) {
    // The words begin with the space, so the position found is the one to remove. Searching from 1
    // requires text in front of it, and at most one space is removed per call.
    for (const char* word : {" 고 메일", " 고 이메일"}) {
        const int at = ko_find(s->norm_text, word, 1);
        if (at < 0) continue;
        RemoveSpaceAt(s, at);
        return at;
    }
    return -1;
}

int Get_EMAIL_Title(NluSentence* s) {
    ENTITY_CAND_LIST& cand = Candidates();
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i)
        if (!NameIs(cand.cand[i], "vc_contact")) cand.cand[i].iserror = 1;
    int start = Get_start_position_email_title(s);
    int end = Get_end_position_email_title(s, start);
    // The quotative is searched from byte 0, so a subject spoken ahead of the addressee ends
    // before start and is taken from the beginning of the text.
    if (end > 0 && end < start) start = 0;
    if (!(start + 2 < end)) return 0;
    if (!ko_cut_80(s->norm_text, start, &end)) return 0;
    FollowRemovedSpace(removeSpaceRaGoEmail(s), &start, &end);
    if (const int failed = Retag(s)) return failed;
    // The adjustment may take the subject past the cut: the candidate keeps what fits.
    adjust_ecs(s, &end);
    return ko_add_content(&cand, s, "vc_subject", start, end);
}
