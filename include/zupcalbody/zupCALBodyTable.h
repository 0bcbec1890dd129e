/* The entry table a player engine gets from a codec body with GetHandle, and the Dec
 * result bits all bodies share. Every argument is 32 bits wide except pointers: ids,
 * time stamps, flags, the instance and statuses unsigned, lengths and sizes signed. */
#ifndef ZUPCALBODY_TABLE_H
#define ZUPCALBODY_TABLE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of the word Dec's result pointer designates. */
enum {
    ZUPCAL_DEC_FAILED = 1,     /* the call failed */
    ZUPCAL_DEC_READY = 2,      /* a picture is ready: GetOutput returns it */
    ZUPCAL_DEC_CONSUMED = 4,   /* the input frame was decoded or dropped */
    ZUPCAL_DEC_HEVC_BIT3 = 8,  /* HEVC body only */
    ZUPCAL_DEC_HEVC_BIT4 = 16,
};

typedef struct zupCALBodyTable {
    uint32_t (*GetProperty)(uint32_t id, uint32_t* value, uint32_t instance);
    uint32_t (*SetProperty)(uint32_t id, uint32_t value, uint32_t instance);
    uint32_t (*Init)(uint32_t codec_type, uint8_t* config, int32_t config_length, uint8_t* enhanced,
                     int32_t enhanced_length, int32_t reserved, int32_t* width, int32_t* height,
                     int32_t* pitch, void* user_data, uint32_t* instance);
    uint32_t (*Close)(uint32_t instance);
    uint32_t (*Dec)(uint8_t* frame, int32_t length, uint32_t dts, uint32_t pts, uint32_t flags,
                    uint32_t* result, uint32_t instance);
    uint32_t (*GetOutput)(uint8_t** y, uint8_t** u, uint8_t** v, uint32_t* time_stamp, uint32_t instance);
    uint32_t (*Reset)(uint32_t instance);
    uint32_t (*GetInfo)(uint32_t id, uint32_t* value, uint32_t instance);
} zupCALBodyTable;

/* The table, allocated with malloc (null when that fails); hand it back to CloseHandle. */
typedef zupCALBodyTable* (*zupCALBody_GetHandleFn)(void);
typedef void (*zupCALBody_CloseHandleFn)(zupCALBodyTable* table);

#ifdef __cplusplus
}
#endif

#endif
