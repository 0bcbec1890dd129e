/* Registered apps: one record per app tag, newest first, between two sentinels. */
#pragma once

#include <cstdint>

enum { KIND_FS = 1, KIND_QX = 2, KIND_NFC = 3 };

struct tav_app_node {
    uint16_t app_tag;
    uint16_t app_port;
    char name[64];
    char phone_num[12];
    uint32_t app_pid;
    int app_sock;
    uint8_t app_stat;
    uint8_t reg_ueatid;
    char app_downPath[256];
    uint8_t app_hash[16];
    uint8_t pass_hash[16];
    uint32_t heartbeat_time;
    char app_msg[128];
    uint8_t rolling_ueatid;
    uint8_t con_type;
    uint8_t mode;
    uint8_t unregistered;
    tav_app_node* next;
};

extern tav_app_node* pAM_H;
extern tav_app_node* pAM_T;

int tav_api_app_reg_manager_create();
void tav_api_app_reg_manager_destroy();
tav_app_node* tav_api_app_reg_manager_add(const tav_app_node* record);
int tav_api_app_reg_manager_del_by_apptag(uint16_t tag);
void tav_api_app_reg_manager_del_all();
tav_app_node* tav_api_app_reg_manager_find_by_apptag(uint16_t tag);
uint16_t tav_api_app_reg_manager_find_by_apptag_rtn_port(uint16_t tag);
uint8_t tav_api_app_reg_manager_total_app_count();
uint8_t tav_api_app_reg_manager_get_current_ea_ueatid(tav_app_node* record);
void tav_api_app_reg_manager_show_all();
void tav_api_app_reg_manager_show_one(const tav_app_node* record);
