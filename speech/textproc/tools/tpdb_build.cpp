// tpdb_build <source directory> <database file>
//
// Writes a language database from a directory of object sources through the library's own
// write functions. Each file "<TYPE>.<NAME>.<kind>" becomes the object "<TYPE>:<NAME>", in
// file-name order; its kind says how it is serialised:
//   xml   a configuration document (TPOBJ_CONFIG)
//   map   "name code" lines of a code map (TPOBJ_QZPHONEMAP, TPOBJ_QZPOSMAP), "key value"
//         lines of the reduction table and archiphone rules (TPOBJ_RRULES, TPOBJ_ARCHIS);
//         "#" lines are comments
//   map   also "pattern replacement" lines of a Japanese accent rule table (TPOBJ_JPACCENT),
//         in rule order
//   xml   a rule set in the XML rule language (TPOBJ_NRULES); a pattern that does not
//         compile or a component without a target fails the build
//   txt   abbreviation lines "abbreviation flag expansion" (TPOBJ_ABBREV)
//   txt   a hash lexicon's text as it is stored: a header line, then "word entry" lines
//         (TPOBJ_LEXHASH)
//   txt   "word<TAB>entry" lines of a compressed lexicon (TPOBJ_LEXCOMP); "#" lines are
//         comments
//   txt   a lexicon manager's "name:kind" list (TPOBJ_LEXMGR)
//   txt   a compact tree description (TPOBJ_CCART); counts or node order that do not
//         hold fail the build
//   lts   a general letter-to-sound tree file, packed into compact trees (TPOBJ_CCART)
//   txt   nucleus ("N_" lines) and onset lines of the syllabification table (TPOBJ_SYLMAX)
//   txt   the tagger model's sections (TPOBJ_POSTAGS); break rules "key L0 T0 L1 T1" (TPOBJ_PBREAK);
//         phrase rules "left_right score" (TPOBJ_PRULES)
//   map   also "key value" lines of the set map (TPOBJ_POSSETS) and the homograph table
//         (TPOBJ_HOMTAGS)
//   txt   a word disambiguation context table (TPOBJ_DISAMCTXT): the class count N on
//         the first line, then one cost a line in the third field, row by row
//   map   "key value" lines of TPOBJ_HEADER.DEFAULT are entries of the database's header
//         (such as LANGUAGE and REGION), not an object
//   raw   the file's bytes are the serialised object as they are
// Files whose names begin with "." are skipped. Exit status 0, or 1 with a message.
#include <mvtp/abbrev.h>
#include <mvtp/ccart.h>
#include <mvtp/disamctxt.h>
#include <mvtp/maxonset.h>
#include <mvtp/dystr.h>
#include <mvtp/lexmgr.h>
#include <mvtp/nrules.h>
#include <mvtp/pbreak.h>
#include <mvtp/pos.h>
#include <mvtp/io.h>
#include <mvtp/strutil.h>
#include <mvtp/tpdb.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../base/tools/complkp_builder.h"

namespace fs = std::filesystem;

namespace {

struct Source {
    std::string object;  // TYPE:NAME
    std::string kind;
    fs::path path;
};

bool Parse(const fs::path &path, Source *out) {
    std::string file = path.filename().string();
    size_t first = file.find('.'), last = file.rfind('.');
    if (first == std::string::npos || first == 0 || last == first) return false;
    out->object = file.substr(0, first) + ":" + file.substr(first + 1, last - first - 1);
    out->kind = file.substr(last + 1);
    out->path = path;
    return true;
}

bool ReadAll(const fs::path &path, std::string *bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The readers report every entry on standard output; a build shows its errors only.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(1);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }

private:
    int saved_;
};

// A block of the size a writer asks for, filled by it (write(null) gives the size).
template <typename Write>
MVTP_fixedbuf *Written(Write write) {
    int size = write(nullptr);
    MVTP_fixedbuf *b = size > 0 ? MVTP_fixedbuf_new(size) : nullptr;
    if (b && !write(b->buf)) {
        MVTP_fixedbuf_delete(b);
        b = nullptr;
    }
    return b;
}

// The same through an object type's writer; null for no object.
MVTP_fixedbuf *Written(MVTP_tpobj_write_fn write, void *obj) {
    if (!obj) return nullptr;
    return Written([write, obj](char *dst) { return write(obj, dst, nullptr); });
}

// Lexicons and managers: the hash lexicon's text is stored as it is; a compressed
// lexicon's pairs are coded into a compact lookup image; a manager goes through its writer.
MVTP_fixedbuf *SerialiseLexicon(int type, const std::string &bytes, std::string *error) {
    if (bytes.find('\0') != std::string::npos) {
        *error = "a lexicon text holds no NUL byte";
        return nullptr;
    }
    if (type == TPOBJ_LEXHASH) return MVTP_fixedbuf_frombytes(bytes.data(), static_cast<int>(bytes.size()));
    if (type == TPOBJ_LEXMGR) {
        MVTP_lexmgr *m = MVTP_deserialise_lexmgr(bytes.c_str(), static_cast<int>(bytes.size()));
        MVTP_fixedbuf *b = Written(MVTP_tpobj_lexmgr_write, m);
        MVTP_lexmgr_delete(m);
        if (!b) *error = "not a lexicon manager";
        return b;
    }
    mvtp::Pairs pairs;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t eol = bytes.find('\n', at);
        std::string line = bytes.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? bytes.size() : eol + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            *error = "a compressed lexicon line is not word<TAB>entry: " + line;
            return nullptr;
        }
        pairs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    // Entries are grouped by their words' first bytes: two, or as many as the longest first
    // character takes (up to four). Two bytes of a Chinese or Japanese character are shared
    // by thousands of words, whose block every lookup then decodes in turn.
    int spec = 2;
    for (const auto &pair : pairs) spec = std::max(spec, std::min(4, MVTP_u8_seqlen(pair.first.c_str())));
    MVTP_complkp *c = nullptr;
    {
        QuietStdout quiet;
        mvtp::ComplkpBuilder builder(pairs, spec);
        c = pairs.empty() ? nullptr : builder.Build();
    }
    int n = c ? MVTP_tpobj_complkp_write(c, nullptr, nullptr) : 0;
    std::string image(static_cast<size_t>(n > 0 ? n : 0), '\0');
    bool ok = n > 0 && MVTP_tpobj_complkp_write(c, image.data(), nullptr);
    MVTP_complkp_delete(c);
    if (!ok) {
        *error = "not a compressed lexicon";
        return nullptr;
    }
    return MVTP_fixedbuf_frombytes(image.data(), static_cast<int>(image.size()));
}

// An object built from its text form, serialised through its type's writer and freed.
template <typename T, typename DeleteFn>
MVTP_fixedbuf *Compile(T *obj, int type, DeleteFn del) {
    MVTP_fixedbuf *b = Written(MVTP_TPOBJ_WRITE[type], obj);
    if (obj) del(obj);
    return b;
}

// The object's serialised form through its type's writer.
MVTP_fixedbuf *Serialise(const Source &s, const std::string &bytes, std::string *error) {
    if (s.kind == "raw") return MVTP_fixedbuf_frombytes(bytes.data(), static_cast<int>(bytes.size()));
    int type = MVTP_tpobj_type(s.object.c_str(), -1);
    if (s.kind == "xml" && type == TPOBJ_CONFIG) {
        if (bytes.find('\0') != std::string::npos) {
            *error = "a configuration holds no NUL byte";
            return nullptr;
        }
        return Written(MVTP_tpobj_config_write, const_cast<char *>(bytes.c_str()));
    }
    if (s.kind == "xml" && type == TPOBJ_NRULES) {
        MVTP_logger *log = nullptr;
        MVTP_nrules *set = nullptr;
        {
            QuietStdout quiet;
            log = MVTP_logger_new("NRULES", 6, nullptr);
            if (log) {
                log->store = 1;
                log->tostdout = 0;
            }
            set = MVTP_deserialise_nrules(log, bytes.c_str());
        }
        int errors = 0;
        for (int i = 0; i < MVTP_logger_no_errors(log); ++i)
            if (MVTP_logger_error_type(log, i) == 14) {
                std::fprintf(stderr, "tpdb_build: %s: %s\n", s.path.c_str(), MVTP_logger_error_msg(log, i));
                ++errors;
            }
        int patterns = set ? MVTP_voidparray_sz(set->rgx) : 0;
        for (int i = 0; i < patterns; ++i)
            if (!MVTP_voidparray_idx(set->rgx, i)) ++errors;
        if (set) set->logger = nullptr;
        MVTP_fixedbuf *b = nullptr;
        if (set && errors == 0) {
            b = Written(MVTP_tpobj_nrules_write, set);
        }
        MVTP_nrules_delete(set);
        MVTP_logger_delete(log);
        if (!b) *error = "not a sound rule set";
        return b;
    }
    if (s.kind == "txt" && type == TPOBJ_ABBREV) {
        MVTP_abbdict *d = nullptr;
        {
            QuietStdout quiet;
            d = MVTP_deserialise_abbrev(bytes.c_str());
        }
        MVTP_fixedbuf *b = Written(MVTP_tpobj_abbrev_write, d);
        MVTP_abbdict_delete(d);
        if (!b) *error = "not an abbreviation list";
        return b;
    }
    if (s.kind == "txt" && (type == TPOBJ_POSTAGS || type == TPOBJ_PBREAK || type == TPOBJ_PRULES)) {
        MVTP_fixedbuf *b = type == TPOBJ_POSTAGS  ? Compile(MVTP_deserialise_pos(bytes.c_str()), type, MVTP_pos_delete)
                           : type == TPOBJ_PBREAK ? Compile(MVTP_deserialise_pbreak(bytes.c_str()), type, MVTP_pbreak_delete)
                                                  : Compile(MVTP_deserialise_prules(bytes.c_str()), type, MVTP_prules_delete);
        if (!b) *error = "not a table of this type (a key longer than 254 bytes?)";
        return b;
    }
    if (s.kind == "txt" && type == TPOBJ_SYLMAX) {
        MVTP_maxonset *t = nullptr;
        {
            QuietStdout quiet;
            t = MVTP_deserialise_maxonset(bytes.c_str());
        }
        MVTP_fixedbuf *b = Written(MVTP_tpobj_sylmax_write, t);
        MVTP_maxonset_delete(t);
        if (!b) *error = "not a syllabification table";
        return b;
    }
    // The plain-stream build this tool links is the older library, whose registry lacks
    // the context tables' and accent tables' types: they are known by name.
    if (s.kind == "txt" && s.object.rfind("TPOBJ_DISAMCTXT:", 0) == 0) {
        MVTP_disamctxt *t = MVTP_deserialise_disamctxt(bytes.c_str());
        MVTP_fixedbuf *b = t ? Written([t](char *dst) { return MVTP_disamctxt_write(t, dst, nullptr); }) : nullptr;
        MVTP_disamctxt_delete(t);
        if (!b) *error = "not a context table";
        return b;
    }
    // The accent tables are string maps in the code maps' record.
    bool accent_table = s.object.rfind("TPOBJ_JPACCENT:", 0) == 0;
    if (s.kind == "map" && (type == TPOBJ_QZPHONEMAP || type == TPOBJ_QZPOSMAP || type == TPOBJ_RRULES ||
                            type == TPOBJ_ARCHIS || type == TPOBJ_POSSETS || type == TPOBJ_HOMTAGS || accent_table)) {
        MVTP_hashstrarray *m = MVTP_deserialise_hashstrarray(bytes.c_str());
        MVTP_fixedbuf *b = Written(accent_table ? MVTP_tpobj_qzposmap_write : MVTP_TPOBJ_WRITE[type], m);
        MVTP_hashstrarray_delete(m);
        if (!b) *error = "not a code map";
        return b;
    }
    if (s.kind == "txt" && (type == TPOBJ_LEXHASH || type == TPOBJ_LEXCOMP || type == TPOBJ_LEXMGR))
        return SerialiseLexicon(type, bytes, error);
    if ((s.kind == "txt" || s.kind == "lts") && type == TPOBJ_CCART) {
        MVTP_ccart *c = nullptr;
        {
            QuietStdout quiet;
            if (s.kind == "txt") {
                c = MVTP_deserialise_ccart(bytes.c_str());
            } else {
                MVTP_lts *trees = MVTPPy_lts_load(s.path.c_str());
                c = MVTP_ccart_new(trees);
                MVTP_lts_delete(trees);
            }
        }
        MVTP_fixedbuf *b = c ? Written([c](char *dst) {
            return dst ? (MVTP_ccart_write(c, dst, nullptr) ? 1 : 0) : MVTP_ccart_write_sz(c);
        }) : nullptr;
        MVTP_ccart_delete(c);
        if (!b) *error = s.kind == "txt" ? "not a compact tree description" : "not a letter-to-sound tree file";
        return b;
    }
    *error = "no writer for kind '" + s.kind + "' of this type";
    return nullptr;
}

// Header entries from "key value" lines; "#" lines are comments.
bool SetHeader(MVTP_tpdb *db, const std::string &bytes, std::string *error) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t eol = bytes.find('\n', at);
        std::string line = bytes.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? bytes.size() : eol + 1;
        size_t key = line.find_first_not_of(" \t\r");
        if (key == std::string::npos || line[key] == '#') continue;
        size_t key_end = line.find_first_of(" \t", key);
        size_t value = key_end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", key_end);
        size_t value_end = value == std::string::npos ? std::string::npos : line.find_first_of(" \t\r", value);
        if (value == std::string::npos || (value_end != std::string::npos && line.find_first_not_of(" \t\r", value_end) != std::string::npos)) {
            *error = "a header line is not \"key value\": " + line;
            return false;
        }
        std::string k = line.substr(key, key_end - key), v = line.substr(value, value_end == std::string::npos ? std::string::npos : value_end - value);
        MVTP_tpdb_header_setval(db, k.c_str(), static_cast<int>(k.size()), v.c_str(), static_cast<int>(v.size()));
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tpdb_build <source directory> <database file>\n");
        return 1;
    }
    std::vector<Source> sources;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(argv[1], ec)) {
        if (entry.path().filename().string().rfind('.', 0) == 0 || !entry.is_regular_file()) continue;
        Source s;
        if (!Parse(entry.path(), &s)) {
            std::fprintf(stderr, "tpdb_build: %s is not named <TYPE>.<NAME>.<kind>\n", entry.path().c_str());
            return 1;
        }
        sources.push_back(s);
    }
    if (ec) {
        std::fprintf(stderr, "tpdb_build: cannot read %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    std::sort(sources.begin(), sources.end(), [](const Source &a, const Source &b) { return a.path < b.path; });

    MVTP_tpdb *db = MVTP_tpdb_new(nullptr);
    if (!db) return 1;
    int status = 0;
    for (const Source &s : sources) {
        std::string bytes, error;
        MVTP_fixedbuf *block = nullptr;
        if (!ReadAll(s.path, &bytes)) {
            error = "cannot be read";
        } else if (s.object == "TPOBJ_HEADER:DEFAULT" && s.kind == "map") {
            if (SetHeader(db, bytes, &error)) continue;
        } else {
            block = Serialise(s, bytes, &error);
        }
        if (!block || !MVTP_tpobj_serialisequeue(db, block, s.object.c_str())) {
            std::fprintf(stderr, "tpdb_build: %s: %s\n", s.path.c_str(), error.empty() ? "not queued" : error.c_str());
            status = 1;
            break;
        }
    }
    if (status == 0 && !MVTP_tpdb_write_serial(db, argv[2])) {
        std::fprintf(stderr, "tpdb_build: cannot write %s\n", argv[2]);
        status = 1;
    }
    MVTP_tpdb_delete(db);
    return status;
}
