// The Japanese normaliser: a chain of in-place rewrites of one sentence (phrase
// dictionary, phrase breaks, web addresses, numbers, dates, zeros, English words, spelled
// letters, symbols) that the bridge runs before handing the sentence to the pipeline.
// Every pass stops growing the text at its own bound, so the sentence always fits its
// 500-byte buffer.
#include <cstring>
#include <string>

#include "speech/frontend_korean.h"
#include "speech/mvtp_japanese.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiPunct(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

int Len(const char* text) { return static_cast<int>(strnlen(text, MVTP_SENTENCE_BUF - 1)); }

std::string LowerCopy(const char* text) {
    std::string s(text, Len(text));
    for (char& c : s) c = Lower(c);
    return s;
}

// Inserts what at pos; the caller has checked that the result fits the buffer.
void Insert(char* text, int pos, const char* what) {
    int len = Len(text), n = static_cast<int>(strlen(what));
    std::memmove(text + pos + n, text + pos, len - pos + 1);
    std::memcpy(text + pos, what, n);
}

// Replaces the one byte at pos by what.
void ReplaceByte(char* text, int pos, const char* what) {
    int len = Len(text), n = static_cast<int>(strlen(what));
    std::memmove(text + pos + n, text + pos + 1, len - pos);
    std::memcpy(text + pos, what, n);
}

// A blank after every character of the class not followed by ",", except in the last
// `keep_last` positions, while the text is at most 498 bytes: read one by one.
void SpaceAfter(char* text, bool (*in_class)(char), int keep_last) {
    for (int i = 0; i < Len(text) - keep_last; ++i) {
        if (!in_class(text[i]) || text[i + 1] == ',') continue;
        if (Len(text) > 498) break;
        Insert(text, i + 1, " ");
        ++i;
    }
}

// Length of the UTF-8 character whose lead byte is c, so a cut never splits one.
int CharLen(const char* p) {
    unsigned char c = static_cast<unsigned char>(*p);
    int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    for (int i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return i;
    return n;
}

// Field copies that stop at the field's end even without a terminator.
std::string Field(const char* field) { return std::string(field, strnlen(field, JPN_DICT_FIELD)); }

const stJpnDictEntry* LookUpEnglish(const char* word) {
    int low = 0, high = eng2jpnCount - 1;
    if (high < 0) return nullptr;
    if (vw_strcasecmp(word, Field(eng2jpn[low].pattern).c_str()) == 0) return &eng2jpn[low];
    if (vw_strcasecmp(word, Field(eng2jpn[high].pattern).c_str()) == 0) return &eng2jpn[high];
    ++low;
    --high;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = vw_strcasecmp(word, Field(eng2jpn[middle].pattern).c_str());
        if (c == 0) return &eng2jpn[middle];
        if (c < 0) high = middle - 1;
        else low = middle + 1;
    }
    return nullptr;
}

// The colon of a time h:mm or hh:mm: one or two hour digits before it, exactly two minute
// digits after it.
bool IsTimeColon(const char* text, int colon, int len) {
    if (colon < 1 || colon + 2 >= len + 0 || text[colon] != ':') return false;
    if (!IsDigit(text[colon + 1]) || !IsDigit(text[colon + 2]) || IsDigit(text[colon + 3])) return false;
    int hours = 0;
    while (colon - hours - 1 >= 0 && IsDigit(text[colon - hours - 1])) ++hours;
    return hours == 1 || hours == 2;
}

}  // namespace

extern "C" {

int ReplaceTextJpn(char* text, const char* pattern, const char* replacement) {
    int plen = static_cast<int>(strnlen(pattern, JPN_DICT_FIELD));
    int rlen = static_cast<int>(strnlen(replacement, JPN_DICT_FIELD));
    if (plen == 0) return 1;
    std::string pat(pattern, plen), rep(replacement, rlen);
    size_t from = 0;
    for (;;) {
        std::string lower = LowerCopy(text);
        size_t at = lower.find(pat, from);
        if (at == std::string::npos) break;
        // What follows a replacement comes from the lowered copy: the device reads it so.
        std::string out = std::string(text, at) + rep + lower.substr(at + plen);
        if (out.size() > MVTP_SENTENCE_BUF - 1) break;
        std::memcpy(text, out.c_str(), out.size() + 1);
        from = at + rlen;
    }
    return 1;
}

int read_JpnUserDictionary(char* text) {
    for (int i = 0; i < JpnUserDictionaryCount; ++i)
        ReplaceTextJpn(text, JpnUserDictionary[i].pattern, JpnUserDictionary[i].replacement);
    return 1;
}

int ADD_IP(char* text) {
    for (int i = 1; i <= Len(text) - 2; ++i) {
        if (text[i] != ' ' || IsLetter(text[i + 1])) continue;
        if (Len(text) > 498) break;
        Insert(text, i, ",");
        ++i;  // past the blank
    }
    return 1;
}

int read_Url(char* text) {
    std::string lower = LowerCopy(text);
    bool web = false;
    for (const char* key : {"http", "www", "co.jp", ".com", ".net"}) web = web || lower.find(key) != std::string::npos;
    if (!web) return 1;
    for (int i = 0; i < Len(text) - 1; ++i) {
        if (text[i] != '.') continue;
        if (Len(text) > 490) break;
        ReplaceByte(text, i, " ドット");
        i += static_cast<int>(sizeof " ドット") - 2;
    }
    return 1;
}

int proc_Number(char* text) {
    if (Len(text) <= 6) return 1;
    for (int i = 0; i < Len(text); ++i) {
        if (text[i] != '3') continue;
        bool six = true;
        for (int k = 1; k <= 6 && six; ++k) six = IsDigit(text[i + k]);
        if (!six) continue;
        if ((i > 0 && IsDigit(text[i - 1])) || Len(text) > 493) return 0;
        const char* word = text[i + 1] == '0' && text[i + 2] == '0' ? "百万" : "百";
        Insert(text, i + 1, word);
        int j = i + 1 + static_cast<int>(strlen(word));
        while (text[j] == '0') text[j++] = ' ';
        i = j - 1;
    }
    return 1;
}

int DoCheckYear(const char* text, int pos) {
    if (pos < 4) return 0;
    int year = 0;
    for (int k = pos - 4; k < pos; ++k) {
        if (!IsDigit(text[k])) return 0;
        year = year * 10 + (text[k] - '0');
    }
    return year <= 2999 ? 1 : 0;
}

namespace {
// A number of one or two digits at pos within [low, high], not followed by a third digit.
int SmallNumber(const char* text, int pos, int low, int high) {
    if (!IsDigit(text[pos])) return 0;
    int n = IsDigit(text[pos + 1]) ? 2 : 1;
    if (n == 2 && IsDigit(text[pos + 2])) return 0;
    int value = n == 2 ? (text[pos] - '0') * 10 + (text[pos + 1] - '0') : text[pos] - '0';
    return value >= low && value <= high ? n : 0;
}
}  // namespace

int DoCheckMonth(const char* text, int pos, int length) {
    if (pos >= length) return 0;
    return SmallNumber(text, pos, 1, 12);
}

int DoCheckDay(const char* text, int pos) { return SmallNumber(text, pos, 1, 31); }

int InsertYearMonthDay(char* text, int length, int sep1, int sep2, int day_digits) {
    (void)length;
    // A leading zero reads as nothing: it becomes a blank.
    auto month_or_day = [&](int from, int to) {
        std::string s(text + from, to - from);
        if (s.size() == 2 && s[0] == '0') s[0] = ' ';
        return s;
    };
    int day = sep2 + 1, end = day + day_digits;
    std::string date = std::string(text + sep1 - 4, 4) + "年" + month_or_day(sep1 + 1, sep2) + "月" +
                       month_or_day(day, end) + "日";
    std::string rest(text + end);
    std::string out = std::string(text, sep1 - 4) + date + rest;
    if (out.size() > MVTP_SENTENCE_BUF - 1) return end;
    std::memcpy(text, out.c_str(), out.size() + 1);
    return sep1 - 4 + static_cast<int>(date.size());
}

int read_Date(char* text) {
    int len = Len(text), digits = 0, slashes = 0, dots = 0, dashes = 0;
    for (int i = 0; i < len; ++i) {
        digits += IsDigit(text[i]);
        slashes += text[i] == '/';
        dots += text[i] == '.';
        dashes += text[i] == '-';
    }
    if (digits < 6 || len <= 5 || (slashes < 2 && dots < 2 && dashes < 2)) return 1;
    for (int i = 4; i <= Len(text) - 2; ++i) {
        char sep = text[i];
        if ((sep != '-' && sep != '.' && sep != '/') || !DoCheckYear(text, i)) continue;
        int month = DoCheckMonth(text, i + 1, Len(text));
        if (!month || text[i + 1 + month] != sep) continue;
        int sep2 = i + 1 + month;
        int day = DoCheckDay(text, sep2 + 1);
        if (!day || Len(text) > 492) continue;
        i = InsertYearMonthDay(text, Len(text), i, sep2, day) - 1;
    }
    return 1;
}

int DoCheckTimeReading(const char* text, int pos) {
    int len = Len(text);
    if (pos < 0 || pos >= len || !IsDigit(text[pos])) return 1;
    for (int colon : {pos - 1, pos - 2, pos + 1, pos + 2}) {
        if (colon < 0 || colon >= len || !IsTimeColon(text, colon, len)) continue;
        // The first of two hour digits, the hour digit before the colon, or a minute digit.
        if (colon == pos + 2 && !IsDigit(text[pos + 1])) continue;
        if (colon == pos - 2 && !IsDigit(text[pos - 1])) continue;
        return 0;
    }
    return 1;
}

int read_Zero(char* text) {
    if (IsDigit(text[0]) && Len(text) <= 498) Insert(text, 0, " ");
    for (int i = 1; i < Len(text); ++i) {
        if (text[i] != '0' || IsDigit(text[i - 1]) || DoCheckTimeReading(text, i) == 0) continue;
        if (Len(text) > 494) break;
        ReplaceByte(text, i, "ゼロ");
        i += static_cast<int>(sizeof "ゼロ") - 2;
    }
    return 1;
}

int read_EnglishJapan(const char* text, char* out) {
    std::memset(out, 0, JPN_ENGLISH_OUT);
    int o = 0, i = 0, len = Len(text);
    while (i < len && o <= JPN_ENGLISH_STOP) {
        if (!IsLetter(text[i])) {
            int n = CharLen(text + i);
            std::memcpy(out + o, text + i, n);
            o += n;
            i += n;
            continue;
        }
        int n = getLenEng(text, i);
        if ((text[i] == 'A' && text[i + 1] == 'S') || (text[i] == 'I' && text[i + 1] == 'T')) {
            out[o++] = text[i++];
            continue;
        }
        char word[JPN_ENG_WORD + 1] = {};
        std::memcpy(word, text + i, n);
        if (const stJpnDictEntry* hit = LookUpEnglish(word)) {
            int r = static_cast<int>(strnlen(hit->replacement, JPN_DICT_FIELD));
            std::memcpy(out + o, hit->replacement, r);
            o += r;
        } else {
            std::memcpy(out + o, word, n);
            o += n;
        }
        i += n;
    }
    out[o] = '\0';
    return o;
}

int read_EnglishSpellOut(char* text) {
    SpaceAfter(text, IsLetter, 1);
    return 1;
}

int read_SpecialCharacter(char* text) {
    int len = Len(text), o = 0;
    for (int i = 0; i < len; ++i) {
        char c = text[i];
        if (c == '/' || c == '<' || c == '>' || c == '~') c = ' ';
        if (c == ',' && o > 0 && text[o - 1] == ' ') --o;
        text[o++] = c;
    }
    text[o] = '\0';
    return 1;
}

int read_PhoneNumber(char* text) {
    std::string bare;
    for (int i = 0, len = Len(text); i < len; ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || IsAsciiPunct(c)) continue;
        bare += Lower(c);
    }
    if (bare.find("callfrom") == std::string::npos && bare.find("recievedfrom") == std::string::npos) return 1;
    SpaceAfter(text, IsDigit, 0);
    return 1;
}

int nVen_TextNormalization_JPN(char* text) {
    read_JpnUserDictionary(text);
    ADD_IP(text);
    read_Url(text);
    proc_Number(text);
    read_Date(text);
    read_Zero(text);
    char english[JPN_ENGLISH_OUT];
    read_EnglishJapan(text, english);
    std::memcpy(text, english, strlen(english) + 1);
    read_EnglishSpellOut(text);
    read_SpecialCharacter(text);
    return 1;
}

}  // extern "C"
