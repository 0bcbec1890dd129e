// The compound-document reader (see compound_storage.h and compound_format.h): header,
// DIFAT, FAT and mini FAT, directory and tree walk, streams as extent lists. Every count
// and sector number read from the file is checked against the tables and the file, and
// every chain walk is bounded by the table it follows. Fed by files and memory blocks;
// feeds CompoundStream readers.
#include "compound/compound_storage.h"

#include "compound/compound_format.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_task.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

using namespace cfb;

namespace {

// Builds the value from single bytes, so neither the host's byte order nor the alignment of p
// matters: FE FF gives 0xFFFE.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
    // The top byte is widened to unsigned before the shift; as an int, a byte of 0x80 or more
    // would be shifted into the sign bit. Markers such as 0xFFFFFFFE have such bytes.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Allocates or ends the task, so the callers in this file use the result without testing for null.
void* FatalAlloc(int n) {
    void* p = KlHeapAlloc(n);
    if (!p) {
        KlErrorHook();
        KlTerminate();
    }
    return p;
}

}  // namespace

// ---------------------------------------------------------------- CompoundArray

CompoundArray::CompoundArray(const CompoundArray& other) : shared_(other.shared_) {
    // Copying shares the block and only counts one more holder; the bytes are duplicated later, by
    // Unshare, when a holder is about to change them.
    if (shared_) ++shared_->refs;
}

CompoundArray& CompoundArray::operator=(const CompoundArray& other) {
    if (this != &other) {
        // The other block is counted before the old one is released. If both arrays already share
        // one block, its count therefore cannot drop to zero in between.
        if (other.shared_) ++other.shared_->refs;
        Release();
        shared_ = other.shared_;
    }
    return *this;
}

CompoundArray::~CompoundArray() { Release(); }

// Gives up this array's hold on the block. The last holder frees the data first and then the block
// that points to it.
void CompoundArray::Release() {
    if (shared_ && --shared_->refs == 0) {
        KlHeapFree(shared_->data);
        KlHeapFree(shared_);
    }
    shared_ = nullptr;
}

// Makes this array the sole holder of its block, creating an empty one if there is none. Every
// method that changes bytes or sizes must pass through here first, or the change would show in the
// other arrays sharing the block.
void CompoundArray::Unshare() {
    if (!shared_) {
        shared_ = static_cast<Shared*>(FatalAlloc(sizeof(Shared)));
        *shared_ = Shared{1, 0, nullptr, 0};
        return;
    }
    if (shared_->refs == 1) return;
    Shared* copy = static_cast<Shared*>(FatalAlloc(sizeof(Shared)));
    *copy = Shared{1, shared_->used, nullptr, shared_->used};
    if (shared_->used) {
        copy->data = static_cast<uint8_t*>(FatalAlloc(shared_->used));
        memcpy(copy->data, shared_->data, shared_->used);
    }
    // The count was above one, so another holder remains and the old block must not be freed here.
    --shared_->refs;
    shared_ = copy;
}

// The pointer stays good only until the array is next resized or appended to, because growth moves
// the data.
uint8_t* CompoundArray::MutableData() {
    Unshare();
    return shared_->data;
}

// Sets the length in bytes. Growth past the capacity moves the data to a new zeroed buffer with
// 100 spare bytes, so Resize(512) on an empty array gives a capacity of 612. Shrinking to a
// positive length keeps the buffer; zero or less frees it.
void CompoundArray::Resize(int bytes) {
    if (bytes <= 0) {
        if (shared_) {
            Unshare();
            KlHeapFree(shared_->data);
            shared_->data = nullptr;
            shared_->used = shared_->capacity = 0;
        }
        return;
    }
    Unshare();
    if (bytes > shared_->capacity) {
        // The 100 spare bytes must not push the sum beyond an int.
        if (bytes > INT_MAX - 100) {
            KlErrorHook();
            KlTerminate();
        }
        uint8_t* grown = static_cast<uint8_t*>(FatalAlloc(bytes + 100));
        memset(grown, 0, bytes + 100);
        if (shared_->used) memcpy(grown, shared_->data, shared_->used);
        KlHeapFree(shared_->data);
        shared_->data = grown;
        shared_->capacity = bytes + 100;
    }
    shared_->used = bytes;
}

// Adds n bytes at the end. The source must not lie inside this array, because a growing Resize
// frees the old buffer before the bytes are copied.
void CompoundArray::Append(const void* bytes, int n) {
    if (n <= 0) return;
    int old = Bytes();
    if (old > INT_MAX - n) {
        KlErrorHook();
        KlTerminate();
    }
    if (shared_ && shared_->refs == 1 && old + n > shared_->capacity) {
        // Grow geometrically so long lists do not copy on every append.
        int target = old + n;
        // With 512 bytes used of 612, adding 512 makes a target of 1024, so 2048 are reserved and
        // the capacity becomes 2148. The doubling is done in 64 bits and capped at what Resize
        // accepts.
        int reserve = std::min<int64_t>(INT_MAX - 100, int64_t{target} * 2);
        Resize(reserve);
        // Resize has set the length to the reserve; it goes back to the bytes really in use.
        shared_->used = target;
    } else {
        Resize(old + n);
    }
    memcpy(shared_->data + old, bytes, n);
}

// An index out of range gives 0, which is also a valid sector number, so callers that must tell
// the two apart compare with CountU32 first.
uint32_t CompoundArray::U32(int i) const {
    uint32_t v = 0;
    if (i >= 0 && i < CountU32()) memcpy(&v, shared_->data + 4 * i, 4);
    return v;
}

void* CompoundArray::Pointer(int i) const {
    void* p = nullptr;
    if (i >= 0 && i < CountPointers()) memcpy(&p, shared_->data + sizeof(void*) * i, sizeof p);
    return p;
}

// Counts elements, not byte positions: the offset moves by a whole width, so a match that
// straddles two elements is not counted.
int CompoundArray::CountEqual(const void* value, int width) const {
    if (width <= 0) return 0;
    int n = 0;
    for (int i = 0; i + width <= Bytes(); i += width)
        if (memcmp(shared_->data + i, value, width) == 0) ++n;
    return n;
}

// Both start and the result are element numbers; -1 means not found or a bad argument.
int CompoundArray::IndexOf(const void* value, int width, int start) const {
    if (width <= 0 || start < 0) return -1;
    for (int i = start; (i + 1) * width <= Bytes(); ++i)
        if (memcmp(shared_->data + i * width, value, width) == 0) return i;
    return -1;
}

bool CompoundArray::Equals(const CompoundArray& other) const {
    // Two empty arrays are equal, and memcmp is kept away from their possibly null data.
    return Bytes() == other.Bytes() && (Bytes() == 0 || memcmp(Data(), other.Data(), Bytes()) == 0);
}

// Writes the value into the first count elements. The array grows if it is too short, but is never
// cut, so elements beyond count keep their contents.
void CompoundArray::Fill(const void* value, int width, int count) {
    if (width <= 0 || count <= 0 || count > INT_MAX / width) return;
    if (Bytes() < width * count) Resize(width * count);
    uint8_t* d = MutableData();
    for (int i = 0; i < count; ++i) memcpy(d + i * width, value, width);
}

// ---------------------------------------------------------------- CompoundFile

bool CompoundFile::Open(const char* path, const char* mode) {
    // An object that is opened again gives up its earlier handle first.
    Close();
    file_ = KlFileOpen(path, mode, 0);
    if (path) {
        strncpy(path_, path, sizeof path_ - 1);
        // strncpy adds no terminator when the path fills the buffer, so the last byte is set by
        // hand.
        path_[sizeof path_ - 1] = '\0';
    }
    return file_ != nullptr;
}

void CompoundFile::Close() {
    if (file_) KlFileClose(file_);
    file_ = nullptr;
}

int CompoundFile::Read(void* buffer, int n) { return KlFileRead(file_, buffer, n); }
int CompoundFile::Write(const void* buffer, int n) { return KlFileWrite(file_, buffer, n); }
bool CompoundFile::Seek(long offset, int whence) {
    // An unknown origin is treated as 1, relative to the current position.
    if (whence < 0 || whence > 2) whence = 1;
    return KlFileSeek(file_, offset, whence) == 0;
}
long CompoundFile::Tell() { return KlFileTell(file_); }
// Finds the size by moving to the end, then returns to where the file was, so that a read in
// progress can go on.
long CompoundFile::Size() {
    long here = Tell();
    SeekToEnd();
    long size = Tell();
    Seek(here, 0);
    return size;
}

// ---------------------------------------------------------------- CompoundStream

CompoundStream::CompoundStream(const char* name, CompoundStorage* storage, uint8_t type, uint32_t size)
    : storage_(storage), type_(type), size_(size) {
    memset(name_, 0, sizeof name_);
    if (name) memcpy(name_, name, strnlen(name, sizeof name_ - 1));  // stays terminated
}

// Makes a stream with a storage of its own, held in memory and starting with a blank header. The
// block is at least 512 bytes because the header fills a whole sector.
CompoundStream::CompoundStream(int capacity) : storage_(nullptr), type_(kStream), size_(0) {
    memset(name_, 0, sizeof name_);
    void* memory = FatalAlloc(sizeof(CompoundStorage));
    storage_ = new (memory) CompoundStorage;
    uint8_t* block = static_cast<uint8_t*>(FatalAlloc(std::max(capacity, 512)));
    memset(block, 0, std::max(capacity, 512));
    // A blank header: one FAT sector, directory at sector 0.
    memcpy(block, kSignature, 8);
    block[kOffMinor] = 62;
    block[kOffMajor] = 3;
    // Stored low byte first, FE FF reads back as 0xFFFE. The shifts below give sectors of 512
    // bytes and mini sectors of 64.
    block[kOffByteOrder] = 0xFE;
    block[kOffByteOrder + 1] = 0xFF;
    block[kOffSectorShift] = 9;
    block[kOffMiniShift] = 6;
    block[kOffFatSectors] = 1;
    // 0x10 in the second byte makes the cutoff 0x1000, or 4096 bytes.
    block[kOffMiniCutoff + 1] = 0x10;
    // Four FF bytes with the lowest then changed to FE make 0xFFFFFFFE, the end-of-chain marker:
    // there is no mini FAT, nor any DIFAT sector.
    memset(block + kOffFirstMiniFat, 0xFF, 4);
    block[kOffFirstMiniFat] = 0xFE;
    memset(block + kOffFirstDifat, 0xFF, 4);
    block[kOffFirstDifat] = 0xFE;
    // The first entry keeps the zero from memset and so names sector 0; the other 108 are marked
    // free.
    memset(block + kOffDifat + 4, 0xFF, 4 * 108);
    // Both pointers name the same block. WriteRaw can then write in place without taking a copy
    // first, and the storage frees the block through owned_memory_.
    storage_->owned_memory_ = block;
    storage_->memory_ = block;
    storage_->memory_size_ = std::max(capacity, 512);
    size_ = static_cast<uint32_t>(std::max(capacity, 0));
    owns_storage_ = true;
}

CompoundStream::~CompoundStream() {
    if (owns_storage_ && storage_) {
        // The storage was built with placement new on engine heap memory, so its destructor is
        // called by hand before the memory goes back.
        storage_->~CompoundStorage();
        KlHeapFree(storage_);
    }
}

// Returns a copy, and an empty extent for an index out of range; a changed extent has to be
// written back, as AddPiece does.
CompoundExtent CompoundStream::Extent(int i) const {
    CompoundExtent e{0, 0};
    if (i >= 0 && i < count_) memcpy(&e, extents_.Data() + i * sizeof e, sizeof e);
    return e;
}

// Adds a run of bytes and joins it to the last one when they touch. Sectors 3 and 4 lie at 2048
// and 2560, so they become a single extent of 1024 bytes at 2048. The sum is taken in 64 bits so
// that it cannot wrap.
void CompoundStream::AddPiece(uint32_t offset, uint32_t length) {
    if (count_ > 0) {
        CompoundExtent last = Extent(count_ - 1);
        if (static_cast<uint64_t>(last.offset) + last.length == offset) {
            last.length += length;
            memcpy(extents_.MutableData() + (count_ - 1) * sizeof last, &last, sizeof last);
            return;
        }
    }
    CompoundExtent e{offset, length};
    extents_.Append(&e, sizeof e);
    ++count_;
}

// Reads on from the storage's raw position, which all streams of one storage share. After another
// stream has been used, Seek must be called on this one first. The result is the number of bytes
// read, which may be less than n.
int CompoundStream::Read(void* buffer, int n) {
    if (count_ == 0 || n <= 0 || current_ >= count_) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int total = 0;
    while (total < n) {
        CompoundExtent e = Extent(current_);
        int64_t c = storage_->TellRaw();
        if (c == -1) {
            storage_->SetError(kCompoundReadFailed);
            break;
        }
        // What is left of the extent is its end less the raw position: with 1024 bytes at 2048 and
        // the position at 2560, 512 remain. A negative result means that the position lies beyond
        // this extent.
        int64_t piece = std::min<int64_t>(n - total, int64_t{e.offset} + e.length - c);
        if (piece < 0) break;
        int got = piece ? storage_->ReadRaw(out + total, static_cast<int>(piece)) : 0;
        // Nothing read counts as an error, and so does a further read at the very end of the last
        // extent. A read that merely reaches that end returns a short count with no error.
        if (got == 0) {
            storage_->SetError(kCompoundReadFailed);
            break;
        }
        total += got;
        // The move to the next extent happens as soon as this one is used up, even if the request
        // is already met, so the next Read and Tell start from a position inside an extent.
        if (storage_->TellRaw() == int64_t{e.offset} + e.length) {
            if (current_ + 1 >= count_) break;
            ++current_;
            storage_->SeekRaw(Extent(current_).offset);
        }
    }
    return total;
}

void CompoundStream::ReadUInt32(uint32_t* out) {
    // Bytes that cannot be read count as zero.
    uint8_t b[4] = {};
    Read(b, 4);
    *out = U32(b);
}

void CompoundStream::ReadUInt16(uint16_t* out) {
    Read(small_, 2);
    *out = U16(small_);
}

void CompoundStream::ReadByte(uint8_t* out) {
    uint8_t b = 0;
    Read(&b, 1);
    *out = b;
}

// Reads two values and stores them in reverse order: 1 followed by 2 in the stream gives out = {2,
// 1}.
void CompoundStream::ReadPair(uint32_t out[2]) {
    uint32_t first = 0, second = 0;
    ReadUInt32(&first);
    ReadUInt32(&second);
    out[0] = second;
    out[1] = first;
}

bool CompoundStream::AtEnd() {
    if (count_ == 0) return true;
    CompoundExtent last = Extent(count_ - 1);
    return storage_->TellRaw() == int64_t{last.offset} + last.length;
}

// Turns the raw position into an offset within the stream. With 512 bytes at 2048 and 512 at 4096,
// raw position 4100 gives 512 + 4 = 516. A position inside no extent gives the total length of the
// extents.
uint32_t CompoundStream::Tell() {
    int64_t c = storage_->TellRaw();
    uint64_t before = 0;
    for (int i = 0; i < count_; ++i) {
        CompoundExtent e = Extent(i);
        if (c >= e.offset && c < int64_t{e.offset} + e.length)
            return static_cast<uint32_t>(before + (c - e.offset));
        before += e.length;
    }
    return static_cast<uint32_t>(before);
}

// The reverse of Tell: offset 516 in that example selects the second extent and raw position 4100.
// Offsets below zero go to the start, and those past the end go to the end. A stream with no
// extents leaves the raw position alone.
bool CompoundStream::Seek(int64_t position) {
    if (count_ == 0) return true;
    if (position < 0) position = 0;
    int64_t start = 0;
    for (int i = 0; i < count_; ++i) {
        CompoundExtent e = Extent(i);
        // The comparison is strict, so an offset on a boundary goes to the start of the next
        // extent rather than the end of this one.
        if (position < start + e.length) {
            current_ = i;
            return storage_->SeekRaw(e.offset + (position - start));
        }
        start += e.length;
    }
    current_ = count_ - 1;
    CompoundExtent last = Extent(current_);
    return storage_->SeekRaw(int64_t{last.offset} + last.length);
}

bool CompoundStream::Skip(int64_t n) { return Seek(static_cast<int64_t>(Tell()) + n); }

int CompoundStream::Write(const void* buffer, int n) {
    if (n <= 0) return 0;
    // The position is taken before WriteRaw moves it, and must fit the 32 bits that an extent's
    // offset has.
    int64_t c = storage_->TellRaw();
    if (c < 0 || c > UINT32_MAX) return 0;
    AddPiece(static_cast<uint32_t>(c), static_cast<uint32_t>(n));
    current_ = count_ - 1;
    int written = storage_->WriteRaw(buffer, n);
    size_ += static_cast<uint32_t>(n);
    return written;
}

// ---------------------------------------------------------------- CompoundStorage

CompoundStorage::CompoundStorage() = default;

// Streams are destroyed by the storage, so pointers from FindStream die with it. The root stream
// is also listed in streams_ and needs no release of its own.
CompoundStorage::~CompoundStorage() {
    Close();
    for (int i = 0; i < StreamCount(); ++i) {
        CompoundStream* s = StreamAt(i);
        s->~CompoundStream();
        KlHeapFree(s);
    }
    for (int i = 0; i < dual_.CountPointers(); ++i) {
        auto* s = static_cast<CompoundStream*>(dual_.Pointer(i));
        s->~CompoundStream();
        KlHeapFree(s);
    }
    for (int i = 0; i < EntryCount(); ++i) KlHeapFree(directory_.Pointer(i));
    KlHeapFree(owned_memory_);
}

// A file made by OpenPath is destroyed here, while one lent through OpenFile is only forgotten.
void CompoundStorage::Close() {
    if (file_ && owns_file_) {
        file_->~CompoundFile();
        KlHeapFree(file_);
    }
    file_ = nullptr;
    owns_file_ = false;
}

// Returns a loaded storage, which Destroy must release, or null on any failure.
CompoundStorage* CompoundStorage::Open(const char* path) {
    void* memory = KlHeapAlloc(sizeof(CompoundStorage));
    if (!memory) {
        KlErrorHook();
        return nullptr;
    }
    CompoundStorage* s = new (memory) CompoundStorage;
    int error;
    // When the engine state supplies a document in memory, that block is read and the path is
    // ignored.
    if ((g_klState.doc_mode & 0xF) == 1 && g_klState.doc_memory) {
        s->SetMemory(g_klState.doc_memory, g_klState.doc_memory_size);
        error = s->OpenMemory();
    } else {
        error = s->OpenPath(path);
    }
    if (error != kCompoundOk) {
        Destroy(s);
        KlErrorHook();
        return nullptr;
    }
    return s;
}

void CompoundStorage::Destroy(CompoundStorage* s) {
    if (!s) return;
    s->~CompoundStorage();
    KlHeapFree(s);
}

int CompoundStorage::OpenPath(const char* path) {
    if (path) {
        strncpy(path_, path, sizeof path_ - 1);
        path_[sizeof path_ - 1] = '\0';
    }
    void* memory = FatalAlloc(sizeof(CompoundFile));
    file_ = new (memory) CompoundFile;
    owns_file_ = true;
    if (!file_->Open(path, "rb")) return error_ = kCompoundNotOpened;
    // Only the last extension counts, in all lower or all upper case. The flag must be set before
    // Load, because LoadDirectory uses it to look for the dual storage.
    const char* dot = strrchr(path_, '.');
    ppt_ = dot && (strcmp(dot, ".ppt") == 0 || strcmp(dot, ".PPT") == 0);
    return Load();
}

// The caller keeps ownership of the file and must leave it open for as long as streams are read
// from it.
int CompoundStorage::OpenFile(CompoundFile* file) {
    file_ = file;
    owns_file_ = false;
    if (!file || !file->Handle()) return error_ = kCompoundNotOpened;
    return Load();
}

// Keeps the pointer without copying, so the block has to stay in place while it is being read.
void CompoundStorage::SetMemory(const uint8_t* block, uint32_t size) {
    memory_ = block;
    memory_size_ = size;
    memory_position_ = 0;
}

int CompoundStorage::OpenMemory() {
    memory_position_ = 0;
    return Load();
}

// Reading the error also clears it, so a second call returns 0.
int CompoundStorage::GetError() {
    int e = error_;
    error_ = 0;
    return e;
}

// In memory any offset is accepted, and the bounds are checked by the next read or write. For a
// file the offset must fit a long, which has only 32 bits on some platforms.
bool CompoundStorage::SeekRaw(int64_t offset) {
    if (!file_) {
        memory_position_ = offset;
        return true;
    }
    if (offset < 0 || offset > LONG_MAX) return false;
    return file_->Seek(static_cast<long>(offset), 0);
}

int64_t CompoundStorage::TellRaw() { return file_ ? file_->Tell() : memory_position_; }

int CompoundStorage::ReadRaw(void* buffer, int n) {
    if (n <= 0) return 0;
    if (file_) return file_->Read(buffer, n);
    // A memory read is all or nothing: a request that passes the end returns 0 and leaves the
    // position unmoved.
    if (!memory_ || memory_position_ < 0 || memory_position_ + n > memory_size_) return 0;
    memcpy(buffer, memory_ + memory_position_, n);
    memory_position_ += n;
    return n;
}

int CompoundStorage::WriteRaw(const void* buffer, int n) {
    if (n <= 0) return 0;
    written_ = true;
    if (file_) return file_->Write(buffer, n);
    int64_t needed = memory_position_ + n;
    if (memory_position_ < 0 || needed > INT_MAX) return 0;
    // A block already owned is replaced only when it is too small. Writing 100 bytes at 950 into a
    // block of 1000 makes a new one of 1050 bytes, with the first 1000 copied over.
    if (!owned_memory_ || needed > memory_size_) {
        // The caller's block is never written: the first write takes a private copy.
        int64_t size = std::max<int64_t>(needed, memory_size_);
        uint8_t* grown = static_cast<uint8_t*>(FatalAlloc(static_cast<int>(size)));
        memset(grown, 0, size);
        // The copy comes before the free, since memory_ may point to the very block that is about
        // to go.
        if (memory_) memcpy(grown, memory_, memory_size_);
        KlHeapFree(owned_memory_);
        owned_memory_ = grown;
        memory_ = grown;
        memory_size_ = size;
    }
    memcpy(owned_memory_ + memory_position_, buffer, n);
    memory_position_ += n;
    return n;
}

bool CompoundStorage::ReadSector(uint32_t sector, uint8_t* out) {
    // Sector 0 begins after the header, which takes up one sector itself, so sector 2 lies at 3 *
    // 512 = 1536.
    if (!SeekRaw((int64_t{sector} + 1) * kSectorSize)) return false;
    return ReadRaw(out, kSectorSize) == kSectorSize;
}

// The three loading steps depend on one another: LoadHeader collects the DIFAT, which tells
// LoadTables where the FAT lies, and LoadDirectory follows its chain through that FAT.
int CompoundStorage::Load() {
    uint8_t head[kSectorSize];
    if (file_) {
        file_->SeekToEnd();
        // For a file too, memory_size_ holds the total size, so the limits in the later steps work
        // the same way for both sources.
        memory_size_ = file_->Tell();
        file_->SeekToStart();
        if (file_->Read(head, kSectorSize) != kSectorSize) return error_ = kCompoundNotCfb;
        file_->SeekToStart();
    } else {
        SeekRaw(memory_position_);
        if (ReadRaw(head, kSectorSize) != kSectorSize) return error_ = kCompoundNotOpened;
        memory_position_ = 0;
    }
    if (memcmp(head, kSignature, 8) != 0) return error_ = kCompoundNotCfb;
    CompoundHeader& h = header_;
    // Fields are decoded one at a time from their offsets, so the padding of the structure and the
    // host's byte order have no effect.
    memcpy(h.signature, head, 8);
    memcpy(h.clsid, head + 8, 16);
    h.minor_version = U16(head + kOffMinor);
    h.major_version = U16(head + kOffMajor);
    h.byte_order = U16(head + kOffByteOrder);
    h.sector_shift = U16(head + kOffSectorShift);
    h.mini_sector_shift = U16(head + kOffMiniShift);
    h.reserved1 = U16(head + 34);
    h.reserved2 = U32(head + 36);
    h.dir_sectors = U32(head + kOffDirSectors);
    h.fat_sectors = U32(head + kOffFatSectors);
    h.first_dir_sector = U32(head + kOffFirstDir);
    h.transaction = U32(head + kOffTransaction);
    h.mini_cutoff = U32(head + kOffMiniCutoff);
    h.first_mini_fat = U32(head + kOffFirstMiniFat);
    h.mini_fat_sectors = U32(head + kOffMiniFatSectors);
    h.first_difat = U32(head + kOffFirstDifat);
    h.difat_sectors = U32(head + kOffDifatSectors);
    for (int i = 0; i < kHeaderDifatEntries; ++i) h.difat[i] = U32(head + kOffDifat + 4 * i);
    if (int e = LoadHeader()) return error_ = e;
    if (int e = LoadTables()) return error_ = e;
    if (int e = LoadDirectory()) return error_ = e;
    return error_ = kCompoundOk;
}

// Gathers the FAT's sector numbers, first from the header up to its first free entry, then from
// the chain of DIFAT sectors.
int CompoundStorage::LoadHeader() {
    for (int i = 0; i < kHeaderDifatEntries && header_.difat[i] != kFreeSector; ++i)
        difat_.AppendU32(header_.difat[i]);
    // A DIFAT chain can be no longer than the sectors the file holds.
    int64_t file_sectors = memory_size_ / kSectorSize;
    if (header_.difat_sectors > static_cast<uint64_t>(file_sectors)) return kCompoundNotCfb;
    uint32_t sector = header_.first_difat;
    uint8_t buf[kSectorSize];
    for (uint32_t n = 0; n < header_.difat_sectors; ++n) {
        // As a signed number, every marker from 0x80000000 upwards is negative, so the
        // end-of-chain value stops the loop even if the header announces more sectors.
        if (static_cast<int32_t>(sector) < 0 || !ReadSector(sector, buf)) break;
        for (int i = 0; i < kEntriesPerDifatSector; ++i) difat_.AppendU32(U32(buf + 4 * i));
        // The number that follows the entries in a DIFAT sector names the next sector of the
        // chain.
        sector = U32(buf + 4 * kEntriesPerDifatSector);
    }
    return kCompoundOk;
}

void CompoundStorage::ClearTables() {
    fat_.Resize(0);
    mini_fat_.Resize(0);
}

int CompoundStorage::LoadTables() {
    // Each FAT sector needs an entry in the DIFAT; this check keeps the index used below inside
    // the array, where U32 would otherwise answer 0.
    if (static_cast<uint64_t>(difat_.CountU32()) < header_.fat_sectors) return kCompoundNotOpened;
    // Every table sector is a sector of the file: larger counts cannot be read, and a
    // looping chain would otherwise grow a table without end.
    uint64_t file_sectors = static_cast<uint64_t>(memory_size_ / kSectorSize);
    if (header_.fat_sectors > file_sectors) return kCompoundNotOpened;
    if (header_.mini_fat_sectors > file_sectors) return kCompoundMiniChain;
    // Errors inside the block are noted here and leave the loops by break, not by return, so that
    // KlTryEnd is still reached.
    volatile int result = kCompoundOk;
    KlTryFrame frame;
    bib_try(frame) {
        uint8_t buf[kSectorSize];
        for (uint32_t i = 0; i < header_.fat_sectors; ++i) {
            if (!ReadSector(difat_.U32(static_cast<int>(i)), buf)) {
                result = kCompoundNotOpened;
                break;
            }
            fat_.Append(buf, kSectorSize);
            // A long table lets other tasks run from time to time.
            if ((i + 1) % kYieldEverySectors == 0) KlTaskYield();
        }
        uint32_t sector = header_.first_mini_fat;
        for (uint32_t n = 0; result == kCompoundOk && n < header_.mini_fat_sectors; ++n) {
            // Markers are larger than the number of FAT entries, so this also catches a chain that
            // ends before the announced number of sectors.
            if (sector >= static_cast<uint32_t>(fat_.CountU32())) {
                result = kCompoundMiniChain;
                break;
            }
            if (!ReadSector(sector, buf)) {
                result = kCompoundNotOpened;
                break;
            }
            mini_fat_.Append(buf, kSectorSize);
            // The mini FAT is itself chained through the main FAT.
            sector = fat_.U32(static_cast<int>(sector));
        }
    }
    bib_catch(frame) {
        // Half-loaded tables are emptied before the exception is passed on.
        ClearTables();
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    return result;
}

// Numbers the levels of the tree and turns each set of siblings into a list linked by right alone.
// An entry 2 with left 1 and right 3 becomes 2, 3, 1: the left subtree is hung on the end of the
// right one. A child lies one level deeper, while siblings share a level.
void CompoundStorage::Walk(uint32_t id, uint16_t level) {
    if (id == kNoEntry) return;
    // The depth counts nested calls, as each return lowers it again. The jump goes straight to
    // LoadDirectory, and these frames hold no objects whose destructors it would skip.
    if (++walk_depth_ > kMaxWalkDepth || id >= static_cast<uint32_t>(EntryCount()))
        longjmp(walk_abort_, 1);
    auto* e = static_cast<CompoundDirEntry*>(directory_.Pointer(static_cast<int>(id)));
    // A tree visits each entry once; an entry reached twice is a loop, not a tree.
    if (e->visited) longjmp(walk_abort_, 1);
    e->visited = 1;
    e->level = level;
    if (e->child != kNoEntry) Walk(e->child, static_cast<uint16_t>(level + 1));
    if (e->right != kNoEntry) Walk(e->right, level);
    else chain_end_ = &e->right;
    if (e->left != kNoEntry) {
        uint32_t left = e->left;
        e->left = kNoEntry;
        // chain_end_ points to the last empty right link found so far, which now receives the left
        // subtree.
        if (chain_end_) *chain_end_ = left;
        Walk(left, level);
    }
    --walk_depth_;
}

// Reads all directory entries, walks their tree, then makes the streams.
int CompoundStorage::LoadDirectory() {
    uint8_t buf[kSectorSize];
    uint32_t sector = header_.first_dir_sector;
    bool root = false;
    int fat_entries = fat_.CountU32();
    for (int steps = 0;; ++steps) {
        // A directory chain longer than the file loops.
        if (steps > fat_entries || steps > memory_size_ / kSectorSize) return kCompoundNotCfb;
        if (sector >= static_cast<uint32_t>(fat_entries)) return kCompoundNotCfb;
        if (!ReadSector(sector, buf)) return kCompoundNotOpened;
        for (int k = 0; k < kEntriesPerSector; ++k) {
            const uint8_t* p = buf + k * kEntrySize;
            auto* e = static_cast<CompoundDirEntry*>(FatalAlloc(sizeof(CompoundDirEntry)));
            memset(e, 0, sizeof *e);
            for (int i = 0; i < 32; ++i) e->name[i] = U16(p + 2 * i);
            e->name_length = U16(p + kOffNameLength);
            e->type = p[kOffType];
            e->colour = p[kOffColour];
            e->left = U32(p + kOffLeft);
            e->right = U32(p + kOffRight);
            e->child = U32(p + kOffChild);
            memcpy(e->clsid, p + kOffClsid, 16);
            e->state = U32(p + kOffState);
            e->created[0] = U32(p + kOffCreated);
            e->created[1] = U32(p + kOffCreated + 4);
            e->modified[0] = U32(p + kOffModified);
            e->modified[1] = U32(p + kOffModified + 4);
            e->start_sector = U32(p + kOffStart);
            e->size = U32(p + kOffSize);
            e->size_high = U16(p + kOffSizeHigh);
            // The entry joins the directory before its name length is checked, so the destructor
            // frees it even when loading stops here.
            directory_.AppendPointer(e);
            if (e->name_length > kMaxNameBytes) return kCompoundNotCfb;
            uint16_t first = e->name[0];
            // The root must be named by a single R, in either byte order, or start with R and be
            // 22 bytes long, as Root Entry is: ten characters and a terminator at two bytes each.
            if (e->type == kRoot && (((first == 0x0052 || first == 0x5200) && e->name_length == 2) ||
                                     (first == 0x0052 && e->name_length == 22)))
                root = true;
        }
        uint32_t next = fat_.U32(static_cast<int>(sector));
        if (next == kEndOfChain || next == kFatSector) break;
        if (next == kFreeSector || next >= static_cast<uint32_t>(fat_entries)) return kCompoundNotCfb;
        sector = next;
    }
    if (!root) return kCompoundNotCfb;

    walk_depth_ = 0;
    chain_end_ = nullptr;
    // setjmp must come before Walk. It returns nonzero when Walk jumps back, and every such case
    // is reported as a malformed document.
    if (setjmp(walk_abort_)) return kCompoundNotCfb;
    Walk(0, 0);

    // Mini streams map through the root stream's extents, so the root's comes first.
    int root_index = -1;
    for (int i = 0; i < EntryCount() && root_index < 0; ++i)
        if (Entry(i)->type == kRoot && Entry(i)->level <= 1 && Entry(i)->name_length) root_index = i;
    if (root_index >= 0) root_stream_ = MakeStream(Entry(root_index));
    for (int i = 0; i < EntryCount(); ++i) {
        const CompoundDirEntry* e = Entry(i);
        // Level 0 is the root and level 1 what lies directly in it; deeper entries get no stream
        // here. Entries that the walk did not reach still have level 0 from the memset.
        if (e->level > 1 || e->name_length == 0) continue;
        CompoundStream* s = i == root_index ? root_stream_ : MakeStream(e);
        if (s) streams_.AppendPointer(s);
    }
    if (ppt_) {
        static const char kDual[] = "PP97_DUALSTORAGE";
        for (int i = 0; i < EntryCount(); ++i) {
            const CompoundDirEntry* e = Entry(i);
            if (e->type != kStorage) continue;
            int n = e->name_length / 2;
            bool match = true;
            // The name's length includes its terminator, so n is 17 for the full name, and the
            // final zero is compared as well.
            for (int k = 0; k < n && k < static_cast<int>(sizeof kDual); ++k)
                if (static_cast<char>(e->name[k] & 0xFF) != kDual[k]) match = false;
            if (!match) continue;
            // After Walk, following right from the first child reaches all of its siblings. The
            // guard limits the steps to the number of entries.
            for (uint32_t c = e->child, guard = 0; c != kNoEntry && c < static_cast<uint32_t>(EntryCount()) &&
                                                   guard < static_cast<uint32_t>(EntryCount());
                 c = Entry(static_cast<int>(c))->right, ++guard) {
                if (CompoundStream* s = MakeStream(Entry(static_cast<int>(c)))) dual_.AppendPointer(s);
            }
            // From now on FindStream searches only the streams of this storage.
            dual_storage_ = e->child != kNoEntry;
            break;
        }
    }
    return kCompoundOk;
}

// Turns an entry's sector chain into a stream's extents, or returns null if the entry has no data.
// A chain that breaks off early leaves fewer extent bytes than Size() reports, since the size
// comes from the entry.
CompoundStream* CompoundStorage::MakeStream(const CompoundDirEntry* e) {
    if (e->start_sector == kFreeSector || e->start_sector == kEndOfChain || e->size == 0) return nullptr;
    char name[32] = {};
    for (int i = 0; i < 31 && e->name[i]; ++i) name[i] = static_cast<char>(e->name[i] & 0xFF);
    void* memory = FatalAlloc(sizeof(CompoundStream));
    auto* s = new (memory) CompoundStream(name, this, e->type, e->size);
    // With a cutoff of 4096, a stream of 4095 bytes lies in mini sectors and one of 4096 in
    // ordinary sectors. The root stream holds the mini sectors, so it has to use the FAT itself.
    bool in_fat = e->type == kRoot || e->size >= header_.mini_cutoff;
    const CompoundArray& table = in_fat ? fat_ : mini_fat_;
    int entries = table.CountU32();
    if (!in_fat && (entries == 0 || !root_stream_)) return s;   // no mini FAT: no extents
    uint32_t sector_size = in_fat ? kSectorSize : kMiniSectorSize;
    uint32_t remaining = e->size;
    uint32_t sector = e->start_sector;
    // A chain holds no more sectors than its table has entries, nor more data than the
    // file (or the mini stream) holds; a longer chain loops.
    int64_t limit = in_fat ? memory_size_ / kSectorSize : root_stream_->Size() / kMiniSectorSize;
    limit = std::min<int64_t>(limit, entries);
    for (int64_t steps = 0; remaining > 0 && steps <= limit; ++steps) {
        if (sector >= static_cast<uint32_t>(entries)) break;
        // The last piece is cut to the size of the stream: 1000 bytes give 512 and 488.
        uint32_t piece = std::min(remaining, sector_size);
        int64_t offset;
        if (in_fat) {
            offset = (int64_t{sector} + 1) * kSectorSize;
        } else {
            // Mini sector offset mapped through the root stream's extents.
            int64_t mini = int64_t{sector} * kMiniSectorSize, before = 0;
            offset = -1;
            for (int i = 0; i < root_stream_->ExtentCount(); ++i) {
                CompoundExtent x = root_stream_->Extent(i);
                if (mini < before + x.length) {
                    offset = x.offset + (mini - before);
                    break;
                }
                before += x.length;
            }
            if (offset < 0) {
                CompoundExtent last = root_stream_->Extent(root_stream_->ExtentCount() - 1);
                offset = int64_t{last.offset} + last.length;
            }
        }
        if (offset > UINT32_MAX) break;
        s->AddPiece(static_cast<uint32_t>(offset), piece);
        remaining -= piece;
        if (remaining == 0) break;
        sector = table.U32(static_cast<int>(sector));
        if (sector == kEndOfChain) break;
    }
    return s;
}

// Returns the stream set to its start, still owned by the storage, or null with the error set.
// Since the raw position is shared, finding a second stream moves the first.
CompoundStream* CompoundStorage::FindStream(const char* name) {
    if (dual_storage_) {
        for (int i = 0; i < dual_.CountPointers(); ++i) {
            auto* s = static_cast<CompoundStream*>(dual_.Pointer(i));
            if (strcmp(s->Name(), name) == 0) {
                s->Seek(0);
                return s;
            }
        }
        error_ = kCompoundNoStream;
        return nullptr;
    }
    CompoundStream* first = nullptr;
    for (int i = 0; i < StreamCount(); ++i) {
        CompoundStream* s = StreamAt(i);
        if (strcmp(s->Name(), name) != 0) continue;
        if (!first) {
            // When names repeat, the first later stream larger than the first one wins and the
            // search stops: sizes 100, 300 and 500 give the one of 300.
            first = s;
        } else if (s->Size() > first->Size()) {
            first = s;
            break;
        }
    }
    if (!first) {
        error_ = kCompoundNoStream;
        return nullptr;
    }
    first->Seek(0);
    return first;
}
