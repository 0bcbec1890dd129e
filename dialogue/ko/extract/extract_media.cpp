// Music, social posts, shopping, sharing, photo names and bookmarks: the dictionary
// candidates a request needs are kept (and music names folded into one), the others
// flagged, and what the dictionary cannot know (a song phrase, a post, an item, a new
// name) is cut out of the utterance. Fed by the classified sentence with its morphemes
// and candidates; feeds the candidate list.
#include "extract_media.h"

#include "extract_frame.h"
#include "extract_kit.h"

#include <dialogue/ne_cand.h>

#include <algorithm>
#include <cstring>

namespace {

// ---- Keyword tables, in the order they are searched ----

const char* const MUSIC_Search_Start_Ment[] = {"에서", "중에", "중 ", ""};

const char* const MUSIC_Search_End_Ment[] = {"이라는", "라는", "노래", "음악", "음반", "음원", "mp3", "장르",
                                             " 거 ",   " 것 ", " 걸로", "가 있", "도 있", "는 있", " 곡", "틀어",
                                             "틀기",   "재생", "플레이", "들려줘", "들을", "듣자", "듣기", ""};

// mode 0: the content is the word; mode 1: the content contains it.
struct Stopword {
    const char* word;
    int mode;
};
const Stopword MUSIC_Stopword_List[] = {
    {"가수", 0},      {"그룹", 0},     {"아티스트", 0}, {"장르", 0},     {"노래", 0},     {"뮤직", 0},
    {"오디오", 0},    {"곡", 0},       {"내", 0},       {"일시 정지", 1}, {"전체", 1},     {"검색한", 1},
    {"검색 한", 1},   {"최신", 1},     {"많이", 1},     {"순서대로", 1}, {"순서로", 1},   {"순으로", 1},
    {"반복", 1},      {"골라서", 1},   {"인기가요", 1}, {"인기 가요", 1}, {"", 0}};

const char* const MUSIC_NE_TAG_NAME[] = {"music_title", "music_artist", "music_genre", "music_keyword", ""};
constexpr int kMusicKeywordRow = 3;
// Dictionary music names that a play or search request takes as its keyword.
const char* const kMusicNames[] = {"music_title", "music_artist", "music_album", "music_playlist", "music_genre", ""};

const char* const SNS_Start_Ment[] = {"sns", "소셜", ""};

const char* const SNS_End_Ment[] = {"이 라고", "이 라 고", "이라 고", "이라고",  " 라고",  "라고",   "라 고",
                                 " 다고",   "다고",     "다 고",   "고 업데이트", "고 올려", "고 날려", "고 작성",
                                 "고 써",   "고 글쓰기", "고 쓰기", "고 해",   "고업데이트", "고올려", "고날려",
                                 "고작성",  "고써",     "고글쓰기", "고쓰기",  "고해",   ""};

const char* const SHOPPING_NE_TAG_NAME[] = {"sh_product", "sh_brand",   "sh_manufacturer",
                                            "sh_keyword", "sh_sort_by", ""};
const char* const kShoppingKeyword = SHOPPING_NE_TAG_NAME[3];
const char* const SHOPPING_STOPWORD_LIST[] = {"만든", "나온", "것", "거", ""};

struct MarkerMorpheme {
    const char* text;
    const char* tag;
};
const MarkerMorpheme SHOPPING_Search_Manufacturer_End_Ment[] = {
    {"에서", "JCA"}, {"가", "JCS"}, {"이", "JCS"}, {"것", "NB"}};

const char* const SHOPPING_Search_Keyword_End_Ment[] = {"쇼핑", "살래", "사고싶", "사고 싶", "갖고싶",
                                                        "갖고 싶", "구입", "사야", "사려", "사고파",
                                                        "살래", "가격 얼마", "얼마", "어디서 사", ""};
// The candidates a shopping request keeps.
const char* const kShoppingNames[] = {"sh_product", "sh_brand", "sh_manufacturer", "sh_keyword", ""};
const char* const kSnsEngineOnly[] = {"sns_engine", ""};

const char* const PHOTO_NAME_End_Ment[] = {
    "이 라고", "이 라 고", "이라 고", "이라고", " 라고", "라고", "라 고", "으로", "로 이름", "로 파일명",
    "로 파일이름", "로 파일 이름", "로 사진명", "로 사진이름", "로 사진 이름", "로 변경", "로 수정", "로 바",
    "로이름", "로파일명", "로파일이름", "로파일 이름", "로사진명", "로사진이름", "로사진 이름", "로변경", "로수정",
    "로바", ""};

bool IsMarker(const PosWord& w) {
    for (const MarkerMorpheme& m : SHOPPING_Search_Manufacturer_End_Ment) {
        if (std::strcmp(w.text, m.text) == 0 && std::strcmp(w.tag, m.tag) == 0) return true;
    }
    return false;
}

int MorphemeCount(const NluSentence* s) { return std::min(s->pos_word_count, static_cast<int>(NLU_WORDS_MAX)); }

}  // namespace

// ---- Music ----

const char* get_music_ne_tag_name(const char* text, int kind) {
    (void)text;
    (void)kind;
    return MUSIC_NE_TAG_NAME[kMusicKeywordRow];
}

int is_stopword(const char* text) {
    if (!text) return 0;
    for (const Stopword* w = MUSIC_Stopword_List; w->word[0]; ++w) {
        if (w->mode == 0 ? std::strcmp(text, w->word) == 0 : std::strstr(text, w->word) != nullptr) return 1;
    }
    return 0;
}

int Get_start_position_music_elements(const NluSentence* s) {
    if (!s) return 0;
    const char* text = s->norm_text;
    int row = 0;
    const int at = ko_find_row(text, MUSIC_Search_Start_Ment, 0, &row);
    if (at < 0) return 0;
    const int start = at + static_cast<int>(std::strlen(MUSIC_Search_Start_Ment[row]));
    const int last = static_cast<int>(strnlen(text, DM_TEXT_SIZE)) - 1;
    return at < last ? ko_skip_space(text, start) : start;
}

int Get_end_position_music_elements(const NluSentence* s, int start, int* kind) {
    if (kind) *kind = kMusicKeywordRow;
    return s ? std::max(0, ko_keyword_end(s->norm_text, MUSIC_Search_End_Ment, start)) : 0;
}

int Get_MUSIC_Elements(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    int renamed = 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = list->cand[i];
        if (ko_name_among(c.ne_name, kMusicNames)) {
            Set_ENTITY_CAND_name(&c, get_music_ne_tag_name(c.txt, kMusicKeywordRow));
            renamed = 1;
        } else {
            c.iserror = 1;
        }
    }
    if (renamed) return 1;
    const int start = Get_start_position_music_elements(s);
    int kind = 0;
    const int end = Get_end_position_music_elements(s, start, &kind);
    if (start >= end) return 0;
    // A phrase longer than the candidate's field ends at its last whole character.
    char content[DM_NE_TEXT_SIZE];
    const int stop = ko_copy_span(s->norm_text, start, end, content);
    if (is_stopword(content)) return 0;
    return ko_add_candidate(list, content, get_music_ne_tag_name(content, kind), start, stop);
}

// ---- Social posts ----

int Get_start_position_sns_contents(const NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    const char* text = s->norm_text;
    int start = 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list->cand[i];
        if (std::strcmp(c.ne_name, "sns_engine") == 0 && !c.iserror && c.end > start) start = c.end;
    }
    if (start < 1) {
        int row = 0;
        const int at = ko_find_row(text, SNS_Start_Ment, 0, &row);
        start = at < 0 ? 0 : at + static_cast<int>(std::strlen(SNS_Start_Ment[row]));
    }
    if (start < 1) start = 0;
    start = ko_skip_space(text, start);
    for (int k = ko_morpheme_at(s, start); k >= 0 && s->pos_words[k].tag[0] == 'J' && s->pos_words[k].end > start;
         k = ko_morpheme_at(s, start))
        start = ko_skip_space(text, s->pos_words[k].end);
    return start;
}

int Get_end_position_sns_contents(const NluSentence* s) {
    if (!s) return 0;
    return std::max(0, ko_find_row(s->norm_text, SNS_End_Ment, 0));
}

int Get_SNS_Contents(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    ko_flag_all_but(list, kSnsEngineOnly);
    int start = Get_start_position_sns_contents(s);
    int end = Get_end_position_sns_contents(s);
    if (end > 0 && end < start) start = 0;
    if (start + 2 > end) return 0;
    adjust_ecs(s, &end);
    if (ko_space_before(s->norm_text, end)) --end;
    // A post longer than the candidate's field ends at its last whole character.
    return ko_add_content(list, s, "sns_contents", start, end);
}

// ---- Sharing from an app ----

int Get_INAPP_Share_Media(NluSentence* s, const char* ne_name) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list || !ne_name) return 0;
    Set_Only_NE_tag(list, ne_name);
    return 1;
}

// ---- Shopping ----

int is_sh_keyword(const char* text) { return text && ko_row_equal(text, SHOPPING_STOPWORD_LIST) < 0 ? 1 : 0; }

int Get_SHOPPING_Manufacturer(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    const int count = MorphemeCount(s);
    int marker_end = 0;
    for (int i = 1; i < count; ++i) {
        if (!IsMarker(s->pos_words[i])) continue;
        const PosWord& before = s->pos_words[i - 1];
        int first = i - 1;
        while (first > 0 && s->pos_words[first - 1].word_number == before.word_number &&
               s->pos_words[first - 1].start >= marker_end)
            --first;
        const int start = s->pos_words[first].start;
        const int end = before.end;
        marker_end = s->pos_words[i].end;
        char word[DM_NE_TEXT_SIZE];
        const int stop = ko_copy_span(s->norm_text, start, end, word);
        if (std::strlen(word) > 1 && is_sh_keyword(word)) ko_add_candidate(list, word, kShoppingKeyword, start, stop);
        ++i;  // the morpheme right after a marker is never the word of the next one
    }
    return 1;
}

int Get_SHOPPING_Keyword(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    const char* text = s->norm_text;
    int from = 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        if (list->cand[i].end > from) from = list->cand[i].end;
    }
    from = ko_skip_space(text, from);
    const int k = ko_morpheme_at(s, from);
    if (k >= 0 && s->pos_words[k].start == from && IsMarker(s->pos_words[k])) from = s->pos_words[k].end;
    const int at = ko_find_row(text, SHOPPING_Search_Keyword_End_Ment, from);
    if (at < 0) return 1;
    const int end = ko_space_before(text, at) ? at - 1 : at;
    from = ko_skip_space(text, from);
    const int count = MorphemeCount(s);
    int j = count - 1;
    while (j >= 0 && s->pos_words[j].start >= end) --j;
    for (; j >= 0; --j) {
        if (std::strcmp(s->pos_words[j].tag, "ETM") == 0) {
            if (j + 1 < count) from = ko_skip_space(text, s->pos_words[j + 1].start);
            break;
        }
        if (s->pos_words[j].start <= from) break;
    }
    if (from + 2 < end) {
        ko_add_content(list, s, kShoppingKeyword, from, end);
    }
    return 1;
}

int Get_SHOPPING_Elements(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    ko_flag_all_but(list, kShoppingNames);
    Get_SHOPPING_Manufacturer(s);
    Get_SHOPPING_Keyword(s);
    return 0;
}

// ---- Photo names and bookmarks ----

int Get_start_position_photo_name(const NluSentence* s) {
    (void)s;
    return 0;
}

int Get_end_position_photo_name(const NluSentence* s) {
    if (!s) return 0;
    const int at = ko_find_row(s->norm_text, PHOTO_NAME_End_Ment, 0);
    if (at < 0) return 0;
    return ko_space_before(s->norm_text, at) ? at - 1 : at;
}

int Get_GALLERY_Photo_New_Name(NluSentence* s) {
    ENTITY_CAND_LIST* list = ko_selected();
    if (!s || !list) return 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) list->cand[i].iserror = 1;
    int start = Get_start_position_photo_name(s);
    const int end = Get_end_position_photo_name(s);
    if (end < start + 2) return 0;
    start = ko_skip_space(s->norm_text, start);
    return ko_add_content(list, s, "gallery_new_name", start, end);
}

int Get_BROWSER_Bookmark_Name() {
    ENTITY_CAND_LIST* list = ko_selected();
    if (list) Set_Only_NE_tag(list, "browser_bookmark_name");
    return 1;
}

int Get_BROWSER_Add_Bookmark_Name() {
    ENTITY_CAND_LIST* list = ko_selected();
    for (int i = 0; list && i < list->count && i < ENTITY_CAND_MAX; ++i) list->cand[i].iserror = 1;
    return 1;
}
