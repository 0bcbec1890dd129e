// Word disambiguation. The normaliser runs it after its rules for Chinese and Japanese;
// it reads the database's lexicons, the context table and the rule set's character
// classes, and leaves merged tokens (and, in Japanese, part of speech, phonemes and
// accent connection) for the tagger, the pronounce module and the accent module.
#include <mvtp/disambiguation.h>

#if !MVTP_OLDER_VERSION

#include <mvtp/jpaccent.h>
#include <mvtp/strutil.h>
#include <mvtp/tpc.h>
#include <mvtp/tpdb.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A merged word is spoken as one: its position mark is made to reach the end of the last
// token it swallowed, so that play positions cover the whole word and not its first
// character. Marks that do not parse are left as they are.
void SpanMerged(MVTP_toxtoken *first, const MVTP_toxtoken *last) {
    int fc = 0, fb = 0, fnc = 0, fnb = 0, lc = 0, lb = 0, lnc = 0, lnb = 0;
    if (!MVTP_toxtoken_getcharpos(first, &fc, &fb, &fnc, &fnb) || !MVTP_toxtoken_getcharpos(last, &lc, &lb, &lnc, &lnb))
        return;
    const long long chars = fnc + (static_cast<long long>(lc) - fc), bytes = fnb + (static_cast<long long>(lb) - fb);
    if (lb < fb || lc < fc || chars > INT_MAX || bytes > INT_MAX) return;
    char name[64];
    const int n = std::snprintf(name, sizeof name, "%d_%d_%lld_%lld", lc, lb, chars, bytes);
    MVTP_toxtag_set_attrib(MVTP_toxtoken_gettag(first, "mark"), "name", 4, name, n);
}

constexpr int kNoNodes = -25000;
constexpr int kLargeTable = 1000;  // side from which the fallback rows use the large classes

// Candidates for text the lexicon lacks, by character class (-1: a lone character of no
// class; 0 to 9: the class expressions below, in order).
struct FallbackRow {
    int cls;
    int16_t ctxt_large, ctxt_small;
    int16_t weight;
    const char *pos;
};

constexpr FallbackRow kFallback[] = {
    {-1, 5, 5, 4190, "sg"},
    {2, 1345, 11, 10654, "ng"},  {2, 1343, 12, 15603, "nw"},  {2, 1353, 26, 16821, "nk"},
    {2, 1352, 39, 12412, "nk"},  {2, 1349, 127, 16639, "nk"}, {2, 1348, 68, 14827, "nk"},
    {3, 1343, 12, 15331, "nw"},
    {4, 1355, 13, 25847, "nf"},
    {1, 1345, 11, 11820, "ng"},  {1, 1353, 26, 16647, "nk"},  {1, 1352, 39, 12213, "nk"},
    {1, 1349, 127, 16137, "nk"}, {1, 1348, 68, 13239, "nk"},  {1, 3, 3, 14043, "oh"},
    {5, 1345, 11, 12341, "ng"},  {5, 1343, 12, 18559, "nw"},  {5, 1353, 26, 16369, " nk"},
    {5, 1352, 39, 13427, "nk"},  {5, 1349, 127, 16248, "nk"}, {5, 1348, 68, 13480, "nk"},
    {5, 3, 3, 15229, "oh"},
    {6, 1345, 11, 8360, "ng"},   {6, 1353, 26, 12609, "nk"},  {6, 1352, 39, 10280, "nk"},
    {6, 1349, 127, 12691, "nk"}, {6, 1348, 68, 9877, "nk"},   {6, 3, 3, 13115, "oh"},
    {7, 1355, 13, 26419, "nf"},
    {8, 1345, 11, 7019, "ng"},   {8, 1353, 26, 11718, "nk"},  {8, 1352, 39, 8031, "nk"},
    {8, 1349, 127, 11709, "nk"}, {8, 1348, 68, 9144, "nk"},
    {9, 1345, 11, 6975, "ng"},   {9, 1353, 26, 11651, "nk"},  {9, 1352, 39, 7965, "nk"},
    {9, 1349, 127, 11643, "nk"}, {9, 1348, 68, 9056, "nk"},
};

constexpr const char *kClassExpressions[] = {
    "mvtp_disambiguation_space",    "mvtp_disambiguation_alpha",    "mvtp_disambiguation_kanji",
    "mvtp_disambiguation_symbol",   "mvtp_disambiguation_numeric",  "mvtp_disambiguation_hiragana",
    "mvtp_disambiguation_katakana", "mvtp_disambiguation_kanjinumeric", "mvtp_disambiguation_cyrillic",
    "mvtp_disambiguation_greek",
};

// The class expressions as the Japanese rule set writes them. Each is one character class
// repeated to the word's end, so a word is of the class exactly when each of its characters
// is. A rule set's expression that compiles to the very bytes of its one here is answered
// character by character, from what this expression said of each character the first time
// it met it; an expression written any other way is run over the whole word.
constexpr const char *kOneClassExpressions[] = {
    "^\\s+$",           "^[A-Za-zＡ-Ｚａ-ｚ]+$",         "^\\p{Han}+$",
    "^[^\\p{L}\\p{N}\\s]+$", "^[0-9０-９]+$",              "^\\p{Hiragana}+$",
    "^[\\p{Katakana}ー]+$", "^[一二三四五六七八九十百千万]+$", "^\\p{Cyrillic}+$",
    "^\\p{Greek}+$",
};
constexpr int kClasses = static_cast<int>(std::size(kClassExpressions));
static_assert(std::size(kOneClassExpressions) == std::size(kClassExpressions));

// Characters remembered; a sentence meets far fewer. When three quarters are taken the
// memory starts afresh.
constexpr int kKnownSlots = 1024;

}  // namespace

struct MVTP_disamclasses {
    bool compiled;
    pcre *own[kClasses];        // kOneClassExpressions, compiled as a rule set compiles its own
    size_t own_size[kClasses];
    struct Known {
        uint32_t key;           // the character's bytes
        uint16_t member;        // bit k: of own[k]'s class
        bool used;
    } known[kKnownSlots];
    int nknown;
};

namespace {

// The rule set's class expressions, found by name, and which of them are ours (bit k).
struct ClassSet {
    pcre *re[kClasses] = {};
    unsigned ours = 0;
};

ClassSet FindClasses(MVTP_disambiguation *d) {
    ClassSet set;
    MVTP_disamclasses *c = d->classes;
    if (c && !c->compiled) {
        c->compiled = true;
        for (int k = 0; k < kClasses; ++k) {
            const char *err = nullptr;
            int at = 0;
            c->own[k] = pcre_compile(kOneClassExpressions[k], PCRE_UTF8, &err, &at, nullptr);
            if (c->own[k] && pcre_fullinfo(c->own[k], nullptr, PCRE_INFO_SIZE, &c->own_size[k]) != 0) c->own_size[k] = 0;
        }
    }
    for (int k = 0; k < kClasses; ++k) {
        set.re[k] = MVTP_nrules_getrgx(d->rules, kClassExpressions[k], -1);
        size_t n = 0;
        if (c && c->own[k] && set.re[k] && pcre_fullinfo(set.re[k], nullptr, PCRE_INFO_SIZE, &n) == 0 &&
            n == c->own_size[k] && std::memcmp(set.re[k], c->own[k], n) == 0)
            set.ours |= 1u << k;
    }
    return set;
}

// Bit k set when the character of n bytes at s is of our expression k's class.
unsigned Members(MVTP_disamclasses *c, const char *s, int n) {
    uint32_t key = 0;
    std::memcpy(&key, s, static_cast<size_t>(n));
    auto slot = [&]() {
        uint32_t h = (key * 2654435761u) >> 22;
        while (c->known[h].used && c->known[h].key != key) h = (h + 1) % kKnownSlots;
        return h;
    };
    uint32_t h = slot();
    if (c->known[h].used) return c->known[h].member;
    if (c->nknown >= kKnownSlots * 3 / 4) {
        for (MVTP_disamclasses::Known &k : c->known) k.used = false;
        c->nknown = 0;
        h = slot();
    }
    unsigned member = 0;
    int ov[30];
    for (int k = 0; k < kClasses; ++k)
        if (c->own[k] && pcre_exec(c->own[k], nullptr, s, n, 0, PCRE_NO_UTF8_CHECK, ov, 30) > 0 && ov[0] == 0 && ov[1] == n)
            member |= 1u << k;
    c->known[h] = {key, static_cast<uint16_t>(member), true};
    ++c->nknown;
    return member;
}

// The first class expression that matches the whole word, or -1.
int ClassOf(MVTP_disambiguation *d, const ClassSet &set, const char *word, int len) {
    // The expressions run without PCRE's own UTF-8 check: the word is checked once
    // here, not again for each expression as the rule set's matcher would.
    if (!d->rules || len < 0 || MVTP_check_utf8(word, len, nullptr) >= 0) return -1;
    // The check leaves characters of one to four bytes, none of them NUL.
    unsigned all = len > 0 ? set.ours : 0;
    for (int at = 0; all && at < len;) {
        int n = MVTP_u8_seqlen(word + at);
        all &= Members(d->classes, word + at, n);
        at += n;
    }
    int ov[30];
    for (int k = 0; k < kClasses; ++k) {
        if (!set.re[k]) continue;
        if (set.ours >> k & 1) {
            if (all >> k & 1) return k;
        } else if (pcre_exec(set.re[k], nullptr, word, len, 0, PCRE_NO_UTF8_CHECK, ov, 30) > 0 && ov[0] == 0 && ov[1] == len) {
            return k;
        }
    }
    return -1;
}

// Costs are held in 16 bits; a cell the table lacks (100,000) must stay a penalty, so
// values saturate instead of wrapping into a bonus.
int16_t Short(long v) { return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

MVTP_toxtoken *Tok(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }

int Chars(const char *s) { return s ? MVTP_u8_strlen(s) : 0; }

// Context class of punctuation before a run (its last character) or after it.
int PunctuationClass(const char *punc, bool before) {
    if (!punc || !*punc) return 0;
    char last = punc[std::strlen(punc) - 1];
    if (before && std::strchr("\"'(<[{", last)) return 6;
    if (!before && std::strchr("\"')>]}", last)) return 7;
    if (last == ',') return 10;
    if (last == '.') return 8;
    return 5;
}

bool StrongBreak(const MVTP_toxtoken *t) {
    const char *type = MVTP_toxtoken_tagval(t, "break", "type");
    return type && (type[0] == '3' || type[0] == '4');
}

bool EndsRun(const MVTP_toxtoken *t) { return *MVTP_toxtoken_getpstpunc(t) || StrongBreak(t); }

// The value of the entry's field "key..." up to white space; null when it has none.
const char *FieldValue(const char *entry, const char *key, int *len) {
    size_t klen = std::strlen(key);
    for (const char *p = entry; p && (p = std::strstr(p, key)); p += klen) {
        if (p != entry && !std::strchr(MVTP_WSPACE, p[-1])) continue;
        const char *v = p + klen;
        *len = static_cast<int>(std::strcspn(v, MVTP_WSPACE));
        return v;
    }
    return nullptr;
}

int FieldInt(const char *entry, const char *key, int absent) {
    int len = 0;
    const char *v = FieldValue(entry, key, &len);
    return v ? MVTP_atoi(v, len) : absent;
}

struct Search {
    MVTP_disambiguation *d;
    const char *text;
    int endclass;
    // The rule set's class expressions, found by name on the search's first unknown word.
    ClassSet classes;
    bool found_classes = false;

    int Cell(int a, int b) const { return MVTP_disamctxt_lookup(d->ctxt, a, b); }

    int AddNode(int chars, int bytes, int cost, int ctxt, int reading, const char *pos) {
        if (d->nfree >= MVTP_DISAM_POOL) {
            if (!d->pool_full) std::fprintf(stderr, "Critical error: the disambiguation features pool is full!\n");
            d->pool_full = 1;
            return 0;
        }
        MVTP_disamnode &n = d->nodes[d->nfree++];
        n = MVTP_disamnode{};
        n.chars = static_cast<uint16_t>(chars);
        n.bytes = static_cast<uint16_t>(bytes);
        n.cost = Short(cost);
        n.ctxt = Short(ctxt);
        n.next = -1;
        n.reading = reading;
        n.pos = pos;
        return 1;
    }

    int CharacterClass(const char *word, int len) {
        if (!d->rules) return -1;
        if (!found_classes) {
            classes = FindClasses(d);
            found_classes = true;
        }
        return ClassOf(d, classes, word, len);
    }

    // Candidate words starting at character start; 0 once the pool is full.
    int Candidates(int start, int depth) {
        MVTP_dystr *word = d->depth[std::min(depth, MVTP_DISAM_DEPTH - 1)];
        bool large = d->ctxt && d->ctxt->n >= kLargeTable;
        for (int chars = 1; chars <= MVTP_DISAM_PREFIX && start + chars <= d->nchars; ++chars) {
            int from = d->offsets[start], to = d->offsets[start + chars];
            if (std::memchr(text + from, ' ', static_cast<size_t>(to - from))) break;
            MVTP_dystr_replace(word, text + from, to - from);
            int len = 0, reading = 0, found = 0;
            for (const char *e = MVTP_lexmgr_lookup(d->lexmgr, MVTP_dystr_cstr(word), nullptr, nullptr, d->lkp, &len); e;
                 e = d->mode == 1 ? MVTP_lexmgr_lookup(d->lexmgr, nullptr, nullptr, nullptr, d->lkp, &len) : nullptr) {
                ++found;
                bool ok = d->mode == 1 ? AddNode(chars, to - from, -FieldInt(e, "weight_", 0), FieldInt(e, "ctxt_", -1),
                                                 reading++, nullptr)
                                       : AddNode(chars, to - from, 0, 0, 0, nullptr);
                if (!ok) return 0;
            }
            if (found || d->mode != 1) continue;
            int cls = CharacterClass(MVTP_dystr_cstr(word), to - from);
            if (cls < 0 && chars != 1) continue;
            for (const FallbackRow &row : kFallback)
                if (row.cls == cls && !AddNode(chars, to - from, -row.weight, large ? row.ctxt_large : row.ctxt_small, -1, row.pos))
                    return 0;
        }
        return 1;
    }

    // The best score of the text from character at, after a word of class c; *next the
    // best node there.
    int Run(int at, int depth, int c, int *next) {
        *next = -1;
        // Words begin after one space; a run's closing space is its end.
        int start = at < d->nchars && text[d->offsets[at]] == ' ' ? at + 1 : at;
        if (start >= d->nchars) return -Cell(c, endclass);
        MVTP_disampos &p = d->positions[at];
        if (depth >= MVTP_DISAM_DEPTH && p.first < 0) return -Cell(c, -1);
        if (p.first < 0) {
            p.first = d->nfree;
            if (!d->pool_full) Candidates(start, depth);
            p.count = d->nfree - p.first;
            for (int i = p.first + p.count - 1; i >= p.first; --i) {
                int child = -1;
                int after = start + d->nodes[i].chars;
                int cont = Run(after, depth + 1, d->nodes[i].ctxt, &child);
                d->nodes[i].cont = cont;
                d->nodes[i].next = child;
            }
        }
        if (p.count == 0) return kNoNodes;
        int best = -1;
        for (int i = p.first; i < p.first + p.count; ++i) {
            MVTP_disamnode &n = d->nodes[i];
            n.ctxtcost = Short(Cell(c, n.ctxt));
            n.total = n.cont + 100 * n.chars + n.cost - n.ctxtcost;
            if (best < 0 || Better(i, best)) best = i;
        }
        *next = best;
        return d->nodes[best].total;
    }

    bool Better(int i, int best) const {
        const MVTP_disamnode &a = d->nodes[i], &b = d->nodes[best];
        if (a.total != b.total) return a.total > b.total;
        int da = _find_depth(d->nodes, i), db = _find_depth(d->nodes, best);
        if (da != db) return da < db;
        return a.chars > b.chars;
    }
};

MVTP_toxtag *EnsureTag(MVTP_disambiguation *d, MVTP_toxtoken *t, const char *name, int kind) {
    if (MVTP_toxtag *g = MVTP_toxtoken_gettag(t, name)) return g;
    MVTP_toxtag *g = d->owner && d->owner->pool ? MVTP_toxpool_tag(d->owner->pool) : nullptr;
    if (!g) return nullptr;
    MVTP_toxtag_init(g, t, name, -1, kind);
    MVTP_toxtoken_addtag(t, g);
    return g;
}

void SetPos(MVTP_toxtoken *t, MVTP_toxtag *lex, const char *pos, int len) {
    if (lex) MVTP_toxtag_set_attrib(lex, "pos", 3, pos, len);
    MVTP_toxtoken_setpos(t, pos, len, nullptr, 0);
}

// Part of speech, phonemes and accent connection of the word the search put at token t.
void JapaneseWord(MVTP_disambiguation *d, MVTP_toxtoken *t) {
    MVTP_toxtag *jtag = EnsureTag(d, t, "jtag", MVTP_TAG_CLOSED);
    MVTP_toxtag *lex = EnsureTag(d, t, "lex", MVTP_TAG_STARTEND);
    if (lex) MVTP_toxtag_settype(lex, MVTP_TAG_STARTEND);
    auto no_accent = [&]() {
        if (!jtag) return;
        MVTP_toxtag_set_attrib(jtag, "acon", 4, "*", 1);
        MVTP_toxtag_set_attrib(jtag, "aconr", 5, "*", 1);
    };
    const MVTP_disamnode *n = d->ncopied > 0 ? &d->best[0] : nullptr;
    const char *norm = MVTP_toxtoken_getnorm(t);
    if (n && n->reading < 0) {
        if (n->pos) {
            SetPos(t, lex, n->pos, -1);
            no_accent();
        }
    } else if (n && static_cast<int>(std::strlen(norm)) == n->bytes) {
        int len = 0;
        const char *e = MVTP_lexmgr_lookup(d->lexmgr, norm, nullptr, nullptr, d->lkp, &len);
        for (int r = 0; e && r < n->reading; ++r) e = MVTP_lexmgr_lookup(d->lexmgr, nullptr, nullptr, nullptr, d->lkp, &len);
        int vlen = 0;
        const char *acon = e ? FieldValue(e, "acon_", &vlen) : nullptr;
        if (!e) {
            no_accent();
        } else if (acon) {
            std::string value(acon, static_cast<size_t>(vlen));
            char rule[MVTP_JPA_RULE_NAME];
            MVTP_accentjp_get_aconrule(value.c_str(), MVTP_dystr_cstr(d->scratch), rule, nullptr);
            if (jtag) {
                MVTP_toxtag_set_attrib(jtag, "acon", 4, value.c_str(), static_cast<int>(value.size()));
                MVTP_toxtag_set_attrib(jtag, "aconr", 5, rule, -1);
            }
            int plen = 0;
            if (const char *pos = FieldValue(e, "pos_", &plen)) {
                SetPos(t, lex, pos, plen);
                std::string phonemes(e, static_cast<size_t>(std::strcspn(e, MVTP_WSPACE)));
                std::replace(phonemes.begin(), phonemes.end(), '_', ' ');
                if (lex) MVTP_toxtag_set_attrib(lex, "phonemes", 8, phonemes.c_str(), static_cast<int>(phonemes.size()));
            }
        }
    } else {
        no_accent();
    }
    const char *pos = MVTP_toxtoken_getpos(t);
    MVTP_dystr_replace(d->scratch, pos ? pos : "", -1);
}

}  // namespace

int _find_depth(const MVTP_disamnode *nodes, int index) {
    int n = 0;
    // A path never revisits a node; the bound only keeps a damaged pool from looping.
    for (; index >= 0 && n <= MVTP_DISAM_POOL; index = nodes[index].next) ++n;
    return n;
}

int _find_length(const MVTP_disamnode *nodes, int index) {
    return index < 0 ? 0 : nodes[index].chars + _find_depth(nodes, index) - 1;
}

MVTP_disambiguation *MVTP_disambiguation_new(MVTP_tpc *c) {
    if (!c || !c->tpdb) return nullptr;
    auto *d = static_cast<MVTP_disambiguation *>(MVTP_calloc(1, sizeof(MVTP_disambiguation)));
    if (!d) return nullptr;
    d->name = "disambiguation";
    d->owner = c;
    d->nodes = static_cast<MVTP_disamnode *>(MVTP_calloc(MVTP_DISAM_POOL, sizeof(MVTP_disamnode)));
    d->positions = static_cast<MVTP_disampos *>(MVTP_calloc(MVTP_DISAM_TEXT + 2, sizeof(MVTP_disampos)));
    bool ok = d->nodes && d->positions;
    for (MVTP_dystr *&s : d->depth) ok &= (s = MVTP_dystr_new("", 0)) != nullptr;
    ok &= (d->scratch = MVTP_dystr_new("", 0)) != nullptr;
    ok &= (d->classes = static_cast<MVTP_disamclasses *>(MVTP_calloc(1, sizeof(MVTP_disamclasses)))) != nullptr;
    if (!ok || !MVTP_disambiguation_reset_tpdb(d, c)) {
        MVTP_disambiguation_delete(d);
        return nullptr;
    }
    MVTP_disambiguation_reset(d);
    return d;
}

void MVTP_disambiguation_delete(MVTP_disambiguation *d) {
    if (!d) return;
    MVTP_free(d->language);
    MVTP_free(d->region);
    MVTP_complkp_lkp_delete(d->lkp);
    MVTP_lexmgr_delete(d->lexmgr);
    MVTP_free(d->nodes);
    MVTP_free(d->positions);
    for (MVTP_dystr *s : d->depth) MVTP_dystr_delete(s);
    MVTP_dystr_delete(d->scratch);
    if (d->classes)
        for (pcre *re : d->classes->own) pcre_free(re);
    MVTP_free(d->classes);
    MVTP_free(d);
}

int MVTP_disambiguation_reset(MVTP_disambiguation *d) {
    if (!d) return 0;
    d->startclass = 0;
    return 1;
}

int MVTP_disambiguation_reset_tpdb(MVTP_disambiguation *d, MVTP_tpc *c) {
    if (!d) return 0;
    if (c) d->owner = c;
    MVTP_tpdb *db = d->owner ? d->owner->tpdb : nullptr;
    if (!db) return 0;
    const char *language = MVTP_tpdb_header_val(db, "LANGUAGE", 8);
    const char *region = MVTP_tpdb_header_val(db, "REGION", 6);
    MVTP_free(d->language);
    MVTP_free(d->region);
    d->language = MVTP_strndup(language ? language : "", -1);
    d->region = MVTP_strndup(region ? region : "", -1);
    MVTP_complkp_lkp_delete(d->lkp);
    MVTP_lexmgr_delete(d->lexmgr);
    d->lexmgr = MVTP_lexmgr_clone(MVTP_lexmgr_getlmgr(db));
    if (!d->lexmgr) d->lexmgr = MVTP_lexmgr_new();
    d->lkp = d->lexmgr ? MVTP_lexmgr_lkp_new(d->lexmgr) : nullptr;
    d->ctxt = static_cast<MVTP_disamctxt *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_DISAMCTXT:DEFAULT"));
    d->rules = static_cast<MVTP_nrules *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_NRULES:DEFAULT"));
    return d->language && d->region && d->lexmgr && d->lkp ? 1 : 0;
}

int MVTP_disambiguation_override_rules(MVTP_disambiguation *d, MVTP_nrules *rules) {
    if (!d) return 0;
    d->rules = rules;
    return 1;
}

int MVTP_disambiguation_character_class(MVTP_disambiguation *d, const char *word, int len) {
    if (!d || !word || !d->rules) return -1;
    return ClassOf(d, FindClasses(d), word, len);
}

int MVTP_disambiguation_word_disam_n(MVTP_disambiguation *d, const char *text, int *startclass, int endclass,
                                     int mode) {
    if (!d || !text || !d->lexmgr || !d->lkp) return 0;
    int len = static_cast<int>(strnlen(text, MVTP_DISAM_TEXT));
    d->nchars = 0;
    // Characters by their lead bytes; a character cut by the byte bound is left out.
    int end = 0;
    while (end < len) {
        int n = std::max(MVTP_u8_seqlen(text + end), 1);
        if (end + n > len) break;
        d->offsets[d->nchars++] = end;
        end += n;
    }
    d->offsets[d->nchars] = end;
    d->nfree = 0;
    d->ncopied = 0;
    d->pool_full = 0;
    d->mode = mode == 1 ? 1 : 0;
    for (int i = 0; i <= d->nchars; ++i) d->positions[i] = MVTP_disampos{-1, 0};
    for (MVTP_dystr *s : d->depth) MVTP_dystr_clear(s);
    std::memset(d->best, 0, sizeof d->best);
    int c = startclass ? *startclass : 0;
    Search search{d, text, endclass, ClassSet{}, false};
    int first = -1;
    search.Run(0, 0, c, &first);
    for (int i = first; i >= 0 && d->ncopied < MVTP_DISAM_PATH; i = d->nodes[i].next) d->best[d->ncopied++] = d->nodes[i];
    if (d->ncopied == 0) return 0;
    if (startclass) *startclass = d->best[0].ctxt;
    return d->best[0].chars;
}

MVTP_array *MVTP_disambiguation_process(MVTP_disambiguation *d, MVTP_array *tokens, int mode) {
    if (!d || !tokens) return tokens;
    bool japanese = std::strcmp(d->language, "ja") == 0;
    bool chinese = !japanese;
    int count = MVTP_voidparray_sz(tokens);
    int looked = (mode & 0xf) == 0 ? count - 3 : count;
    std::string run;
    for (int k = 0; k < looked; ++k) {
        MVTP_toxtoken *first = Tok(tokens, k);
        const char *norm = MVTP_toxtoken_getnorm(first);
        if (!norm || !*norm || (chinese && Chars(norm) > 1)) continue;
        if (*MVTP_toxtoken_getprepunc(first)) d->startclass = PunctuationClass(MVTP_toxtoken_getprepunc(first), true);
        // Gather the run.
        run.clear();
        int endclass = -1, last = k - 1;
        bool ended_by_mark = false;
        for (int j = k; j < looked && j - k < MVTP_DISAM_RUN; ++j) {
            MVTP_toxtoken *t = Tok(tokens, j);
            std::string s = MVTP_toxtoken_getnorm(t);
            for (size_t at; (at = s.find("\xe3\x80\x80")) != std::string::npos;) s.replace(at, 3, " ");
            if (s != MVTP_toxtoken_getnorm(t)) MVTP_toxtoken_set_norm(t, s.c_str(), static_cast<int>(s.size()));
            if (j == k && !s.empty() && s[0] == ' ') {
                MVTP_toxtoken_set_norm(t, "", 0);
                break;
            }
            if (j > k && chinese && (Chars(s.c_str()) != 1 || std::strcmp(MVTP_toxtoken_getmark(t), "m") == 0)) break;
            if (run.size() + s.size() > MVTP_DISAM_TEXT) break;
            run += s;
            if ((MVTP_toxtoken_getfeat(t, 0) || MVTP_toxtoken_getfeat(t, 1)) && run.size() < MVTP_DISAM_TEXT) run += ' ';
            last = j;
            if (*MVTP_toxtoken_getpstpunc(t)) {
                endclass = PunctuationClass(MVTP_toxtoken_getpstpunc(t), false);
                ended_by_mark = true;
                break;
            }
            if (StrongBreak(t)) {
                endclass = 0;
                ended_by_mark = true;
                break;
            }
        }
        if (last < k) continue;  // a leading space, now cleared
        int tokens_in_run = last - k + 1;
        bool searched = !(chinese && (tokens_in_run == 1 || (tokens_in_run == 2 && EndsRun(Tok(tokens, last)))));
        int n = searched ? MVTP_disambiguation_word_disam_n(d, run.c_str(), &d->startclass, endclass, japanese ? 1 : 0)
                         : Chars(norm);
        if (!searched) d->ncopied = 0;
        // Merge the word's following tokens into the first.
        int merged = k;
        if (n > 1) {
            std::string word = MVTP_toxtoken_getnorm(first);
            int held = Chars(word.c_str());
            for (int j = k + 1; held < n && j <= last; ++j) {
                MVTP_toxtoken *t = Tok(tokens, j);
                const char *s = MVTP_toxtoken_getnorm(t);
                word += s;
                held += Chars(s);
                MVTP_toxtoken_set_norm(t, "", 0);
                if (EndsRun(t)) d->startclass = PunctuationClass(MVTP_toxtoken_getpstpunc(t), false);
                merged = j;
            }
            MVTP_toxtoken_set_norm(first, word.c_str(), static_cast<int>(word.size()));
            if (merged > k) SpanMerged(first, Tok(tokens, merged));
        }
        if (japanese && !(mode & 0x10)) JapaneseWord(d, first);
        bool alone = ended_by_mark && last == k;
        if (alone || n < Chars(MVTP_toxtoken_getnorm(first))) {
            d->startclass = n == 1 && EndsRun(first) ? PunctuationClass(MVTP_toxtoken_getpstpunc(first), false) : 0;
            MVTP_dystr_clear(d->scratch);
        }
        k = merged;
    }
    return tokens;
}

#endif
