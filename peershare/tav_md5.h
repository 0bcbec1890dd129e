/* MD5 and HMAC-MD5 of the sharing engine: content ids and the group passphrase hash. */
#pragma once

#include <cstddef>
#include <cstdint>

struct MD5_CTX {
    uint32_t state[4];
    uint64_t bits;
    uint8_t buffer[64];
};

void MD5_init(MD5_CTX* ctx);
void MD5_update(MD5_CTX* ctx, const void* data, size_t length);
/* Writes the 16-byte digest and clears the context. */
void MD5_final(uint8_t digest[16], MD5_CTX* ctx);

struct HMAC_MD5_CTX {
    MD5_CTX inner;
    uint8_t ipad[64];
    uint8_t opad[64];
};

/* A key longer than 64 bytes is cut to its first 64 (peers derive the same value). */
void hmac_md5_init_limK_to_64(const uint8_t* key, size_t length, HMAC_MD5_CTX* ctx);
void hmac_md5_update(const void* data, size_t length, HMAC_MD5_CTX* ctx);
void hmac_md5_final(uint8_t digest[16], HMAC_MD5_CTX* ctx);
