// The Japanese accent module: three rule passes over each spurt (compound rules join
// tokens into accent phrases; accent and number rules give a phrase its type), then the
// realisation of each phrase's type as vowel marks in the tokens' phonemes. Rules come
// from the database's TPOBJ_JPACCENT tables; problems go to the pipeline's logger.
#include <mvtp/jpaccent.h>

#if !MVTP_OLDER_VERSION

#include <mvtp/io.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kCritical = 16;
constexpr int kRule = 17;
constexpr int kJoined = 7;  // token feature: continues into the next token

using Tokens = const MVTP_array *;

void Report(MVTP_jpaccent *m, int type, const char *message, const std::string &detail) {
    if (m->owner) MVTP_logger_set_error(m->owner->logger, type, message, detail.c_str());
}

MVTP_toxtoken *TokenAt(Tokens tokens, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)); }

// Tokens without a lex tag or with empty normalised text are no words: the rules, the neighbour
// search and the realisation step over them.
bool IsWord(const MVTP_toxtoken *t) {
    const char *norm = t ? MVTP_toxtoken_getnorm(t) : nullptr;
    return t && MVTP_toxtoken_gettag(t, "lex") && norm && *norm;
}

// The passes below read a clear feature as the start of an accent phrase; a word with the feature
// set belongs to the phrase of the words before it.
bool Joined(const MVTP_toxtoken *t) { return MVTP_toxtoken_getfeat(t, kJoined) != 0; }

const char *Jtag(const MVTP_toxtoken *t, const char *attribute) { return MVTP_toxtoken_tagval(t, "jtag", attribute); }

// A missing token, a missing attribute and text that is no number all give 0, so an absent "atype"
// counts like type 0.
int JtagInt(const MVTP_toxtoken *t, const char *attribute) {
    const char *v = t ? Jtag(t, attribute) : nullptr;
    return v ? std::atoi(v) : 0;
}

// The value of a context kind for a token; null when the token lacks it.
const char *Value(const MVTP_toxtoken *t, int kind) {
    switch (kind) {
    case MVTP_JPA_POS:
    // Both part-of-speech kinds return the full string here; ItemMatches later cuts the
    // MVTP_JPA_POS3 value down to what follows the second dash.
    case MVTP_JPA_POS3: return MVTP_toxtoken_getpos(t);
    case MVTP_JPA_TEXT: return MVTP_toxtoken_getnorm(t);
    case MVTP_JPA_ATYPE: return Jtag(t, "atype");
    default: return Jtag(t, "aconr");
    }
}

// The nearest word token from i in direction step (i itself excluded), or -1.
int WordFrom(Tokens tokens, int i, int step) {
    for (int k = i + step; k >= 0 && k < MVTP_voidparray_sz(tokens); k += step)
        if (IsWord(TokenAt(tokens, k))) return k;
    return -1;
}

// Text of the value up to (not including) the n-th "-" (n = 1 or 2), or the whole text.
std::string UpToDash(const std::string &v, int n) {
    size_t at = std::string::npos;
    for (int k = 0; k < n; ++k) {
        at = v.find('-', at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return v;
    }
    return v.substr(0, at);
}

// Part-of-speech strings compare by their "-" segments; other kinds compare whole.
bool Same(int kind, const std::string &pattern, std::string value) {
    if (kind != MVTP_JPA_POS) return pattern == value;
    value = value.substr(0, value.find('_'));
    bool dashed = pattern.find('-') != std::string::npos;
    size_t first = value.find('-');
    if (!dashed) return pattern == value.substr(0, first);
    // A pattern with a dash asks for a value that has at least two segments, so "a-" does not
    // match the plain value "a".
    if (first == std::string::npos) return false;
    if (pattern.back() == '-') return pattern.substr(0, pattern.size() - 1) == value.substr(0, first);
    if (pattern.front() == '-') {
        std::string second = value.substr(first + 1);
        return pattern.substr(1) == second.substr(0, second.find('-'));
    }
    return pattern == UpToDash(value, 2);
}

bool AlternativeMatches(int kind, const std::string &alt, const std::string &value) {
    size_t star = alt.find('*');
    // A lone star accepts every real value but not the "^" and "$" that mark the edges of the
    // context.
    if (alt == "*") return value != "^" && value != "$";
    if (star == std::string::npos) return Same(kind, alt, value);
    // The text on each side of the star is compared with an equally long piece from that end of
    // the value: "ab*yz" takes "ab" and "yz" from "abcyz" and matches.
    std::string head = alt.substr(0, star), tail = alt.substr(star + 1);
    std::string start = value.substr(0, head.size());
    std::string end = value.size() > tail.size() ? value.substr(value.size() - tail.size()) : value;
    return Same(kind, head, start) && Same(kind, tail, end);
}

// The three words an accent expression can name, around token i.
struct Words {
    // These are token indexes. "end" is found by walking back from the current word to the nearest
    // word whose joined feature is clear, so it is the phrase's first word.
    int current, previous, end;
};

Words WordsAround(Tokens tokens, int i) {
    // Each index falls back to i itself when the search finds nothing, so callers can use all
    // three without a test. With words 0 to 2 and only word 0 unjoined, i = 2 gives current 2,
    // previous 1, end 0.
    Words w{i, i, i};
    int p = WordFrom(tokens, i, -1);
    if (p >= 0) w.previous = p;
    for (int k = i; k >= 0; --k) {
        MVTP_toxtoken *t = TokenAt(tokens, k);
        if (IsWord(t) && !Joined(t)) {
            w.end = k;
            break;
        }
    }
    return w;
}

// Moves a window of previous, current and next values over the words of one spurt, tests the rules
// at each word and applies those that match. The window lives in the module's slots, so one module
// can serve one pass at a time.
class RulePass {
public:
    RulePass(MVTP_jpaccent *m, Tokens tokens) : m_(m), tokens_(tokens) {}

    // With first_rule set, the context stops at phrase edges and the first matching rule ends the
    // search. Without it, every matching rule is applied in table order, so a later one can
    // overwrite an earlier one.
    void Run(const MVTP_hashstrarray *rules, bool first_rule) {
        bool fresh = true;
        for (int i = 0; i < MVTP_voidparray_sz(tokens_); ++i) {
            MVTP_toxtoken *t = TokenAt(tokens_, i);
            if (!IsWord(t)) continue;
            MVTP_toxtoken *next = MVTP_toxstream_next_realtk(tokens_, i + 1);
            const char *brk = MVTP_toxtoken_tagval(t, "break", "type");
            // A break of type 4 hides the next word, which also makes the window start afresh
            // there.
            if (brk && brk[0] == '4') next = nullptr;
            // A word that opens a phrase must not see the previous phrase on its left; the next
            // line does the same for the right side.
            if (first_rule && !Joined(t)) fresh = true;
            if (first_rule && next && !Joined(next)) next = nullptr;
            for (int kind = 0; kind < MVTP_JPA_KINDS; ++kind) {
                const char **s = m_->slot[kind];
                if (fresh) {
                    s[0] = "^";
                    s[1] = Value(t, kind);
                } else {
                    // The window slides: what was current becomes previous, and what was next
                    // becomes current.
                    s[0] = s[1];
                    s[1] = s[2];
                }
                s[2] = next ? Value(next, kind) : "$";
            }
            // Once the right side was an edge, the following word has to start with "^" on its
            // left.
            fresh = next == nullptr;
            i_ = i;
            for (int r = 0; r < MVTP_hashstrarray_sz(rules); ++r) {
                const char *pattern = MVTP_hashstrarray_key(rules, r);
                const char *replacement = MVTP_hashstrarray_entry(rules, r);
                if (!pattern || !replacement || !Matches(pattern)) continue;
                Apply(replacement);
                if (first_rule) break;
            }
        }
    }

private:
    // The value of a kind at a word offset from token i; null for no value.
    const char *ValueAt(int kind, int offset, std::string &scratch) {
        // Offsets -1 to 1 come from the window and so respect breaks and phrase edges; the walk
        // below for larger offsets passes over them.
        if (offset >= -1 && offset <= 1) return m_->slot[kind][offset + 1];
        int k = i_;
        for (int n = 0; n < std::abs(offset) && k >= 0; ++n) k = WordFrom(tokens_, k, offset < 0 ? -1 : 1);
        if (k < 0) {
            // Beyond the first or last word the text kind gives the edge marks, the other kinds an
            // empty value. The caller's scratch string must outlive the returned pointer.
            scratch = kind == MVTP_JPA_TEXT ? (offset < 0 ? "^" : "$") : "";
            return scratch.c_str();
        }
        return Value(TokenAt(tokens_, k), kind);
    }

    // Recognises a two-character test on an accent type: C is the current word, P the previous and
    // T the first of the phrase; "0" asks for type 0 and "+" for a type above 0. "T+" holds when
    // the phrase's first word has type 3. For other text it returns false and the item is matched
    // as a part of speech.
    bool SpecialForm(const std::string &text, bool *holds) {
        if (text.size() != 2 || (text[1] != '0' && text[1] != '+')) return false;
        Words w = WordsAround(tokens_, i_);
        int word = text[0] == 'C' ? w.current : text[0] == 'T' ? w.end : text[0] == 'P' ? w.previous : -1;
        if (word < 0) return false;
        int atype = JtagInt(TokenAt(tokens_, word), "atype");
        *holds = text[1] == '0' ? atype == 0 : atype > 0;
        return true;
    }

    bool ItemMatches(int kind, const std::string &text, int offset) {
        if (kind == MVTP_JPA_POS3) {
            bool holds = false;
            if (SpecialForm(text, &holds)) return holds;
        }
        std::string scratch;
        const char *raw = ValueAt(kind, offset, scratch);
        if (!raw) return false;
        std::string value = raw;
        if (kind == MVTP_JPA_POS3) {
            // "a-b-c-d" leaves "c-d" to compare; a value with fewer than two dashes cannot match.
            size_t first = value.find('-');
            size_t second = first == std::string::npos ? first : value.find('-', first + 1);
            if (second == std::string::npos) return false;
            value = value.substr(second + 1);
        }
        size_t from = 0;
        // Alternatives are tried from left to right and one match is enough: "x|y" accepts either.
        // Without a bar the whole text is the one alternative.
        for (;;) {
            size_t bar = text.find('|', from);
            if (AlternativeMatches(kind, text.substr(from, bar - from), value)) return true;
            if (bar == std::string::npos) return false;
            from = bar + 1;
        }
    }

    // The bracket chooses the kind: [] for MVTP_JPA_POS, () for text, {} for MVTP_JPA_POS3 and <>
    // for MVTP_JPA_ACONR. All items must match, and items with no sign between them test the same
    // word. An empty pattern matches at every word.
    bool Matches(const std::string &pattern) {
        static const std::string kOpen = "[({<", kClose = "])}>";
        // The order must follow kOpen, since a bracket's position there is the index here.
        static const int kKind[] = {MVTP_JPA_POS, MVTP_JPA_TEXT, MVTP_JPA_POS3, MVTP_JPA_ACONR};
        int offset = 0, depth = 0;
        for (char ch : pattern) {
            // The dashes outside brackets tell how far left the pattern begins. "[a]-(b)+[c]" has
            // one, so [a] is tested at offset -1, (b) at 0 and [c] at 1. Dashes inside brackets
            // belong to the values and are not counted.
            if (kOpen.find(ch) != std::string::npos) ++depth;
            else if (kClose.find(ch) != std::string::npos && depth > 0) --depth;
            else if (ch == '-' && depth == 0) --offset;
        }
        for (size_t p = 0; p < pattern.size();) {
            char ch = pattern[p];
            if (ch == '-' || ch == '+') {
                ++offset;
                ++p;
                continue;
            }
            size_t b = kOpen.find(ch);
            if (b == std::string::npos) {
                Report(m_, kRule, "Character not valid in rule.\n", pattern);
                ++p;
                continue;
            }
            size_t close = pattern.find(kClose[b], p + 1);
            if (close == std::string::npos) {
                Report(m_, kRule, "Illegal archiphoneme rule, ignored.\n", pattern);
                return false;
            }
            if (!ItemMatches(kKind[b], pattern.substr(p + 1, close - p - 1), offset)) return false;
            p = close + 1;
        }
        return true;
    }

    void Apply(const std::string &replacement) {
        MVTP_toxtoken *t = TokenAt(tokens_, i_);
        MVTP_toxtag *jtag = MVTP_toxtoken_gettag(t, "jtag");
        // A replacement of just "0" or "1" decides phrase membership: "1" joins the word to the
        // phrase before it, "0" makes it start one. The "top" attribute holds the opposite digit.
        if (replacement == "0" || replacement == "1") {
            bool join = replacement == "1";
            MVTP_toxtoken_setfeat(t, kJoined, join ? 1 : 0);
            if (jtag) MVTP_toxtag_set_attrib(jtag, "top", -1, join ? "0" : "1", 1);
            return;
        }
        int target = -1;
        int sum = Evaluate(replacement, &target);
        // An expression that names no receiving word has no effect.
        if (target < 0) return;
        MVTP_toxtag *tag = MVTP_toxtoken_gettag(TokenAt(tokens_, target), "jtag");
        if (!tag) {
            Report(m_, kRule, "The jtag has not been set.\n", replacement);
            return;
        }
        MVTP_toxtag_set_attrib_int(tag, "atype", -1, sum);
    }

    // The sum of an accent expression's terms; *target the token that receives it.
    int Evaluate(const std::string &e, int *target) {
        // The words are looked up per expression, because rules applied earlier may have moved the
        // phrase's start.
        Words w = WordsAround(tokens_, i_);
        int u = 1, sum = 0;
        bool pending = false;
        std::string digits;
        auto term = [&](int kind, int word) {
            // Other terms fall back to the current word, but a mora term keeps -1 to mean the
            // whole phrase so far.
            if (word < 0 && kind != 4) word = w.current;
            MVTP_toxtoken *t = word >= 0 ? TokenAt(tokens_, word) : nullptr;
            switch (kind) {
            case 1:
                *target = word;
                sum = 0;
                break;
            case 2:
            case 16: sum += digits.empty() ? 0 : std::atoi(digits.c_str()); break;
            case 3: sum += JtagInt(t, "atype"); break;
            case 4:
                if (t) {
                    sum += JtagInt(t, "mora");
                } else {
                    // A bare M adds the moras of the phrase's words before the current one: with
                    // words of 2 and 3 moras, "T(M+1)" gives 6.
                    for (int k = w.end; k >= 0 && k < i_; ++k)
                        if (IsWord(TokenAt(tokens_, k))) sum += JtagInt(TokenAt(tokens_, k), "mora");
                }
                break;
            case 5: {
                int number = 0;
                MVTP_toxtoken *cur = TokenAt(tokens_, w.current);
                // The number comes from the current word's "acon" text, chosen by the previous
                // word's part of speech.
                MVTP_accentjp_get_aconrule(Jtag(cur, "acon"), MVTP_toxtoken_getpos(TokenAt(tokens_, w.previous)),
                                           nullptr, &number);
                sum += number;
                break;
            }
            default: break;
            }
        };
        auto settle = [&]() {
            if (!pending) digits.clear();
        };
        for (size_t p = 0; p < e.size(); ++p) {
            char ch = e[p];
            if (ch == '(' || ch == '}') {
                u = 2;
                settle();
            } else if (ch == '{') {
                u = 3;
                settle();
            } else if (ch == 'M') {
                u = 4;
                pending = true;
            } else if (ch >= '0' && ch <= '9') {
                digits += ch;
                pending = true;
            } else if (ch == ')') {
                if (pending) {
                    term(u, -1);
                } else {
                    digits.clear();
                }
            } else if (ch == '+' || ch == '-') {
                if (pending) term(u, -1);
                u = ch == '+' ? 16 : 32;
                digits.clear();
                pending = false;
            } else if (ch == 'A' || ch == 'C' || ch == 'P' || ch == 'T') {
                if (ch == 'A') u = 5;
                term(u, ch == 'P' ? w.previous : ch == 'T' ? w.end : w.current);
                digits.clear();
                pending = false;
            } else {
                Report(m_, kRule, "Unknown character in rule replacement.\n", e.substr(p));
                settle();
            }
        }
        return sum;
    }

    MVTP_jpaccent *m_;
    Tokens tokens_;
    // Run sets this index before it tests rules; the matching and evaluating methods all take
    // their position from it.
    int i_ = 0;
};

// Each phrase's accent type as vowel marks: the first mora low unless the nucleus falls on
// it, then high up to and including the nucleus, low after it.
void Realise(MVTP_jpaccent *m, Tokens tokens) {
    // Counts down the moras to the nucleus. At 1 the vowel carries it, 0 means it has passed, and
    // -1 means the phrase has none. Type 3 over four vowels gives the marks 0, 2, 1, 0.
    int a = -1;
    bool low = true;
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) {
        MVTP_toxtoken *t = TokenAt(tokens, i);
        if (!IsWord(t)) continue;
        // The countdown and the low start are renewed at a phrase's first word only, so joined
        // words carry on the same count.
        if (!Joined(t)) {
            const char *atype = Jtag(t, "atype");
            if (!atype) Report(m, kCritical, "Token does not have atype set\n", MVTP_toxtoken_getnorm(t));
            a = atype ? std::atoi(atype) : -1;
            // Type 0 has no fall. Left at 0 it would read as a nucleus already passed and keep
            // every vowel low; as -1 it gives 0, 2, 2, 2.
            if (a == 0) a = -1;
            low = true;
        }
        MVTP_toxtag *lex = MVTP_toxtoken_gettag(t, "lex");
        const char *phonemes = MVTP_toxtag_val(lex, "phonemes");
        if (!phonemes || !*phonemes) continue;
        // Works on a copy, which replaces the attribute once the whole string is marked.
        std::string out = phonemes;
        bool other_before = false;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find(' ', start);
            if (end == std::string::npos) end = out.size();
            if (end > start) {
                // A phoneme that ends in 0, 1 or 2 is a vowel, and that last character is
                // overwritten in place, so the offsets stay valid.
                char &mark = out[end - 1];
                std::string phone = out.substr(start, end - start);
                bool vowel = mark == '0' || mark == '1' || mark == '2';
                if (vowel) {
                    if (a == 1) {
                        mark = '1';
                    } else if (!low && a != 0) {
                        mark = '2';
                    } else {
                        mark = '0';
                        low = false;
                    }
                    if (a > 0) --a;
                    other_before = false;
                } else if (phone == "Q" || phone == "x") {
                    // These two phonemes each use up a mora but carry no mark.
                    if (a > 0) --a;
                    other_before = false;
                } else {
                    // Of two non-vowels in a row the first counts as a mora, charged when the
                    // second is met. In "k a0 n t o0" with type 3, "a" leaves 2, "t" leaves 1 and
                    // "o" gets the nucleus.
                    if (a > 0 && other_before) --a;
                    other_before = true;
                }
            }
            start = end + 1;
        }
        MVTP_toxtag_set_attrib(lex, "phonemes", -1, out.c_str(), static_cast<int>(out.size()));
    }
}

}  // namespace

// Alternatives are separated by "/", and each may open with conditions ending in "%" that must all
// occur in pos. For "N%r1/V%r2@1" and pos "V-x" the first fails, the second gives rule "r2" and
// number 1, and the result is its index, 1. When none holds, the result is -1 with "*" and 0.
int MVTP_accentjp_get_aconrule(const char *acon, const char *pos, char *rule_out, int *number_out) {
    auto none = [&]() {
        if (rule_out) std::strcpy(rule_out, "*");
        if (number_out) *number_out = 0;
        return -1;
    };
    if (!acon) return none();
    std::string text = acon, where = pos ? pos : "";
    int index = 0;
    for (size_t from = 0; from <= text.size(); ++index) {
        size_t slash = text.find('/', from);
        std::string alt = text.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        bool holds = true;
        size_t p = 0;
        for (size_t pct; holds && (pct = alt.find('%', p)) != std::string::npos; p = pct + 1)
            holds = where.find(alt.substr(p, pct - p)) != std::string::npos;
        // An alternative without conditions always holds, so those after it are never reached.
        if (holds) {
            std::string rest = alt.substr(p);
            size_t at = rest.find('@');
            std::string rule = rest.substr(0, at);
            if (rule_out) {
                // rule_out must have room for MVTP_JPA_RULE_NAME bytes; a longer rule name is cut
                // to fit with its terminator.
                size_t n = std::min(rule.size(), static_cast<size_t>(MVTP_JPA_RULE_NAME - 1));
                std::memcpy(rule_out, rule.data(), n);
                rule_out[n] = '\0';
            }
            if (number_out) *number_out = at == std::string::npos ? 0 : std::atoi(rest.c_str() + at + 1);
            return index;
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return none();
}

MVTP_jpaccent *MVTP_jpaccent_new(MVTP_tpc *c) {
    auto *m = static_cast<MVTP_jpaccent *>(MVTP_calloc(1, sizeof(MVTP_jpaccent)));
    if (!m) return nullptr;
    m->name = "jpaccenting";
    m->owner = c;
    m->work = MVTP_dystr_newcustom("", 0, 128, 1 << 16);
    m->work2 = MVTP_dystr_newcustom("", 0, 128, 1 << 16);
    m->ints = MVTP_intarray_newcustom(128, 32, 1 << 16);
    m->out = MVTP_voidparray_newcustom(128, 32, 1 << 16);
    if (c && MVTP_logger_modulelogging(c->logger)) m->log = MVTP_dystr_newcustom("", 0, 65536, 1 << 20);
    // The log is not checked, since the module works without one; delete copes with the members
    // that are still null.
    if (!m->work || !m->work2 || !m->ints || !m->out) {
        MVTP_jpaccent_delete(m);
        return nullptr;
    }
    MVTP_jpaccent_reset(m, c);
    MVTP_jpaccent_reset_tpdb(m, c);
    return m;
}

int MVTP_jpaccent_reset(MVTP_jpaccent *m, MVTP_tpc *) {
    if (!m) return 0;
    m->job = 1;
    if (m->log) MVTP_dystr_clear(m->log);
    // Only the left value is primed here, because Run fills the whole window at the first word of
    // a spurt.
    for (auto &kind : m->slot) kind[0] = "^";
    return 1;
}

int MVTP_jpaccent_reset_tpdb(MVTP_jpaccent *m, MVTP_tpc *c) {
    if (!m) return 0;
    MVTP_tpdb *db = c ? c->tpdb : nullptr;
    // The three tables stay the database's property and are not freed in delete.
    m->compound = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_JPACCENT:COMPOUND"));
    m->accent = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_JPACCENT:ACCENT"));
    m->numbers = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_JPACCENT:NUMBERS"));
    return 1;
}

MVTP_array *MVTP_jpaccent_process(MVTP_jpaccent *m, MVTP_array *spurts, int job) {
    if (!m) return nullptr;
    MVTP_voidparray_clear(m->out);
    for (int s = 0; spurts && s < MVTP_voidparray_sz(spurts); ++s) {
        auto *spurt = static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, s));
        Tokens tokens = spurt ? MVTP_toxspurt_tokens(spurt) : nullptr;
        // Marks are written only when all three tables are present; otherwise the spurt passes
        // through unchanged.
        if (tokens && m->compound && m->accent && m->numbers) {
            RulePass pass(m, tokens);
            // The order matters: compound rules fix the phrase edges, accent and number rules set
            // types within those edges, and the realisation reads the final types.
            pass.Run(m->compound, false);
            pass.Run(m->accent, true);
            pass.Run(m->numbers, true);
            Realise(m, tokens);
        }
        MVTP_voidparray_add(m->out, spurt);
    }
    MVTP_tpc *c = m->owner;
    if (m->log && c) {
        MVTP_dystr_clear(m->log);
        MVTP_toxspstream_printf(m->out, m->log);
        MVTP_logger_logmodule(c->logger, c->jobid, m->name, ++c->counter, MVTP_dystr_cstr(m->log));
    }
    m->job = job;
    // The module owns this array and clears it on the next call; the spurts in it are the caller's
    // own, in the same order.
    return m->out;
}

void MVTP_jpaccent_delete(MVTP_jpaccent *m) {
    if (!m) return;
    if (m->work) MVTP_dystr_delete(m->work);
    if (m->work2) MVTP_dystr_delete(m->work2);
    if (m->ints) MVTP_intarray_delete(m->ints);
    if (m->out) MVTP_voidparray_delete(m->out);
    if (m->log) MVTP_dystr_delete(m->log);
    MVTP_free(m);
}

#endif
