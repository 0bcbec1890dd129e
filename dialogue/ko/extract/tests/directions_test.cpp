// Route and local-search extraction on prepared sentences: places cut around their
// origin and destination words, the route method taken out, the navigation app named
// first, the user's own position from the store and the preset destinations.
#include "extract_fixture.h"

#include "../directions.h"

#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

namespace {

struct Pre {
    const char* name;
    const char* word;
    const char* annotation;
};

class KoDirections : public KoExtract {
protected:
    void SetUp() override {
        KoExtract::SetUp();
        root_.LoadListsHere();  // "lc_here" words for the user's own position
    }
    void Prepare(const char* utterance, const Tokens& tokens, const std::vector<Pre>& pre,
                 const std::vector<Pre>& cand = {}) {
        Utter(utterance, tokens);
        for (const Pre& p : pre) Cand(info().pre_cand, p.name, p.word, p.annotation ? p.annotation : "");
        for (const Pre& p : cand) Cand(info().cand, p.name, p.word);
    }
};

TEST_F(KoDirections, RouteRequestsGiveTheirPlaces) {
    const Tokens app_first = {{"카카오맵", "NC"}, {"으로", "JCA"}, {"서울역", "NC"}, {"에서", "JCA"},
                              {"강남역", "NC"}, {"까지", "JX"}};
    struct Case {
        const char* utterance;
        Tokens tokens;
        std::vector<Pre> pre;
        std::vector<Pre> cand;
        const char* places;
    } cases[] = {
        {"강남역 가는 길 알려줘", {}, {}, {}, "lc_poi 강남역 강남역 0-6"},
        // neither an origin word nor a destination word: the empty span is no place
        {"강남역 알려줘", {}, {}, {}, ""},
        {"집에 가는 길", {}, {}, {}, "lc_poi 집 집 0-2"},
        {"서울특별시강남구역삼동테헤란로백번지까지", {}, {}, {}, ""},  // 36 bytes
        {"근처 스타벅스까지 가는 길", {}, {}, {}, "lc_poi 스타벅스 스타벅스 5-13"},
        {"근처까지 가는 길", {}, {}, {}, "lc_poi 근처 근처 0-4"},  // nothing follows it
        {"휴가 가는 길", {}, {}, {}, ""},
        {"서울역에서 버스로 강남역까지", {}, {}, {}, "lc_poi 서울역 서울역 0-6; lc_poi 강남역 강남역 18-24"},
        {"강남역 버스로 가는 길", {}, {}, {}, "lc_poi 강남역 강남역 0-6"},
        {"지하철로 강남역까지", {}, {}, {{"dr_method", "지하철", nullptr}}, "dr_method 지하철 지하철 0-6; lc_poi 강남역 강남역 9-15"},
        {"현재 위치에서 강남역까지", {}, {}, {}, "lc_here 현재 위치 현재 위치 0-9; lc_poi 강남역 강남역 14-20"},
        {"카카오맵으로 서울역에서 강남역까지", app_first, {{"navi_engine", "카카오맵", nullptr}}, {},
         "navi_engine 카카오맵 카카오맵 0-8; lc_poi 서울역 서울역 13-19; lc_poi 강남역 강남역 24-30"},
        {"카카오맵 이용해서 강남역 가는 길", {}, {{"navi_engine", "카카오맵", nullptr}}, {},
         "navi_engine 카카오맵 카카오맵 0-8; lc_poi 강남역 강남역 18-24"},
        {"카카오맵으로 집까지", {}, {{"navi_engine", "카카오맵", nullptr}, {"navi_preset_poi", "집", "우리집 주소"}}, {},
         "navi_engine 카카오맵 카카오맵 0-8; lc_reserved 집 우리집 주소 13-15"},
    };
    for (const Case& c : cases) {
        Prepare(c.utterance, c.tokens, c.pre, c.cand);
        EXPECT_EQ(Get_DIRECTION_POI(&info().sentence), 1);
        EXPECT_EQ(Listed(info().cand), c.places) << c.utterance;
    }
}

TEST_F(KoDirections, CategorySearchesOfferThePresetsBesideTheApp) {
    Prepare("카카오맵으로 집 근처 주유소", {},
            {{"navi_engine", "카카오맵", nullptr}, {"navi_preset_poi", "집", "우리집 주소"}});
    EXPECT_EQ(Get_LOCAL_CATEGORY_SEARCH_Navi(), 1);
    EXPECT_EQ(Listed(info().cand), "navi_engine 카카오맵 카카오맵 0-8; lc_reserved 집 우리집 주소 13-15");

    Prepare("카카오맵으로 주유소", {}, {{"navi_engine", "카카오맵", nullptr}});
    EXPECT_EQ(Get_LOCAL_CATEGORY_SEARCH_Navi(), 0) << "no preset to offer";
    EXPECT_EQ(Listed(info().cand), "navi_engine 카카오맵 카카오맵 0-8");

    Prepare("주유소 찾아줘", {}, {});
    EXPECT_EQ(Get_LOCAL_CATEGORY_SEARCH_Navi(), 0);
    EXPECT_EQ(Add_Navigation(), 0);
    EXPECT_EQ(info().cand.count, 0);
}

TEST_F(KoDirections, TaggerPlacesAreCutInFrontOfTheQuestionWord) {
    Prepare("강남역 어떻게 가", {}, {});
    Cand(info().crf_cand, "lc_poi", "강남역 어떻게").iserror = 1;
    EXPECT_EQ(Check_POI(), 1);
    EXPECT_EQ(Listed(info().crf_cand), "lc_poi 강남역 강남역 어떻게 0-6");

    Prepare("집 어떻게 가", {}, {});
    Cand(info().crf_cand, "lc_poi", "집 어떻게");
    EXPECT_EQ(Check_POI(), 0) << "too short a place before it";
}

}  // namespace

namespace {

TEST_F(KoDirections, FullCandidateListsTakeNothing) {
    Prepare("서울역에서 강남역까지", {}, {{"navi_engine", "서울역", nullptr}});
    while (info().cand.count < ENTITY_CAND_MAX) Cand(info().cand, "etc", "까지");
    EXPECT_EQ(Get_DIRECTION_POI(&info().sentence), 1);
    EXPECT_EQ(info().cand.count, ENTITY_CAND_MAX);
    EXPECT_EQ(Get_LOCAL_CATEGORY_SEARCH_Navi(), 0);
}

}  // namespace
