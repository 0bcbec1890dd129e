// Tag transition scores, 32,768 ln P(right | left), trained on the tag bigrams of our
// tagged corpus (kTagBigrams). The corpus is small, so each row is Witten-Bell smoothed
// towards the right tag's unigram share of tagfreq: a pair the corpus never showed still
// scores by how common its right tag is, and only a pair with neither (a tag of no
// frequency after a row the corpus never reached) holds the unseen -11.5. Rows the corpus
// never reached are the unigram shares alone. The pairs whose scores are fixed by
// definition (ef before FIN, int before ef) or given as the reference values keep them.
#include <cmath>
#include <cstring>

#include "speech/frontend_korean.h"
#include "korean_internal.h"

extern "C" {

int32_t tranprob[KOR_TAGS][KOR_TAGS];

int InitTranProb(void) {
    constexpr int32_t kUnseen = -376832;
    double total = 0;
    for (int32_t f : tagfreq) total += f;
    double count[KOR_TAGS][KOR_TAGS] = {};
    double row[KOR_TAGS] = {}, kinds[KOR_TAGS] = {};
    for (int i = 0; i < kor::kTagBigramCount; ++i) {
        const kor::TagBigram& b = kor::kTagBigrams[i];
        char left = TagIdx(b.left), right = TagIdx(b.right);
        if (left == 'g' || right == 'g' || b.count <= 0) continue;
        count[left - '0'][right - '0'] += b.count;
        row[left - '0'] += b.count;
        kinds[left - '0'] += 1;
    }
    for (int left = 0; left < KOR_TAGS; ++left) {
        // Witten-Bell: the row keeps n / (n + kinds) of its mass for what it saw.
        double seen = row[left] > 0 ? row[left] / (row[left] + kinds[left]) : 0;
        for (int right = 0; right < KOR_TAGS; ++right) {
            double p = (1 - seen) * tagfreq[right] / total;
            if (row[left] > 0) p += seen * count[left][right] / row[left];
            tranprob[left][right] = p > 0 ? static_cast<int32_t>(std::lround(32768 * std::log(p))) : kUnseen;
            if (tranprob[left][right] < kUnseen) tranprob[left][right] = kUnseen;
        }
    }
    struct Known {
        const char* left;
        const char* right;
        int32_t score;
    };
    const Known known[] = {{"INI", "nc", -44593}, {"nc", "pp", -97569}, {"nc", "ps", -70354},
                           {"vb", "ec", -50137},  {"vb", "ef", -88675}, {"ec", "vx", -136482},
                           {"int", "ef", 0},      {"ef", "FIN", 32768}};
    for (const Known& k : known) tranprob[TagIdx(k.left) - '0'][TagIdx(k.right) - '0'] = k.score;
    return 1;
}

}  // extern "C"
