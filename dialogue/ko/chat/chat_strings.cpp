// String utilities of the chat engine. StrStr walks by CP949 characters (a byte with its
// high bit set starts a two-byte character), so a match never starts inside one.
#include <dialogue/chat_containers.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The first n bytes of a equal b's first n (ASCII case folded); b holds at least n bytes.
bool CaseEqualN(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == '\0') return false;
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

size_t CharLength(const char* p) { return (static_cast<unsigned char>(*p) & 0x80) && p[1] != '\0' ? 2 : 1; }

}  // namespace

extern "C" {

char* QZCN_strdup(const char* text) { return CN_HT_strdup(text); }

int QZCN_itoa(char* out, int value) {
    if (out == nullptr) return -1;
    std::sprintf(out, "%d", value);
    return 0;
}

char* StrDup(const char* text) { return text != nullptr ? CN_HT_strdup(text) : nullptr; }

char* CHOMP(char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = '\0';
    return text;
}

char* clear_eojInfo(char* item) {
    if (item == nullptr) return nullptr;
    char* colon = std::strchr(item, ':');
    return colon != nullptr ? colon + 1 : item + std::strlen(item);
}

int StrCaseCmp(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return -2;
    size_t i = 0;
    for (; a[i] != '\0' && b[i] != '\0'; ++i)
        if (Lower(a[i]) != Lower(b[i])) return -1;
    if (a[i] == '\0' && b[i] == '\0') return 0;
    return a[i] == '\0' ? 1 : -1;
}

char* StrStr(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    if (pattern[0] == '\0') return const_cast<char*>(text + std::strlen(text));
    const size_t length = std::strlen(pattern);
    const size_t first = CharLength(pattern);
    for (const char* p = text; *p != '\0'; p += CharLength(p)) {
        if (CharLength(p) == first && CaseEqualN(p, pattern, first) && CaseEqualN(p, pattern, length))
            return const_cast<char*>(p);
    }
    return nullptr;
}

char* ReplaceStr(const char* text, const char* pattern, const char* replacement) {
    if (text == nullptr || pattern == nullptr || replacement == nullptr || pattern[0] == '\0') return nullptr;
    size_t capacity = std::strlen(text) + 1, used = 0;
    char* out = static_cast<char*>(std::malloc(capacity));
    if (out == nullptr) return nullptr;
    auto put = [&](char c) {
        // One free byte left: the buffer doubles, so the terminator always has room.
        if (capacity - used <= 1) {
            char* grown = static_cast<char*>(std::realloc(out, capacity * 2));
            if (grown == nullptr) return false;
            out = grown;
            capacity *= 2;
        }
        out[used++] = c;
        return true;
    };
    const size_t length = std::strlen(pattern);
    const char* p = text;
    bool ok = true;
    for (const char* hit; ok && (hit = StrStr(p, pattern)) != nullptr && *hit != '\0'; p = hit + length) {
        for (const char* q = p; ok && q < hit; ++q) ok = put(*q);
        for (const char* r = replacement; ok && *r != '\0'; ++r) ok = put(*r);
    }
    for (; ok && *p != '\0'; ++p) ok = put(*p);
    if (!ok) {
        std::free(out);
        return nullptr;
    }
    out[used] = '\0';
    return out;
}

}  // extern "C"
