// Trees and their fields: building, the text block they are read from, and node access.
// Every count, record size, field width, string number and node number of a block is
// checked against the block before a walk can meet it, so a walk reads only inside the
// records and every node it reaches exists.
#include <mvtp/lts.h>

#include <mvtp/io.h>
#include <mvtp/strutil.h>

#include <climits>
#include <cstring>


namespace {

// Builds decision trees from a block that mixes text lines with raw record bytes, and hands out
// their nodes one at a time. MVTP_deserialise_ltstree moves one Cursor through the leaf records,
// the leaf fields, the question records, their fields and the letter. Consistent then checks the
// whole, because the records come before the fields that explain them. Leaves and questions share
// one numbering, leaves first, so with 3 leaves node 5 is question record 2.
// MVTP_ltstree_get_record leans on those checks, since Raw reads records without bounds tests of
// its own.
constexpr int kLineLimit = 255;
constexpr int kStringNode = 999;  // what a yes or no field of string kind reads as
const char kNone[] = "#";

// A reader over a block of known length.
struct Cursor {
    const char *p;
    const char *end;
};

// The next line without its newline, of at most kLineLimit characters; false when there
// is no complete line.
bool Line(Cursor *c, const char **start, int *len) {
    const char *nl = static_cast<const char *>(std::memchr(c->p, '\n', static_cast<size_t>(c->end - c->p)));
    // On failure the cursor stays where it was, and a last line without its newline counts as
    // missing.
    if (!nl || nl - c->p > kLineLimit) return false;
    *start = c->p;
    *len = static_cast<int>(nl - c->p);
    c->p = nl + 1;
    return true;
}

// Reads a whole line as a decimal number with an optional minus sign. An empty line, a lone "-", a
// space or any other stray character makes it fail, and out is then left alone.
bool Number(Cursor *c, int *out) {
    const char *s;
    int len;
    if (!Line(c, &s, &len)) return false;
    int i = 0;
    bool neg = len > 0 && s[0] == '-';
    if (neg) ++i;
    if (i >= len) return false;
    long long v = 0;
    for (; i < len; ++i) {
        // Testing v before the multiplication keeps it within long long: at most INT_MAX * 10 + 9
        // is formed, and the next digit or the check after the loop refuses it.
        if (s[i] < '0' || s[i] > '9' || v > INT_MAX) return false;
        v = v * 10 + (s[i] - '0');
    }
    if (v > INT_MAX) return false;
    *out = static_cast<int>(neg ? -v : v);
    return true;
}

// Gives null past the last field, but a negative i is not caught. Callers that use the result
// directly must already know that the field exists.
MVTP_ltsfield *Field(const MVTP_array *fields, int i) {
    return i < MVTP_voidparray_sz(fields) ? static_cast<MVTP_ltsfield *>(MVTP_voidparray_idx(fields, i)) : nullptr;
}

// count field descriptions into fields; false when one is malformed.
bool Fields(Cursor *c, int count, MVTP_ltstree *t, bool leaf) {
    for (int i = 0; i < count; ++i) {
        const char *s;
        int len, width;
        if (!Line(c, &s, &len) || !Number(c, &width)) return false;
        // A line starting with 'S' makes a string field, whose last line lists its strings; any
        // other line makes a number field, whose last line is its offset.
        bool string = len > 0 && s[0] == 'S';
        MVTP_ltsfield *f = MVTP_ltsfield_new(string ? 1 : 0, width);
        if (!f) return false;
        // Once added, the field belongs to the tree and goes with it, so the later failure returns
        // must not delete it. Only a failed add leaves it to be freed here.
        if (leaf ? !MVTP_ltstree_addterminalfield(t, f) : !MVTP_ltstree_addnonterminalfield(t, f)) {
            MVTP_ltsfield_delete(f);
            return false;
        }
        if (width != 1 && width != 2 && width != 4) return false;
        if (string) {
            if (!Line(c, &s, &len)) return false;
            if (len > 0 && !MVTP_ltsfield_addlookup(f, s, len)) return false;
        } else {
            int offset;
            if (!Number(c, &offset)) return false;
            MVTP_ltsfield_setoffset(f, offset);
        }
    }
    return true;
}

// Byte position of field i in a record, and whether the fields fit size bytes.
int FieldsWidth(const MVTP_array *fields) {
    // The result is the sum of all field widths; Consistent compares it with the record size.
    int w = 0;
    for (int i = 0; i < MVTP_voidparray_sz(fields); ++i) w += Field(fields, i)->width;
    return w;
}

// Reads one field as an unsigned number. Its position is the sum of the widths before it: with
// widths 1, 1, 2, 2, field 3 starts at byte 4. The record and field must exist and the fields must
// fit the record size.
uint32_t Raw(const MVTP_ltstree *t, bool leaf, int record, int field) {
    const MVTP_array *fields = leaf ? t->leaffields : t->innerfields;
    int at = 0;
    for (int i = 0; i < field; ++i) at += Field(fields, i)->width;
    const unsigned char *rec = leaf ? t->leaves + static_cast<size_t>(record) * t->leafsize
                                    : t->inner + static_cast<size_t>(record) * t->innersize;
    int width = Field(fields, field)->width;
    uint32_t v = MVTP_read_bytes(reinterpret_cast<const char *>(rec + at), width);
    if (!t->swap || width == 1) return v;
    // Swapping happens within the field's own width, so a two-byte 0x0107 becomes 0x0701; the cast
    // drops the bits that v << 8 pushes above the low 16.
    return width == 2 ? static_cast<uint16_t>(v >> 8 | v << 8) : __builtin_bswap32(v);
}

const char *StringOf(const MVTP_ltstree *t, bool leaf, int record, int field) {
    const MVTP_ltsfield *f = Field(leaf ? t->leaffields : t->innerfields, field);
    uint32_t k = Raw(t, leaf, record, field);
    // The record holds a position in the field's string list: with the list "k s ch", 2 means "ch"
    // and 3 gives null.
    if (f->kind != 1 || k >= static_cast<uint32_t>(MVTP_strarray_sz(f->strings))) return nullptr;
    return MVTP_strarray_idx(f->strings, static_cast<int>(k));
}

long long NodeOf(const MVTP_ltstree *t, int record, int field) {
    const MVTP_ltsfield *f = Field(t->innerfields, field);
    if (f->kind == 1) return kStringNode;
    // The subtraction is done in long long, so a stored number below the offset comes out negative
    // and Consistent can refuse it. With offset 7, a stored 8 is node 1.
    return static_cast<long long>(Raw(t, false, record, field)) - f->offset;
}

bool Consistent(const MVTP_ltstree *t) {
    // The field count, kind and total width are tested before any record is read, because StringOf
    // and Raw would otherwise use a missing field or run past the record.
    if (t->nleaves < 1 || MVTP_voidparray_sz(t->leaffields) < 1 || Field(t->leaffields, 0)->kind != 1 ||
        FieldsWidth(t->leaffields) > t->leafsize || !t->letter || !*t->letter)
        return false;
    for (int i = 0; i < t->nleaves; ++i)
        if (!StringOf(t, true, i, 0)) return false;
    // A tree without questions is complete with its leaves alone; its question fields were never
    // read.
    if (t->ninner == 0) return true;
    // The first four question fields have fixed roles: question, value, yes node and no node.
    // Further fields are allowed as long as they fit the record.
    if (MVTP_voidparray_sz(t->innerfields) < 4 || Field(t->innerfields, 0)->kind != 1 ||
        Field(t->innerfields, 1)->kind != 1 || FieldsWidth(t->innerfields) > t->innersize)
        return false;
    long long nodes = static_cast<long long>(t->nleaves) + t->ninner;
    for (int i = 0; i < t->ninner; ++i) {
        if (!StringOf(t, false, i, 0) || !StringOf(t, false, i, 1)) return false;
        for (int b = 2; b <= 3; ++b) {
            long long n = NodeOf(t, i, b);
            // Valid numbers run from 0 to nodes - 1 across leaves and questions, so 3 leaves and 3
            // questions allow 0 to 5.
            if (n < 0 || n >= nodes) return false;
        }
    }
    return true;
}

// Copies the records into memory the tree owns and returns the position just after them in the
// source. The old records are freed only once the new copy exists, so a failure leaves the tree as
// it was.
const char *AddNodes(int count, int size, const char *bytes, int32_t *tcount, int32_t *tsize, unsigned char **dst) {
    if (count < 0 || size < 0) return nullptr;
    size_t n = static_cast<size_t>(count) * static_cast<size_t>(size);
    // Asking for at least one byte keeps an empty section from looking like a failed allocation.
    auto *copy = static_cast<unsigned char *>(MVTP_malloc(n ? n : 1));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, bytes, n);
    MVTP_free(*dst);
    *dst = copy;
    *tcount = count;
    *tsize = size;
    return bytes + n;
}

void DeleteFields(MVTP_array *fields) {
    if (!fields) return;
    for (int i = 0; i < MVTP_voidparray_sz(fields); ++i) MVTP_ltsfield_delete(Field(fields, i));
    MVTP_voidparray_delete(fields);
}

// Node records of a section: count, size and the bytes; false when they leave the block.
bool Records(Cursor *c, int count, int size, MVTP_ltstree *t, bool leaf) {
    if (count < 0 || size < 0) return false;
    long long bytes = static_cast<long long>(count) * size;
    // The product is formed in long long, so large counts cannot wrap and slip under the bytes
    // that remain.
    if (bytes > c->end - c->p) return false;
    const char *next = leaf ? MVTP_ltstree_addterminalnodes(t, count, size, c->p)
                            : MVTP_ltstree_addnonterminalnodes(t, count, size, c->p);
    if (!next) return false;
    // No newline follows the record bytes; the next text line starts directly after the last one.
    c->p = next;
    return true;
}

}  // namespace

MVTP_ltsfield *MVTP_ltsfield_new(int kind, int width) {
    auto *f = static_cast<MVTP_ltsfield *>(MVTP_calloc(1, sizeof(MVTP_ltsfield)));
    if (!f) return nullptr;
    f->kind = kind;
    f->width = width;
    // Only kind 1 gets a string list, which is why MVTP_ltsfield_addlookup refuses other kinds.
    if (kind == 1 && !(f->strings = MVTP_strarray_newcustom(64, 64, 256))) {
        MVTP_free(f);
        return nullptr;
    }
    return f;
}

void MVTP_ltsfield_delete(MVTP_ltsfield *f) {
    if (!f) return;
    if (f->strings) MVTP_strarray_delete(f->strings);
    MVTP_free(f);
}

int MVTP_ltsfield_addlookup(MVTP_ltsfield *f, const char *text, int len) {
    if (!f || !f->strings || !text) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    // Words are appended in order, and that order is what the records refer to. strchr also finds
    // the terminating zero of its own list, so text[i] is tested separately to keep a zero byte
    // from passing as a space; it ends the scan instead.
    for (int i = 0; i < len;) {
        while (i < len && std::strchr(" \t\r\n", text[i]) && text[i]) ++i;
        int start = i;
        while (i < len && text[i] && !std::strchr(" \t\r\n", text[i])) ++i;
        if (i > start && !MVTP_strarray_add(f->strings, text + start, i - start)) return 0;
        if (i < len && !text[i]) break;
    }
    return 1;
}

MVTP_ltsfield *MVTP_ltsfield_setoffset(MVTP_ltsfield *f, int offset) {
    if (f) f->offset = offset;
    return f;
}

MVTP_ltstree *MVTP_ltstree_new(void) {
    auto *t = static_cast<MVTP_ltstree *>(MVTP_calloc(1, sizeof(MVTP_ltstree)));
    if (!t) return nullptr;
    t->leaffields = MVTP_voidparray_new();
    t->innerfields = MVTP_voidparray_new();
    if (!t->leaffields || !t->innerfields) {
        // One of the arrays may be null here; DeleteFields accepts that.
        MVTP_ltstree_delete(t);
        return nullptr;
    }
    return t;
}

void MVTP_ltstree_delete(MVTP_ltstree *t) {
    if (!t) return;
    DeleteFields(t->leaffields);
    DeleteFields(t->innerfields);
    MVTP_free(t->leaves);
    MVTP_free(t->inner);
    MVTP_free(t->letter);
    MVTP_free(t);
}

const char *MVTP_ltstree_addterminalnodes(MVTP_ltstree *t, int count, int size, const char *bytes) {
    return t ? AddNodes(count, size, bytes, &t->nleaves, &t->leafsize, &t->leaves) : nullptr;
}

const char *MVTP_ltstree_addnonterminalnodes(MVTP_ltstree *t, int count, int size, const char *bytes) {
    return t ? AddNodes(count, size, bytes, &t->ninner, &t->innersize, &t->inner) : nullptr;
}

int MVTP_ltstree_addltr(MVTP_ltstree *t, const char *line) {
    if (!t || !line) return 0;
    size_t n = std::strlen(line);
    // Drops the last character whatever it is, so the line must still carry its newline: "c\n"
    // gives "c".
    char *letter = MVTP_strndup(line, n ? static_cast<int>(n - 1) : 0);
    if (!letter) return 0;
    MVTP_free(t->letter);
    t->letter = letter;
    return 1;
}

// On 1 the tree owns the field and deletes it later; on 0 it still belongs to the caller.
int MVTP_ltstree_addterminalfield(MVTP_ltstree *t, MVTP_ltsfield *f) {
    return t && f && MVTP_voidparray_add(t->leaffields, f) ? 1 : 0;
}

int MVTP_ltstree_addnonterminalfield(MVTP_ltstree *t, MVTP_ltsfield *f) {
    return t && f && MVTP_voidparray_add(t->innerfields, f) ? 1 : 0;
}

MVTP_ltstree *MVTP_deserialise_ltstree(const char *text, int len, int swap) {
    if (!text || len <= 0) return nullptr;
    Cursor c{text, text + len};
    MVTP_ltstree *t = MVTP_ltstree_new();
    if (!t) return nullptr;
    t->swap = swap;
    int count, size, nfields;
    bool ok = Number(&c, &count) && Number(&c, &size) && Number(&c, &nfields) && nfields >= 0 &&
              Records(&c, count, size, t, true) && Fields(&c, nfields, t, true) && Number(&c, &count) && count >= 0;
    // With no questions the letter line follows the zero count directly, without size or fields.
    if (ok && count > 0)
        ok = Number(&c, &size) && Number(&c, &nfields) && nfields >= 0 && Records(&c, count, size, t, false) &&
             Fields(&c, nfields, t, false);
    const char *s;
    int n;
    // A missing letter line is not caught here: the letter stays null and Consistent refuses the
    // tree.
    if (ok && Line(&c, &s, &n)) {
        MVTP_free(t->letter);
        t->letter = MVTP_strndup(s, n);
    }
    if (!ok || !Consistent(t)) {
        MVTP_ltstree_delete(t);
        return nullptr;
    }
    return t;
}

// Returns the no node for a question and -1 for a leaf or a number outside the tree, so 0 is a
// real node and not a failure. All of out is first set to "#" and -1, so out must not be null and
// no caller meets stale fields.
int MVTP_ltstree_get_record(const MVTP_ltstree *t, int node, MVTP_ltsnode *out) {
    out->question = kNone;
    out->value = kNone;
    out->yes = -1;
    out->no = -1;
    out->result = kNone;
    if (!t || node < 0) return -1;
    if (node < t->nleaves) {
        const char *r = StringOf(t, true, node, 0);
        out->result = r ? r : kNone;
        return -1;
    }
    int k = node - t->nleaves;
    if (k >= t->ninner) return -1;
    const char *q = StringOf(t, false, k, 0), *v = StringOf(t, false, k, 1);
    out->question = q ? q : kNone;
    out->value = v ? v : kNone;
    out->yes = static_cast<int32_t>(NodeOf(t, k, 2));
    out->no = static_cast<int32_t>(NodeOf(t, k, 3));
    return out->no;
}
