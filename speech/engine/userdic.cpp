// The user dictionary of word replacements and the byte filters of text preparation.
// The command machine feeds it the request text of English and Spanish (and the filters
// English and Japanese texts); the rewritten text goes on to sentence extraction.
#include <android/log.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "speech/frontend_french.h"
#include "speech/tts_file.h"
#include "speech/tts_separators.h"
#include "speech/tts_settings.h"
#include "speech/tts_userdic_format.h"

extern "C" {
stUserDicEntry udict[TTS_UDICT_ENTRIES];
// Entries 0 to user_dict_num - 1 of udict are valid; Find looks no further.
int32_t user_dict_num = 0;
// Receives the rewritten text of nVen_sms_UserDictionary and is overwritten by the next call that
// opens its dictionary.
char pNewTextTTS[TTS_NEW_TEXT_SIZE];
}

namespace {

// Any language without a case of its own, not just US English, falls back to the US file.
const char* FileName(int language) {
    switch (language) {
    case TTS_LANG_UK_ENGLISH: return "uk_user_dic.dat";
    case TTS_LANG_SPANISH: return "sp_user_dic.dat";
    case TTS_LANG_MEXICAN_SPANISH: return "mx_user_dic.dat";
    default: return "us_user_dic.dat";
    }
}

// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more would
// overflow a signed int. FD FF FF FF reads as -3, which LoadEntries takes as three scrambled
// entries.
int32_t ReadLE32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// An entry of an unknown kind stays loaded but matches no language.
bool Applies(const stUserDicEntry& e, int language) {
    switch (e.nKind) {
    case 0: return true;
    case 1: return language == TTS_LANG_US_ENGLISH || language == TTS_LANG_UK_ENGLISH;
    case 2: return language == TTS_LANG_SPANISH || language == TTS_LANG_MEXICAN_SPANISH;
    default: return false;
    }
}

// Reads the entries of the open file into udict; a short file ends the list.
void LoadEntries(stIORec* rec) {
    // Cleared before the header is read, so a file too short for a header gives an empty
    // dictionary instead of the previous request's entries.
    std::memset(udict, 0, sizeof udict);
    user_dict_num = 0;
    unsigned char head[userdic::kHeaderSize];
    if (nVen_TTS_fseek_fread(rec, 0, SEEK_SET, head, sizeof head, 1) != 1) return;
    int32_t n = ReadLE32(head);
    bool scrambled = n < 0;
    // Widened to 64 bits before negating, since the most negative 32-bit count has no positive
    // counterpart in 32 bits. The cap below then keeps the loop within kMaxEntries.
    int64_t count = scrambled ? -static_cast<int64_t>(n) : n;
    if (count > userdic::kMaxEntries) count = userdic::kMaxEntries;
    for (int i = 0; i < count; ++i) {
        unsigned char raw[userdic::kEntrySize];
        if (nVen_TTS_fseek_fread(rec, 0, SEEK_CUR, raw, sizeof raw, 1) != 1) break;
        if (scrambled)
            for (int k = userdic::kKeyOffset; k < userdic::kEntrySize; ++k) raw[k] = Decryption(raw[k]);
        stUserDicEntry& e = udict[i];
        e.nKind = ReadLE32(raw + userdic::kKindOffset);
        std::memcpy(e.szKey, raw + userdic::kKeyOffset, userdic::kTextSize);
        std::memcpy(e.szValue, raw + userdic::kValueOffset, userdic::kTextSize);
        e.szKey[TTS_UDICT_TEXT - 1] = '\0';   // the file promises terminators; hold it to that
        e.szValue[TTS_UDICT_TEXT - 1] = '\0';
        // Advanced only after a complete entry, so a break on a short read leaves just the entries
        // that were read whole.
        user_dict_num = i + 1;
    }
}

// The match is exact and case-sensitive, and the first applicable entry in file order wins.
// Entries of a kind for another language are skipped, so one key can have separate English and
// Spanish values.
const stUserDicEntry* Find(const char* key) {
    int language = gTI_pVariable->cLanguage;
    for (int i = 0; i < user_dict_num; ++i)
        if (Applies(udict[i], language) && std::strcmp(udict[i].szKey, key) == 0) return &udict[i];
    return nullptr;
}

// Bytes from 128 up count as symbols here, whatever the C locale says.
bool IsAlnum(unsigned char c) { return c < 128 && std::isalnum(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const char* s, const char* suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && std::memcmp(s + n - m, suffix, m) == 0;
}

// The word takes ten bytes in UTF-8, because the accented letter needs two; the cut in
// nVen_sms_UserDictionary relies on that length.
bool EndsWithMayuscula(const char* s) {
    return EndsWith(s, "may\xc3\xbascula") || EndsWith(s, "May\xc3\xbascula");
}

// The target must hold TTS_UDICT_WORD bytes; longer text is cut to fit and still terminated.
void CopyWord(char* word, const char* text) {
    size_t n = strnlen(text, TTS_UDICT_WORD - 1);
    std::memcpy(word, text, n);
    word[n] = '\0';
}

// Whether a lone two-byte character is inside a spoken-keyboard announcement.
bool InKeyboardAnnouncement(int letters, const char* prev, const char* next) {
    // letters counts the non-separator bytes of the whole text, so each case is a sum of word
    // lengths plus the two-byte character: 9 is "capital" or "deleted" (7) + 2, 16 is both + 2, 12
    // is the ten-byte Spanish capital word + 2, 11 is "eliminado" (9) + 2, and 21 is both Spanish
    // words + 2.
    size_t left = std::strlen(next);
    switch (letters) {
    case 9:
    case 16: return isWordCapital_Eng(prev) || (left > 6 && isWordDeleted_Eng(next));
    case 12: return isWordCapital_Spn(prev) || (left > 9 && isWordCapital_Spn(next));
    case 11: return left > 8 && isWordDeleted_Spn(next);
    // The second word starts at 11, after ten bytes and one separator, so at least 10 + 1 + 9 = 20
    // bytes must remain.
    case 21: return left > 19 && isWordCapital_Spn(next) && isWordDeleted_Spn(next + 11);
    default: return false;
    }
}

}  // namespace

// A prefix test: "capital A" matches as well as "capital", but "CAPITAL" does not.
int isWordCapital_Eng(const char* s) { return StartsWith(s, "capital") || StartsWith(s, "Capital"); }
int isWordDeleted_Eng(const char* s) { return StartsWith(s, "deleted") || StartsWith(s, "Deleted"); }
int isWordCapital_Spn(const char* s) {
    return StartsWith(s, "may\xc3\xbascula") || StartsWith(s, "May\xc3\xbascula");
}
int isWordDeleted_Spn(const char* s) { return StartsWith(s, "eliminado") || StartsWith(s, "Eliminado"); }

// Looks the word up with its closing symbol still attached, so a key such as "C++" can match
// before Replace_userdic strips the symbols. A word ending in a letter or digit is left to that
// method.
int Replace_userdic_forWordEndIsSymbol(char* word) {
    size_t n = std::strlen(word);
    if (n == 0 || IsAlnum(static_cast<unsigned char>(word[n - 1]))) return 0;
    const stUserDicEntry* e = Find(word);
    if (e == nullptr) return 0;
    CopyWord(word, e->szValue);
    return 1;
}

// Looks up the word without its trailing symbols and puts the first of them back after the
// replacement. With an entry from "TV" to "television", "TV?!" becomes "television?". The buffer
// must hold TTS_UDICT_WORD bytes, as the value may be longer than the word.
int Replace_userdic(char* word) {
    size_t n = std::strlen(word);
    size_t stem = n;
    while (stem > 0 && !IsAlnum(static_cast<unsigned char>(word[stem - 1]))) --stem;
    if (stem == 0) stem = n;  // only symbols: looked up unchanged
    char kept = stem < n ? word[stem] : '\0';
    char saved = word[stem];
    word[stem] = '\0';
    const stUserDicEntry* e = Find(word);
    if (e == nullptr) {
        // The lookup cut the word at the stem; without a match the overwritten byte goes back and
        // the word is unchanged.
        word[stem] = saved;
        return 0;
    }
    CopyWord(word, e->szValue);
    size_t len = std::strlen(word);
    // The symbol needs a byte besides the terminator; if the value fills the buffer, the symbol is
    // dropped.
    if (kept != '\0' && len + 1 < TTS_UDICT_WORD) {
        word[len] = kept;
        word[len + 1] = '\0';
    }
    return 1;
}

// Spaces digits apart so they are read singly, and turns a hyphen between two digits into a comma
// and a space: "555-1234" becomes "5 5 5, 1 2 3 4". Hyphens elsewhere stay. The result can outgrow
// the input, so word must be a full TTS_UDICT_WORD buffer.
int Process_Digit(char* word) {
    char out[TTS_UDICT_WORD];
    size_t o = 0;
    auto put = [&](char c) {
        if (o + 1 < sizeof out) out[o++] = c;  // a longer spelling is cut at the buffer
    };
    for (size_t i = 0; word[i] != '\0'; ++i) {
        char c = word[i];
        bool digit = std::isdigit(static_cast<unsigned char>(c));
        bool next_digit = std::isdigit(static_cast<unsigned char>(word[i + 1]));
        if (c == '-' && i > 0 && std::isdigit(static_cast<unsigned char>(word[i - 1])) && next_digit) {
            put(',');
            put(' ');
            continue;
        }
        put(c);
        if (digit && next_digit) put(' ');
    }
    out[o] = '\0';
    std::memcpy(word, out, o + 1);
    return 1;
}

int nVen_sms_UserDictionary(char* text) {
    stTTSVar* v = gTI_pVariable;
    int n = std::snprintf(g_szTTSFilePath, sizeof g_szTTSFilePath, "%s%s", g_TTSDB_PATH,
                          FileName(v->cLanguage));
    // A result of at least the buffer size means the path was cut, so it is treated as a failed
    // open and the shortened name is never tried.
    if (text == nullptr || n < 0 || n >= static_cast<int>(sizeof g_szTTSFilePath) ||
        !nVen_TTS_fopen(&g_iorec_UserDic, g_szTTSFilePath, "rb")) {
        v->nErrCode = TTS_ERR_DATA_FILE;
#ifdef NVEN_SERVICE_BUILD
        __android_log_print(ANDROID_LOG_DEBUG, "RAVODUre", "[TTS]Error: OpenError-USERDICDB");
#endif
        return 0;
    }
    LoadEntries(&g_iorec_UserDic);

    int length = static_cast<int>(std::strlen(text));
    int letters = 0;
    for (int i = 0; i < length; ++i)
        if (!tts::IsSeparator(static_cast<unsigned char>(text[i]))) ++letters;

    size_t out = 0;
    pNewTextTTS[0] = '\0';
    char prev[TTS_UDICT_WORD] = "";
    char word[TTS_UDICT_WORD];
    int pos = 0;
    while (pos < length && out <= TTS_NEW_TEXT_LIMIT) {
        int after = Get_One_Word(word, text, pos);
        if (word[0] == '\0') break;
        int end = after - 1 < length ? after - 1 : length;  // the byte that ended the word
        const char* next = text + end;
        while (IsBlank(*next)) ++next;

        // A single character of two high bytes skips the dictionary when it stands among other
        // text, unless it belongs to a keyboard announcement. When letters is 2 the character is
        // the whole text, and it is looked up.
        bool lone_char = std::strlen(word) == 2 && (word[0] & 0x80) && (word[1] & 0x80) && letters != 2;
        if (!lone_char || InKeyboardAnnouncement(letters, prev, next)) {
            // The whole-word lookup comes first; its result then passes through Replace_userdic,
            // so a replacement can itself be replaced.
            Replace_userdic_forWordEndIsSymbol(word);
            Replace_userdic(word);
            size_t len = std::strlen(word);
            if (len > 7) {
                // Drops a repeated announcement: after "capital A", a word that became "capital B"
                // loses its first eight bytes, "capital" and the space, and leaves "B". The move
                // includes the terminator.
                if (isWordCapital_Eng(word) && isWordCapital_Eng(prev)) {
                    std::memmove(word, word + 8, len - 8 + 1);
                } else if (len > 9 && EndsWithMayuscula(word) && EndsWithMayuscula(prev)) {
                    word[len - 10] = '\0';
                }
            }
        }
        // Runs after the dictionary, so digits brought in by a replacement are spaced too.
        if (v->unMode == 1) Process_Digit(word);

        // Words are rejoined with single separators; only a line break survives as itself, so
        // later stages can still see it.
        bool line_end = text[end] == '\n' || (end > 0 && text[end - 1] == '\n');
        size_t len = std::strlen(word);
        // Counts the separator and leaves a byte for the terminator; a word that does not fit ends
        // the output whole, without being cut.
        if (out + len + 1 < sizeof pNewTextTTS) {
            std::memcpy(pNewTextTTS + out, word, len);
            out += len;
            pNewTextTTS[out++] = line_end ? '\n' : ' ';
            pNewTextTTS[out] = '\0';
        } else {
            break;
        }
        CopyWord(prev, word);
        pos = after;
    }
    if (nVen_TTS_fclose(&g_iorec_UserDic) == -1) {
        v->nErrCode = TTS_ERR_DB_CLOSE;
        return 0;
    }
    return 1;
}

// Filters in place: the write pointer never passes the read pointer, so no second buffer is
// needed. "café" in UTF-8 becomes "caf", losing both bytes of its last letter.
void nVen_Proc4AbnormalTextUSUK(char* text) {
    if (text == nullptr) return;
    char* w = text;
    for (const char* r = text; *r; ++r) {
        // The pound and degree signs (UTF-8, as hosts hand text over) are the two the
        // English front end reads as words; without them "£3" and "20°" were said as bare
        // numbers. Every other byte above 127 goes.
        const unsigned char b = static_cast<unsigned char>(r[0]), next = static_cast<unsigned char>(r[1]);
        // The first copy advances r itself and the loop's own step passes the second byte, so the
        // pair is consumed together.
        if (b == 0xC2 && (next == 0xA3 || next == 0xB0)) {
            *w++ = *r++;
            *w++ = *r;
        } else if (!(b & 0x80)) {
            *w++ = *r;
        }
    }
    *w = '\0';
}

// Replaces the ideographic zero (E3 80 87 in UTF-8) with ASCII '0', in place, shortening the text
// by two bytes each time. The comparisons stop at the first mismatch, so a sequence broken off by
// the terminator is not read past.
void nVen_Proc4AbnormalTextJPN(char* text) {
    if (text == nullptr) return;
    char* w = text;
    for (const char* r = text; *r;) {
        if (static_cast<unsigned char>(r[0]) == 0xE3 && static_cast<unsigned char>(r[1]) == 0x80 &&
            static_cast<unsigned char>(r[2]) == 0x87) {
            *w++ = '0';
            r += 3;
        } else {
            *w++ = *r++;
        }
    }
    *w = '\0';
}
