// Decodes the units the search chose, one per decode step, into the engine's chunk: the
// unit's frames through the codec, a join to the previous unit's kept tail, the silences
// of pauses and of the sentence's ends, and the play-sync totals of each word.
#include "unit_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "decode_state.h"
#include "silk/silk_decoder.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_services.h"
#include "unit_search.h"

extern "C" {

// Holds the 16,320 samples of 34 frames with 80 to spare.
int16_t DipBuff[16400];
int16_t PreBuff[480];
int16_t CurBuff[480];
int16_t tad_cur = 0;
uint8_t str_pack[250];
int16_t str_size = 0;
int16_t lad_cur = 0, rad_cur = 0, rad_pre = 0, lad_pst = 0;
int16_t SkipSize = 0;
int16_t SkipPos = 0;
int32_t DipSize = 0;
int32_t DipFrNum = 0;
int16_t psola_flag = 0;
int32_t g_word_pos = 0;

}  // extern "C"

namespace {


constexpr int kMaxFrames = 34;        // 34 x 480 = 16,320 samples
constexpr int kMaxPacket = 250;
constexpr int kMaxPeriod = 185;       // overlaps stay within PreBuff and CurBuff

// chunk_bytes counts bytes, the other three count samples: at 22,050 Hz the lead is 50 ms, a pause
// 200 ms and the close 100 ms.
struct Rates {
    int chunk_bytes, lead, pause, close;
};
Rates RatesNow() {
    return nVen_GetTTS_DBSmplRate() == TTS_RATE_22K ? Rates{64000, 1102, 4410, 2205} : Rates{48000, 800, 3200, 1600};
}

// The chunk being written, bounded by the area the engine gives it.
struct Chunk {
    int16_t* at;
    int capacity, o = 0;
    // Scales to three quarters (1000 becomes 750) and counts on past the capacity without writing,
    // so o must be clamped before it is used as a length. A null buffer comes with capacity 0.
    void Put(int16_t v) {
        if (o < capacity) at[o] = static_cast<int16_t>((v * 3) >> 2);
        ++o;
    }
    void Silence(int n) {
        for (int i = 0; i < n; ++i) Put(0);
    }
    void Copy(const int16_t* x, int n) {
        for (int i = 0; i < n; ++i) Put(x[i]);
    }
};

// A pitch of 36 gives 72 samples and one of 200 is held to 370, while 0 stays 0, which selects the
// plain ten-sample join.
int Overlap(int pitch) { return 2 * std::min(pitch, kMaxPeriod); }

// Decodes the unit's frames into DipBuff; a frame that cannot be read, or a packet longer
// than 250 bytes, ends the unit there (the rest is silence).
void DecodeFrames(const nven::unitsel::SelectedUnit& e) {
    // Clearing the whole buffer makes every early exit below leave silence instead of the previous
    // unit's samples.
    std::memset(DipBuff, 0, sizeof DipBuff);
    if (e.offset < 0 || e.length <= 0 || static_cast<int64_t>(e.offset) + e.length > g_iorec_DB.nSize) return;
    int32_t size = 0;
    if (SKP_Silk_SDK_Get_Decoder_Size(&size) != SILK_OK || size <= 0) return;
    // The state is new for each unit, so decoding does not depend on which unit came before.
    void* state = std::malloc(static_cast<size_t>(size));
    // Without a decoder state the unit is silence.
    if (!state || SKP_Silk_SDK_InitDecoder(state) != SILK_OK) {
        std::free(state);
        return;
    }
    SilkDecodeControl control{24000, 0};
    long pos = e.offset;
    const long end = static_cast<long>(e.offset) + e.length;
    for (int f = 0; f < DipFrNum && f < kMaxFrames; ++f) {
        int16_t len = 0;
        if (pos + 2 > end || nVen_TTS_fseek_fread(&g_iorec_DB, pos, SEEK_SET, &len, 2, 1) != 1) break;
        // The packet must fit str_pack and end within this unit's bytes; otherwise a damaged
        // length would run into the next unit.
        if (len < 0 || len > kMaxPacket || pos + 2 + len > end) break;
        str_size = len;
        std::memset(str_pack, 0, sizeof str_pack);
        if (len > 0 && nVen_TTS_fseek_fread(&g_iorec_DB, pos + 2, SEEK_SET, str_pack, static_cast<size_t>(len), 1) != 1)
            break;
        int16_t count = 0;
        SKP_Silk_SDK_Decode(state, &control, 0, str_pack, len, DipBuff + SILK_FRAME_SAMPLES * f, &count);
        pos += len + 2;
    }
    std::free(state);
}

// Runs before the chunk is added to g_unTTSTotalSize, which counts bytes while o counts samples: a
// total of 6000 and 500 samples end at 7000. A new word sets its start; further units of the same
// word only move its end.
void Stamp(int n, int o) {
    const int w = WordIndex_of_diphone[std::min(n + 1, nven::unitsel::kMaxTargets)];
    if (w < 0 || w >= TTS_PLAY_SYNC_ENTRIES) return;
    const uint32_t total = g_unTTSTotalSize.load();
    if (total == 0) g_word_pos = 0;
    if (total == 0 || w != g_word_pos) {
        g_word_pos = w;
        g_stPlaySyncInfo.astPcmSpan[w].unStart = total;
    }
    g_stPlaySyncInfo.astPcmSpan[w].unEnd = total + 2 * static_cast<uint32_t>(o);
}

}  // namespace

extern "C" {

// Correlates the kept tail with the first four fifths of cur's shifts: clen 72 tries 0 to 56. Ties
// go to the later shift, and when all scores are negative *offset keeps the caller's value. Reads
// cur up to 4 * clen / 5 + plen samples.
void Find_Position(const int16_t* prev, int plen, const int16_t* cur, int clen, int16_t* offset) {
    const int span = 4 * clen / 5;
    int64_t best = -1;
    for (int s = 0; s < span; ++s) {
        int64_t score = 0;
        for (int j = 0; j < plen; ++j) score += (static_cast<int32_t>(prev[j]) * cur[s + j]) >> 4;
        if (score >= 0 && score >= best) best = score, *offset = static_cast<int16_t>(s);
    }
}

// Fades linearly over the mean of both lengths, with cur aligned to the end. For plen 100 and clen
// 60 the fade is 80 long: prev gives its first 80 samples and cur enters at 20. The last sample
// read is cur[offset + clen - 1], so the caller continues at offset + clen.
void MK_Transpcm(const int16_t* prev, int plen, const int16_t* cur, int clen, int16_t* out, int16_t* out_len,
                 int offset) {
    const int m = (plen + clen) / 2;
    *out_len = static_cast<int16_t>(m);
    for (int i = 0; i < m; ++i) {
        const int32_t a = i < plen ? prev[i] : 0;
        int32_t b = 0;
        if (clen < m) b = i < m - clen ? 0 : cur[offset + i - (m - clen)];
        else b = cur[offset + clen - m + i];
        out[i] = static_cast<int16_t>((a * (m - i) + b * i) / m);
    }
}

// Must run before a phrase's first SynthesizePhrase_continue: it sets the buffer and the unit
// counter, and the ten zeros in PreBuff let the first unit fade in from silence.
int SynthesizePhrase_handle(int) {
    const Rates r = RatesNow();
    DECODEDONE = 0;
    psola_flag = 0;
    tts_play_buffer = gTI_pVariable->psPcmChunk;
    if (tts_play_buffer) std::memset(tts_play_buffer, 0, static_cast<size_t>(r.chunk_bytes));
    std::memset(PreBuff, 0, 10 * sizeof(int16_t));
    g_ph_cnt = 0;
    return 0;
}

int SynthesizePhrase_continue(int count) {
    const Rates r = RatesNow();
    Chunk out{tts_play_buffer, tts_play_buffer ? r.chunk_bytes / 2 : 0};
    const int n = g_ph_cnt;
    const nven::unitsel::SelectedUnit& e = pSData[n];
    // The search lists a missing unit as -1 and the pause as -2. The previous tail fades to zero
    // over ten samples before the silence, which avoids a step in the waveform.
    if (e.offset < 0) {
        std::memset(DipBuff, 0, 10 * sizeof(int16_t));
        MK_Transpcm(PreBuff, 10, DipBuff, 10, CurBuff, &tad_cur, 0);
        out.Copy(CurBuff, tad_cur);
        out.Silence(r.pause);
        std::memset(PreBuff, 0, 10 * sizeof(int16_t));
    } else {
        lad_cur = static_cast<int16_t>(Overlap(e.start_pitch));
        rad_cur = static_cast<int16_t>(Overlap(e.end_pitch));
        rad_pre = static_cast<int16_t>(n > 0 ? Overlap(pSData[n - 1].end_pitch) : 0);
        lad_pst = static_cast<int16_t>(n + 1 < count ? Overlap(pSData[n + 1].start_pitch) : 0);
        SkipSize = static_cast<int16_t>(lad_cur + (g_nTTS_VoiceActor < 5 ? 247 : 305));
        // Find_Position may leave this untouched, so it must not keep the previous unit's shift.
        SkipPos = 0;
        // A unit longer than 34 frames is cut after the 34th.
        DipSize = std::clamp<int32_t>(SkipSize + std::max<int>(e.left_len, 0) + std::max<int>(e.right_len, 0),
                                      SkipSize + 10, kMaxFrames * SILK_FRAME_SAMPLES);
        // With start_pitch 36, an actor below 5 and parts of 400 and 300 samples, SkipSize is 72 +
        // 247 = 319 and DipSize 1019, which takes 3 frames.
        DipFrNum = (DipSize + SILK_FRAME_SAMPLES - 1) / SILK_FRAME_SAMPLES;
        std::memset(str_pack, 0, sizeof str_pack);
        DecodeFrames(e);
        if (!DECODE_START_FLAG) out.Silence(r.lead);
        // rad_cur and lad_pst are the next unit's rad_pre and lad_cur, so the tail length kept
        // here matches the join the next call chooses.
        psola_flag = rad_cur != 0 && lad_pst != 0 ? 1 : 0;
        // The tail is held back because the next unit's cross-fade plays it; copying it here as
        // well would sound it twice.
        const int end = DipSize - (psola_flag ? rad_cur : 10);
        if (rad_pre == 0 || lad_cur == 0) {
            MK_Transpcm(PreBuff, 10, DipBuff + SkipSize - 10, 10, CurBuff, &tad_cur, 0);
            out.Copy(CurBuff, tad_cur);
            if (SkipSize < end) out.Copy(DipBuff + SkipSize, end - SkipSize);
        } else {
            // Moving back half an overlap centres the search. With SkipSize 319 and lad_cur 72 it
            // becomes 283 and cur starts at 211; a SkipPos of 20 ends the fade at sample 302, and
            // the copy goes on from 283 + 20 = 303.
            SkipSize = static_cast<int16_t>(SkipSize - lad_cur / 2);
            const int16_t* cur = DipBuff + SkipSize - lad_cur;
            Find_Position(PreBuff, rad_pre, cur, lad_cur, &SkipPos);
            MK_Transpcm(PreBuff, rad_pre, cur, lad_cur, CurBuff, &tad_cur, SkipPos);
            out.Copy(CurBuff, tad_cur);
            const int from = SkipSize + SkipPos;
            if (from < end) out.Copy(DipBuff + from, end - from);
        }
        if (!psola_flag)
            std::memcpy(PreBuff, DipBuff + DipSize - 10, 10 * sizeof(int16_t));
        else
            std::memcpy(PreBuff, DipBuff + DipSize - rad_cur, static_cast<size_t>(rad_cur) * sizeof(int16_t));
    }
    g_ph_cnt = n + 1;
    if (g_ph_cnt == g_nUnitCount) {
        out.Silence(r.close);
        DECODEDONE = 1;
    } else {
        DECODEDONE = 0;
    }
    // Samples past the capacity were counted but not written, so the size and the word stamp must
    // use the clamped count.
    out.o = std::min(out.o, out.capacity);
    g_unit_size = out.o;
    Stamp(n, out.o);
    return 0;
}

// Each call produces at most one unit and then hands the piece over. Once DECODEDONE is set and no
// units are left, a call only hands over, so the caller repeats it until the result says the
// sentence is finished.
int DECODE_TTS(TTSCompletionCB callback) {
    // pSData has kMaxTargets entries, so a larger count is not decoded and takes the
    // closing-silence branch.
    if (g_ph_cnt < g_nUnitCount && g_nUnitCount <= nven::unitsel::kMaxTargets) {
        SynthesizePhrase_continue(g_nUnitCount);
    } else if (!DECODEDONE) {
        // A phrase without units ends with its closing silence.
        Chunk out{tts_play_buffer, tts_play_buffer ? RatesNow().chunk_bytes / 2 : 0};
        out.Silence(RatesNow().close);
        g_unit_size = std::min(out.o, out.capacity);
        DECODEDONE = 1;
    }
    return nven::HandOverPiece(callback);
}

}  // extern "C"
