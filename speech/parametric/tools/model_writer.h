// Writes parametric voice model files ("_zq1.dat", "_zq2.dat") from a plain description:
// trees, macro sets, pdfs in engine units and GV vectors. Each stored mean and variance
// takes the scale bits that bring it closest to the engine value asked for; the file
// layout is the loader's own (model_format.h), and a written file is checked by loading
// it through the engine. Tests and the voice builder write every model through it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace htsmodel {

struct PdfDesc {
    std::vector<int32_t> mean;  // engine units (as the loader converts them)
    std::vector<int32_t> ivar;  // inverse variances for the streams
    bool voiced = true;         // lf0 and mvf records
};

struct NodeDesc {
    int32_t yes = 0, no = 0;    // child node, or -leaf
    uint8_t label_index = 0;
    uint8_t kind = 1;           // QuestionKind
    int16_t value = 0;
};

struct ModelDesc {
    int rate_code = 0;                        // 0: 8-byte nodes (16,000 Hz), 3: 12-byte nodes
    std::vector<std::array<int32_t, 5>> dur_mean;  // Q15 frames, one per duration pdf
    std::vector<std::array<int32_t, 5>> dur_var;
    std::array<int32_t, 3> vector_length = {3, 3, 3};
    std::array<std::array<std::vector<PdfDesc>, 5>, 3> pdfs;  // stream, state - 2, leaf - 1
    std::array<std::vector<int32_t>, 3> gv;   // 2n values per stream
    std::array<int32_t, 3> gv_spare = {0, 0, 0};
    std::array<int32_t, 15> start_nodes{};
    std::vector<NodeDesc> nodes = {NodeDesc{-1, -1, 0, 1, 0}};
    std::vector<std::vector<uint8_t>> macros;  // member values of each set
};

// Stored forms: the value whose decoding is nearest to the engine value.
int16_t EncodeMgcMean(int32_t value);
int16_t EncodeMgcVariance(int32_t value);
int32_t EncodeLf0Mean(int32_t value);
uint32_t EncodeLf0Variance(int32_t value);
int32_t EncodeMvfMean(int32_t value);
uint32_t EncodeMvfVariance(int32_t value);

// A model of one leaf per tree and state with the given vector lengths: the smallest
// model that loads, to be filled further by the caller.
ModelDesc MinimalModel(int rate_code, int mgc_length = 3);

std::vector<uint8_t> EncodeModel(const ModelDesc& model);
// Several models in one file, each at its base (the emotional Korean voice).
std::vector<uint8_t> EncodeModels(const std::vector<std::pair<uint32_t, ModelDesc>>& models);

// Reads a plain description, one item a line ('#' starts a comment):
//   rate 0|3                          node size (16,000 or 22,050 Hz voice)
//   lengths <mgc> <lf0> <mvf>         vector lengths (static x 3)
//   duration <5 means> <5 variances>  one duration pdf, Q15 frames
//   pdf <stream> <state 2..6> voiced|unvoiced <V means> <V inverse variances>
//   gv <stream> <2n values>
//   start <15 start nodes>
//   node <yes> <no> <label index> <kind> <value>
//   macro <members...>
// Empty on success, else the line that could not be read.
std::string ParseModel(const std::string& text, ModelDesc* model);

// Writes the bytes (temporary file, then rename) and loads the file through the engine
// once for each base given (the engine state is restored afterwards). Empty on success,
// else what went wrong.
std::string WriteModelFile(const std::string& path, const std::vector<uint8_t>& bytes, int rate_code,
                           const std::vector<uint32_t>& bases = {0});

}  // namespace htsmodel
