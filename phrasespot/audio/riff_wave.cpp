// The WAVE reader and writer. Every length read from a file is checked against what
// the file still holds before anything is allocated for it, so a damaged header can
// neither overrun a buffer nor ask for gigabytes.
#include "riff_wave.h"

#include <errno.h>
#include <math.h>
#include <string.h>

#include <memory>

#include "g711_g721.h"

namespace {

// Bounds the stated length of the fmt chunk, and caps a data length that has to be taken from the
// end of the file. A data length that fits in the file is not held to it.
constexpr uint32_t kMaxChunkLength = 4294901760u;
constexpr size_t kReadPiece = 524288;
constexpr size_t kWritePiece = 10000;

// Owns a DBMalloc array, so the early returns in the reader and writer need no release of their
// own.
template <class T>
using DBBuffer = std::unique_ptr<T, DBDeleter>;

// Replace starts a new message and AppendErrno adds to the present one. A failed riffFindChunk
// leaves its reason in the result, and ReadWave then appends a second line saying which chunk was
// being looked for.
void Replace(GS_Result* r, const char* text) { GS_SetResult(r, text, GS_VOLATILE); }
void AppendErrno(GS_Result* r, const char* before) { GS_AppendResult(r, before, GS_ErrnoText(), nullptr); }

// Built byte by byte, so neither host byte order nor alignment matters. The casts come before the
// shifts because a byte promoted to int and shifted by 24 could run into the sign bit.
uint32_t Le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Bytes of the file from `position` to its end; 0 when the size cannot be found.
uint64_t BytesFrom(FILE* file, uint64_t position) {
    // The present offset is saved and put back, because callers go on to fread from where they
    // stood. A position at or past the end also gives 0.
    off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
    off_t size = ftello(file);
    fseeko(file, here, SEEK_SET);
    return size >= 0 && static_cast<uint64_t>(size) > position ? static_cast<uint64_t>(size) - position : 0;
}

// Returns 1 in every case, so a search can end with "return EndOfSearch(...)". The end-of-file
// flag separates a search that ran out of chunks from a read or seek that failed in some other
// way.
int EndOfSearch(GS_Result* r, FILE* file, int mode) {
    if (feof(file)) Replace(r, mode == RIFF_FIND_SUBCHUNK ? "RIFF chunk not found" : "RIFF form type not found");
    else Replace(r, mode == RIFF_FIND_SUBCHUNK ? "corrupt RIFF file" : "Corrupt RIFF file");
    return 1;
}

// The samples of one data chunk, made by the converter of its format tag.
struct WaveHeader {
    // Filled from bytes 0, 2, 4 and 14 of the fmt chunk; the byte rate and block alignment in
    // between are not used.
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};
// On success a converter returns 0 and hands over a new array that the caller owns. On failure it
// returns 1 with a message in r and leaves both outputs untouched. Only the PCM converter looks at
// the channel argument.
typedef int (*Converter)(GS_Result* r, const WaveHeader& h, const uint8_t* data, uint32_t length, int channel,
                         int16_t** samples, uint32_t* count);

// Asks for at least one element, so that a result of no samples still has an array behind it.
int16_t* NewSamples(size_t n) { return static_cast<int16_t*>(DBMalloc((n == 0 ? 1 : n) * sizeof(int16_t))); }

int ConvertPcm(GS_Result* r, const WaveHeader& h, const uint8_t* data, uint32_t length, int channel,
               int16_t** samples, uint32_t* count) {
    // This also turns away 0 channels, which the division below depends on.
    if (h.channels != 1 && h.channels != 2) {
        Replace(r, "PCM WAVE file contains more than 2 data channels");
        return 1;
    }
    if (h.bits != 8 && h.bits != 16) {
        GS_SpfResult(r, "%d bits per sample PCM format not supported", h.bits);
        return 1;
    }
    const uint32_t bytes = h.bits / 8;
    // Counts whole frames; a partial one at the end is dropped. With 16-bit stereo, 7 bytes give 7
    // / 2 = 3, then 3 / 2 = 1 frame.
    const uint32_t n = length / bytes / h.channels;
    int16_t* out = NewSamples(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* frame = data + static_cast<size_t>(i) * bytes * h.channels;
        if (h.bits == 16) {
            int first = static_cast<int16_t>(Le16(frame));
            int second = h.channels == 2 ? static_cast<int16_t>(Le16(frame + 2)) : 0;
            // Channel 1 or 2 picks that side of a stereo file and any other value averages the
            // two; mono ignores the choice. The sum is made in int, so 30000 + 30000 does not
            // overflow before it is halved.
            out[i] = static_cast<int16_t>(h.channels == 1 ? first : channel == 1 ? first : channel == 2 ? second
                                                                                                    : (first + second) / 2);
        } else {
            int first = frame[0];
            int second = h.channels == 2 ? frame[1] : 0;
            // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512. The average multiplies the sum by 128 rather than halving it first,
            // which keeps the odd half step: 128 and 129 give 128, not 0.
            out[i] = static_cast<int16_t>(h.channels == 1   ? (first - 128) * 256
                                          : channel == 1   ? (first - 128) * 256
                                          : channel == 2   ? (second - 128) * 256
                                                           : (first + second - 256) * 128);
        }
    }
    *samples = out;
    *count = n;
    return 0;
}

int ConvertUlaw(GS_Result* r, const WaveHeader& h, const uint8_t* data, uint32_t length, int,
                int16_t** samples, uint32_t* count) {
    if (h.channels > 1) {
        Replace(r, "u-law WAVE file contains more than one data channel");
        return 1;
    }
    if (h.bits != 8) {
        GS_SpfResult(r, "%d bits per sample u-law format not supported", h.bits);
        return 1;
    }
    int16_t* out = NewSamples(length);
    for (uint32_t i = 0; i < length; ++i) out[i] = ulawToLinear(data[i]);
    *samples = out;
    *count = length;
    return 0;
}

int ConvertG721(GS_Result* r, const WaveHeader& h, const uint8_t* data, uint32_t length, int,
                int16_t** samples, uint32_t* count) {
    if (h.channels > 1) {
        Replace(r, "G721 WAVE file contains more than one data channel");
        return 1;
    }
    if (h.bits != 4) {
        Replace(r, "# of bits per sample is inconsistent with G721 format");
        return 1;
    }
    // Each byte holds two codes, so n is twice the length.
    size_t n = 0;
    *samples = g721DecodeBuffer(data, length, &n);
    *count = static_cast<uint32_t>(n);
    return 0;
}

// The entry with a null converter ends the table, so a new format has to go in before it.
const struct {
    uint16_t tag;
    Converter convert;
} kConverters[] = {{WAVE_TAG_PCM, ConvertPcm}, {WAVE_TAG_ULAW, ConvertUlaw}, {WAVE_TAG_G721, ConvertG721}, {0, nullptr}};

// Finds the WAVE form, then its fmt and data chunks, and converts the samples. With samples null
// it only works out the count, for the whole file whatever startMs and endMs say. The rate and
// channel count are stored before the data chunk is looked for, so they can be set even when the
// call fails.
int ReadWave(GS_Result* r, FILE* file, float startMs, float endMs, int16_t** samples, uint32_t* sampleRate,
             uint32_t* sampleCount, int channel, uint16_t* channels) {
    RiffChunk wave = {{'W', 'A', 'V', 'E'}, 0, 0};
    if (riffFindChunk(r, file, &wave, nullptr, RIFF_FIND_FORM) != 0) {
        GS_AppendResult(r, "\nnot a RIFF waveform audio file", nullptr);
        return 1;
    }
    RiffChunk fmt = {{'f', 'm', 't', ' '}, 0, 0};
    if (riffFindChunk(r, file, &fmt, &wave, RIFF_FIND_SUBCHUNK) != 0) {
        GS_AppendResult(r, "\nwaveform audio file has no \"fmt \" chunk.", nullptr);
        return 1;
    }
    if (fmt.length < 1 || fmt.length > kMaxChunkLength) {
        Replace(r, "RIFF chunk length out of range");
        return 1;
    }
    // Only the first 16 bytes mean anything; the rest of the chunk need only exist.
    uint8_t header[20] = {};
    // A chunk shorter than the header leaves the missing fields 0. One of 14 bytes, for instance,
    // gives 0 bits per sample, which all three converters refuse.
    size_t wanted = fmt.length < sizeof header ? fmt.length : sizeof header;
    if (BytesFrom(file, fmt.position) < fmt.length || fread(header, 1, wanted, file) != wanted) {
        Replace(r, "fmt chunk read failed.");
        return 1;
    }
    WaveHeader h = {Le16(header), Le16(header + 2), Le32(header + 4), Le16(header + 14)};
    *sampleRate = h.rate;
    if (channels != nullptr) *channels = h.channels;
    if (riffSkipChunk(r, file, &fmt) != 0) return 1;

    RiffChunk data = {{'d', 'a', 't', 'a'}, 0, 0};
    // The search starts again from the first chunk of the form, so a data chunk standing before
    // fmt is found too.
    if (riffFindChunk(r, file, &data, &wave, RIFF_FIND_SUBCHUNK) != 0) {
        GS_AppendResult(r, "\nwaveform audio file has no \"data\" chunk.", nullptr);
        return 1;
    }
    // A streamed file (length 0xFFFFFFFF, written before its end was known) and one whose
    // recorder stopped short both end with the file: read the samples that are there.
    uint32_t length = data.length;
    const uint64_t there = BytesFrom(file, data.position);
    // A chunk that states 1000 bytes with 600 left in the file is read as 600.
    if (length == 0xFFFFFFFFu || length > there) length = static_cast<uint32_t>(there < kMaxChunkLength ? there : kMaxChunkLength);
    if (length < 1) {
        // Needs the length as stated in the file, so it must run before data.length is
        // overwritten: a stated 0 is out of range, while a positive length with nothing behind it
        // is truncated.
        Replace(r, data.length < 1 ? "RIFF chunk length out of range" : "truncated \"data\" chunk");
        return 1;
    }
    data.length = length;
    if (samples == nullptr) {
        if (h.tag == WAVE_TAG_PCM || h.tag == WAVE_TAG_ULAW) {
            // Both divisors below would otherwise be able to reach 0, since bits / 8 is 0 for
            // fewer than 8 bits.
            if (h.channels == 0 || h.bits < 8) {
                Replace(r, "WAVE header has no channels or fewer than 8 bits per sample");
                return 1;
            }
            *sampleCount = data.length / (h.bits / 8) / h.channels;
            return 0;
        }
        // The limit keeps the doubled count within 32 bits.
        if (h.tag == WAVE_TAG_G721 && data.length <= UINT32_MAX / 2) {
            *sampleCount = data.length * 2;
            return 0;
        }
        Replace(r, h.tag == WAVE_TAG_G721 ? "RIFF chunk length out of range" : "WAVE encoding format not supported");
        return 1;
    }

    DBBuffer<uint8_t> bytes(static_cast<uint8_t*>(DBMalloc(data.length)));
    for (uint32_t done = 0; done < data.length;) {
        size_t piece = data.length - done < kReadPiece ? data.length - done : kReadPiece;
        // A short read is carried on from where it stopped; only a read that brings nothing ends
        // the loop as a failure.
        size_t got = fread(bytes.get() + done, 1, piece, file);
        if (got == 0) {
            Replace(r, "truncated \"data\" chunk");
            return 1;
        }
        done += static_cast<uint32_t>(got);
    }
    Converter convert = nullptr;
    for (int i = 0; kConverters[i].convert != nullptr; ++i)
        if (kConverters[i].tag == h.tag) convert = kConverters[i].convert;
    if (convert == nullptr) {
        GS_SpfResult(r, "WAVE format (id 0x%x) not supported", h.tag);
        return 1;
    }
    int16_t* out = nullptr;
    uint32_t count = 0;
    if (convert(r, h, bytes.get(), data.length, channel, &out, &count) != 0) return 1;

    // Exactly 0 and -1 mean the whole file. Otherwise, at 8000 Hz, 10 to 20 ms gives first = 80
    // and last = ceil(160.5) = 161, so 81 samples remain. An end of -1 with a later start gives
    // last = -7, which leaves the count alone and runs to the end.
    if (!(startMs == 0.0f && endMs == -1.0f)) {
        double firstD = floor(static_cast<double>(startMs) * h.rate / 1000.0);
        double lastD = ceil(static_cast<double>(endMs) * h.rate / 1000.0 + 0.5);
        // Clamped while still a double, because converting a value outside the range of uint32_t
        // is undefined.
        uint32_t first = firstD <= 0 ? 0 : firstD >= count ? count : static_cast<uint32_t>(firstD);
        if (lastD >= 0 && lastD <= count) count = static_cast<uint32_t>(lastD);
        // A start at or past the end is a success with 0 samples, and the array is still handed to
        // the caller.
        if (first >= count) {
            count = 0;
        } else {
            // The kept part moves to the front, so the caller receives the pointer that was
            // allocated. The two ranges may overlap, hence memmove.
            memmove(out, out + first, (count - first) * sizeof(int16_t));
            count -= first;
        }
    }
    *samples = out;
    *sampleCount = count;
    return 0;
}

}  // namespace

// The caller sets chunk->id; a match fills in position, the first byte after the header, and
// length, and leaves the file at that byte. Without a parent the search starts at offset 0 and
// runs until a read fails.
int riffFindChunk(GS_Result* r, FILE* file, RiffChunk* chunk, const RiffChunk* parent, int mode) {
    if (mode != RIFF_FIND_FORM && mode != RIFF_FIND_SUBCHUNK) {
        Replace(r, "bad search flag");
        return 1;
    }
    uint64_t position = parent != nullptr ? parent->position : 0;
    // Held in 64 bits, so a parent length of 0xFFFFFFFF cannot wrap the end round to a small
    // offset.
    const uint64_t end = parent != nullptr ? static_cast<uint64_t>(parent->position) + parent->length : 0;
    if (fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) {
        Replace(r, "seek failed");
        return 1;
    }
    for (;;) {
        uint8_t id[4], len[4];
        if (fread(id, 1, 4, file) != 4) return EndOfSearch(r, file, mode);
        if (fread(len, 1, 4, file) != 4) {
            AppendErrno(r, "fread failed: ");
            return 1;
        }
        const uint32_t length = Le32(len);
        if (mode == RIFF_FIND_FORM && memcmp(id, "RIFF", 4) == 0) {
            uint8_t form[4];
            if (fread(form, 1, 4, file) != 4) return EndOfSearch(r, file, mode);
            if (memcmp(form, chunk->id, 4) == 0) {
                // Chunk positions are kept in 32 bits, so a match beyond that range ends the
                // search instead of being cut short.
                if (position + 12 > UINT32_MAX) return EndOfSearch(r, file, mode);
                chunk->position = static_cast<uint32_t>(position + 12);
                chunk->length = length;
                return 0;
            }
            // The 12 bytes of id, length and form type have been read already, so the file stands
            // at the first inner chunk.
            position += 12;  // look inside the other form
        } else {
            if (mode == RIFF_FIND_SUBCHUNK && memcmp(id, chunk->id, 4) == 0) {
                if (position + 8 > UINT32_MAX) return EndOfSearch(r, file, mode);
                chunk->position = static_cast<uint32_t>(position + 8);
                chunk->length = length;
                return 0;
            }
            // Seeking past the end normally succeeds; the next read of an id then meets the end of
            // the file and finishes the search.
            if (fseeko(file, static_cast<off_t>(length), SEEK_CUR) != 0) return EndOfSearch(r, file, mode);
            // Must keep step with the real file offset, since matches are reported from it. A
            // chunk at 36 with length 5 moves it to 49, and a pad byte to 50.
            position += static_cast<uint64_t>(length) + 8;
            // An odd chunk is followed by a pad byte of 0; a writer that left it out has
            // the next chunk's id there instead, and ids never start with 0.
            if (length & 1) {
                const int pad = fgetc(file);
                if (pad == 0) ++position;
                else if (pad != EOF) ungetc(pad, file);
            }
        }
        if (parent != nullptr && position >= end) {
            Replace(r, mode == RIFF_FIND_SUBCHUNK ? "RIFF chunk not found" : "RIFF form type not found");
            return 1;
        }
    }
}

int riffSkipChunk(GS_Result* r, FILE* file, const RiffChunk* chunk) {
    // The target is counted from the start of the file, so it does not matter how much of the
    // chunk has been read.
    if (fseeko(file, static_cast<off_t>(chunk->position) + chunk->length, SEEK_SET) != 0) {
        Replace(r, "seek failed");
        return 1;
    }
    return 0;
}

int riffReadWave(GS_Result* r, FILE* file, float startMs, float endMs, int16_t** samples, uint32_t* sampleRate,
                 uint32_t* sampleCount, int channel, uint16_t* channels) {
    return DBCatchPanic([&] { return ReadWave(r, file, startMs, endMs, samples, sampleRate, sampleCount, channel,
                                              channels); },
                        1);
}

// Returns the number of elements, not bytes, or -1 once fwrite makes no progress. A partial write
// is continued from the first byte not yet written.
long riffWriteBlock(const void* data, size_t elementSize, size_t count, FILE* file) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t total = elementSize * count;
    while (total > 0) {
        size_t piece = total < kWritePiece ? total : kWritePiece;
        size_t written = fwrite(p, 1, piece, file);
        if (written == 0) return -1;
        p += written;
        total -= written;
    }
    return static_cast<long>(count);
}

namespace {

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int WriteWave(GS_Result* r, const char* path, const int16_t* samples, uint32_t count, uint32_t rate, int tag) {
    // A width of 0 doubles as the mark of an unsupported tag.
    const uint16_t bits = tag == WAVE_TAG_PCM ? 16 : tag == WAVE_TAG_ULAW ? 8 : tag == WAVE_TAG_G721 ? 4 : 0;
    if (bits == 0) {
        GS_AppendResult(r, "format not supported", nullptr);
        return 1;
    }
    // The data must be ready first: its length goes into the RIFF header.
    DBBuffer<uint8_t> data;
    uint32_t dataLength = 0;
    if (tag == WAVE_TAG_PCM || tag == WAVE_TAG_ULAW) {
        uint64_t n = static_cast<uint64_t>(count) * (bits / 8);
        // The RIFF length counts 36 bytes besides the data: 4 for the form type, 8 + 16 for the
        // fmt chunk and 8 for the data header. The sum is made in 64 bits so that the test itself
        // cannot wrap.
        if (n + 36 > UINT32_MAX) {
            GS_AppendResult(r, "too many samples for a WAVE file", nullptr);
            return 1;
        }
        dataLength = static_cast<uint32_t>(n);
        data.reset(static_cast<uint8_t*>(DBMalloc(n == 0 ? 1 : n)));
        for (uint32_t i = 0; i < count; ++i) {
            if (tag == WAVE_TAG_ULAW) {
                data.get()[i] = linearToUlaw(samples[i]);
            } else {
                // Split low byte first by hand, which gives the file's byte order on any host.
                data.get()[2 * i] = static_cast<uint8_t>(samples[i]);
                data.get()[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
            }
        }
    } else {
        size_t n = 0;
        // No samples give a null array and length 0. An odd count fills its last byte with a zero
        // code: 5 samples make 3 bytes, which read back as 6 samples.
        data.reset(g721EncodeBuffer(samples, count, &n));
        dataLength = static_cast<uint32_t>(n);
    }

    // Opening empties an existing file, so it waits until the format has been accepted and the
    // data converted.
    FILE* file = fopen(path, "wb");
    if (file == nullptr) {
        GS_AppendResult(r, "could not open ", "\"", path, "\"", " for output: ", GS_ErrnoText(), nullptr);
        return 1;
    }
    uint8_t word[4];
    // Starts as zeros, so the high bytes of the two-byte fields need no writing.
    uint8_t format[16] = {};
    format[0] = static_cast<uint8_t>(tag);
    format[2] = 1;
    PutLe32(format + 4, rate);
    PutLe32(format + 8, rate * (bits / 8));
    format[12] = static_cast<uint8_t>(bits / 8);
    format[14] = static_cast<uint8_t>(bits);
    bool lengthFailed = false;
    auto writeLength = [&](uint32_t v) {
        PutLe32(word, v);
        if (fwrite(word, 1, 4, file) != 4) lengthFailed = true;
        return !lengthFailed;
    };
    // The order of the terms is the layout of the file, and the first failure stops the rest. For
    // 100 PCM samples the data length is 200, the RIFF length 236 and the file 244 bytes long.
    bool ok = fwrite("RIFF", 1, 4, file) == 4 && writeLength(36 + dataLength) && fwrite("WAVEfmt ", 1, 8, file) == 8 &&
              writeLength(16) && fwrite(format, 1, 16, file) == 16 && fwrite("data", 1, 4, file) == 4 &&
              writeLength(dataLength) && (dataLength == 0 || riffWriteBlock(data.get(), 1, dataLength, file) >= 0);
    // A write that only fails when the buffer is flushed is still a failed write.
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        if (lengthFailed) GS_AppendResult(r, GS_ErrnoText(), nullptr);
        else GS_AppendResult(r, "fwrite of '", path, "' failed: ", GS_ErrnoText(), nullptr);
        return 1;
    }
    return 0;
}

}  // namespace

int riffWriteWave(GS_Result* r, const char* path, const int16_t* samples, uint32_t sampleCount, uint32_t sampleRate,
                  int formatTag) {
    // A null pointer is accepted with a count of 0, which writes a file of headers alone;
    // riffReadWave refuses such a file for its empty data chunk.
    if (samples == nullptr && sampleCount > 0) {
        GS_AppendResult(r, "no samples", nullptr);
        return 1;
    }
    return DBCatchPanic([&] { return WriteWave(r, path, samples, sampleCount, sampleRate, formatTag); }, 1);
}
