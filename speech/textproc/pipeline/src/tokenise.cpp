// The tokeniser. The input buffer is consumed token by token with the XML token
// expressions; in streaming use the last 16,384 bytes wait so that markup split between
// pieces is seen whole. Invalid bytes never stop it: they are converted or become "_".
#include <mvtp/tokenise.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Turns raw input bytes into marked and, where asked, repaired XML text. MVTP_tokenise_process
// appends each piece to t->input, lets CheckEncoding convert it from the first invalid byte, has
// Tokenise match patterns and write to t->output, then cuts the consumed bytes off the front. The
// unread rest, the stack of open elements and the comment and CDATA flags carry over between
// calls, so pieces must come in order and MVTP_tokenise_reset must precede an unrelated document.
// An application tag stops a pass early: open elements are closed in the output and their start
// tags put back into the input, to be read again by the next call.
const char *const MVTP_PROCESSING_MODE_NAMES[4] = {"strict_utf8_xml", "strict_xml", "lax", "lax_iso"};
const char *const MVTP_APPLICATION_TAGS[3] = {"voice", "metadata", nullptr};
const char *const MVTP_APPLICATION_TAGS_SERVER[2] = {"lexicon", nullptr};
const char *const MVTP_XMLTOKEN_ALLOWED_ENTITIES[6] = {"amp", "gt", "lt", "quot", "apos", nullptr};

namespace {

constexpr int kLost = 2;
constexpr int kCritical = 16;
constexpr int kLookahead = 16384;
// Both the fewest bytes Detect is given and the distance from the end of the buffer within which
// an invalid byte may still wait for more input.
constexpr int kDetect = 256;

enum { kUtf8, kUtf16be, kIso, kUtf16le };
// One value shared by every tokeniser in the process. MVTP_tokenise_reset leaves it alone, so a
// verdict lasts until Detect, a byte-order mark or MVTP_tokenise_set_encoding changes it.
int g_encoding = kUtf8;

// Length of the valid UTF-8 sequence at s (a zero byte is not valid here), or 0.
int ValidSequence(const unsigned char *s, int left) {
    unsigned char c = s[0];
    if (c == 0) return 0;
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the buffer also counts as invalid, which is why
    // CheckEncoding waits before it converts near the end.
    if (n == 0 || n > left) return 0;
    // The shift keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. E2 82 AC thus starts with 2 and grows to 0x82 and then 0x20AC.
    unsigned cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses codes written longer than needed, such as C0 AF, which decodes to 0x2F although two
    // bytes start at 0x80, and also surrogates and values beyond Unicode.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Checks nothing itself: n must be the non-zero length ValidSequence gave for s.
unsigned CodePoint(const unsigned char *s, int n) {
    unsigned cp = n == 1 ? s[0] : s[0] & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (s[k] & 0x3F);
    return cp;
}

// Characters XML cannot carry.
bool BadCharacter(unsigned cp) {
    // Tab, line feed and carriage return pass. Surrogates need no test, because ValidSequence has
    // already refused them.
    return cp <= 0x08 || cp == 0x0B || cp == 0x0C || (cp >= 0x0E && cp <= 0x1F) || cp == 0xFFFE || cp == 0xFFFF;
}

void PutUtf8(MVTP_dystr *out, unsigned cp) {
    // Zero-filled so that strlen finds an end after the bytes written.
    char buf[8] = {};
    if (cp != 0 && MVTP_unicode2utf8(cp, buf)) MVTP_dystr_append(out, buf, static_cast<int>(std::strlen(buf)));
}

void Detect(const unsigned char *s, int n) {
    if (n <= 0) return;
    int zeros = 0, invalid = 0;
    for (int i = 0; i < n; ++i) zeros += s[i] == 0;
    // With n = 256 the limit is 12, so 13 zero bytes decide for UTF-16. Big-endian is assumed;
    // little-endian is chosen only by a byte-order mark in Convert.
    if (zeros > n / 20) {
        g_encoding = kUtf16be;
        return;
    }
    for (int i = 0; i < n;) {
        int k = ValidSequence(s + i, n - i);
        if (k == 0) {
            ++invalid;
            k = 1;
        }
        i += k;
    }
    // For 256 bytes, 33 or more invalid positions mean UTF-16, 1 to 12 mean ISO and none means
    // UTF-8. From 13 to 32 no branch applies and the earlier verdict stands.
    if (invalid > n / 8)
        g_encoding = kUtf16be;
    else if (invalid <= n / 20)
        g_encoding = invalid > 0 ? kIso : kUtf8;
}

int FirstInvalid(const unsigned char *s, int n) {
    for (int i = 0; i < n;) {
        int k = ValidSequence(s + i, n - i);
        if (k == 0) return i;
        i += k;
    }
    return -1;
}

// Rebuilds the input buffer from its first invalid position on.
void Convert(MVTP_tokenise *t, int from) {
    const auto *s = reinterpret_cast<const unsigned char *>(MVTP_dystr_cstr(t->input));
    int n = MVTP_dystr_sz(t->input);
    MVTP_dystr *out = t->conv;
    MVTP_dystr_replace(out, reinterpret_cast<const char *>(s), from);
    int i = from;
    while (i < n) {
        // The last one to three bytes are copied unconverted, as they may begin a sequence that
        // the next piece completes. This also keeps the read of s[i + 1] below inside the buffer.
        if (n - i < 4) {
            MVTP_dystr_append(out, reinterpret_cast<const char *>(s + i), n - i);
            break;
        }
        // Valid UTF-8 is copied whatever g_encoding says, so UTF-16 conversion begins only at an
        // invalid position.
        int k = ValidSequence(s + i, n - i);
        if (k > 0) {
            MVTP_dystr_append(out, reinterpret_cast<const char *>(s + i), k);
            i += k;
            continue;
        }
        bool mark = (s[i] == 0xFF && s[i + 1] == 0xFE) || (s[i] == 0xFE && s[i + 1] == 0xFF);
        if (mark) {
            g_encoding = s[i] == 0xFF ? kUtf16le : kUtf16be;
            i += 2;  // the byte-order mark itself is dropped
        }
        if (g_encoding != kUtf16be && g_encoding != kUtf16le && mark) continue;
        // Each invalid byte is taken as the code point of the same number: 0xE9 becomes U+00E9,
        // written as C3 A9. The lax_iso mode does this even if Detect did not decide for ISO.
        if (g_encoding != kUtf16be && g_encoding != kUtf16le && (t->iso || g_encoding == kIso)) {
            PutUtf8(out, s[i]);
            ++i;
        } else if (g_encoding == kUtf16be || g_encoding == kUtf16le) {
            // Every code unit is converted: units with a high byte of 0x01 to 0x7F are most
            // of the alphabets and all of Chinese, not bytes out of step.
            bool be = g_encoding == kUtf16be;
            auto unit_at = [&](int at) { return be ? (s[at] << 8 | s[at + 1]) : (s[at + 1] << 8 | s[at]); };
            while (i + 1 < n) {
                unsigned unit = static_cast<unsigned>(unit_at(i));
                i += 2;
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n) {
                    unsigned low = static_cast<unsigned>(unit_at(i));
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600.
                        PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        i += 2;
                        continue;
                    }
                }
                // A zero unit or a surrogate without its partner has no character of its own, so a
                // placeholder keeps its position.
                if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF))
                    MVTP_dystr_append(out, "_", 1);
                else
                    PutUtf8(out, unit);
            }
            if (i < n) MVTP_dystr_append(out, reinterpret_cast<const char *>(s + i), n - i);  // half a unit
            break;
        } else {
            MVTP_dystr_append(out, "_", 1);
            ++i;
        }
    }
    // s points into t->input, so the buffer may be replaced only now that the loop has finished
    // reading.
    MVTP_dystr_replace(t->input, MVTP_dystr_cstr(out), MVTP_dystr_sz(out));
}

void CheckEncoding(MVTP_tokenise *t, int before, int added, int final) {
    const auto *s = reinterpret_cast<const unsigned char *>(MVTP_dystr_cstr(t->input));
    int n = MVTP_dystr_sz(t->input);
    // Detection runs when the waiting bytes first reach 256, over all of them, and later only over
    // a new piece of at least 256. With 100 bytes waiting and 200 added it sees 300; a further 50
    // change nothing.
    if (before < kDetect && n >= kDetect)
        Detect(s, n);
    else if (before >= kDetect && added >= kDetect)
        Detect(s + before, added);
    int p = FirstInvalid(s, n);
    // An invalid position near the end may be just a split sequence. With n = 1000 and p = 900 it
    // waits for more input; at n = 1200, or on the final piece, conversion goes ahead.
    if (p < 0 || (n - p < kDetect && !final)) return;
    Convert(t, p);
}

pcre *Pattern(const MVTP_tokenise *t, int slot) { return t->patterns->regexes[slot]; }

bool Match(const MVTP_tokenise *t, int slot, const char *s, int n, int *len) {
    int ov[30];
    // The end of the match is used as the token length, which holds only for patterns anchored at
    // the start. An empty match is refused, since it would never move the position on.
    if (pcre_exec(Pattern(t, slot), nullptr, s, n, 0, PCRE_NO_UTF8_CHECK, ov, 30) < 0 || ov[1] <= 0) return false;
    *len = ov[1];
    return true;
}

int Chars(const char *s, int n) {
    int c = 0;
    // Counts every byte that is not a UTF-8 continuation byte, so C3 A9 is one character.
    for (int i = 0; i < n; ++i) c += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
    return c;
}

// skip is 1 for a start tag and 2 for a closing tag; both "<voice name=...>" and "</voice>" give
// "voice".
std::string NameOf(const char *tag, int len, int skip) {
    int i = skip, e = skip;
    while (e < len && !MVTP_is_whitespace(tag[e]) && tag[e] != '>' && tag[e] != '/') ++e;
    return std::string(tag + i, static_cast<size_t>(e - i));
}

std::string OpenName(const char *tag) { return NameOf(tag, static_cast<int>(std::strlen(tag)), 1); }

bool IsAppName(const MVTP_tokenise *t, const std::string &name) {
    for (int i = 0; t->app_names[i]; ++i)
        if (name == t->app_names[i]) return true;
    return false;
}

int Depth(const MVTP_tokenise *t) { return MVTP_strarray_sz(t->open); }
// Entries are complete start tags with their attributes, so that Reopen can write them out again
// unchanged.
const char *OpenAt(const MVTP_tokenise *t, int i) { return MVTP_strarray_idx(t->open, i); }

void Pop(MVTP_tokenise *t) { MVTP_strarray_remove_item(t->open, Depth(t) - 1); }

void Write(MVTP_tokenise *t, const char *s, int n) { MVTP_dystr_append(t->output, s, n); }
void WriteStr(MVTP_tokenise *t, const std::string &s) { Write(t, s.data(), static_cast<int>(s.size())); }

void WriteEscaped(MVTP_tokenise *t, const char *s, int n) {
    int len = 0;
    const char *e = MVTP_tokenise_escaped_xml(t, s, n, &len);
    Write(t, e, len);
}

// Closing tags of every open element, innermost first.
void CloseAll(MVTP_tokenise *t) {
    // Only writes and leaves the stack as it is, because callers still need it for Reopen; they
    // clear it afterwards.
    for (int i = Depth(t) - 1; i >= 0; --i) WriteStr(t, "</" + OpenName(OpenAt(t, i)) + ">");
}

// The start-tag texts of the open elements from..to, outermost first, counting application
// tags among them as re-opened.
std::string Reopen(MVTP_tokenise *t, int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) {
        s += OpenAt(t, i);
        // Each one counted here lets StartTagStops pass one application tag as ordinary; without
        // that, a re-opened tag would stop the loop again.
        if (IsAppName(t, OpenName(OpenAt(t, i)))) ++t->reopened;
    }
    return s;
}

// The application-tag check of a start tag: true when it stops the loop at pos.
bool StartTagStops(MVTP_tokenise *t, const char *tag, int n, int pos) {
    std::string name = NameOf(tag, n, 1);
    if (!IsAppName(t, name)) {
        t->pending = 0;
        return false;
    }
    if (t->reopened > 0) {
        --t->reopened;
        return false;
    }
    // The tag that caused the last stop is met a second time and now goes through. With <speak>
    // open, a new <voice> tag first yields </speak> and the input <speak><voice>; the next pass
    // reads <speak>, then recognises <voice> here.
    if (MVTP_dystr_sz(t->app_tag) == n && std::memcmp(MVTP_dystr_cstr(t->app_tag), tag, static_cast<size_t>(n)) == 0) {
        t->pending = 0;
        MVTP_dystr_clear(t->app_tag);
        return false;
    }
    CloseAll(t);
    std::string again = Reopen(t, 0, Depth(t));
    MVTP_dystr_replace(t->app_tag, tag, n);  // before the buffer moves
    MVTP_dystr_insert_range(t->input, again.data(), static_cast<int>(again.size()), pos);
    // The stack fills again when the re-inserted start tags are read, so keeping the entries would
    // double them.
    MVTP_strarray_clear(t->open);
    t->pending = 1;
    return true;
}

// The closing-tag check. Returns 1 when the loop stops, else 0; *copy says whether the tag
// itself is written. The repair markers go into the repair text.
int CheckClose(MVTP_tokenise *t, const char *tag, int n, int pos, int *copy) {
    // Tokenise writes this text with each closing tag that does not stop it, so an earlier marker
    // must not survive.
    MVTP_dystr_clear(t->repair_text);
    *copy = 1;
    std::string name = NameOf(tag, n, 2);
    int depth = Depth(t);
    std::string inner = depth > 0 ? OpenName(OpenAt(t, depth - 1)) : "";
    if (depth > 0 && name == inner) {
        if (IsAppName(t, name)) {
            CloseAll(t);
            // Leaves out the innermost element, the one being closed. For <speak><voice>hi</voice>
            // the output gets </voice></speak>, and <speak> goes into the input just behind the
            // closing tag, which is itself consumed.
            std::string again = Reopen(t, 0, depth - 1);
            MVTP_dystr_insert_range(t->input, again.data(), static_cast<int>(again.size()), pos + n);
            MVTP_strarray_clear(t->open);
            t->pending = 1;
            MVTP_dystr_replace(t->app_tag, ("</" + name + ">").c_str(), -1);
            *copy = 0;
            return 1;
        }
        t->pending = 0;
        MVTP_dystr_clear(t->app_tag);
        Pop(t);
        return 0;
    }
    t->pending = 0;
    MVTP_dystr_clear(t->app_tag);
    // Without repair a closing tag that does not fit is written as it stands and the stack stays
    // unchanged.
    if (!t->repair) return 0;
    std::string outer = depth > 1 ? OpenName(OpenAt(t, depth - 2)) : "";
    std::string marker;
    if (depth == 0) {
        marker = "<xmlfixnoopen/>";
        *copy = 0;
    } else if (depth > 1 && name == outer) {
        // The tag closes the second innermost element: in <a><b>text</a> the marker and </b> are
        // written first, then </a> itself, so both entries leave the stack.
        marker = "<xmlfixforgotclose/></" + inner + ">";
        Pop(t);
        Pop(t);
    } else if (depth == 1) {
        // The only open element has another name, so the tag is dropped and the element stays
        // open.
        marker = "<xmlfixbadclose/>";
        *copy = 0;
    } else {
        marker = "<xmlfixcloselastopen/></" + inner + ">";
        Pop(t);
    }
    MVTP_dystr_replace(t->repair_text, marker.data(), static_cast<int>(marker.size()));
    return 0;
}

void WriteMark(MVTP_tokenise *t, int chars, int bytes) {
    if (!t->marks) return;
    char buf[96];
    // Gives the start of the run and its length. A run from character 10, byte 12 up to 15 and 18
    // is named mvtk_10_12_5_6, so this must be called before the token that ends the run is added
    // to the counts.
    int n = std::snprintf(buf, sizeof buf, "<mark name=\"mvtk_%d_%d_%d_%d\"/>", chars, bytes, t->chars - chars,
                          t->bytes - bytes);
    Write(t, buf, n);
}

// One pass; the bytes consumed. *stopped is set when an application tag stopped it.
int Tokenise(MVTP_tokenise *t, int limit, bool *stopped) {
    *stopped = false;
    // A run does not outlive the call: one still open when the loop ends is marked there, and text
    // after it starts a new one.
    bool run = false;
    int run_chars = 0, run_bytes = 0, pos = 0;
    MVTP_tpxml_pi_scan pi;
    while (pos < MVTP_dystr_sz(t->input)) {
        // Fetched anew on each round, because the tag checks can insert into the input and move
        // it.
        const char *buf = MVTP_dystr_cstr(t->input);
        const char *s = buf + pos;
        int rest = MVTP_dystr_sz(t->input) - pos;
        int token = -1, n = 0;
        if (t->in_comment || t->in_cdata) {
            // Inside a comment or CDATA section no tag or entity pattern is tried, so markup there
            // is just characters.
            const int order[] = {MVTP_XML_WHITESPACE, MVTP_XML_TEXT, t->in_comment ? MVTP_XML_COMMENT_END : MVTP_XML_CDATA_END,
                                 MVTP_XML_CHAR};
            for (int slot : order)
                if (Match(t, slot, s, rest, &n)) {
                    token = slot;
                    break;
                }
        } else {
            // The first matching slot wins, so the numbering of the patterns is their priority and
            // the single character comes last as the fallback.
            for (int slot = 0; slot <= MVTP_XML_CHAR; ++slot)
                if ((slot != MVTP_XML_HEADER || pi.MayClose(buf, pos + rest, pos)) && Match(t, slot, s, rest, &n)) {
                    token = slot;
                    break;
                }
        }
        // When no pattern matches, the rest stays in the input and the caller sees fewer bytes
        // consumed than there are.
        if (token < 0) break;
        bool inside = t->in_comment || t->in_cdata;
        // Comments, CDATA sections and entities do not end a run; only white space and tags do,
        // and the mark is written ahead of them.
        bool ends_run = !inside && (token == MVTP_XML_WHITESPACE || token == MVTP_XML_OPEN || token == MVTP_XML_CLOSE ||
                                    token == MVTP_XML_EMPTY || token == MVTP_HTML_OPEN);
        if (ends_run && run) {
            WriteMark(t, run_chars, run_bytes);
            run = false;
        }
        bool consume = true;
        if (t->in_comment) {
            if (token == MVTP_XML_COMMENT_END) {
                t->in_comment = 0;
                if (t->xml) Write(t, s, n); else WriteEscaped(t, s, n);
            }
        } else if (t->in_cdata) {
            if (token == MVTP_XML_CDATA_END) t->in_cdata = 0;
            if (t->xml) Write(t, s, n); else WriteEscaped(t, s, n);
        } else {
            switch (token) {
            case MVTP_XML_TEXT:
            case MVTP_XML_ENTITY:
            case MVTP_XML_CHAR:
                if (!run) {
                    run = true;
                    run_chars = t->chars;
                    run_bytes = t->bytes;
                }
                t->content = 1;
                if (!t->xml) {
                    WriteEscaped(t, s, n);
                } else if (t->repair) {
                    // Text outside any element gets a <parent> around it. As that is pushed on the
                    // stack, the next text finds depth 1 and CloseOff closes it at the end.
                    if (Depth(t) == 0) {
                        Write(t, "<parent><xmlfixopen/>", -1);
                        MVTP_strarray_add(t->open, "<parent>", -1);
                    }
                    WriteEscaped(t, s, n);
                } else {
                    Write(t, s, n);
                }
                break;
            case MVTP_XML_COMMENT_START:
                t->in_comment = 1;
                break;
            case MVTP_XML_COMMENT_END:
                if (t->xml) Write(t, s, n); else WriteEscaped(t, s, n);
                break;
            case MVTP_XML_CDATA_START:
                t->in_cdata = 1;
                t->content = 1;
                if (t->xml) Write(t, s, n); else WriteEscaped(t, s, n);
                break;
            case MVTP_XML_CDATA_END:
                if (t->xml) Write(t, s, n); else WriteEscaped(t, s, n);
                break;
            // Consumed without being written, yet still counted below, so that mark positions keep
            // referring to the input.
            case MVTP_XML_HEADER:
            case MVTP_XML_DOCTYPE:
            case MVTP_HTML_OPEN:
                break;
            case MVTP_XML_OPEN:
            case MVTP_XML_EMPTY:
                if (!t->xml) {
                    WriteEscaped(t, s, n);
                    break;
                }
                if (StartTagStops(t, s, n, pos)) {
                    *stopped = true;
                    // The tag must stay in the input, because the next pass reads it again behind
                    // the re-opened elements.
                    consume = false;
                    break;
                }
                // An empty element has no closing tag to wait for, so it is not pushed and just
                // counts as content.
                if (token == MVTP_XML_OPEN)
                    MVTP_strarray_add(t->open, s, n);
                else
                    t->content = 1;
                Write(t, s, n);
                break;
            case MVTP_XML_CLOSE: {
                if (!t->xml) {
                    WriteEscaped(t, s, n);
                    break;
                }
                std::string tag(s, static_cast<size_t>(n));  // the buffer may move
                int copy = 1;
                // Unlike a start tag, a closing tag that stops the loop is still consumed: consume
                // stays true, and the re-opened tags were inserted behind it.
                if (CheckClose(t, tag.data(), n, pos, &copy)) {
                    *stopped = true;
                    break;
                }
                Write(t, MVTP_dystr_cstr(t->repair_text), MVTP_dystr_sz(t->repair_text));
                if (copy) WriteStr(t, tag);
                break;
            }
            default:  // white space
                if (t->xml) Write(t, s, n); else WriteEscaped(t, s, n);
                break;
            }
        }
        if (!consume) break;
        // Reads the buffer afresh since CheckClose may have moved it; the token itself is still at
        // pos.
        t->chars += Chars(MVTP_dystr_cstr(t->input) + pos, n);
        t->bytes += n;
        pos += n;
        // Tested after a whole token, so a token that crosses the limit is consumed to its end.
        if (*stopped || (limit > 0 && pos >= limit)) break;
    }
    if (run) WriteMark(t, run_chars, run_bytes);
    return pos;
}

void CloseOff(MVTP_tokenise *t) {
    // An open CDATA section has to end before the elements do, as closing tags written inside it
    // would be plain text.
    if (t->in_cdata) Write(t, "]]><xmlfixclosecdata/>", -1);
    if (t->in_comment) Write(t, "--><xmlfixclosecomment/>", -1);
    t->in_cdata = t->in_comment = 0;
    if (Depth(t) > 0) {
        Write(t, "<xmlfixcloseoffopen/>", -1);
        CloseAll(t);
    }
    MVTP_strarray_clear(t->open);
}

}  // namespace

int MVTP_tokenise_encoding(void) { return g_encoding; }
void MVTP_tokenise_set_encoding(int encoding) { g_encoding = encoding; }

MVTP_tokenise *MVTP_tokenise_new(MVTP_tpc *c) {
    if (!c) return nullptr;
    auto *t = static_cast<MVTP_tokenise *>(MVTP_calloc(1, sizeof(MVTP_tokenise)));
    if (!t) return nullptr;
    t->name = "tokenise";
    t->owner = c;
    // Set before the first reset, which would otherwise report a lost context.
    t->newdoc = 1;
    t->marks = 1;
    const char *mode = MVTP_configsettings_lookup(c->settings, "tokenise", 8, "processing_mode", 15);
    t->mode = 1;  // an unknown name behaves as strict_xml
    for (int i = 0; mode && i < 4; ++i)
        if (std::strcmp(mode, MVTP_PROCESSING_MODE_NAMES[i]) == 0) t->mode = i;
    // The modes build on each other: 0 checks no encoding, 1 adds the check, 2 adds repair and 3
    // also reads invalid bytes as ISO.
    t->encoding_check = t->mode != 0;
    t->repair = t->mode >= 2;
    t->iso = t->mode == 3;
    t->open = MVTP_strarray_new();
    t->input = MVTP_dystr_newcustom("", 0, 65536, 1 << 20);
    t->conv = MVTP_dystr_newcustom("", 0, 65536, 1 << 20);
    t->escape = MVTP_dystr_newcustom("", 0, 65536, 1 << 20);
    t->output = MVTP_dystr_newcustom("", 0, 131072, 1 << 20);
    t->repair_text = MVTP_dystr_new("", 0);
    t->app_tag = MVTP_dystr_new("", 0);
    t->app_names = MVTP_APPLICATION_TAGS;
    if (!t->open || !t->input || !t->conv || !t->escape || !t->output || !t->repair_text || !t->app_tag) {
        MVTP_tokenise_delete(t);
        return nullptr;
    }
    MVTP_tokenise_reset(t, c);
    MVTP_tokenise_reset_tpdb(t, c);
    return t;
}

// Overrides the repair setting of the mode, and no reset undoes it. Only "lexicon" then counts as
// an application tag.
void MVTP_tokenise_set_server_mode(MVTP_tokenise *t) {
    if (!t) return;
    t->repair = 0;
    t->marks = 0;
    t->app_names = MVTP_APPLICATION_TAGS_SERVER;
}

int MVTP_tokenise_reset(MVTP_tokenise *t, MVTP_tpc *c) {
    if (!t) return 0;
    // newdoc is 0 while a document is unfinished. The loss is reported, but the reset still goes
    // ahead.
    if (!t->newdoc) MVTP_logger_set_error(t->owner->logger, kLost, "Tokenise context lost", nullptr);
    t->newdoc = 1;
    MVTP_dystr_clear(t->input);
    MVTP_strarray_clear(t->open);
    t->chars = t->bytes = 0;
    t->in_comment = t->in_cdata = t->content = t->reopened = 0;
    // Without a tpc the earlier choice between XML and plain text stays in force.
    t->xml = c ? c->reset_flag : t->xml;
    return 1;
}

int MVTP_tokenise_reset_tpdb(MVTP_tokenise *t, MVTP_tpc *) {
    if (!t) return 0;
    if (!t->patterns) t->patterns = MVTP_tpxml_new();
    int n = MVTP_tpxml_get_no_compiled_regexs(t->patterns);
    // Takes the patterns as compiled in slot order, so every slot from n on is reported as
    // missing. A single gap gives 0, and MVTP_tokenise_process then returns an empty string.
    for (int i = n; i <= MVTP_XML_CHAR; ++i)
        MVTP_logger_set_error(t->owner->logger, kCritical, "Missing XML regex", MVTP_XMLTOKEN_NAMES[i]);
    return n > MVTP_XML_CHAR ? 1 : 0;
}

const char *MVTP_tokenise_process(MVTP_tokenise *t, const char *text, int len, int final) {
    if (!t) return MVTP_EMPTY_STRING;
    MVTP_dystr_clear(t->output);
    if (!t->patterns || MVTP_tpxml_get_no_compiled_regexs(t->patterns) <= MVTP_XML_CHAR) return MVTP_EMPTY_STRING;
    // The caller has had the chance to read the stop through MVTP_tokenise_application_tag, so the
    // flag and the content mark start afresh.
    if (t->pending) {
        t->pending = 0;
        t->content = 0;
    }
    // Plain text is wrapped in one <parent> element, opened only on the first piece and closed
    // after the last.
    if (!t->xml && t->newdoc) Write(t, "<parent>", -1);
    if (!text || len < 0) len = 0;
    int before = MVTP_dystr_sz(t->input);
    MVTP_dystr_append(t->input, text ? text : "", len);
    if (t->encoding_check) CheckEncoding(t, before, len, final);
    // Taken after the encoding check, because conversion can change the length.
    int size = MVTP_dystr_sz(t->input);
    bool stopped = false;
    int consumed = 0;
    if (final) {
        consumed = Tokenise(t, 0, &stopped);
        if (consumed >= MVTP_dystr_sz(t->input) && !stopped) {
            if (!t->xml)
                Write(t, "</parent>", -1);
            else if (t->repair)
                CloseOff(t);
        } else {
            // A stop or an unmatched rest leaves the document unfinished, even on the final piece:
            // newdoc becomes 0 and a further call carries on with what remains in the input.
            final = 0;
        }
    } else if (size > kLookahead) {
        // With 20,000 bytes waiting the limit is 3,616. At 16,384 or fewer nothing is consumed
        // yet.
        consumed = Tokenise(t, size - kLookahead, &stopped);
    }
    MVTP_dystr_delete_upto(t->input, consumed);
    t->newdoc = final ? 1 : 0;
    // Points into t->output, which the next call clears.
    return MVTP_dystr_cstr(t->output);
}

// To be read before the next MVTP_tokenise_process, which clears the pending flag. Each out
// pointer may be null.
const char *MVTP_tokenise_application_tag(MVTP_tokenise *t, int *len, int *pending, int *content) {
    if (len) *len = t ? MVTP_dystr_sz(t->app_tag) : 0;
    if (pending) *pending = t ? t->pending : 0;
    if (content) *content = t ? t->content : 0;
    return t ? MVTP_dystr_cstr(t->app_tag) : MVTP_EMPTY_STRING;
}

// The result lies in t->escape and lasts until the next call, so text must not be an earlier
// result. An "&" that starts an entity the pattern accepts is kept, any other becomes "&amp;";
// invalid bytes and characters XML cannot carry become "_".
const char *MVTP_tokenise_escaped_xml(MVTP_tokenise *t, const char *text, int len, int *out_len) {
    MVTP_dystr_clear(t->escape);
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    for (int i = 0; i < len;) {
        int k = ValidSequence(s + i, len - i);
        int dummy = 0;
        if (k == 0) {
            MVTP_dystr_append(t->escape, "_", 1);
            i += 1;
            continue;
        }
        char c = text[i];
        if (c == '<')
            MVTP_dystr_append(t->escape, "&lt;", 4);
        else if (c == '>')
            MVTP_dystr_append(t->escape, "&gt;", 4);
        else if (c == '&')
            MVTP_dystr_append(t->escape, Match(t, MVTP_XML_ENTITY, text + i, len - i, &dummy) ? "&" : "&amp;", -1);
        else if (BadCharacter(CodePoint(s + i, k)))
            MVTP_dystr_append(t->escape, "_", 1);
        else
            MVTP_dystr_append(t->escape, text + i, k);
        i += k;
    }
    if (out_len) *out_len = MVTP_dystr_sz(t->escape);
    return MVTP_dystr_cstr(t->escape);
}

// The name is returned as a place inside tag without a terminator, so name_len is needed to read
// it. For "<voice x>" e stops at 6 and the length is 5.
const char *MVTP_tokenise_opentagname(const char *tag, int len, int *name_len) {
    int e = 1;
    while (e < len - 1 && !MVTP_is_whitespace(tag[e])) ++e;
    if (name_len) *name_len = e > 1 ? e - 1 : 0;
    return tag + (len > 0 ? 1 : 0);
}

const char *MVTP_tokenise_opentagattr(const char *tag, int len, int *attr_len) {
    int nlen = 0;
    MVTP_tokenise_opentagname(tag, len, &nlen);
    int i = 1 + nlen;
    while (i < len - 1 && MVTP_is_whitespace(tag[i])) ++i;
    // Leaves out the closing ">". For <voice name="b">, 16 bytes long, i is 7 and n is 8, which is
    // name="b"; a tag without attributes gives an empty string.
    int n = len - 1 - i;
    if (attr_len) *attr_len = n > 0 ? n : 0;
    return n > 0 ? tag + i : MVTP_EMPTY_STRING;
}

// Also used by MVTP_tokenise_new on a half-built object, hence the null tests. The owner is not
// freed.
void MVTP_tokenise_delete(MVTP_tokenise *t) {
    if (!t) return;
    MVTP_tpxml_delete(t->patterns);
    if (t->open) MVTP_strarray_delete(t->open);
    for (MVTP_dystr *d : {t->input, t->conv, t->escape, t->output, t->repair_text, t->app_tag})
        if (d) MVTP_dystr_delete(d);
    MVTP_free(t);
}
