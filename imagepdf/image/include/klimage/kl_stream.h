// Byte sources and sinks of the image library's codecs: KlInputStream over an engine
// file, a memory range or a compound-document stream, each also in a zlib-inflating
// form, and KlOutputStream into a file or a growing heap buffer. The input stream also
// carries the per-decode pixel context of the row converters (kl_convert.h).
// Fed by the image object and type detection; feeds every codec.
#pragma once

#include <cstdint>
#include <zlib.h>

struct KlFile;
class CompoundStream;

enum KlStreamKind : int {
    kKlStreamFile = 1,
    kKlStreamMemory = 2,
    kKlStreamStorage = 3,
    kKlStreamInflateStorage = 4,
    kKlStreamInflateMemory = 5,
    kKlStreamInflateFile = 6,
};

class KlInputStream {
public:
    KlInputStream() = default;
    virtual ~KlInputStream();
    KlInputStream(const KlInputStream&) = delete;
    KlInputStream& operator=(const KlInputStream&) = delete;

    // 1 when the next n bytes equal bytes; the position does not move.
    virtual int Match(const void* bytes, int n) = 0;
    // The new position (origin 0 start, 1 current, 2 end).
    virtual long Seek(long offset, int origin) = 0;
    // Bytes delivered (0..n); a short read sets end_of_data.
    virtual int Read(void* destination, int n) = 0;
    virtual int ReadInt16() = 0;
    virtual int32_t ReadInt32() = 0;
    // 0..255, or -1 with end_of_data set.
    virtual int ReadByte() = 0;
    virtual long Tell() = 0;
    virtual int GetKind() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual long GetSize() { return end - start; }
    virtual long SeekFromStart(long offset) = 0;
    virtual void Rewind() {}
    // Frees the palette copy and the alpha table (the inflating forms also end zlib).
    virtual void Close();

    // ---- pixel context of the row converters ----
    int dither_bias = 0;            // 0..3, ordered-dither offset of the current pixel
    int row_counter = 0;            // output rows converted so far
    uint8_t carried[4] = {};        // quantisation error carried: blue, green, red, spare
    uint8_t dither_on = 1;          // dithering of converted pixels
    int fx = 1;                     // source pixels averaged per output pixel across
    int fy = 1;                     // source rows averaged per output row
    int source_width = 0;           // of the image being decoded
    int source_height = 0;
    uint8_t palette_owned = 0;      // 0 borrowed, 1 or 3 copied (freed by Close)
    int32_t transparent_index = -1; // transparent palette index, -1 none
    int32_t key_index = -1;         // palette index whose colour is the key colour
    int palette_count = 0;          // entries in palette
    uint8_t blend_on = 0;           // blend transparent parts onto the background
    uint16_t background[3] = {};    // red, green, blue in their RGB565 bit positions
    uint8_t* palette = nullptr;     // blue, green, red triples
    long start = 0;                 // offset of the stream's first byte
    long end = 0;                   // offset just past its last byte
    uint8_t little_endian = 1;      // byte order of ReadInt16 / ReadInt32
    uint8_t end_of_data = 0;        // a read reached the end
    uint8_t key_colour[3] = {255, 255, 255};   // red, green, blue
    uint8_t* alpha_table = nullptr; // 256 alphas (255 opaque) when the image has any

protected:
    int DecodeInt16(const uint8_t* b) const;
    int32_t DecodeInt32(const uint8_t* b) const;
    // ReadInt16 / ReadInt32 / ReadByte through Read, for the forms without a faster path.
    int ReadInt16ViaRead();
    int32_t ReadInt32ViaRead();
    int ReadByteViaRead();
};

class KlFileInputStream : public KlInputStream {
public:
    ~KlFileInputStream() override;
    // A null file sets KlLastError -4 and fails.
    bool Init(KlFile* file, long start, long size);
    int Match(const void* bytes, int n) override;
    long Seek(long offset, int origin) override;
    int Read(void* destination, int n) override;
    int ReadInt16() override { return ReadInt16ViaRead(); }
    int32_t ReadInt32() override { return ReadInt32ViaRead(); }
    int ReadByte() override { return ReadByteViaRead(); }
    long Tell() override;
    int GetKind() override { return kKlStreamFile; }
    const uint8_t* GetData() override { return nullptr; }
    long SeekFromStart(long offset) override;

protected:
    KlFile* file_ = nullptr;   // not owned
};

class KlMemoryInputStream : public KlInputStream {
public:
    ~KlMemoryInputStream() override;
    // Null bytes set KlLastError -1 and fail. Positions are indexes into bytes.
    bool Init(const uint8_t* bytes, long start, long end);
    int Match(const void* bytes, int n) override;
    long Seek(long offset, int origin) override;
    int Read(void* destination, int n) override;
    int ReadInt16() override { return ReadInt16ViaRead(); }
    int32_t ReadInt32() override { return ReadInt32ViaRead(); }
    int ReadByte() override;
    long Tell() override { return position_; }
    int GetKind() override { return kKlStreamMemory; }
    const uint8_t* GetData() override { return base_ ? base_ + start : nullptr; }
    long SeekFromStart(long offset) override;

protected:
    long position_ = 0;
    const uint8_t* base_ = nullptr;   // not owned
};

class KlStorageInputStream : public KlInputStream {
public:
    ~KlStorageInputStream() override;
    // A null stream sets KlLastError -4 and fails.
    bool Init(CompoundStream* stream, long start, long end);
    int Match(const void* bytes, int n) override;
    long Seek(long offset, int origin) override;
    int Read(void* destination, int n) override;
    int ReadInt16() override { return ReadInt16ViaRead(); }
    int32_t ReadInt32() override { return ReadInt32ViaRead(); }
    int ReadByte() override { return ReadByteViaRead(); }
    long Tell() override;
    int GetKind() override { return kKlStreamStorage; }
    const uint8_t* GetData() override { return nullptr; }
    long SeekFromStart(long offset) override;
    CompoundStream* Storage() const { return storage_; }

protected:
    CompoundStream* storage_ = nullptr;   // not owned
};

// The window of inflated bytes shared by the three inflating forms. Seeks move only
// inside the current window (up to 512 KiB), which holds what the readers revisit.
struct KlInflateWindow {
    z_stream* zs = nullptr;       // owned zlib record (inside the object for memory)
    uint8_t* input = nullptr;     // owned compressed-input buffer (null for memory)
    int input_size = 0;
    uint8_t* window = nullptr;    // owned inflated bytes
    int capacity = 0;
    int fill = 0;                 // inflated bytes in the window
    int position = 0;             // read position inside the window
    bool started = false;         // inflateInit succeeded
};

class KlInflateFileInputStream : public KlFileInputStream {
public:
    ~KlInflateFileInputStream() override;
    bool Init(KlFile* file, long start, long end, bool whole_input);
    int Match(const void*, int) override { return 0; }
    long Seek(long offset, int origin) override;
    int Read(void* destination, int n) override;
    long Tell() override { return w_.position; }
    int GetKind() override { return kKlStreamInflateFile; }
    long SeekFromStart(long offset) override { return Seek(offset, 0); }
    void Rewind() override;
    void Close() override;

private:
    KlInflateWindow w_;
    bool whole_input_ = true;
};

class KlInflateStorageInputStream : public KlStorageInputStream {
public:
    ~KlInflateStorageInputStream() override;
    bool Init(CompoundStream* stream, long start, long end, bool whole_input);
    int Match(const void*, int) override { return 0; }
    long Seek(long offset, int origin) override;
    int Read(void* destination, int n) override;
    long Tell() override { return w_.position; }
    int GetKind() override { return kKlStreamInflateStorage; }
    long SeekFromStart(long offset) override { return Seek(offset, 0); }
    void Rewind() override;
    void Close() override;

private:
    KlInflateWindow w_;
    bool whole_input_ = true;
};

class KlInflateMemoryInputStream : public KlMemoryInputStream {
public:
    ~KlInflateMemoryInputStream() override;
    // The compressed input is bytes[0..end). small_window: an 8,192-byte window.
    bool Init(const uint8_t* bytes, long start, long end, bool small_window);
    int Match(const void*, int) override { return 0; }
    long Seek(long offset, int origin) override;
    int Read(void* destination, int n) override;
    int ReadByte() override { return ReadByteViaRead(); }
    long Tell() override { return w_.position; }
    int GetKind() override { return kKlStreamInflateMemory; }
    const uint8_t* GetData() override { return nullptr; }
    long SeekFromStart(long offset) override { return Seek(offset, 0); }
    void Rewind() override;
    void Close() override;
    // Inflates the whole input into a new file; the close result, 0 on failure.
    virtual int InflateToFile(const char* path);
    // Inflates the whole input into a new engine-heap buffer; its size, 0 on failure.
    int InflateToBuffer(uint8_t** out);

private:
    z_stream record_{};
    KlInflateWindow w_;
};

class KlOutputStream {
public:
    virtual ~KlOutputStream() = default;
    virtual long Seek(long offset, int origin) = 0;
    virtual int Write(const void* source, int n) = 0;
    virtual long Tell() = 0;
    virtual int GetKind() = 0;
};

class KlFileOutputStream : public KlOutputStream {
public:
    bool Init(KlFile* file, long start);
    long Seek(long offset, int origin) override;
    int Write(const void* source, int n) override;
    long Tell() override;
    int GetKind() override { return 1; }

private:
    long start_ = 0;
    KlFile* file_ = nullptr;   // not owned
};

class KlMemoryOutputStream : public KlOutputStream {
public:
    ~KlMemoryOutputStream() override;
    // Fails when a buffer is already held or cannot be had; capacity at least 4,096.
    bool Init(int capacity, long start);
    long Seek(long offset, int origin) override;
    // Bytes written; 0 when the buffer cannot grow.
    int Write(const void* source, int n) override;
    long Tell() override { return position_; }
    int GetKind() override { return 2; }
    // Hands the buffer to the caller (free with KlHeapFree); size = start + extent.
    uint8_t* Detach(int* size);
    int Capacity() const { return capacity_; }

private:
    long start_ = 0;
    long position_ = 0;
    long extent_ = 0;      // furthest byte written, from the start
    int capacity_ = 0;
    uint8_t* buffer_ = nullptr;
};
