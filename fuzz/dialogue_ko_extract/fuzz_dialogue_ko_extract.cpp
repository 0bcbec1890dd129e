// Utterances come from the recogniser or the user's keyboard: whatever their bytes and
// wherever the dictionary put its candidates, the content extractors keep every
// candidate inside its list, its texts within their width and its span inside the
// sentence. The first bytes place a few candidates; the rest is the utterance.
#include <contents.h>
#include <directions.h>
#include <extract_frame.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../korean_candidates.h"
#include "../korean_sentence.h"

namespace {

const char* const kNames[] = {"vc_contact", "vc_number", "dt_day", "tm_hour", "navi_engine",
                              "navi_preset_poi", "dr_method", "lc_poi"};
const int kMainActions[] = {1071, 1072, 1083, 1084, 1041, 1702, 4001, 6001};

void Prepare(NluInfo* info, const uint8_t* data, size_t size) {
    const char* const tags[] = {"NC", "JCA", "COP"};
    const size_t head = FuzzExtractorInput(info, data, size, tags, kNames);
    info->sentence.main_action = head > 0 ? kMainActions[data[0] % 8] : 1071;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<NluInfo> info = std::make_unique<NluInfo>();
    new_nlu_info = info.get();
    int (*const extractors[])(NluSentence*) = {Get_Schedule_Contents, Get_SMS_Contents, Get_Memo_Contents,
                                               Get_EMAIL_Title, Get_DIRECTION_POI, Get_Reply_Ment};
    for (auto* extract : extractors) {
        Prepare(info.get(), data, size);
        extract(&info->sentence);
        const int length = static_cast<int>(strnlen(info->sentence.norm_text, DM_TEXT_SIZE));
        FuzzCheckCandidates(info->cand, length);
        if (info->sentence.ne_count < 0 || info->sentence.ne_count > 1) abort();
    }
    Prepare(info.get(), data, size);
    Get_LOCAL_CATEGORY_SEARCH_Navi();
    Check_POI();
    FuzzCheckCandidates(info->cand, static_cast<int>(strnlen(info->sentence.norm_text, DM_TEXT_SIZE)));
    return 0;
}
