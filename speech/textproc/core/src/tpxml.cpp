// Streaming XML reader over anchored expressions. Text that is not valid UTF-8 is never
// handed to the matcher (it runs without its own check), so a bad byte simply ends a pass.
#include <mvtp/tpxml.h>
#include <mvtp/io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

const char *const MVTP_XMLTOKEN_NAMES[17] = {
    "XMLCommentStart", "XMLCommentEnd", "XMLCDATAStart", "XMLCDATAEnd", "XMLHeader", "XMLDoctype",
    "XMLEmpty",        "XMLClose",      "XMLOpen",       "HTMLOpen",    "XMLEntity", "Whitespace",
    "Text",            "XMLChar",       "LineBreak",     "HSpace",      "Separator"};

namespace {

constexpr int kLookahead = 1024;
constexpr int kMaxName = 32;
constexpr int kMaxValue = 512;

#define NAME_START                                                                                        \
    R"(a-zA-Z_:\x{C0}-\x{D6}\x{D8}-\x{F6}\x{F8}-\x{2FF}\x{370}-\x{37D}\x{37F}-\x{1FFF}\x{200C}-\x{200D})" \
    R"(\x{2070}-\x{218F}\x{2C00}-\x{2FEF}\x{3001}-\x{D7FF}\x{F900}-\x{FDCF}\x{FDF0}-\x{FFFD}\x{10000}-\x{EFFFF})"
#define NAME "[" NAME_START "][" NAME_START R"(\-.0-9]*)"
#define WS R"([\n\r\s])"
#define QUOTED R"((?:"[^"]*"|'[^']*'))"
#define PI R"(<\?(?:[^?]++|\?[^>])*+\?>)"
#define PUBID R"((?:"[-\sa-zA-Z0-9'()+,./:=?;!*#@$_%]*"|'[-\sa-zA-Z0-9()+,./:=?;!*#@$_%]*'))"
#define ANAME "[a-zA-Z_][-a-zA-Z0-9_]*"

// The repeats of the instruction body, the internal subset and the attribute lists are
// possessive: each of them ends in only one place, so giving ground back can never make a
// match, yet on markup left open the matcher would try every way of splitting the text
// between the loop and its inner run (exponential: 46 bytes ran to PCRE's match limit), and
// it recurses once per loop pass on the thread's stack, which a long tag overran. The
// possessive forms match the same texts with the same lengths in a fixed stack.

const char *const kExpressions[17] = {
    R"(^(<!--))",
    R"(^(-->))",
    R"(^(<!\[CDATA\[))",
    R"(^(\]\]>))",
    R"(^()" PI ")",
    "^(<!DOCTYPE" WS "+" NAME "(?:" WS "+(?:SYSTEM" WS "+" QUOTED "|PUBLIC" WS "+(?:" PUBID ")?" WS "+" QUOTED "))?"
    WS "?(?:\\[" WS "*(?:(?:<![^>\"']*+" QUOTED "?" WS "*>|" PI "|%\\w+;)" WS "?)*+\\])?" WS "?>)",
    "^(<" NAME "(?:\\s+" NAME WS "*=" WS "*" QUOTED ")*+" WS "*/\\s*>)",
    "^(</" NAME WS "*>)",
    "^(<" NAME "(?:" WS "+" NAME WS "*=" WS "*" QUOTED ")*+" WS "*>)",
    "^(<" ANAME "(?:" WS "+" ANAME "(?:" WS "*=" WS "*(?:\"[^\"']*\"|'[^\"']*')|" WS "*=[^\\n\\r\\s\"'>]+)?)*+" WS
    "*>)",
    R"(^&(\#?\w+);)",
#if MVTP_OLDER_VERSION
    R"((^[\n\r\t ]+))",
    R"((^[^\n\r\t <>&\]-]+))",
#else
    R"((^[\h\v]+))",
    R"((^[^\h\v<>&\]-]+))",
#endif
    R"(^([<>&\]-]))",
    R"(^([\v]+))",
    R"(^([\h]+))",
    R"(^([-+=/@]))",
};

// Length of the longest prefix that is whole, valid UTF-8 sequences.
int ValidUtf8Prefix(const unsigned char *s, int len) {
    int i = 0;
    while (i < len) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > len) return i;
        unsigned cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += n;
    }
    return i;
}

int Chars(const char *s, int n) {
    int c = 0;
    for (int i = 0; i < n; ++i) c += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return c;
}

// Position of pat in s[0, len), or -1.
int Find(const char *s, int len, const char *pat) {
    const char *e = s + len;
    const char *p = std::search(s, e, pat, pat + std::strlen(pat));
    return p == e ? -1 : static_cast<int>(p - s);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads the tag's name into x->element and returns the text behind it.
int ReadElementName(MVTP_tpxml *x, const char *tag, int len) {
    int i = 0;
    if (i < len && tag[i] == '<') ++i;
    if (i < len && tag[i] == '/') ++i;
    int start = i;
    while (i < len && !IsSpace(tag[i])) ++i;
    int end = i;
    if (end > start && tag[end - 1] == '>') --end;
    if (end > start && tag[end - 1] == '/') --end;
    MVTP_dystr_replace(x->element, tag + start, std::min(end - start, kMaxName));
    return i;
}

void ReadAttributes(MVTP_tpxml *x, const char *text, int len) {
    MVTP_strarray_clear(x->names);
    MVTP_strarray_clear(x->values);
    MVTP_voidparray_clear(x->attrs);
    const char *p = text, *end = text + len;
    const char *name, *value;
    int nlen, vlen;
    while (p < end && (p = MVTP_get_keyval(p, static_cast<int>(end - p), &name, &nlen, &value, &vlen))) {
        MVTP_strarray_add(x->names, name, std::min(nlen, kMaxName));
        MVTP_strarray_add(x->values, value, std::min(vlen, kMaxValue));
    }
    for (int i = 0; i < MVTP_strarray_sz(x->names); ++i) {
        MVTP_voidparray_add(x->attrs, const_cast<char *>(MVTP_strarray_idx(x->names, i)));
        MVTP_voidparray_add(x->attrs, const_cast<char *>(MVTP_strarray_idx(x->values, i)));
    }
    MVTP_voidparray_add(x->attrs, nullptr);
}

const char **AttrList(MVTP_tpxml *x) { return reinterpret_cast<const char **>(x->attrs->data); }

void Character(MVTP_tpxml *x, const char *s, int n) {
    if (x->chardata) x->chardata(x->userdata, s, n);
}

// One pass over the buffer; the number of bytes consumed.
int Tokenise(MVTP_tpxml *x, int limit) {
    const char *buf = MVTP_dystr_cstr(x->input);
    int len = ValidUtf8Prefix(reinterpret_cast<const unsigned char *>(buf), MVTP_dystr_sz(x->input));
    int pos = 0;
    // Once a section's end is missing from the rest of the buffer it is missing from every
    // later position too; searching again at each token of an unclosed section is quadratic.
    bool no_cdata_end = false, no_comment_end = false;
    MVTP_tpxml_pi_scan pi;
    while (pos < len) {
        const char *s = buf + pos;
        int rest = len - pos;
        int token = MVTP_XML_WHITESPACE, n = 0;
        int ov[30];
        for (int i = 0; i <= MVTP_XML_CHAR; ++i) {
            if (i == MVTP_XML_HEADER && !pi.MayClose(buf, len, pos)) continue;
            if (pcre_exec(x->regexes[i], nullptr, s, rest, 0, PCRE_NO_UTF8_CHECK, ov, 30) >= 0) {
                token = i;
                n = ov[1];
                break;
            }
        }
        if (x->in_cdata && token != MVTP_XML_CDATA_END) {
            int p = no_cdata_end ? -1 : Find(s, rest, "]]>");
            no_cdata_end = p < 0;
            if (p > 0) n = p;
            Character(x, s, n);
        } else if (x->in_comment) {
            if (token == MVTP_XML_COMMENT_END) {
                x->in_comment = 0;
            } else {
                int p = no_comment_end ? -1 : Find(s, rest, "-->");
                no_comment_end = p < 0;
                if (p > 0) n = p;
            }
        } else {
            switch (token) {
            case MVTP_XML_ENTITY:
                if (x->entity) x->entity(x->userdata, s, n);
                break;
            case MVTP_XML_WHITESPACE:
            case MVTP_XML_TEXT:
            case MVTP_XML_CHAR:
                Character(x, s, n);
                break;
            case MVTP_XML_COMMENT_START: x->in_comment = 1; break;
            case MVTP_XML_COMMENT_END: x->in_comment = 0; break;
            case MVTP_XML_CDATA_START:
                x->in_cdata = 1;
                if (x->cdata_start) x->cdata_start(x->userdata);
                break;
            case MVTP_XML_CDATA_END:
                x->in_cdata = 0;
                if (x->cdata_end) x->cdata_end(x->userdata);
                break;
            case MVTP_XML_OPEN:
            case MVTP_XML_EMPTY: {
                int after = ReadElementName(x, s, n);
                ReadAttributes(x, s + after, n - after);
                // The handler may change anything but the reader; keep the name it saw.
                std::string name = MVTP_dystr_cstr(x->element);
                if (x->start) x->start(x->userdata, name.c_str(), AttrList(x));
                if (token == MVTP_XML_EMPTY && x->end) x->end(x->userdata, name.c_str());
                break;
            }
            case MVTP_XML_CLOSE:
                ReadElementName(x, s, n);
                if (x->end) x->end(x->userdata, MVTP_dystr_cstr(x->element));
                break;
            default: break;  // declarations and loose HTML tags are consumed silently
            }
        }
        pos += n;
        x->byte_offset += n;
        x->char_offset += Chars(s, n);
        if (n == 0 || (limit > 0 && pos >= limit)) break;
    }
    return pos;
}

}  // namespace

bool MVTP_tpxml_pi_scan::MayClose(const char *buf, int len, int at) {
    if (at + 1 >= len || buf[at] != '<' || buf[at + 1] != '?') return true;  // the expression decides
    if (buf != buf_ || len != len_) {
        buf_ = buf;
        len_ = len;
        dead_.assign(static_cast<size_t>(len), false);
    }
    // The body is runs of bytes other than '?' and pairs of '?' and a character other than
    // '>' (in valid UTF-8 a multi-byte character's other bytes are neither); "?>" ends it.
    auto step = [&](int i) { return buf[i] != '?' ? i + 1 : i + 1 < len && buf[i + 1] != '>' ? i + 2 : -1; };
    int i = at + 2;
    while (i < len && !dead_[i]) {
        if (buf[i] == '?' && i + 1 < len && buf[i + 1] == '>') return true;
        int next = step(i);
        if (next < 0) break;
        i = next;
    }
    for (int k = at + 2; k < len && !dead_[k]; k = step(k)) {
        dead_[k] = true;
        if (step(k) < 0) break;
    }
    return false;
}

namespace {

void FreeExpressions(pcre **set) {
    for (int i = 0; set && set[i]; ++i) pcre_free(set[i]);
    MVTP_free(set);
}

// The expressions compiled once for the process: the matcher only reads a compiled
// expression, and each reader a controller's load makes (five a language) compiled the
// same ones again. A set that fails to compile is not kept, so a later reader tries again.
pcre **SharedExpressions() {
    static std::atomic<pcre **> shared{nullptr};
    if (pcre **set = shared.load(std::memory_order_acquire)) return set;
    auto **set = static_cast<pcre **>(MVTP_calloc(MVTP_TPXML_NREGEX + 1, sizeof(pcre *)));
    if (!set) return nullptr;
    for (int i = 0; i < MVTP_TPXML_NREGEX; ++i) {
        const char *err;
        int off;
        int opts = PCRE_UTF8 | (i == MVTP_XML_DOCTYPE ? PCRE_DOTALL : 0);
        set[i] = pcre_compile(kExpressions[i], opts, &err, &off, nullptr);
        if (!set[i]) {
            FreeExpressions(set);
            return nullptr;
        }
    }
    pcre **expected = nullptr;
    if (shared.compare_exchange_strong(expected, set, std::memory_order_acq_rel)) return set;
    FreeExpressions(set);  // another thread's set came first
    return expected;
}

}  // namespace

int MVTP_tpxml_setup_regex(MVTP_tpxml *x) {
    if (!x) return 0;
    x->regexes = SharedExpressions();
    x->owns_regexes = 0;
    return x->regexes ? 1 : 0;
}

MVTP_tpxml *MVTP_tpxml_new(void) {
    auto *x = static_cast<MVTP_tpxml *>(MVTP_calloc(1, sizeof(MVTP_tpxml)));
    if (!x) return nullptr;
    x->element = MVTP_dystr_newcustom("", 0, 32, 32);
    x->attrs = MVTP_voidparray_newcustom(10, 8, 10);
    x->names = MVTP_strarray_new();
    x->values = MVTP_strarray_new();
    x->input = MVTP_dystr_newcustom("", 0, 8, 4096);
    if (!x->element || !x->attrs || !x->names || !x->values || !x->input || !MVTP_tpxml_setup_regex(x)) {
        MVTP_tpxml_delete(x);
        return nullptr;
    }
    return x;
}

MVTP_tpxml *MVTP_tpxml_set_userdata(MVTP_tpxml *x, void *data) {
    if (x) x->userdata = data;
    return x;
}

MVTP_tpxml *MVTP_tpxml_set_element_handler(MVTP_tpxml *x, MVTP_tpxml_start_fn start, MVTP_tpxml_end_fn end) {
    if (x) {
        x->start = start;
        x->end = end;
    }
    return x;
}

MVTP_tpxml *MVTP_tpxml_set_character_data_handler(MVTP_tpxml *x, MVTP_tpxml_data_fn handler) {
    if (x) x->chardata = handler;
    return x;
}

MVTP_tpxml *MVTP_tpxml_set_entity_handler(MVTP_tpxml *x, MVTP_tpxml_data_fn handler) {
    if (x) x->entity = handler;
    return x;
}

MVTP_tpxml *MVTP_tpxml_set_cdata_section_handler(MVTP_tpxml *x, MVTP_tpxml_cdata_fn start, MVTP_tpxml_cdata_fn end) {
    if (x) {
        x->cdata_start = start;
        x->cdata_end = end;
    }
    return x;
}

int MVTP_tpxml_parse(MVTP_tpxml *x, const char *text, int len, int final) {
    if (!x || !x->regexes || !x->regexes[0]) return 0;
    if (text && len > 0) MVTP_dystr_append(x->input, text, len);
    if (final) {
        Tokenise(x, 0);
        MVTP_dystr_clear(x->input);
    } else if (MVTP_dystr_sz(x->input) > kLookahead) {
        int consumed = Tokenise(x, MVTP_dystr_sz(x->input) - kLookahead);
        MVTP_dystr_delete_upto(x->input, consumed);
    }
    return 1;
}

void MVTP_tpxml_reset(MVTP_tpxml *x) {
    if (!x) return;
    MVTP_dystr_clear(x->input);
    x->byte_offset = x->char_offset = 0;
}

void MVTP_tpxml_delete(MVTP_tpxml *x) {
    if (!x) return;
    if (x->owns_regexes) FreeExpressions(x->regexes);
    if (x->element) MVTP_dystr_delete(x->element);
    if (x->attrs) MVTP_voidparray_delete(x->attrs);
    if (x->names) MVTP_strarray_delete(x->names);
    if (x->values) MVTP_strarray_delete(x->values);
    if (x->input) MVTP_dystr_delete(x->input);
    MVTP_free(x);
}

pcre **MVTP_tpxml_get_regexs(MVTP_tpxml *x) { return x ? x->regexes : nullptr; }

int MVTP_tpxml_get_no_compiled_regexs(MVTP_tpxml *x) {
    if (!x || !x->regexes) return 0;
    int n = 0;
    while (x->regexes[n]) ++n;
    return n;
}

int MVTP_tpxml_get_compiled_regex_sz(MVTP_tpxml *x, int i) {
    if (i < 0 || i >= MVTP_tpxml_get_no_compiled_regexs(x)) return 0;
    size_t sz = 0;
    if (pcre_fullinfo(x->regexes[i], nullptr, PCRE_INFO_SIZE, &sz) != 0) return 0;
    return static_cast<int>(sz);
}

const char *MVTP_get_keyval(const char *text, int len, const char **name, int *nlen, const char **value,
                            int *vlen) {
    if (!text || len <= 0) return nullptr;
    const char *p = text, *end = text + len;
    while (p < end && IsSpace(*p)) ++p;
    const char *eq = static_cast<const char *>(std::memchr(p, '=', end - p));
    if (!eq) return nullptr;
    const char *nend = eq;
    while (nend > p && IsSpace(nend[-1])) --nend;
    const char *q = eq + 1;
    while (q < end && IsSpace(*q)) ++q;
    if (q >= end || (*q != '"' && *q != '\'')) return nullptr;
    const char *close = static_cast<const char *>(std::memchr(q + 1, *q, end - q - 1));
    if (!close) return nullptr;
    *name = p;
    *nlen = static_cast<int>(nend - p);
    *value = q + 1;
    *vlen = static_cast<int>(close - q - 1);
    return close + 1;
}

int MVTP_tpxml_get_compiled_regex(MVTP_tpxml *x, int i, MVTP_fixedbuf *buf) {
    int sz = MVTP_tpxml_get_compiled_regex_sz(x, i);
    if (sz <= 0 || !buf || !buf->buf || buf->size < sz) return 0;
    std::memcpy(buf->buf, x->regexes[i], static_cast<size_t>(sz));
    return 1;
}

namespace {

void PrintOpen(void *, const char *name, const char **attrs) {
    std::printf("TAGOPEN:%s\n", name);
    for (int i = 0; attrs && attrs[i]; i += 2) std::printf("KEY:%s\nVAL:'%s'\n", attrs[i], attrs[i + 1]);
}
void PrintClose(void *, const char *name) { std::printf("TAGCLOSE:%s\n", name); }
void PrintData(void *, const char *text, int len) { std::printf("DATA[%.*s]\n", len, text); }

}  // namespace

int MVTP_tpxml_test(const char *path, int chunk) {
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        std::printf("Can't find input file exiting : %s\n", path ? path : "(null)");
        return 0;
    }
    MVTP_tpxml *x = MVTP_tpxml_new();
    if (!x || chunk <= 0) {
        MVTP_tpxml_delete(x);
        std::fclose(f);
        return 0;
    }
    MVTP_tpxml_set_element_handler(x, PrintOpen, PrintClose);
    MVTP_tpxml_set_character_data_handler(x, PrintData);
    std::string piece(static_cast<size_t>(chunk), '\0');
    for (;;) {
        size_t got = std::fread(piece.data(), 1, piece.size(), f);
        bool last = got < piece.size();
        MVTP_tpxml_parse(x, piece.data(), static_cast<int>(got), last ? 1 : 0);
        if (last) break;
    }
    std::fclose(f);
    MVTP_tpxml_delete(x);
    return 1;
}
