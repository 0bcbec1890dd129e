// The input streams of the image library (see kl_stream.h): plain file, memory and
// compound-document sources, and their inflating forms with one window of inflated
// bytes. Fed by the image object and type detection; feeds the codecs.
#include "klimage/kl_error.h"
#include "klimage/kl_stream.h"

#include <compound/compound_storage.h>
#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_heap.h>
#include <klcommon/kl_try.h>

#include <algorithm>
#include <climits>
#include <cstring>

// ---------------------------------------------------------------- base

KlInputStream::~KlInputStream() { KlInputStream::Close(); }

// Runs more than once during destruction, from the derived destructor and again from the base one,
// so the freed pointers must be cleared. A palette that is not owned is neither freed nor cleared.
void KlInputStream::Close() {
    if (palette_owned && palette) KlHeapFree(palette);
    if (palette_owned) palette = nullptr;
    palette_owned = 0;
    KlHeapFree(alpha_table);
    alpha_table = nullptr;
}

int KlInputStream::DecodeInt16(const uint8_t* b) const {
    // The cast to 16 bits gives the sign: FF FF decodes to -1 in either order, while 34 12 is
    // 0x1234 in little-endian order.
    return static_cast<int16_t>(little_endian ? b[0] | b[1] << 8 : b[1] | b[0] << 8);
}

int32_t KlInputStream::DecodeInt32(const uint8_t* b) const {
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more moved
    // up 24 places does not fit a signed int.
    uint32_t v = little_endian ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24
                               : b[3] | b[2] << 8 | b[1] << 16 | static_cast<uint32_t>(b[0]) << 24;
    return static_cast<int32_t>(v);
}

int KlInputStream::ReadInt16ViaRead() {
    // Zeroed so that a short read yields zero bytes instead of stack content. The caller cannot
    // tell such a value from real data by the result alone.
    uint8_t b[2] = {};
    Read(b, 2);
    return DecodeInt16(b);
}

int32_t KlInputStream::ReadInt32ViaRead() {
    uint8_t b[4] = {};
    Read(b, 4);
    return DecodeInt32(b);
}

// Bytes come back as 0 to 255, which keeps -1 free to mean that nothing was read.
int KlInputStream::ReadByteViaRead() {
    uint8_t b = 0;
    if (Read(&b, 1) != 1) {
        end_of_data = 1;
        return -1;
    }
    return b;
}

// ---------------------------------------------------------------- file

KlFileInputStream::~KlFileInputStream() { KlInputStream::Close(); }

// The file is borrowed: the stream's Close does not close it. With s equal to 0 no seek is made,
// so reading continues from the file's present position.
bool KlFileInputStream::Init(KlFile* file, long s, long size) {
    if (!file) {
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    file_ = file;
    start = s;
    end = size;
    if (s != 0) KlFileSeek(file, s, 0);
    return true;
}

// A peek: the bytes are read and the position is moved back by the number actually obtained, so
// several signatures can be tried in turn. A short read counts as no match, and an empty pattern
// matches.
int KlFileInputStream::Match(const void* bytes, int n) {
    if (n <= 0) return 1;
    uint8_t* tmp = static_cast<uint8_t*>(KlHeapAlloc(n));
    if (!tmp) return 0;
    int got = KlFileRead(file_, tmp, n);
    if (got > 0) KlFileSeek(file_, -got, 1);
    int same = got == n && memcmp(tmp, bytes, n) == 0;
    KlHeapFree(tmp);
    return same;
}

// Offsets are absolute in the file and not relative to start. A failed seek returns 0, the same
// value as a successful seek to the beginning.
long KlFileInputStream::Seek(long offset, int origin) {
    if (KlFileSeek(file_, offset, origin) != 0) return 0;
    return KlFileTell(file_);
}

int KlFileInputStream::Read(void* destination, int n) {
    if (n <= 0) return 0;
    int got = KlFileRead(file_, destination, n);
    // A short read does not raise the flag; it takes a read that returns nothing.
    if (got == 0) end_of_data = 1;
    return got;
}

long KlFileInputStream::Tell() { return KlFileTell(file_); }

// Also moves start to the given absolute offset. The memory and storage forms keep start and add
// it to the offset instead.
long KlFileInputStream::SeekFromStart(long offset) {
    start = offset;
    KlFileSeek(file_, offset, 0);
    return KlFileTell(file_);
}

// ---------------------------------------------------------------- memory

KlMemoryInputStream::~KlMemoryInputStream() { KlInputStream::Close(); }

// The bytes are not copied and must outlive the stream. Both s and e are counted from the first
// byte, so e is an end index and not a length after s.
bool KlMemoryInputStream::Init(const uint8_t* bytes, long s, long e) {
    if (!bytes) {
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    base_ = bytes;
    start = s;
    end = e;
    position_ = s;
    return true;
}

int KlMemoryInputStream::Match(const void* bytes, int n) {
    if (n <= 0) return 1;
    if (position_ < 0 || position_ + n > end) return 0;
    return memcmp(base_ + position_, bytes, n) == 0;
}

long KlMemoryInputStream::Seek(long offset, int origin) {
    long target;
    // With end = 100, origin 2 and offset -10 lead to 90, and offset -200 is clamped to 0. A
    // positive offset from the end, or an unknown origin, returns 0 without moving.
    if (origin == 0) target = offset;
    else if (origin == 1) target = position_ + offset;
    else if (origin == 2 && offset <= 0) target = end + offset;
    else return 0;
    position_ = std::clamp(target, 0L, end);
    return position_;
}

int KlMemoryInputStream::Read(void* destination, int n) {
    if (n <= 0) return 0;
    long left = end - position_;
    if (left <= 0) {
        end_of_data = 1;
        return 0;
    }
    int take = static_cast<int>(std::min<long>(n, left));
    memcpy(destination, base_ + position_, take);
    position_ += take;
    // Raised as soon as the last byte is handed out, one call earlier than in the file form. With
    // 10 bytes left and 16 wanted, 10 are returned and the flag is already set.
    if (position_ >= end) end_of_data = 1;
    return take;
}

int KlMemoryInputStream::ReadByte() {
    if (position_ >= end || position_ < 0) {
        end_of_data = 1;
        return -1;
    }
    int v = base_[position_++];
    if (position_ >= end) end_of_data = 1;
    return v;
}

long KlMemoryInputStream::SeekFromStart(long offset) {
    position_ = std::clamp(start + offset, 0L, end);
    return position_;
}

// ---------------------------------------------------------------- storage

KlStorageInputStream::~KlStorageInputStream() { KlInputStream::Close(); }

// The storage stream is borrowed, and it keeps the position itself; this class merely converts to
// and from start.
bool KlStorageInputStream::Init(CompoundStream* stream, long s, long e) {
    if (!stream) {
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    storage_ = stream;
    start = s;
    end = e;
    if (s != 0) stream->Seek(s);
    return true;
}

int KlStorageInputStream::Match(const void* bytes, int n) {
    if (n <= 0) return 1;
    uint8_t* tmp = static_cast<uint8_t*>(KlHeapAlloc(n));
    if (!tmp) return 0;
    int got = storage_->Read(tmp, n);
    // Steps back by what was really read, so the position is restored after a short read too.
    storage_->Skip(-got);
    int same = got == n && memcmp(tmp, bytes, n) == 0;
    KlHeapFree(tmp);
    return same;
}

// With start = 100, offset 20 from origin 0 goes to storage position 120 and returns 20. Origin 2
// does not add start, since end is counted from the beginning of the storage. An unknown origin
// just reports the position.
long KlStorageInputStream::Seek(long offset, int origin) {
    if (origin == 0) storage_->Seek(start + offset);
    else if (origin == 1) storage_->Skip(offset);
    else if (origin == 2) storage_->Seek(std::max(0L, end + offset));
    return static_cast<long>(storage_->Tell()) - start;
}

int KlStorageInputStream::Read(void* destination, int n) {
    if (n <= 0) return 0;
    int got = storage_->Read(destination, n);
    if (got == 0) end_of_data = 1;
    return got;
}

long KlStorageInputStream::Tell() { return static_cast<long>(storage_->Tell()) - start; }

long KlStorageInputStream::SeekFromStart(long offset) {
    storage_->Seek(start + offset);
    return Tell();
}

// ---------------------------------------------------------------- inflating forms

namespace {

// Compressed bytes taken when the whole input is not wanted. The input buffer is never refilled,
// so such a stream can inflate no further than these bytes reach.
constexpr int kSmallInput = 8192;
constexpr int kFileWindow = 81920;
constexpr int kSmallWindow = 8192;
constexpr int kLargeWindow = 524288;

// The product is formed in 64 bits because two uInt factors can overflow 32, and the heap takes an
// int. Returning null makes zlib report a memory error.
voidpf HeapZalloc(voidpf, uInt items, uInt size) {
    uint64_t n = static_cast<uint64_t>(items) * size;
    return n > INT_MAX ? nullptr : KlHeapAlloc(static_cast<int>(n));
}
void HeapZfree(voidpf, voidpf p) { KlHeapFree(p); }

// inflateEnd must come before the record is freed, since the record holds zlib's internal state;
// started guards records that were never initialised. own_record is false for the memory form,
// whose record is a member. The final reset makes a repeated release do nothing.
void WindowRelease(KlInflateWindow& w, bool own_record) {
    if (w.zs && w.started) inflateEnd(w.zs);
    if (own_record) KlHeapFree(w.zs);
    KlHeapFree(w.input);
    KlHeapFree(w.window);
    w = KlInflateWindow{};
}

// Takes the window, halving it at most twice when the heap refuses.
bool WindowAllocate(KlInflateWindow& w, int capacity) {
    // A request for 524288 falls back to 262144 and then 131072. The size actually obtained is
    // kept in w.capacity, which the later window arithmetic relies on.
    for (int attempt = 0; attempt < 3 && !w.window; ++attempt, capacity /= 2) {
        w.window = static_cast<uint8_t*>(KlHeapAlloc(capacity));
        w.capacity = capacity;
    }
    return w.window != nullptr;
}

// The allocators and input fields must be set before inflateInit, which reads them. zlib keeps the
// input pointer, so those bytes must stay alive until the window is released.
bool WindowStart(KlInflateWindow& w, const uint8_t* input, long input_size) {
    w.zs->zalloc = HeapZalloc;
    w.zs->zfree = HeapZfree;
    w.zs->opaque = nullptr;
    w.zs->next_in = const_cast<Bytef*>(input);
    w.zs->avail_in = static_cast<uInt>(std::max(0L, input_size));
    w.zs->next_out = w.window;
    w.zs->avail_out = static_cast<uInt>(w.capacity);
    if (inflateInit(w.zs) != Z_OK) return false;
    w.started = true;
    return true;
}

// Sets up a file or storage form: the compressed bytes are read into a buffer once.
template <typename ReadFn>
bool WindowInitBuffered(KlInflateWindow& w, long end, bool whole_input, int small_window,
                        ReadFn read) {
    w.zs = static_cast<z_stream*>(KlHeapCalloc(1, sizeof(z_stream)));
    int64_t input = whole_input ? end : kSmallInput;
    // Whole input gets a window ten times its size, up to the large limit: an end of 1000 gives
    // 10000, while 100000 would give 1000000 and is held to 524288.
    int64_t window = whole_input ? (10 * static_cast<int64_t>(end) < kLargeWindow - 1 ? 10 * end : kLargeWindow)
                                 : small_window;
    if (input > 0 && input <= INT_MAX) w.input = static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(input)));
    if (window > 0) WindowAllocate(w, static_cast<int>(window));
    // All three allocations are tried before one common test, and WindowRelease gives back
    // whichever succeeded. With whole_input, an end of 0 takes this path as well, as no input
    // buffer is allocated.
    if (!w.zs || !w.input || !w.window) {
        WindowRelease(w, true);
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    w.input_size = static_cast<int>(input);
    int got = read(w.input, w.input_size);
    if (!WindowStart(w, w.input, got)) {
        WindowRelease(w, true);
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    return true;
}

// The bytes from position up to fill are inflated but not yet delivered. The window is refilled
// only when that range is empty. With fill 8192, position 8000 and n = 500, 192 bytes are
// delivered, the window is inflated anew and 308 more follow.
int WindowRead(KlInflateWindow& w, uint8_t& end_of_data, void* destination, int n) {
    if (n <= 0 || end_of_data || !w.started) return 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    int delivered = 0;
    while (delivered < n) {
        int avail = w.fill - w.position;
        if (avail > 0) {
            int take = std::min(avail, n - delivered);
            memcpy(out + delivered, w.window + w.position, take);
            w.position += take;
            delivered += take;
            continue;
        }
        w.fill = w.position = 0;
        w.zs->next_out = w.window;
        w.zs->avail_out = static_cast<uInt>(w.capacity);
        int r = inflate(w.zs, Z_NO_FLUSH);
        w.fill = w.capacity - static_cast<int>(w.zs->avail_out);
        // Nothing was produced: the stream has ended, the input is used up, or an error came at
        // once. After a normal end the last bytes are delivered first, and the following inflate
        // call lands here.
        if (w.fill == 0) {
            end_of_data = 1;
            break;
        }
        if (r != Z_OK && r != Z_STREAM_END) {
            // What came before the error is still delivered; nothing after it.
            int take = std::min(w.fill, n - delivered);
            memcpy(out + delivered, w.window, take);
            w.position = take;
            delivered += take;
            end_of_data = 1;
            break;
        }
    }
    return delivered;
}

// Moves within the current window only, and the result is a position in that window, not in the
// whole inflated stream. A target beyond fill is ignored: with fill 8192, a seek to 9000 leaves
// the position alone. Before the first read, 0 is the sole valid target.
long WindowSeek(KlInflateWindow& w, long offset, int origin) {
    long target = origin == 0 ? offset : origin == 1 ? w.position + offset : origin == 2 ? w.fill + offset : -1;
    if (target < 0 || target > w.fill) return w.position;
    w.position = static_cast<int>(target);
    return w.position;
}

}  // namespace

KlInflateFileInputStream::~KlInflateFileInputStream() { KlInflateFileInputStream::Close(); }

bool KlInflateFileInputStream::Init(KlFile* file, long s, long e, bool whole_input) {
    if (!KlFileInputStream::Init(file, s, e)) return false;
    // The compressed input always starts at the stream's start, also after a rewind.
    KlFileSeek(file, s, 0);
    // Kept so that Rewind can set up the same form again.
    whole_input_ = whole_input;
    return WindowInitBuffered(w_, e, whole_input, kFileWindow,
                              [this](uint8_t* b, int n) { return KlFileRead(file_, b, n); });
}

long KlInflateFileInputStream::Seek(long offset, int origin) { return WindowSeek(w_, offset, origin); }
int KlInflateFileInputStream::Read(void* d, int n) { return WindowRead(w_, end_of_data, d, n); }

// Inflation cannot run backwards, so the window is dropped and built again from the compressed
// start. The flag must be cleared because WindowRead returns 0 while it is set. If Init fails,
// started stays false and reads yield nothing.
void KlInflateFileInputStream::Rewind() {
    KlFile* f = file_;
    long s = start, e = end;
    WindowRelease(w_, true);
    end_of_data = 0;
    Init(f, s, e, whole_input_);
}

// Frees the inflating buffers and the base's tables; the underlying file stays open for its owner.
void KlInflateFileInputStream::Close() {
    WindowRelease(w_, true);
    KlInputStream::Close();
}

KlInflateStorageInputStream::~KlInflateStorageInputStream() { KlInflateStorageInputStream::Close(); }

bool KlInflateStorageInputStream::Init(CompoundStream* stream, long s, long e, bool whole_input) {
    if (!KlStorageInputStream::Init(stream, s, e)) return false;
    whole_input_ = whole_input;
    return WindowInitBuffered(w_, e, whole_input, kSmallWindow,
                              [this](uint8_t* b, int n) { return storage_->Read(b, n); });
}

long KlInflateStorageInputStream::Seek(long offset, int origin) { return WindowSeek(w_, offset, origin); }
int KlInflateStorageInputStream::Read(void* d, int n) { return WindowRead(w_, end_of_data, d, n); }

void KlInflateStorageInputStream::Rewind() {
    CompoundStream* st = storage_;
    long s = start, e = end;
    WindowRelease(w_, true);
    end_of_data = 0;
    Init(st, s, e, whole_input_);
}

void KlInflateStorageInputStream::Close() {
    WindowRelease(w_, true);
    KlInputStream::Close();
}

KlInflateMemoryInputStream::~KlInflateMemoryInputStream() { KlInflateMemoryInputStream::Close(); }

bool KlInflateMemoryInputStream::Init(const uint8_t* bytes, long s, long e, bool small_window) {
    if (!KlMemoryInputStream::Init(bytes, s, e)) return false;
    // Cleared for every start, since it may hold the remains of an earlier run. w_.zs points into
    // this object, so a copied stream would still refer to the original's record.
    record_ = z_stream{};
    w_.zs = &record_;
    // Nothing has been allocated when this fails, so resetting the fields is enough. The input
    // field stays null in this form, as zlib reads the caller's bytes directly.
    if (!WindowAllocate(w_, small_window ? kSmallWindow : kLargeWindow)) {
        w_ = KlInflateWindow{};
        KlSetLastError(kKlErrorMemory);
        return false;
    }
    if (!WindowStart(w_, bytes, e)) {
        WindowRelease(w_, false);
        KlSetLastError(kKlErrorInvalid);
        return false;
    }
    return true;
}

long KlInflateMemoryInputStream::Seek(long offset, int origin) { return WindowSeek(w_, offset, origin); }
int KlInflateMemoryInputStream::Read(void* d, int n) { return WindowRead(w_, end_of_data, d, n); }

// The rewound stream gets the large window, whichever size it was opened with.
void KlInflateMemoryInputStream::Rewind() {
    const uint8_t* b = base_;
    long s = start, e = end;
    WindowRelease(w_, false);
    end_of_data = 0;
    Init(b, s, e, false);
}

void KlInflateMemoryInputStream::Close() {
    WindowRelease(w_, false);
    KlInputStream::Close();
}

int KlInflateMemoryInputStream::InflateToFile(const char* path) {
    KlFile* file = KlFileOpen(path, "wb+", 0);
    if (!file) return 0;
    uint8_t* buffer = static_cast<uint8_t*>(KlHeapAlloc(32768));
    if (!buffer) {
        KlFileClose(file);
        return 0;
    }
    // A separate record, so exporting does not disturb the position or window of the stream
    // itself.
    z_stream zs{};
    zs.zalloc = HeapZalloc;
    zs.zfree = HeapZfree;
    zs.next_in = const_cast<Bytef*>(base_);
    zs.avail_in = static_cast<uInt>(end);
    if (inflateInit(&zs) == Z_OK) {
        for (;;) {
            zs.next_out = buffer;
            zs.avail_out = 32768;
            int r = inflate(&zs, Z_NO_FLUSH);
            int produced = 32768 - static_cast<int>(zs.avail_out);
            // Written before the result is tested, because the call that reports the end of the
            // stream can also deliver the last bytes.
            if (produced > 0) KlFileWrite(file, buffer, produced);
            if (r != Z_OK || static_cast<long>(zs.total_in) >= end) break;
        }
        inflateEnd(&zs);
    }
    KlHeapFree(buffer);
    return KlFileClose(file);
}

// Returns the byte count and hands over a heap block that the caller must free. On 0 the pointer
// is null; an empty result counts as failure.
int KlInflateMemoryInputStream::InflateToBuffer(uint8_t** out) {
    *out = nullptr;
    int64_t capacity = std::max<int64_t>(2 * static_cast<int64_t>(end), 64);
    if (capacity > INT_MAX) return 0;
    uint8_t* buffer = static_cast<uint8_t*>(KlHeapAlloc(static_cast<int>(capacity)));
    if (!buffer) return 0;
    z_stream zs{};
    zs.zalloc = HeapZalloc;
    zs.zfree = HeapZfree;
    zs.next_in = const_cast<Bytef*>(base_);
    zs.avail_in = static_cast<uInt>(end);
    if (inflateInit(&zs) != Z_OK) {
        KlHeapFree(buffer);
        return 0;
    }
    int produced = 0;
    for (;;) {
        // Recomputed on every pass, since growing may have moved the buffer.
        zs.next_out = buffer + produced;
        zs.avail_out = static_cast<uInt>(capacity - produced);
        int r = inflate(&zs, Z_NO_FLUSH);
        produced = static_cast<int>(capacity - zs.avail_out);
        // Room left over means inflate ran out of input, and any other result is an end or an
        // error. In each case the bytes produced so far are kept and returned.
        if (r != Z_OK || zs.avail_out != 0) break;
        // Full: grow toward the expected total from the ratio so far.
        int64_t expected = static_cast<int64_t>(1.2 * (static_cast<double>(end) * produced /
                                                      std::max<uLong>(zs.total_in, 1)));
        // With end 1000 and 2000 bytes produced from 250 consumed, about 8000 are expected and 20
        // percent is added, giving 9600. The lower bound of capacity + 4096 guarantees progress
        // when the estimate is too small.
        int64_t next = std::max<int64_t>(expected, capacity + 4096);
        uint8_t* grown = next > INT_MAX ? nullptr : static_cast<uint8_t*>(KlHeapRealloc(buffer, static_cast<int>(next)));
        // A failed reallocation leaves the old block valid, so it still has to be freed, together
        // with zlib's state.
        if (!grown) {
            inflateEnd(&zs);
            KlHeapFree(buffer);
            return 0;
        }
        buffer = grown;
        capacity = next;
    }
    inflateEnd(&zs);
    if (produced == 0) {
        KlHeapFree(buffer);
        return 0;
    }
    // Trimming is optional: if it fails, the larger block is still valid and is handed out as it
    // is.
    if (uint8_t* shrunk = static_cast<uint8_t*>(KlHeapRealloc(buffer, produced))) buffer = shrunk;
    *out = buffer;
    return produced;
}
