// The container store of a session: the type registry, the per-kind handler table and
// the record and object operations that walk a type's fields through it. Opened when a
// session is created; model files and SDK objects are read and written through it.
#include <string.h>

#include "../api/zqv_session.h"
#include "cntr_internal.h"

namespace {

// Runs a walk over the fields of one record with a memo word per field.
struct FieldFlags {
    explicit FieldFlags(uint32_t n) : words(static_cast<uint32_t*>(n ? DBCalloc(sizeof(uint32_t) * n) : nullptr)) {}
    ~FieldFlags() { DBFree(words); }
    uint32_t* words;
};

void FreeType(zqvTypeSchema* type) {
    for (uint32_t i = 0; i < type->numFields; ++i) DBFree(const_cast<char*>(type->fields[i].nested));
    DBFree(type->fields);
    DBFree(type->name);
    DBFree(type);
}

}  // namespace

int Cntr_Open(zqvSession* s) {
    if (s->cntrOpen) return 0;
    return DBCatchPanic([&]() -> int {
        s->cntrOpen = 1;
        H_InitHashTable(&s->typeRegistry, H_STRING_KEYS);
        Cntr_InstallKinds(s);
        if (Cntr_RegisterBuiltinTypes(s) != 0) return 1;
        auto* oneint = static_cast<zqvTypeSchema*>(DBCalloc(sizeof(zqvTypeSchema)));
        oneint->name = static_cast<char*>(DBCalloc(sizeof "oneint"));
        memcpy(oneint->name, "oneint", sizeof "oneint");
        oneint->recordSize = sizeof(int32_t);
        oneint->numFields = 1;
        oneint->fields = static_cast<Cntr_Field*>(DBCalloc(sizeof(Cntr_Field)));
        oneint->fields[0] = {CK_INT32, 0, 1, 0, 0, nullptr};
        s->oneint = oneint;
        return Cntr_RegisterType(s, oneint, "oneint") == 0 ? 0 : 1;
    }, 1);
}

void Cntr_Close(zqvSession* s) {
    if (!s->cntrOpen) return;
    s->cntrOpen = 0;
    H_HashSearch search;
    for (H_HashEntry* e = H_FirstHashEntry(&s->typeRegistry, &search); e != nullptr; e = H_NextHashEntry(&search)) {
        auto* type = reinterpret_cast<zqvTypeSchema*>(e->value);
        H_DeleteHashEntry(e);
        FreeType(type);
    }
    H_DeleteHashTable(&s->typeRegistry);
    memset(s->cntrBlock, 0, sizeof s->cntrBlock);
    s->oneint = nullptr;
}

void Cntr_DefineBlock(zqvSession* s, int kind, Cntr_AllocFn alloc, Cntr_FreeFn free, Cntr_WriteFn write,
                      Cntr_ReadFn read, Cntr_SizeFn size, Cntr_AddrFn addr) {
    if (kind < 0 || kind >= CK_NUM_KINDS) DBPanic("block type out of range (%d)", kind);
    if (s->cntrBlock[kind].addr != nullptr) DBPanic("redefinition of type %d in Cntr_Block", kind);
    s->cntrBlock[kind] = {alloc, free, write, read, size, addr};
}

int Cntr_RegisterType(zqvSession* s, zqvTypeSchema* type, const char*) {
    int isNew = 0;
    H_HashEntry* e = H_CreateHashEntry(&s->typeRegistry, type->name, &isNew);
    // A later registration under the same name replaces the entry's type.
    if (!isNew && e->value != 0 && reinterpret_cast<zqvTypeSchema*>(e->value) != type)
        FreeType(reinterpret_cast<zqvTypeSchema*>(e->value));
    e->value = reinterpret_cast<uintptr_t>(type);
    return 0;
}

int Cntr_FindType(zqvSession* s, const char* name, zqvTypeSchema** type) {
    H_HashEntry* e = s->cntrOpen ? H_FindHashEntry(&s->typeRegistry, name) : nullptr;
    if (e == nullptr) {
        *type = nullptr;
        zqvAppendError(s, "container \"");
        zqvAppendError(s, name);
        zqvAppendError(s, "\" not found");
        return CNTR_ERR_NOT_FOUND;
    }
    *type = reinterpret_cast<zqvTypeSchema*>(e->value);
    return CNTR_OK;
}

uint32_t Cntr_TypeCount(zqvSession* s) { return s->cntrOpen ? static_cast<uint32_t>(s->typeRegistry.numEntries) : 0; }

bool Cntr_IsFixedKind(int kind) {
    return kind == CK_BYTES || kind == CK_INT16 || kind == CK_INT32 || kind == CK_FLOAT || kind == CK_DOUBLE ||
           kind == CK_RECORDS;
}

void* Cntr_FieldAddress(zqvSession* s, zqvTypeSchema* type, uint32_t field, void* record) {
    return s->cntrBlock[type->fields[field].kind].addr(type, field, record);
}

// The guarded calls: each field is handled once per walk.
int Cntr_AllocField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record, int keep) {
    if (flags != nullptr && (flags[field] & CNTR_FLAG_ALLOCATED)) return CNTR_OK;
    Cntr_AllocFn fn = s->cntrBlock[type->fields[field].kind].alloc;
    int rc = fn != nullptr ? fn(s, type, flags, field, record, keep) : CNTR_OK;
    if (rc == CNTR_OK && flags != nullptr) flags[field] |= CNTR_FLAG_ALLOCATED;
    return rc;
}

int Cntr_WriteField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                    uint8_t* buffer, size_t* position) {
    if (flags != nullptr && (flags[field] & CNTR_FLAG_TRANSFERRED)) return CNTR_OK;
    int rc = s->cntrBlock[type->fields[field].kind].write(s, type, flags, field, record, buffer, position);
    if (rc == CNTR_OK && flags != nullptr) flags[field] |= CNTR_FLAG_TRANSFERRED;
    return rc;
}

int Cntr_ReadField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record,
                   const Cntr_Input* input, size_t* position) {
    if (flags != nullptr && (flags[field] & CNTR_FLAG_TRANSFERRED)) return CNTR_OK;
    int rc = s->cntrBlock[type->fields[field].kind].read(s, type, flags, field, record, input, position);
    if (rc == CNTR_OK && flags != nullptr) flags[field] |= CNTR_FLAG_TRANSFERRED;
    return rc;
}

int Cntr_SizeField(zqvSession* s, zqvTypeSchema* type, uint32_t* flags, uint32_t field, void* record, size_t* size) {
    if (flags != nullptr && (flags[field] & CNTR_FLAG_SIZED)) {
        *size = 0;
        return CNTR_OK;
    }
    int rc = s->cntrBlock[type->fields[field].kind].size(s, type, flags, field, record, size);
    if (rc == CNTR_OK && flags != nullptr) flags[field] |= CNTR_FLAG_SIZED;
    return rc;
}

void* Cntr_InitRecord(zqvSession* s, zqvTypeSchema* type, void* record, int keep) {
    void* rec = record != nullptr ? record : DBCalloc(type->recordSize ? type->recordSize : 1);
    FieldFlags flags(type->numFields);
    for (uint32_t f = 0; f < type->numFields; ++f) {
        if (Cntr_AllocField(s, type, flags.words, f, rec, keep) != CNTR_OK) {
            if (record == nullptr) DBFree(rec);
            return nullptr;
        }
    }
    return rec;
}

int Cntr_FreeFields(zqvSession* s, zqvTypeSchema* type, void* record) {
    int first = CNTR_OK;
    for (uint32_t f = 0; f < type->numFields; ++f) {
        Cntr_FreeFn fn = s->cntrBlock[type->fields[f].kind].free;
        int rc = fn != nullptr ? fn(s, type, nullptr, f, record) : CNTR_OK;
        if (first == CNTR_OK) first = rc;
    }
    return first;
}

int Cntr_RecordSizeWalk(zqvSession* s, zqvTypeSchema* type, void* record, size_t* size) {
    FieldFlags flags(type->numFields);
    size_t total = 0;
    for (uint32_t f = 0; f < type->numFields; ++f) {
        size_t part = 0;
        int rc = Cntr_SizeField(s, type, flags.words, f, record, &part);
        if (rc != CNTR_OK) return rc;
        total += part;
    }
    *size = total;
    return CNTR_OK;
}

int Cntr_WriteRecordWalk(zqvSession* s, zqvTypeSchema* type, void* record, uint8_t* buffer, size_t* position) {
    FieldFlags flags(type->numFields);
    for (uint32_t f = 0; f < type->numFields; ++f) {
        int rc = Cntr_WriteField(s, type, flags.words, f, record, buffer, position);
        if (rc != CNTR_OK) return rc;
    }
    return CNTR_OK;
}

void* Cntr_ReadRecordWalk(zqvSession* s, zqvTypeSchema* type, void* record, const Cntr_Input* input,
                          size_t* position) {
    void* rec = record != nullptr ? record : DBCalloc(type->recordSize ? type->recordSize : 1);
    FieldFlags flags(type->numFields);
    for (uint32_t f = 0; f < type->numFields; ++f) {
        if (Cntr_ReadField(s, type, flags.words, f, rec, input, position) != CNTR_OK) {
            if (record == nullptr) {
                Cntr_FreeFields(s, type, rec);
                DBFree(rec);
            }
            return nullptr;
        }
    }
    return rec;
}

int Cntr_RecordSize(zqvSession* s, zqvTypeSchema* type, void* record, size_t* size) {
    return DBCatchPanic([&] { return Cntr_RecordSizeWalk(s, type, record, size); }, static_cast<int>(CNTR_ERR_PANIC));
}

int Cntr_WriteRecord(zqvSession* s, zqvTypeSchema* type, void* record, uint8_t* buffer, size_t* position) {
    return DBCatchPanic([&] { return Cntr_WriteRecordWalk(s, type, record, buffer, position); },
                        static_cast<int>(CNTR_ERR_PANIC));
}

void* Cntr_ReadRecord(zqvSession* s, zqvTypeSchema* type, void* record, const Cntr_Input* input, size_t* position) {
    return DBCatchPanic([&] { return Cntr_ReadRecordWalk(s, type, record, input, position); },
                        static_cast<void*>(nullptr));
}

void* Cntr_CopyRecord(zqvSession* s, zqvTypeSchema* type, void* record) {
    size_t size = 0;
    if (Cntr_RecordSize(s, type, record, &size) != CNTR_OK) return nullptr;
    auto* buffer = static_cast<uint8_t*>(DBCalloc(size ? size : 1));
    size_t position = 0;
    void* copy = nullptr;
    if (Cntr_WriteRecord(s, type, record, buffer, &position) == CNTR_OK) {
        Cntr_Input input = {buffer, size};
        position = 0;
        copy = Cntr_ReadRecord(s, type, nullptr, &input, &position);
    }
    DBFree(buffer);
    return copy;
}

zqvObject* Cntr_ObjectNew(zqvSession* s, zqvTypeSchema* type, void* record) {
    return DBCatchPanic([&]() -> zqvObject* {
        auto* object = static_cast<zqvObject*>(DBCalloc(sizeof(zqvObject)));
        object->type = type;
        object->userWord = type->userWord;
        object->destroyHook = type->destroyHook;
        // Without a record of the caller's the object gets a new zero-filled one.
        object->record = Cntr_InitRecord(s, type, record, 1);
        if (object->record == nullptr) {
            DBFree(object);
            return nullptr;
        }
        if (type->createHook != nullptr) type->createHook(object);
        return object;
    }, static_cast<zqvObject*>(nullptr));
}

int Cntr_ObjectFree(zqvSession* s, zqvObject* object) {
    if (object == nullptr) return CNTR_OK;
    return DBCatchPanic([&]() -> int {
        if (object->destroyHook != nullptr) object->destroyHook(object);
        int rc = CNTR_OK;
        if (object->record != nullptr) {
            rc = Cntr_FreeFields(s, object->type, object->record);
            DBFree(object->record);
        }
        DBFree(object);
        return rc;
    }, static_cast<int>(CNTR_ERR_PANIC));
}

zqvObject* Cntr_ObjectCopy(zqvSession* s, zqvObject* object) {
    void* record = Cntr_CopyRecord(s, object->type, object->record);
    if (record == nullptr) return nullptr;
    auto* copy = static_cast<zqvObject*>(DBCalloc(sizeof(zqvObject)));
    copy->record = record;
    copy->type = object->type;
    copy->userWord = object->userWord;
    copy->destroyHook = object->destroyHook;
    if (object->type->createHook != nullptr) object->type->createHook(copy);
    return copy;
}

const char* Cntr_TypeName(const zqvTypeSchema* type) { return type->name; }
uint32_t Cntr_TypeWord(const zqvTypeSchema* type) { return type->userWord; }

Cntr_ObjectHook Cntr_SetCreateHook(zqvTypeSchema* type, Cntr_ObjectHook hook) {
    Cntr_ObjectHook old = type->createHook;
    type->createHook = hook;
    return old;
}

Cntr_ObjectHook Cntr_SetDestroyHook(zqvTypeSchema* type, Cntr_ObjectHook hook) {
    Cntr_ObjectHook old = type->destroyHook;
    type->destroyHook = hook;
    return old;
}
