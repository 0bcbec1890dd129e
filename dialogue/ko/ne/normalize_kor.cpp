// The Korean normaliser (the store's replacement pairs over the speech front-end's
// reading rewrite and Hangul-digit spacing) and the word-spacing correction.
#include <dialogue/core_hooks.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ne_strings.h>
#include <dialogue/norm_regex.h>
#include <speech/frontend_korean.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char prev_spacing_word[][20] = {
    "등록", "연락처", "설정", "추가", "삭제", "검색", "확인", "전화번호", "전화", "검색", "찾아", "어디", "알려",
    "보여", "뭐가", "뭐를", "뭐야", "뭐있", "뭐해", "뭐지", "뭐냐", "뭐죠", "뭔지", "뭔가", "알람", "스케줄",
    "메시지", "모닝콜", "근처", "부탁", "예제", "날씨", "이름", "추워", "더워", "고 전해", "고 답장", "고 회신",
    "고 말해", "고 얘기", "고 이야기", "고 알려", "고 보내", "고 문자", "고 메시지", "고 메일", "고 이메일",
    "고 전송", "고 sms", ""};

constexpr char next_spacing_word[][20] = {
    "일정", "알람", "노트", "스케줄", "메시지", "모닝콜", "문자", "battery", "root", "sms", "time", "강설량",
    "강수량", "강우량", "적설량", "근방", "근처", "다이얼링", "답장", "리다이얼", "재다이얼", "방법", "배터리",
    "부재중", "연락처", "설정", "추가", "삭제", "검색", "확인", "한시", "두시", "세시", "네시", "다섯시", "여섯시",
    "일곱시", "여덟시", "여덜시", "아홉시", "열시", "열한시", "열두시", "지도", "에서", "까지", "이번주", "다음주",
    ""};

constexpr char no_spacing_word[][20] = {
    "한시", "두시", "세시", "네시", "다섯시", "여섯시", "일곱시", "여덟시", "여덜시", "아홉시", "열시", "열한시",
    "열두시", "사랑", "전화해", "통화해", "날씨", "음악", "엄마", "아빠", "볼께", "할께", "알람", "스케줄",
    "메시지", "모닝콜", "주식", "깨워줘", "전화부", "전화번호", "내일", "산호세시간", "북한시간", "아테네시간",
    "도움말", "wifi", "깨워", "먹을래", "알려줄래", "보여줄래", ""};

constexpr char spacing_josa[][3] = {"을", "를", "만", "도", "은", "는", "이", "가", "에", "으", "로", "부", "까",
                                    "처", "의", ""};

bool IsHigh(char c) { return static_cast<unsigned char>(c) > 0x80; }

int KeepNothing(int) { return 0; }
int KeepArrow(int byte) { return byte == '\t' || byte == '_' || byte == ':'; }

// One pass of the store's pairs of one class over the text.
void ReplacePass(char* text, const char* cls, int (*replace)(char*, const char*, const char*)) {
    const int k = Get_NE_Class_Index(cls, DictClass.count);
    if (k < 0) return;
    for (int i = DictClass.classes[k].first; i <= DictClass.classes[k].last; ++i)
        replace(text, DictList.entries[i].key, DictList.entries[i].text);
}

// The syllables of a text: one record per character, words marked at their last one.
int Syllables(const char* text, KoSyllable* out, int max) {
    int n = 0;
    for (int i = 0; text[i];) {
        while (text[i] == ' ') ++i;
        if (!text[i]) break;
        while (text[i] && text[i] != ' ' && n < max) {
            KoSyllable& s = out[n++];
            std::memset(&s, 0, sizeof(s));
            const int width = IsHigh(text[i]) && text[i + 1] ? 2 : 1;
            std::memcpy(s.syllable, text + i, width);
            i += width;
        }
        if (n > 0) out[n - 1].word_end = out[n - 1].space_after = 1;
        if (n >= max) break;
        while (text[i] && text[i] != ' ') ++i;
    }
    return n;
}

// The earliest position of a table word's syllables in the sentence's, or -1.
int FindWord(const KoSyllable* sentence, int count, const char* word, int* length) {
    KoSyllable parts[20];
    const int n = Syllables(word, parts, 20);
    *length = n;
    if (n == 0) return -1;
    for (int p = 0; p + n <= count; ++p) {
        int j = 0;
        while (j < n && std::strcmp(sentence[p + j].syllable, parts[j].syllable) == 0) ++j;
        if (j == n) return p;
    }
    return -1;
}

}  // namespace

int Remove_Symbol_with_filter(char* text, int (*keep)(int byte)) {
    if (!text) return 0;
    int i = 0;
    for (; text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c > 0x80 || alnum || c == ' ' || keep(c)) continue;
        text[i] = ' ';
    }
    return i;
}

int Remove_Symbol(char* text) { return Remove_Symbol_with_filter(text, KeepNothing); }
int Remove_Symbol_arrow(char* text) { return Remove_Symbol_with_filter(text, KeepArrow); }

int Replace_Text(char* text) {
    if (!text) return 1;
    ReplacePass(text, "norm", replace_word_anywhere);
    ReplacePass(text, "norm_first", replace_matching_first);
    ReplacePass(text, "norm_end", replace_matching_ending);
    ReplacePass(text, "norm_full", replace_full_matching);
    normalize_by_mode(text, NLU_Get_Mode());
    return 1;
}

namespace {

// The front-end's reading rewrite and Hangul-digit spacing bound their output by the
// speech engine's sentence, far below an utterance; both act within a word, so the text
// goes through them in pieces cut before a space.
constexpr size_t kFrontEndPiece = 160;

void ThroughFrontEnd(char* text, bool symbols) {
    std::string out;
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length;) {
        size_t end = std::min(length, i + kFrontEndPiece);
        if (end < length) {
            size_t space = end;
            while (space > i + 1 && text[space] != ' ') --space;
            if (text[space] == ' ') {
                end = space;
            } else {  // one long word: cut it between two characters
                size_t whole = i;
                while (whole < end) {
                    const size_t width = IsHigh(text[whole]) && text[whole + 1] ? 2 : 1;
                    if (whole + width > end) break;
                    whole += width;
                }
                end = whole;
            }
        }
        char piece[NE_TEXT_MAX], work[NE_TEXT_MAX];
        std::memcpy(piece, text + i, end - i);
        piece[end - i] = '\0';
        read_twoSpecial(piece, work);
        if (symbols) Remove_Symbol(work);
        Spacing_NUM_ALPHA_before_HAN(work);
        out += work;
        i = end;
    }
    xstrncpy_whole(text, out.c_str(), NE_TEXT_MAX);
}

int Normalize(char* text, bool symbols) {
    if (!text) return 0;
    upper2lower_1byte(text);
    ThroughFrontEnd(text, symbols);
    Replace_Text(text);
    Remove_GabageSpace(text);
    Remove_GabageText(text);
    return static_cast<int>(std::strlen(text));
}

}  // namespace

int Normalize_Text_KOR(char* text) { return Normalize(text, true); }
int Normalize_OnlyText_KOR(char* text) { return Normalize(text, false); }

int Process_Space_KOR(NluSentence* sentence) {
    if (!sentence) return 0;
    KoSyllable* s = sentence->syllables;
    const int count = Syllables(sentence->norm_text, s, KO_SYLLABLES_MAX);
    for (int i = 0; i < count; ++i) {
        std::strcpy(s[i].pair, s[i].syllable);
        if (i + 1 < count) std::strcat(s[i].pair, s[i + 1].syllable);
    }
    std::memset(&s[count], 0, sizeof(s[count]));
    sentence->syllable_count = count;
    if (count == 0) return 0;

    int n = 0;
    for (int w = 0; prev_spacing_word[w][0]; ++w) {
        const int p = FindWord(s, count, prev_spacing_word[w], &n);
        if (p > 0) s[p - 1].space_after = 1;
    }
    for (int w = 0; next_spacing_word[w][0]; ++w) {
        const int p = FindWord(s, count, next_spacing_word[w], &n);
        if (p < 0) continue;
        bool josa = false;
        for (int j = 0; spacing_josa[j][0] && p + n < count; ++j)
            if (std::strncmp(s[p + n].syllable, spacing_josa[j], 2) == 0) josa = true;
        if (!josa) s[p + n - 1].space_after = 1;
    }
    for (int w = 0; no_spacing_word[w][0]; ++w) {
        const int p = FindWord(s, count, no_spacing_word[w], &n);
        for (int i = p; p >= 0 && i <= p + n - 2; ++i) s[i].space_after = 0;
    }

    // The spaces added must still fit the sentence slot: stop on a whole syllable.
    char* out = sentence->norm_text;
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        const bool space = i > 0 && s[i - 1].space_after;
        const size_t need = (space ? 1 : 0) + std::strlen(s[i].syllable);
        if (length + need > NE_TEXT_MAX - 1) break;
        if (space) out[length++] = ' ';
        std::memcpy(out + length, s[i].syllable, need - (space ? 1 : 0));
        length += need - (space ? 1 : 0);
    }
    out[length] = '\0';
    return 1;
}
