// App and connectivity records.
#include <gtest/gtest.h>

#include <cstring>

#include "tav_api_app_reg_manager.h"
#include "tav_api_connectivity_manager.h"
#include "tav_client.h"

TEST(TavrinAppRecords, AddFindDeleteAndRollingUeatid) {
    ASSERT_EQ(tav_api_app_reg_manager_create(), 0);
    EXPECT_EQ(tav_api_app_reg_manager_total_app_count(), 0);
    tav_app_node rec{};
    rec.app_sock = -1;
    rec.app_tag = 0x10;
    rec.app_port = 5000;
    tav_app_node* first = tav_api_app_reg_manager_add(&rec);
    rec.app_tag = 0x20;
    tav_app_node* second = tav_api_app_reg_manager_add(&rec);
    ASSERT_NE(first, &rec);  // the list holds copies
    EXPECT_EQ(pAM_H->next, second);  // newest first
    EXPECT_EQ(tav_api_app_reg_manager_total_app_count(), 2);
    EXPECT_EQ(tav_api_app_reg_manager_find_by_apptag_rtn_port(0x10), 5000);
    EXPECT_EQ(tav_api_app_reg_manager_find_by_apptag_rtn_port(0x99), 0);
    EXPECT_EQ(tav_api_app_reg_manager_del_by_apptag(0x99), -1);
    EXPECT_EQ(tav_api_app_reg_manager_total_app_count(), 2);

    EXPECT_EQ(tav_api_app_reg_manager_get_current_ea_ueatid(first), 100);
    EXPECT_EQ(first->rolling_ueatid, 101);
    first->rolling_ueatid = 199;
    EXPECT_EQ(tav_api_app_reg_manager_get_current_ea_ueatid(first), 199);
    EXPECT_EQ(first->rolling_ueatid, 100);

    EXPECT_EQ(tav_api_app_reg_manager_del_by_apptag(0x10), 0);
    EXPECT_EQ(tav_api_app_reg_manager_find_by_apptag(0x10), nullptr);
    tav_api_app_reg_manager_del_all();
    EXPECT_EQ(tav_api_app_reg_manager_total_app_count(), 0);
    tav_api_app_reg_manager_destroy();
    EXPECT_EQ(tav_api_app_reg_manager_find_by_apptag(0x20), nullptr);  // no list: nothing
    EXPECT_EQ(tav_api_app_reg_manager_del_by_apptag(0x20), -1);
}

TEST(TavrinConnectivity, ComparisonMacMasksBytesZeroAndFour) {
    tav_connectivity_node rec{};
    const uint8_t req[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    memcpy(rec.req_con_mac, req, 6);
    tav_connectivity_node* a = tav_api_connectivity_manager_add(&rec);
    tav_connectivity_node zero{};
    tav_connectivity_node* z = tav_api_connectivity_manager_add(&zero);
    EXPECT_EQ(mc.con_count, 2);
    const uint8_t other_form[6] = {0x00, 0x11, 0x22, 0x33, 0x66, 0x55};
    EXPECT_EQ(tav_api_connectivity_manager_find_by_cmp_mac(other_form), a);
    EXPECT_EQ(tav_api_connectivity_manager_find_by_req_mac(req), a);
    const uint8_t all_zero[6] = {};
    EXPECT_EQ(tav_api_connectivity_manager_find_by_cmp_mac(all_zero), nullptr);  // both MACs zero: never found
    // An established MAC wins over the requested one.
    tav_connectivity_node both{};
    memcpy(both.req_con_mac, req, 6);
    const uint8_t est[6] = {0x06, 0xaa, 0xbb, 0xcc, 0xdd, 0xee};
    memcpy(both.est_con_mac, est, 6);
    tav_connectivity_node* b = tav_api_connectivity_manager_add(&both);
    EXPECT_EQ(b->cmp_con_mac[1], 0xaa);
    EXPECT_EQ(tav_api_connectivity_manager_del_by_cur_node(z), 0);
    EXPECT_EQ(tav_api_connectivity_manager_del_by_cur_node(z == a ? b : reinterpret_cast<tav_connectivity_node*>(&rec)), -1);
    tav_api_connectivity_manager_del_all();
    EXPECT_EQ(mc.con_count, 0);
    EXPECT_EQ(mc.con_head, nullptr);
}
