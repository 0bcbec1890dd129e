// Byte-level helpers of the content formats ("$KRV", "@MIB", "$ALF"): the one bounded
// little-endian reader every parser reads through, an in-memory FILE for the writers'
// blocks, whole-file reads of media and resources, and the write that replaces a file
// only once all of it has been written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace krv {

inline void PutLE32(unsigned char* p, int32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
}

// Reads past the end yield zeros and a sticky failure; the parser turns it into -7001.
class Reader {
public:
    Reader(const unsigned char* data, int size) : m_p(data), m_size(data == nullptr || size < 0 ? 0 : size) {}

    bool Failed() const { return m_failed; }
    int Pos() const { return m_pos; }
    int Size() const { return m_size; }
    int Remaining() const { return m_size - m_pos; }
    const unsigned char* Here() const { return m_p + m_pos; }
    const unsigned char* Data() const { return m_p; }

    // The next n bytes, or null (and failed) when fewer remain or n is negative.
    const unsigned char* Bytes(int n) {
        if (m_failed || n < 0 || n > Remaining()) {
            m_failed = true;
            return nullptr;
        }
        const unsigned char* p = m_p + m_pos;
        m_pos += n;
        return p;
    }
    bool Skip(int n) { return Bytes(n) != nullptr; }
    bool Seek(int pos) {
        if (pos < 0 || pos > m_size) return !(m_failed = true);
        m_pos = pos;
        return true;
    }
    uint32_t U(int width) {
        const unsigned char* p = Bytes(width);
        uint32_t v = 0;
        for (int i = 0; p != nullptr && i < width; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
        return v;
    }
    int U8() { return static_cast<int>(U(1)); }
    int U16() { return static_cast<int>(U(2)); }
    int I16() { return static_cast<int16_t>(U(2)); }
    int32_t I32() { return static_cast<int32_t>(U(4)); }
    // True when the next bytes are the tag (and steps over it).
    bool Tag(const char* tag) {
        int n = static_cast<int>(std::strlen(tag));
        if (n > Remaining() || std::memcmp(Here(), tag, n) != 0) return false;
        m_pos += n;
        return true;
    }

    // A string with a prefixWidth-byte count into field (cap bytes, NUL-terminated):
    // 0; -3005 when it does not fit the field; -7001 when it runs past the buffer or its
    // count is negative.
    int String(int prefixWidth, char* field, int cap) {
        int n = prefixWidth == 4 ? I32() : U(prefixWidth);
        return Text(n, field, cap);
    }
    int Text(int n, char* field, int cap) {
        if (m_failed || n < 0 || n > Remaining()) {
            m_failed = true;
            return -7001;
        }
        if (n >= cap) return -3005;
        std::memcpy(field, Here(), n);
        std::memset(field + n, 0, cap - n);
        m_pos += n;
        return 0;
    }
    // Skips a string with a prefixWidth-byte count; false when it runs past the buffer.
    bool SkipString(int prefixWidth) {
        int n = prefixWidth == 4 ? I32() : static_cast<int>(U(prefixWidth));
        return Skip(n);
    }

private:
    const unsigned char* m_p;
    int m_size;
    int m_pos = 0;
    bool m_failed = false;
};

// A FILE writing into memory (open_memstream): the writers build their blocks with the
// same Util_Write* calls as for a file. Take() closes it and hands out the bytes
// (release with free()); null when a write failed or memory ran out.
class MemFile {
public:
    MemFile();
    ~MemFile();
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    FILE* File() const { return m_file; }
    unsigned char* Take(int* length);

private:
    FILE* m_file;
    char* m_buffer = nullptr;
    size_t m_size = 0;
};

// Reads a whole media or resource file, opened read-only: the block (release with
// free()) or null with *code -1001 (cannot open), -1002 (size cannot be measured),
// -1003 (cannot be read whole), -7000 (no memory). An empty file gives a null block with *length 0, code 0.
unsigned char* ReadWholeFile(const char* path, int* length, int* code);

// Writes the bytes into a new file beside path (mkstemp in its directory, mode 0600)
// and renames it over path once every write, the flush and the close succeeded; the
// old file stays untouched otherwise. 0 or -1001.
int ReplaceFile(const char* path, const unsigned char* bytes, int length);

}  // namespace krv
