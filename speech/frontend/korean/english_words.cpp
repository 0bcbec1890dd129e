// Latin words in Korean text read through the English pronunciation dictionary: the
// word's phones become Hangul. A word the dictionary lacks is split at case changes and,
// failing that, into two known halves. The dictionary is voice data read from files, so
// every length, offset and range it holds is checked before use; a bad one is a miss.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "korean_internal.h"
#include "speech/frontend_korean.h"
#include "speech/tts_file.h"
#include "speech/tts_settings.h"

namespace {

constexpr int kTokenSize = 500;
constexpr int kReadingSize = 400;
constexpr int kPronunciationSize = 140;
constexpr long kIndexHeader = 208;  // 26 letter ranges of two int32
// Four int32 values, in the order of Entry's members. Entry 2 starts at 208 + 2 * 16 = 240.
constexpr long kEntrySize = 16;

const char* const kSkipWords[] = {"Wi-Fi", "AT&T", "VoLTE", "VOLTE", "VoLte", "Volte", "avi", "amr", "CaCl"};

bool ReadInt32(stIORec* rec, long offset, int32_t* value) {
    unsigned char b[4];
    // A value must lie wholly inside the file, so a cut-off index counts as a miss. The bytes are
    // then joined lowest first, whatever the byte order of the machine.
    if (offset < 0 || offset + 4 > rec->nSize) return false;
    if (nVen_TTS_fseek_fread(rec, offset, SEEK_SET, b, 1, 4) != 4) return false;
    *value = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Lengths and offsets of the word and its pronunciation. The offsets point into the content file
// g_iorec_CMUDict, not into the index the entry itself is read from.
struct Entry {
    int32_t word_len, word_off, pron_len, pron_off;
};

bool ReadEntry(int index, Entry* e) {
    long at = kIndexHeader + kEntrySize * index;
    return ReadInt32(&g_iorec_CMUInfo, at, &e->word_len) && ReadInt32(&g_iorec_CMUInfo, at + 4, &e->word_off) &&
           ReadInt32(&g_iorec_CMUInfo, at + 8, &e->pron_len) && ReadInt32(&g_iorec_CMUInfo, at + 12, &e->pron_off);
}

// Unscrambled content bytes into buf (capacity includes the terminator).
bool ReadContent(int32_t offset, int32_t length, char* buf, int capacity) {
    // A length equal to the capacity is refused as well, since the terminator needs a byte. The
    // sum is formed in 64 bits so that a bad offset near the int32 limit cannot wrap round and
    // pass the test.
    if (length < 0 || length >= capacity || offset < 0 ||
        static_cast<int64_t>(offset) + length > g_iorec_CMUDict.nSize)
        return false;
    if (length && nVen_TTS_fseek_fread(&g_iorec_CMUDict, offset, SEEK_SET, buf, 1, length) != static_cast<size_t>(length))
        return false;
    for (int i = 0; i < length; ++i) buf[i] = static_cast<char>(Decryption(static_cast<unsigned char>(buf[i])));
    buf[length] = '\0';
    return true;
}

// -1, 0 or 1 as the word sorts before, equal to or after the entry's; 2 when the entry
// cannot be read.
int CompareWithEntry(const char* word, int index, Entry* e) {
    char stored[kTokenSize];
    if (!ReadEntry(index, e) || !ReadContent(e->word_off, e->word_len, stored, sizeof stored)) return 2;
    // Case is ignored, so "News" and "NEWS" meet the same entry. The search works only if the
    // entries of a letter are sorted in this same order.
    int c = vw_strcasecmp(word, stored);
    return c < 0 ? -1 : c > 0;
}

// The reading of a word through the dictionary; false when it is missing or does not
// convert.
bool ReadWord(const char* word, std::string* reading) {
    char pron[kPronunciationSize], phoman[kPronunciationSize * 2 + 2], hangul[kReadingSize];
    // The dictionary must already be open. The string behind reading is changed only when every
    // step succeeds.
    if (!BinarySearch(word, pron)) return false;
    if (!TransCMU2Phoman(pron, phoman) || !PhomanToWanSung(phoman, hangul)) return false;
    *reading = hangul;
    return true;
}

struct Span {
    int begin, end;
};

}  // namespace

extern "C" {

int isTransSkipWord(const char* word) {
    for (const char* skip : kSkipWords)
        if (std::strcmp(word, skip) == 0) return 1;
    // A result of 1 means the word is left in Latin letters. That holds for a single letter and
    // for two to four capitals, so "USA" is skipped while "Usa" and "HELLO" are looked up. The
    // list above is compared with exact case.
    size_t n = std::strlen(word);
    if (n == 1) return 1;
    if (n >= 2 && n <= 4) {
        for (size_t i = 0; i < n; ++i)
            if (!kor::IsUpper(word[i])) return 0;
        return 1;
    }
    return 0;
}

int BinarySearch(const char* word, char* pronunciation) {
    int letter = AlphabetPos(static_cast<unsigned char>(word[0]));
    if (letter < 0) return 0;
    int32_t first = 0, last = 0;
    if (!ReadInt32(&g_iorec_CMUInfo, 8L * letter, &first) || !ReadInt32(&g_iorec_CMUInfo, 8L * letter + 4, &last))
        return 0;
    // A letter with a single word has first equal to last: only a range that runs
    // backwards is empty, or one that leaves the index.
    int64_t entries = (static_cast<int64_t>(g_iorec_CMUInfo.nSize) - kIndexHeader) / kEntrySize;
    // The search probes only between first and last, so this one check keeps every later index
    // inside the file.
    if (last < first || first < 0 || last >= entries) return 0;
    Entry e{};
    int found = -1;
    // Both ends are compared first because the loop probes strictly between them. With first = 10
    // and last = 13 it tries 11 and then, if the word sorts later, 12, and stops when the ends are
    // neighbours.
    int c = CompareWithEntry(word, first, &e);
    if (c == 2) return 0;
    if (c == 0) found = first;
    if (found < 0) {
        c = CompareWithEntry(word, last, &e);
        if (c == 2) return 0;
        if (c == 0) found = last;
    }
    while (found < 0 && last - first > 1) {
        int middle = first + (last - first) / 2;
        c = CompareWithEntry(word, middle, &e);
        if (c == 2) return 0;
        if (c == 0) found = middle;
        else if (c > 0) first = middle;
        else last = middle;
    }
    if (found < 0) return 0;
    // e still holds the matching entry, since no further comparison is made once found is set.
    return ReadContent(e.pron_off, e.pron_len, pronunciation, kPronunciationSize) ? 1 : 0;
}

int splitWordCMUTransLiteration(const char* first, const char* second, char* out) {
    std::string a, b;
    // Both halves must have a reading before anything is written. They are appended to what out
    // already holds, so out must be a terminated string, and on failure it is unchanged.
    if (!ReadWord(first, &a) || !ReadWord(second, &b)) return 0;
    size_t n = std::strlen(out);
    if (n + a.size() + b.size() >= kReadingSize) return 0;
    std::memcpy(out + n, a.data(), a.size());
    std::memcpy(out + n + a.size(), b.data(), b.size());
    out[n + a.size() + b.size()] = '\0';
    return 1;
}

int CMUTransLiteration(const char* token, char* out) {
    int len = static_cast<int>(std::strlen(token));
    int begin = 0;
    while (begin < len && !kor::IsLatin(token[begin])) ++begin;
    if (begin == len) return 0;
    int end = begin;
    // The word runs to the last Latin letter, or to an apostrophe right after a letter, with
    // everything in between. That is how "Wi-Fi" and "AT&T" arrive whole at the skip test. token[i
    // - 1] exists because the character at begin is a letter.
    for (int i = begin; i < len; ++i)
        if (kor::IsLatin(token[i]) || (token[i] == '\'' && kor::IsLatin(token[i - 1]))) end = i + 1;
    std::string word(token + begin, end - begin);
    if (isTransSkipWord(word.c_str())) return 0;
    // Opened only after the tests that need no dictionary. Every way out from here on has to close
    // it again.
    if (!CMUDict_OpenDB()) return 0;
    std::string result(token, begin);
    std::string reading;
    char pron[kPronunciationSize];
    if (BinarySearch(word.c_str(), pron)) {
        char phoman[kPronunciationSize * 2 + 2], hangul[kReadingSize];
        // A word that is found but does not convert is given up at once. Splitting is only for
        // words the dictionary lacks.
        if (!TransCMU2Phoman(pron, phoman) || !PhomanToWanSung(phoman, hangul)) {
            CMUDict_CloseDB();
            return 0;
        }
        result += hangul;
    } else {
        // The pieces of the word at case changes, with what lies between them.
        int i = begin;
        while (i < end) {
            if (!kor::IsLatin(token[i])) {
                result += token[i++];
                continue;
            }
            Span piece{i, i};
            for (int k = i; k < end && kor::IsLatin(token[k]); ++k) {
                piece.end = k + 1;
                char c = token[k], n = k + 1 < end ? token[k + 1] : '\0';
                // These three tests end a piece after a small letter with no small one next, after
                // a capital with no letter next, and before a capital that starts a word.
                // "KBSNews" becomes "KBS" and "News": at the S, the next letter is a capital and
                // the one after it is small. "KBS" then stays as it is, being a skip word.
                if (kor::IsLower(c) && !kor::IsLower(n)) break;
                if (kor::IsUpper(c) && !kor::IsLatin(n)) break;
                if (kor::IsUpper(c) && kor::IsUpper(n) && k + 2 < end && kor::IsLower(token[k + 2])) break;
            }
            std::string text(token + piece.begin, piece.end - piece.begin);
            i = piece.end;
            int n = static_cast<int>(text.size());
            if (isTransSkipWord(text.c_str())) {
                result += text;
            } else if (ReadWord(text.c_str(), &reading)) {
                result += reading;
            } else if (n >= 5 && n <= 15) {
                // Must start empty because splitWordCMUTransLiteration appends to it.
                char halves[kReadingSize] = "";
                bool split = false;
                int half = n / 2;
                auto try_split = [&](int first) {
                    if (split || first <= 0 || first >= n) return;
                    split = splitWordCMUTransLiteration(text.substr(0, first).c_str(), text.substr(first).c_str(), halves);
                };
                // Cuts are tried from the middle: for seven letters the first part has 3, then 4,
                // then 2, then 1. After a success try_split does nothing more, so the first pair
                // of known halves wins.
                try_split(half);
                if (n - half != half) try_split(n - half);
                for (int first = half - 1; first > 0 && !split; --first) try_split(first);
                result += split ? std::string(halves) : text;
            } else {
                result += text;
            }
        }
    }
    result.append(token + end);
    CMUDict_CloseDB();
    // The caller then keeps the original token. A piece without a reading is no failure: it stands
    // in the result as it was, and the function still returns 1.
    if (result.size() >= static_cast<size_t>(kReadingSize)) return 0;  // the reading does not fit
    std::memcpy(out, result.c_str(), result.size() + 1);
    return 1;
}

int EngToKorTransLiteration(const char* sentence, char* out) {
    std::memset(out, 0, KOR_WORK_BUF);
    int n = 0;
    auto put = [&](const char* s, int len) {
        // n never passes KOR_WORK_BUF - 1, which leaves room for the closing zero. Once the buffer
        // is full, len becomes 0 and further text is dropped.
        if (n + len > KOR_WORK_BUF - 1) len = KOR_WORK_BUF - 1 - n;  // the rest is cut
        std::memcpy(out + n, s, len);
        n += len;
    };
    char token[kTokenSize];
    int t = 0;
    auto flush = [&] {
        if (t == 0) return;
        token[t] = '\0';
        char reading[kReadingSize];
        bool letters = false;
        for (int i = 0; i < t && !letters; ++i) letters = kor::IsLatin(token[i]);
        // Tokens without a Latin letter skip the dictionary. A failed reading leaves the token as
        // it came, so no text is lost at this step.
        if (letters && CMUTransLiteration(token, reading)) put(reading, static_cast<int>(std::strlen(reading)));
        else put(token, t);
        t = 0;
    };
    for (int i = 0; sentence[i]; ++i) {
        char c = sentence[i];
        if (check_type(static_cast<unsigned char>(c)) == 'S') {
            flush();
            put(&c, 1);
            continue;
        }
        token[t++] = c;
        // Flushing at 499 characters keeps a byte for the terminator that flush writes. A longer
        // run without a separator is therefore handled in separate pieces.
        if (t == kTokenSize - 1) flush();
    }
    // The last token has no separator after it to trigger the flush in the loop.
    flush();
    out[n] = '\0';
    return n;
}

}  // extern "C"
