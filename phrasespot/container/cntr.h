// The container store: typed record schemas, the per-kind field handlers, and the
// byte format in which every model file and SDK object of the phrase spotter is read
// and written. See container/cntr_format.h for the byte layout.
//
// Every operation takes the session (its error text and its store). Results are
// CNTR_OK (0) or one of the CNTR_ERR_ codes; parsers never read past the end they are
// given, and a panic inside an entry call comes back as CNTR_ERR_PANIC.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct zqvSession;

enum Cntr_Kind : int32_t {
    CK_BYTES = 0,
    CK_BYTE_ARRAY = 1,
    CK_INT16 = 2,
    CK_INT16_ARRAY = 3,
    CK_INT32 = 4,
    CK_INT32_ARRAY = 5,
    CK_FLOAT = 6,
    CK_FLOAT_ARRAY = 7,
    CK_DOUBLE = 8,
    CK_DOUBLE_ARRAY = 9,
    CK_NDARRAY = 10,
    CK_RECORDS = 11,
    CK_RECORD_ARRAY = 12,
    CK_NNLAYERS = 13,
    CK_NUM_KINDS = 14
};

enum {
    CNTR_OK = 0,
    CNTR_ERR_NOT_FOUND = 1,   // a type name not in the registry
    CNTR_ERR_TRUNCATED = 2,   // a field runs past the end of the object or buffer
    CNTR_ERR_DIMENSION = 3,   // data length differs from the dimensions' product
    CNTR_ERR_INVALID = 4,     // invalid dimensions, layer sizes, length or header
    CNTR_ERR_PANIC = 5        // a programming error reported through DBPanic
};

// One field of a schema. Word 2 is a fixed count (kinds 0, 2, 4, 6, 8), the length field
// (1, 3, 5, 7, 9), the dimensions or layer-sizes field (10, 13); kinds 11 and 12 name a
// nested type in `nested` instead. Word 3 is the data field (10, 13), the fixed count
// (11) or the count field (12); word 4 the element size (10, 13) or nested record size.
struct Cntr_Field {
    Cntr_Kind kind;
    uint32_t offset;     // position in the in-memory record
    int32_t word2;
    int32_t word3;
    uint32_t word4;
    const char* nested;  // nested type name (kinds 11 and 12)
};

struct zqvObject;
typedef void (*Cntr_ObjectHook)(zqvObject* object);

struct zqvTypeSchema {
    char* name;                 // unique in the registry
    uint32_t recordSize;        // bytes of the in-memory record
    uint32_t numFields;
    Cntr_Field* fields;
    Cntr_ObjectHook createHook;   // after an object is created or copied
    Cntr_ObjectHook destroyHook;  // before an object's record is released
    uint32_t userWord;
};

struct zqvObject {
    void* record;               // owned by the object
    uint32_t userWord;          // copied from the type
    Cntr_ObjectHook destroyHook;
    zqvTypeSchema* type;        // owned by the registry
};

// Per-field memo bits of a record walk.
enum { CNTR_FLAG_ALLOCATED = 1, CNTR_FLAG_TRANSFERRED = 2, CNTR_FLAG_SIZED = 4 };

// The bytes a parse may consume: [data, data + size).
struct Cntr_Input {
    const uint8_t* data;
    size_t size;
};

typedef int (*Cntr_AllocFn)(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record, int keep);
typedef int (*Cntr_FreeFn)(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record);
typedef int (*Cntr_WriteFn)(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                            uint8_t* buffer, size_t* position);
typedef int (*Cntr_ReadFn)(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                           const Cntr_Input* input, size_t* position);
typedef int (*Cntr_SizeFn)(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                           size_t* size);
typedef void* (*Cntr_AddrFn)(zqvTypeSchema* type, uint32_t field, void* record);

struct Cntr_BlockOps {
    Cntr_AllocFn alloc;
    Cntr_FreeFn free;
    Cntr_WriteFn write;
    Cntr_ReadFn read;
    Cntr_SizeFn size;
    Cntr_AddrFn addr;
};

// Store life.
int Cntr_Open(zqvSession* s);
void Cntr_Close(zqvSession* s);
void Cntr_DefineBlock(zqvSession* s, int kind, Cntr_AllocFn alloc, Cntr_FreeFn free, Cntr_WriteFn write,
                      Cntr_ReadFn read, Cntr_SizeFn size, Cntr_AddrFn addr);
int Cntr_RegisterType(zqvSession* s, zqvTypeSchema* type, const char* headerName);
int Cntr_FindType(zqvSession* s, const char* name, zqvTypeSchema** type);
// How many types the registry holds.
uint32_t Cntr_TypeCount(zqvSession* s);

// Fields.
bool Cntr_IsFixedKind(int kind);
// The element count of a variable field, read from its length field; -1 when the
// field's length is not a valid count.
int64_t Cntr_LengthOf(const zqvTypeSchema* type, uint32_t field, const void* record);
void* Cntr_FieldAddress(zqvSession* s, zqvTypeSchema* type, uint32_t field, void* record);
int Cntr_AllocField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record, int keep);
int Cntr_WriteField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                    uint8_t* buffer, size_t* position);
int Cntr_ReadField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                   const Cntr_Input* input, size_t* position);
int Cntr_SizeField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record, size_t* size);

// Records.
void* Cntr_InitRecord(zqvSession* s, zqvTypeSchema* type, void* record, int keep);
int Cntr_FreeFields(zqvSession* s, zqvTypeSchema* type, void* record);
void* Cntr_CopyRecord(zqvSession* s, zqvTypeSchema* type, void* record);
int Cntr_RecordSize(zqvSession* s, zqvTypeSchema* type, void* record, size_t* size);
int Cntr_WriteRecord(zqvSession* s, zqvTypeSchema* type, void* record, uint8_t* buffer, size_t* position);
// The record parsed from input at *position (the given one, or a new zero-filled one),
// or null; a record allocated here is released on failure.
void* Cntr_ReadRecord(zqvSession* s, zqvTypeSchema* type, void* record, const Cntr_Input* input, size_t* position);

// Objects.
int Cntr_ObjectSize(zqvSession* s, zqvObject* object, size_t* size);
int Cntr_ObjectWrite(zqvSession* s, zqvObject* object, uint8_t* buffer, size_t* position);
// *position designates the object's length word.
zqvObject* Cntr_ObjectRead(zqvSession* s, zqvObject* object, const Cntr_Input* input, size_t* position);
int Cntr_WriteInt(zqvSession* s, const int32_t* value, uint8_t* buffer, size_t* position);
int Cntr_ReadInt(zqvSession* s, int32_t* value, const Cntr_Input* input, size_t* position);
zqvObject* Cntr_ObjectNew(zqvSession* s, zqvTypeSchema* type, void* record);
int Cntr_ObjectFree(zqvSession* s, zqvObject* object);
zqvObject* Cntr_ObjectCopy(zqvSession* s, zqvObject* object);

const char* Cntr_TypeName(const zqvTypeSchema* type);
uint32_t Cntr_TypeWord(const zqvTypeSchema* type);
Cntr_ObjectHook Cntr_SetCreateHook(zqvTypeSchema* type, Cntr_ObjectHook hook);
Cntr_ObjectHook Cntr_SetDestroyHook(zqvTypeSchema* type, Cntr_ObjectHook hook);

// The built-in schema families, registered by Cntr_Open in this order.
int Cntr_RegisterBuiltinTypes(zqvSession* s);
