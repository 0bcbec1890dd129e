// The rule entity hook: after the dictionary candidates, the extractor of the chosen main
// action cuts what the user dictates or names out of the utterance.
#include "directions.h"
#include "contents.h"
#include "extract_contacts.h"
#include "extract_frame.h"
#include "extract_media.h"
#include "extract_services.h"

#include <dialogue/crf_entity.h>
#include <dialogue/ko_understanding.h>

namespace {

bool TakesContact(int action) {
    switch (action) {
    case 1011: case 1012: case 1013: case 1022: case 1023: case 1024:
    case 1082: case 1083: case 1701: case 1702:
        return true;
    default:
        return false;
    }
}

void RunExtractor(NluSentence* s, NluInfo* info) {
    switch (s->main_action) {
    case 1071: case 1072: case 1073: case 1074: Get_Schedule_Contents(s); break;
    case 1083: case 1084: Get_SMS_Contents(s); break;
    case 1041: Get_Memo_Contents(s); break;
    case 1501: Get_Apps(s); break;
    case 1101: Get_WorldClock(s); break;
    case 12001: Get_Websearch_Contents(s); break;
    case 14002: Get_StockName(s); break;
    case 1021:
        // The contact being added comes from the CRF tagger over the entity model.
        NLU_NER(s, info);
        Check_Contact_CRF(s);
        break;
    case 22001: Get_SNS_Contents(s); break;
    case 13001: case 13002: Get_MUSIC_Elements(s); break;
    case 19001: case 20001: case 26002: Get_INAPP_Share_Sms(s); break;
    case 19002: Get_INAPP_Share_Media(s, "gallery_share_media"); break;
    case 20002: Get_INAPP_Share_Media(s, "browser_share_media"); break;
    case 26003: Get_INAPP_Share_Media(s, "capture_share_media"); break;
    case 6001: Get_LOCAL_CATEGORY_SEARCH_Navi(); break;
    case 6002: case 6003: Add_Navigation(); break;
    case 4001: Get_DIRECTION_POI(s); break;
    case 1702: Get_EMAIL_Title(s); break;
    case 1701: Get_EMAIL_Search_Info(s); break;
    case 1082: Get_SMS_Search_Info(s); break;
    case 9010: Get_Reply_Ment(s); break;
    default: break;
    }
}

}  // namespace

int Get_NE_CandList_By_Rule_KOR(NluSentence* s, NluInfo* info) {
    if (!s || !info) return 0;
    News_NE(s);
    if (TakesContact(s->main_action)) Get_Contact(s);
    // The news step may have changed the action: the table reads it again.
    RunExtractor(s, info);
    return 1;
}
