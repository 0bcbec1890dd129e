// The rule interpreter. A token's split link (its data slot) points to the token split off
// after it; rules write results along that chain, which the normaliser flattens later.
#include <mvtp/rinterp.h>

#include <mvtp/normalise.h>
#include <mvtp/nrule_components.h>
#include <mvtp/strutil.h>
#include <mvtp/tpxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kError = 14;
constexpr int kTrace = 10;
// Limits for the attributes read from a tag fragment in Fragment; longer names and values are cut
// to these lengths.
constexpr int kMaxName = 32;
constexpr int kMaxValue = 512;

MVTP_toxtoken *Next(const MVTP_toxtoken *t) { return static_cast<MVTP_toxtoken *>(t->data); }

// Without a logger the message is dropped and the rule goes on as it would otherwise.
void Error(MVTP_rinterp *r, const char *msg, const char *detail) {
    if (r->hctx.logger) MVTP_logger_set_error(r->hctx.logger, kError, msg, detail);
}

struct Component {
    std::string name, in, out, val, attribute, xtype;
    // The flags tell a missing key from an empty value. In a replacement, an empty val blanks the
    // token, whereas a missing val sends the part to a match result.
    bool has_in = false, has_out = false, has_val = false, has_attribute = false, has_xtype = false;
};

// Reads component c of the data into comp and the interpreter's parameters; false when
// the data holds no such component.
bool ReadComponent(MVTP_rinterp *r, const char *data, int len, int c, Component *comp) {
    // Cleared for each part, so r->params holds only the extra keys of the part read last. Reading
    // a second part before applying the first would lose them.
    MVTP_strarray_clear(r->params);
    // The walk returns the number of parts in the data; the callback ignores all but part c, so
    // each read passes over the whole text.
    int whole = mvtp::WalkNruleComponents(data, len, [&](int index, const char *key, const char *val) {
        if (index != c) return;
        std::string k = key;
        if (k == "name") {
            comp->name = val;
        } else if (k == "in") {
            comp->in = val, comp->has_in = true;
        } else if (k == "out") {
            comp->out = val, comp->has_out = true;
        } else if (k == "val") {
            comp->val = val, comp->has_val = true;
        } else if (k == "attribute") {
            comp->attribute = val, comp->has_attribute = true;
        } else if (k == "xtype") {
            comp->xtype = val, comp->has_xtype = true;
        } else {
            MVTP_str2str_add(r->params, key, -1, val, -1);
        }
    });
    return whole > c;
}

// Lets the walk do the counting and passes a callback that does nothing.
int CountComponents(const char *data, int len) {
    return mvtp::WalkNruleComponents(data, len, [](int, const char *, const char *) {});
}

// Skips the leading letter and reads the next three characters, so "T-01" is -1, the token before.
// Anything shorter than four characters means offset 0.
int Offset(const std::string &v) { return v.size() >= 4 ? MVTP_atoi(v.c_str() + 1, 3) : 0; }

// The slot is r->origin plus an offset. Null stands both for a slot outside the window and for one
// without a token.
MVTP_toxtoken *WindowAt(MVTP_rinterp *r, int slot) {
    return slot >= 0 && slot < r->width ? r->window[slot] : nullptr;
}

// The index in MVTP_TAGTYPE_NAME is compared with MVTP_toxtag_type, so the order of the names must
// follow the tag type values. With -1 the caller leaves the type untested.
int TagType(const std::string &name) {
    for (int i = 0; i < 5; ++i)
        if (name == MVTP_TAGTYPE_NAME[i]) return i;
    return -1;
}

MVTP_toxpool *Pool(MVTP_rinterp *r) { return MVTP_normalise_get_toxpool(r->owner); }

// A tag described as "@name attr=value attr=value".
struct TagSpec {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    // Stays false without an attribute that starts with "@" and a name; the writers then add no
    // tag.
    bool present = false;
};

// "@break type=4 x" gives the name "break" and the single pair type and 4. Pieces without "=" are
// dropped, among them the empty ones that double spaces make. The first "=" splits, so a value may
// contain more of them.
TagSpec ParseTagSpec(const Component &c) {
    TagSpec t;
    if (!c.has_attribute || c.attribute.empty() || c.attribute[0] != '@') return t;
    std::string s = c.attribute.substr(1);
    size_t sp = s.find(' ');
    t.name = s.substr(0, sp);
    t.present = !t.name.empty();
    while (sp != std::string::npos) {
        size_t start = sp + 1;
        sp = s.find(' ', start);
        std::string pair = s.substr(start, sp == std::string::npos ? std::string::npos : sp - start);
        size_t eq = pair.find('=');
        if (eq != std::string::npos) t.attrs.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }
    return t;
}

// Only builds the tag for its owner; the caller attaches it. Null means that the pool gave none,
// and the text is written regardless.
MVTP_toxtag *NewTag(MVTP_rinterp *r, MVTP_toxtoken *owner, const TagSpec &spec, int kind) {
    MVTP_toxtag *tag = MVTP_toxpool_tag(Pool(r));
    if (!tag) return nullptr;
    MVTP_toxtag_init(tag, owner, spec.name.c_str(), -1, kind);
    for (const auto &a : spec.attrs) MVTP_toxtag_add_attrib(tag, a.first.c_str(), -1, a.second.c_str(), -1);
    return tag;
}

// Fills a token from one result: plain text, or a tag fragment "<name attrs>text</name>".
void Fragment(MVTP_rinterp *r, MVTP_toxtoken *t, const std::string &text) {
    if (text.empty() || text[0] != '<') {
        MVTP_toxtoken_set_norm(t, text.c_str(), static_cast<int>(text.size()));
        return;
    }
    // Looks for "/>" first. A fragment with neither "/>" nor ">" is no tag, and its text is taken
    // literally below.
    size_t close = text.find("/>");
    size_t gt = close == std::string::npos ? text.find('>') : close;
    if (gt == std::string::npos) {
        MVTP_toxtoken_set_norm(t, text.c_str(), static_cast<int>(text.size()));
        return;
    }
    // A ">" is known to exist here, so this search always finds an end for the name.
    size_t name_end = text.find_first_of(" \t\n\r/>", 1);
    std::string name = text.substr(1, name_end - 1);
    // Steps over one character for ">" and two for "/>". "<break/>" leaves body equal to the size
    // of the text, which substr accepts, so the norm becomes empty.
    size_t body = gt + (close == std::string::npos ? 1 : 2);
    // Without a closing tag the rest of the text is the content.
    size_t end = text.find("</", body);
    std::string inner = text.substr(body, end == std::string::npos ? std::string::npos : end - body);
    MVTP_toxtag *tag = MVTP_toxpool_tag(Pool(r));
    if (tag) {
        MVTP_toxtag_init(tag, t, name.c_str(), -1, MVTP_TAG_STARTEND);
        const char *p = text.c_str() + name_end, *stop = text.c_str() + gt;
        const char *an, *av;
        int anl, avl;
        // MVTP_get_keyval returns the place to go on from, and null ends the list. The scan is
        // held between the name and the closing bracket, so the content is never read as
        // attributes.
        while (p < stop && (p = MVTP_get_keyval(p, static_cast<int>(stop - p), &an, &anl, &av, &avl)))
            MVTP_toxtag_add_attrib(tag, an, std::min(anl, kMaxName), av, std::min(avl, kMaxValue));
        // A tag that matches one already on the token is cleared rather than added a second time.
        if (MVTP_toxtoken_gettag_match(t, tag))
            MVTP_toxtag_clear(tag);
        else
            MVTP_toxtoken_addtag(t, tag);
    }
    MVTP_toxtoken_set_norm(t, inner.c_str(), static_cast<int>(inner.size()));
}

// Makes the tag end at this token: a START becomes STARTEND, a STARTEND stays, and any other kind
// becomes END.
void Retype(MVTP_toxtoken *t, const std::string &name) {
    MVTP_toxtag *tag = MVTP_toxtoken_gettag(t, name.c_str());
    if (!tag) return;
    int k = MVTP_toxtag_type(tag);
    if (k == MVTP_TAG_START)
        MVTP_toxtag_settype(tag, MVTP_TAG_STARTEND);
    else if (k != MVTP_TAG_STARTEND)
        MVTP_toxtag_settype(tag, MVTP_TAG_END);
}

MVTP_toxtoken *SplitAfter(MVTP_rinterp *r, MVTP_toxtoken *t, const std::string &item) {
    MVTP_toxtoken *n = MVTP_toxtoken_split(Pool(r), t);
    if (!n) {
        Error(r, "No tokens available truncated item: ", item.c_str());
        return nullptr;
    }
    // The new token must take over the old link before t points to it; the other way round the
    // rest of the chain would be lost.
    n->data = t->data;
    t->data = n;
    return n;
}

// The first replacement of a window position.
void WriteInPlace(MVTP_rinterp *r, MVTP_toxtoken *target, const std::vector<std::string> &results, const TagSpec &tag) {
    // The results are laid along the chain: first the target, then the tokens already linked after
    // it, and new ones are split off only when the chain runs out. Empty results use up no token.
    MVTP_toxtoken *last = nullptr;
    bool split = false;
    int chosen = static_cast<int>(results.size());
    for (int i = 0; i < chosen; ++i) {
        const std::string &res = results[static_cast<size_t>(i)];
        if (res.empty()) continue;
        MVTP_toxtoken *t;
        if (!last) {
            t = target;
        } else if (Next(last)) {
            t = Next(last);
        } else {
            t = SplitAfter(r, last, res);
            // When no token can be split off, the results written so far stay and the remaining
            // ones are given up.
            if (!t) break;
            split = true;
        }
        Fragment(r, t, res);
        MVTP_toxtoken_setmark(t, "m", 1);
        if (!split && tag.present) {
            // The kind goes by the place in the whole result list, empty ones included. Three
            // results give START, MID and END; for "a" followed by an empty result, a gets START
            // and needs the Retype below.
            int kind = chosen == 1 ? MVTP_TAG_STARTEND : i == 0 ? MVTP_TAG_START : i == chosen - 1 ? MVTP_TAG_END : MVTP_TAG_MID;
            if (MVTP_toxtag *nt = NewTag(r, t, tag, kind)) MVTP_toxtoken_addtag(t, nt);
        }
        last = t;
    }
    // Closes the tag on the last token really written, which need not be the one that was planned
    // as the end.
    if (last && tag.present) Retype(last, tag.name);
    if (last) {
        // Tokens of the chain that no result reached are dropped.
        MVTP_toxtoken *rest = Next(last);
        // The chain is cut first, then walked through rest, with each link read before its token
        // is cleared.
        last->data = nullptr;
        while (rest) {
            MVTP_toxtoken *n = Next(rest);
            MVTP_toxtoken_clear(rest);
            rest = n;
        }
    } else {
        // Every result was empty: the token stays in place with an empty norm and can still carry
        // the tag, so a rule can turn a word into a bare break.
        MVTP_toxtoken_set_norm(target, "", 0);
        if (tag.present)
            if (MVTP_toxtag *nt = NewTag(r, target, tag, MVTP_TAG_STARTEND)) MVTP_toxtoken_addtag(target, nt);
    }
}

// A position replaced before in this rule: new tokens after the end of its chain.
void Append(MVTP_rinterp *r, MVTP_toxtoken *target, const std::vector<std::string> &results, const TagSpec &tag) {
    // The walk to the end keeps the results of several replacements at one position in rule order.
    MVTP_toxtoken *end = target;
    while (Next(end)) end = Next(end);
    bool first = true;
    for (const std::string &res : results) {
        if (res.empty()) continue;
        // Remembered because Retype below needs the token before the new one, and end moves on.
        MVTP_toxtoken *prev = end;
        MVTP_toxtoken *t = SplitAfter(r, end, res);
        if (!t) break;
        Fragment(r, t, res);
        MVTP_toxtoken_setmark(t, "m", 1);
        // Only the first result that is not empty carries the tag, and as STARTEND, since it does
        // not span the others.
        if (first && tag.present) {
            MVTP_toxtag *nt = NewTag(r, t, tag, MVTP_TAG_STARTEND);
            if (nt) {
                // A token split off can already have a break. The new break then takes its place,
                // and the one on the token before is closed there.
                if (tag.name == "break" && MVTP_toxtoken_gettag(t, "break")) {
                    MVTP_toxtoken_replacetag(t, nt);
                    Retype(prev, "break");
                } else {
                    MVTP_toxtoken_addtag(t, nt);
                }
            }
        }
        // Reached only for a result that was written, so leading empty ones do not use up the tag.
        first = false;
        end = t;
    }
}

std::vector<std::string> Strings(const MVTP_array *a) {
    std::vector<std::string> v;
    for (int i = 0; i < MVTP_strarray_sz(a); ++i) v.emplace_back(MVTP_strarray_idx(a, i));
    return v;
}

// Splits at single spaces: "a b" gives two words, and a double space gives an empty word between
// them, which the writers skip. An empty text still adds one empty word; for WriteInPlace that
// means blanking the token.
void AddWords(MVTP_array *out, const std::string &text) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // Running one step past the last character lets the end of the text close the last word.
        if (i == text.size() || text[i] == ' ') {
            MVTP_strarray_add(out, text.data() + start, static_cast<int>(i - start));
            start = i + 1;
        }
    }
}

// Makes the written norm the token's own text and prepares it again, for every token of the chain.
void Prenorm(MVTP_rinterp *r, MVTP_toxtoken *t) {
    for (; t; t = Next(t)) {
        MVTP_toxtoken_set(t, MVTP_toxtoken_getnorm(t), -1);
        MVTP_toxtoken_prenorm(MVTP_normalise_get_nrules(r->owner), MVTP_normalise_get_scratch(r->owner), t);
    }
}

// The text that the first match component of a rule tests on this window, or null when
// its token lies outside the array.
const char *FirstText(MVTP_rinterp *r, const MVTP_nrule_first &f) {
    // The slot has to be worked out just as in MVTP_nrule_apply_match, slot 0 without "in"
    // included, or the test done in advance would look at another token.
    MVTP_toxtoken *t = WindowAt(r, f.has_in ? r->origin + f.offset : 0);
    if (!t) return nullptr;
    const char *text = f.raw ? MVTP_toxtoken_get(t) : MVTP_toxtoken_getnorm(t);
    // An empty text can still be tested; only a missing token gives null and fails the rule
    // outright.
    return text ? text : "";
}

// What the first match component of a rule gives on this window, as matching the rule
// would find it.
bool FirstHolds(MVTP_rinterp *r, MVTP_nrules *rules, const MVTP_nrule_first &f) {
    const char *text = FirstText(r, f);
    if (!text) return false;
    // A lookup holds when the table exists and its answer is not an empty string; the other kinds
    // are regular expressions, which hold on a positive return.
    if (f.kind == 'L') {
        return MVTP_nrules_has_lkp(rules, f.target, f.target_len) &&
               *MVTP_nrules_lkp(rules, f.target, f.target_len, text, -1);
    }
    return MVTP_nrules_rgx(rules, f.target, f.target_len, text, -1, nullptr) > 0;
}

}  // namespace

MVTP_rinterp *MVTP_rinterp_new(MVTP_normalise *owner, int slots, int minimum, int maximum, int trace, MVTP_logger *logger) {
    auto *r = static_cast<MVTP_rinterp *>(MVTP_calloc(1, sizeof(MVTP_rinterp)));
    if (!r) return nullptr;
    // The window is forced to contain offset 0, so the width is at least 1 and the origin is never
    // negative.
    minimum = std::min(minimum, 0);
    maximum = std::max(maximum, 0);
    r->owner = owner;
    r->slots = std::max(slots, 1);
    // For a minimum of -2 and a maximum of 3 the width is 6 and the origin 2; offset -1 is then
    // slot 1.
    r->width = maximum - minimum + 1;
    r->origin = -minimum;
    // The rules are not known yet; MVTP_rinterp_apply_rules sets them before anything is matched.
    r->hctx = {nullptr, logger, -1};
    r->results = static_cast<MVTP_array **>(MVTP_calloc(static_cast<size_t>(r->slots), sizeof(MVTP_array *)));
    r->window = static_cast<MVTP_toxtoken **>(MVTP_calloc(static_cast<size_t>(r->width), sizeof(MVTP_toxtoken *)));
    r->marks = static_cast<int *>(MVTP_calloc(static_cast<size_t>(r->width), sizeof(int)));
    r->params = MVTP_strarray_new();
    r->text = MVTP_dystr_new("", 0);
    if (trace) r->trace = MVTP_dystr_new("", 0);
    bool ok = r->results && r->window && r->marks && r->params && r->text && (!trace || r->trace);
    // Stops at the first failure. The remaining entries are null from the calloc, which
    // MVTP_rinterp_delete allows for.
    for (int i = 0; ok && i < r->slots; ++i) ok = (r->results[i] = MVTP_strarray_new()) != nullptr;
    if (!ok) {
        MVTP_rinterp_delete(r);
        return nullptr;
    }
    // A mark of -1 means that no replacement has been made at this position; calloc's 0 would read
    // as a replacement by part 0.
    for (int i = 0; i < r->width; ++i) r->marks[i] = -1;
    return r;
}

void MVTP_rinterp_delete(MVTP_rinterp *r) {
    if (!r) return;
    for (int i = 0; r->results && i < r->slots; ++i)
        if (r->results[i]) MVTP_strarray_delete(r->results[i]);
    MVTP_free(r->results);
    // Frees only the array of pointers; the tokens in the window are not freed here.
    MVTP_free(r->window);
    MVTP_free(r->marks);
    MVTP_free(r->first_holds);
    if (r->params) MVTP_strarray_delete(r->params);
    MVTP_dystr_delete(r->trace);
    MVTP_dystr_delete(r->text);
    MVTP_free(r);
}

// Readies the interpreter for one rule. The window and the trace are left alone, so the next rule
// sees the same tokens.
int MVTP_rinterp_clear(MVTP_rinterp *r) {
    if (!r) return 0;
    MVTP_strarray_clear(r->params);
    for (int i = 0; i < r->slots; ++i) MVTP_strarray_clear(r->results[i]);
    for (int i = 0; i < r->width; ++i) r->marks[i] = -1;
    r->failed = 0;
    // The counter is raised before use, so the first part becomes number 0.
    r->component = -1;
    return 1;
}

// Tries the rules in list order and stops after the first that matches, with its replacements made
// and 1 returned; 0 means that none matched. Rules that share a first test share its key, so the
// test runs once per window.
int MVTP_rinterp_apply_rules(MVTP_rinterp *r, MVTP_nrules *rules, const MVTP_array *list) {
    if (!r || !rules || !list) return 0;
    r->hctx.rules = rules;
    int keys = 0;
    const MVTP_nrule_first *firsts = MVTP_nrules_firsts(rules, list, &keys);
    if (firsts && keys > r->first_keys) {
        // Not copied from the old array, because its contents are valid for one call only and are
        // cleared below.
        auto *grown = static_cast<signed char *>(MVTP_calloc(static_cast<size_t>(keys), 1));
        if (grown) {
            MVTP_free(r->first_holds);
            r->first_holds = grown;
            r->first_keys = keys;
        }
    }
    // If the array could not grow, the advance test is given up for this call and each rule is
    // matched in full; the outcome is the same, only slower.
    if (firsts && keys > r->first_keys) firsts = nullptr;
    if (firsts) std::memset(r->first_holds, 0, static_cast<size_t>(keys));
    int n = MVTP_voidparray_sz(list);
    for (int i = 0; i < n; ++i) {
        // A rule whose first test fails on this window is passed over; the last is tried
        // all the same, so that the interpreter is left as trying every rule leaves it.
        if (firsts && firsts[i].key >= 0 && i + 1 < n) {
            // 0 is not tested yet, 1 holds and 2 fails. When two rules share a key and the first
            // stores 2, the second is skipped without looking at the token again.
            signed char &holds = r->first_holds[firsts[i].key];
            if (holds == 0) holds = FirstHolds(r, rules, firsts[i]) ? 1 : 2;
            if (holds == 2) {
                // the trace shows the failed test as trying the rule shows it
                const char *text = r->trace ? FirstText(r, firsts[i]) : nullptr;
                // Stepping back two characters from the target takes in the prefix of the
                // component name, since the full match traces the name with it.
                if (text) MVTP_rinterp_trace_com_match(r, text, firsts[i].target - 2, 0, 0);
                continue;
            }
        }
        auto *rule = static_cast<const MVTP_nrule *>(MVTP_voidparray_idx(list, i));
        // Must come before every rule, as failed, the marks and the results of the last attempt
        // would otherwise carry over.
        MVTP_rinterp_clear(r);
        MVTP_nrule_apply_match(r, rule);
        if (!r->failed) {
            // Needs the results and the component number that the match has just left, so nothing
            // may clear the interpreter in between.
            MVTP_nrule_apply_replace(r, rule);
            return 1;
        }
    }
    return 0;
}

int MVTP_nrule_apply_match(MVTP_rinterp *r, const MVTP_nrule *rule) {
    if (!r || !rule) return 0;
    int n = CountComponents(rule->match, rule->match_len);
    // Once a part fails the rule cannot match, and nothing reads what the remaining parts
    // would leave (the next rule starts from a cleared state): stop there, since reading a
    // part walks the whole rule.
    for (int c = 0; c < n && !r->failed; ++c) {
        // Numbers the parts over the whole rule: a match of two parts uses 0 and 1, and the
        // replacement goes on from 2. Replacement parts refer to results by these numbers.
        ++r->component;
        Component comp;
        ReadComponent(r, rule->match, rule->match_len, c, &comp);
        int slot = comp.has_in ? r->origin + Offset(comp.in) : 0;
        MVTP_toxtoken *t = WindowAt(r, slot);
        // A rule that reaches past the window, or has more parts than there are result slots, does
        // not match.
        if (!t || r->component >= r->slots) {
            r->failed = 1;
            continue;
        }
        // Tests a tag instead of text. Such a part leaves no result but still takes a number, so
        // it counts when a replacement refers to a later part.
        if (comp.name.compare(0, 2, "X:") == 0) {
            if (r->failed) continue;
            MVTP_toxtag *tag = MVTP_toxtoken_gettag(t, comp.name.c_str() + 2);
            bool ok = tag != nullptr;
            if (ok && comp.has_attribute) {
                const char *v = MVTP_toxtag_val(tag, comp.attribute.c_str());
                // With an attribute alone its presence is enough; with a val as well the two must
                // be equal.
                ok = v && (!comp.has_val || comp.val == v);
            }
            if (ok && comp.has_xtype) {
                int want = TagType(comp.xtype);
                int have = comp.has_attribute ? MVTP_toxtag_type(tag) : 0;
                if (want >= 0) ok = want == have;
            }
            if (!ok) r->failed = 1;
            continue;
        }
        MVTP_array *out = r->results[r->component];
        MVTP_strarray_clear(out);
        // A "T" or "t" at the start of "in" selects the token's own text; anything else selects
        // its norm.
        bool raw = comp.has_in && !comp.in.empty() && (comp.in[0] == 'T' || comp.in[0] == 't');
        const char *text = raw ? MVTP_toxtoken_get(t) : MVTP_toxtoken_getnorm(t);
        if (!r->failed) {
            // Fills out with the results that the replacement can later pick from by part number
            // and index.
            int rc = MVTP_nrules_apply_component(r->hctx.rules, &r->hctx, comp.name.c_str(), r->ov, out, r->params, text);
            if (rc == 0) r->failed = 1;
            if (!r->failed) MVTP_rinterp_trace_rule(r, rule);
            MVTP_rinterp_trace_com_match(r, text, comp.name.c_str(), !r->failed, r->component);
        }
    }
    return r->failed ? 0 : 1;
}

int MVTP_nrule_apply_replace(MVTP_rinterp *r, const MVTP_nrule *rule) {
    if (!r || !rule) return 0;
    int n = CountComponents(rule->replace, rule->replace_len);
    for (int c = 0; c < n; ++c) {
        ++r->component;
        Component comp;
        ReadComponent(r, rule->replace, rule->replace_len, c, &comp);
        // A part without a name passes for a plain value, also in the trace.
        if (comp.name.empty()) comp.name = "VAL";
        int slot = comp.has_out ? r->origin + Offset(comp.out) : 0;
        MVTP_toxtoken *target = WindowAt(r, slot);
        // Skips this part alone; replacements already made are kept and the later ones still run.
        if (!target || r->component >= r->slots) continue;
        // Decides between the two writers: the first replacement overwrites the position, while
        // later ones are added behind it.
        bool replaced_before = r->marks[slot] != -1;
        MVTP_array *out = r->results[r->component];
        MVTP_strarray_clear(out);
        TagSpec tag = ParseTagSpec(comp);
        if (comp.has_val) {
            std::string value = comp.val;
            bool resolved = false;
            // "$name:attr" and "@name:attr" fetch an attribute from a tag on the target. "$" also
            // converts it through MVTP_rinterp_convert_relative, and "@" takes up to 255
            // characters as they are. If the attribute is not found, the value stays as written in
            // the rule.
            if (!value.empty() && (value[0] == '$' || value[0] == '@')) {
                size_t colon = value.find(':');
                if (colon != std::string::npos) {
                    std::string tname = value.substr(1, colon - 1), aname = value.substr(colon + 1);
                    const char *v = MVTP_toxtoken_tagval(target, tname.c_str(), aname.c_str());
                    if (v) {
                        if (value[0] == '$') {
                            char buf[256];
                            MVTP_rinterp_convert_relative(v, buf, sizeof buf);
                            value = buf;
                        } else {
                            value = std::string(v).substr(0, 255);
                        }
                        resolved = true;
                    }
                }
            }
            // Sets an attribute and leaves the text alone. The mark is not set either, so a later
            // text part for this position still counts as the first.
            if (comp.name.compare(0, 2, "X:") == 0 && comp.has_attribute) {
                std::string tname = comp.name.substr(2);
                MVTP_toxtag *t = MVTP_toxtoken_gettag(target, tname.c_str());
                if (!t) {
                    t = MVTP_toxpool_tag(Pool(r));
                    if (t) {
                        // A missing tag is created here; a new break gets the type CLOSED, other
                        // names STARTEND.
                        MVTP_toxtag_init(t, target, tname.c_str(), -1, tname == "break" ? MVTP_TAG_CLOSED : MVTP_TAG_STARTEND);
                        MVTP_toxtoken_addtag(target, t);
                    }
                }
                if (t) MVTP_toxtag_set_attrib(t, comp.attribute.c_str(), -1, value.c_str(), static_cast<int>(value.size()));
                continue;
            }
            // Each word of the value becomes a result of its own and so goes to a token of its
            // own.
            AddWords(out, value);
            std::vector<std::string> results = Strings(out);
            if (replaced_before)
                Append(r, target, results, tag);
            else
                WriteInPlace(r, target, results, tag);
            // A fetched value has replaced the norm only, so the text is set from it and prepared
            // again. This has to follow the writing, as it works along the finished chain.
            if (resolved) Prenorm(r, target);
            r->marks[slot] = r->component;
            MVTP_rinterp_trace_com_replace(r, value.c_str(), comp.name.c_str(), r->component, target);
            continue;
        }
        // Characters 1 and 2 of "in" give the part number, and in a value of seven characters 5
        // and 6 give the result within it; a shorter one means result 0.
        int src = comp.in.size() >= 3 ? MVTP_atoi(comp.in.c_str() + 1, 2) : -1;
        int which = comp.in.size() == 7 ? MVTP_atoi(comp.in.c_str() + 5, 2) : 0;
        // A part can only draw on parts with a lower number, since later ones have no results yet.
        // Earlier replacement parts are allowed as well.
        if (src < 0 || src >= r->slots || src >= r->component || which < 0 || which >= MVTP_strarray_sz(r->results[src])) {
            Error(r, "Rules: Invalid match result replace failed: ", comp.name.c_str());
            continue;
        }
        std::string source = MVTP_strarray_idx(r->results[src], which);
        MVTP_nrules_apply_component(r->hctx.rules, &r->hctx, comp.name.c_str(), r->ov, out, r->params, source.c_str());
        std::vector<std::string> all = Strings(out), chosen;
        // An "out" of eight characters ending in "X" takes all results; otherwise characters 6 and
        // 7 pick one, and a shorter "out" picks the first.
        if (comp.out.size() == 8 && comp.out[7] == 'X') {
            chosen = all;
        } else {
            int k = comp.out.size() == 8 ? MVTP_atoi(comp.out.c_str() + 6, 2) : 0;
            // An index beyond the results leaves the target as it was, and its mark too.
            if (k < 0 || k >= static_cast<int>(all.size())) {
                Error(r, "Rules: replace failed: ", comp.name.c_str());
                continue;
            }
            chosen.push_back(all[static_cast<size_t>(k)]);
        }
        r->marks[slot] = r->component;
        MVTP_rinterp_trace_com_replace(r, source.c_str(), comp.name.c_str(), r->component, target);
        if (replaced_before)
            Append(r, target, chosen, tag);
        else
            WriteInPlace(r, target, chosen, tag);
    }
    // Tells that the replacement ran, not that every part of it succeeded.
    return 1;
}

// Rewrites a relative value by its unit and returns the number of characters put into buf. Null
// gives an empty string and 0.
int MVTP_rinterp_convert_relative(const char *value, char *buf, int size) {
    if (!buf || size <= 0) return 0;
    buf[0] = 0;
    if (!value) return 0;
#if MVTP_OLDER_VERSION && !MVTP_READ_ENGINE_RECORD
    return 0;
#else
    std::string v = value;
    size_t n = v.size();
    auto out = [&](const char *fmt, auto... args) {
        int k = std::snprintf(buf, static_cast<size_t>(size), fmt, args...);
        // snprintf returns the length that the full text would have had, so the count is held to
        // what fits before the terminator.
        return std::min(std::max(k, 0), size - 1);
    };
    // Must come first: the general case at the end would turn "+0" into "+0" again, not into the
    // neutral factor.
    if (v == "-0" || v == "+0") return out("%s", "1.0");
    bool sign = n > 0 && (v[0] == '+' || v[0] == '-');
    if (n > 2 && v.compare(n - 2, 2, "Hz") == 0) {
        // The sign is left out of the number and printed in front: "+5Hz" gives "+5" and "200Hz"
        // gives "a200".
        int num = std::abs(MVTP_atoi(v.c_str() + (sign ? 1 : 0), static_cast<int>(n - 2 - (sign ? 1 : 0))));
        return out("%c%d", sign ? v[0] : 'a', num);
    }
    if (n > 2 && v.compare(n - 2, 2, "dB") == 0) {
        double db = std::strtod(v.substr(0, n - 2).c_str(), nullptr);
        // Decibels become an amplitude factor: "+6dB" is 10 to the power 0.3, written as 1.995.
        return out("%.3f", std::pow(10.0, db / 20.0));
    }
    auto whole = [](double x) { return std::fabs(x - std::round(x)) < 1e-9; };
    if (n > 1 && v.back() == '%') {
        double p = std::strtod(v.substr(0, n - 1).c_str(), nullptr);
        // A signed percentage is a change and an unsigned one a share: "+10%" gives 1.100, "50%"
        // gives 0.500, and "+100%" gives 2 without decimals.
        double x = sign ? 1.0 + p / 100.0 : p / 100.0;
        return whole(x) ? out("%d", static_cast<int>(std::lround(x))) : out("%.3f", x);
    }
    // Semitones and plain numbers share this path; the unit is taken off for the conversion and
    // put back after it. "+2st" stays "+2st", and "-1.5st" becomes "-1.500st".
    bool st = n > 2 && v.compare(n - 2, 2, "st") == 0;
    std::string num = st ? v.substr(0, n - 2) : v;
    double x = std::strtod(num.c_str(), nullptr);
    // Only the plus has to be restored, as the number format prints a minus by itself.
    const char *plus = !num.empty() && num[0] == '+' ? "+" : "";
    const char *suffix = st ? "st" : "";
    return whole(x) ? out("%s%d%s", plus, static_cast<int>(std::lround(x)), suffix) : out("%s%.3f%s", plus, x, suffix);
#endif
}

// Called after each part that matched, so one rule can show up several times in the trace, also
// when a later part fails.
int MVTP_rinterp_trace_rule(MVTP_rinterp *r, const MVTP_nrule *rule) {
    if (!r || !r->trace || !rule) return 0;
    MVTP_dystr_clear(r->text);
    MVTP_dystr_append4(r->text, "Applying: [", -1, rule->name ? rule->name : "", -1, "]", 1, rule->type ? rule->type : "", -1);
    for (int h = 0; h < r->width; ++h) {
        if (!r->window[h]) continue;
        MVTP_dystr_append(r->text, " ", 1);
        // Shows the offset from the current token instead of the slot number; with origin 2, slot
        // 0 is printed as -2.
        MVTP_dystr_appendint(r->text, h - r->origin);
        MVTP_dystr_append3(r->text, "[", 1, MVTP_toxtoken_get(r->window[h]), -1, "]", 1);
    }
    MVTP_dystr_append2(r->trace, MVTP_dystr_cstr(r->text), -1, "\n", 1);
    if (r->hctx.logger) MVTP_logger_set_error(r->hctx.logger, kTrace, "", MVTP_dystr_cstr(r->text));
    return 1;
}

int MVTP_rinterp_trace_com_match(MVTP_rinterp *r, const char *text, const char *name, int matched, int slot) {
    if (!r || !r->trace) return 0;
    MVTP_dystr_clear(r->text);
    MVTP_dystr_append3(r->text, text ? text : "", -1, matched ? " MATCHED " : " FAILED ", -1, name, -1);
    // Results are listed only for a match. The call for a test done in advance passes 0 for
    // matched, so its slot number is not used.
    if (matched && slot >= 0 && slot < r->slots)
        for (int i = 0; i < MVTP_strarray_sz(r->results[slot]); ++i)
            MVTP_dystr_append3(r->text, "(", 1, MVTP_strarray_idx(r->results[slot], i), -1, ")", 1);
    MVTP_dystr_append2(r->trace, MVTP_dystr_cstr(r->text), -1, "\n", 1);
    if (r->hctx.logger) MVTP_logger_set_error(r->hctx.logger, kTrace, "", MVTP_dystr_cstr(r->text));
    return 1;
}

int MVTP_rinterp_trace_com_replace(MVTP_rinterp *r, const char *text, const char *name, int slot, MVTP_toxtoken *target) {
    if (!r || !r->trace) return 0;
    MVTP_dystr_clear(r->text);
    MVTP_dystr_append3(r->text, text ? text : "", -1, " REPLACED ", -1, name, -1);
    if (slot >= 0 && slot < r->slots)
        for (int i = 0; i < MVTP_strarray_sz(r->results[slot]); ++i)
            MVTP_dystr_append3(r->text, "(", 1, MVTP_strarray_idx(r->results[slot], i), -1, ")", 1);
    MVTP_dystr_append(r->text, "RESULT=\"", -1);
    // Follows the split links, so the line shows the whole chain of the position as it stands at
    // the time of the call.
    for (MVTP_toxtoken *t = target; t; t = Next(t)) MVTP_dystr_append2(r->text, " ", 1, MVTP_toxtoken_getnorm(t), -1);
    MVTP_dystr_append(r->text, "\"", 1);
    MVTP_dystr_append2(r->trace, MVTP_dystr_cstr(r->text), -1, "\n", 1);
    if (r->hctx.logger) MVTP_logger_set_error(r->hctx.logger, kTrace, "", MVTP_dystr_cstr(r->text));
    return 1;
}
