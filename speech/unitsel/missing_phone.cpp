// The missing-diphone rule lists, one function per language that reads top to bottom in
// the order the rules are tried: the first rule that matches sets its substitutes and
// ends the list, and the side a rule does not name keeps its code.
#include "missing_phone.h"

#include <cstring>

namespace {

// A pair under rewriting: the two codes and whether a rule has already matched.
struct Pair {
    char l, r;
    bool done = false;
    // The zero test is needed because strchr also finds a set's terminating zero: without it, code
    // 0 would match every rule.
    bool In(char c, const char* set) const { return c != '\0' && std::strchr(set, c) != nullptr; }
    // Rule "L in ls and R in rs": sets the substitutes (0 keeps a side) and ends the list.
    bool Both(const char* ls, const char* rs, char nl, char nr) {
        // Once done is set no rule can match, so each rule tests the codes the caller passed and
        // not a substitute. Spanish x+m becomes m+m and is not rewritten again.
        if (done || !In(l, ls) || !In(r, rs)) return false;
        if (nl) l = nl;
        if (nr) r = nr;
        // Only the call that matched returns true, so "a || b" in the lists tries b when a did not
        // match. If an earlier line has ended the list, both return false and change nothing.
        return done = true;
    }
    // The one-sided rules store their substitute as given; here 0 does not mean "keep".
    bool LeftOnly(const char* ls, char nl) {
        if (done || !In(l, ls)) return false;
        l = nl;
        return done = true;
    }
    bool RightOnly(const char* rs, char nr) {
        if (done || !In(r, rs)) return false;
        r = nr;
        return done = true;
    }
    void Store(uint8_t* ol, uint8_t* or_) const {
        *ol = static_cast<uint8_t>(l);
        *or_ = static_cast<uint8_t>(r);
    }
};

Pair Start(int left, int right) { return Pair{static_cast<char>(left), static_cast<char>(right)}; }

// "By L" / "by R" lines: a list of (codes, substitute) tried in order; the first that
// matches ends the whole rule list.
struct By {
    const char* codes;
    char to;
};
template <size_t n>
void ByLeft(Pair& p, const By (&rows)[n]) {
    // The loop needs no break: after a match the remaining rows see done and do nothing.
    for (const By& b : rows) p.LeftOnly(b.codes, b.to);
}
template <size_t n>
void ByRight(Pair& p, const By (&rows)[n]) {
    for (const By& b : rows) p.RightOnly(b.codes, b.to);
}

// Pair rules stand before the one-sided lists because a list would otherwise take the pair: P+r
// becomes K+r here, while the right-hand list further down would make it P+l.
void Kor(Pair& p) {
    p.Both("A", "w", 'a', 0);
    p.Both("T", "wWY", 'K', 0);
    p.Both("P", "r", 'K', 0);
    p.Both("f", "I", 0, 'f');
    p.Both("T", "y", 'K', 'o');
    // Left and right lists alternate, and their order decides which side gives way: C+E becomes
    // n+E because this list precedes the one that turns a right E into i.
    ByLeft(p, {{"C", 'n'}, {"Ey", 'e'}, {"F", 'm'}, {"R", 'r'}, {"W", 'v'}, {"X", 'Q'}, {"w", 'a'}, {"IY", 'i'}});
    ByRight(p, {{"E", 'i'}, {"WYy", 'u'}, {"r", 'l'}, {"w", 'o'}});
    // T and P get here only if no list above took the right code: T+a gives K+a, but T+E has
    // already become T+i.
    ByLeft(p, {{"r", 'l'}, {"TP", 'K'}, {"A", 'a'}, {"O", 'o'}, {"UV", 'u'}});
    ByRight(p, {{"AUV", 'i'}, {"O", 'o'}});
}

void Spn(Pair& p) {
    p.Both("fg", "k", 0, 't');
    p.Both("x", "bdpt", 0, 'k');
    p.Both("fgktp", "x", 0, 't');
    p.Both("m", "lrR", 0, 'n') || p.Both("m", "x", 0, 'm');
    p.Both("wu", "Q", 0, 'n');
    p.Both("g", "g", 0, 't') || p.Both("p", "J", 0, 't');
    p.Both("b", "Q", 0, 'n');
    p.Both("x", "m", 'm', 0) || p.Both("x", "s", 's', 0);
    p.Both("N", "j", 'n', 0);
    // Must precede the right-hand list below, which would turn j+L into j+j instead of i+L.
    p.Both("j", "L", 'i', 0);
    ByLeft(p, {{"CS", 'i'}, {"L", 'l'}, {"Q", 'n'}});
    // T+C becomes s+C here; left to the last line of the list it would be T+T.
    p.Both("T", "rC", 's', 0);
    ByRight(p, {{"L", 'j'}, {"N", 'n'}, {"R", 'r'}, {"S", 's'}, {"jy", 'i'}, {"w", 'u'}});
    ByLeft(p, {{"jy", 'i'}, {"w", 'u'}});
    // Several codes swap in both directions, and the single match keeps that from looping. As a+d
    // gives a+t and a+t gives a+d, feeding a result back in can return the starting pair.
    ByRight(p, {{"bf", 'p'}, {"d", 't'}, {"g", 'k'}, {"k", 'g'}, {"p", 'b'}, {"t", 'd'}});
    ByLeft(p, {{"bf", 'p'}, {"d", 't'}, {"g", 'k'}, {"k", 'g'}, {"p", 'b'}, {"t", 'd'}});
    p.RightOnly("C", 'T') || p.LeftOnly("N", 'j');
}

void Fr(Pair& p) {
    // Standing first, this wins over the pair rules below: b+z becomes b+d. A left N is held back
    // for the next line and the last list, so N+g ends as I+g.
    if (!p.done && p.l != 'N') p.RightOnly("gbfvz", 'd');
    p.Both("N", "zZ", 'I', 0) || p.Both("N", "uw", 'n', 'u');
    p.Both("I", "WI", 'W', 'W');
    p.Both("U", "iuwWC", 0, 'n');
    p.Both("b", "sS", 0, 'p');
    p.Both("g", "tT", 0, 'd');
    p.Both("IC", "C", 'W', 'W');
    p.Both("i", "I", 'j', 0);
    ByRight(p, {{"K", 'k'}, {"N", 'n'}, {"P", 'p'}, {"S", 's'}, {"T", 't'}, {"Z", 'z'}});
    ByLeft(p, {{"K", 'k'}, {"T", 't'}, {"P", 'p'}, {"C", 'W'}, {"c", 'o'}});
    // A right E becomes J and stays J, although J has its own row that turns it into e.
    ByRight(p, {{"A", 'a'}, {"CI", 'W'}, {"E", 'J'}, {"J", 'e'}, {"O", 'c'}, {"UW", 'C'}, {"Y", 'y'}, {"c", 'o'},
                {"j", 'i'}, {"w", 'u'}, {"y", 'Y'}});
    ByLeft(p, {{"J", 'e'}, {"W", 'C'}, {"j", 'i'}, {"w", 'u'}, {"y", 'Y'}, {"I", 'W'}, {"N", 'I'}});
}

void Mex(Pair& p) {
    // A left x becomes i whatever follows it, so no later rule sees x on the left.
    p.Both("C", "RST", 'i', 0) || p.LeftOnly("x", 'i');
    p.Both("b", "gm", 0, 'd') || p.Both("b", "fkp", 0, 't');
    p.Both("f", "bgJn", 0, 'd') || p.Both("f", "pxf", 0, 't');
    p.Both("g", "ftpx", 0, 'k');
    p.Both("i", "J", 0, 'g');
    p.Both("J", "j", 'y', 'i');
    p.Both("k", "gm", 0, 'd') || p.Both("k", "fkx", 0, 't');
    p.Both("Ll", "rR", 'l', 'd');
    p.Both("N", "j", 'n', 0);
    p.Both("p", "bgmn", 0, 'd') || p.Both("p", "fx", 0, 't');
    p.Both("Q", "bgRLlmn", 0, 'd') || p.Both("Q", "fpxCsT", 0, 't');
    p.Both("R", "bg", 0, 'd') || p.Both("R", "tp", 0, 'k');
    p.Both("S", "RCT", 'i', 0);
    p.Both("m", "tx", 0, 'k') || p.Both("m", "rRmJ", 0, 'd');
    // The pair rules that name a right R have had their turn by now: C+R is already i+R, while a+R
    // becomes a+r here.
    p.RightOnly("R", 'r');
    ByRight(p, {{"CST", 's'}, {"L", 'l'}, {"NQ", 'n'}, {"J", 'y'}});
    // Runs after the right-hand list, so C+a gives i+a but C+C has already become C+s.
    ByLeft(p, {{"Q", 'n'}, {"CSTN", 'i'}});
    ByRight(p, {{"jy", 'i'}, {"w", 'u'}});
    ByLeft(p, {{"R", 'r'}, {"jy", 'i'}, {"w", 'u'}, {"L", 'l'}, {"J", 'y'}});
    ByRight(p, {{"bf", 'p'}, {"d", 't'}, {"g", 'k'}, {"k", 'g'}, {"p", 'b'}, {"t", 'd'}});
    ByLeft(p, {{"bf", 'p'}, {"d", 't'}, {"g", 'k'}, {"k", 'g'}, {"p", 'b'}, {"t", 'd'}});
}

void Por(Pair& p) {
    // These four codes end the list at once when on the left, so no rule below needs to name them
    // there.
    p.LeftOnly("vfgh", 'i');
    p.Both("A", "Wl", 'n', 'l') || p.Both("A", "h", 0, 't');
    p.Both("b", "gbnz", 0, 'd') || p.Both("b", "fkp", 0, 't');
    p.Both("d", "gn", 0, 'd') || p.Both("d", "p", 0, 't');
    p.Both("UE", "r", 0, 'l') || p.Both("UE", "w", 0, 'u');
    p.Both("I", "U", 0, 'm') || p.Both("I", "w", 'm', 'u');
    p.Both("Ll", "gblmnrvx", 'l', 'd') || p.Both("Ll", "hfkt", 'l', 'p');
    p.Both("m", "zr", 0, 'd');
    p.Both("k", "gmzvx", 0, 'd') || p.Both("k", "f", 0, 't');
    p.Both("Qn", "nrv", 'n', 'd') || p.Both("Qn", "hkp", 'n', 't');
    p.Both("o", "aA", 0, 'c') || p.Both("o", "eoCO", 'u', 0);
    p.Both("O", "Uu", 'n', 0);
    p.Both("p", "gbmn", 0, 'd') || p.Both("p", "fx", 0, 't');
    // The fallback for Q comes after its pair rules: Q+r has become n+d, while Q+a becomes n+a
    // here.
    p.LeftOnly("Q", 'n');
    p.Both("Ss", "zr", 'i', 0);
    p.Both("t", "gb", 0, 'd') || p.Both("t", "f", 0, 't');
    p.Both("W", "r", 0, 'd');
    p.Both("x", "ft", 0, 'p');
    p.Both("z", "rvx", 0, 'd') || p.Both("z", "ksS", 0, 'p');
    ByRight(p, {{"LW", 'l'}, {"NQ", 'n'}, {"SZ", 's'}, {"x", 'z'}});
    ByLeft(p, {{"SNx", 'i'}, {"WL", 'l'}, {"Z", 's'}});
    ByRight(p, {{"A", 'a'}, {"E", 'e'}, {"I", 'i'}, {"U", 'u'}, {"O", 'o'}});
    // A+m gives n+m, but A+A was taken by the right-hand list above and is A+a.
    ByLeft(p, {{"AO", 'n'}, {"EIU", 'm'}});
    ByRight(p, {{"j", 'i'}, {"w", 'u'}});
    ByLeft(p, {{"j", 'i'}, {"w", 'u'}});
    ByRight(p, {{"c", 'a'}, {"q", 'c'}, {"B", 'e'}, {"C", 'o'}});
    ByLeft(p, {{"c", 'a'}, {"q", 'c'}, {"B", 'e'}, {"C", 'o'}});
    ByRight(p, {{"bfv", 'p'}, {"d", 't'}, {"g", 'k'}, {"k", 'g'}, {"p", 'b'}, {"r", 'l'}, {"t", 'd'}});
    ByLeft(p, {{"d", 't'}, {"b", 'p'}, {"k", 'g'}, {"t", 'd'}, {"p", 'b'}});
}

void Uk(Pair& p) {
    p.Both("g", "v", 0, 'b');
    p.Both("SpzJ", "zC", 0, 's');
    p.Both("Z", "z", 'J', 's');
    p.Both("Oo", "Z", 0, 'J');
    // Takes each left Z except the one before z, handled above. It also beats the next line: Z+T
    // gives J+T, not Z+t.
    p.LeftOnly("Z", 'J');
    p.RightOnly("T", 't');
    p.Both("a", "Ae", 'c', 0);
    p.Both("iA", "y", 0, 'o');
    p.Both("TDWQu", "Uu", 0, 'j');
    // The sets for e and E differ: e+a gives c+a here, but E+a matches none of these rules and
    // goes on down to become e+a.
    p.Both("e", "eEU#qyYa", 'c', 0) || p.Both("E", "eEU#qy", 'c', 0) || p.Both("eE", "Ij", 'e', 'i') ||
        p.Both("eE", "Oo", 0, 'c');
    p.Both("oO", "eEOoYw", 'q', 0) || p.Both("O", "Aq", 'c', 0);
    p.Both("q", "Uu", 'a', 0);
    p.Both("SQ", "y", 0, 'o');
    p.Both("uU", "Q", 0, 'n') || p.Both("U", "Uu", 0, 'c');
    p.Both("W", "Q", 0, 'a');
    p.Both("y", "UOq", 'i', 0) || p.Both("Y", "Uu", 'j', 0);
    ByRight(p, {{"I", 'i'}, {"O", 'o'}, {"U", 'u'}, {"c", 'a'}, {"E", 'e'}});
    ByLeft(p, {{"E", 'e'}, {"I", 'i'}, {"O", 'o'}, {"c", 'a'}, {"U", 'u'}});
    ByRight(p, {{"A", 'e'}, {"RW", 'c'}, {"Yq", 'a'}, {"j", 'i'}, {"w", 'u'}});
    ByLeft(p, {{"YA", 'i'}, {"q", 'u'}, {"Ww", 'u'}, {"h", 'c'}, {"jy", 'i'}});
    ByRight(p, {{"Qa", 'c'}, {"Z", 'J'}, {"e", 'E'}, {"i", 'I'}, {"o", 'O'}, {"u", 'U'}});
    ByLeft(p, {{"a", 'c'}, {"e", 'E'}, {"i", 'I'}, {"o", 'O'}, {"u", 'U'}});
}

void Us(Pair& p) {
    p.Both("e", "wEU", 0, 'c') || p.Both("e", "uA", 0, 'r');
    p.Both("E", "e", 'e', 'c');
    p.Both("Ii", "iOu", 'j', 0);
    p.Both("QTvc", "uU", 0, 'c');
    p.Both("u", "Qw", 'c', 0);
    p.Both("U", "uU", 0, 'c');
    p.Both("W", "U", 'O', 0);
    p.Both("w", "v", 'c', 0);
    p.Both("y", "OUu", 0, 'c');
    p.Both("Y", "uU", 'a', 'i');
    // The pair rule must come first, or Z+z would become J+z instead of J+d.
    p.Both("Z", "z", 'J', 'd') || p.LeftOnly("Z", 'J');
    ByRight(p, {{"E", 'e'}, {"I", 'i'}, {"U", 'u'}});
    ByLeft(p, {{"E", 'e'}, {"I", 'i'}, {"U", 'u'}});
    ByRight(p, {{"A", 'e'}, {"R", 'c'}, {"Wy", 'O'}, {"Yq", 'a'}, {"j", 'i'}, {"w", 'u'}});
    ByLeft(p, {{"AjYy", 'i'}, {"Wqw", 'u'}});
    ByRight(p, {{"T", 'D'}, {"Q", 'c'}});
    p.LeftOnly("h", 'c');
    ByRight(p, {{"e", 'E'}, {"i", 'I'}, {"u", 'U'}});
    ByLeft(p, {{"e", 'E'}, {"i", 'I'}, {"u", 'U'}, {"S", 'i'}});
    // Last resort for the right side; one row applies, so Z becomes z and is not carried on to d.
    ByRight(p, {{"Jz", 'd'}, {"Z", 'z'}, {"v", 'b'}});
}

// The rule list is a template argument, so one body serves every language. Both outputs are
// written even when no rule matches, and without a null test, so callers must pass two valid
// pointers.
template <void (*rules)(Pair&)>
void Apply(int left, int right, uint8_t* out_left, uint8_t* out_right) {
    Pair p = Start(left, right);
    rules(p);
    p.Store(out_left, out_right);
}

// An empty rule list: Store then hands back the two input codes.
void Keep(Pair&) {}

}  // namespace

extern "C" {

// The German, Italian, Russian and Brazilian voices have no substitutes: a diphone
// without a class stays missing.
void ProcessMissingPhone_BRA(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Keep>(l, r, ol, or_); }
void ProcessMissingPhone_GER(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Keep>(l, r, ol, or_); }
void ProcessMissingPhone_ITA(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Keep>(l, r, ol, or_); }
void ProcessMissingPhone_RUS(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Keep>(l, r, ol, or_); }
// Nothing reports whether a rule matched; a caller can only compare the outputs with the codes it
// passed.
void ProcessMissingPhone_FR(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Fr>(l, r, ol, or_); }
void ProcessMissingPhone_KOR(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Kor>(l, r, ol, or_); }
// Mexican Spanish has its own rules here, although its phone tables are a copy of the Spanish
// ones.
void ProcessMissingPhone_MEX(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Mex>(l, r, ol, or_); }
void ProcessMissingPhone_POR(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Por>(l, r, ol, or_); }
void ProcessMissingPhone_SPN(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Spn>(l, r, ol, or_); }
void ProcessMissingPhone_UK(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Uk>(l, r, ol, or_); }
void ProcessMissingPhone_US(int l, int r, uint8_t* ol, uint8_t* or_) { Apply<Us>(l, r, ol, or_); }

}  // extern "C"
