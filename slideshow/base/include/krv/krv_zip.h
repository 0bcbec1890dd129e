// Packed blocks: the storage unit of content-file sections, bundle entries and sticker
// item data, written by the content writers and read back by their parsers.
//
// Long form (little-endian):
//   offset  size  field
//   0       1     method: 0 stored, 1 zlib
//   1       4     method 0: data length; method 1: uncompressed length
//   5       4     method 1 only: compressed length
//   5 / 9   …     the data, or a zlib stream (RFC 1950, as zlib's compress makes it)
// A writer asked to compress uses method 1 only when compressed length + 4 is below the
// uncompressed length. Occupies 5 + length or 9 + compressed length bytes.
//
// Short form (sticker play-item data only): u16 uncompressed length, u16 compressed
// length, zlib stream; always compressed, both lengths below 65536.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kKrvZipStored = 0;
constexpr int kKrvZipDeflated = 1;
constexpr int kKrvZipStoredHeader = 5;
constexpr int kKrvZipDeflatedHeader = 9;
constexpr int kKrvZipShortHeader = 4;
constexpr int kKrvZipShortLimit = 65536;

// Writes data as one packed block (long form, or short form when shortForm is 1).
// 0 on success; -1001 no file, -7001 negative length, -7000 no memory, -2005 when the
// block cannot be written (a short-form length of 65536 or more, a failed write).
int Krv_ZipCompressBufToFile(FILE* file, const unsigned char* data, int length, int compress,
                             int shortForm);

// Builds the long form in a new block (release with free()) and sets *blockLength to its
// size; null when memory or the length is refused.
unsigned char* Krv_ZipCompressBufToBuf(int* blockLength, const unsigned char* data, int length,
                                       int compress);

// Unpacks the long-form block at block, of which available bytes can be read. Returns the
// data in a new block (release with free()), its length in *dataLength and the bytes the
// packed block occupied in *occupied. Callers set both to -1 first: a value still negative
// means the block could not be read. A stored block of length 0 or with the top bit set
// gives null with *occupied = 5.
unsigned char* Krv_ZipUncompressBufToBuf(const unsigned char* block, int available, int* dataLength,
                                         int* occupied);

// zlib's compress and uncompress.
int Krv_ZipCompress(unsigned char* dst, unsigned long* dstLength, const unsigned char* src,
                    unsigned long srcLength);
int Krv_ZipUncompress(unsigned char* dst, unsigned long* dstLength, const unsigned char* src,
                      unsigned long srcLength);
