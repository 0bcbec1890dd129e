// Utterances come from the recogniser or the user's keyboard: whatever their bytes, the
// Korean dictionary steps, the number readers and the name score keep every candidate
// and entity inside its list and every position inside the sentence.
#include <dialogue/crf_entity.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ko_ne_search.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_select.h>

#include "../korean_sentence.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

DialogInfo* new_dialog_info = nullptr;

const char* NLU_Get_Resource_Root() { return "/nonexistent/"; }
int NLU_Get_Mode() { return 0; }
// The domain expert's entity tokens come from the tagging hooks above the entity code.
int Make_PosTag_NE_KOR(NluSentence*) { return 1; }

namespace {

// A few entries of the classes with their own rules (CP949): 반, 세시, 저녁, 서울, 홍길동,
// 13시, tv and a one-syllable stock name.
void LoadStore() {
    const struct {
        const char* words;
        const char* cls;
    } store[] = {
        {"\xb9\xdd", "tm_minute"},
        {"\xbc\xbc\xbd\xc3\n13\xbd\xc3", "tm_hour"},
        {"\xc0\xfa\xb3\xe1", "tm_others"},
        {"\xbc\xad\xbf\xef", "lc_city"},
        {"\xc8\xab\xb1\xe6\xb5\xbf", "vc_contact"},
        {"tv", "device_name"},
        {"\xbc\xd6", "stock_name"},
    };
    for (const auto& s : store) DictString_Load(s.words, s.cls, 1);
    Make_NE_Class_Info();
    NE_DictList_Update_KOR();
    DictList.base_end = DictList.stored;
}

void CheckList(const ENTITY_CAND_LIST& list, int length) {
    if (list.count < 0 || list.count > ENTITY_CAND_MAX) abort();
    for (int i = 0; i < list.count; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        if (c.start < 0 || c.end > length || c.start > c.end) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<NluInfo> info = [] {
        LoadStore();
        return std::make_unique<NluInfo>();
    }();
    new_nlu_info = info.get();
    info->pre_cand = {};
    info->cand = {};
    info->crf_cand = {};
    NluSentence& s = info->sentence;
    const char* const tags[] = {"NC", "EF"};
    const int length = FuzzKoreanSentence(s, data, size, tags, 2);

    if (DictList_FullMatch_KOR(&s) > DM_NE_MAX) abort();
    Search_DictPreCand_KOR(&s);
    CheckList(info->pre_cand, length);
    info->cand = info->pre_cand;
    Check_Invalid_DictCand_KOR(s.norm_text);
    CheckList(info->cand, length);
    info->crf_cand = info->pre_cand;
    if (Entity_Merge_KOR(&s) > DM_NE_MAX) abort();

    char digits[17];
    if (Check_Contact_Number(s.norm_text, digits) && strlen(digits) > 16) abort();
    const std::string half(s.norm_text + length / 2);
    s.norm_text[length / 2] = '\0';
    const int score = NLU_Compare_Contact_KOR(s.norm_text, half.c_str());
    if (score < 0 || score > 100) abort();
    return 0;
}
