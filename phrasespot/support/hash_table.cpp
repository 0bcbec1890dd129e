// Chained hash table with text keys, one-word keys or keys of N 32-bit words; it
// starts with four built-in buckets and grows fourfold when its entries reach the
// rebuild size. The container store keeps its type registry in one.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "ps_support.h"

namespace {

constexpr int32_t kInitialRebuild = 12;
constexpr int32_t kInitialShift = 28;
constexpr uint32_t kMultiplier = 1103515245u;

size_t KeyBytes(const H_HashTable* t, const void* key) {
    if (t->keyType == H_STRING_KEYS) return strlen(static_cast<const char*>(key)) + 1;
    if (t->keyType == H_ONE_WORD_KEYS) return sizeof(uint32_t);
    return sizeof(uint32_t) * static_cast<size_t>(t->keyType);
}

uint32_t WordOf(const H_HashTable* t, const void* key) {
    if (t->keyType == H_ONE_WORD_KEYS) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    const auto* words = static_cast<const uint32_t*>(key);
    uint32_t sum = 0;
    for (int i = 0; i < t->keyType; ++i) sum += words[i];
    return sum;
}

bool KeyEquals(const H_HashTable* t, const H_HashEntry* e, const void* key) {
    if (t->keyType == H_STRING_KEYS) return strcmp(e->key.text, static_cast<const char*>(key)) == 0;
    if (t->keyType == H_ONE_WORD_KEYS) return e->key.words[0] == WordOf(t, key);
    return memcmp(e->key.words, key, KeyBytes(t, key)) == 0;
}

uint32_t IndexOfEntry(const H_HashTable* t, const H_HashEntry* e) {
    if (t->keyType == H_STRING_KEYS) return H_HashIndex(t, e->key.text);
    if (t->keyType == H_ONE_WORD_KEYS)
        return H_HashIndex(t, reinterpret_cast<const void*>(static_cast<uintptr_t>(e->key.words[0])));
    return H_HashIndex(t, e->key.words);
}

H_HashEntry* Find(H_HashTable* t, const void* key) {
    for (H_HashEntry* e = t->buckets[H_HashIndex(t, key)]; e != nullptr; e = e->next)
        if (KeyEquals(t, e, key)) return e;
    return nullptr;
}

void Rebuild(H_HashTable* t) {
    H_HashEntry** old = t->buckets;
    int32_t oldCount = t->numBuckets;
    t->numBuckets *= 4;
    t->buckets = static_cast<H_HashEntry**>(DBCalloc(sizeof(H_HashEntry*) * t->numBuckets));
    t->rebuildSize *= 4;
    t->downShift -= 2;
    t->mask = t->mask * 4 + 3;
    for (int32_t i = 0; i < oldCount; ++i) {
        for (H_HashEntry* e = old[i]; e != nullptr;) {
            H_HashEntry* next = e->next;
            H_HashEntry** head = &t->buckets[IndexOfEntry(t, e)];
            e->next = *head;
            e->bucket = head;
            *head = e;
            e = next;
        }
    }
    if (old != t->staticBuckets) DBFree(old);
}

H_HashEntry* Create(H_HashTable* t, const void* key, int* isNew) {
    if (H_HashEntry* found = Find(t, key)) {
        if (isNew != nullptr) *isNew = 0;
        return found;
    }
    size_t keyBytes = KeyBytes(t, key);
    size_t bytes = offsetof(H_HashEntry, key) + (keyBytes > sizeof(H_HashEntry::key) ? keyBytes : sizeof(H_HashEntry::key));
    auto* e = static_cast<H_HashEntry*>(DBCalloc(bytes));
    if (t->keyType == H_ONE_WORD_KEYS) {
        e->key.words[0] = WordOf(t, key);
    } else {
        memcpy(reinterpret_cast<char*>(e) + offsetof(H_HashEntry, key), key, keyBytes);
    }
    e->table = t;
    e->value = 0;
    H_HashEntry** head = &t->buckets[H_HashIndex(t, key)];
    e->next = *head;
    e->bucket = head;
    *head = e;
    if (isNew != nullptr) *isNew = 1;
    if (++t->numEntries >= t->rebuildSize) Rebuild(t);
    return e;
}

H_HashEntry* FindOnDeleted(H_HashTable*, const void*) { DBPanic("called H_FindHashEntry on deleted table"); }
H_HashEntry* CreateOnDeleted(H_HashTable*, const void*, int*) { DBPanic("called H_CreateHashEntry on deleted table"); }

}  // namespace

uint32_t H_HashIndex(const H_HashTable* t, const void* key) {
    if (t->keyType == H_STRING_KEYS) {
        uint32_t h = 0;
        for (const unsigned char* p = static_cast<const unsigned char*>(key); *p != 0; ++p) h = h * 9 + *p;
        return h & static_cast<uint32_t>(t->mask);
    }
    int32_t product = static_cast<int32_t>(WordOf(t, key) * kMultiplier);
    int shift = t->downShift > 31 ? 31 : t->downShift;
    return static_cast<uint32_t>(product >> shift) & static_cast<uint32_t>(t->mask);
}

void H_InitHashTable(H_HashTable* t, int keyType) {
    t->buckets = t->staticBuckets;
    for (auto& b : t->staticBuckets) b = nullptr;
    t->numBuckets = H_SMALL_BUCKETS;
    t->numEntries = 0;
    t->rebuildSize = kInitialRebuild;
    t->downShift = kInitialShift;
    t->mask = H_SMALL_BUCKETS - 1;
    t->keyType = keyType;
    t->findProc = Find;
    t->createProc = Create;
}

H_HashEntry* H_FindHashEntry(H_HashTable* t, const void* key) { return t->findProc(t, key); }

H_HashEntry* H_CreateHashEntry(H_HashTable* t, const void* key, int* isNew) {
    return t->createProc(t, key, isNew);
}

void H_DeleteHashEntry(H_HashEntry* entry) {
    H_HashEntry** link = entry->bucket;
    while (*link != entry) {
        if (*link == nullptr) DBPanic("malformed bucket chain in H_DeleteHashEntry");
        link = &(*link)->next;
    }
    *link = entry->next;
    --entry->table->numEntries;
    DBFree(entry);
}

void H_DeleteHashTable(H_HashTable* t) {
    for (int32_t i = 0; i < t->numBuckets; ++i) {
        for (H_HashEntry* e = t->buckets[i]; e != nullptr;) {
            H_HashEntry* next = e->next;
            DBFree(e);
            e = next;
        }
    }
    if (t->buckets != t->staticBuckets) DBFree(t->buckets);
    t->buckets = t->staticBuckets;
    for (auto& b : t->staticBuckets) b = nullptr;
    t->numBuckets = H_SMALL_BUCKETS;
    t->numEntries = 0;
    t->findProc = FindOnDeleted;
    t->createProc = CreateOnDeleted;
}

H_HashEntry* H_FirstHashEntry(H_HashTable* t, H_HashSearch* s) {
    s->table = t;
    s->nextIndex = 0;
    s->nextEntry = nullptr;
    return H_NextHashEntry(s);
}

H_HashEntry* H_NextHashEntry(H_HashSearch* s) {
    while (s->nextEntry == nullptr) {
        if (s->nextIndex >= s->table->numBuckets) return nullptr;
        s->nextEntry = s->table->buckets[s->nextIndex++];
    }
    H_HashEntry* e = s->nextEntry;
    s->nextEntry = e->next;  // taken now, so deleting e does not disturb the walk
    return e;
}

char* H_HashStats(H_HashTable* t) {
    constexpr int kTallies = 10;
    int count[kTallies + 1] = {0};
    double distance = 0;
    for (int32_t i = 0; i < t->numBuckets; ++i) {
        int n = 0;
        for (H_HashEntry* e = t->buckets[i]; e != nullptr; e = e->next) ++n;
        ++count[n < kTallies ? n : kTallies];
        if (t->numEntries > 0) distance += (n + 1.0) * n / (2.0 * t->numEntries);
    }
    constexpr size_t kStatsBytes = 900;
    char* text = static_cast<char*>(DBMalloc(kStatsBytes));
    int used = snprintf(text, kStatsBytes, "%d entries in table, %d buckets\n", t->numEntries, t->numBuckets);
    for (int n = 0; n < kTallies; ++n)
        used += snprintf(text + used, kStatsBytes - used, "number of buckets with %d entries: %d\n", n, count[n]);
    used += snprintf(text + used, kStatsBytes - used, "number of buckets with %d or more entries: %d\n", kTallies,
                     count[kTallies]);
    // An empty table has no search distance: it prints 0.0.
    snprintf(text + used, kStatsBytes - used, "average search distance for entry: %.1f", distance);
    return text;
}
