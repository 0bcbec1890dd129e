// The database object: opening and checking a file, its header and index, loading the
// configured objects through the registry, and writing a file from queued blocks. Every
// offset and length read from the file is checked against the file (and, while an object
// loads, against that object's record) before it is used.
#include <mvtp/tpdb.h>

#include <mvtp/abbrev.h>
#include <mvtp/lexmgr.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "decimal_text.h"
#include "output_file.h"

// The tpdata list is split at white space into prefixes, and the colon closing each entry makes it
// match one whole type. The header and index types are not listed because MVTP_tpdb_opendb loads
// those two itself.
const char *const TPDB_DEFAULT_CONFIG[] = {
    "<dbconfig>\n",
    "<log log='True' logdir='.' logname='tpdb' loglevel='INFO' logmoduleoutput='False' logstore='False' "
    "logtofile='False' logstdout='False'/>\n",
    "<general tpdata='TPOBJ_ABBREV: TPOBJ_NRULES: TPOBJ_POSTAGS: TPOBJ_POSSETS: TPOBJ_HOMTAGS: TPOBJ_ARCHIS: "
    "TPOBJ_PRULES: TPOBJ_PBREAK: TPOBJ_RRULES: TPOBJ_LEXMGR: TPOBJ_LEXHASH: TPOBJ_LEXCOMP: TPOBJ_LTSMGR: "
    "TPOBJ_CARTLTS: TPOBJ_CCART: TPOBJ_CONFIG: TPOBJ_SYLMAX: TPOBJ_QZPHONEMAP: TPOBJ_QZPOSMAP:"
#if !MVTP_OLDER_VERSION
    " TPOBJ_DISAMCTXT: TPOBJ_JPACCENT:"
#endif
    "'/>\n",
    "</dbconfig>\n",
    "",
};

namespace {

using mvtp::Num;

// Codes for the type argument of the logger. kMessage goes with progress notes such as "Loading".
constexpr int kMessage = 10;
constexpr int kCantRead = 4;
constexpr int kEndian = 6;
constexpr int kBadObject = 7;
constexpr int kWriteError = 8;
constexpr int kConfigError = 9;
constexpr int kMissingFile = 11;
constexpr int kCorrupt = 12;

// Accepts a null database, since MVTP_strarraydict_read passes on whatever db its caller gave it.
void Log(MVTP_tpdb *db, int type, const char *message, const char *detail) {
    if (db) MVTP_logger_set_error(db->logger, type, message, detail);
}

// A decimal number that is the whole text (an optional minus sign, then digits), or -1.
long long Decimal(const char *s) {
    if (!s || !*s) return -1;
    bool neg = *s == '-';
    const char *p = s + neg;
    if (!*p) return -1;
    long long v = 0;
    for (; *p; ++p) {
        // The bound is tested before the multiplication, so v * 10 plus a digit cannot overflow; a
        // longer number counts as unreadable.
        if (*p < '0' || *p > '9' || v > (LLONG_MAX - 9) / 10) return -1;
        v = v * 10 + (*p - '0');
    }
    // "-5" gives -5, so callers test for a value below 0 and not for -1 alone.
    return neg ? -v : v;
}

// Every copying read goes through here. While a record is being loaded the bounds are that
// record's, otherwise the whole file. On failure db->pos stays where it was, so a later read
// without an offset continues from the last good one.
bool ReadAt(MVTP_tpdb *db, int64_t pos, void *dst, int64_t n) {
    if (!db || !db->file || pos < 0 || n < 0) return false;
    int64_t lo = db->rec_end > 0 ? db->rec_start : 0;
    int64_t hi = db->rec_end > 0 ? db->rec_end : db->size;
    // Written as a subtraction so that a large n cannot overflow pos + n. A pos beyond hi makes
    // the right side negative, which refuses even n == 0.
    if (pos < lo || n > hi - pos) return false;
    // The seek is made each time, because db->pos and not the stream's own position says where the
    // next read starts. A read of 0 bytes leaves the stream alone.
    if (n > 0 && (!MVTP_fseek(db->file, static_cast<long>(pos), 0) ||
                  MVTP_fread(dst, 1, static_cast<int>(n), db->file) != n))
        return false;
    db->pos = pos + n;
    return true;
}

int64_t SourceSize(FILE *f) {
#if MVTP_READ_ENGINE_RECORD
    // The engine's source is measured as what remains after a seek to its start, so its position
    // is lost; ReadAt seeks before it reads and does not depend on it.
    if (f == MVTP_dbsource()) {
        MVTP_fseek(f, 0, 0);
        return MVTP_fremaining(f);
    }
#endif
    return MVTP_filesize(f);
}

// The plain file name inside the database's directory, or empty when the name is refused.
std::string CustomPath(const MVTP_tpdb *db, const char *name) {
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return std::string();
    return std::string(db->datadir ? db->datadir : ".") + "/" + name;
}

// Passes obj to the database. The two arrays are parallel, so an entry must be added to or removed
// from both at the same index; the type part of the name later selects the function that deletes
// the object.
void AddLoaded(MVTP_tpdb *db, const char *name, void *obj) {
    MVTP_strarray_add(db->names, name, -1);
    MVTP_voidparray_add(db->objects, obj);
}

// A custom file named by the configuration, added under the object name when it loads.
void LoadCustomFile(MVTP_tpdb *db, const char *name, void *(*load)(MVTP_logger *, const char *),
                    const std::string &what, const char *object) {
    // No name means the configuration did not ask for a custom file, which is not an error and
    // gives no message.
    if (!name) return;
    std::string file = CustomPath(db, name);
    if (file.empty()) {
        Log(db, kConfigError, ("Custom " + what + " file must be a plain name in the database directory").c_str(),
            name);
        return;
    }
    void *obj = load(db->logger, file.c_str());
    // No message here: the loaders report a missing file themselves, and the database goes on
    // without the custom object.
    if (!obj) return;
    Log(db, kMessage, ("Loading custom " + what + " file").c_str(), file.c_str());
    AddLoaded(db, object, obj);
}

// The name decides how the object is freed: "TPOBJ_LEXHASH:CUSTOM" goes to the lexhash delete
// function. An object must therefore be registered under a name of its real type.
void DeleteObject(const char *name, void *obj) {
    int type = MVTP_tpobj_type(name, -1);
    if (obj && type >= 0 && MVTP_TPOBJ_DELETE[type]) MVTP_TPOBJ_DELETE[type](obj);
}

MVTP_tpdb_header *NewHeader(MVTP_tpdb *db) {
    auto *h = static_cast<MVTP_tpdb_header *>(MVTP_calloc(1, sizeof(MVTP_tpdb_header)));
    if (!h) return nullptr;
    h->name = MVTP_strndup("TPOBJ_HEADER", 12);
    h->db = db;
    h->dict = MVTP_strarray_new();
    // The block came zeroed, so a member that could not be made is null and the delete function
    // can take the half-built header.
    if (!h->name || !h->dict) {
        MVTP_tpobj_header_delete(h);
        return nullptr;
    }
    return h;
}

// A dictionary record: int32 text length, then the text.
MVTP_array *ReadDictionaryRecord(MVTP_tpdb *db, int offset, int32_t *len) {
    int ok = 1;
    int32_t n = MVTP_read_int(db, offset, &ok);
    if (!ok || n < 0) return nullptr;
    // Offset 0 means continue at db->pos, which the read of the length word has just moved to the
    // first byte of the text.
    char *text = MVTP_read_chars(db, n, 0);
    if (!text) return nullptr;
    MVTP_array *dict = MVTP_deserialise_dictionary(text, n);
    MVTP_free(text);
    // The header keeps this length because the places of the first object record and of the index
    // are computed from it.
    if (len) *len = n;
    return dict;
}

}  // namespace

// ---- Registry ------------------------------------------------------------------------

const char *const MVTP_TPOBJ_NAMES[MVTP_TPOBJ_COUNT] = {
    "TPOBJ_ABBREV",   "TPOBJ_ARCHIS",     "TPOBJ_CARTLTS",    "TPOBJ_CCART",   "TPOBJ_CONFIG",
#if !MVTP_OLDER_VERSION
    "TPOBJ_DISAMCTXT",
#endif
    "TPOBJ_HEADER",   "TPOBJ_HOMTAGS",    "TPOBJ_INDEX",
#if !MVTP_OLDER_VERSION
    "TPOBJ_JPACCENT",
#endif
    "TPOBJ_LEXCOMP",  "TPOBJ_LEXHASH",    "TPOBJ_LEXMGR",     "TPOBJ_QZPHONEMAP", "TPOBJ_QZPOSMAP",
    "TPOBJ_LTSMGR",   "TPOBJ_NRULES",     "TPOBJ_PBREAK",     "TPOBJ_POSSETS", "TPOBJ_POSTAGS",
    "TPOBJ_PRULES",   "TPOBJ_RRULES",     "TPOBJ_SYLMAX",
};

// The types whose objects the library reads so far; each other type gets its entries with
// its object.
#if MVTP_OLDER_VERSION
#define MVTP_NEWER(x)
#else
// The comma belongs to the macro, so in the older version both the entry and its separator vanish
// and the following types move up as they do in the enum.
#define MVTP_NEWER(x) x,
#endif
// The parameters stand in a different order from the entries. Only the braces have to follow the
// enum; the parameter order has to follow the call in MVTP_REGISTRY.
#define MVTP_REGISTRY_ROW(abbrev, cartlts, config, disamctxt, header, homtags, index, jpaccent, lexcomp, lexhash, \
                          lexmgr, phonemap, posmap, ltsmgr, nrules, ccart, archis, rrules, sylmax, pbreak,  \
                          possets, postags, prules)                                                       \
    {abbrev, archis, cartlts, ccart, config, MVTP_NEWER(disamctxt) header, homtags, index,               \
     MVTP_NEWER(jpaccent) lexcomp, lexhash, lexmgr, phonemap, posmap, ltsmgr, nrules, pbreak, possets,     \
     postags, prules, rrules, sylmax}
// Pastes the operation onto each type's function name: MVTP_REGISTRY(load) starts with
// MVTP_tpobj_abbrev_load. In the older version the disamctxt and jpaccent names are passed but
// dropped by MVTP_NEWER, so they need no declaration there.
#define MVTP_REGISTRY(fn)                                                                                  \
    MVTP_REGISTRY_ROW(MVTP_tpobj_abbrev_##fn, MVTP_tpobj_cartlts_##fn, MVTP_tpobj_config_##fn,           \
                      MVTP_tpobj_disamctxt_##fn,                                                    \
                      MVTP_tpobj_header_##fn, MVTP_tpobj_homtags_##fn, MVTP_tpobj_index_##fn,             \
                      MVTP_tpobj_jpaccent_##fn,                                                     \
                      MVTP_tpobj_lexcomp_##fn, MVTP_tpobj_lexhash_##fn, MVTP_tpobj_lexmgr_##fn,           \
                      MVTP_tpobj_qzphonemap_##fn, MVTP_tpobj_qzposmap_##fn, MVTP_tpobj_ltsmgr_##fn,       \
                      MVTP_tpobj_nrules_##fn, MVTP_tpobj_ccart_##fn, MVTP_tpobj_archis_##fn,              \
                      MVTP_tpobj_rrules_##fn, MVTP_tpobj_sylmax_##fn, MVTP_tpobj_pbreak_##fn,             \
                      MVTP_tpobj_possets_##fn, MVTP_tpobj_postags_##fn, MVTP_tpobj_prules_##fn)

// The four tables come from one macro, so an index from MVTP_tpobj_type selects functions of the
// same type in each of them.
const MVTP_tpobj_load_fn MVTP_TPOBJ_LOAD[MVTP_TPOBJ_COUNT] = MVTP_REGISTRY(load);
const MVTP_tpobj_pstload_fn MVTP_TPOBJ_PSTLOAD[MVTP_TPOBJ_COUNT] = MVTP_REGISTRY(pstload);
const MVTP_tpobj_delete_fn MVTP_TPOBJ_DELETE[MVTP_TPOBJ_COUNT] = MVTP_REGISTRY(delete);
const MVTP_tpobj_write_fn MVTP_TPOBJ_WRITE[MVTP_TPOBJ_COUNT] = MVTP_REGISTRY(write);
// Fails when a type is added to the enum or taken out, as a reminder to change the names and the
// row too: an initialiser with too few entries would still compile and leave null at the end.
static_assert(MVTP_TPOBJ_COUNT == (MVTP_OLDER_VERSION ? 21 : 23));

// A negative len means a terminated string. Only the part before the first colon is compared, and
// case matters: "TPOBJ_LEXHASH:CUSTOM" is compared over its first 13 characters.
int MVTP_tpobj_type(const char *name, int len) {
    if (!name) return -1;
    if (len < 0) len = static_cast<int>(std::strlen(name));
    const char *colon = static_cast<const char *>(std::memchr(name, ':', static_cast<size_t>(len)));
    size_t tlen = colon ? static_cast<size_t>(colon - name) : static_cast<size_t>(len);
    // The whole type must match: "TPOBJ_LEX" is no lexicon of any kind.
    for (int i = 0; i < MVTP_TPOBJ_COUNT; ++i)
        if (std::strlen(MVTP_TPOBJ_NAMES[i]) == tlen && std::memcmp(MVTP_TPOBJ_NAMES[i], name, tlen) == 0) return i;
    return -1;
}

// ---- Reads ---------------------------------------------------------------------------

int MVTP_record_start(void) { return MVTP_TPDB_RECORD_START; }

// The index follows the last object record: START_SIZE, the header's length word and text, then
// MAINDB_SIZE bytes of records. With 29, a text of 35 bytes and 38 bytes of records it lies at 29
// + 38 + 35 + 4 = 106. The result 0 means no index, as when a size is missing, unreadable or
// negative.
int MVTP_header_index_offset(const MVTP_tpdb_header *h) {
    if (!h) return 0;
    long long start = Decimal(MVTP_str2str_lookup(h->dict, "START_SIZE", 10));
    long long main = Decimal(MVTP_str2str_lookup(h->dict, "MAINDB_SIZE", 11));
    if (start < 0 || main < 0) return 0;
    long long at = start + main + h->len + 4;
    return at > INT_MAX ? 0 : static_cast<int>(at);
}

int32_t MVTP_read_int(MVTP_tpdb *db, int offset, int *ok) {
    int32_t v = 0;
    // Offset 0 or below reads on from db->pos. A null db makes ReadAt fail, so the swap test after
    // it is not reached with null.
    bool good = ReadAt(db, offset > 0 ? offset : (db ? db->pos : 0), &v, 4);
    if (good && db->swap) MVTP_swap_bytes(&v, 4);
    // A stored 0 and a failed read both return 0; only *ok tells them apart.
    if (ok) *ok = good ? 1 : 0;
    return good ? v : 0;
}

char *MVTP_read_chars(MVTP_tpdb *db, int n, int offset) {
    if (!db || n < 0) return nullptr;
    int64_t at = offset > 0 ? offset : db->pos;
    int64_t hi = db->rec_end > 0 ? db->rec_end : db->size;
    // The lower bound of the record is not tested here but by ReadAt below, which repeats the
    // whole check.
    if (at < 0 || n > hi - at) return nullptr;  // before allocating what the file cannot hold
    char *buf = static_cast<char *>(MVTP_malloc(static_cast<size_t>(n) + 1));
    if (!buf) return nullptr;
    if (!ReadAt(db, at, buf, n)) {
        MVTP_free(buf);
        return nullptr;
    }
    return buf;
}

// Keeps the bytes through MVTP_fview_take without copying them through ReadAt, so it repeats
// ReadAt's window check. The view is emptied first, so each failure after that leaves it holding
// nothing.
int MVTP_read_view(MVTP_tpdb *db, int64_t n, int offset, MVTP_fview *v) {
    if (v) *v = {};
    if (!db || !db->file || !v || n < 0) return 0;
    int64_t at = offset > 0 ? offset : db->pos;
    int64_t lo = db->rec_end > 0 ? db->rec_start : 0;
    int64_t hi = db->rec_end > 0 ? db->rec_end : db->size;
    if (at < lo || n > hi - at) return 0;
    if (!MVTP_fseek(db->file, static_cast<long>(at), 0) || !MVTP_fview_take(db->file, n, v)) return 0;
    // ReadAt is not involved, so the position has to be moved by hand for the next read without an
    // offset.
    db->pos = at + n;
    return 1;
}

// A negative stored length is reported like a failed read, so a result of 0 or more is a usable
// length.
int MVTP_read_record_length(MVTP_tpdb *db, int offset) {
    int ok = 0;
    int32_t n = MVTP_read_int(db, offset, &ok);
    return ok && n >= 0 ? n : -1;
}

// ---- Dictionary texts ----------------------------------------------------------------

MVTP_array *MVTP_deserialise_dictionary(const char *text, int len) {
    // Takes "2\nA = 1\nB = 2\n" apart into two pairs. The count is an upper limit: lines after it
    // are ignored, and a text that ends sooner gives the pairs found so far. An unreadable count
    // gives an empty dictionary and not null, unlike MVTP_strarraydict_read.
    if (!text) return nullptr;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    MVTP_array *dict = MVTP_strarray_new();
    if (!dict) return nullptr;
    const char *p = text, *end = text + len;
    const char *eol = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    std::string count(p, eol ? eol : end);
    long long n = Decimal(count.c_str());
    p = eol ? eol + 1 : end;
    for (long long i = 0; i < n && p < end; ++i) {
        eol = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *lend = eol ? eol : end;
        const char *sep = MVTP_strnstr(p, static_cast<int>(lend - p), " = ", 3);
        // A line without the separator adds no pair but still uses up one of the counted lines.
        if (sep) MVTP_str2str_add(dict, p, static_cast<int>(sep - p), sep + 3, static_cast<int>(lend - sep - 3));
        p = eol ? eol + 1 : end;
    }
    return dict;
}

// Reads straight from the stream, so neither the record bounds nor db->pos take part; db serves
// only for the message. The dictionary in *out is the caller's, and *out is null whenever 0 is
// returned.
int MVTP_strarraydict_read(FILE *file, MVTP_array **out, MVTP_tpdb *db, char *line) {
    if (!out) return 0;
    *out = nullptr;
    char own[256];
    // A buffer passed by the caller must hold 256 bytes, the size given to each MVTP_fgets below.
    // It is left with the last line read.
    if (!line) line = own;
    MVTP_fgets(line, 256, file);
    long long n = Decimal(std::string(line, MVTP_strlen_eol(line, -1)).c_str());
    if (n < 0) {
        Log(db, kCorrupt, "Bad dictionary count", line);
        return 0;
    }
    MVTP_array *dict = MVTP_strarray_new();
    if (!dict) return 0;
    for (long long i = 0; i < n; ++i) {
        MVTP_fgets(line, 256, file);
        // Ending early is not a failure: the pairs read up to here are returned with 1.
        if (!*line) break;  // the data ended before the count
        int len = MVTP_strlen_eol(line, -1);
        int klen = 0, vlen = 0;
        const char *key = MVTP_strfield(line, len, 0, &klen);
        // In "key = value" the equals sign is field 1, so the value is field 2.
        const char *val = MVTP_strfield(line, len, 2, &vlen);
        if (key && val) MVTP_str2str_add(dict, key, klen, val, vlen);
    }
    *out = dict;
    return 1;
}

// Must agree byte for byte with what MVTP_dictionary_text appends, because MVTP_tpdb_write_serial
// derives record offsets from this size. The 4 covers " = " and the line end: one pair A and 12
// takes 2 bytes for "1\n" and 1 + 2 + 4 for the pair, 9 in all.
int MVTP_dictionary_text_sz(const MVTP_array *dict) {
    int pairs = dict ? MVTP_strarray_sz(dict) / 2 : 0;
    int n = static_cast<int>(Num(pairs).size()) + 1;
    for (int i = 0; i < pairs; ++i)
        n += static_cast<int>(std::strlen(MVTP_str2str_key(dict, i)) + std::strlen(MVTP_str2str_val(dict, i))) + 4;
    return n;
}

int MVTP_dictionary_text(const MVTP_array *dict, MVTP_dystr *out) {
    if (!out) return 0;
    // Keys and values lie in one array, so the number of pairs is half its size. A null dictionary
    // is written as a count of 0.
    int pairs = dict ? MVTP_strarray_sz(dict) / 2 : 0;
    MVTP_dystr_append2intCR(out, "", 0, pairs);
    for (int i = 0; i < pairs; ++i)
        MVTP_dystr_append4(out, MVTP_str2str_key(dict, i), -1, " = ", 3, MVTP_str2str_val(dict, i), -1, "\n", 1);
    return 1;
}

// ---- Header and index objects ----------------------------------------------------------

void *MVTP_tpobj_header_load(MVTP_tpdb *db, int offset) {
    MVTP_tpdb_header *h = NewHeader(db);
    if (!h) return nullptr;
    MVTP_array *dict = ReadDictionaryRecord(db, offset, &h->len);
    if (!dict) {
        MVTP_tpobj_header_delete(h);
        return nullptr;
    }
    // The empty dictionary from NewHeader is given up only once the stored one has been read.
    MVTP_strarray_delete(h->dict);
    h->dict = dict;
    return h;
}

// The index object is the bare dictionary, with no structure around it and no length kept.
void *MVTP_tpobj_index_load(MVTP_tpdb *db, int offset) { return ReadDictionaryRecord(db, offset, nullptr); }
int MVTP_tpobj_header_pstload(MVTP_tpdb *, void *) { return 1; }
int MVTP_tpobj_index_pstload(MVTP_tpdb *, void *) { return 1; }
// Header and index have no serialised block of their own: MVTP_tpdb_write_serial composes both,
// since their contents depend on the sizes of the queued blocks.
int MVTP_tpobj_header_write(void *, char *, const void *) { return 0; }
int MVTP_tpobj_index_write(void *, char *, const void *) { return 0; }

// Leaves h->db alone: the header only points back to the database that owns it.
void MVTP_tpobj_header_delete(void *obj) {
    auto *h = static_cast<MVTP_tpdb_header *>(obj);
    if (!h) return;
    MVTP_free(h->name);
    if (h->dict) MVTP_strarray_delete(h->dict);
    MVTP_free(h);
}

void MVTP_tpobj_index_delete(void *obj) {
    if (obj) MVTP_strarray_delete(static_cast<MVTP_array *>(obj));
}

const char *MVTP_tpdb_header_val(MVTP_tpdb *db, const char *key, int len) {
    if (!db || !db->header || !key) return nullptr;
    return MVTP_str2str_lookup(db->header->dict, key, len);
}

int MVTP_tpdb_header_setval(MVTP_tpdb *db, const char *key, int klen, const char *val, int vlen) {
    if (!db || !key || !val) return 0;
    // A database that was created for writing and never opened has no header yet, so the first
    // value set makes one.
    if (!db->header && !(db->header = NewHeader(db))) return 0;
    MVTP_array *dict = db->header->dict;
    // Replacing an existing key keeps it to one entry, so writing twice does not add START_SIZE a
    // second time.
    if (MVTP_str2str_lookup(dict, key, klen))
        MVTP_str2str_replace_val(dict, key, klen, val, vlen);
    else
        MVTP_str2str_add(dict, key, klen, val, vlen);
    // The stored length must follow each change of the dictionary, or the offsets computed from it
    // would miss the records.
    db->header->len = MVTP_dictionary_text_sz(dict);
    return 1;
}

int MVTP_tpdb_log_index(MVTP_tpdb *db) {
    if (!db || !db->index) return 0;
    MVTP_dystr *line = MVTP_dystr_new("", 0);
    if (!line) return 0;
    for (int i = 0; i < MVTP_strarray_sz(db->index) / 2; ++i) {
        MVTP_dystr_replace(line, MVTP_str2str_key(db->index, i), -1);
        MVTP_dystr_append2(line, " = ", 3, MVTP_str2str_val(db->index, i), -1);
        Log(db, kMessage, "TP object/offset", MVTP_dystr_cstr(line));
    }
    MVTP_dystr_delete(line);
    return 1;
}

// ---- Creation, opening and loading -------------------------------------------------------

MVTP_configsettings *MVTP_tpdb_config_settings(const char *path, int *missing) {
    return MVTP_configsettings_load("dbconfig", TPDB_DEFAULT_CONFIG, path, missing);
}

MVTP_tpdb *MVTP_tpdb_new(const char *config_path) {
    auto *db = static_cast<MVTP_tpdb *>(MVTP_calloc(1, sizeof(MVTP_tpdb)));
    if (!db) return nullptr;
    int missing = 0;
    db->settings = MVTP_tpdb_config_settings(config_path, &missing);
    db->logger = db->settings ? MVTP_logger_new("TPDB", 4, db->settings) : nullptr;
    db->names = MVTP_strarray_new();
    db->objects = MVTP_voidparray_new();
    db->index = MVTP_strarray_new();
    db->littleendian = MVTP_littleendian();
    // MVTP_tpdb_delete copes with a partly built database because the block was zeroed, so each
    // early exit can use it.
    if (!db->settings || !db->logger || !db->names || !db->objects || !db->index) {
        MVTP_tpdb_delete(db);
        return nullptr;
    }
    // The missing configuration file could not be reported where it was noticed, since the logger
    // is itself built from the settings.
    if (missing) Log(db, kMissingFile, "tpdb config does not exist", config_path);
    const char *tpdata = MVTP_configsettings_lookup(db->settings, "general", 7, "tpdata", 6);
    // Without a tpdata setting the list is empty and MVTP_tpdb_load takes no objects from the
    // index.
    db->tpdata = tpdata ? MVTP_strarray_split_ws(tpdata, -1) : MVTP_strarray_new();
    const char *abbrev = MVTP_configsettings_lookup(db->settings, "normalise", 9, "custom_abbreviations", 20);
    const char *lexicon = MVTP_configsettings_lookup(db->settings, "pronounce", 9, "custom_lexicon", 14);
    if (abbrev) db->custom_abbrev = MVTP_strndup(abbrev, static_cast<int>(std::strlen(abbrev)));
    if (lexicon) db->custom_lexicon = MVTP_strndup(lexicon, static_cast<int>(std::strlen(lexicon)));
    if (!db->tpdata) {
        MVTP_tpdb_delete(db);
        return nullptr;
    }
    return db;
}

// Opens and checks in a fixed order: magic, byte-order word, header, index. The header has to come
// before the index because its sizes say where the index starts. The opened flag is set only after
// all of them succeeded.
int MVTP_tpdb_opendb(MVTP_tpdb *db, const char *path) {
    if (!db || !path) return 0;
    // Only a file that an earlier call opened itself is closed; a source borrowed from the engine
    // is just let go.
    if (db->owns_file && db->file) std::fclose(db->file);
    db->file = nullptr;
    db->owns_file = 0;
#if MVTP_READ_ENGINE_RECORD
    db->file = MVTP_dbsource();  // the engine opened the language's file; the path names it
#else
    db->file = std::fopen(path, "rb");
    db->owns_file = db->file != nullptr;
#endif
    if (!db->file) {
        Log(db, kCantRead, "Can't open file", path);
        return 0;
    }
    db->size = SourceSize(db->file);
    // A rec_end of 0 makes the file's size the limit for the checks that follow.
    db->rec_start = db->rec_end = 0;
    char magic[MVTP_TPDB_MAGIC_LEN];
    if (!ReadAt(db, 0, magic, MVTP_TPDB_MAGIC_LEN) || std::memcmp(magic, MVTP_TPDB_MAGIC, MVTP_TPDB_MAGIC_LEN) != 0) {
        Log(db, kCantRead, "Not a milvoran tpdb file", path);
        return 0;
    }
    int32_t order = 0;
    if (!ReadAt(db, MVTP_TPDB_MAGIC_LEN, &order, 4)) {
        Log(db, kCorrupt, "Database ends in its header", path);
        return 0;
    }
    // Set before the first MVTP_read_int, which relies on it. A stored 1 from a system of the
    // other byte order reads as 16777216 and turns swapping on. That is logged but does not stop
    // the opening.
    db->swap = order != 1;
    if (db->swap) {
        std::string flag = Num(db->littleendian);
        Log(db, kEndian, "System littleendian:(1-True 0-False)", flag.c_str());
    }
    if (db->header) MVTP_tpobj_header_delete(db->header);
    db->header = static_cast<MVTP_tpdb_header *>(TPDB_tpdb_deserialise_object(db, "TPOBJ_HEADER:"));
    if (!db->header) {
        Log(db, kCorrupt, "Damaged database header", path);
        return 0;
    }
    auto *index = static_cast<MVTP_array *>(TPDB_tpdb_deserialise_object(db, "TPOBJ_INDEX:"));
    if (!index) {
        Log(db, kCorrupt, "Damaged database index", path);
        return 0;
    }
    // The previous index is kept until the new one has been read, so db->index is not left null by
    // a damaged file.
    MVTP_strarray_delete(db->index);
    db->index = index;
    db->opened = 1;
    return 1;
}

// Finds the record, checks that it fits between its neighbours, then runs the loader of its type
// with reads confined to the record. The result is not registered: the caller must store it or
// delete it.
void *TPDB_tpdb_deserialise_object(MVTP_tpdb *db, const char *name) {
    if (!db || !name) return nullptr;
    long long offset = 0;
    int64_t lo = 0, hi = db->size;  // where the record may lie
    if (std::strcmp(name, "TPOBJ_HEADER:") == 0) {
        offset = MVTP_TPDB_RECORD_START;
    } else if (std::strcmp(name, "TPOBJ_INDEX:") == 0) {
        offset = MVTP_header_index_offset(db->header);
        // An index that would start inside the header record is treated as absent.
        if (offset < MVTP_TPDB_RECORD_START + 4 + (db->header ? db->header->len : 0)) offset = 0;
    } else {
        // A name that is not in the index gives -1 through Decimal and ends as 0, the value for
        // not found.
        offset = Decimal(MVTP_str2str_lookup(db->index, name, -1));
        if (offset < 0) offset = 0;
        // Object records lie between the header and the index.
        lo = MVTP_TPDB_RECORD_START + 4 + (db->header ? db->header->len : 0);
        // With a header text of 35 bytes and 38 bytes of records, object records must lie from 68
        // up to 106.
        hi = MVTP_header_index_offset(db->header);
    }
    if (offset <= 0) {
        Log(db, kBadObject, "Can't find object", name);
        return nullptr;
    }
    int type = MVTP_tpobj_type(name, -1);
    if (type < 0 || !MVTP_TPOBJ_LOAD[type]) {
        Log(db, kBadObject, "Can't find io load for object", name);
        return nullptr;
    }
    int ok = 0;
    // The length word itself has to fit below hi before it is read; otherwise ok stays 0 and the
    // object is refused.
    int32_t n = offset >= lo && offset <= hi - 4 ? MVTP_read_int(db, static_cast<int>(offset), &ok) : 0;
    // With hi at 106, a record at 82 may hold at most 106 - 82 - 4 = 20 bytes; a length of 21 is
    // refused before the loader sees it.
    if (!ok || n < 0 || n > hi - offset - 4) {
        Log(db, kBadObject, "Object record outside the database", name);
        return nullptr;
    }
    // The window includes the length word, because loaders are given its offset and read it again.
    // There is only one window, so a load started from inside another load would end the outer
    // one's.
    db->rec_start = offset;
    db->rec_end = offset + 4 + n;
    void *obj = MVTP_TPOBJ_LOAD[type](db, static_cast<int>(offset));
    // Cleared whether or not the load succeeded, or later reads would still be held to this
    // record.
    db->rec_start = db->rec_end = 0;
    if (!obj) Log(db, kBadObject, "Damaged object", name);
    return obj;
}

int MVTP_tpdb_load(MVTP_tpdb *db, const char *path) {
    if (!MVTP_tpdb_opendb(db, path)) return 0;
    const char *slash = std::strrchr(path, '/');
    MVTP_free(db->datadir);
    // "/data/x.db" gives "/data", "/x.db" gives "/" and a bare "x.db" gives ".". Custom files are
    // looked for there.
    db->datadir = slash ? MVTP_strndup(path, slash == path ? 1 : static_cast<int>(slash - path)) : MVTP_strndup(".", 1);
    int entries = MVTP_strarray_sz(db->index) / 2;
    // The 2 extra places are for the custom abbreviation and lexicon files added below.
    MVTP_voidparray_extend(db->objects, entries + 2);
    for (int i = 0; i < entries; ++i) {
        const char *key = MVTP_str2str_key(db->index, i);
        for (int p = 0; p < MVTP_strarray_sz(db->tpdata); ++p) {
            const char *prefix = MVTP_strarray_idx(db->tpdata, p);
            // A prefix match: "TPOBJ_ABBREV:" takes all abbreviation objects, while a longer
            // prefix narrows the choice to the names that begin with it.
            if (std::strncmp(key, prefix, std::strlen(prefix)) != 0) continue;
            void *obj = TPDB_tpdb_deserialise_object(db, key);
            // A damaged object has been logged by the call above and is left out; the load as a
            // whole still succeeds.
            if (obj) {
                Log(db, kMessage, "Loading", key);
                AddLoaded(db, key, obj);
            }
        }
    }
    // Custom files come after the database's own objects, so MVTP_tpdb_get_tpdata, which searches
    // from the end, finds them first if the database holds an object of the same name.
    LoadCustomFile(db, db->custom_abbrev, MVTP_tpdb_load_custom_abbrev, "abbreviation", "TPOBJ_ABBREV:CUSTOM");
    LoadCustomFile(db, db->custom_lexicon, MVTP_tpdb_load_custom_lexicon, "lexicon", "TPOBJ_LEXHASH:CUSTOM");
    auto *text = static_cast<const char *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_CONFIG:DEFAULT"));
    // The configuration stored in the database counts only when no user configuration is present.
    // It is set before the second pass, so the pstload functions already see it.
    if (!db->settings->user && text) {
        MVTP_config *c = MVTP_config_new("dbconfig", 8);
        if (c) {
            MVTP_config_load(c, text, static_cast<int>(std::strlen(text)));
            db->settings->user = c;
        }
    }
    // A separate pass, because an object may look up others by name and those must all be
    // registered first. The results are not used, so a failing pstload does not fail the load.
    for (int i = 0; i < MVTP_strarray_sz(db->names); ++i) {
        int type = MVTP_tpobj_type(MVTP_strarray_idx(db->names, i), -1);
        if (type >= 0 && MVTP_TPOBJ_PSTLOAD[type]) MVTP_TPOBJ_PSTLOAD[type](db, MVTP_voidparray_idx(db->objects, i));
    }
    return 1;
}

void *MVTP_tpdb_get_tpdata(MVTP_tpdb *db, const char *name) {
    if (!db || !name) return nullptr;
    // From the end, so the object added last wins among equal names. The object stays the
    // database's and must not be deleted by the caller.
    for (int i = MVTP_strarray_sz(db->names) - 1; i >= 0; --i)
        if (std::strcmp(MVTP_strarray_idx(db->names, i), name) == 0) return MVTP_voidparray_idx(db->objects, i);
    return nullptr;
}

void MVTP_tpdb_delete(MVTP_tpdb *db) {
    if (!db) return;
    // Objects go before the names, since each name selects the delete function for its object.
    if (db->names && db->objects) {
        for (int i = 0; i < MVTP_strarray_sz(db->names); ++i)
            DeleteObject(MVTP_strarray_idx(db->names, i), MVTP_voidparray_idx(db->objects, i));
    }
    MVTP_tpobj_header_delete(db->header);
    if (db->index) MVTP_strarray_delete(db->index);
    if (db->tpdata) MVTP_strarray_delete(db->tpdata);
    if (db->names) MVTP_strarray_delete(db->names);
    if (db->objects) MVTP_voidparray_delete(db->objects);
    MVTP_tpdb_serial_clear(db);
    MVTP_configsettings_delete(db->settings);
    MVTP_logger_delete(db->logger);
    if (db->owns_file && db->file) std::fclose(db->file);
    MVTP_free(db->custom_abbrev);
    MVTP_free(db->custom_lexicon);
    MVTP_free(db->datadir);
    // These dictionaries were taken out of names and objects when they were replaced, so the loop
    // at the top did not reach them.
    for (int i = 0; db->replaced && i < MVTP_voidparray_sz(db->replaced); ++i)
        MVTP_abbdict_delete(static_cast<MVTP_abbdict *>(MVTP_voidparray_idx(db->replaced, i)));
    if (db->replaced) MVTP_voidparray_delete(db->replaced);
    MVTP_free(db);
}

// ---- Custom files ---------------------------------------------------------------------------

void *MVTP_tpdb_load_custom_abbrev(MVTP_logger *l, const char *path) {
    // Shares its signature with the lexicon loader so that LoadCustomFile can take either one. The
    // result is a MVTP_abbdict and has to be registered under a TPOBJ_ABBREV name.
    FILE *f = MVTP_fileexists(path) ? std::fopen(path, "r") : nullptr;
    if (!f) {
        MVTP_logger_set_error(l, kMissingFile, "Custom abbreviation file", path);
        return nullptr;
    }
    MVTP_abbdict *d = MVTP_abbrev_loadcustom(f, -1);
    std::fclose(f);
    return d;
}

void *MVTP_tpdb_load_custom_lexicon(MVTP_logger *l, const char *path) {
    FILE *f = MVTP_fileexists(path) ? std::fopen(path, "r") : nullptr;
    if (!f) {
        MVTP_logger_set_error(l, kMissingFile, "Custom lexicon file", path);
        return nullptr;
    }
    // A MVTP_lexhash, which matches the "TPOBJ_LEXHASH:CUSTOM" name that MVTP_tpdb_load gives it.
    MVTP_lexhash *h = MVTP_lexhash_loadcustom(f, 1);
    std::fclose(f);
    return h;
}

// Looks only in the DEFAULT dictionary; entries of a custom dictionary are not found here.
const char *MVTP_tpdb_lookup_abbrev(MVTP_tpdb *db, const char *text, int len, int *out) {
    auto *d = static_cast<MVTP_abbdict *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_ABBREV:DEFAULT"));
    return MVTP_abbdict_lookup(d, text, len, out);
}

int MVTP_tpdb_write_abbrev(MVTP_tpdb *db, const char *path) {
    auto *d = static_cast<MVTP_abbdict *>(MVTP_tpdb_get_tpdata(db, "TPOBJ_ABBREV:DEFAULT"));
    return d ? MVTP_abbrev_writetxt(d, path) : 0;
}

int MVTP_tpdb_replace_abbreviations(MVTP_tpdb *db, const char *path, const char *name) {
    if (!db || !name || !MVTP_fileexists(path)) return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f) return 0;
    long size = MVTP_filesize(f);
    // The new dictionary is read completely before anything in the database changes, so a file
    // that gives none leaves the old object in place.
    MVTP_abbdict *d = MVTP_abbrev_loadcustom(f, size);
    std::fclose(f);
    if (!d) return 0;
    std::string object = "TPOBJ_ABBREV:";
    // At most 64 characters of the name are used, upper-cased and cut to 7 bits: "user" gives
    // "TPOBJ_ABBREV:USER".
    for (const char *p = name; *p && p - name < 64; ++p) object += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)) & 0x7F);
    for (int i = MVTP_strarray_sz(db->names) - 1; i >= 0; --i) {
        if (object != MVTP_strarray_idx(db->names, i)) continue;
        // Modules that fetched the old dictionary keep using it until they are reset against
        // the database; it stays with the database's replaced objects until then.
        if (!db->replaced) db->replaced = MVTP_voidparray_new();
        MVTP_voidparray_add(db->replaced, MVTP_voidparray_idx(db->objects, i));
        // Both arrays lose the same index, which keeps them parallel. The old dictionary is
        // already in db->replaced, from where MVTP_tpdb_delete frees it.
        MVTP_strarray_remove_item(db->names, i);
        MVTP_voidparray_remove_item(db->objects, i);
        break;
    }
    AddLoaded(db, object.c_str(), d);
    return 1;
}

// Uses the same object name as the custom file from the configuration, so it takes that
// dictionary's place.
int MVTP_tpdb_replace_custom_abbreviations(MVTP_tpdb *db, const char *path) {
    return MVTP_tpdb_replace_abbreviations(db, path, "CUSTOM");
}

// ---- Writing ----------------------------------------------------------------------------------

int MVTP_tpobj_serialisequeue(MVTP_tpdb *db, MVTP_fixedbuf *block, const char *name) {
    if (!db || !block || !name || !*name) {
        MVTP_fixedbuf_delete(block);
        return 0;
    }
    if (!db->queue) db->queue = MVTP_voidparray_new();
    if (!db->qnames) db->qnames = MVTP_strarray_new();
    if (!db->queue || !db->qnames || !MVTP_voidparray_add(db->queue, block)) {
        MVTP_fixedbuf_delete(block);
        return 0;
    }
    if (!MVTP_strarray_add(db->qnames, name, -1)) {
        // Takes the block out again before deleting it: otherwise the queue would be one longer
        // than qnames and MVTP_tpdb_serial_clear would free the block a second time.
        MVTP_voidparray_remove_item(db->queue, MVTP_voidparray_sz(db->queue) - 1);
        MVTP_fixedbuf_delete(block);
        return 0;
    }
    return 1;
}

void MVTP_tpdb_serial_clear(MVTP_tpdb *db) {
    if (!db) return;
    if (db->queue) {
        for (int i = 0; i < MVTP_voidparray_sz(db->queue); ++i)
            MVTP_fixedbuf_delete(static_cast<MVTP_fixedbuf *>(MVTP_voidparray_idx(db->queue, i)));
        MVTP_voidparray_delete(db->queue);
    }
    if (db->qnames) MVTP_strarray_delete(db->qnames);
    // Null lets the next MVTP_tpobj_serialisequeue start new arrays and makes a second clear do
    // nothing.
    db->queue = db->qnames = nullptr;
}

int MVTP_tpdb_write_serial(MVTP_tpdb *db, const char *path) {
    if (!db || !path) return 0;
    int blocks = db->queue ? MVTP_voidparray_sz(db->queue) : 0;
    // Each block costs its size and a 4-byte length word: blocks of 10 and 20 bytes make 38.
    long long main = 0;
    for (int i = 0; i < blocks; ++i)
        main += static_cast<MVTP_fixedbuf *>(MVTP_voidparray_idx(db->queue, i))->size + 4LL;
    // Offsets are handled as int when the file is read, so the limit of half its range leaves room
    // for the header in front of the records.
    if (main > INT_MAX / 2) {
        Log(db, kWriteError, "Database too large", path);
        return 0;
    }
    mvtp::OutputFile out;
    if (!out.Open(path)) {
        Log(db, 5, "Can't open file", path);
        return 0;
    }
    // The results of the single writes are not tested: a failure sticks in out and makes Commit
    // return false at the end.
    out.Write(MVTP_TPDB_MAGIC, MVTP_TPDB_MAGIC_LEN);
    // On a little-endian system this is 1, the value MVTP_tpdb_opendb takes as needing no swap.
    out.WriteInt(db->littleendian);
    std::string start = Num(MVTP_TPDB_RECORD_START), size = Num(main);
    // Both sizes must be in the dictionary before its text is composed, because setting them
    // changes the text's length and with it all record offsets.
    MVTP_tpdb_header_setval(db, "START_SIZE", 10, start.c_str(), static_cast<int>(start.size()));
    MVTP_tpdb_header_setval(db, "MAINDB_SIZE", 11, size.c_str(), static_cast<int>(size.size()));
    MVTP_dystr *text = MVTP_dystr_new("", 0);
    MVTP_array *index = MVTP_strarray_new();
    bool ok = text && index;
    if (ok) {
        MVTP_dictionary_text(db->header->dict, text);
        out.WriteInt(MVTP_dystr_sz(text));
        out.Write(MVTP_dystr_cstr(text), MVTP_dystr_sz(text));
        // The first record follows the header's length word and text. With only the two sizes in
        // the header the text is 35 bytes, so blocks of 10 and 20 bytes get offsets 68 and 82, and
        // the index starts at 106, as MVTP_header_index_offset computes it.
        long long at = MVTP_TPDB_RECORD_START + 4 + db->header->len;
        for (int i = 0; i < blocks; ++i) {
            auto *b = static_cast<MVTP_fixedbuf *>(MVTP_voidparray_idx(db->queue, i));
            std::string off = Num(at);
            MVTP_str2str_add(index, MVTP_strarray_idx(db->qnames, i), -1, off.c_str(), static_cast<int>(off.size()));
            out.WriteInt(b->size);
            out.Write(b->buf, b->size);
            at += b->size + 4LL;
        }
        // The header text has been written, so its buffer is used again for the index, which can
        // be composed only now that all offsets are known.
        MVTP_dystr_clear(text);
        MVTP_dictionary_text(index, text);
        out.WriteInt(MVTP_dystr_sz(text));
        out.Write(MVTP_dystr_cstr(text), MVTP_dystr_sz(text));
    }
    if (text) MVTP_dystr_delete(text);
    if (index) MVTP_strarray_delete(index);
    // Without a commit the destructor of out removes the temporary file and the old target stays.
    // The queue is kept either way until MVTP_tpdb_serial_clear or the deletion of the database.
    if (!ok || !out.Commit()) {
        Log(db, kWriteError, "Database file not written", path);
        return 0;
    }
    return 1;
}
