// The Korean morpheme dictionary kr_dic.dat: three blocks read once per language opening
// and a minimal perfect hash from a key's letters to its slot. The file is voice data:
// a short file fails the load, and every slot offset and check length is tested against
// the key block before a record is read from it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speech/frontend_korean.h"
#include "speech/tts_file.h"

namespace {

constexpr uint32_t kHashInit = 0x56E27EA1;
constexpr int kCheckBytes = KOR_DICT_SLOTS * 2;
constexpr int kKeyBuffer = KOR_DICT_KEY_BLOCK + KOR_DICT_RECORD;

unsigned char* g_check = nullptr;   // per slot: the key's first byte and its length + 1
int32_t* g_slots = nullptr;         // per slot: the record's offset in the key block
char* g_keys = nullptr;             // the key block and 120 bytes of slack
int g_slot_count = KOR_DICT_SLOTS;


bool Read(long offset, void* buffer, size_t bytes) {
    return nVen_TTS_fseek_fread(&g_iorec_TagDict, offset, SEEK_SET, buffer, 1, bytes) == bytes;
}

int32_t Le32(const unsigned char* b) {
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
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
    int32_t offset = g_slots[slot];
    if (offset < 0 || offset > KOR_DICT_KEY_BLOCK) return result;  // a record outside the block
    char record[KOR_DICT_RECORD + 1];
    std::memcpy(record, g_keys + offset, KOR_DICT_RECORD);
    record[KOR_DICT_RECORD] = '\0';
    if (std::strncmp(record, key.szKey, length) != 0 || record[length] != '\0') return result;
    std::snprintf(result.szCont, sizeof result.szCont, "%s", record + length + 1);
    result.nSlot = slot;
    return result;
}

int OpenDict(void) {
    g_slot_count = KOR_DICT_SLOTS;
    if (!g_check) g_check = static_cast<unsigned char*>(std::calloc(kCheckBytes, 1));
    if (!g_slots) g_slots = static_cast<int32_t*>(std::calloc(KOR_DICT_SLOTS, sizeof(int32_t)));
    if (!g_keys) g_keys = static_cast<char*>(std::calloc(kKeyBuffer, 1));
    if (!g_check || !g_slots || !g_keys) {
        CloseDict();
        return 0;
    }
    unsigned char header[12];
    if (!Read(0, header, sizeof header)) return 0;
    StartPosition_Cont = Le32(header);
    StartPosition_Hash = Le32(header + 4);
    StartPosition_Key = Le32(header + 8);
    static_assert(sizeof(int32_t) * KOR_DICT_SLOTS == 318160, "the slot block is 79,540 int32");
    unsigned char* raw = reinterpret_cast<unsigned char*>(g_slots);
    // A short file fails the load: the analyser never runs on what a partial read left.
    if (!Read(StartPosition_Hash, raw, sizeof(int32_t) * KOR_DICT_SLOTS) ||
        !Read(StartPosition_Cont, g_check, kCheckBytes) || !Read(StartPosition_Key, g_keys, KOR_DICT_KEY_BLOCK)) {
        std::memset(g_check, 0, kCheckBytes);
        return 0;
    }
    for (int i = KOR_DICT_SLOTS - 1; i >= 0; --i) g_slots[i] = Le32(raw + 4 * i);
    std::memset(g_keys + KOR_DICT_KEY_BLOCK, 0, KOR_DICT_RECORD);
    return 1;
}

int CloseDict(void) {
    std::free(g_check);
    std::free(g_slots);
    std::free(g_keys);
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
