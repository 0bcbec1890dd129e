// The pronounce module: for each token of each spurt, morpheme-joined words first, then an
// earlier module's pronunciation, the lexicon (with the requested variant), spelling or
// letter-to-sound; the result goes into the token's "lex" tag, which then moves to the end
// of its tag list. Japanese tokens also get their accent type and mora count.
#include <mvtp/pronounce.h>

#include <mvtp/ccart.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>
#include <mvtp/tpc.h>

#include "spurt_module.h"

#include <cstring>
#include <string>

namespace {

constexpr int kMessage = 10;
constexpr int kError = 14;
constexpr int kMorphemeJoin = 7;  // token feature: continues into the next token
constexpr int kLogSize = 65536;

MVTP_toxtoken *Tok(MVTP_array *tokens, int i) { return static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)); }

// A null and an empty norm both count as no text. Tokens like that get no pronunciation and are
// stepped over when looking for the next part of a joined word.
bool HasNorm(const MVTP_toxtoken *t) {
    const char *n = MVTP_toxtoken_getnorm(t);
    return n && *n;
}

const char *Setting(MVTP_tpc *c, const char *section, const char *key) {
    return MVTP_configsettings_lookup(c->settings, section, static_cast<int>(std::strlen(section)), key,
                                      static_cast<int>(std::strlen(key)));
}

// A "lex" tag from the pipeline's pool, added to the token; null when the pool ran out.
MVTP_toxtag *NewLexTag(MVTP_pronounce *m, MVTP_toxtoken *t) {
    MVTP_toxtag *tag = m->tpc->pool ? MVTP_toxpool_tag(m->tpc->pool) : nullptr;
    // The tag is set up first and attached last, so the token's list gains it only when the setup
    // succeeded.
    if (!tag || !MVTP_toxtag_init(tag, t, "lex", 3, MVTP_TAG_STARTEND) || !MVTP_toxtoken_addtag(t, tag)) return nullptr;
    return tag;
}

// The token's last "lex" tag that has phonemes, else a new one.
MVTP_toxtag *PronouncedLexTag(MVTP_pronounce *m, MVTP_toxtoken *t) {
    for (int k = MVTP_toxtoken_notags(t) - 1; k >= 0; --k) {
        MVTP_toxtag *tag = MVTP_toxtoken_tagidx(t, k);
        if (std::strcmp(MVTP_toxtag_name(tag), "lex") == 0 && MVTP_toxtag_val(tag, "phonemes")) return tag;
    }
    return NewLexTag(m, t);
}

// A negative len means value is null-terminated and its length is measured here; a caller that
// already knows the size passes it.
void SetAttr(MVTP_toxtag *tag, const char *name, const char *value, int len = -1) {
    MVTP_toxtag_set_attrib(tag, name, static_cast<int>(std::strlen(name)), value,
                           len < 0 ? static_cast<int>(std::strlen(value)) : len);
}

// Phones of a pronunciation field: "_" joins them in the lexicon, spaces in the tag.
void AppendPhones(MVTP_dystr *out, const char *field, int len) {
    for (int i = 0; i < len; ++i) {
        char ch = field[i] == '_' ? ' ' : field[i];
        MVTP_dystr_append(out, &ch, 1);
    }
}

// The manager is preferred, and ltsname has an effect only there; the ccart fallback takes no
// name. Both sources are handed the same m->padded and m->ltsout, so callers copy the result into
// m->pron before they call again.
const char *LetterToSound(MVTP_pronounce *m, const char *word, const char *ltsname) {
    if (m->ltsmgr)
        return MVTP_ltsmgr_lookup(m->ltsmgr, word, ltsname, m->tpc->logger, m->padded, m->ltsout, m->lexmgr, m->state);
    if (m->ccart)
        return MVTP_runccart(m->ccart, word, m->tpc->logger, 0, m->padded, m->ltsout, m->lexmgr, m->state);
    return "";  // no letter-to-sound source in this database
}

// True when the "novowel" rule matches the word. The test is off when the setting disables it,
// when there are no rules, or when the rules have no expression of that name, so the match is
// tried only on an expression that exists.
bool Vowelless(MVTP_pronounce *m, const char *word) {
    if (!m->novowel_spell || !m->rules || !MVTP_nrules_getrgx(m->rules, "novowel", 7)) return false;
    int offsets[30];
    return MVTP_nrules_rgx(m->rules, "novowel", 7, word, static_cast<int>(std::strlen(word)), offsets) > 0;
}

// Builds m->pron one UTF-8 character at a time, with a space between the letters' phones. Each
// character is looked up in the lexicon named "letter", whatever lexicon the token asks for, and
// goes through letter-to-sound only when it has no entry there. Overwrites m->letter as it goes.
void Spell(MVTP_pronounce *m, const char *word, const char *ltsname) {
    MVTP_dystr_clear(m->pron);
    for (int i = 0; word[i];) {
        int start = i;
        MVTP_u8_inc(word, &i);
        MVTP_dystr_replace(m->letter, word + start, i - start);
        const char *ch = MVTP_dystr_cstr(m->letter);
        int len = 0;
        const char *entry = MVTP_lexmgr_lookup(m->lexmgr, ch, nullptr, "letter", m->state, &len);
        if (MVTP_dystr_sz(m->pron) > 0) MVTP_dystr_append(m->pron, " ", 1);
        if (entry) {
            AppendPhones(m->pron, entry, len);
        } else {
            const char *phones = LetterToSound(m, ch, ltsname);
            AppendPhones(m->pron, phones, static_cast<int>(std::strlen(phones)));
        }
    }
}

// The word's pronunciation into m->pron; true when letter-to-sound made it.
bool Pronounce(MVTP_pronounce *m, MVTP_toxtoken *t, MVTP_toxtag *lex, const char *word, bool vowelless) {
    const char *lexname = MVTP_toxtag_val(lex, "lexname");
    const char *ltsname = MVTP_toxtag_val(lex, "ltsname");
    const char *lts = MVTP_toxtag_val(lex, "lts");
    // An "lts" value of "spell" wins over the lexicon: the word is spelled even when an entry for
    // it is found below.
    bool spell = lts && std::strcmp(lts, "spell") == 0;
    std::string requested;
    const char *entryname = MVTP_toxtag_val(lex, "entry");
    if (entryname) requested = entryname;
    bool slang = (m->slang && *m->slang) || MVTP_toxtoken_tagval(t, "voice", "slang");
    // Slang, from the setting or from the token's "voice" tag, never asks the lexicon for the
    // reduced variant. The name is changed in a local copy, so the tag's own "entry" stays as it
    // was.
    if (slang && requested == "reduced") requested = "full";
    int len = 0;
    const char *found = MVTP_lexmgr_lookup(m->lexmgr, word, lexname, entryname ? requested.c_str() : nullptr,
                                           m->state, &len);
    bool to_lts = false;
    if (!found && entryname) {
        // A variant the lexicon lacks falls back to the word's first entry; an empty one
        // asks for letter-to-sound.
        if (!requested.empty()) found = MVTP_lexmgr_lookup(m->lexmgr, word, lexname, nullptr, m->state, &len);
        else to_lts = true;
    }
    if (found && !to_lts && !spell) {
        MVTP_dystr_clear(m->pron);
        // The entry is read by the length the lookup reported, not up to a terminator.
        AppendPhones(m->pron, found, len);
        return false;
    }
    // Spelling returns false even if single letters went through letter-to-sound, so "ltsused" is
    // set only for words converted whole.
    if (spell || (!found && vowelless)) {
        Spell(m, word, ltsname);
        return false;
    }
    const char *phones = LetterToSound(m, word, ltsname);
    MVTP_dystr_clear(m->pron);
    AppendPhones(m->pron, phones, static_cast<int>(std::strlen(phones)));
    return true;
}

// Pronounces the token at *index together with the tokens joined to it, and leaves *index on the
// last token it used, so that the caller's loop goes on behind the joined word. A token without
// text is left untouched.
void ProcessToken(MVTP_pronounce *m, MVTP_array *tokens, int *index) {
    int i = *index;
    MVTP_toxtoken *t = Tok(tokens, i);
    if (!HasNorm(t)) return;
    MVTP_toxtag *lex = MVTP_toxtoken_gettag(t, "lex");
    if (!lex) lex = NewLexTag(m, t);
    MVTP_dystr_replace(m->word, MVTP_toxtoken_getnorm(t), -1);
    // Follows the chain of joined tokens: norms "un" and "do", with the feature set on the first,
    // are looked up once as "undo". The feature is read from the token just added, so three or
    // more parts work the same way.
    for (MVTP_toxtoken *cur = t; MVTP_toxtoken_getfeat(cur, kMorphemeJoin);) {
        int j = *index + 1;
        while (j < MVTP_voidparray_sz(tokens) && !HasNorm(Tok(tokens, j))) ++j;
        if (j >= MVTP_voidparray_sz(tokens)) {
            // The chain points past the end of the spurt. This is logged, and the part collected
            // so far is still pronounced.
            MVTP_logger_set_error(m->tpc->logger, kError,
                                  "No token found after morpheme boundary, something is seriously wrong",
                                  MVTP_toxtoken_getnorm(t));
            break;
        }
        cur = Tok(tokens, j);
        MVTP_dystr_append(m->word, MVTP_toxtoken_getnorm(cur), -1);
        // The first token carries the phones of the whole word, so the joined one gets empty
        // phonemes; otherwise its own part would stand there a second time.
        if (MVTP_toxtag *joined = PronouncedLexTag(m, cur)) {
            SetAttr(joined, "phonemes", "");
            MVTP_toxtag_settype(joined, MVTP_TAG_STARTEND);
            MVTP_toxtoken_move_tag(cur, joined, -1);
        }
        *index = j;  // joined tokens are not pronounced again
    }
    const char *word = MVTP_dystr_cstr(m->word);
    // Checked only after the join loop, so *index has already moved past the joined tokens and
    // they are not taken up as words of their own.
    if (!lex) {
        MVTP_logger_set_error(m->tpc->logger, kError, "No tags available pronunciation not set", word);
        return;
    }
    bool vowelless = Vowelless(m, word);
    const char *earlier = MVTP_toxtag_val(lex, "phonemes");
#if MVTP_OLDER_VERSION
    bool stands = earlier != nullptr;
#else
    // An earlier pronunciation is kept, except on a token that has a "jtag" and whose "lex" tag
    // names an entry: there the lexicon is asked again.
    bool stands = earlier && (!MVTP_toxtag_val(lex, "entry") || !MVTP_toxtoken_gettag(t, "jtag"));
#endif
    if (stands) {
        MVTP_logger_set_error(m->tpc->logger, kMessage, "Overiding pronunciation of:", word);
        int type = MVTP_toxtag_type(lex);
        // Only a tag that starts on this token keeps its phonemes. When one pronunciation spans
        // two tokens, the first, of type start, keeps it and the second, of type end, is emptied,
        // so the phones are not repeated.
        if (type != MVTP_TAG_START && type != MVTP_TAG_STARTEND) SetAttr(lex, "phonemes", "");
    } else {
        bool by_lts = Pronounce(m, t, lex, word, vowelless);
        SetAttr(lex, "phonemes", MVTP_dystr_cstr(m->pron), MVTP_dystr_sz(m->pron));
        if (by_lts) SetAttr(lex, "ltsused", "true");
    }
    // From here on the tag opens and closes on its own token, so a span over several tokens
    // becomes one complete tag on each.
    MVTP_toxtag_settype(lex, MVTP_TAG_STARTEND);
    MVTP_toxtoken_move_tag(t, lex, -1);
#if !MVTP_OLDER_VERSION
    if (MVTP_toxtag *jtag = MVTP_toxtoken_gettag(t, "jtag")) {
        const char *phonemes = MVTP_toxtag_val(lex, "phonemes");
        // Both numbers are read back from the tag, not from m->pron, because m->pron is not filled
        // for this token when an earlier pronunciation stands.
        MVTP_toxtag_set_attrib_int(jtag, "atype", 5, MVTP_pronounce_atype(phonemes));
        MVTP_toxtag_set_attrib_int(jtag, "mora", 4, MVTP_pronounce_mora(phonemes));
    }
#endif
}

// The lookup state was made from the lexicon manager, so it goes first. The pointers are nulled
// because both a database reset and the delete come through here. m->ccart and m->rules are not
// freed: they are fetched from the database, not cloned.
void DropCopies(MVTP_pronounce *m) {
    MVTP_complkp_lkp_delete(m->state);
    MVTP_lexmgr_delete(m->lexmgr);
    MVTP_ltsmgr_delete(m->ltsmgr);
    m->state = nullptr;
    m->lexmgr = nullptr;
    m->ltsmgr = nullptr;
}

}  // namespace

// ---- Japanese accent type and mora count -------------------------------------------------

int MVTP_pronounce_atype(const char *phonemes) {
    if (!phonemes) return 0;
    int len = static_cast<int>(std::strlen(phonemes)), flen = 0, count = 0;
    bool after2 = false;
    for (const char *f = MVTP_strfield(phonemes, len, 0, &flen); f; f = MVTP_strfield_next(phonemes, len, f + flen, &flen)) {
        char mark = f[flen - 1];
        if (mark != '0' && mark != '1' && mark != '2') continue;
        if (mark == '0' && after2) return count;
        ++count;
        if (mark == '1') return count;
        if (mark == '2') after2 = true;
    }
    return 0;
}

// A phone adds one when its last character is in the set, or when the phone before it was outside
// the set. In "k a0 n t a1" the phones a0, t (it follows n) and a1 count, which gives 3. A single
// phone outside the set at the start or end adds nothing by itself.
int MVTP_pronounce_mora(const char *phonemes) {
    if (!phonemes) return 0;
    int len = static_cast<int>(std::strlen(phonemes)), flen = 0, mora = 0;
    bool prev_other = false;
    for (const char *f = MVTP_strfield(phonemes, len, 0, &flen); f; f = MVTP_strfield_next(phonemes, len, f + flen, &flen)) {
        char mark = f[flen - 1];
        bool counted = std::strchr("012Qx", mark) != nullptr;
        if (counted || prev_other) ++mora;
        prev_other = !counted;
    }
    return mora;
}

// ---- Module ------------------------------------------------------------------------------

MVTP_pronounce *MVTP_pronounce_new(MVTP_tpc *c) {
    if (!c || !c->tpdb) return nullptr;
    auto *m = static_cast<MVTP_pronounce *>(MVTP_calloc(1, sizeof(MVTP_pronounce)));
    if (!m) return nullptr;
    m->name = "pronounce";
    m->tpc = c;
    m->pron = MVTP_dystr_newcustom("", 0, 64, 1 << 16);
    m->word = MVTP_dystr_newcustom("", 0, 64, 1 << 16);
    m->letter = MVTP_dystr_newcustom("", 0, 64, 1 << 10);
    m->out = MVTP_voidparray_newcustom(128, 32, 1 << 16);
    m->padded = MVTP_dystr_newcustom("", 0, 128, 1 << 16);
    m->ltsout = MVTP_dystr_newcustom("", 0, 128, 1 << 16);
    if (MVTP_logger_modulelogging(c->logger)) m->log = MVTP_dystr_newcustom("", 0, kLogSize, 1 << 20);
    const char *novowel = Setting(c, "pronounce", "novowel_spell");
    // On by default: a missing setting enables spelling, while a present one does so only if it is
    // exactly "True".
    m->novowel_spell = !novowel || std::strcmp(novowel, "True") == 0;
    const char *slang = Setting(c, "syllabify", "slang");
    m->slang = MVTP_strndup(slang ? slang : "", -1);
    // The structure came zeroed, so delete can take it with some members still null. m->log is not
    // tested, as the module works without one.
    if (!m->pron || !m->word || !m->letter || !m->out || !m->padded || !m->ltsout || !m->slang) {
        MVTP_pronounce_delete(m);
        return nullptr;
    }
    MVTP_pronounce_reset(m, c);
    // The result is not tested here. A module left without a lexicon manager or lookup state is
    // still returned, and process then hands its input back.
    MVTP_pronounce_reset_tpdb(m, c);
    return m;
}

// Clears per-job state only; the lexicons and rules stay until the database reset.
int MVTP_pronounce_reset(MVTP_pronounce *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    m->job = 1;
    if (m->log) MVTP_dystr_clear(m->log);
    return 1;
}

// Replaces everything taken from the database. Lexicons added to the old manager copy go with it,
// so they have to be added again afterwards.
int MVTP_pronounce_reset_tpdb(MVTP_pronounce *m, MVTP_tpc *c) {
    if (!m) return 0;
    if (c) m->tpc = c;
    DropCopies(m);
    MVTP_tpdb *db = m->tpc->tpdb;
    // The pipeline works on a clone, so adding a lexicon to it does not alter the manager in the
    // database. With nothing to clone, an empty manager takes its place.
    m->lexmgr = MVTP_lexmgr_clone(MVTP_lexmgr_getlmgr(db));
    if (!m->lexmgr) m->lexmgr = MVTP_lexmgr_new();
    m->ltsmgr = MVTP_ltsmgr_clone(static_cast<MVTP_ltsmgr *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_LTSMGR:DEFAULT")));
    // The ccart is fetched only as a substitute for a missing letter-to-sound manager.
    m->ccart = m->ltsmgr ? nullptr : static_cast<MVTP_ccart *>(TEMP_get_ccart(db));
    m->state = MVTP_lexmgr_lkp_new(m->lexmgr);
    m->rules = static_cast<MVTP_nrules *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_NRULES:DEFAULT"));
    return m->lexmgr && m->state ? 1 : 0;
}

MVTP_array *MVTP_pronounce_process(MVTP_pronounce *m, MVTP_array *spurts, int job) {
    if (!m) return spurts;
    m->job = job;
    MVTP_voidparray_clear(m->out);
    // Without lexicons the spurts are returned as they came, so the result may be the input array
    // instead of m->out.
    if (!m->lexmgr || !m->state) return spurts;
    spurt_module::Each(m, spurts, [m](MVTP_toxspurt *spurt) {
        MVTP_array *tokens = MVTP_toxspurt_tokens(spurt);
        // The index is passed by address because a joined word uses up several tokens.
        for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i) ProcessToken(m, tokens, &i);
    });
    if (m->log) {
        MVTP_dystr_clear(m->log);
        MVTP_toxspstream_printf(m->out, m->log);
        MVTP_logger_logmodule(m->tpc->logger, "tpc", m->name, m->job, MVTP_dystr_cstr(m->log));
    }
    return m->out;
}

void MVTP_pronounce_delete(MVTP_pronounce *m) {
    if (!m) return;
    DropCopies(m);
    MVTP_dystr_delete(m->pron);
    MVTP_dystr_delete(m->word);
    MVTP_dystr_delete(m->letter);
    MVTP_dystr_delete(m->padded);
    MVTP_dystr_delete(m->ltsout);
    MVTP_dystr_delete(m->log);
    if (m->out) MVTP_voidparray_delete(m->out);
    MVTP_free(m->slang);
    MVTP_free(m);
}

void *TEMP_get_lts(MVTP_tpdb *db) { return MVTP_tpdb_get_tpdata(db, "TPOBJ_CARTLTS:DEFAULT"); }
void *TEMP_get_ccart(MVTP_tpdb *db) { return MVTP_tpdb_get_tpdata(db, "TPOBJ_CCART:DEFAULT"); }

// ---- Lexicons of one pipeline ------------------------------------------------------------

int MVTP_tpc_lexmgr_add_lexicon(MVTP_tpc *c, MVTP_lexmgr *m, const char *path, const char *name, int position,
                                int type) {
    if (!c || !m || !name || (type != MVTP_LEX_HASH && type != MVTP_LEX_COMP)) return 0;
    void *lex = MVTP_lex_read_file(path, type, c->tpdb ? c->tpdb->swap : 0);
    if (!lex) return 0;
    // An existing lexicon of this name is removed only once the new one has been read, so an
    // unreadable file leaves the old one in place.
    MVTP_lexmgr_remove_lexicon(m, name);
    int own = type == MVTP_LEX_HASH ? MVTP_LEX_HASH_OWN : MVTP_LEX_COMP_OWN;
    int ok = MVTP_lexmgr_insert(m, name, own, lex, position);
    // Released whatever the insertion returned, so this function keeps no hold on it after a
    // failure either.
    MVTP_lex_release(lex, own);  // the manager holds it now
    return ok;
}

// Works on the pronounce module's own manager, so that module must exist first. A type that cannot
// be resolved comes back negative and nothing is added.
int MVTP_tpc_add_lexicon_type(MVTP_tpc *c, const char *path, const char *name, int position, int type) {
    auto *m = c ? static_cast<MVTP_pronounce *>(c->pronounce) : nullptr;
    if (!m || !m->lexmgr) return 0;
    type = MVTP_lex_resolve_type(path, type);
    return type < 0 ? 0 : MVTP_tpc_lexmgr_add_lexicon(c, m->lexmgr, path, name, position, type);
}

int MVTP_tpc_add_lexicon(MVTP_tpc *c, const char *path, const char *name, int position) {
    return MVTP_tpc_add_lexicon_type(c, path, name, position, MVTP_LEX_DETECT);
}
