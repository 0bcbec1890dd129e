// CKrvMib: a bundle of named files carried by a content ("@MIB"). Built from files on
// disk, written to a bundle file or into a content file's body, read back from a file or
// from memory, queried entry by entry by the flat interface.
//
// "@MIB" bundle (little-endian int32 fields; strings are length-prefixed, no NUL):
//   offset      size  field
//   0           4     tag length: 4
//   4           4     tag "@MIB" (a longer tag beginning so is read)
//   8           4     total size of the bundle (written last)
//   12          4     version length v (21)
//   16          v     version: the library version
//   16+v        4     title length t
//   20+v        t     title
//   20+v+t      4     revision
//   24+v+t      4     entry count n
//   28+v+t      …     n entries: int32 name length m, m name bytes, the bytes as a
//                     packed block (krv_zip.h), compressed when that saves > 4 bytes
#pragma once

#include <krv/krv_ptr_array.h>

#include <cstdio>

constexpr int kMibHeaderSize = 28;  // tag string, size, version and title lengths, revision, count

class CKrvMibContent {
public:
    CKrvMibContent();
    explicit CKrvMibContent(const char* path);  // name = the last component of path
    ~CKrvMibContent();
    CKrvMibContent(const CKrvMibContent&) = delete;
    CKrvMibContent& operator=(const CKrvMibContent&) = delete;

    char m_szPath[1024];     // the file the entry was read from; empty when read from a bundle
    char m_szName[256];      // NUL-terminated
    int m_nLength;           // bytes
    unsigned char* m_pData;  // owned (malloc)
};

class CKrvMib {
public:
    CKrvMib();
    CKrvMib(const char* title, int revision);
    ~CKrvMib();
    CKrvMib(const CKrvMib&) = delete;
    CKrvMib& operator=(const CKrvMib&) = delete;

    // Index of the new entry; -1001 cannot open, -1002 size not positive, -1003 short
    // read, -3005 a path of 1024 bytes or more (or without a file name), -7000 no memory.
    int SetContent(const char* path);
    // 0 with pointers into the entry (the bundle keeps them); -2000 outside the entries.
    int GetContent(int index, char** name, int* length, unsigned char** bytes);
    int GetCount() const { return m_Contents.GetSize(); }

    // Writes the bundle to path; the old file is replaced only by a complete one.
    // 0, -1001, -2005.
    int Encode(const char* path);
    // Writes the bundle into an open file and closes it: 0, or -2005 (file closed).
    int WriteData(FILE* file);
    // The bundle as a new block (release with free()), or null; *length its size.
    unsigned char* EncodeToBuffer(int* length);

    int Decode(const char* path);  // read-only open: -1001, -1002, or ReadData's result
    int Decode(unsigned char* bytes, int size) { return ReadData(bytes, size); }
    // 0; -2012 not a bundle, -1002 total size differs from size, -3005 a string too long
    // for its field, -7001 a field running past size, -2005 an entry that cannot be
    // unpacked. Entries read before a failure stay.
    int ReadData(unsigned char* bytes, int size);

    const char* GetTitle() const { return m_szTitle; }
    const char* GetVersion() const { return m_szVersion; }
    int GetRevision() const { return m_nRevision; }
    int GetTotalSize() const { return m_nTotalSize; }

private:
    int WriteBody(FILE* file);  // the layout with a zero size field; 0 or -2005

    int m_nTotalSize;         // total size read from a bundle; 0 when built in memory
    char m_szVersion[256];    // version string read from a bundle
    char m_szTitle[256];
    int m_nRevision;
    CKrvPtrArray m_Contents;  // owned CKrvMibContent, insertion order
};
