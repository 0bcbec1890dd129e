// Lexical stress of a letter-to-sound word: the trained tree scores every vowel from the
// vowels and phones around it and the word's vowel count; the scores then give one
// primary and at most one secondary stress.
#include <cstring>

#include "english/eng_pron.h"
#include "english/phone_inventory.h"

extern "C" {
#include "tables/stress_tree.inc"
const int nStressTreeNodes = STRESS_TREE_NODES;
}

namespace {

constexpr int kNoPhone = 40;
stStressPhone s_records[TTS_WORD_PHONES];
uint8_t s_vowels[TTS_WORD_PHONES];

}  // namespace

extern "C" {

int nVen_find_maxindex(const int16_t* values, int count) {
    int best = 0;
    int16_t top = 0;
    for (int i = 0; i < count; ++i)
        if (values[i] > top) top = values[i], best = i;
    return best;
}

int nVen_get_phone_index(const char* phones, stStressPhone* records) {
    const int last = gTI_pVariable && gTI_pVariable->cLanguage == 2 ? 40 : 39;
    int n = 0;
    for (const char* p = phones;;) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (*p == '\0') break;
        size_t len = std::strcspn(p, " \t\n\r");
        if (len >= sizeof records[0].name || n == TTS_WORD_PHONES || EnglishPhoneSet == nullptr) return -1;
        int entry = -1;
        for (int e = 1; e <= last; ++e)
            if (std::strncmp(EnglishPhoneSet[e].name, p, len) == 0 &&
                (len == sizeof EnglishPhoneSet[e].name || EnglishPhoneSet[e].name[len] == '\0'))
                entry = e;
        if (entry < 0) return -1;
        stStressPhone& r = records[n++];
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.name, p, len);
        r.phone = static_cast<uint8_t>(entry - 1);
        r.vowel = pcIsVowel[entry];
        p += len;
    }
    return n;
}

void nVen_VCART_STRESS_output(const int16_t* features, int16_t* scores) {
    int node = 0;
    while (kStressTree[node].feature != 0) {
        const stStressTreeNode& q = kStressTree[node];
        bool yes = q.feature == 8 ? features[7] > q.threshold
                                  : features[q.feature - 1] >= 0 && features[q.feature - 1] < 64 &&
                                        ((q.set >> features[q.feature - 1]) & 1);
        node = yes ? q.yes : q.no;
    }
    for (int k = 0; k < 3; ++k) scores[k] = kStressTree[node].score[k];
}

int nVen_assign_stress(stStressPhone* records, int count) {
    for (int i = 0; i < count; ++i)
        records[i].stress = records[i].vowel ? static_cast<uint8_t>(nVen_find_maxindex(records[i].scores, 3)) : 0;
    // The vowel with the greatest primary score (first on equal scores, above 0 only).
    int best = -1, primaries = 0;
    for (int i = 0; i < count; ++i) {
        if (!records[i].vowel) continue;
        if (records[i].stress == 1) ++primaries;
        if (records[i].scores[1] > 0 && (best < 0 || records[i].scores[1] > records[best].scores[1])) best = i;
    }
    if (primaries == 0) {
        if (best >= 0) records[best].stress = 1;
    } else if (primaries > 1) {
        for (int i = 0; i < count; ++i)
            if (records[i].vowel && records[i].stress == 1 && i != best) records[i].stress = 2;
    }
    int secondaries = 0, keep = -1;
    for (int i = 0; i < count; ++i) {
        if (!records[i].vowel || records[i].stress != 2) continue;
        ++secondaries;
        if (records[i].scores[0] < 1000 && (keep < 0 || records[i].scores[0] < records[keep].scores[0])) keep = i;
    }
    if (secondaries > 1)
        for (int i = 0; i < count; ++i)
            if (records[i].vowel && records[i].stress == 2 && i != keep) records[i].stress = 0;
    return 1;
}

int nVen_get_predicted_stress(char* phones) {
    // The result is written back into the caller's string, which is the 240-byte work
    // string of the rules; a result that would not fit leaves it empty.
    const size_t cap = sizeof szLexicalString;
    int n = nVen_get_phone_index(phones, s_records);
    if (n < 1) {
        phones[0] = '\0';
        return 1;
    }
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (s_records[i].vowel) s_vowels[m++] = s_records[i].phone;
    for (int i = 0, v = 0; i < n; ++i) {
        if (!s_records[i].vowel) continue;
        auto vowel = [&](int k) -> int16_t { return k < 0 || k >= m ? kNoPhone : s_vowels[k]; };
        int16_t f[8] = {vowel(v - 2), vowel(v - 1), vowel(v), vowel(v + 1), vowel(v + 2),
                        static_cast<int16_t>(i > 0 ? s_records[i - 1].phone : kNoPhone),
                        static_cast<int16_t>(i + 1 < n ? s_records[i + 1].phone : kNoPhone), static_cast<int16_t>(m)};
        nVen_VCART_STRESS_output(f, s_records[i].scores);
        ++v;
    }
    nVen_assign_stress(s_records, n);
    char out[TTS_WORD_PHONES * 8];
    size_t len = 0;
    for (int i = 0; i < n; ++i) {
        size_t l = std::strlen(s_records[i].name);
        std::memcpy(out + len, s_records[i].name, l);
        len += l;
        if (s_records[i].vowel) out[len++] = static_cast<char>('0' + s_records[i].stress);
        out[len++] = ' ';
    }
    out[len - 1] = '\0';
    if (len > cap) {
        phones[0] = '\0';
        return 1;
    }
    std::memcpy(phones, out, len);
    return 1;
}

}  // extern "C"
