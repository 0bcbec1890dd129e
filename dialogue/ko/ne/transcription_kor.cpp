// Phoneme letters of a text for the phonetic name score: Hangul split into its sounded
// jamo through Johab, Latin letters and digits read by their Korean letter names.
#include <dialogue/ko_ne.h>
#include <speech/frontend_korean.h>

#include <cstdio>
#include <cstring>

unsigned char arpabetIDs[ARPABET_IDS_SIZE];

namespace {

// Letters by Johab field code; a space is a jamo that is not sounded.
constexpr char onsets[] = "  gGndDrmbBsS jJcktph";              // 21
constexpr char peaks[] = "   aeAEv  eVEowy  yOuWyY  UxIi";     // 30
constexpr char codas[] = "  gggnnndllmbddblm bbddQddgdbd";     // 30
static_assert(sizeof(onsets) - 1 == 21 && sizeof(peaks) - 1 == 30 && sizeof(codas) - 1 == 30);

constexpr char kPhonemes[] = " gianeQovsumbxjldrhVcyptwUkGOYSJAWDIBEbdglmn";
static_assert(sizeof(kPhonemes) - 1 == 44);

// A to Z read in Korean, as Johab (initial, medial, final) triples; byte 9 the bytes used.
constexpr unsigned char engListByte_tts[26][10] = {
    {13, 10, 1, 13, 29, 1, 0, 0, 0, 6},          // 에이
    {9, 29, 1, 0, 0, 0, 0, 0, 0, 3},             // 비
    {12, 29, 1, 0, 0, 0, 0, 0, 0, 3},            // 씨
    {5, 29, 1, 0, 0, 0, 0, 0, 0, 3},             // 디
    {13, 29, 1, 0, 0, 0, 0, 0, 0, 3},            // 이
    {13, 10, 1, 19, 27, 1, 0, 0, 0, 6},          // 에프
    {14, 29, 1, 0, 0, 0, 0, 0, 0, 3},            // 지
    {13, 10, 1, 13, 29, 1, 16, 29, 1, 9},        // 에이치
    {13, 3, 1, 13, 29, 1, 0, 0, 0, 6},           // 아이
    {14, 10, 1, 13, 29, 1, 0, 0, 0, 6},          // 제이
    {17, 10, 1, 13, 29, 1, 0, 0, 0, 6},          // 케이
    {13, 10, 9, 0, 0, 0, 0, 0, 0, 3},            // 엘
    {13, 10, 17, 0, 0, 0, 0, 0, 0, 3},           // 엠
    {13, 10, 5, 0, 0, 0, 0, 0, 0, 3},            // 엔
    {13, 13, 1, 0, 0, 0, 0, 0, 0, 3},            // 오
    {19, 29, 1, 0, 0, 0, 0, 0, 0, 3},            // 피
    {17, 26, 1, 0, 0, 0, 0, 0, 0, 3},            // 큐
    {13, 3, 9, 0, 0, 0, 0, 0, 0, 3},             // 알
    {13, 10, 1, 12, 27, 1, 0, 0, 0, 6},          // 에쓰
    {18, 29, 1, 0, 0, 0, 0, 0, 0, 3},            // 티
    {13, 26, 1, 0, 0, 0, 0, 0, 0, 3},            // 유
    {9, 27, 1, 13, 29, 1, 0, 0, 0, 6},           // 브이
    {6, 7, 1, 9, 27, 9, 7, 26, 1, 9},            // 떠블류
    {13, 10, 2, 11, 27, 1, 0, 0, 0, 6},          // 엑스
    {13, 14, 1, 13, 29, 1, 0, 0, 0, 6},          // 와이
    {14, 10, 21, 0, 0, 0, 0, 0, 0, 3},           // 젯
};

char Letter(const char* table, int size, int code) {
    const char c = code >= 0 && code < size ? table[code] : ' ';
    return c == ' ' ? '\0' : c;
}

}  // namespace

int Ksc2CombiSyn(int code) {
    // Only KS X 1001 trail bytes: a CP949 extension character is no KS syllable.
    if ((code & 0xFF) < 0xA1 || (code & 0xFF) > 0xFE) return 0;
    return Ksc2Combi_tts(code);
}

int WanToByte(const char* text, unsigned char* codes) {
    if (!text || !codes) return 0;
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && n <= 140;) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            if (!p[1]) break;
            const int johab = Ksc2CombiSyn(c << 8 | p[1]);
            p += 2;
            if (johab) {
                codes[n++] = johab >> 10 & 0x1F;
                codes[n++] = johab >> 5 & 0x1F;
                codes[n++] = johab & 0x1F;
            }
            continue;
        }
        ++p;
        const unsigned char* row = nullptr;
        int used = 0;
        if (c >= '0' && c <= '9') row = engListByte_tts[c - '0'], used = 3;
        else if (c >= 'A' && c <= 'Z') row = engListByte_tts[c - 'A'], used = row[9];
        else if (c >= 'a' && c <= 'z') row = engListByte_tts[c - 'a'], used = row[9];
        for (int k = 0; k < used; ++k) codes[n++] = row[k];
    }
    return n;
}

int Transcription2PA(const char* text, char* out) {
    const int n = WanToByte(text, arpabetIDs);
    if (n == 0) {
        std::printf("The result has nothing !");
        return 0;
    }
    int length = 0;
    for (int i = 0; i + 2 < n; i += 3) {
        for (char c : {arpabetIDs[i] == 1 ? '\0' : Letter(onsets, 21, arpabetIDs[i]),
                       arpabetIDs[i + 1] == 2 ? '\0' : Letter(peaks, 30, arpabetIDs[i + 1]),
                       arpabetIDs[i + 2] == 1 ? '\0' : Letter(codas, 30, arpabetIDs[i + 2])})
            if (c) out[length++] = c;
    }
    out[length] = '\0';
    return n;
}

char KR_get_phoneme(int id) { return id >= 0 && id < 44 ? kPhonemes[id] : '\0'; }
