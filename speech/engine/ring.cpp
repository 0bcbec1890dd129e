// The PCM ring between synthesis and the player, the play-sync table of word spans and
// the play positions read from it. Steps and decoders feed the writer side from the
// state record's PCM chunk; the plug-in's and the service's players use the reader side.
#include <algorithm>
#include <cstring>

#include "engine_config.h"
#include "engine_internal.h"
#include "platform/prefault.h"
#include "speech/nven.h"
#include "speech/tts_whole_text.h"

using nven::kRingSize;

extern "C" {

unsigned char* g_ucTTSPlayBuffer = nullptr;
std::atomic<uint32_t> g_unTTSTotalSize{0};
std::atomic<uint32_t> g_unTTSBufPos{0};
std::atomic<uint32_t> g_unCMXTotalSize{0};
std::atomic<uint32_t> g_unCMXBufPos{0};
std::atomic<uint32_t> g_unCMXReadSize{0};
uint32_t g_unSendOffset = 0;
std::atomic<uint8_t> g_bttsSynthRoutineExitFlag{0};
std::atomic<int32_t> g_nCMX_Status{0};

stPlaySyncInfo g_stPlaySyncInfo;
int16_t g_nLastSyncStart = -1;
int16_t g_nLastSyncEnd = -1;

}  // extern "C"

namespace {

struct alignas(int16_t) WaveHeader {
    unsigned char bytes[NVEN_WAVE_HEADER_SIZE];
};
WaveHeader s_waveHeader;

void MaybeRaisePlayStart() {
    if (g_bttsSynthRoutineExitFlag) return;
    uint32_t fill = nVen_GetTTS_DBSmplRate() == TTS_RATE_16K ? nven::kPlayStart16k
                                                             : nven::kPlayStart22k;
    if (g_unTTSTotalSize >= fill) g_bttsSynthRoutineExitFlag = 1;
}

// True when a PCM offset lies in the last granted read.
bool InLastRead(uint32_t offset) {
    uint32_t t = g_unCMXTotalSize, g = g_unCMXReadSize;
    return t - g <= offset && offset <= t;
}

uint32_t NextEntry(uint32_t e) { return e + 1 >= TTS_PLAY_SYNC_ENTRIES ? 0 : e + 1; }

// How far into the play buffer the ring may have left anything but zeros, for a buffer
// known to have come zeroed; any other buffer (the service's Java array) is cleared whole.
// Clearing the whole 480,000 bytes at a text's start touched every page of a fresh buffer.
const unsigned char* s_zeroedBuffer = nullptr;
uint32_t s_writtenEnd = 0;

// A sentence's PCM is written through the fresh buffer's pages in turn; they are made
// present a run at a time ahead of the copies instead of faulting one by one.
platform::WriteAhead s_ringAhead;

void Reaching(uint32_t end) {
    if (g_ucTTSPlayBuffer == s_zeroedBuffer) s_ringAhead.Reach(g_ucTTSPlayBuffer, kRingSize, end);
}

void Wrote(uint32_t end) {
    if (g_ucTTSPlayBuffer == s_zeroedBuffer && end > s_writtenEnd) s_writtenEnd = end;
}

void ClearRing() {
    const bool known = g_ucTTSPlayBuffer == s_zeroedBuffer;
    std::memset(g_ucTTSPlayBuffer, 0, known ? s_writtenEnd : kRingSize);
    if (known) s_writtenEnd = 0;
}

}  // namespace

namespace nven {

void RingZeroed(const unsigned char* buffer) {
    s_zeroedBuffer = buffer;
    s_ringAhead.Forget();
    s_writtenEnd = 0;
}

// Free room comes from the two totals: equal positions mean an empty ring as often as a
// full one. Positions outside the ring (a player that gave up rewrote them) mean full.
bool RingCollision(uint32_t len) {
    uint32_t w = g_unTTSBufPos, r = g_unCMXBufPos;
    if (w > kRingSize || r > kRingSize) return true;
    uint32_t used = g_unTTSTotalSize - g_unCMXTotalSize;
    if (used > kRingSize) return true;
    uint32_t piece = std::min<uint32_t>(len, kRingSize - w);
    if (g_bTTSSynthEndFlag && w < r) piece += 5;
    return piece > kRingSize - used;
}

}  // namespace nven

int nVen_PlaySpeech_Init(void) {
    g_unTTSTotalSize = 0;
    g_unTTSBufPos = 0;
    g_unCMXTotalSize = 0;
    g_unCMXBufPos = 0;
    g_unCMXReadSize = 0;
    g_unSendOffset = 0;
    g_bttsSynthRoutineExitFlag = 0;
    bTTSFunctionOutFlag = 1;
    return 1;
}

int nVen_PlaySpeech_IsBufferCollision(void) {
    int32_t len = gTI_pVariable->nPcmChunkLen;
    return nven::RingCollision(len > 0 ? static_cast<uint32_t>(len) : 0) ? 1 : 0;
}

void nVen_PlaySpeech_Send2PlayBuffer(TTSCompletionCB callback) {
    stTTSVar* v = gTI_pVariable;
    if (g_ucTTSPlayBuffer == nullptr || v->psPcmChunk == nullptr || v->nPcmChunkLen < 0) return;
    if (g_unTTSTotalSize == 0) ClearRing();
    const unsigned char* chunk = reinterpret_cast<const unsigned char*>(v->psPcmChunk);
    for (;;) {
        uint32_t len = static_cast<uint32_t>(v->nPcmChunkLen);
        if (nven::RingCollision(len)) {
            if (callback) callback(TTS_DONE_RING_FULL);
            return;  // the rest of the chunk and the send offset wait for a retry
        }
        uint32_t w = g_unTTSBufPos;
        if (w + len <= kRingSize - 1) {
            Reaching(w + len);
            std::memcpy(g_ucTTSPlayBuffer + w, chunk + g_unSendOffset, len);
            Wrote(w + len);
            g_unTTSBufPos = w + len;
            g_unTTSTotalSize += len;
            v->nPcmChunkLen = 0;
            break;
        }
        uint32_t n = kRingSize - w;
        Reaching(kRingSize);
        std::memcpy(g_ucTTSPlayBuffer + w, chunk + g_unSendOffset, n);
        Wrote(w + n);
        g_unTTSBufPos = 0;
        g_unTTSTotalSize += n;
        v->nPcmChunkLen -= static_cast<int32_t>(n);
        if (v->nPcmChunkLen == 0) break;
        g_unSendOffset += n;
    }
    MaybeRaisePlayStart();
    g_unSendOffset = 0;
}

int nVen_PlaySpeech_Start(int done) {
    if (done == 1) {
        g_bTTSSynthEndFlag = 1;
        nVen_TTS_CmdProcess(TTS_CMD_SYNTH_ENDED);
    }
    return 1;
}

void nVen_PlaySpeech_Send2FinalSilence(void) {}

unsigned nVen_GetSynthTotalSize(void) { return g_unTTSTotalSize; }

void nVen_PlaySpeech_Send2PlayBufferNoPlay(TTSCompletionCB callback) {
    stTTSVar* v = gTI_pVariable;
    if (g_ucTTSPlayBuffer == nullptr) return;
    if (g_unTTSTotalSize == 0) {
        ClearRing();
        g_unTTSBufPos += NVEN_WAVE_HEADER_SIZE;
        g_unTTSTotalSize += NVEN_WAVE_HEADER_SIZE;
    }
    uint32_t w = g_unTTSBufPos;
    if (v->nPcmChunkLen > 0 && w + static_cast<uint32_t>(v->nPcmChunkLen) <= kRingSize - 1) {
        std::memcpy(g_ucTTSPlayBuffer + w, v->psPcmChunk, static_cast<size_t>(v->nPcmChunkLen));
        Wrote(w + static_cast<uint32_t>(v->nPcmChunkLen));
        g_unTTSBufPos = w + static_cast<uint32_t>(v->nPcmChunkLen);
        g_unTTSTotalSize += static_cast<uint32_t>(v->nPcmChunkLen);
    }
    if (callback) callback(TTS_DONE_OK);
    g_unSendOffset = 0;
}

void nVen_MakeWaveHeader(unsigned total) {
    unsigned char* h = s_waveHeader.bytes;
    int rate = nVen_GetTTS_DBSmplRate() == TTS_RATE_16K ? 16000 : 22050;
    MakeWavHeader(reinterpret_cast<int16_t*>(h), static_cast<int>(total - NVEN_WAVE_HEADER_SIZE), rate);
    if (g_ucTTSPlayBuffer) {
        std::memcpy(g_ucTTSPlayBuffer, h, NVEN_WAVE_HEADER_SIZE);
        Wrote(NVEN_WAVE_HEADER_SIZE);
    }
}

unsigned nVen_CMX_GetReadSize(unsigned available_end, unsigned consumed) {
    uint32_t requested = available_end - consumed;
    uint32_t w = g_unTTSBufPos, r = g_unCMXBufPos;
    uint32_t grant;
    if (g_bTTSSynthEndFlag == 1 && w >= r)
        grant = std::min(requested, w - r);
    else
        grant = r <= kRingSize ? std::min(requested, kRingSize - r) : 0;
    g_unCMXBufPos = r + grant;
    g_unCMXTotalSize += grant;
    g_unCMXReadSize = grant;
    return bTTSStopFlag ? 0 : grant;
}

unsigned nVen_CMX_GetPosition(void) {
    if (g_unCMXBufPos >= kRingSize) g_unCMXBufPos = 0;
    return g_unCMXBufPos;
}

unsigned nVen_GetPlayTotalSize(void) { return g_unCMXTotalSize; }
unsigned nVen_CMX_GetCMXReadSize(void) { return g_unCMXReadSize; }

int nVen_CMX_SetStatus(int status) {
    g_nCMX_Status = status;
    return 1;
}

int nVen_CMX_GetStatus(void) { return g_nCMX_Status; }

int nVen_CMX_CheckEnd(void) {
    if (g_unCMXTotalSize >= g_unTTSTotalSize && g_bTTSSynthEndFlag == 1) return 1;
    return bTTSStopFlag == 1 ? 1 : 0;
}

// The play-position readers hold the engine: a host asks from its own thread while a
// timer step fills the table.
void nVen_TTS_GetPlaySyncPosition(int16_t out[2]) {
    auto lock = nven::LockEngine();
    const stPlaySyncInfo& s = g_stPlaySyncInfo;
    uint32_t cur = s.nCurrEntry, count = s.nNextEntry;
    if (nVen_CMX_CheckEnd() || cur > count || cur >= TTS_PLAY_SYNC_ENTRIES) {
        out[0] = out[1] = -1;
        return;
    }
    if (g_bTTSResumed) {
        out[0] = static_cast<int16_t>(s.astWordSpan[cur].nStart + g_unTTSStartPos);
        out[1] = static_cast<int16_t>(s.astWordSpan[cur].nEnd + g_unTTSStartPos);
        return;
    }
    uint32_t e = cur != count ? cur : (cur == 0 ? TTS_PLAY_SYNC_ENTRIES - 1 : cur - 1);
    out[0] = s.astWordSpan[e].nStart;
    out[1] = s.astWordSpan[e].nEnd;
}

int nVen_TTS_PlaySyncNewPosition(void) {
    int16_t pos[2];
    nVen_TTS_GetPlaySyncPosition(pos);
    if (pos[0] == g_nLastSyncStart && pos[1] == g_nLastSyncEnd) return 0;
    g_nLastSyncStart = pos[0];
    g_nLastSyncEnd = pos[1];
    return 1;
}

void nVen_TTS_PlaySyncWord(void) {
    stPlaySyncInfo& s = g_stPlaySyncInfo;
    auto report = [] {
        if (nVen_TTS_PlayCB && nVen_TTS_PlaySyncNewPosition()) nVen_TTS_PlayCB(TTS_CB_NEW_WORD);
    };
    if (s.nCurrEntry >= TTS_PLAY_SYNC_ENTRIES) return;
    if (InLastRead(s.astPcmSpan[s.nCurrEntry].unEnd)) s.nCurrEntry = NextEntry(s.nCurrEntry);
    if (s.nCurrEntry == s.nNextEntry) {
        report();
        return;
    }
    if (s.nCurrEntry > s.nNextEntry) return;
    while (InLastRead(s.astPcmSpan[s.nCurrEntry].unStart)) {
        report();
        if (!InLastRead(s.astPcmSpan[s.nCurrEntry].unEnd)) return;
        s.nCurrEntry = NextEntry(s.nCurrEntry);
        if (s.nCurrEntry >= s.nNextEntry) return;
    }
}

int nVen_TTS_GetPlayTextPosition(void) {
    auto lock = nven::LockEngine();
    stPlaySyncInfo& s = g_stPlaySyncInfo;
    uint32_t t = g_unCMXTotalSize;
    if (s.nCurrEntry >= s.nNextEntry || s.nCurrEntry >= TTS_PLAY_SYNC_ENTRIES)
        return static_cast<int>(s.nCurrEntry);
    if (s.astPcmSpan[s.nCurrEntry].unEnd > t) return static_cast<int>(s.nCurrEntry);
    for (uint32_t e = s.nCurrEntry + 1; e < s.nNextEntry; ++e) {
        if (s.astPcmSpan[e].unEnd > t) {
            s.nCurrEntry = e;
            return static_cast<int>(e);
        }
    }
    return static_cast<int>(s.nCurrEntry);
}
