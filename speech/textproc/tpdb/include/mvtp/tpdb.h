// The language database: one file of length-prefixed object records between a header and
// an index dictionary. A tpdb opens it, loads the objects its configuration names through
// the per-type function tables, and hands them to the pipeline modules by name; it also
// writes such a file from serialised blocks queued in memory.
#pragma once

#include <mvtp/array.h>
#include <mvtp/config.h>
#include <mvtp/dystr.h>
#include <mvtp/io.h>
#include <mvtp/logger.h>

#include <cstdint>
#include <cstdio>

constexpr char MVTP_TPDB_MAGIC[] = "QZ ELECTRONICS DICDB v1.0";
constexpr int MVTP_TPDB_MAGIC_LEN = 25;
constexpr int MVTP_TPDB_RECORD_START = 29;  // the header's length word

// Object types, in registry order (the index of a type is its position).
enum {
    TPOBJ_ABBREV,
    TPOBJ_ARCHIS,
    TPOBJ_CARTLTS,
    TPOBJ_CCART,
    TPOBJ_CONFIG,
#if !MVTP_OLDER_VERSION
    TPOBJ_DISAMCTXT,
#endif
    TPOBJ_HEADER,
    TPOBJ_HOMTAGS,
    TPOBJ_INDEX,
#if !MVTP_OLDER_VERSION
    TPOBJ_JPACCENT,
#endif
    TPOBJ_LEXCOMP,
    TPOBJ_LEXHASH,
    TPOBJ_LEXMGR,
    TPOBJ_QZPHONEMAP,
    TPOBJ_QZPOSMAP,
    TPOBJ_LTSMGR,
    TPOBJ_NRULES,
    TPOBJ_PBREAK,
    TPOBJ_POSSETS,
    TPOBJ_POSTAGS,
    TPOBJ_PRULES,
    TPOBJ_RRULES,
    TPOBJ_SYLMAX,
    MVTP_TPOBJ_COUNT
};

struct MVTP_tpdb;

// load (database, offset of the record's length word): the new object, or null.
typedef void *(*MVTP_tpobj_load_fn)(MVTP_tpdb *db, int offset);
// pstload (database, object): runs once every object is loaded. 1 or 0.
typedef int (*MVTP_tpobj_pstload_fn)(MVTP_tpdb *db, void *obj);
typedef void (*MVTP_tpobj_delete_fn)(void *obj);
// write (object, destination or null, context): the serialised size when dst is null,
// else 1 after writing (0 on failure). A non-null context asks for swapped integers.
typedef int (*MVTP_tpobj_write_fn)(void *obj, char *dst, const void *ctx);

extern const char *const MVTP_TPOBJ_NAMES[MVTP_TPOBJ_COUNT];
// Entries of types whose loaders are not part of the library yet are null: such objects
// are reported (code 7) and skipped.
extern const MVTP_tpobj_load_fn MVTP_TPOBJ_LOAD[MVTP_TPOBJ_COUNT];
extern const MVTP_tpobj_pstload_fn MVTP_TPOBJ_PSTLOAD[MVTP_TPOBJ_COUNT];
extern const MVTP_tpobj_delete_fn MVTP_TPOBJ_DELETE[MVTP_TPOBJ_COUNT];
extern const MVTP_tpobj_write_fn MVTP_TPOBJ_WRITE[MVTP_TPOBJ_COUNT];

// The registry index of the type part of an object name ("TYPE:NAME" or "TYPE"), or -1.
int MVTP_tpobj_type(const char *name, int len);

// Pieces of the database's default configuration, ending with an empty string.
extern const char *const TPDB_DEFAULT_CONFIG[];

struct MVTP_tpdb_header {
    char *name;        // "TPOBJ_HEADER"
    MVTP_tpdb *db;     // owning database
    MVTP_array *dict;  // str2str
    int32_t len;       // bytes of the dictionary text
};

struct MVTP_tpdb {
    MVTP_tpdb_header *header;
    MVTP_array *index;    // str2str: object name -> decimal record offset
    MVTP_array *tpdata;   // string array of name prefixes to load
    MVTP_array *names;    // string array of loaded names, in load order
    MVTP_array *objects;  // pointers, parallel to names
    MVTP_array *queue;    // pointers to MVTP_fixedbuf blocks, or null
    MVTP_array *qnames;   // string array parallel to queue, or null
    MVTP_configsettings *settings;
    MVTP_logger *logger;
    FILE *file;           // the source every read goes through
    int owns_file;        // 1 when the database opened the file itself
    int opened;
    int littleendian;     // the system's byte order flag
    int swap;             // 1 when the file's byte-order word is not 1
    char *custom_abbrev;  // configured file names, or null
    char *custom_lexicon;
    char *datadir;        // directory of the loaded file, where custom files must lie
    // Reads of the record being loaded stay inside [rec_start, rec_end); rec_end 0 while
    // no record is being loaded (the file's size bounds the reads then).
    int64_t rec_start;
    int64_t rec_end;
    int64_t pos;          // reading position as the database tracks it
    int64_t size;         // bytes in the file
    MVTP_array *replaced; // abbreviation dictionaries taken out by a replacement, or null
};

MVTP_configsettings *MVTP_tpdb_config_settings(const char *path, int *missing);
MVTP_tpdb *MVTP_tpdb_new(const char *config_path);
int MVTP_tpdb_load(MVTP_tpdb *db, const char *path);
int MVTP_tpdb_opendb(MVTP_tpdb *db, const char *path);
void *MVTP_tpdb_get_tpdata(MVTP_tpdb *db, const char *name);
void MVTP_tpdb_delete(MVTP_tpdb *db);
void *TPDB_tpdb_deserialise_object(MVTP_tpdb *db, const char *name);

int MVTP_record_start(void);
int MVTP_header_index_offset(const MVTP_tpdb_header *h);

// Record reads for the object loaders. An offset above 0 seeks there first. A read that
// would leave the record being loaded (or the file) fails: MVTP_read_int gives 0 and sets
// *ok to 0 when ok is given; MVTP_read_chars gives null.
int32_t MVTP_read_int(MVTP_tpdb *db, int offset, int *ok = nullptr);
char *MVTP_read_chars(MVTP_tpdb *db, int n, int offset);  // NUL-terminated; MVTP_free it
// The same n bytes kept as stored (MVTP_fview_take): 1, or 0 with nothing held.
int MVTP_read_view(MVTP_tpdb *db, int64_t n, int offset, MVTP_fview *v);
// The length word of the record at offset, or -1 when it cannot be read.
int MVTP_read_record_length(MVTP_tpdb *db, int offset);

// Dictionary texts: a count line, then "key = value" lines.
int MVTP_strarraydict_read(FILE *file, MVTP_array **out, MVTP_tpdb *db, char *line);
MVTP_array *MVTP_deserialise_dictionary(const char *text, int len);
int MVTP_dictionary_text_sz(const MVTP_array *dict);
// Appends the text of the dictionary to out.
int MVTP_dictionary_text(const MVTP_array *dict, MVTP_dystr *out);

const char *MVTP_tpdb_header_val(MVTP_tpdb *db, const char *key, int len);
int MVTP_tpdb_header_setval(MVTP_tpdb *db, const char *key, int klen, const char *val, int vlen);
int MVTP_tpdb_log_index(MVTP_tpdb *db);

// Custom files named by the configuration: a plain file name inside the database's directory.
void *MVTP_tpdb_load_custom_abbrev(MVTP_logger *l, const char *path);
void *MVTP_tpdb_load_custom_lexicon(MVTP_logger *l, const char *path);

// The default abbreviation dictionary: a lookup (the expansion or null, *flag 1 when the
// abbreviation takes a following full stop) and its text form written to path (0 without
// one or when the file cannot be written).
const char *MVTP_tpdb_lookup_abbrev(MVTP_tpdb *db, const char *text, int len, int *flag);
int MVTP_tpdb_write_abbrev(MVTP_tpdb *db, const char *path);
// Loads an abbreviation file as "TPOBJ_ABBREV:" and the upper-cased name, in place of an
// object already registered under it. 0 when the file does not exist.
int MVTP_tpdb_replace_abbreviations(MVTP_tpdb *db, const char *path, const char *name);
int MVTP_tpdb_replace_custom_abbreviations(MVTP_tpdb *db, const char *path);

// Writing: queue serialised blocks, then write them as one database file.
// The database takes the block over (also when queueing fails).
int MVTP_tpobj_serialisequeue(MVTP_tpdb *db, MVTP_fixedbuf *block, const char *name);
int MVTP_tpdb_write_serial(MVTP_tpdb *db, const char *path);
void MVTP_tpdb_serial_clear(MVTP_tpdb *db);

// The configuration text object.
void *MVTP_tpobj_config_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_config_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_config_delete(void *obj);
int MVTP_tpobj_config_write(void *text, char *dst, const void *ctx);

// The phone and part-of-speech maps (string maps of name to decimal code).
void *MVTP_tpobj_qzphonemap_load(MVTP_tpdb *db, int offset);
void *MVTP_tpobj_qzposmap_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_qzphonemap_pstload(MVTP_tpdb *db, void *obj);
int MVTP_tpobj_qzposmap_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_qzphonemap_delete(void *obj);
void MVTP_tpobj_qzposmap_delete(void *obj);
int MVTP_tpobj_qzphonemap_write(void *obj, char *dst, const void *ctx);
int MVTP_tpobj_qzposmap_write(void *obj, char *dst, const void *ctx);

// The normalisation rule set and the abbreviation dictionaries.
void *MVTP_tpobj_nrules_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_nrules_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_nrules_delete(void *obj);
int MVTP_tpobj_nrules_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_abbrev_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_abbrev_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_abbrev_delete(void *obj);
int MVTP_tpobj_abbrev_write(void *obj, char *dst, const void *ctx);

#if !MVTP_OLDER_VERSION
// The Japanese accent rule tables (string maps of rule pattern to replacement).
void *MVTP_tpobj_jpaccent_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_jpaccent_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_jpaccent_delete(void *obj);
int MVTP_tpobj_jpaccent_write(void *obj, char *dst, const void *ctx);
// The word disambiguation context table (mvtp/disamctxt.h).
void *MVTP_tpobj_disamctxt_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_disamctxt_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_disamctxt_delete(void *obj);
int MVTP_tpobj_disamctxt_write(void *obj, char *dst, const void *ctx);
#endif

// Letter-to-sound tree sets and the manager (mvtp/lts.h); neither is written back.
void *MVTP_tpobj_cartlts_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_cartlts_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_cartlts_delete(void *obj);
int MVTP_tpobj_cartlts_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_ltsmgr_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_ltsmgr_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_ltsmgr_delete(void *obj);
int MVTP_tpobj_ltsmgr_write(void *obj, char *dst, const void *ctx);
// The walk of TPOBJ_CARTLTS:DEFAULT over a word, or null without that object.
const char *MVTP_lts_test(MVTP_tpdb *db, const char *word, int trace);

// Lexicon objects (mvtp/lexmgr.h): hash and compressed lexicons and their managers; only
// managers are written back. The manager of the database is TPOBJ_LEXMGR:DEFAULT.
struct MVTP_lexmgr;
struct MVTP_complkp_lkp;
void *MVTP_tpobj_lexmgr_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_lexmgr_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_lexmgr_delete(void *obj);
int MVTP_tpobj_lexmgr_write(void *obj, char *dst, const void *ctx);
int MVTPPy_lexmgr_write(MVTP_lexmgr *m, MVTP_fixedbuf *out);
void *MVTP_tpobj_lexhash_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_lexhash_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_lexhash_delete(void *obj);
int MVTP_tpobj_lexhash_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_lexcomp_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_lexcomp_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_lexcomp_delete(void *obj);
int MVTP_tpobj_lexcomp_write(void *obj, char *dst, const void *ctx);
MVTP_lexmgr *MVTP_lexmgr_getlmgr(MVTP_tpdb *db);
MVTP_complkp_lkp *MVTP_lexmgr_getlkp(MVTP_tpdb *db);  // the caller's, sized for the manager
int MVTP_lexmgr_get_idxlen(MVTP_tpdb *db);
// An empty lexname or entryname means none.
const char *MVTP_lexmgr_test(MVTP_tpdb *db, const char *word, const char *lexname, const char *entryname,
                             MVTP_complkp_lkp *state);
// Adds a lexicon file (type 0 text, 1 compressed) to the database and to m, in place of a
// database lexicon of the same name. 1, or 0 with nothing changed.
int MVTP_lexmgr_add_lexicon(MVTP_tpdb *db, MVTP_lexmgr *m, const char *path, const char *name, int position,
                            int type);
// The same for the database's own manager; type 3 detects the kind.
int MVTP_tpdb_add_lexicon_type(MVTP_tpdb *db, const char *path, const char *name, int position, int type);
int MVTP_tpdb_add_lexicon(MVTP_tpdb *db, const char *path, const char *name, int position);
int MVTP_tpdb_replace_custom_lexicon(MVTP_tpdb *db, const char *path);
// "TPOBJ_LEXCOMP:SYSTEM" as "word<TAB>entry" lines; 1 when the database has none.
int MVTP_tpdb_write_system_lexicon(MVTP_tpdb *db, const char *path);
#if MVTP_OLDER_VERSION
// Word segmentation of text through TPOBJ_LEXMGR:DEFAULT with buffers for n words.
int MVTP_disam_test(MVTP_tpdb *db, const char *text, int n);
#else
// Builds a lookup state of the database's manager and buffers for n entries, and frees
// them: 0 (the text is not looked at).
int MVTP_disam_test(MVTP_tpdb *db, const char *ignored, int n);
#endif

// Compact letter-to-sound trees (mvtp/ccart.h); not written back.
void *MVTP_tpobj_ccart_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_ccart_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_ccart_delete(void *obj);
int MVTP_tpobj_ccart_write(void *obj, char *dst, const void *ctx);
// TPOBJ_CCART:DEFAULT over a word with the database's logger, or null without that object.
const char *MVTP_ccart_test(MVTP_tpdb *db, const char *word, int trace);

// The reduction table and the archiphone rules (string maps), and the syllabification
// table (mvtp/maxonset.h); all three are written back.
void *MVTP_tpobj_rrules_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_rrules_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_rrules_delete(void *obj);
int MVTP_tpobj_rrules_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_archis_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_archis_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_archis_delete(void *obj);
int MVTP_tpobj_archis_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_sylmax_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_sylmax_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_sylmax_delete(void *obj);
int MVTP_tpobj_sylmax_write(void *obj, char *dst, const void *ctx);

// Header and index objects.
void *MVTP_tpobj_header_load(MVTP_tpdb *db, int offset);
void *MVTP_tpobj_index_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_header_pstload(MVTP_tpdb *db, void *obj);
int MVTP_tpobj_index_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_header_delete(void *obj);
void MVTP_tpobj_index_delete(void *obj);
int MVTP_tpobj_header_write(void *obj, char *dst, const void *ctx);
int MVTP_tpobj_index_write(void *obj, char *dst, const void *ctx);

// The tagging and phrasing objects: the homograph table and the set map (string maps),
// the part-of-speech model, the break table and the phrase-rule table (mvtp/pos.h,
// mvtp/pbreak.h).
void *MVTP_tpobj_homtags_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_homtags_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_homtags_delete(void *obj);
int MVTP_tpobj_homtags_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_possets_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_possets_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_possets_delete(void *obj);
int MVTP_tpobj_possets_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_postags_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_postags_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_postags_delete(void *obj);
int MVTP_tpobj_postags_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_pbreak_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_pbreak_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_pbreak_delete(void *obj);
int MVTP_tpobj_pbreak_write(void *obj, char *dst, const void *ctx);
void *MVTP_tpobj_prules_load(MVTP_tpdb *db, int offset);
int MVTP_tpobj_prules_pstload(MVTP_tpdb *db, void *obj);
void MVTP_tpobj_prules_delete(void *obj);
int MVTP_tpobj_prules_write(void *obj, char *dst, const void *ctx);
// The lexicon of TPOBJ_POSTAGS:DEFAULT, or null.
MVTP_dict *TEMP_pos_dict(MVTP_tpdb *db);
