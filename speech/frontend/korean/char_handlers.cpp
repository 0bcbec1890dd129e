// Korean sentence preparation, one character class at a time: Hangul to Johab, Latin
// letters and digits to the Hangul reading of each character, sentence marks and commas
// kept with a blank after them, blanks unified. Each handler either declines (0) or
// consumes input, writes output, moves both positions and keeps the eojeol counters.
#include <cstdio>
#include <cstring>
#include <string>

#include "korean_internal.h"
#include "speech/frontend_korean.h"

namespace {

constexpr int kOutputCut = 190;       // a letter or digit run stops once the output passes it
constexpr int kLetterRunMax = 23;
constexpr int kDigitRunMax = 16;
constexpr int kNumberDigitsMax = 15;  // the place-value reading's longest run

const char kSentenceEnd[] = ";!?.";
const char kException[] = ",";
// The hyphen is in this set, and IsSpecial1ByteCode also takes it before a digit. Whichever
// handler is tried first therefore decides whether "-5" is read with a minus or just gives a
// blank.
const char kBlank[] = "\t \r\n-:/()'\"";
const char kMinus[] = "마이너스";
const char kPercent[] = "퍼센트";

// The readings of the printable ASCII characters, by code - 32.
const char* const kSpecial1ByteHangul[95] = {
    "블랭크", "느낌표", "따옴표", "샵", "딸라", "퍼센트", "앤드", "따옴표",
    "괄호", "괄호", "스타", "플러스", "콤마", "대시", "쩜", "슬래시",
    "공", "일", "이", "삼", "사", "오", "육", "칠",
    "팔", "구", "콜론", "쎄미콜론", "우부등호", "이퀄", "좌부등호", "물음표",
    "엣", "애이", "비", "씨", "디", "이", "애프", "지",
    "애이치", "아이", "제이", "케이", "엘", "엠", "앤", "오",
    "피", "큐", "알", "애쓰", "티", "유", "브이", "떠블류",
    "엑스", "와이", "제트", "브레킷", "빽슬래시", "브레킷", "썰컴플렉스", "언더바",
    "역따옴표", "애이", "비", "씨", "디", "이", "에프", "지",
    "애이치", "아이", "제이", "케이", "엘", "엠", "앤", "오",
    "피", "큐", "알", "애쓰", "티", "유", "브이", "떠블류",
    "엑스", "와이", "제트", "브레이스", "오아", "브레이스", "틸드",
};

// The zero test is needed because strchr also finds the terminator of the set. Without it the end
// of the text, or the '\0' LastOut gives for empty output, would count as a member.
bool InSet(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

char LastOut(const char* out, int pos) { return pos > 0 ? out[pos - 1] : '\0'; }

void EndEojeol(stTTSVar* state) {
    state->nKorEojeolCnt += 1;
    state->nKorEojeolLen = 0;
}

// Appends the Johab form of an EUC-KR reading.
void PutReading(const char* reading, char* out, int* pos, stTTSVar* state) {
    *pos += conversion_New(reading, out + *pos, static_cast<int>(std::strlen(reading)), state);
    out[*pos] = '\0';
}

// Collects a run of characters of one class, at most max, where sep followed by a member
// is consumed and dropped; returns the characters consumed.
template <typename Member>
int GetRun(char* run, const char* text, int max, char sep, Member member) {
    // used counts input characters and n the ones kept, so they differ by the separators dropped.
    // For "1,234" the run is "1234" and the result 5. In "12, " the comma has no digit after it,
    // so it ends the run and is left for another handler. The run buffer needs max + 1 bytes.
    int used = 0, n = 0;
    while (n < max) {
        char c = text[used];
        if (member(c)) {
            run[n++] = c;
            ++used;
        } else if (c == sep && member(text[used + 1])) {
            ++used;
        } else {
            break;
        }
    }
    run[n] = '\0';
    return used;
}

// Reads each character of the run; stops once the output passes the cut, advancing the
// input by one position per character read.
int SplitHan(const char* run, int used, int* in, char* out, int* pos, stTTSVar* state) {
    for (int k = 0; run[k]; ++k) {
        // The table starts at the blank, code 32, so '0' finds entry 16. The run holds only
        // letters or digits, which keeps the index inside the table.
        PutReading(kSpecial1ByteHangul[kor::U(run[k]) - 32], out, pos, state);
        if (*pos > kOutputCut) {
            *in += k + 1;
            return 1;
        }
    }
    *in += used;
    return 1;
}

// The place-value reading of a digit run, in EUC-KR.
bool NumberReading(const char* digits, int n, char* out, size_t size) {
    static const char* const kDigit[10] = {"", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};
    static const char* const kPlace[4] = {"", "십", "백", "천"};
    static const char* const kGroup[4] = {"", "만", "억", "조"};
    out[0] = '\0';
    while (n > 1 && digits[0] == '0') ++digits, --n;
    if (n == 1 && digits[0] == '0') return std::snprintf(out, size, "영") > 0;
    std::string s;
    for (int i = 0; i < n; ++i) {
        int place = n - 1 - i;
        int d = digits[i] - '0';
        if (d != 0) {
            // A one is left out before ten, hundred and thousand but spoken in the units place of
            // each group of four. So 10 is 십 and 21 is 이십일, while 10000 is 일만.
            if (d != 1 || place % 4 == 0) s += kDigit[d];
            s += kPlace[place % 4];
        }
        if (place % 4 == 0 && place > 0) {
            bool group_has_digit = false;
            // Looks back over the up to four digits of the group that ends here. Its name is added
            // only if one of them is not zero: 100000000 gives 일억, with no 만 for the four zeros
            // after the one.
            for (int j = i; j >= 0 && j > i - 4; --j) group_has_digit |= digits[j] != '0';
            if (group_has_digit) s += kGroup[place / 4];
        }
    }
    if (s.size() + 1 > size) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

}  // namespace

extern "C" {

// Takes two bytes without looking at them and never declines, so the caller must already know that
// a two-byte character stands at this position.
int IsHangul(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    *pos += KorTPP_Wan2Johab(text + *in, out + *pos, 2, state);
    *in += 2;
    return 1;
}

int GetAlphabet(char* run, const char* text) {
    return GetRun(run, text, kLetterRunMax, '\'', [](char c) { return kor::IsLatin(c); });
}

int GetNumeric(char* run, const char* text) {
    return GetRun(run, text, kDigitRunMax, ',', [](char c) { return kor::IsDigit(c); });
}

int EngToSplitHan(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    char run[kLetterRunMax + 1];
    int used = GetAlphabet(run, text + *in);
    // Returns 1 even for an empty run, with no input consumed. IsEnglish prevents this by testing
    // the first character. Letters beyond the 23rd stay in the input for the next call.
    return SplitHan(run, used, in, out, pos, state);
}

int NumToSplitHan(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    char run[kDigitRunMax + 1];
    int used = GetNumeric(run, text + *in);
    return SplitHan(run, used, in, out, pos, state);
}

int IsEnglish(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    if (!kor::IsLatin(text[*in])) return 0;
    return EngToSplitHan(text, in, out, pos, state);
}

int IsNumeric(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    if (!kor::IsDigit(text[*in])) return 0;
    return NumToSplitHan(text, in, out, pos, state);
}

int IsSentEndChar(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    char c = text[*in];
    if (!InSet(kSentenceEnd, c)) return 0;
    char last = LastOut(out, *pos);
    // A mark with nothing before it, or right after another mark, a comma or a blank, is consumed
    // without output. For "..." the first point writes a point and a blank, and the other two are
    // swallowed, so one eojeol is counted and not three.
    if (*pos == 0 || InSet(kSentenceEnd, last) || InSet(kBlank, last) || InSet(kException, last)) {
        *in += 1;
        return 1;
    }
    // A point before a digit is not written, only the blank. "3.5" therefore comes out as the two
    // digit readings with a blank between them.
    if (c != '.' || !kor::IsDigit(text[*in + 1])) out[(*pos)++] = c;
    out[(*pos)++] = ' ';
    out[*pos] = '\0';
    *in += 1;
    EndEojeol(state);
    return 1;
}

int IsException(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    if (!InSet(kException, text[*in])) return 0;
    char last = LastOut(out, *pos);
    // Follows the same rule as the sentence marks, so a series of commas yields one comma and one
    // blank and closes a single eojeol.
    if (*pos != 0 && !InSet(kException, last) && !InSet(kSentenceEnd, last) && !InSet(kBlank, last)) {
        out[(*pos)++] = ',';
        out[(*pos)++] = ' ';
        out[*pos] = '\0';
        EndEojeol(state);
    }
    *in += 1;
    return 1;
}

int IsBlank(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    if (!InSet(kBlank, text[*in])) return 0;
    // Blanks at the start or after another blank give no output. This also covers the blank that
    // the comma and sentence-mark handlers have just written, so the eojeol is not counted twice.
    if (*pos != 0 && !InSet(kBlank, LastOut(out, *pos))) {
        out[(*pos)++] = ' ';
        out[*pos] = '\0';
        EndEojeol(state);
    }
    *in += 1;
    return 1;
}

int IsSpecial1ByteCode(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    char c = text[*in];
    if (c == '%') {
        PutReading(kPercent, out, pos, state);
    } else if (c == '-' && kor::IsDigit(text[*in + 1])) {
        // The minus is a word of its own, with a blank after it and its eojeol closed. The percent
        // reading above gets neither and stays joined to the number before it.
        PutReading(kMinus, out, pos, state);
        out[(*pos)++] = ' ';
        out[*pos] = '\0';
        EndEojeol(state);
    } else {
        return 0;
    }
    *in += 1;
    return 1;
}

int IsCharacter(const char* text, int c) { return c != 0 && std::strchr(text, c) != nullptr ? 1 : 0; }
// The range is checked before the value is narrowed to char, where a larger code could otherwise
// turn into a letter.
int ISALPHA_NLP(int c) { return c >= 0 && c < 0x80 && kor::IsLatin(static_cast<char>(c)) ? 1 : 0; }
int ISDIGIT_NLP(int c) { return c >= '0' && c <= '9' ? 1 : 0; }
int ISUPPER(int c) { return c >= 'A' && c <= 'Z' ? 1 : 0; }
// Gives the index into a table laid out like kSpecial1ByteHangul. Codes outside 32 to 126 give 0,
// the same index as the blank.
int Search1ByteCode(int c) { return c >= 32 && c <= 126 ? c - 32 : 0; }

int IsOneSentence(const char* text, int* length, int* cut, int value, int position, stTTSVar* state) {
    int kept = *length;
    while (*length > 0 && kor::IsSpaceByte(text[*length - 1])) --*length;
    // Forces an end when the sentence gets too long in bytes or eojeols. The length goes back to
    // position, less any blanks before it, and value is stored in cut, which is written in this
    // case only.
    if (*length > 498 || state->nKorEojeolCnt > 98) {
        while (position > 0 && kor::IsSpaceByte(text[position - 1])) --position;
        *length = position;
        *cut = value;
        return 1;
    }
    // When a mark ends the text the length stays without its trailing blanks. Otherwise the length
    // is put back, so a result of 0 changes nothing for the caller.
    if (*length > 0 && InSet(kSentenceEnd, text[*length - 1])) return 1;
    *length = kept;
    return 0;
}

int Num_To_Korean_New(const char* digits, char* out) {
    int n = static_cast<int>(std::strlen(digits));
    // Fifteen digits reach place 14 at most, which is group 3, the last name in kGroup.
    if (n == 0 || n > kNumberDigitsMax) return 0;
    for (int i = 0; i < n; ++i)
        if (!kor::IsDigit(digits[i])) return 0;
    char reading[128];
    if (!NumberReading(digits, n, reading, sizeof reading)) return 0;
    ks(reading, out, 1);
    // The end is set from the length of the EUC-KR reading, as a Hangul syllable takes two bytes
    // in Johab too.
    out[std::strlen(reading)] = '\0';
    return 1;
}

int ConvertNumToHan(const char* text, int* in, char* out, int* pos, stTTSVar* state) {
    char digits[kNumberDigitsMax + 2];
    int n = 0;
    while (n <= kNumberDigitsMax && kor::IsDigit(text[*in + n])) digits[n] = text[*in + n], ++n;
    digits[n] = '\0';
    if (n == 0 || !Num_To_Korean_New(digits, out + *pos)) return 0;
    int written = static_cast<int>(std::strlen(out + *pos));
    *pos += written;
    state->nKorEojeolLen += written;
    *in += n;
    return 1;
}

}  // extern "C"
