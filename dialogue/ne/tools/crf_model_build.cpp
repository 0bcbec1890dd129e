// crf_model_build TEXT_MODEL BINARY_MODEL: reads an entity-tagger model in its text form
// with the tagger's own reader and writes the binary form the engine loads, names
// scrambled with the resource key. The pairs are written feature by feature, so weight j
// stays with pair j.
#include <dialogue/crf_tagger.h>
#include <dialogue/resource_scramble.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void PutLe32(std::string* out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(u >> (8 * i)));
}

void PutName(std::string* out, const char* name) {
    char slot[CRF_NAME_SLOT] = {};
    strncpy(slot, name, CRF_NAME_SLOT - 1);
    char_encryption(slot, sizeof slot);
    out->append(slot, sizeof slot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s TEXT_MODEL BINARY_MODEL\n", argv[0]);
        return 2;
    }
    if (!loadModel(argv[1])) {
        fprintf(stderr, "crf_model_build: cannot read the text model %s\n", argv[1]);
        return 1;
    }
    int32_t pairs = 0;
    for (int32_t f = 0; f < g_nParamIndexHightSize; ++f) pairs += m_ParamIndex[f].count;
    std::string out;
    PutLe32(&out, g_nStateSize);
    PutLe32(&out, g_nFeatureSize);
    PutLe32(&out, g_nParamIndexHightSize);
    PutLe32(&out, pairs);
    for (int32_t i = 0; i < g_nStateSize; ++i) PutName(&out, m_StateVec[i]);
    for (int32_t i = 0; i < g_nFeatureSize; ++i) PutName(&out, m_FeatureVec[i]);
    std::string weights;
    for (int32_t f = 0; f < g_nParamIndexHightSize; ++f)
        for (int32_t k = 0; k < m_ParamIndex[f].count; ++k) {
            const ParamPair& pair = m_ParamIndex[f].pairs[k];
            out.push_back(static_cast<char>(pair.state));
            out.append(3, '\0');
            PutLe32(&out, f);
            uint64_t bits;
            memcpy(&bits, &g_fWeight[pair.weight_index], sizeof bits);
            for (int i = 0; i < 8; ++i) weights.push_back(static_cast<char>(bits >> (8 * i)));
        }
    out += weights;
    freeCFRMomory();
    FILE* f = fopen(argv[2], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        fprintf(stderr, "crf_model_build: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
