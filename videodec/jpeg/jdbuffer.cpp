// The stream window: 512 bytes are read at a time from the caller's stream (memory or
// callbacks), the last 10 are kept so a reader can step back over a marker byte. Past
// the end of the data the window reads as zeros; a failed read sets the failure state.
#include "jdinternal.h"

#include <cstring>

namespace zpjpeg {

namespace {

// Returns the number of bytes read, 0 at the end of the data, or a negative value on failure.
// WindowRefill and WindowSeek depend on telling the last two apart.
int64_t ReadMore(ZpJPEGDecContext* c, uint8_t* into, int want) {
    Window& w = c->win;
    const ZpJPEGDecStream* s = w.stream;
    if (s->read == nullptr && s->seek == nullptr) {
        // Memory positions count from base: with length 1000 and base 200 the view holds 800
        // bytes, and at memPos 700 a request for 512 yields 100.
        int64_t left = w.viewLength - w.memPos;
        int64_t n = left < want ? left : want;
        if (n <= 0) return 0;
        std::memcpy(into, static_cast<const uint8_t*>(s->user) + w.base + w.memPos, n);
        w.memPos += n;
        return n;
    }
    if (s->read == nullptr) return -1;
    int32_t n = s->read(into, 1, want, s->user);
    // A callback that claims more than was asked for is treated as failed, because the count
    // becomes the window's length.
    if (n > want) return -1;
    return n;
}

int64_t SeekTo(ZpJPEGDecContext* c, int64_t offset) {
    Window& w = c->win;
    const ZpJPEGDecStream* s = w.stream;
    if (s->read == nullptr && s->seek == nullptr) {
        // A target beyond the view stops at its end, so the seek succeeds and the next read finds
        // no data.
        w.memPos = offset < w.viewLength ? offset : w.viewLength;
        return 0;
    }
    if (s->seek == nullptr || w.base + offset > INT32_MAX) return -1;
    return s->seek(s->user, static_cast<int32_t>(w.base + offset), 0);
}

}  // namespace

int WindowRefill(ZpJPEGDecContext* c) {
    Window& w = c->win;
    // Once at the end or failed, the window stays so until a WindowSeek clears both flags.
    if (w.atEnd || w.failed) {
        w.atEnd = true;
        return 0;
    }
    // Moves the tail to the front so that a step back stays inside the buffer. A full first window
    // of 512 bytes keeps bytes 502 to 511, windowStart becomes 502, and reading resumes at index
    // 10.
    int keep = w.len < kWindowKeep ? w.len : kWindowKeep;
    std::memmove(w.buf, w.buf + w.len - keep, keep);
    w.windowStart += w.len - keep;
    int64_t n = ReadMore(c, w.buf + keep, kWindowRefill);
    if (n < 0) {
        w.failed = true;
        n = 0;
    }
    w.len = keep + static_cast<int>(n);
    w.pos = keep;
    if (n == 0) {
        w.atEnd = true;
        return 0;
    }
    return w.buf[w.pos++];
}

int WindowSeek(ZpJPEGDecContext* c, int64_t offset) {
    Window& w = c->win;
    w.failed = false;
    w.atEnd = false;
    if (offset < 0 || SeekTo(c, offset) != 0) {
        w.failed = true;
        return Fail(c, ZPJPEG_ERR_STREAM_START);
    }
    w.windowStart = offset;
    w.len = 0;
    w.pos = 0;
    int64_t n = ReadMore(c, w.buf, kWindowRefill);
    if (n < 0) {
        w.failed = true;
        return Fail(c, ZPJPEG_ERR_STREAM_START);
    }
    w.len = static_cast<int>(n);
    return 0;
}

int WindowOpen(ZpJPEGDecContext* c, const ZpJPEGDecStream* s, uint8_t* buf, int64_t base) {
    Window& w = c->win;
    // Starts from a clean state, so nothing carries over from the previous stream or from the EXIF
    // pass over this one.
    w = Window{};
    w.stream = s;
    w.buf = buf;
    w.base = base;
    if (s->read == nullptr && s->seek == nullptr) {
        if (s->user == nullptr || s->length < 0 || base > s->length) return Fail(c, ZPJPEG_ERR_STREAM_START);
        w.viewLength = s->length - base;
    }
    return WindowSeek(c, 0);
}

bool WindowExhausted(const ZpJPEGDecContext* c) { return c->win.atEnd || c->win.failed; }

int WindowWord(ZpJPEGDecContext* c) {
    // Two separate statements fix the reading order, high byte first: 0x01 then 0x0A gives 266.
    int hi = WindowByte(c);
    int lo = WindowByte(c);
    return (hi << 8) | lo;
}

int WindowSkip(ZpJPEGDecContext* c, int64_t count) {
    Window& w = c->win;
    int64_t inWindow = w.len - w.pos;
    if (count <= inWindow) {
        w.pos += static_cast<int>(count);
        return 0;
    }
    // Past the window: seek rather than read through.
    int64_t target = WindowPosition(c) + count;
    // After the end of the data a skip is an error, whereas a skip that merely reaches beyond a
    // memory stream is clamped by the seek and shows up at the next read.
    if (w.atEnd) return Fail(c, ZPJPEG_ERR_STREAM);
    return WindowSeek(c, target);
}

}  // namespace zpjpeg
