// EXIF reader: the APP1 segment's TIFF structure (IFD0, the EXIF and GPS directories,
// IFD1) gives text fields, the user comment, GPS position and the thumbnail, which is
// decoded like a main picture. Every offset is checked against the segment.
#include "jdinternal.h"

#include <cstring>

namespace zpjpeg {

namespace {

// A directory at this limit takes 64 * 12 = 768 bytes of entries; one with 65 is skipped whole,
// not cut short.
constexpr int kMaxDirectoryEntries = 64;

// Tag numbers have meaning only within their own directory: 1 to 18 are looked up in the GPS
// directory alone, so each directory needs its own switch.
enum Tag : uint16_t {
    kImageDescription = 270, kMake = 271, kModel = 272, kDateTime = 306, kThumbnailOffset = 513,
    kExifIfd = 34665, kGpsIfd = 34853, kDateTimeOriginal = 36867, kDateTimeDigitized = 36868,
    kUserComment = 37510,
    kGpsLatitudeRef = 1, kGpsLatitude = 2, kGpsLongitudeRef = 3, kGpsLongitude = 4, kGpsMapDatum = 18,
};
enum Type : uint16_t { kAscii = 2, kLong = 4, kRational = 5, kUndefined = 7 };

// Bounded reads inside the TIFF structure of the APP1 segment.
struct Tiff {
    ZpJPEGDecContext* c;
    int64_t base;      // view offset of the byte-order mark
    uint32_t length;   // bytes from base to the end of the segment
    bool little;
    // Sticky: after one failed read all later ones fail too and U16 and U32 give 0, so a group of
    // reads needs one test at its end. ForEachEntry clears it after each callback.
    bool bad;

    bool Read(uint32_t offset, uint32_t n, uint8_t* out) {
        // Compares n with the room left, since offset + n could wrap: 0xFFFFFFFE + 4 is 2 in 32
        // bits.
        if (bad || offset > length || n > length - offset) return bad = true, false;
        if (WindowSeek(c, base + offset) != 0) return bad = true, false;
        for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(WindowByte(c));
        // Reads past the end of the data give zeros, so a short file shows only here, after the
        // loop.
        if (WindowExhausted(c)) return bad = true, false;
        return true;
    }
    uint32_t U16(uint32_t offset) {
        uint8_t b[2] = {0, 0};
        if (!Read(offset, 2, b)) return 0;
        return little ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
    }
    uint32_t U32(uint32_t offset) {
        uint8_t b[4] = {0, 0, 0, 0};
        if (!Read(offset, 4, b)) return 0;
        // The top byte is widened before its shift, because 0x80 << 24 does not fit in a signed
        // int.
        return little ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24)
                      : (static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    }
};

struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint32_t valueAt;  // offset of the value: in the entry when it fits in 4 bytes
};

// Unknown types count as one byte per item, so their entries can still be stepped over.
uint32_t TypeSize(uint16_t type) {
    switch (type) {
        case 3: case 8: return 2;
        case 4: case 9: case 11: return 4;
        case 5: case 10: case 12: return 8;
        default: return 1;
    }
}

// Text buffer filling: each value gets a terminating zero; one that does not fit is null.
struct TextSink {
    ZpJPEGDecExif* exif;
    uint32_t used;
    uint8_t* Take(uint32_t n) {
        // Relies on used never exceeding textSize, and on callers limiting n to 0xFFFF so that n +
        // 1 cannot wrap to 0.
        if (exif->textBuffer == nullptr || n + 1 > exif->textSize - used) return nullptr;
        uint8_t* p = reinterpret_cast<uint8_t*>(exif->textBuffer) + used;
        used += n + 1;
        p[n] = 0;
        return p;
    }
};

// The count is the copied length, so a terminator stored in the file is copied and followed by the
// one from Take. A count of 0 gives an empty string. Space taken for a value that then fails to
// read is not given back.
const char* CopyText(Tiff& t, TextSink& sink, const Entry& e) {
    uint32_t n = e.count;
    if (n > 0xFFFF) return nullptr;
    uint8_t* p = sink.Take(n);
    if (p == nullptr || !t.Read(e.valueAt, n, p)) return nullptr;
    return reinterpret_cast<const char*>(p);
}

// Stores three numerator and denominator pairs in file order, undivided. An entry of another type
// or with fewer than three values leaves out untouched; a failed read stores zeros, so the caller
// must look at t.bad.
void ReadRationals(Tiff& t, const Entry& e, uint32_t out[6]) {
    if (e.type != kRational || e.count < 3) return;
    for (int i = 0; i < 6; ++i) out[i] = t.U32(e.valueAt + 4 * i);
}

// Calls f for each entry of the directory at offset; returns the next-directory offset
// (0 when there is none or the directory is too large to read).
template <class F>
uint32_t ForEachEntry(Tiff& t, uint32_t offset, F f) {
    uint32_t count = t.U16(offset);
    if (t.bad || count > kMaxDirectoryEntries) return 0;
    for (uint32_t i = 0; i < count && !t.bad; ++i) {
        // A directory is a 2-byte count, 12-byte entries and a 4-byte link. With offset 8 and two
        // entries, they start at 10 and 22 and the link is at 34.
        uint32_t at = offset + 2 + 12 * i;
        Entry e;
        e.tag = static_cast<uint16_t>(t.U16(at));
        e.type = static_cast<uint16_t>(t.U16(at + 2));
        e.count = t.U32(at + 4);
        // 64 bits are needed: 0x20000000 rationals of 8 bytes would wrap to 0 in 32 bits and pass
        // for a value held in the entry.
        uint64_t bytes = uint64_t{TypeSize(e.type)} * e.count;
        e.valueAt = bytes <= 4 ? at + 8 : t.U32(at + 8);
        // Here the entry itself could not be read, so the walk ends; f can therefore count on
        // t.bad being false when it starts.
        if (t.bad) return 0;
        f(e);
        t.bad = false;  // one unreadable value does not end the directory
    }
    return t.U32(offset + 2 + 12 * count);
}

}  // namespace

int ParseExif(ZpJPEGDecContext* c, ZpJPEGDecExif* exif, ZpJPEGDecParam* thumbnail) {
    // The length counts its own 2 bytes and the 6 header bytes, which leaves length - 8 for the
    // TIFF structure: 256 gives 248.
    int length = WindowWord(c);
    uint8_t head[6];
    for (uint8_t& b : head) b = static_cast<uint8_t>(WindowByte(c));
    if (WindowExhausted(c)) return Fail(c, ZPJPEG_ERR_STREAM);
    if (length < 8 || std::memcmp(head, "Exif", 4) != 0) return Fail(c, ZPJPEG_ERR_EXIF_HEADER);
    // Offsets in the TIFF structure count from the byte-order mark, where the window stands now
    // that the header has been read.
    Tiff t{c, WindowPosition(c), static_cast<uint32_t>(length - 8), false, false};
    uint8_t order[2];
    if (!t.Read(0, 2, order)) return Fail(c, ZPJPEG_ERR_STREAM);
    if (order[0] == 'I' && order[1] == 'I') {
        t.little = true;
    } else if (!(order[0] == 'M' && order[1] == 'M')) {
        return Fail(c, ZPJPEG_ERR_EXIF_BYTE_ORDER);
    }
    // A failed read also gives 0 here, so t.bad tells a cut-off stream from a wrong magic number.
    if (t.U16(2) != 42) return Fail(c, t.bad ? ZPJPEG_ERR_STREAM : ZPJPEG_ERR_EXIF_MAGIC);

    // exif may be null when only the thumbnail is wanted; the code below tests it before each use
    // of the sink.
    TextSink sink{exif, 0};
    uint32_t exifIfd = 0, gpsIfd = 0, thumbAt = 0;
    bool latRef = false, lat = false, lonRef = false, lon = false;
    auto text = [&](const Entry& e, const char* ZpJPEGDecExif::*field) {
        if (exif != nullptr && e.type == kAscii) exif->*field = CopyText(t, sink, e);
    };
    // The sub-directory offsets are only noted here and walked afterwards. An unreadable one
    // becomes 0, which counts as absent. Only this walk's link is followed, so directories that
    // point at each other cannot cause an endless loop.
    uint32_t ifd1 = ForEachEntry(t, t.U32(4), [&](const Entry& e) {
        switch (e.tag) {
            case kImageDescription: text(e, &ZpJPEGDecExif::imageDescription); break;
            case kMake: text(e, &ZpJPEGDecExif::make); break;
            case kModel: text(e, &ZpJPEGDecExif::model); break;
            case kDateTime: text(e, &ZpJPEGDecExif::dateTime); break;
            case kExifIfd: exifIfd = t.U32(e.valueAt); break;
            case kGpsIfd: gpsIfd = t.U32(e.valueAt); break;
            default: break;
        }
    });
    if (exif != nullptr && exifIfd != 0) {
        ForEachEntry(t, exifIfd, [&](const Entry& e) {
            switch (e.tag) {
                case kDateTimeOriginal: text(e, &ZpJPEGDecExif::dateTimeOriginal); break;
                case kDateTimeDigitized: text(e, &ZpJPEGDecExif::dateTimeDigitized); break;
                case kUserComment:
                    // The limit also lets the count fit the 16-bit length field. Pointer and
                    // length are set together, and only after the bytes have been read.
                    if (e.type == kUndefined && e.count <= 0xFFFF) {
                        uint8_t* p = sink.Take(e.count);
                        if (p != nullptr && t.Read(e.valueAt, e.count, p)) {
                            exif->userComment = p;
                            exif->userCommentLength = static_cast<uint16_t>(e.count);
                        }
                    }
                    break;
                default: break;
            }
        });
    }
    if (exif != nullptr && gpsIfd != 0) {
        ForEachEntry(t, gpsIfd, [&](const Entry& e) {
            uint8_t ch[1] = {0};
            switch (e.tag) {
                case kGpsLatitudeRef:
                    if (e.type == kAscii && t.Read(e.valueAt, 1, ch)) { exif->gpsLatitudeRef = static_cast<char>(ch[0]); latRef = true; }
                    break;
                case kGpsLongitudeRef:
                    if (e.type == kAscii && t.Read(e.valueAt, 1, ch)) { exif->gpsLongitudeRef = static_cast<char>(ch[0]); lonRef = true; }
                    break;
                case kGpsLatitude:
                    ReadRationals(t, e, exif->gpsLatitude);
                    // t.bad was false on entry, so it now tells whether all six words were read.
                    lat = e.type == kRational && e.count >= 3 && !t.bad;
                    break;
                case kGpsLongitude:
                    ReadRationals(t, e, exif->gpsLongitude);
                    lon = e.type == kRational && e.count >= 3 && !t.bad;
                    break;
                case kGpsMapDatum: text(e, &ZpJPEGDecExif::gpsMapDatum); break;
                default: break;
            }
        });
        // Position is reported only when both references and both coordinates were read; one
        // without its hemisphere letter would be ambiguous.
        exif->gpsValid = latRef && lat && lonRef && lon;
    }
    // This walk does not need exif, so a caller can ask for the thumbnail alone.
    if (thumbnail != nullptr && ifd1 != 0) {
        ForEachEntry(t, ifd1, [&](const Entry& e) {
            if (e.tag == kThumbnailOffset && e.type == kLong && e.count == 1) thumbAt = t.U32(e.valueAt);
        });
        if (thumbAt != 0 && thumbAt < t.length) {
            ZpJPEGDecStream* s = const_cast<ZpJPEGDecStream*>(c->win.stream);
            // thumbAt counts from the TIFF start, t.base from the view start and win.base from the
            // stream start, so the sum is a stream offset. The null thumbnail argument keeps a
            // thumbnail from asking for one of its own. The result is ignored, so a broken
            // thumbnail does not fail the main picture.
            RunDecoder(s, thumbnail, nullptr, nullptr, true, c->win.base + t.base + thumbAt);
        }
    }
    return 0;
}

}  // namespace zpjpeg
