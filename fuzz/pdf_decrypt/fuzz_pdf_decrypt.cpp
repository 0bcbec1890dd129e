// Fuzz target: the decryption stream (RC4 and AES-128, any key length) and the password
// checks over fuzzed O and U keys. Layout: algorithm byte, key length byte, 16 key bytes,
// then the encrypted data (whose first 64 bytes also serve as O and U).
#include "../imagepdf_heap.h"

#include <pdfreader/pdf_security.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEngineHeap();
    if (size < 18 || size > (1 << 20)) return 0;
    int algorithm = data[0] & 1;
    int key_length = data[1] % 17;
    const uint8_t* key = data + 2;
    auto* base = PDFNew<PDFMemoryStream>(data + 18, 0, static_cast<long>(size - 18), nullptr);
    auto* decrypt = PDFNew<PDFDecryptStream>(base, key, algorithm, key_length, data[1] * 7, data[0]);
    decrypt->Reset();
    for (int n = 0; n < (1 << 21); ++n) {
        if (n % 5 == 1) decrypt->PeekByte();
        if (decrypt->NextByte() < 0) break;
    }
    PDFStreamRelease(decrypt);
    if (size >= 18 + 64) {
        uint8_t file_key[16];
        bool owner;
        PDFMakeFileKey(2 + data[0] % 4, key_length == 0 ? 5 : key_length, data + 18, data + 50, -4, key, 16, "o", "u",
                       data[1] & 1, file_key, &owner);
    }
    return 0;
}
