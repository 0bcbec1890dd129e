// Registration, settings, unregistration and heartbeat of apps.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_client.h"
#include "tav_conabs.h"
#include "tav_md5.h"
#include "tav_peer_tables.h"

namespace {

using AppHold = std::lock_guard<std::recursive_mutex>;

constexpr int kRegLen = 667;      // whole register request
constexpr int kSettingLen = 663;  // whole settings request
constexpr int kTokenMax = 255;

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void CopyText(char* dst, size_t size, const char* src) { snprintf(dst, size, "%s", src); }

int GetOptSetting(const std::vector<std::string>& tokens, const char* option) {
    size_t n = strlen(option);
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].compare(0, n, option) == 0) return int(i);
    return -1;
}

// The announced number of tab-separated tokens; false (record untouched) when fewer exist
// or one is longer than a token may be.
bool MakeStrToArgvSetting(const char* text, int count, std::vector<std::string>* tokens) {
    std::vector<std::vector<char>> storage(size_t(count), std::vector<char>(kTokenMax + 1));
    std::vector<char*> slots;
    for (auto& s : storage) slots.push_back(s.data());
    if (tav_util_string_to_argv(text, "\t", count, slots.data(), kTokenMax + 1) < 0) return false;
    for (char* s : slots) tokens->emplace_back(s);
    return true;
}

// Applies the setting tokens to the record; -1 when the tokens are missing.
int SettingParameterProcessing(const uint8_t* text_area, int area_len, int count, tav_app_node* rec) {
    std::string text(reinterpret_cast<const char*>(text_area), size_t(area_len));
    text = text.c_str();  // NUL-terminated at its end
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    tav_util_rtrim(buf.data());
    std::vector<std::string> tokens;
    if (!MakeStrToArgvSetting(buf.data(), count, &tokens)) return -1;
    tav_app_node next = *rec;
    auto value = [&](const char* option, std::string* out) {
        int i = GetOptSetting(tokens, option);
        if (i < 0 || size_t(i + 1) >= tokens.size() || tokens[size_t(i) + 1].empty()) return false;
        *out = tokens[size_t(i) + 1];
        return true;
    };
    std::string v;
    if (value("-name", &v)) CopyText(next.name, sizeof next.name, v.c_str());
    if (value("-num", &v)) CopyText(next.phone_num, sizeof next.phone_num, v.c_str());
    int pid_at = GetOptSetting(tokens, "-pid");
    if (pid_at >= 0) {
        if (!value("-pid", &v)) {
            TAV_ERROR_EXIT("Where is Pid?");
            return -1;
        }
        next.app_pid = uint32_t(strtoul(v.c_str(), nullptr, 10));
    }
    if (value("-port", &v)) next.app_port = uint16_t(strtoul(v.c_str(), nullptr, 10));
    if (value("-down", &v)) CopyText(next.app_downPath, sizeof next.app_downPath, v.c_str());
    if (value("-pass", &v)) tav_util_convert_string_to_md5(v.substr(0, 256).c_str(), next.pass_hash);
    if (value("-rtype", &v)) {
        next.con_type = strcasecmp(v.c_str(), "FS") == 0    ? KIND_FS
                        : strcasecmp(v.c_str(), "QX") == 0  ? KIND_QX
                        : strcasecmp(v.c_str(), "NFC") == 0 ? KIND_NFC
                                                            : 0;
    }
    if (next.con_type == KIND_NFC && value("-mode", &v))
        next.mode = strcasecmp(v.c_str(), "S") == 0 ? 1 : strcasecmp(v.c_str(), "R") == 0 ? 2 : 0;
    *rec = next;
    return 0;
}

void RenewHslParameters(const uint8_t pass_hash[16], uint16_t tag) {
    std::lock_guard<std::mutex> hold(g_hsl_param_mutex);
    memset(mc.hsl_init_hash, 0, sizeof mc.hsl_init_hash);
    mc.hsl_app_tag = 0;
    memcpy(mc.hsl_init_hash, pass_hash, 10);
    mc.hsl_app_tag.store(tag);
}

void TrimmedMessage(const uint8_t* src, char out[128]) {
    memcpy(out, src, 127);
    out[127] = '\0';
    tav_util_rtrim(out);
}

}  // namespace

void tav_client_refresh_app_count() { mc.app_count = tav_api_app_reg_manager_total_app_count(); }

int tav_client_app_register_req_act(const uint8_t* req, int length) {
    if (length < kRegLen - 1) return -1;
    tav_com_head h;
    tav_api_read_com_head(req, &h);
    AppHold hold(g_app_list_mutex);
    uint32_t pid = Be32(req + 6);
    tav_app_node* existing = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (existing != nullptr) {
        if (existing->app_pid != pid) return -1;
        existing->reg_ueatid = h.ueatid;
        tav_client_refresh_app_count();
        std::lock_guard<std::mutex> c(g_cur_app_mutex);
        mc.cur_app = existing;
        return 0;
    }
    tav_app_node rec{};
    if (req[154] > 0 && SettingParameterProcessing(req + 155, kRegLen - 1 - 155, req[154], &rec) < 0) rec = {};
    rec.app_pid = pid;
    rec.app_sock = -1;
    rec.app_tag = h.app_tag;
    rec.app_stat = 0;
    rec.reg_ueatid = h.ueatid;
    TrimmedMessage(req + 26, rec.app_msg);
    memcpy(rec.app_hash, req + 10, 16);
    memcpy(mc.host_duid, req + 10, 16);
    tav_app_node* stored = tav_api_app_reg_manager_add(&rec);
    if (stored == nullptr) return -1;
    {
        std::lock_guard<std::mutex> c(g_cur_app_mutex);
        mc.cur_app = stored;
    }
    tav_client_refresh_app_count();
    tav_log("[REG] COUNT[%d]:PID[%d]:TAG[0x%x]\n", mc.app_count.load(), int(pid), h.app_tag);
    RenewHslParameters(stored->pass_hash, h.app_tag);
    return 0;
}

int tav_client_app_setting_req_act(const uint8_t* req, int length) {
    if (length < kSettingLen - 1) return -1;
    tav_com_head h;
    tav_api_read_com_head(req, &h);
    AppHold hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (app == nullptr) return -1;
    uint8_t old_pass[16];
    memcpy(old_pass, app->pass_hash, 16);
    if (req[150] > 0) SettingParameterProcessing(req + 151, kSettingLen - 1 - 151, req[150], app);
    app->app_tag = h.app_tag;
    char msg[128];
    TrimmedMessage(req + 22, msg);
    if (strcmp(msg, app->app_msg) != 0) {
        memcpy(app->app_msg, msg, sizeof msg);
        if (tav_client_get_bcn_status() > BCN_STAT_STOP) tav_client_set_bcn_status(BCN_STAT_CHANGED);
    }
    memcpy(app->app_hash, req + 6, 16);
    if (memcmp(old_pass, app->pass_hash, 16) != 0) {
        if (tav_client_get_bcn_status() < BCN_STAT_START) {
            tav_log("[#CHK] INIT STAT. SKIP BYE SET\n");
        } else {
            tav_log("[#BYE] NOT INIT STAT. BYE SET\n");
            tav_client_byemsg_app(app);
        }
        tav_client_refresh_password_apptags_hsl_looip(app);
        tav_api_neighbor_manager_del_all();
        RenewHslParameters(app->pass_hash, h.app_tag);
    }
    tav_log("[SET] COUNT[%d]:PID[%d]:TAG[0x%x]\n", mc.app_count.load(), int(app->app_pid), h.app_tag);
    return 0;
}

void tav_app_exit_info_reset() {
    AppHold hold(g_app_list_mutex);
    if (pAM_H == nullptr || pAM_H->next == pAM_T) {
        tav_log("pC is null[%s:%d]\n", __func__, __LINE__);
        return;
    }
    for (tav_app_node* a = pAM_H->next; a != pAM_T; a = a->next) a->unregistered = 0;
    tav_log("reset app exit info\n");
}

void tav_client_refresh_password_apptags_hsl_looip(tav_app_node* app) {
    if (app == nullptr) {
        TAV_WARN("param error");
        return;
    }
    tav_log("[#PWD CHG]SET FSM\n");
    mc.fsm_status = TAVRIN_NOT_ASSOC;
    tav_log("[#PWD CHG]call THLRemoveGroup\n");
    THLRemoveGroup();
    tav_log("[#PWD CHG]call THLSetSdAuthPin\n");
    // The passphrase hash never reaches the log.
    tav_log("[#PWD CHG]HASH[<%d bytes>]\n", 10);
    int r = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        r = THLSetSdAuthPin(app->pass_hash, 10);
        if (r == 0) {
            tav_log("THLSetSdAuthPin is success[%d]\n", r);
            tav_app_exit_info_reset();
            return;
        }
        tav_log("THLSetSdAuthPin is not success[%d]. retry\n", r);
        platform::SleepMillis(500);
    }
    tav_log("THLSetSdAuthPin is not success[%d]. exit!\n", r);
    TAV_ERROR_EXIT("THLSetSdAuthPin is not good");
}

int tav_client_app_unregister_req_act(const uint8_t* req, int) {
    tav_com_head h;
    tav_api_read_com_head(req, &h);
    mc.fast_unreg = 1;
    {
        AppHold hold(g_app_list_mutex);
        tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
        if (app != nullptr) {
            tav_log("[#UNREG] COUNT[%d]:PID[%d]:TAG[0x%x]\n", mc.app_count.load() - 1, int(app->app_pid), h.app_tag);
            tav_client_byemsg_app(app);
            uint16_t port = app->app_port;
            uint8_t result = tav_api_app_reg_manager_del_by_apptag(h.app_tag) == 0 ? 0 : TAV_RSLT_UNREG_FAILED;
            {
                std::lock_guard<std::mutex> c(g_cur_app_mutex);
                mc.cur_app = nullptr;
            }
            tav_client_refresh_app_count();
            if (tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_APP_UNREG_RESP, h.ueatid, h.app_tag, 1, &result,
                                                              port, 0) != 0)
                TAV_WARN("[#NG] fail to send packet [%d]", h.app_tag);
            tav_log("=== [#STOP THL]UNREG DISCONNECT ===\n");
            tav_log("NOT DEL GO IN HALF\n");
            std::lock_guard<std::mutex> n(g_network_reset_mutex);
            tav_client_reset_network_stat();
        } else {
            tav_log("[#UNREG] not found app_node\n");
            tav_client_refresh_app_count();
        }
    }
    if (mc.app_count.load() == 0) {
        tav_log("[#UNREG] OK UNREG\n");
        tav_log("[#UNREG] S FAST STOP HSL\n");
        THLStopHSL_SAFE();
        for (int i = 0; i < 25 && !mc.hsl_fin.load(); ++i) {
            tav_log("WAIT HSL FIN SIGNAL[%d]\n", i);
            platform::SleepMillis(100);
        }
        if (mc.hsl_fin.load()) tav_log("### FOUND HSL FIN!!! ###\n");
        tav_log("[#UNREG] E FAST STOP HSL\n");
        tav_client_request_stop(999);
    }
    tav_log("[#UNREG] BYE UNREG\n");
    return 0;
}

int tav_client_app_heart_beat_req_act(const uint8_t* req, int) {
    tav_com_head h;
    tav_api_read_com_head(req, &h);
    AppHold hold(g_app_list_mutex);
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(h.app_tag);
    if (app == nullptr) return -1;
    app->heartbeat_time = uint32_t(time(nullptr));
    return 0;
}

void tav_client_watchdog_all_apps() {
    static int checks = 0;
    if (mc.stop_flag.load()) return;
    AppHold hold(g_app_list_mutex);
    if (tav_api_app_reg_manager_total_app_count() == 0) {
        timeval now;
        gettimeofday(&now, nullptr);
        if (now.tv_sec - mc.start_time.tv_sec >= 5) {
            ++checks;
            tav_log("Watchdog : APPLICATION IS UNREGISTERED - check cnt[%d]\n", checks);
            if (checks > 3) {
                fprintf(stderr, "[ %s():%d ] [#NORMAL_EXIT]Watchdog : APPLICATION IS UNREGISTERED. DOWN ENGINE!\n",
                        __func__, __LINE__);
                tav_client_request_stop(SIGTERM);
            }
        }
        return;
    }
    if (pAM_H == nullptr) return;
    bool removed = false;
    for (tav_app_node* a = pAM_H->next; a != pAM_T;) {
        tav_app_node* next = a->next;
        char proc[32];
        snprintf(proc, sizeof proc, "/proc/%u", a->app_pid);
        if (a->app_pid != 1 && access(proc, F_OK) != 0) {
            tav_log("[#APP Watchdog] APPLICATION[0x%x] IS DOWN\n", a->app_tag);
            tav_api_send_local_udp_pkt_with_com_head_port(EA_INTF_APP_WATCHDOG, 255, a->app_tag, 0, nullptr,
                                                          a->app_port, 0);
            tav_client_byemsg_app(a);
            tav_api_app_reg_manager_del_by_apptag(a->app_tag);
            removed = true;
        }
        a = next;
    }
    if (removed && tav_api_app_reg_manager_total_app_count() == 0) {
        mc.exit_cause = TAV_EXIT_APP_DEAD;
        TAV_ERROR_EXIT("app down");
    }
}
