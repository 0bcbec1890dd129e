// The entity tagger's model tables: the binary model the engine reads on every tagging
// call, the text form the model tools read, and the parameter and transition indexes
// built from either. Every count, state id, feature index and run of pairs is checked
// against the file and the tables before it is used; a model that fails a check is
// refused whole, so the tagger never runs on half a model.
#include <dialogue/crf_tagger.h>

#include <dialogue/dialog_build.h>
#include <dialogue/ne_strings.h>
#include <dialogue/resource_scramble.h>

#include <android/log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Set from the binary header or from the text form's block lines. An accepted model has as many
// index entries as features, so a number from findObs can index m_ParamIndex directly.
int32_t g_nStateSize = 0, g_nFeatureSize = 0, g_nParamIndexHightSize = 0, g_nWeightSize = 0;
char (*m_StateVec)[CRF_NAME_SLOT] = nullptr;
char (*m_FeatureVec)[CRF_NAME_SLOT] = nullptr;
ParamIndexEntry* m_ParamIndex = nullptr;
// The pairs as the binary file lists them, needed to build m_ParamIndex. The text loader fills
// m_ParamIndex directly and leaves this null.
ParamVecEntry* mParamVec = nullptr;
double* g_fWeight = nullptr;
// Transitions between labels. The first g_nStateIndexSize entries are valid, and the rest may hold
// leftovers of an earlier model.
StateIndexEntry m_StateIndex[CRF_MAX_TRANSITIONS];
int32_t g_nStateIndexSize = 0;
// The state count the tagger works with. It is set as the last step of a load and stays 0 until
// then, which is how Decode knows that no model is ready.
int32_t m_state_size = 0;
// The state the tagger takes as the one before the first token and reads as the end of the path.
int32_t m_default_oid = 0;

void CrfFreeWorkTables();  // crf_tagger.cpp

namespace {

#define CRF_LOG(...) __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, __VA_ARGS__)

// Closes the file on each return of the loaders, early ones included. A failed open leaves f null,
// and the destructor then does nothing.
struct File {
    FILE* f;
    explicit File(FILE* file) : f(file) {}
    ~File() {
        if (f) fclose(f);
    }
};

// Little-endian whatever the host: the bytes 0x10 0x27 0 0 give 16 + 39 * 256 = 10000. The top
// byte is shifted as unsigned because a value of 0x80 or more would not fit a signed int.
int32_t Le32(const unsigned char* b) {
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// Collects the bits from the last byte down to the first, then copies them into the double. memcpy
// keeps clear of the aliasing rules that a pointer cast would break.
double LeDouble(const unsigned char* b) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Allocates the tables for the four counts, zero-filled; false when memory runs out.
bool AllocateTables() {
    // A count of zero still asks for one element, since calloc may return null for an empty
    // request and that would read as out of memory. The counts must have passed CountsFit, because
    // a negative one would turn into a huge size.
    m_StateVec = static_cast<char(*)[CRF_NAME_SLOT]>(calloc(g_nStateSize ? g_nStateSize : 1, CRF_NAME_SLOT));
    m_FeatureVec = static_cast<char(*)[CRF_NAME_SLOT]>(calloc(g_nFeatureSize ? g_nFeatureSize : 1, CRF_NAME_SLOT));
    m_ParamIndex = static_cast<ParamIndexEntry*>(
        calloc(g_nParamIndexHightSize ? g_nParamIndexHightSize : 1, sizeof(ParamIndexEntry)));
    mParamVec = static_cast<ParamVecEntry*>(calloc(g_nWeightSize ? g_nWeightSize : 1, sizeof(ParamVecEntry)));
    g_fWeight = static_cast<double*>(calloc(g_nWeightSize ? g_nWeightSize : 1, sizeof(double)));
    // On failure the tables that did get memory stay in their globals, and the caller's Fail()
    // releases them.
    return m_StateVec && m_FeatureVec && m_ParamIndex && mParamVec && g_fWeight;
}

// The counts a model may have: up to 256 states (ids are one byte), one index entry per
// feature, and no more names or weights than the file holds.
bool CountsFit(long long states, long long features, long long index, long long weights, long long file_size) {
    if (states < 1 || states > CRF_MAX_STATES || features < 0 || weights < 0 || index != features) return false;
    // Worked out in long long, so that counts near the 32-bit limit cannot wrap to a small sum and
    // pass. A file larger than needed is accepted, a shorter one is not.
    const long long need = CRF_HEADER_SIZE + static_cast<long long>(CRF_NAME_SLOT) * (states + features) +
                           static_cast<long long>(CRF_PAIR_SIZE + CRF_WEIGHT_SIZE) * weights;
    return file_size >= 0 && need <= file_size;
}

bool CountsFit(long long file_size) {
    return CountsFit(g_nStateSize, g_nFeatureSize, g_nParamIndexHightSize, g_nWeightSize, file_size);
}

// Leaves the file at its start, ready for the header. Gives -1 when a seek fails.
long long FileSize(FILE* f) {
    long long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    return fseek(f, 0, SEEK_SET) == 0 ? size : -1;
}

// Drops the half-built tables and returns false, which the int loaders pass on as 0.
bool Fail() {
    freeCFRMomory();
    return false;
}

// Reads one line of at most size - 1 bytes, dropping the rest of a longer one.
bool ReadLine(FILE* f, char* line, int size) {
    if (!fgets(line, size, f)) return false;
    size_t n = strlen(line);
    // A full buffer without a newline means that the line goes on, so the rest is read away or it
    // would pass for the next entry. A last line that merely lacks its newline is shorter and is
    // left alone.
    if (n && line[n - 1] != '\n' && n == static_cast<size_t>(size - 1)) {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
    }
    return true;
}

void TrimLineEnd(char* line) {
    // Two passes take off "\r\n": first the '\n', then the '\r'.
    for (int i = 0; i < 2; ++i) {
        size_t n = strlen(line);
        if (n && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[n - 1] = '\0';
    }
}

// A block's header: four space-separated fields, the fourth its line count. 1 with the
// count, 0 when the line is missing, -1 when it has too few fields or a bad count.
int BlockHeader(FILE* f, long limit, long* count) {
    char line[CRF_LINE_SIZE];
    if (!ReadLine(f, line, sizeof line)) return 0;
    TrimLineEnd(line);
    char fields[4][20] = {};
    int n = 0;
    for (char* p = line; *p && n < 4;) {
        while (*p == ' ') ++p;
        // Spaces at the end of the line would otherwise count as one more, empty field.
        if (!*p) break;
        size_t len = strcspn(p, " ");
        xstrncpy(fields[n++], p, static_cast<int>((len < 19 ? len : 19) + 1));
        p += len;
    }
    if (n <= 3) return -1;
    char* end = nullptr;
    *count = strtol(fields[3], &end, 10);
    // end equals the field's start when it holds no digits, which is refused here rather than read
    // as a count of 0. A number too large for long comes back as its maximum and fails the limit.
    return *count >= 0 && *count <= limit && end != fields[3] ? 1 : -1;
}

// Names in the text form are stored as they stand, without the decryption step of the binary form.
// Fewer lines than count is a failure.
bool ReadNames(FILE* f, char (*slots)[CRF_NAME_SLOT], long count) {
    char line[CRF_LINE_SIZE];
    for (long i = 0; i < count; ++i) {
        if (!ReadLine(f, line, sizeof line)) return false;
        TrimLineEnd(line);
        xstrncpy(slots[i], line, CRF_NAME_SLOT);
    }
    return true;
}

// One line per feature: the pair count, then that many state ids; weight indices follow
// the order of appearance over the whole block.
bool ReadParamIndex(FILE* f, long count) {
    char line[CRF_LINE_SIZE];
    // Runs on from feature to feature. The lines "2 0 1" and "1 1" give feature 0 the weights 0
    // and 1, and feature 1 the weight 2, so the weight block must follow the same order.
    int32_t next_weight = 0;
    for (long i = 0; i < count; ++i) {
        if (!ReadLine(f, line, sizeof line)) return false;
        char* p = line;
        char* end = nullptr;
        long n = strtol(p, &end, 10);
        // n limits the writes into entry.pairs, so it is checked before the first pair is read.
        if (end == p || n < 0 || n > CRF_MAX_PAIRS) return false;
        p = end;
        ParamIndexEntry& entry = m_ParamIndex[i];
        for (long k = 0; k < n; ++k) {
            long state = strtol(p, &end, 10);
            // Compares with the state count, so the state block has to be loaded first. The bound
            // also makes the cast to one byte lossless.
            if (end == p || state < 0 || state >= g_nStateSize) return false;
            p = end;
            entry.pairs[k] = {static_cast<uint8_t>(state), next_weight++};
        }
        entry.count = static_cast<int32_t>(n);
    }
    return true;
}

bool ReadWeights(FILE* f, long count) {
    char line[CRF_LINE_SIZE];
    for (long i = 0; i < count; ++i) {
        if (!ReadLine(f, line, sizeof line)) return false;
        // A line without a number counts as 0.0 and does not fail the load.
        g_fWeight[i] = strtod(line, nullptr);
    }
    return true;
}

// The four blocks of the text form, each named in the log when it fails. A block has
// one line per entry, so no count can pass the file's size.
bool LoadText(FILE* f, long size) {
    static const char* const kBlockError[4] = {"state block error\n", "feature block error\n",
                                               "parameter index block error\n", "Weight block error\n"};
    static const char* const kHeaderError[4] = {"state error\n", "feature error\n", "parameter index error\n",
                                                "weight error\n"};
    char line[CRF_LINE_SIZE];
    // Skips everything up to and including the first line that starts with ':'. The state block's
    // header is the line after it, and a file without such a line is refused.
    do {
        if (!ReadLine(f, line, sizeof line)) return false;
    } while (line[0] != ':');
    long counts[4] = {};
    // The order is fixed, as later blocks lean on earlier ones: the index checks its state ids
    // against block 0 and its length against block 1, and the weights are checked against the
    // pairs of block 2.
    for (int block = 0; block < 4; ++block) {
        int header = BlockHeader(f, size, &counts[block]);
        if (header <= 0) {
            CRF_LOG("%s", header == 0 ? kBlockError[block] : kHeaderError[block]);
            return false;
        }
        bool ok = false;
        switch (block) {
        case 0:
            g_nStateSize = static_cast<int32_t>(counts[0]);
            m_StateVec = static_cast<char(*)[CRF_NAME_SLOT]>(calloc(counts[0] ? counts[0] : 1, CRF_NAME_SLOT));
            ok = counts[0] >= 1 && counts[0] <= CRF_MAX_STATES && m_StateVec && ReadNames(f, m_StateVec, counts[0]);
            break;
        case 1:
            g_nFeatureSize = static_cast<int32_t>(counts[1]);
            m_FeatureVec = static_cast<char(*)[CRF_NAME_SLOT]>(calloc(counts[1] ? counts[1] : 1, CRF_NAME_SLOT));
            ok = m_FeatureVec && ReadNames(f, m_FeatureVec, counts[1]);
            break;
        case 2:
            // The weights come after the index: the weight count is checked against the
            // pairs the index named once it is known.
            g_nParamIndexHightSize = static_cast<int32_t>(counts[2]);
            m_ParamIndex = static_cast<ParamIndexEntry*>(calloc(counts[2] ? counts[2] : 1, sizeof(ParamIndexEntry)));
            ok = counts[2] == g_nFeatureSize && m_ParamIndex && ReadParamIndex(f, counts[2]);
            break;
        default: {
            g_nWeightSize = static_cast<int32_t>(counts[3]);
            int32_t used = 0;
            // Weight indexes were dealt out as 0, 1, 2 and so on, so their total is one past the
            // highest. Holding it to the weight count keeps each lookup in g_fWeight inside the
            // table; surplus weights are allowed.
            for (int32_t i = 0; i < g_nParamIndexHightSize; ++i) used += m_ParamIndex[i].count;
            g_fWeight = static_cast<double*>(calloc(counts[3] ? counts[3] : 1, sizeof(double)));
            ok = used <= g_nWeightSize && g_fWeight && ReadWeights(f, counts[3]);
        }
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// When the decryption fails, the last byte is forced to NUL so that the strcmp calls on the slot
// stop inside it.
void CRF_Decryption(char* slot) {
    if (!char_decryption(slot, CRF_NAME_SLOT)) slot[CRF_NAME_SLOT - 1] = '\0';
}

void initialize() { m_default_oid = 0; }

// A linear search in which the first of two equal names wins. It gives -1 for an unknown name and
// also when no model is loaded.
int findState(const char* name) {
    for (int32_t i = 0; m_StateVec && i < g_nStateSize; ++i)
        if (strcmp(m_StateVec[i], name) == 0) return i;
    return -1;
}

// Works as findState does, over the feature names. makeStateIndex calls it for each state and
// packEvent for each feature field, so its cost grows with the number of features.
int findObs(const char* name) {
    for (int32_t i = 0; m_FeatureVec && i < g_nFeatureSize; ++i)
        if (strcmp(m_FeatureVec[i], name) == 0) return i;
    return -1;
}

int sizeStateVec() { return g_nStateSize; }

// Points into the loaded model, so the pointer dies with the next load or freeCFRMomory.
const double* getWeight() { return g_fWeight; }

// Regroups the flat pair list by feature. Pairs with the features 4, 4, 7 give feature 4 two
// entries with weights 0 and 1, and feature 7 one entry with weight 2. The pairs of a feature must
// stand next to each other, because run restarts at 0 whenever the feature changes.
int ParamVec2ParamIndex() {
    int32_t run = 0;
    for (int32_t j = 0; j < g_nWeightSize; ++j) {
        const ParamVecEntry& pair = mParamVec[j];
        // The ids come straight from the file, so they are checked before they index anything.
        if (pair.feature < 0 || pair.feature >= g_nParamIndexHightSize || pair.state >= g_nStateSize) return 0;
        if (j == 0 || pair.feature != mParamVec[j - 1].feature) run = 0;
        if (run >= CRF_MAX_PAIRS) return 0;
        ParamIndexEntry& entry = m_ParamIndex[pair.feature];
        // Pairs and weights are parallel in the binary form, so the pair's own position j is its
        // weight index.
        entry.pairs[run] = {pair.state, j};
        entry.count = ++run;
    }
    return 1;
}

// A transition is stored in the model as a feature named '@' plus the previous label. The states
// paired with that feature are the labels that may follow, each with its weight. Needs readable
// names and a filled m_ParamIndex.
int makeStateIndex() {
    g_nStateIndexSize = 0;
    for (int32_t j = 0; j < g_nStateSize; ++j) {
        char name[CRF_NAME_SLOT + 1];
        snprintf(name, sizeof name, "@%s", m_StateVec[j]);
        int feature = findObs(name);
        // A label without such a feature adds no entries, so the transitions out of it keep the
        // neutral score 0.
        if (feature < 0 || feature >= g_nParamIndexHightSize) continue;
        const ParamIndexEntry& entry = m_ParamIndex[feature];
        if (entry.count + g_nStateIndexSize >= CRF_MAX_TRANSITIONS) {
            CRF_LOG("Buffer Overflow");
            return 0;
        }
        for (int32_t k = 0; k < entry.count; ++k)
            m_StateIndex[g_nStateIndexSize++] = {j, entry.pairs[k].state, entry.pairs[k].weight_index, 1.0};
    }
    return 1;
}

int load_crf_bin_model(const char* path) {
    // The old model goes first. The returns up to the header read therefore need no Fail(), as
    // nothing has been set or allocated yet.
    freeCFRMomory();
    File file(fopen(path, "rb"));
    if (!file.f) {
        CRF_LOG("ERROR: Cannot make CRF binary file, %s \n", path);
        return 0;
    }
    const long long size = FileSize(file.f);
    if (size < 0) return 0;
    unsigned char header[CRF_HEADER_SIZE];
    if (fread(header, 1, sizeof header, file.f) != sizeof header) return 0;
    g_nStateSize = Le32(header);
    g_nFeatureSize = Le32(header + 4);
    g_nParamIndexHightSize = Le32(header + 8);
    g_nWeightSize = Le32(header + 12);
    // The order matters: the counts come from the file and must be found plausible before they
    // decide how much memory is asked for.
    if (!CountsFit(size) || !AllocateTables()) return Fail();
    if (g_nStateSize && fread(m_StateVec, CRF_NAME_SLOT, g_nStateSize, file.f) != static_cast<size_t>(g_nStateSize))
        return Fail();
    if (g_nFeatureSize &&
        fread(m_FeatureVec, CRF_NAME_SLOT, g_nFeatureSize, file.f) != static_cast<size_t>(g_nFeatureSize))
        return Fail();
    unsigned char record[CRF_PAIR_SIZE];
    for (int32_t j = 0; j < g_nWeightSize; ++j) {
        if (fread(record, 1, sizeof record, file.f) != sizeof record) return Fail();
        // The state is the record's first byte and the feature the four bytes from offset 4. All
        // pairs come first in the file, then all weights.
        mParamVec[j] = {record[0], Le32(record + 4)};
    }
    for (int32_t j = 0; j < g_nWeightSize; ++j) {
        if (fread(record, 1, sizeof record, file.f) != sizeof record) return Fail();
        g_fWeight[j] = LeDouble(record);
    }
    // Both name tables must be readable before makeStateIndex searches for the '@' names.
    for (int32_t i = 0; i < g_nStateSize; ++i) CRF_Decryption(m_StateVec[i]);
    for (int32_t i = 0; i < g_nFeatureSize; ++i) CRF_Decryption(m_FeatureVec[i]);
    if (!ParamVec2ParamIndex() || !makeStateIndex()) return Fail();
    m_state_size = g_nStateSize;
    return 1;
}

// Looks at the header and the file size alone and touches no global, so it can run while a model
// is loaded. Names and pairs are not examined, so a file that passes here may still be refused by
// the loader.
int crf_model_check(const char* path) {
    File file(fopen(path, "rb"));
    if (!file.f) return 0;
    const long long size = FileSize(file.f);
    unsigned char header[CRF_HEADER_SIZE];
    if (size < 0 || fread(header, 1, sizeof header, file.f) != sizeof header) return 0;
    return CountsFit(Le32(header), Le32(header + 4), Le32(header + 8), Le32(header + 12), size) ? 1 : 0;
}

// The text form needs no ParamVec2ParamIndex step, because each feature's line already lists its
// own pairs.
int loadModel(const char* path) {
    freeCFRMomory();
    File file(fopen(path, "r"));
    if (!file.f) {
        CRF_LOG("open Modeling File error");
        return 0;
    }
    long size = -1;
    if (fseek(file.f, 0, SEEK_END) == 0) size = ftell(file.f);
    if (size < 0 || fseek(file.f, 0, SEEK_SET) != 0) return 0;
    if (!LoadText(file.f, size) || !makeStateIndex()) return Fail();
    m_state_size = g_nStateSize;
    return 1;
}

// Can be called again at any time: free accepts null, and pointers and counts are reset together,
// so the lookups find an empty model.
void freeCFRMomory() {
    free(m_StateVec);
    free(m_FeatureVec);
    free(m_ParamIndex);
    free(mParamVec);
    free(g_fWeight);
    m_StateVec = nullptr;
    m_FeatureVec = nullptr;
    m_ParamIndex = nullptr;
    mParamVec = nullptr;
    g_fWeight = nullptr;
    g_nStateSize = g_nFeatureSize = g_nParamIndexHightSize = g_nWeightSize = 0;
    g_nStateIndexSize = 0;
    m_state_size = 0;
    // The score tables are laid out by m_state_size, so they must not outlive it.
    CrfFreeWorkTables();
}
