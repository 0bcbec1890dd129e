// The bit-stream file: big-endian and bit-field reads, seeks in both modes, the memory
// writer spilling into its file, and reads that run past the bytes without leaving them.
#include <mp4/bs_file.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A stream in mode over buffer (and file), positions 0, byte aligned.
BSFile Stream(uint8_t mode, std::vector<unsigned char>& buffer, FILE* file = nullptr) {
    // Value-initialisation leaves bufPos, bufCount and fileSize at 0. A bare Stream therefore has
    // room but no readable bytes, which is the state the write tests start from.
    BSFile bs = {};
    bs.file = file;
    bs.buffer = buffer.data();
    bs.mode = mode;
    bs.bufferSize = static_cast<uint32_t>(buffer.size());
    // bitPos counts the bits still unread in the current byte, so 8 means the byte is untouched.
    bs.bitPos = 8;
    return bs;
}

// A stream reading bytes in place.
BSFile OverMemory(std::vector<unsigned char>& bytes) {
    // The stream holds a raw pointer into the vector, so bytes must outlive it and must not be
    // resized meanwhile.
    BSFile bs = Stream(kBSFileModeMemory, bytes);
    bs.fileSize = bs.bufCount = bs.bufferSize;
    return bs;
}

TEST(BSFileTest, ByteAndBitReadsAreBigEndianAndMostSignificantFirst) {
    std::vector<unsigned char> bytes = {0x12, 0x34, 0x56, 0x78};
    BSFile bs = OverMemory(bytes);
    EXPECT_EQ(read_u32(&bs), 0x12345678u);
    EXPECT_EQ(bs.bufPos, 4u);
    // Origin 0 seeks from the start, 1 from the current position and 2 back from the end.
    seekBSFile(&bs, 0, 0);
    EXPECT_EQ(read_u24(&bs), 0x123456u);

    std::vector<unsigned char> a5 = {0xA5};
    bs = OverMemory(a5);
    // 0xA5 is 1010 0101, so reads of 1, 2 and 5 bits see 1, 01 and 00101, which are 1, 1 and 5.
    EXPECT_EQ(bs_read_int(&bs, 1), 1u);
    EXPECT_EQ(bs_read_int(&bs, 2), 1u);
    EXPECT_EQ(bs_read_int(&bs, 5), 5u);
    EXPECT_EQ(bs.bufPos, 1u);
    EXPECT_EQ(bs.bitPos, 8u);

    std::vector<unsigned char> abcd = {0xAB, 0xCD};
    bs = OverMemory(abcd);
    // Twelve bits cross a byte boundary: all of 0xAB and the high half of 0xCD. The stream stays
    // on byte 1 with 4 bits left.
    EXPECT_EQ(bs_read_int(&bs, 12), 0xABCu);
    EXPECT_EQ(bs.bufPos, 1u);
    EXPECT_EQ(bs.bitPos, 4u);

    bs = OverMemory(abcd);
    // A bitPos of 0 must also work as a starting state, with the next eight bits still giving the
    // whole first byte.
    bs.bitPos = 0;
    EXPECT_EQ(bs_read_int(&bs, 8), 0xABu);
}

TEST(BSFileTest, MemoryReadsPastTheEndYieldZerosAndStayInside) {
    std::vector<unsigned char> bytes = {0xFF, 0xEE};
    BSFile bs = OverMemory(bytes);
    bs.bufPos = 1;
    // Only 0xEE is left. It fills the top byte, the three missing bytes count as zeros, and the
    // position stops at 2.
    EXPECT_EQ(read_u32(&bs), 0xEE000000u);
    EXPECT_EQ(bs.bufPos, 2u);
    EXPECT_EQ(read_u64(&bs), 0u);
    EXPECT_EQ(bs_read_int(&bs, 32), 0u);
    unsigned char out[8];
    EXPECT_EQ(read_data(&bs, out, sizeof out), 0u);
}

TEST(BSFileTest, MemorySeeksClampToTheData) {
    std::vector<unsigned char> bytes(10);
    BSFile bs = OverMemory(bytes);
    bs.bufPos = 3;
    seekBSFile(&bs, -5, 1);
    EXPECT_EQ(bs.bufPos, 0u);
    // A relative seek past the end stops on the last byte, 9, while the absolute seek further down
    // stops one past it, at 10.
    seekBSFile(&bs, 50, 1);
    EXPECT_EQ(bs.bufPos, 9u);
    // The offset is subtracted from the end: 10 - 4 = 6.
    seekBSFile(&bs, 4, 2);
    EXPECT_EQ(bs.bufPos, 6u);
    seekBSFile(&bs, 1000, 0);
    EXPECT_EQ(bs.bufPos, 10u);
}

TEST(BSFileTest, FileSeekInsideTheWindowDoesNotTouchTheFile) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // Each byte equals its own offset, so a value read back tells which position it came from.
    for (int i = 0; i < 100; ++i) std::fputc(i, file);
    std::rewind(file);
    std::vector<unsigned char> window(16);
    BSFile bs = Stream(kBSFileModeFile, window, file);
    bs.fileSize = getFileSize(file);
    EXPECT_EQ(bs.fileSize, 100u);
    // This read has to come first: it loads the window, and only then can ftell show that a seek
    // within it leaves the file alone.
    EXPECT_EQ(read_u8(&bs), 0u);
    long before = std::ftell(file);
    seekBSFile(&bs, 10, 0);
    EXPECT_EQ(std::ftell(file), before);
    EXPECT_EQ(read_u8(&bs), 10u);
    // Past the window: the stream refills from the file.
    seekBSFile(&bs, 70, 0);
    // Offset 70 is 0x46, so the four bytes there are 46 47 48 49.
    EXPECT_EQ(read_u32(&bs), 0x46474849u);
    // A block larger than the window goes straight to the file.
    std::vector<unsigned char> block(40);
    seekBSFile(&bs, 20, 0);
    EXPECT_EQ(read_data(&bs, block.data(), 40), 40u);
    EXPECT_EQ(block[0], 20);
    EXPECT_EQ(block[39], 59);
    // The block covered 20 to 59, so the next byte must be 60: a direct read has to move the
    // stream's position too.
    EXPECT_EQ(read_u8(&bs), 60u);
    std::fclose(file);
}

TEST(BSFileTest, MemoryWriterSpillsIntoItsFileWhenFull) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> buffer(16);
    BSFile bs = Stream(kBSFileModeMemory, buffer, file);
    // The 17th byte does not fit into 16, so the full buffer goes to the file and the stream
    // changes to file mode.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(writeByte(&bs, static_cast<uint8_t>(i), 0), 1);
    EXPECT_EQ(bs.mode, kBSFileModeFile);
    std::fflush(file);
    EXPECT_EQ(getFileSize(file), 16u);
    // Bytes 16 to 19 are still only in the buffer, and this flush takes the file from 16 to 20
    // bytes.
    flushBSFileBuffer(&bs, 0);
    std::fflush(file);
    EXPECT_EQ(getFileSize(file), 20u);
    std::rewind(file);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(std::fgetc(file), i);
    std::fclose(file);

    // Without a file to spill into, a full memory writer refuses the byte.
    std::vector<unsigned char> one(1);
    BSFile full = Stream(kBSFileModeMemory, one);
    EXPECT_EQ(writeByte(&full, 1, 0), 1);
    EXPECT_EQ(writeByte(&full, 2, 0), 0);
}

TEST(BSFileTest, WordAndBitWrites) {
    struct Case {
        int32_t value;
        std::vector<unsigned char> bytes;
    };
    for (const Case& c : {Case{-2, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
                          Case{7, {0, 0, 0, 0, 0, 0, 0, 7}}}) {
        std::vector<unsigned char> buffer(8);
        BSFile bs = Stream(kBSFileModeMemory, buffer);
        // The 32-bit value is sign-extended, so -2 fills the upper four bytes with 0xFF.
        write_u64(&bs, c.value, 0);
        EXPECT_EQ(buffer, c.bytes) << c.value;
    }
    unsigned char byte = 0;
    uint32_t index = 0, bit = 0;
    // The bits 101 and then 00110 make 1010 0110, which is 0xA6. The calls carry index and bit
    // forward, and index moves to 1 once the byte is full.
    mem_write_int(&byte, 0b101, 3, &index, &bit);
    mem_write_int(&byte, 0b00110, 5, &index, &bit);
    EXPECT_EQ(byte, 0xA6);
    EXPECT_EQ(index, 1u);
    index = bit = 0;
    EXPECT_EQ(mem_read_int(&byte, &index, &bit, 3), 5u);
    EXPECT_EQ(mem_read_int(&byte, &index, &bit, 5), 6u);
    EXPECT_EQ(mem_read_int(nullptr, &index, &bit, 5), 0u);
    EXPECT_EQ(userAbs(-5), 5);
}

}  // namespace
