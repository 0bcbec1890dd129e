// The task manager's corrections of an understood turn and the intention mapper.
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_slots.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/task_manager.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entities = std::vector<std::pair<std::string, std::string>>;  // name, annotation

class TaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DM_Memory_Alloc(), 1);
        info_ = new_dialog_info;
    }
    void TearDown() override { DM_Memory_Free(); }

    SentenceInfo& Turn(int domain, int main_action, const Entities& entities = {}) {
        SentenceInfo& s = info_->current;
        s = {};
        s.domain = domain;
        s.main_action = main_action;
        s.time_not_past = 1;
        s.time_valid = 1;
        for (const auto& [name, annotation] : entities) addNEname(&s, name.c_str(), annotation.c_str());
        Update_Slot(info_);
        return s;
    }

    static Entities Of(const SentenceInfo& s) {
        Entities entities;
        for (int i = 0; i < s.ne_count; ++i) entities.emplace_back(s.ne[i].name, s.ne[i].annotation);
        return entities;
    }

    // The build's remapping hook, which ends in the common rules.
    void Remap() {
#if defined(DIALOG_BUILD_ES)
        EXPECT_EQ(TM_Change_MainAction_ES(info_), 1);
#else
        EXPECT_EQ(TM_Change_MainAction_Common(info_), 1);
#endif
    }

    DialogInfo* info_ = nullptr;
};

TEST_F(TaskManagerTest, TimeErrors) {
    struct Case {
        int not_past, valid;
        const char* entity;
        int error;
    };
    for (const Case c : {Case{0, 1, "dt_day", 21}, Case{0, 1, "dt_week_day", 0}, Case{1, 1, "dt_day", 0},
                         Case{0, 0, "dt_day", 22}, Case{1, 0, "tm_hour", 22}}) {
        SentenceInfo& s = Turn(4, 1001, {{c.entity, "x"}});
        s.time_not_past = c.not_past;
        s.time_valid = c.valid;
        s.tm.tm_error = 99;
        EXPECT_EQ(TM_Check_Error(info_), 1);
        EXPECT_EQ(s.tm.tm_error, c.error) << c.entity << " " << c.not_past << c.valid;
    }
}

TEST_F(TaskManagerTest, SharingGoesThroughAMessageOrASocialNetwork) {
    struct Case {
        const char* what;
        int application, domain, main_action;
        Entities entities;
        int new_domain, new_action;
        Entities result;
    };
    const std::vector<Case> cases = {
        {"gallery by message", 21, 21, 19001, {{"vc_contact", "ana"}}, 4, 1083,
         {{"vc_contact", "ana"}, {"vc_contents", "<attach_info>"}, {"attach_type", "1"}}},
        {"gallery to a network", 21, 21, 19001, {{"vc_contact", "ana"}, {"gallery_share_media", "facebook"}}, 24,
         22001, {{"sns_engine", "facebook"}, {"vc_contents", "<attach_info>"}, {"attach_type", "1"}}},
        {"gallery asked outside the gallery", 0, 21, 19001, {}, 25, 23001, {}},
        {"browser asked in the gallery", 21, 22, 20001, {}, 25, 23002, {}},
        {"capture by message", 29, 29, 26002, {}, 4, 1083,
         {{"vc_contents", "<attach_info>"}, {"attach_type", "3"}}},
        {"news", 0, 6, 6001, {{"ns_contents", "fútbol"}}, 2, 12001,
         {{"web_contents", "fútbol"}, {"web_category", "news"}}},
        {"web search gets its category", 0, 2, 12001, {}, 2, 12001, {{"web_category", "web"}}},
        {"music names", 0, 14, 13001, {{"music_artist", "x"}, {"music_album", "y"}}, 14, 13001,
         {{"music_keyword", "x"}, {"music_keyword", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info_->domain = c.application;
        SentenceInfo& s = Turn(c.domain, c.main_action, c.entities);
        Remap();
        EXPECT_EQ(s.domain, c.new_domain);
        EXPECT_EQ(s.main_action, c.new_action);
        EXPECT_EQ(Of(s), c.result);
    }
}

TEST_F(TaskManagerTest, EditsBecomeSearchesAndDevicesRestrict) {
    const std::vector<std::vector<int>> remaps = {{1003, 1004, 4}, {1002, 1006, 6}, {1022, 1024, 5}, {1081, 1082, 5}};
    for (const auto& r : remaps) {
        SentenceInfo& s = Turn(4, r[0]);
        Remap();
        EXPECT_EQ((std::vector<int>{s.main_action, s.tm.tm_change_action}), (std::vector<int>{r[1], r[2]}));
    }

    DM_Set_AALCode("ev_tablet");
    SentenceInfo& call = Turn(4, 1011);
    Remap();
    EXPECT_EQ((std::vector<int>{call.domain, call.main_action, call.tm.tm_before_domain, call.tm.tm_before_main_action,
                                call.tm.tm_change_domain, call.tm.tm_change_main_action}),
              (std::vector<int>{999999, 999999, 4, 1011, 1, 1}));

    SentenceInfo& setting = Turn(4, 1301, {{"vc_device", "2"}});
    Remap();
    EXPECT_EQ((std::vector<int>{setting.domain, setting.main_action, setting.tm.tm_before_main_action}),
              (std::vector<int>{999999, 999999, 1301}));
    SentenceInfo& other_device = Turn(4, 1301, {{"vc_device", "1"}});
    Remap();
    EXPECT_EQ(other_device.main_action, 1301);

    DM_Set_AALCode("");
    SentenceInfo& free_device = Turn(4, 1011);
    Remap();
    EXPECT_EQ(free_device.main_action, 1011) << "no device code, no restriction";
}

#if defined(DIALOG_BUILD_ES)
TEST_F(TaskManagerTest, SpanishRemapping) {
    struct Case {
        const char* what;
        int domain, main_action;
        Entities entities;
        int new_domain, new_action;
        Entities result;
    };
    const std::vector<Case> cases = {
        {"sent calls", 4, 1017, {{"vc_contact", "ana"}}, 4, 1501, {{"vc_apps", "Registro de llamadas"}}},
        {"deleted calls", 4, 1012, {}, 4, 1501, {{"vc_apps", "Registro de llamadas"}}},
        {"received messages", 4, 1089, {}, 4, 1082, {{"vc_in", "<empty>"}}},
        {"sent e-mail", 4, 1704, {}, 4, 1701, {{"vc_out", "<empty>"}}},
        {"food", 9, 6003, {{"lc_city", "x"}}, 9, 6001, {{"bs_type", "Comida"}}},
        {"film", 2, 12004, {}, 2, 12001, {{"web_contents", "Película"}, {"web_category", "web"}}},
        {"stock without name stops", 15, 14002, {}, 15, 14002, {}},
        {"stock", 15, 14002, {{"stock_name", "acme"}}, 2, 12001,
         {{"web_contents", "acme"}, {"web_category", "Acciones"}, {"web_category", "web"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        info_->domain = 0;
        SentenceInfo& s = Turn(c.domain, c.main_action, c.entities);
        Remap();
        EXPECT_EQ(s.domain, c.new_domain);
        EXPECT_EQ(s.main_action, c.new_action);
        EXPECT_EQ(Of(s), c.result);
    }

    SentenceInfo& alarm = Turn(4, 1001, {{"dt_day", "mañana"}});
    alarm.time_not_past = 2;
    Remap();
    EXPECT_EQ(alarm.main_action, 1071) << "an alarm on a later day is a schedule entry";
    EXPECT_EQ(alarm.tm.tm_change_action, 1);
    EXPECT_EQ(Of(alarm), (Entities{{"dt_day", "mañana"}, {"vc_contents", "Alarma"}, {"vc_notify", "Notificar"}}));
}
#endif

TEST_F(TaskManagerTest, AttachmentsNeedRoom) {
    SentenceInfo s{};
    for (int i = 0; i < DM_NE_MAX - 1; ++i) addNEname(&s, "x", "y");
    EXPECT_EQ(TM_Set_Attach(1, &s), -1) << "room for the contents only";
    EXPECT_EQ(s.ne_count, DM_NE_MAX);
    EXPECT_EQ(TM_Set_Attach(1, &s), -1);
    SentenceInfo other{};
    EXPECT_EQ(TM_Set_Attach(7, &other), 0);
    EXPECT_EQ(Of(other), (Entities{{"vc_contents", "<attach_info>"}, {"attach_type", "0"}}));
    EXPECT_STREQ(other.ne[1].text, "none");
}

TEST_F(TaskManagerTest, EntityHelpers) {
    SentenceInfo s{};
    for (const char* name : {"a", "b", "c", "d"}) addNEname(&s, name, name);
    s.ne[2].attr = 3;
    s.ne[3].attr = 4;
    EXPECT_EQ(delNEname(&s, "b"), 1);
    EXPECT_EQ(delNEname(&s, "b"), 0);
    ASSERT_EQ(s.ne_count, 3);
    EXPECT_STREQ(s.ne[1].name, "c");
    EXPECT_EQ(s.ne[1].attr, 3);
    EXPECT_EQ(s.ne[2].attr, 4);
    EXPECT_EQ(hasNEname(&s, ""), 0);
    EXPECT_EQ(hasNEnameText(&s, "c", "c"), 1);
    EXPECT_EQ(hasNEnameText(&s, "c", "d"), 0);
    EXPECT_EQ(TM_filter_NE_Propagation(5, 0, "y hoy en madrid"), 1);
    EXPECT_EQ(TM_filter_NE_Propagation(4, 0, "y hoy en madrid"), 0);
}

TEST_F(TaskManagerTest, NavigationEngines) {
    struct Case {
        const char* engine;
        const char* device;
        int main_action, system_action;
        int domain, new_action;
    };
    const std::vector<Case> cases = {
        {"T map", "", 6002, 5, 100001, 100003},
        {"T map", "", 4001, 1, 100001, 100001},
        {"olleh navi", "ev_tablet", 4001, 5, 13, 4001},  // not on this device
        {"olleh navi", "ev_001", 4001, 5, 100002, 100011},
        {"V+ navi", "ev_001", 6001, 5, 100003, 100023},
        {"navi", "ev_001", 4002, 5, 100004, 4002},
        {"T map", "", 4001, 3, 13, 4001},  // a list is still open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " on '" + c.device + "'");
        DM_Set_AALCode(c.device);
        SentenceInfo& s = Turn(13, c.main_action, {{"navi_engine", c.engine}});
        s.system_action = c.system_action;
        EXPECT_EQ(TM_Intention_Mapper(info_), 1);
        EXPECT_EQ(s.domain, c.domain);
        EXPECT_EQ(s.main_action, c.new_action);
        EXPECT_EQ(s.tm.tm_change_domain, c.domain != 13 ? 1 : 0);
    }
}

TEST_F(TaskManagerTest, WeatherWithoutResultsBecomesAWebSearch) {
    SentenceInfo& s = Turn(5, 5001, {{"lc_city", "madrid"}, {"dt_day", "hoy"}, {"lc_country", "españa"}});
    std::strcpy(s.ne[0].text, "Madrid");
    info_->search_result.count = 0;
    info_->search_result.type = 13;
    s.system_action = 1;
    TM_Intention_Mapper(info_);
    EXPECT_EQ((std::vector<int>{s.domain, s.main_action, s.tm.tm_before_domain, s.tm.tm_before_main_action}),
              (std::vector<int>{2, 12001, 5, 5001}));
    ASSERT_EQ(s.ne_count, 5);
    EXPECT_STREQ(s.ne[3].text, "Madrid españa");
    EXPECT_STREQ(s.ne[3].annotation, "madrid españa");
    EXPECT_STREQ(s.ne[4].name, "web_category");
    EXPECT_STREQ(s.ne[4].text, "weather");

    SentenceInfo& found = Turn(5, 5001, {{"lc_city", "madrid"}});
    info_->search_result.count = 2;
    TM_Intention_Mapper(info_);
    EXPECT_EQ(found.domain, 5);
}

}  // namespace
