// The handlers of the 14 field kinds: storage set-up and release, big-endian
// serialisation and parsing, sizing and field addresses. Parsing checks every count
// against the bytes that remain before it allocates or copies anything.
#include <stdio.h>
#include <string.h>

#include "../api/zqv_session.h"
#include "cntr_internal.h"

namespace {

// Element size of each kind's data (0 where a kind has no elements of its own).
constexpr uint32_t kElementSize[CK_NUM_KINDS] = {1, 1, 2, 2, 4, 4, 4, 4, 8, 8, 0, 0, 0, 0};

// Field numbers index the schema directly with no range test, so each one, including those held in
// word2 and word3, must be below numFields.
const Cntr_Field& F(const zqvTypeSchema* t, uint32_t field) { return t->fields[field]; }

uint8_t* At(void* record, uint32_t offset) { return static_cast<uint8_t*>(record) + offset; }

// Gives a reference to the pointer slot inside the record, so that assigning through it changes
// the record itself.
void*& PointerAt(void* record, uint32_t offset) { return *reinterpret_cast<void**>(At(record, offset)); }

// A position past the end counts as nothing left; without that test the unsigned subtraction would
// wrap to a huge remainder and let every count through.
size_t Remaining(const Cntr_Input* in, size_t position) { return position <= in->size ? in->size - position : 0; }

// Big-endian element copies; 1-byte elements copy as they are.
void PutElements(uint8_t* out, const uint8_t* in, size_t count, uint32_t size) {
    for (size_t i = 0; i < count; ++i, in += size, out += size) {
        uint64_t v = 0;
        memcpy(&v, in, size);  // little-endian host value
        // Takes the highest byte first. The 2-byte value 0x1234 is shifted by 8 to give 0x12, then
        // by 0 to give 0x34.
        for (uint32_t b = 0; b < size; ++b) out[b] = static_cast<uint8_t>(v >> (8 * (size - 1 - b)));
    }
}

// The inverse of PutElements: each byte read pushes the earlier ones up by 8 bits, so the value
// ends in the low bytes of v, which are the first bytes in memory on a little-endian host.
void GetElements(uint8_t* out, const uint8_t* in, size_t count, uint32_t size) {
    for (size_t i = 0; i < count; ++i, in += size, out += size) {
        uint64_t v = 0;
        for (uint32_t b = 0; b < size; ++b) v = (v << 8) | in[b];
        memcpy(out, &v, size);
    }
}

// Takes no buffer size, so the caller must provide at least the bytes that the size handlers
// report. With a count of 0 the data pointer is not touched and may be null, as it is for an empty
// array.
int WriteElements(const void* data, size_t count, uint32_t size, uint8_t* buffer, size_t* position) {
    if (count != 0) PutElements(buffer + *position, static_cast<const uint8_t*>(data), count, size);
    *position += count * size;
    return CNTR_OK;
}

int ReadElements(void* data, size_t count, uint32_t size, const Cntr_Input* in, size_t* position) {
    // Dividing the remainder avoids a count * size product that could wrap. On failure neither the
    // data nor the position has changed.
    if (count > Remaining(in, *position) / size) return CNTR_ERR_TRUNCATED;
    if (count != 0) GetElements(static_cast<uint8_t*>(data), in->data + *position, count, size);
    *position += count * size;
    return CNTR_OK;
}

// Sets a variable field's length field (its first element).
void SetLength(zqvTypeSchema* t, uint32_t lengthField, void* record, int64_t value) {
    // Only the low bytes that fit the field are stored. A product of 300 put in a byte field reads
    // back as 44, and where rows are to be built, the fits test in GridAlloc then refuses the
    // grid.
    const Cntr_Field& lf = F(t, lengthField);
    uint8_t* p = At(record, lf.offset);
    if (lf.kind == CK_BYTES) *p = static_cast<uint8_t>(value);
    else if (lf.kind == CK_INT16) { uint16_t v = static_cast<uint16_t>(value); memcpy(p, &v, 2); }
    else { int32_t v = static_cast<int32_t>(value); memcpy(p, &v, 4); }
}

// A record array keeps its count field's number in word3, while the other variable kinds keep it
// in word2. Calling this for a fixed kind would take its element count for a field number.
uint32_t LengthFieldOf(const zqvTypeSchema* t, uint32_t field) {
    return static_cast<uint32_t>(F(t, field).kind == CK_RECORD_ARRAY ? F(t, field).word3 : F(t, field).word2);
}

// --- fixed kinds 0, 2, 4, 6, 8 ---

int FixedWrite(zqvSession*, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, uint8_t* b, size_t* pos) {
    return WriteElements(At(r, F(t, f).offset), static_cast<size_t>(F(t, f).word2), kElementSize[F(t, f).kind], b, pos);
}

int FixedRead(zqvSession*, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, const Cntr_Input* in, size_t* pos) {
    return ReadElements(At(r, F(t, f).offset), static_cast<size_t>(F(t, f).word2), kElementSize[F(t, f).kind], in, pos);
}

// The size follows from the schema alone, so the record is not looked at: a CK_INT16 field with
// word2 = 3 takes 6 bytes whatever it holds.
int FixedSize(zqvSession*, zqvTypeSchema* t, uint32_t*, uint32_t f, void*, size_t* size) {
    *size = static_cast<size_t>(F(t, f).word2) * kElementSize[F(t, f).kind];
    return CNTR_OK;
}

// Inline kinds live in the record, so their address is the field itself; for pointer kinds,
// PointerAddr gives the storage the field points to, which is null for an empty array.
void* InlineAddr(zqvTypeSchema* t, uint32_t f, void* r) { return At(r, F(t, f).offset); }
void* PointerAddr(zqvTypeSchema* t, uint32_t f, void* r) { return PointerAt(r, F(t, f).offset); }

// --- array kinds 1, 3, 5, 7, 9 and the record array 12 ---

uint32_t ArrayElementSize(const zqvTypeSchema* t, uint32_t f) {
    // Record arrays have 0 in kElementSize, so their stride comes from word4, the in-memory size
    // of the nested record. That is not its serialised size, which can differ from element to
    // element.
    return F(t, f).kind == CK_RECORD_ARRAY ? F(t, f).word4 : kElementSize[F(t, f).kind];
}

// The length field must already be set, since it decides how much is allocated. With keep set,
// existing storage stays as it is and is not resized, or is released if the length is now 0. With
// keep 0 the old pointer is overwritten without being freed, so the slot must not own storage at
// that point.
int ArrayAlloc(zqvSession*, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, int keep) {
    int64_t len = Cntr_LengthOf(t, f, r);
    if (len < 0) return CNTR_ERR_INVALID;
    void*& p = PointerAt(r, F(t, f).offset);
    if (keep && p != nullptr) {
        if (len == 0) {
            DBFree(p);
            p = nullptr;
        }
        return CNTR_OK;
    }
    size_t bytes = static_cast<size_t>(len) * ArrayElementSize(t, f);
    p = (len != 0 && bytes != 0) ? DBCalloc(bytes) : nullptr;
    return CNTR_OK;
}

// Releases what a pointer field holds: an array's storage, or a grid's row table.
int PointerFree(zqvSession*, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r) {
    // A grid's table is one block for all its levels, so a single free releases it. The elements
    // its rows point at belong to the data field and are released with that field. Clearing the
    // slot leaves no stale pointer in the record.
    void*& p = PointerAt(r, F(t, f).offset);
    DBFree(p);
    p = nullptr;
    return CNTR_OK;
}

// A variable field's length field goes first through the walk; these handle it and give
// the field's current length (negative lengths are invalid).
int LengthAfter(int rc, const zqvTypeSchema* t, uint32_t f, const void* r, int64_t* len) {
    // The callers pass the result of handling the length field as rc, so that field has been
    // written, parsed or sized before its value is fetched here. When parsing, this order is what
    // makes the fetched count the one from the input.
    if (rc != CNTR_OK) return rc;
    *len = Cntr_LengthOf(t, f, r);
    return *len < 0 ? CNTR_ERR_INVALID : CNTR_OK;
}

int WriteLength(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, uint8_t* b, size_t* pos,
                int64_t* len) {
    // The length field goes through the general field call with the walk's own flags, since it is
    // also a field of the same record with its own place in the field order.
    return LengthAfter(Cntr_WriteField(s, t, flags, LengthFieldOf(t, f), r, b, pos), t, f, r, len);
}

int ReadLength(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, const Cntr_Input* in,
               size_t* pos, int64_t* len) {
    return LengthAfter(Cntr_ReadField(s, t, flags, LengthFieldOf(t, f), r, in, pos), t, f, r, len);
}

int SizeLength(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, size_t* bytes, int64_t* len) {
    return LengthAfter(Cntr_SizeField(s, t, flags, LengthFieldOf(t, f), r, bytes), t, f, r, len);
}

int ArrayWrite(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, uint8_t* b, size_t* pos) {
    int64_t len = 0;
    int rc = WriteLength(s, t, flags, f, r, b, pos, &len);
    if (rc != CNTR_OK) return rc;
    // The elements follow their count. A CK_INT16_ARRAY of 3 elements whose count is a single
    // CK_INT32 takes 4 + 6 = 10 bytes when the count is emitted here.
    return WriteElements(PointerAt(r, F(t, f).offset), static_cast<size_t>(len), kElementSize[F(t, f).kind], b, pos);
}

int ArrayRead(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, const Cntr_Input* in,
              size_t* pos) {
    int64_t len = 0;
    int rc = ReadLength(s, t, flags, f, r, in, pos, &len);
    if (rc != CNTR_OK) return rc;
    // The division below rounds down: with 10 bytes left and 4-byte elements at most 2 fit, so a
    // length of 3 is refused.
    uint32_t size = kElementSize[F(t, f).kind];
    // A length from the file is checked against what remains before it is allocated.
    if (static_cast<uint64_t>(len) > Remaining(in, *pos) / size) return CNTR_ERR_TRUNCATED;
    rc = Cntr_AllocField(s, t, flags, f, r, 0);
    if (rc != CNTR_OK) return rc;
    return ReadElements(PointerAt(r, F(t, f).offset), static_cast<size_t>(len), size, in, pos);
}

int ArraySize(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, size_t* size) {
    size_t lenBytes = 0;
    int64_t len = 0;
    int rc = SizeLength(s, t, flags, f, r, &lenBytes, &len);
    if (rc != CNTR_OK) return rc;
    *size = lenBytes + static_cast<size_t>(len) * kElementSize[F(t, f).kind];
    return CNTR_OK;
}

// --- nested records 11 and 12 ---

zqvTypeSchema* Nested(zqvSession* s, const zqvTypeSchema* t, uint32_t f) {
    zqvTypeSchema* nested = nullptr;
    // The lookup result is dropped because callers test the returned pointer for null instead. The
    // name is resolved at each use, so the nested type has to be registered before a record
    // holding it is handled, not before the outer schema is.
    Cntr_FindType(s, F(t, f).nested, &nested);
    return nested;
}

int RecordsWrite(zqvSession* s, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, uint8_t* b, size_t* pos) {
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    for (int32_t i = 0; i < F(t, f).word3; ++i) {
        // Elements lie inside the record, word4 bytes apart: with offset 8 and word4 12, element 2
        // starts at 8 + 2 * 12 = 32. No count is written, because the schema fixes it in word3.
        // Each element is walked as a record of its own, without the outer flags, which are
        // numbered by the outer type's fields.
        int rc = Cntr_WriteRecordWalk(s, nested, At(r, F(t, f).offset + i * F(t, f).word4), b, pos);
        if (rc != CNTR_OK) return rc;
    }
    return CNTR_OK;
}

int RecordsRead(zqvSession* s, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, const Cntr_Input* in, size_t* pos) {
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    // The nested reader reports failure only as null, so whatever went wrong inside an element is
    // returned as truncation.
    for (int32_t i = 0; i < F(t, f).word3; ++i)
        if (Cntr_ReadRecordWalk(s, nested, At(r, F(t, f).offset + i * F(t, f).word4), in, pos) == nullptr)
            return CNTR_ERR_TRUNCATED;
    return CNTR_OK;
}

int RecordsSize(zqvSession* s, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, size_t* size) {
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    size_t total = 0;
    // Each element is sized separately, because variable fields may give two records of the same
    // type different sizes.
    for (int32_t i = 0; i < F(t, f).word3; ++i) {
        size_t part = 0;
        int rc = Cntr_RecordSizeWalk(s, nested, At(r, F(t, f).offset + i * F(t, f).word4), &part);
        if (rc != CNTR_OK) return rc;
        total += part;
    }
    *size = total;
    return CNTR_OK;
}

// Pointer fields inside inline nested records are released with the enclosing record,
// or they would leak.
int RecordsFree(zqvSession* s, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r) {
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    // Only what the elements' fields own is released; the elements themselves are part of the
    // enclosing record's memory.
    for (int32_t i = 0; i < F(t, f).word3; ++i) Cntr_FreeFields(s, nested, At(r, F(t, f).offset + i * F(t, f).word4));
    return CNTR_OK;
}

int RecordArrayFree(zqvSession* s, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r) {
    void*& p = PointerAt(r, F(t, f).offset);
    // The number of elements to clean up comes from the length field, so that field must still
    // hold the count the storage was allocated with when this runs.
    int64_t len = Cntr_LengthOf(t, f, r);
    if (p != nullptr && len > 0) {
        zqvTypeSchema* nested = Nested(s, t, f);
        if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
        // The elements' own fields go first, since their pointers can no longer be reached once
        // the array's storage is freed.
        for (int64_t i = 0; i < len; ++i) Cntr_FreeFields(s, nested, At(p, static_cast<uint32_t>(i * F(t, f).word4)));
    }
    DBFree(p);
    p = nullptr;
    return CNTR_OK;
}

int RecordArrayWrite(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, uint8_t* b, size_t* pos) {
    int64_t len = 0;
    int rc = WriteLength(s, t, flags, f, r, b, pos, &len);
    // An empty array is just its count: the nested type is not looked up and the null data pointer
    // is not used.
    if (rc != CNTR_OK || len == 0) return rc;
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    auto* elements = static_cast<uint8_t*>(PointerAt(r, F(t, f).offset));
    for (int64_t i = 0; i < len; ++i) {
        rc = Cntr_WriteRecordWalk(s, nested, elements + i * F(t, f).word4, b, pos);
        if (rc != CNTR_OK) return rc;
    }
    return CNTR_OK;
}

int RecordArrayRead(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, const Cntr_Input* in,
                    size_t* pos) {
    int64_t len = 0;
    int rc = ReadLength(s, t, flags, f, r, in, pos, &len);
    if (rc != CNTR_OK) return rc;
    // Allocating with a length of 0 and keep 0 sets the pointer to null, so the field is defined
    // even though no elements follow.
    if (len == 0) return Cntr_AllocField(s, t, flags, f, r, 0);
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    // Records can vary in size, so the count is checked against the smallest each could be. If the
    // nested type has one int32 and one float, that is 8 bytes, and 100 remaining bytes allow at
    // most 12 records. A type with no fixed fields gives 0, and the divisor then becomes 1.
    size_t minBody = Cntr_MinBodySize(s, nested);
    if (static_cast<uint64_t>(len) > Remaining(in, *pos) / (minBody ? minBody : 1)) return CNTR_ERR_TRUNCATED;
    rc = Cntr_AllocField(s, t, flags, f, r, 0);
    if (rc != CNTR_OK) return rc;
    auto* elements = static_cast<uint8_t*>(PointerAt(r, F(t, f).offset));
    for (int64_t i = 0; i < len; ++i)
        if (Cntr_ReadRecordWalk(s, nested, elements + i * F(t, f).word4, in, pos) == nullptr) return CNTR_ERR_TRUNCATED;
    return CNTR_OK;
}

int RecordArraySize(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, size_t* size) {
    size_t total = 0;
    int64_t len = 0;
    int rc = SizeLength(s, t, flags, f, r, &total, &len);
    if (rc != CNTR_OK) return rc;
    *size = total;
    // An empty array still reports the bytes of its count, which were stored in the result just
    // above.
    if (len == 0) return CNTR_OK;
    zqvTypeSchema* nested = Nested(s, t, f);
    if (nested == nullptr) return CNTR_ERR_NOT_FOUND;
    auto* elements = static_cast<uint8_t*>(PointerAt(r, F(t, f).offset));
    for (int64_t i = 0; i < len; ++i) {
        size_t part = 0;
        rc = Cntr_RecordSizeWalk(s, nested, elements + i * F(t, f).word4, &part);
        if (rc != CNTR_OK) return rc;
        total += part;
    }
    *size = total;
    return CNTR_OK;
}

// --- N-dimensional arrays 10 and layered weights 13 ---

// The dimensions (or layer sizes) of a kind-10 or kind-13 field; false when the
// dimensions field's own length is invalid.
bool Dimensions(const zqvTypeSchema* t, uint32_t f, void* r, const int32_t** dims, int64_t* k) {
    // The dimensions field is either a fixed CK_INT32, whose count is in the schema, or is reached
    // through a pointer and a length field. In both cases the values are read as int32_t, so a
    // variable one must be a CK_INT32_ARRAY. A null pointer is accepted only with k = 0.
    uint32_t d = static_cast<uint32_t>(F(t, f).word2);
    if (F(t, d).kind == CK_INT32) {
        *k = F(t, d).word2;
        *dims = reinterpret_cast<const int32_t*>(At(r, F(t, d).offset));
    } else {
        *k = Cntr_LengthOf(t, d, r);
        *dims = static_cast<const int32_t*>(PointerAt(r, F(t, d).offset));
    }
    return *k >= 0 && (*k == 0 || *dims != nullptr);
}

// Table sizes and data lengths in 64 bits, capped so that a hostile product never
// wraps: anything past the cap is treated as invalid.
constexpr int64_t kCountCap = int64_t{1} << 40;

// The callers treat a negative result as invalid, so -1 serves as the failure value here and in
// the four functions below.
int64_t Capped(int64_t v) { return (v > kCountCap || v < -kCountCap) ? -1 : v; }

// Counts the pointers needed for every level but the last, whose elements are the data. For
// dimensions 2, 3, 4, level goes 2, 6 and n goes 2, 8. A single dimension gives 0, meaning no
// table.
int64_t NdTableEntries(const int32_t* dims, int64_t k) {
    int64_t n = 0, level = 1;
    for (int64_t i = 0; i + 1 < k; ++i) {
        level = Capped(level * dims[i]);
        if (level < 0) return -1;
        n = Capped(n + level);
        if (n < 0) return -1;
    }
    return n;
}

int64_t NdProduct(const int32_t* dims, int64_t k) {
    // Having no dimensions means no data, so the product is then 0 and not the usual empty product
    // of 1.
    int64_t p = k > 0 ? 1 : 0;
    for (int64_t i = 0; i < k; ++i) {
        if (dims[i] < 0) return -1;
        p = Capped(p * dims[i]);
        if (p < 0) return -1;
    }
    return p;
}

int64_t NnTableEntries(const int32_t* sizes, int64_t k) {
    if (k < 1) return 0;
    // One pointer per layer plus one per row. Sizes 3, 4, 2 give 2 layers with 4 and 2 rows, so 2
    // + 4 + 2 = 8 entries. A negative size may pass here when the sum stays positive;
    // NnDataLength, which GridAlloc also calls, rejects it.
    int64_t n = k - 1;
    for (int64_t i = 1; i < k; ++i) {
        n = Capped(n + sizes[i]);
        if (n < 0) return -1;
    }
    return n;
}

int64_t NnDataLength(const int32_t* sizes, int64_t k) {
    int64_t total = 0;
    for (int64_t i = 0; i + 1 < k; ++i) {
        if (sizes[i] < 0 || sizes[i + 1] < 0) return -1;
        // Adjacent sizes form one matrix each: 3, 4, 2 gives 3 * 4 + 4 * 2 = 20 elements.
        total = Capped(total + static_cast<int64_t>(sizes[i]) * sizes[i + 1]);
        if (total < 0) return -1;
    }
    return total;
}

// Needs k of at least 2 and a table of NdTableEntries slots. For 2, 3, 4, slots 0 and 1 point to
// slots 2 and 5, and slots 2 to 7 point to the six data rows of 4 elements, so that table[a][b] is
// a row.
void NdBuildRows(void** table, const int32_t* dims, int64_t k, uint8_t* data, uint32_t elemSize) {
    int64_t levelStart = 0, levelCount = dims[0];
    for (int64_t level = 0; level + 1 < k; ++level) {
        int64_t nextStart = levelStart + levelCount;
        for (int64_t j = 0; j < levelCount; ++j) {
            if (level + 2 < k) {
                table[levelStart + j] = &table[nextStart + j * dims[level + 1]];
            } else {
                // The last pointer level addresses the data, whose rows are contiguous: with a
                // last dimension of 4 and 4-byte elements, row 1 starts 16 bytes in.
                table[levelStart + j] = data + j * dims[k - 1] * static_cast<int64_t>(elemSize);
            }
        }
        levelStart = nextStart;
        // The last dimension is a row's length and not a number of rows, so it must not enter the
        // count of slots.
        if (level + 2 < k) levelCount *= dims[level + 1];
    }
}

// The k - 1 layer pointers come first and the row pointers after them. For 3, 4, 2, slot 0 points
// to slot 2, where four rows of 3 elements begin, and slot 1 to slot 6, where two rows of 4 begin.
// Both cursors run on across layers, ending at slot 8 and element 20.
void NnBuildRows(void** table, const int32_t* sizes, int64_t k, uint8_t* data, uint32_t elemSize) {
    int64_t rowSlot = k - 1;
    uint8_t* row = data;
    for (int64_t j = 0; j + 1 < k; ++j) {
        table[j] = &table[rowSlot];
        for (int32_t i = 0; i < sizes[j + 1]; ++i) {
            table[rowSlot++] = row;
            row += static_cast<int64_t>(sizes[j]) * elemSize;
        }
    }
}

int GridAlloc(zqvSession* s, zqvTypeSchema* t, uint32_t*, uint32_t f, void* r, int keep) {
    bool layers = F(t, f).kind == CK_NNLAYERS;
    const int32_t* dims = nullptr;
    int64_t k = 0;
    if (!Dimensions(t, f, r, &dims, &k)) return CNTR_ERR_INVALID;
    int64_t n = layers ? NnTableEntries(dims, k) : NdTableEntries(dims, k);
    int64_t product = layers ? NnDataLength(dims, k) : NdProduct(dims, k);
    if (n < 0 || product < 0) {
        zqvSetError(s, layers ? "zqv failed: invalid layer sizes neural network"
                              : "zqv failed: invalid dimension values in N-dimensional array");
        return CNTR_ERR_INVALID;
    }
    uint32_t x = static_cast<uint32_t>(F(t, f).word3);
    // A variable data field with length 0 takes its length from the dimensions, so setting the
    // dimensions is enough to have the data allocated. A length that is already set is left alone
    // and compared with the product further down.
    if (!Cntr_IsFixedKind(F(t, x).kind) && Cntr_LengthOf(t, x, r) == 0) SetLength(t, LengthFieldOf(t, x), r, product);
    // The data's handler runs with keep set, so that elements already parsed or filled in survive.
    // Fixed kinds have no alloc handler, as their storage is in the record.
    int rc = s->cntrBlock[F(t, x).kind].alloc != nullptr ? s->cntrBlock[F(t, x).kind].alloc(s, t, nullptr, x, r, 1)
                                                          : CNTR_OK;
    if (rc != CNTR_OK) return rc;
    void*& table = PointerAt(r, F(t, f).offset);
    // A kept table is not rebuilt; its rows stay valid because the data was kept in place too.
    if (keep && table != nullptr) {
        if (n == 0) {
            DBFree(table);
            table = nullptr;
        }
        return CNTR_OK;
    }
    // Rows are only built over data that holds them all, and an empty array has none:
    // with every dimension at least 1 the table is never larger than (k - 1) times the
    // data, so its size stays bounded by the input.
    uint8_t* data = static_cast<uint8_t*>(s->cntrBlock[F(t, x).kind].addr(t, x, r));
    // The data may be larger than the grid: dimensions 2, 3 need 6 elements, so a fixed field of 8
    // passes and one of 5 fails. GridRead is stricter and wants the exact number.
    bool fits = Cntr_IsFixedKind(F(t, x).kind) ? product <= F(t, x).word2 : product <= Cntr_LengthOf(t, x, r);
    if (n == 0 || product == 0) {
        table = nullptr;
        return CNTR_OK;
    }
    if (data == nullptr || !fits) {
        table = nullptr;
        return CNTR_ERR_INVALID;
    }
    auto** rows = static_cast<void**>(DBCalloc(sizeof(void*) * static_cast<size_t>(n)));
    if (layers) NnBuildRows(rows, dims, k, data, F(t, f).word4);
    else NdBuildRows(rows, dims, k, data, F(t, f).word4);
    table = rows;
    return CNTR_OK;
}

int GridWrite(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, uint8_t* b, size_t* pos) {
    uint32_t d = static_cast<uint32_t>(F(t, f).word2), x = static_cast<uint32_t>(F(t, f).word3);
    // The comparison comes before the first write, so a mismatch in an N-dimensional array emits
    // nothing for this field.
    if (F(t, f).kind == CK_NDARRAY) {
        const int32_t* dims = nullptr;
        int64_t k = 0;
        if (!Dimensions(t, f, r, &dims, &k)) return CNTR_ERR_INVALID;
        int64_t product = NdProduct(dims, k);
        int64_t length = Cntr_IsFixedKind(F(t, x).kind) ? F(t, x).word2 : Cntr_LengthOf(t, x, r);
        if (length != product) {
            snprintf(s->errorText, ZQV_ERROR_TEXT, "data block length (%d) != dim[0]*dim[1]*...*dim[n] (%d)",
                     static_cast<int>(length), static_cast<int>(product));
            return CNTR_ERR_DIMENSION;
        }
    }
    // Only the dimensions and the data are serialised; the row table holds addresses and is
    // rebuilt by GridRead. Dimensions 2, 3 as an int32 array and 6 floats, each with an int32
    // count, take 4 + 8 + 4 + 24 = 40 bytes.
    int rc = Cntr_WriteField(s, t, flags, d, r, b, pos);
    return rc != CNTR_OK ? rc : Cntr_WriteField(s, t, flags, x, r, b, pos);
}

int GridRead(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, const Cntr_Input* in, size_t* pos) {
    uint32_t x = static_cast<uint32_t>(F(t, f).word3);
    // The order must match GridWrite: dimensions first, then data.
    int rc = Cntr_ReadField(s, t, flags, static_cast<uint32_t>(F(t, f).word2), r, in, pos);
    if (rc == CNTR_OK) rc = Cntr_ReadField(s, t, flags, x, r, in, pos);
    if (rc != CNTR_OK) return rc;
    // Parsed data must hold exactly what its dimensions say (the writer refuses anything
    // else); otherwise set-up would size the data from dimensions the input never paid for.
    const int32_t* dims = nullptr;
    int64_t k = 0;
    if (!Dimensions(t, f, r, &dims, &k)) return CNTR_ERR_INVALID;
    int64_t want = F(t, f).kind == CK_NNLAYERS ? NnDataLength(dims, k) : NdProduct(dims, k);
    int64_t have = Cntr_IsFixedKind(F(t, x).kind) ? F(t, x).word2 : Cntr_LengthOf(t, x, r);
    if (want != have) return CNTR_ERR_INVALID;
    // With keep 0 a new row table is built, while GridAlloc itself keeps the data just parsed,
    // which the rows point into.
    return Cntr_AllocField(s, t, flags, f, r, 0);
}

int GridSize(zqvSession* s, zqvTypeSchema* t, uint32_t* flags, uint32_t f, void* r, size_t* size) {
    size_t a = 0, b = 0;
    int rc = Cntr_SizeField(s, t, flags, static_cast<uint32_t>(F(t, f).word2), r, &a);
    if (rc == CNTR_OK) rc = Cntr_SizeField(s, t, flags, static_cast<uint32_t>(F(t, f).word3), r, &b);
    *size = a + b;
    return rc;
}

}  // namespace

int64_t Cntr_LengthOf(const zqvTypeSchema* t, uint32_t field, const void* record) {
    uint32_t lf = LengthFieldOf(t, field);
    const Cntr_Field& len = F(t, lf);
    const uint8_t* p = static_cast<const uint8_t*>(record) + len.offset;
    // Byte and 16-bit counts are read as unsigned, so 0xFFFF means 65535, and only a 32-bit count
    // can come out negative, which callers reject. Another kind of length field is an error in the
    // schema and not in the input, hence the panic.
    switch (len.kind) {
        case CK_BYTES: return *p;
        case CK_INT16: { uint16_t v; memcpy(&v, p, 2); return v; }
        case CK_INT32: { int32_t v; memcpy(&v, p, 4); return v; }
        default: DBPanic("illegal length type (%d) in %s block %d", len.kind, t->name, static_cast<int>(lf));
    }
}

// Variable fields add nothing, since they may be empty; their counts are fixed fields and are
// added as such. An int32 count, its array and a double give 4 + 0 + 8 = 12. An unknown nested
// type also adds nothing, which leaves the result a lower bound.
size_t Cntr_MinBodySize(zqvSession* s, zqvTypeSchema* type) {
    size_t total = 0;
    for (uint32_t f = 0; f < type->numFields; ++f) {
        const Cntr_Field& fd = type->fields[f];
        if (fd.kind == CK_RECORDS) {
            zqvTypeSchema* nested = Nested(s, type, f);
            if (nested != nullptr) total += static_cast<size_t>(fd.word3) * Cntr_MinBodySize(s, nested);
        } else if (Cntr_IsFixedKind(fd.kind)) {
            total += static_cast<size_t>(fd.word2) * kElementSize[fd.kind];
        }
    }
    return total;
}

void Cntr_InstallKinds(zqvSession* s) {
    for (int pair = 0; pair < 5; ++pair) {  // kinds 0 and 1, 2 and 3, ... 8 and 9
        Cntr_DefineBlock(s, 2 * pair, nullptr, nullptr, FixedWrite, FixedRead, FixedSize, InlineAddr);
        Cntr_DefineBlock(s, 2 * pair + 1, ArrayAlloc, PointerFree, ArrayWrite, ArrayRead, ArraySize, PointerAddr);
    }
    // Both grid kinds share one set of handlers, which tell them apart by the field's kind.
    Cntr_DefineBlock(s, CK_NDARRAY, GridAlloc, PointerFree, GridWrite, GridRead, GridSize, PointerAddr);
    Cntr_DefineBlock(s, CK_NNLAYERS, GridAlloc, PointerFree, GridWrite, GridRead, GridSize, PointerAddr);
    Cntr_DefineBlock(s, CK_RECORDS, nullptr, RecordsFree, RecordsWrite, RecordsRead, RecordsSize, InlineAddr);
    // Allocation is the same as for plain arrays, but release needs its own handler because the
    // elements may own storage.
    Cntr_DefineBlock(s, CK_RECORD_ARRAY, ArrayAlloc, RecordArrayFree, RecordArrayWrite, RecordArrayRead,
                     RecordArraySize, PointerAddr);
}
