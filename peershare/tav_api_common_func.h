/* App messages: the 6-byte common head, the message types, the send operations, the
 * alarms and the heartbeat. */
#pragma once

#include <cstdint>

#define TAV_COM_HEAD_LEN 6

struct tav_com_head {
    uint8_t type;
    uint8_t ueatid;
    uint16_t app_tag;
    uint16_t body_len;
};

void tav_api_read_com_head(const uint8_t* message, tav_com_head* head);
void tav_api_write_com_head(uint8_t* message, const tav_com_head* head);

enum {
    AE_INTF_APP_REG_REQ = 101,
    EA_INTF_APP_REG_RESP = 102,
    AE_INTF_APP_UNREG_REQ = 103,
    EA_INTF_APP_UNREG_RESP = 104,
    AE_INTF_APP_SETTING_REQ = 105,
    EA_INTF_APP_SETTING_RESP = 106,
    AE_INTF_APP_STATUS_REQ = 107,
    EA_INTF_APP_STATUS_RESP = 108,
    AE_INTF_APP_HEARTBEAT_NOACK = 109,
    EA_INTF_ENGINE_HEARTBEAT = 110,
    AE_INTF_NEIGHBOR_REQ = 111,
    EA_INTF_NEIGHBOR_RESP = 112,
    EA_INTF_NEIGHBOR_NOTI = 113,
    AE_INTF_PROGRESS_REQ = 114,
    EA_INTF_PROGRESS_RESP = 115,
    AE_INTF_ADD_META_REQ = 120,
    AE_INTF_DEL_META_REQ = 122,
    AE_INTF_RESUME_META_REQ = 124,
    AE_INTF_PAUSE_META_REQ = 126,
    AE_INTF_CANCEL_META_REQ = 128,
    EA_INTF_AUTO_TX_PROGRESS = 137,
    AE_INTF_LOCAL_PROGRESS_COMPLETED_ACK = 139,
    AE_INTF_REMOTE_PROGRESS_COMPLETED_ACK = 141,
    AE_INTF_ACTIVE_APP_REQ = 142,
    EA_INTF_ACTIVE_APP_RESP = 143,
    AE_INTF_INACTIVE_APP_REQ = 144,
    EA_INTF_INACTIVE_APP_RESP = 145,
    AE_INTF_ENGINE_VERSION_REQ = 146,
    EA_INTF_ENGINE_VERSION_RESP = 147,
    EA_INTF_ERROR_ENGINE_EXIT = 150,
    EA_INTF_WARN_ENGINE_ALRM = 151,
    EA_INTF_APP_WATCHDOG = 153,
    AE_INTF_SCAN_AP_LIST_REQ = 154,
    EA_INTF_SCAN_AP_LIST_RESP = 155,
    EA_INTF_SCAN_AP_LIST_RESULT = 156,
    AE_INTF_SELECT_AP_INFO_ACK = 157,
    AE_INTF_CONNECTED_AP_REQ = 158,
    EA_INTF_CONNECTED_AP_RESP = 159,
    AE_INTF_STREAMING_PROGRESS_NOTI = 160,
    AE_INTF_MATCH_IP_REQ = 161,
    EA_INTF_MATCH_IP_RESP = 162,
    AE_INTF_CONNECT_DEVICE_REQ = 163,
    EA_INTF_CONNECT_DEVICE_RESP = 164,
    AE_INTF_DISCONNECT_DEVICE_REQ = 165,
    EA_INTF_DISCONNECT_DEVICE_RESP = 166,
    AE_INTF_DEVICE_SCAN_LIST_REQ = 167,
    AE_INTF_DEVICE_INFO_ACK = 170,
    AE_INTF_CONNECTION_EVENT_ACK = 172,
    EA_INTF_ENGINE_STATUS = 176,
    AE_INTF_SEND_TO_TCPMSG_REQ = 240,
    EA_INTF_SEND_TO_TCPMSG_ACK = 242,
    AE_INTF_RECV_FROM_TCPMSG_ACK = 243,
    AE_INTF_TCPMSG_ERROR_ACK = 245,
    EA_INTF_TRANSDATA_ERROR = 246,
    AE_INTF_TRANSDATA_ERROR_ACK = 247,
    AE_INTF_ALARM_ACK = 248,
};

/* Result bytes. */
enum {
    TAV_RSLT_OK = 0,
    TAV_RSLT_EMPTY_LIST = 1,
    TAV_RSLT_REG_REFUSED = 141,
    TAV_RSLT_UNREG_FAILED = 142,
    TAV_RSLT_SETTING_REFUSED = 143,
    TAV_RSLT_NOT_REGISTERED = 168,
    TAV_RSLT_TCPMSG_NOT_TAKEN = 170,
};

#define TAV_DEFAULT_APP_PORT 11100

/* Send operations: 0 sent; -1 body missing, -2 no memory, -3 no socket, -4 short send. */
int tav_api_send_local_udp_pkt_with_com_head_port(uint8_t type, uint8_t ueatid, uint16_t tag, uint16_t body_len,
                                                  const uint8_t* body, uint16_t port, int broadcast);
int tav_api_send_local_udp_pkt_with_com_head_port_push_queue(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                             uint16_t body_len, const uint8_t* body,
                                                             uint16_t port, int broadcast, int keep);
int tav_api_send_local_udp_pkt_with_com_head_port_sock(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                       uint16_t body_len, const uint8_t* body);
int tav_api_send_remote_udp_pkt_with_com_head_port_ip(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                      uint16_t body_len, const uint8_t* body, uint32_t ip,
                                                      uint16_t port);
int tav_api_send_remote_udp_pkt_with_com_head_port_ip_push_queue(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                                 uint16_t body_len, const uint8_t* body,
                                                                 uint32_t ip, uint16_t port, int keep);
int tav_api_send_remote_tcp_pkt_with_com_head_port_ip(uint8_t type, uint8_t ueatid, uint16_t tag,
                                                      uint16_t body_len, const uint8_t* body, uint32_t ip,
                                                      uint16_t port);

/* Alarms and heartbeat. */
int tav_api_send_engine_error_alarm2all(const char* message, const char* function, int line);
int tav_api_send_engine_warning_alarm(uint16_t tag, uint8_t error, char kind, const uint8_t id[16],
                                      const char* text, int line);
int tav_api_send_engine_warning_msgset_alarm(uint16_t tag, uint8_t error, char kind, const uint8_t id[16],
                                             const char* text);
int tav_api_send_engine_warning_alarm2all(uint8_t error, char kind, const char* text, int line);
int tav_api_send_engine_heartbeat2all();
/* 246 to the content's app (direction 1 sent, 2 received), kept for resend. */
int tav_api_send_transfer_file_error_alarm(uint16_t tag, uint32_t ctid, uint8_t direction, const uint8_t id1[16],
                                           const uint8_t id2[16], const char* name, int line);
