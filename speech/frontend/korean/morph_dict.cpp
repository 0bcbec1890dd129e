// The Korean morpheme dictionary kr_dic.dat: three blocks placed once per language opening
// and a minimal perfect hash from a key's letters to its slot. The file is voice data:
// a short file fails the load, and every slot offset and check length is tested against
// the key block before a record is read from it.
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
constexpr int kBlockBytes = kCheckBytes + kSlotBytes + KOR_DICT_KEY_BLOCK;

// The three blocks lie in place in the file's mapping when the record gives one: a
// request then touches only the pages its lookups reach, where a copy wrote all 1.6 MB.
// Read through the record otherwise, into one buffer.
const unsigned char* g_check = nullptr;  // per slot: the key's first byte and its length + 1
const unsigned char* g_slots = nullptr;  // per slot: the record's offset in the key block, 32 bits LE
const char* g_keys = nullptr;            // the key block
const unsigned char* g_mapping = nullptr;
size_t g_mapping_size = 0;
unsigned char* g_copy = nullptr;
int g_slot_count = KOR_DICT_SLOTS;


bool Read(long offset, void* buffer, size_t bytes) {
    return nVen_TTS_fseek_fread(&g_iorec_TagDict, offset, SEEK_SET, buffer, 1, bytes) == bytes;
}

int32_t Le32(const unsigned char* b) {
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// A block of the mapping, or null when it does not lie within the file.
const unsigned char* InMapping(int32_t offset, size_t bytes) {
    if (offset < 0 || static_cast<size_t>(offset) > g_mapping_size || bytes > g_mapping_size - offset) return nullptr;
    return g_mapping + offset;
}

bool PlaceBlocks() {
    size_t size = 0;
    g_mapping = nVen_TTS_fmap(&g_iorec_TagDict, &size);
    g_mapping_size = size;
    if (g_mapping) {
        // A short file fails the load, as a short read does.
        const unsigned char* header = InMapping(0, 12);
        if (!header) return false;
        StartPosition_Cont = Le32(header);
        StartPosition_Hash = Le32(header + 4);
        StartPosition_Key = Le32(header + 8);
        g_slots = InMapping(StartPosition_Hash, kSlotBytes);
        g_check = InMapping(StartPosition_Cont, kCheckBytes);
        g_keys = reinterpret_cast<const char*>(InMapping(StartPosition_Key, KOR_DICT_KEY_BLOCK));
        return g_slots && g_check && g_keys;
    }
    if (!g_copy) g_copy = static_cast<unsigned char*>(std::malloc(kBlockBytes));
    if (!g_copy) return false;
    unsigned char header[12];
    if (!Read(0, header, sizeof header)) return false;
    StartPosition_Cont = Le32(header);
    StartPosition_Hash = Le32(header + 4);
    StartPosition_Key = Le32(header + 8);
    unsigned char* slots = g_copy;
    unsigned char* check = slots + kSlotBytes;
    char* keys = reinterpret_cast<char*>(check + kCheckBytes);
    // The analyser never runs on what a partial read left.
    if (!Read(StartPosition_Hash, slots, kSlotBytes) || !Read(StartPosition_Cont, check, kCheckBytes) ||
        !Read(StartPosition_Key, keys, KOR_DICT_KEY_BLOCK))
        return false;
    g_slots = slots, g_check = check, g_keys = keys;
    return true;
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
    if (PlaceBlocks()) return 1;
    CloseDict();
    return 0;
}

int CloseDict(void) {
    nVen_TTS_funmap(g_mapping, g_mapping_size);
    g_mapping = nullptr;
    g_mapping_size = 0;
    g_check = g_slots = nullptr;
    g_keys = nullptr;
    std::free(g_copy);
    g_copy = nullptr;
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
