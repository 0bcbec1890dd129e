// The service extractors on prepared requests: app names, world-clock places found by
// sound and written back as stored, stock names, web-search phrases around engine names,
// and the news step's choice of action.
#include "store_extract_fixture.h"

#include "../extract_services.h"

#include <android/log.h>
#include <android/log_capture.h>
#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the service extractors through the shared record, mostly as rows of Run, which compares
// the return value and the candidates left over. Tests that look at more than the list call the
// extractor themselves: the world clock's rewrite of the sentence, the engine marks, the action
// chosen by the news step and the log lines. In those, the sentence is prepared first, then its
// domain, action and candidates are set, because preparing it empties the lists. Offsets are CP949
// bytes, two to a Hangul syllable.
class KoServices : public KoStoreExtract {};

TEST_F(KoServices, AppNamesStandBeforeTheCommandWord) {
    // An app candidate that is already there ends the search: the last row returns 0 and leaves
    // the list alone. A filler such as "좀" or a trailing "앱" is not part of the name.
    Run(Get_Apps, {
        {"카메라 실행해줘", 1501, {}, 1, "vc_apps 카메라 카메라 0-6"},
        {"카메라 좀 실행해줘", 1501, {}, 1, "vc_apps 카메라 카메라 0-6"},
        {"카메라앱 좀 열어", 1501, {}, 1, "vc_apps 카메라 카메라 0-6"},
        {"실행해줘", 1501, {}, 0, ""},                                     // the command word itself
        {"가나다라마바사아자차카타파하거너더 실행", 1501, {}, 0, ""},      // a name of 34 bytes
        {"가나다라마바사아자차카타파하거 실행", 1501, {}, 1,               // 30 bytes is still a name
         "vc_apps 가나다라마바사아자차카타파하거 가나다라마바사아자차카타파하거 0-30"},
        {"계산기 실행", 1501, {{"vc_apps", "계산기"}}, 0, "vc_apps 계산기 계산기 0-6"},
    });
}

TEST_F(KoServices, WorldClockPlaceIsWrittenAsStored) {
    // The result does not say that a place was added: "화성은" returns 1 with an empty list, while a
    // city already given returns 0 and stays as it was.
    Run(Get_WorldClock, {
        // spoken 라스베가스, stored 라스베이거스: the text and the span follow the store
        {"라스베가스는 지금 몇 시야", 1101, {}, 1, "lc_wcity 라스베이거스 Las Vegas 0-12"},
        {"로스엔젤레스 시간", 1101, {}, 1, "lc_wcity 로스앤젤레스 로스앤젤레스 0-12"},
        {"프랑스는 몇시야", 1101, {}, 1, "lc_country 프랑스 France 0-6"},
        {"화성은 몇 시야", 1101, {}, 1, ""},                           // no such place: nothing added
        {"서울은 몇 시야", 1101, {{"lc_city", "서울"}}, 0, "lc_city 서울 서울 0-4"},
        {"몇 시야", 1101, {}, 0, ""},
    });
    // Run compares only the list, so the rewritten sentence is checked here with a call of its
    // own.
    NluSentence& s = Words("라스베가스는 지금 몇 시야");
    Get_WorldClock(&s);
    EXPECT_EQ(Text(), "라스베이거스는 지금 몇 시야");
    // What later steps read follows the rewrite: the space-free text, its map and the
    // words after the place, two bytes further on.
    EXPECT_EQ(std::string(s.nospace_text), Cp("라스베이거스는지금몇시야"));
    const int now = At("지금");
    // In the space-free text "지금" follows the 14 bytes of "라스베이거스는". In the full text the space
    // puts it one byte further on, and the map must lead from the one to the other.
    EXPECT_EQ(s.position_map[14], now);
    int word = -1;
    for (int k = 0; k < s.pos_word_count; ++k) {
        if (std::string(s.pos_words[k].text) == Cp("지금")) word = k;
    }
    ASSERT_GE(word, 0);
    EXPECT_EQ(s.pos_words[word].start, now);
    // The index from a byte to its token has to move along with the token's start.
    EXPECT_EQ(s.pos_word_index[now], word);
}

TEST_F(KoServices, WorldClockRewriteThatWouldNotFitKeepsTheSpokenName) {
    // 10 spoken bytes become 12 stored ones: a 498-byte utterance would reach 500.
    std::string utterance = "라스베가스는 지금 몇 시야";
    // The request itself is 25 bytes and spaces pad it to 498. The last one becomes "x", so the
    // text does not end in a space.
    utterance += std::string(498 - Cp(utterance).size(), ' ');
    utterance.back() = 'x';
    NluSentence& s = Words(utterance);
    const std::string before = s.norm_text;
    EXPECT_EQ(Get_WorldClock(&s), 1);
    EXPECT_EQ(std::string(s.norm_text), before);
    // The candidate still carries the stored name, but its span covers the 10 bytes of the spoken
    // one, since the text was not changed.
    EXPECT_EQ(Listed(info().cand), "lc_wcity 라스베이거스 Las Vegas 0-10");
}

TEST_F(KoServices, StockNameAfterATimeWord) {
    // The name ends before "주가" and without its particle. Without that word nothing is found, and
    // a stock index already given makes the extractor stand back.
    Run(Get_StockName, {
        {"오늘 삼성전자 주가 알려줘", 14002, {}, 1, "stock_name 삼성전자 삼성전자 5-13"},
        {"삼성전자 주가", 14002, {}, 1, "stock_name 삼성전자 삼성전자 0-8"},
        {"삼성전자의 주가는", 14002, {}, 1, "stock_name 삼성전자 삼성전자 0-8"},
        {"삼성전자 알려줘", 14002, {}, 0, ""},
        {"코스피 지수 주가", 14002, {{"stock_index", "코스피"}}, 0, "stock_index 코스피 코스피 0-6"},
    });
}

TEST_F(KoServices, WebSearchPhraseLeavesOutEnginesAndParticles) {
    // An engine followed by a connector such as "에서" or "로" stays a candidate and is kept out of
    // the phrase. Without one it becomes part of the phrase, and its own candidate is no longer
    // listed. In "구글에서 날씨" the phrase starts at 9, after 8 bytes and a space.
    Run(Get_Websearch_Contents, {
        {"오늘 서울 날씨", 12001, {}, 1, "web_contents 오늘 서울 날씨 오늘 서울 날씨 0-14"},  // no end word: the whole text
        {"구글에서 날씨 검색해줘", 12001, {{"web_engine", "구글"}}, 1,
         "web_engine 구글 구글 0-4; web_contents 날씨 날씨 9-13"},
        {"날씨 구글로 찾아줘", 12001, {{"web_engine", "구글"}}, 1,
         "web_engine 구글 구글 5-9; web_contents 날씨 날씨 0-4"},
        {"구글 날씨 검색", 12001, {{"web_engine", "구글"}}, 1, "web_contents 구글 날씨 구글 날씨 0-9"},  // no connector
        {"인터넷에서 인공지능에 대해 검색해줘", 12001, {}, 1, "web_contents 인공지능 인공지능 11-19"},
        {"밥 검색", 12001, {}, 0, ""},                                       // 2 bytes are no phrase
        {"구글에서 검색", 12001, {{"web_engine", "구글"}}, 0, "web_engine 구글 구글 0-4"},
    });
}

TEST_F(KoServices, OnlyTenEnginesTakePartAndTheEarliestWins) {
    std::string utterance;
    for (int i = 0; i < 12; ++i) utterance += "다음에서 ";
    utterance += "날씨 검색";
    NluSentence& s = Words(utterance);
    // Each "다음에서 " is 9 bytes, so searching from i * 9 finds the i-th occurrence and not the first
    // one again.
    for (int i = 0; i < 12; ++i) Cand(info().cand, "web_engine", "다음", "", i * 9);
    int es = -1, ee = -1;
    EXPECT_EQ(check_web_engine(&s, &es, &ee), 1);
    EXPECT_EQ(es, 0);
    // The end takes in the connector: 4 bytes of "다음" and 4 of "에서".
    EXPECT_EQ(ee, 8);
    // The first engine wins and the next nine are marked. Entries 10 and 11 lie beyond the ten
    // considered and keep their 0.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(info().cand.cand[i].iserror, i >= 1 && i < 10 ? 1 : 0) << i;
}

TEST_F(KoServices, NewsStepChoosesTheAction) {
    struct NewsCase {
        const char* utterance;
        std::vector<Given> candidates;
        int main_action_before, result, main_action_after;
        const char* listed;
    } cases[] = {
        {"경제 뉴스 삼성전자", {{"ns_section", "경제"}}, 3002, 0, 3001, "ns_section 경제 경제 0-4"},
        {"오늘 뉴스 보여줘", {}, 3002, 0, 3004, ""},
        {"삼성 전자 관련 뉴스 보여줘", {{"dt_day", "전자"}}, 3002, 1, 3002,
         "ns_contents 삼성 전자 삼성전자 0-9"},  // the word keeps its space
        {"굿 뉴스", {}, 3002, 0, 3002, "web_contents 굿 뉴스 굿 뉴스 0-7"},  // no contents: a web search
        {"그거 관련 뉴스", {{"anaph", "그거"}}, 3005, 0, 3005, "anaph 그거 그거 0-4"},
    };
    for (const NewsCase& c : cases) {
        NluSentence& s = Words(c.utterance);
        s.domain = 6;
        s.main_action = c.main_action_before;
        for (const Given& g : c.candidates) Cand(info().cand, g.name, g.word);
        // Only contents found make the result 1. The other rows return 0 even when the action
        // changes, so result and action are checked apart.
        EXPECT_EQ(News_NE(&s), c.result) << c.utterance;
        EXPECT_EQ(s.main_action, c.main_action_after) << c.utterance;
        EXPECT_EQ(Listed(info().cand), c.listed) << c.utterance;
    }
    // Contents hold at most 49 bytes, and never a lone lead byte.
    std::string company;
    for (int i = 0; i < 30; ++i) company += "가";
    NluSentence& longer = Words(company + "뉴스");
    longer.domain = 6;
    EXPECT_EQ(News_NE(&longer), 1);
    // Of the 60 bytes of the name 49 would end in half a syllable, so 48 remain: 24 syllables, or
    // 72 bytes in UTF-8.
    EXPECT_EQ(Utf8(info().cand.cand[0].txt_ns), company.substr(0, 24 * 3));
    // Outside the news domain or the normal mode nothing changes.
    NluSentence& other = Words("삼성전자 관련 뉴스");
    other.domain = 5;
    other.main_action = 3002;
    EXPECT_EQ(News_NE(&other), 0);
    EXPECT_EQ(Listed(info().cand), "");
    Words("삼성전자 관련 뉴스").domain = 6;
    // The domain is right this time, so the mode alone has to stop the step.
    info().mode = 3;
    EXPECT_EQ(News_NE(&info().sentence), 0);
    EXPECT_EQ(Listed(info().cand), "");
}

void Keep(int prio, const char*, const char* text, void* user) {
    static_cast<std::vector<std::pair<int, std::string>>*>(user)->push_back({prio, text});
}

TEST_F(KoServices, NewsContentsGoOnlyToThePersonalLog) {
    std::vector<std::pair<int, std::string>> lines;
    android_log_set_min_priority(ANDROID_LOG_VERBOSE);
    android_log_set_capture(Keep, &lines);
    NluSentence& s = Words("삼성전자 관련 뉴스");
    s.domain = 6;
    EXPECT_EQ(News_NE(&s), 1);
    android_log_set_capture(nullptr, nullptr);
    // The log carries the sentence's own bytes, so the search text must be CP949 as well.
    const std::string contents = Cp("삼성전자");
    bool logged = false;
    for (const auto& [prio, text] : lines) {
        // Lines without the contents may have whatever priority they like.
        if (text.find(contents) == std::string::npos) continue;
        logged = true;
        EXPECT_EQ(prio, ANDROID_LOG_DEBUG) << text;
    }
#ifdef NDEBUG
    EXPECT_FALSE(logged) << "release builds log no personal data";
#else
    EXPECT_TRUE(logged);
#endif
}

TEST(KoNewsSection, AttributesOfSectionNames) {
    const std::pair<const char*, int> cases[] = {{"경제", 17}, {"시사", 18},     {"생활", 19},     {"국제", 21},
                                                 {"it", 22},   {"연예", 24},     {"스포츠", 26},   {"주요뉴스", 27},
                                                 {"메인뉴스", 27}, {"날씨", 15}, {"경제뉴스", 15}};
    for (const auto& [name, attribute] : cases)
        EXPECT_EQ(GetAttributeNewsSection_KOR(Cp(name).c_str()), attribute) << name;
    // 15 is the answer for a name outside the table, and for null too.
    EXPECT_EQ(GetAttributeNewsSection_KOR(nullptr), 15);
}

}  // namespace
