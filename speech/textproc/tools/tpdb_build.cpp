// tpdb_build <source directory> <database file>
//
// Writes a language database from a directory of object sources through the library's own
// write functions. Each file "<TYPE>.<NAME>.<kind>" becomes the object "<TYPE>:<NAME>", in
// file-name order; its kind says how it is serialised:
//   xml   a configuration document (TPOBJ_CONFIG)
//   map   "name code" lines of a code map (TPOBJ_QZPHONEMAP, TPOBJ_QZPOSMAP), or "pattern
//         replacement" lines of a Japanese accent rule table (TPOBJ_JPACCENT), in rule
//         order; "#" lines are comments
//   xml   a rule set in the XML rule language (TPOBJ_NRULES); a pattern that does not
//         compile or a component without a target fails the build
//   txt   abbreviation lines "abbreviation flag expansion" (TPOBJ_ABBREV)
//   raw   the file's bytes are the serialised object as they are
// Files whose names begin with "." are skipped. Exit status 0, or 1 with a message.
#include <mvtp/abbrev.h>
#include <mvtp/dystr.h>
#include <mvtp/nrules.h>
#include <mvtp/io.h>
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

// The object's serialised form through its type's writer.
MVTP_fixedbuf *Serialise(const Source &s, const std::string &bytes, std::string *error) {
    if (s.kind == "raw") return MVTP_fixedbuf_frombytes(bytes.data(), static_cast<int>(bytes.size()));
    int type = MVTP_tpobj_type(s.object.c_str(), -1);
    if (s.kind == "xml" && type == TPOBJ_CONFIG) {
        if (bytes.find('\0') != std::string::npos) {
            *error = "a configuration holds no NUL byte";
            return nullptr;
        }
        void *text = const_cast<char *>(bytes.c_str());
        MVTP_fixedbuf *b = MVTP_fixedbuf_new(MVTP_tpobj_config_write(text, nullptr, nullptr));
        if (b && !MVTP_tpobj_config_write(text, b->buf, nullptr)) {
            MVTP_fixedbuf_delete(b);
            b = nullptr;
        }
        return b;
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
            b = MVTP_fixedbuf_new(MVTP_tpobj_nrules_write(set, nullptr, nullptr));
            if (b && !MVTP_tpobj_nrules_write(set, b->buf, nullptr)) {
                MVTP_fixedbuf_delete(b);
                b = nullptr;
            }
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
        MVTP_fixedbuf *b = d ? MVTP_fixedbuf_new(MVTP_tpobj_abbrev_write(d, nullptr, nullptr)) : nullptr;
        if (b && !MVTP_tpobj_abbrev_write(d, b->buf, nullptr)) {
            MVTP_fixedbuf_delete(b);
            b = nullptr;
        }
        MVTP_abbdict_delete(d);
        if (!b) *error = "not an abbreviation list";
        return b;
    }
    // The accent tables are string maps in the code maps' record; the plain-stream build
    // this tool links is the older library, whose registry lacks their type.
    bool accent_table = s.object.rfind("TPOBJ_JPACCENT:", 0) == 0;
    if (s.kind == "map" && (type == TPOBJ_QZPHONEMAP || type == TPOBJ_QZPOSMAP || accent_table)) {
        MVTP_tpobj_write_fn write = accent_table ? MVTP_tpobj_qzposmap_write : MVTP_TPOBJ_WRITE[type];
        MVTP_hashstrarray *m = MVTP_deserialise_hashstrarray(bytes.c_str());
        MVTP_fixedbuf *b = m ? MVTP_fixedbuf_new(write(m, nullptr, nullptr)) : nullptr;
        if (b && !write(m, b->buf, nullptr)) {
            MVTP_fixedbuf_delete(b);
            b = nullptr;
        }
        MVTP_hashstrarray_delete(m);
        if (!b) *error = "not a code map";
        return b;
    }
    *error = "no writer for kind '" + s.kind + "' of this type";
    return nullptr;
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
        if (!ReadAll(s.path, &bytes))
            error = "cannot be read";
        else
            block = Serialise(s, bytes, &error);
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
