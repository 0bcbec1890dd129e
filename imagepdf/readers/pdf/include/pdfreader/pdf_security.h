// The standard security handler: file keys from the user or owner password (MD5 and
// RC4), and the stream that decrypts one string or stream with its object key (RC4 or
// AES-128 in CBC mode).
#pragma once

#include "pdfreader/pdf_stream.h"

#include <cstdint>

constexpr int kPDFAlgorithmAES = 1;

struct PDFAesKey {
    uint32_t words[44];   // round keys of the equivalent inverse cipher
};

class PDFDecryptStream final : public PDFFilterStream {
public:
    PDFDecryptStream(PDFStream* source, const uint8_t* file_key, int algorithm, int key_length, int32_t num,
                     int32_t gen);
    int Kind() override { return kPDFOtherStream; }
    void Reset() override;
    int NextByte() override;
    int PeekByte() override;
    long Tell() override { return delivered_; }
    bool IsBinary(bool last) override { return source_->IsBinary(last); }
    PDFStream* UndecodedStream() override { return this; }
    PDFString* PSFilterText(int level, const char* indent) override { return PDFStream::PSFilterText(level, indent); }
    int ObjectKeyLength() const { return object_key_length_; }

private:
    int RC4Byte();
    bool NextBlock();

    int algorithm_;
    uint8_t object_key_[16];
    int object_key_length_;
    long delivered_ = 0;
    // RC4
    uint8_t state_[256];
    uint8_t x_ = 0;
    uint8_t y_ = 0;
    int buffered_ = -1;
    // AES
    PDFAesKey aes_;
    uint8_t previous_[16];
    uint8_t block_[16];
    int block_index_ = 16;
    int block_end_ = 16;
    bool last_ = false;
};

// Makes the file key from the owner password (tried first, through the user password it
// yields) or the user password. key_length is in bytes (5..16); id is the first element
// of the trailer's ID. False when neither password opens the document.
bool PDFMakeFileKey(int revision, int key_length, const uint8_t* owner_key, const uint8_t* user_key,
                    int32_t permissions, const uint8_t* id, int id_length, const char* owner_password,
                    const char* user_password, bool encrypt_metadata, uint8_t* file_key, bool* owner_ok);
// Revisions 2, 3 and 4; a null password is the empty one.
bool PDFCheckUserPassword(int revision, int key_length, const uint8_t* owner_key, const uint8_t* user_key,
                          int32_t permissions, const uint8_t* id, int id_length, const char* user_password,
                          bool encrypt_metadata, uint8_t* file_key);

// The primitives, for the handler and its tests.
void PDFRC4Key(uint8_t state[256], const uint8_t* key, int n);
void PDFRC4Crypt(uint8_t state[256], uint8_t* x, uint8_t* y, uint8_t* data, int n);
void PDFAesExpandDecrypt(PDFAesKey* key, const uint8_t raw[16]);
void PDFAesDecryptBlock(const PDFAesKey* key, const uint8_t in[16], uint8_t out[16]);
