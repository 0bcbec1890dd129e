// Database file tools. Each reads the header, the index and the records of the file it
// opened, checks every length and offset against that file, and writes its output through
// a temporary file that replaces the output only when all of it was written.
#include <mvtp/tpdb_io.h>

#include <mvtp/tpdb.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "decimal_text.h"
#include "output_file.h"

namespace {

using mvtp::Num;

constexpr int kPiece = 256;
constexpr int kMaxName = 100;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Filled in stages: Check sets size and swap, then ReadTexts sets header, maindb, index_at and
// index. The helpers that use those later fields count on ReadTexts having returned OK.
struct Db {
    FILE *f = nullptr;
    // True only when Open opened the file here; a stream passed in by a caller stays open when the
    // Db goes away.
    bool owns = false;
    int64_t size = 0;
    bool swap = false;
    std::string header;
    int64_t maindb = 0;
    int64_t index_at = 0;  // the index record's length word
    std::string index;

    ~Db() {
        if (owns && f) std::fclose(f);
    }
    // The first record follows the header's length word and text, so this moves whenever the
    // header text changes size.
    int64_t records() const { return MVTP_TPDB_RECORD_START + 4 + static_cast<int64_t>(header.size()); }
};

bool ReadAt(FILE *f, int64_t pos, void *dst, int64_t n) {
    if (pos < 0 || n < 0 || std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0) return false;
    return n == 0 || std::fread(dst, 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
}

bool ReadInt(const Db &db, int64_t pos, int32_t *v) {
    // Comparing pos with size - 4 keeps the sum pos + 4 out of the test, and a file shorter than
    // four bytes fails for every pos.
    if (pos < 0 || pos > db.size - 4 || !ReadAt(db.f, pos, v, 4)) return false;
    if (db.swap) MVTP_swap_bytes(v, 4);
    return true;
}

// A length word and that many bytes, all inside the file.
bool ReadText(const Db &db, int64_t pos, std::string *out) {
    int32_t n = 0;
    // The length is tested against the bytes left in the file before it is used as an allocation
    // size, so a damaged word cannot ask for more than the file holds.
    if (!ReadInt(db, pos, &n) || n < 0 || n > db.size - pos - 4) return false;
    out->assign(static_cast<size_t>(n), '\0');
    return ReadAt(db.f, pos + 4, out->data(), n);
}

// Plain digits only; a sign, a blank, an empty string or a stray character gives -1. The limit of
// 18 digits keeps the result below 10^18, so the multiplication cannot overflow.
long long Decimal(const std::string &s) {
    if (s.empty() || s.size() > 18) return -1;
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The entries of a dictionary text ("count\n" then "key = value\n" lines).
Entries Parse(const std::string &text) {
    // The count line is skipped, not compared with the entries found. "1\nab = 12\n" gives the
    // pair "ab", "12".
    Entries out;
    size_t p = text.find('\n');
    if (p == std::string::npos) return out;
    for (++p; p < text.size();) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        size_t sep = text.find(" = ", p);
        // The first " = " splits the line, so a value may contain another one but a key cannot.
        // The test sep < e stops a line without a separator from borrowing the one of a later
        // line; such a line is dropped.
        if (sep != std::string::npos && sep < e) out.emplace_back(text.substr(p, sep - p), text.substr(sep + 3, e - sep - 3));
        p = e + 1;
    }
    return out;
}

std::string Text(const Entries &entries) {
    // The count is taken from the entries themselves, so adding or dropping one needs no other
    // bookkeeping.
    std::string s = Num(entries.size()) + "\n";
    for (auto &e : entries) s += e.first + " = " + e.second + "\n";
    return s;
}

// Magic and byte-order word: 0, 5, 7 or 8.
int Check(Db &db) {
    if (std::fseek(db.f, 0, SEEK_END) != 0) return MVTP_TPDBIO_SHORT;
    db.size = std::ftell(db.f);
    char magic[MVTP_TPDB_MAGIC_LEN];
    if (db.size < MVTP_TPDB_MAGIC_LEN || !ReadAt(db.f, 0, magic, MVTP_TPDB_MAGIC_LEN) ||
        std::memcmp(magic, MVTP_TPDB_MAGIC, MVTP_TPDB_MAGIC_LEN) != 0)
        return MVTP_TPDBIO_BAD_MAGIC;
    int32_t order = 0;
    // Read raw, not through ReadInt, because swap is not known until this word has been compared
    // with 1.
    if (!ReadAt(db.f, MVTP_TPDB_MAGIC_LEN, &order, 4)) return MVTP_TPDBIO_SHORT;
    db.swap = order != 1;
    return db.swap ? MVTP_TPDBIO_BYTE_ORDER : MVTP_TPDBIO_OK;
}

int Open(const char *path, Db &db) {
    db.f = path ? std::fopen(path, "rb") : nullptr;
    db.owns = db.f != nullptr;
    return db.f ? Check(db) : MVTP_TPDBIO_CANT_OPEN;
}

// Header and index texts: 0 or 8.
int ReadTexts(Db &db) {
    if (!ReadText(db, MVTP_TPDB_RECORD_START, &db.header)) return MVTP_TPDBIO_SHORT;
    // Stays -1 when the header has no MAINDB_SIZE entry, which the range test below then refuses.
    // If the key is repeated, the last one counts.
    db.maindb = -1;
    for (auto &e : Parse(db.header))
        if (e.first == "MAINDB_SIZE") db.maindb = Decimal(e.second);
    if (db.maindb < 0 || db.maindb > db.size) return MVTP_TPDBIO_SHORT;
    db.index_at = db.records() + db.maindb;
    return ReadText(db, db.index_at, &db.index) ? MVTP_TPDBIO_OK : MVTP_TPDBIO_SHORT;
}

// The offset of the entry whose whole key is name: 0 absent, -1 unreadable.
long long Offset(const Db &db, const std::string &name) {
    // The first entry with the name wins. Zero can stand for absent because no record can start
    // there: the magic does.
    for (auto &e : Parse(db.index)) {
        if (e.first != name) continue;
        return e.second.size() > 255 ? -1 : Decimal(e.second);
    }
    return 0;
}

// A record whose length word and bytes lie between the header and the index: its length.
bool Record(const Db &db, long long at, int32_t *n) {
    // Requiring room for the length word before index_at also keeps the subtraction below from
    // going negative. With index_at 200 and a record at 150, the length may be at most 46.
    if (at < db.records() || at > db.index_at - 4 || !ReadInt(db, at, n)) return false;
    return *n >= 0 && *n <= db.index_at - at - 4;
}

// Seeks once and then reads on in sequence, so 600 bytes go out as pieces of 256, 256 and 88. The
// code is set only on failure, and tells a short input from a failed write.
bool Copy(const Db &db, int64_t from, int64_t n, mvtp::OutputFile &out, int *code) {
    char buf[kPiece];
    if (from < 0 || n < 0 || std::fseek(db.f, static_cast<long>(from), SEEK_SET) != 0) {
        *code = MVTP_TPDBIO_SHORT;
        return false;
    }
    while (n > 0) {
        size_t want = static_cast<size_t>(n < kPiece ? n : kPiece);
        if (std::fread(buf, 1, want, db.f) != want) {
            *code = MVTP_TPDBIO_SHORT;
            return false;
        }
        if (!out.Write(buf, static_cast<long>(want))) {
            *code = MVTP_TPDBIO_SHORT_WRITE;
            return false;
        }
        n -= static_cast<int64_t>(want);
    }
    return true;
}

// Names end up in index lines: no blanks, line feeds or " = " inside them.
bool IndexName(const char *name) {
    // The length limit counts bytes. Refusing every blank below is enough to rule out " = " as
    // well.
    if (!name || !*name || std::strlen(name) > kMaxName) return false;
    for (const char *p = name; *p; ++p)
        if (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t') return false;
    return true;
}

MVTP_fixedbuf *TextBuffer(const std::string &s) {
    // One byte more than the text is allocated, but size counts the text alone.
    MVTP_fixedbuf *b = MVTP_fixedbuf_new(static_cast<int>(s.size()) + 1);
    if (!b) return nullptr;
    std::memcpy(b->buf, s.data(), s.size());
    b->size = static_cast<int32_t>(s.size());
    return b;
}

// Opens a database for reading its texts; a file of the other byte order is read swapped.
bool OpenForTexts(const char *path, Db &db) {
    int code = Open(path, db);
    // The byte-order code is accepted here because ReadInt swaps the length words and the texts
    // are plain bytes.
    return (code == MVTP_TPDBIO_OK || code == MVTP_TPDBIO_BYTE_ORDER) && ReadTexts(db) == MVTP_TPDBIO_OK;
}

}  // namespace

// Returns the position of the record's length word. Zero covers an absent name as well as a file
// whose texts cannot be read; -1 means an entry with an unusable offset or one beyond int. The
// caller's stream is left at another position.
int MVTP_tpdb_io_offset(FILE *file, const char *name) {
    if (!file || !name) return 0;
    Db db;
    db.f = file;
    int code = Check(db);
    if ((code != MVTP_TPDBIO_OK && code != MVTP_TPDBIO_BYTE_ORDER) || ReadTexts(db) != MVTP_TPDBIO_OK) return 0;
    long long at = Offset(db, name);
    return at > INT_MAX ? -1 : static_cast<int>(at);
}

// On success the stream stands at the length word, so the caller reads that before the record's
// bytes.
FILE *MVTP_tpdb_io_fpseek(FILE *file, const char *name) {
    int at = MVTP_tpdb_io_offset(file, name);
    if (at <= 0 || std::fseek(file, at, SEEK_SET) != 0) return nullptr;
    return file;
}

FILE *MVTP_tpdb_io_fp(const char *path, const char *name) {
    Db db;
    // A file of the other byte order is refused here, since the caller would read its words
    // straight from the stream. On each failure db still owns the file and closes it.
    if (Open(path, db) != MVTP_TPDBIO_OK || !MVTP_tpdb_io_fpseek(db.f, name)) return nullptr;
    db.owns = false;  // the caller's now
    return db.f;
}

int MVTP_tpdb_obj_extract(const char *path, const char *name, const char *out) {
    Db db;
    int code = Open(path, db);
    if (code != MVTP_TPDBIO_OK) return code;
    if ((code = ReadTexts(db)) != MVTP_TPDBIO_OK) return code;
    long long at = name ? Offset(db, name) : 0;
    if (at == 0) return MVTP_TPDBIO_NOTHING;
    int32_t n = 0;
    if (!Record(db, at, &n)) return MVTP_TPDBIO_SHORT;
    mvtp::OutputFile file;
    // Opened only after the record has passed its checks, so a missing name or a bad offset never
    // touches the output.
    if (!file.Open(out)) return MVTP_TPDBIO_CANT_EXTRACT;
    // Starts four bytes on: the output gets the record's bytes without the length word.
    if (!Copy(db, at + 4, n, file, &code)) return code;
    return file.Commit() ? MVTP_TPDBIO_OK : MVTP_TPDBIO_SHORT_WRITE;
}

MVTP_fixedbuf *MVTP_tpdb_io_get_header(const char *path) {
    Db db;
    return OpenForTexts(path, db) ? TextBuffer(db.header) : nullptr;
}

MVTP_fixedbuf *MVTP_tpdb_io_get_index(const char *path) {
    Db db;
    return OpenForTexts(path, db) ? TextBuffer(db.index) : nullptr;
}

// Returns the full keys that match, each ended by a zero byte. The type is looked for before the
// first colon and the filters after it, as case-sensitive substrings; a null one matches
// everything. Key "lex:en" matches type "le" with filter "en".
MVTP_fixedbuf *MVTP_tpdb_io_search(const char *path, const char *type, const char *f1, const char *f2,
                                   const char *f3, const char *f4) {
    Db db;
    if (!OpenForTexts(path, db)) return nullptr;
    std::string names;
    for (auto &e : Parse(db.index)) {
        size_t colon = e.first.find(':');
        // Without a colon the whole key is the type and the name is empty, so any filter that is
        // not empty rejects it.
        std::string t = e.first.substr(0, colon), n = colon == std::string::npos ? "" : e.first.substr(colon + 1);
        bool match = !type || t.find(type) != std::string::npos;
        for (const char *f : {f1, f2, f3, f4}) match = match && (!f || n.find(f) != std::string::npos);
        if (match) names += e.first + '\0';
    }
    MVTP_fixedbuf *b = MVTP_fixedbuf_new(static_cast<int>(names.size()));
    if (b) std::memcpy(b->buf, names.data(), names.size());
    return b;
}

// Adds, replaces or deletes one record and writes the whole database anew to out. A null object or
// an empty object file means delete.
int MVTP_tpdb_obj_modify(const char *object, const char *name, const char *path, const char *out) {
    if (!IndexName(name)) return MVTP_TPDBIO_CANT_OPEN;
    std::string bytes;
    if (object) {
        FILE *f = std::fopen(object, "rb");
        if (!f) return MVTP_TPDBIO_NO_OBJECT_FILE;
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < INT_MAX / 2) bytes.append(buf, got);
        // The read loop ends alike on end of file, on a read error and at the size limit, so the
        // last two are told apart here.
        bool bad = std::ferror(f) || bytes.size() >= INT_MAX / 2;
        std::fclose(f);
        if (bad) return MVTP_TPDBIO_NO_OBJECT_FILE;
    }
    int64_t n = static_cast<int64_t>(bytes.size());

    Db db;
    int code = Open(path, db);
    if (code != MVTP_TPDBIO_OK) return code;
    if ((code = ReadTexts(db)) != MVTP_TPDBIO_OK) return code;
    long long o = Offset(db, name);
    if (o < 0) return MVTP_TPDBIO_SHORT;
    int32_t m = 0;
    bool exists = o > 0;
    if (exists && !Record(db, o, &m)) return MVTP_TPDBIO_SHORT;
    if (!exists && n == 0) return MVTP_TPDBIO_NOTHING;
    enum { kReplace, kDelete, kAdd } mode = !exists ? kAdd : (n > 0 ? kReplace : kDelete);
    // Change in size of the records area, length words included. For an old record of 10 bytes, a
    // new one of 14 gives 4 and deleting it gives -14; adding 14 bytes gives 18.
    int64_t d = mode == kAdd ? n + 4 : (mode == kDelete ? -(m + 4LL) : n - m);

    Entries header = Parse(db.header);
    for (auto &e : header)
        if (e.first == "MAINDB_SIZE") e.second = Num(db.maindb + d);
    std::string htext = Text(header);
    // The new MAINDB_SIZE can have more or fewer digits: going from 999 to 1003 makes the header
    // one byte longer, and every record then starts one byte later.
    int64_t h = static_cast<int64_t>(htext.size()) - static_cast<int64_t>(db.header.size());

    Entries index;
    for (auto &e : Parse(db.index)) {
        if (mode == kDelete && e.first == name) continue;
        long long at = Decimal(e.second);
        if (at < 0) return MVTP_TPDBIO_SHORT;  // an offset this tool cannot move
        // Only records behind the changed one move by d; the replaced record keeps its start. With
        // o 100 and d 4, an entry at 114 becomes 118 before h is added. An added record goes last
        // and moves none.
        if (mode != kAdd && at > o) at += d;
        index.emplace_back(e.first, Num(at + h));
    }
    // The new record takes the place where the old index began.
    if (mode == kAdd) index.emplace_back(name, Num(db.index_at + h));
    std::string itext = Text(index);
    if (db.index_at + d + h + static_cast<int64_t>(itext.size()) > INT_MAX) return MVTP_TPDBIO_CANT_WRITE;

    mvtp::OutputFile file;
    if (!file.Open(out)) return MVTP_TPDBIO_CANT_WRITE;
    file.Write(MVTP_TPDB_MAGIC, MVTP_TPDB_MAGIC_LEN);
    file.WriteInt(1);
    file.WriteInt(static_cast<int>(htext.size()));
    file.Write(htext.data(), static_cast<long>(htext.size()));
    // Everything ahead of the changed record is copied as it stands; when adding, that is the
    // whole records area.
    int64_t upto = mode == kAdd ? db.index_at : o;
    if (!Copy(db, db.records(), upto - db.records(), file, &code)) return code;
    // Zero only when deleting, where neither a length word nor bytes may be written.
    if (n > 0) {
        file.WriteInt(static_cast<int>(n));
        file.Write(bytes.data(), static_cast<long>(n));
    }
    // Resumes after the old record's length word and m bytes, up to the old index.
    if (mode != kAdd && !Copy(db, o + 4 + m, db.index_at - (o + 4 + m), file, &code)) return code;
    file.WriteInt(static_cast<int>(itext.size()));
    file.Write(itext.data(), static_cast<long>(itext.size()));
    return file.Commit() ? MVTP_TPDBIO_OK : MVTP_TPDBIO_SHORT_WRITE;
}
