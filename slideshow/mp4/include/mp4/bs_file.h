// BSFile: the buffered big-endian byte and bit stream every movie-file reader and writer
// goes through, over a file (a window refilled from it) or over a block of memory; plus
// bit-field reads and writes in plain byte arrays for the header parsers.
//
// Reads never touch memory outside the buffer: a read that runs past the bytes held
// yields zeros for the missing bytes and leaves the position at the end of the data.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint8_t kBSFileModeFile = 'f';    // 102: a window over an open file
constexpr uint8_t kBSFileModeMemory = 'e';  // 101: a block of memory (read in place)

struct BSFile {
    FILE* file;             // the open file in file mode (also the spill file of a memory writer)
    unsigned char* buffer;  // the window; owned by whoever set the stream up
    uint8_t mode;           // kBSFileModeFile, kBSFileModeMemory, or 0: no stream
    uint32_t bufferSize;    // capacity of buffer
    uint32_t fileSize;      // length of the data (file length, or bytes in memory)
    uint32_t bufferOffset;  // file mode: file offset of buffer[0]; memory writing: next write index
    uint32_t bufPos;        // index in buffer of the next byte read (or written, file mode)
    uint32_t bufCount;      // bytes of buffer holding data (reading)
    uint32_t bitPos;        // bits taken from / put into buffer[bufPos]: 0..7; 8 = byte aligned
};

uint32_t read_u8(BSFile* bs);
uint32_t read_u16(BSFile* bs);
uint32_t read_u24(BSFile* bs);
uint32_t read_u32(BSFile* bs);
uint32_t read_u64(BSFile* bs);  // the low 32 bits of the next 8 bytes
uint32_t read_bit(BSFile* bs);
uint32_t bs_read_int(BSFile* bs, int count);  // count 0..32, most significant bit first
// Bytes copied. Memory mode cuts the length to the bytes left; file mode returns the
// length asked for (bytes past the end of the file come out as zeros); a stream without
// mode copies nothing and returns the length.
uint32_t read_data(BSFile* bs, unsigned char* dst, uint32_t length);
int isEofBSFile(BSFile* bs);
// whence 0 start, 1 current, 2 end (offset counted back from the end); 100.
int seekBSFile(BSFile* bs, int32_t offset, int whence);
int fillBSFileBuffer(BSFile* bs);
int flushBSFileBuffer(BSFile* bs, uint32_t keep);
int byteAlignBSFileBuffer(BSFile* bs);

// 1 when written, 0 for a stream without mode (or a memory stream that overflows with no
// file to spill into).
int writeByte(BSFile* bs, uint8_t value, int direct);
int write_u8(BSFile* bs, uint32_t value, int direct);
int write_u16(BSFile* bs, uint32_t value, int direct);
int write_u24(BSFile* bs, uint32_t value, int direct);
int write_u32(BSFile* bs, uint32_t value, int direct);
int write_u64(BSFile* bs, int32_t value, int direct);  // sign-extended to 64 bits
uint32_t write_data(BSFile* bs, const unsigned char* data, uint32_t length, int direct);
void write_int(BSFile* bs, uint32_t value, int count);

// Bit fields in a byte array: byteIndex/bitIndex (0 = most significant bit) move on.
// The caller keeps the bits read or written inside the array.
uint32_t mem_read_int(const unsigned char* bytes, uint32_t* byteIndex, uint32_t* bitIndex, int count);
void mem_write_int(unsigned char* bytes, uint32_t value, int count, uint32_t* byteIndex,
                   uint32_t* bitIndex);
void BS_WriteBit(unsigned char* bytes, int bit, uint32_t* byteIndex, uint32_t* bitIndex);

int32_t userAbs(int32_t value);
uint32_t getFileSize(FILE* file);  // the file position is kept

// The stream's absolute position (file mode: bufferOffset + bufPos).
uint32_t BSFilePosition(const BSFile* bs);
