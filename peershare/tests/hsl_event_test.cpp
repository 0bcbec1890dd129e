// What the engine makes of the connection layer's events: messages to the current app,
// warnings, connection-record updates, and the events it drops.
#include "transfer_fixture.h"
#include "tav_api_connectivity_manager.h"
#include "tav_conabs.h"
#include "tav_conabs_drv_ctrl.h"

namespace {

const uint8_t kPeer[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
const uint8_t kOwner[6] = {0x02, 0x66, 0x77, 0x88, 0x99, 0xaa};

tav_hsl_event Event(uint32_t code, uint32_t flag = 0) {
    tav_hsl_event ev{};
    ev.code = code;
    ev.flag = flag;
    memcpy(ev.peer, kPeer, 6);
    memcpy(ev.go_addr, kOwner, 6);
    snprintf(ev.dev_name, sizeof ev.dev_name, "phone-b");
    snprintf(ev.ifname, sizeof ev.ifname, "p2p-wlan0-0");
    return ev;
}

class TavrinHslEvents : public TavrinTransfer {
protected:
    void SetUp() override {
        TavrinTransfer::SetUp();
        mc.cur_app = tav_api_app_reg_manager_find_by_apptag(kTag);
        mc.cur_app->con_type = KIND_QX;
    }
    void TearDown() override {
        {
            std::lock_guard<std::mutex> hold(g_connectivity_mutex);
            tav_api_connectivity_manager_del_all();
        }
        mc.cur_app = nullptr;
        mc.stop_flag = 0;
        TavrinTransfer::TearDown();
    }
    tav_connectivity_node* Record(const uint8_t mac[6], uint8_t established) {
        tav_connectivity_node n{};
        n.req_flg = 1;
        n.est_flg = established;
        memcpy(n.req_con_mac, mac, 6);
        std::lock_guard<std::mutex> hold(g_connectivity_mutex);
        return tav_api_connectivity_manager_add(&n);
    }
    // Every message the app got, as (type, body).
    std::vector<std::vector<uint8_t>> Take() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<std::vector<uint8_t>> out;
        out.swap(to_app_);
        return out;
    }
    void Deliver(tav_hsl_event ev) { tav_client_cb_rx_event_from_hsl_lib(&ev); }
};

}  // namespace

TEST_F(TavrinHslEvents, EachCodeGivesItsMessageWarningAndRecord) {
    struct Case {
        uint32_t code;
        int record;           // -1 none, else the record's established flag before
        const uint8_t* of;    // whose record
        uint8_t type;         // the one message to the app, 0 for none
        uint8_t warning;      // for type 151
        int established;      // the record's flag after (-1: unchanged)
        int fail_code;        // the record's last failure after (0: none)
    } cases[] = {
        {0x2002, -1, kPeer, 169, 0, -1, 0},
        {0x2001, -1, kPeer, 169, 0, -1, 0},
        {0x2004, -1, kPeer, 169, 0, -1, 0},
        {0x2003, -1, kPeer, 0, 0, -1, 0},
        {0x1003, -1, kPeer, 151, 30, -1, 0},
        {0x100B, -1, kPeer, 151, 178, -1, 0},
        {0x9004, -1, kPeer, 151, 180, -1, 0},
        {0x9001, -1, kPeer, 0, 0, -1, 0},
        {0x1004, 0, kPeer, 0, 0, 1, 0},
        {0x1009, 1, kPeer, 0, 0, 0, 0},
        {0x1006, 0, kPeer, 151, 175, 0, 0x1006},
        {0x1007, 0, kPeer, 151, 174, 0, 0x1007},
        {0x1008, 0, kPeer, 151, 176, 0, 0x1008},
        {0x100A, 0, kPeer, 151, 177, 0, 0x100A},
        {0x1006, 1, kPeer, 0, 0, 1, 0},    // an established connection ignores it
        {0x1006, -1, kPeer, 0, 0, -1, 0},  // no record: nothing to warn about
        {0x1001, 1, kOwner, 0, 0, 0, 0},   // the record is the group owner's
        {0xA009, -1, kPeer, 171, 0, -1, 0},
        {0xA00A, -1, kPeer, 0, 0, -1, 0},
        {0x1005, -1, kPeer, 0, 0, -1, 0},
        {0x2007, -1, kPeer, 0, 0, -1, 0},
        {0x200A, -1, kPeer, 0, 0, -1, 0},
        {0xA001, -1, kPeer, 0, 0, -1, 0},
        {0xA008, -1, kPeer, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " record " << c.record);
        tav_connectivity_node* rec = c.record >= 0 ? Record(c.of, uint8_t(c.record)) : nullptr;
        Take();
        mc.hsl_fin = 1;
        tav_hsl_event ev = Event(c.code, 1);
        ev.sharing_peer = 1;
        ev.auth_matched = 1;
        Deliver(ev);
        std::vector<std::vector<uint8_t>> got = Take();
        if (c.type == 0) {
            EXPECT_TRUE(got.empty()) << int(got.empty() ? 0 : got[0][0]);
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0][0], c.type);
            if (c.type == 151) {
                EXPECT_EQ(got[0][6], c.warning);
            }
        }
        if (c.type == 169) {
            const std::vector<uint8_t>& m = got[0];
            ASSERT_EQ(m.size(), 6u + 76);
            const uint8_t* b = m.data() + 6;
            bool lost = c.code == 0x2004, sharing = c.code == 0x2002;
            EXPECT_EQ(b[0], lost ? 1 : 0);
            EXPECT_EQ(b[1], 1) << "the group-owner flag";
            EXPECT_EQ(b[3], sharing ? 1 : 0);
            EXPECT_EQ(b[4], sharing ? 1 : 0);
            EXPECT_STREQ(reinterpret_cast<const char*>(b + 5), "phone-b");
            EXPECT_EQ(0, memcmp(b + 69, kPeer, 6));
            EXPECT_EQ(b[75], lost ? 0 : 1);
        }
        if (c.type == 171) {
            EXPECT_EQ(got[0].size(), 7u);
            EXPECT_EQ(got[0][6], 0);
            EXPECT_EQ(mc.hsl_fin.load(), 0);
        }
        if (rec != nullptr) {
            std::lock_guard<std::mutex> hold(g_connectivity_mutex);
            if (c.established >= 0) {
                EXPECT_EQ(rec->est_flg, c.established);
            }
            EXPECT_EQ(rec->fail_num, c.fail_code);
            if (c.code == 0x1001) {
                EXPECT_NE(rec->connected_time.tv_sec, 0);
            }
            if (c.code == 0x1004) {
                EXPECT_NE(rec->join_time.tv_sec, 0);
            }
            tav_api_connectivity_manager_del_all();
        }
    }
    EXPECT_STREQ(mc.my_ifname, "p2p-wlan0-0");
}

TEST_F(TavrinHslEvents, GroupOwnerLeavingWarnsWithItsAddressAndResetsTheNetwork) {
    tav_connectivity_node* rec = Record(kOwner, 1);
    mc.fsm_status = TAVRIN_INIT;
    Deliver(Event(0x1002));
    EXPECT_EQ(mc.fsm_status.load(), TAVRIN_NOT_ASSOC);
    std::vector<std::vector<uint8_t>> warnings = ToApp(151);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0][6], 26);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(warnings[0].data()) + 6 + 18).substr(0, 17),
              "02:66:77:88:99:aa");
    std::lock_guard<std::mutex> hold(g_connectivity_mutex);
    EXPECT_EQ(rec->est_flg, 0);
    EXPECT_NE(rec->disconnected_time.tv_sec, 0);
}

TEST_F(TavrinHslEvents, FinishCountsWithoutAppsAndStopDropsTheRest) {
    mc.cur_app = nullptr;
    mc.hsl_fin = 0;
    Deliver(Event(0xFFFE));
    EXPECT_EQ(mc.hsl_fin.load(), 1);
    Deliver(Event(0x2002));
    mc.cur_app = tav_api_app_reg_manager_find_by_apptag(kTag);
    mc.stop_flag = 1;
    Deliver(Event(0x2002));
    Deliver(Event(0xA009));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(mc.hsl_fin.load(), 1) << "launched was dropped";
}
