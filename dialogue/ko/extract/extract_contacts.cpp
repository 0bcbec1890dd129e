// Contact names and message search: the contact stands in front of a call, message or
// phone word (after a quoted content or a date), a shared item's addressee in front of a
// sharing word, and a searched phrase between a message word and a search word. Fed by the
// classified sentence with its morphemes and candidates; feeds the candidate lists.
#include "extract_contacts.h"

#include "extract_frame.h"
#include "extract_kit.h"

#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_process.h>

#include <algorithm>
#include <cstring>

namespace {

// ---- Keyword tables, in the order they are searched ----

const char* const Rago_Ment[] = {"라고",    "라는",     "다고",   "라 고",  "다 고",  "에 대한",
                              "에 대해", "에 관한",  "에 관련한", "에 관해", "에대한", "에대해",
                              "에관한",  "에관련한", "에관해", " 고",    ""};

// The first row found anywhere decides, so the specific phrases stand before the words.
const char* const Contact_Ment[] = {
    "에게", "한테", "의 휴대폰", "의 핸드폰", "의 휴대전화", "의 모바일", "의 사무실", "의 회사로", "의 집전화",
    "의 메일", "의 이메일", "의 댁으로 전화", "의 집으로 전화", "의 폰으로 전화", "의 집으로", "의 회사 전화",
    "의 직장으로", "의 댁에 전화", "의 집에 전화", "의 폰에 전화", "모바일", "핸드폰", "휴대전화", "휴대폰",
    "mobile", "집전화", "집번호", "사무실", "집무실", "회사로 전화", "회사로 통화", "회사 전화", "회사 통화",
    "오피스", "직장", "팩스", "댁에 전화", "폰에 전화", "댁으로 전화", "폰으로 전화", "댁에 통화", "폰에 통화",
    "댁으로 통화", "폰으로 통화", "가 보낸", "가보낸", "에서 보낸", "에서 온", "에서 받은", "에 건", "에 보낸",
    "으로 보낸", "로 보낸", "씨에게", "께 ", "이랑 전화", "이랑 통화", "으로 전화", "으로 통화", "로 전화",
    "로 통화", "테 전화", "테 통화", "테 문자", "에 전화", "에 통화", "에 문자", "으로 문자", "으로 메시지",
    "랑 통화", "와 통화", "과 통화", "랑 전화", "와 전화", "과 전화", "하고 전화", "하고 통화", "하고 문자",
    "하고 메시지", "새 연락처", "새로운 연락처", "신규 연락처", "신규연락처", "연락처", "영상 통화", "영상 전화",
    "화상 전화", "화상 통화", "영상통화", "영상전화", "화상전화", "화상통화", "페이스타임", " 콜", "회계 전화",
    "회계 문자", "계전화", "계문자", "레게 전화", "레게 문자", "할게 전화", "할게 문자", "이게 전화", "이게 문자",
    "내게 전화", "내게 문자", "휴대폰 전화", "핸드폰 전화", "사무실 전화", "회사 전화", "휴대폰 번호",
    "핸드폰 번호", "사무실 번호", "회사 번호", "전화", "통화", "연결", "번호", "수신 문자", "받은 문자",
    "미확인 문자", "미 확인 문자", "읽지 않은 문자", "읽은 문자", "봤던 문자", "왔던 문자", "수신했던",
    "발신했던", "작성한 문자", "문자", "메시지", "이메일", "메일", "답장", "검색", ""};

const char* const Except_Contact[] = {
    "전체", "모든", "모두", "최근", "최신", "저장된 주소록", "주소록에서", "연락처에서", "주소록에 저장된",
    "연락처에 저장된", "주소록에 있는", "연락처에 있는", "주소록에", "연락처에", "주소록", "연락처", "전화부",
    "저장된", "전화", "나의", "어느", "부터 온", "수신", "에 온", "에서 온", "착신", "한테 온", "한테서 온",
    "걸려온", "새로 온", "새로 받은", "받은", "읽지 않은", "미확인", "안읽은", "확인안한", "확인못한",
    "읽지 못한", "발신", "보낸", "한테 보낸", "놓친", "못 받은", "받지 못한", "부재중", "안받은", "지금", "당장",
    "빨리", "금방", "방금", "했던", "방금 본", "아까", "최근에", "포함된", "들어간", "제목으로", "내용으로",
    "제목의", "내용의", "제목", "내용", ""};

const char* const Contact_Nim[] = {"어머님", "아버님", "선생님", "부모님", "아주버님", ""};

const char* const Share_Sms_Contact_Ment[] = {
    "이에게", "씨에게", "에게", "이한테", "한테", "이랑", "랑 ", "과 공유", "과 같이", "과 함께",
    "이하고 공유", "이하고 같이", "이하고 함께", "하고 공유", "하고 같이", "하고 함께", "의 휴대폰", "의 핸드폰",
    "의 휴대전화", "의 번호", "의 폰", "휴대폰", "핸드폰", "휴대전화", "번호", "폰으로", ""};

const char* const Except_Share_Sms_Contact_Ment[] = {"사진", "페이지", "사이트", "주소", "링크", "문자",
                                                  "url",  "화면",   "캡처",   "캡쳐", "스크린샷", "스크린 샷", ""};

const char* const SMS_Search_Start_Ment[] = {
    "문자에서",   "문자 에서",    "문자중에서",   "문자 중에서",     "문자중",   "문자 중",
    "메시지에서", "메시지 에서",  "메시지중에서", "메시지 중에서",   "메시지중", "메시지 중",
    "sms에서",    "sms 에서",     "sms중에서",    "sms 중에서",      "sms중",    "sms 중",    ""};

const char* const SMS_Search_End_Ment[] = {
    "라고",    "에 대하",  "에 대한",  "에 대해",  "에 관한",  "에 관해",  "에 관련",    "에대하",   "에대한",
    "에대해",  "에관한",   "에관해",   "에관련",   "이 들어",  "가 들어",  "이 포함",    "가 포함",  "이 입력",
    "가 입력", "이 적힌",  "가 적힌",  "이 적혀",  "가 적혀",  "들어간",   "들어가 있는", "들어있는", "포함된",
    "포함되어", "입력된",  "입력되어", "적힌",     "적혀있는", "관련",     "내용",       "좀 찾아",  "좀 보여",
    "좀 검색", "검색",     "찾아",     "보여",     "문자",     "메시지",   "sms",        ""};

const char* const stopword_list_of_vc_search_contents[] = {"지난", "최근", ""};
const char* const To_Me_Clue[] = {"나한테", "나에게", "내게", ""};
const char* const Sent_Clue[] = {"에게", "한테", ""};
const char* const kContactOnly[] = {"vc_contact", ""};

constexpr int kMainActionCallDial = 1011;
constexpr int kRuleKind = 4;
constexpr int kContactMax = 20;
constexpr int kDigitsSize = 17;

int Length(const char* text) { return static_cast<int>(strnlen(text, DM_TEXT_SIZE)); }

// A contact, or the digits it is spoken as, over [start, end) with the rule kind.
int AppendContact(ENTITY_CAND_LIST* list, const char* content, int start, int end) {
    char plain[DM_NE_TEXT_SIZE], digits[kDigitsSize];
    int k = 0;
    for (int i = 0; content[i]; ++i) {
        if (content[i] != ' ') plain[k++] = content[i];
    }
    plain[k] = '\0';
    const bool number = Check_Contact_Number(plain, digits) == 1;
    if (!ko_add_candidate(list, content, number ? "vc_number" : "vc_contact", start, end)) return 0;
    ENTITY_CAND& c = list->cand[list->count - 1];
    c.kind = kRuleKind;
    if (number) Set_ENTITY_CAND_text_out(&c, digits);
    return 1;
}

bool IsEndingOrParticle(const NluSentence* s, int k) {
    return k >= 0 && (s->pos_words[k].tag[0] == 'E' || s->pos_words[k].tag[0] == 'J');
}

bool IsSkippedInSearch(const NluSentence* s, int k) {
    if (k < 0) return false;
    const char* tag = s->pos_words[k].tag;
    return (tag[0] == 'E' && std::strcmp(tag, "ENG") != 0) || tag[0] == 'J' || std::strcmp(tag, "SUFFIX") == 0;
}

// The next space at or after at, or the text's end.
int NextSpace(const char* text, int at) {
    while (text[at] && text[at] != ' ') ++at;
    return at;
}

}  // namespace

// ---- Contacts ----

int Get_start_position_contact(const NluSentence* s) {
    return s ? std::max(0, ko_keyword_start(s->norm_text, Rago_Ment, 0)) : 0;
}

int Get_end_position_contact(const NluSentence* s) {
    return s ? std::max(0, ko_keyword_end(s->norm_text, Contact_Ment, 0)) : 0;
}

int skip_except_contact_words(const char* text, int* start, int end) {
    if (!text || !start) return 0;
    int length = std::max(0, end - *start);
    for (int i = 0; Except_Contact[i][0];) {
        const int row = static_cast<int>(std::strlen(Except_Contact[i]));
        // A row longer than the span that the span begins changes nothing.
        if (row > length || std::strncmp(text + *start, Except_Contact[i], static_cast<size_t>(row)) != 0) {
            ++i;
            continue;
        }
        if (row == length) return 0;
        *start = ko_skip_space(text, *start + row);
        length = std::max(0, end - *start);
        i = 0;
    }
    return 1;
}

int delete_contact_nim(const NluSentence* s, int start, int* end) {
    if (!s || !end) return 0;
    const char* text = s->norm_text;
    const int length = *end - start;
    if (length < 5 || !ko_ends_with(text, *end, "님")) return 0;
    for (int i = 0; Contact_Nim[i][0]; ++i) {
        const int row = static_cast<int>(std::strlen(Contact_Nim[i]));
        if (row < length && ko_ends_with(text, *end, Contact_Nim[i])) return 0;
    }
    *end -= 2;
    if (ko_space_before(text, *end)) --*end;
    return 1;
}

int Get_Contact(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    if (contains_ne_name(list, "vc_contact") || contains_ne_name(list, "vc_number") ||
        contains_ne_name(list, "vc_shortcut"))
        return 0;
    const char* text = s->norm_text;
    int dt = 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        const char* name = list->cand[i].ne_name;
        if (std::strncmp(name, "dt_", 3) == 0 || std::strncmp(name, "tm_", 3) == 0) dt = list->cand[i].end;
    }
    int start = s->main_action == kMainActionCallDial ? 0 : Get_start_position_contact(s);
    int end = Get_end_position_contact(s);
    if (end < start) {
        if (start - end < 2) return 0;
        start = 0;
    }
    if (start < dt && dt <= end) {
        start = ko_skip_space(text, dt);
        for (int k = ko_morpheme_at(s, start); IsEndingOrParticle(s, k) && s->pos_words[k].end > start;
             k = ko_morpheme_at(s, start))
            start = ko_skip_space(text, s->pos_words[k].end);
    }
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list->cand[i];
        const int relation = get_span_relation(start, end, c.start, c.end);
        if (relation < 0) continue;
        if (relation <= 2) {
            end = ko_space_before(text, c.start) ? c.start - 1 : c.start;
        } else if (relation == 12 || relation == 22) {
            start = ko_skip_space(text, c.end);
        } else {
            return 0;
        }
        break;
    }
    if (!skip_except_contact_words(text, &start, end)) return 0;
    if (end <= start || end > start + kContactMax) return 0;
    delete_contact_nim(s, start, &end);
    char content[DM_NE_TEXT_SIZE];
    ko_copy_span(text, start, end, content);
    if (!content[0]) return 0;
    if (std::strlen(content) < 4 && !Find_UserData("vc_contact", content)) return 0;
    return AppendContact(list, content, start, end);
}

int Check_Contact_CRF(NluSentence* s) {
    if (!s || !new_nlu_info) return 0;
    ENTITY_CAND_LIST& list = new_nlu_info->crf_cand;
    for (int i = 0; i < list.count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = list.cand[i];
        if (std::strcmp(c.ne_name, "vc_contact") != 0) continue;
        const int at = ko_find_row(c.txt, Contact_Ment, 0);
        if (at < 0) continue;
        const int p = ko_space_before(c.txt, at) ? at - 1 : at;
        if (p <= 0) continue;
        if (p < 4) return 0;
        if (p >= Length(c.txt)) continue;
        // The space-free text follows the cut word: cut at the same byte count it would
        // keep part of the phone word whenever the word holds a space.
        char word[DM_NE_TEXT_SIZE], annotation[DM_NE_TEXT_SIZE];
        ko_copy_span(c.txt, 0, p, word);
        xstrncpy_whole(annotation, c.txt_out, p + 1);
        Set_ENTITY_CAND(&c, word, word, annotation, c.ne_name, c.start, c.start + p, c.kind, 0, c.adjusted, c.attr);
        return 1;
    }
    for (int i = 0; i < list.count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = list.cand[i];
        char digits[kDigitsSize];
        if (std::strcmp(c.ne_name, "vc_contact") != 0 || Check_Contact_Number(c.txt_ns, digits) != 1) continue;
        Set_ENTITY_CAND_name(&c, "vc_number");
        Set_ENTITY_CAND_text_out(&c, digits);
        return 1;
    }
    return 0;
}

// ---- Sharing by message ----

int has_except_keyword(const char* text) {
    return text && ko_find_row(text, Except_Share_Sms_Contact_Ment, 0) >= 0 ? 1 : 0;
}

int Get_INAPP_Share_Sms_Contact(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    if (contains_ne_name(list, "vc_contact")) return 1;
    const char* text = s->norm_text;
    const int at = ko_find_row(text, Share_Sms_Contact_Ment, 0);
    if (at < 0) return 0;
    const int end = ko_space_before(text, at) ? at - 1 : at;
    if (end < 1) return 0;
    // CP949 trail bytes are never a space, so the walk back cannot split a character.
    int start = end;
    while (start > 0 && text[start - 1] != ' ') --start;
    if (start == end) return 0;
    char content[DM_NE_TEXT_SIZE];
    const int stop = ko_copy_span(text, start, end, content);
    if (std::strlen(content) < 4 && !Find_UserData("vc_contact", content)) return 0;
    if (has_except_keyword(content)) return 0;
    return ko_add_candidate(list, content, "vc_contact", start, stop);
}

int Get_INAPP_Share_Sms(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    ko_flag_all_but(list, kContactOnly);
    return Get_INAPP_Share_Sms_Contact(s);
}

// ---- Message and mail search ----

int Reset_VC_INOUT(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list || !contains_ne_name(list, "vc_out")) return 0;
    const char* text = s->norm_text;
    const int clue = ko_find_row(text, To_Me_Clue, 0);
    if (clue >= 0) {
        bool inside_contact = false;
        for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
            const ENTITY_CAND& c = list->cand[i];
            if (std::strcmp(c.ne_name, "vc_contact") == 0 && c.start <= clue && clue < c.end) inside_contact = true;
        }
        if (!inside_contact) {
            ko_rename_all(list, "vc_out", "vc_in");
            return 1;
        }
    }
    const int k = ko_find_cand(list, "vc_contact");
    if (k < 0) return 0;
    if (ko_row_at(text, ko_skip_space(text, list->cand[k].end), Sent_Clue) >= 0) return 0;
    ko_rename_all(list, "vc_out", "vc_in");
    return 1;
}

int get_sms_search_contents_start_position(const char* text) {
    if (!text) return 0;
    int row = 0;
    const int at = ko_find_row(text, SMS_Search_Start_Ment, 0, &row);
    return at < 0 ? 0 : ko_skip_spaces(text, at + static_cast<int>(std::strlen(SMS_Search_Start_Ment[row])));
}

int get_sms_search_contents_end_position(const char* text) {
    if (!text) return 0;
    int row = 0;
    int n = ko_find_row(text, SMS_Search_End_Ment, 0, &row);
    if (n < 0) return 0;
    while (ko_space_before(text, n)) --n;
    for (int j = row + 1; SMS_Search_End_Ment[j][0]; ++j) {
        if (!ko_ends_with(text, n, SMS_Search_End_Ment[j])) continue;
        n -= static_cast<int>(std::strlen(SMS_Search_End_Ment[j]));
        while (ko_space_before(text, n)) --n;
        break;
    }
    return n;
}

int Get_SMS_Search_Contents(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list || contains_ne_name(list, "vc_out")) return 0;
    const char* text = s->norm_text;
    const bool dict_contact = Get_Matched_NE_List("vc_contact") != nullptr;
    const int count = std::min(list->count, static_cast<int>(ENTITY_CAND_MAX));
    int first = 0, last = 0, last_cand = -1;
    if (count > 0) {
        first = Length(text) - 1;
        for (int i = 0; i < count; ++i) {
            const ENTITY_CAND& c = list->cand[i];
            first = std::min(first, c.start);
            if (c.end > last) {
                last = c.end;
                last_cand = i;
            }
        }
    }
    if (!dict_contact && last_cand >= 0) {
        const ENTITY_CAND& c = list->cand[last_cand];
        if (std::strcmp(c.ne_name, "vc_contact") == 0 && c.end - c.start > 3) last = c.start;
    }
    int start = get_sms_search_contents_start_position(text);
    int end = get_sms_search_contents_end_position(text);
    if (end < start) start = 0;

    const int relation = get_span_relation(start, end, first, last);
    if (relation >= 0 && relation <= 2) {
        end = first;
    } else if (relation == 10 || relation == 20) {
        for (int i = 0; i < count; ++i) {
            const ENTITY_CAND& c = list->cand[i];
            if (c.start == start) {
                if (c.end >= end) return 0;
                start = NextSpace(text, c.end);
            } else if (c.start < start) {
                if (c.end >= end) return 0;
                if (c.end > start) start = NextSpace(text, c.end);
            }
            start = ko_skip_spaces(text, start);
        }
    } else if (relation == 11 || relation == 21) {
        return 0;
    } else if (relation == 12 || relation == 22) {
        start = last;
    }

    start = ko_skip_spaces(text, start);
    for (int i = 0; SMS_Search_End_Ment[i][0]; ++i) {
        const bool matched = ko_begins_at(text, start, SMS_Search_End_Ment[i]) == 1;
        if (matched) start = ko_skip_spaces(text, start + static_cast<int>(std::strlen(SMS_Search_End_Ment[i])));
        for (int k = ko_morpheme_at(s, start); IsSkippedInSearch(s, k) && s->pos_words[k].end > start;
             k = ko_morpheme_at(s, start))
            start = ko_skip_spaces(text, s->pos_words[k].end);
        if (matched) i = -1;
    }
    while (end > start && ko_space_before(text, end)) --end;
    if (end - start < 2) return 0;
    for (int i = 0; i < count; ++i) {
        ENTITY_CAND& c = list->cand[i];
        if (std::strcmp(c.ne_name, "vc_contact") == 0 && get_span_relation(start, end, c.start, c.end) >= 0)
            c.iserror = 1;
    }
    // A phrase longer than the candidate's field ends at its last whole character.
    char content[DM_NE_TEXT_SIZE];
    const int stop = ko_copy_span(text, start, end, content);
    if (ko_row_equal(content, stopword_list_of_vc_search_contents) >= 0) return 0;
    return ko_add_candidate(list, content, "vc_search_contents", start, stop);
}

int Get_SMS_Search_Info(NluSentence* s) {
    Reset_VC_INOUT(s);
    Get_SMS_Search_Contents(s);
    return 1;
}

int Get_EMAIL_Search_Info(NluSentence* s) {
    Reset_VC_INOUT(s);
    return 1;
}
