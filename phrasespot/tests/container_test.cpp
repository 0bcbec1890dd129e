// The container store and format: the registry of built-in types, the byte layout of
// objects and fields (golden bytes), round trips of every type with generated records,
// bounded parsing of damaged input, and record and object lifecycles.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/zqv_session.h"
#include "container/cntr.h"
#include "record_generator.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns a zeroed session with an open container store for the length of one test. The member
// initializer runs before the constructor body, so Cntr_Open sees a zeroed block. The checks are
// EXPECT because gtest's ASSERT macros cannot be used in a constructor. Objects and records a test
// creates must be released before this goes out of scope, as their release calls take the session.
struct Session {
    zqvSession* s = static_cast<zqvSession*>(calloc(1, sizeof(zqvSession)));
    Session() { EXPECT_EQ(Cntr_Open(s), 0); }
    ~Session() {
        Cntr_Close(s);
        free(s);
    }
    // A failed lookup marks the test as failed but does not stop it, so the caller may get null
    // back.
    zqvTypeSchema* Type(const char* name) {
        zqvTypeSchema* t = nullptr;
        EXPECT_EQ(Cntr_FindType(s, name, &t), CNTR_OK) << name;
        return t;
    }
};

Bytes WriteObject(zqvSession* s, zqvObject* o) {
    size_t size = 0;
    EXPECT_EQ(Cntr_ObjectSize(s, o, &size), CNTR_OK);
    // The buffer has 16 spare bytes beyond the computed size. A writer that emits slightly more
    // than promised lands in that slack and shows up as a pos mismatch, not as a heap overrun.
    Bytes out(size + 16, 0xEE);
    size_t pos = 0;
    EXPECT_EQ(Cntr_ObjectWrite(s, o, out.data(), &pos), CNTR_OK);
    EXPECT_EQ(pos, size) << "the computed size equals the bytes written";
    out.resize(pos);
    return out;
}

// pos is both the start offset and, on success, the offset after the object, so callers set it to
// 0 first.
zqvObject* ReadObject(zqvSession* s, const Bytes& b, size_t* pos) {
    Cntr_Input in = {b.data(), b.size()};
    return Cntr_ObjectRead(s, nullptr, &in, pos);
}

// Gives a reference to field f inside a raw record by adding the offset from the schema. T must
// match what the field really holds, since nothing checks it: int32_t for a count, uint8_t* for a
// byte array, float** for a row table.
template <class T>
T& Field(void* record, const zqvTypeSchema* t, int f) {
    return *reinterpret_cast<T*>(static_cast<uint8_t*>(record) + t->fields[f].offset);
}

TEST(CntrRegistry, HoldsTheBuiltInTypesAndOneintOnceEach) {
    Session ss;
    EXPECT_EQ(Cntr_TypeCount(ss.s), 160u);
    EXPECT_EQ(Cntr_Open(ss.s), 0) << "opening an open store";
    EXPECT_EQ(Cntr_TypeCount(ss.s), 160u);
    H_HashSearch search;
    std::set<std::string> names;
    for (H_HashEntry* e = H_FirstHashEntry(&ss.s->typeRegistry, &search); e; e = H_NextHashEntry(&search))
        names.insert(e->key.text);
    // A set drops duplicates, so a size equal to the type count shows that the walk met no name
    // twice.
    EXPECT_EQ(names.size(), 160u);
    EXPECT_TRUE(names.count("oneint"));
    EXPECT_NE(ss.Type("usearch/searchfC14"), nullptr);
    // The second close acts on a store that is already closed. The reopened one must hold 160
    // types again, neither none nor a doubled count.
    Cntr_Close(ss.s);
    Cntr_Close(ss.s);
    EXPECT_EQ(Cntr_Open(ss.s), 0);
    EXPECT_EQ(Cntr_TypeCount(ss.s), 160u);
}

TEST(CntrRegistry, UnknownTypeAppendsItsMessageToTheErrorText) {
    Session ss;
    zqvSetError(ss.s, "before; ");
    // Starts as a non-null junk pointer, so the null check below shows that a failed lookup clears
    // the output.
    zqvTypeSchema* t = reinterpret_cast<zqvTypeSchema*>(1);
    EXPECT_EQ(Cntr_FindType(ss.s, "nn/unknown", &t), CNTR_ERR_NOT_FOUND);
    EXPECT_EQ(t, nullptr);
    EXPECT_STREQ(ss.s->errorText, "before; container \"nn/unknown\" not found");
    std::string longName(3000, 'n');
    Cntr_FindType(ss.s, longName.c_str(), &t);
    // A message too long for the buffer is cut to fit, leaving the last byte for the terminator.
    EXPECT_EQ(strlen(ss.s->errorText), static_cast<size_t>(ZQV_ERROR_TEXT - 1));
}

TEST(CntrFormat, RawObjectGoldenBytes) {
    Session ss;
    zqvTypeSchema* raw = ss.Type("raw");
    zqvObject* o = Cntr_ObjectNew(ss.s, raw, nullptr);
    ASSERT_NE(o, nullptr);
    // The length goes in before Cntr_InitRecord, which sizes the array from it. Without this order
    // there would be no room for the memcpy below.
    Field<int32_t>(o->record, raw, 1) = 3;
    Cntr_InitRecord(ss.s, raw, o->record, 0);
    memcpy(Field<uint8_t*>(o->record, raw, 0), "abc", 3);
    Bytes b = WriteObject(ss.s, o);
    // The leading big-endian word counts the bytes after itself: 4 for "raw" with its terminator,
    // 1 for 0x0A, 4 for the array length and 3 of data make 12, so the object takes 16. The array
    // is field 0 and its length field 1, yet the length is written first because a reader needs it
    // to size the array.
    EXPECT_EQ(b, (Bytes{0, 0, 0, 0x0C, 'r', 'a', 'w', 0, 0x0A, 0, 0, 0, 3, 'a', 'b', 'c'}));
    size_t pos = 0;
    zqvObject* back = ReadObject(ss.s, b, &pos);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(pos, 16u);
    EXPECT_EQ(Field<int32_t>(back->record, raw, 1), 3);
    EXPECT_EQ(memcmp(Field<uint8_t*>(back->record, raw, 0), "abc", 3), 0);
    Cntr_ObjectFree(ss.s, back);

    Field<int32_t>(o->record, raw, 1) = 0;
    Cntr_InitRecord(ss.s, raw, o->record, 1);  // keep: a zero length releases the array
    EXPECT_EQ(Field<uint8_t*>(o->record, raw, 0), nullptr);
    b = WriteObject(ss.s, o);
    // An empty array leaves just its length word: 4 + 1 + 4 = 9. It reads back as a null pointer,
    // not as an empty allocation.
    EXPECT_EQ(b, (Bytes{0, 0, 0, 9, 'r', 'a', 'w', 0, 0x0A, 0, 0, 0, 0}));
    pos = 0;
    back = ReadObject(ss.s, b, &pos);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Field<uint8_t*>(back->record, raw, 0), nullptr);
    Cntr_ObjectFree(ss.s, back);
    Cntr_ObjectFree(ss.s, o);
}

TEST(CntrFormat, NumbersAreBigEndianWithTheirBitPatterns) {
    Session ss;
    zqvTypeSchema* node = ss.Type("usearch/node5");  // 0 int32; 1 int16x6; 2 doublex3; ...
    zqvTypeSchema* inc = ss.Type("usearch/incremental");  // 0-1 float
    std::vector<uint8_t> rec(node->recordSize, 0);
    Field<int32_t>(rec.data(), node, 0) = 1;
    Field<int16_t>(rec.data(), node, 1) = 0x1234;
    Field<double>(rec.data(), node, 2) = 1.0;
    Bytes body(256, 0);
    size_t pos = 0;
    ASSERT_EQ(Cntr_WriteRecord(ss.s, node, rec.data(), body.data(), &pos), CNTR_OK);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 6), (Bytes{0, 0, 0, 1, 0x12, 0x34}));
    // The first double starts at 4 + 6 * 2 = 16, right after the int32 and the six int16 values.
    EXPECT_EQ(Bytes(body.begin() + 16, body.begin() + 24), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    float f[2] = {1.0f, -2.5f};
    pos = 0;
    ASSERT_EQ(Cntr_WriteRecord(ss.s, inc, f, body.data(), &pos), CNTR_OK);
    // 1.0f has the bit pattern 0x3F800000 and -2.5f has 0xC0200000, each written high byte first.
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 8), (Bytes{0x3F, 0x80, 0, 0, 0xC0, 0x20, 0, 0}));
}

TEST(CntrFormat, SfaMatrixBodyAndItsRowTable) {
    Session ss;
    zqvTypeSchema* m = ss.Type("speaker/sfaMatrix1");  // 0 int32x2; 1 int32; 2 float[f1]; 3 nd(f0, f2); 4-5 int32
    void* rec = Cntr_InitRecord(ss.s, m, nullptr, 0);
    auto* dims = &Field<int32_t>(rec, m, 0);
    dims[0] = 2;
    dims[1] = 3;
    Field<int32_t>(rec, m, 1) = 6;
    Field<int32_t>(rec, m, 4) = 7;
    Field<int32_t>(rec, m, 5) = 8;
    // The first call made the record while its length was still zero. This one runs after the
    // dimensions and length are set, so it can allocate the six floats, and it returns the same
    // record.
    ASSERT_EQ(Cntr_InitRecord(ss.s, m, rec, 0), rec);
    float* data = Field<float*>(rec, m, 2);
    for (int i = 0; i < 6; ++i) data[i] = static_cast<float>(i + 1);
    size_t size = 0;
    ASSERT_EQ(Cntr_RecordSize(ss.s, m, rec, &size), CNTR_OK);
    // 8 bytes of dimensions, 4 of length, 24 of floats and 8 for the last two integers. The row
    // table adds nothing, because it holds pointers that are rebuilt on reading.
    ASSERT_EQ(size, 44u);
    Bytes body(size);
    size_t pos = 0;
    ASSERT_EQ(Cntr_WriteRecord(ss.s, m, rec, body.data(), &pos), CNTR_OK);
    const Bytes expected = {0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 6,
                            0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0,
                            0x40, 0x80, 0, 0, 0x40, 0xA0, 0, 0, 0x40, 0xC0, 0, 0,
                            0, 0, 0, 7, 0, 0, 0, 8};
    EXPECT_EQ(body, expected);
    Cntr_Input in = {body.data(), body.size()};
    pos = 0;
    void* back = Cntr_ReadRecord(ss.s, m, nullptr, &in, &pos);
    ASSERT_NE(back, nullptr);
    float** rows = Field<float**>(back, m, 3);
    ASSERT_NE(rows, nullptr);
    // The rows point into the array of field 2 and own no floats themselves. With three columns,
    // row 1 starts at element 3, so rows[1][2] is element 5, whose value is 6.
    EXPECT_EQ(rows[0], Field<float*>(back, m, 2));
    EXPECT_EQ(rows[1], Field<float*>(back, m, 2) + 3);
    EXPECT_EQ(rows[1][2], 6.0f);
    // Cntr_FreeFields releases what the record points to but not the record, which needs its own
    // free.
    Cntr_FreeFields(ss.s, m, back);
    free(back);
    Cntr_FreeFields(ss.s, m, rec);
    free(rec);
}

TEST(CntrFormat, DimensionProductIsCheckedOnWrite) {
    Session ss;
    zqvTypeSchema* m = ss.Type("speaker/sfaMatrix1");
    // The dimensions are 3 by 4, so 12 matches their product and 11 is one short.
    for (int32_t length : {11, 12}) {
        void* rec = calloc(1, m->recordSize);
        (&Field<int32_t>(rec, m, 0))[0] = 3;
        (&Field<int32_t>(rec, m, 0))[1] = 4;
        Field<int32_t>(rec, m, 1) = length;
        ASSERT_EQ(Cntr_InitRecord(ss.s, m, rec, 0), length == 12 ? rec : nullptr) << length;
        // Sets the length again so that the write below sees the chosen value, whatever the first
        // pass did to the field.
        Field<int32_t>(rec, m, 1) = length;
        Cntr_InitRecord(ss.s, m, rec, 1);
        Bytes body(512);
        size_t pos = 0;
        int rc = Cntr_WriteRecord(ss.s, m, rec, body.data(), &pos);
        if (length == 11) {
            EXPECT_EQ(rc, CNTR_ERR_DIMENSION);
            // The whole text is compared, so nothing from the earlier calls may stand before this
            // message.
            EXPECT_STREQ(ss.s->errorText, "data block length (11) != dim[0]*dim[1]*...*dim[n] (12)");
        } else {
            ASSERT_EQ(rc, CNTR_OK);
            // The input ends at the bytes written, not at the 512 of the buffer.
            Cntr_Input in = {body.data(), pos};
            size_t at = 0;
            void* back = Cntr_ReadRecord(ss.s, m, nullptr, &in, &at);
            ASSERT_NE(back, nullptr);
            float** rows = Field<float**>(back, m, 3);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i], Field<float*>(back, m, 2) + 4 * i);
            Cntr_FreeFields(ss.s, m, back);
            free(back);
        }
        Cntr_FreeFields(ss.s, m, rec);
        free(rec);
    }
}

TEST(CntrFormat, DependentFieldsAreEmittedWhereFirstNeeded) {
    Session ss;
    zqvTypeSchema* d = ss.Type("nn/descript3");
    void* rec = calloc(1, d->recordSize);
    Field<int16_t>(rec, d, 0) = 2;
    Field<int16_t>(rec, d, 1) = 3;
    // Allocates two triphone and three map records from the counts just set in fields 0 and 1.
    ASSERT_EQ(Cntr_InitRecord(ss.s, d, rec, 0), rec);
    zqvTypeSchema* tri = ss.Type("nn/triphone");
    zqvTypeSchema* map = ss.Type("nn/map");
    auto* tris = Field<uint8_t*>(rec, d, 2);
    auto* maps = Field<uint8_t*>(rec, d, 3);
    Field<int16_t>(tris, tri, 2) = 0x0102;          // first triphone's field 2
    // In memory the elements lie recordSize apart. In the written body they are packed, so the
    // offsets checked below use 22 and 10 bytes instead.
    Field<int32_t>(maps + 2 * map->recordSize, map, 0) = 0x0A0B0C0D;  // third map's field 0
    Field<int32_t>(rec, d, 4) = 0;
    Bytes body(1024);
    size_t pos = 0;
    ASSERT_EQ(Cntr_WriteRecord(ss.s, d, rec, body.data(), &pos), CNTR_OK);
    // 0, 1; two triphone bodies of 22 bytes (their arrays empty); three map bodies of
    // 10 bytes; then 4 on.
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), (Bytes{0, 2, 0, 3}));
    // 4 bytes of counts come first, then field 2 of the first triphone lies 4 bytes into its body.
    EXPECT_EQ(body[4 + 4], 0x01);
    EXPECT_EQ(body[4 + 5], 0x02);
    size_t mapsAt = 4 + 2 * 22;
    // The maps start at 4 + 44 = 48 and the third one 20 bytes later, at 68.
    EXPECT_EQ(Bytes(body.begin() + mapsAt + 20, body.begin() + mapsAt + 24), (Bytes{0x0A, 0x0B, 0x0C, 0x0D}));
    Cntr_FreeFields(ss.s, d, rec);
    free(rec);

    zqvObject* cnn = Cntr_ObjectNew(ss.s, ss.Type("nn/cnn"), nullptr);
    size_t size = 0;
    ASSERT_EQ(Cntr_ObjectSize(ss.s, cnn, &size), CNTR_OK);
    // 4 for the length word, 6 for the name "nn/cnn" and 2 for the terminator and the 0x0A byte.
    // An empty record of this type adds no body bytes.
    EXPECT_EQ(size, 4u + 6 + 2);
    Cntr_ObjectFree(ss.s, cnn);
}

// A test type whose array length is a byte, then one whose length is 16 bits.
zqvTypeSchema* MakeTestType(zqvSession* s, const char* name, Cntr_Kind lengthKind, uint32_t lengthBytes) {
    auto* t = static_cast<zqvTypeSchema*>(DBCalloc(sizeof(zqvTypeSchema)));
    t->name = static_cast<char*>(DBMalloc(strlen(name) + 1));
    strcpy(t->name, name);
    t->numFields = 2;
    t->fields = static_cast<Cntr_Field*>(DBCalloc(2 * sizeof(Cntr_Field)));
    t->fields[0] = {lengthKind, 0, 1, 0, 0, nullptr};
    t->fields[1] = {CK_BYTE_ARRAY, 8, 0, 0, 0, nullptr};
    // The length sits at offset 0 and the array pointer at offset 8, which makes 16 bytes with
    // 64-bit pointers.
    t->recordSize = 16;
    (void)lengthBytes;
    Cntr_RegisterType(s, t, "test");
    return t;
}

TEST(CntrFormat, ShortLengthsAreUnsigned) {
    Session ss;
    // Both values have the top bit set. Read as signed they would be -1, so a result of 255 or
    // 65535 shows that the length was widened without its sign.
    for (auto [kind, value, want] : {std::tuple{CK_BYTES, 0xFF, 255}, std::tuple{CK_INT16, 0xFFFF, 65535}}) {
        zqvTypeSchema* t = MakeTestType(ss.s, kind == CK_BYTES ? "test/len8" : "test/len16", kind, 0);
        uint8_t rec[16] = {};
        if (kind == CK_BYTES) rec[0] = static_cast<uint8_t>(value);
        else { uint16_t v = static_cast<uint16_t>(value); memcpy(rec, &v, 2); }
        EXPECT_EQ(Cntr_LengthOf(t, 1, rec), want);
        ASSERT_EQ(Cntr_InitRecord(ss.s, t, rec, 0), rec);
        size_t size = 0;
        ASSERT_EQ(Cntr_RecordSize(ss.s, t, rec, &size), CNTR_OK);
        // The length field itself takes 1 or 2 bytes, giving 256 and 65537 in total.
        EXPECT_EQ(size, static_cast<size_t>(want + (kind == CK_BYTES ? 1 : 2)));
        Bytes body(size);
        size_t pos = 0;
        ASSERT_EQ(Cntr_WriteRecord(ss.s, t, rec, body.data(), &pos), CNTR_OK);
        Cntr_Input in = {body.data(), body.size()};
        pos = 0;
        void* back = Cntr_ReadRecord(ss.s, t, nullptr, &in, &pos);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Cntr_LengthOf(t, 1, back), want);
        Cntr_FreeFields(ss.s, t, back);
        // The record read back is a heap block, while rec is on the stack and has just its fields
        // released.
        DBFree(back);
        Cntr_FreeFields(ss.s, t, rec);
    }
}

TEST(CntrFormat, SchemaDefectPanicsIntoAnErrorInsteadOfEndingTheProcess) {
    Session ss;
    zqvTypeSchema* t = MakeTestType(ss.s, "test/badlen", CK_FLOAT, 0);
    uint8_t rec[16] = {};
    size_t size = 0;
    ::testing::internal::CaptureStderr();
    // A float cannot serve as an array length. The call must return an error code to its caller,
    // and the diagnostic goes to stderr, which is why capture starts beforehand.
    EXPECT_EQ(Cntr_RecordSize(ss.s, t, rec, &size), CNTR_ERR_PANIC);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("illegal length type (6) in test/badlen block 0"),
              std::string::npos);
}

std::vector<std::string> AllTypeNames(zqvSession* s) {
    std::vector<std::string> names;
    H_HashSearch search;
    for (H_HashEntry* e = H_FirstHashEntry(&s->typeRegistry, &search); e; e = H_NextHashEntry(&search))
        names.push_back(e->key.text);
    // Sorting removes the dependence on hash order. The round-trip test draws from one seeded
    // generator across the types, so a stable order gives each type the same record on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// Types whose fields name "speaker/spkrSubject1", which no family registers: their
// records carry none of those elements.
TEST(CntrRoundTrip, EveryTypeWritesParsesAndWritesTheSameBytes) {
    Session ss;
    Generator gen(ss.s, 1234);
    for (const std::string& name : AllTypeNames(ss.s)) {
        zqvTypeSchema* t = ss.Type(name.c_str());
        // A type with an empty record still gets one byte, so the allocation is not of size zero.
        void* rec = DBCalloc(t->recordSize ? t->recordSize : 1);
        ASSERT_TRUE(gen.Fill(t, rec)) << name << ": " << ss.s->errorText;
        // From here the test releases rec through the object alone, with no separate free.
        zqvObject* o = Cntr_ObjectNew(ss.s, t, rec);
        ASSERT_NE(o, nullptr) << name;
        Bytes first = WriteObject(ss.s, o);
        size_t pos = 0;
        zqvObject* back = ReadObject(ss.s, first, &pos);
        ASSERT_NE(back, nullptr) << name << ": " << ss.s->errorText;
        EXPECT_EQ(pos, first.size()) << name;
        // Bytes are compared instead of records, since the records hold pointers that differ
        // between the two objects.
        EXPECT_EQ(WriteObject(ss.s, back), first) << name;
        zqvObject* copy = Cntr_ObjectCopy(ss.s, back);
        ASSERT_NE(copy, nullptr) << name;
        EXPECT_EQ(WriteObject(ss.s, copy), first) << name;
        Cntr_ObjectFree(ss.s, back);
        // The source is gone by now, so a copy that shared its arrays would be reading released
        // memory here.
        EXPECT_EQ(WriteObject(ss.s, copy), first) << name << ": the copy outlives its source";
        Cntr_ObjectFree(ss.s, copy);
        Cntr_ObjectFree(ss.s, o);
    }
}

// One generated object of a deeply nested type, and every way of cutting or damaging
// it: the parser fails cleanly, never reading past the object.
Bytes TuningObject(Session& ss) {
    // The fixed seed yields the same object each run, so a failing cut can be reproduced.
    Generator gen(ss.s, 99);
    zqvTypeSchema* t = ss.Type("usearch/tuning9");
    void* rec = DBCalloc(t->recordSize);
    EXPECT_TRUE(gen.Fill(t, rec));
    zqvObject* o = Cntr_ObjectNew(ss.s, t, rec);
    Bytes b = WriteObject(ss.s, o);
    Cntr_ObjectFree(ss.s, o);
    return b;
}

TEST(CntrBounds, TruncatedObjectsFailAtEveryLength) {
    Session ss;
    Bytes full = TuningObject(ss);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        // A separate allocation of exactly `cut` bytes, so an overread is caught.
        std::vector<uint8_t> part(full.begin(), full.begin() + cut);
        // The length word is rewritten to agree with the cut, for example 96 for a cut at 100.
        // With the old word the header check could refuse the object at once, and the parsing of
        // the body would go untested. Below 4 bytes the word itself is incomplete and stays as it
        // is.
        uint32_t shorter = cut >= 4 ? static_cast<uint32_t>(cut - 4) : 0;
        if (cut >= 4) part[0] = shorter >> 24, part[1] = shorter >> 16, part[2] = shorter >> 8, part[3] = shorter;
        Cntr_Input in = {part.data(), part.size()};
        size_t pos = 0;
        zqvObject* o = Cntr_ObjectRead(ss.s, nullptr, &in, &pos);
        EXPECT_EQ(o, nullptr) << "cut at " << cut;
        // Passing null is fine here; it matters if the read wrongly succeeded and returned an
        // object.
        Cntr_ObjectFree(ss.s, o);
    }
}

TEST(CntrBounds, HugeLengthsFailAsTruncatedBeforeAnyAllocation) {
    Session ss;
    // "raw" with a declared length of 0x7FFFFFFF and three bytes of data.
    Bytes raw = {0, 0, 0, 12, 'r', 'a', 'w', 0, 0x0A, 0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
    size_t pos = 0;
    EXPECT_EQ(ReadObject(ss.s, raw, &pos), nullptr);
    // Index 9 is the top byte of the array length, after the 4-byte word, "raw" with its
    // terminator and 0x0A. The length becomes 0xFFFFFFFF, which is -1 when signed.
    raw[9] = 0xFF;  // a negative 32-bit length
    pos = 0;
    EXPECT_EQ(ReadObject(ss.s, raw, &pos), nullptr);
    // A record array whose count claims far more records than the bytes could hold.
    zqvTypeSchema* graph = ss.Type("usearch/graph5");  // 0-1 int32; 2 "usearch/node5"[f0]; ...
    Bytes body = {0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 2, 3};
    Cntr_Input in = {body.data(), body.size()};
    pos = 0;
    // Reads the record without an object header, so no outer length can reject it first. The
    // claimed node count has to be checked against the 3 bytes left after the two integers.
    EXPECT_EQ(Cntr_ReadRecord(ss.s, graph, nullptr, &in, &pos), nullptr);
}

TEST(CntrBounds, BadHeadersAreRefused) {
    Session ss;
    // Each refusal leaves a text that names what is wrong.
    struct Case { const char* what; Bytes bytes; const char* text; };
    // L is the leading length word. In the unterminated case a 0 does exist, but one byte past L,
    // so the search for it must stop at L. In the last case L is 9, which ends after the array
    // length; the three data bytes are present in the input but lie outside the object, so the
    // limit must come from L and not from the input size.
    const Case cases[] = {
        {"L below 3", {0, 0, 0, 2, 'r', 0}, "Invalid object length field"},
        {"L past the input", {0, 0, 0, 40, 'r', 'a', 'w', 0, 0x0A, 0, 0, 0, 0}, "Invalid object length field"},
        {"no 0 within L", {0, 0, 0, 4, 'r', 'a', 'w', 'x', 0, 0x0A}, "object type name is not terminated"},
        {"unknown type", {0, 0, 0, 9, 'x', 'y', 'z', 0, 0x0A, 0, 0, 0, 0}, "container \"xyz\" not found"},
        {"length word cut", {0, 0, 0}, "Invalid object length field"},
        {"body reaches past L", {0, 0, 0, 9, 'r', 'a', 'w', 0, 0x0A, 0, 0, 0, 3, 'a', 'b', 'c'}, "\"raw\""},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        // Messages can be appended to existing text, so a leftover from an earlier case could
        // satisfy the search below.
        ss.s->errorText[0] = '\0';
        EXPECT_EQ(ReadObject(ss.s, c.bytes, &pos), nullptr) << c.what;
        EXPECT_NE(strstr(ss.s->errorText, c.text), nullptr) << c.what << ": " << ss.s->errorText;
    }
}

TEST(CntrRecords, KeepFlagKeepsOrReleasesArraysByTheirLength) {
    Session ss;
    zqvTypeSchema* raw = ss.Type("raw");
    void* rec = DBCalloc(raw->recordSize);
    Field<int32_t>(rec, raw, 1) = 5;
    // With flag 0 this allocates the array for the length of 5.
    Cntr_InitRecord(ss.s, raw, rec, 0);
    uint8_t* array = Field<uint8_t*>(rec, raw, 0);
    ASSERT_NE(array, nullptr);
    // With the keep flag and an unchanged non-zero length, the existing array must stay at the
    // same address.
    Cntr_InitRecord(ss.s, raw, rec, 1);
    EXPECT_EQ(Field<uint8_t*>(rec, raw, 0), array) << "kept untouched";
    Field<int32_t>(rec, raw, 1) = 0;
    Cntr_InitRecord(ss.s, raw, rec, 1);
    EXPECT_EQ(Field<uint8_t*>(rec, raw, 0), nullptr);
    Cntr_FreeFields(ss.s, raw, rec);
    DBFree(rec);
}

// Globals, so that the hooks below can count without capturing anything.
int g_created = 0, g_destroyed = 0;

TEST(CntrObjects, HooksRunOnCreateCopyAndFree) {
    Session ss;
    zqvTypeSchema* map = ss.Type("nn/map");
    // The hooks belong to the type, so they are set before the first object of it is made.
    Cntr_SetCreateHook(map, [](zqvObject*) { ++g_created; });
    EXPECT_EQ(Cntr_SetDestroyHook(map, [](zqvObject*) { ++g_destroyed; }), nullptr);
    zqvObject* o = Cntr_ObjectNew(ss.s, map, nullptr);
    zqvObject* c = Cntr_ObjectCopy(ss.s, o);
    // One call for the new object and one for its copy.
    EXPECT_EQ(g_created, 2);
    EXPECT_NE(c->record, o->record);
    Cntr_ObjectFree(ss.s, o);
    Cntr_ObjectFree(ss.s, c);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(Cntr_ObjectFree(ss.s, nullptr), CNTR_OK);
    EXPECT_STREQ(Cntr_TypeName(map), "nn/map");
    EXPECT_EQ(Cntr_TypeWord(map), 0u);
}

}  // namespace
