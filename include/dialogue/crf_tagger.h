/* The linear-chain CRF entity tagger: loads a model (binary or text form), labels the
 * token lines the entity step writes and releases the model again. Everything is
 * global, one model and one sentence at a time, on the caller's thread.
 *
 * Scores are kept as logarithms (sums of weights, log-sum-exp for the partition), so
 * long sentences and large weights neither overflow nor vanish; the best path and its
 * tie rule (the lowest previous state) are those of the products they stand for. */
#ifndef DIALOGUE_CRF_TAGGER_H
#define DIALOGUE_CRF_TAGGER_H

#include <dialogue/crf_model_format.h>

#include <cstdint>

struct ParamPair {
    uint8_t state;
    int32_t weight_index;
};
struct ParamIndexEntry {
    ParamPair pairs[CRF_MAX_PAIRS];
    int32_t count;                  /* pairs in use */
};
struct ParamVecEntry {
    uint8_t state;
    int32_t feature;                /* index into the feature names */
};
struct StateIndexEntry {
    int32_t previous, current, weight_index;
    double value;                   /* always 1.0 */
};
struct CrfObservation {
    int32_t feature;
    double value;                   /* always 1.0 */
};
struct CrfEvent {
    int32_t label;                  /* state of the first field, S when unknown; not decoded */
    double value;
    int32_t count;
    CrfObservation obs[CRF_MAX_FIELDS];
};
struct ObsIndexEntry {
    int32_t state, weight_index;
    double value;
};

extern int32_t g_nStateSize, g_nFeatureSize, g_nParamIndexHightSize, g_nWeightSize;
extern char (*m_StateVec)[CRF_NAME_SLOT];
extern char (*m_FeatureVec)[CRF_NAME_SLOT];
extern ParamIndexEntry* m_ParamIndex;
extern ParamVecEntry* mParamVec;
extern double* g_fWeight;
extern StateIndexEntry m_StateIndex[CRF_MAX_TRANSITIONS];
extern int32_t g_nStateIndexSize;
extern int32_t m_state_size;
extern int32_t m_default_oid;

/* 1, or 0 when the model cannot be read or fails its checks (the input is then left
 * as it was). The input is consumed; output receives one label line per token and an
 * empty line per sentence, at most CRF_OUTPUT_SIZE bytes with its NUL. */
int crf_main_on_memory(const char* model_path, char* input, char* output);
int crf_main(const char* model_path, const char* input_path, const char* output_path);

void initialize();
/* 1, or 0 for a missing, short or inconsistent file (no table is held then). */
int load_crf_bin_model(const char* path);
/* 1 when the binary model at path is there and its header's counts fit the file, read
 * without loading the model; 0 otherwise. */
int crf_model_check(const char* path);
int loadModel(const char* path);
void freeCFRMomory();

int test_on_memory(char* input, char* output, int flag);
int test(const char* input_path, const char* output_path, int flag);

int packEvent(CrfEvent* event, char fields[][CRF_FIELD_SIZE], int count);
/* events holds T tokens; the work tables are sized for them. 1, or 0 out of memory. */
int calculateFactors(const CrfEvent* events, int count);
void forward();
double getPartitionZ();
/* labels receives T states; best receives the logarithm of the best path's product. */
void viterbiSearch(int32_t* labels, double* best);

int findState(const char* name);
int findObs(const char* name);
int sizeStateVec();
const double* getWeight();
int ParamVec2ParamIndex();
int makeStateIndex();
int makeObsIndex(const CrfObservation* obs, int count, ObsIndexEntry* out, int capacity);
/* Unscrambles one name slot, never past it; the slot always ends NUL-terminated. */
void CRF_Decryption(char* slot);
int getstr_line(char* buffer, char* line, int size);

#endif
