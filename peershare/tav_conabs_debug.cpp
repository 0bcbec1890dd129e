// The layer's dumps: one line per field, at error priority. Nothing derived from the
// connection suffix is printed: not the suffix, the hashes, the payload strings or the
// passphrase.
#include <cstdio>
#include <cstring>

#include "tav_conabs_internal.h"
#include "tav_conabs_log.h"

namespace {

void Mac(const char* field, const uint8_t* m) {
    CONAB_ERR("%s[%02x:%02x:%02x:%02x:%02x:%02x]", field, m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Header, capability and tags of a payload; its ten hash bytes stay out.
void Payload(const char* which, const uint8_t* p) {
    CONAB_ERR("%s.header[%02x]", which, p[10]);
    CONAB_ERR("%s.tavrin_cap[%02x%02x%02x%02x]", which, p[11], p[12], p[13], p[14]);
    for (int i = 0; i < 4; ++i) CONAB_ERR("%s.tag%d[%02x%02x]", which, i, p[15 + 2 * i], p[16 + 2 * i]);
}

}  // namespace

extern "C" {

int THLDebugEscnData() {
    auto& d = tavrinEscnData;
    CONAB_ERR("status[%d]", d.status.load());
    CONAB_ERR("last_status[%d]", d.last_status);
    CONAB_ERR("sd_config.policy[%d]", d.sd_config.policy.load());
    Mac("sd_config.sd_target", d.sd_config.sd_target);
    for (int i = 0; i < 5; ++i) {
        char name[48];
        snprintf(name, sizeof name, "sd_config.sd_target_multi%d", i % 10);
        Mac(name, d.sd_config.sd_target_multi[i]);
    }
    CONAB_ERR("sd_config.sd_target_len[%d]", d.sd_config.sd_target_len);
    CONAB_ERR("sd_config.notified[%d]", d.sd_config.notified);
    CONAB_ERR("sd_config.invoked[%d]", d.sd_config.invoked.load());
    CONAB_ERR("sd_config.ispeer[%d]", d.sd_config.ispeer);
    CONAB_ERR("sd_config.sd_proceed[%d]", d.sd_config.sd_proceed);
    CONAB_ERR("sd_config.sd_proto_ver[%d]", d.sd_config.sd_proto_ver);
    CONAB_ERR("sd_config.tavrin_cap[%x]", d.sd_config.tavrin_cap);
    Mac("goAddr", d.goAddr);
    Mac("myMac", d.myMac);
    CONAB_ERR("p2p_neighbor_cnt[%d]", d.p2p_neighbor_cnt);
    CONAB_ERR("connection_trial_cnt[%d]", d.connection_trial_cnt);
    CONAB_ERR("be_go[%d]", d.be_go);
    CONAB_ERR("initialized[%d]", d.initialized);
    CONAB_ERR("trigger_stop[%d]", d.trigger_stop.load());
    CONAB_ERR("trigger_term[%d]", d.trigger_term.load());
    CONAB_ERR("ipc_fin[%d]", d.ipc_fin);
    CONAB_ERR("hsl_stopped[%d]", d.hsl_stopped.load());
    CONAB_ERR("shutdown_done[%d]", d.shutdown_done);
    CONAB_ERR("started[%d]", d.started);
    CONAB_ERR("trans_id[%d]", d.trans_id.load());
    CONAB_ERR("connection_type.method[%d]", d.connection_type.method);
    CONAB_ERR("max_sta[%d]", d.max_sta);
    CONAB_ERR("wifi_ssid[%s]", d.wifi_ssid);
    CONAB_ERR("tavrin_apptag_cnt[%d]", d.tavrin_apptag_cnt);
    CONAB_ERR("myname_rnd[%d]", d.myname_rnd);
    CONAB_ERR("opmode[%d]", d.opmode);
    CONAB_ERR("devtype[%d]", d.devtype);
    CONAB_ERR("wpas_sock[%d]", d.wpas_sock);
    CONAB_ERR("wpas_cb_sock[%d]", d.wpas_cb_sock);
    CONAB_ERR("last_wpa_sd_handle[%x]", d.last_wpa_sd_handle);
    CONAB_ERR("current_wpas_status[%d]", d.current_wpas_status);
    CONAB_ERR("wfd_config.enabled[%d]", d.wfd_config.enabled);
    CONAB_ERR("wfd_config.dev_info[%x]", d.wfd_config.dev_info);
    CONAB_ERR("wfd_config.ctrl_port[%d]", d.wfd_config.ctrl_port);
    CONAB_ERR("wfd_config.max_tput[%u]", d.wfd_config.max_tput);
    CONAB_ERR("sink_accept[%d]", d.sink_accept.load());
    CONAB_ERR("netifname[%s]", d.netifname);
    CONAB_ERR("wpas_intf_type[%d]", d.wpas_intf_type);
    CONAB_ERR("wpas_pid[%d]", d.wpas_pid);
    CONAB_ERR("safe_stop[%d]", d.safe_stop.load());
    return 0;
}

int THLDebugP2pNbr() {
    int i = 0;
    for (tav_conabs_nbr* n = tavrinEscnData.nbrs; n; n = n->next, ++i) {
        CONAB_ERR("neighbor[%d]", i);
        Mac("p2p_neighbor", n->p2p_neighbor);
        CONAB_ERR("dev_name[%s]", n->dev_name);
        CONAB_ERR("status[%d]", n->status);
        CONAB_ERR("devcap[%x] groupcap[%x] isgo[%d]", n->devcap, n->groupcap, n->isgo);
        CONAB_ERR("tavrin_enabled[%d] common_svc[%d] auth_passwd[%d]", n->tavrin_enabled, n->sd.common_svc,
                  n->sd.auth_passwd);
        CONAB_ERR("ver[%d] tavrin_cap[%x] lock[%d]", n->sd.ver, n->sd.tavrin_cap, n->sd.lock);
        CONAB_ERR("tid_req[%d] tid_req_ondemand[%d] tid_resp[%d]", n->sd.tid_req, n->sd.tid_req_ondemand, n->sd.tid_resp);
        CONAB_ERR("wfd_port[%d] wfd_max_thpt[%u] wfd_info[%x]", n->wfd_port, n->wfd_max_thpt, n->wfd_info);
        CONAB_ERR("connected[%d] ondemand_acked[%d]", n->connected, n->ondemand_acked);
        CONAB_ERR("sd_handle_str[%s]", n->sd_handle_str);
    }
    return 0;
}

int THLDebugSD_Req() {
    Payload("sd_req", tavrinEscnData.sd_req);
    return 0;
}

int THLDebugSD_Resp() {
    Payload("sd_resp", tavrinEscnData.sd_resp);
    return 0;
}

int THLDebugSD() {
    THLDebugSD_Req();
    THLDebugSD_Resp();
    return 0;
}

}  // extern "C"
