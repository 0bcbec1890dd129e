#include "tav_api_app_reg_manager.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "tav_client.h"

tav_app_node* pAM_H = nullptr;
tav_app_node* pAM_T = nullptr;

// Walks and removals both hold the app-list mutex (recursive, so a walk may call a
// lookup), so no reader sees a record being freed.
using Hold = std::lock_guard<std::recursive_mutex>;

int tav_api_app_reg_manager_create() {
    Hold hold(g_app_list_mutex);
    pAM_H = static_cast<tav_app_node*>(calloc(1, sizeof(tav_app_node)));
    pAM_T = static_cast<tav_app_node*>(calloc(1, sizeof(tav_app_node)));
    if (pAM_H == nullptr || pAM_T == nullptr) {
        free(pAM_H);
        free(pAM_T);
        pAM_H = pAM_T = nullptr;
        TAV_ERROR_EXIT("error exit");
        return -1;
    }
    pAM_H->next = pAM_T;
    pAM_T->next = pAM_T;
    return 0;
}

void tav_api_app_reg_manager_destroy() {
    Hold hold(g_app_list_mutex);
    free(pAM_H);
    free(pAM_T);
    pAM_H = pAM_T = nullptr;
}

tav_app_node* tav_api_app_reg_manager_add(const tav_app_node* record) {
    if (record == nullptr) {
        tav_log("[#NG]param error[0x%x]", 0);
        return nullptr;
    }
    Hold hold(g_app_list_mutex);
    if (pAM_H == nullptr) return nullptr;
    tav_app_node* node = static_cast<tav_app_node*>(malloc(sizeof(tav_app_node)));
    if (node == nullptr) {
        TAV_ERROR_EXIT("error exit");
        return nullptr;
    }
    *node = *record;
    node->next = pAM_H->next;
    pAM_H->next = node;
    return node;
}

namespace {
void FreeNode(tav_app_node* node) {
    if (node->app_sock > 0) close(node->app_sock);
    free(node);
}
}  // namespace

int tav_api_app_reg_manager_del_by_apptag(uint16_t tag) {
    Hold hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pD is null[%s:%d]\n", __func__, __LINE__);
        return -1;
    }
    for (tav_app_node* prev = pAM_H; prev->next != pAM_T; prev = prev->next) {
        tav_app_node* node = prev->next;
        if (node->app_tag == tag) {
            prev->next = node->next;
            if (mc.cur_app == node) mc.cur_app = nullptr;
            FreeNode(node);
            return 0;
        }
    }
    return -1;
}

void tav_api_app_reg_manager_del_all() {
    Hold hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pD is null[%s:%d]\n", __func__, __LINE__);
        return;
    }
    tav_app_node* node = pAM_H->next;
    while (node != pAM_T) {
        tav_app_node* next = node->next;
        FreeNode(node);
        node = next;
    }
    pAM_H->next = pAM_T;
    mc.cur_app = nullptr;
}

tav_app_node* tav_api_app_reg_manager_find_by_apptag(uint16_t tag) {
    Hold hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pF is null[%s:%d]\n", __func__, __LINE__);
        return nullptr;
    }
    for (tav_app_node* node = pAM_H->next; node != pAM_T; node = node->next)
        if (node->app_tag == tag) return node;
    return nullptr;
}

uint16_t tav_api_app_reg_manager_find_by_apptag_rtn_port(uint16_t tag) {
    Hold hold(g_app_list_mutex);
    tav_app_node* node = tav_api_app_reg_manager_find_by_apptag(tag);
    return node ? node->app_port : 0;
}

uint8_t tav_api_app_reg_manager_total_app_count() {
    Hold hold(g_app_list_mutex);
    if (pAM_H == nullptr) {
        tav_log("pC is null[%s:%d]\n", __func__, __LINE__);
        return 0;
    }
    unsigned n = 0;
    for (tav_app_node* node = pAM_H->next; node != pAM_T; node = node->next) ++n;
    return uint8_t(n);
}

uint8_t tav_api_app_reg_manager_get_current_ea_ueatid(tav_app_node* record) {
    Hold hold(g_app_list_mutex);
    if (record->rolling_ueatid < 100 || record->rolling_ueatid > 199) {
        record->rolling_ueatid = 101;
        return 100;
    }
    uint8_t now = record->rolling_ueatid;
    record->rolling_ueatid = now == 199 ? 100 : uint8_t(now + 1);
    return now;
}

namespace {
void ShowFields(const char* p, const tav_app_node* n) {
    tav_log("%s->name[%s]\n", p, n->name);
    tav_log("%s->phone_num[%s]\n", p, n->phone_num);
    tav_log("%s->app_pid[%d]\n", p, int(n->app_pid));
    tav_log("%s->app_sock[%d]\n", p, n->app_sock);
    tav_log("%s->app_tag[0x%x]\n", p, n->app_tag);
    tav_log("%s->app_port[%d]\n", p, n->app_port);
    tav_log("%s->app_stat[%d]\n", p, n->app_stat);
    tav_log("%s->app_downPath[%s]\n", p, n->app_downPath);
    tav_log("%s->app_msg[%s]\n", p, n->app_msg);
}
}  // namespace

void tav_api_app_reg_manager_show_one(const tav_app_node* record) {
    tav_log("##### current node[%p] #####\n", static_cast<const void*>(record));
    ShowFields("pNode", record);
    tav_log("##### current node[%p] #####\n", static_cast<const void*>(record));
}

void tav_api_app_reg_manager_show_all() {
    Hold hold(g_app_list_mutex);
    if (pAM_H == nullptr) return;
    for (tav_app_node* node = pAM_H->next; node != pAM_T; node = node->next) {
        tav_log("##### current node[%p] #####\n", static_cast<void*>(node));
        ShowFields("pC", node);
        tav_log("##### current node[%p] #####\n", static_cast<void*>(node));
    }
}
