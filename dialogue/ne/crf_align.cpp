// Token alignment: the analyser's tokens need not spell the analysis text byte for byte
// (numbers read out, spaces added, contractions), so their bytes are aligned with the
// text's by a monotone dynamic-programming search over five-byte windows and word
// numbers. The alignment gives labelled token runs their entity spans and every token
// its span and per-byte index in the normalised text.
#include <dialogue/crf_entity.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

#include <android/log.h>

#include <cstdio>
#include <cstring>

int32_t delta[CRF_ALIGN_TABLE][CRF_ALIGN_TABLE];
int32_t psi[CRF_ALIGN_TABLE][CRF_ALIGN_TABLE];

namespace {

constexpr int kWindowWeight[5] = {3, 10, 20, 10, 3};
constexpr int kFar = 100000;

// One side of the alignment; a two-byte character may take the sequence to 491 bytes.
struct Sequence {
    unsigned char byte[CRF_ALIGN_MAX + 2];
    int32_t value[CRF_ALIGN_MAX + 2];
    char mark[CRF_ALIGN_MAX + 2];   // A only: first letter of the token's label, 0 for "NONE"
    int n = 0;
};

// Where each token lies in A: its start (before a separating space), its first and
// last byte and the byte after it; -1 for a token that did not fit.
struct TokenSpan {
    int start, first, last, after;
};

void Push(Sequence* s, unsigned char byte, int32_t value, char mark) {
    s->byte[s->n] = byte;
    s->value[s->n] = value;
    s->mark[s->n] = mark;
    ++s->n;
}

void BuildTokens(const NluSentence* sentence, Sequence* a, TokenSpan* spans) {
    a->n = 0;
    const int count = sentence->pos_word_count < NLU_WORDS_MAX ? sentence->pos_word_count : NLU_WORDS_MAX;
    for (int q = 0; q < count; ++q) spans[q] = {-1, -1, -1, -1};
    for (int q = 0; q < count && a->n < CRF_ALIGN_MAX; ++q) {
        const PosWord& w = sentence->pos_words[q];
        spans[q].start = a->n;
        if (q > 0 && w.word_number != sentence->pos_words[q - 1].word_number)
            Push(a, ' ', sentence->pos_words[q - 1].word_number, a->n ? a->mark[a->n - 1] : 0);
        const char mark = strcmp(w.tagger_data, "NONE") != 0 ? w.tagger_data[0] : 0;
        const int first = a->n;
        for (const char* p = w.text; *p && a->n < CRF_ALIGN_MAX; ++p) Push(a, static_cast<unsigned char>(*p), w.word_number, mark);
        if (a->n > first) {
            spans[q].first = first;
            spans[q].last = a->n - 1;
        }
        spans[q].after = a->n;
    }
}

void BuildText(const char* text, Sequence* b) {
    b->n = 0;
    int32_t word = 0;
    const int length = static_cast<int>(strnlen(text, DM_TEXT_SIZE));
    for (int i = 0; i < length && b->n < CRF_ALIGN_MAX; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81) {
            Push(b, c, word, 0);
            if (i + 1 < length) Push(b, static_cast<unsigned char>(text[++i]), word, 0);
        } else if (c == ' ') {
            if (i > 0 && text[i - 1] != ' ') {
                Push(b, c, word, 0);
                ++word;
            }
        } else {
            Push(b, c, word, 0);
        }
    }
}

// Aligns A with B; path receives A's B positions and one entry after A's last byte.
void Align(const Sequence& a, const Sequence& b, int* path) {
    AlignTarget ta, tb;
    for (int s = 0; s < b.n; ++s) {
        GetTarget(&ta, a.byte, a.value, 0, a.n);
        GetTarget(&tb, b.byte, b.value, s, b.n);
        delta[0][s] = TargetCost2(&ta, &tb);
    }
    for (int q = 1; q < a.n; ++q) {
        GetTarget(&ta, a.byte, a.value, q, a.n);
        // The scan over every earlier column, folded: a jump from t to s > t + 1 costs
        // s - t, so the best far origin is the lowest t with the smallest delta - t.
        int far_best = kFar, far_t = -1;
        for (int s = 0; s < b.n; ++s) {
            if (s >= 2) {
                const int t = s - 2;
                if (far_t < 0 || delta[q - 1][t] - t < far_best) {
                    far_best = delta[q - 1][t] - t;
                    far_t = t;
                }
            }
            int best = kFar, from = 0;
            if (far_t >= 0 && far_best + s < best) {
                best = far_best + s;
                from = far_t;
            }
            if (s >= 1 && delta[q - 1][s - 1] < best) {
                best = delta[q - 1][s - 1];
                from = s - 1;
            }
            if (delta[q - 1][s] < best) {
                best = delta[q - 1][s];
                from = s;
            }
            GetTarget(&tb, b.byte, b.value, s, b.n);
            psi[q][s] = from;
            delta[q][s] = TargetCost2(&ta, &tb) + best;
        }
    }
    int best = kFar, end = 0;
    for (int s = 0; s < b.n; ++s)
        if (delta[a.n - 1][s] < best) {
            best = delta[a.n - 1][s];
            end = s;
        }
    path[a.n - 1] = end;
    for (int q = a.n - 1; q >= 1; --q) path[q - 1] = psi[q][path[q]];
    path[a.n] = path[a.n - 1] + 1;
}

void TrailFlags(const Sequence& b, bool* trail) {
    for (int i = 0; i <= b.n; ++i) trail[i] = false;
    for (int i = 0; i < b.n;) {
        if (b.byte[i] >= 0x81) {
            if (i + 1 <= b.n) trail[i + 1] = true;
            i += 2;
        } else {
            ++i;
        }
    }
}

// The normalised-text position of every analysis-text byte and of the one after the
// last: matching bytes advance the cursor, spaces stay on it, and any other byte maps
// to 0 (logged when asked).
void MapToNormal(const NluSentence* sentence, int* map, bool log) {
    const char* from = sentence->tagger_input;
    const char* to = sentence->norm_text;
    const int length = static_cast<int>(strnlen(from, DM_TEXT_SIZE));
    const int limit = static_cast<int>(strnlen(to, DM_TEXT_SIZE));
    int j = 0;
    for (int i = 0; i < length; ++i) {
        if (j < limit && from[i] == to[j]) {
            map[i] = j++;
        } else if (from[i] == ' ') {
            map[i] = j;
        } else {
            if (log)
                DIALOG_LOG_PERSONAL("ERROR: Adjust_Position_CRF [%d][%d] %s \n", i, j, from);
            map[i] = 0;
        }
    }
    for (int i = length; i <= DM_TEXT_SIZE; ++i) map[i] = j;
}

int Clamp(int v) { return v < 0 ? 0 : v > DM_TEXT_SIZE ? DM_TEXT_SIZE : v; }

}  // namespace

void GetTarget(AlignTarget* target, const unsigned char* bytes, const int32_t* values, int i, int n) {
    for (int k = 0; k < 5; ++k) {
        const int at = i - 2 + k;
        target->window[k] = at >= 0 && at < n ? bytes[at] : 0;
    }
    target->value = values[i];
}

int TargetCost2(const AlignTarget* a, const AlignTarget* b) {
    int cost = a->value != b->value ? 10 : 0;
    for (int k = 0; k < 5; ++k)
        if (a->window[k] != b->window[k]) cost += kWindowWeight[k];
    return cost;
}

int TransCost2(int from, int to) {
    if (to == from || to == from + 1) return 0;
    return to > from ? to - from : 1000;
}

int Viterbi_Decoding2(NluSentence* sentence) {
    static Sequence a, b;
    static TokenSpan spans[NLU_WORDS_MAX];
    static int path[CRF_ALIGN_MAX + 3];
    static bool trail[CRF_ALIGN_MAX + 3];
    if (!new_nlu_info) return 1;
    ENTITY_CAND_LIST& list = new_nlu_info->crf_cand;
    list.count = 0;
    BuildTokens(sentence, &a, spans);
    BuildText(sentence->tagger_input, &b);
    if (a.n == 0 || b.n == 0) return 1;
    Align(a, b, path);
    TrailFlags(b, trail);
    const int count = sentence->pos_word_count < NLU_WORDS_MAX ? sentence->pos_word_count : NLU_WORDS_MAX;
    for (int q = 0; q < count; ++q) {
        if (spans[q].first < 0) break;  // this token and the rest did not fit the alignment
        if (!a.mark[spans[q].first]) continue;
        int last = q;
        while (last + 1 < count && spans[last + 1].first >= 0) {
            const char* label = sentence->pos_words[last + 1].tagger_data;
            const size_t n = strlen(label);
            const char end_letter = n ? label[n - 1] : '\0';
            if (end_letter == 'B' || end_letter == 'E') break;
            ++last;
        }
        int start = path[spans[q].first];
        int end = path[spans[last].last] + 1;
        const bool after_previous = list.count > 0;
        const int previous_end = after_previous ? list.cand[list.count - 1].end : 0;
        if (start < b.n && trail[start]) start += after_previous && start < previous_end ? 1 : -1;
        if (end < b.n && trail[end]) --end;
        if (start < b.n && b.byte[start] == ' ') ++start;
        if (end >= 1 && end - 1 < b.n && b.byte[end - 1] == ' ') --end;
        if (after_previous && start < previous_end) ++start;
        if (start >= end) {
            __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "WARNNING: end <= start \n");
            return 1;
        }
        char text[DM_TEXT_SIZE];
        const int length = end - start < DM_TEXT_SIZE - 1 ? end - start : DM_TEXT_SIZE - 1;
        memcpy(text, b.byte + start, static_cast<size_t>(length));
        text[length] = '\0';
        char name[NLU_LONG_NAME_SIZE];
        xstrncpy(name, sentence->pos_words[last].tagger_data, sizeof name);
        const size_t name_length = strlen(name);
        name[name_length >= 2 ? name_length - 2 : 0] = '\0';
        ENTITY_CAND& c = list.cand[list.count++];
        Set_ENTITY_CAND(&c, text, text, text, name, start, end, 2, c.iserror, c.adjusted, c.attr);
        if (list.count > ENTITY_CAND_MAX - 1) {
            printf("WARNNING: CRFCand->num_entity(%d) <= MAX_NUM_ENTITY_PER_SENT(%d) \n", list.count, ENTITY_CAND_MAX);
            return 1;
        }
        q = last;
    }
    return 1;
}

int Align_Word_POS(NluSentence* sentence) {
    Viterbi_Decoding2(sentence);
    return 1;
}

int Adjust_Position_CRF(NluSentence* sentence) {
    static int map[DM_TEXT_SIZE + 1];
    if (!new_nlu_info) return 1;
    MapToNormal(sentence, map, true);
    ENTITY_CAND_LIST& list = new_nlu_info->crf_cand;
    for (int k = 0; k < list.count && k < ENTITY_CAND_MAX; ++k) {
        ENTITY_CAND& c = list.cand[k];
        const int end = Clamp(c.end - 1);
        c.start = map[Clamp(c.start)];
        c.end = map[end] + 1;
    }
    return 1;
}

int POS_Aligne(NluSentence* sentence) {
    static Sequence a, b;
    static TokenSpan spans[NLU_WORDS_MAX];
    static int path[CRF_ALIGN_MAX + 3];
    static bool trail[CRF_ALIGN_MAX + 3];
    static int map[DM_TEXT_SIZE + 1];
    BuildTokens(sentence, &a, spans);
    BuildText(sentence->tagger_input, &b);
    if (a.n == 0) return 0;
    while (b.n > 0 && b.value[b.n - 1] != a.value[a.n - 1]) --b.n;
    if (b.n == 0) return 0;
    Align(a, b, path);
    TrailFlags(b, trail);
    MapToNormal(sentence, map, false);
    const int count = sentence->pos_word_count < NLU_WORDS_MAX ? sentence->pos_word_count : NLU_WORDS_MAX;
    for (int q = 0; q < count; ++q) {
        PosWord& w = sentence->pos_words[q];
        // A token that did not fit the alignment sits where the aligned bytes end.
        int start = spans[q].start >= 0 ? path[spans[q].start] : path[a.n];
        int end = spans[q].after >= 0 ? path[spans[q].after] : path[a.n];
        if (start < b.n && trail[start]) ++start;
        if (end < b.n && trail[end]) ++end;
        if (start < b.n && b.byte[start] == ' ') ++start;
        if (end < start) start = end;
        if (start > 1 && start == end) start -= 2;
        w.start = map[Clamp(start)];
        w.end = map[Clamp(end)];
    }
    const int length = static_cast<int>(strnlen(sentence->norm_text, DM_TEXT_SIZE));
    for (int i = 0; i <= length; ++i) sentence->pos_word_index[i] = CRF_NO_TOKEN;
    for (int q = count - 1; q >= 0; --q)
        for (int i = sentence->pos_words[q].start; i < sentence->pos_words[q].end && i <= length; ++i)
            if (i >= 0) sentence->pos_word_index[i] = q;
    return 1;
}
