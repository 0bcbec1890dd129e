// Session life, the error convention, memory, object files and WAVE files.
#include <stdio.h>
#include <string.h>

#include "../audio/riff_wave.h"
#include "zqv.h"
#include "zqv_session.h"

void zqvFail(zqvSession* s, const char* function, const char* reason, const char* path) {
    if (s == nullptr) return;  // a call without a session has nowhere to leave its text
    zqvSetError(s, function);
    zqvAppendError(s, " failed: ");
    zqvAppendError(s, reason);
    if (path != nullptr) {
        zqvAppendError(s, " \"");
        zqvAppendError(s, path);
        zqvAppendError(s, "\"");
    }
}

zqvSession* zqvSessionCreate(void) {
    return DBCatchPanic(
        [] {
            auto* s = static_cast<zqvSession*>(DBCalloc(sizeof(zqvSession)));
            if (Cntr_Open(s) != CNTR_OK) {
                zqvSessionDestroy(s);
                return static_cast<zqvSession*>(nullptr);
            }
            return s;
        },
        static_cast<zqvSession*>(nullptr));
}

void zqvSessionDestroy(zqvSession* s) {
    if (s == nullptr) return;
    Cntr_Close(s);
    DBFree(s);
}

zqvSession* zqvSessionCreateWithAudio(char* text, zqvAudioCallback callback, void* user) {
    zqvSessionDestroy(zqvSessionCreate());
    if (text != nullptr) text[0] = '\0';
    if (callback != nullptr) callback(0, 0, user);
    return nullptr;
}

const char* zqvGetLastError(zqvSession* s) {
    return s == nullptr ? "zqvSessionCreate failed: Could not initialize." : s->errorText;
}

const char* zqvResetLastError(zqvSession* s) {
    if (s == nullptr) return nullptr;
    s->errorText[0] = '\0';
    return s->errorText;
}

void* zqvMalloc(size_t size) { return DBCatchPanic([size] { return DBMalloc(size); }, static_cast<void*>(nullptr)); }

void zqvFree(void* memory) { DBFree(memory); }

const char* zqvVersion(void) { return "3.9.0"; }

int32_t zqvAudioDiscardInitialSamples(zqvSession* s, int32_t count) {
    if (s != nullptr) s->discardCount = count;
    return count;
}

void zqvObjListFree(zqvSession* s, zqvObjList* list) {
    while (list != nullptr) {
        zqvObjList* next = list->next;
        Cntr_ObjectFree(s, list->object);
        DBFree(list);
        list = next;
    }
}

namespace {

// Bytes are read in pieces of this size, so a length word that claims far more than
// the input holds fails as truncated before it is allocated.
constexpr size_t kObjectReadPiece = 1 << 20;

struct DBBytes {
    uint8_t* data = nullptr;
    ~DBBytes() { DBFree(data); }
};

// Reads `length` bytes after the 4-byte header already in the buffer; false when the
// input ends first.
bool ReadBody(DBBytes& buffer, uint32_t length, zqvReadFunc read, void* user) {
    size_t have = 0;
    while (have < length) {
        size_t piece = length - have < kObjectReadPiece ? length - have : kObjectReadPiece;
        buffer.data = static_cast<uint8_t*>(DBRealloc(buffer.data, 4 + have + piece));
        int status = ZQV_READ_OK;
        size_t got = read(buffer.data + 4 + have, 1, piece, user, &status);
        have += got;
        if (got < piece) return false;
    }
    return true;
}

zqvObjList* ReadObjects(zqvSession* s, zqvReadFunc read, void* user) {
    zqvObjList* head = nullptr;
    zqvObjList** tail = &head;
    auto fail = [&](const char* reason) {
        if (reason != nullptr) zqvFail(s, "objReadFunc", reason);
        zqvObjListFree(s, head);
        return static_cast<zqvObjList*>(nullptr);
    };
    for (;;) {
        uint8_t header[4];
        int status = ZQV_READ_OK;
        // Byte by byte, so that an input ending inside a length word is told from one
        // ending between objects.
        size_t got = read(header, 1, 4, user, &status);
        if (status == ZQV_READ_END && got == 0) return head;
        if (got < 4 || status == ZQV_READ_ERROR) return fail("Error reading object header");
        int32_t word = 0;
        size_t at = 0;
        Cntr_Input in = {header, sizeof header};
        if (Cntr_ReadInt(s, &word, &in, &at) != CNTR_OK) return fail("Invalid object length field");
        uint32_t length = static_cast<uint32_t>(word);
        if (length < 3) return fail("Invalid object length field");
        DBBytes buffer;
        if (!ReadBody(buffer, length, read, user)) return fail("Error reading object data: truncated");
        memcpy(buffer.data, header, 4);
        if (memchr(buffer.data + 4, 0, length) == nullptr) return fail("Invalid object length field");
        Cntr_Input object = {buffer.data, 4 + static_cast<size_t>(length)};
        size_t position = 0;
        zqvObject* o = Cntr_ObjectRead(s, nullptr, &object, &position);
        if (o == nullptr) return fail(nullptr);  // the parser's own text stands
        auto* node = static_cast<zqvObjList*>(DBCalloc(sizeof(zqvObjList)));
        node->object = o;
        *tail = node;
        tail = &node->next;
    }
}

size_t ReadFromStream(void* destination, size_t elementSize, size_t count, void* user, int* status) {
    FILE* file = static_cast<FILE*>(user);
    size_t got = fread(destination, elementSize, count, file);
    if (status != nullptr) {
        *status = got == count ? ZQV_READ_OK : feof(file) ? ZQV_READ_END : ferror(file) ? ZQV_READ_ERROR : ZQV_READ_OK;
    }
    return got;
}

}  // namespace

zqvObjList* objReadFunc(zqvSession* s, zqvReadFunc read, void* user) {
    if (s == nullptr || read == nullptr) return nullptr;
    return DBCatchPanic([&] { return ReadObjects(s, read, user); }, static_cast<zqvObjList*>(nullptr));
}

zqvObjList* zqvObjRead(zqvSession* s, const char* path) {
    if (s == nullptr || path == nullptr) return nullptr;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        zqvFail(s, "zqvObjRead", "Could not open raw file", path);
        return nullptr;
    }
    zqvObjList* list = objReadFunc(s, ReadFromStream, file);
    fclose(file);
    return list;
}

int zqvObjWrite(zqvSession* s, zqvObjList* list, const char* path) {
    if (s == nullptr || path == nullptr) return -1;
    return DBCatchPanic(
        [&] {
            size_t total = 0;
            for (zqvObjList* n = list; n != nullptr; n = n->next) {
                size_t size = 0;
                if (n->object == nullptr || Cntr_ObjectSize(s, n->object, &size) != CNTR_OK) return -1;
                total += size;
            }
            DBBytes buffer;
            buffer.data = static_cast<uint8_t*>(DBMalloc(total + 1));
            size_t position = 0;
            for (zqvObjList* n = list; n != nullptr; n = n->next)
                if (Cntr_ObjectWrite(s, n->object, buffer.data, &position) != CNTR_OK) return -1;
            FILE* file = fopen(path, "wb");
            if (file == nullptr) {
                zqvFail(s, "zqvObjWrite", "Could not open file", path);
                return -1;
            }
            bool written = fwrite(buffer.data, 1, total, file) == total;
            // Data that only fails to reach the disk at close is lost all the same.
            if (fclose(file) != 0) written = false;
            if (!written) {
                zqvFail(s, "zqvObjWrite", "Error writing output file", path);
                return -1;
            }
            return 0;
        },
        -1);
}

int zqvWaveFromFile(zqvSession* s, const char* path, int16_t** samples, uint32_t* count, uint32_t* sampleRate) {
    if (s == nullptr || path == nullptr || samples == nullptr || count == nullptr || sampleRate == nullptr) return 0;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        zqvFail(s, "zqvWaveFromFile", "Could not open file", path);
        return 0;
    }
    GS_LocalResult result;
    int16_t* out = nullptr;
    int rc = riffReadWave(&result.r, file, -1.0f, -1.0f, &out, sampleRate, count, 0, nullptr);
    fclose(file);
    if (rc != 0) {
        zqvFail(s, "zqvWaveFromFile", "riffReadWave");
        return 0;
    }
    *samples = out;
    return 1;
}

int zqvWaveSaveToFile(zqvSession* s, const char* path, const int16_t* samples, uint32_t count, uint32_t sampleRate) {
    if (s == nullptr || path == nullptr) return 0;
    GS_LocalResult result;
    int rc = riffWriteWave(&result.r, path, samples, count, sampleRate, WAVE_TAG_PCM);
    if (rc != 0) zqvFail(s, "zqvWaveSaveToFile", result.r.text);
    return rc == 0 ? 1 : 0;
}
