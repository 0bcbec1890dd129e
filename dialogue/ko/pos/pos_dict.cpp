// The Korean analysis dictionary "QZP.db" and the file layer that finds it under the
// dialogue resource root. The three counts come from the file, so each is checked
// against what the file holds before anything is read, and every slot's record must
// lie wholly inside the record block; a file that fails leaves no dictionary loaded,
// and lookups then find nothing.
#include <dialogue/ko_pos.h>

#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/qzp_format.h>

#include <speech/frontend_korean.h>
#include <heap.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPathMax = 199;

uint8_t* g_records = nullptr;   // K bytes
uint8_t* g_slots = nullptr;     // 2 N bytes: first key byte, key length
int32_t* g_offsets = nullptr;   // N offsets
uint32_t g_record_size = 0;
uint32_t g_slot_count = 0;
uint8_t g_tab[QZP_TAB_MAX];

bool ReadLe32(FILE* f, uint32_t* v) {
    uint8_t b[4];
    if (!FileSys_Read(f, b, 4)) return false;
    *v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

void* Block(size_t bytes) { return DefHeap_New(bytes ? bytes : 1); }

// Reads length bytes into buffer, or steps over them when there is no buffer (the
// caller has checked that they lie inside the file).
bool Take(FILE* f, void* buffer, long length) {
    return buffer ? FileSys_Read(f, buffer, length) == 1 : FileSys_Seek(f, length, SEEK_CUR) == 0;
}

// Checks the file's structure and, when keep is set, loads its blocks; without keep it
// reads only the counts and the offsets.
bool Load(FILE* f, bool keep) {
    const long size = (FileSys_Seek(f, 0, SEEK_END) == 0) ? FileSys_GetFileSize(f) : -1;
    if (size < 0 || FileSys_Seek(f, 0, SEEK_SET) != 0) return false;
    uint32_t k = 0, n = 0, m = 0;
    if (!ReadLe32(f, &k) || k > static_cast<uint64_t>(size)) return false;
    if (keep) {
        g_record_size = k;
        g_records = static_cast<uint8_t*>(Block(k));
        if (!g_records) return false;
    }
    if (!Take(f, keep ? g_records : nullptr, k) || !ReadLe32(f, &n)) return false;
    const uint64_t after_slots = 4ull + k + 4 + 6ull * n + 4;
    if (after_slots > static_cast<uint64_t>(size)) return false;
    if (keep) {
        g_slot_count = n;
        g_slots = static_cast<uint8_t*>(Block(2ull * n));
        g_offsets = static_cast<int32_t*>(Block(4ull * n));
        if (!g_slots || !g_offsets) return false;
    }
    if (!Take(f, keep ? g_slots : nullptr, 2l * n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t offset;
        if (!ReadLe32(f, &offset)) return false;
        // A record is read 120 bytes at a time: the whole read must stay in the block.
        if (offset > k || k - offset < QZP_RECORD_READ) return false;
        if (keep) g_offsets[i] = static_cast<int32_t>(offset);
    }
    if (!ReadLe32(f, &m) || m > QZP_TAB_MAX || after_slots + m > static_cast<uint64_t>(size)) return false;
    if (!keep) return true;
    memset(g_tab, 0, sizeof g_tab);
    return FileSys_Read(f, g_tab, m) == 1;
}

}  // namespace

FILE* FileSys_Open(const char* name) {
    char path[kPathMax + 1];
    const int n = snprintf(path, sizeof path, "%s" DIALOG_DB_DIR DIALOG_LOCALE_DIR "%s", NLU_Get_Resource_Root(), name);
    if (n < 0 || n > kPathMax) return nullptr;
    return fopen(path, "rb");
}

int FileSys_Seek(FILE* file, long offset, int whence) { return fseek(file, offset, whence); }

int FileSys_Close(FILE* file) { return file ? fclose(file) : 0; }

int FileSys_Read(FILE* file, void* buffer, long length) {
    if (length < 0) return 0;
    return length == 0 || fread(buffer, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
}

int FileSys_Write(FILE* file, const void* buffer, long length) {
    if (length < 0) return 0;
    return length == 0 || fwrite(buffer, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
}

FILE* FileSys_Create(const char* path) { return fopen(path, "a"); }

long FileSys_GetFileSize(FILE* file) { return ftell(file); }

void FileSys_ChangeDrive() {}

void FileSys_ChangeDir() {}

int db_check() {
    FILE* f = FileSys_Open("QZP.db");
    if (!f) return 1;
    const bool ok = Load(f, false);
    FileSys_Close(f);
    return ok ? 0 : 1;
}

int db_open() {
    // Blocks still held from a call that stopped early are sized for that file, not
    // this one: every load starts from none.
    CloseDict();
    FILE* f = FileSys_Open("QZP.db");
    if (!f) {
        fprintf(stderr, "POS DB open error: %s", "QZP.db");
        return 1;
    }
    const bool ok = Load(f, true);
    FileSys_Close(f);
    if (!ok) {
        CloseDict();
        return 1;
    }
    return 0;
}

// The analyser's dictionary store in this build: its lookups go to QZP.db.
extern "C" {

int OpenDict(void) { return db_open(); }

int phash(const char* key, int length) {
    const uint32_t h = lookup(key, static_cast<uint32_t>(length < 0 ? 0 : length), kQzpHashInit);
    return static_cast<int>(g_tab[h & 0x7FFF] ^ (h >> 18));
}

stDictResult db_fetch(stDictKey key) {
    stDictResult result{};
    result.nSlot = KOR_DICT_SLOTS;
    key.szKey[sizeof key.szKey - 1] = '\0';
    const size_t length = strlen(key.szKey);
    if (!g_records || !g_slots || !g_offsets || length == 0 || length >= QZP_RECORD_READ) return result;
    const int slot = phash(key.szKey, static_cast<int>(length));
    if (slot < 0 || static_cast<uint32_t>(slot) >= g_slot_count) return result;
    if (g_slots[2 * slot] != static_cast<uint8_t>(key.szKey[0]) || g_slots[2 * slot + 1] != length) return result;
    char record[QZP_RECORD_READ + 1];
    memcpy(record, g_records + g_offsets[slot], QZP_RECORD_READ);
    record[QZP_RECORD_READ] = '\0';
    if (memcmp(record, key.szKey, length) != 0 || record[length] != '\0') return result;
    snprintf(result.szCont, sizeof result.szCont, "%s", record + length + 1);
    result.nSlot = slot;
    return result;
}

int CloseDict(void) {
    DefHeap_Delete(g_records);
    DefHeap_Delete(g_slots);
    DefHeap_Delete(g_offsets);
    g_records = g_slots = nullptr;
    g_offsets = nullptr;
    g_record_size = 0;
    g_slot_count = 0;
    return 1;
}

}  // extern "C"

int IS2BYTECODE(unsigned char byte) { return byte & 0x80 ? 1 : 0; }
