// Route and local-search extraction: cuts the origin and the destination out of a route
// request around its "에서" and "까지" words, takes a route method out of them, carries
// the navigation app the dictionary found and marks the user's preset destinations. The
// rule entity hook calls it with the dictionary's candidates resolved.
#include "directions.h"

#include "extract_frame.h"

#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_process.h>

#include <cstring>

namespace {

// Words that end the origin.
const char* const kDirectionFromMent[] = {"앞에서", "앞 에서", "에서", "서부터", "여기서", "여기에서", ""};
// Words that end the destination, in the order they are tried.
const char* const kDirectionToMent[] = {
    "앞 까지", "앞까지", "까지", "안에 가", "안에 갈", "안에 오", "에 가", "에 갈", "에 오", "으로 가려",
    "으로 갈려", "으로 오려", "으로 올려", "로 가려", "로 갈려", "로 오려", "로 올려", "로 올라", "에 도착",
    "으로 도착", "로 도착", "으로 가", "으로 갈", "으로 오", "으로 올", "으로 어떻게", "으로 안내",
    "어느 길로 가", "로 가", "로 갈", "로 오", "에 어떻게", "로 어떻게", "가려면", "오려면", "갈려면",
    "안에가", "안에갈", "안에오", "에가", "에갈", "에오", "으로가려", "으로갈려", "으로오려", "으로올려",
    "로가려", "로갈려", "로오려", "로올려", "에도착", "으로도착", "로도착", "으로가", "으로갈", "으로오",
    "으로올", "으로어떻게", "로가", "로갈", "로오", "로올라", "로올려", "로어떻게", "빨리 가는", "가는",
    "오는", "어떻게", "어디로", "가고싶", "가고 싶", "가자", "갈래", "갈거야", "갈거니까", "에 고", "으로 고",
    "로 고", "에고고", "으로고고", "로고고", "고고", "길찾", "길 찾", ""};
// Route methods named in the utterance.
const char* const kTrafficMent[] = {"버스로", "지하철로", "전철로", "승동차로", "자동차로", "버스 로",
                                    "지하철 로", "전철 로", "승동차 로", "자동차 로", "차로", "대중교통으로", ""};
// Words that look like a destination but are no place.
const char* const kExceptNeLocation[] = {"휴가", "구경", "도망", "군대", ""};
// Words dropped from the start of a place.
const char* const kGarbageLcHeadTxt[] = {"가까운", "이 근처", "이근처", "근처", ""};
// Words that follow the name of the navigation app.
const char* const kNaviTailWord[] = {"으로", "이용해서", "사용해서", "실행해서", "이용", "사용",
                                     "실행", "써서", "지금", "바로", ""};
const char* const kPoiMent[] = {"어떻게", ""};
// Particles between a route method and the place beside it.
const char* const kMethodParticles[] = {"으로", "로", "안에", "에", ""};
// The store class of words for the user's own position, and how alike a place must be.
const char kHereClass[] = "lc_here";
const int kHereThreshold = 65;
enum { kPlaceMin = 3, kPlaceMax = 30 };

int Len(const char* text) { return static_cast<int>(strnlen(text, DM_TEXT_SIZE)); }

const ENTITY_CAND* FirstPreCandidate(const char* ne_name) {
    const ENTITY_CAND_PTR_LIST* found = Get_Matched_NE_List(ne_name);
    return found && found->count > 0 ? found->cand[0] : nullptr;
}

bool IsPlace(const ENTITY_CAND& c) { return strncmp(c.ne_name, "lc_", 3) == 0; }

// Appends every preset destination as "lc_reserved", then orders the list and drops
// overlaps; 0 when there is no preset.
int OfferPresets() {
    ENTITY_CAND_LIST& pre = new_nlu_info->pre_cand;
    ENTITY_CAND_LIST& cand = new_nlu_info->cand;
    int offered = 0;
    for (int i = 0; i < pre.count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(pre.cand[i].ne_name, "navi_preset_poi") != 0) continue;
        ++offered;
        if (!Add_ENTITY_CAND_st(&cand, &pre.cand[i])) break;
        Set_ENTITY_CAND_name(&cand.cand[cand.count - 1], "lc_reserved");
    }
    if (!offered) return 0;
    Sort_DictCand();
    Select_DictCand();
    return 1;
}

// Adds text[start, end) as a place: the user's own position when the store has a word
// like it.
int AddPlace(NluSentence* s, int start, int end) {
    char place[DM_NE_TEXT_SIZE];
    ko_copy_span(s->norm_text, start, end, place);
    if (is_except_location_keyword(place)) return 0;
    const char* name = Search_Like_NE_KOR(place, kHereClass, kHereThreshold) ? "lc_here" : "lc_poi";
    return ko_add_candidate(&new_nlu_info->cand, place, name, start, end);
}

int TakePlace(NluSentence* s, int start, int end) {
    delete_dr_method(s, &start, &end);
    if (!check_poi_of_validity(s, &start, &end)) return 0;
    return AddPlace(s, start, end);
}

}  // namespace

int Get_start_position_direction_from(const NluSentence*, int from) { return from; }

int Get_end_position_direction_from(const NluSentence* s, int from) {
    const int end = ko_keyword_end(s->norm_text, kDirectionFromMent, from);
    return end < 0 ? from : end;
}

int Get_start_position_direction_to(const NluSentence* s, int from) {
    const int start = ko_keyword_start(s->norm_text, kDirectionFromMent, from);
    return start < 0 ? from : start;
}

int Get_end_position_direction_to(const NluSentence* s, int from) {
    const int end = ko_keyword_end(s->norm_text, kDirectionToMent, from);
    return end < 0 ? from : end;
}

int Get_Directions_From(NluSentence* s, int from) {
    return TakePlace(s, Get_start_position_direction_from(s, from), Get_end_position_direction_from(s, from));
}

int Get_Directions_To(NluSentence* s, int from) {
    return TakePlace(s, Get_start_position_direction_to(s, from), Get_end_position_direction_to(s, from));
}

int check_dr_method(const NluSentence*, int* method_start, int* method_end) {
    const ENTITY_CAND_LIST& cand = new_nlu_info->cand;
    for (int i = 0; i < cand.count && i < ENTITY_CAND_MAX; ++i) {
        if (strcmp(cand.cand[i].ne_name, "dr_method") != 0) continue;
        *method_start = cand.cand[i].start;
        *method_end = cand.cand[i].end;
        return 1;
    }
    return 0;
}

int check_traffic_method(const NluSentence* s, int* method_start, int* method_end) {
    int row = 0;
    const int at = ko_find_row(s->norm_text, kTrafficMent, 0, &row);
    if (at < 0) return 0;
    const char* word = kTrafficMent[row];
    const int len = static_cast<int>(strlen(word));
    const int particle = ko_ends_with(word, len, "으로") ? 4 : (ko_ends_with(word, len, "로") ? 2 : 0);
    *method_start = at;
    *method_end = at + len - particle;
    return 1;
}

int delete_dr_method(const NluSentence* s, int* start, int* end) {
    int ms = 0, me = 0;
    if (!check_dr_method(s, &ms, &me) && !check_traffic_method(s, &ms, &me)) return 0;
    if (ms < *start || me > *end) return 0;
    const char* text = s->norm_text;
    if (me < *end) {
        // The place follows the method: it begins after the method's particle.
        int at = ko_skip_space(text, me);
        const int row = ko_row_at(text, at, kMethodParticles);
        if (row >= 0) at += static_cast<int>(strlen(kMethodParticles[row]));
        *start = at;
    } else if (ms > *start) {
        // The place precedes it: it ends before the particle that links the two.
        int at = ms;
        if (at > 0 && text[at - 1] == ' ') --at;
        for (int i = 0; kMethodParticles[i][0]; ++i) {
            char before[DM_TEXT_SIZE];
            memcpy(before, text, static_cast<size_t>(at));
            before[at] = '\0';
            if (ko_ends_with(before, at, kMethodParticles[i])) {
                at -= static_cast<int>(strlen(kMethodParticles[i]));
                break;
            }
        }
        *end = at;
    }
    *start = ko_skip_space(text, *start);
    if (*end > *start && text[*end - 1] == ' ') --*end;
    return 1;
}

int Check_lc_poi_ro(const NluSentence* s, int start, int* end) {
    const char* text = s->norm_text;
    if (*end < start || strncmp(text + *end, "로", 2) != 0) return 0;
    char span[DM_TEXT_SIZE];
    const int n = *end + 2 - start;
    memcpy(span, text + start, static_cast<size_t>(n));
    span[n] = '\0';
    if (!Check_DictPreCand_End(span, "lc_poi")) return 0;
    *end += 2;
    return 1;
}

int Get_adjusted_start_pos(const char* text, int* start, int end) {
    if (end - *start <= 2) return 0;
    for (int i = 0; kGarbageLcHeadTxt[i][0]; ++i) {
        const int len = static_cast<int>(strlen(kGarbageLcHeadTxt[i]));
        if (strncmp(text + *start, kGarbageLcHeadTxt[i], static_cast<size_t>(len)) != 0) continue;
        const int at = ko_skip_spaces(text, *start + len);
        if (at < end) {
            *start = at;
            return 1;
        }
    }
    return 0;
}

int check_poi_of_validity(const NluSentence* s, int* start, int* end) {
    const char* text = s->norm_text;
    if (*start < 0 || *end > Len(text) || *end < *start) return 0;
    if (*end - *start == 2 && strncmp(text + *start, "집", 2) == 0) return 1;
    Check_lc_poi_ro(s, *start, end);
    Get_adjusted_start_pos(text, start, *end);
    return *start + kPlaceMin <= *end && *end <= *start + kPlaceMax ? 1 : 0;
}

int is_except_location_keyword(const char* text) { return ko_row_equal(text, kExceptNeLocation) >= 0 ? 1 : 0; }

int apply_preset_poi(ENTITY_CAND_LIST* list) {
    if (!FirstPreCandidate("navi_preset_poi")) return 0;
    if (list->count == 1) return OfferPresets();
    const ENTITY_CAND_LIST& pre = new_nlu_info->pre_cand;
    int marked = 0;
    for (int i = 0; i < list->count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = list->cand[i];
        if (!IsPlace(c)) continue;
        for (int k = 0; k < pre.count && k < ENTITY_CAND_MAX; ++k) {
            const ENTITY_CAND& preset = pre.cand[k];
            if (strcmp(preset.ne_name, "navi_preset_poi") != 0 || strcmp(preset.txt_ns, c.txt_ns) != 0) continue;
            Set_ENTITY_CAND_name(&c, "lc_reserved");
            Set_ENTITY_CAND_text_out(&c, preset.txt_out);
            ++marked;
            break;
        }
    }
    return marked ? 1 : 0;
}

int Get_DIRECTION_POI(NluSentence* s) {
    const char* text = s->norm_text;
    int from = 0;
    if (const ENTITY_CAND* navi = FirstPreCandidate("navi_engine")) {
        if (navi->start == 0 && navi->end > 0 && navi->end <= static_cast<int>(strnlen(text, DM_TEXT_SIZE))) {
            // Named first ("카카오맵으로 이용해서 ..."): the route begins after its tail words.
            from = navi->end;
            for (;;) {
                from = ko_skip_spaces(text, from);
                for (int k = ko_morpheme_at(s, from); k >= 0; k = ko_morpheme_at(s, from)) {
                    const PosWord& w = s->pos_words[k];
                    if ((w.tag[0] != 'E' && w.tag[0] != 'J') || w.end <= from) break;
                    from = w.end;
                }
                const int row = ko_row_at(text, from, kNaviTailWord);
                if (row < 0) break;
                from += static_cast<int>(strlen(kNaviTailWord[row]));
            }
            // The origin is never a space: a place would start with one.
            from = ko_skip_spaces(text, from);
        }
        Add_ENTITY_CAND_st(&new_nlu_info->cand, navi);
    }
    Get_Directions_From(s, from);
    Get_Directions_To(s, from);
    if (contains_ne_name(&new_nlu_info->cand, "navi_engine")) apply_preset_poi(&new_nlu_info->cand);
    return 1;
}

int Add_Navigation() {
    const ENTITY_CAND* navi = FirstPreCandidate("navi_engine");
    if (!navi) return 0;
    return Add_ENTITY_CAND_st(&new_nlu_info->cand, navi);
}

int Get_LOCAL_CATEGORY_SEARCH_Navi() {
    if (!Add_Navigation()) return 0;
    if (new_nlu_info->cand.count == 1) return OfferPresets();
    return 1;
}

int Check_POI() {
    ENTITY_CAND_LIST& crf = new_nlu_info->crf_cand;
    for (int i = 0; i < crf.count && i < ENTITY_CAND_MAX; ++i) {
        ENTITY_CAND& c = crf.cand[i];
        if (strcmp(c.ne_name, "lc_poi") != 0) continue;
        int p = ko_find(c.txt, kPoiMent[0], 0);
        if (p < 0) continue;
        if (p > 0 && c.txt[p - 1] == ' ') --p;
        if (p < 4) return 0;
        c.txt[p] = '\0';
        xstrncpy(c.txt_ns, c.txt, sizeof(c.txt_ns));
        Remove_Space(c.txt_ns);
        c.end = c.start + p;
        c.iserror = 0;
        return 1;
    }
    return 0;
}
