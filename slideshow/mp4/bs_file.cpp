// The buffered bit and byte stream under the movie-file reader and writer. The box reader
// and the sample access read through it; the writer writes through it. Every read is
// bounded by the bytes the window holds, so damaged or cut files cannot move a read
// outside the buffer.
#include <mp4/bs_file.h>

#include <cstring>

namespace {

// Makes n bytes readable at bufPos when the data has them (file mode refills).
void EnsureReadable(BSFile* bs, uint32_t n) {
    // The sum is taken in 64 bits so that a position near the top of the 32-bit range cannot wrap
    // and skip the refill. A refill moves the unread bytes to the front, so callers must look at
    // bufPos after this call, not before.
    if (bs->mode == kBSFileModeFile && static_cast<uint64_t>(bs->bufPos) + n > bs->bufCount)
        fillBSFileBuffer(bs);
}

// The next n (<= 8) bytes, big-endian; missing bytes read as zero and the position stops
// at the end of the data held.
uint64_t ReadBytes(BSFile* bs, uint32_t n) {
    if (bs->mode != kBSFileModeFile && bs->mode != kBSFileModeMemory) return 0;
    EnsureReadable(bs, n);
    uint64_t value = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t byte = 0;
        if (bs->bufPos < bs->bufCount && bs->bufPos < bs->bufferSize) byte = bs->buffer[bs->bufPos++];
        // With the bytes 12 34 and n = 2 the value goes from 0x12 to 0x1234. If the data ends
        // after 12, the result is 0x1200: a missing byte still takes its place.
        value = (value << 8) | byte;
    }
    return value;
}

// The byte at bufPos without moving; 0 past the data.
uint8_t PeekByte(BSFile* bs) {
    if (bs->mode != kBSFileModeFile && bs->mode != kBSFileModeMemory) return 0;
    EnsureReadable(bs, 1);
    if (bs->bufPos < bs->bufCount && bs->bufPos < bs->bufferSize) return bs->buffer[bs->bufPos];
    return 0;
}

void StepOverByte(BSFile* bs) {
    if (bs->bufPos < bs->bufCount) ++bs->bufPos;
}

// Empties the window at an absolute file offset; the next read refills from there.
void Reposition(BSFile* bs, int64_t target) {
    if (target < 0) target = 0;
    // bufferOffset has 32 bits, so a larger target stops at the highest offset it can hold.
    if (target > UINT32_MAX) target = UINT32_MAX;
    if (bs->file) std::fseek(bs->file, static_cast<long>(target), SEEK_SET);
    bs->bufferOffset = static_cast<uint32_t>(target);
    bs->bufPos = 0;
    bs->bufCount = 0;
    bs->bitPos = 8;
}

// Puts the file's position at off when it is elsewhere.
// Moves the file to off; false when it cannot: a seek first writes out what the stream
// holds, and a disk that is full fails there, not in the write that follows.
bool PlaceFile(FILE* file, uint32_t off) {
    return std::ftell(file) == static_cast<long>(off) || std::fseek(file, static_cast<long>(off), SEEK_SET) == 0;
}

int DirectByte(BSFile* bs, uint8_t value) {
    // The byte lands at the file offset of buffer[0], and that offset then moves on. Bytes still
    // waiting in the window therefore end up after it in the file, so flush first where the order
    // matters.
    if (!bs->file || !PlaceFile(bs->file, bs->bufferOffset)) return 0;
    if (std::fputc(value, bs->file) == EOF) return 0;
    ++bs->bufferOffset;
    return 1;
}

}  // namespace

uint32_t BSFilePosition(const BSFile* bs) {
    return bs->mode == kBSFileModeFile ? bs->bufferOffset + bs->bufPos : bs->bufPos;
}

// The byte readers take whole bytes from bufPos and ignore bitPos. Zero is also what they give
// past the end, so a loop over boxes or samples needs isEofBSFile to stop.
uint32_t read_u8(BSFile* bs) { return static_cast<uint32_t>(ReadBytes(bs, 1)); }
uint32_t read_u16(BSFile* bs) { return static_cast<uint32_t>(ReadBytes(bs, 2)); }
uint32_t read_u24(BSFile* bs) { return static_cast<uint32_t>(ReadBytes(bs, 3)); }
uint32_t read_u32(BSFile* bs) { return static_cast<uint32_t>(ReadBytes(bs, 4)); }
uint32_t read_u64(BSFile* bs) { return static_cast<uint32_t>(ReadBytes(bs, 8)); }

// bitPos 0 and 8 both mean that no bit of the current byte is taken. bufPos stays on a byte until
// its eighth bit is read, and only then steps over it.
uint32_t read_bit(BSFile* bs) {
    uint8_t byte = PeekByte(bs);
    if (bs->bitPos >= 8) {
        bs->bitPos = 1;
        return byte >> 7;
    }
    ++bs->bitPos;
    if (bs->bitPos == 8) StepOverByte(bs);
    return (byte >> (8 - bs->bitPos)) & 1;
}

uint32_t bs_read_int(BSFile* bs, int count) {
    if (count <= 0) return 0;
    if (count > 32) count = 32;
    // A field that fits in the rest of a byte already begun is cut out in one step. With bitPos 2
    // and count 3, bitPos becomes 5 and the byte is shifted right by 3 and masked with 7, which
    // gives its third to fifth bits.
    if (bs->bitPos < 8 && bs->bitPos + count <= 8) {
        uint8_t byte = PeekByte(bs);
        bs->bitPos += count;
        if (bs->bitPos == 8) StepOverByte(bs);
        return (byte >> (8 - bs->bitPos)) & ((1u << count) - 1);
    }
    uint32_t value = 0;
    // A field that starts on a fresh byte or crosses into the next one goes bit by bit, so
    // read_bit handles the refill and the zeros past the end.
    for (int i = 0; i < count; ++i) value = (value << 1) | read_bit(bs);
    return value;
}

uint32_t read_data(BSFile* bs, unsigned char* dst, uint32_t length) {
    if (bs->mode == kBSFileModeMemory) {
        uint32_t left = bs->bufCount > bs->bufPos ? bs->bufCount - bs->bufPos : 0;
        if (length > left) length = left;
        if (length) std::memcpy(dst, bs->buffer + bs->bufPos, length);
        bs->bufPos += length;
        return length;
    }
    if (bs->mode != kBSFileModeFile) return length;
    if (static_cast<uint64_t>(bs->bufPos) + length > bs->bufCount) {
        if (length > bs->bufferSize && bs->file) {
            // Too large for the window: straight from the file, then refill after it.
            PlaceFile(bs->file, bs->bufferOffset + bs->bufPos);
            // The read starts at the logical position, so bytes the window already held are
            // fetched from the file again instead of being copied first.
            size_t got = std::fread(dst, 1, length, bs->file);
            if (got < length) std::memset(dst + got, 0, length - got);
            // Only the bytes really read count, which leaves the stream at the end of a short
            // file. From bufferOffset 100 and bufPos 20, a full read of 5000 bytes gives offset
            // 5120.
            bs->bufferOffset += bs->bufPos + static_cast<uint32_t>(got);
            bs->bufPos = 0;
            bs->bufCount = 0;
            fillBSFileBuffer(bs);
            return length;
        }
        // The refill keeps the unread bytes and fills up the rest, so a length within bufferSize
        // is then held whole unless the file ends first.
        fillBSFileBuffer(bs);
    }
    uint32_t held = bs->bufCount > bs->bufPos ? bs->bufCount - bs->bufPos : 0;
    uint32_t copy = length < held ? length : held;
    if (copy) std::memcpy(dst, bs->buffer + bs->bufPos, copy);
    if (copy < length) std::memset(dst + copy, 0, length - copy);
    bs->bufPos += copy;
    return length;
}

int isEofBSFile(BSFile* bs) {
    // The refill changes bufferOffset and bufPos but not their sum. The answer below depends on
    // fileSize, not on how much the refill brought in.
    if (bs->mode == kBSFileModeFile && bs->bufPos >= bs->bufCount) fillBSFileBuffer(bs);
    return BSFilePosition(bs) >= bs->fileSize ? 1 : 0;
}

int seekBSFile(BSFile* bs, int32_t offset, int whence) {
    if (bs->mode == kBSFileModeMemory) {
        int64_t target;
        if (whence == 0) {
            target = offset;
            bs->bitPos = 8;
        } else if (whence == 1) {
            target = static_cast<int64_t>(bs->bufPos) + offset;
            // A relative move stops on the last byte held: with bufCount 10, going 5 on from 8
            // gives 9. The other two forms can reach bufCount itself.
            if (target >= bs->bufCount) target = bs->bufCount ? bs->bufCount - 1 : 0;
        } else if (whence == 2) {
            target = static_cast<int64_t>(bs->fileSize) - offset;
            bs->bitPos = 8;
        } else {
            return 100;
        }
        if (target < 0) target = 0;
        if (target > bs->bufCount) target = bs->bufCount;
        bs->bufPos = static_cast<uint32_t>(target);
        return 100;
    }
    if (bs->mode != kBSFileModeFile) return 100;
    if (whence == 0) {
        // The offset is taken as unsigned, so file offsets from 2 GB up to 4 GB can pass through
        // the signed parameter.
        uint32_t target = static_cast<uint32_t>(offset);
        // A target inside the window only moves the index and keeps the buffered bytes; the
        // subtraction is guarded by the first test.
        if (target >= bs->bufferOffset && target - bs->bufferOffset < bs->bufCount)
            bs->bufPos = target - bs->bufferOffset;
        else
            Reposition(bs, target);
    } else if (whence == 1) {
        // A jump longer than the window cannot land in it. The cast turns the one value userAbs
        // cannot make positive, the smallest int32_t, into 2^31.
        if (static_cast<uint32_t>(userAbs(offset)) > bs->bufferSize) {
            Reposition(bs, static_cast<int64_t>(bs->bufferOffset) + bs->bufPos + offset);
            return 100;
        }
        int64_t target = static_cast<int64_t>(bs->bufPos) + offset;
        if (target >= 0 && target <= bs->bufCount)
            bs->bufPos = static_cast<uint32_t>(target);
        else
            Reposition(bs, static_cast<int64_t>(bs->bufferOffset) + target);
    } else if (whence == 2) {
        Reposition(bs, static_cast<int64_t>(bs->fileSize) - offset);
    }
    return 100;
}

int fillBSFileBuffer(BSFile* bs) {
    if (bs->mode != kBSFileModeFile || !bs->buffer) return 100;
    // Unread bytes survive a refill. With bufferOffset 1000, bufPos 4000 and a full window of
    // 4096, 96 bytes move to the front, 4000 are read from file offset 5096, and bufferOffset
    // becomes 5000.
    uint32_t unread = bs->bufCount > bs->bufPos ? bs->bufCount - bs->bufPos : 0;
    if (unread) std::memmove(bs->buffer, bs->buffer + bs->bufPos, unread);
    size_t got = 0;
    if (bs->file && bs->bufferSize > unread) {
        PlaceFile(bs->file, bs->bufferOffset + bs->bufPos + unread);
        got = std::fread(bs->buffer + unread, 1, bs->bufferSize - unread, bs->file);
    }
    bs->bufCount = unread + static_cast<uint32_t>(got);
    // Must come after the file was placed with the old values and before bufPos is cleared, so
    // that BSFilePosition gives the same answer before and after.
    bs->bufferOffset += bs->bufPos;
    bs->bufPos = 0;
    return 100;
}

int flushBSFileBuffer(BSFile* bs, uint32_t keep) {
    if (bs->mode != kBSFileModeFile || !bs->file || !bs->buffer) return 100;
    // The last keep bytes before bufPos stay back. With keep 1 and bufPos 100, 99 bytes are
    // written, then bytes 99 and 100 move to the front and bufPos becomes 1, so a half-filled byte
    // at bufPos is not lost.
    uint32_t toWrite = bs->bufPos > keep ? bs->bufPos - keep : 0;
    uint32_t written =
        PlaceFile(bs->file, bs->bufferOffset) ? static_cast<uint32_t>(std::fwrite(bs->buffer, 1, toWrite, bs->file)) : 0;
    bs->bufferOffset += written;
    // What was not written, and the kept bytes after it, move to the front.
    uint32_t end = bs->bufPos + keep;
    if (end > bs->bufferSize) end = bs->bufferSize;
    if (end > written) std::memmove(bs->buffer, bs->buffer + written, end - written);
    // Only what reached the file is taken off; after a short write the rest stays in the window
    // for the next flush. The return value is 100 either way, so bufPos is what shows it.
    bs->bufPos -= written;
    return 100;
}

int byteAlignBSFileBuffer(BSFile* bs) {
    // The mask treats 0 and 8 alike as aligned, so a stream already on a byte boundary does not
    // skip a byte.
    if ((bs->bitPos & 7) != 0) ++bs->bufPos;
    bs->bitPos = 0;
    return 100;
}

int writeByte(BSFile* bs, uint8_t value, int direct) {
    if (bs->mode == kBSFileModeMemory) {
        if (bs->bufferOffset < bs->bufferSize) {
            bs->buffer[bs->bufferOffset++] = value;
            return 1;
        }
        if (!bs->file) return 0;
        // Full: the buffer spills into the stream's file and the stream stays a file stream.
        bs->bufPos = bs->bufferOffset;
        bs->bufferOffset = 0;
        // flushBSFileBuffer does nothing outside file mode, so the mode changes first. A full
        // buffer of 1024 bytes then goes to file offset 0, leaving bufferOffset 1024 and bufPos 0,
        // and the pending byte goes on through the file path below.
        bs->mode = kBSFileModeFile;
        flushBSFileBuffer(bs, 0);
    }
    if (bs->mode != kBSFileModeFile) return 0;
    if (direct) return DirectByte(bs, value);
    if (bs->bufPos + 1 >= bs->bufferSize) flushBSFileBuffer(bs, 0);
    if (bs->bufPos >= bs->bufferSize) return DirectByte(bs, value);
    bs->buffer[bs->bufPos++] = value;
    return 1;
}

int write_u8(BSFile* bs, uint32_t value, int direct) { return writeByte(bs, value & 0xFF, direct); }

int write_u16(BSFile* bs, uint32_t value, int direct) {
    writeByte(bs, (value >> 8) & 0xFF, direct);
    return writeByte(bs, value & 0xFF, direct);
}

int write_u24(BSFile* bs, uint32_t value, int direct) {
    writeByte(bs, (value >> 16) & 0xFF, direct);
    // The upper bits need no mask here, since write_u16 picks out its own two bytes.
    return write_u16(bs, value, direct);
}

int write_u32(BSFile* bs, uint32_t value, int direct) {
    writeByte(bs, (value >> 24) & 0xFF, direct);
    return write_u24(bs, value, direct);
}

int write_u64(BSFile* bs, int32_t value, int direct) {
    // The arithmetic shift yields 0 or all ones: -2 goes out as FFFFFFFF FFFFFFFE, and 5 as
    // 00000000 00000005.
    write_u32(bs, static_cast<uint32_t>(value >> 31), direct);
    return write_u32(bs, static_cast<uint32_t>(value), direct);
}

uint32_t write_data(BSFile* bs, const unsigned char* data, uint32_t length, int direct) {
    if (bs->mode == kBSFileModeFile && direct && bs->file) {
        if (!PlaceFile(bs->file, bs->bufferOffset)) return 0;
        uint32_t written = static_cast<uint32_t>(std::fwrite(data, 1, length, bs->file));
        bs->bufferOffset += written;
        return written;
    }
    uint32_t written = 0;
    // Going byte by byte lets a memory stream fill up in the middle of the data and carry on in
    // its spill file.
    for (uint32_t i = 0; i < length; ++i) written += writeByte(bs, data[i], direct);
    return written;
}

void write_int(BSFile* bs, uint32_t value, int count) {
    if (count <= 0) return;
    // The number of bytes the field completes: 12 bits from bitPos 6 make 18, so two bytes are
    // finished and two bits are left in a third.
    uint32_t span = (static_cast<uint32_t>(count) + (bs->bitPos & 7)) >> 3;
    if (bs->mode == kBSFileModeFile) {
        // Keeping one byte carries the partly filled byte at bufPos along. A field that still does
        // not fit is dropped whole, not cut.
        if (span + bs->bufPos >= bs->bufferSize) flushBSFileBuffer(bs, 1);
        if (span + bs->bufPos >= bs->bufferSize) return;
        mem_write_int(bs->buffer, value, count, &bs->bufPos, &bs->bitPos);
    } else if (bs->mode == kBSFileModeMemory) {
        // Memory writing counts in bufferOffset. Unlike writeByte, this path does not spill into a
        // file; a field that does not fit is left out.
        if (span + bs->bufferOffset < bs->bufferSize)
            mem_write_int(bs->buffer, value, count, &bs->bufferOffset, &bs->bitPos);
    }
}

uint32_t mem_read_int(const unsigned char* bytes, uint32_t* byteIndex, uint32_t* bitIndex, int count) {
    if (!bytes) return 0;
    uint32_t value = 0;
    for (int i = 0; i < count && i < 32; ++i) {
        // bitIndex must be 0 to 7. From the byte B4 at bitIndex 2, three bits give binary 110,
        // which is 6, and bitIndex becomes 5.
        value = (value << 1) | ((bytes[*byteIndex] >> (7 - *bitIndex)) & 1);
        if (++*bitIndex == 8) {
            *bitIndex = 0;
            ++*byteIndex;
        }
    }
    return value;
}

void BS_WriteBit(unsigned char* bytes, int bit, uint32_t* byteIndex, uint32_t* bitIndex) {
    // Bits enter from the right and push the old contents out, so the array need not be cleared,
    // but a byte is in place only after its eighth bit: 1, 0, 1 into a zero byte stands as 05 and
    // becomes A0 after five more zeros. A fresh byte needs bitIndex 0; the 8 used in reading would
    // end it after one bit.
    bytes[*byteIndex] = static_cast<unsigned char>((bytes[*byteIndex] << 1) | (bit & 1));
    if (*bitIndex >= 7) {
        *bitIndex = 0;
        ++*byteIndex;
    } else {
        ++*bitIndex;
    }
}

void mem_write_int(unsigned char* bytes, uint32_t value, int count, uint32_t* byteIndex,
                   uint32_t* bitIndex) {
    // A shift by 32 or more is undefined for a 32-bit value, so the count is capped; a count of
    // zero or less writes nothing.
    if (count > 32) count = 32;
    for (int i = count - 1; i >= 0; --i) BS_WriteBit(bytes, (value >> i) & 1, byteIndex, bitIndex);
}

int32_t userAbs(int32_t value) {
    // Negating as unsigned avoids signed overflow for the smallest int32_t, which comes back
    // unchanged and still negative.
    return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}

uint32_t getFileSize(FILE* file) {
    long here = std::ftell(file);
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    // A failed ftell gives -1, which is reported as an empty file.
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}
