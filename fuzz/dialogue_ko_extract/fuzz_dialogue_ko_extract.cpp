// Utterances come from the recogniser or the user's keyboard: whatever their bytes and
// wherever the dictionary put its candidates, the content extractors keep every
// candidate inside its list, its texts within their width and its span inside the
// sentence. The first bytes place a few candidates; the rest is the utterance.
#include <contents.h>
#include <directions.h>
#include <extract_frame.h>

#include <dialogue/ne_cand.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../korean_sentence.h"

namespace {

const char* const kNames[] = {"vc_contact", "vc_number", "dt_day", "tm_hour", "navi_engine",
                              "navi_preset_poi", "dr_method", "lc_poi"};
const int kMainActions[] = {1071, 1072, 1083, 1084, 1041, 1702, 4001, 6001};

void CheckList(const ENTITY_CAND_LIST& list, int length) {
    if (list.count < 0 || list.count > ENTITY_CAND_MAX) abort();
    for (int i = 0; i < list.count; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        if (c.start < 0 || c.end > length || c.start > c.end) abort();
        if (strnlen(c.txt, DM_NE_TEXT_SIZE) > KO_CONTENT_MAX || strnlen(c.txt_out, DM_NE_TEXT_SIZE) > KO_CONTENT_MAX)
            abort();
    }
}

void Prepare(NluInfo* info, const uint8_t* data, size_t size) {
    info->pre_cand = {};
    info->cand = {};
    info->crf_cand = {};
    NluSentence& s = info->sentence;
    const size_t head = size < 9 ? size : 9;
    const char* const tags[] = {"NC", "JCA", "COP"};
    const int length = FuzzKoreanSentence(s, data + head, size - head, tags, 3);
    s.main_action = head > 0 ? kMainActions[data[0] % 8] : 1071;
    // Each pair of head bytes places one candidate over a piece of the utterance.
    for (size_t h = 1; h + 1 < head && length > 0; h += 2) {
        int start = data[h] % (length + 1), end = start + data[h + 1] % 16;
        if (end > length) end = length;
        char word[DM_NE_TEXT_SIZE];
        ko_copy_span(s.norm_text, start, end, word);
        ENTITY_CAND_LIST& list = (data[h] & 1) ? info->pre_cand : info->cand;
        Add_ENTITY_CAND_ele(&list, word, word, word, kNames[data[h + 1] % 8], start, end, 0, 0, 1, 0);
    }
    info->crf_cand = info->pre_cand;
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
        CheckList(info->cand, length);
        if (info->sentence.ne_count < 0 || info->sentence.ne_count > 1) abort();
    }
    Prepare(info.get(), data, size);
    Get_LOCAL_CATEGORY_SEARCH_Navi();
    Check_POI();
    CheckList(info->cand, static_cast<int>(strnlen(info->sentence.norm_text, DM_TEXT_SIZE)));
    return 0;
}
