// The MPEG-4 Part 2 codec wrappers over xvidcore: the decoder the movie-clip interface
// feeds one access unit at a time, the encoder set-up shared with re-encoding, and the
// raw-video encoder entry. Only the library's published interface is used.
#include <mp4/mp4v_codec.h>

#include <krv/krv_limits.h>

#include <android/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kPlainCodePaths = XVID_CPU_FORCE;  // no processor-specific paths
// Upper bound for the drain loop in mp4vDec_Release, whose other stop is a negative result;
// without it a decoder that goes on reporting success would keep the release from returning.
constexpr int kMaxDrainCalls = 16;

// The library's global set-up fills process-wide tables: it runs once, and clips opened
// on two threads wait for it rather than write the tables at the same time.
void InitLibrary() {
    // C++ runs the initialiser of a local static once and makes other callers wait, so no separate
    // lock or flag is needed here.
    static const bool done = [] {
        xvid_gbl_init_t init = {};
        init.version = kXvidInterfaceVersion;
        init.cpu_flags = kPlainCodePaths;
        init.debug = 1;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
        return true;
    }();
    (void)done;
}

// One decode call on (position, length) into the output buffer.
int DecodeOnce(DecodeParam* p, void* bitstream, int length) {
    // Zeroing first gives the fields not named below a defined value; the version number tells the
    // library which structure layout it is given.
    xvid_dec_frame_t frame = {};
    frame.version = kXvidInterfaceVersion;
    frame.general = 0;
    frame.bitstream = bitstream;
    // The drain calls pass a null bitstream with length -1, which asks the library for a picture
    // it still holds back instead of parsing new bytes.
    frame.length = length;
    // Without an output buffer nothing may be written: the library is told to output nothing.
    frame.output.csp = p->outputBuffer ? static_cast<int>(p->colorSpace) : XVID_CSP_NULL;
    frame.output.plane[0] = p->outputBuffer;
    // The line length is in bytes. With the initial factor of 1 and a 320-wide picture it is 320;
    // until a header has announced a size it is 0.
    frame.output.stride[0] = p->strideFactor * p->picWidth;
    // Cleared before the call so that a frame type left from the last call is not taken for this
    // one's: mp4vDec_Decoding loops on that type.
    std::memset(&p->decodeStats, 0, sizeof p->decodeStats);
    p->decodeStats.version = kXvidInterfaceVersion;
    return xvid_decore(p->decoder, XVID_DEC_DECODE, &frame, &p->decodeStats);
}

// Process-wide encoder state: one encoder at a time.
struct EncoderState {
    // Null means there is no encoder: EncodeFrame then fails at once and DestroyEncoder does
    // nothing.
    void* handle = nullptr;
    int width = 0, height = 0;
    float frameRate = 0;
    // Bits per second. Both entries take kilobits and multiply by 1024.
    int bitRate = 0;
    // Decides whether CreateEncoder attaches the rate-control plugin.
    bool bitRateGiven = false;
    // The frame rate as a fraction, fbase / fincr: 25 frames a second is 25 / 1, and 29.97 is
    // 29970 / 1000.
    int fincr = 0, fbase = 0;
    int preset = 0;
    int maxFrames = 0;
    // Borrowed pointers; the strings are not copied and stay the caller's.
    const char* inPath = nullptr;
    const char* outPath = nullptr;
    // Set when the caller's size is out of range; mp4vEnc then takes the size from the first PGM
    // header.
    bool pgmInput = false;
    bool saveOutput = false;
};
EncoderState g_encoder;

// Keeps the value a legal index into the seven-entry flag tables: -3 becomes 0 and 9 becomes 6.
int ClampPreset(int flags) { return flags < 0 ? 0 : flags > 6 ? 6 : flags; }

// Passing 0 for a side is thus enough to make mp4vEnc read PGM input.
bool SizeUsable(int width, int height) { return width >= 1 && width <= 4095 && height >= 1 && height <= 4095; }

// Creates the process-wide encoder; the library's result (0 when it worked).
int CreateEncoder(int profile) {
    InitLibrary();
    xvid_plugin_single_t single = {};
    single.version = kXvidInterfaceVersion;
    single.bitrate = g_encoder.bitRate;
    xvid_enc_plugin_t plugins[1] = {{xvid_plugin_single, &single}};
    xvid_enc_create_t create = {};
    create.version = kXvidInterfaceVersion;
    create.profile = profile;
    create.width = g_encoder.width;
    create.height = g_encoder.height;
    // Without a rate the zeroed create structure keeps its plugin count of 0 and no rate control
    // is attached.
    if (g_encoder.bitRateGiven) {
        create.num_plugins = 1;
        create.plugins = plugins;
    }
    // With no B-frames, coded pictures come out in the order they went in. The two bquant settings
    // below concern B-frames alone.
    create.max_bframes = 0;
    create.global = 0;
    create.fincr = g_encoder.fincr;
    create.fbase = g_encoder.fbase;
    // At most ten seconds between key frames. The rate is cut to a whole number before
    // multiplying, so 25 gives 250 and 29.97 gives 290.
    create.max_key_interval = static_cast<int>(g_encoder.frameRate) * 10;
    create.frame_drop_ratio = 0;
    create.bquant_ratio = 150;
    create.bquant_offset = 100;
    int rc = xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr);
    // The old handle is overwritten, not destroyed, so an earlier encoder has to be released
    // before a new one is created. After a failure the handle is null and later encode calls are
    // refused.
    g_encoder.handle = rc == 0 ? create.handle : nullptr;
    return rc;
}

// One encode call: picture (or none, to drain) into out. The library's result.
int EncodeFrame(unsigned char* picture, unsigned char* out, xvid_enc_stats_t* stats, int* outFlags) {
    // Filled in before the handle check, because callers read the statistics and flags even when
    // the call fails.
    std::memset(stats, 0, sizeof *stats);
    stats->version = kXvidInterfaceVersion;
    *outFlags = 0;
    if (!g_encoder.handle) return XVID_ERR_FAIL;
    xvid_enc_frame_t frame = {};
    frame.version = kXvidInterfaceVersion;
    frame.vol_flags = 0;
    if (picture) {
        frame.input.csp = XVID_CSP_I420;
        // For I420 the library finds both chroma planes behind the luma through this one pointer,
        // so the picture must be one block of width x height x 3 / 2 bytes with no gap between
        // lines.
        frame.input.plane[0] = picture;
        frame.input.stride[0] = g_encoder.width;
    } else {
        // An input without a colour space and planes is the library's signal that no more pictures
        // come and held ones should be handed out.
        frame.input.csp = XVID_CSP_NULL;
    }
    frame.type = XVID_TYPE_AUTO;
    // Zero leaves the quantiser to rate control, as the automatic type leaves the choice of frame
    // type to the library.
    frame.quant = 0;
    frame.bitstream = out;
    // No output limit is passed, so out has to be large enough for any coded picture. Both callers
    // allot width x height x 3 bytes, twice the raw picture.
    frame.length = -1;
    mp4vEnc_PresetFlags(g_encoder.preset, &frame.vop_flags, &frame.motion);
    int rc = xvid_encore(g_encoder.handle, XVID_ENC_ENCODE, &frame, stats);
    *outFlags = frame.out_flags;
    return rc;
}

void DestroyEncoder() {
    if (!g_encoder.handle) return;
    int rc = xvid_encore(g_encoder.handle, XVID_ENC_DESTROY, nullptr, nullptr);
    if (rc != 0) std::fprintf(stderr, "Encore RELEASE problem return value %d\n", rc);
    // Cleared even when the library reports an error, so the same handle is not destroyed twice.
    g_encoder.handle = nullptr;
}

// Frame increment and base for a frame rate: whole rates count in frames, others in
// thousandths.
void TimeBaseFor(float rate, int* fincr, int* fbase) {
    int whole = static_cast<int>(rate);
    // 25.0 gives 1 / 25. 29.97 leaves a remainder of 0.97 and gives 1000 / 29970. The test for a
    // positive whole part keeps a rate such as 0.5 out of this branch, where the base would be 0;
    // it becomes 1000 / 500.
    if (rate - static_cast<float>(whole) < 0.001f && whole > 0) {
        *fincr = 1;
        *fbase = whole;
    } else {
        *fincr = 1000;
        *fbase = static_cast<int>(rate * 1000.0f + 0.5f);
    }
}

// "P5", width, height, maximum value. 0; 1 a wrong magic; 2 values out of range.
int ReadPgmHeader(FILE* in, int* width, int* height, bool sizeGiven) {
    char magic[2];
    if (std::fread(magic, 1, 2, in) != 2 || magic[0] != 'P' || magic[1] != '5') return 1;
    int w = 0, h = 0, maxValue = 0;
    // The format skips white space, line ends included, but not PGM comment lines; a header
    // holding one fails here with 1.
    if (std::fscanf(in, "%d %d %d", &w, &h, &maxValue) != 3) return 1;
    std::fgetc(in);  // the single white-space byte before the samples
    // The height limit is one and a half times the width limit (4096 x 3 / 2 = 6144) because the
    // image stores the chroma rows below the luma rows.
    if (w < 1 || w > 4096 || h < 1 || h > 6144 || maxValue != 255) {
        std::fprintf(stderr, "%d %d %d\n", w, h, maxValue);
        return 2;
    }
    // A 720x576 picture is stored as a 720x864 image, and 864 x 2 / 3 gives 576 back. With the
    // size already given, the header is checked for range but its size is not passed on.
    if (!sizeGiven) {
        *width = w;
        *height = h * 2 / 3;
    }
    return 0;
}

// One picture of the input into picture (width x height x 3 / 2 bytes); false at the end.
bool ReadPicture(FILE* in, unsigned char* picture, int width, int height, bool pgm, bool first) {
    size_t luma = static_cast<size_t>(width) * height;
    // Raw input is luma, U and V in a row: 720x576 takes 622,080 bytes. A partial last picture
    // counts as the end of the input.
    if (!pgm) return std::fread(picture, 1, luma * 3 / 2, in) == luma * 3 / 2;
    // The first header was already consumed by mp4vEnc to learn the size, so reading one here for
    // the first picture would eat samples.
    if (!first) {
        int w = width, h = height;
        if (ReadPgmHeader(in, &w, &h, true) != 0) return false;
    }
    if (std::fread(picture, 1, luma, in) != luma) return false;
    // The planes are packed as EncodeFrame expects. At 320x240 U starts at byte 76,800 and V at
    // 96,000.
    unsigned char* u = picture + luma;
    unsigned char* v = u + luma / 4;
    // Each chroma row of the PGM image holds half a row of U followed by half a row of V, so the
    // halves are read in turn into their separate planes.
    for (int y = 0; y < height / 2; ++y) {
        if (std::fread(u + static_cast<size_t>(y) * (width / 2), 1, width / 2, in) != static_cast<size_t>(width / 2))
            return false;
        if (std::fread(v + static_cast<size_t>(y) * (width / 2), 1, width / 2, in) != static_cast<size_t>(width / 2))
            return false;
    }
    // The byte that ends a picture; a stream whose next header follows at once has none.
    int end = std::fgetc(in);
    // Given back so that the next ReadPgmHeader finds both bytes of its magic. Any other byte is
    // dropped.
    if (end == 'P') std::ungetc(end, in);
    return true;
}

const char* TypeName(int type) {
    switch (type) {
        case XVID_TYPE_IVOP: return "I";
        case XVID_TYPE_PVOP: return "P";
        case XVID_TYPE_BVOP: return "B";
        case XVID_TYPE_SVOP: return "S";
        default: return "U";
    }
}

}  // namespace

// ---- decoder ----

int mp4vDec_SetDecParam(DecodeParam* param) {
    // The fields are overwritten without freeing, so a param that already owns a decoder or
    // buffers must go through mp4vDec_Release first.
    param->colorSpace = XVID_CSP_I420;
    param->strideFactor = 1;
    param->picWidth = param->picHeight = 0;
    param->outputBuffer = nullptr;
    param->outputCapacity = 0;
    param->inputBuffer = static_cast<unsigned char*>(std::malloc(kMp4vInputBufferSize));
    if (!param->inputBuffer) return -1;
    param->inputCapacity = kMp4vInputBufferSize;
    param->lastUsed = kMp4vInputBufferSize;
    InitLibrary();
    xvid_dec_create_t create = {};
    create.version = kXvidInterfaceVersion;
    // The size is not known yet; it comes from the stream's own header, which mp4vDec_Decoding
    // picks up.
    create.width = 0;
    create.height = 0;
    param->codecResult = xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr);
    // When creation fails the input buffer stays allocated and mp4vDec_Release frees it.
    param->decoder = param->codecResult == 0 ? create.handle : nullptr;
    param->inputPos = param->inputBuffer;
    param->inputLeft = 0;
    return param->codecResult == 0 ? 0 : -1;
}

// Makes room for the given bytes at the start of inputBuffer plus zeroed padding behind them. The
// buffer grows when needed and is not shrunk here. Take the inputBuffer pointer after this call,
// as growing may move it.
bool mp4vDec_ReserveInput(DecodeParam* param, uint64_t bytes) {
    uint64_t total = bytes + kMp4vInputPadding;
    if (total > static_cast<uint64_t>(param->inputCapacity)) {
        // The capacity is a signed 32-bit field, so a larger total is refused before the casts.
        if (total > INT32_MAX) return false;
        auto* grown = static_cast<unsigned char*>(std::realloc(param->inputBuffer, static_cast<size_t>(total)));
        // A failed realloc leaves the old block valid, and param still describes it.
        if (!grown) return false;
        // The read position is carried over as an offset because the block may have moved.
        param->inputPos = grown + (param->inputPos - param->inputBuffer);
        param->inputBuffer = grown;
        param->inputCapacity = static_cast<int32_t>(total);
    }
    // The codec's bit reader loads words ahead of the bytes it is given.
    std::memset(param->inputBuffer + bytes, 0, kMp4vInputPadding);
    return true;
}

int mp4vDec_Decoding(DecodeParam* param) {
    if (!param->decoder) return -1;
    do {
        int used = DecodeOnce(param, param->inputPos, param->inputLeft);
        if (used < 0) return -1;
        if (param->decodeStats.type == XVID_TYPE_VOL) {
            int w = param->decodeStats.data.vol.width;
            int h = param->decodeStats.data.vol.height;
            // A header announcing a picture the codec cannot hold is refused before any
            // buffer is made for it.
            if (w <= 0 || h <= 0 || !KrvPictureFits(w, h, 4)) return -1;
            int64_t pixels = static_cast<int64_t>(w) * h;
            // outputCapacity counts pixels, not bytes; the allocation is four bytes for each.
            // After 640x480 (307,200 pixels) a change to 320x240 (76,800) keeps the buffer.
            if (pixels > param->outputCapacity) {
                std::free(param->outputBuffer);
                param->outputBuffer = static_cast<unsigned char*>(std::malloc(pixels * 4));
                param->outputCapacity = param->outputBuffer ? pixels : 0;
                if (!param->outputBuffer) {
                    // With the buffer null and the sizes and capacity 0, the state stays
                    // consistent, and a later header allocates afresh.
                    param->picWidth = param->picHeight = 0;
                    return -1;
                }
            }
            // The line length follows the announced width, so the picture always lies
            // inside the buffer, whatever the order of the sizes announced.
            param->picWidth = w;
            param->picHeight = h;
        }
        if (used == 0 && param->decodeStats.type <= 0) break;  // the codec is stuck on these bytes
        // The position moves past headers too, so the next round starts right behind what was
        // consumed.
        param->inputPos += used;
        param->inputLeft -= used;
        param->inputTotal += used;
    } while (param->decodeStats.type <= 0 && param->inputLeft > 0);
    // Below zero means the library reported more bytes used than it was given, so the position no
    // longer lies within the input.
    if (param->inputLeft < 0) return -1;
    param->lastUsed = kMp4vInputBufferSize - param->inputLeft;
    return 0;
}

bool mp4vDec_Drain(DecodeParam* param) {
    if (!param->decoder || !param->outputBuffer) return false;
    return DecodeOnce(param, nullptr, -1) >= 0;
}

int mp4vDec_Release(DecodeParam* param) {
    if (!param) return 0;
    if (param->decoder) {
        // Pictures the decoder still holds are fetched and dropped before it is destroyed.
        for (int i = 0; i < kMaxDrainCalls && DecodeOnce(param, nullptr, -1) >= 0; ++i) {
        }
        param->codecResult = xvid_decore(param->decoder, XVID_DEC_DESTROY, nullptr, nullptr);
        // The pointer is kept if destroying fails, and codecResult holds the library's reason.
        if (param->codecResult == 0) param->decoder = nullptr;
    }
    // Freed after the drain loop, whose calls still write into this buffer. Nulling the pointers
    // makes a repeated release free nothing twice.
    std::free(param->outputBuffer);
    param->outputBuffer = nullptr;
    param->outputCapacity = 0;
    std::free(param->inputBuffer);
    param->inputBuffer = param->inputPos = nullptr;
    param->inputCapacity = 0;
    return 0;
}

// ---- encoder parameters ----

InputParam* mp4vEnc_InitInputParam(InputParam* in) {
    // Wipes the whole structure, so it has to come before the setters. Like them it returns its
    // argument, which lets calls be nested.
    std::memset(in, 0, sizeof *in);
    in->inFrameRate = 25.0f;
    in->maxFrames = 9999;
    return in;
}

EncodeParam* mp4vEnc_InitEncodeParam(EncodeParam* enc) {
    // Buffer pointers are wiped without being freed, so a structure in use goes through
    // mp4vEnc_ReleaseEnc first.
    std::memset(enc, 0, sizeof *enc);
    enc->profile = 244;
    return enc;
}

InputParam* mp4vEnc_SetFrameRate(InputParam* in, float rate) {
    // Set this before mp4vEnc_SetFrameIncrement, which may derive the increment from it.
    in->inFrameRate = rate;
    return in;
}

InputParam* mp4vEnc_SetFrameIncrement(InputParam* in, int increment, int base) {
    if (increment <= 0) {
        // A missing increment is base divided by rate: base 30000 at 25 frames a second gives
        // 1200. Base 25 at rate 30 truncates to 0 and is raised to 1, as is the result for a rate
        // of 0.
        increment = in->inFrameRate > 0 ? static_cast<int>(static_cast<float>(base) / in->inFrameRate) : 0;
        if (increment <= 0) increment = 1;
    }
    in->fIncrement = increment;
    in->fBase = base;
    return in;
}

InputParam* mp4vEnc_SetBitRate(InputParam* in, float kbits) {
    // Kilobits of 1024 bits: 500 becomes 512,000.
    in->bitRate = static_cast<int32_t>(kbits * 1024.0f);
    return in;
}

InputParam* mp4vEnc_SetQuality(InputParam* in, int flags) {
    // Bits are added, not replaced: 2 followed by 4 gives 6. mp4vEnc_SetChromaME adds to the same
    // field, and the combined number is what selects the preset.
    in->encFlags |= flags;
    return in;
}

InputParam* mp4vEnc_SetChromaME(InputParam* in, int flags) {
    in->encFlags |= flags;
    return in;
}

InputParam* mp4vEnc_SetWidth(InputParam* in, int width) {
    in->inWidth = width;
    return in;
}

InputParam* mp4vEnc_SetHeight(InputParam* in, int height) {
    in->inHeight = height;
    return in;
}

EncodeParam* mp4vEnc_SetProfile(EncodeParam* enc, int profile) {
    enc->profile = profile;
    return enc;
}

void mp4vEnc_PresetFlags(int preset, int* vopFlags, int* motionFlags) {
    // The two tables run in parallel, one column per preset, and must keep the same length as the
    // range of ClampPreset.
    static const int kVop[7] = {0x0, 0x0, 0x2, 0x6, 0x6, 0xE, 0x8E};
    static const int kMotion[7] = {0x0, 0x1, 0x11, 0x53, 0x3053, 0x53, 0xC53};
    preset = ClampPreset(preset);
    *vopFlags = kVop[preset];
    *motionFlags = kMotion[preset];
}

// Gives the preset mp4vEnc_EncodeInit would choose for the same input: 4 and 3 combine to 7, which
// is held at 6.
int mp4vEnc_QualityPreset(const InputParam* in) { return ClampPreset(in->encFlags | in->encFlags2); }

// Copies the parameters into the process-wide state, allocates the buffers and creates the
// encoder. A result of 0 does not mean an encoder exists: createResult says that. Only a bad frame
// rate or frame count gives -1.
int mp4vEnc_EncodeInit(InputParam* in, EncodeParam* enc) {
    g_encoder.width = in->inWidth;
    g_encoder.height = in->inHeight;
    g_encoder.bitRate = in->bitRate;
    g_encoder.bitRateGiven = true;
    g_encoder.frameRate = in->inFrameRate;
    g_encoder.inPath = in->inPath;
    g_encoder.maxFrames = in->maxFrames;
    g_encoder.fincr = in->fIncrement;
    g_encoder.fbase = in->fBase;
    g_encoder.preset = in->encFlags | in->encFlags2;
    g_encoder.pgmInput = false;
    if (!SizeUsable(g_encoder.width, g_encoder.height)) {
        std::fprintf(stderr, "Trying to retreive width and height from PGM header\n");
        g_encoder.pgmInput = true;
    }
    g_encoder.preset = ClampPreset(g_encoder.preset);
    if (g_encoder.frameRate <= 0) return -1;
    if (g_encoder.maxFrames <= 0) {
        std::fprintf(stderr, "Wrong number of frames\n");
        return -1;
    }
    if (!SizeUsable(g_encoder.width, g_encoder.height)) {
        // No picture size to make buffers or an encoder for.
        enc->createResult = XVID_ERR_FAIL;
        std::fprintf(stderr, "Encore INIT problem, return value %d\n", enc->createResult);
        return 0;
    }
    size_t luma = static_cast<size_t>(g_encoder.width) * g_encoder.height;
    // Zeroed, so the samples are defined before the caller writes a picture. At 320x240 this is
    // 115,200 bytes and the output buffer 230,400.
    enc->inBuffer = static_cast<unsigned char*>(std::calloc(luma * 3 / 2, 1));
    enc->outBuffer = static_cast<unsigned char*>(std::malloc(luma * 3));
    // One of the two may have been allocated; it stays in enc for mp4vEnc_ReleaseEnc to free.
    if (!enc->inBuffer || !enc->outBuffer) {
        enc->createResult = XVID_ERR_MEMORY;
    } else {
        enc->createResult = CreateEncoder(enc->profile);
    }
    if (enc->createResult != 0) std::fprintf(stderr, "Encore INIT problem, return value %d\n", enc->createResult);
    return 0;
}

// Encodes the picture the caller has put into inBuffer; the coded bytes land in outBuffer and
// their count in lastLength.
int mp4vEnc_Encode(EncodeParam* enc) {
    xvid_enc_stats_t stats;
    int flags = 0;
    int rc = EncodeFrame(enc->createResult == 0 ? enc->inBuffer : nullptr, enc->outBuffer, &stats, &flags);
    // Holds the flag's own bit, so test it for non-zero rather than for 1.
    enc->keyFrame = flags & XVID_KEYFRAME;
    enc->frameType = stats.type;
    enc->frameQuant = stats.quant;
    enc->statLength = stats.length;
    // Stored before the error check, so after a failure this is the library's negative code. The
    // totals below count successful calls alone.
    enc->lastLength = rc;
    if (rc < 0) return -1;
    enc->totalBytes += rc;
    ++enc->encodedFrames;
    return 0;
}

void mp4vEnc_ReleaseEnc(EncodeParam* enc) {
    // This ends the one process-wide encoder, whichever structure it was set up through.
    DestroyEncoder();
    std::free(enc->outBuffer);
    std::free(enc->inBuffer);
    std::free(enc->spareBuffer);
    enc->outBuffer = enc->inBuffer = enc->spareBuffer = nullptr;
}

// ---- the raw-video encoder entry ----

int mp4vEnc(const char* inPath, const char* outPath, int width, int height, float frameRate,
            int maxFrames, int bitRate) {
    std::printf("mp4v_encraw - raw mpeg4 bitstream encoder ");
    g_encoder.width = width;
    g_encoder.height = height;
    g_encoder.bitRate = (bitRate & 0xFFFFFF) * 1024;
    g_encoder.bitRateGiven = true;
    g_encoder.frameRate = frameRate;
    g_encoder.maxFrames = maxFrames;
    g_encoder.inPath = inPath;
    g_encoder.outPath = outPath;
    g_encoder.saveOutput = true;
    g_encoder.pgmInput = false;
    bool sizeGiven = SizeUsable(width, height);
    if (!sizeGiven) {
        std::fprintf(stderr, "Trying to retreive width and height from PGM header\n");
        g_encoder.pgmInput = true;
    }
    // These checks return before any file is opened or memory taken, so there is nothing to undo.
    if (frameRate <= 0) return -1;
    if (maxFrames <= 0) {
        std::fprintf(stderr, "Wrong number of frames\n");
        return -1;
    }
    g_encoder.preset = ClampPreset(g_encoder.preset);
    TimeBaseFor(frameRate, &g_encoder.fincr, &g_encoder.fbase);

    bool fromStdin = !inPath || std::strcmp(inPath, "stdin") == 0;
    FILE* in = fromStdin ? stdin : std::fopen(inPath, "rb");
    if (!in) {
        std::fprintf(stderr, "Error opening input file %s\n", inPath);
        return -1;
    }
    // Standard input belongs to the process and stays open.
    auto closeInput = [&] {
        if (!fromStdin) std::fclose(in);
    };
    // The size must be known before the buffers and the encoder are made, so the first header is
    // read here and not in ReadPicture.
    if (g_encoder.pgmInput &&
        ReadPgmHeader(in, &g_encoder.width, &g_encoder.height, false) != 0) {
        std::fprintf(stderr, "Wrong input format, I want YUV encapsulated in PGM\n");
        closeInput();
        return -1;
    }
    size_t pictureBytes = static_cast<size_t>(g_encoder.width) * g_encoder.height * 3 / 2;
    // malloc(0) may return null, which would look like lack of memory. A PGM height of 1 passes
    // the header check yet gives a picture height of 0 (1 x 2 / 3).
    auto* picture = static_cast<unsigned char*>(std::malloc(pictureBytes ? pictureBytes : 1));
    auto* out = static_cast<unsigned char*>(std::malloc(pictureBytes ? pictureBytes * 2 : 1));
    FILE* output = nullptr;
    double totalMs = 0;
    long totalBytes = 0;
    int frames = 0;
    bool failed = true;  // until the whole input is encoded and written
    // The encoder is created before the output is opened, so a failed start does not truncate an
    // existing file.
    int rc = picture && out ? CreateEncoder(0) : XVID_ERR_MEMORY;
    if (rc != 0) {
        std::fprintf(stderr, "Encore INIT problem, return value %d\n", rc);
    } else if (!(output = std::fopen(outPath ? outPath : "", "wb"))) {
        std::fprintf(stderr, "Error opening output file %s\n", outPath ? outPath : "");
    } else {
        failed = false;
        bool inputEnded = false;
        // Runs in two phases: a picture per round while the input lasts, then rounds without one
        // to drain the encoder.
        for (;;) {
            bool have = false;
            // After the end of input or maxFrames nothing more is read, and the null picture below
            // starts the draining.
            if (!inputEnded && frames < maxFrames) {
                have = ReadPicture(in, picture, g_encoder.width, g_encoder.height, g_encoder.pgmInput, frames == 0);
                inputEnded = !have;
            }
            xvid_enc_stats_t stats;
            int flags = 0;
            auto start = std::chrono::steady_clock::now();
            int length = EncodeFrame(have ? picture : nullptr, out, &stats, &flags);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // A line per frame is for whoever debugs the encoder, not the host's output.
            if (stats.type > 0)
                __android_log_print(ANDROID_LOG_DEBUG, "[KRV]", "%5d: key=%i, time= %6.0f, len= %7d | type=%s, quant= %2d, len= %7d",
                                    have ? frames : -1, (flags & XVID_KEYFRAME) ? 1 : 0, ms, length,
                                    TypeName(stats.type), stats.quant, stats.length);
            else
                __android_log_print(ANDROID_LOG_DEBUG, "[KRV]", "%5d: key=%i, time= %6.0f, len= %7d", have ? frames : -1,
                                    (flags & XVID_KEYFRAME) ? 1 : 0, ms, length);
            if (length < 0) {
                failed = have;  // draining ends with the library's end code
                break;
            }
            // A length of 0 is no error: the encoder took the picture without handing out bytes
            // yet.
            if (length > 0 && std::fwrite(out, 1, static_cast<size_t>(length), output) != static_cast<size_t>(length)) {
                failed = true;
                break;
            }
            totalMs += ms;
            totalBytes += length;
            if (have) ++frames;
            // A drain call that hands out nothing means the encoder holds nothing more.
            else if (length == 0) break;
        }
    }
    std::printf("Tot: enctime(ms) =%7.2f,               length(bytes) = %7d\n", totalMs, static_cast<int>(totalBytes));
    // Guards the divisions: 50 frames in 2,000 ms give 40 ms each and 25 frames a second.
    if (frames > 0)
        std::printf("Avg: enctime(ms) =%7.2f, fps =%7.2f, length(bytes) = %7d\n", totalMs / frames,
                    totalMs > 0 ? 1000.0 * frames / totalMs : 0.0, static_cast<int>(totalBytes / frames));
    else
        std::printf("Avg: enctime(ms) =%7.2f, fps =%7.2f, length(bytes) = %7d\n", 0.0, -1.0, -1);
    DestroyEncoder();
    closeInput();
    // An encoder that could not start, an output that could not be opened or written is a
    // failure, not an empty success.
    int result = failed ? -1 : 0;
    // Closing flushes buffered bytes, so a write error such as a full disk may show up only here.
    if (output && std::fclose(output) != 0) result = -1;
    std::free(picture);
    std::free(out);
    return result;
}

// An xvid plugin callback that prints each coded frame's quantiser and length, then a grid with
// one value per macroblock. The library calls it with an operation code, which also decides the
// type behind data.
int rawenc_debug(void* handle, int operation, void* data) {
    (void)handle;
    switch (operation) {
        case XVID_PLG_INFO:
            // Asks the library to supply the per-macroblock quantiser differences that the
            // after-frame step prints.
            static_cast<xvid_plg_info_t*>(data)->flags = XVID_REQDQUANTS;
            return 0;
        case XVID_PLG_CREATE:
        case XVID_PLG_DESTROY:
        case XVID_PLG_BEFORE:
            return 0;
        case XVID_PLG_AFTER: {
            auto* d = static_cast<xvid_plg_data_t*>(data);
            std::printf("---[ frame: %5i   quant: %2i   length: %6i ]---\n", d->frame_num, d->quant, d->length);
            // A missing table prints no grid. Rows are dquant_stride apart, which need not equal
            // the number of macroblocks across.
            for (int y = 0; d->dquant && y < d->mb_height; ++y) {
                for (int x = 0; x < d->mb_width; ++x) std::printf("%2i ", d->dquant[y * d->dquant_stride + x]);
                std::printf("\n");
            }
            return 0;
        }
        default:
            return -1;
    }
}
