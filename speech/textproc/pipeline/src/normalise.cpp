// The normalise module. While it works, a token's data slot links the token split off
// after it; the chains are flattened into the array after the punctuation split, the
// abbreviations, every "ssml" rule group and at the end.
#include <mvtp/normalise.h>

#include <mvtp/disambiguation.h>

#include <mvtp/strutil.h>
#include <mvtp/tpc.h>
#include <mvtp/tpxml.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kContextLost = 2;
constexpr int kError = 14;
// The most bytes of text, punctuation included, that the abbreviation window holds.
constexpr int kWindow = 78;
constexpr int kMaxName = 32;
constexpr int kMaxValue = 512;

MVTP_toxtoken *Tok(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }
// The data slot is read as a link, so it must hold null or a token throughout the module's work;
// process clears it for incoming tokens.
MVTP_toxtoken *Next(const MVTP_toxtoken *t) { return static_cast<MVTP_toxtoken *>(t->data); }
std::string S(const char *s) { return s ? s : ""; }

void Error(MVTP_normalise *n, const char *msg, const std::string &detail) {
    MVTP_logger_set_error(n->tpc->logger, kError, msg, detail.c_str());
}

const char *Setting(MVTP_normalise *n, const char *key) {
    return MVTP_configsettings_lookup(n->tpc->settings, "normalise", 9, key, -1);
}

// Offsets in ov count from the start of text, not from start. A result above 0 is a match, and ov
// may be null when only that matters.
int Rgx(MVTP_normalise *n, const char *name, const std::string &text, int start, int *ov) {
    return MVTP_nrules_rgx_from(n->rules, name, -1, text.data(), static_cast<int>(text.size()), start, ov);
}

std::string Group(const std::string &text, const int *ov, int g, int rc) {
    // A group the match did not reach, or that took no part in it, reads as empty.
    if (g >= rc || ov[2 * g] < 0) return "";
    return text.substr(static_cast<size_t>(ov[2 * g]), static_cast<size_t>(ov[2 * g + 1] - ov[2 * g]));
}

// Splits a token off after t and links it into t's chain.
MVTP_toxtoken *SplitAfter(MVTP_normalise *n, MVTP_toxtoken *t) {
    MVTP_toxtoken *s = MVTP_toxtoken_split(MVTP_normalise_get_toxpool(n), t);
    if (!s) return nullptr;
    // The new token takes over t's old link, so splitting after A in A, C gives A, B, C. When no
    // token is available the chain is left as it was.
    s->data = t->data;
    t->data = s;
    return s;
}

// Each token followed by its chain; links cleared.
void Flatten(MVTP_array *tokens, MVTP_array *scratch) {
    MVTP_voidparray_clear(scratch);
    bool any = false;
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) {
        for (MVTP_toxtoken *t = Tok(tokens, i); t;) {
            MVTP_voidparray_add(scratch, t);
            MVTP_toxtoken *next = Next(t);
            any |= next != nullptr;
            // Links are cleared as they are followed; left in place, the next flattening would add
            // the same tokens twice.
            t->data = nullptr;
            t = next;
        }
    }
    // With no links found the array already has the right content and is not rebuilt.
    if (!any) return;
    MVTP_voidparray_clear(tokens);
    for (int i = 0; i < MVTP_voidparray_sz(scratch); ++i) MVTP_voidparray_add(tokens, MVTP_voidparray_idx(scratch, i));
}

// The interpreter's window is sized from the current rules, so this must follow each change of
// n->rules that Rules will work with.
void ReplaceInterp(MVTP_normalise *n, int trace) {
    int comps = 0, lo = 0, hi = 0;
    MVTP_nrules_update_buffersz(n->rules, &comps, &lo, &hi);
    MVTP_rinterp_delete(n->rinterp);
    n->rinterp = MVTP_rinterp_new(n, comps, lo, hi, trace, n->tpc->logger);
}

// ---- Punctuation ------------------------------------------------------------------------

void AsciiPunctuation(MVTP_normalise *n, MVTP_toxtoken *t) {
    if (!MVTP_nrules_has_lkp(n->rules, "utfpunc2ascii", -1)) return;
    std::string s = MVTP_toxtoken_getnorm(t), out;
    bool changed = false;
    for (size_t i = 0; i < s.size();) {
        int k = MVTP_u8_seqlen(s.c_str() + i);
        // A malformed or cut-off sequence is taken as one byte, so the loop moves on and stays
        // inside the string.
        if (k <= 0 || i + static_cast<size_t>(k) > s.size()) k = 1;
        const char *v = MVTP_nrules_lkp(n->rules, "utfpunc2ascii", -1, s.c_str() + i, k);
        // An empty result means there is no mapping, and the character is copied unchanged.
        if (*v) {
            out += v;
            changed = true;
        } else {
            out.append(s, i, static_cast<size_t>(k));
        }
        i += static_cast<size_t>(k);
    }
    if (changed) MVTP_toxtoken_set_norm(t, out.c_str(), static_cast<int>(out.size()));
}

// Separates leading and trailing punctuation from the word. When the rules have "punc_strip_full",
// one token may hold several items, and each item after the first gets a token chained behind.
void SplitPunctuation(MVTP_normalise *n, MVTP_toxtoken *t) {
    std::string T = MVTP_toxtoken_getnorm(t);
    bool apostrophe = false;
    // The flag outlives the token: a quote opened here may be closed by a later token, even in a
    // later call, until reset clears it.
    if (!T.empty() && T[0] == '\'') n->open_quote = 1;
    size_t L = T.size();
    bool ends_quote = (L > 0 && T[L - 1] == '\'') ||
                      (L > 1 && T[L - 2] == '\'' && (T[L - 1] == ',' || T[L - 1] == '.'));
    // A final quote closes an open one; with none open it is an apostrophe. So "'dogs'" loses both
    // marks, while "dogs'" alone keeps its mark as part of the word.
    if (ends_quote) {
        if (n->open_quote)
            n->open_quote = 0;
        else
            apostrophe = true;
    }
    int ov[30];
    if (MVTP_nrules_getrgx(n->rules, "punc_strip_full", -1)) {
        MVTP_toxtoken *cur = t;
        int pos = 0, size = static_cast<int>(T.size());
        for (;;) {
            int rc = Rgx(n, "punc_strip_full", T, pos, ov);
            // No match, or one that does not advance, ends the loop, which rules out turning
            // forever; the remaining text becomes the token's normalised form.
            if (rc <= 0 || ov[1] <= pos) {
                if (pos < size) MVTP_toxtoken_set_norm(cur, T.c_str() + pos, size - pos);
                break;
            }
            int start = ov[2] >= 0 ? ov[2] : ov[0];
            // The item ends with its trailing punctuation, or with its word when that group is
            // unset, or else with the whole match.
            int end = rc > 3 && ov[7] >= 0 ? ov[7] : rc > 2 && ov[5] >= 0 ? ov[5] : ov[1];
            std::string word = Group(T, ov, 2, rc), post = Group(T, ov, 3, rc);
            // The pattern has put the apostrophe into the trailing punctuation, so it is moved
            // back to the word.
            if (apostrophe && !post.empty() && post[0] == '\'') {
                word += '\'';
                post.erase(0, 1);
            }
            MVTP_toxtoken_setprepunc(cur, Group(T, ov, 1, rc).c_str(), -1);
            MVTP_toxtoken_set_norm(cur, word.c_str(), static_cast<int>(word.size()));
            MVTP_toxtoken_setpstpunc(cur, post.c_str(), static_cast<int>(post.size()));
            MVTP_toxtoken_set(cur, T.c_str() + start, end - start);
            // The match used more text than the item itself. Abbreviations reads this feature as
            // the end of a unit.
            if (ov[1] > end) MVTP_toxtoken_setfeat(cur, 0, 1);
            pos = ov[1];
            if (pos >= size) break;
            MVTP_toxtoken *next = SplitAfter(n, cur);
            if (!next) {
                Error(n, "No tokens available truncated item: ", T.substr(static_cast<size_t>(pos)));
                MVTP_toxtoken_set_norm(cur, T.c_str() + pos, size - pos);
                break;
            }
            // Carries the mark over, since process set marks before this split.
            MVTP_toxtoken_setmark(next, MVTP_toxtoken_getmark(cur), -1);
            cur = next;
        }
        return;
    }
    // Without the full pattern the token is stripped once and never split; no match leaves it
    // alone.
    int rc = Rgx(n, "punc_strip", T, 0, ov);
    if (rc <= 0) return;
    std::string pre = Group(T, ov, 1, rc), word = Group(T, ov, 2, rc), post = Group(T, ov, 3, rc);
    if (apostrophe && !post.empty() && post[0] == '\'') {
        word += '\'';
        post.erase(0, 1);
    }
    MVTP_toxtoken_setprepunc(t, pre.c_str(), -1);
    MVTP_toxtoken_set_norm(t, word.c_str(), -1);
    MVTP_toxtoken_setpstpunc(t, post.c_str(), -1);
}

// ---- Abbreviations ----------------------------------------------------------------------

const char *LookupAbbrev(MVTP_normalise *n, const std::string &key, int *flag) {
    for (int i = 0; i < MVTP_abbmgr_sz(n->channels); ++i)
        if (const char *v = MVTP_abbdict_lookup(MVTP_abbmgr_item_abbrev(n->channels, i), key.data(),
                                                static_cast<int>(key.size()), flag))
            return v;
    if (const char *v = MVTP_abbdict_lookup(n->custom, key.data(), static_cast<int>(key.size()), flag)) return v;
    return MVTP_abbdict_lookup(n->abbrev, key.data(), static_cast<int>(key.size()), flag);
}

// Copies of a token's three text parts, so that the window's text stays fixed while a hit rewrites
// the tokens.
struct Entry {
    MVTP_toxtoken *t;
    std::string pre, norm, post;
    size_t size() const { return pre.size() + norm.size() + post.size(); }
};

// Steps back one character from the end of the first len bytes of s.
int PrevChar(const std::string &s, int len) {
    int i = len;
    MVTP_u8_dec(s.c_str(), &i, 0);
    // Falls back to one byte when the decoder does not move, so the caller's loop always advances.
    return i < len ? i : len - 1;
}

// A word "abc:def" sets the normalised text to "abc" and the lex entry to "def". With no colon, or
// a colon in first place, the whole word is the text.
void SetLex(MVTP_normalise *n, MVTP_toxtoken *t, const std::string &word) {
    size_t colon = word.find(':');
    if (colon == std::string::npos || colon == 0) {
        MVTP_toxtoken_set_norm(t, word.c_str(), static_cast<int>(word.size()));
        return;
    }
    MVTP_toxtoken_set_norm(t, word.c_str(), static_cast<int>(colon));
    MVTP_toxtag *tag = MVTP_toxtoken_gettag(t, "lex");
    if (!tag) {
        tag = MVTP_toxpool_tag(MVTP_normalise_get_toxpool(n));
        if (!tag) {
            Error(n, "No tags available lex entry tag not added: ", word);
            return;
        }
        MVTP_toxtag_init(tag, t, "lex", 3, MVTP_TAG_CLOSED);
        MVTP_toxtoken_addtag(t, tag);
    } else {
        // An existing lex tag is initialised again, so the token does not get a second one.
        MVTP_toxtag_init(tag, t, "lex", 3, MVTP_TAG_CLOSED);
    }
    MVTP_toxtag_set_attrib(tag, "entry", 5, word.c_str() + colon + 1, -1);
}

// Places an expansion on the head token: an optional leading tag, then one token per word.
void Expand(MVTP_normalise *n, MVTP_toxtoken *head, const std::string &E) {
    std::string words = E;
    if (!E.empty() && E[0] == '<') {
        size_t name_end = E.find_first_of(" \t\n\r/>", 1);
        size_t close = E.find("/>", name_end == std::string::npos ? 1 : name_end);
        size_t gt = close == std::string::npos ? E.find('>') : close;
        if (gt != std::string::npos && name_end != std::string::npos) {
            std::string name = E.substr(1, name_end - 1);
            MVTP_toxtag *tag = MVTP_toxpool_tag(MVTP_normalise_get_toxpool(n));
            // When no tag is available the words are still placed, just without the tag.
            if (tag) {
                MVTP_toxtag_init(tag, head, name.c_str(), -1, MVTP_TAG_STARTEND);
                const char *p = E.c_str() + name_end, *stop = E.c_str() + gt;
                const char *an, *av;
                int anl, avl;
                while (p < stop && (p = MVTP_get_keyval(p, static_cast<int>(stop - p), &an, &anl, &av, &avl)))
                    MVTP_toxtag_add_attrib(tag, an, std::min(anl, kMaxName), av, std::min(avl, kMaxValue));
                // A tag equal to one the head already has is cleared instead of being added twice.
                if (MVTP_toxtoken_gettag_match(head, tag))
                    MVTP_toxtag_clear(tag);
                else
                    MVTP_toxtoken_addtag(head, tag);
            }
            // Skips "/>" as two characters or ">" as one, so the body starts right after the tag.
            size_t body = gt + (close == std::string::npos ? 1 : 2);
            size_t end = E.find("</", body);
            words = E.substr(body, end == std::string::npos ? std::string::npos : end - body);
        }
    }
    std::vector<std::string> list;
    size_t i = 0;
    while (i < words.size()) {
        size_t a = words.find_first_not_of(MVTP_WSPACE, i);
        if (a == std::string::npos) break;
        size_t b = words.find_first_of(MVTP_WSPACE, a);
        list.push_back(words.substr(a, b == std::string::npos ? std::string::npos : b - a));
        i = b == std::string::npos ? words.size() : b;
    }
    // An expansion without words silences the abbreviation: the head keeps its place with empty
    // text.
    if (list.empty()) {
        MVTP_toxtoken_set_norm(head, "", 0);
        return;
    }
    MVTP_toxtoken *cur = head;
    SetLex(n, cur, list[0]);
    for (size_t w = 1; w < list.size(); ++w) {
        MVTP_toxtoken *next = SplitAfter(n, cur);
        if (!next) {
            std::string rest;
            // Collects the words that found no token, so the message shows exactly what was
            // dropped.
            for (size_t k = w; k < list.size(); ++k) rest += (k > w ? " " : "") + list[k];
            Error(n, "No tokens available truncated item: ", rest);
            break;
        }
        // Each word but the last is flagged as followed by a separate one, as the punctuation
        // split does.
        MVTP_toxtoken_setfeat(cur, 0, 1);
        if (*MVTP_toxtoken_getmark(cur)) MVTP_toxtoken_setmark(next, "1", 1);
        SetLex(n, next, list[w]);
        cur = next;
    }
}

// Removes the window span [S, E) from the entries' parts and places the expansion.
void ApplyHit(MVTP_normalise *n, std::vector<Entry> &win, size_t S, size_t E, const std::string &expansion, bool flag,
              int fallback_head) {
    // Counts bytes across all parts in the order prefix, text, suffix, the same order in which
    // WindowText joins them; the two must stay in step.
    size_t off = 0;
    int head = -1, first_covered = -1;
    std::string first_pre;
    for (size_t k = 0; k < win.size(); ++k) {
        Entry &e = win[k];
        std::string *parts[3] = {&e.pre, &e.norm, &e.post};
        std::string kept[3];
        bool covered_any = false;
        for (int p = 0; p < 3; ++p) {
            const std::string &seg = *parts[p];
            size_t a = off, b = off + seg.size();
            // Clamping the span to this part gives the bytes to remove, and an empty cut when they
            // do not overlap. For "(", "e.g", "." and the span 1 to 5, the parts keep "(", nothing
            // and nothing.
            size_t cut_a = std::clamp(S, a, b), cut_b = std::clamp(E, a, b);
            kept[p] = seg.substr(0, cut_a - a) + seg.substr(cut_b - a);
            if (cut_b > cut_a) covered_any = true;
            // The head is the last token whose normalised text the span covers to its end.
            if (p == 1 && !seg.empty() && S < b && E >= b) head = static_cast<int>(k);
            off = b;
        }
        if (covered_any && first_covered < 0) {
            first_covered = static_cast<int>(k);
            first_pre = kept[0];
        }
        if (covered_any) {
            MVTP_toxtoken_setprepunc(e.t, kept[0].c_str(), -1);
            MVTP_toxtoken_set_norm(e.t, kept[1].c_str(), -1);
            MVTP_toxtoken_setpstpunc(e.t, kept[2].c_str(), -1);
        }
    }
    // The span may cover no token's text to its end; the expansion then goes to the token the
    // caller named.
    if (head < 0) head = fallback_head;
    MVTP_toxtoken *h = win[static_cast<size_t>(head)].t;
    // When the span began in an earlier token, what remains of that token's leading punctuation
    // moves to the head, so that it still stands before the expansion.
    if (first_covered >= 0 && first_covered != head) {
        MVTP_toxtoken_setprepunc(win[static_cast<size_t>(first_covered)].t, "", 0);
        MVTP_toxtoken_setprepunc(h, first_pre.c_str(), -1);
    }
    MVTP_toxtoken *current = win.back().t;
    Expand(n, h, expansion);
    if (flag) {
        // The current token's trailing punctuation may now sit at the end of the head's chain.
        MVTP_toxtoken *t = current;
        if (t == h)
            while (Next(t)) t = Next(t);
        // Read after Expand, because the split may have changed which token holds the punctuation.
        // The dictionary's flag asks for one leading full stop to be dropped from it.
        std::string post = MVTP_toxtoken_getpstpunc(t);
        if (!post.empty() && post[0] == '.') MVTP_toxtoken_setpstpunc(t, post.c_str() + 1, -1);
    }
}

// The search of one window: spans from first + s (s up to the leading zone, a character at
// a time) to the window's end less t (t up to the trailing zone); the first hit is placed.
bool Search(MVTP_normalise *n, std::vector<Entry> &win, const std::string &W, int first, int lead, int trail,
            int fallback_head) {
    // Longer spans go first at the left edge, and the right edge shrinks only after all left
    // positions failed. For "(etc.)" with zones 1 and 2 the keys are "(etc.)", "etc.)", "(etc.",
    // "etc." and so on.
    int L = static_cast<int>(W.size());
    for (int t = 0; t <= trail;) {
        for (int s = 0; s <= lead && first + s < L - t;) {
            int flag = 0;
            const char *v = LookupAbbrev(n, W.substr(static_cast<size_t>(first + s), static_cast<size_t>(L - t - first - s)), &flag);
            if (v) {
                ApplyHit(n, win, static_cast<size_t>(first + s), static_cast<size_t>(L - t), v, flag != 0, fallback_head);
                return true;
            }
            // Steps over a whole character, and at least one byte, so keys do not begin inside a
            // character that is well formed.
            s += std::max(MVTP_u8_seqlen(W.c_str() + first + s), 1);
        }
        if (t == trail || L - t <= 0) break;
        t = L - PrevChar(W, L - t);
    }
    return false;
}

std::string WindowText(const std::vector<Entry> &win) {
    std::string W;
    for (const Entry &e : win) W += e.pre + e.norm + e.post;
    return W;
}

bool TryWindow(MVTP_normalise *n, std::vector<Entry> &win) {
    std::string W = WindowText(win);
    int lead = 0, trail = 0, ov[30];
    // The zones are measured on the joined text, so punctuation inside the window stays part of
    // the key.
    int rc = Rgx(n, "punc_strip", W, 0, ov);
    if (rc > 0) {
        lead = static_cast<int>(Group(W, ov, 1, rc).size());
        trail = static_cast<int>(Group(W, ov, 3, rc).size());
    } else {
        // If the pattern does not match, the outer tokens' own punctuation gives the zones.
        lead = static_cast<int>(win.front().pre.size());
        trail = static_cast<int>(win.back().post.size());
    }
    return Search(n, win, W, 0, lead, trail, 0);
}

// Chinese and Japanese write words without spaces, so an abbreviation may start at any token
// of the window: the search again at each later token boundary, from the earliest, first with
// the previous token's trailing punctuation in the leading zone, then without it.
bool TryBoundaries(MVTP_normalise *n, std::vector<Entry> &win) {
    std::string W = WindowText(win);
    int trail = static_cast<int>(win.back().post.size());
    // Byte offset of entry b in the joined text; it starts at the second entry because TryWindow
    // has already tried the first.
    int at = static_cast<int>(win.front().size());
    for (size_t b = 1; b < win.size(); ++b) {
        const Entry &prev = win[b - 1], &cur = win[b];
        int prev_post = static_cast<int>(prev.post.size()), pre = static_cast<int>(cur.pre.size());
        if (prev_post > 0 && Search(n, win, W, at - prev_post, prev_post + pre, trail, static_cast<int>(b))) return true;
        if (Search(n, win, W, at, pre, trail, static_cast<int>(b))) return true;
        at += static_cast<int>(cur.size());
    }
    return false;
}

bool ReadsWithoutSpaces(const MVTP_normalise *n) {
    return n->language && (std::strcmp(n->language, "zh") == 0 || std::strcmp(n->language, "ja") == 0);
}

// Slides a window of recent tokens along the array and looks up its joined text wherever an
// abbreviation may end. A hit puts the expansion on a token in the window and the window starts
// empty again.
void Abbreviations(MVTP_normalise *n, int final) {
    if (!n->abbrev && !n->custom && MVTP_abbmgr_sz(n->channels) <= 0) return;
    std::vector<Entry> win;
    size_t wlen = 0;
    // The count can be fixed because new tokens go into chains; the array itself does not change
    // before the flattening at the end.
    int count = MVTP_voidparray_sz(n->work);
    for (int i = 0; i < count; ++i) {
        MVTP_toxtoken *t = Tok(n->work, i);
        Entry e{t, S(MVTP_toxtoken_getprepunc(t)), S(MVTP_toxtoken_getnorm(t)), S(MVTP_toxtoken_getpstpunc(t))};
        // Drops the oldest tokens until the new one fits. With 70 bytes held and 10 to add, 80 is
        // over 78, so the front goes.
        while (wlen + e.size() >= kWindow + 1 && !win.empty()) {
            wlen -= win.front().size();
            win.erase(win.begin());
        }
        // A token that is longer than the limit on its own never enters, and the window is emptied
        // after it.
        bool in = wlen + e.size() <= kWindow;
        if (in) {
            win.push_back(e);
            wlen += e.size();
        }
        bool last = i == count - 1;
        // The last token of a call that is not final does not end a unit by itself, since more
        // text may follow.
        bool unit_end = MVTP_toxtoken_getfeat(t, 0) || MVTP_toxtoken_getfeat(t, 1) || (last && final);
        // In mid-unit a lookup is made only if the next token matches "alpha".
        bool tried = unit_end || (!last && Rgx(n, "alpha", S(MVTP_toxtoken_getnorm(Tok(n->work, i + 1))), 0, nullptr) > 0);
        if (tried && in && (TryWindow(n, win) || (win.size() > 1 && ReadsWithoutSpaces(n) && TryBoundaries(n, win)))) {
            win.clear();
            wlen = 0;
            continue;
        }
        if (unit_end || !in) {
            win.clear();
            wlen = 0;
        }
    }
    Flatten(n->work, n->out);
}

// ---- Rules ------------------------------------------------------------------------------

bool PlainWord(const MVTP_toxtoken *t) {
    // Rules skips these tokens, except that an "ssml" group still sees one that carries a tag.
    return !MVTP_toxtoken_getfeat(t, 4) && !MVTP_toxtoken_getfeat(t, 5) && MVTP_toxtoken_getfeat(t, 3) &&
           (MVTP_toxtoken_getfeat(t, 6) || !MVTP_toxtoken_getfeat(t, 2));
}

// Runs the groups in the order listed under "default". A missing group is reported and skipped,
// but a missing order stops everything.
void Rules(MVTP_normalise *n) {
    const MVTP_array *order = MVTP_nrules_ordering(n->rules, "default");
    if (!order) {
        Error(n, "Invalid rule ordering", "default");
        return;
    }
    MVTP_rinterp *r = n->rinterp;
    int lo = 0;
    MVTP_nrules_update_buffersz(n->rules, nullptr, &lo, nullptr);
    for (int g = 0; g < MVTP_strarray_sz(order); ++g) {
        const char *name = MVTP_strarray_idx(order, g);
        const MVTP_array *group = MVTP_nrules_group(n->rules, name, -1);
        if (!group) {
            Error(n, "Invalid rule group", name);
            continue;
        }
        bool ssml = std::strncmp(name, "ssml", 4) == 0;
        for (int m = 0; r && m < MVTP_voidparray_sz(n->work); ++m) {
            MVTP_toxtoken *t = Tok(n->work, m);
            bool tagged = ssml && MVTP_toxtoken_notags(t) > 0;
            if (!*MVTP_toxtoken_get(t) || (PlainWord(t) && !tagged)) continue;
            for (int h = 0; h < r->width; ++h) {
                // Slot 0 lies lo tokens from the current one: with lo = -2 and m = 5 the window
                // begins at token 3. Positions outside the array are null.
                int at = m + h + lo;
                r->window[h] = at >= 0 && at < MVTP_voidparray_sz(n->work) ? Tok(n->work, at) : nullptr;
            }
            MVTP_rinterp_apply_rules(r, n->rules, group);
        }
        // Rules may chain new tokens. Flattening here lets the later groups see them as
        // neighbours; after other groups the chains stay until the module's end.
        if (ssml) Flatten(n->work, n->out);
    }
}

#if MVTP_OLDER_VERSION
constexpr int kLongestRun = 30;

// The segmentation answers in characters, so a run may hold only tokens of one character each; a
// count of characters is then a count of tokens.
bool OneCharacter(const MVTP_toxtoken *t) {
    const char *s = MVTP_toxtoken_getnorm(t);
    if (!s || !*s) return false;
    int i = 0;
    MVTP_u8_inc(s, &i);
    return s[i] == '\0';
}

// Such a token may close a run but nothing may follow it, so no word reaches across punctuation or
// a strong break.
bool EndsRun(const MVTP_toxtoken *t) {
    const char *type = MVTP_toxtoken_tagval(t, "break", "type");
    return *MVTP_toxtoken_getpstpunc(t) || (type && (type[0] == '3' || type[0] == '4'));
}

// Runs of single Chinese characters become lexicon words: the segmentation says how many
// of the run's first tokens form a word, and those are joined into the first.
void JoinChineseWords(MVTP_normalise *n) {
    if (!n->lexmgr || !n->lexstate || !n->segwords) return;
    int count = MVTP_voidparray_sz(n->work);
    std::string text;
    for (int i = 0; i < count;) {
        int run = 0;
        text.clear();
        for (int j = i; j < count && run < kLongestRun; ++j) {
            MVTP_toxtoken *t = Tok(n->work, j);
            // Leading punctuation or the mark "m" ends the run before this token.
            if (!OneCharacter(t) || *MVTP_toxtoken_getprepunc(t) || std::strcmp(MVTP_toxtoken_getmark(t), "m") == 0)
                break;
            text += MVTP_toxtoken_getnorm(t);
            ++run;
            if (EndsRun(t)) break;
        }
        if (run < 2) {
            ++i;
            continue;
        }
        int first = MVTP_lexmgr_word_disam_n(n->lexmgr, n->lexstate, text.c_str(), n->segwords, n->segcand, n->segbest);
        // A count of one joins nothing, and one beyond the run would reach tokens that were not
        // gathered.
        if (first <= 1 || first > run) {
            ++i;
            continue;
        }
        MVTP_toxtoken *head = Tok(n->work, i);
        std::string word = MVTP_toxtoken_getnorm(head);
        for (int k = 1; k < first; ++k) {
            // The joined tokens stay in the array with empty text. For A, B, C with a count of 2,
            // A becomes "AB", B is emptied and the scan goes on at C.
            word += MVTP_toxtoken_getnorm(Tok(n->work, i + k));
            MVTP_toxtoken_set_norm(Tok(n->work, i + k), "", 0);
        }
        MVTP_toxtoken_set_norm(head, word.c_str(), static_cast<int>(word.size()));
        i += first;
    }
}
#endif

// Overriding sets belong to the module and are deleted; the saved ones belong to the database and
// are put back. The interpreter is not rebuilt here, so callers that go on using the module must
// do that.
void ClearOverride(MVTP_normalise *n) {
    if (n->rules_overridden) {
        MVTP_nrules_delete(n->rules);
        n->rules = n->saved_rules;
        n->saved_rules = nullptr;
        n->rules_overridden = 0;
#if !MVTP_OLDER_VERSION
        // The disambiguation must not keep reading the rule set just deleted.
        MVTP_disambiguation_override_rules(n->disam, n->rules);
#endif
    }
    if (n->abbrev_overridden) {
        MVTP_abbdict_delete(n->abbrev);
        n->abbrev = n->saved_abbrev;
        n->saved_abbrev = nullptr;
        n->abbrev_overridden = 0;
    }
}

}  // namespace

MVTP_normalise *MVTP_normalise_new(MVTP_tpc *c) {
    if (!c || !c->tpdb) return nullptr;
    auto *n = static_cast<MVTP_normalise *>(MVTP_calloc(1, sizeof(MVTP_normalise)));
    if (!n) return nullptr;
    n->name = "normalise";
    n->tpc = c;
    n->scratch = MVTP_dystr_new("", 0);
    n->work = MVTP_voidparray_new();
    n->out = MVTP_voidparray_new();
    if (MVTP_logger_modulelogging(c->logger)) n->log = MVTP_dystr_new("", 0);
    const char *active = Setting(n, "active");
    // The module is on unless the setting starts with "False"; a missing setting leaves it on.
    n->active = !(active && std::strncmp(active, "False", 5) == 0);
    const char *trace = Setting(n, "trace");
    n->trace = trace && MVTP_atoi(trace, -1) != 0;
    if (!n->scratch || !n->work || !n->out) {
        MVTP_normalise_delete(n);
        return nullptr;
    }
#if !MVTP_OLDER_VERSION
    n->disam = MVTP_disambiguation_new(c);
#endif
    // Marks the state as fresh, so that the first reset does not report a lost context.
    n->newcall = 1;
    MVTP_normalise_reset(n, c);
    MVTP_normalise_reset_tpdb(n, c);
    return n;
}

int MVTP_normalise_reset(MVTP_normalise *n, MVTP_tpc *c) {
    if (!n) return 0;
    if (c) n->tpc = c;
    // The flag is 0 after a process call that was not final, so a reset in mid-text is logged.
    if (!n->newcall) MVTP_logger_set_error(n->tpc->logger, kContextLost, "Normalise context lost", nullptr);
    n->newcall = 1;
    if (n->log) MVTP_dystr_clear(n->log);
    MVTP_voidparray_clear(n->work);
    // Otherwise a quote left open would turn an apostrophe in the next text into a closing quote.
    n->open_quote = 0;
#if !MVTP_OLDER_VERSION
    MVTP_disambiguation_reset(n->disam);
#endif
    return 1;
}

int MVTP_normalise_reset_tpdb(MVTP_normalise *n, MVTP_tpc *c) {
    if (!n) return 0;
    if (c) n->tpc = c;
    // Must come before the new pointers are stored, or the overriding sets would be lost without
    // being deleted and old saved ones restored later.
    ClearOverride(n);
    MVTP_tpdb *db = n->tpc->tpdb;
    MVTP_free(n->language);
    MVTP_free(n->region);
    // The header values are copied, so the module frees them itself; a missing value becomes an
    // empty string.
    n->language = MVTP_strndup(S(MVTP_tpdb_header_val(db, "LANGUAGE", 8)).c_str(), -1);
    n->region = MVTP_strndup(S(MVTP_tpdb_header_val(db, "REGION", 6)).c_str(), -1);
    n->rules = static_cast<MVTP_nrules *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_NRULES:DEFAULT"));
    n->abbrev = static_cast<MVTP_abbdict *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_ABBREV:DEFAULT"));
    n->custom = static_cast<MVTP_abbdict *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_ABBREV:CUSTOM"));
    MVTP_abbmgr_delete(n->channels);
    n->channels = MVTP_abbmgr_new();
    // Comes after n->rules is set, because the interpreter takes its size from it.
    ReplaceInterp(n, n->trace);
#if MVTP_OLDER_VERSION
    n->lexmgr = MVTP_lexmgr_getlmgr(db);
    MVTP_complkp_lkp_delete(n->lexstate);
    n->lexstate = n->lexmgr ? MVTP_lexmgr_lkp_new(n->lexmgr) : nullptr;
    if (!n->segwords) n->segwords = MVTP_dystrarray_new(3);
#else
    MVTP_disambiguation_reset_tpdb(n->disam, n->tpc);
#endif
    return 1;
}

// Installs rules and abbreviations given as text. The module keeps ownership of the returned set,
// which lives until the override is cleared.
MVTP_nrules *MVTP_normalise_override_rules(MVTP_normalise *n, const char *rules, const char *abbrev) {
    if (!n) return nullptr;
    ClearOverride(n);
    MVTP_nrules *set = MVTP_deserialise_nrules(n->tpc->logger, rules ? rules : "");
    MVTP_abbdict *dict = MVTP_deserialise_abbrev(abbrev ? abbrev : "");
    // Both parts must load; if either fails, the other is deleted and null is returned.
    if (!set || !dict) {
        MVTP_nrules_delete(set);
        MVTP_abbdict_delete(dict);
        return nullptr;
    }
    n->saved_rules = n->rules;
    n->rules = set;
    n->rules_overridden = 1;
    n->saved_abbrev = n->abbrev;
    n->abbrev = dict;
    n->abbrev_overridden = 1;
    // Tracing is switched on for overriding rules whatever the setting says.
    ReplaceInterp(n, 1);
#if !MVTP_OLDER_VERSION
    MVTP_disambiguation_override_rules(n->disam, set);
#endif
    return set;
}

int MVTP_normalise_reset_rules(MVTP_normalise *n) {
    if (!n || (!n->rules_overridden && !n->abbrev_overridden)) return 0;
    ClearOverride(n);
    // The interpreter is sized for the rules it serves.
    ReplaceInterp(n, n->trace);
    return 1;
}

// Takes ownership of d, which is deleted when the override ends or another replaces it.
int MVTP_normalise_override_abbrev(MVTP_normalise *n, MVTP_abbdict *d) {
    if (!n || !d) return 0;
    // A second override deletes the first but leaves the saved pointer alone, so the database's
    // dictionary can still be restored.
    if (n->abbrev_overridden) {
        MVTP_abbdict_delete(n->abbrev);
    } else {
        n->saved_abbrev = n->abbrev;
        n->abbrev_overridden = 1;
    }
    n->abbrev = d;
    return 1;
}

void MVTP_normalise_delete(MVTP_normalise *n) {
    if (!n) return;
    // Frees the overriding sets first; the rules and dictionaries that remain are borrowed and are
    // not deleted below.
    ClearOverride(n);
    MVTP_free(n->language);
    MVTP_free(n->region);
    MVTP_dystr_delete(n->scratch);
    MVTP_dystr_delete(n->log);
    if (n->work) MVTP_voidparray_delete(n->work);
    if (n->out) MVTP_voidparray_delete(n->out);
    MVTP_rinterp_delete(n->rinterp);
    MVTP_abbmgr_delete(n->channels);
#if !MVTP_OLDER_VERSION
    MVTP_disambiguation_delete(n->disam);
#endif
    MVTP_complkp_lkp_delete(n->lexstate);
    if (n->segwords) MVTP_dystrarray_delete(n->segwords);
    MVTP_free(n);
}

MVTP_array *MVTP_normalise_process(MVTP_normalise *n, MVTP_array *tokens, int final) {
    if (!n) return tokens;
    MVTP_voidparray_clear(n->out);
    if (n->rinterp && n->rinterp->trace) MVTP_dystr_clear(n->rinterp->trace);
    for (int i = 0; tokens && i < MVTP_voidparray_sz(tokens); ++i) MVTP_voidparray_add(n->work, MVTP_voidparray_idx(tokens, i));
    int count = MVTP_voidparray_sz(n->work);
    for (int i = 0; i < count; ++i) {
        MVTP_toxtoken *t = Tok(n->work, i);
        // Each step works on the normalised text, which starts as a copy of the token's own text;
        // with the module inactive that is also the result.
        MVTP_toxtoken_set_norm(t, MVTP_toxtoken_get(t), -1);
        t->data = nullptr;
        // In a call that is not final the last three tokens stay unmarked: of ten, the first seven
        // get the mark.
        if (final || i < count - 3) MVTP_toxtoken_setmark(t, "1", 1);
    }
    if (n->active && n->rules) {
        // Must run before the split, whose quote tests look for the ASCII apostrophe only.
        for (int i = 0; i < count; ++i) AsciiPunctuation(n, Tok(n->work, i));
        for (int i = 0; i < count; ++i) SplitPunctuation(n, Tok(n->work, i));
        // Gives each split-off item its own place, since the abbreviation window walks the array
        // and not the chains.
        Flatten(n->work, n->out);
        Abbreviations(n, final);
        // Runs after the abbreviations so that expanded words are covered too; the size is read
        // anew because flattening may have lengthened the array.
        for (int i = 0; i < MVTP_voidparray_sz(n->work); ++i) MVTP_toxtoken_prenorm(n->rules, n->scratch, Tok(n->work, i));
        Rules(n);
#if MVTP_OLDER_VERSION
        if (final && n->language && std::strcmp(n->language, "zh") == 0) JoinChineseWords(n);
#else
        if (n->language && (std::strcmp(n->language, "zh") == 0 || std::strcmp(n->language, "ja") == 0)) {
            Flatten(n->work, n->out);  // the runs are gathered in array order
            MVTP_disambiguation_process(n->disam, n->work, final);
        }
#endif
    }
    // The result array served as scratch space for Flatten, so it is emptied before the real
    // output goes in.
    MVTP_voidparray_clear(n->out);
    for (int i = 0; i < MVTP_voidparray_sz(n->work); ++i) {
        for (MVTP_toxtoken *t = Tok(n->work, i); t;) {
            MVTP_voidparray_add(n->out, t);
            MVTP_toxtoken *next = Next(t);
            t->data = nullptr;
            t = next;
        }
    }
    // Tokens have moved to the output, and leaving them here would process them again in the next
    // call.
    MVTP_voidparray_clear(n->work);
    if (n->log) {
        MVTP_dystr_clear(n->log);
        MVTP_toxstream_printf(n->out, n->log);
        MVTP_logger_logmodule(n->tpc->logger, "tpc", n->name, 0, MVTP_dystr_cstr(n->log));
    }
    n->newcall = final ? 1 : 0;
    // The array belongs to the module and is refilled by the next call.
    return n->out;
}

MVTP_toxpool *MVTP_normalise_get_toxpool(MVTP_normalise *n) { return n && n->tpc ? n->tpc->pool : nullptr; }
MVTP_nrules *MVTP_normalise_get_nrules(MVTP_normalise *n) { return n ? n->rules : nullptr; }
MVTP_dystr *MVTP_normalise_get_scratch(MVTP_normalise *n) { return n ? n->scratch : nullptr; }
