// Prosody markup across phrases. A span's copies of one tag stand at the same position in
// each token's tag list, so a span is followed by that position; its share of a duration
// or contour on each side of a boundary is proportional to the bytes of normalised text.
#include <mvtp/prosody_markup.h>

#include <mvtp/rinterp.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The position is a percentage of the span; the value stays as text, so it can be written back
// unchanged.
struct Point {
    double pos;
    std::string value;
};

MVTP_toxtoken *Token(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }

// Returns null for a missing token or an index outside its list, so callers may pass -1 or look
// one past the last tag.
MVTP_toxtag *TagAt(const MVTP_toxtoken *t, int i) {
    return t && i >= 0 && i < MVTP_toxtoken_notags(t) ? MVTP_toxtoken_tagidx(t, i) : nullptr;
}

bool Named(const MVTP_toxtag *tag, const char *name) { return tag && std::strcmp(MVTP_toxtag_name(tag), name) == 0; }

// Counts bytes, not characters: in UTF-8 an accented letter weighs two or more.
int TextBytes(const MVTP_toxtoken *t) { return static_cast<int>(std::strlen(MVTP_toxtoken_getnorm(t))); }

int Round(double x) { return static_cast<int>(std::lround(x)); }

// "(pos%, value)" points with optional blanks; reading stops at the first malformed one.
std::vector<Point> ContourPoints(const char *s) {
    // "(10%,+5) (50%, -3)" gives the points 10 "+5" and 50 "-3". Points read before a malformed
    // one are kept; null gives none.
    std::vector<Point> out;
    while (s && *s) {
        while (*s == ' ' || *s == '\t') ++s;
        if (*s != '(') break;
        ++s;
        char *end = nullptr;
        double pos = std::strtod(s, &end);
        if (end == s) break;
        s = end;
        while (*s == ' ' || *s == '\t') ++s;
        if (*s != '%') break;
        ++s;
        while (*s == ' ' || *s == '\t') ++s;
        if (*s != ',') break;
        ++s;
        while (*s == ' ' || *s == '\t') ++s;
        // A value has at most nine characters. A longer one fails the check for ")" below and ends
        // the reading.
        const char *v = s;
        while (*s && *s != ')' && *s != ' ' && *s != '\t' && s - v < 9) ++s;
        std::string value(v, s);
        while (*s == ' ' || *s == '\t') ++s;
        if (*s != ')' || value.empty()) break;
        ++s;
        out.push_back({pos, value});
    }
    return out;
}

// "pos value" pairs of an f0contour; a position is read as a whole number and a "%"
// after it is ignored.
std::vector<std::pair<int, std::string>> F0Pairs(const char *s) {
    // "0% +0 50% +10" gives the pairs 0 "+0" and 50 "+10". A position without a value ends the
    // list.
    std::vector<std::pair<int, std::string>> out;
    while (s && *s) {
        char *end = nullptr;
        long pos = std::strtol(s, &end, 10);
        if (end == s) break;
        s = end;
        while (*s && *s != ' ' && *s != '\t') ++s;  // the rest of the position, such as "%"
        while (*s == ' ' || *s == '\t') ++s;
        const char *v = s;
        while (*s && *s != ' ' && *s != '\t') ++s;
        if (s == v) break;
        out.emplace_back(static_cast<int>(pos), std::string(v, s));
        while (*s == ' ' || *s == '\t') ++s;
    }
    return out;
}

// Both ends are included. Tokens without a tag at this position are passed over.
void SetAll(MVTP_array *tokens, int from, int to, int position, const char *attribute, const std::string &value) {
    for (int k = from; k <= to; ++k)
        if (MVTP_toxtag *tag = TagAt(Token(tokens, k), position))
            MVTP_toxtag_set_attrib(tag, attribute, -1, value.data(), static_cast<int>(value.size()));
}

std::string Seconds(double x) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", x);
    return buf;
}

}  // namespace

// "250ms" gives 0.25, while "1.5s" and a bare "1.5" give 1.5, since anything but "ms" counts as
// seconds. Text without a leading number returns 0 with *seconds at 0. The output pointer must be
// valid, as it is written before the text is checked.
int MVTP_prosody_duration(const char *text, double *seconds) {
    *seconds = 0;
    if (!text) return 0;
    double v = 0;
    char unit[10] = {};
    int n = std::sscanf(text, " %lf %9[ms] ", &v, unit);
    if (n < 1) return 0;
    *seconds = n == 2 && std::strcmp(unit, "ms") == 0 ? v / 1000.0 : v;
    return 1;
}

// Divides a span that runs across the boundary after token last. Returns 1 when the span was
// shared out, and 0 with the tags untouched when it has no part on one of the sides.
int MVTP_prosody_split(MVTP_array *tokens, int first, int last) {
    MVTP_toxtoken *end = Token(tokens, last);
    if (!end) return 0;
    int position = -1;
    for (int i = 0; i < MVTP_toxtoken_notags(end); ++i)
        if (Named(TagAt(end, i), "prosody") || Named(TagAt(end, i), "sig")) {
            position = i;
            break;
        }
    MVTP_toxtag *tag = TagAt(end, position);
    // Only a start or mid tag on the last token means that the span goes on behind the boundary.
    if (!tag || (MVTP_toxtag_type(tag) != MVTP_TAG_START && MVTP_toxtag_type(tag) != MVTP_TAG_MID)) return 0;

    // a collects the text bytes on the near side, going back to the start of the span but no
    // further than first.
    int from = last, a = 0;
    for (int k = last; k >= first; --k) {
        from = k;
        a += TextBytes(Token(tokens, k));
        MVTP_toxtag *at = TagAt(Token(tokens, k), position);
        if (!at || MVTP_toxtag_type(at) == MVTP_TAG_START) break;
    }
    // b collects the bytes on the far side, up to the end tag or the first token with no tag at
    // this position.
    int to = last, b = 0;
    for (int k = last + 1; k < MVTP_voidparray_sz(tokens); ++k) {
        MVTP_toxtag *at = TagAt(Token(tokens, k), position);
        if (!at) break;
        to = k;
        b += TextBytes(Token(tokens, k));
        if (MVTP_toxtag_type(at) == MVTP_TAG_END) break;
    }
    int t = a + b;
    // Spans without text on one side have nothing to share by.
    if (to == last || a == 0 || b == 0) return 0;

    if (const char *d = MVTP_toxtag_val(tag, "duration")) {
        double seconds = 0;
        MVTP_prosody_duration(d, &seconds);
        for (int i = 0; i < MVTP_toxtoken_notags(end); ++i) {
            MVTP_toxtag *br = TagAt(end, i);
            double pause = 0;
            // Closed breaks on the last token take their time out of the span before the rest is
            // shared. With 2 s, a 0.5 s break, a = 6 and b = 4, the remaining 1.5 s splits into
            // 0.900 and 0.600.
            if (Named(br, "break") && MVTP_toxtag_type(br) == MVTP_TAG_CLOSED &&
                MVTP_prosody_duration(MVTP_toxtag_val(br, "time"), &pause))
                seconds -= pause;
        }
        double here = seconds * a / t;
        SetAll(tokens, from, last, position, "duration", Seconds(here));
        SetAll(tokens, last + 1, to, position, "duration", Seconds(seconds - here));
    }
    // The boundary as a whole percentage of the span, rounded down: a = 6 and b = 4 give 60. A
    // point exactly on it belongs to the near side.
    int limit = a * 100 / t;
    if (const char *c = MVTP_toxtag_val(tag, "contour")) {
        std::string stay, next, last_value;
        char buf[64];
        for (const Point &p : ContourPoints(c)) {
            // Each side is stretched to its own 0 to 100 scale. With a = 6 and b = 4, a point at
            // 30 moves to 30 * 10 / 6 = 50 on the near side, and one at 80 to (80 - 100) * 10 / 4
            // + 100 = 50 on the far side.
            if (p.pos <= limit) {
                std::snprintf(buf, sizeof buf, stay.empty() ? "(%d%%,%s)" : " (%d%%,%s)", Round(p.pos * t / a),
                              p.value.c_str());
                stay += buf;
                last_value = p.value;
            } else {
                std::snprintf(buf, sizeof buf, " (%d%%,%s)", Round((p.pos - 100) * t / b + 100), p.value.c_str());
                next += buf;
            }
        }
        // The far side opens with the last value before the boundary, so the contour carries on
        // from there; "+0" is used when no point came before.
        std::string lead = "(0%," + (last_value.empty() ? std::string("+0") : last_value) + ")";
        if (stay.empty()) stay = "(0%,+0)";
        next = lead + next;
        // Both strings are finished before this, because the tag being read is itself among those
        // rewritten.
        SetAll(tokens, from, last, position, "contour", stay);
        SetAll(tokens, last + 1, to, position, "contour", next);
    }
    if (const char *f = MVTP_toxtag_val(tag, "f0contour")) {
        std::string stay, next, last_value;
        char buf[96];
        // Same mapping as for the contour, but in whole numbers that drop the fraction: with a = 6
        // and b = 4, position 40 becomes 66 here, where the contour rounds to 67. Positions are
        // written back without "%".
        for (const auto &[pos, value] : F0Pairs(f)) {
            if (pos > limit) {
                std::snprintf(buf, sizeof buf, " %d %s", t * (pos - 100) / b + 100, value.c_str());
                next += buf;
            } else {
                std::snprintf(buf, sizeof buf, stay.empty() ? "%d %s" : " %d %s", t * pos / a, value.c_str());
                stay += buf;
                last_value = value;
            }
        }
        std::string lead = "0 " + (last_value.empty() ? std::string("+0") : last_value);
        if (stay.empty()) stay = "0 +0";
        next = lead + next;
        SetAll(tokens, from, last, position, "f0contour", stay);
        SetAll(tokens, last + 1, to, position, "f0contour", next);
    }
    return 1;
}

// Puts a "sig" tag right behind each "prosody" tag that has a contour or a duration. Returns 0 if
// a tag cannot be had; those inserted earlier on the token remain.
int MVTP_prosody_prepare(MVTP_toxtoken *t, MVTP_toxpool *pool) {
    if (!t) return 0;
    for (int i = 0; i < MVTP_toxtoken_notags(t); ++i) {
        MVTP_toxtag *tag = TagAt(t, i);
        if (!Named(tag, "prosody")) continue;
        const char *contour = MVTP_toxtag_val(tag, "contour");
        const char *duration = MVTP_toxtag_val(tag, "duration");
        // A "sig" already in the next place means this tag was handled, so a second run adds
        // nothing.
        if ((!contour && !duration) || Named(TagAt(t, i + 1), "sig")) continue;
        MVTP_toxtag *sig = MVTP_toxpool_tag(pool);
        // The new tag copies the type of its "prosody" tag, so it starts, continues and ends on
        // the same tokens.
        if (!sig || !MVTP_toxtag_init(sig, t, "sig", 3, MVTP_toxtag_type(tag))) return 0;
        MVTP_voidparray_insert_item(t->tags, sig, i + 1);
        // The contour takes precedence: a duration is carried over only when there is no contour.
        if (contour) {
            std::vector<Point> points = ContourPoints(contour);
            std::string f0;
            char buf[300], value[256];
            // A contour that begins later gets a neutral point at 0%, so a first point at 20% is
            // written as the second pair.
            if (!points.empty() && points[0].pos > 0) f0 = "0% +0";
            for (const Point &p : points) {
                // Positions outside the span are pulled to its nearest end: -5 becomes 0 and 120
                // becomes 100.
                double pos = p.pos < 0 ? 0 : p.pos > 100 ? 100 : p.pos;
                MVTP_rinterp_convert_relative(p.value.c_str(), value, sizeof value);
                std::snprintf(buf, sizeof buf, "%s%d%% %s", f0.empty() ? "" : " ", Round(pos), value);
                f0 += buf;
            }
            MVTP_toxtag_set_attrib(sig, "f0contour", 9, f0.data(), static_cast<int>(f0.size()));
        } else {
            double seconds = 0;
            // A duration that cannot be read gives an empty attribute, not a zero length.
            std::string text = MVTP_prosody_duration(duration, &seconds) ? Seconds(seconds) : "";
            MVTP_toxtag_set_attrib(sig, "duration", 8, text.data(), static_cast<int>(text.size()));
        }
        // Steps over the tag just inserted.
        ++i;
    }
    return 1;
}
