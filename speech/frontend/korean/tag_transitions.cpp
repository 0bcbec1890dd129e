// PLACEHOLDER tag transition scores (README, limits): the trained bigram table is voice
// data that does not exist here. Every transition scores the right tag's unigram log
// probability, 32,768 ln(tagfreq / total); a tag never seen scores the unseen pair's
// -11.5; the transitions whose trained values are known keep them.
#include "speech/frontend_korean.h"

extern "C" {

int32_t tranprob[KOR_TAGS][KOR_TAGS];

int InitTranProb(void) {
    constexpr int32_t kUnseen = -376832;
    int64_t total = 0;
    for (int32_t f : tagfreq) total += f;
    for (int right = 0; right < KOR_TAGS; ++right) {
        int32_t score = kUnseen;
        // ln(f / total) as ln(256 f / total) - ln 256, for precision on rare tags.
        if (tagfreq[right] > 0)
            score = LogE_(static_cast<int32_t>(static_cast<int64_t>(tagfreq[right]) * 32768 * 256 / total)) -
                    LogE_(32768 * 256);
        for (int left = 0; left < KOR_TAGS; ++left) tranprob[left][right] = score;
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
