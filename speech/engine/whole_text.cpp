// Whole-text synthesis into one caller buffer or a wave file, the wave header and the
// 16:11 resampler. nVen_PlayTTS runs the request; in whole-text mode the decoders append
// to the caller's buffer through AppendLongPcm instead of the ring.
#include "speech/tts_whole_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "speech/nven.h"
#include "speech/tts_services.h"

extern "C" {
int32_t nLongPcmBufferCapacity = 0;
}

namespace {

constexpr int kHeaderSamples = NVEN_WAVE_HEADER_SIZE / 2;
constexpr int kLimit16k = 928000;    // 58 s
constexpr int kLimit22k = 1278900;
constexpr int kFileSamples16k = 1920000;   // 120 s
constexpr int kFileSamples22k = 2646000;
constexpr int kBlockIn = 320, kBlockOut = 220, kBlockCopy = 322;

int16_t flt_tmp1[360];   // 720 bytes; one block of 322 samples is used

void PutLE(unsigned char* p, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

bool Is16k() { return nVen_GetTTS_DBSmplRate() == TTS_RATE_16K; }

}  // namespace

namespace nven {

int AppendLongPcm(const int16_t* samples, int count) {
    if (!IS_PLAYTTS_TO_BUFFER || pLongPcmBuffer == nullptr || samples == nullptr || count <= 0) return 0;
    int limit = Is16k() ? kLimit16k : kLimit22k;
    if (nLongPcmBufferCapacity < limit) limit = nLongPcmBufferCapacity;
    int room = limit - nLongPcmBufferSize;
    int n = count < room ? count : (room > 0 ? room : 0);
    std::memcpy(pLongPcmBuffer + nLongPcmBufferSize, samples, static_cast<size_t>(n) * 2);
    nLongPcmBufferSize += n;
    return n;
}

}  // namespace nven

void MakeWavHeader(int16_t* dst, int data_bytes, int rate) {
    unsigned char h[NVEN_WAVE_HEADER_SIZE];
    uint32_t data = static_cast<uint32_t>(data_bytes), r = static_cast<uint32_t>(rate);
    std::memcpy(h, "RIFF", 4);
    PutLE(h + 4, data + 36, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLE(h + 16, 16, 4);
    PutLE(h + 20, 1, 2);
    PutLE(h + 22, 1, 2);
    PutLE(h + 24, r, 4);
    PutLE(h + 28, r * 2, 4);
    PutLE(h + 32, 2, 2);
    PutLE(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutLE(h + 40, data, 4);
    std::memcpy(dst, h, sizeof h);
}

namespace {

// The whole text into the caller's buffer; refused is set when the engine would not start
// the request (no voice data for the language, no memory) and so wrote nothing.
int WholeTextToBuffer(const char* text, int16_t* buffer, int capacity, bool* refused) {
    if (buffer == nullptr || capacity <= 0) return 0;
    pLongPcmBuffer = buffer;
    nLongPcmBufferCapacity = capacity;
    nLongPcmBufferSize = 0;
    IS_PLAYTTS_TO_BUFFER = 1;
    *refused = nVen_PlayTTS(text, nullptr) == 0 && nLongPcmBufferSize == 0;
    nVen_StopTTS();  // a request that stopped short of the end (a full ring) ends here
    IS_PLAYTTS_TO_BUFFER = 0;
    int bytes = Duration_Control_for_TTS(buffer, nLongPcmBufferSize * 2, nven_speaking_rate);
    int count = bytes / 2;
    if (count < 0) count = 0;
    if (count > capacity) count = capacity;
    int code = nVen_GetTTS_DBSmplRate();
    if (HTS_SAVE_HEADER && (code == TTS_RATE_16K || code == TTS_RATE_22K) && count >= kHeaderSamples)
        MakeWavHeader(buffer, (count - kHeaderSamples) * 2, code == TTS_RATE_16K ? 16000 : 22050);
    pLongPcmBuffer = nullptr;
    nLongPcmBufferCapacity = 0;
    return count;
}

}  // namespace

// The caller's buffer holds capacity samples; nothing is written past them.
int nVen_PlayTTS_To_Buffer(const char* text, int16_t* buffer, int capacity) {
    bool refused = false;
    return WholeTextToBuffer(text, buffer, capacity, &refused);
}

int nVen_PlayTTS_To_File(const char* text, const char* path) {
    if (text == nullptr || path == nullptr) return 0;
    int capacity = Is16k() ? kFileSamples16k : kFileSamples22k;
    std::vector<int16_t> samples;
    try {
        samples.assign(static_cast<size_t>(capacity), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    bool refused = false;
    int count = WholeTextToBuffer(text, samples.data(), capacity, &refused);
    // A request the engine refused (before any language or voice was set up) leaves no file
    // and is no success.
    if (refused) return 0;
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    size_t wrote = std::fwrite(samples.data(), 2, static_cast<size_t>(count), f);
    bool ok = std::fclose(f) == 0 && wrote == static_cast<size_t>(count);
    return ok ? 1 : 0;
}

int nVen_PlaySpeech_Write2File(void) {
    stTTSVar* v = gTI_pVariable;
    int len = v->nPcmChunkLen;
    if (len <= 0 || v->psPcmChunk == nullptr) return len;
    FILE* f = std::fopen("out.pcm", "ab");
    if (f == nullptr) return len;
    std::fwrite(v->psPcmChunk, 1, static_cast<size_t>(len), f);
    std::fclose(f);
    g_unTTSTotalSize += static_cast<uint32_t>(len);
    return len;
}

void ChgSmpRate(const int16_t* src, int16_t* dst) {
    for (int k = 0; k < kBlockOut; ++k) {
        int i = (16 * k) / 11, f = (16 * k) % 11;
        dst[k] = static_cast<int16_t>(src[i] + f * (src[i + 1] - src[i]) / 11);
    }
}

void DownSampling_HTS(int16_t* samples, int count) {
    if (samples == nullptr || count <= 0) return;
    // Arithmetic shifts: each half rounds towards minus infinity.
    for (int i = 0; i + 2 < count; ++i)
        samples[i] = static_cast<int16_t>(((samples[i] >> 1) + samples[i + 1] + (samples[i + 2] >> 1)) >> 1);
    int blocks = (count - 2) / kBlockIn;
    if (blocks < 0) blocks = 0;
    for (int j = 0; j < blocks; ++j) {
        std::memcpy(flt_tmp1, samples + kBlockIn * j, kBlockCopy * sizeof(int16_t));
        ChgSmpRate(flt_tmp1, samples + kBlockOut * j);
    }
    for (int i = kBlockOut * blocks; i < count; ++i) samples[i] = 0;
}
