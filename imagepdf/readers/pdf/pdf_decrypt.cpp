// The decryption stream and the file key of the standard security handler. Keys and
// passwords stay in memory only as long as the call needs them, and are never logged.
#include "pdfreader/pdf_md5.h"
#include "pdfreader/pdf_security.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_try.h>
#include <klimage/kl_error.h>

#include <cstring>

namespace {

const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The password padded (or cut) to 32 bytes.
void Pad(const uint8_t* password, int n, uint8_t out[32]) {
    if (n > 32) n = 32;
    if (n > 0) memcpy(out, password, static_cast<size_t>(n));
    memcpy(out + n, kPadding, static_cast<size_t>(32 - n));
}

void Wipe(void* p, size_t n) {
    volatile uint8_t* b = static_cast<volatile uint8_t*>(p);
    while (n--) *b++ = 0;
}

// RC4 of 32 bytes in place, once (revision 2) or twenty times with the key xor 19..0
// (decrypting) or 0..19 (encrypting).
void RC4Passes(uint8_t data[32], const uint8_t* key, int key_length, int revision, bool decrypt) {
    uint8_t state[256], pass_key[16];
    if (revision == 2) {
        uint8_t x = 0, y = 0;
        PDFRC4Key(state, key, key_length);
        PDFRC4Crypt(state, &x, &y, data, 32);
    } else {
        for (int step = 0; step < 20; ++step) {
            int i = decrypt ? 19 - step : step;
            for (int j = 0; j < key_length; ++j) pass_key[j] = static_cast<uint8_t>(key[j] ^ i);
            uint8_t x = 0, y = 0;
            PDFRC4Key(state, pass_key, key_length);
            PDFRC4Crypt(state, &x, &y, data, 32);
        }
    }
    Wipe(state, sizeof(state));
    Wipe(pass_key, sizeof(pass_key));
}

bool CheckPadded(int revision, int key_length, const uint8_t* owner_key, const uint8_t* user_key,
                 int32_t permissions, const uint8_t* id, int id_length, const uint8_t padded[32],
                 bool encrypt_metadata, uint8_t* file_key) {
    if (revision < 2 || revision > 4 || key_length < 1 || key_length > 16 || id_length < 0) return false;
    int n = 32 + 32 + 4 + id_length + 4;
    auto* buffer = static_cast<uint8_t*>(PDFMalloc(n));
    if (!buffer) {
        KlSetLastError(-1);
        return false;
    }
    int used = 0;
    memcpy(buffer, padded, 32);
    used += 32;
    memcpy(buffer + used, owner_key, 32);
    used += 32;
    for (int i = 0; i < 4; ++i) buffer[used++] = static_cast<uint8_t>(static_cast<uint32_t>(permissions) >> (8 * i));
    if (id_length > 0) memcpy(buffer + used, id, static_cast<size_t>(id_length));
    used += id_length;
    if (!encrypt_metadata) {
        memset(buffer + used, 0xFF, 4);
        used += 4;
    }
    uint8_t key[16];
    PDFMd5(buffer, used, key);
    if (revision >= 3)
        for (int i = 0; i < 50; ++i) PDFMd5(key, key_length, key);
    uint8_t check[32];
    memcpy(check, user_key, 32);
    bool ok;
    if (revision == 2) {
        RC4Passes(check, key, key_length, 2, true);
        ok = memcmp(check, kPadding, 32) == 0;
    } else {
        // Revisions 3 and 4 check U alike; 4 adds only the metadata flag above.
        RC4Passes(check, key, key_length, 3, true);
        memcpy(buffer, kPadding, 32);
        if (id_length > 0) memcpy(buffer + 32, id, static_cast<size_t>(id_length));
        uint8_t digest[16];
        PDFMd5(buffer, 32 + id_length, digest);
        ok = memcmp(check, digest, 16) == 0;
    }
    if (ok) memcpy(file_key, key, static_cast<size_t>(key_length));
    Wipe(buffer, static_cast<size_t>(n));
    PDFFree(buffer);
    Wipe(key, sizeof(key));
    Wipe(check, sizeof(check));
    return ok;
}

}  // namespace

bool PDFCheckUserPassword(int revision, int key_length, const uint8_t* owner_key, const uint8_t* user_key,
                          int32_t permissions, const uint8_t* id, int id_length, const char* user_password,
                          bool encrypt_metadata, uint8_t* file_key) {
    uint8_t padded[32];
    Pad(reinterpret_cast<const uint8_t*>(user_password), user_password ? static_cast<int>(strlen(user_password)) : 0,
        padded);
    bool ok = CheckPadded(revision, key_length, owner_key, user_key, permissions, id, id_length, padded,
                          encrypt_metadata, file_key);
    Wipe(padded, sizeof(padded));
    return ok;
}

bool PDFMakeFileKey(int revision, int key_length, const uint8_t* owner_key, const uint8_t* user_key,
                    int32_t permissions, const uint8_t* id, int id_length, const char* owner_password,
                    const char* user_password, bool encrypt_metadata, uint8_t* file_key, bool* owner_ok) {
    *owner_ok = false;
    if (key_length < 1 || key_length > 16) return false;
    if (owner_password) {
        // The owner password gives back the user password that O was made from.
        uint8_t padded[32], key[16], user[32];
        Pad(reinterpret_cast<const uint8_t*>(owner_password), static_cast<int>(strlen(owner_password)), padded);
        PDFMd5(padded, 32, key);
        if (revision >= 3)
            for (int i = 0; i < 50; ++i) PDFMd5(key, key_length, key);
        memcpy(user, owner_key, 32);
        RC4Passes(user, key, key_length, revision == 2 ? 2 : 3, true);
        bool ok = CheckPadded(revision, key_length, owner_key, user_key, permissions, id, id_length, user,
                              encrypt_metadata, file_key);
        Wipe(padded, sizeof(padded));
        Wipe(key, sizeof(key));
        Wipe(user, sizeof(user));
        if (ok) {
            *owner_ok = true;
            return true;
        }
    }
    return PDFCheckUserPassword(revision, key_length, owner_key, user_key, permissions, id, id_length,
                                user_password, encrypt_metadata, file_key);
}

PDFDecryptStream::PDFDecryptStream(PDFStream* source, const uint8_t* file_key, int algorithm, int key_length,
                                   int32_t num, int32_t gen)
    : PDFFilterStream(source), algorithm_(algorithm) {
    if (key_length < 0) key_length = 0;
    if (key_length > 16) key_length = 16;
    uint8_t buffer[16 + 5 + 4];
    memcpy(buffer, file_key, static_cast<size_t>(key_length));
    int n = key_length;
    buffer[n++] = static_cast<uint8_t>(num);
    buffer[n++] = static_cast<uint8_t>(num >> 8);
    buffer[n++] = static_cast<uint8_t>(num >> 16);
    buffer[n++] = static_cast<uint8_t>(gen);
    buffer[n++] = static_cast<uint8_t>(gen >> 8);
    if (algorithm_ == kPDFAlgorithmAES) {
        memcpy(buffer + n, "sAlT", 4);
        n += 4;
    }
    PDFMd5(buffer, n, object_key_);
    Wipe(buffer, sizeof(buffer));
    object_key_length_ = key_length + 5 > 16 ? 16 : key_length + 5;
}

void PDFDecryptStream::Reset() {
    source_->Reset();
    delivered_ = 0;
    if (algorithm_ == kPDFAlgorithmAES) {
        PDFAesExpandDecrypt(&aes_, object_key_);
        block_index_ = block_end_ = 16;
        last_ = false;
        for (int i = 0; i < 16; ++i) {
            int c = source_->NextByte();
            if (c < 0) {
                last_ = true;
                break;
            }
            previous_[i] = static_cast<uint8_t>(c);
        }
    } else {
        PDFRC4Key(state_, object_key_, object_key_length_);
        x_ = y_ = 0;
        buffered_ = -1;
    }
}

bool PDFDecryptStream::NextBlock() {
    if (last_) return false;
    uint8_t cipher[16];
    for (int i = 0; i < 16; ++i) {
        int c = source_->NextByte();
        if (c < 0) {
            last_ = true;
            return false;
        }
        cipher[i] = static_cast<uint8_t>(c);
    }
    PDFAesDecryptBlock(&aes_, cipher, block_);
    for (int i = 0; i < 16; ++i) block_[i] ^= previous_[i];
    memcpy(previous_, cipher, 16);
    block_index_ = 0;
    block_end_ = 16;
    if (source_->PeekByte() < 0) {
        // The last block carries its padding.
        last_ = true;
        int pad = block_[15];
        block_end_ = pad >= 16 ? 0 : 16 - pad;
    }
    return block_end_ > 0;
}

int PDFDecryptStream::RC4Byte() {
    if (buffered_ >= 0) {
        int c = buffered_;
        buffered_ = -1;
        return c;
    }
    int c = source_->NextByte();
    if (c < 0) return -1;
    uint8_t b = static_cast<uint8_t>(c);
    PDFRC4Crypt(state_, &x_, &y_, &b, 1);
    return b;
}

int PDFDecryptStream::NextByte() {
    int c;
    if (algorithm_ == kPDFAlgorithmAES) {
        if (block_index_ >= block_end_ && !NextBlock()) return -1;
        c = block_[block_index_++];
    } else {
        c = RC4Byte();
    }
    if (c >= 0) ++delivered_;
    return c;
}

int PDFDecryptStream::PeekByte() {
    if (algorithm_ == kPDFAlgorithmAES) {
        if (block_index_ >= block_end_ && !NextBlock()) return -1;
        return block_[block_index_];
    }
    if (buffered_ < 0) buffered_ = RC4Byte();
    return buffered_;
}
