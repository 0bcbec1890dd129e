// The pipeline controller: settings, logger and buffers, the modules of each type in their
// running order, one text's processing with the application-tag passes of the marked-up
// types, and the automatic reset after a final call.
#include <mvtp/tpc.h>

#include <mvtp/cbout.h>
#include <mvtp/io.h>
#include <mvtp/archiphone.h>
#include <mvtp/homtagger.h>
#include <mvtp/normalise.h>
#include <mvtp/phrasing.h>
#include <mvtp/postagger.h>
#include <mvtp/pronounce.h>
#include <mvtp/reduction.h>
#include <mvtp/syllabify.h>
#include <mvtp/jpaccent.h>
#include <mvtp/spurt_xml.h>
#include <mvtp/tokenise.h>
#include <mvtp/toxparse.h>
#include <mvtp/toxparselite.h>
#include <mvtp/strutil.h>

#include <algorithm>
#include <cstring>
#include <string>

#if MVTP_OLDER_VERSION && !MVTP_READ_ENGINE_RECORD
// Builds a chain of text modules chosen by the controller's type and drives texts through it.
// MVTP_tpc_process sends the sentence type through the light parser and the marked-up types
// through the tokeniser and the full parser; both routes meet in RunChain, which turns tokens into
// spurts, and Release then gives back what the chain left to the caller. The modules share the
// controller's settings, logger, database and pool, so it must outlive them. Results gather in
// c->out or go to callbacks, and a final call resets the modules for the next text.
#define MVTP_PHRASING_DEFAULTS "max_phrase_length='0' by_utterance='False'"
#else
#define MVTP_PHRASING_DEFAULTS "max_phrase_length='30' by_utterance='True'"
#endif

// Adjacent literals without a comma join into one entry, as in the log and qzout elements, so a
// comma added or lost changes how the list is divided.
const char *const TPC_DEFAULT_CONFIG[] = {
    "<tpconfig>\n",
    "<log log='True' logdir='.' logname='tpc' loglevel='info' logmoduleoutput='False' logstore='False' "
    "logtofile='False' logstdout='False'/>\n",
    "<tokenise processing_mode='lax'/>\n",
    "<toxparse hzone='True' max_token_length='128' hzone_start='45' hzone_end='100'/>\n",
    "<toxparselite max_token_length='60'/>\n",
    "<phrasing " MVTP_PHRASING_DEFAULTS " max_utterance_length='10' phrase_length_window='10'/>\n",
    "<normalise trace='0' active='True'/>\n",
    "<pronounce novowel_spell='True'/>\n",
    "<syllabify slang=''/>\n",
    "<archiphone match_all_phones='False'/>\n",
    "<qzout max_phone_word='120' max_chars_word='60' max_pos_word='1' max_phrase_sentence='50' "
    "max_word_sentence='100' max_syllable_sentence='6000'/>\n",
    "</tpconfig>\n",
    "",
};

namespace {

constexpr int kMissingFile = 11;
constexpr int kCritical = 16;

bool HasCbout(uint32_t type) { return type == MVTP_TPC_FULL || type == MVTP_TPC_SENTENCE || type == MVTP_TPC_SERVER; }
// The types whose chain goes on past the normaliser to tagging and phrasing.
bool HasPhrasing(uint32_t type) { return type != MVTP_TPC_TK && type != MVTP_TPC_NORM; }

MVTP_postagger *Postagger(const MVTP_tpc *c) { return static_cast<MVTP_postagger *>(c->postagger); }
MVTP_homtagger *Homtagger(const MVTP_tpc *c) { return static_cast<MVTP_homtagger *>(c->homtagger); }
MVTP_phrasing *Phrasing(const MVTP_tpc *c) { return static_cast<MVTP_phrasing *>(c->phrasing); }

// "</metadata" followed by ">" or white space.
bool ClosesMetadata(const char *tag) {
    // When the first ten characters match, tag[10] is at worst the terminator, so reading it stays
    // inside the string. "</metadata >" matches and "</metadatax>" does not.
    return tag && std::strncmp(tag, "</metadata", 10) == 0 && (tag[10] == '>' || MVTP_is_whitespace(tag[10]));
}

// What the parser and the modules after it hand on: a token stream, and the spurts that
// the phrasing module makes of it.
struct Streams {
    // Null once the phrasing module has taken the tokens, which tells Release to leave them alone.
    MVTP_array *tokens = nullptr;
    MVTP_array *spurts = nullptr;
    MVTP_array *own = nullptr;  // the one spurt made without a phrasing module
};

bool HasPronounce(uint32_t type) { return type <= MVTP_TPC_SERVER || type == MVTP_TPC_SPURT || type >= MVTP_TPC_ABOOK; }

MVTP_pronounce *Pron(MVTP_tpc *c) { return static_cast<MVTP_pronounce *>(c->pronounce); }

// Without a phrasing module the whole token stream is one spurt.
MVTP_array *OneSpurt(MVTP_tpc *c, MVTP_array *tokens) {
    // Without tokens, a pool or a free spurt the result is null, and SpurtModules then does
    // nothing. The spurt belongs to the pool but the array is the caller's, kept in Streams::own
    // for Release to delete.
    MVTP_toxspurt *sp = tokens && c->pool ? MVTP_toxpool_spurt(c->pool) : nullptr;
    MVTP_array *spurts = sp ? MVTP_voidparray_new() : nullptr;
    if (!spurts) return nullptr;
    MVTP_toxspurt_setparent(sp, c);
    // ResetModules does not set spurt_id back, so these ids run on from one text to the next.
    MVTP_toxspurt_setid(sp, c->spurt_id++);
    MVTP_toxspurt_set_jobid(sp, c->jobid);
    for (int i = 0; i < MVTP_voidparray_sz(tokens); ++i)
        MVTP_toxspurt_add(sp, static_cast<MVTP_toxtoken *>(MVTP_voidparray_idx(tokens, i)));
    MVTP_voidparray_add(spurts, sp);
    return spurts;
}

void Release(const Streams &s) {
    MVTP_toxspstream_release_tox(s.spurts);
    MVTP_toxstream_release_tox(s.tokens);
    // Deleted last, since s.spurts may still be this same array when it is released above.
    if (s.own) MVTP_voidparray_delete(s.own);
}

// The result of the marked-up types 4 to 7, written into the work buffer.
void Produce(MVTP_tpc *c, const Streams &s, MVTP_dystr *spurt_xml) {
    // The tokeniser-only type has no case here because ProcessMarkedUp hands on the tokeniser's
    // text directly.
    switch (c->type) {
    case MVTP_TPC_NORM:
        MVTP_toxstream_printf(s.tokens, c->work);
        break;
    case MVTP_TPC_ABOOK:
        MVTP_toxspstream_printf(s.spurts, c->work);
        break;
    case MVTP_TPC_SPURT:
    case MVTP_TPC_BUILD:
        for (int i = 0; s.spurts && i < MVTP_voidparray_sz(s.spurts); ++i) {
            MVTP_toxspurt_xml(static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(s.spurts, i)), spurt_xml);
            MVTP_dystr_append(c->work, MVTP_dystr_cstr(spurt_xml), MVTP_dystr_sz(spurt_xml));
        }
        break;
    default:
        break;
    }
}

void Jpaccent(MVTP_tpc *c, MVTP_array *spurts, int final);

MVTP_reduction *Reduction(MVTP_tpc *c) { return static_cast<MVTP_reduction *>(c->reduction); }
MVTP_archiphone *Archiphone(MVTP_tpc *c) { return static_cast<MVTP_archiphone *>(c->archiphone); }
MVTP_syllabify *Syllabify(MVTP_tpc *c) { return static_cast<MVTP_syllabify *>(c->syllabify); }

// The modules that work on the spurts the phrasing makes, in the chain's order; without
// a phrasing module the whole token stream is one spurt.
void SpurtModules(MVTP_tpc *c, Streams *s, int final) {
    // If phrasing ran and returned no spurts, s->tokens is already null, so OneSpurt returns null
    // too and the tokens it took are not used a second time.
    if (!s->spurts && c->pronounce) s->spurts = s->own = OneSpurt(c, s->tokens);
    if (!s->spurts) return;
    // Each module takes the array the one before it returned, so an empty slot simply passes the
    // spurts on unchanged.
    if (c->reduction) s->spurts = MVTP_reduction_process(Reduction(c), s->spurts, final);
    if (c->pronounce) s->spurts = MVTP_pronounce_process(Pron(c), s->spurts, final);
    if (c->archiphone) s->spurts = MVTP_archiphone_process(Archiphone(c), s->spurts, final);
    if (c->syllabify) s->spurts = MVTP_syllabify_process(Syllabify(c), s->spurts, final);
}

// The modules after the parser, in running order. The tagger and phrasing keep tokens of an
// unfinished text, so once they have run only the spurts are the caller's to release.
void RunChain(MVTP_tpc *c, Streams *s, int mode, int normalise_final) {
    // The normaliser and the accent module get a plain yes or no, while the others get the mode,
    // which is 2 at an application tag. A pause at a tag is thus not the end of the text for these
    // two.
    if (c->normalise) s->tokens = MVTP_normalise_process(c->normalise, s->tokens, normalise_final);
    if (c->postagger) s->tokens = MVTP_postagger_process(Postagger(c), s->tokens, mode);
    if (c->phrasing) {
        s->spurts = MVTP_phrasing_process(Phrasing(c), s->tokens, mode);
        // The phrasing module may still hold these tokens for the next call, and releasing them
        // here would pull them from under it.
        s->tokens = nullptr;
    }
    if (c->homtagger && s->spurts) s->spurts = MVTP_homtagger_process(Homtagger(c), s->spurts, mode);
    SpurtModules(c, s, mode);
    Jpaccent(c, s->spurts, normalise_final);
    if (c->cbout && s->spurts) MVTP_cbout_process(c->cbout, s->spurts, mode);
}

// One whole text of the sentence type: the light parser, the chain, the phrase callback.
void ProcessSentenceText(MVTP_tpc *c, const char *text, int len) {
    Streams s;
    if (c->toxparselite) s.tokens = MVTP_toxparselite_process(c->toxparselite, text, len);
    // Both arguments are 1 because whatever reaches this point is treated as a finished text.
    RunChain(c, &s, 1, 1);
    Release(s);
}

// The most unfinished text kept before its words up to the last white space are read.
constexpr int kUnfinishedMax = 1 << 16;

bool Blank(char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t'; }

// The light parser reads each call as a whole text, so text given in pieces waits here until
// the final call; a long one is read up to its last white space once it passes the bound.
void ProcessSentence(MVTP_tpc *c, const char *text, int len, int final) {
    // Without a waiting buffer the pieces cannot be joined, so each call is read as a text of its
    // own.
    if (!c->unfinished) {
        ProcessSentenceText(c, text, len);
        return;
    }
    if (!MVTP_dystr_append(c->unfinished, text, len)) {
        MVTP_logger_set_error(c->logger, kCritical, "No room for the unfinished text", nullptr);
        return;
    }
    int size = MVTP_dystr_sz(c->unfinished);
    // Up to and including 65536 bytes the text just waits, and the call produces nothing.
    if (!final && size <= kUnfinishedMax) return;
    // A copy, because the buffer is overwritten with the leftover before the text is read; the
    // pointers used below must not point into it.
    std::string all(MVTP_dystr_cstr(c->unfinished), static_cast<size_t>(size));
    size_t cut = all.size();
    // Looks back for the last blank: "one two thr" is cut at 8, so "one two " is read and "thr"
    // waits. A blank is a single ASCII byte, so the cut never falls inside a UTF-8 character.
    if (!final) {
        while (cut > 0 && !Blank(all[cut - 1])) --cut;
        // With no blank at all the whole text is read, even if that splits a word; otherwise an
        // unbroken run would grow without bound.
        if (cut == 0) cut = all.size();
    }
    // The leftover is stored before the chain runs, so the buffer already holds the right text for
    // the next call. On a final call cut equals the size and the buffer becomes empty.
    MVTP_dystr_replace(c->unfinished, all.data() + cut, static_cast<int>(all.size() - cut));
    ProcessSentenceText(c, all.data(), static_cast<int>(cut));
}

// The marked-up types: passes over the text between application tags.
void ProcessMarkedUp(MVTP_tpc *c, const char *text, int len, int final) {
    MVTP_dystr *spurt_xml = MVTP_dystr_new("", 0);
    const char *in = text;
    int inlen = len;
    int call = final;  // the tokeniser's final argument: 2 continues after an application tag
    for (;;) {
        const char *tk = in;
        int tklen = inlen;
        const char *tag = nullptr;
        int pending = 0, complete = 1;
        if (c->tokenise) {
            tk = MVTP_tokenise_process(c->tokenise, in, inlen, call);
            tklen = static_cast<int>(std::strlen(tk));
            int taglen = 0;
            tag = MVTP_tokenise_application_tag(c->tokenise, &taglen, &pending, &complete);
        }
        int mode = pending ? 2 : final;
        // Without an application callback, text that ends at a closing metadata tag is dropped: a
        // zero length skips the chain below.
        if (!c->app_cb && MVTP_tpc_builtin_cb_app_filter(c, pending, tag, tk)) tklen = 0;
        // Cleared in every pass, including those that skip the chain, so that the result of the
        // pass before is not handed out again.
        MVTP_dystr_clear(c->work);
        // Text before a tag goes through the chain only if the tokeniser reports it as complete.
        if (tklen > 0 && (!pending || complete)) {
            Streams s;
            if (c->toxparse) s.tokens = MVTP_toxparse_process(c->toxparse, tk, tklen, mode);
            RunChain(c, &s, mode, mode == 1);
            Produce(c, s, spurt_xml);
            Release(s);
        }
        if (c->type >= MVTP_TPC_TK && c->type <= MVTP_TPC_BUILD) {
            const char *result = c->type == MVTP_TPC_TK ? tk : MVTP_dystr_cstr(c->work);
            int rlen = c->type == MVTP_TPC_TK ? tklen : MVTP_dystr_sz(c->work);
            // A text callback receives the result instead of c->out, even when it is empty.
            // Without one the results of successive passes are joined in c->out.
            if (c->text_cb)
                c->text_cb(c->userdata, result, rlen);
            else if (!MVTP_tpc_builtin_cb_app_filter(c, pending, tag, result))
                MVTP_dystr_append(c->out, result, rlen);
        }
        if (!pending) break;
        // The tag is reported after the text that came before it, so the application sees both in
        // their order in the input.
        if (c->app_cb) c->app_cb(c->userdata, tag, tag ? static_cast<int>(std::strlen(tag)) : 0);
        in = "";
        inlen = 0;
        call = 2;
        // A call that is not final ends at the first tag; only a final one goes round again to
        // drain the tokeniser.
        if (!final) break;
    }
    if (spurt_xml) MVTP_dystr_delete(spurt_xml);
}

bool HasToxparse(uint32_t type) { return type != MVTP_TPC_SENTENCE && type != MVTP_TPC_TK; }

// The accent module's slot, which the older library version leaves empty.
#if MVTP_OLDER_VERSION
void Jpaccent(MVTP_tpc *, MVTP_array *, int) {}
#else
bool HasJpaccent(uint32_t type) { return type != MVTP_TPC_TK && type != MVTP_TPC_NORM; }
MVTP_jpaccent *JpaccentOf(MVTP_tpc *c) { return static_cast<MVTP_jpaccent *>(c->jpaccent); }
void Jpaccent(MVTP_tpc *c, MVTP_array *spurts, int final) {
    if (c->jpaccent && spurts) MVTP_jpaccent_process(JpaccentOf(c), spurts, final);
}
#endif

// Runs over every slot whatever the type, and also for a controller whose creation stopped early,
// so a module's delete function must accept null. Clearing the slots keeps a later look at the
// controller from finding a dead module.
void DeleteModules(MVTP_tpc *c) {
    MVTP_tokenise_delete(c->tokenise);
    c->tokenise = nullptr;
    MVTP_toxparse_delete(c->toxparse);
    c->toxparse = nullptr;
    MVTP_toxparselite_delete(c->toxparselite);
    c->toxparselite = nullptr;
    MVTP_normalise_delete(c->normalise);
    c->normalise = nullptr;
    MVTP_postagger_delete(Postagger(c));
    c->postagger = nullptr;
    MVTP_homtagger_delete(Homtagger(c));
    c->homtagger = nullptr;
    MVTP_phrasing_delete(Phrasing(c));
    c->phrasing = nullptr;
    MVTP_reduction_delete(Reduction(c));
    c->reduction = nullptr;
    MVTP_pronounce_delete(Pron(c));
    c->pronounce = nullptr;
    MVTP_archiphone_delete(Archiphone(c));
    c->archiphone = nullptr;
    MVTP_syllabify_delete(Syllabify(c));
    c->syllabify = nullptr;
    MVTP_cbout_delete(c->cbout);
    c->cbout = nullptr;
#if !MVTP_OLDER_VERSION
    MVTP_jpaccent_delete(JpaccentOf(c));
    c->jpaccent = nullptr;
#endif
}

// The modules' reset of MVTP_tpc_reset, without emptying the stored reports.
int ResetModules(MVTP_tpc *c, int reset_flag, const char *jobid);

}  // namespace

MVTP_configsettings *MVTP_tpc_config_settings(const char *path, int *missing) {
    return MVTP_configsettings_load("tpconfig", TPC_DEFAULT_CONFIG, path, missing);
}

MVTP_tpc *MVTP_tpc_newtype(MVTP_tpdb *db, const char *config_path, int reset_flag, const char *jobid, int type) {
    auto *c = static_cast<MVTP_tpc *>(MVTP_calloc(1, sizeof(MVTP_tpc)));
    if (!c) return nullptr;
    c->type = static_cast<uint32_t>(type);
    c->tpdb = db;
    int missing = 0;
    c->settings = MVTP_tpc_config_settings(config_path, &missing);
    auto *stored = static_cast<const char *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_CONFIG:DEFAULT"));
    // The configuration stored in the database fills the user layer only when the given path
    // supplied none, so a file from the caller wins over it.
    if (c->settings && !c->settings->user && stored) {
        c->settings->user = MVTP_config_new("tpconfig", 8);
        MVTP_config_load(c->settings->user, stored, static_cast<int>(std::strlen(stored)));
    }
    // The logger is built from the settings, so they must be loaded first; a missing file noticed
    // during loading is reported only further down, once there is a logger.
    c->logger = c->settings ? MVTP_logger_new("TPC", 3, c->settings) : nullptr;
    c->work = MVTP_dystr_newcustom("", 0, 5120, 1 << 20);
    c->out = MVTP_dystr_newcustom("", 0, 1024, 1 << 20);
    if (!c->settings || !c->logger || !c->work || !c->out) {
        // The controller was zeroed on allocation, so the parts not yet made are null and the
        // usual delete can clear up.
        MVTP_tpc_delete(c);
        return nullptr;
    }
    if (missing) MVTP_logger_set_error(c->logger, kMissingFile, "tpc config does not exist", config_path);
    // An invalid type still yields a controller, with the error logged and no modules;
    // MVTP_tpc_process then returns an empty result.
    if (c->type >= MVTP_TPC_NTYPES) {
        MVTP_logger_set_error(c->logger, kCritical, "Invalid channel type", nullptr);
    } else {
        if (c->type != MVTP_TPC_SENTENCE) c->tokenise = MVTP_tokenise_new(c);
        if (c->type == MVTP_TPC_SERVER) MVTP_tokenise_set_server_mode(c->tokenise);
        if (HasToxparse(c->type)) c->toxparse = MVTP_toxparse_new(c);
        if (c->type == MVTP_TPC_SENTENCE) {
            c->toxparselite = MVTP_toxparselite_new(c);
            // Holds text given in pieces. The other types leave it null, and ResetModules checks
            // for that.
            c->unfinished = MVTP_dystr_newcustom("", 0, 256, 1 << 20);
        }
        if (c->type != MVTP_TPC_TK) c->normalise = MVTP_normalise_new(c);
        if (HasPhrasing(c->type)) {
            c->postagger = MVTP_postagger_new(c);
            c->homtagger = MVTP_homtagger_new(c);
            c->phrasing = MVTP_phrasing_new(c);
        }
        // The types that get the whole spoken chain. BUILD stands outside and gets only the
        // syllabifier from this group.
        bool spoken = c->type <= MVTP_TPC_SERVER || c->type == MVTP_TPC_SPURT || c->type == MVTP_TPC_ABOOK;
        if (spoken) c->reduction = MVTP_reduction_new(c);
        if (HasPronounce(c->type)) c->pronounce = MVTP_pronounce_new(c);
        if (spoken) c->archiphone = MVTP_archiphone_new(c);
        if (spoken || c->type == MVTP_TPC_BUILD) c->syllabify = MVTP_syllabify_new(c);
#if !MVTP_OLDER_VERSION
        if (HasJpaccent(c->type)) c->jpaccent = MVTP_jpaccent_new(c);
#endif
        if (HasCbout(c->type)) c->cbout = MVTP_cbout_new(c);
    }
    // The reports of the creation stay for the caller to read: only the modules start afresh.
    ResetModules(c, reset_flag, jobid);
    return c;
}

MVTP_tpc *MVTP_tpc_new(MVTP_tpdb *db, const char *config_path, int reset_flag, const char *jobid) {
    return MVTP_tpc_newtype(db, config_path, reset_flag, jobid, MVTP_TPC_FULL);
}

// Null counts as an empty id. The new copy is made before the old one is freed, so a failed
// allocation leaves the old id in place and returns 0.
int MVTP_tpc_set_jobid(MVTP_tpc *c, const char *jobid) {
    if (!c) return 0;
    if (!jobid) jobid = "";
    if (c->jobid && std::strcmp(c->jobid, jobid) == 0) return 1;
    char *copy = MVTP_strndup(jobid, -1);
    if (!copy) return 0;
    MVTP_free(c->jobid);
    c->jobid = copy;
    return 1;
}

int MVTP_tpc_reset(MVTP_tpc *c, int reset_flag, const char *jobid) {
    if (!c) return 0;
    // This is the one step that ResetModules leaves out; MVTP_tpc_newtype calls that function
    // directly so that errors logged during creation survive.
    MVTP_logger_reset(c->logger);
    return ResetModules(c, reset_flag, jobid);
}

namespace {

// Brings every module present back to the start of a text but leaves c->out and c->work alone,
// which lets MVTP_tpc_process reset before it returns its result.
int ResetModules(MVTP_tpc *c, int reset_flag, const char *jobid) {
    c->reset_flag = reset_flag ? 1 : 0;
    // The job id may be the controller's own copy.
    if (jobid != c->jobid) MVTP_tpc_set_jobid(c, jobid);
    if (c->tokenise) MVTP_tokenise_reset(c->tokenise, c);
    if (c->toxparse) MVTP_toxparse_reset(c->toxparse, c);
    if (c->toxparselite) MVTP_toxparselite_reset(c->toxparselite, c);
    if (c->normalise) MVTP_normalise_reset(c->normalise, c);
    if (c->postagger) MVTP_postagger_reset(Postagger(c), c);
    if (c->homtagger) MVTP_homtagger_reset(Homtagger(c), c);
    if (c->phrasing) MVTP_phrasing_reset(Phrasing(c), c);
    if (c->reduction) MVTP_reduction_reset(Reduction(c), c);
    if (c->pronounce) MVTP_pronounce_reset(Pron(c), c);
    if (c->archiphone) MVTP_archiphone_reset(Archiphone(c), c);
    if (c->syllabify) MVTP_syllabify_reset(Syllabify(c), c);
#if !MVTP_OLDER_VERSION
    if (c->jpaccent) MVTP_jpaccent_reset(JpaccentOf(c), c);
#endif
    if (c->cbout) MVTP_cbout_reset(c->cbout, c);
    // Text still waiting for a final call is discarded here.
    if (c->unfinished) MVTP_dystr_clear(c->unfinished);
    // The light parser numbers its module log entries with this counter, so they start again at 1
    // for each job.
    c->counter = 0;
    c->ready = 1;
    return 1;
}

}  // namespace

int MVTP_tpc_reset_tpdb(MVTP_tpc *c, MVTP_tpdb *db) {
    if (!c) return 0;
    // Set before the modules are called, because they are handed the controller and look the data
    // up through it, as the light parser does for its separators. That lookup also replaces
    // separators set by MVTP_tpc_override_normaliser with the database's default rules.
    c->tpdb = db;
    if (c->tokenise) MVTP_tokenise_reset_tpdb(c->tokenise, c);
    if (c->toxparse) MVTP_toxparse_reset_tpdb(c->toxparse, c);
    if (c->toxparselite) MVTP_toxparselite_reset_tpdb(c->toxparselite, c);
    if (c->normalise) MVTP_normalise_reset_tpdb(c->normalise, c);
    if (c->postagger) MVTP_postagger_reset_tpdb(Postagger(c), c);
    if (c->homtagger) MVTP_homtagger_reset_tpdb(Homtagger(c), c);
    if (c->phrasing) MVTP_phrasing_reset_tpdb(Phrasing(c), c);
    if (c->reduction) MVTP_reduction_reset_tpdb(Reduction(c), c);
    if (c->pronounce) MVTP_pronounce_reset_tpdb(Pron(c), c);
    if (c->archiphone) MVTP_archiphone_reset_tpdb(Archiphone(c), c);
    if (c->syllabify) MVTP_syllabify_reset_tpdb(Syllabify(c), c);
#if !MVTP_OLDER_VERSION
    if (c->jpaccent) MVTP_jpaccent_reset_tpdb(JpaccentOf(c), c);
#endif
    if (c->cbout) MVTP_cbout_reset_tpdb(c->cbout, c);
    return 1;
}

const char *MVTP_tpc_process(MVTP_tpc *c, const char *text, int len, int final) {
    if (!c) return MVTP_EMPTY_STRING;
    if (!text) text = "";
    if (len < 0) len = static_cast<int>(std::strlen(text));
    // ready stays 0 while a text is unfinished, and becomes 1 again after a final call or a reset.
    c->ready = 0;
    MVTP_dystr_clear(c->out);
    if (c->type == MVTP_TPC_SENTENCE)
        ProcessSentence(c, text, len, final);
    else if (c->type < MVTP_TPC_NTYPES)
        ProcessMarkedUp(c, text, len, final);
    if (final) {
        c->ready = 1;
        // Passing c->jobid back keeps the id, and ResetModules recognises the pointer as its own
        // copy. The logger is reset as well.
        MVTP_tpc_reset(c, c->reset_flag, c->jobid);
    }
    // The string belongs to the controller and is overwritten by the next process call, so a
    // caller who needs it longer must copy it.
    return MVTP_dystr_cstr(c->out);
}

// Runs one whole text through the tokeniser, parser and normaliser, and through the tagger when
// with_tags is set, then prints the tokens. Phrasing is not involved, so the tokens stay with this
// function and Release takes them all. The result lies in c->work, not c->out, and lasts until
// that buffer is next cleared.
const char *MVTP_tpc_norm_pos(MVTP_tpc *c, const char *text, int with_tags) {
    if (!c) return MVTP_EMPTY_STRING;
    c->ready = 0;
    MVTP_dystr_clear(c->work);
    Streams s;
    if (!text) text = "";
    const char *xml =
        c->tokenise ? MVTP_tokenise_process(c->tokenise, text, static_cast<int>(std::strlen(text)), 1) : text;
    if (c->toxparse) s.tokens = MVTP_toxparse_process(c->toxparse, xml, -1, 1);
    if (c->normalise) s.tokens = MVTP_normalise_process(c->normalise, s.tokens, 1);
    if (with_tags && c->postagger) s.tokens = MVTP_postagger_process(Postagger(c), s.tokens, 1);
    MVTP_toxstream_printf(s.tokens, c->work);
    Release(s);
    c->ready = 1;
    return MVTP_dystr_cstr(c->work);
}

const char *MVTP_tpc_norm(MVTP_tpc *c, const char *text) { return MVTP_tpc_norm_pos(c, text, 0); }

int MVTP_tpc_set_phrase_callback(MVTP_tpc *c, MVTP_phrase_cb cb, void *userdata, int32_t *a, uint32_t *b) {
    if (!c) return 0;
    c->phrase_cb = cb;
    // One userdata pointer serves the phrase, text and application callbacks alike. The setter
    // called last decides what all three receive, so callbacks used together need the same
    // pointer.
    c->userdata = userdata;
    c->phrase_a = a;
    c->phrase_b = b;
    return 1;
}

int MVTP_tpc_set_text_callback(MVTP_tpc *c, MVTP_text_cb cb, void *userdata) {
    if (!c) return 0;
    c->text_cb = cb;
    c->userdata = userdata;
    return 1;
}

int MVTP_tpc_set_application_callback(MVTP_tpc *c, MVTP_app_cb cb, void *userdata) {
    if (!c) return 0;
    c->app_cb = cb;
    c->userdata = userdata;
    return 1;
}

int MVTP_tpc_builtin_cb_app_filter(MVTP_tpc *, int pending, const char *tag, const char *) {
    return pending && ClosesMetadata(tag) ? 1 : 0;
}

// Adds text to c->out for a caller that has its own callback but wants the built-in gathering. It
// returns 0 for null text and for text before a closing metadata tag.
int MVTP_tpc_builtin_cb_app(MVTP_tpc *c, int pending, const char *tag, const char *text) {
    if (!c || !text || MVTP_tpc_builtin_cb_app_filter(c, pending, tag, text)) return 0;
    return MVTP_dystr_append(c->out, text, -1);
}

MVTP_logger *MVTP_tpc_get_logger(MVTP_tpc *c) { return c ? c->logger : nullptr; }

namespace {

// The whole file, or false (logged with code 11) when it does not exist.
bool ReadWhole(MVTP_tpc *c, const char *path, const char *what, std::string *out) {
    FILE *f = path && MVTP_fileexists(path) ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        MVTP_logger_set_error(c->logger, kMissingFile, what, path ? path : "");
        return false;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    std::fclose(f);
    // The text is cut at the first zero byte, so its length agrees with what the later c_str()
    // readers see.
    out->erase(std::find(out->begin(), out->end(), '\0'), out->end());
    return true;
}

// The light parser keeps a bare pointer to its rule set, so any change of the normaliser's rules
// must be passed on here, or the parsers would go on splitting by the earlier set.
void SetSeparators(MVTP_tpc *c, void *rules) {
    if (c->toxparse) MVTP_toxparse_set_separators(c->toxparse, c, rules);
    if (c->toxparselite) MVTP_toxparselite_set_separators(c->toxparselite, c, rules);
}

}  // namespace

int MVTP_tpc_override_normaliser(MVTP_tpc *c, const char *rule_file, const char *abbrev_file) {
    if (!c || !c->normalise) return 0;
    std::string rules, abbrev;
    // Both files are read before anything is replaced, so if either is missing the rules in use
    // stay as they were.
    if (!ReadWhole(c, rule_file, "Rule file", &rules) || !ReadWhole(c, abbrev_file, "Abbreviation file", &abbrev))
        return 0;
    MVTP_nrules *set = MVTP_normalise_override_rules(c->normalise, rules.c_str(), abbrev.c_str());
    if (!set) return 0;
    SetSeparators(c, set);
    return 1;
}

int MVTP_tpc_reset_rules(MVTP_tpc *c) {
    if (!c || !c->normalise) return 0;
    int rc = MVTP_normalise_reset_rules(c->normalise);
    // The separators follow the normaliser's current rules whatever rc says. If those are null,
    // the light parser falls back to the database's default set.
    SetSeparators(c, c->normalise->rules);
    return rc;
}

int MVTP_tpc_override_abbrev(MVTP_tpc *c, const char *abbrev_file) {
    if (!c || !c->normalise) return 0;
    FILE *f = abbrev_file && MVTP_fileexists(abbrev_file) ? std::fopen(abbrev_file, "rb") : nullptr;
    if (!f) {
        MVTP_logger_set_error(c->logger, kMissingFile, "Abbreviation file", abbrev_file ? abbrev_file : "");
        return 0;
    }
    MVTP_abbdict *d = MVTP_abbrev_loadcustom(f, -1);
    std::fclose(f);
    // A file that yields no dictionary returns 0 and leaves the normaliser untouched.
    return d ? MVTP_normalise_override_abbrev(c->normalise, d) : 0;
}

int MVTP_tpc_add_abbreviation(MVTP_tpc *c, const char *path, const char *name, int position) {
    if (!c || !c->normalise) return 0;
    return MVTP_abbmgr_add_channel_abbrev(c->normalise->channels, path, name, position);
}

#if !MVTP_OLDER_VERSION
int MVTP_tpc_add_pbreak(MVTP_tpc *c, const char *path) {
    return c && c->phrasing ? MVTP_phrasing_add_pbreak(Phrasing(c), path) : 0;
}
#endif

const char *MVTP_tpc_posset(MVTP_tpc *c, const char *tag) {
    return c && c->postagger ? MVTP_postagger_posset(Postagger(c), tag) : nullptr;
}

void MVTP_tpc_delete(MVTP_tpc *c) {
    if (!c) return;
    // The modules go first, while the controller still exists: the light parser's delete reads the
    // controller's pool pointer. The settings go after the logger that was built from them.
    DeleteModules(c);
    MVTP_free(c->jobid);
    MVTP_logger_delete(c->logger);
    if (c->work) MVTP_dystr_delete(c->work);
    if (c->out) MVTP_dystr_delete(c->out);
    if (c->unfinished) MVTP_dystr_delete(c->unfinished);
    MVTP_configsettings_delete(c->settings);
    MVTP_free(c);
}
