// The XML token parser. The reader's handlers build the path of tokens; a call hands out
// every token of the path but the last, which the next piece may still extend, and all of
// them on a final call.
#include <mvtp/toxparse.h>

#include <mvtp/io.h>
#include <mvtp/nrules.h>
#include <mvtp/tpc.h>
#include <mvtp/strutil.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Turns XML text, fed in pieces, into tokens that carry the tags around them.
// MVTP_toxparse_process drives the reader, which calls back Start, End, Characters and Entity.
// Text gathers in word, waits in pending while a later piece may continue it, and becomes a token
// through Emit, which adds it to path; process then moves finished tokens to stream. Open elements
// sit in open, outermost first, and Emit copies them onto each new token, while End corrects the
// copy on the last one. Tokens and tags come from one pool, which the owner also points to, so
// starting over in mid-document takes MVTP_toxparse_reset.
const char *const MVTP_SEPARATORS[6] = {"-", "+", "=", "/", "@", nullptr};
const char *const MVTP_WHITESPACE_CHARS[6] = {" ", "\n", "\r", "\t", "\xC2\xA0", nullptr};
// Characters looks for a line break only among characters already found to be whitespace, so an
// entry here must also be in the whitespace table. The null at the end stops the loop in InTable.
const char *const MVTP_LINEBREAK_CHARS[3] = {"\n", "\r", nullptr};

namespace {

constexpr int kLost = 2;
constexpr int kWarn = 14;
constexpr int kCritical = 16;

MVTP_toxtoken *TokenAt(const MVTP_array *a, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(a, i)); }
MVTP_toxtag *TagAt(const MVTP_array *a, int i) { return static_cast<MVTP_toxtag *>(MVTP_voidparray_idx(a, i)); }
MVTP_toxtoken *Last(const MVTP_toxparse *p) { return TokenAt(p->path, MVTP_voidparray_sz(p->path) - 1); }

// Compares whole characters by length and bytes, so a two-byte entry matches only when both of its
// bytes are passed in together.
[[maybe_unused]] bool InTable(const char *const *table, const char *c, int n) {
    for (int i = 0; table[i]; ++i)
        if (static_cast<int>(std::strlen(table[i])) == n && std::memcmp(table[i], c, static_cast<size_t>(n)) == 0)
            return true;
    return false;
}

// The current version classifies characters with the reader's expressions, the older one
// with the character tables.
bool Matches(const MVTP_toxparse *p, int slot, const char *c, int n) {
    // A rule set's separators take the place of the built-in class.
    if (slot == MVTP_XML_SEPARATOR && p->rules)
        return MVTP_nrules_rgx(static_cast<const MVTP_nrules *>(p->rules), "separators", 10, c, n, nullptr) > 0;
#if MVTP_OLDER_VERSION
    (void)p;
    const char *const *table = slot == MVTP_XML_WHITESPACE ? MVTP_WHITESPACE_CHARS
                               : slot == MVTP_XML_LINEBREAK ? MVTP_LINEBREAK_CHARS
                                                            : MVTP_SEPARATORS;
    return InTable(table, c, n);
#else
    int ov[30];
    // A negative result covers both no match and an error, so a character the expression can't
    // handle counts as ordinary text.
    return pcre_exec(p->reader->regexes[slot], nullptr, c, n, 0, PCRE_NO_UTF8_CHECK, ov, 30) >= 0;
#endif
}

// The zeroed buffer keeps the encoded bytes terminated for append. If the conversion gives
// nothing, out is left as it was, and ResolveOrSpace then puts a space there.
void AppendCodePoint(std::string *out, unsigned long cp) {
    char buf[8] = {};
    if (MVTP_unicode2utf8(static_cast<uint32_t>(cp), buf)) out->append(buf);
}

// The text an entity name (between "&" and ";") stands for; false when it is unknown.
bool Resolve(const std::string &name, std::string *out) {
    static const std::pair<const char *, const char *> named[] = {
        {"quot", "\""}, {"apos", "'"}, {"lt", "<"}, {"gt", ">"}, {"amp", "&"}};
    for (auto &e : named)
        if (name == e.first) return out->append(e.second), true;
    if (name.size() < 2 || name[0] != '#') return false;
    // Both "#65" and "#x41" lead to code point 65, the letter A; the base decides whether one or
    // two characters are skipped before the digits.
    bool hex = name[1] == 'x' || name[1] == 'X';
    const char *digits = name.c_str() + (hex ? 2 : 1);
    if (!*digits) return false;
    char *end = nullptr;
    unsigned long cp = std::strtoul(digits, &end, hex ? 16 : 10);
    // strtoul would accept leading blanks or a sign, so the first digit is checked separately.
    // Zero, surrogates and values above 0x10FFFF are refused, and the upper limit also catches
    // numbers too large for strtoul, which come back as its maximum. One trailing semicolon is
    // tolerated.
    if ((*end && std::strcmp(end, ";") != 0) || !std::isxdigit(static_cast<unsigned char>(*digits)) ||
        (!hex && !std::isdigit(static_cast<unsigned char>(*digits))) || cp == 0 || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    AppendCodePoint(out, cp);
    return true;
}

// Tries the built-in and numeric names first, then the rule set's table, so rules can add names
// but not redefine "amp" or "lt". The result is never empty: what stays unresolved becomes one
// space, which keeps the neighbouring words apart.
std::string ResolveOrSpace(MVTP_toxparse *p, const std::string &name) {
    std::string out;
    if (!Resolve(name, &out) && p->rules) {
        out = MVTP_nrules_lkp(static_cast<const MVTP_nrules *>(p->rules), "xml_entities", 12, name.data(),
                              static_cast<int>(name.size()));
    }
    if (out.empty()) {
        MVTP_logger_set_error(p->owner->logger, kWarn, "Replaced unknown entity with whitespace", name.c_str());
        out = " ";
    }
    return out;
}

// Entity references inside an attribute value, resolved.
std::string ResolveValue(MVTP_toxparse *p, const char *v) {
    std::string out;
    for (const char *s = v; *s;) {
        // An ampersand with no semicolon anywhere after it is plain text: "a&b" stays as it is,
        // while "a&lt;b" becomes "a<b".
        const char *semi = *s == '&' ? std::strchr(s, ';') : nullptr;
        if (!semi) {
            out += *s++;
            continue;
        }
        out += ResolveOrSpace(p, std::string(s + 1, semi));
        s = semi + 1;
    }
    return out;
}

// Makes one token from the pool and adds it to path, with a copy of each open tag. Feature 0 says
// that whitespace follows and feature 1 that a hard line break does. With no token left in the
// pool the text is dropped with a warning, and no id is used up.
void Emit(MVTP_toxparse *p, const char *text, int len, int ws, int hard) {
    MVTP_toxtoken *t = MVTP_toxpool_token(p->pool);
    if (!t) {
        MVTP_logger_set_error(p->owner->logger, kWarn, "No tokens available for tokenising", nullptr);
        return;
    }
    MVTP_toxtoken_set(t, text, len);
    MVTP_toxtoken_setfeat(t, 0, ws);
    MVTP_toxtoken_setfeat(t, 1, hard);
    t->id = p->next++;
    t->parent = p->path;
    bool short_of_tags = false;
    for (int i = 0; i < MVTP_voidparray_sz(p->open); ++i) {
        MVTP_toxtag *open = TagAt(p->open, i);
        MVTP_toxtag *copy = MVTP_toxpool_tag(p->pool);
        if (copy && MVTP_toxtag_copy(open, copy)) MVTP_toxtoken_addtag(t, copy);
        short_of_tags |= !copy;
        // The copy is taken before this change, so the first token inside an element carries START
        // and later ones MID. In "<b>one two</b>", "one" gets START and "two" gets MID, which End
        // then turns into END.
        open->kind = MVTP_TAG_MID;
    }
    if (short_of_tags) MVTP_logger_set_error(p->owner->logger, kWarn, "No more tags available, increase pool size", nullptr);
    MVTP_voidparray_add(p->path, t);
}

// Ends the waiting word where a tag or the end of the document cuts it off. No whitespace is
// marked, because none has been seen yet; Characters can still set it on the token later.
void EmitPending(MVTP_toxparse *p) {
    if (MVTP_dystr_sz(p->pending) > 0) Emit(p, MVTP_dystr_cstr(p->pending), MVTP_dystr_sz(p->pending), 0, 0);
    MVTP_dystr_clear(p->pending);
}

void Characters(void *data, const char *text, int len) {
    auto *p = static_cast<MVTP_toxparse *>(data);
    // Takes up the word the previous call left unfinished, so "exam" followed by "ple" in another
    // piece, or by an entity, still makes one token.
    MVTP_dystr_replace(p->word, MVTP_dystr_cstr(p->pending), MVTP_dystr_sz(p->pending));
    for (int i = 0; i < len;) {
        int n = 1 + MVTP_UTF8_TRAILING[static_cast<unsigned char>(text[i])];
        // A character cut off by the end of the text is clipped to the bytes present, so nothing
        // past len is read.
        if (i + n > len) n = len - i;
        const char *c = text + i;
        i += n;
        bool ws = Matches(p, MVTP_XML_WHITESPACE, c, n);
        bool sep = !ws && Matches(p, MVTP_XML_SEPARATOR, c, n);
        if (!ws && !sep) {
            MVTP_dystr_append(p->word, c, n);
            ++p->column;
            continue;
        }
        int hard = 0;
        if (ws && Matches(p, MVTP_XML_LINEBREAK, c, n)) {
            // With hzone on, a line break inside the zone is taken as mere wrapping, and one
            // outside it as hard. With the defaults 45 and 100, a break at column 60 is soft and
            // one at column 20 or 45 is hard. Columns count characters, not bytes.
            if (p->hzone && p->column > p->hzone_start && p->column <= p->hzone_end) {
                int wl = MVTP_dystr_sz(p->word);
                const char *w = MVTP_dystr_cstr(p->word);
                MVTP_toxtoken *last = Last(p);
                const char *lt = last && MVTP_voidparray_sz(p->path) > 1 ? MVTP_toxtoken_get(last) : "";
                int ll = static_cast<int>(std::strlen(lt));
                // A word hyphenated at the line end: the hyphen goes and the word stays open, so
                // "exam-" and "ple" on the next line give "example".
                if (wl >= 2 && w[wl - 1] == '-') {
                    MVTP_dystr_truncate(p->word, wl - 1);
                    p->column = 0;
                    continue;
                }
                // The hyphenated word has already become a token, for instance because a blank
                // came before the line break. Its text goes back into word without the hyphen, and
                // its id is freed for the joined token. The text is copied before the token is
                // cleared, since lt was obtained from that token.
                if (wl == 0 && ll > 1 && lt[ll - 1] == '-') {
                    MVTP_dystr_replace(p->word, lt, ll - 1);
                    MVTP_toxtoken_clear(last);
                    MVTP_voidparray_remove_item(p->path, MVTP_voidparray_sz(p->path) - 1);
                    --p->next;
                    p->column = 0;
                    continue;
                }
                // The increment at the end of the loop brings this to 0, the first column of the
                // new line.
                p->column = -1;
            } else {
                p->column = -1;
                hard = 1;
            }
        }
        // Whitespace or a separator ends the word. When there is no word, whitespace is noted on
        // the token before it, which is how a separator or a token closed by a tag learns that a
        // blank follows.
        if (MVTP_dystr_sz(p->word) > 0) {
            Emit(p, MVTP_dystr_cstr(p->word), MVTP_dystr_sz(p->word), ws ? 1 : 0, hard);
            MVTP_dystr_clear(p->word);
            MVTP_dystr_clear(p->pending);
        } else if (ws && MVTP_voidparray_sz(p->path) > 1) {
            MVTP_toxtoken_setfeat(Last(p), 0, 1);
            if (hard) MVTP_toxtoken_setfeat(Last(p), 1, 1);
        }
        // The separator becomes a token of its own, after the word it ended: "a/b" gives "a", "/"
        // and "b" when the slash is a separator.
        if (sep) Emit(p, c, n, 0, 0);
        ++p->column;
    }
    MVTP_dystr_clear(p->pending);
    // The unfinished word waits for the next piece unless it has grown past the limit. With the
    // default of 128, a word of 128 bytes is kept and one of 129 is emitted at once, which bounds
    // what pending can hold.
    if (MVTP_dystr_sz(p->word) > p->max_token_length)
        Emit(p, MVTP_dystr_cstr(p->word), MVTP_dystr_sz(p->word), 0, 0);
    else
        MVTP_dystr_replace(p->pending, MVTP_dystr_cstr(p->word), MVTP_dystr_sz(p->word));
    MVTP_dystr_clear(p->word);
}

// Drops the ampersand and the semicolon, so "&amp;" is looked up as "amp". The result goes through
// Characters like ordinary text, so it can continue a word, or end one if it is a space or a
// separator.
void Entity(void *data, const char *text, int len) {
    auto *p = static_cast<MVTP_toxparse *>(data);
    std::string name = len > 2 ? std::string(text + 1, static_cast<size_t>(len - 2)) : std::string();
    std::string resolved = ResolveOrSpace(p, name);
    Characters(p, resolved.data(), static_cast<int>(resolved.size()));
}

void Start(void *data, const char *name, const char **attrs) {
    auto *p = static_cast<MVTP_toxparse *>(data);
    // Text before the tag must become a token first, or Emit would give it the tag that is about
    // to open.
    EmitPending(p);
    // Once one element has been skipped, those inside it are skipped too, even if the pool has
    // tags again. This keeps unopened equal to the number of end tags that End has to ignore.
    MVTP_toxtag *tag = p->unopened ? nullptr : MVTP_toxpool_tag(p->pool);
    if (tag) {
        MVTP_toxtag_init(tag, nullptr, name, -1, MVTP_TAG_START);
        tag->parent = reinterpret_cast<MVTP_toxtoken *>(p->open);  // in use while open
        for (int i = 0; attrs && attrs[i] && attrs[i + 1]; i += 2) {
            std::string v = ResolveValue(p, attrs[i + 1]);
            MVTP_toxtag_add_attrib(tag, attrs[i], -1, v.c_str(), static_cast<int>(v.size()));
        }
        if (MVTP_voidparray_add(p->open, tag)) return;
        MVTP_toxtag_clear(tag);
    }
    // The element and those inside it are not kept, so that their end tags close nothing else.
    if (p->unopened++ == 0) MVTP_logger_set_error(p->owner->logger, kWarn, "No more tags available, increase pool size", name);
}

// Closes the innermost element by marking its last token. If the element held tokens, that token's
// copy becomes END, or STARTEND when it was also the first. An element without tokens is attached
// whole, as CLOSED, to the token before it.
void End(void *data, const char *name) {
    auto *p = static_cast<MVTP_toxparse *>(data);
    EmitPending(p);
    if (p->unopened > 0) {
        --p->unopened;
        return;
    }
    int depth = MVTP_voidparray_sz(p->open) - 1;
    if (depth < 0) {
        std::fprintf(stderr, "ERROR toxparse: critical parser error, close tag '%s', no open tag left\n", name);
        return;
    }
    auto *tag = static_cast<MVTP_toxtag *>(MVTP_voidparray_remove_item(p->open, depth));
    MVTP_toxtoken *last = Last(p);
    // Emit changes the kind as soon as a token is made inside the element, so START here means
    // that the element held none.
    if (tag->kind != MVTP_TAG_START) {
        // The last token's copy at the same depth: its spanning tags come first, in order.
        MVTP_toxtag *copy = nullptr;
        for (int i = 0, d = 0; last && i < MVTP_toxtoken_notags(last); ++i) {
            MVTP_toxtag *t = MVTP_toxtoken_tagidx(last, i);
            // Tags of empty elements attached to this token don't span it and have no place in
            // open, so counting them would shift the depth.
            if (t->kind == MVTP_TAG_CLOSED) continue;
            if (d++ == depth) {
                copy = t;
                break;
            }
        }
        if (copy && std::strcmp(MVTP_toxtag_name(copy), MVTP_toxtag_name(tag)) == 0)
            copy->kind = copy->kind == MVTP_TAG_START ? MVTP_TAG_STARTEND : MVTP_TAG_END;
        else
            MVTP_logger_set_error(p->owner->logger, kCritical,
                                  "closing tag not matching opening tag, soemthing is seriously wrong.", name);
        MVTP_toxtag_clear(tag);
    } else if (last) {
        tag->kind = MVTP_TAG_CLOSED;
        MVTP_toxtoken_addtag(last, tag);
    } else {
        MVTP_toxtag_clear(tag);
    }
}

// Puts a token without text at the head of path, so that an empty element ahead of the first word
// has a token to hang on. It takes no number from next, so the first real token after a reset has
// id 0.
void LeadingToken(MVTP_toxparse *p) {
    MVTP_toxtoken *empty = MVTP_toxpool_token(p->pool);
    if (!empty) return;
    empty->parent = p->path;
    MVTP_voidparray_add(p->path, empty);
}

// The fallback applies only when the key is absent; a value that is not a number reads as 0
// through atoi.
int Setting(MVTP_tpc *c, const char *key, int fallback) {
    const char *v = MVTP_configsettings_lookup(c->settings, "toxparse", 8, key, -1);
    return v ? std::atoi(v) : fallback;
}

}  // namespace

MVTP_toxparse *MVTP_toxparse_new(MVTP_tpc *c) {
    if (!c) return nullptr;
    auto *p = static_cast<MVTP_toxparse *>(MVTP_calloc(1, sizeof(MVTP_toxparse)));
    if (!p) return nullptr;
    p->name = "toxparse";
    p->owner = c;
    const char *hzone = MVTP_configsettings_lookup(c->settings, "toxparse", 8, "hzone", 5);
    p->hzone = hzone && std::strcmp(hzone, "True") == 0;
    p->hzone_start = Setting(c, "hzone_start", 45);
    p->hzone_end = Setting(c, "hzone_end", 100);
    p->max_token_length = Setting(c, "max_token_length", 128);
    p->pending = MVTP_dystr_new("", 0);
    p->word = MVTP_dystr_new("", 0);
    p->path = MVTP_voidparray_newcustom(128, 64, 4096);
    p->stream = MVTP_voidparray_newcustom(128, 64, 4096);
    p->open = MVTP_voidparray_newcustom(32, 8, 256);
    p->reader = MVTP_tpxml_new();
    p->pool = MVTP_toxpool_new(20, 100, 400);
    // log stays null when module logging is off, and the other methods take that as the sign to
    // skip it, so it is left out of the check below.
    if (MVTP_logger_modulelogging(c->logger)) p->log = MVTP_dystr_new("", 0);
    if (!p->pending || !p->word || !p->path || !p->stream || !p->open || !p->reader || !p->pool) {
        MVTP_toxparse_delete(p);
        return nullptr;
    }
    MVTP_tpxml_set_userdata(p->reader, p);
    MVTP_tpxml_set_element_handler(p->reader, Start, End);
    MVTP_tpxml_set_character_data_handler(p->reader, Characters);
    MVTP_tpxml_set_entity_handler(p->reader, Entity);
    c->pool = p->pool;
    // Set before the reset, which would otherwise report a lost context for a parser that has not
    // read anything yet.
    p->newcall = 1;
    MVTP_toxparse_reset(p, c);
    MVTP_toxparse_reset_tpdb(p, c);
    return p;
}

// Abandons the current document and makes the parser ready for a new one. A warning is logged if
// the last process call was not final, since its unfinished text and open elements are lost. The
// separator rules stay in force.
int MVTP_toxparse_reset(MVTP_toxparse *p, MVTP_tpc *) {
    if (!p) return 0;
    if (!p->newcall) MVTP_logger_set_error(p->owner->logger, kLost, "Toxparse context lost", nullptr);
    p->newcall = 1;
    p->column = 0;
    p->next = 0;
    MVTP_dystr_clear(p->pending);
    MVTP_dystr_clear(p->word);
    if (p->log) MVTP_dystr_clear(p->log);
    MVTP_voidparray_clear(p->path);
    MVTP_voidparray_clear(p->stream);
    MVTP_voidparray_clear(p->open);
    p->unopened = 0;
    MVTP_toxpool_clear(p->pool);
    // Has to come after path and the pool are cleared, because it draws a token from the one and
    // adds it to the other.
    LeadingToken(p);
    // A fresh document: the reader forgets its buffered text and any open comment or section.
    MVTP_tpxml_reset(p->reader);
    p->reader->in_comment = p->reader->in_cdata = 0;
    return 1;
}

// Without rules given, the default set is looked up through the context. A set whose separators
// can't be applied is not kept at all, so its entity names are not used either, and the result is
// 0. Having no set counts as success and leaves the built-in separators.
int MVTP_toxparse_set_separators(MVTP_toxparse *p, MVTP_tpc *c, void *rules) {
    if (!p) return 0;
    if (!rules && c) rules = MVTP_tpdb_get_tpdata(c->tpdb, "TPOBJ_NRULES:DEFAULT");
    auto *set = static_cast<MVTP_nrules *>(rules);
    p->rules = set && MVTP_nrules_apply_component(set, nullptr, "R:separators", nullptr, nullptr, nullptr, nullptr) ? set : nullptr;
    return p->rules || !set ? 1 : 0;
}

int MVTP_toxparse_reset_tpdb(MVTP_toxparse *p, MVTP_tpc *c) { return MVTP_toxparse_set_separators(p, c, nullptr); }

// Parses one piece and returns stream, which belongs to the parser and is refilled by the next
// call. A null text counts as empty, and a negative len means that text is null-terminated.
MVTP_array *MVTP_toxparse_process(MVTP_toxparse *p, const char *text, int len, int final) {
    if (!p) return nullptr;
    if (!text) len = 0;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    MVTP_voidparray_clear(p->stream);
    MVTP_tpxml_parse(p->reader, text ? text : "", len, final ? 1 : 0);
    if (final) EmitPending(p);
    int n = MVTP_voidparray_sz(p->path);
    // The last token stays because a later end tag, blank or hyphenated line break may still
    // change it. After a first, non-final "one two", path holds the leading token and "one" while
    // "two" is pending, so only the leading token is handed out.
    int keep = final || n == 0 ? 0 : 1;
    for (int i = 0; i < n - keep; ++i) {
        MVTP_toxtoken *t = TokenAt(p->path, i);
        t->parent = p->stream;
        MVTP_voidparray_add(p->stream, t);
    }
    MVTP_voidparray_delete_range(p->path, 0, n - keep);
    // Everything was handed out, so path gets a new leading token for the next document.
    if (final) LeadingToken(p);
    if (p->log) {
        MVTP_dystr_clear(p->log);
        MVTP_toxstream_printf(p->stream, p->log);
        MVTP_logger_logmodule(p->owner->logger, p->owner->jobid, p->name, ++p->owner->counter, MVTP_dystr_cstr(p->log));
    }
    p->newcall = final ? 1 : 0;
    return p->stream;
}

void MVTP_toxparse_delete(MVTP_toxparse *p) {
    if (!p) return;
    // The owner's pointer is withdrawn only if it still refers to this pool, so a pool set by
    // another parser is left in place.
    if (p->owner && p->owner->pool == p->pool) p->owner->pool = nullptr;
    MVTP_toxpool_delete(p->pool);
    MVTP_tpxml_delete(p->reader);
    if (p->pending) MVTP_dystr_delete(p->pending);
    if (p->word) MVTP_dystr_delete(p->word);
    if (p->path) MVTP_voidparray_delete(p->path);
    if (p->stream) MVTP_voidparray_delete(p->stream);
    if (p->open) MVTP_voidparray_delete(p->open);
    if (p->log) MVTP_dystr_delete(p->log);
    MVTP_free(p);
}
