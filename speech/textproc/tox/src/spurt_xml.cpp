// XML writer of spurts. It reads spurts, tokens and tags through their accessors and
// changes nothing, except that a split break's time is halved while it is written.
#include <mvtp/spurt_xml.h>

#include <mvtp/strutil.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Turns a spurt into one XML element, appended piece by piece to the caller's string.
// MVTP_toxspurt_xml clears that string, writes the start tag and then takes one of two routes: a
// lone token goes to _write_empty_spurt, while longer spurts get an opening pause from token 0,
// speech from tokens 1 to n - 1 and a closing pause from the last token. That last token is
// visited twice, so _write_token and _write_pause divide its marks around the break. The indent
// level is carried from token to token.
bool Is(const MVTP_toxtag *tag, const char *name) { return tag && std::strcmp(MVTP_toxtag_name(tag), name) == 0; }

// True when text starts an entity or character reference ("&amp;", "&#233;", "&#xE9;").
bool IsReference(const char *p) {
    const char *q = p + 1;
    if (*q == '#') {
        ++q;
        bool hex = *q == 'x' || *q == 'X';
        if (hex) ++q;
        const char *digits = q;
        while (hex ? std::isxdigit(static_cast<unsigned char>(*q)) : std::isdigit(static_cast<unsigned char>(*q))) ++q;
        return q > digits && *q == ';';
    }
    const char *name = q;
    while (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '-' || *q == '.') ++q;
    // A name must not be empty or begin with a digit: "&lt;" passes, while "& b" and "&1a;" fail
    // and have their '&' escaped.
    return q > name && *q == ';' && !std::isdigit(static_cast<unsigned char>(*name));
}

// Markup characters the token parsers resolved back into text would break the document:
// they are written as references again. A reference the text still holds (the tokeniser's
// own escapes) is copied as it is, so nothing is escaped twice.
bool AppendMarkupChar(MVTP_dystr *out, const char *p) {
    if (*p == '<') return MVTP_dystr_append(out, "&lt;", 4), true;
    if (*p == '>') return MVTP_dystr_append(out, "&gt;", 4), true;
    // "AT&T" becomes "AT&amp;T", but the '&' of "&lt;" falls through to false and the caller
    // copies it.
    if (*p == '&' && !IsReference(p)) return MVTP_dystr_append(out, "&amp;", 5), true;
    return false;
}

void AppendText(MVTP_dystr *out, const char *text) {
    for (const char *p = text; *p; ++p)
        if (!AppendMarkupChar(out, p)) MVTP_dystr_append(out, p, 1);
}

// Appends text with every single quote written as "&apos;"; with spron set, also "+" and
// "_" as a space and "|" as " . " (the syllables of a pronunciation).
void AppendValue(MVTP_dystr *out, const char *text, bool spron) {
    for (const char *p = text; *p; ++p) {
        if (AppendMarkupChar(out, p))
            continue;
        // Attribute values are written between single quotes, so a bare one would end the value
        // early. With spron set, "k_a|t" comes out as "k a . t".
        if (*p == '\'')
            MVTP_dystr_append(out, "&apos;", 6);
        else if (spron && (*p == '+' || *p == '_'))
            MVTP_dystr_append(out, " ", 1);
        else if (spron && *p == '|')
            MVTP_dystr_append(out, " . ", 3);
        else
            MVTP_dystr_append(out, p, 1);
    }
}

// The name argument carries its own markup: "' phrase='" closes the value before it and opens the
// next, so calls can be chained and the caller closes the last quote.
void AppendNumber(MVTP_dystr *out, const char *name, int v) {
    MVTP_dystr_append(out, name, -1);
    MVTP_dystr_appendint(out, v);
}

int LastBreak(const MVTP_toxtoken *token) {
    for (int i = MVTP_toxtoken_notags(token) - 1; i >= 0; --i)
        if (Is(MVTP_toxtoken_tagidx(token, i), "break")) return i;
    return -1;
}

}  // namespace

int _write_indent(MVTP_dystr *out, int n) {
    for (int i = 0; i < n; ++i) MVTP_dystr_append(out, "\t", 1);
    return 1;
}

int _write_opentag(const MVTP_toxtag *tag, MVTP_dystr *out, const char *pos) {
    if (!tag || !out) return 0;
    MVTP_dystr_append2(out, "<", 1, MVTP_toxtag_name(tag), -1);
    const char *spron = nullptr;
    if (Is(tag, "lex")) {
        // The spron of a lex tag is not written under its own name: it replaces the value of the
        // phonemes attribute. For other tags spron stays null and phonemes keeps its own value.
        spron = MVTP_toxtag_val(tag, "spron");
        if (pos && *pos) MVTP_dystr_append3(out, " pos='", 6, pos, -1, "'", 1);
    }
    for (int i = 0; i < MVTP_toxtag_no_attribs(tag) / 2; ++i) {
        const char *name = MVTP_toxtag_attrib_name(tag, i);
        // Skipped on every tag. A lex tag already got the token's pos above, so a stored one would
        // write the attribute twice.
        if (std::strcmp(name, "spron") == 0 || std::strcmp(name, "pos") == 0) continue;
        bool phonemes = spron && std::strcmp(name, "phonemes") == 0;
        MVTP_dystr_append3(out, " ", 1, name, -1, "='", 2);
        AppendValue(out, phonemes ? spron : MVTP_toxtag_attrib_val(tag, i), phonemes);
        MVTP_dystr_append(out, "'", 1);
    }
    return MVTP_dystr_append(out, MVTP_toxtag_type(tag) == MVTP_TAG_CLOSED ? "/>" : ">", -1);
}

int _write_closetag(const MVTP_toxtag *tag, MVTP_dystr *out) {
    if (!tag || !out) return 0;
    return MVTP_dystr_append3(out, "</", 2, MVTP_toxtag_name(tag), -1, ">", 1);
}

// The closing pause takes a mark only after a break: with mark A, break, mark B on the last token,
// _write_token puts A in the speech and this writes the break and B. The opening pause takes all
// marks, since token 0 never reaches _write_token.
int _write_pause(const MVTP_toxtoken *token, MVTP_dystr *out, int opening) {
    MVTP_dystr_append(out, "\t<pause>\n\t\t", -1);
    bool after_break = false;
    for (int i = 0; i < MVTP_toxtoken_notags(token); ++i) {
        const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(token, i);
        bool brk = Is(tag, "break");
        if (brk || Is(tag, "nzaudio") || (Is(tag, "mark") && (opening || after_break)))
            _write_opentag(tag, out, MVTP_toxtoken_getpos(token));
        after_break = after_break || brk;
    }
    return MVTP_dystr_append(out, "\n\t</pause>\n", -1);
}

// The level outlives the call: a span opened by one token's start tag stays open, one tab deeper,
// until a later token's end tag lowers it again.
int _write_token(const MVTP_toxtoken *token, MVTP_dystr *out, int *level) {
    if (!token || !out || !level) return 0;
    int n = MVTP_toxtoken_notags(token);
    const char *pos = MVTP_toxtoken_getpos(token);
    for (int i = 0; i < n; ++i) {
        const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(token, i);
        int kind = MVTP_toxtag_type(tag);
        if (Is(tag, "break") || (kind != MVTP_TAG_START && kind != MVTP_TAG_STARTEND)) continue;
        _write_indent(out, *level);
        _write_opentag(tag, out, pos);
        MVTP_dystr_append(out, "\n", 1);
        ++*level;
    }
    const char *text = MVTP_toxtoken_get(token);
    if (*text) {
        _write_indent(out, *level);
        AppendText(out, text);
        MVTP_dystr_append(out, "\n", 1);
    }
    int last_break = LastBreak(token);
    // Runs backwards so that spans opened first close last: startend tags A and B give A, B, the
    // text, end of B, end of A.
    for (int i = n - 1; i >= 0; --i) {
        const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(token, i);
        int kind = MVTP_toxtag_type(tag);
        if (Is(tag, "break") || (last_break >= 0 && i > last_break && Is(tag, "mark"))) continue;
        if (kind != MVTP_TAG_END && kind != MVTP_TAG_STARTEND) continue;
        --*level;
        _write_indent(out, *level);
        _write_closetag(tag, out);
        MVTP_dystr_append(out, "\n", 1);
    }
    // Stops at the first break, because what follows it is left to the pause writers.
    for (int i = 0; i < n; ++i) {
        const MVTP_toxtag *tag = MVTP_toxtoken_tagidx(token, i);
        if (Is(tag, "break")) break;
        if (MVTP_toxtag_type(tag) != MVTP_TAG_CLOSED) continue;
        _write_indent(out, *level);
        _write_opentag(tag, out, pos);
        MVTP_dystr_append(out, "\n", 1);
    }
    return 1;
}

int _write_split_break(MVTP_toxtag *tag, MVTP_dystr *out) {
    if (!tag || !out) return 0;
    const char *time = MVTP_toxtag_val(tag, "time");
    int t = time ? MVTP_atoifp(time, -1, 3) : 0;
    // Here t counts thousandths: 300 is written as two breaks of "0.150", and 301 gives the same
    // because the division drops the remainder.
    MVTP_toxtag_set_attrib_fixedpoint(tag, "time", 4, t / 2, 3);
    _write_opentag(tag, out, nullptr);
    // The empty speech element gives a one-token spurt the same pause, speech, pause shape as
    // longer ones.
    MVTP_dystr_append(out, "\n\t</pause>\n\t<speech>\n\t</speech>\n\t<pause>\n\t\t", -1);
    _write_opentag(tag, out, nullptr);
    // The tag still belongs to its token, so the full time goes back, in fixed-point form: 500
    // returns as "0.500".
    MVTP_toxtag_set_attrib_fixedpoint(tag, "time", 4, t, 3);
    return 1;
}

// Only the last break is split; tags after it land in the second pause. Without a break there is
// one pause and no speech. The spurt's end tag is written here too, so the caller returns at once.
int _write_empty_spurt(const MVTP_toxtoken *token, MVTP_dystr *out) {
    if (!token || !out) return 0;
    int last_break = LastBreak(token);
    MVTP_dystr_append(out, "\t<pause>\n\t\t", -1);
    for (int i = 0; i < MVTP_toxtoken_notags(token); ++i) {
        MVTP_toxtag *tag = MVTP_toxtoken_tagidx(token, i);
        if (i == last_break)
            _write_split_break(tag, out);
        else if (Is(tag, "mark") || Is(tag, "nzaudio") || Is(tag, "break"))
            _write_opentag(tag, out, MVTP_toxtoken_getpos(token));
    }
    return MVTP_dystr_append(out, "\n\t</pause>\n</spurt>\n", -1);
}

int MVTP_toxspurt_xml(MVTP_toxspurt *spurt, MVTP_dystr *out) {
    if (!out) return 0;
    MVTP_dystr_clear(out);
    MVTP_array *tokens = MVTP_toxspurt_tokens(spurt);
    int n = tokens ? MVTP_voidparray_sz(tokens) : 0;
    // A null spurt also ends here, since its token array is null, so the code below may read
    // spurt. The result is 1 with out empty.
    if (n == 0) return 1;
    auto token = [&](int i) { return static_cast<const MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)); };
    MVTP_dystr_append(out, "<spurt spurt_id='", -1);
    if (spurt->jobid) MVTP_dystr_append2(out, spurt->jobid, -1, "_", 1);
    char id[16];
    // Padded to three digits: jobid "ab" with id 7 gives "ab_007".
    MVTP_dystr_append(out, id, std::snprintf(id, sizeof id, "%03d", spurt->id));
    const int32_t *c = spurt->counters;
    if (c[MVTP_SPURT_PHRASES] != 0) {
        AppendNumber(out, "' phrases='", c[MVTP_SPURT_PHRASES]);
        AppendNumber(out, "' phrase='", c[MVTP_SPURT_PHRASE]);
        AppendNumber(out, "' utt_words='", c[MVTP_SPURT_UTT_WORDS]);
        AppendNumber(out, "' utt_syls='", c[MVTP_SPURT_UTT_SYLS]);
        AppendNumber(out, "' pre_words='", c[MVTP_SPURT_PRE_WORDS]);
        AppendNumber(out, "' pre_syls='", c[MVTP_SPURT_PRE_SYLS]);
        AppendNumber(out, "' pst_words='", c[MVTP_SPURT_PST_WORDS]);
        AppendNumber(out, "' pst_syls='", c[MVTP_SPURT_PST_SYLS]);
    }
    MVTP_dystr_append(out, "'>\n", 3);
    if (n == 1) return _write_empty_spurt(token(0), out);
    _write_pause(token(0), out, 1);
    MVTP_dystr_append(out, "\t<speech>\n", -1);
    int level = 2;
    for (int i = 1; i < n; ++i) _write_token(token(i), out, &level);
    MVTP_dystr_append(out, "\t</speech>\n", -1);
    _write_pause(token(n - 1), out, 0);
    return MVTP_dystr_append(out, "\n</spurt>\n", -1);
}
