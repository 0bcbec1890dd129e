// Maximum-onset syllabification over a phone array: nuclei are found left to right (the
// longest legal one first), each takes the longest legal onset before it, and consonants
// before a word's first nucleus join it as onsets.
#include <mvtp/maxonset.h>

#include <mvtp/dystr.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Role values stored in each phone. A role of 0 means no pass has claimed the phone yet, and the
// later steps test for exactly that.
constexpr int kOnset = 2;
constexpr int kNucleus = 1;

// Counts separators, so a boundary suffix counts as one more phone: "s_t_r" gives 3 and "n_WB"
// gives 2. The lengths built from it are therefore upper bounds, which cost the search at most an
// extra try.
int Phones(const std::string &key) {
    int n = 1;
    for (char c : key) n += c == '_';
    return n;
}

void AppendPhone(MVTP_dystr *key, const MVTP_phone *p, bool stress) {
    if (MVTP_dystr_sz(key) > 0) MVTP_dystr_append(key, "_", 1);
    // The symbol may fill its whole array with no terminator, so its length is bounded by the
    // array size.
    MVTP_dystr_append(key, p->symbol, static_cast<int>(::strnlen(p->symbol, sizeof p->symbol)));
    if (stress && p->stress) MVTP_dystr_append(key, &p->stress, 1);
}

bool Known(const MVTP_dict *d, const MVTP_dystr *key) {
    return MVTP_dystr_sz(key) > 0 && MVTP_dict_lookup_word(d, MVTP_dystr_cstr(key), MVTP_dystr_sz(key)) > 0;
}

// The key of phones [from, to), marked by the boundaries it crosses. For a nucleus the
// last phone's own boundary is where the nucleus ends, not one it crosses.
void Key(MVTP_dystr *key, MVTP_array *a, int from, int to, bool stress, bool nucleus) {
    MVTP_dystr_clear(key);
    bool sb = false, wb = false;
    for (int k = from; k < to; ++k) {
        const MVTP_phone *p = MVTP_phonearray_idx(a, k);
        AppendPhone(key, p, stress);
        if (nucleus && k == to - 1) continue;
        sb = sb || p->sylend;
        wb = wb || p->wordend;
    }
    // A syllable boundary takes precedence over a word boundary. Since syllabification sets sylend
    // as it goes, a boundary placed for an earlier nucleus also turns later keys that cross it
    // into "_SB" keys.
    if (sb) MVTP_dystr_append(key, "_SB", 3);
    else if (wb) MVTP_dystr_append(key, "_WB", 3);
}

}  // namespace

MVTP_maxonset *MVTP_maxonset_new(void) {
    auto *t = static_cast<MVTP_maxonset *>(MVTP_calloc(1, sizeof(MVTP_maxonset)));
    if (!t) return nullptr;
    t->onsets = MVTP_dict_new_empty(64);
    t->nuclei = MVTP_dict_new_empty(64);
    if (!t->onsets || !t->nuclei) {
        // The struct came zeroed, so deletion skips whichever dictionary was not made.
        MVTP_maxonset_delete(t);
        return nullptr;
    }
    return t;
}

void MVTP_maxonset_delete(MVTP_maxonset *t) {
    if (!t) return;
    if (t->onsets) MVTP_dict_delete(t->onsets);
    if (t->nuclei) MVTP_dict_delete(t->nuclei);
    MVTP_free(t);
}

MVTP_maxonset *MVTP_deserialise_maxonset(const char *text) {
    if (!text) return nullptr;
    MVTP_maxonset *t = MVTP_maxonset_new();
    if (!t) return nullptr;
    bool first_nucleus = true;
    for (const char *p = text; *p;) {
        const char *end = std::strchr(p, '\n');
        if (!end) end = p + std::strlen(p);
        std::string line(p, static_cast<size_t>(end - p));
        p = *end ? end + 1 : end;
        if (line.empty() || line[0] == '#') continue;
        bool nucleus = line.compare(0, 2, "N_") == 0;
        std::string key = nucleus ? line.substr(2) : line;
        if (key.empty()) continue;
        if (nucleus) {
            // The last character alone decides whether a nucleus is marked: "a1_i0" is, "a" is
            // not. The first nucleus sets the table's marking. A later one that disagrees is
            // reported but still added.
            int marked = std::isdigit(static_cast<unsigned char>(key.back())) ? 1 : 0;
            if (first_nucleus) t->stressed = marked;
            else if (marked != t->stressed) std::printf("ERROR: Variation in nuclei stress marking\n");
            first_nucleus = false;
        }
        MVTP_dict *d = nucleus ? t->nuclei : t->onsets;
        int32_t &longest = nucleus ? t->maxnucleus : t->maxonset;
        // A failed add discards the whole table, so a caller never gets a partly filled one.
        if (!MVTP_dict_add_entry(d, key.c_str(), static_cast<int>(key.size()))) {
            MVTP_maxonset_delete(t);
            return nullptr;
        }
        if (Phones(key) > longest) longest = Phones(key);
    }
    return t;
}

MVTP_maxonset *MVTP_maxonset_readtxt(const char *path) {
    char *text = MVTP_file_text(path);
    if (!text) return nullptr;
    MVTP_maxonset *t = MVTP_deserialise_maxonset(text);
    MVTP_free(text);
    return t;
}

MVTP_maxonset *MVTP_maxonset_load_limit(FILE *file, int swap, long limit) {
    int32_t head[3];
    // The head is three 32-bit integers, 12 bytes, so a smaller limit is refused before anything
    // is read.
    if (!file || (limit >= 0 && limit < 12) || MVTP_int_read(file, head, 3, swap) != 3) return nullptr;
    auto *t = static_cast<MVTP_maxonset *>(MVTP_calloc(1, sizeof(MVTP_maxonset)));
    if (!t) return nullptr;
    t->stressed = head[0];
    t->maxonset = head[1];
    t->maxnucleus = head[2];
    int a = MVTP_dict_read(file, &t->onsets, swap, nullptr);
    // The nuclei follow the onsets in the stream, so they are read only once the onsets were read
    // whole. Both calls give the bytes they consumed, which are added to the head's 12 for the
    // limit check.
    int b = a > 0 ? MVTP_dict_read(file, &t->nuclei, swap, nullptr) : 0;
    // Lengths beyond the keys' own would only make the search try keys that cannot exist.
    if (a <= 0 || b <= 0 || (limit >= 0 && 12L + a + b > limit) || t->maxonset < 0 || t->maxnucleus < 0 ||
        t->maxonset > 255 || t->maxnucleus > 255) {
        MVTP_maxonset_delete(t);
        return nullptr;
    }
    return t;
}

MVTP_maxonset *MVTP_maxonset_load(FILE *file, int swap) { return MVTP_maxonset_load_limit(file, swap, -1); }

MVTP_maxonset *MVTPPy_maxonset_load(const char *path) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    MVTP_maxonset *t = MVTP_maxonset_load(f, 0);
    std::fclose(f);
    return t;
}

int MVTP_maxonset_write_sz(const MVTP_maxonset *t) {
    return t ? MVTP_dict_write_sz(t->onsets) + MVTP_dict_write_sz(t->nuclei) + 12 : 0;
}

char *MVTP_maxonset_write(const MVTP_maxonset *t, char *dst, const void *swap) {
    if (!t || !dst) return nullptr;
    int32_t head[3] = {t->stressed, t->maxonset, t->maxnucleus};
    // The order of head, onsets, nuclei must match what MVTP_maxonset_load_limit reads, and the 12
    // in MVTP_maxonset_write_sz must match this head.
    dst = MVTP_int_write(head, dst, 3, swap);
    dst = MVTP_dict_write(t->onsets, dst, swap);
    return dst ? MVTP_dict_write(t->nuclei, dst, swap) : nullptr;
}

int MVTPPy_maxonset_write(const MVTP_maxonset *t, MVTP_fixedbuf *out) {
    int need = MVTP_maxonset_write_sz(t);
    // Without a buffer the call only reports the size needed. With one it returns 1, or -1 when
    // the table is missing or the buffer too small.
    if (!out) return need;
    if (!t || out->size < need) return -1;
    return MVTP_maxonset_write(t, out->buf, nullptr) ? 1 : -1;
}

// Works in three passes: nuclei with their onsets, then consonants left before a word's first
// nucleus, then the marks where roles change. Phones are expected to come in with role 0, because
// a consonant that already has a role is not given another.
int MVTP_maxonset_syllabify(const MVTP_maxonset *t, MVTP_dystr *work, MVTP_array *a) {
    if (!t || !work) return 0;
    int n = MVTP_phonearray_sz(a);
    // An empty array counts as done, and leaving here keeps the first and last phone accesses
    // below in range.
    if (n == 0) return 1;
    auto P = [a](int i) { return MVTP_phonearray_idx(a, i); };
    for (int i = 0; i < n;) {
        int len = 0;
        for (int l = t->maxnucleus; l >= 1 && len == 0; --l) {
            // Near the end of the array several lengths clamp to the same span, so the length kept
            // is to - i, not l. With n = 3, i = 2 and l = 2, the nucleus found is 1 phone long.
            int to = i + l < n ? i + l : n;
            Key(work, a, i, to, t->stressed != 0, true);
            if (Known(t->nuclei, work)) len = to - i;
        }
        if (len == 0) {
            ++i;
            continue;
        }
        for (int k = i; k < i + len; ++k) P(k)->role = kNucleus;
        bool onset = false;
        // Tries the longest onset first. For "a1 s t r a0" with maxonset 3, the nucleus at i = 4
        // tries from = 1, finds "s_t_r", makes those three onsets and ends a syllable on a1.
        for (int k = t->maxonset; k >= 1 && !onset; --k) {
            int from = i - k > 0 ? i - k : 0;
            // Reached only when the nucleus opens the array and there is nothing before it to
            // take.
            if (from == i) break;
            Key(work, a, from, i, false, false);
            if (!Known(t->onsets, work)) continue;
            onset = true;
            for (int j = from; j < i; ++j)
                if (P(j)->role == 0) P(j)->role = kOnset;
            if (from > 0) P(from - 1)->sylend = 1;
        }
        // With no legal onset the syllable starts at the nucleus itself, so the phone just before
        // it closes the previous one.
        if (!onset && i > 0) P(i - 1)->sylend = 1;
        i += len;
    }
    P(n - 1)->sylend = 1;
    // The first phone has no predecessor, so it is settled outside the loop below. A lone phone
    // keeps the syllable end just set; otherwise the mark is cleared so that the phone joins what
    // follows.
    if (P(0)->role == 0 && !P(0)->wordend) {
        P(0)->role = kOnset;
        if (n == 1) return 1;
        P(0)->sylend = 0;
    }
    // The flag is true while the current word has not yet reached a nucleus. Unclaimed consonants
    // become onsets only then; after a nucleus they keep role 0 as codas.
    bool flag = P(0)->role != kNucleus || P(0)->wordend;
    for (int i = 1; i < n; ++i) {
        MVTP_phone *p = P(i);
        if (p->role == kNucleus) {
            flag = false;
        } else if (p->role == 0 && flag) {
            p->role = kOnset;
            if (P(i - 1)->wordend) P(i - 1)->sylend = 1;
            // Clearing the mark joins a leading consonant to the next phone. The last phone of a
            // word or of the array keeps its mark, so "s t r" alone becomes one run closed after
            // r.
            if (i != n - 1 && !p->wordend) p->sylend = 0;
        }
        // Set after the phone is handled, because the new word begins with the next one.
        if (p->wordend) flag = true;
    }
    // Runs last because it compares final roles; the mark goes on the phone before each change.
    for (int i = 0; i + 1 < n; ++i)
        if (P(i)->role != P(i + 1)->role) P(i)->rolemark = 1;
    return 1;
}
