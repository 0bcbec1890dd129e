// RC4 and AES-128 decryption (FIPS-197), the ciphers of the security handler.
#include "pdfreader/pdf_security.h"

#include <cstring>

namespace {

uint8_t Times(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
        b >>= 1;
    }
    return r;
}

struct AesTables {
    uint8_t sbox[256];
    uint8_t inverse[256];
    AesTables() {
        for (int i = 0; i < 256; ++i) {
            uint8_t x = 0;
            if (i) {
                // The multiplicative inverse: x^254.
                uint8_t p = static_cast<uint8_t>(i);
                x = 1;
                for (int e = 0; e < 254; ++e) x = Times(x, p);
            }
            uint8_t s = x;
            for (int r = 1; r <= 4; ++r) s ^= static_cast<uint8_t>((x << r) | (x >> (8 - r)));
            s ^= 0x63;
            sbox[i] = s;
            inverse[s] = static_cast<uint8_t>(i);
        }
    }
};

const AesTables& Tables() {
    static const AesTables tables;
    return tables;
}

}  // namespace

void PDFRC4Key(uint8_t state[256], const uint8_t* key, int n) {
    for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
    if (n <= 0) return;
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + state[i] + key[i % n]);
        uint8_t t = state[i];
        state[i] = state[j];
        state[j] = t;
    }
}

void PDFRC4Crypt(uint8_t state[256], uint8_t* x, uint8_t* y, uint8_t* data, int n) {
    for (int i = 0; i < n; ++i) {
        *x = static_cast<uint8_t>(*x + 1);
        *y = static_cast<uint8_t>(*y + state[*x]);
        uint8_t t = state[*x];
        state[*x] = state[*y];
        state[*y] = t;
        data[i] ^= state[static_cast<uint8_t>(state[*x] + state[*y])];
    }
}

void PDFAesExpandDecrypt(PDFAesKey* key, const uint8_t raw[16]) {
    const AesTables& t = Tables();
    uint32_t* w = key->words;
    for (int i = 0; i < 4; ++i)
        w[i] = (uint32_t{raw[4 * i]} << 24) | (uint32_t{raw[4 * i + 1]} << 16) | (uint32_t{raw[4 * i + 2]} << 8) |
               raw[4 * i + 3];
    uint8_t rcon = 1;
    for (int i = 4; i < 44; ++i) {
        uint32_t v = w[i - 1];
        if (i % 4 == 0) {
            v = (v << 8) | (v >> 24);
            v = (uint32_t{t.sbox[v >> 24]} << 24) | (uint32_t{t.sbox[(v >> 16) & 255]} << 16) |
                (uint32_t{t.sbox[(v >> 8) & 255]} << 8) | t.sbox[v & 255];
            v ^= uint32_t{rcon} << 24;
            rcon = Times(rcon, 2);
        }
        w[i] = w[i - 4] ^ v;
    }
}

void PDFAesDecryptBlock(const PDFAesKey* key, const uint8_t in[16], uint8_t out[16]) {
    const AesTables& t = Tables();
    uint8_t s[16];
    auto add_round = [&](int round) {
        for (int c = 0; c < 4; ++c) {
            uint32_t w = key->words[round * 4 + c];
            s[4 * c] ^= static_cast<uint8_t>(w >> 24);
            s[4 * c + 1] ^= static_cast<uint8_t>(w >> 16);
            s[4 * c + 2] ^= static_cast<uint8_t>(w >> 8);
            s[4 * c + 3] ^= static_cast<uint8_t>(w);
        }
    };
    memcpy(s, in, 16);
    add_round(10);
    for (int round = 9; round >= 0; --round) {
        // Inverse shift rows: row r moves r columns to the right.
        uint8_t u[16];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) u[4 * ((c + r) % 4) + r] = s[4 * c + r];
        for (int i = 0; i < 16; ++i) s[i] = t.inverse[u[i]];
        add_round(round);
        if (round == 0) break;
        for (int c = 0; c < 4; ++c) {
            uint8_t a0 = s[4 * c], a1 = s[4 * c + 1], a2 = s[4 * c + 2], a3 = s[4 * c + 3];
            s[4 * c] = Times(a0, 14) ^ Times(a1, 11) ^ Times(a2, 13) ^ Times(a3, 9);
            s[4 * c + 1] = Times(a0, 9) ^ Times(a1, 14) ^ Times(a2, 11) ^ Times(a3, 13);
            s[4 * c + 2] = Times(a0, 13) ^ Times(a1, 9) ^ Times(a2, 14) ^ Times(a3, 11);
            s[4 * c + 3] = Times(a0, 11) ^ Times(a1, 13) ^ Times(a2, 9) ^ Times(a3, 14);
        }
    }
    memcpy(out, s, 16);
}
