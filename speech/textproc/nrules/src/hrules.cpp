// The built-in expansion routines of normalisation rules: numbers (with their Portuguese,
// Russian and Chinese orders), Roman numerals, spelling, digits, words and mixed strings.
// All words come from the rule set's lookup tables; the routines fix only order and
// agreement, so one routine serves every language whose tables fit it.
#include <mvtp/nrules.h>

#include <mvtp/strutil.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

// The order of these names must match MVTP_HRULES below, because MVTP_hrule_numbers finds a
// routine by the index of its name. The empty twelfth name has no routine and ends that search, so
// a new entry goes before it, in both arrays at the same place. Index 0 must stay the general
// number reading, as the search treats that index apart.
const char *const MVTP_HRULE_NAMES[12] = {"number",  "aschars", "asdigits",   "none",       "number_pt",    "roman",
                                          "filter",  "numbers_ru", "types_ru", "numbers_zh", "extdchars_it", ""};
const MVTP_hrule_fn MVTP_HRULES[11] = {MVTP_hrule_numbers,    MVTP_hrule_aschars,    MVTP_hrule_asdigits,
                                       MVTP_hrule_none,       MVTP_hrule_numbers_pt, MVTP_hrule_roman,
                                       MVTP_hrule_filter,     MVTP_hrule_numbers_ru, MVTP_hrule_types_ru,
                                       MVTP_hrule_numbers_zh, MVTP_hrule_extdchars_it};

namespace {

// The code passed to the logger when a table has no word for a tens value.
constexpr int kError = 14;
constexpr int kMaxRun = 255;

// Decimal digits of a number, the form numbers take as lookup keys. (std::to_string would
// add a table of the standard library to the deliverables' exported names.)
std::string Num(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", v);
    return buf;
}

// The array is a flat list of name, value, name, value. Stopping at i + 1 leaves out a last name
// without a value. The first match wins, and a missing attribute reads as an empty string, so
// callers test the first character instead of the pointer.
const char *Attr(const MVTP_array *attrs, const char *name) {
    if (!attrs) return "";
    for (int i = 0; i + 1 < MVTP_strarray_sz(attrs); i += 2)
        if (std::strcmp(MVTP_strarray_idx(attrs, i), name) == 0) return MVTP_strarray_idx(attrs, i + 1);
    return "";
}

const char *Param(const MVTP_array *params, const char *name) {
    const char *v = params ? MVTP_str2str_lookup(params, name, -1) : nullptr;
    return v ? v : "";
}

// Only the first letter counts: "true" and "T" switch the option on, while "1", "yes" or a missing
// parameter leave it off.
bool Flag(const MVTP_array *params, const char *name) {
    const char *v = Param(params, name);
    return *v == 't' || *v == 'T';
}

// Splits at spaces; an empty text adds one empty word.
void Add(MVTP_array *out, const std::string &text) {
    size_t start = 0;
    // The index runs one past the last character so that the final word is added by the same
    // branch. Two spaces in a row give an empty word between them.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            MVTP_strarray_add(out, text.data() + start, static_cast<int>(i - start));
            start = i + 1;
        }
    }
}

void AddOne(MVTP_array *out, const std::string &text) {
    MVTP_strarray_add(out, text.data(), static_cast<int>(text.size()));
}

void AppendToLast(MVTP_array *out, const std::string &text) {
    int n = MVTP_strarray_sz(out);
    if (n == 0) {
        AddOne(out, text);
        return;
    }
    // The last word is copied and extended before it is replaced, so the array's own storage is
    // not changed while it is being read.
    std::string last = MVTP_strarray_idx(out, n - 1);
    last += text;
    MVTP_strarray_replace(out, n - 1, last.data(), static_cast<int>(last.size()));
}

// Looks a key up in a named table of the rule set. Callers take an empty result to mean that there
// is no entry and then fall back or leave a word out. The rule set is only pointed to, so it must
// outlive the reading.
struct Lkp {
    const MVTP_nrules *rules;
    std::string operator()(const std::string &table, const std::string &key) const {
        return MVTP_nrules_lkp(rules, table.data(), static_cast<int>(table.size()), key.data(),
                               static_cast<int>(key.size()));
    }
};

// One reading's options: the case table, its parent and the parameter switches.
struct NumberOpts {
    // C supplies the words that must agree with the requested case, typically the last one of a
    // number. P supplies the parts before it and the joining words.
    std::string C, P;
    int maxlen = 12;
    char sep = ',';
    bool reverse_tens = false, agree_all = false, leading_zero = false, no_join_delim = false, join = false,
         ignore_minus = false;
};

NumberOpts ReadOpts(const Lkp &lkp, const MVTP_array *attrs, const MVTP_array *params, const char *case_table) {
    NumberOpts o;
    // A caller's table takes precedence over the "case" attribute. The Russian routine needs this
    // because its attribute names a grammatical case, not a table.
    o.C = case_table ? case_table : Attr(attrs, "case");
    if (o.C.empty()) o.C = "digitlkp";
    const char *ml = Attr(attrs, "maxlen");
    if (*ml) o.maxlen = MVTP_atoi(ml, -1);
    // A case table names its own parent under the key "parent". Without parameters that entry is
    // not consulted and the parent is "digitlkp".
    std::string parent = params ? lkp(o.C, "parent") : "";
    o.P = parent.empty() ? "digitlkp" : parent;
    if (params) {
        const char *sep = Param(params, "separator");
        if (*sep) o.sep = *sep;
        o.reverse_tens = Flag(params, "reverse_tens");
        o.agree_all = Flag(params, "agree_all");
        o.leading_zero = Flag(params, "leading_zero");
        o.no_join_delim = Flag(params, "no_join_delim");
        o.join = Flag(params, "zh_number_join") || Flag(params, "en_number_join");
        o.ignore_minus = Flag(params, "ignore_minus");
    }
    return o;
}

// The value with the separator skipped: white space, a sign, digits. False when it does
// not fit a 32-bit signed integer.
bool Value(const std::string &text, char sep, long long *out) {
    size_t i = 0;
    while (i < text.size() && MVTP_is_whitespace(static_cast<unsigned char>(text[i]))) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    long long v = 0;
    // With ',' as separator "1,234" gives 1234. Reading stops at the first other character, so
    // "12a" gives 12, and a text without digits gives 0.
    for (; i < text.size(); ++i) {
        if (text[i] == sep) continue;
        if (text[i] < '0' || text[i] > '9') break;
        v = v * 10 + (text[i] - '0');
        // Checking after each digit keeps the sum far from overflowing long long, however long the
        // text is. The limit is one above INT_MAX so that the digits of -2147483648 pass; the
        // check after the sign is applied then rejects the same digits when positive.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    v = neg ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return false;
    *out = v;
    return true;
}

// Every character read from the parent table, separators left out.
void Spell(const Lkp &lkp, const std::string &text, const NumberOpts &o, MVTP_array *out) {
    for (size_t i = 0; i < text.size();) {
        int n = MVTP_u8_seqlen(text.c_str() + i);
        // A malformed or truncated UTF-8 sequence counts as one byte, so the loop moves forward on
        // any input.
        if (n <= 0 || i + static_cast<size_t>(n) > text.size()) n = 1;
        if (text[i] != o.sep) Add(out, lkp(o.P, text.substr(i, static_cast<size_t>(n))));
        i += static_cast<size_t>(n);
    }
}

// The order in which the parts of a number are read. Russian uses kGeneric too, since it differs
// only in the tables chosen.
enum class Order { kGeneric, kPortuguese, kChinese };

// Reads one number into the output list. Read runs Prelude and then the routine for the order;
// that routine takes off the large scales with Step, which may call Read again for a count such as
// the 123 in 123456. The nested readings append to the same list, so words must be added in spoken
// order.
struct Reader {
    MVTP_hrule_ctx *ctx;
    Lkp lkp;
    MVTP_array *out;
    Order order;
    int depth = 0;

    // Only reports the gap: the reading goes on, and the caller still adds an empty word in that
    // place.
    void MissingTens(long long t) {
        std::string v = Num(t);
        if (ctx->logger) MVTP_logger_set_error(ctx->logger, kError, "H:number missing tens item ", v.c_str());
    }

    std::string Or(const std::string &table, const std::string &key, const std::string &fallback) {
        std::string v = lkp(table, key);
        return v.empty() ? lkp(fallback, key) : v;
    }

    // Steps common to every order: a whole-text entry, spelling of long texts, leading
    // zeros, the sign. Returns false when the reading is complete.
    bool Prelude(std::string &text, const NumberOpts &o, long long *n) {
        // Strips every leading minus before the lookup, so "-5" is looked up and read as "5". A
        // text of nothing but minus signs becomes empty.
        if (o.ignore_minus) {
            size_t k = text.find_first_not_of('-');
            text.erase(0, k == std::string::npos ? text.size() : k);
        }
        // This comes before any parsing, so a table can give a fixed reading to any text,
        // separators and leading zeros included. Zero depends on it: the order routines add no
        // word for 0, so the word for "0" must be found here.
        std::string whole = lkp(o.C, text);
        if (!whole.empty()) {
            Add(out, whole);
            return false;
        }
        // Counts everything but separators, a sign included: "-1,234" counts as 5 against maxlen.
        int digits = 0;
        for (char c : text)
            if (c != o.sep) ++digits;
        long long v = 0;
        if (digits > o.maxlen || !Value(text, o.sep, &v)) {
            // Beyond the 32-bit reading the digits are spelled one by one.
            Spell(lkp, text, o, out);
            return false;
        }
        if (o.leading_zero) {
            std::string z = Or(o.C, "0", o.P);
            size_t i = 0;
            // A zero is spoken only while another digit follows, so "007" adds the zero word twice
            // and leaves 7 to be read as the value.
            while (i + 1 < text.size() && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9') {
                Add(out, z);
                ++i;
            }
        }
        if (v < 0) {
            Add(out, lkp(o.P, "-"));
            // Negating is done in long long, where even -2147483648 has a positive counterpart.
            v = -v;
        }
        *n = v;
        return true;
    }

    void Read(std::string text, const NumberOpts &o) {
        if (++depth > 8) {  // a count is always shorter than its number; this only guards tables
            --depth;
            return;
        }
        long long n = 0;
        if (Prelude(text, o, &n)) {
            if (order == Order::kPortuguese)
                Portuguese(n, o);
            else if (order == Order::kChinese)
                Chinese(n, o);
            else
                Generic(n, o);
        }
        --depth;
    }

    // One power of ten with its table keys. The strings are keys, not words; the tables turn them
    // into the words of the language.
    struct Scale {
        long long size;
        const char *unit, *plural, *join;
    };

    // Reads the part of n that belongs to one scale and returns what is left for the smaller ones.
    // It needs n >= s.size. K is the table for the count and for a final scale word. For 2345 and
    // the thousand scale the count g is 2, and 345 is returned.
    long long Step(long long n, const Scale &s, const std::string &K, const NumberOpts &o) {
        std::string UW = Or(K, s.unit, o.P), PW = Or(K, s.plural, o.P), JW = Or(K, s.join, o.P);
        // If K has an entry for all that is left, such as "300" when n is 300, that entry is the
        // whole reading, and returning 0 stops the smaller scales from adding anything.
        std::string whole = lkp(K, Num(n));
        if (!whole.empty()) {
            Add(out, whole);
            return 0;
        }
        long long g = n / s.size, r = n % s.size;
        bool left_out = false;
        if (order == Order::kPortuguese) {
            // The count alone is used when the scale word that goes with it exists; otherwise the
            // round number is looked up. For 345 without a "hundred_plural" word, k is 300, not 3,
            // so languages with a separate word for each hundred work from their tables.
            long long k = ((g <= 1 || !PW.empty()) && (g != 1 || !UW.empty())) ? g : g * s.size;
            std::string X = lkp(K, Num(k));
            // The test k != n ends the recursion. With 345 and no entry for "300", Read gets
            // "300"; there k equals n, so it does not call itself with the same number again.
            if (X.empty() && k != n) {
                NumberOpts sub = o;
                sub.C = K;
                sub.leading_zero = false;
                Read(Num(k), sub);
            } else if (!X.empty()) {
                // A scale with a unit word but no plural word is spoken without its "one": 1234
                // then starts with the thousand word alone.
                if (PW.empty() && g == 1 && !UW.empty())
                    left_out = true;
                else
                    Add(out, X);
            }
        } else {
            std::string round = lkp(K, Num(g * s.size));
            // A round number with its own entry replaces count and scale word: with an entry for
            // "2000", 2345 adds that entry, and 345 is left, with no join word. The exception is a
            // count of one that would be left out below; there the unit word is used.
            if (!round.empty() && (!PW.empty() || g != 1 || UW.empty())) {
                Add(out, round);
                return r;
            }
            std::string G = lkp(K, Num(g));
            if (!G.empty()) {
                if (PW.empty() && g == 1 && !UW.empty())
                    left_out = true;
                else
                    Add(out, G);
            } else {
                // The count has no entry, so it is read as a number in its own right, 123 for the
                // thousands of 123456. K becomes its case table so that its last word agrees as K
                // requires.
                NumberOpts sub = o;
                sub.C = K;
                sub.leading_zero = false;
                Read(Num(g), sub);
            }
        }
        if (g == 1 || left_out) {
            // With a remainder the scale word stands inside the number and comes from the parent
            // table, followed by the join word. Without one it ends the number, so it comes from K
            // and can carry the case. A missing entry adds an empty word.
            if (r != 0) {
                Add(out, lkp(o.P, s.unit));
                Add(out, JW);
            } else {
                Add(out, lkp(K, s.unit));
            }
        } else {
            if (r != 0) {
                Add(out, lkp(o.P, s.plural));
                Add(out, JW);
            } else {
                Add(out, lkp(K, s.plural));
            }
        }
        return r;
    }

    // Takes off the scales from the largest down. 1234567 gives a count of 1 million, 234 thousand
    // and 5 hundred, and Tens reads the final 67. Step must return less than the scale it handled,
    // or the next count would be too large.
    void Generic(long long n, const NumberOpts &o) {
        static const Scale kScales[] = {{1000000000, "billion", "billion_plural", "billion_join"},
                                        {1000000, "million", "million_plural", "million_join"},
                                        {1000, "thousand", "thousand_plural", "thousand_join"},
                                        {100, "hundred", "hundred_plural", "hundred_join"}};
        for (int i = 0; i < 4; ++i) {
            const Scale &s = kScales[i];
            if (n < s.size) continue;
            // With the join option the count above hundreds takes the case table when the rest has
            // a hundreds part: 2345 leaves 345 and uses C, 2045 leaves 45 and uses P.
            bool count_from_case = o.agree_all || (i < 3 && o.join && n % s.size >= 100);
            n = Step(n, s, count_from_case ? o.C : o.P, o);
        }
        Tens(n, o);
    }

    // Reads 0 to 99; zero adds nothing. The word spoken last takes the case table and the one
    // before it the parent table.
    void Tens(long long n, const NumberOpts &o) {
        long long u = n % 10, t = n - u;
        std::string W;
        if (t != 0) {
            std::string pn = lkp(o.P, Num(n)), cn = lkp(o.C, Num(n));
            // The parent entry shows that the number has a word of its own, such as 15, and the
            // case table gives its form. Both must exist; otherwise 15 is put together from 10 and
            // 5.
            if (!pn.empty() && !cn.empty()) {
                Add(out, cn);
                return;
            }
            // For 21 in normal order the tens word comes first, so it is taken from the parent.
            // Reversed, or with no units as in 20, it is the last word and is taken from the case
            // table.
            W = (!o.reverse_tens && u != 0) ? lkp(o.P, Num(t)) : lkp(o.C, Num(t));
            if (W.empty()) MissingTens(t);
        }
        if (u != 0 && t == 0) {
            Add(out, lkp(o.C, Num(u)));
        } else if (u != 0) {
            std::string J = lkp(o.P, "tens_join");
            std::string first = o.reverse_tens ? lkp(o.P, Num(u)) : W;
            std::string second = o.reverse_tens ? W : lkp(o.C, Num(u));
            Add(out, first);
            // The join and second word are glued to the word just added, so first must already be
            // in the list. With the entries "ein", "und" and "zwanzig", a reversed 21 becomes the
            // single word "einundzwanzig".
            if (o.no_join_delim) {
                AppendToLast(out, J + second);
            } else {
                Add(out, J);
                Add(out, second);
            }
        } else if (t != 0) {
            Add(out, W);
        }
    }

    void Portuguese(long long n, const NumberOpts &o) {
        static const Scale kScales[] = {{1000000000, "billion", "billion_plural", "billion_join"},
                                        {1000000, "million", "million_plural", "million_join"},
                                        {1000, "thousand", "thousand_plural", "thousand_join"},
                                        {100, "hundred", "hundred_plural", "hundred_join"}};
        const std::string &K = o.agree_all ? o.C : o.P;
        for (int i = 0; i < 4; ++i) {
            const Scale &s = kScales[i];
            if (n < s.size) continue;
            n = Step(n, s, K, o);
            // After the thousands the join word is added when the rest is below 100 or a round
            // hundred: 1045 and 1200 get it, 1234 does not. The test must follow Step, because n
            // is by then the remainder.
            if (i == 2 && ((n >= 1 && n <= 99) || (n >= 100 && n <= 900 && n % 100 == 0))) Add(out, lkp(o.P, "tens_join"));
        }
        if (n >= 10) {
            // The parent only decides whether the number has its own word; the word itself comes
            // from the case table.
            if (!lkp(o.P, Num(n)).empty()) {
                Add(out, lkp(o.C, Num(n)));
                return;
            }
        }
        long long u = n % 10, t = n - u;
        std::string W;
        if (t != 0) {
            // Unlike in Tens, the tens word is taken from the case table even when units follow,
            // with the parent as fallback. So reverse_tens changes only the order of the words
            // here, not their tables.
            W = Or(o.C, Num(t), o.P);
            if (W.empty()) MissingTens(t);
        }
        std::string J = Or(o.C, "tens_join", o.P);
        if (u != 0 && t != 0) {
            std::string U = lkp(o.C, Num(u));
            Add(out, o.reverse_tens ? U : W);
            Add(out, J);
            Add(out, o.reverse_tens ? W : U);
        } else if (u != 0) {
            Add(out, lkp(o.C, Num(u)));
        } else if (t != 0) {
            Add(out, W);
        }
    }

    // Groups by ten thousands instead of thousands: 123456789 splits into 1 hundred million, 2345
    // ten thousands and 6789. A count of up to four digits, if it has no entry, comes back here
    // through Read and uses the two small scales.
    void Chinese(long long n, const NumberOpts &o) {
        static const Scale kBig[] = {{100000000, "hundred_million", "hundred_million_plural", "hundred_million_join"},
                                     {10000, "ten_thousand", "ten_thousand_plural", "ten_thousand_join"}};
        for (const Scale &s : kBig) {
            if (n <= s.size - 1) continue;
            long long g = n / s.size;
            // Counts from 10 to 19 are read from the case table, others from
            // "digitlkp_ten_twenty": 120000 has the count 12 and uses C, 200000 has 20 and uses
            // the other.
            n = Step(n, s, (g >= 10 && g <= 19) ? o.C : std::string("digitlkp_ten_twenty"), o);
        }
        // The table depends on whether the next place is empty: 2045 has no hundreds and takes the
        // parent, 2345 takes the case table. The line for hundreds applies the same test to the
        // tens.
        if (n >= 1000) n = Step(n, {1000, "thousand", "thousand_plural", "thousand_join"}, n % 1000 < 100 ? o.P : o.C, o);
        if (n >= 100) n = Step(n, {100, "hundred", "hundred_plural", "hundred_join"}, n % 100 < 10 ? o.P : o.C, o);
        if (n == 0) return;
        if (!lkp(o.P, Num(n)).empty() && n >= 10) {
            std::string w = (n <= 19) ? lkp("digitlkp_ten_twenty", Num(n)) : lkp(o.C, Num(n));
            if (!w.empty()) Add(out, w);
            return;
        }
        Tens(n, o);
    }
};

int ReadNumber(MVTP_hrule_ctx *ctx, const std::string &text, MVTP_array *out, const NumberOpts &o, Order order) {
    Reader r{ctx, Lkp{ctx->rules}, out, order};
    r.Read(text, o);
    return 1;
}

// Copies at most max bytes, with null read as empty. The cut moves back while the first dropped
// byte is a continuation byte: "abcé" has 5 bytes, so with max 4 the whole é goes and "abc" stays.
std::string Cut(const char *text, size_t max) {
    std::string s = text ? text : "";
    if (s.size() > max) {
        size_t n = max;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;  // keep whole characters
        s.resize(n);
    }
    return s;
}

// The result is at least 1 and stays within the string, so loops that step by it end even on
// malformed text.
int CharLen(const std::string &s, size_t i) {
    int n = MVTP_u8_seqlen(s.c_str() + i);
    if (n <= 0 || i + static_cast<size_t>(n) > s.size()) n = 1;
    return n;
}

}  // namespace

int MVTP_hrule_numbers(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                       const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    const char *variant = Param(params, "variant");
    if (*variant) {
        size_t vl = std::strlen(variant);
        for (int h = 0; *MVTP_HRULE_NAMES[h]; ++h) {
            // The variant needs to be only the beginning of a name, and the first match in array
            // order wins: "numbers_" picks "numbers_ru".
            if (std::strncmp(MVTP_HRULE_NAMES[h], variant, vl) != 0) continue;
            // Index 0 is this routine itself, so it is not called through the table; the search
            // ends and the generic reading below runs. An unknown variant ends there too.
            if (h != 0) return MVTP_HRULES[h](ctx, text, out, attrs, params);
            break;
        }
    }
    Lkp lkp{ctx->rules};
    return ReadNumber(ctx, Cut(text, 1024), out, ReadOpts(lkp, attrs, params, nullptr), Order::kGeneric);
}

int MVTP_hrule_numbers_pt(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                          const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    Lkp lkp{ctx->rules};
    return ReadNumber(ctx, Cut(text, 1024), out, ReadOpts(lkp, attrs, params, nullptr), Order::kPortuguese);
}

int MVTP_hrule_numbers_zh(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                          const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    Lkp lkp{ctx->rules};
    return ReadNumber(ctx, Cut(text, 1024), out, ReadOpts(lkp, attrs, params, nullptr), Order::kChinese);
}

int MVTP_hrule_numbers_ru(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                          const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    Lkp lkp{ctx->rules};
    std::string t = Cut(text, 1024);
    // This first set of options serves only to find the separator for Value; the table is not
    // known until case and gender have been examined.
    NumberOpts base = ReadOpts(lkp, attrs, params, nullptr);
    long long v = 0;
    if (!Value(t, base.sep, &v)) v = 0;
    long long a = v < 0 ? -v : v;
    // Stores the noun form the number calls for, which MVTP_hrule_types_ru reads later from the
    // same context, so the number must be expanded before its noun. 1 and 21 give 1, 2 to 4 and 22
    // give 2, and the rest give 0, including 11 to 14 and 112. A number too large for Value counts
    // as 0.
    ctx->number_category = (a % 100 < 10 || a % 100 > 14) && a % 10 >= 1 && a % 10 <= 4 ? (a % 10 == 1 ? 1 : 2) : 0;
    std::string c = Attr(attrs, "case"), g = Attr(attrs, "gender");
    if (g.empty()) g = "masc";
    // The attribute may be shortened: "f" and "fem" both match, but a longer word such as
    // "feminine" does not. The case names below work in the same way, and their different first
    // letters make one letter enough.
    bool fem = std::strncmp("fem", g.c_str(), g.size()) == 0;
    bool neutr = !fem && std::strncmp("neutr", g.c_str(), g.size()) == 0;
    auto is = [&](const char *name) { return !c.empty() && std::strncmp(name, c.c_str(), c.size()) == 0; };
    const char *table;
    if (is("genitive"))
        table = fem ? "digitlkp_genitive_fem" : "digitlkp_genitive";
    else if (is("accusative"))
        table = fem ? "digitlkp_accusative_fem" : neutr ? "digitlkp_neutr" : "digitlkp";
    else if (is("dative"))
        table = fem ? "digitlkp_genitive_fem" : "digitlkp_dative";
    else if (is("prepositive"))
        table = fem ? "digitlkp_genitive_fem" : "digitlkp_prepositive";
    else if (is("instrumentative"))
        table = fem ? "digitlkp_instrumentative_fem" : "digitlkp_instrumentative";
    else
        table = fem ? "digitlkp_fem" : neutr ? "digitlkp_neutr" : "digitlkp";
    NumberOpts o = ReadOpts(lkp, attrs, params, table);
    return ReadNumber(ctx, t, out, o, Order::kGeneric);
}

int MVTP_hrule_types_ru(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                        const MVTP_array *) {
    if (!ctx || !ctx->rules || !out) return 0;
    std::string typ = Attr(attrs, "typ");
    if (typ.empty()) typ = "digitlkp";
    std::string key = typ;
    const char *c = Attr(attrs, "case");
    if (*c) key += std::string("_") + c;
    // The ending follows the category left by MVTP_hrule_numbers_ru. With typ "hours", case
    // "genitive" and category 2 the key is "hours_genitive_2_4".
    key += ctx->number_category == 0 ? "_pl" : ctx->number_category == 2 ? "_2_4" : "_1";
    if (key.size() >= 256) return 0;
    Lkp lkp{ctx->rules};
    static const char *const kUnits[] = {"hours", "minutes", "seconds", "wholes", "10ths", "100ths"};
    for (const char *u : kUnits) {
        // For these units the type is the table and the built name is the key, so the text plays
        // no part. For any other type the built name is the table, and the text is looked up in
        // it.
        if (typ == u) {
            Add(out, lkp(typ, key));
            return 1;
        }
    }
    Add(out, lkp(key, Cut(text, 255)));
    return 1;
}

int MVTP_hrule_roman(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                     const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out || !text || !*text) return 0;
    long long T = 0, P = 0;
    bool A = true, valid = true;
    for (const char *p = text; *p && valid; ++p) {
        long long v;
        // Setting this bit folds upper and lower case together.
        switch (*p | 0x20) {
        case 'i': v = 1; break;
        case 'v': v = 5; break;
        case 'x': v = 10; break;
        case 'l': v = 50; break;
        case 'c': v = 100; break;
        case 'd': v = 500; break;
        case 'm': v = 1000; break;
        default: v = -1; break;
        }
        // Stopping here keeps the total within the 32-bit range that Value accepts later.
        if (v < 0 || T > INT_MAX / 2) {
            valid = false;
            break;
        }
        if (P > 0 && v > P) {
            // Only a single smaller symbol may be subtracted, so IIX fails because A is false
            // after the repeated I. The total before the pair must be zero or at least v, so VIX
            // fails with 5 against 10.
            if (A && (T <= 0 || T >= v)) {
                T += v - P;
                P = -P;
                A = false;
            } else {
                valid = false;
            }
            continue;
        }
        A = false;
        if (v != P) {
            if (P < 0) {
                // After a subtraction the next symbol must be smaller than the one subtracted: XCV
                // gives 95, but XCX and IXI are rejected.
                if (v < -P)
                    A = true;
                else
                    valid = false;
            } else {
                A = true;
                T += P;
            }
        } else {
            T += P;
        }
        P = v;
    }
    if (!valid) {
        // A text that is not a valid numeral goes out unchanged as one item, and the rule still
        // counts as applied.
        AddOne(out, text);
        return 1;
    }
    // The last symbol is still held back here, unless it closed a subtraction.
    if (P > 0) T += P;
    return MVTP_hrule_numbers(ctx, Num(T).c_str(), out, attrs, params);
}

int MVTP_hrule_aschars(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *,
                       const MVTP_array *) {
    if (!ctx || !ctx->rules || !out) return 0;
    Lkp lkp{ctx->rules};
    std::string s = text ? text : "";
    for (size_t i = 0; i < s.size();) {
        int n = CharLen(s, i);
        std::string c = s.substr(i, static_cast<size_t>(n));
        size_t k = 1;
        while (i + k * c.size() + c.size() <= s.size() && s.compare(i + k * c.size(), c.size(), c) == 0) ++k;
        std::string run;
        for (size_t j = 0; j < k; ++j) run += c;
        // The whole run of equal characters is tried first, so "www" can have its own entry.
        // Failing that, the repeat word for 3 and the letter are used, and failing that, one
        // letter is read and the shorter run is tried again on the next pass.
        std::string S = run.size() < 255 ? lkp("lowercase", run) : std::string();
        std::string letter = lkp("lowercase", c);
        std::string repeat = lkp("repeat", Num(k));
        if (!S.empty()) {
            AddOne(out, S);
            i += run.size();
        } else if (k > 1 && !letter.empty() && !repeat.empty()) {
            Add(out, repeat);
            AddOne(out, letter);
            i += run.size();
        } else if (!letter.empty()) {
            AddOne(out, letter);
            i += c.size();
        } else {
            std::string w;
            // The first table with an entry wins, and a character found in none of them is put out
            // as it is.
            for (const char *table : {"downcase", "symbols", "currency", "digitlkp"}) {
                w = lkp(table, c);
                if (!w.empty()) break;
            }
            Add(out, w.empty() ? c : w);
            i += c.size();
        }
    }
    return 1;
}

int MVTP_hrule_asdigits(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *,
                        const MVTP_array *) {
    if (!ctx || !ctx->rules || !out) return 0;
    Lkp lkp{ctx->rules};
    std::string s = text ? text : "";
    for (size_t i = 0; i < s.size();) {
        int n = CharLen(s, i);
        // Each character adds exactly one item, an empty one if the table has no entry for it.
        AddOne(out, lkp("asdigits", s.substr(i, static_cast<size_t>(n))));
        i += static_cast<size_t>(n);
    }
    return 1;
}

int MVTP_hrule_none(MVTP_hrule_ctx *, const char *text, MVTP_array *out, const MVTP_array *, const MVTP_array *) {
    if (!out) return 0;
    AddOne(out, text ? text : "");
    return 1;
}

int MVTP_hrule_word(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                    const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    // The attribute on the rule comes before the parameter, and the parameter before the default
    // name.
    std::string table = Attr(attrs, "acrolkp");
    if (table.empty()) table = Param(params, "acrolkp");
    if (table.empty()) table = "acrolkp";
    const char *spell = Attr(attrs, "aschars");
    if (!*spell) spell = Param(params, "aschars");
    // Any non-empty value turns spelling on; the value itself is not examined.
    if (*spell) return MVTP_hrule_aschars(ctx, text, out, attrs, params);
    std::string s = text ? text : "";
    std::string w = Lkp{ctx->rules}(table, s);
    Add(out, w.empty() ? s : w);
    return 1;
}

// Turns a final apostrophe after a vowel into an accent: "citta'" becomes "città" and is then read
// as a word. Text that does not end in an apostrophe goes out unchanged.
int MVTP_hrule_extdchars_it(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                            const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    std::string s = Cut(text, kMaxRun);
    if (s.empty() || s.back() != '\'') {
        AddOne(out, text ? text : "");
        return 1;
    }
    size_t q = s.find_first_of("'\"");
    // With a quote in first place there is no letter before it to accent, and s[q - 1] would lie
    // outside the string. Nothing is added and 0 is returned.
    if (q == 0) return 0;
    std::string result;
    char before = static_cast<char>(s[q - 1] | 0x20);
    static const char kVowels[] = "aeiou";
    static const char *const kAccented[] = {"\xC3\xA0", "\xC3\xA8", "\xC3\xAC", "\xC3\xB2", "\xC3\xB9"};
    const char *v = std::strchr(kVowels, before);
    // The accented letter is always lower case, as the vowel was folded before the search.
    if (v && before) {
        result = s.substr(0, q - 1) + kAccented[v - kVowels];
    } else {
        result = s.substr(0, q);
    }
    size_t ws = result.find_first_of(MVTP_WSPACE);
    if (ws != std::string::npos) result.resize(ws);
    return MVTP_hrule_word(ctx, result.c_str(), out, attrs, params);
}

// Splits mixed text into symbols, digit runs and other runs, and hands each to the fitting
// routine. "ab12" gives "ab" to MVTP_hrule_word and "12" to MVTP_hrule_numbers.
int MVTP_hrule_filter(MVTP_hrule_ctx *ctx, const char *text, MVTP_array *out, const MVTP_array *attrs,
                      const MVTP_array *params) {
    if (!ctx || !ctx->rules || !out) return 0;
    Lkp lkp{ctx->rules};
    auto table = [&](const char *name, const char *fallback) {
        std::string t = Attr(attrs, name);
        if (t.empty()) t = Param(params, name);
        return t.empty() ? std::string(fallback) : t;
    };
    std::string symbols = table("symbols", "symbols"), currency = table("currency", "currency"),
                digits = table("case", "digitlkp");
    std::string s = text ? text : "", run;
    bool digit_run = false;
    // Reads the collected run by its kind and then empties it. It must run before a symbol is
    // added and before the kind changes, or words would come out of order or be read by the wrong
    // routine.
    auto flush = [&]() {
        if (!run.empty()) {
            std::string piece = Cut(run.c_str(), kMaxRun);
            if (digit_run)
                MVTP_hrule_numbers(ctx, piece.c_str(), out, attrs, params);
            else
                MVTP_hrule_word(ctx, piece.c_str(), out, attrs, params);
        }
        run.clear();
        digit_run = false;
    };
    for (size_t i = 0; i < s.size();) {
        int n = CharLen(s, i);
        std::string c = s.substr(i, static_cast<size_t>(n));
        i += static_cast<size_t>(n);
        std::string sym = lkp(symbols, c), cur = lkp(currency, c);
        // Symbols are tested before digits, so a character listed in both is read as a symbol. The
        // symbol table also takes precedence over currency.
        if (!sym.empty() || !cur.empty()) {
            flush();
            Add(out, sym.empty() ? cur : sym);
            continue;
        }
        bool digit = !lkp(digits, c).empty();
        if (digit != digit_run && !run.empty()) flush();
        digit_run = digit;
        run += c;
    }
    // The last run has no following character to end it, so it is read here.
    flush();
    return 1;
}
