// The Korean morpheme dictionary kr_dic.dat: three blocks taken once per language opening
// and a minimal perfect hash from a key's letters to its slot. The file is voice data:
// a short file fails the load, and every slot offset and check length is tested against
// the key block before a record is read from it.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speech/frontend_korean.h"
#include "speech/tts_file.h"

namespace {

constexpr uint32_t kHashInit = 0x56E27EA1;
constexpr int kCheckBytes = KOR_DICT_SLOTS * 2;
constexpr int kSlotBytes = KOR_DICT_SLOTS * 4;

// The file as the blocks point into it: mapped read-only (a request looks up a few hundred
// keys, and a copy of the 1.6 MB cost a page fault every 4 KB, a tenth of a Korean
// request), or read whole where it cannot be mapped. It outlives the file record.
const unsigned char* g_file = nullptr;
size_t g_file_size = 0;
bool g_mapped = false;
const unsigned char* g_check = nullptr;  // per slot: the key's first byte and its length + 1
const unsigned char* g_slots = nullptr;  // per slot: the record's offset in the key block, LE32
const char* g_keys = nullptr;            // the key block
int g_slot_count = KOR_DICT_SLOTS;

bool Read(long offset, void* buffer, size_t bytes) {
    return nVen_TTS_fseek_fread(&g_iorec_TagDict, offset, SEEK_SET, buffer, 1, bytes) == bytes;
}

int32_t Le32(const unsigned char* b) {
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Whether `bytes` from `start` lie inside the file.
bool Inside(int32_t start, size_t bytes) {
    return start >= 0 && static_cast<size_t>(start) <= g_file_size && bytes <= g_file_size - static_cast<size_t>(start);
}

}  // namespace

extern "C" {

int phash(const char* key, int length) {
    uint32_t h = lookup(key, static_cast<uint32_t>(length < 0 ? 0 : length), kHashInit);
    return static_cast<int>(scramble[tab[h & 0x7FFF]] ^ (h >> 18));
}

stDictResult db_fetch(stDictKey key) {
    stDictResult result{};
    result.nSlot = KOR_DICT_SLOTS;
    key.szKey[sizeof key.szKey - 1] = '\0';
    int length = key.nLen - 1;
    if (!g_check || !g_slots || !g_keys || length < 1 || length >= static_cast<int>(sizeof key.szKey)) return result;
    int slot = phash(key.szKey, length);
    if (slot < 0 || slot >= g_slot_count) return result;
    if (g_check[2 * slot] != static_cast<unsigned char>(key.szKey[0]) ||
        static_cast<signed char>(g_check[2 * slot + 1]) != key.nLen)
        return result;
    int32_t offset = Le32(g_slots + 4 * slot);
    if (offset < 0 || offset > KOR_DICT_KEY_BLOCK) return result;  // a record outside the block
    // A record near the block's end reads zeros past it.
    char record[KOR_DICT_RECORD + 1] = {};
    std::memcpy(record, g_keys + offset, std::min<size_t>(KOR_DICT_RECORD, KOR_DICT_KEY_BLOCK - offset));
    if (std::strncmp(record, key.szKey, length) != 0 || record[length] != '\0') return result;
    std::snprintf(result.szCont, sizeof result.szCont, "%s", record + length + 1);
    result.nSlot = slot;
    return result;
}

int OpenDict(void) {
    CloseDict();
    g_slot_count = KOR_DICT_SLOTS;
    unsigned char header[12];
    if (g_iorec_TagDict.fp == nullptr || g_iorec_TagDict.nSize <= 0 || !Read(0, header, sizeof header)) return 0;
    StartPosition_Cont = Le32(header);
    StartPosition_Hash = Le32(header + 4);
    StartPosition_Key = Le32(header + 8);
    g_file_size = static_cast<size_t>(g_iorec_TagDict.nSize);
    // A short file fails the load: the analyser never runs on a block cut short.
    if (!Inside(StartPosition_Hash, kSlotBytes) || !Inside(StartPosition_Cont, kCheckBytes) ||
        !Inside(StartPosition_Key, KOR_DICT_KEY_BLOCK)) {
        g_file_size = 0;
        return 0;
    }
    void* at = mmap(nullptr, g_file_size, PROT_READ, MAP_PRIVATE, fileno(g_iorec_TagDict.fp), 0);
    if (at != MAP_FAILED) {
        g_file = static_cast<const unsigned char*>(at);
        g_mapped = true;
    } else {
        auto* copy = static_cast<unsigned char*>(std::malloc(g_file_size));
        g_file = copy;
        if (!copy || !Read(0, copy, g_file_size)) {
            CloseDict();
            return 0;
        }
    }
    g_slots = g_file + StartPosition_Hash;
    g_check = g_file + StartPosition_Cont;
    g_keys = reinterpret_cast<const char*>(g_file + StartPosition_Key);
    return 1;
}

int CloseDict(void) {
    if (g_mapped) munmap(const_cast<unsigned char*>(g_file), g_file_size);
    else std::free(const_cast<unsigned char*>(g_file));
    g_file = nullptr;
    g_file_size = 0;
    g_mapped = false;
    g_check = nullptr;
    g_slots = nullptr;
    g_keys = nullptr;
    return 1;
}

int loadTTS_Korean(void) {
    if (!OpenDict() || !InitKTS()) return 0;
    InputHanCode(1);
    OutputHanCode(1);
    return 1;
}

int unloadTTS_Korean(void) { return CloseDict(); }

}  // extern "C"
