// Tag transition scores, 32,768 ln P(right | left), trained on the tag bigrams of our
// tagged corpus. The table is worked out at build time (tools/kr_tranprob_writer.cpp, which
// says how) and only copied in here.
#include <cstring>

#include "speech/frontend_korean.h"
#include "korean_internal.h"

extern "C" {

int32_t tranprob[KOR_TAGS][KOR_TAGS];

int InitTranProb(void) {
    static_assert(sizeof tranprob == sizeof kor::kTrainedTranProb);
    std::memcpy(tranprob, kor::kTrainedTranProb, sizeof tranprob);
    return 1;
}

}  // extern "C"
