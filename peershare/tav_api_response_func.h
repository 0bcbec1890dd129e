/* Answers to app requests; tag and ueatid are those of the request. 0 when sent. */
#pragma once

#include <cstdint>

int tav_api_ea_manual_send_com_rslt_resp(const uint8_t* request, uint8_t answer_type, uint8_t result);
int tav_api_ea_manual_send_match_ip_resp(const uint8_t* request, uint8_t answer_type, uint32_t address);
int tav_api_ea_manual_send_register_resp(const uint8_t* request, uint8_t result);
int tav_api_ea_manual_send_status_resp(const uint8_t* request);
int tav_api_ea_manual_send_nbr_resp(const uint8_t* request, int length);
int tav_api_ea_manual_send_progress_resp(const uint8_t* request, int length);
int tav_api_ea_manual_send_version_resp(const uint8_t* request);

#define TAV_NBR_RECORD_LEN 170
#define TAV_NBR_MAX_RECORDS 100
void tav_api_format_own_nbr_record(const uint8_t hash[16], const char* app_msg, uint8_t out[TAV_NBR_RECORD_LEN],
                                   uint16_t tag);
