// Model file writer: lays out the sections in the loader's order and encodes each value
// with the scale bits that decode nearest to it. See model_writer.h.
#include "model_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <unistd.h>

#include "hts_engine.h"
#include "model_format.h"
#include "speech/tts_file.h"
#include "speech/tts_state.h"

namespace htsmodel {
namespace {

// The stored value in [lo, hi] whose decoding is nearest to the target. Each scale is the
// factor one of the low-bit classes applies; a few neighbours of each candidate cover
// every class. With keep_positive a positive target never decodes to zero or below.
template <typename Decode>
int64_t Nearest(int64_t lo, int64_t hi, int64_t target, std::initializer_list<double> scales, Decode decode,
                bool keep_positive = false) {
    // Returned as it is only if keep_positive turns down every candidate. Otherwise the first
    // candidate replaces it, and on equal errors the earlier one stays.
    int64_t best = lo;
    int64_t bestError = INT64_MAX;
    for (double scale : scales) {
        // Each scale gives its own guess. For a target of 1000 with scales 256 and 2, the centres
        // are 4 and 500, so 0 to 8 and 496 to 504 are tried and the decoder decides between them.
        int64_t centre = std::llround(static_cast<double>(target) / scale);
        for (int64_t s = centre - 4; s <= centre + 4; ++s) {
            // Candidates are clamped instead of skipped, so a target beyond the stored range still
            // gets the limit as a candidate.
            int64_t c = s < lo ? lo : s > hi ? hi : s;
            if (keep_positive && target > 0 && decode(c) <= 0) continue;
            // Widened to 64 bits before subtracting, since the difference of two 32-bit values may
            // not fit in 32.
            int64_t error = std::llabs(static_cast<int64_t>(decode(c)) - target);
            if (error < bestError) best = c, bestError = error;
        }
    }
    return best;
}

// Limits of the 24-bit fields, signed for the means and unsigned for the inverse variances.
constexpr int64_t kS24Min = -(1 << 23), kS24Max = (1 << 23) - 1, kU24Max = (1 << 24) - 1;

// Little-endian whatever the host's byte order: 258 becomes 2, 1, 0, 0. The shift is done on the
// unsigned value so that negative numbers give their two's complement bytes.
void PutI32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
// Keeps the low 16 bits only; the caller must pass a value that fits.
void PutI16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8));
}
void PutU24(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes that must already exist, where the Put functions append. It fills in
// header slots once an offset is known.
void SetI32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Reads as 0 past the end, so a vector shorter than the stream's length is padded with zeros.
int32_t At(const std::vector<int32_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

}  // namespace

// Searches with the decoder itself, so the choice of low bits follows DecodeMgcMean. If its scales
// change, the list here has to change with it.
int16_t EncodeMgcMean(int32_t value) {
    return static_cast<int16_t>(Nearest(INT16_MIN, INT16_MAX, value, {256.0, 2.0},
                                        [](int64_t s) { return DecodeMgcMean(static_cast<int16_t>(s)); }));
}
// Inverse variances keep their sign: a positive weight stored as 0 takes its state out of
// the parameter generation, and frames left with no weight at all come out at the solver's
// zero-pivot value, a log gain near 0, that is a burst at full scale.
int16_t EncodeMgcVariance(int32_t value) {
    return static_cast<int16_t>(Nearest(INT16_MIN, INT16_MAX, value, {1024.0, 4.0},
                                        [](int64_t s) { return DecodeMgcVariance(static_cast<int16_t>(s)); }, true));
}
int32_t EncodeLf0Mean(int32_t value) {
    return static_cast<int32_t>(Nearest(kS24Min, kS24Max, value, {256.0, 2.0},
                                        [](int64_t s) { return DecodeLf0Mean(static_cast<int32_t>(s)); }));
}
// The fractional scale puts the centre above the target: for 10 it tries values around 2560, while
// scale 1024 tries 0 to 4 after clamping.
uint32_t EncodeLf0Variance(int32_t value) {
    return static_cast<uint32_t>(Nearest(0, kU24Max, value, {1024.0, 1.0 / 256},
                                         [](int64_t s) { return DecodeLf0Variance(static_cast<uint32_t>(s)); }, true));
}
int32_t EncodeMvfMean(int32_t value) {
    return static_cast<int32_t>(Nearest(kS24Min, kS24Max, value, {2.0, 1.0, 1.0 / 256, 64.0},
                                        [](int64_t s) { return DecodeMvfMean(static_cast<int32_t>(s)); }));
}
// Scale 1 reaches up to 16,777,215, the largest stored value; larger targets depend on the coarse
// scale.
uint32_t EncodeMvfVariance(int32_t value) {
    return static_cast<uint32_t>(Nearest(0, kU24Max, value, {262144.0, 1.0},
                                         [](int64_t s) { return DecodeMvfVariance(static_cast<uint32_t>(s)); }, true));
}

// Builds one all-zero pdf for each stream and state and a single duration entry, with every tree
// start at 0. Callers can change single parts and pass the result to EncodeModel.
ModelDesc MinimalModel(int rate_code, int mgc_length) {
    ModelDesc m;
    m.rate_code = rate_code;
    m.vector_length = {mgc_length, kMsdLength, kMsdLength};
    m.dur_mean = {{32768, 32768, 32768, 32768, 32768}};
    m.dur_var = {{0, 0, 0, 0, 0}};
    for (int s = 0; s < kStreamCount; ++s)
        for (int st = 0; st < kStates; ++st) {
            PdfDesc pdf;
            pdf.mean.assign(m.vector_length[s], 0);
            pdf.ivar.assign(m.vector_length[s], 0);
            m.pdfs[s][st] = {pdf};
        }
    // Two numbers for each variance dimension, and a third of the mel-cepstral length as
    // dimensions: a length of 75 gives 50 zeros, which EncodeModel writes with a count of 25.
    m.gv = {std::vector<int32_t>(2 * (mgc_length / 3), 0), std::vector<int32_t>(2, 0), std::vector<int32_t>(2, 0)};
    m.start_nodes.fill(0);
    return m;
}

// Appends the sections one after another behind a zeroed header and patches each section's offset
// into the header when it begins. The order of the calls is therefore the file's layout.
std::vector<uint8_t> EncodeModel(const ModelDesc& m) {
    std::vector<uint8_t> out(kHeaderBytes, 0);
    // Must be called just before a section's first byte, as it records the current size; slot i
    // lies at byte 4 * i. Offsets count from this model's own start, so they stay the same
    // wherever EncodeModels places it.
    auto section = [&](int i) { SetI32(out, 4 * i, static_cast<int32_t>(out.size())); };

    section(kDurationSection);
    PutI32(out, kStates);
    PutI32(out, static_cast<int32_t>(m.dur_mean.size()));
    for (size_t k = 0; k < m.dur_mean.size(); ++k) {
        for (int s = 0; s < kStates; ++s) PutU24(out, static_cast<uint32_t>(m.dur_mean[k][s]) & 0xFFFFFF);
        // All the means of an entry come before its variances. Entries without variances get
        // zeros, which keeps every entry the same size.
        for (int s = 0; s < kStates; ++s)
            PutU24(out, k < m.dur_var.size() ? static_cast<uint32_t>(m.dur_var[k][s]) & 0xFFFFFF : 0);
    }

    for (int stream = 0; stream < kStreamCount; ++stream) {
        // Relies on the section numbers of the three streams being consecutive, in stream order.
        section(kMgcSection + stream);
        const int vlen = m.vector_length[stream];
        PutI32(out, vlen);
        // The counts of all states come before the first pdf, so they can be read before any pdf
        // data.
        for (int st = 0; st < kStates; ++st) PutI32(out, static_cast<int32_t>(m.pdfs[stream][st].size()));
        for (int st = 0; st < kStates; ++st)
            for (const PdfDesc& pdf : m.pdfs[stream][st]) {
                // This stream stores 16-bit values, all means and then all inverse variances, and
                // has no voicing bytes. The other two streams interleave 24-bit mean and variance
                // pairs.
                if (stream == kMgc) {
                    for (int i = 0; i < vlen; ++i) PutI16(out, EncodeMgcMean(At(pdf.mean, i)));
                    for (int i = 0; i < vlen; ++i) PutI16(out, EncodeMgcVariance(At(pdf.ivar, i)));
                    continue;
                }
                for (int i = 0; i < vlen; ++i) {
                    bool lf0 = stream == kLf0;
                    PutU24(out, static_cast<uint32_t>(lf0 ? EncodeLf0Mean(At(pdf.mean, i)) : EncodeMvfMean(At(pdf.mean, i))) &
                                    0xFFFFFF);
                    PutU24(out, lf0 ? EncodeLf0Variance(At(pdf.ivar, i)) : EncodeMvfVariance(At(pdf.ivar, i)));
                }
                // The voicing flag takes three bytes, one value and two zeros. With a vector
                // length of 3, a record is 3 * 6 + 3 = 21 bytes.
                out.push_back(pdf.voiced ? 1 : 0);
                out.push_back(0);
                out.push_back(0);
            }
    }

    section(kGvSection);
    for (int stream = 0; stream < kStreamCount; ++stream) {
        // The count is in pairs, and the loop below rounds the same way: five numbers give a count
        // of 2 and four numbers written, so count and data agree.
        PutI32(out, static_cast<int32_t>(m.gv[stream].size() / 2));
        PutI32(out, m.gv_spare[stream]);
        for (size_t i = 0; i < m.gv[stream].size() / 2 * 2; ++i) PutI32(out, m.gv[stream][i]);
    }

    section(kTreeSection);
    for (int32_t start : m.start_nodes) PutI32(out, start);
    PutI32(out, static_cast<int32_t>(m.nodes.size()));
    // The rate decides the width of the child links: a node takes 12 bytes at 22,050 Hz and 8 at
    // the other rate, where links must fit in 16 bits.
    const bool wide = m.rate_code == TTS_RATE_22K;
    for (const NodeDesc& n : m.nodes) {
        if (wide) {
            PutI32(out, n.yes);
            PutI32(out, n.no);
        } else {
            PutI16(out, n.yes);
            PutI16(out, n.no);
        }
        out.push_back(n.label_index);
        out.push_back(n.kind);
        PutI16(out, n.value);
    }
    PutI32(out, static_cast<int32_t>(m.macros.size()));
    for (const std::vector<uint8_t>& set : m.macros) {
        // Each macro has a fixed size: the member count, the members, then zeros. Members beyond
        // kMaxMacroMembers are left out, and the count is cut to match.
        uint8_t block[kMacroBytes] = {};
        block[0] = static_cast<uint8_t>(set.size() > kMaxMacroMembers ? kMaxMacroMembers : set.size());
        for (int i = 0; i < block[0]; ++i) block[1 + i] = set[i];
        out.insert(out.end(), block, block + kMacroBytes);
    }
    return out;
}

// Places each encoded model at its base offset in one image. Gaps are zero, and where two models
// overlap the later one in the list overwrites the earlier.
std::vector<uint8_t> EncodeModels(const std::vector<std::pair<uint32_t, ModelDesc>>& models) {
    std::vector<uint8_t> out;
    for (const auto& [base, model] : models) {
        std::vector<uint8_t> bytes = EncodeModel(model);
        // Only ever grows, so the models may come in any order of base.
        if (out.size() < base + bytes.size()) out.resize(base + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), out.begin() + base);
    }
    return out;
}

namespace {

// Writes a temporary file in the same directory and renames it over the target. Being on the same
// file system lets the rename replace the file in one step, so a failed write leaves the old file
// in place.
std::string WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string tmp = path + ".XXXXXX";
    // Replaces the X's in tmp with the name it created, so tmp is the real path from here on.
    int fd = mkstemp(tmp.data());
    if (fd < 0) return "cannot create a temporary file beside " + path;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A short write is continued from where it stopped. An error or a write of no bytes ends
        // the loop, and the size check below turns that into a failure.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == bytes.size();
    // close comes first in the condition so that the descriptor is released even when the write
    // failed; its own failure counts too.
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return "cannot write " + path;
    }
    return "";
}

// Loads the file through the engine as the voice of the given base would be.
std::string LoadBack(const std::string& path, int rate_code, uint32_t base) {
    // Loading goes through the engine's globals, so the caller's file record and settings are put
    // aside and restored at the end, on failure as well.
    const stIORec savedRec = g_iorec_HTS;
    const int32_t saved[5] = {g_nTTS_Language, g_nTTS_VoiceActor, g_nTTS_VoiceEmotion, g_nTTS_SmplRate,
                              g_nTTS_PASentence};
    g_nTTS_SmplRate = rate_code;
    g_nTTS_Language = TTS_LANG_US_ENGLISH;
    g_nTTS_VoiceActor = 0;
    g_nTTS_VoiceEmotion = 0;
    const uint32_t* bases = rate_code == TTS_RATE_22K ? kEmotionBase22K : kEmotionBase16K;
    // Base 0 keeps the neutral setup above. Any other base is looked up among emotions 1 to 4 of
    // the rate's table, and a match selects the Korean voice of actor 2 with that emotion.
    for (int e = 1; e <= 4; ++e)
        if (base != 0 && bases[e] == base) {
            g_nTTS_Language = TTS_LANG_KOREAN;
            g_nTTS_VoiceActor = 2;
            g_nTTS_VoiceEmotion = e;
        }
    std::string error;
    g_iorec_HTS = stIORec{};
    // An emotion still at 0 means that no table entry matched, and the file is not opened.
    if (base != 0 && g_nTTS_VoiceEmotion == 0)
        error = "no emotion has the model base " + std::to_string(base);
    else if (!nVen_TTS_fopen(&g_iorec_HTS, path.c_str(), "rb"))
        error = "cannot open " + path;
    else if (!load_HTS(path.c_str()))
        error = "the engine does not load " + path;
    // Runs after every outcome, before savedRec is put back, so that it acts on the record opened
    // here and not on the caller's.
    unload_HTS();
    nVen_TTS_fclose(&g_iorec_HTS);
    g_iorec_HTS = savedRec;
    g_nTTS_Language = saved[0], g_nTTS_VoiceActor = saved[1], g_nTTS_VoiceEmotion = saved[2];
    g_nTTS_SmplRate = saved[3], g_nTTS_PASentence = saved[4];
    return error;
}

}  // namespace

// Parses into a local model that is copied to *model only at the end, so an error leaves the
// caller's model untouched. The message gives the line number, counting blank and comment lines,
// and the line without its comment.
std::string ParseModel(const std::string& text, ModelDesc* model) {
    ModelDesc m;
    // Nodes and pdfs come from the text alone, so whatever a new ModelDesc holds there is dropped.
    // Other parts keep their defaults unless a line changes them.
    m.nodes.clear();
    for (auto& stream : m.pdfs)
        for (auto& state : stream) state.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Reads exactly n numbers and appends them. They pass through a 64-bit value so that one
    // outside the 32-bit range is refused and not wrapped.
    auto ints = [](std::istringstream& in, size_t n, std::vector<int32_t>* out) {
        for (size_t i = 0; i < n; ++i) {
            long long v;
            if (!(in >> v) || v < INT32_MIN || v > INT32_MAX) return false;
            out->push_back(static_cast<int32_t>(v));
        }
        return true;
    };
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        std::vector<int32_t> v;
        bool ok = true;
        if (key == "rate") {
            ok = ints(in, 1, &v) && (v[0] == 0 || v[0] == 3);
            if (ok) m.rate_code = v[0];
        } else if (key == "lengths") {
            ok = ints(in, 3, &v);
            for (int s = 0; ok && s < 3; ++s) m.vector_length[s] = v[s];
        } else if (key == "duration") {
            ok = ints(in, 10, &v);
            if (ok) {
                m.dur_mean.push_back({v[0], v[1], v[2], v[3], v[4]});
                m.dur_var.push_back({v[5], v[6], v[7], v[8], v[9]});
            }
        } else if (key == "pdf") {
            std::string voicing;
            // States are written as 2 to 6 in the text and stored at 0 to 4, hence the subtraction
            // below.
            ok = ints(in, 2, &v) && v[0] >= 0 && v[0] < 3 && v[1] >= 2 && v[1] <= 6 && (in >> voicing) &&
                 (voicing == "voiced" || voicing == "unvoiced");
            PdfDesc pdf;
            if (ok) {
                // The length is the one in force now, so a "lengths" line must come before the
                // pdfs it applies to. With length 3, the line carries three means and then three
                // inverse variances; a negative length counts as 0.
                const size_t len = static_cast<size_t>(std::max(0, m.vector_length[v[0]]));
                ok = ints(in, len, &pdf.mean) && ints(in, len, &pdf.ivar);
                pdf.voiced = voicing == "voiced";
            }
            if (ok) m.pdfs[v[0]][v[1] - 2].push_back(pdf);
        } else if (key == "gv") {
            ok = ints(in, 1, &v) && v[0] >= 0 && v[0] < 3;
            if (ok) {
                // A later line for the same stream replaces the earlier one, unlike pdf, node and
                // macro lines, which add up.
                m.gv[v[0]].clear();
                for (long long x; in >> x;) m.gv[v[0]].push_back(static_cast<int32_t>(x));
            }
        } else if (key == "start") {
            ok = ints(in, 15, &v);
            for (int i = 0; ok && i < 15; ++i) m.start_nodes[i] = v[i];
        } else if (key == "node") {
            // These ranges match the narrower node fields, so the casts below lose no bits.
            ok = ints(in, 5, &v) && v[2] >= 0 && v[2] < 256 && v[3] >= 0 && v[3] < 256 && v[4] >= INT16_MIN &&
                 v[4] <= INT16_MAX;
            if (ok) m.nodes.push_back({v[0], v[1], static_cast<uint8_t>(v[2]), static_cast<uint8_t>(v[3]),
                                       static_cast<int16_t>(v[4])});
        } else if (key == "macro") {
            std::vector<uint8_t> set;
            for (long long x; ok && in >> x;) {
                ok = x >= 0 && x < 256;
                set.push_back(static_cast<uint8_t>(x));
            }
            m.macros.push_back(set);
        } else {
            ok = false;
        }
        // Lines with a fixed number of items must end after the last one; a leftover word is an
        // error.
        std::string rest;
        if (!ok || (key != "gv" && key != "macro" && (in >> rest)))
            return "line " + std::to_string(number) + ": " + line;
    }
    *model = m;
    return "";
}

std::string WriteModelFile(const std::string& path, const std::vector<uint8_t>& bytes, int rate_code,
                           const std::vector<uint32_t>& bases) {
    // The file is already in place when it is loaded back, so an error from LoadBack leaves the
    // new file at path. Each base is tried in turn up to the first error, and an empty list skips
    // the check.
    std::string error = WriteAtomically(path, bytes);
    for (size_t i = 0; error.empty() && i < bases.size(); ++i) error = LoadBack(path, rate_code, bases[i]);
    return error;
}

}  // namespace htsmodel
