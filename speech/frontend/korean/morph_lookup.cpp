// Dictionary lookups of the Korean analyser over whichever store is linked with it:
// the speech engine's kr_dic.dat, or the dialogue's analysis dictionary. A key's
// entries are split at spaces and scored by their tag's frequency.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "speech/frontend_korean.h"

extern "C" {

int getphash(const char* text) { return phash(text, static_cast<int>(std::strlen(text))); }

int unknownhashval(void) { return KOR_DICT_SLOTS; }

int SplitStr(const char* text, char (*entries)[KOR_ENTRY_SIZE]) {
    int count = 0;
    for (const char* p = text; *p && count < KOR_MAX_ENTRIES;) {
        size_t len = std::strcspn(p, " ");
        if (len > 0) {
            size_t kept = len < KOR_ENTRY_SIZE - 1 ? len : KOR_ENTRY_SIZE - 1;
            std::memcpy(entries[count], p, kept);
            entries[count][kept] = '\0';
            ++count;
        }
        p += len;
        if (*p == ' ') ++p;
    }
    return count;
}

int RealLookupDict(const char* key, char (*entries)[KOR_ENTRY_SIZE], int* scores, int* count) {
    stDictKey k{};
    std::snprintf(k.szKey, sizeof k.szKey, "%s", key);
    k.nLen = static_cast<int32_t>(std::strlen(k.szKey)) + 1;
    stDictResult r = db_fetch(k);
    *count = 0;
    if (r.nSlot == KOR_DICT_SLOTS) return KOR_DICT_SLOTS;
    *count = SplitStr(r.szCont, entries);
    for (int i = 0; i < *count; ++i) {
        scores[i] = 0;
        if (entries[i][0] != 'T') continue;
        int tag = static_cast<unsigned char>(entries[i][1]) - '0';
        long frequency = std::strtol(entries[i] + 3, nullptr, 10);
        if (tag < 0 || tag >= KOR_TAGS || frequency < 0 || frequency >= 65536) continue;
        scores[i] = LogE_(static_cast<int32_t>(frequency * 32768)) - LogE_(tagfreq[tag] * 32768);
    }
    return r.nSlot;
}

}  // extern "C"
