// Packed-block writer and reader (format in krv_zip.h) over zlib; the content file,
// bundle and sticker resource code store and load their bytes through it.
#include <krv/krv_error.h>
#include <krv/krv_zip.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "krv_internal.h"

namespace {

using krv::PutLE;
using krv::GetLE32;

// deflate never shrinks data by more than this factor, so a larger declared length
// cannot be genuine and is refused before anything is allocated for it.
constexpr int64_t kMaxInflateRatio = 1032;

// Compresses into a new block; null on failure. *out gets the stream length.
unsigned char* Deflate(const unsigned char* data, int length, unsigned long* out) {
    // compressBound is zlib's worst case for this length, so incompressible data still fits the
    // buffer.
    uLong bound = compressBound(static_cast<uLong>(length));
    auto* stream = static_cast<unsigned char*>(std::malloc(bound ? bound : 1));
    if (stream == nullptr) return nullptr;
    *out = bound;
    // *out works both ways: it goes in as the buffer's capacity and comes back as the stream's
    // length.
    if (compress(stream, out, data, static_cast<uLong>(length)) != Z_OK) {
        std::free(stream);
        return nullptr;
    }
    return stream;
}

// The zero test lets an empty block pass with a null data pointer, without calling fwrite.
bool WriteAll(FILE* file, const void* bytes, size_t n) {
    return n == 0 || std::fwrite(bytes, 1, n, file) == n;
}

}  // namespace

// Writes one block in one of three layouts: stored (tag, 32-bit length, data), deflated (tag, both
// 32-bit lengths, stream) or short (two 16-bit lengths, stream). The parameter named compress
// hides zlib's function of that name here, so compression goes through Deflate.
int Krv_ZipCompressBufToFile(FILE* file, const unsigned char* data, int length, int compress,
                             int shortForm) {
    if (file == nullptr) return KRV_ERR_FILE_OPEN;
    if (length < 0) return KRV_ERR_NEGATIVE_LENGTH;
    if (data == nullptr && length > 0) return KRV_ERR_NO_PICTURE;
    unsigned char header[kKrvZipDeflatedHeader];
    // This test comes first, so shortForm has no effect when compression is off.
    if (!compress) {
        header[0] = kKrvZipStored;
        PutLE(header + 1, static_cast<uint32_t>(length), 4);
        bool ok = WriteAll(file, header, kKrvZipStoredHeader) && WriteAll(file, data, length);
        return ok ? 0 : KRV_ERR_SECTION_IO;
    }
    unsigned long packed = 0;
    unsigned char* stream = Deflate(data, length, &packed);
    if (stream == nullptr) return KRV_ERR_MEMORY;
    bool ok;
    // The short form carries no tag byte, so it cannot fall back to stored data, and
    // Krv_ZipUncompressBufToBuf, which expects a tag, does not read it.
    if (shortForm == 1) {
        // Lengths of 65536 or more do not fit the form's u16 fields.
        if (length >= kKrvZipShortLimit || packed >= static_cast<unsigned long>(kKrvZipShortLimit)) {
            std::free(stream);
            return KRV_ERR_SECTION_IO;
        }
        PutLE(header, static_cast<uint32_t>(length), 2);
        PutLE(header + 2, static_cast<uint32_t>(packed), 2);
        ok = WriteAll(file, header, kKrvZipShortHeader) && WriteAll(file, stream, packed);
    } else if (packed + 4 < static_cast<unsigned long>(length)) {
        header[0] = kKrvZipDeflated;
        PutLE(header + 1, static_cast<uint32_t>(length), 4);
        PutLE(header + 5, static_cast<uint32_t>(packed), 4);
        ok = WriteAll(file, header, kKrvZipDeflatedHeader) && WriteAll(file, stream, packed);
    } else {
        header[0] = kKrvZipStored;
        PutLE(header + 1, static_cast<uint32_t>(length), 4);
        ok = WriteAll(file, header, kKrvZipStoredHeader) && WriteAll(file, data, length);
    }
    std::free(stream);
    return ok ? 0 : KRV_ERR_SECTION_IO;
}

// Builds the same tagged layouts as the file writer, in a malloc block that the caller frees. On
// null, *blockLength is left unset. Empty data yields a block that is just a stored header.
unsigned char* Krv_ZipCompressBufToBuf(int* blockLength, const unsigned char* data, int length,
                                       int compress) {
    if (blockLength == nullptr || length < 0 || (data == nullptr && length > 0)) return nullptr;
    unsigned long packed = 0;
    unsigned char* stream = compress ? Deflate(data, length, &packed) : nullptr;
    if (compress && stream == nullptr) return nullptr;
    unsigned char* block;
    // A null stream here means compression was not asked for, and leads to the stored form.
    if (stream != nullptr && packed + 4 < static_cast<unsigned long>(length)) {
        block = static_cast<unsigned char*>(std::malloc(kKrvZipDeflatedHeader + packed));
        if (block != nullptr) {
            block[0] = kKrvZipDeflated;
            PutLE(block + 1, static_cast<uint32_t>(length), 4);
            PutLE(block + 5, static_cast<uint32_t>(packed), 4);
            std::memcpy(block + kKrvZipDeflatedHeader, stream, packed);
            *blockLength = kKrvZipDeflatedHeader + static_cast<int>(packed);
        }
    } else if (length > INT32_MAX - kKrvZipStoredHeader) {
        // Header and data together would exceed the int that reports the block's length.
        block = nullptr;
    } else {
        block = static_cast<unsigned char*>(std::malloc(kKrvZipStoredHeader + length));
        if (block != nullptr) {
            block[0] = kKrvZipStored;
            PutLE(block + 1, static_cast<uint32_t>(length), 4);
            if (length > 0) std::memcpy(block + kKrvZipStoredHeader, data, length);
            *blockLength = kKrvZipStoredHeader + length;
        }
    }
    // Reached on every path, including a failed block allocation; freeing null is harmless in the
    // uncompressed case.
    std::free(stream);
    return block;
}

// Returns the data in a malloc block that the caller frees, and sets *occupied to the bytes the
// block takes, so that a caller can step to the next one. Null usually means refusal, but an empty
// stored block also gives null, with *occupied set; presetting *occupied tells the two apart.
unsigned char* Krv_ZipUncompressBufToBuf(const unsigned char* block, int available, int* dataLength,
                                         int* occupied) {
    if (block == nullptr || available < kKrvZipStoredHeader) return nullptr;
    uint32_t length = GetLE32(block + 1);
    if (block[0] == kKrvZipDeflated) {
        // The second length lies beyond the stored header, so the larger minimum must hold before
        // it is read.
        if (available < kKrvZipDeflatedHeader) return nullptr;
        uint32_t packed = GetLE32(block + 5);
        // The writers store empty data rather than deflate it, so a zero length is refused here.
        // The ratio test is done in 64 bits: 10 packed bytes may declare at most 10 x 1032 + 64 =
        // 10384.
        if (length == 0 || (length & 0x80000000u) || (packed & 0x80000000u) ||
            packed > static_cast<uint32_t>(available - kKrvZipDeflatedHeader) ||
            static_cast<int64_t>(length) > static_cast<int64_t>(packed) * kMaxInflateRatio + 64)
            return nullptr;
        auto* data = static_cast<unsigned char*>(std::malloc(length));
        if (data == nullptr) return nullptr;
        // Goes in as the buffer's capacity, so a stream holding more than the declared length
        // fails instead of writing past the end.
        uLongf produced = length;
        // A stream that fails to inflate, or inflates to another length, is refused.
        if (uncompress(data, &produced, block + kKrvZipDeflatedHeader, packed) != Z_OK ||
            produced != length) {
            std::free(data);
            return nullptr;
        }
        if (dataLength) *dataLength = static_cast<int>(length);
        if (occupied) *occupied = static_cast<int>(packed) + kKrvZipDeflatedHeader;
        return data;
    }
    if (block[0] != kKrvZipStored) return nullptr;
    if (length == 0 || (length & 0x80000000u)) {
        if (occupied) *occupied = kKrvZipStoredHeader;
        return nullptr;
    }
    if (length > static_cast<uint32_t>(available - kKrvZipStoredHeader)) return nullptr;
    auto* data = static_cast<unsigned char*>(std::malloc(length));
    if (data == nullptr) return nullptr;
    std::memcpy(data, block + kKrvZipStoredHeader, length);
    if (dataLength) *dataLength = static_cast<int>(length);
    if (occupied) *occupied = static_cast<int>(length) + kKrvZipStoredHeader;
    return data;
}

// Produces a bare zlib stream with no block header. *dstLength must hold dst's capacity on entry
// and is replaced by zlib's result; the return value is zlib's own code, 0 for success, not a
// KRV_ERR value.
int Krv_ZipCompress(unsigned char* dst, unsigned long* dstLength, const unsigned char* src,
                    unsigned long srcLength) {
    uLongf n = *dstLength;
    int rc = compress(dst, &n, src, srcLength);
    *dstLength = n;
    return rc;
}

// The counterpart of Krv_ZipCompress. The stream does not tell its unpacked size in advance, so
// the caller must know how large dst has to be.
int Krv_ZipUncompress(unsigned char* dst, unsigned long* dstLength, const unsigned char* src,
                      unsigned long srcLength) {
    uLongf n = *dstLength;
    int rc = uncompress(dst, &n, src, srcLength);
    *dstLength = n;
    return rc;
}
