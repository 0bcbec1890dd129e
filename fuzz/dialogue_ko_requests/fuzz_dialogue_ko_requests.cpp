// Service, contact and media requests come from the recogniser or the keyboard: whatever
// their bytes and wherever the dictionary put its candidates, the extractors keep every
// list within 30, its texts within their width and its spans inside the sentence, and
// the utterance within its buffer. The first bytes place a few candidates; the rest is
// the utterance.
#include <extract_contacts.h>
#include <extract_media.h>
#include <extract_services.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../korean_candidates.h"
#include "../korean_sentence.h"

namespace {

const char* const kNames[] = {"vc_contact", "vc_out", "dt_day", "web_engine",
                              "sns_engine", "music_artist", "ns_section", "sh_brand"};

void Prepare(NluInfo* info, const uint8_t* data, size_t size) {
    const char* const tags[] = {"NC", "JCA", "ETM", "EC", "SUFFIX"};
    const size_t head = FuzzExtractorInput(info, data, size, tags, kNames);
    info->sentence.domain = 6;
    info->sentence.main_action = head > 0 && data[0] & 1 ? 1011 : 3002;
}

int ShareGallery(NluSentence* s) { return Get_INAPP_Share_Media(s, "gallery_share_media"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<NluInfo> info = std::make_unique<NluInfo>();
    new_nlu_info = info.get();
    int (*const extractors[])(NluSentence*) = {
        Get_Apps, Get_WorldClock, Get_StockName, Get_Websearch_Contents, News_NE, Get_Contact, Check_Contact_CRF,
        Get_INAPP_Share_Sms, Get_SMS_Search_Info, Get_EMAIL_Search_Info, Get_MUSIC_Elements, Get_SNS_Contents,
        Get_SHOPPING_Elements, ShareGallery, Get_GALLERY_Photo_New_Name};
    for (auto* extract : extractors) {
        Prepare(info.get(), data, size);
        extract(&info->sentence);
        const int length = static_cast<int>(strnlen(info->sentence.norm_text, DM_TEXT_SIZE));
        if (length >= DM_TEXT_SIZE) abort();
        FuzzCheckCandidates(info->cand, length);
        FuzzCheckCandidates(info->crf_cand, length);
    }
    return 0;
}
