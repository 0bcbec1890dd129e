// Apps, world clock, stock, news and web search: the object of a short service request
// mostly stands at the start of the utterance, in front of a command or question word.
// Fed by the classified sentence and its selected candidates; feeds the candidate list
// (and, for news, the main action).
#include "extract_services.h"

#include "extract_frame.h"
#include "extract_kit.h"

#include <dialogue/crf_entity.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

#include <algorithm>
#include <cstring>

namespace {

// ---- Keyword tables, in the order they are searched ----

const char* const App_Ment[] = {
    "어플리케이션", "어플 실행", "어플실행", "어플 검색", "어플검색", "앱 실행", "앱 동작", "앱 작동", "앱 띄워",
    "앱 오픈", "앱 시작", "앱 검색", "앱 열어", "앱 좀 실행", "앱 좀 동작", "앱 좀 작동", "앱 좀 띄워",
    "앱 좀 오픈", "앱 좀 시작", "앱 좀 검색", "앱 좀 열어", "앱실행", "앱동작", "앱작동", "앱띄워", "앱오픈",
    "앱시작", "앱검색", "앱열어", "어플", "실행", "동작", "작동", "띄워", "오픈", "시작", "검색", "열어", "앱", ""};

const char* const WorldClock_Ment[] = {
    "는 지금", "는 몇 시", "는 몇시", "은 지금", "은 몇 시", "은 몇시", "현재 시간", "지금 시간", "지금 몇시",
    "지금 몇 시", "현재시간", "지금시간", "지금몇시", "몇 시", "몇시", "시간", ""};

const char* const Stock_Name_Front_Ment[] = {"오늘", "최근", "요즘", "현재", "지금", ""};

const char* const Stock_Name_Ment[] = {
    "현재 주가 ", "현재 주식 ", "현재 얼마", "현재 종가", "현재 가격", "현재 시세", "오늘 주가 ", "오늘 주식 ",
    "오늘 얼마", "오늘 종가", "오늘 가격", "오늘 시세", "오늘 총거래량", "의 지금", "의 주가", "의 주식",
    "는 지금", "은 지금", "는 주가", "는 주식", "는 얼마", "은 얼마", "은 주가", "은 주식", "주가", "주식",
    "얼마", "종가", "가격", "시세", "총거래량", "거래량", "시가총액", ""};

const char* const NewsMainPattern[] = {
    "기사", "뉴스", "다음주요뉴스", "단독뉴스", "많이본기사", "속보", "실시간", "오늘뉴스", "오늘꺼뉴스",
    "오늘의뉴스", "오늘신문", "오늘기사", "오늘자뉴스", "오늘주요뉴스", "오늘헤드라인", "오늘최신", "오늘의",
    "이번주", "이시각주요뉴스", "이시각헤드라인", "이제주요뉴스", "주요신문기사", "주요기사", "주요뉴스",
    "지금뉴스", "최신기사", "최신뉴스", "최신속보", "최근뉴스", "최근기사", "최근속보", "헤드라인", "현재속보",
    "현재뉴스", "현재기사", ""};

// Searched in the space-free text, so written without spaces.
const char* const NewsContentsPattern[] = {
    "하고관련된기사", "하고관련된뉴스", "하고관련된속보", "하고연관", "에관련된", "관련뉴스", "관련기사",
    "관련속보", "연관뉴스", "연관기사", "연관속보", "최신뉴스", "최신기사", "최신속보", "관련된뉴스",
    "에대한뉴스", "에관한뉴스", "나오는뉴스", "나온뉴스", "관련된기사", "에대한기사", "에관한기사",
    "나오는기사", "나오는기사", "나온기사", "나오는", "와관련된", "에대한", "에관한", "관련된", "뉴스", "기사",
    "속보", "관련", "연관", "소식", "정보", "보도", ""};

const char* const Internet_Ment[] = {"인터넷 에서", "인터넷 으로", "웹 에서", "웹 으로",
                                  "인터넷에서", "인터넷으로", "웹에서", "웹으로", ""};

const char* const websearch_end_list[] = {
    "를 검색", "를 찾아", "를 보여", "를 알려", "를 추천", "를 서치", "는 뭐야", "는 모야", "는 머야", "는 누구",
    "는 어디", "을 검색", "을 찾아", "을 보여", "을 알려", "을 추천", "을 서치", "은 뭐야", "은 모야", "은 머야",
    "은 누구", "은 어디", "가 뭐야", "가 모야", "가 모지", "가 머야", "가 머지", "가 누구", "가 어디", "가 먼지",
    "가 뭔지", "이 뭐야", "이 모야", "이 모지", "이 머지", "이 머야", "이 누구", "이 어디", "이 먼지", "이 뭔지",
    "을웹", "를웹", "을 웹", "를 웹", "웹 검색", "웹검색", "인터넷 검색", "인터넷검색", "좀보자", " 보자", " 누구",
    "검색", "찾아", "보여", "알려", "뭐야", "모야", "머야", "모지", "머지", "뭔지", "어디", "열어", "추천", "서치",
    "띄워줘", "띄워", ""};

// What may follow a search engine's name, with the bytes it takes; "에 " passes "에" only.
struct Connector {
    const char* text;
    int passed;
};
const Connector kWebEngineConnectors[] = {{"에서", 4}, {"에 ", 2}, {"으로", 4}, {"로", 2}, {"이용해서", 8}};

// Particles that end a search phrase, with the least end each may stand at.
struct Ending {
    const char* text;
    int least_end;
};
const Ending kPhraseEndings[] = {{"에 대해서", 10}, {"에 대해", 8}, {"에 대하여", 10}, {"에 대한", 8},
                                 {"를", 3},          {"을", 3}};

struct SectionAttribute {
    const char* name;
    int attribute;
};
const SectionAttribute kNewsSections[] = {{"경제", 17}, {"시사", 18},   {"생활", 19},     {"국제", 21},
                                          {"it", 22},   {"연예", 24},   {"스포츠", 26},   {"주요뉴스", 27},
                                          {"메인뉴스", 27}};
constexpr int kOtherNewsSection = 15;

constexpr int kMainActionNewsCategory = 3001;
constexpr int kMainActionNewsKeyword = 3002;
constexpr int kMainActionNewsMain = 3004;
constexpr int kDomainNews = 6;
constexpr int kNewsContentsMax = 49;
// check_web_engine weighs at most this many engines; more are left as they are.
constexpr int kWebEnginesMax = 10;
// The places whose time can be asked, in the order they are looked up by sound.
const char* const kWorldClockClasses[] = {"lc_country", "lc_wcity"};
constexpr int kWorldClockThreshold = 85;
constexpr int kObjectMax = 30;

// The app and web-search ends: the command word's position less a space, less a "좀"
// that stands before it, less the space before that.
int EndBeforeCommand(const char* text, int at) {
    if (at < 0) return -1;
    int end = ko_space_before(text, at) ? at - 1 : at;
    if (end > 2 && ko_ends_with(text, end, "좀")) end -= 2;
    if (end > 0 && ko_space_before(text, end)) --end;
    return end;
}

// After the place at the start of the text (bytes 0 to spoken) became stored bytes
// long: the space-free text, its position map, the token positions and the per-byte
// token index follow the new text, so that later extractors read the words they name.
void FollowRewrite(NluSentence* s, int spoken, int stored) {
    const int shift = stored - spoken;
    xstrncpy(s->nospace_text, s->norm_text, sizeof(s->nospace_text));
    Remove_Space(s->nospace_text);
    Make_Adjust_Path(s);
    const int words = std::clamp(static_cast<int>(s->pos_word_count), 0, static_cast<int>(NLU_WORDS_MAX));
    for (int k = 0; k < words; ++k) {
        PosWord& w = s->pos_words[k];
        if (w.start >= spoken) w.start += shift;
        if (w.end >= spoken) w.end += shift;  // the place's last token ends where the stored place does
    }
    const int length = static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE));
    for (int i = 0; i <= length; ++i) s->pos_word_index[i] = CRF_NO_TOKEN;
    for (int k = words - 1; k >= 0; --k) {
        for (int i = std::max(0, s->pos_words[k].start); i < s->pos_words[k].end && i <= length; ++i) {
            s->pos_word_index[i] = k;
        }
    }
}

}  // namespace

// ---- Apps ----

int Get_end_position_app(const NluSentence* s) {
    if (!s) return 0;
    const int end = EndBeforeCommand(s->norm_text, ko_find_row(s->norm_text, App_Ment, 0));
    return end < 0 ? 0 : end;
}

int Get_Apps(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list || contains_ne_name(list, "vc_apps")) return 0;
    const int end = Get_end_position_app(s);
    if (end < 1 || end > kObjectMax) return 0;
    return ko_add_content(list, s, "vc_apps", 0, end);
}

// ---- World clock ----

int Get_end_position_worldclock(const NluSentence* s) {
    return s ? std::max(0, ko_keyword_end(s->norm_text, WorldClock_Ment, 0)) : 0;
}

int Get_WorldClock(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    if (contains_ne_name(list, "lc_wcity") || contains_ne_name(list, "lc_country") || contains_ne_name(list, "lc_city"))
        return 0;
    const int end = Get_end_position_worldclock(s);
    if (end < 1 || end > kObjectMax) return 0;
    char spoken[DM_NE_TEXT_SIZE], stored[DM_TEXT_SIZE], annotation[DM_TEXT_SIZE];
    ko_copy_span(s->norm_text, 0, end, spoken);
    const char* found_class = nullptr;
    for (const char* cls : kWorldClockClasses) {
        if (Search_PhonemeLike_NE(spoken, cls, kWorldClockThreshold, stored, annotation)) {
            found_class = cls;
            break;
        }
    }
    if (!found_class) return 1;
    if (list->count >= ENTITY_CAND_MAX) return 0;

    // The stored spelling replaces the spoken one so that the entity stands in the text
    // as the store knows it. A text that would no longer fit keeps the spoken name, and
    // the candidate then covers that.
    const int stored_length = static_cast<int>(std::strlen(stored));
    const int rest = static_cast<int>(std::strlen(s->norm_text + end));
    int span_end = end;
    if (stored_length + rest < DM_TEXT_SIZE) {
        char rewritten[DM_TEXT_SIZE];
        std::memcpy(rewritten, stored, static_cast<size_t>(stored_length));
        std::memcpy(rewritten + stored_length, s->norm_text + end, static_cast<size_t>(rest) + 1);
        std::memcpy(s->norm_text, rewritten, static_cast<size_t>(stored_length + rest) + 1);
        FollowRewrite(s, end, stored_length);
        span_end = stored_length;
    }
    if (!ko_add_candidate(list, stored, found_class, 0, span_end)) return 0;
    Set_ENTITY_CAND_text_out(&list->cand[list->count - 1], annotation);
    return 1;
}

// ---- Stock ----

int Get_start_position_stock_name(const NluSentence* s) {
    if (!s) return 0;
    const char* text = s->norm_text;
    const int row = ko_row_at(text, 0, Stock_Name_Front_Ment);
    if (row >= 0) return ko_skip_space(text, static_cast<int>(std::strlen(Stock_Name_Front_Ment[row])));
    return ko_skip_space(text, 0);
}

int Get_end_position_stock_name(const NluSentence* s) {
    return s ? std::max(0, ko_keyword_end(s->norm_text, Stock_Name_Ment, 0)) : 0;
}

int Get_StockName(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        if (std::strncmp(list->cand[i].ne_name, "sto", 3) == 0) return 0;
    }
    const int start = Get_start_position_stock_name(s);
    const int end = Get_end_position_stock_name(s);
    if (end < start + 1 || end > start + kObjectMax) return 0;
    return ko_add_content(list, s, "stock_name", start, end);
}

// ---- Web search ----

int Get_end_position_websearch(const NluSentence* s) {
    if (!s) return 0;
    const int end = EndBeforeCommand(s->norm_text, ko_find_row(s->norm_text, websearch_end_list, 0));
    return end < 0 ? static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE)) : end;
}

int check_web_engine(NluSentence* s, int* engine_start, int* engine_end) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list || !engine_start || !engine_end) return 0;
    const char* text = s->norm_text;
    int taking_part[kWebEnginesMax];
    int parts = 0;
    int chosen = -1;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX && parts < kWebEnginesMax; ++i) {
        ENTITY_CAND& c = list->cand[i];
        if (std::strcmp(c.ne_name, "web_engine") != 0) continue;
        const int at = ko_skip_space(text, c.end);
        int passed = -1;
        for (const Connector& k : kWebEngineConnectors) {
            if (ko_begins_at(text, at, k.text)) {
                passed = k.passed;
                break;
            }
        }
        if (passed < 0) {
            c.iserror = 1;
            continue;
        }
        taking_part[parts++] = i;
        if (chosen < 0 || c.start < *engine_start) {
            chosen = i;
            *engine_start = c.start;
            *engine_end = at + passed;
        }
    }
    for (int p = 0; p < parts; ++p) {
        if (taking_part[p] != chosen) list->cand[taking_part[p]].iserror = 1;
    }
    return chosen >= 0 ? 1 : 0;
}

int check_internet(const NluSentence* s, int* start, int* end) {
    if (!s || !start || !end) return 0;
    int row = 0;
    const int at = ko_find_row(s->norm_text, Internet_Ment, 0, &row);
    if (at < 0) return 0;
    *start = at;
    *end = at + static_cast<int>(std::strlen(Internet_Ment[row]));
    return 1;
}

int delete_web_engine(NluSentence* s, int* start, int* end) {
    if (!s || !start || !end) return 0;
    int es = 0, ee = 0;
    if (!check_web_engine(s, &es, &ee) && !check_internet(s, &es, &ee)) return 0;
    if (*start == es && *end == ee) {
        *end = *start;
    } else if (*start < es && *end <= ee) {
        *end = es;
    } else if (*start >= es && *end > ee) {
        *start = ee;
    } else if (*start < es && ee < *end) {
        // An engine inside the phrase leaves nothing that can be searched for.
        *end = *start;
    }
    const char* text = s->norm_text;
    *start = ko_skip_space(text, *start);
    if (*end > *start && ko_space_before(text, *end)) --*end;
    return 1;
}

int delete_josa_after_contents(const NluSentence* s, int start, int* end) {
    if (!s || !end) return 0;
    (void)start;
    const char* text = s->norm_text;
    int dropped = 0;
    for (const Ending& e : kPhraseEndings) {
        if (*end >= e.least_end && ko_ends_with(text, *end, e.text)) {
            *end -= static_cast<int>(std::strlen(e.text));
            dropped = 1;
            break;
        }
    }
    if (ko_space_before(text, *end)) --*end;
    return dropped;
}

int Get_Websearch_Contents(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    int start = 0;
    int end = Get_end_position_websearch(s);
    delete_web_engine(s, &start, &end);
    delete_josa_after_contents(s, start, &end);
    if (end < start + 3 || end > start + kObjectMax) return 0;
    return ko_add_content(list, s, "web_contents", start, end);
}

// ---- News ----

int FindNewsSection() {
    ENTITY_CAND_LIST* list = ko_selected();
    return list && (contains_ne_name(list, "ns_section") || contains_ne_name(list, "ns_newspaper")) ? 1 : 0;
}

int GetMainNews(NluSentence* s) { return s && ko_row_at(s->nospace_text, 0, NewsMainPattern) >= 0 ? 1 : 0; }

int GetNewsContents(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    if (list->count > 0 && std::strcmp(list->cand[0].ne_name, "anaph") == 0) return 0;
    const int found = ko_find_row(s->nospace_text, NewsContentsPattern, 0);
    if (found < 0) return 0;
    // Within 49 bytes and never ending on a lone lead byte.
    const int length = ko_boundary_floor(s->nospace_text, 0, std::min(found, kNewsContentsMax));
    char contents[DM_NE_TEXT_SIZE];
    ko_copy_span(s->nospace_text, 0, length, contents);
    if (length < 2 || std::strcmp(contents, "굿") == 0) return 0;

    ENTITY_CAND& c = list->cand[0];
    c = {};
    Set_ENTITY_CAND(&c, contents, contents, contents, "ns_contents", 0, length, 0, 0, 0, 0);
    list->count = 1;
    DIALOG_LOG_PERSONAL(" >> ns_contents = %s\n", contents);
    Adjust_Position(s, &c);
    // The word keeps the spaces of the utterance over the converted span.
    char word[DM_NE_TEXT_SIZE];
    ko_copy_span(s->norm_text, 0, c.end - c.start, word);
    xstrncpy_whole(c.txt, word, sizeof(c.txt));
    return 1;
}

int News_NE(NluSentence* s) {
    if (!s || !new_nlu_info || new_nlu_info->mode != 0 || s->domain != kDomainNews) return 0;
    if (FindNewsSection()) {
        s->main_action = kMainActionNewsCategory;
        return 0;
    }
    if (GetMainNews(s)) {
        s->main_action = kMainActionNewsMain;
        return 0;
    }
    if (GetNewsContents(s)) {
        s->main_action = kMainActionNewsKeyword;
        return 1;
    }
    if (s->main_action == kMainActionNewsKeyword) Get_Websearch_Contents(s);
    return 0;
}

int GetAttributeNewsSection_KOR(const char* section) {
    if (!section) return kOtherNewsSection;
    for (const SectionAttribute& a : kNewsSections) {
        if (std::strcmp(section, a.name) == 0) return a.attribute;
    }
    return kOtherNewsSection;
}
