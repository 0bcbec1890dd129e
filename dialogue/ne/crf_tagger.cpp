// The entity tagger's decoding: token lines become events, events become state and
// transition scores, and the best label path is read back as label lines. Scores are
// logarithms of the factors (sums of weights), so products that would overflow or
// vanish on long sentences or large weights stay exact enough to compare.
#include <dialogue/crf_tagger.h>

#include <dialogue/dialog_build.h>

#include <android/log.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The logarithm of 0: adding it to a sum changes nothing, and any finite score beats it in the
// search.
constexpr double kNone = -std::numeric_limits<double>::infinity();

std::vector<double> m_R;      // (T+1) x S: log state factor
std::vector<double> m_M;      // (T+1) x S x S: log transition factor, previous then current
std::vector<double> m_Alpha;  // (T+1) x S: log forward sums
// One row more than there are tokens. The extra row closes the path and carries no scores of its
// own.
int32_t m_seq_size = 0;       // T + 1

double& R(int i, int j) { return m_R[static_cast<size_t>(i) * m_state_size + j]; }
// Row-major, with the current label running fastest: for 3 states M(1, 2, 0) is element (1 * 3 +
// 2) * 3 + 0 = 15. The accessors are valid while m_state_size is the value the tables were sized
// with.
double& M(int i, int k, int j) { return m_M[(static_cast<size_t>(i) * m_state_size + k) * m_state_size + j]; }
double& Alpha(int i, int j) { return m_Alpha[static_cast<size_t>(i) * m_state_size + j]; }

// log(exp(a) + exp(b)) without leaving the range of doubles.
double LogAdd(double a, double b) {
    // These two returns also keep out the difference of two infinities, which would be NaN and
    // spoil all later sums.
    if (a == kNone) return b;
    if (b == kNone) return a;
    double hi = a > b ? a : b;
    // The larger term stays outside the exponential, and what is left in it is at most 0, so it
    // cannot overflow. For a = b = 1000 this gives 1000 + log 2, about 1000.693.
    return hi + std::log1p(std::exp(-std::fabs(a - b)));
}

// Appends text to the output, never past CRF_OUTPUT_SIZE bytes with the NUL.
void Append(char* output, size_t* used, const char* text) {
    size_t n = strlen(text);
    // Text that does not fit is cut. From then on used stays at CRF_OUTPUT_SIZE - 1 and further
    // text adds nothing.
    if (*used + n >= CRF_OUTPUT_SIZE) n = CRF_OUTPUT_SIZE - 1 - *used;
    memcpy(output + *used, text, n);
    *used += n;
    output[*used] = '\0';
}

// Splits a line at runs of spaces into at most CRF_MAX_FIELDS fields, each cut to 49 bytes.
int SplitFields(const char* line, char fields[][CRF_FIELD_SIZE]) {
    int count = 0;
    for (const char* p = line; *p && count < CRF_MAX_FIELDS;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        size_t len = strcspn(p, " ");
        size_t kept = len < CRF_FIELD_SIZE - 1 ? len : CRF_FIELD_SIZE - 1;
        memcpy(fields[count], p, kept);
        fields[count][kept] = '\0';
        ++count;
        p += len;
    }
    return count;
}

// Labels one sentence: the label of token i in labels[i].
bool Decode(const std::vector<CrfEvent>& events, std::vector<int32_t>* labels) {
    labels->assign(events.size(), 0);
    if (!m_StateVec || m_state_size < 1) return false;  // no model is loaded
    // Fills the state and transition scores that forward and viterbiSearch both read, so it has to
    // come first. The labels come from the search, which does not use the forward sums.
    if (!calculateFactors(events.data(), static_cast<int>(events.size()))) return false;
    forward();
    (void)getPartitionZ();
    double best = 0;
    viterbiSearch(labels->data(), &best);
    return true;
}

// The tagger's share of token i's label, given the previous label, as the file variant prints it.
double LocalProbability(int i, int previous, int label) {
    // Normalises over all labels that could follow the previous one. With two labels scoring 0 and
    // 1.0986 (log 3), the sum is log 4 and the second gets 3 / 4 = 0.75.
    double sum = kNone;
    for (int j = 0; j < m_state_size; ++j) sum = LogAdd(sum, R(i, j) + M(i, previous, j));
    return std::exp(R(i, label) + M(i, previous, label) - sum);
}

// The sentence loop shared by the memory and the file variants: next_line yields the
// input's lines, emit receives the output.
template <typename NextLine, typename Emit>
void TagLines(NextLine next_line, Emit emit, int flag, bool with_probability) {
    // Gathers token lines until a blank one, then decodes and starts afresh. A sentence is
    // labelled at the blank line that ends it, so the input must close with one.
    char line[CRF_LINE_SIZE];
    char fields[CRF_MAX_FIELDS][CRF_FIELD_SIZE];
    std::vector<CrfEvent> sentence;
    std::vector<int32_t> labels;
    while (next_line(line)) {
        if (line[0]) {
            int count = SplitFields(line, fields);
            // Tokens beyond the limit are read but not kept, and get no label line in the output.
            if (sentence.size() < CRF_MAX_TOKENS) {
                sentence.emplace_back();
                packEvent(&sentence.back(), fields, count);
            }
            continue;
        }
        if (Decode(sentence, &labels)) {
            for (size_t i = 0; i < labels.size(); ++i) {
                char text[CRF_NAME_SLOT + 40];
                if (with_probability) {
                    snprintf(text, sizeof text, "%s ", m_StateVec[labels[i]]);
                    emit(text);
                    if (flag) {
                        // The first token has no predecessor, so it takes the same start state as
                        // forward and viterbiSearch.
                        int previous = i ? labels[i - 1] : m_default_oid;
                        snprintf(text, sizeof text, "%f\n", LocalProbability(static_cast<int>(i), previous, labels[i]));
                        emit(text);
                    }
                } else {
                    snprintf(text, sizeof text, "%s\n", m_StateVec[labels[i]]);
                    emit(text);
                }
            }
        }
        // Written even when decoding failed, so the output keeps one blank line per sentence of
        // the input.
        emit("\n");
        sentence.clear();
    }
}

}  // namespace

void CrfFreeWorkTables() {
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<double>().swap(m_R);
    std::vector<double>().swap(m_M);
    std::vector<double>().swap(m_Alpha);
    m_seq_size = 0;
}

// Takes the first line off the front of buffer and moves the rest down: "a\nb" yields "a" and
// leaves "b". The buffer is used up by this, so the caller's text is gone afterwards. A blank line
// returns 1 with an empty line, and 0 means that the buffer is empty.
int getstr_line(char* buffer, char* line, int size) {
    memset(line, 0, static_cast<size_t>(size));
    if (!buffer[0]) return 0;
    size_t len = strcspn(buffer, "\n");
    size_t kept = len < static_cast<size_t>(size - 1) ? len : static_cast<size_t>(size - 1);
    memcpy(line, buffer, kept);
    size_t taken = buffer[len] == '\n' ? len + 1 : len;
    // The ranges overlap, hence memmove. The extra byte carries the NUL along, also when nothing
    // else is left.
    memmove(buffer, buffer + taken, strlen(buffer + taken) + 1);
    return 1;
}

int packEvent(CrfEvent* event, char fields[][CRF_FIELD_SIZE], int count) {
    // One past the last state stands for a label the model does not know. The decoding does not
    // read this field.
    event->label = g_nStateSize;
    if (count > 0) {
        int state = findState(fields[0]);
        if (state >= 0) event->label = state;
    }
    event->value = 1.0;
    event->count = 0;
    for (int i = 1; i < count && event->count < CRF_MAX_FIELDS; ++i) {
        int feature = findObs(fields[i]);
        // A field the model has no feature for carries no weight, so it is dropped here.
        if (feature >= 0) event->obs[event->count++] = {feature, 1.0};
    }
    return 1;
}

// Replaces each observed feature by its pairs of state and weight, so that calculateFactors can
// add them without another lookup.
int makeObsIndex(const CrfObservation* obs, int count, ObsIndexEntry* out, int capacity) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (obs[i].feature < 0 || obs[i].feature >= g_nParamIndexHightSize) continue;
        const ParamIndexEntry& entry = m_ParamIndex[obs[i].feature];
        for (int k = 0; k < entry.count && n < capacity; ++k)
            out[n++] = {entry.pairs[k].state, entry.pairs[k].weight_index, obs[i].value};
    }
    return n;
}

// Row 0 of M and the closing rows of R and M stay 0: nothing precedes the first token, and the
// closing step favours no label.
int calculateFactors(const CrfEvent* events, int count) {
    const int S = m_state_size;
    m_seq_size = count + 1;
    // A failed allocation throws. Caught here, it becomes a 0, and the sentence goes without
    // labels instead of ending the process.
    try {
        m_R.assign(static_cast<size_t>(m_seq_size) * S, 0.0);
        m_M.assign(static_cast<size_t>(m_seq_size) * S * S, 0.0);
        m_Alpha.assign(static_cast<size_t>(m_seq_size) * S, kNone);
    } catch (...) {
        return 0;
    }
    // Room for the worst case: packEvent keeps at most CRF_MAX_FIELDS features, and each has at
    // most CRF_MAX_PAIRS pairs, so nothing is cut off.
    ObsIndexEntry expanded[CRF_MAX_FIELDS * CRF_MAX_PAIRS];
    for (int i = 0; i < count; ++i) {
        int n = makeObsIndex(events[i].obs, events[i].count, expanded, CRF_MAX_FIELDS * CRF_MAX_PAIRS);
        for (int k = 0; k < n; ++k) R(i, expanded[k].state) += g_fWeight[expanded[k].weight_index] * expanded[k].value;
    }
    // The transition scores do not depend on the token, so each row from the second token on gets
    // the same sums.
    for (int i = 1; i < count; ++i)
        for (int32_t t = 0; t < g_nStateIndexSize; ++t) {
            const StateIndexEntry& e = m_StateIndex[t];
            M(i, e.previous, e.current) += g_fWeight[e.weight_index] * e.value;
        }
    return 1;
}

void forward() {
    const int S = m_state_size, d = m_default_oid;
    if (m_seq_size < 1 || S < 1) return;
    for (int j = 0; j < S; ++j) Alpha(0, j) = R(0, j) + M(0, d, j);
    // Runs one step past the last token. Since the closing row adds 0, each of its entries holds
    // the sum over all label paths, and getPartitionZ can read it at m_default_oid.
    for (int i = 1; i < m_seq_size; ++i)
        for (int j = 0; j < S; ++j) {
            double sum = kNone;
            for (int k = 0; k < S; ++k) sum = LogAdd(sum, Alpha(i - 1, k) + R(i, j) + M(i, k, j));
            Alpha(i, j) = sum;
        }
}

double getPartitionZ() {
    return m_seq_size < 1 || m_Alpha.empty() ? 0.0 : std::exp(Alpha(m_seq_size - 1, m_default_oid));
}

// Keeps the best score for each token and label, and in back the label before it. Say token 0
// scores 1 and 0, token 1 scores 0 and 1, and the step from 0 to 1 adds 0.5: label 1 at token 1
// gets 1 + 0.5 + 1 = 2.5, coming from 0, and the labels are 0, 1.
void viterbiSearch(int32_t* labels, double* best_score) {
    const int S = m_state_size, d = m_default_oid, T = m_seq_size - 1;
    if (T < 0 || S < 1) return;
    std::vector<double> score(static_cast<size_t>(T + 1) * S);
    std::vector<int32_t> back(static_cast<size_t>(T + 1) * S, d);
    for (int j = 0; j < S; ++j) score[j] = R(0, j) + M(0, d, j);
    for (int i = 1; i <= T; ++i)
        for (int j = 0; j < S; ++j) {
            double best = kNone;
            int32_t from = 0;
            for (int k = 0; k < S; ++k) {
                double v = score[static_cast<size_t>(i - 1) * S + k] + M(i, k, j) + R(i, j);
                // Strictly greater, so the lowest state number wins a tie.
                if (v > best) {
                    best = v;
                    from = k;
                }
            }
            score[static_cast<size_t>(i) * S + j] = best;
            back[static_cast<size_t>(i) * S + j] = from;
        }
    int32_t state = d;
    // Row i of back holds the label of token i - 1, so the walk starts in the closing row and
    // fills labels from the end. An empty sentence has T = 0 and writes nothing.
    for (int i = T; i >= 1; --i) {
        state = back[static_cast<size_t>(i) * S + state];
        labels[i - 1] = state;
    }
    *best_score = score[static_cast<size_t>(T) * S + d];
}

// Empties input as it reads. In this variant flag has no effect, because no probabilities are
// printed.
int test_on_memory(char* input, char* output, int flag) {
    output[0] = '\0';
    size_t used = 0;
    TagLines([&](char* line) { return getstr_line(input, line, CRF_LINE_SIZE) == 1; },
             [&](const char* text) { Append(output, &used, text); }, flag, false);
    return 1;
}

int test(const char* input_path, const char* output_path, int flag) {
    FILE* in = fopen(input_path, "r");
    if (!in) {
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "cannot open data file");
        return 0;
    }
    FILE* out = fopen(output_path, "w");
    if (!out) {
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "cannot open Output file");
        fclose(in);
        return 0;
    }
    TagLines(
        [&](char* line) {
            if (!fgets(line, CRF_LINE_SIZE, in)) return false;
            size_t n = strlen(line);
            if (n && line[n - 1] == '\n') {
                line[n - 1] = '\0';
            } else if (n == CRF_LINE_SIZE - 1) {
                // The rest of an overlong line is thrown away, or it would be taken for another
                // token.
                int c;
                while ((c = fgetc(in)) != EOF && c != '\n') {
                }
            }
            return true;
        },
        [&](const char* text) { fputs(text, out); }, flag, true);
    fclose(in);
    // Buffered text may reach the disk at this point, so a failed close counts as a failed run.
    int ok = fclose(out) == 0;
    return ok;
}

// Loads and frees the model around each call, so no tables stay behind. A result of 1 tells that
// the model loaded; whether the sentence got labels shows in output.
int crf_main_on_memory(const char* model_path, char* input, char* output) {
    initialize();
    if (!load_crf_bin_model(model_path)) return 0;
    test_on_memory(input, output, 1);
    freeCFRMomory();
    return 1;
}

int crf_main(const char* model_path, const char* input_path, const char* output_path) {
    initialize();
    if (!load_crf_bin_model(model_path)) return 0;
    int ok = test(input_path, output_path, 1);
    freeCFRMomory();
    return ok;
}
