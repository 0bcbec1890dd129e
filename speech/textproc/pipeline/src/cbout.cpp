// The callback output module and the accessors that the engine's phrase callback reads a
// token through. Phones, phone types and stress are counted the same way so that the three
// code arrays line up: a phone ends at "_", "|" or "+", and a last phone not followed by a
// separator counts when it has a name character.
#include <mvtp/cbout.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kWarn = 14;

bool Separator(char c) { return c == '_' || c == '|' || c == '+'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

const char *Spron(const MVTP_toxtoken *t) { return MVTP_toxtag_val(MVTP_toxtoken_gettag(t, "lex"), "spron"); }

// The message goes to the owner's logger and is dropped when there is no owner. Nothing is
// returned, so callers carry on the same way in either case.
void Warn(MVTP_cbout *o, const char *message, const char *detail) {
    if (o && o->owner) MVTP_logger_set_error(o->owner->logger, kWarn, message, detail);
}

// The code of a key in a map, or -1.
int Code(const MVTP_hashstrarray *map, const std::string &key) {
    // A missing map gives the same -1 as a missing key. A value without a leading number reads as
    // 0, which callers take as a valid code.
    const char *v = map ? MVTP_hashstrarray_lookup(map, key.data(), static_cast<int>(key.size())) : nullptr;
    return v ? std::atoi(v) : -1;
}

// Calls phone(key, digits) for each phone of the pronunciation, in order, until it returns
// false. key holds the phone's name characters, digits its stress digits.
template <typename Fn>
void EachPhone(const char *spron, Fn phone) {
    std::string key, digits;
    const char *start = spron;
    // A null pronunciation makes no calls. As an example, "k_ae1|t" calls phone with ("k", "",
    // '_'), ("ae", "1", '|') and ("t", "", '\0').
    for (const char *p = spron; p && *p; ++p) {
        if (Separator(*p)) {
            // A separator reports a phone even when key is empty, so two separators in a row still
            // take up a slot in each code array.
            if (!phone(key, digits, start, *p)) return;
            key.clear();
            digits.clear();
            start = p + 1;
        } else if (Digit(*p)) {
            digits += *p;
        } else {
            key += *p;
        }
    }
    if (!key.empty()) phone(key, digits, start, '\0');
}

}  // namespace

MVTP_cbout *MVTP_cbout_new(MVTP_tpc *c) {
    auto *o = static_cast<MVTP_cbout *>(MVTP_calloc(1, sizeof(MVTP_cbout)));
    if (!o) return nullptr;
    o->name = "cbout";
    o->owner = c;
    // Whether this module logs is settled here, once; process takes a null log to mean no logging.
    if (c && MVTP_logger_modulelogging(c->logger)) o->log = MVTP_dystr_new("", 0);
    MVTP_cbout_reset(o, c);
    MVTP_cbout_reset_tpdb(o, c);
    return o;
}

int MVTP_cbout_reset(MVTP_cbout *o, MVTP_tpc *) {
    if (!o) return 0;
    if (o->log) MVTP_dystr_clear(o->log);
    // Process clears this before its first callback, so a nonzero value here does not hold back
    // the next call.
    o->stop = 1;
    return 1;
}

int MVTP_cbout_reset_tpdb(MVTP_cbout *o, MVTP_tpc *c) {
    if (!o) return 0;
    MVTP_tpdb *db = c ? c->tpdb : nullptr;
    // Both maps are borrowed from the database: delete does not free them. The pointers are kept
    // between calls, so this must run again when the database changes.
    o->phonemap = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_QZPHONEMAP:DEFAULT"));
    o->posmap = static_cast<MVTP_hashstrarray *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_QZPOSMAP:DEFAULT"));
    return 1;
}

void MVTP_cbout_delete(MVTP_cbout *o) {
    if (!o) return;
    if (o->log) MVTP_dystr_delete(o->log);
    MVTP_free(o);
}

int MVTP_cbout_process(MVTP_cbout *o, MVTP_array *spurts, int mode) {
    if (!o) return 0;
    o->stop = 0;
    MVTP_tpc *c = o->owner;
    for (int i = 0; c && c->phrase_cb && spurts && i < MVTP_voidparray_sz(spurts); ++i) {
        // The callback is handed o and can end the loop by leaving stop nonzero; the spurts after
        // the current one are then not delivered.
        c->phrase_cb(o, c->userdata, static_cast<MVTP_toxspurt *>(MVTP_voidparray_idx(spurts, i)), c->phrase_a,
                     c->phrase_b);
        if (o->stop) break;
    }
    if (o->log && c) {
        // Clearing first keeps the previous call's text out of this message. The whole spurt array
        // is printed, even after an early stop or with no callback set.
        MVTP_dystr_clear(o->log);
        MVTP_toxspstream_printf(spurts, o->log);
        MVTP_logger_logmodule(c->logger, c->jobid, o->name, ++c->counter, MVTP_dystr_cstr(o->log));
    }
    o->stop = mode;
    return 0;
}

MVTP_array *MVTP_cbout_tokens(MVTP_toxspurt *s) { return MVTP_toxspurt_tokens(s); }
int MVTP_cbout_isempty(const MVTP_toxtoken *t) { return MVTP_toxtoken_issilent(t); }
int MVTP_cbout_nsyl(const MVTP_toxtoken *t) { return MVTP_toxtoken_nsyl(t); }

int MVTP_cbout_pos(MVTP_cbout *o, const MVTP_toxtoken *t, unsigned char *buf, int capacity) {
    const char *pos = MVTP_toxtoken_getpos(t);
    if (!pos || !buf || capacity <= 0) return 0;
    int len = static_cast<int>(std::strlen(pos));
    int n = MVTP_no_strings(pos, len);
    if (n > capacity) n = capacity;
    for (int j = 0; j < n; ++j) {
        int flen = 0;
        const char *item = MVTP_strfield(pos, len, j, &flen);
        if (!item) break;
        // Only the part before the first underscore is looked up, so an item "nk_x" uses the key
        // "nk"; an item without one is used whole.
        const char *us = static_cast<const char *>(std::memchr(item, '_', static_cast<size_t>(flen)));
        int code = Code(o ? o->posmap : nullptr, std::string(item, us ? static_cast<size_t>(us - item) : flen));
        if (code >= 0)
            buf[j] = static_cast<unsigned char>(code);
        else
            Warn(o, "POS tag not mapped to QZ set: tag lost", item);
    }
    return n;
}

int MVTP_cbout_bidx(const MVTP_toxtoken *t) {
    const char *type = MVTP_toxtag_val(MVTP_toxtoken_gettag(t, "break"), "type");
    // Only the first character of the type decides. A token with no break type gets 1, like one
    // with any other type.
    if (type && type[0] == '3') return 3;
    if (type && type[0] == '4') return 4;
    return 1;
}

int MVTP_cbout_phones(MVTP_cbout *o, const MVTP_toxtoken *t, unsigned char *buf, int capacity) {
    int n = 0;
    if (!buf) return 0;
    EachPhone(Spron(t), [&](const std::string &key, const std::string &, const char *at, char) {
        // A full buffer ends the walk without a warning, and the return value is the number of
        // codes written.
        if (n >= capacity) return false;
        int code = Code(o ? o->phonemap : nullptr, key);
        // An unmapped phone is stored as 0 rather than skipped, so later phones keep the same
        // index here as in the type and stress arrays.
        buf[n++] = static_cast<unsigned char>(code >= 0 ? code : 0);
        if (code < 0) Warn(o, "Word not mapped to QZ set: phone lost", at);
        return true;
    });
    return n;
}

int MVTP_cbout_phtype(MVTP_cbout *o, const MVTP_toxtoken *t, unsigned char *buf, int capacity) {
    const char *spron = Spron(t);
    int n = 0, type = 1;
    bool ok = true;
    if (!buf) return 0;
    EachPhone(spron, [&](const std::string &, const std::string &digits, const char *, char sep) {
        // Type 1 holds until a phone with a stress digit, which starts type 2; that lasts until a
        // separator changes it. For "k_ae1_t+s" the codes are 1, 2, 2, 3.
        if (!digits.empty()) type = 2;
        if (n >= capacity) {
            Warn(o, "CBOUT: phone overun", spron);
            // The assignment does two jobs: it ends the walk and makes the function return 0.
            // Codes already written stay in buf.
            return ok = false;
        }
        buf[n++] = static_cast<unsigned char>(type);
        // The separator is applied after the store, so it affects the next phone and not the one
        // it closes.
        if (sep == '|') type = 1;
        if (sep == '+' && (type == 1 || type == 2)) type = 3;
        return true;
    });
    return ok ? 1 : 0;
}

int MVTP_cbout_stress(MVTP_cbout *o, const MVTP_toxtoken *t, char *buf, int capacity) {
    const char *spron = Spron(t);
    int n = 0;
    bool ok = true;
    if (!buf) return 0;
    EachPhone(spron, [&](const std::string &, const std::string &digits, const char *, char) {
        if (n >= capacity) {
            Warn(o, "CBOUT: phone overun", spron);
            return ok = false;
        }
        // The code is a character, not a number. Of several digits the last one wins, and a phone
        // without digits gets '0'.
        buf[n++] = digits.empty() ? '0' : digits.back();
        return true;
    });
    return ok ? 1 : 0;
}

const char *MVTP_cbout_syl(const MVTP_toxtoken *t, int *count, const char *cursor) {
    // A null cursor starts at the first syllable; passing back the returned pointer moves on to
    // the next. With "k_ae1|t_a|" the first call counts 2 and returns "t_a|".
    const char *p = cursor ? cursor : Spron(t);
    if (count) *count = 0;
    if (!p) return nullptr;
    for (; *p; ++p) {
        if (!Separator(*p)) continue;
        if (count) ++*count;
        if (*p == '|') return p + 1;
    }
    // The end is reported as a pointer to the terminating NUL, not as null, so a caller looping
    // over syllables must test the character.
    return p;
}

int MVTP_cbout_wordpos(const MVTP_toxtoken *t, int16_t *start, int16_t *end) {
    int chars = -1, bytes = -1, nchars = -1, nbytes = -1;
    MVTP_toxtoken_getcharpos(t, &chars, &bytes, &nchars, &nbytes);
    // The mark gives the word's end and length, so the start is derived: an end of 12 and a length
    // of 5 give 7 to 12, and 5 is returned.
    if (start) *start = static_cast<int16_t>(bytes - nbytes);
    if (end) *end = static_cast<int16_t>(bytes);
    return nbytes;
}

const char *MVTP_cbout_tpc_jobid(const MVTP_cbout *o) { return o && o->owner ? o->owner->jobid : nullptr; }
int MVTP_cbout_sptid(const MVTP_toxspurt *s) { return MVTP_toxspurt_getid(s); }
