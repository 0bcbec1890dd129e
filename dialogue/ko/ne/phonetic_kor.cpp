// How alike two Korean names sound, and digits spoken as number syllables. Names are
// transcribed to phoneme letters and aligned in a band over the shared alignment
// tables; the score serves the application's contact comparison and the store's search
// by sound. The number reader adds telephone and speed-dial numbers to the sentence's
// pre-candidates and tells whether an extracted contact is really a number.
#include <dialogue/crf_entity.h>
#include <dialogue/dialog_build.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_strings.h>

#include <cstring>
#include <string>

namespace {

// Phoneme letters with their class (C consonant, V vowel) and group; a byte that is not
// a letter, the terminator included, is entry 0. The repeated letters at the end are
// never found: a letter is looked up by its first entry.
const char g2p_id[44] = {' ', 'g', 'i', 'a', 'n', 'e', 'Q', 'o', 'v', 's', 'u', 'm', 'b', 'x', 'j',
                         'l', 'd', 'r', 'h', 'V', 'c', 'y', 'p', 't', 'w', 'U', 'k', 'G', 'O', 'Y',
                         'S', 'J', 'A', 'W', 'D', 'I', 'B', 'E', 'b', 'd', 'g', 'l', 'm', 'n'};
const char g2p_vowel[44] = {' ', 'C', 'V', 'V', 'C', 'V', 'C', 'V', 'V', 'C', 'V', 'C', 'C', 'V', 'C',
                            'C', 'C', 'C', 'C', 'V', 'C', 'V', 'C', 'C', 'V', 'V', 'C', 'C', 'V', 'V',
                            'C', 'C', 'V', 'V', 'C', 'V', 'C', 'V', 'C', 'C', 'C', 'C', 'C', 'C'};
const char g2p_type[44] = {' ', 'G', '4', '1', 'N', '3', 'N', '2', '1', 'S', '2', 'N', 'G', '2', 'S',
                           'L', 'G', 'L', 'K', '1', 'S', '3', 'K', 'K', '1', '2', 'K', 'G', '2', '4',
                           'S', 'S', '1', '1', 'G', '4', 'G', '3', 'G', 'G', 'G', 'L', 'N', 'N'};

const char ordinal_syll[10][5] = {"영", "하나", "둘", "셋", "넷", "다섯", "여섯", "일곱", "여덟", "아홉"};
const char digit_syll[10][3] = {"공", "일", "이", "삼", "사", "오", "육", "칠", "팔", "구"};
const char except_shortcut[2][10] = {"번지", "번가"};
const char kSpeedDial[] = "번";

constexpr int kBand = 5;            // predecessor columns besides the cell's own
constexpr int kNoCost = 100000;
constexpr int kMaxDigits = 11;      // a number grows by spoken digits up to here
constexpr int kLongRun = 16;        // a digit run this long is no telephone number
constexpr int kContactDigits = 16;
constexpr int kTitleFirst = 3, kTitleLast = 29;
constexpr int kNameWhole = 50;      // bytes below which a name is compared whole
constexpr int kNameSlack = 4;       // a longer name by this much may hold a title
constexpr int kSyllables = 49;
// A transcription writes at most three letters for each byte it reads.
constexpr int kPhonemeBuffer = DM_TEXT_SIZE * 3 + 1;

int get_g2p_id(char letter) {
    for (int i = 0; i < 44; ++i) {
        if (g2p_id[i] == letter) return i;
    }
    return 0;
}

bool IsVowel(char letter) { return g2p_vowel[get_g2p_id(letter)] == 'V'; }
bool IsConsonant(char letter) { return g2p_vowel[get_g2p_id(letter)] == 'C'; }

int CountVowels(const char* s) {
    int n = 0;
    for (; *s; ++s) n += IsVowel(*s);
    return n;
}

int DeletionOrInsertion(char letter) { return letter == 'h' ? 5 : 10; }

// The name before its job title, or false when the title is not where one can be.
bool CutBeforeTitle(const char* name, std::string* out) {
    const int p = Find_Job_Position(name);
    if (p < kTitleFirst || p > kTitleLast) return false;
    out->assign(name, static_cast<size_t>(p));
    return true;
}

int Transcribed(const std::string& name, char* out) {
    out[0] = '\0';
    // The transcription's table holds 2,000 codes, three per syllable.
    if (name.size() >= static_cast<size_t>(DM_TEXT_SIZE)) return 0;
    return Transcription2PA(name.c_str(), out);
}

}  // namespace

int Get_Sub_Dist(char a, char b) {
    if (a == b) return 0;
    const int ia = get_g2p_id(a), ib = get_g2p_id(b);
    if (g2p_type[ia] == g2p_type[ib]) return 5;
    const auto open = [](char group) { return group == '1' || group == '2'; };
    if (open(g2p_type[ia]) && open(g2p_type[ib])) return 6;
    if (g2p_vowel[ia] == g2p_vowel[ib]) return 7;
    return 10;
}

int Get_Sub_Dist_Vowel(char a, char b) {
    if (IsVowel(a) && IsVowel(b)) return 0;
    if (IsConsonant(a) && IsConsonant(b)) return 5;
    return 10;
}

int TargetDist_Contact(char, char, char a, char b, char next_a, char next_b) {
    int cost = Get_Sub_Dist(a, b);
    if (next_a != next_b) cost += Get_Sub_Dist(next_a, next_b) / 2;
    return cost + Get_Sub_Dist_Vowel(a, b);
}

int Check_PartialMatching(const char* first, const char* second, int deletion) {
    const char* hit = strstr(first, second);
    if (!hit) return 0;
    const int x = CountVowels(first), y = CountVowels(second);
    if (y < 2) return 0;
    int refund = 0;
    if (x == 3 && hit + strlen(second) == first + strlen(first)) refund = deletion - 5;
    else if (y >= x / 2) refund = 5 * (y - x) + deletion;
    return refund < 0 ? deletion : refund;
}

int Get_PhonemeScore(const char* s1, const char* s2) {
    if (!s1 || !s2) return 0;
    const int m = static_cast<int>(strlen(s1)), n = static_cast<int>(strlen(s2));
    if (m == 0 || n == 0) return 0;
    // The shared tables have 500 rows and columns; a longer string would run past them.
    if (m >= CRF_ALIGN_TABLE || n >= CRF_ALIGN_TABLE) return 0;

    for (int j = 0; j < n; ++j) delta[0][j] = TargetDist_Contact(0, 0, s1[0], s2[j], s1[1], s2[j + 1]);
    for (int i = 1; i < m; ++i) {
        int lowest = kNoCost;
        for (int j = 0; j < n; ++j) {
            int best = kNoCost, from = j;
            for (int k = j; k >= 0 && k >= j - kBand; --k) {
                const int penalty = k == j ? 4 : k == j - 1 ? 0 : 4 * (j - k - 1);
                if (delta[i - 1][k] + penalty < best) {
                    best = delta[i - 1][k] + penalty;
                    from = k;
                }
            }
            psi[i][j] = from;
            delta[i][j] = best + TargetDist_Contact(0, 0, s1[i], s2[j], s1[i + 1], s2[j + 1]);
            if (delta[i][j] < lowest) lowest = delta[i][j];
        }
        if (i == m / 2 + 1 && i > 3 && lowest > 10 * (i + 1)) return 10;
    }

    int column[CRF_ALIGN_TABLE + 1];
    column[m] = n;
    column[m - 1] = 0;
    for (int j = 1; j < n; ++j) {
        if (delta[m - 1][j] < delta[m - 1][column[m - 1]]) column[m - 1] = j;
    }
    for (int r = m - 1; r >= 1; --r) column[r - 1] = psi[r][column[r]];

    int substitution = Get_Sub_Dist(s1[0], s2[column[0]]);
    int deletion = 0;
    int insertion = 10 * column[0];
    for (int r = 1; r <= m; ++r) {
        for (int j = column[r - 1] + 1; j < column[r]; ++j) insertion += DeletionOrInsertion(s2[j]);
        if (column[r] == column[r - 1]) {
            deletion += DeletionOrInsertion(s1[r]);
            if (column[r] == 0) {
                for (int q = 0; q <= r; ++q) {
                    const int cost = Get_Sub_Dist(s1[q], s2[column[q]]);
                    if (q == 0 || cost < substitution) substitution = cost;
                }
            }
        } else {
            substitution += Get_Sub_Dist(s1[r], s2[column[r]]);
        }
    }
    const int refund = Check_PartialMatching(s1, s2, deletion);
    const int score = 100 - (substitution + deletion + insertion - refund) * 100 / ((m + n) * 5);
    return score < 0 ? 0 : score > 100 ? 100 : score;
}

int get_syll(const char* text, char out[][3]) {
    int count = 0;
    for (size_t i = 0; text[i] != '\0' && count < kSyllables;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x81 && text[i + 1] != '\0') {
            out[count][0] = text[i];
            out[count][1] = text[i + 1];
            out[count++][2] = '\0';
            i += 2;
        } else {
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                out[count][0] = text[i];
                out[count++][1] = '\0';
            }
            ++i;
        }
    }
    return count;
}

int NLU_Compare_Contact_KOR(const char* name1, const char* name2) {
    if (!name1 || !name2) return 0;
    const int l1 = static_cast<int>(strlen(name1)), l2 = static_cast<int>(strlen(name2));
    std::string first = name1, second = name2;
    bool first_cut = false, second_cut = false;
    if (l1 < l2 + kNameSlack && l1 < kNameWhole) {
        if (!(l2 < l1 + kNameSlack && l2 < kNameWhole)) {
            if (!CutBeforeTitle(name2, &second)) return 0;
            second_cut = true;
        }
    } else {
        if (!CutBeforeTitle(name1, &first)) return 0;
        first_cut = true;
    }
    static char pa[kPhonemeBuffer], pb[kPhonemeBuffer];
    Transcribed(first, pa);
    Transcribed(second, pb);
    int score = Get_PhonemeScore(pa, pb);

    std::string cut;
    if (!first_cut && CutBeforeTitle(name1, &cut)) {
        Transcribed(cut, pa);
        const int s = Get_PhonemeScore(pa, pb);
        if (s > score) score = s;
    }
    if (!second_cut && CutBeforeTitle(name2, &cut)) {
        Transcribed(cut, pb);
        const int s = Get_PhonemeScore(pa, pb);
        if (s > score) score = s;
    }

    if (score > 70) {
        char a[kSyllables][3], b[kSyllables][3];
        const int na = get_syll(name1, a), nb = get_syll(name2, b);
        bool shared = false;
        for (int i = 0; i < na && !shared; ++i) {
            for (int j = 0; j < nb && !shared; ++j) shared = strcmp(a[i], b[j]) == 0;
        }
        if (!shared) score -= 5;
    }
    return score;
}

int ISDIGIT_SYLL_GET_LEN(const char* text, int* length) {
    if (length) *length = 0;
    if (!text) return -1;
    for (int d = 0; d < 10; ++d) {
        const size_t n = strlen(ordinal_syll[d]);
        if (strncmp(text, ordinal_syll[d], n) == 0) {
            if (length) *length = static_cast<int>(n);
            return d;
        }
    }
    for (int d = 0; d < 10; ++d) {
        if (strncmp(text, digit_syll[d], 2) == 0) {
            if (length) *length = 2;
            return d;
        }
    }
    return -1;
}

int ISDIGIT_SYLL(const char* text) { return ISDIGIT_SYLL_GET_LEN(text, nullptr); }

int GetPhoneNumber(NluSentence* sentence) {
    if (!sentence || !new_nlu_info) return 0;
    ENTITY_CAND_LIST& list = new_nlu_info->pre_cand;
    if (list.count < 0 || list.count >= ENTITY_CAND_MAX) return 0;
    const char* text = sentence->nospace_text;
    const int len = static_cast<int>(strnlen(text, DM_TEXT_SIZE - 1));
    const auto morpheme = [&](int k) {
        const int at = sentence->position_map[k];
        return at >= 0 && at <= DM_TEXT_SIZE ? sentence->pos_word_index[at] : CRF_NO_TOKEN;
    };
    for (int i = 0; i < len; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        const int start = i;
        std::string digits;
        while (i < len && text[i] >= '0' && text[i] <= '9') digits += text[i++];
        int syllable_length = 0;
        int digit = 0;
        while (static_cast<int>(digits.size()) < kMaxDigits &&
               (digit = ISDIGIT_SYLL_GET_LEN(text + i, &syllable_length)) >= 0 &&
               morpheme(i + syllable_length - 1) != morpheme(i + syllable_length)) {
            digits += static_cast<char>('0' + digit);
            i += syllable_length;
        }
        const int end = i;
        if (static_cast<int>(digits.size()) >= kLongRun) {
            --i;
            continue;
        }
        const char* name = "vc_number";
        if (digits.size() <= 2) {
            if (strncmp(text + end, kSpeedDial, strlen(kSpeedDial)) != 0) return 0;
            if (digits == "0") return 0;
            if (digits.size() == 2 && digits[0] == '0') digits.erase(0, 1);
            for (const char* word : except_shortcut) {
                if (strncmp(text + end, word, strlen(word)) == 0) return 0;
            }
            name = "vc_shortcut";
        }
        ENTITY_CAND& c = list.cand[list.count];
        Set_ENTITY_CAND(&c, digits.c_str(), digits.c_str(), digits.c_str(), name, start, end, c.kind, c.iserror, 0,
                        c.attr);
        Adjust_Position(sentence, &c);
        ++list.count;
        DIALOG_LOG_PERSONAL(" >> vc_number = %s\n", digits.c_str());
        return 1;
    }
    return 0;
}

int Check_Contact_Number(const char* text, char* digits_out) {
    if (!text || !digits_out) return 0;
    std::string digits;
    for (size_t i = 0; text[i] != '\0';) {
        if (text[i] >= '0' && text[i] <= '9') {
            if (digits.size() < kContactDigits) digits += text[i];
            ++i;
            continue;
        }
        int length = 0;
        const int digit = ISDIGIT_SYLL_GET_LEN(text + i, &length);
        if (digit < 0) return 0;
        if (digits.size() < kContactDigits) digits += static_cast<char>('0' + digit);
        i += static_cast<size_t>(length);
    }
    if (digits.size() < 4) return 0;
    memcpy(digits_out, digits.c_str(), digits.size() + 1);
    return 1;
}
