// The Korean extractors' frame: CP949 walking and keyword searches, the bounded copy of
// contents into the candidate list, and the operations several extractors share (span
// relations, ending adjustment, honorific bodies, the reply text). The rule entity hook's
// extractors call these on the analysed sentence of new_nlu_info.
#include "extract_frame.h"

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

#include <cstring>

namespace {

// ---- The frame's word lists ----

// Addressee endings and kinship words that make a message body polite.
const char* const kHonorificEndings[] = {"님", "씨", "쌤", "샘", "맘", "어른", "어르신", ""};
const char* const kHonorificKin[] = {
    "엄마", "어머니", "어무이", "오마니", "어무니", "엄니", "마덜", "마더", "마마", "마미",
    "아빠", "아버지", "아부지", "파파", "파덜", "파더", "할머니", "할매", "할미", "할아버지",
    "할배", "이모", "고모", "삼촌", "숙모", "형부", "매형", "처형", "담임", ""};
// Number words before "시": "세시냐" asks the hour, not a polite verb.
const char* const kSiStopwords[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "영", "다섯", "여섯",
                                    "일곱", "여덟", "아홉", "열", "한", "두", "세", "네", "몇", ""};
struct HonorificPair {
    const char* informal;
    const char* polite;
};
const HonorificPair kHonorificPairs[] = {
    {"갔냐", "갔어요"}, {"랬냐", "랬어요"}, {"었냐", "었어요"}, {"했냐", "했어요"}, {"왔냐", "왔어요"},
    {"끊냐", "끊어요"}, {"봤냐", "봤어요"}, {"없냐", "없어요"}, {"시냐", "시에요"}, {"꺼냐", "꺼에요"},
    {"모냐", "모에요"}, {"뭐냐", "뭐에요"}, {"이냐", "이에요"}, {"저냐", "저에요"}, {"되냐", "되요"},
    {"왜냐", "왜요"}, {"찮냐", "찮으세요"}, {"먹냐", "먹으세요"}, {"싶냐", "싶으세요"}, {"있냐", "있으세요"},
    {"웃냐", "웃으세요"}, {"많냐", "많으세요"}, {"고맙냐", "고마워요"}, {"가깝냐", "가까워요"},
    {"어렵냐", "어려워요"}, {"즐겁냐", "즐거워요"}, {"덥냐", "더워요"}, {"차갑냐", "차가워요"},
    {"춥냐", "추워요"}, {"무겁냐", "무거워요"}, {"어렵냐", "어려워요"}, {"무섭냐", "무서워요"},
    {"가냐", "가세요"}, {"나냐", "나세요"}, {"누구냐", "누구세요"}, {"보냐", "보세요"}, {"쁘냐", "쁘세요"},
    {"사냐", "사세요"}, {"어디냐", "어디세요"}, {"오냐", "오세요"}, {"자냐", "자세요"}, {"주냐", "주세요"},
    {"치냐", "치세요"}, {"프냐", "프세요"}, {"하냐", "하세요"},
};
// Words that end a relayed reply.
const char* const kReplyEndList[] = {"이라고 ", "고 전해", "고 답장", "고 회신", "고 말해", "고 얘기",
                                     "고 이야기", "고 전해", "고 알려", "고 보내", "고 대신", "고 메시지",
                                     "고 문자", "고 물어", "고 해", ""};
// A final "이" that is part of a greeting, not of the content.
const char* const kAdjustExceptPostxt[] = {"안녕이", ""};

int Len(const char* text) { return static_cast<int>(strnlen(text, DM_TEXT_SIZE)); }

bool BeginsWith(const char* text, int at, const char* word) {
    return strncmp(text + at, word, strlen(word)) == 0;
}

const PosWord* Morpheme(const NluSentence* s, int k) {
    return k >= 0 && k < s->pos_word_count && k < NLU_WORDS_MAX ? &s->pos_words[k] : nullptr;
}

bool TagIs(const NluSentence* s, int k, const char* tag) {
    const PosWord* w = Morpheme(s, k);
    return w && strcmp(w->tag, tag) == 0;
}

bool IsHonorificAddressee(const ENTITY_CAND* contact, const NluSentence* s) {
    if (!contact || !contact->txt[0]) return false;
    const int len = Len(contact->txt);
    for (int i = 0; kHonorificEndings[i][0]; ++i)
        if (ko_ends_with(contact->txt, len, kHonorificEndings[i])) return true;
    if (s && contact->end >= 0 && contact->end <= Len(s->norm_text)) {
        const int after = ko_skip_spaces(s->norm_text, contact->end);
        if (ko_row_at(s->norm_text, after, kHonorificEndings) >= 0) return true;
    }
    for (int i = 0; kHonorificKin[i][0]; ++i)
        if (ko_find(contact->txt, kHonorificKin[i], 0) >= 0) return true;
    return false;
}

int TrimmedLength(const char* text, int len) {
    while (len > 0 && text[len - 1] == ' ') --len;
    return len;
}

// content[0, keep) followed by tail, when that fits a candidate text.
int Rewrite(char* content, int keep, const char* tail) {
    const int tail_len = static_cast<int>(strlen(tail));
    if (keep + tail_len > KO_CONTENT_MAX) return 0;
    memmove(content + keep, tail, static_cast<size_t>(tail_len) + 1);
    return 1;
}

}  // namespace

// ---- CP949 characters ----

int ko_char_width(const char* text, int at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (!c) return 0;
    return c >= 0x81 && c <= 0xFE && text[at + 1] ? 2 : 1;
}

int ko_is_boundary(const char* text, int at) {
    int p = 0;
    while (p < at && text[p]) p += ko_char_width(text, p);
    return p == at ? 1 : 0;
}

int ko_boundary_floor(const char* text, int from, int limit) {
    int p = from;
    while (p < limit && text[p]) {
        const int w = ko_char_width(text, p);
        if (p + w > limit) break;
        p += w;
    }
    return p;
}

// ---- Keyword searches ----

int ko_find(const char* text, const char* word, int from) {
    if (!text || !word || !word[0]) return -1;
    const size_t n = strlen(word);
    // CP949 trail bytes look like lead bytes: a match is only real at a character start.
    for (int p = 0; text[p]; p += ko_char_width(text, p))
        if (p >= from && strncmp(text + p, word, n) == 0) return p;
    return -1;
}

int ko_find_row(const char* text, KoKeywordTable table, int from, int* row) {
    for (int i = 0; table[i][0]; ++i) {
        const int at = ko_find(text, table[i], from);
        if (at >= 0) {
            if (row) *row = i;
            return at;
        }
    }
    return -1;
}

int ko_keyword_end(const char* text, KoKeywordTable table, int from) {
    const int at = ko_find_row(text, table, from);
    if (at < 0) return -1;
    return at > 0 && text[at - 1] == ' ' ? at - 1 : at;
}

int ko_keyword_start(const char* text, KoKeywordTable table, int from) {
    int row = 0;
    const int at = ko_find_row(text, table, from, &row);
    if (at < 0) return -1;
    const int start = at + static_cast<int>(strlen(table[row]));
    return text[start] == ' ' ? start + 1 : start;
}

int ko_row_at(const char* text, int at, KoKeywordTable table) {
    if (!text || at < 0 || at > Len(text)) return -1;
    for (int i = 0; table[i][0]; ++i)
        if (BeginsWith(text, at, table[i])) return i;
    return -1;
}

int ko_row_equal(const char* word, KoKeywordTable table) {
    for (int i = 0; table[i][0]; ++i)
        if (strcmp(word, table[i]) == 0) return i;
    return -1;
}

int ko_ends_with(const char* text, int len, const char* suffix) {
    const int n = static_cast<int>(strlen(suffix));
    if (n == 0 || n > len) return 0;
    return memcmp(text + len - n, suffix, static_cast<size_t>(n)) == 0 && ko_is_boundary(text, len - n) ? 1 : 0;
}

int ko_skip_space(const char* text, int at) { return text[at] == ' ' ? at + 1 : at; }

int ko_skip_spaces(const char* text, int at) {
    while (text[at] == ' ') ++at;
    return at;
}

// ---- Contents ----

int ko_cut_80(const char* text, int start, int* end) {
    const int length = Len(text);
    if (*end > length) *end = length;
    // A content of 81 bytes would not fit the candidate either: it is cut like a longer one.
    if (*end - start <= KO_CONTENT_MAX) return 1;
    const int limit = start + KO_CONTENT_MAX;
    int space = limit;
    while (space >= 0 && text[space] != ' ') --space;
    if (space < 0) {
        *end = ko_boundary_floor(text, start, limit);
        return 1;
    }
    if (space <= start + KO_CUT_KEEP_MIN) return 0;
    *end = space;
    return 1;
}

int ko_copy_span(const char* text, int start, int end, char* out) {
    out[0] = '\0';
    const int length = Len(text);
    if (start < 0 || start >= length || end <= start) return start;
    if (end > length) end = length;
    const int stop = ko_boundary_floor(text, start, end < start + KO_CONTENT_MAX ? end : start + KO_CONTENT_MAX);
    memcpy(out, text + start, static_cast<size_t>(stop - start));
    out[stop - start] = '\0';
    return stop;
}

int ko_add_candidate(ENTITY_CAND_LIST* list, const char* word, const char* ne_name, int start, int end) {
    if (!list || !word || !word[0] || list->count >= ENTITY_CAND_MAX) return 0;
    if (!DictCand_add_new_entity(list, word, word, word, ne_name, start, end, 0)) return 0;
    DIALOG_LOG_PERSONAL("extracted %s [%s] %d-%d\n", ne_name, list->cand[list->count - 1].txt, start, end);
    return 1;
}

int ko_add_content(ENTITY_CAND_LIST* list, const NluSentence* sentence, const char* ne_name, int start, int end) {
    char word[DM_NE_TEXT_SIZE];
    const int stop = ko_copy_span(sentence->norm_text, start, end, word);
    return ko_add_candidate(list, word, ne_name, start, stop);
}

int ko_morpheme_at(const NluSentence* sentence, int position) {
    if (position < 0 || position > DM_TEXT_SIZE) return -1;
    const int k = sentence->pos_word_index[position];
    return Morpheme(sentence, k) ? k : -1;
}

// ---- Shared operations ----

int get_span_relation(int a, int b, int c, int d) {
    if (a >= d || c >= b) return -1;
    const int start_part = c == a ? 10 : (c < a ? 20 : 0);
    const int end_part = d == b ? 1 : (d < b ? 2 : 0);
    return start_part + end_part;
}

int adjust_ecs(const NluSentence* sentence, int* end) {
    const char* text = sentence->norm_text;
    const int e = *end;
    if (e < 0 || e >= Len(text)) return 1;
    if (BeginsWith(text, e, "라")) {
        const int k = ko_morpheme_at(sentence, e);
        if (k > 0 && !TagIs(sentence, k - 1, "COP")) {
            const bool ra_go = strcmp(sentence->pos_words[k].text, "라고") == 0;
            const bool after_stem = e >= 2 && ko_is_boundary(text, e - 2) &&
                                    (BeginsWith(text, e - 2, "느") || BeginsWith(text, e - 2, "리") ||
                                     BeginsWith(text, e - 2, "더"));
            if (ra_go || after_stem) *end = e + 2;
        }
    } else if (BeginsWith(text, e, "다")) {
        *end = e + 2;
    } else if (BeginsWith(text, e, "이")) {
        int k = ko_morpheme_at(sentence, e);
        if (k >= 1 && TagIs(sentence, k, "COP")) {
            k = k - 1;
        } else if (k < 0 || !TagIs(sentence, k + 1, "COP")) {
            return 1;
        }
        const char* word = sentence->pos_words[k].text;
        if (ko_ends_with(word, Len(word), "이") && ko_row_equal(word, kAdjustExceptPostxt) < 0) *end = e + 2;
    }
    return 1;
}

int adjust_honorific(char* content, int start, int end, const ENTITY_CAND* contact, const NluSentence* sentence) {
    (void)start;
    (void)end;
    if (!content || !IsHonorificAddressee(contact, sentence)) return 0;
    const int body = TrimmedLength(content, Len(content));
    if (body <= 2 || !ko_ends_with(content, body, "냐")) return 0;

    const int remain = TrimmedLength(content, body - 2);
    if (remain > 2 && ko_ends_with(content, remain, "시")) {
        const int before = TrimmedLength(content, remain - 2);
        bool number = false;
        for (int i = 0; kSiStopwords[i][0] && !number; ++i) number = ko_ends_with(content, before, kSiStopwords[i]);
        if (!number) return Rewrite(content, remain - 2, "세요");
    }
    if (remain > 2 && ko_ends_with(content, remain, "셨")) return Rewrite(content, remain, "어요");
    for (const HonorificPair& pair : kHonorificPairs) {
        if (ko_ends_with(content, body, pair.informal))
            return Rewrite(content, body - static_cast<int>(strlen(pair.informal)), pair.polite);
    }
    return 0;
}

int Get_Reply_Ment(NluSentence* sentence) {
    const char* text = sentence->norm_text;
    int cut = ko_find_row(text, kReplyEndList, 0);
    if (cut < 0) cut = Len(text);
    char reply[DM_NE_TEXT_SIZE];
    ko_copy_span(text, 0, cut, reply);
    NeSpan& ne = sentence->ne[0];
    ne = {};
    xstrncpy(ne.name, "vc_contents", sizeof(ne.name));
    xstrncpy(ne.text, reply, sizeof(ne.text));
    xstrncpy(ne.annotation, reply, sizeof(ne.annotation));
    sentence->ne_count = 1;
    DIALOG_LOG_PERSONAL("reply [%s]\n", reply);
    return 1;
}
