/* The Korean analysis dictionary "QZP.db" in root + "db/ko_KR/", shared by its loader
 * and ko_posdict_build. Little-endian:
 *
 *   order  size    content
 *   1      4       u32 K, bytes of the record block
 *   2      K       records: a NUL-terminated key (analyser letters) and its NUL-terminated
 *                  value (the analyser's entries, space-separated); a record takes at most
 *                  120 bytes and every record's 120-byte read stays inside the block
 *   3      4       u32 N, hash slots
 *   4      2 N     per slot: the first byte of its key and the key's length
 *   5      4 N     per slot: int32 offset of its record in the block
 *   6      4       u32 M, bytes of the hash table (at most 32,768)
 *   7      M       tab: a key's slot is tab[h & 0x7FFF] ^ (h >> 18), h its lookup2 hash
 *                  with the initial value 1457684129 (bytes of tab past M read as 0) */
#ifndef DIALOGUE_QZP_FORMAT_H
#define DIALOGUE_QZP_FORMAT_H

#include <cstdint>

enum {
    QZP_RECORD_READ = 120,
    QZP_TAB_MAX = 32768,
};

constexpr uint32_t kQzpHashInit = 1457684129u;

#endif
