// The part-of-speech model: tagging one word from its affixes, its lexicon entry and its
// context key, and the model's text and serialised forms. The database builder compiles
// the text form; the database reads the serialised one; the tagger calls MVTP_pos_getpos.
#include <mvtp/pos.h>

#include <mvtp/strutil.h>

#include "text_file.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// A missing entry reads as the empty string, so callers can measure and compare the result without
// a null check.
const char *Str(const MVTP_array *a, int i) {
    const char *s = MVTP_strarray_idx(a, i);
    return s ? s : MVTP_EMPTY_STRING;
}

// Context keys keep the separators of the text form out of their parts.
void AppendEscaped(MVTP_dystr *d, const char *s) {
    for (int i = 0; s[i];) {
        int n = MVTP_u8_seqlen(s + i);
        // A broken sequence, or one cut off by the end of the string, is taken one byte at a time.
        // The loop then always advances and copies nothing past the terminator.
        if (n <= 0 || MVTP_strnlen(s + i, n) < n) n = 1;
        // The numbers are the byte lengths of the replacements. The word "a|b" becomes "a&#124;b";
        // a lead byte of a longer UTF-8 sequence cannot equal one of these ASCII marks.
        switch (s[i]) {
        case '#': MVTP_dystr_append(d, "&#35;", 5); break;
        case ':': MVTP_dystr_append(d, "&#58;", 5); break;
        case '_': MVTP_dystr_append(d, "&#95;", 5); break;
        case '|': MVTP_dystr_append(d, "&#124;", 6); break;
        default: MVTP_dystr_append(d, s + i, n); break;
        }
        i += n;
    }
}

// Entities of a tag in the text form: the five named ones and character codes; others go.
std::string Unescape(const char *s, int len) {
    std::string out;
    for (int i = 0; i < len;) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        const char *semi = MVTP_strnchr(s + i, len - i, ';');
        // Without a semicolon there is no entity: the rest of the tag, ampersand included, is
        // copied as it stands.
        if (!semi) {
            out.append(s + i, static_cast<size_t>(len - i));
            break;
        }
        std::string name(s + i + 1, semi);
        // The position moves behind the semicolon before the name is examined, so an unknown
        // entity adds nothing to the output.
        i = static_cast<int>(semi - s) + 1;
        if (name == "quot") out += '"';
        else if (name == "apos") out += '\'';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "amp") out += '&';
        else if (name.size() > 1 && name[0] == '#') {
            // Both "&#65;" and "&#x41;" give "A": the first is read in base 10 from behind the
            // "#", the second in base 16 from behind the "x".
            bool hex = name[1] == 'x' || name[1] == 'X';
            const char *digits = name.c_str() + (hex ? 2 : 1);
            char *end = nullptr;
            unsigned long cp = std::strtoul(digits, &end, hex ? 16 : 10);
            char buf[5] = {};
            // The number has to be present, fill the whole entity and lie in the Unicode range;
            // otherwise the entity is dropped.
            if (*digits && end && *end == '\0' && cp <= 0x10FFFF) {
                int n = MVTP_unicode2utf8(static_cast<uint32_t>(cp), buf);
                if (n > 0) out.append(buf, static_cast<size_t>(n));
            }
        }
    }
    return out;
}

// Adds or replaces the tag of a lexicon key.
void SetLexicon(MVTP_pos *p, const std::string &key, const std::string &tag) {
    // Key number k owns entry k - 1 of lextags, so a known key has its tag replaced in place.
    int k = MVTP_dict_lookup_word(p->lexicon, key.data(), static_cast<int>(key.size()));
    if (k > 0) {
        MVTP_strarray_replace(p->lextags, k - 1, tag.data(), static_cast<int>(tag.size()));
        return;
    }
    // The tag is appended only when the dictionary took the key; a tag without its key would shift
    // the tags of the keys that follow.
    if (MVTP_dict_add_entry(p->lexicon, key.data(), static_cast<int>(key.size())) > 0)
        MVTP_strarray_add(p->lextags, tag.data(), static_cast<int>(tag.size()));
}

// One lexicon line: the word, then items "anything:tag|X" or "anything:tag|previous_".
void ReadLexiconLine(MVTP_pos *p, const char *line, int len) {
    int wlen = 0;
    const char *word = MVTP_strfield(line, len, 0, &wlen);
    if (!word) return;
    std::string w(word, static_cast<size_t>(wlen));
    int flen = 0;
    for (const char *f = MVTP_strfield_next(line, len, word + wlen, &flen); f;
         f = MVTP_strfield_next(line, len, f + flen, &flen)) {
        // The tag runs from the first colon to the first bar after it, and the context from there
        // to the end of the field. Items without both marks are skipped.
        const char *colon = MVTP_strnchr(f, flen, ':');
        const char *bar = colon ? MVTP_strnchr(colon, static_cast<int>(f + flen - colon), '|') : nullptr;
        if (!bar) continue;
        std::string tag = Unescape(colon + 1, static_cast<int>(bar - colon - 1));
        std::string context(bar + 1, f + flen);
        // For the word "record", "x:NN|X" stores NN under "record" and "x:VB|to_" stores VB under
        // "to_record", the form of key MVTP_pos_getpos builds. The context is not unescaped,
        // because that function escapes the previous word before it searches.
        SetLexicon(p, context == "X" ? w : context + w, tag);
    }
}

}  // namespace

MVTP_pos *MVTP_pos_new(int affixes, int lexicon) {
    auto *p = static_cast<MVTP_pos *>(MVTP_calloc(1, sizeof(MVTP_pos)));
    if (!p) return nullptr;
    // The default tag starts as an allocated empty string: MVTP_pos_getpos can return it as it is,
    // and both the text reader and MVTP_pos_delete free it.
    p->deftag = MVTP_strndup("", 0);
    p->affixes = MVTP_strarray_newcustom(affixes > 0 ? affixes : 0, 8, 256);
    p->affixtags = MVTP_strarray_newcustom(affixes > 0 ? affixes : 0, 8, 256);
    p->unused = MVTP_strarray_new();
    p->lexicon = MVTP_dict_new_empty(lexicon > 0 ? lexicon : 16);
    p->lextags = MVTP_strarray_newcustom(lexicon > 0 ? lexicon : 0, 64, 1 << 16);
    p->scratch = MVTP_dystr_new("", 0);
    if (!p->deftag || !p->affixes || !p->affixtags || !p->unused || !p->lexicon || !p->lextags || !p->scratch) {
        MVTP_pos_delete(p);
        return nullptr;
    }
    return p;
}

void MVTP_pos_delete(MVTP_pos *p) {
    if (!p) return;
    MVTP_free(p->deftag);
    for (MVTP_array *a : {p->affixes, p->affixtags, p->unused, p->lextags})
        if (a) MVTP_strarray_delete(a);
    if (p->lexicon) MVTP_dict_delete(p->lexicon);
    if (p->scratch) MVTP_dystr_delete(p->scratch);
    MVTP_free(p);
}

// Picks the tag from the most specific source that knows the word: the previous word and the word
// together, then the word alone in the lexicon, then the first matching affix, then the default
// tag. A non-empty result points into the model and must not be used after the model is deleted.
// The tag found without context goes to context_free, if given.
const char *MVTP_pos_getpos(MVTP_dystr *scratch, const MVTP_pos *p, const char *previous, const char *word,
                            MVTP_dystr *context_free) {
    if (context_free) MVTP_dystr_clear(context_free);
    if (!p || !word || !*word) return MVTP_EMPTY_STRING;
    if (!previous) previous = MVTP_EMPTY_STRING;
    int wlen = static_cast<int>(std::strlen(word));
    const char *tag = p->deftag;
    // The first matching rule wins, so the order of the rules in the model matters.
    for (int i = 0; i < MVTP_strarray_sz(p->affixes); ++i) {
        const char *a = Str(p->affixes, i);
        if (!*a) continue;
        // The first byte of an entry is its kind and the rest its pattern: W for the whole word, P
        // for its start, S for its end. A suffix must be shorter than the word, so "Sing" matches
        // "going" but not "ing", while a prefix may be the whole word.
        const char *pat = a + 1;
        int plen = static_cast<int>(std::strlen(pat));
        bool match = false;
        if (*a == 'W') match = plen == wlen && std::memcmp(word, pat, static_cast<size_t>(plen)) == 0;
        else if (*a == 'P') match = plen <= wlen && std::memcmp(word, pat, static_cast<size_t>(plen)) == 0;
        else if (*a == 'S') match = plen < wlen && std::memcmp(word + wlen - plen, pat, static_cast<size_t>(plen)) == 0;
        if (match) {
            tag = Str(p->affixtags, i);
            break;
        }
    }
    int k = MVTP_dict_lookup_word(p->lexicon, word, wlen);
    // A lexicon entry overrides whatever the affixes gave.
    if (k > 0) tag = Str(p->lextags, k - 1);
    if (context_free) MVTP_dystr_replace(context_free, tag, -1);
    // Without a scratch buffer no context key can be built, so the answer stays free of context.
    if (!scratch) return tag;
    MVTP_dystr_clear(scratch);
    // The escapes keep the joining underscore unambiguous: "to" and "a_b" make "to_a&#95;b". The
    // buffer is overwritten by each call and still holds the key afterwards.
    AppendEscaped(scratch, previous);
    MVTP_dystr_append(scratch, "_", 1);
    AppendEscaped(scratch, word);
    k = MVTP_dict_lookup_word(p->lexicon, MVTP_dystr_cstr(scratch), MVTP_dystr_sz(scratch));
    return k > 0 ? Str(p->lextags, k - 1) : tag;
}

MVTP_pos *MVTP_pos_read_sz(FILE *file, int swap, int *bytes_read) {
    if (bytes_read) *bytes_read = 0;
    char buf[256];
    int len = 0;
    int items = MVTP_char255_read(file, buf, &len);
    // The count must cover one length byte and the whole string, so a tag that was cut short ends
    // the read here.
    if (items < 1 || items != len + 1) return nullptr;
    auto *p = static_cast<MVTP_pos *>(MVTP_calloc(1, sizeof(MVTP_pos)));
    if (!p) return nullptr;
    p->deftag = MVTP_strndup(buf, len);
    // Each part is read only if the one before it succeeded, so l is non-zero only when all four
    // were read. The order has to be that of MVTP_pos_write.
    int a = MVTP_strarray_read(file, &p->affixes, swap);
    int t = a ? MVTP_strarray_read(file, &p->affixtags, swap) : 0;
    int d = t ? MVTP_dict_read(file, &p->lexicon, swap, nullptr) : 0;
    int l = d ? MVTP_strarray_read(file, &p->lextags, swap) : 0;
    // These two members are not part of the serialised form and are made afresh.
    p->unused = MVTP_strarray_new();
    p->scratch = MVTP_dystr_new("", 0);
    // A tag list that does not match its keys would send lookups past its end.
    if (!p->deftag || !l || !p->unused || !p->scratch ||
        MVTP_strarray_sz(p->affixes) != MVTP_strarray_sz(p->affixtags) ||
        MVTP_dict_size(p->lexicon) != MVTP_strarray_sz(p->lextags)) {
        MVTP_pos_delete(p);
        return nullptr;
    }
    if (bytes_read) *bytes_read = items + a + t + d + l;
    return p;
}

MVTP_pos *MVTP_pos_read(FILE *file, int swap) { return MVTP_pos_read_sz(file, swap, nullptr); }

int MVTP_pos_write_sz(const MVTP_pos *p) {
    if (!p) return 0;
    int d = MVTP_dict_write_sz(p->lexicon);
    if (d <= 0) return 0;
    // The sum has to cover the same parts as MVTP_pos_write, since callers size or check their
    // buffers by it.
    return MVTP_char255_write_sz(p->deftag, -1) + MVTP_strarray_write_sz(p->affixes) +
           MVTP_strarray_write_sz(p->affixtags) + d + MVTP_strarray_write_sz(p->lextags);
}

char *MVTP_pos_write(const MVTP_pos *p, char *dst, const void *swap) {
    if (!p || !dst || MVTP_pos_write_sz(p) <= 0) return nullptr;
    dst = MVTP_char255_write(p->deftag, -1, dst);
    if (dst) dst = MVTP_strarray_write(p->affixes, dst, swap);
    if (dst) dst = MVTP_strarray_write(p->affixtags, dst, swap);
    if (dst) dst = MVTP_dict_write(p->lexicon, dst, swap);
    if (dst) dst = MVTP_strarray_write(p->lextags, dst, swap);
    return dst;
}

MVTP_pos *MVTPPy_pos_load(const char *path) {
    return mvtp_tagdata::LoadFile(path, MVTP_pos_read);
}

int MVTPPy_postags_write(const MVTP_pos *p, MVTP_fixedbuf *out) {
    return mvtp_tagdata::WriteInto(p, out, MVTP_pos_write_sz, MVTP_pos_write);
}

MVTP_pos *MVTP_deserialise_pos(const char *text) {
    if (!text) return nullptr;
    MVTP_pos *p = MVTP_pos_new(16, 256);
    if (!p) return nullptr;
    // Counts the separators met so far: 0 is the default tag, 1 the affix rules and 3 the lexicon.
    // Lines of section 2 are read past.
    int section = 0;
    for (const char *line = text; *line;) {
        int len = MVTP_strlen_eol(line, -1);
        const char *next = line + len + (line[len] == '\n' ? 1 : 0);
        int content = len;
        while (content > 0 && (line[content - 1] == '\r')) --content;
        // A blank line and a line starting with "#" each move on by one section. Two in a row move
        // on by two, so an extra comment or blank line makes the lines after it count for another
        // section.
        if (MVTP_no_strings(line, content) == 0 || line[0] == '#') {
            ++section;
        } else if (section == 0) {
            int flen = 0;
            const char *f = MVTP_strfield(line, content, 1, &flen);
            if (f) {
                // A further line in this section replaces the tag, so the last one stays.
                MVTP_free(p->deftag);
                p->deftag = MVTP_strndup(f, flen);
            }
        } else if (section == 1) {
            int klen = 0, plen = 0, tlen = 0;
            const char *kind = MVTP_strfield(line, content, 0, &klen);
            const char *pat = MVTP_strfield(line, content, 1, &plen);
            const char *tag = MVTP_strfield(line, content, 2, &tlen);
            if (kind && pat && tag) {
                // Only the first letter of the kind is kept and put in front of the pattern, the
                // layout MVTP_pos_getpos reads: "S ing VBG" gives the entry "Sing" with the tag
                // "VBG".
                std::string entry = std::string(1, *kind) + std::string(pat, static_cast<size_t>(plen));
                std::string t = Unescape(tag, tlen);
                // Both lists grow together, because a rule and its tag are matched only by
                // position.
                MVTP_strarray_add(p->affixes, entry.data(), static_cast<int>(entry.size()));
                MVTP_strarray_add(p->affixtags, t.data(), static_cast<int>(t.size()));
            }
        } else if (section == 3) {
            ReadLexiconLine(p, line, content);
        }
        line = next;
    }
    return p;
}

MVTP_pos *MVTP_postags_readtxt(const char *path) {
    return mvtp_tagdata::FromTextFile(path, MVTP_deserialise_pos);
}

// Returns the tag of the first pattern that fits the word, or the empty string when none does. The
// patterns are compared byte for byte, and the three arrays are parallel.
const char *MVTP_regexpostagger_match(const char *word, const MVTP_array *patterns, const MVTP_array *kinds,
                                      const MVTP_array *tags) {
    if (!word) return MVTP_EMPTY_STRING;
    int wlen = static_cast<int>(std::strlen(word));
    int n = MVTP_strarray_sz(patterns);
    for (int i = 0; i < n && i < MVTP_intarray_sz(kinds); ++i) {
        const char *pat = Str(patterns, i);
        int plen = static_cast<int>(std::strlen(pat));
        bool match = false;
        // Kind 0 compares the start of the word, 1 its end and 2 the whole word; other kinds match
        // nothing. As in MVTP_pos_getpos, a suffix has to be shorter than the word.
        switch (MVTP_intarray_idx(kinds, i)) {
        case 0: match = plen <= wlen && std::memcmp(word, pat, static_cast<size_t>(plen)) == 0; break;
        case 1: match = plen < wlen && std::memcmp(word + wlen - plen, pat, static_cast<size_t>(plen)) == 0; break;
        case 2: match = plen == wlen && std::memcmp(word, pat, static_cast<size_t>(plen)) == 0; break;
        default: break;
        }
        if (match) return Str(tags, i);
    }
    return MVTP_EMPTY_STRING;
}
