// Compressed lexicon objects and lexicon files added at run time: kind detection, reading
// a file of either kind, and the database object names lexicons are registered under.
#include <mvtp/lexmgr.h>

#include <mvtp/io.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// A compact lookup image shorter than this cannot hold its header.
constexpr int kShortestImage = 36;
constexpr int kDetectBytes = 64;
constexpr int kNameLimit = 64;

// Rejects a null path, directories and devices before fopen, which can succeed on a directory
// opened for reading.
bool RegularFile(const char *path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Takes lkp over even on failure: if the wrapper cannot be allocated, lkp is deleted, so the
// caller must not free it. The new object starts with one reference, the caller's.
MVTP_lexcomp *MVTP_lexcomp_new(MVTP_complkp *lkp) {
    if (!lkp) return nullptr;
    auto *c = static_cast<MVTP_lexcomp *>(MVTP_calloc(1, sizeof(MVTP_lexcomp)));
    if (!c) {
        MVTP_complkp_delete(lkp);
        return nullptr;
    }
    c->lkp = lkp;
    c->refs = 1;
    return c;
}

void MVTP_lexcomp_delete(MVTP_lexcomp *c) {
    if (!c || --c->refs > 0) return;
    MVTP_complkp_delete(c->lkp);
    MVTP_free(c);
}

MVTP_lexcomp *MVTP_lexcomp_read(FILE *file, int swap, int limit) {
    if (!file || limit < kShortestImage) return nullptr;
    return MVTP_lexcomp_new(MVTP_complkp_read_check(file, swap, nullptr, limit));
}

int MVTP_lex_detect_type(const char *path) {
    FILE *f = RegularFile(path) ? std::fopen(path, "rb") : nullptr;
    if (!f) return MVTP_LEX_DETECT;
    unsigned char buf[kDetectBytes];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    int nuls = 0;
    // Two NUL bytes among those read still count as text; three make the file compressed.
    for (size_t i = 0; i < n; ++i) nuls += buf[i] == 0;
    return nuls > 2 ? MVTP_LEX_COMP : MVTP_LEX_HASH;
}

// An explicit 0 or 1 is returned without looking at the file. The "own" kinds 4 and 5 are not
// valid requests and get the warning.
int MVTP_lex_resolve_type(const char *path, int type) {
    if (type == MVTP_LEX_HASH || type == MVTP_LEX_COMP) return type;
    if (type != MVTP_LEX_DETECT) {
        std::fprintf(stderr, "Warning: unknown lexicon type %d, ignored.\n", type);
        return -1;
    }
    type = MVTP_lex_detect_type(path);
    return type == MVTP_LEX_DETECT ? -1 : type;
}

void *MVTP_lex_read_file(const char *path, int type, int swap) {
    FILE *f = RegularFile(path) ? std::fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    void *lex = nullptr;
    if (type == MVTP_LEX_HASH) {
        // The flag must be nonzero, as 0 would return an empty lexicon without reading.
        lex = MVTP_lexhash_loadcustom(f, 1);
    } else if (type == MVTP_LEX_COMP) {
        long size = MVTP_filesize(f);
        // The size becomes the image's int limit, so it must fit one.
        if (size > 0 && size < 0x7fffffff) lex = MVTP_lexcomp_read(f, swap, static_cast<int>(size));
    }
    std::fclose(f);
    return lex;
}

int MVTP_lex_object_name(const char *name, int type, char *dst, int size) {
    if (!name || !dst) return 0;
    const char *prefix = type == MVTP_LEX_HASH || type == MVTP_LEX_HASH_OWN ? "TPOBJ_LEXHASH:" : "TPOBJ_LEXCOMP:";
    int n = static_cast<int>(std::strlen(prefix));
    int k = static_cast<int>(std::strlen(name));
    if (k > kNameLimit) k = kNameLimit;
    // The longest result needs 14 + 64 + 1 = 79 bytes; when size is too small, dst is left
    // untouched.
    if (n + k + 1 > size) return 0;
    std::memcpy(dst, prefix, static_cast<size_t>(n));
    // The mask clears the top bit, keeping bytes ASCII. Names that differ only in case or after 64
    // bytes get the same object name.
    for (int i = 0; i < k; ++i) dst[n + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])) & 0x7F);
    dst[n + k] = '\0';
    return 1;
}
