// The Korean build's dictionary steps of a sentence: entries that are the whole
// sentence, every store word and expression found in it as a pre-candidate, the
// clean-up of half-hours and meal times before the overlap selection, and the merge of
// the selected and CRF candidates into the sentence's entity list. Also the look-ups
// other Korean steps make in the store: annotations, user data, and the searches by
// syllables and by sound.
#include <dialogue/crf_entity.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kShortKeys[] = {"qz", "sk", "gs", "반", "밤", "낮", "괌", "it", "tv", "3g", "4g", "la", "웹", "집"};

struct HourReading {
    const char* hour;
    const char* reading;
};
const HourReading hour_reading_table[] = {
    {"13시", "열세시"}, {"14시", "열네시"}, {"15시", "열다섯시"}, {"16시", "열여섯시"},
    {"17시", "열일곱시"}, {"18시", "열여덟시"}, {"19시", "열아홉시"}, {"20시", "스무시"},
    {"21시", "스물한시"}, {"22시", "스물두시"}, {"23시", "스물세시"}, {"24시", "스물네시"},
    {"", ""},
};

const char alpha_table[26][10] = {"에이", "비", "씨", "디", "이", "에프", "지", "에이치", "아이",
                                  "제이", "케이", "엘", "엠", "엔", "오", "피", "큐", "알",
                                  "에스", "티", "유", "브이", "더블유", "엑스", "와이", "제트"};
constexpr int kAlphaOutMax = 489;

const char* const kWordBoundaryClasses[] = {
    "bsr_name", "bsr_type", "bs_type", "bs_name", "stock_name", "ns_section", "lc_poi", "lc_gu",
    "lc_dong", "lc_wcity", "lc_city", "lc_do", "lc_country", "tm_hour", "tm_minute", "dt_holiday",
    "dt_year", "dt_month", "dt_day", "dt_week", "dt_week_end", "dt_week_day",
};

// Deictic words the CRF tagger may take for a place.
const char* const kDeicticPlaces[] = {"이", "여기", "이근처", "근처", "근방", "요근처", "지금여기",
                                      "요새", "요즘", "지금", "현재", "가까이", "주변"};
const char* const kNotContacts[] = {"새로운", "신규", "나의"};

const char* const kDayTimes[] = {"아침", "점심", "저녁", "새벽"};
const char* const kDayTimeEvents[] = {"식사", "약속", "기도", " 식사", " 약속", " 기도"};
const char* const kWorship[] = {"예배", " 예배"};
const char kHalfHour[] = "반";

// The Sino-Korean number syllables, which a number read aloud is written in.
const char* const kNumberSyllables[] = {"일", "이", "삼", "사", "오", "육", "칠", "팔", "구", "십", "백", "천", "만"};
// Of them, these also end other words (내일, 알람이): there they begin a number only at the
// start of a word or after another number syllable.
const char* const kAmbiguousNumberSyllables[] = {"일", "이"};

constexpr int kPlaceReach = 25;     // a place found further in is not the request's
constexpr int kDirectKeyShort = 4;  // a key this short must not be formed across a space
constexpr int kAnnotTextMax = 80;

template <size_t N>
bool OneOf(const char* text, const char* const (&words)[N]) {
    for (const char* w : words) {
        if (strcmp(text, w) == 0) return true;
    }
    return false;
}

template <size_t N>
bool StartsWithOneOf(const char* text, const char* const (&words)[N]) {
    for (const char* w : words) {
        if (strncmp(text, w, strlen(w)) == 0) return true;
    }
    return false;
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool Searched(const char* cls) {
    return strcmp(cls, "etc") != 0 && !StartsWith(cls, "norm") && !StartsWith(cls, "regex");
}

bool HasDigit(const char* s) {
    for (; *s; ++s) {
        if (*s >= '0' && *s <= '9') return true;
    }
    return false;
}

bool HasLetter(const char* s) {
    for (; *s; ++s) {
        if ((*s >= 'a' && *s <= 'z') || (*s >= 'A' && *s <= 'Z')) return true;
    }
    return false;
}

std::string WithoutSpaces(const char* text) {
    std::string out;
    for (; *text; ++text) {
        if (*text != ' ') out += *text;
    }
    return out;
}

// The key read aloud: its number reading when it holds a digit, else its spelled
// letters when it holds a Latin letter; empty when it has neither.
std::string Reading(const char* key) {
    char out[NE_TEXT_MAX] = "";
    if (HasDigit(key)) Read_Number_NLP(key, out);
    else if (HasLetter(key)) read_Alpha(key, out);
    return WithoutSpaces(out);
}

int Count(int count, int max) { return count < 0 ? 0 : count > max ? max : count; }

int TokenAt(const NluSentence* s, int at) {
    return at >= 0 && at <= DM_TEXT_SIZE ? s->pos_word_index[at] : CRF_NO_TOKEN;
}

bool StartsInsideToken(const NluSentence* s, const ENTITY_CAND& c) {
    return c.start > 0 && TokenAt(s, c.start - 1) == TokenAt(s, c.start);
}

bool EndsInsideToken(const NluSentence* s, const ENTITY_CAND& c) {
    const int length = static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE));
    return c.end < length && c.end > 0 && TokenAt(s, c.end - 1) == TokenAt(s, c.end);
}

bool StartsOnEnding(const NluSentence* s, const ENTITY_CAND& c) {
    const int token = TokenAt(s, c.start);
    return token >= 0 && token < Count(s->pos_word_count, NLU_WORDS_MAX) && strcmp(s->pos_words[token].tag, "EF") == 0;
}

// The characters of the word of `text` (with spaces) before byte `end`, as their start
// offsets: CP949 is read from the front, since a trail byte can look like a lead byte.
std::vector<int> WordCharsBefore(const char* text, int end) {
    std::vector<int> starts;
    for (int i = 0; i < end && text[i];) {
        if (text[i] == ' ') {
            starts.clear();
            ++i;
            continue;
        }
        starts.push_back(i);
        i += static_cast<unsigned char>(text[i]) > 0x80 && text[i + 1] ? 2 : 1;
    }
    return starts;
}

template <size_t N>
bool CharIsOneOf(const char* at, const char* const (&words)[N]) {
    for (const char* w : words) {
        if (strlen(w) == 2 && at[0] == w[0] && at[1] == w[1]) return true;
    }
    return false;
}

// Whether a number found at `start` of the text (with spaces) is only the end of a longer
// number written before it in the same word: "십오분" inside "사십오분", "5분" inside
// "45분". Such a match would give a shorter number than the one said.
bool ContinuesNumber(const char* text, int start, bool digits) {
    const std::vector<int> chars = WordCharsBefore(text, start);
    if (chars.empty()) return false;
    const char* last = text + chars.back();
    if (digits) return last[0] >= '0' && last[0] <= '9';
    if (!CharIsOneOf(last, kNumberSyllables)) return false;
    if (!CharIsOneOf(last, kAmbiguousNumberSyllables) || chars.size() == 1) return true;
    return CharIsOneOf(text + chars[chars.size() - 2], kNumberSyllables);
}

// A key written as a Sino-Korean number, with at most a unit after it (십오분, 이십분, 십이월),
// but not a word that only begins with a number syllable (오후, 일정, 사진).
bool NumberWord(const char* key) {
    const std::string word = WithoutSpaces(key);
    size_t at = 0;
    while (at + 1 < word.size() && CharIsOneOf(word.c_str() + at, kNumberSyllables)) at += 2;
    if (at == 0) return false;
    const std::string rest = word.substr(at);
    for (const char* unit : {"", "분", "초", "시", "시간", "일", "월", "년"}) {
        if (rest == unit) return true;
    }
    return false;
}

// Visits every entry of a class through its index row.
template <typename Visit>
bool ForClass(const char* cls, Visit visit) {
    const int k = Get_NE_Class_Index(cls, DictClass.count);
    if (k < 0) return false;
    const DictClassRow& row = DictClass.classes[k];
    for (int i = row.first; i <= row.last && i < DictList.stored && i < DICT_ENTRY_MAX; ++i) {
        if (strcmp(DictList.entries[i].cls, cls) == 0 && visit(DictList.entries[i])) return true;
    }
    return false;
}

void AppendNe(NluSentence* s, const ENTITY_CAND& c, const char* annotation) {
    NeSpan& ne = s->ne[s->ne_count++];
    ne = {};
    Set_Named_Entity_By_Value(&ne, c.txt, c.ne_name, annotation, c.kind, c.attr, c.start, c.end);
}

bool Overlaps(const NeSpan& ne, const ENTITY_CAND& c) { return Check_OverlapCand(ne.start, ne.end, c.start, c.end) != 0; }

}  // namespace

int read_Alpha(const char* text, char* out) {
    int n = 0;
    out[0] = '\0';
    if (!text) return 0;
    for (; *text && n <= kAlphaOutMax; ++text) {
        const char c = *text;
        const char* spelled = nullptr;
        if (c >= 'a' && c <= 'z') spelled = alpha_table[c - 'a'];
        else if (c >= 'A' && c <= 'Z') spelled = alpha_table[c - 'A'];
        if (spelled) {
            const size_t len = strlen(spelled);
            memcpy(out + n, spelled, len);
            n += static_cast<int>(len);
        } else {
            out[n++] = c;
        }
    }
    out[n] = '\0';
    return n;
}

int Check_Same_Full_Entity(const NluSentence* s, int index) {
    if (!s || index < 0 || index >= DICT_ENTRY_MAX) return 0;
    const DictEntry& e = DictList.entries[index];
    for (int i = 0; i < Count(s->full_match_count, DM_NE_MAX); ++i) {
        if (strcmp(s->full_match[i].text, e.key) == 0 && strcmp(s->full_match[i].name, e.cls) == 0) return 1;
    }
    return 0;
}

int Find_UserData(const char* cls, const char* text) {
    if (!cls || !text || !text[0]) return 0;
    return ForClass(cls, [&](const DictEntry& e) { return e.value == 3 && strcmp(e.text, text) == 0; }) ? 1 : 0;
}

int Find_Annot_KOR(const char* cls, const char* text, char* out) {
    if (!cls || !text || !out || strlen(text) >= kAnnotTextMax) return 0;
    const std::string key = WithoutSpaces(text);
    const DictEntry* found = nullptr;
    ForClass(cls, [&](const DictEntry& e) {
        if (key != e.key) return false;
        found = &e;
        return true;
    });
    if (!found) return 0;
    xstrncpy(out, found->text[0] ? found->text : text, DM_NE_TEXT_SIZE);
    return 1;
}

int DictList_FullMatch_KOR(NluSentence* s) {
    if (!s) return 0;
    s->full_match_count = 0;
    const char* text = s->nospace_text;
    if (!text[0]) return 0;
    const int visible = Count(DictList.visible, DICT_ENTRY_MAX);
    for (int i = 0; i < visible && s->full_match_count < DM_NE_MAX; ++i) {
        const DictEntry& e = DictList.entries[i];
        if (!Searched(e.cls)) continue;
        if (!e.key[0]) break;
        if (strcmp(text, e.key) != 0 && Reading(e.key) != text) continue;
        if (Check_Same_Full_Entity(s, i)) continue;
        if (strcmp(e.cls, "vc_apps") == 0 && !Find_UserData("vc_apps", e.key)) continue;
        NeSpan& m = s->full_match[s->full_match_count++];
        m = {};
        Set_Named_Entity_By_Value(&m, e.key, e.cls, e.text, e.value, 0, 0,
                                  static_cast<int>(strnlen(s->norm_text, DM_TEXT_SIZE)));
    }
    return s->full_match_count;
}

int Find_DictCand(NluSentence* s, int index, const unsigned char* trail) {
    if (!s || !trail || !new_nlu_info || index < 0 || index >= DICT_ENTRY_MAX) return 0;
    ENTITY_CAND_LIST& list = new_nlu_info->pre_cand;
    const DictEntry& e = DictList.entries[index];
    const size_t key_length = strlen(e.key);
    if (key_length <= 1) return 0;
    if (key_length <= 2 && !OneOf(e.key, kShortKeys) && strcmp(e.cls, "stock_name") != 0) return 0;

    std::string reading1, reading2;
    if (HasDigit(e.key)) {
        reading1 = Reading(e.key);
        for (const HourReading* h = hour_reading_table; h->hour[0]; ++h) {
            if (strcmp(e.key, h->hour) == 0) reading2 = h->reading;
        }
    } else if (HasLetter(e.key)) {
        reading1 = Reading(e.key);
    }

    const char* text = s->nospace_text;
    const int length = static_cast<int>(strnlen(text, DM_TEXT_SIZE - 1));
    const bool boundary = OneOf(e.cls, kWordBoundaryClasses);
    const bool contact = strcmp(e.cls, "vc_contact") == 0;
    int position = 0;
    while (position < length) {
        if (Count(list.count, ENTITY_CAND_MAX) >= ENTITY_CAND_MAX) return 0;
        const char* found = strstr(text + position, e.key);
        const std::string* reading = nullptr;
        size_t found_length = key_length;
        if (!found && !reading1.empty() && (found = strstr(text + position, reading1.c_str()))) reading = &reading1;
        if (!found && !reading2.empty() && (found = strstr(text + position, reading2.c_str()))) reading = &reading2;
        if (!found) return 0;
        if (reading) found_length = reading->size();
        const int start = static_cast<int>(found - text);
        position = start + static_cast<int>(found_length);

        if (trail[start] || (StartsWith(e.cls, "lc_") && start > kPlaceReach)) continue;
        const bool same_text = strcmp(e.text, e.key) == 0;
        if (!reading && !(e.key[0] >= '0' && e.key[0] <= '9') && key_length <= kDirectKeyShort && same_text &&
            !strstr(s->norm_text, e.key))
            continue;
        if (reading && reading->size() <= 2 && same_text && !strstr(s->norm_text, reading->c_str())) continue;

        ENTITY_CAND& c = list.cand[list.count];
        Set_ENTITY_CAND(&c, e.key, e.key, e.text, e.cls, start, position, e.value, 0, 0, c.attr);
        Adjust_Position(s, &c);
        // A number, in digits or in words, must not be found inside a longer number.
        const bool digits = !reading && e.key[0] >= '0' && e.key[0] <= '9';
        if ((digits || (reading && HasDigit(e.key)) || (!reading && NumberWord(e.key))) &&
            ContinuesNumber(s->norm_text, c.start, digits))
            continue;
        if (boundary && (StartsInsideToken(s, c) || EndsInsideToken(s, c) || StartsOnEnding(s, c))) continue;
        if (contact && StartsInsideToken(s, c)) continue;
        if (contact && key_length <= 2 && c.start != 0) return 0;
        ++list.count;
    }
    return 1;
}

int Search_DictCand(NluSentence* s) {
    if (!s || !new_nlu_info) return 0;
    ENTITY_CAND_LIST& list = new_nlu_info->pre_cand;
    static unsigned char trail[DM_TEXT_SIZE];
    memset(trail, 0, sizeof(trail));
    for (int i = 0; i + 1 < DM_TEXT_SIZE && s->nospace_text[i]; ++i) {
        if (static_cast<unsigned char>(s->nospace_text[i]) > 0x80) trail[++i] = 1;
    }
    list.count = 0;
    for (int k = 0; k < Count(DictClass.count, DICT_CLASS_MAX) && list.count < ENTITY_CAND_MAX; ++k) {
        const DictClassRow& row = DictClass.classes[k];
        if (!Searched(row.name)) continue;
        for (int i = row.first; i <= row.last && i < DictList.stored && list.count < ENTITY_CAND_MAX; ++i) {
            if (strcmp(DictList.entries[i].cls, row.name) == 0) Find_DictCand(s, i, trail);
        }
    }
    for (int i = 0; i < NeRegexList.count && list.count < ENTITY_CAND_MAX; ++i)
        Find_RegexCand(s->norm_text, &NeRegexList.items[i], &list);
    return list.count;
}

int Search_DictPreCand_KOR(NluSentence* s) {
    Search_DictCand(s);
    GetPhoneNumber(s);
    return 1;
}

int Check_Invalid_DictCand_KOR(const char* text) {
    if (!new_nlu_info || !text) return 1;
    ENTITY_CAND_LIST& list = new_nlu_info->cand;
    const int n = Count(list.count, ENTITY_CAND_MAX);
    const int length = static_cast<int>(strnlen(text, DM_TEXT_SIZE));
    bool marked[ENTITY_CAND_MAX] = {};
    const auto other = [&](int i, auto test) {
        for (int j = 0; j < n; ++j) {
            if (j != i && test(list.cand[j])) return true;
        }
        return false;
    };
    for (int i = 0; i < n; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        if (strcmp(c.ne_name, "tm_minute") == 0 && strcmp(c.txt, kHalfHour) == 0) {
            marked[i] = !other(i, [&](const ENTITY_CAND& h) {
                return strcmp(h.ne_name, "tm_hour") == 0 && c.start - h.end <= 1;
            });
        } else if (strcmp(c.ne_name, "tm_others") == 0 && OneOf(c.txt, kDayTimes) && c.end >= 0 && c.end <= length) {
            const char* after = text + c.end;
            marked[i] = StartsWithOneOf(after, kWorship) ||
                        (StartsWithOneOf(after, kDayTimeEvents) &&
                         other(i, [&](const ENTITY_CAND& t) { return StartsWith(t.ne_name, "tm_") && t.end <= c.start; }));
        }
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!marked[i]) list.cand[kept++] = list.cand[i];
    }
    list.count = kept;
    return 1;
}

int Entity_Merge_KOR(NluSentence* s) {
    if (!s || !new_nlu_info) return 0;
    const ENTITY_CAND_LIST& cand = new_nlu_info->cand;
    const ENTITY_CAND_LIST& crf = new_nlu_info->crf_cand;
    s->ne_count = 0;
    for (int i = 0; i < Count(cand.count, ENTITY_CAND_MAX) && s->ne_count < DM_NE_MAX; ++i) {
        const ENTITY_CAND& c = cand.cand[i];
        if (c.iserror) continue;
        AppendNe(s, c, c.txt_out);
        if (strcmp(c.ne_name, "vc_number") == 0 || strcmp(c.ne_name, "vc_shortcut") == 0 ||
            strcmp(c.ne_name, "vc_visual") == 0)
            s->pattern_flag = 0;
    }
    for (int i = 0; i < Count(crf.count, ENTITY_CAND_MAX) && s->ne_count < DM_NE_MAX; ++i) {
        const ENTITY_CAND& c = crf.cand[i];
        if ((strcmp(c.ne_name, "lc_poi") == 0 && OneOf(c.txt_ns, kDeicticPlaces)) || strcmp(c.ne_name, "lc_here") == 0 ||
            (strcmp(c.ne_name, "fd_theme") == 0 && strcmp(c.txt, "설마") == 0) ||
            (strcmp(c.ne_name, "vc_contact") == 0 && OneOf(c.txt, kNotContacts)) ||
            (strcmp(c.ne_name, "bs_type") == 0 && strcmp(c.txt, "면") == 0))
            continue;
        int overlap = -1;
        for (int k = 0; k < s->ne_count && overlap < 0; ++k) {
            if (Overlaps(s->ne[k], c)) overlap = k;
        }
        if (overlap < 0) {
            AppendNe(s, c, c.txt_out);
            continue;
        }
        NeSpan& ne = s->ne[overlap];
        if (strcmp(ne.name, "bs_type") == 0 && ne.end == c.end && ne.start > c.start) {
            ne = {};
            Set_Named_Entity_By_Value(&ne, c.txt, c.ne_name, c.txt, c.kind, c.attr, c.start, c.end);
        }
    }
    Sort_Entity(s);
    Check_Invalid_NE(s);
    return s->ne_count;
}

int Entity_Merge_Local(NluSentence* s) {
    if (!s || !new_nlu_info) return 0;
    const ENTITY_CAND_LIST& cand = new_nlu_info->cand;
    const ENTITY_CAND_LIST& crf = new_nlu_info->crf_cand;
    s->ne_count = 0;
    for (int i = 0; i < Count(crf.count, ENTITY_CAND_MAX) && s->ne_count < DM_NE_MAX; ++i) {
        const ENTITY_CAND& c = crf.cand[i];
        if (c.iserror || (strcmp(c.ne_name, "lc_poi") == 0 && OneOf(c.txt_ns, kDeicticPlaces))) continue;
        AppendNe(s, c, c.txt);
    }
    for (int i = 0; i < Count(cand.count, ENTITY_CAND_MAX) && s->ne_count < DM_NE_MAX; ++i) {
        const ENTITY_CAND& c = cand.cand[i];
        bool overlap = false;
        for (int k = 0; k < s->ne_count && !overlap; ++k) overlap = Overlaps(s->ne[k], c);
        if (!overlap) AppendNe(s, c, c.txt);
    }
    Sort_Entity(s);
    Check_Invalid_NE(s);
    return s->ne_count;
}

int Search_Like_NE_KOR(const char* text, const char* cls, int threshold) {
    if (!text || !cls) return 0;
    return ForClass(cls, [&](const DictEntry& e) { return NLP_Get_Syllable_Score(text, e.key) >= threshold; }) ? 1 : 0;
}

int Search_PhonemeLike_NE(const char* text, const char* cls, int threshold, char* key_out, char* text_out) {
    if (key_out) key_out[0] = '\0';
    if (!text || !cls || !key_out || !text_out || strlen(text) >= DM_TEXT_SIZE) return 0;
    static char phonemes[DM_TEXT_SIZE * 3 + 1], entry_phonemes[DICT_FIELD_SIZE * 3 + 1];
    phonemes[0] = '\0';
    Transcription2PA(text, phonemes);
    const DictEntry* found = nullptr;
    ForClass(cls, [&](const DictEntry& e) {
        entry_phonemes[0] = '\0';
        Transcription2PA(e.key, entry_phonemes);
        if (Get_PhonemeScore(phonemes, entry_phonemes) < threshold) return false;
        found = &e;
        return true;
    });
    if (!found) return 0;
    xstrncpy(key_out, found->key, DICT_FIELD_SIZE);
    xstrncpy(text_out, found->text, DICT_FIELD_SIZE);
    return 1;
}
