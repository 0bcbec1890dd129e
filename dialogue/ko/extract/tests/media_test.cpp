// The media extractors on prepared requests: music keywords from the dictionary or cut
// in front of a music word, social posts after the network's name, shopping words in
// front of their particles and before a buying word, shared media, photo names and
// bookmarks.
#include "store_extract_fixture.h"

#include "../extract_contacts.h"
#include "../extract_media.h"
#include "../extract_services.h"

#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds whole requests to the media extractors and compares the candidates left in the shared
// record with one expected line for each row. Run does the work: it prepares the sentence, adds
// the given dictionary candidates, calls the extractor and lists what is not ignored. The last
// test instead drives a table of extractors over one utterance of 499 bytes, with empty and with
// full lists, and checks bounds rather than results.
class KoMedia : public KoStoreExtract {};

TEST_F(KoMedia, MusicKeywordFromTheDictionaryOrBeforeAMusicWord) {
    // Given candidates that lie under the found phrase are absent from the expected line:
    // "music_artist" and "dt_day" are gone in the first row. Spans are CP949 bytes, so "좋은날" after
    // "발라드 중에 " runs 12-18.
    Run(Get_MUSIC_Elements, {
        {"아이유 노래 틀어줘", 13001, {{"music_artist", "아이유"}, {"dt_day", "노래"}}, 1, "music_keyword 아이유 아이유 0-6"},
        {"좋은날 노래 틀어줘", 13001, {}, 1, "music_keyword 좋은날 좋은날 0-6"},
        {"발라드 중에 좋은날 틀어줘", 13001, {}, 1, "music_keyword 좋은날 좋은날 12-18"},
        {"인기가요 노래 틀어줘", 13001, {}, 0, ""},  // a stopword by containment
        {"가수 노래 틀어줘", 13001, {}, 0, ""},      // a stopword by equality
        {"노래 틀어줘", 13001, {}, 0, ""},
    });
    // A phrase longer than a candidate holds ends at its last whole character.
    std::string title;
    for (int i = 0; i < 45; ++i) title += "가";
    Words(title + " 노래 틀어줘");
    ASSERT_EQ(Get_MUSIC_Elements(&info().sentence), 1);
    // The title is 90 bytes in CP949. Its first 40 syllables fill 80 bytes there and 120 in UTF-8,
    // hence the two different numbers.
    EXPECT_EQ(Listed(info().cand), "music_keyword " + title.substr(0, 120) + " " + title.substr(0, 120) + " 0-80");
}

TEST_F(KoMedia, SocialPostStartsAfterTheNetworkAndItsParticle) {
    // The post ends inside a token: of "다고" only "다" belongs to it. In the first row it starts at
    // 11, past the name (8), its particle (2) and a space, and ends at 25.
    Run(Get_SNS_Contents, {
        {"페이스북에 오늘 날씨 좋다고 올려줘", 22001, {{"sns_engine", "페이스북"}, {"dt_day", "오늘"}}, 1,
         "sns_engine 페이스북 페이스북 0-8; sns_contents 오늘 날씨 좋다 오늘 날씨 좋다 11-25",
         {{"페이스북", "NNP"}, {"에", "JCA"}, {"오늘", "NC"}, {"날씨", "NC"}, {"좋", "PA"}, {"다고", "EC"},
          {"올려줘", "PV"}}},
        {"sns에 배고프다고 써줘", 22001, {}, 1, "sns_contents 배고프다 배고프다 6-14",
         {{"sns", "ENG"}, {"에", "JCA"}, {"배고프", "PA"}, {"다고", "EC"}, {"써줘", "PV"}}},
        {"올려줘", 22001, {}, 0, ""},
        // a post before the network's name
        {"좋다고 페이스북에 올려줘", 22001, {{"sns_engine", "페이스북"}}, 1,
         "sns_engine 페이스북 페이스북 7-15; sns_contents 좋다 좋다 0-4"},
    });
}

TEST_F(KoMedia, ShoppingWordsBeforeParticlesAndBeforeABuyingWord) {
    // The result is 0 in these rows even where keywords are added, so the list is what shows
    // success. The "NB" noun "것" gives no keyword although a particle follows it.
    Run(Get_SHOPPING_Elements, {
        {"나이키가 만든 운동화 사고싶어", 0, {}, 0,
         "sh_keyword 나이키 나이키 0-6; sh_keyword 운동화 운동화 14-20",
         {{"나이키", "NNP"}, {"가", "JCS"}, {"만", "PV"}, {"든", "ETM"}, {"운동화", "NC"}, {"사", "PV"},
          {"고", "EC"}, {"싶", "PX"}, {"어", "EF"}}},
        {"것이 사고 싶어", 0, {}, 0, "", {{"것", "NB"}, {"이", "JCS"}, {"사", "PV"}, {"고", "EC"}, {"싶", "PX"}, {"어", "EF"}}},
        {"삼성 노트북 쇼핑", 0, {{"sh_brand", "삼성"}}, 0, "sh_brand 삼성 삼성 0-4; sh_keyword 노트북 노트북 5-11"},
    });
}

TEST_F(KoMedia, SharedMediaPhotoNamesAndBookmarksKeepOnlyTheirNames) {
    // The extractor takes the slot name as a second argument, so a lambda gives it the shape Run
    // expects.
    Run([](NluSentence* s) { return Get_INAPP_Share_Media(s, "gallery_share_media"); },
        {{"이 사진 페이스북에 공유", 19002, {{"gallery_share_media", "사진"}, {"sns_engine", "페이스북"}}, 1,
          "gallery_share_media 사진 사진 3-7"}});
    Run(Get_GALLERY_Photo_New_Name, {
        {"바다사진으로 이름 바꿔줘", 0, {{"dt_day", "바다"}}, 1, "gallery_new_name 바다사진 바다사진 0-8"},
        {"여름이라고 변경", 0, {}, 1, "gallery_new_name 여름 여름 0-4"},
        {"으로 바꿔줘", 0, {}, 0, ""},
    });
    // This extractor takes no sentence and works on the shared record, which Run has just filled.
    Run([](NluSentence*) { return Get_BROWSER_Bookmark_Name(); },
        {{"뉴스 북마크", 0, {{"browser_bookmark_name", "뉴스"}, {"dt_day", "북마크"}}, 1, "browser_bookmark_name 뉴스 뉴스 0-4"}});
    // Here the result is 1 although the given bookmark name is no longer listed.
    Run([](NluSentence*) { return Get_BROWSER_Add_Bookmark_Name(); },
        {{"뉴스 북마크", 0, {{"browser_bookmark_name", "뉴스"}}, 1, ""}});
}

}  // namespace

namespace {

// Every extractor of these families, as the rule entity hook calls them.
int ShareGallery(NluSentence* s) { return Get_INAPP_Share_Media(s, "gallery_share_media"); }
int (*const kExtractors[])(NluSentence*) = {
    Get_Apps, Get_WorldClock, Get_StockName, Get_Websearch_Contents, News_NE, Get_Contact, Check_Contact_CRF,
    Get_INAPP_Share_Sms, Get_SMS_Search_Info, Get_EMAIL_Search_Info, Get_MUSIC_Elements, Get_SNS_Contents,
    Get_SHOPPING_Elements, ShareGallery, Get_GALLERY_Photo_New_Name,
};

TEST_F(KoMedia, FullListsAndLongestUtterancesStayInBounds) {
    // 499 bytes where every keyword family finds its word, then a content that runs on.
    std::string utterance = "라스베가스는 몇 시 문자에서 sns에 페이스북 중에 ";
    const std::string tail = "라고 노래 검색 에게 전화";
    size_t bytes = Cp(utterance).size() + Cp(tail).size();
    // The fixed parts take 48 and 24 bytes. Two-byte syllables bring the total to 498, and a
    // single "a" makes up the odd byte.
    for (; bytes + 2 <= 499; bytes += 2) utterance += "가";
    utterance += tail + std::string(499 - bytes, 'a');
    ASSERT_EQ(Cp(utterance).size(), 499u);
    for (auto extractor : kExtractors) {
        for (bool full : {false, true}) {
            // The sentence is prepared anew for each call, since an extractor may rewrite the
            // text, as the world clock does.
            NluSentence& s = Words(utterance);
            // The news step does nothing outside domain 6, so without this it would pass untested.
            s.domain = 6;
            if (full) {
                // Both lists are filled, because an extractor may read one and write to the other.
                for (int i = 0; i < ENTITY_CAND_MAX; ++i) Cand(info().cand, "etc", "가", "", 0);
                for (int i = 0; i < ENTITY_CAND_MAX; ++i) Cand(info().crf_cand, "vc_contact", "가", "", 0);
            }
            extractor(&s);
            EXPECT_LE(info().cand.count, ENTITY_CAND_MAX);
            EXPECT_LT(strnlen(s.norm_text, DM_TEXT_SIZE), static_cast<size_t>(DM_TEXT_SIZE));
            for (int i = 0; i < info().cand.count; ++i) {
                const ENTITY_CAND& c = info().cand.cand[i];
                EXPECT_LE(c.end - c.start, DM_NE_TEXT_SIZE - 1) << c.ne_name;
                EXPECT_LT(strlen(c.txt), sizeof(c.txt)) << c.ne_name;
                // With a full list nothing may be added or overwritten, so each entry must still
                // be the filler.
                if (full) {
                    EXPECT_STREQ(c.ne_name, "etc");
                }
            }
        }
    }
}

}  // namespace
