// The phrasing module. A call decides the break after each pending token but the last
// (whose break depends on the token after it, unless the input ends), finds the phrase
// ranges those breaks close, cuts ranges that are too long, and builds a spurt per closed
// range. Each spurt after the first starts with a carrier: an empty token that takes half
// of the pause before it and the closed tags after that pause.
#include <mvtp/phrasing.h>

#include <mvtp/prosody_markup.h>
#include <mvtp/strutil.h>


#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Error types handed to the logger: the first for a reset in the middle of an input, the second
// when a tag, token or spurt cannot be had for a phrase.
constexpr int kContextLost = 2;
constexpr int kNoObjects = 14;
constexpr int kSilenceLevel = 4;   // a token outside every markup span ends its phrase
constexpr int kSilenceTime = 200;  // ms

// The arrays are untyped and the casts check nothing, so Token and Spurt must be used only on
// arrays that hold that type.
MVTP_toxtoken *Token(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }
MVTP_toxspurt *Spurt(const MVTP_array *a, int i) { return static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(a, i)); }
MVTP_toxtag *Tag(const MVTP_toxtoken *t, int i) { return MVTP_toxtoken_tagidx(t, i); }
bool Named(const MVTP_toxtag *tag, const char *name) { return tag && std::strcmp(MVTP_toxtag_name(tag), name) == 0; }

// A missing key or controller gives the fallback, text that is no number gives 0, and a negative
// number loses its sign. A length of 0 has a meaning of its own: it switches that limit off.
int Setting(MVTP_tpc *c, const char *key, const char *fallback) {
    const char *v = c ? MVTP_configsettings_lookup(c->settings, "phrasing", 8, key, static_cast<int>(std::strlen(key)))
                      : nullptr;
    return std::abs(std::atoi(v ? v : fallback));
}

// Only the exact text "True" counts; an absent setting is false.
bool SettingTrue(MVTP_tpc *c, const char *key) {
    const char *v = c ? MVTP_configsettings_lookup(c->settings, "phrasing", 8, key, static_cast<int>(std::strlen(key)))
                      : nullptr;
    return v && std::strcmp(v, "True") == 0;
}

// A time text of a tag in milliseconds: "...ms" of at least four characters, else seconds.
int TimeMs(const char *text) {
    int len = static_cast<int>(std::strlen(text));
    // The value is read in thousandths, so "250ms" becomes 250000 and then 250, while "1.5" read
    // as seconds gives 1500 directly.
    if (len >= 4 && std::strcmp(text + len - 2, "ms") == 0) return MVTP_atoifp(text, len - 2, 3) / 1000;
    return MVTP_atoifp(text, len, 3);
}

void Report(MVTP_phrasing *p, int type, const char *message, const char *detail = nullptr) {
    if (p->owner) MVTP_logger_set_error(p->owner->logger, type, message, detail);
}

MVTP_toxpool *Pool(MVTP_phrasing *p) { return p->owner ? p->owner->pool : nullptr; }

// Feeds the current level and time into the rule lookup and takes the result back into the same
// variables, so successive calls for one token build on each other. A level of 0 means no break so
// far.
void Raise(const MVTP_phrasing *p, const char *key, int before, int *level, int *time) {
    MVTP_prules_get_break(p->pbreak, key, -1, before, *level, *time, level, time);
}

// A token is explicit when its markup settles the break: a spurt tag with an id, or a break tag
// that ends on it. For such a token punctuation, newlines and span edges are not consulted, even
// if no break tag is present.
bool IsExplicit(const MVTP_toxtoken *t) {
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        const MVTP_toxtag *tag = Tag(t, i);
        if (Named(tag, "spurt") && MVTP_toxtag_val(tag, "spurt_id")) return true;
        int k = MVTP_toxtag_type(tag);
        if (Named(tag, "break") && (k == MVTP_TAG_END || k == MVTP_TAG_STARTEND || k == MVTP_TAG_CLOSED)) return true;
    }
    return false;
}

// The breaks the markup of a token already gives: levels from their strengths, times in
// seconds, and the tags closed; a level of "0" takes them all away.
void ExplicitBreaks(MVTP_phrasing *p, MVTP_toxtoken *t) {
    // Level and time live outside the loop, so a strength given by one break tag also serves a
    // later break tag on the token that names none.
    int level = 0, time = 0;
    Raise(p, "DEFAULT", 1, &level, &time);
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        MVTP_toxtag *tag = Tag(t, i);
        if (!Named(tag, "break")) continue;
        const char *strength = MVTP_toxtag_val(tag, "strength");
        if (strength && *strength)
            MVTP_prules_get_break(p->pbreak, strength, -1, 0, 0, 0, &level, &time);
        const char *own = MVTP_toxtag_val(tag, "time");
        MVTP_toxtag_set_attrib_fixedpoint(tag, "time", 4, own ? TimeMs(own) : time, 3);
        if (!MVTP_toxtag_val(tag, "type")) MVTP_toxtag_set_attrib_int(tag, "type", 4, level);
        // A closed break still counts as explicit, so a token that stays pending comes through
        // here again in the next call. That is harmless: the type is already set and kept, and a
        // time of 250 ms, now stored in seconds, reads back as 250.
        MVTP_toxtag_settype(tag, MVTP_TAG_CLOSED);
        const char *type = MVTP_toxtag_val(tag, "type");
        if (type && std::strcmp(type, "0") == 0) {
            // The loop cannot go on after this, because the removal changes the tag list it walks.
            MVTP_toxtoken_removetag(t, "break");
            return;
        }
    }
}

bool IgnoresNewline(const MVTP_phrasing *p, const MVTP_toxtoken *t) {
#if MVTP_OLDER_VERSION
    (void)p;
    (void)t;
    return false;
#else
    const char *v = MVTP_toxtoken_tagval(t, "phrasing", "ignore_newline");
    // A tag on the token overrides the module's setting, and any value but "False" makes the
    // newline ignored.
    if (v) return std::strcmp(v, "False") != 0;
    return p->ignore_newline != 0;
#endif
}

// Raises the break for spans that meet at a token boundary. With here set, it looks at the token
// before the boundary and takes spans ending on it; otherwise at the token after it and takes
// spans starting there. A span of a single token counts on both sides.
void MarkupBreaks(const MVTP_phrasing *p, const MVTP_toxtoken *t, bool here, int *level, int *time) {
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        const MVTP_toxtag *tag = Tag(t, i);
        int k = MVTP_toxtag_type(tag);
        if (k != MVTP_TAG_STARTEND && k != (here ? MVTP_TAG_END : MVTP_TAG_START)) continue;
        if (Named(tag, "p")) Raise(p, "strong", 0, level, time);
        else if (Named(tag, "s")) Raise(p, "medium", 0, level, time);
        else if (Named(tag, "spurt")) Raise(p, "weak", 0, level, time);
    }
}

void AddBreak(MVTP_phrasing *p, MVTP_toxtoken *t, int level, int time) {
    MVTP_toxtag *tag = MVTP_toxpool_tag(Pool(p));
    if (tag && MVTP_toxtag_newbreak(tag, t, level, time)) MVTP_toxtoken_addtag(t, tag);
    else Report(p, kNoObjects, "No tokens/spurts available for phrasing");
}

// The break after pending token j of n, count of them processed.
void TokenBreak(MVTP_phrasing *p, int j, int count, int n, int mode) {
    MVTP_toxtoken *t = Token(p->pending, j);
    MVTP_toxtoken *next = j + 1 < n ? Token(p->pending, j + 1) : nullptr;
#if !MVTP_OLDER_VERSION
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i)
        if (Named(Tag(t, i), "fbreak")) {
            // Renamed and typed this way, the tag passes IsExplicit below and is handled like a
            // break from the markup.
            MVTP_toxtag_set_name(Tag(t, i), "break", 5);
            MVTP_toxtag_settype(Tag(t, i), MVTP_TAG_STARTEND);
        }
#endif
    if (IsExplicit(t)) {
        ExplicitBreaks(p, t);
        return;
    }
    // Break tags still here are of a type IsExplicit does not accept. They go before the break is
    // worked out, so that the token does not end up with two.
    MVTP_toxtoken_removetag(t, "break");
    int level = 0, time = 0;
    // Context is 1 only when no earlier tokens were pending, so this applies to the very first
    // token of an input and not to a carrier left by the previous call.
    if (j == 0 && p->context == 1) Raise(p, "DEFAULT", 1, &level, &time);
    else if (MVTP_toxtoken_getfeat(t, 1) && j != count - 1 && !IgnoresNewline(p, t))
        Raise(p, "newline", 0, &level, &time);
    // With mode 0 the last pending token is held back, so j reaches n - 1 only when the input
    // ends. Text that stops without punctuation then still gets a default break in modes 1 and 2.
    if (j == n - 1 && !*MVTP_toxtoken_getpstpunc(t) && (mode == 1 || mode == 2)) Raise(p, "DEFAULT", 0, &level, &time);
    MVTP_prules_punc_break(p->pbreak, MVTP_toxtoken_getpstpunc(t), next ? MVTP_toxtoken_getprepunc(next) : "", &level,
                           &time);
    MarkupBreaks(p, t, true, &level, &time);
    // The last processed token does not look at the markup of the one after it. If nothing else
    // gives it a break, it stays pending and is decided again in the next call, where it is
    // normally no longer last.
    if (next && j != count - 1) MarkupBreaks(p, next, false, &level, &time);
    if (level != 0) AddBreak(p, t, level, time);
}

// True if a span goes on past this token. Spans that end on it, and closed tags, do not hold the
// phrase open.
bool InsideSpan(const MVTP_toxtoken *t) {
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        int k = MVTP_toxtag_type(Tag(t, i));
        if (k == MVTP_TAG_START || k == MVTP_TAG_MID) return true;
    }
    return false;
}

// Fills ranges with flat pairs of start and exclusive end. They begin at 1 because pending token 0
// is the carrier. With count 6 and a break on token 3, mode 0 gives 1,4,4,-1, where -1 marks a
// phrase still open; at the end of input it gives 1,4,4,6.
void ComputeRanges(MVTP_phrasing *p, int count, int mode) {
    MVTP_intarray_clear(p->ranges);
    MVTP_intarray_add(p->ranges, 1);
    for (int j = 1; j < count; ++j) {
        MVTP_toxtoken *t = Token(p->pending, j);
        bool ends = MVTP_toxtoken_gettag(t, "break") != nullptr;
        // This adds a break tag to the token, so the function changes its input. Repeated calls
        // are fine, since the next one finds that tag and adds no second.
        if (!ends && j != count - 1 && !InsideSpan(t)) {
            AddBreak(p, t, kSilenceLevel, kSilenceTime);
            ends = true;
        }
        if (ends) {
            MVTP_intarray_add(p->ranges, j + 1);
            MVTP_intarray_add(p->ranges, j + 1);
        }
    }
    MVTP_intarray_add(p->ranges, -1);
    if (mode != 0) {
        int k = MVTP_intarray_sz(p->ranges);
        MVTP_intarray_replace(p->ranges, k - 1, count);
        // A break on the last token leaves an empty range behind it.
        if (k >= 2 && MVTP_intarray_idx(p->ranges, k - 2) >= count) MVTP_intarray_delete_range(p->ranges, k - 2, 2);
    }
}

// The best of the nine "left_right" keys over token m and the token after it.
int CutScore(MVTP_phrasing *p, int m) {
    MVTP_toxtoken *a = Token(p->pending, m), *b = Token(p->pending, m + 1);
    // Without a following word there is nothing to cut before, and 0 is the score that never wins.
    if (!b || !*MVTP_toxtoken_getnorm(b)) return 0;
    auto tag = [](const MVTP_toxtoken *t) {
        std::string pos = MVTP_toxtoken_getpos(t);
        // Only the part of the tag before its first underscore goes into the key, since the
        // underscore also separates left from right; a tag without one is used whole.
        return pos.substr(0, pos.find('_'));
    };
    const std::string left[3] = {"", tag(a), MVTP_toxtoken_getnorm(a)};
    const std::string right[3] = {"", tag(b), MVTP_toxtoken_getnorm(b)};
    int best = 0;
    for (const std::string &l : left)
        for (const std::string &r : right) {
            std::string key = l + "_" + r;
            int s = MVTP_prules_get_prule(p->prules, key.c_str());
            if (s > best) best = s;
        }
    return best;
}

// Each pass finds the first range over the limit, puts one break into it and starts over, so a
// very long phrase is cut piece by piece from its front. A limit of 0 turns cutting off.
void CutLongPhrases(MVTP_phrasing *p, int count, int n, int mode) {
    int limit = p->max_phrase_length, window = p->phrase_length_window;
    if (limit == 0) return;
    // The bound on the passes ends the loop even if no break tag can be had and the range
    // therefore never gets shorter.
    for (int guard = 0; guard <= n; ++guard) {
        ComputeRanges(p, count, mode);
        int cut = -1;
        const char *how = "forced";
        for (int r = 0; r + 1 < MVTP_intarray_sz(p->ranges); r += 2) {
            int g = MVTP_intarray_idx(p->ranges, r), e = MVTP_intarray_idx(p->ranges, r + 1);
            // An open range is measured up to n, including the token held back. The latest
            // possible cut is then still a processed token: with start 1, limit 30 and n 32, the
            // length is 31 and the forced cut falls on token 30, the last one processed.
            if ((e < 0 ? n : e) - g <= limit) continue;
            MVTP_intarray_clear(p->scores);
            int best = 0;
            // Searches backwards from just under the limit. With start 1, limit 30 and window 10,
            // it tries tokens 29 down to 21. As only a higher score replaces the best, a tie goes
            // to the later token, which gives the longer phrase.
            for (int m = g + limit - 2; m >= g + limit - window && m >= g; --m) {
                int s = CutScore(p, m);
                MVTP_intarray_add(p->scores, s);
                if (s > best) {
                    best = s;
                    cut = m;
                }
            }
            if (best > 0) how = "rule";
            else cut = g + limit - 1;
            break;
        }
        if (cut < 0) return;
        MVTP_toxtoken *t = Token(p->pending, cut);
        MVTP_toxtag *info = MVTP_toxpool_tag(Pool(p));
        if (info && MVTP_toxtag_init(info, t, "tpinfo", 6, MVTP_TAG_CLOSED)) {
            // Records whether a rule or the limit made the cut. It is added ahead of the break, so
            // ShareFinalPause, which moves only closed tags behind the break, leaves it on this
            // token.
            MVTP_toxtag_set_attrib(info, "phrasing", 8, how, -1);
            MVTP_toxtoken_addtag(t, info);
        }
        int level = 0, time = 0;
        MVTP_prules_get_break(p->pbreak, "FORCED", -1, 0, 0, 0, &level, &time);
        AddBreak(p, t, level, time);
    }
}

// Half of the phrase's final pause, and the closed tags after it, go to the next carrier.
void ShareFinalPause(MVTP_phrasing *p, MVTP_toxtoken *last, MVTP_toxtoken *carrier) {
    int at = -1;
    for (int i = MVTP_toxtoken_notags(last) - 1; i >= 0 && at < 0; --i)
        if (Named(Tag(last, i), "break") && MVTP_toxtag_type(Tag(last, i)) == MVTP_TAG_CLOSED) at = i;
    // Without a closed break there is no pause to share, and no tag moves.
    if (at < 0) return;
    // The carrier is a fresh token: appending keeps the moved tags in their order.
    for (int i = at + 1; i < MVTP_toxtoken_notags(last);) {
        MVTP_toxtag *tag = Tag(last, i);
        if (MVTP_toxtag_type(tag) != MVTP_TAG_CLOSED) {
            ++i;
            continue;
        }
        // The next tag slides into position i, so i is not advanced. Only tags behind the break
        // are taken out, which keeps its index valid.
        MVTP_voidparray_remove_item(last->tags, i);
        MVTP_toxtoken_addtag(carrier, tag);
    }
    MVTP_toxtag *br = Tag(last, at);
    const char *time = MVTP_toxtag_val(br, "time");
    // Integer division: 200 ms becomes 100 on each side, and 125 ms becomes 62 on each side.
    int half = (time ? TimeMs(time) : 0) / 2;
    const char *type = MVTP_toxtag_val(br, "type");
    MVTP_toxtag_set_attrib_fixedpoint(br, "time", 4, half, 3);
    MVTP_toxtag *copy = MVTP_toxpool_tag(Pool(p));
    if (copy && MVTP_toxtag_newbreak(copy, carrier, type ? std::atoi(type) : 0, half)) {
        if (type) MVTP_toxtag_set_attrib(copy, "type", 4, type, -1);
        // The pause goes in front of the tags moved above, the same order they had on the last
        // token.
        MVTP_toxtoken_addtag_front(carrier, copy);
    }
}

// Makes the spans on each side of a phrase boundary complete in themselves. A span over tokens 3
// to 6, typed start, mid, mid, end and cut after token 4, becomes start, end, start, end. The
// after token is null when the input stops here.
void CloseSpans(MVTP_toxtoken *last, MVTP_toxtoken *after) {
    for (int i = 0; i < MVTP_toxtoken_notags(last); ++i) {
        MVTP_toxtag *tag = Tag(last, i);
        if (MVTP_toxtag_type(tag) == MVTP_TAG_START) MVTP_toxtag_settype(tag, MVTP_TAG_STARTEND);
        else if (MVTP_toxtag_type(tag) == MVTP_TAG_MID) MVTP_toxtag_settype(tag, MVTP_TAG_END);
    }
    for (int i = 0; after && i < MVTP_toxtoken_notags(after); ++i) {
        MVTP_toxtag *tag = Tag(after, i);
        if (MVTP_toxtag_type(tag) == MVTP_TAG_MID) MVTP_toxtag_settype(tag, MVTP_TAG_START);
        else if (MVTP_toxtag_type(tag) == MVTP_TAG_END) MVTP_toxtag_settype(tag, MVTP_TAG_STARTEND);
    }
}

// Turns each closed range into a spurt made of the current carrier and the range's tokens. The
// ranges index the pending array as it stood when they were computed, so nothing is removed from
// it until the loop is done.
void BuildSpurts(MVTP_phrasing *p, int n, int mode) {
    MVTP_tpc *c = p->owner;
    MVTP_toxtoken *carrier = Token(p->pending, 0);
    int consumed = 0;
    int ranges = MVTP_intarray_sz(p->ranges);
    for (int r = 0; r + 1 < ranges; r += 2) {
        int i = MVTP_intarray_idx(p->ranges, r), e = MVTP_intarray_idx(p->ranges, r + 1);
        if (e < 0) break;
        // Only the final range of an ended input has nothing following it, so it needs no new
        // carrier and keeps its whole pause.
        bool last_of_input = mode != 0 && r + 2 >= ranges;
        MVTP_toxspurt *s = MVTP_toxpool_spurt(Pool(p));
        MVTP_toxtoken *next_carrier = last_of_input || !s ? nullptr : MVTP_toxpool_token(Pool(p));
        // Both objects are obtained before any token is touched. On failure the spurts already
        // built stand, and the remaining tokens stay in the pending array from the last consumed
        // position.
        if (!s || (!last_of_input && !next_carrier)) {
            if (s) MVTP_toxspurt_clear(s);
            Report(p, kNoObjects, "No tokens/spurts available for phrasing");
            break;
        }
        MVTP_toxspurt_setparent(s, p);
        MVTP_toxspurt_setid(s, c ? c->spurt_id++ : 0);
        MVTP_toxspurt_set_jobid(s, c ? c->jobid : "");
        MVTP_voidparray_add(p->built, s);
        MVTP_toxspurt_add(s, carrier);
        for (int k = i; k < e; ++k) MVTP_toxspurt_add(s, Token(p->pending, k));
        MVTP_prosody_split(p->pending, i, e - 1);
        for (int k = 0; k < MVTP_voidparray_sz(s->tokens); ++k) MVTP_prosody_prepare(Token(s->tokens, k), Pool(p));
        MVTP_toxtoken *last = Token(p->pending, e - 1);
        if (next_carrier) {
            next_carrier->parent = p->pending;
            ShareFinalPause(p, last, next_carrier);
        }
        CloseSpans(last, e < n ? Token(p->pending, e) : nullptr);
        consumed = e;
        carrier = next_carrier;
    }
    if (consumed == 0) return;
    // The new carrier takes index 0 in front of the unconsumed tokens, which is where
    // ComputeRanges and the next call expect it.
    MVTP_voidparray_delete_range(p->pending, 0, consumed);
    if (carrier) MVTP_voidparray_insert_item(p->pending, carrier, 0);
}

// Numbers the spurts of one utterance from 1 and gives each the total. The total is known only
// once the utterance is complete, which is why spurts wait in built until then.
void NumberUtterance(MVTP_array *built, int from, int to, MVTP_array *released) {
    for (int k = from; k < to; ++k) {
        MVTP_toxspurt *s = Spurt(built, k);
        s->counters[MVTP_SPURT_PHRASE] = k - from + 1;
        s->counters[MVTP_SPURT_PHRASES] = to - from;
        MVTP_voidparray_add(released, s);
    }
}

// An utterance ends at a spurt whose last token has a break of type 4, or when it reaches the
// maximum number of spurts. With a maximum of 10, the spurts at 0 to 9 are released together. A
// maximum of 0 leaves only the break to decide, and the end of input releases the rest.
void ReleaseUtterances(MVTP_phrasing *p, int mode) {
    int from = 0, n = MVTP_voidparray_sz(p->built);
    for (int k = 0; k < n; ++k) {
        MVTP_array *tokens = Spurt(p->built, k)->tokens;
        const char *type = MVTP_toxtoken_tagval(Token(tokens, MVTP_voidparray_sz(tokens) - 1), "break", "type");
        bool ends = (type && std::strcmp(type, "4") == 0) ||
                    (p->max_utterance_length > 0 && k + 1 - from >= p->max_utterance_length);
        if (ends) {
            NumberUtterance(p->built, from, k + 1, p->released);
            from = k + 1;
        }
    }
    if (mode != 0 && from < n) {
        NumberUtterance(p->built, from, n, p->released);
        from = n;
    }
    MVTP_voidparray_delete_range(p->built, 0, from);
}

}  // namespace

MVTP_phrasing *MVTP_phrasing_new(MVTP_tpc *c) {
    auto *p = static_cast<MVTP_phrasing *>(MVTP_calloc(1, sizeof(MVTP_phrasing)));
    if (!p) return nullptr;
    p->name = "phrasing";
    p->owner = c;
    // Set before the reset below, which would otherwise report a lost context for a new object.
    p->context = 1;
    p->max_phrase_length = Setting(c, "max_phrase_length", "30");
    p->max_utterance_length = Setting(c, "max_utterance_length", "10");
    p->phrase_length_window = Setting(c, "phrase_length_window", "10");
    const char *by = c ? MVTP_configsettings_lookup(c->settings, "phrasing", 8, "by_utterance", 12) : nullptr;
    // Unlike the other switches this one is on when the setting is absent.
    p->by_utterance = !by || std::strcmp(by, "True") == 0;
#if !MVTP_OLDER_VERSION
    p->ignore_newline = SettingTrue(c, "ignore_newline");
#else
    (void)SettingTrue;
#endif
    p->pending = MVTP_voidparray_new();
    p->built = MVTP_voidparray_new();
    p->released = MVTP_voidparray_new();
    p->scratch = MVTP_dystr_newcustom("", 0, 64, 1024);
    p->ranges = MVTP_intarray_new();
    p->kept = MVTP_voidparray_new();
    p->scores = MVTP_intarray_newcustom(p->phrase_length_window, 8, 64);
    if (c && MVTP_logger_modulelogging(c->logger)) p->log = MVTP_dystr_new("", 0);
    // The log is not checked, because its users test for null. Deleting a half-made object works
    // since the memory starts zeroed and the delete function skips null members.
    if (!p->pending || !p->built || !p->released || !p->scratch || !p->ranges || !p->kept || !p->scores) {
        MVTP_phrasing_delete(p);
        return nullptr;
    }
    MVTP_phrasing_reset(p, c);
    MVTP_phrasing_reset_tpdb(p, c);
    return p;
}

// Prepares for a new input and drops whatever is still pending. A context of 0 means the last call
// left tokens waiting for more, so that loss is reported.
int MVTP_phrasing_reset(MVTP_phrasing *p, MVTP_tpc *c) {
    if (!p) return 0;
    if (!p->context && c) MVTP_logger_set_error(c->logger, kContextLost, "Phrasing context lost", nullptr);
    p->context = 1;
    MVTP_dystr_clear(p->scratch);
    if (p->log) MVTP_dystr_clear(p->log);
    MVTP_voidparray_clear(p->pending);
    MVTP_intarray_clear(p->ranges);
    if (p->by_utterance) MVTP_voidparray_clear(p->built);
    MVTP_voidparray_clear(p->released);
    return 1;
}

// Points the module back at the tables of the controller's database. A private break table is
// deleted first, and the rules added to it go with it. The pointers are kept as they are until the
// next call, so this has to run again when the database changes.
int MVTP_phrasing_reset_tpdb(MVTP_phrasing *p, MVTP_tpc *c) {
    if (!p) return 0;
    if (p->owns_pbreak) MVTP_pbreak_delete(p->pbreak);
    p->owns_pbreak = 0;
    MVTP_tpdb *db = c ? c->tpdb : nullptr;
    p->pbreak = static_cast<MVTP_pbreak *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_PBREAK:DEFAULT"));
    p->prules = static_cast<MVTP_prules *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_PRULES:DEFAULT"));
    return 1;
}

void MVTP_phrasing_delete(MVTP_phrasing *p) {
    if (!p) return;
    // The break table is freed only if it is the module's own copy; otherwise it belongs to the
    // database, as the prules do.
    if (p->owns_pbreak) MVTP_pbreak_delete(p->pbreak);
    for (MVTP_array *a : {p->pending, p->built, p->released, p->kept})
        if (a) MVTP_voidparray_delete(a);
    for (MVTP_array *a : {p->ranges, p->scores})
        if (a) MVTP_intarray_delete(a);
    for (MVTP_dystr *d : {p->scratch, p->log})
        if (d) MVTP_dystr_delete(d);
    MVTP_free(p);
}

#if !MVTP_OLDER_VERSION
namespace {

// A copy of a break table through its stored form.
MVTP_pbreak *CopyOf(const MVTP_pbreak *b) {
    const int size = MVTP_pbreak_write_sz(b);
    if (size <= 0) return nullptr;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (!MVTP_pbreak_write(b, bytes.data(), nullptr)) return nullptr;
    // The stream reads straight from the vector's memory, so it is closed before the vector goes
    // out of scope.
    FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return nullptr;
    MVTP_pbreak *copy = MVTP_pbreak_load(file, 0);
    std::fclose(file);
    return copy;
}

}  // namespace

int MVTP_phrasing_add_pbreak(MVTP_phrasing *p, const char *path) {
    if (!p) return 0;
    char *text = MVTP_file_text(path);
    // A path that yields no text adds no rules and still returns 1; 0 means there is no module or
    // no table could be made.
    if (!text) return 1;
    // The database's table serves every controller of the database: a controller's own
    // rules go into its own copy of it.
    if (!p->owns_pbreak) {
        // The copy is made once, and later calls add their rules to the same one. If the database
        // has no table, an empty one is started.
        MVTP_pbreak *own = p->pbreak ? CopyOf(p->pbreak) : MVTP_pbreak_new(64);
        if (!own) {
            MVTP_free(text);
            return 0;
        }
        p->pbreak = own;
        p->owns_pbreak = 1;
    }
    MVTP_pbreak_add_rules(p->pbreak, text);
    MVTP_free(text);
    return 1;
}
#endif

namespace {
MVTP_phrasing *Of(MVTP_tpc *c) { return c ? static_cast<MVTP_phrasing *>(c->phrasing) : nullptr; }
}  // namespace

int MVTP_phrasing_set_by_utt(MVTP_tpc *c) {
    if (!Of(c)) return 0;
    Of(c)->by_utterance = 1;
    return 1;
}

int MVTP_phrasing_unset_by_utt(MVTP_tpc *c) {
    if (!Of(c)) return 0;
    Of(c)->by_utterance = 0;
    return 1;
}

// Gives 0 both when the mode is off and when there is no module.
int MVTP_phrasing_get_by_utt(MVTP_tpc *c) { return Of(c) ? Of(c)->by_utterance : 0; }

// Mode 0 means more input will follow; any other mode ends it. The returned array belongs to the
// module and is emptied by the next call or a reset, so the caller must be done with it by then.
MVTP_array *MVTP_phrasing_process(MVTP_phrasing *p, MVTP_array *tokens, int mode) {
    if (!p) return nullptr;
    MVTP_voidparray_clear(p->released);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) MVTP_voidparray_add(p->pending, Token(tokens, i));
    int n = MVTP_voidparray_sz(p->pending);
    int count = mode == 0 && n > 0 ? n - 1 : n;
    for (int j = 0; j < count; ++j) TokenBreak(p, j, count, n, mode);
    CutLongPhrases(p, count, n, mode);
    // Needed even after the cutting step, which returns without computing ranges when the limit is
    // 0 and may stop right after adding a break.
    ComputeRanges(p, count, mode);
    BuildSpurts(p, n, mode);
    if (p->by_utterance) {
        ReleaseUtterances(p, mode);
    } else {
        // Spurts go out as soon as they are built, along with those held from before the mode was
        // switched off. Their phrase counters are not filled in on this path.
        for (int k = 0; k < MVTP_voidparray_sz(p->built); ++k) MVTP_voidparray_add(p->released, Spurt(p->built, k));
        MVTP_voidparray_clear(p->built);
    }
    if (p->log && p->owner) {
        MVTP_dystr_clear(p->log);
        MVTP_toxspstream_printf(p->released, p->log);
        MVTP_logger_logmodule(p->owner->logger, "tpc", p->name, 0, MVTP_dystr_cstr(p->log));
    }
    // Nothing is pending once the input has ended.
    if (mode != 0) MVTP_voidparray_clear(p->pending);
    // Stays 0 while tokens wait for the next call, which tells TokenBreak that token 0 does not
    // begin an input and lets a reset notice the loss.
    p->context = mode != 0 || MVTP_voidparray_sz(p->pending) == 0 ? 1 : 0;
    return p->released;
}
