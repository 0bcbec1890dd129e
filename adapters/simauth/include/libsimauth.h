/* Synchronous access to the USIM through the "usim_service" local socket: the IMSI, UMTS
 * AKA authentication, the MNC length and the UICC application types. One request at a
 * time; each waits at most about 5 seconds for its reply. */
#ifndef LIBSIMAUTH_H
#define LIBSIMAUTH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LIBSIMAUTH_API __attribute__((visibility("default")))

/* One reply: its data bytes, their count and the server's error code. */
typedef struct libsimauth_reply {
    const uint8_t* data;
    int length;
    int error;
} libsimauth_reply;

typedef void (*libsimauth_callback)(const libsimauth_reply* reply);

/* Sends the test request; the reply goes to callback on the reader thread. A descriptor
 * of the connection that the caller owns (and closes; the library closes only its own),
 * or -1. */
LIBSIMAUTH_API int libsimauth_get_test(libsimauth_callback callback);
/* The reply's error code, its data in dest (sized by the caller, at most 65,536 bytes)
 * and its length in *length; -1 when no reply came. */
LIBSIMAUTH_API int libsimauth_get_imsi(uint8_t* dest, int* length);
LIBSIMAUTH_API int libsimauth_umts_auth(const uint8_t* rand_bytes, int rand_count, const uint8_t* autn, int autn_count,
                         uint8_t* dest, int* length);
/* 2 or 3, else -1. */
LIBSIMAUTH_API int libsimauth_get_mnc_length(void);
LIBSIMAUTH_API int libsimauth_get_uicc_apptypes(void);
/* The callback of the waiting requests. */
LIBSIMAUTH_API void onResponseCallback(const libsimauth_reply* reply);

#ifdef __cplusplus
}
#endif

#endif
