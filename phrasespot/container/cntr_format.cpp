// Objects of the container format: the length word, the type name and the body, the
// size computation, the writer and the bounded parser. Model files are read and SDK
// objects written through these.
#include <string.h>

#include "../api/zqv_session.h"
#include "cntr_format.h"
#include "cntr_internal.h"

int Cntr_WriteInt(zqvSession* s, const int32_t* value, uint8_t* buffer, size_t* position) {
    return Cntr_WriteRecord(s, s->oneint, const_cast<int32_t*>(value), buffer, position);
}

int Cntr_ReadInt(zqvSession* s, int32_t* value, const Cntr_Input* input, size_t* position) {
    return Cntr_ReadRecord(s, s->oneint, value, input, position) != nullptr ? CNTR_OK : CNTR_ERR_TRUNCATED;
}

int Cntr_ObjectSize(zqvSession* s, zqvObject* object, size_t* size) {
    size_t body = 0;
    int rc = Cntr_RecordSize(s, object->type, object->record, &body);
    if (rc != CNTR_OK) return rc;
    *size = CNTR_LENGTH_BYTES + strlen(object->type->name) + CNTR_NAME_TRAILER + body;
    return CNTR_OK;
}

int Cntr_ObjectWrite(zqvSession* s, zqvObject* object, uint8_t* buffer, size_t* position) {
    size_t body = 0;
    int rc = Cntr_RecordSize(s, object->type, object->record, &body);
    if (rc != CNTR_OK) return rc;
    size_t nameLength = strlen(object->type->name);
    size_t length = body + nameLength + CNTR_NAME_TRAILER;
    if (length > 0xFFFFFFFFu) return CNTR_ERR_INVALID;
    int32_t word = static_cast<int32_t>(static_cast<uint32_t>(length));
    rc = Cntr_WriteInt(s, &word, buffer, position);
    if (rc != CNTR_OK) return rc;
    memcpy(buffer + *position, object->type->name, nameLength + 1);
    buffer[*position + nameLength + 1] = CNTR_SEPARATOR;
    *position += nameLength + CNTR_NAME_TRAILER;
    return Cntr_WriteRecord(s, object->type, object->record, buffer, position);
}

namespace {

zqvObject* ReadObject(zqvSession* s, zqvObject* object, const Cntr_Input* input, size_t* position) {
    int32_t word = 0;
    size_t at = *position;
    uint32_t length = 0;
    if (Cntr_ReadInt(s, &word, input, &at) == CNTR_OK) length = static_cast<uint32_t>(word);
    // The object may not reach past its own L bytes, nor past the input.
    if (length < CNTR_NAME_TRAILER + 1 || length > input->size - at) {
        zqvFail(s, "objReadFunc", "Invalid object length field");
        return nullptr;
    }
    Cntr_Input bounded = {input->data, at + length};
    const char* name = reinterpret_cast<const char*>(input->data + at);
    size_t nameLength = strnlen(name, length);
    if (nameLength + CNTR_NAME_TRAILER > length) {  // no 0 within the object
        zqvFail(s, "objReadFunc", "object type name is not terminated");
        return nullptr;
    }
    zqvTypeSchema* type = nullptr;
    if (Cntr_FindType(s, name, &type) != CNTR_OK) return nullptr;  // its text names the type
    at += nameLength + CNTR_NAME_TRAILER;

    zqvObject* obj = object != nullptr ? object : static_cast<zqvObject*>(DBCalloc(sizeof(zqvObject)));
    obj->type = type;
    obj->destroyHook = type->destroyHook;
    obj->userWord = type->userWord;
    // The record readers name some faults themselves; the rest are told by the type.
    s->errorText[0] = '\0';
    void* record = Cntr_ReadRecord(s, type, nullptr, &bounded, &at);
    if (record == nullptr) {
        if (s->errorText[0] == '\0') zqvFail(s, "objReadFunc", "damaged object of type", type->name);
        if (object == nullptr) DBFree(obj);
        return nullptr;
    }
    obj->record = record;
    *position = bounded.size;  // the next object starts after these L bytes
    return obj;
}

}  // namespace

zqvObject* Cntr_ObjectRead(zqvSession* s, zqvObject* object, const Cntr_Input* input, size_t* position) {
    return DBCatchPanic([&] { return ReadObject(s, object, input, position); }, static_cast<zqvObject*>(nullptr));
}
