// The light parser. Positions count from the start of the text: a word's "mark" holds the
// character and byte position where it ends and its length in characters and bytes.
#include <mvtp/toxparselite.h>

#include <mvtp/io.h>
#include <mvtp/nrules.h>
#include <mvtp/tpc.h>
#include <mvtp/strutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Cuts a UTF-8 text into a stream of tokens at white space and separators, in one forward walk.
// MVTP_toxparselite_process resets the parser, gathers characters in the word buffer and has
// EmitWord empty it when a blank, a separator, a long run or the end of the text closes the word.
// The Walk carries the position from which EmitWord works out the marks, so a word must be emitted
// before the position moves past its end. Tokens and tags come from the parser's own pool, which a
// reset clears, so a returned stream lasts until the next process or reset call.
const char *const MVTPL_SEPARATORS[6] = {"-", "+", "=", "/", "@", nullptr};
const char *const MVTPL_WHITESPACE_CHARS[6] = {" ", "\n", "\r", "\t", "\xC2\xA0", nullptr};

namespace {

constexpr int kWarn = 14;
// In bytes, and tested before the next character is added, so a word can pass it slightly: 254
// bytes plus a three-byte character make 257, and the character after that starts a new word.
constexpr int kLongWord = 255;

bool InTable(const char *const *table, const char *c, int n) {
    // The length is compared as well as the bytes, because c points into running text and has no
    // terminator after the character.
    for (int i = 0; table[i]; ++i)
        if (static_cast<int>(std::strlen(table[i])) == n && std::memcmp(table[i], c, static_cast<size_t>(n)) == 0)
            return true;
    return false;
}

// Bytes of the UTF-8 sequence at s, or 0 when it is cut off by the end of the text.
int SequenceLength(const char *s, int left) {
    int n = 1 + MVTP_UTF8_TRAILING[static_cast<unsigned char>(*s)];
    return n <= left ? n : 0;
}

struct Walk {
    MVTP_toxparselite *p;
    int chars = 0, bytes = 0;  // the position reached
    int word_chars = 0;        // characters in the word buffer
    MVTP_toxtoken *last = nullptr;
    int tokens = 0;            // tokens after the leading empty one
};

MVTP_toxtoken *NewToken(Walk &w, const char *text, int len) {
    MVTP_toxparselite *p = w.p;
    MVTP_toxtoken *t = MVTP_toxpool_token(p->pool);
    if (!t) {
        MVTP_logger_set_error(p->owner->logger, kWarn, "No tokens available for tokenising", nullptr);
        return nullptr;
    }
    MVTP_toxtoken_set(t, text, len);
    // Ids count from 0 after a reset; the leading empty token does not pass through here and takes
    // none.
    t->id = p->next++;
    t->parent = p->stream;
    MVTP_toxtag *parent = MVTP_toxpool_tag(p->pool);
    if (parent) {
        // Whether a token is the last one is not known yet, so later tokens start as MID and the
        // end of MVTP_toxparselite_process corrects the type of the last.
        MVTP_toxtag_init(parent, t, "parent", 6, w.tokens == 0 ? MVTP_TAG_START : MVTP_TAG_MID);
        MVTP_toxtoken_addtag(t, parent);
    }
    MVTP_voidparray_add(p->stream, t);
    w.last = t;
    ++w.tokens;
    return t;
}

// The name joins the end in characters, the end in bytes, and the length in both. In "hi yo" the
// second word gets 5_5_2_2; a text "né", whose second letter takes two bytes, gives 2_3_2_3.
void Mark(Walk &w, MVTP_toxtoken *t, int end_chars, int end_bytes, int nchars, int nbytes) {
    MVTP_toxtag *mark = MVTP_toxpool_tag(w.p->pool);
    if (!t || !mark) return;
    char name[64];
    int n = std::snprintf(name, sizeof name, "%d_%d_%d_%d", end_chars, end_bytes, nchars, nbytes);
    MVTP_toxtag_init(mark, t, "mark", 4, MVTP_TAG_CLOSED);
    MVTP_toxtag_add_attrib(mark, "name", 4, name, n);
    MVTP_toxtoken_addtag(t, mark);
}

// The word ending at the current position, cut into pieces of at most the maximum length.
void EmitWord(Walk &w, int whitespace) {
    MVTP_toxparselite *p = w.p;
    const char *word = MVTP_dystr_cstr(p->word);
    int len = MVTP_dystr_sz(p->word);
    int start_chars = w.chars - w.word_chars, start_bytes = w.bytes - len;
    // The maximum counts bytes, and zero or less turns cutting off. With 60, a plain ASCII word of
    // 130 bytes becomes pieces of 60, 60 and 10.
    int max = p->max_token_length > 0 ? p->max_token_length : len;
    for (int at = 0; at < len;) {
        int piece = 0, pchars = 0;
        while (at + piece < len) {
            int n = 1 + MVTP_UTF8_TRAILING[static_cast<unsigned char>(word[at + piece])];
            if (at + piece + n > len) n = len - at - piece;
            // Pieces break between characters. The first character is taken even when it is longer
            // than the maximum, since an empty piece would keep the outer loop from advancing.
            if (piece > 0 && piece + n > max) break;
            piece += n;
            ++pchars;
        }
        MVTP_toxtoken *t = NewToken(w, word + at, piece);
        at += piece;
        start_chars += pchars;
        if (!t) continue;
        // Feature 0 says that white space follows the token, so only the last piece of a cut word
        // can carry it.
        MVTP_toxtoken_setfeat(t, 0, at >= len ? whitespace : 0);
        Mark(w, t, start_chars, start_bytes + at, pchars, piece);
    }
    MVTP_dystr_clear(p->word);
    w.word_chars = 0;
}

}  // namespace

MVTP_toxparselite *MVTP_toxparselite_new(MVTP_tpc *c) {
    if (!c) return nullptr;
    auto *p = static_cast<MVTP_toxparselite *>(MVTP_calloc(1, sizeof(MVTP_toxparselite)));
    if (!p) return nullptr;
    p->name = "toxparselite";
    p->owner = c;
    const char *max = MVTP_configsettings_lookup(c->settings, "toxparselite", 12, "max_token_length", 16);
    p->max_token_length = max ? std::atoi(max) : 60;
    p->word = MVTP_dystr_new("", 0);
    p->stream = MVTP_voidparray_newcustom(128, 64, 4096);
    p->pool = MVTP_toxpool_new(50, 100, 256);
    if (MVTP_logger_modulelogging(c->logger)) p->log = MVTP_dystr_new("", 0);
    if (!p->word || !p->stream || !p->pool) {
        MVTP_toxparselite_delete(p);
        return nullptr;
    }
    // The controller shares this pool: OneSpurt in tpc.cpp takes its spurt from c->pool.
    c->pool = p->pool;
    MVTP_toxparselite_reset(p, c);
    MVTP_toxparselite_reset_tpdb(p, c);
    return p;
}

int MVTP_toxparselite_reset(MVTP_toxparselite *p, MVTP_tpc *) {
    if (!p) return 0;
    p->newcall = 1;
    p->next = 0;
    if (p->log) MVTP_dystr_clear(p->log);
    MVTP_dystr_clear(p->word);
    MVTP_voidparray_clear(p->stream);
    // The stream holds pointers into the pool, so the two are emptied together. The empty token
    // added next leads the stream and is not counted in Walk::tokens.
    MVTP_toxpool_clear(p->pool);
    MVTP_toxtoken *empty = MVTP_toxpool_token(p->pool);
    if (empty) {
        empty->parent = p->stream;
        MVTP_voidparray_add(p->stream, empty);
    }
    return 1;
}

int MVTP_toxparselite_set_separators(MVTP_toxparselite *p, MVTP_tpc *c, void *rules) {
    if (!p) return 0;
    if (!rules && c) rules = MVTP_tpdb_get_tpdata(c->tpdb, "TPOBJ_NRULES:DEFAULT");
    auto *set = static_cast<MVTP_nrules *>(rules);
    // A set is kept only when its "R:separators" component can be applied; otherwise the fixed
    // separator table works alone and the result is 0.
    p->rules = set && MVTP_nrules_apply_component(set, nullptr, "R:separators", nullptr, nullptr, nullptr, nullptr) ? set : nullptr;
    return p->rules ? 1 : 0;
}

int MVTP_toxparselite_reset_tpdb(MVTP_toxparselite *p, MVTP_tpc *c) { return MVTP_toxparselite_set_separators(p, c, nullptr); }

MVTP_array *MVTP_toxparselite_process(MVTP_toxparselite *p, const char *text, int len) {
    if (!p) return nullptr;
    MVTP_toxparselite_reset(p, p->owner);
    if (!text) len = 0;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    Walk w;
    w.p = p;
    while (w.bytes < len) {
        const char *c = text + w.bytes;
        int n = SequenceLength(c, len - w.bytes);
        // A character cut off by the end of the text ends the walk; the word gathered before it is
        // still emitted below.
        if (n == 0) break;
        bool space = InTable(MVTPL_WHITESPACE_CHARS, c, n);
        bool separator = !space && (InTable(MVTPL_SEPARATORS, c, n) ||
                                    (p->rules && MVTP_nrules_rgx(static_cast<const MVTP_nrules *>(p->rules), "separators",
                                                                 10, c, n, nullptr) > 0));
        if (space || separator) {
            // White space after a separator finds the word buffer empty, so it flags the last
            // token instead. In "a- b" the token "-" first gets 0 and then 1 from the blank.
            if (MVTP_dystr_sz(p->word) > 0)
                EmitWord(w, space ? 1 : 0);
            else if (space && w.last)
                MVTP_toxtoken_setfeat(w.last, 0, 1);
        } else if (MVTP_dystr_sz(p->word) >= kLongWord) {
            EmitWord(w, 0);
        }
        // The position moves only now, because EmitWord took it as the end of the word before this
        // character.
        w.bytes += n;
        ++w.chars;
        if (separator) {
            MVTP_toxtoken *t = NewToken(w, c, n);
            if (t) MVTP_toxtoken_setfeat(t, 0, 0);
        } else if (!space) {
            MVTP_dystr_append(p->word, c, n);
            ++w.word_chars;
        }
    }
    if (MVTP_dystr_sz(p->word) > 0) EmitWord(w, 0);
    MVTP_toxtag *parent = MVTP_toxtoken_gettag(w.last, "parent");
    // With one token the same tag both opens and closes the stream, hence STARTEND.
    if (parent)
        MVTP_toxtag_settype(parent, w.tokens == 1 ? MVTP_TAG_STARTEND : MVTP_TAG_END);
    else
        MVTP_logger_set_error(p->owner->logger, kWarn, "No more tags available, increase pool size", nullptr);
    if (p->log) {
        MVTP_dystr_clear(p->log);
        MVTP_toxstream_printf(p->stream, p->log);
        MVTP_logger_logmodule(p->owner->logger, p->owner->jobid, p->name, ++p->owner->counter, MVTP_dystr_cstr(p->log));
    }
    p->newcall = 1;
    return p->stream;
}

void MVTP_toxparselite_delete(MVTP_toxparselite *p) {
    if (!p) return;
    // Clears the controller's pointer before the pool goes, unless another pool has taken its
    // place. The owner must therefore still exist when this runs.
    if (p->owner && p->owner->pool == p->pool) p->owner->pool = nullptr;
    MVTP_toxpool_delete(p->pool);
    if (p->word) MVTP_dystr_delete(p->word);
    if (p->stream) MVTP_voidparray_delete(p->stream);
    if (p->log) MVTP_dystr_delete(p->log);
    MVTP_free(p);
}
