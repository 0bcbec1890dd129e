// Web and e-mail addresses read out in French, and the digit-group tests of the number
// join. The normaliser tries them on each token; the rewritten token is cut into words.
#include <cctype>
#include <cstring>

#include "french_internal.h"

extern "C" {
// Is_NextDigitWord sets this to 1 at a comma and does not lower it, so a 1 outlasts the call.
int32_t bHaveDecimalPoint = 0;
}

namespace {

struct UrlPrefix {
    const char* prefix;
    const char* reading;
};
// Tried in this order: the longest prefix first.
const UrlPrefix g_szUrlString[] = {
    {"http://www.", "http www point "}, {"http://", "http "}, {"www.", "www point "},
};

bool EndsWithBlank(const char* s) {
    size_t n = std::strlen(s);
    return n > 0 && s[n - 1] == ' ';
}

}  // namespace

int Find_URL(const char* token) {
    for (int i = 0; i < static_cast<int>(sizeof g_szUrlString / sizeof g_szUrlString[0]); ++i)
        if (std::strncmp(token, g_szUrlString[i].prefix, std::strlen(g_szUrlString[i].prefix)) == 0) return i;
    return -1;
}

// dst holds fr::kTokenSize bytes; readings that outgrow it are cut.
int Read_URL_Word(const char* src, char* dst) {
    // What dst holds on entry, such as the prefix reading, stays in front; start marks where this
    // word begins, so no blank is added before a reading that opens the word.
    size_t start = std::strlen(dst);
    for (const char* p = src; *p; ++p) {
        if (Process_Char(*p)) {
            if (std::strlen(dst) > start && !EndsWithBlank(dst)) fr::Append(dst, fr::kTokenSize, " ");
            fr::Append(dst, fr::kTokenSize, g_szReadingBuffer);
            if (p[1] != '\0') fr::Append(dst, fr::kTokenSize, " ");
        } else {
            char c[2] = {*p, '\0'};
            fr::Append(dst, fr::kTokenSize, c);
        }
    }
    return 1;
}

int Process_URL(char* token) {
    int row = Find_URL(token);
    if (row < 0) return 0;
    char out[fr::kTokenSize] = "";
    fr::Append(out, sizeof out, g_szUrlString[row].reading);
    Read_URL_Word(token + std::strlen(g_szUrlString[row].prefix), out);
    fr::Append(out, sizeof out, ",");
    // Copies the whole buffer, so token must have room for fr::kTokenSize bytes, however short its
    // text is.
    std::memcpy(token, out, sizeof out);
    return 4;
}

int Process_Email(char* token) {
    size_t n = std::strlen(token);
    const char* at = std::strchr(token, '@');
    // Accepts 10 to 30 bytes with a non-empty local part and a dot somewhere after the first @; a
    // rejected token is left untouched.
    if (n < 10 || n > 30 || token[0] == '@' || at == nullptr || std::strchr(at, '.') == nullptr) return 0;
    char out[fr::kTokenSize] = "";
    for (const char* p = token; p < at; ++p) {  // the local part, spelled byte by byte
        char c[2] = {*p, '\0'};
        fr::Append(out, sizeof out, c);
        // The comma follows the last byte of the local part: "ab@" starts out as "a b, ", whose
        // blank also spares the reading of @ one of its own.
        if (p + 1 == at) fr::Append(out, sizeof out, ",");
        fr::Append(out, sizeof out, " ");
    }
    for (const char* p = at; *p; ++p) {
        if (Process_Char(*p)) {
            if (!EndsWithBlank(out)) fr::Append(out, sizeof out, " ");
            fr::Append(out, sizeof out, g_szReadingBuffer);
            if (*p == '@') fr::Append(out, sizeof out, ",");
            fr::Append(out, sizeof out, " ");
        } else {
            char c[2] = {*p, '\0'};
            fr::Append(out, sizeof out, c);
        }
    }
    fr::Append(out, sizeof out, ",");
    std::memcpy(token, out, sizeof out);
    return 5;
}

int Is_DigitWord(const char* token) {
    const char* p = token[0] == '$' ? token + 1 : token;
    size_t n = std::strlen(p);
    // At most three digits: "123" and "$123" pass, "1234" fails. A lone "$" passes as well, the
    // empty token does not.
    if (n > 3 || (n == 0 && p == token)) return 0;
    for (; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int Is_NextDigitWord(const char* token) {
    for (size_t i = 0; token[i]; ++i) {
        if (token[i] == ',') {
            bHaveDecimalPoint = 1;
            // A comma may stand at index 0 to 3: "123,45" passes, "1234,5" fails. Digits without a
            // comma may run to any length.
            if (i >= 4) return 0;
        } else if (!std::isdigit(static_cast<unsigned char>(token[i]))) {
            return 0;
        }
    }
    return 1;
}
