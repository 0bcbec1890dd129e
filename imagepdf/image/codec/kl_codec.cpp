// The decoders' shared helpers (see kl_codec.h).
#include "klimage/kl_codec.h"

#include "klimage/kl_stream.h"

#include <klcommon/kl_engine.h>
#include <klcommon/kl_file.h>
#include <klcommon/kl_try.h>
#include <klcommon/kl_task.h>

#include <climits>
#include <cstring>

// Groundwork shared by the image codecs: size checks, zeroed bitmaps, and adapters that put a
// file, memory or storage source behind one input stream for a header reader. The encode pair runs
// a job's callback against a memory or file stream and releases that stream on success, failure
// and exception alike. Failure comes back as 0 or null, while exceptions are passed on after
// cleanup.
void KlCodecStep() {
    KlProgressStep();
    KlTask* t = KlCurrentTask();
    if (t && t->may_yield) KlTaskYield();
}

bool KlCodecSizeFits(int64_t width, int64_t height, int bits) {
    if (width <= 0 || height <= 0 || bits <= 0) return false;
    // Bits round up to whole bytes, so 10 pixels at 1 bit take 2. The 64-bit arithmetic keeps int
    // dimensions from wrapping before the limits are tested.
    int64_t row = (width * bits + 7) / 8;
    return row <= INT_MAX / 4 && row * height <= INT_MAX;
}

KlBitmap* KlCodecBitmap(int width, int height, int bits) {
    KlBitmap* b = KlBitmapCreateEngine(width, height, bits);
    // Decoders may leave pixels unwritten when a source line is narrower than the image; those
    // stay 0.
    if (b) memset(KlBitmapPixels(b), 0, b->image_size);
    return b;
}

int KlCodecInfoFromFile(KlFile* file, int length, KlImageInfo* info, KlInfoReader reader) {
    if (!file || length <= 0) return 0;
    KlFileInputStream s;
    return s.Init(file, 0, length) ? reader(&s, info) : 0;
}

int KlCodecInfoFromMemory(const uint8_t* data, int length, KlImageInfo* info, KlInfoReader reader) {
    if (!data || length <= 0) return 0;
    KlMemoryInputStream s;
    return s.Init(data, 0, length) ? reader(&s, info) : 0;
}

int KlCodecInfoFromStorage(CompoundStream* stream, int length, int start, KlImageInfo* info,
                           KlInfoReader reader) {
    if (!stream || length <= 0) return 0;
    KlStorageInputStream s;
    // Init takes an end position, not a length: start 100 with length 50 passes 150.
    return s.Init(stream, start, start + static_cast<long>(length)) ? reader(&s, info) : 0;
}

uint8_t* KlEncodeIntoMemory(const KlEncodeJob& job, int capacity, int* size) {
    KlFrameObject<KlMemoryOutputStream> out;
    out.Make();
    uint8_t* volatile result = nullptr;
    KlTryFrame frame;
    bib_try(frame) {
        // Detach must come before out is destroyed, and runs only after a positive encode result;
        // otherwise result stays null and size is not set here.
        if (out->Init(capacity, 0) && job.encode(out.get(), &job) > 0) result = out->Detach(size);
    }
    bib_catch(frame) {
        out.Destroy();
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    out.Destroy();
    return result;
}

int KlEncodeIntoFile(const char* path, const KlEncodeJob& job) {
    KlFile* volatile file = KlFileOpen(path, "wb+", 0);
    if (!file) return 0;
    KlFrameObject<KlFileOutputStream> out;
    out.Make();
    volatile int ok = 0;
    KlTryFrame frame;
    bib_try(frame) { ok = out->Init(file, 0) && job.encode(out.get(), &job) > 0; }
    bib_catch(frame) {
        // Cancelled at a row yield: the half-written file goes, then the exception.
        out.Destroy();
        KlFileClose(file);
        KlFileRemove(path);
        KlRethrow(frame.owner);
    }
    KlTryEnd(&frame);
    out.Destroy();
    KlFileClose(file);
    // The file is closed before removal. Since "wb+" truncates on opening, a failed encode also
    // loses whatever the path held before.
    if (!ok) KlFileRemove(path);
    return ok;
}

KlBitmap KlRawHeader(int width, int height, int bits) {
    KlBitmap h{};
    h.header_size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bit_count = static_cast<uint16_t>(bits);
    // Rows are byte-aligned without four-byte padding: 10 by 3 pixels at 1 bit give 6. The product
    // is formed in int, so dimensions must already be within range.
    h.image_size = static_cast<uint32_t>(height * ((width * bits + 7) / 8));
    return h;
}
