// Reading the parametric voice model through the engine file record g_iorec_HTS: the
// section counts, the decision trees and the global-variance vectors at load, and single
// pdf records by seek and read whenever a state needs one. Every count, offset and index
// of the file is checked against the file and its tables before it is used, so a
// damaged model fails its load or its sentence instead of reading outside the tables.
#include <cstdarg>
#include <cstring>
#include <string>

#include "hts_engine.h"
#include "platform/device_path.h"
#include "speech/nven.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

using namespace htsmodel;

extern "C" {

// Indexed by 5 * stream + state index. HTS_LoadTree fills it, and HTS_SearchPDFNew takes the root
// of a stream's tree from it.
int32_t HTS_TreeStartNode[kStartNodes];
// After a successful load one of the two node tables is set and the other is null.
// HTS_SearchPDFNew tells the node layout from which pointer is set, not from the sampling rate.
HTS_QuestionNode_16K_t* HTS_QuestionNode_16K;
HTS_QuestionNode_22K_t* HTS_QuestionNode_22K;
// Byte 0 of a set is its member count and the members follow from byte 1, which leaves room for 63
// in 64 bytes.
uint8_t (*HTS_QuestionMacro)[kMacroBytes];
// Each GV table keeps the file's order: [0] the dimension n, [1] the spare word, then 2n values
// from [2].
int32_t mgc_gv[2 + 2 * kMgcGvMax];
int32_t lf0_gv[4];
int32_t mvf_gv[4];

}  // extern "C"

namespace {

// Also the step limit that stops a looping tree in HTS_SearchPDFNew. It is set together with the
// node table at the end of a successful load.
int32_t s_nodeCount;   // nodes of the loaded tree table
int32_t s_macroCount;  // macro sets loaded

// Every failure of the model reader passes here: one place to break on.
int Corrupt(const char* what) {
    // Status 0 prints as a warning and the program goes on. The 0 returned here is the failure
    // value of the callers, so they can write "return Corrupt(...)".
    HTS_error(0, "HTS model: %s.\n", what);
    return 0;
}

int64_t FileSize() { return g_iorec_HTS.nSize; }

// Reads n bytes at an absolute offset, refusing anything that leaves the file.
bool ReadAt(int64_t offset, void* buffer, size_t n) {
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass
    // the test.
    if (offset < 0 || offset + static_cast<int64_t>(n) > FileSize()) return false;
    HTS_File_Seek(nullptr, static_cast<long>(offset), 0);
    return HTS_File_Read(buffer, 1, n, nullptr) == n;
}

bool ReadI32At(int64_t offset, int32_t* value) {
    uint8_t b[4];
    if (!ReadAt(offset, b, sizeof b)) return false;
    *value = GetI32(b);
    return true;
}

// The result counts from the start of the section, so the caller adds the section offset. It needs
// the five pdf counts loaded. With lf0 (V = 3, 21-byte records) and 10 pdfs in each state it gives
// 24 + 50 * 21 = 1074.
int64_t StreamSectionEnd(const HTS_Stream& s, int stream) {
    int64_t records = 0;
    for (int i = 0; i < kStates; ++i) records += s.model.npdf[i];
    return kStreamHeadBytes + records * StreamRecordBytes(stream, s.vector_length);
}

// An mgc vector holds static, delta and delta-delta parts of equal size, hence the multiple of 3.
// The upper limit also sizes the record buffer of HTS_ModelSet_read_pdf, so the two have to change
// together.
bool ValidStreamLength(int stream, int32_t v) {
    if (stream == kMgc) return v >= 3 && v <= kMaxMgcLength && v % 3 == 0;
    return v == kMsdLength;
}

}  // namespace

extern "C" {

// Prints and returns; it does not end the program, so the caller must still report its own
// failure. Both outputs are flushed first to keep the message after earlier text.
void HTS_error(int status, const char* format, ...) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::fputs(status > 0 ? "\nError: " : "\nWarning: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

// The FILE argument is ignored: data comes from g_iorec_HTS at the position HTS_File_Seek left in
// nPos.
size_t HTS_File_Read(void* buffer, size_t size, size_t count, FILE*) {
    return nVen_TTS_fseek_fread(&g_iorec_HTS, g_iorec_HTS.nPos, SEEK_SET, buffer, size, count);
}

// Moves nPos without touching the file or checking the range; ReadAt does the range check. A mode
// other than 0 or 1 is reported and leaves the position as it was.
void HTS_File_Seek(FILE*, long offset, int mode) {
    if (mode == 0)
        g_iorec_HTS.nPos = static_cast<int32_t>(offset);
    else if (mode == 1)
        g_iorec_HTS.nPos = static_cast<int32_t>(g_iorec_HTS.nPos + offset);
    else
        std::printf("HTS_File_Seek: unknown mode %d\n", mode);
}

// Unlike HTS_File_Read this reads a real stdio stream. It returns the number of bytes read: below
// 3 the missing bytes count as zero, so value is valid only when 3 comes back.
int QZKO_HTS_fread_int(int32_t* value, FILE* stream) {
    uint8_t b[3] = {0, 0, 0};
    size_t n = std::fread(b, 1, 3, stream);
    *value = GetS24(b);
    return static_cast<int>(n);
}

// The lowest bit picks the scale and is shifted along with the value. For mgc and lf0 an even 6
// becomes 12, an odd 5 becomes 5 * 256 = 1280.
int32_t QZKO_ConvertQ24Format(int stream, int32_t value) {
    if (stream == kMgc || stream == kLf0) return DecodeLf0Mean(value);  // one rule for both
    if (stream == kMvf) return DecodeMvfMean(value);
    std::printf("\nInvalid Stream");
    return -1;
}

int32_t QZKO_ConvertQ24Format_Vari(int stream, int32_t value) {
    if (stream != kMgc) {
        std::printf("\nInvalid Stream");
        return -1;
    }
    // Same rule as DecodeMgcVariance, but on a 32-bit input: 4 becomes 16 and 3 becomes 3072.
    return (value & 1) ? Shl(value, 10) : Shl(value, 2);
}

int32_t QZKO_ConvertQ24Format_Vari_MVF(int stream, int32_t value) {
    if (stream != kMvf) {
        std::printf("\nInvalid Stream");
        return -1;
    }
    return DecodeMvfVariance(static_cast<uint32_t>(value));
}

// Returns 64 bits because an odd 24-bit value shifted by 18 needs up to 42. The result is not
// brought down by 8 bits as in DecodeLf0Variance: 3 gives 786432 here and 3072 there.
int64_t QZKO_ConvertQ24Format_Vari_LF0(int stream, int32_t value) {
    if (stream != kLf0) {
        std::printf("\nInvalid Stream");
        return -1;
    }
    uint32_t u = static_cast<uint32_t>(value);
    return (u & 1) ? static_cast<int64_t>(static_cast<uint64_t>(u) << 18) : u;
}

// Base 0 stands for a file with a single model, and also for an emotion outside 1..4, which would
// otherwise index past the tables.
uint32_t HTS_ModelBase(void) {
    if (g_nTTS_Language != TTS_LANG_KOREAN || g_nTTS_VoiceActor != 2) return 0;
    int emotion = g_nTTS_VoiceEmotion;
    if (emotion < 1 || emotion > 4) return 0;
    return nVen_GetTTS_DBSmplRate() == TTS_RATE_22K ? kEmotionBase22K[emotion] : kEmotionBase16K[emotion];
}

int HTS_Model_load_vl_npdf(HTS_Model* model, FILE*, int n) {
    // The start is copied first because ReadI32At seeks and so overwrites nPos.
    int64_t at = g_iorec_HTS.nPos;
    model->ntree = n;
    if (!ReadI32At(at, &model->vector_length)) return Corrupt("vector length past the end");
    model->npdf = static_cast<int32_t*>(HTS_calloc(n, sizeof(int32_t)));
    if (!model->npdf) return Corrupt("no heap for pdf counts");
    for (int i = 0; i < n; ++i) {
        if (!ReadI32At(at + 4 + 4 * i, &model->npdf[i])) return Corrupt("pdf counts past the end");
        // Later code sums these counts to find where a state's records begin. A negative one would
        // move that place backwards and could make an oversized section look as if it fits.
        if (model->npdf[i] < 0) return Corrupt("negative pdf count");
    }
    return 1;
}

int HTS_load_pdf_gv_window(HTS_Engine* e, HTS_ModelSet* ms, int nmodel) {
    ms->nmodel = nmodel;
    HTS_File_Seek(nullptr, e->offset[kDurationSection], 0);
    if (!HTS_Model_load_vl_npdf(&ms->duration, nullptr, 1)) return 0;
    // In the duration section the first word is the number of states, not a vector length. It must
    // be exactly five, since the record buffers and count arrays are sized by kStates.
    ms->nstate = ms->duration.vector_length;
    if (ms->nstate != kStates) {
        HTS_error(1, "HTS_Model_load_pdf: # of HMM states %d should be positive.\n", ms->nstate);
        return 0;
    }
    // With 100 duration pdfs the section takes 8 + 100 * 30 = 3008 bytes.
    int64_t end = e->offset[kDurationSection] + kDurationHeadBytes +
                  static_cast<int64_t>(ms->duration.npdf[0]) * DurationRecordBytes(ms->nstate);
    if (end > FileSize()) return Corrupt("duration pdfs past the end");
    if (!ms->stream) {
        ms->stream = static_cast<HTS_Stream*>(HTS_calloc(kStreamCount, sizeof(HTS_Stream)));
        if (!ms->stream) return Corrupt("no heap for streams");
    }
    ms->nstream = kStreamCount;
    for (int s = 0; s < kStreamCount; ++s) {
        HTS_Stream& st = ms->stream[s];
        st.nmodel = nmodel;
        // The three stream sections follow each other in the header in stream order, so
        // kMgcSection + s picks the right offset. Reordering either enum would break this.
        HTS_File_Seek(nullptr, e->offset[kMgcSection + s], 0);
        if (!HTS_Model_load_vl_npdf(&st.model, nullptr, kStates)) return 0;
        st.vector_length = st.model.vector_length;
        if (!ValidStreamLength(s, st.vector_length)) return Corrupt("bad stream vector length");
        if (e->offset[kMgcSection + s] + StreamSectionEnd(st, s) > FileSize())
            return Corrupt("stream pdfs past the end");
    }
    return 1;
}

int HTS_LoadGV(HTS_Engine* e) {
    int32_t* tables[kStreamCount] = {mgc_gv, lf0_gv, mvf_gv};
    const int32_t room[kStreamCount] = {kMgcGvMax, 1, 1};
    int64_t at = e->offset[kGvSection];
    for (int s = 0; s < kStreamCount; ++s) {
        int32_t n = 0, spare = 0;
        if (!ReadI32At(at, &n) || !ReadI32At(at + 4, &spare)) return Corrupt("GV past the end");
        // Tested before the table is written, since the values go straight into fixed arrays. A
        // dimension of 0 is accepted and leaves a table without values.
        if (n < 0 || n > room[s]) return Corrupt("GV dimension out of range");
        tables[s][0] = n;
        tables[s][1] = spare;
        for (int i = 0; i < 2 * n; ++i)
            if (!ReadI32At(at + 8 + 4 * i, &tables[s][2 + i])) return Corrupt("GV values past the end");
        // The three blocks have no offsets of their own; each starts where the last one ends. An
        // mgc block with n = 40 puts lf0 328 bytes further on.
        at += 8 + 8 * static_cast<int64_t>(n);
    }
    return 1;
}

int HTS_LoadTree(HTS_Engine* e) {
    int64_t at = e->offset[kTreeSection];
    uint8_t starts[4 * kStartNodes];
    if (!ReadAt(at, starts, sizeof starts)) return Corrupt("start nodes past the end");
    at += sizeof starts;
    int32_t n = 0;
    if (!ReadI32At(at, &n)) return Corrupt("node count past the end");
    at += 4;
    // The node width follows from the sampling rate alone, so the rate must already match the
    // opened model file.
    const bool wide = nVen_GetTTS_DBSmplRate() == TTS_RATE_22K;
    const int nodeBytes = wide ? kNodeBytes22K : kNodeBytes16K;
    if (n < 1 || at + static_cast<int64_t>(n) * nodeBytes > FileSize()) return Corrupt("bad node count");
    for (int i = 0; i < kStartNodes; ++i) {
        HTS_TreeStartNode[i] = GetI32(starts + 4 * i);
        if (HTS_TreeStartNode[i] < 0 || HTS_TreeStartNode[i] >= n) return Corrupt("start node out of range");
    }
    // Cleared before the nodes are parsed: if a later check fails, the search finds no table and
    // returns 0 rather than walking a half-filled one.
    HTS_QuestionNode_16K = nullptr;
    HTS_QuestionNode_22K = nullptr;
    void* table = HTS_calloc(n, wide ? sizeof(HTS_QuestionNode_22K_t) : sizeof(HTS_QuestionNode_16K_t));
    if (!table) return Corrupt("no heap for the tree");
    // Sized for 256 of the wider nodes; 16,000 Hz nodes fill just 2048 of the 3072 bytes.
    uint8_t chunk[kNodeBytes22K * 256];
    for (int32_t first = 0; first < n; first += 256) {
        int32_t count = n - first < 256 ? n - first : 256;
        if (!ReadAt(at + static_cast<int64_t>(first) * nodeBytes, chunk, count * nodeBytes))
            return Corrupt("nodes past the end");
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* p = chunk + i * nodeBytes;
            int32_t yes = wide ? GetI32(p) : GetI16(p);
            int32_t no = wide ? GetI32(p + 4) : GetI16(p + 2);
            const uint8_t* q = p + (wide ? 8 : 4);
            // Only the upper side is tested, because a negative child is a leaf number and not a
            // node index.
            if (yes >= n || no >= n) return Corrupt("child node out of range");
            // HTS_SearchPDFNew indexes the label with this byte without a further test, so this
            // check is what keeps it inside the 54 label bytes.
            if (q[0] >= kLabelBytes) return Corrupt("label index out of range");
            if (wide) {
                HTS_QuestionNode_22K_t* t = static_cast<HTS_QuestionNode_22K_t*>(table) + first + i;
                *t = {yes, no, q[0], q[1], GetI16(q + 2)};
            } else {
                HTS_QuestionNode_16K_t* t = static_cast<HTS_QuestionNode_16K_t*>(table) + first + i;
                *t = {static_cast<int16_t>(yes), static_cast<int16_t>(no), q[0], q[1], GetI16(q + 2)};
            }
        }
    }
    at += static_cast<int64_t>(n) * nodeBytes;
    int32_t m = 0;
    if (!ReadI32At(at, &m)) return Corrupt("macro count past the end");
    at += 4;
    if (m < 0 || at + static_cast<int64_t>(m) * kMacroBytes > FileSize()) return Corrupt("bad macro count");
    HTS_QuestionMacro = nullptr;
    if (m > 0) {
        auto* macros = static_cast<uint8_t(*)[kMacroBytes]>(HTS_calloc(m, kMacroBytes));
        if (!macros) return Corrupt("no heap for the macros");
        if (!ReadAt(at, macros, static_cast<size_t>(m) * kMacroBytes)) return Corrupt("macros past the end");
        for (int32_t i = 0; i < m; ++i)
            if (macros[i][0] > kMaxMacroMembers) return Corrupt("macro member count out of range");
        HTS_QuestionMacro = macros;
    }
    // A macro question must name a loaded set.
    for (int32_t i = 0; i < n; ++i) {
        int kind = wide ? static_cast<HTS_QuestionNode_22K_t*>(table)[i].kind
                        : static_cast<HTS_QuestionNode_16K_t*>(table)[i].kind;
        int value = wide ? static_cast<HTS_QuestionNode_22K_t*>(table)[i].value
                         : static_cast<HTS_QuestionNode_16K_t*>(table)[i].value;
        if (kind == kKindMacro && (value < 0 || value >= m)) return Corrupt("macro index out of range");
    }
    // The table becomes visible to the search here, after the macro indices are checked too. That
    // check has to wait until now because the macro count comes after the nodes in the file.
    if (wide)
        HTS_QuestionNode_22K = static_cast<HTS_QuestionNode_22K_t*>(table);
    else
        HTS_QuestionNode_16K = static_cast<HTS_QuestionNode_16K_t*>(table);
    s_nodeCount = n;
    s_macroCount = m;
    return 1;
}

// Forgets the tables without freeing them. Until the next load HTS_SearchPDFNew returns 0 and
// MacroQuestion answers no.
void HTS_UnloadTree(void) {
    HTS_QuestionNode_16K = nullptr;
    HTS_QuestionNode_22K = nullptr;
    HTS_QuestionMacro = nullptr;
    s_nodeCount = 0;
    s_macroCount = 0;
}

FILE* HTS_File_Open(const char* name) {
    // The name picks a file in the voice directory, never another directory.
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, "..") == 0) return nullptr;
    // The name is appended with no separator, so g_TTSDB_PATH has to end in a slash.
    std::string path = platform::MapDevicePath((std::string(g_TTSDB_PATH) + name).c_str());
    return std::fopen(path.c_str(), "rb");
}

// The opened file belongs to the caller, who closes it. A null result has already been reported.
FILE* HTS_get_fp(const char* name) {
    FILE* fp = HTS_File_Open(name);
    if (!fp) HTS_error(0, "HTS_get_fp: Cannot open %s.\n", name ? name : "");
    return fp;
}

// ---- Tree search and pdf fetch ------------------------------------------------------

int MacroQuestion(int value, int set) {
    // A set holding {2, 7, 9} answers yes for the label bytes 7 and 9. With no macros loaded the
    // answer is no.
    if (!HTS_QuestionMacro || set < 0 || set >= s_macroCount) return 0;
    const uint8_t* m = HTS_QuestionMacro[set];
    for (int i = 1; i <= m[0]; ++i)
        if (m[i] == value) return 1;
    return 0;
}

// Returns a leaf number counted from 1, or 0 on failure. A negative stream starts at node 0 and
// ignores state_index. state_index runs 0..4, while HTS_ModelSet_read_pdf wants states 2..6, so
// callers add kFirstState between the two.
int HTS_SearchPDFNew(const uint8_t* label, int stream, int state_index) {
    int32_t node = 0;
    if (stream >= 0) {
        if (stream >= kStreamCount || state_index < 0 || state_index >= kStates) return 0;
        // Stream 1 with state index 2 starts from entry 7.
        node = HTS_TreeStartNode[5 * stream + state_index];
    }
    if (node < 0 || node >= s_nodeCount || (!HTS_QuestionNode_16K && !HTS_QuestionNode_22K)) return 0;
    // A tree visits each node at most once; more steps than nodes means a loop.
    for (int32_t steps = 0; steps <= s_nodeCount; ++steps) {
        int32_t yes, no, kind, value, index;
        if (HTS_QuestionNode_22K) {
            const HTS_QuestionNode_22K_t& q = HTS_QuestionNode_22K[node];
            yes = q.yes, no = q.no, kind = q.kind, value = q.value, index = q.label_index;
        } else {
            const HTS_QuestionNode_16K_t& q = HTS_QuestionNode_16K[node];
            yes = q.yes, no = q.no, kind = q.kind, value = q.value, index = q.label_index;
        }
        int b = label[index];
        bool answer;
        // A question of an unknown kind does not fail the search; it ends at leaf 1.
        if (kind == kKindEqual)
            answer = b == value;
        else if (kind == kKindLessEqual)
            answer = b <= value;
        else if (kind == kKindMacro)
            answer = MacroQuestion(b, value) != 0;
        else
            return 1;
        int32_t next = answer ? yes : no;
        // A child of -12 ends the search at leaf 12. Child 0 means node 0, so no leaf is numbered
        // 0 and that value is free to signal failure. INT32_MIN is caught apart because its
        // negation overflows.
        if (next < 0) return next == INT32_MIN ? 0 : -next;
        node = next;
    }
    return 0;
}

// Reads through the global engine, so the model must have been loaded into that one. Leaf 3 lies 8
// + 30 * 2 = 68 bytes into the section. On failure mean and variance are left untouched.
int HTS_ModelSet_read_duration(int leaf, int32_t* mean, int32_t* variance) {
    const HTS_ModelSet& ms = engine.ms;
    if (!ms.duration.npdf || leaf < 1 || leaf > ms.duration.npdf[0]) return Corrupt("duration leaf out of range");
    uint8_t rec[6 * kStates];
    int64_t at = engine.offset[kDurationSection] + kDurationHeadBytes +
                 static_cast<int64_t>(DurationRecordBytes(kStates)) * (leaf - 1);
    if (!ReadAt(at, rec, sizeof rec)) return Corrupt("duration pdf past the end");
    for (int s = 0; s < kStates; ++s) {
        // All five means come first, then the five variances from byte 15. They are passed on as
        // stored, with no scale bit to decode.
        mean[s] = GetS24(rec + 3 * s);
        variance[s] = static_cast<int32_t>(GetU24(rec + 3 * (kStates + s)));
    }
    return 1;
}

// mean and ivar need room for the stream's vector length; voiced may be null. Nothing is written
// to them on failure, so the caller must test the result.
int HTS_ModelSet_read_pdf(int stream, int state, int leaf, int32_t* mean, int32_t* ivar, int* voiced) {
    const HTS_ModelSet& ms = engine.ms;
    if (!ms.stream || stream < 0 || stream >= kStreamCount || state < kFirstState ||
        state >= kFirstState + kStates)
        return Corrupt("stream or state out of range");
    const HTS_Stream& st = ms.stream[stream];
    const int32_t* counts = st.model.npdf;
    if (leaf < 1 || leaf > counts[state - kFirstState]) return Corrupt("leaf out of range");
    int64_t before = 0;
    // Records lie state by state, so the earlier states' counts are skipped. For lf0 with counts
    // 10 and 12 in states 2 and 3, leaf 5 of state 4 is at 24 + 21 * (22 + 4) = 570.
    for (int s = kFirstState; s < state; ++s) before += counts[s - kFirstState];
    const int v = st.vector_length;
    const int r = StreamRecordBytes(stream, v);
    uint8_t rec[4 * kMaxMgcLength];
    int64_t at = engine.offset[kMgcSection + stream] + kStreamHeadBytes + r * (before + leaf - 1);
    if (!ReadAt(at, rec, r)) return Corrupt("pdf past the end");
    if (stream == kMgc) {
        for (int i = 0; i < v; ++i) {
            // mgc records keep the means in one block and the variances in a second; the other two
            // streams interleave them in pairs of 6 bytes.
            mean[i] = DecodeMgcMean(GetI16(rec + 2 * i));
            ivar[i] = DecodeMgcVariance(GetI16(rec + 2 * (v + i)));
        }
        if (voiced) *voiced = 1;
        return 1;
    }
    for (int i = 0; i < v; ++i) {
        int32_t m = GetS24(rec + 6 * i);
        uint32_t u = GetU24(rec + 6 * i + 3);
        mean[i] = stream == kLf0 ? DecodeLf0Mean(m) : DecodeMvfMean(m);
        ivar[i] = stream == kLf0 ? DecodeLf0Variance(u) : DecodeMvfVariance(u);
    }
    // The flag byte follows the pairs, at byte 18 for V = 3. Any nonzero value is turned into 1.
    if (voiced) *voiced = rec[6 * v] != 0;
    return 1;
}

}  // extern "C"
