/* Shared-content table: one record per content an app sends or receives, the add,
 * delete, pause, resume and cancel actions, lookups with their one-entry caches, and the
 * transfer bitmaps as the table holds them. Everything here runs under the shared-content
 * lock group (tav_client_mutex_lock_related_meta); a record's TCP list also under
 * g_content_tcp_mutex. */
#pragma once

#include <stdio.h>

#include <cstdint>
#include <vector>

#include "tav_client_tcp.h"

#define TAV_META_ADD_BODY_LEN 1070
#define TAV_META_ACT_BODY_LEN 7
#define TAV_META_PATH_LEN 1024
#define TAV_META_MAX_SEGMENTS 200
#define TAV_BLOCKS_PER_SEGMENT 200
#define TAV_UNITS_PER_BLOCK 200
#define TAV_BITMAP_LEN 25
#define TAV_PBM_ENTRY 100
#define TAV_BLOCK_BYTES 283200ull
#define TAV_SEGMENT_UNITS 40000ull
#define TAV_PARTIAL_BLOCKS 50
#define TAV_MAX_PARTIAL_FILES 800

enum { TAV_META_TX = 1, TAV_META_RX = 2 };

enum {
    ENGINE_FAILURE_DISK_SHORTAGE = 20,
    ENGINE_FAILURE_PACKET_BODY_SIZE = 105,
    ENGINE_FAILURE_FILE_IS_USED = 106,
    ENGINE_FAILURE_NOT_FOUND_META_INFO = 107,
    ENGINE_FAILURE_EXISTS_META_INFO = 108,
    ENGINE_FAILURE_CANT_ACCESS_FILE = 110,
    ENGINE_FAILURE_INCORRECT_META_INFO = 111,
    ENGINE_FAILURE_EXCEEDS_MAXIMUM_ALLOWED = 112,
    ENGINE_FAILURE_CONFLICT_CONTENT = 113,
    ENGINE_FAILURE_EXCEEDS_MEMORY = 114,
    ENGINE_FAILURE_FILE_DOWNLOAD_COMPLETED = 115,
    ENGINE_FAILURE_SERVICE_NOT_SUPPORTED = 116,
    ENGINE_FAILURE_OVERLAP_CID = 117,
    ENGINE_FAILURE_PREPARE_FILE = 156,
    ENGINE_FAILURE_NOADDR_FROM_DUID = 181,
};

/* What the transfer keeps per content beside the bitmaps. */
struct tav_meta_stats {
    uint64_t bytes_recv;
    uint32_t p2p_units;
    int highest_block;
    uint8_t recv_state;
    int pace;
    uint8_t disk_full;
    uint8_t all_blocks_complete;
    uint8_t down_complete;
    uint8_t player_started;
    double stream_start;
    uint32_t stream_pos;
    double done_time;
    double last_progress;
    // For the statistics line: blocks up to the current one against the content's
    // blocks, in percent, and the shares of the received bytes that came in joined
    // exchanges and in this phone's own.
    double download_percent;
    double joined_ratio, own_ratio;
};

struct tav_meta {
    uint8_t deleted;
    uint8_t ref_count;
    tav_tcp_data_list tcp_list;
    uint32_t ctid;
    uint8_t paused;
    uint8_t remove_file;
    uint16_t app_tag;
    double change_time;
    uint64_t total_size;
    uint32_t cur_cid;
    uint8_t cur_sid;
    double stream_threshold;
    double rate;
    uint32_t cid_start, cid_end;
    uint8_t sid_start, sid_end;
    uint8_t pid_start, pid_end;
    uint16_t epsize;
    uint8_t mode;
    char file_name[TAV_META_PATH_LEN];
    char folder[TAV_META_PATH_LEN];
    uint8_t svckind;
    int fd;
    FILE* stream;
    FILE* partial[TAV_MAX_PARTIAL_FILES];
    uint8_t completed;
    uint8_t duid[16];
    uint32_t txid;
    uint8_t progress[13];  // CTID, bytes done (both big-endian), direction
    tav_meta_stats stats;
    uint8_t sbm[TAV_META_MAX_SEGMENTS][TAV_BITMAP_LEN];
    uint8_t* pbm[TAV_META_MAX_SEGMENTS];  // per segment: block entries of TAV_PBM_ENTRY bytes
    uint8_t all_ones[TAV_BITMAP_LEN];
    uint8_t sender_id[16];
    /* requesters served (numbers made from their MACs) */
    uint32_t req_hash[20];
    uint32_t req_ip[20];  // the address each last asked from (network order)
    uint8_t req_hash_n;
    uint32_t last_served;
    /* the block a player waits for (flag, segment, block) */
    uint8_t stream_req;
    uint32_t stream_req_cid;
    uint8_t stream_req_sid;
    tav_meta* next;
};

/* The table: records in insertion order; meta_count active ones; meta_cursor the index of
 * the active record the requester works on. */
extern tav_meta* meta_list;
extern int meta_count;
extern int meta_cursor;

/* Derived sizes of a record. */
uint32_t tav_api_sa_meta_manager_segments(const tav_meta* m);
int tav_api_sa_meta_manager_blocks_in_segment(const tav_meta* m, uint32_t segment);
int tav_api_sa_meta_manager_partial_count(const tav_meta* m);

/* Actions on an app message; each answers the app and returns the result (255: no such app,
 * no answer). */
int tav_api_sa_meta_manager_recv_add_meta_action(const uint8_t* message, int length);
int tav_api_sa_meta_manager_recv_del_meta_action(const uint8_t* message, int length);
int tav_api_sa_meta_manager_recv_resume_meta_action(const uint8_t* message, int length);
int tav_api_sa_meta_manager_recv_pause_meta_action(const uint8_t* message, int length);
int tav_api_sa_meta_manager_recv_cancel_meta_action(const uint8_t* message, int length);

/* Reserve operations: mark matching live records. 1 when one matched. tag 0xFFFF: all. */
int tav_api_sa_meta_manager_reserve_del(tav_meta* list, uint16_t tag, uint32_t ctid);
int tav_api_sa_meta_manager_reserve_resume(tav_meta* list, uint16_t tag, uint32_t ctid);
int tav_api_sa_meta_manager_reserve_pause(tav_meta* list, uint16_t tag, uint32_t ctid);
int tav_api_sa_meta_manager_reserve_remove_file(tav_meta* list, uint16_t tag, uint32_t ctid);
int tav_api_sa_meta_manager_reserve_del_all(tav_meta* list, uint16_t tag);
int tav_api_sa_meta_manager_reserve_resume_all(tav_meta* list, uint16_t tag);
int tav_api_sa_meta_manager_reserve_pause_all(tav_meta* list, uint16_t tag);
int tav_api_sa_meta_manager_reserve_remove_file_all(tav_meta* list, uint16_t tag);
int tav_api_sa_meta_manager_reserve_range_del(tav_meta* list, uint16_t tag, uint32_t segment);

/* Lookups. */
int tav_api_sa_meta_manager_get_num(tav_meta* list);
tav_meta* tav_api_sa_meta_manager_get_at(tav_meta* list, int index);
tav_meta* tav_api_sa_meta_manager_get_first(tav_meta* list);
tav_meta* tav_api_sa_meta_manager_get_next(tav_meta* record);
tav_meta* tav_api_sa_meta_manager_get_first_stat_pause(tav_meta* list);
tav_meta* tav_api_sa_meta_manager_get_next_stat_pause(tav_meta* record);
int tav_api_sa_meta_manager_get_index(tav_meta* list, const tav_meta* record);
int tav_api_sa_meta_manager_get_index_if_same_meta_info(tav_meta* list, const tav_meta* record);
tav_meta* tav_api_sa_meta_manager_search_all_by_content_id(tav_meta* list, uint32_t ctid);
tav_meta* tav_api_sa_meta_manager_search_by_apptag_and_cid(tav_meta* list, uint16_t tag, uint32_t segment);
tav_meta* tav_api_sa_meta_manager_search_all_by_apptag_and_cid(tav_meta* list, uint16_t tag, uint32_t segment);
tav_meta* tav_api_sa_meta_manager_search_by_name(tav_meta* list, const char* name);
/* The last live received streamed content named exactly text ("a.mp4" is not "aa.mp4"). */
tav_meta* tav_api_sa_meta_manager_search_match_name(tav_meta* list, const char* text);
tav_meta* tav_api_sa_meta_manager_get_content_if_compatibility_all(tav_meta* list, uint32_t ctid, uint8_t mode);
/* The block's 25-byte unit bitmap; null when segment or block lies outside the record. */
uint8_t* tav_api_sa_meta_manager_get_pbm(tav_meta* record, uint32_t segment, int block);
int tav_api_sa_meta_manager_is_exist_meta_info(tav_meta* list, const tav_meta* record);
int tav_api_sa_meta_manager_is_exist_conflict_content(tav_meta* list, const tav_meta* record);
int tav_api_sa_meta_manager_is_exist_compatibility_content_all(tav_meta* list, const tav_meta* record);
int tav_api_sa_meta_manager_is_can_remove_file(tav_meta* list, const tav_meta* record);
int tav_api_sa_meta_manager_is_using_file(tav_meta* list, const tav_meta* record);
int tav_api_sa_meta_manager_is_supported_service(int kind);
int tav_api_sa_meta_manager_is_streaming_service(const tav_meta* record);
int tav_api_sa_meta_manager_is_partial_save(const tav_meta* record);
int tav_api_sa_meta_manager_is_same_apptag(const tav_meta* record, uint16_t tag);
int tav_api_sa_meta_manager_is_same_file(const tav_meta* a, const tav_meta* b);
int tav_api_sa_meta_manager_is_using(const char* text);

/* Other operations. */
void tav_api_sa_meta_manager_add(tav_meta** list, tav_meta* record);
void tav_api_sa_meta_manager_add_ref(tav_meta* record);
void tav_api_sa_meta_manager_release(tav_meta* record);
void tav_api_sa_meta_manager_update_changed_time(tav_meta* record);
void tav_api_sa_meta_manager_update_other_meta(tav_meta* list, tav_meta* record);
int tav_api_sa_meta_manager_malloc_sbm(tav_meta* record);
int tav_api_sa_meta_manager_memcpy_sbm(tav_meta* to, const tav_meta* from);
void tav_api_sa_meta_manager_free_sbm(tav_meta* record);
void tav_api_sa_meta_manager_free_node(tav_meta** list, tav_meta* record, int force);
void tav_api_sa_meta_manager_del_all(tav_meta** list);
void tav_api_sa_meta_manager_garbage(tav_meta** list);
void tav_api_sa_meta_cur_delete_all_tcp_sock();
void tav_api_sa_meta_shutdown_all_tcp_sock_by_ip(uint32_t ip);
void tav_api_sa_meta_manager_show_all(tav_meta* list);
void tav_api_sa_meta_manager_rename_swap_file();
/* A record's progress as a 13-byte record (bytes done into it first). */
void tav_api_sa_meta_manager_set_progress(tav_meta* record, uint64_t bytes_done);

/* Files of a content when it is registered. */
int tav_client_check_local_availability(tav_meta* content, int receive);
int tav_client_load_library_file(tav_meta* content, int shared);
/* Size of the content's file "%s/%s"; -1 when it cannot be read. */
int64_t tav_client_content_file_size(const tav_meta* content);
/* Where a content being received is written until it is whole: its final path for a
 * streamed content (the player reads it there), else a name of its own beside it. */
void tav_client_receiving_path(const tav_meta* content, char* out, size_t size);
/* A content this phone is to receive that its folder already holds whole: marked complete
 * and reported so; false when it must be fetched. */
bool tav_client_take_whole_local_file(tav_meta* content);
/* Bit i of a transfer bitmap; the previous value. */
int tav_client_write_to_bitmap(uint8_t* map, int i);
