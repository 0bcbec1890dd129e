// The compound-document reader: CompoundStorage opens a CFB file (by path, an open
// CompoundFile or a memory block), reads its header, sector tables and directory, and
// builds a CompoundStream for each stream at the top of the tree; a CompoundStream reads
// its scattered sectors as one byte run through a list of extents. Fed by files and
// memory copies of documents; feeds the image library's compound-document input stream.
// Memory comes from the engine heap; exhausted memory in CompoundArray is fatal.
#pragma once

#include <klcommon/kl_try.h>

#include <csetjmp>
#include <cstdint>

struct KlFile;

// Growable, reference-counted byte array with copy on write; the lists of this reader
// (bytes, pointers, 32-bit sector numbers) are typed views of it.
class CompoundArray {
public:
    CompoundArray() = default;
    CompoundArray(const CompoundArray& other);
    CompoundArray& operator=(const CompoundArray& other);
    ~CompoundArray();

    int Bytes() const { return shared_ ? shared_->used : 0; }
    const uint8_t* Data() const { return shared_ ? shared_->data : nullptr; }
    uint8_t* MutableData();
    // Growing allocates n + 100 zero-filled bytes; shrinking lowers the used length;
    // 0 frees the data.
    void Resize(int bytes);
    void Append(const void* bytes, int n);
    void AppendU32(uint32_t v) { Append(&v, 4); }
    void AppendPointer(void* p) { Append(&p, sizeof p); }
    int CountU32() const { return Bytes() / 4; }
    uint32_t U32(int i) const;
    int CountPointers() const { return Bytes() / static_cast<int>(sizeof(void*)); }
    void* Pointer(int i) const;
    // Elements of `width` bytes equal to value's first width bytes.
    int CountEqual(const void* value, int width) const;
    int IndexOf(const void* value, int width, int start) const;
    bool Equals(const CompoundArray& other) const;
    void Fill(const void* value, int width, int count);

private:
    struct Shared {
        int refs;
        int used;
        uint8_t* data;
        int capacity;
    };
    void Unshare();
    void Release();
    Shared* shared_ = nullptr;
};

// An engine file and its path.
class CompoundFile {
public:
    ~CompoundFile() { Close(); }
    bool Open(const char* path, const char* mode);
    void Close();
    int Read(void* buffer, int n);
    int Write(const void* buffer, int n);
    bool Seek(long offset, int whence);   // 0 start, 1 current, 2 end, other: current
    bool SeekToEnd() { return Seek(0, 2); }
    bool SeekToStart() { return Seek(0, 0); }
    long Tell();
    long Size();
    bool IsOpen() const { return true; }
    bool IsGood() const { return true; }
    KlFile* Handle() const { return file_; }

private:
    KlFile* file_ = nullptr;
    char path_[1024] = {};
};

struct CompoundExtent {
    uint32_t offset;   // file offset
    uint32_t length;   // bytes
};

struct CompoundHeader {
    uint8_t signature[8];
    uint8_t clsid[16];
    uint16_t minor_version, major_version, byte_order, sector_shift, mini_sector_shift;
    uint16_t reserved1;
    uint32_t reserved2;
    uint32_t dir_sectors;
    uint32_t fat_sectors;
    uint32_t first_dir_sector;
    uint32_t transaction;
    uint32_t mini_cutoff;
    uint32_t first_mini_fat;
    uint32_t mini_fat_sectors;
    uint32_t first_difat;
    uint32_t difat_sectors;
    uint32_t difat[109];
};

struct CompoundDirEntry {
    uint16_t name[32];       // UTF-16, NUL-terminated
    uint16_t name_length;    // bytes with the NUL
    uint8_t type;            // cfb::EntryType
    uint8_t colour;
    uint32_t left, right, child;
    uint8_t clsid[16];
    uint32_t state;
    uint32_t created[2], modified[2];
    uint32_t start_sector;
    uint32_t size;           // only the low 32 bits give the size
    uint16_t size_high;
    uint16_t level;          // depth in the tree, 0 for the root and unreached entries
    uint8_t visited;         // reached by the tree walk
};

class CompoundStorage;

class CompoundStream {
public:
    CompoundStream(const char* name, CompoundStorage* storage, uint8_t type, uint32_t size);
    // A stream over a new memory storage of `capacity` bytes that the stream owns.
    explicit CompoundStream(int capacity);
    ~CompoundStream();
    CompoundStream(const CompoundStream&) = delete;
    CompoundStream& operator=(const CompoundStream&) = delete;

    // Up to n bytes at the storage's position; the count.
    int Read(void* buffer, int n);
    // After a short read the value is not meaningful; AtEnd tells.
    void ReadUInt32(uint32_t* out);
    void ReadUInt16(uint16_t* out);
    void ReadByte(uint8_t* out);
    void ReadPair(uint32_t out[2]);
    bool AtEnd();
    uint32_t Tell();
    bool Seek(int64_t position);
    bool Skip(int64_t n);
    int Write(const void* buffer, int n);

    void AddPiece(uint32_t offset, uint32_t length);
    const char* Name() const { return name_; }
    uint8_t Type() const { return type_; }
    uint32_t Size() const { return size_; }
    int ExtentCount() const { return count_; }
    CompoundExtent Extent(int i) const;
    CompoundStorage* Storage() const { return storage_; }

private:
    CompoundStorage* storage_;
    char name_[32];
    uint8_t type_;
    uint32_t size_;
    int current_ = 0;            // index of the current extent
    CompoundArray extents_;      // CompoundExtent records
    int count_ = 0;
    uint8_t small_[2] = {};
    bool owns_storage_ = false;
};

// Error codes of a storage.
enum CompoundError : int {
    kCompoundOk = 0,
    kCompoundNotOpened = 1,   // file not opened, short memory header, unreadable sector, short DIFAT
    kCompoundNotCfb = 2,      // bad signature, DIFAT chain or directory
    kCompoundNoStream = 3,
    kCompoundReadFailed = 4,
    kCompoundMiniChain = 5,   // mini FAT chain leaves the FAT
};

class CompoundStorage {
public:
    CompoundStorage();
    ~CompoundStorage();
    CompoundStorage(const CompoundStorage&) = delete;
    CompoundStorage& operator=(const CompoundStorage&) = delete;

    // A loaded storage (the engine's memory copy of the current document when it holds
    // one, else the file), or null after KlErrorHook.
    static CompoundStorage* Open(const char* path);
    // Destroys a storage made by Open (it lives on the engine heap); null is ignored.
    static void Destroy(CompoundStorage* storage);
    int OpenPath(const char* path);
    int OpenFile(CompoundFile* file);
    // Memory storage over bytes the caller keeps alive (copied before any write).
    void SetMemory(const uint8_t* block, uint32_t size);
    int OpenMemory();
    int Load();
    CompoundStream* FindStream(const char* name);
    int GetError();
    void SetError(int code) { error_ = code; }
    void Close();

    bool SeekRaw(int64_t offset);
    int64_t TellRaw();
    int ReadRaw(void* buffer, int n);
    int WriteRaw(const void* buffer, int n);

    int StreamCount() const { return streams_.CountPointers(); }
    CompoundStream* StreamAt(int i) const { return static_cast<CompoundStream*>(streams_.Pointer(i)); }
    int DualCount() const { return dual_.CountPointers(); }
    const CompoundHeader& Header() const { return header_; }
    int EntryCount() const { return directory_.CountPointers(); }
    const CompoundDirEntry* Entry(int i) const {
        return static_cast<const CompoundDirEntry*>(directory_.Pointer(i));
    }
    bool HasDualStorage() const { return dual_storage_; }

private:
    friend class CompoundStream;
    int LoadHeader();
    int LoadTables();
    int LoadDirectory();
    void Walk(uint32_t id, uint16_t level);
    CompoundStream* MakeStream(const CompoundDirEntry* entry);
    bool ReadSector(uint32_t sector, uint8_t* out);
    void ClearTables();

    CompoundFile* file_ = nullptr;
    bool owns_file_ = false;
    const uint8_t* memory_ = nullptr;    // memory storage: the bytes
    uint8_t* owned_memory_ = nullptr;    // a copy made for writing, freed by the destructor
    int64_t memory_size_ = 0;            // or the file size
    int64_t memory_position_ = 0;
    int error_ = 0;
    char path_[1024] = {};
    CompoundHeader header_{};
    CompoundArray difat_, fat_, mini_fat_;   // 32-bit sector numbers
    CompoundArray directory_;                // CompoundDirEntry pointers, in file order
    CompoundArray streams_;                  // CompoundStream pointers opened at load
    CompoundArray dual_;                     // streams under "PP97_DUALSTORAGE"
    CompoundStream* root_stream_ = nullptr;  // the mini stream container
    bool ppt_ = false;
    bool dual_storage_ = false;
    bool written_ = false;
    int walk_depth_ = 0;
    uint32_t* chain_end_ = nullptr;          // right-sibling field at the end of the chain
    jmp_buf walk_abort_;
};
