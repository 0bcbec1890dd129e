// The archiphone module. Each word goes through three passes: the pattern rules (while an
// edge holds an archiphoneme, or for every word when all phones are to be matched), then
// composed keys for what is still unresolved (an edge without a key loses its phone),
// then composed keys at both edges of every word.
#include <mvtp/archiphone.h>

#include <mvtp/tpc.h>

#include "spurt_module.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRuleProblem = 14;
// PatternRules passes over a replacement that would make the word longer than this, and Resolve
// writes no longer result back, so a stored pronunciation is never cut short.
constexpr size_t kResult = 255;      // characters a resolved pronunciation may take
constexpr size_t kPattern = 18;      // characters of a phone pattern that are used
constexpr size_t kKeyLimit = 256;    // composed keys longer than this use phones only
// Each replacement that still leaves an archiphoneme at an edge costs one restart. The limit stops
// rules that keep producing new ones from looping forever.
constexpr int kMaxRestarts = 64;     // rule passes a word may take before it is left as it is

bool Separator(char c) { return c == ' ' || c == '.' || c == '_' || c == '+'; }
// An upper-case letter at the edge of a pronunciation is what marks an archiphoneme. Only ASCII
// letters count, whatever the locale.
bool Upper(char c) { return c >= 'A' && c <= 'Z'; }

// Besides real words, this stands for the edges of the context: text and tag "^" before the first
// word and "$" after the last, both with empty phonemes.
struct Word {
    std::string text, pos, phonemes;
};

// Half-open byte range [begin, end) into a phoneme string. It is valid only until that string is
// changed.
struct Segment {
    size_t begin, end;
};

// Runs of separators never give an empty segment. Space and "." always separate; "_" and "+" do so
// only when with_plus is set, otherwise they stay inside a segment.
std::vector<Segment> Segments(const std::string &p, bool with_plus) {
    std::vector<Segment> s;
    for (size_t i = 0; i < p.size();) {
        while (i < p.size() && (p[i] == ' ' || p[i] == '.' || (with_plus && Separator(p[i])))) ++i;
        size_t b = i;
        while (i < p.size() && !(p[i] == ' ' || p[i] == '.' || (with_plus && Separator(p[i])))) ++i;
        if (i > b) s.push_back({b, i});
    }
    return s;
}

// A phone for keys: the edge segment, at most 3 characters, without its stress digit.
std::string Phone(const std::string &phonemes, bool last) {
    std::vector<Segment> s = Segments(phonemes, false);
    if (s.empty()) return "";
    Segment g = last ? s.back() : s.front();
    // The cut to 3 characters comes before the digit test, and one digit at most is dropped: "ou1"
    // gives "ou", and "abc1" is cut to "abc".
    std::string p = phonemes.substr(g.begin, g.end - g.begin).substr(0, 3);
    if (!p.empty() && std::isdigit(static_cast<unsigned char>(p.back()))) p.pop_back();
    return p;
}

// Bit 1 means the first character is an archiphoneme, bit 2 the last one: "T a1" gives 1, "k a1 T"
// gives 2, a lone "T" gives 3. Only the outermost characters are looked at, so a final stress
// digit leaves bit 2 clear.
int Flags(const std::string &p) {
    if (p.empty()) return 0;
    return (Upper(p.front()) ? 1 : 0) | (Upper(p.back()) ? 2 : 0);
}

// The edge segment replaced by the replacement text ("_" a space); an empty replacement
// takes the separator next to the segment with it.
std::string ReplaceEdge(const std::string &p, bool last, const std::string &with) {
    std::vector<Segment> s = Segments(p, false);
    if (s.empty()) return p;
    Segment g = last ? s.back() : s.front();
    // Taking one separator along keeps the rest well spaced: removing the last phone of "k a T"
    // leaves "k a", and removing the first of "T a" leaves "a". A word of one phone becomes empty.
    if (with.empty()) {
        size_t b = g.begin, e = g.end;
        if (last && b > 0) --b;
        else if (!last && e < p.size()) ++e;
        return p.substr(0, b) + p.substr(e);
    }
    return p.substr(0, g.begin) + with + p.substr(g.end);
}

// Null and "0" both give an empty text, which ReplaceEdge treats as a deletion. Pass 2 relies on
// the null case to drop a phone for which no key was found. Otherwise "t_h" becomes "t h", two
// phones.
std::string Replacement(const char *value) {
    std::string r = value ? value : "";
    if (r == "0") return "";
    for (char &c : r)
        if (c == '_') c = ' ';
    return r;
}

// A phone pattern against the start or end of phonemes; the matched range on success.
bool MatchPhones(const std::string &pattern, const std::string &phonemes, bool at_end, Segment *range) {
    std::vector<std::string> want;
    for (size_t i = 0; i < pattern.size();) {
        while (i < pattern.size() && (pattern[i] == '.' || pattern[i] == '_' || pattern[i] == ' ')) ++i;
        size_t b = i;
        while (i < pattern.size() && !(pattern[i] == '.' || pattern[i] == '_' || pattern[i] == ' ')) ++i;
        if (i > b) want.push_back(pattern.substr(b, i - b));
    }
    // One digit anywhere in the pattern makes the stress digits of all its phones count. Without
    // any, they are stripped from the word first, so "a_t" matches the end of "k a1 t" and yields
    // the range [2, 6).
    bool digits = pattern.find_first_of("0123456789") != std::string::npos;
    std::vector<Segment> have = Segments(phonemes, true);
    if (want.empty() || want.size() > have.size()) return false;
    // The pattern is laid against the last or first phones as a whole. It can't slide further into
    // the word, so a match always touches the edge.
    size_t first = at_end ? have.size() - want.size() : 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const Segment &g = have[first + k];
        std::string got = phonemes.substr(g.begin, g.end - g.begin);
        if (!digits)
            while (!got.empty() && std::isdigit(static_cast<unsigned char>(got.back()))) got.pop_back();
        const std::string &w = want[k];
        // "?" is any one phone; "?" and a digit any phone with that stress.
        bool any = w[0] == '?' && (w.size() == 1 || (got.size() >= w.size() - 1 &&
                                                     got.compare(got.size() - (w.size() - 1), w.size() - 1, w, 1) == 0));
        if (!any && w != got) return false;
    }
    *range = {have[first].begin, have[first + want.size() - 1].end};
    return true;
}

// cur.phonemes keeps the pronunciation the word came in with; the passes work on a separate copy
// that is handed along beside the context.
struct Context {
    MVTP_archiphone *m;
    MVTP_array *tokens;
    int index;  // the current token in its spurt
    Word prev, cur, next;
};

bool Takes(const MVTP_toxtoken *t) {
    const char *norm = MVTP_toxtoken_getnorm(t);
    return norm && *norm && MVTP_toxtoken_gettag(t, "lex");
}

// The token must have normalised text, since a std::string is built straight from it. A missing
// tag or pronunciation becomes an empty string.
Word WordOf(const MVTP_toxtoken *t) {
    const char *pos = MVTP_toxtoken_getpos(t);
    const char *ph = MVTP_toxtoken_tagval(t, "lex", "phonemes");
    return {MVTP_toxtoken_getnorm(t), pos ? pos : "", ph ? ph : ""};
}

// The word at a rule's offset from the current one.
Word At(const Context &c, int offset) {
    if (offset == -1) return c.prev;
    if (offset == 0) return c.cur;
    if (offset == 1) return c.next;
    // Farther words are counted along the spurt, skipping tokens that Takes refuses: offset -2 is
    // the second accepted word to the left. Running off either end gives the edge word "^" or "$".
    int step = offset < 0 ? -1 : 1, left = offset < 0 ? -offset : offset;
    int n = MVTP_voidparray_sz(c.tokens);
    for (int i = c.index + step; i >= 0 && i < n; i += step) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(c.tokens, i));
        if (Takes(t) && --left == 0) return WordOf(t);
    }
    return offset < 0 ? Word{"^", "^", ""} : Word{"$", "$", ""};
}

// kFailed means the rule doesn't fit these words. kIllegal means a bracket is never closed, which
// PatternRules reports before going on to the next rule.
enum class Rule { kMatched, kFailed, kIllegal };

// One pattern rule against the words around the current one; the matched part of the
// current word's phonemes, when a phone item asked about it, in *part.
Rule Apply(const Context &c, const std::string &rule, const std::string &phonemes, int flags, bool *began_before,
           Segment *part, bool *has_part) {
    // Each "-" outside brackets puts one more word before the current one, so their count gives
    // the starting offset. "a-T+b" starts at -1: "a" is tested on the previous word, "T" on the
    // current and "b" on the next. A "-" inside brackets belongs to a text or tag and must not
    // count.
    int depth = 0, offset = 0;
    for (char ch : rule) {
        if (ch == '(' || ch == '[') ++depth;
        if ((ch == ')' || ch == ']') && depth > 0) --depth;
        if (ch == '-' && depth == 0) --offset;
    }
    *began_before = offset < 0;
    *has_part = false;
    std::vector<std::string> texts;  // texts of the word items matched so far
    for (size_t i = 0; i < rule.size();) {
        char ch = rule[i];
        if (ch == '-' || ch == '+') {
            ++offset;
            ++i;
            continue;
        }
        // The current word is taken with its working pronunciation, because earlier replacements
        // may already have changed it.
        Word w = offset == 0 ? Word{c.cur.text, c.cur.pos, phonemes} : At(c, offset);
        if (ch == '(' || ch == '[') {
            size_t close = rule.find(ch == '(' ? ')' : ']', i + 1);
            if (close == std::string::npos) return Rule::kIllegal;
            std::string text = rule.substr(i + 1, close - i - 1);
            i = close + 1;
            if (ch == '(') {
                bool ok;
                // "(*)" takes any real word but not the edge of the context. A backslash and a
                // digit ask for the same text as that numbered word item, so "(*)+(\1)" matches
                // when the next word repeats the current one. A number beyond the items matched so
                // far fails.
                if (text == "*") ok = w.text != "^" && w.text != "$";
                else if (text.size() == 2 && text[0] == '\\' && text[1] >= '1' && text[1] <= '9')
                    ok = static_cast<size_t>(text[1] - '0') <= texts.size() && texts[text[1] - '1'] == w.text;
                else ok = w.text == text;
                if (!ok) return Rule::kFailed;
                texts.push_back(w.text);
            } else {
                std::string pos = w.pos;
                // A tag item without "_" is compared only with the part of the word's tag before
                // its first "_", so "[nn]" also accepts "nn_x". An item that has a "_" must equal
                // the whole tag.
                if (pos.find('_') != std::string::npos && text.find('_') == std::string::npos)
                    pos = pos.substr(0, pos.find('_'));
                if (pos != text) return Rule::kFailed;
            }
            continue;
        }
        // A phone pattern runs up to the next bracket, "+" or "-", so several phones in one
        // pattern have to be joined by "_", "." or a space.
        size_t end = rule.find_first_of("[(+-", i);
        if (end == std::string::npos) end = rule.size();
        std::string pattern = rule.substr(i, end - i);
        i = end;
        // The rule is still applied after the report, with only the first 18 characters of the
        // pattern.
        if (pattern.size() > kPattern) {
            MVTP_logger_set_error(c.m->tpc->logger, kRuleProblem,
                                  "phonetic match too long in archiphone rule, truncated.\n", rule.c_str());
            pattern.resize(kPattern);
        }
        Segment range{};
        // Phones are compared at the side facing the current word: the end of an earlier word, the
        // start of a later one.
        if (offset < 0) {
            if (!MatchPhones(pattern, w.phonemes, true, &range)) return Rule::kFailed;
        } else if (offset > 0) {
            if (!MatchPhones(pattern, w.phonemes, false, &range)) return Rule::kFailed;
        } else {
            // A rule that begins with an earlier word asks about the start of the current word,
            // any other rule about its end. Unless all phones are to be matched, that same edge
            // must hold an archiphoneme.
            bool at_start = *began_before;
            if (!c.m->match_all && !(flags & (at_start ? 1 : 2))) return Rule::kFailed;
            if (!MatchPhones(pattern, phonemes, !at_start, &range)) return Rule::kFailed;
            *part = range;
            *has_part = true;
        }
    }
    return Rule::kMatched;
}

// Pass 1. Returns false when the word keeps producing archiphonemes (it is then left as it
// stands, reported).
bool PatternRules(Context &c, std::string *phonemes, bool *changed) {
    // The table's keys are read as rules in table order. For example, rule "T+a" with value "t_h"
    // turns "k a1 T" before "a1 n" into "k a1 t h"; no edge is an archiphoneme any more, so the
    // pass ends.
    MVTP_hashstrarray *table = c.m->table;
    int rules = MVTP_hashstrarray_sz(table);
    int flags = Flags(*phonemes);
    int restarts = 0;
    for (int r = 0; r < rules; ++r) {
        std::string rule = MVTP_hashstrarray_key(table, r);
        bool before = false, has_part = false;
        Segment part{};
        Rule got = Apply(c, rule, *phonemes, flags, &before, &part, &has_part);
        if (got == Rule::kIllegal) {
            MVTP_logger_set_error(c.m->tpc->logger, kRuleProblem, "Illegal archiphoneme rule, ignored.\n", rule.c_str());
            continue;
        }
        if (got == Rule::kFailed) continue;
        std::string old;
        if (has_part) {
            old = phonemes->substr(part.begin, part.end - part.begin);
        } else {
            // A matching rule without a phone item for the current word names no phones to
            // replace, so the archiphoneme itself is taken, the last segment before the first.
            std::vector<Segment> s = Segments(*phonemes, false);
            if (!s.empty() && (flags & 2)) old = phonemes->substr(s.back().begin, s.back().end - s.back().begin);
            else if (!s.empty() && (flags & 1)) old = phonemes->substr(s.front().begin, s.front().end - s.front().begin);
        }
        // This happens only when all phones are matched and the word has no archiphoneme: the
        // matching rule has nothing to replace, and it ends the pass.
        if (old.empty()) {
            if (flags != 0) continue;
            return true;
        }
        // The comparison confirms that the old text really stands at the computed place. With a
        // separator after the last phone, for instance, it doesn't, and the rule is passed over.
        size_t at = before ? phonemes->find(old) : phonemes->size() - old.size();
        if (at == std::string::npos || phonemes->compare(at, old.size(), old) != 0) continue;
        std::string next = phonemes->substr(0, at) + Replacement(MVTP_hashstrarray_entry(table, r)) +
                           phonemes->substr(at + old.size());
        if (next.size() > kResult) continue;  // would not fit: the word keeps this part
        *phonemes = next;
        *changed = true;
        // The flags must follow the new text, since Apply tests them. Once they are 0 the pass
        // ends, even when all phones are matched.
        flags = Flags(*phonemes);
        if (flags == 0) return true;
        if (++restarts > kMaxRestarts) {
            MVTP_logger_set_error(c.m->tpc->logger, kRuleProblem, "archiphoneme rules keep restarting, word left as it is",
                                  phonemes->c_str());
            return false;
        }
        r = 0;  // the rules start again from the second one
    }
    return true;
}

void Append(std::string *k, bool on, const std::string &open, const std::string &s, const std::string &close) {
    if (on) *k += open + s + close;
}

// A composed key of one side of the current word.
std::string EndKey(const Context &c, const std::string &cur_last, int cb, int ob) {
    // cb selects the parts of the current word and ob those of its neighbour: bit 1 the phone, 4
    // the text, 2 the tag. With phone "T", word "cat", tag "nn" and next phone "a", cb 7 and ob 1
    // give "T(cat)[nn]+a", while cb 1 and ob 1 give "T+a".
    std::string k;
    Append(&k, cb & 1, "", cur_last, "");
    Append(&k, cb & 4, "(", c.cur.text, ")");
    Append(&k, cb & 2, "[", c.cur.pos, "]");
    k += "+";
    Append(&k, ob & 1, "", Phone(c.next.phonemes, false), "");
    Append(&k, ob & 4, "(", c.next.text, ")");
    Append(&k, ob & 2, "[", c.next.pos, "]");
    return k;
}

// Mirror of EndKey with the neighbour first and "-" as the joint, for example "n-T(cat)". The
// order of the parts must match the table's keys exactly, as they are looked up as whole strings.
std::string StartKey(const Context &c, const std::string &cur_first, int cb, int ob) {
    std::string k;
    Append(&k, ob & 1, "", Phone(c.prev.phonemes, true), "");
    Append(&k, ob & 4, "(", c.prev.text, ")");
    Append(&k, ob & 2, "[", c.prev.pos, "]");
    k += "-";
    Append(&k, cb & 1, "", cur_first, "");
    Append(&k, cb & 4, "(", c.cur.text, ")");
    Append(&k, cb & 2, "[", c.cur.pos, "]");
    return k;
}

// Composed keys are looked up in the same table that PatternRules walks through as rules.
const char *Lookup(const Context &c, const std::string &key) {
    return MVTP_hashstrarray_lookup(c.m->table, key.c_str(), static_cast<int>(key.size()));
}

// Passes 2 and 3.
void ComposedKeys(Context &c, std::string *phonemes, bool *changed, bool phones_only) {
    // With phones_only both loops run once, with cb and ob at 1, so only keys such as "T+a" are
    // tried. Otherwise all 64 combinations are candidates.
    int top = phones_only ? 1 : 7, bottom = phones_only ? 1 : 0;
    int flags = Flags(*phonemes);
    if (flags != 0) {
        std::string last = Phone(*phonemes, true), first = Phone(*phonemes, false);
        const char *end_val = nullptr, *start_val = nullptr;
        // The score is cb + ob, and only a higher one replaces a hit. On a tie the key with the
        // larger cb stays, because it is tried first: 7 and 5 beat 6 and 6. Starting at -1 lets
        // even a key of bare "+" or "-" count.
        int end_score = -1, start_score = -1;
        for (int cb = top; cb >= bottom; --cb)
            for (int ob = top; ob >= bottom; --ob) {
                const char *v;
                if ((flags & 2) && cb + ob > end_score && (v = Lookup(c, EndKey(c, last, cb, ob)))) {
                    end_val = v;
                    end_score = cb + ob;
                }
                if ((flags & 1) && cb + ob > start_score && (v = Lookup(c, StartKey(c, first, cb, ob)))) {
                    start_val = v;
                    start_score = cb + ob;
                }
            }
        if (flags & 2) *phonemes = ReplaceEdge(*phonemes, true, Replacement(end_val));
        if (flags & 1) *phonemes = ReplaceEdge(*phonemes, false, Replacement(start_val));
        *changed = true;
    }
    // The edges are read again because pass 2 may have replaced or removed them. Words that never
    // held an archiphoneme get here too.
    std::string last = Phone(*phonemes, true), first = Phone(*phonemes, false);
    if (last.empty() && first.empty()) return;
    const char *end_val = nullptr, *start_val = nullptr;
    int end_o = -1, start_o = -1;
    // cb takes the odd values 7, 5, 3 and 1, so each key names the current phone. Unlike pass 2,
    // hits are ranked by ob alone: a key with ob 6 and cb 1 beats one with ob 5 and cb 7, and cb
    // only settles ties.
    for (int cb = top; cb >= 1; cb -= 2)
        for (int ob = top; ob >= bottom; --ob) {
            const char *v;
            if (ob > end_o && (v = Lookup(c, EndKey(c, last, cb | 1, ob)))) {
                end_val = v;
                end_o = ob;
            }
            if (ob > start_o && (v = Lookup(c, StartKey(c, first, cb | 1, ob)))) {
                start_val = v;
                start_o = ob;
            }
        }
    // Here an edge without a key keeps its phone; only a value that Replacement turns into an
    // empty text removes it.
    if (end_val) *phonemes = ReplaceEdge(*phonemes, true, Replacement(end_val));
    if (start_val) *phonemes = ReplaceEdge(*phonemes, false, Replacement(start_val));
    *changed = *changed || end_val || start_val;
}

// The 9 covers the four pairs of brackets and the "+" or "-" of a full key. Parts of 247
// characters make 256 and still pass; 248 are too long.
bool TooLong(const Word &a, const std::string &a_phone, const Word &b, const std::string &b_phone) {
    return a.text.size() + a.pos.size() + a_phone.size() + b.text.size() + b.pos.size() + b_phone.size() + 9 >
           kKeyLimit;
}

// Cuts the text to fit and always ends it with a null byte. The size must be at least 1, or the
// subtraction wraps around.
void Copy(char *dst, size_t size, const std::string &s) {
    size_t n = s.size() < size - 1 ? s.size() : size - 1;
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

// The "^" is ordinary text to the rules, so "(^)-T" matches a "T" that starts a word with nothing
// before it.
void ForgetPrevious(MVTP_archiphone *m) {
    Copy(m->prev_text, sizeof m->prev_text, "^");
    Copy(m->prev_pos, sizeof m->prev_pos, "^");
    m->prev_phonemes[0] = '\0';
}

void Resolve(MVTP_archiphone *m, MVTP_toxspurt *s) {
    MVTP_array *tokens = MVTP_toxspurt_tokens(s);
    int n = tokens ? MVTP_voidparray_sz(tokens) : 0;
    for (int i = 0; i < n; ++i) {
        auto *t = static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i));
        const char *ph = MVTP_toxtoken_tagval(t, "lex", "phonemes");
        // A skipped token leaves the stored previous word alone, so the words on either side of it
        // still see each other as neighbours.
        if (!Takes(t) || !ph) continue;
        const char *brk = MVTP_toxtoken_tagval(t, "break", "type");
        // A break type starting with "4" cuts the context both ways: this word sees "$" as its
        // next word, and the word after it sees "^" as its previous one.
        bool hard = brk && brk[0] == '4';
        Context c{m, tokens, i, {m->prev_text, m->prev_pos, m->prev_phonemes}, WordOf(t), {"$", "$", ""}};
        MVTP_toxtoken *next = hard ? nullptr : MVTP_toxstream_next_realtk(tokens, i + 1);
        if (next) c.next = WordOf(next);
        std::string phonemes = c.cur.phonemes;
        bool changed = false;
        if (m->table) {
            // Both sides are measured before any pass runs, and one that is too long limits the
            // keys of both sides to phones.
            bool phones_only = TooLong(c.prev, Phone(c.prev.phonemes, true), c.cur, Phone(phonemes, false)) ||
                               TooLong(c.cur, Phone(phonemes, true), c.next, Phone(c.next.phonemes, false));
            // When the rules keep restarting, the composed keys are skipped, but the replacements
            // made so far are still written back.
            bool settled = true;
            if (Flags(phonemes) != 0 || m->match_all) settled = PatternRules(c, &phonemes, &changed);
            if (settled) ComposedKeys(c, &phonemes, &changed, phones_only);
        }
        // A result past the word's buffer would be cut mid-phone: the word stays as it was.
        if (changed && phonemes != c.cur.phonemes && phonemes.size() <= kResult) {
            Copy(m->result, sizeof m->result, phonemes);
            MVTP_toxtag_set_attrib(MVTP_toxtoken_gettag(t, "lex"), "phonemes", 8, m->result,
                                   static_cast<int>(std::strlen(m->result)));
        }
        if (hard) {
            ForgetPrevious(m);
        } else {
            // The next word sees this word's pronunciation as it was before the passes, not the
            // rewritten one.
            Copy(m->prev_text, sizeof m->prev_text, c.cur.text);
            Copy(m->prev_pos, sizeof m->prev_pos, c.cur.pos);
            Copy(m->prev_phonemes, sizeof m->prev_phonemes, c.cur.phonemes);
        }
    }
    // Nothing carries over to the next spurt, so its first word starts with "^" as its previous
    // word.
    ForgetPrevious(m);
}

}  // namespace

MVTP_archiphone *MVTP_archiphone_new(MVTP_tpc *c) {
    if (!c || !c->tpdb) return nullptr;
    auto *m = static_cast<MVTP_archiphone *>(MVTP_calloc(1, sizeof(MVTP_archiphone)));
    if (!m) return nullptr;
    m->name = "archiphone";
    m->tpc = c;
    m->work = MVTP_dystr_newcustom("", 0, 128, 256);
    m->key = MVTP_dystr_newcustom("", 0, 128, 256);
    m->in = MVTP_voidparray_newcustom(128, 32, 256);
    m->out = MVTP_voidparray_newcustom(128, 32, 256);
    // The log exists only while the controller logs module output. It is left out of the check
    // below, so failing to create it doesn't fail the module.
    if (MVTP_logger_modulelogging(c->logger)) m->log = MVTP_dystr_new("", 0);
    if (!m->work || !m->key || !m->in || !m->out) {
        MVTP_archiphone_delete(m);
        return nullptr;
    }
    const char *all = MVTP_configsettings_lookup(c->settings, "archiphone", 10, "match_all_phones", -1);
    // Only the exact text "True" turns this on; a missing setting or another spelling leaves it
    // off.
    m->match_all = all && std::strcmp(all, "True") == 0;
    MVTP_archiphone_reset(m, c);
    MVTP_archiphone_reset_tpdb(m, c);
    return m;
}

// Clears the state that depends on the text and keeps the table. A null controller keeps the
// current one.
int MVTP_archiphone_reset(MVTP_archiphone *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    m->job = 1;
    if (m->log) MVTP_dystr_clear(m->log);
    ForgetPrevious(m);
    return 1;
}

int MVTP_archiphone_reset_tpdb(MVTP_archiphone *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    // The table is borrowed from the database and never freed here, so this must run again when
    // the controller's database changes. With a null table, Resolve leaves the pronunciations as
    // they are.
    m->table = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(m->tpc->tpdb, "TPOBJ_ARCHIS:DEFAULT"));
    return 1;
}

MVTP_array *MVTP_archiphone_process(MVTP_archiphone *m, MVTP_array *spurts, int job) {
    // Without a module the spurts are handed back untouched.
    if (!m) return spurts;
    spurt_module::Each(m, spurts, [m](MVTP_toxspurt *s) { Resolve(m, s); });
    return spurt_module::Done(m, job);
}

void MVTP_archiphone_delete(MVTP_archiphone *m) {
    if (!m) return;
    MVTP_dystr_delete(m->work);
    MVTP_dystr_delete(m->key);
    // The arrays may be null here, because MVTP_archiphone_new calls this on a partly built module
    // when an allocation fails.
    if (m->in) MVTP_voidparray_delete(m->in);
    if (m->out) MVTP_voidparray_delete(m->out);
    MVTP_dystr_delete(m->log);
    MVTP_free(m);
}
