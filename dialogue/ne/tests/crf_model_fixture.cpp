// Writers of the tests' tagger models, in the text form and in the binary form.
#include "crf_model_fixture.h"

#include <dialogue/crf_model_format.h>
#include <dialogue/resource_scramble.h>

#include <cstring>

// Turns a tagger model held in memory into its text form or its binary image, and runs the
// converter that makes the second from the first. Both writers walk labels, features and pairs in
// vector order, which lets a test compare the converter's file with Binary() byte for byte. The
// Put functions append to the caller's buffer, so the order of the calls is the file's layout:
// four counts, names, pairs, weights.
void PutLe32(testsupport::Bytes* out, int32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

void PutDouble(testsupport::Bytes* out, double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PutName(testsupport::Bytes* out, const std::string& name) {
    // Zero filling plus a copy of at most CRF_NAME_SLOT - 1 bytes leaves a terminator even after a
    // name that is cut; the padding is scrambled along with the name.
    char slot[CRF_NAME_SLOT] = {};
    strncpy(slot, name.c_str(), CRF_NAME_SLOT - 1);
    char_encryption(slot, sizeof slot);
    out->insert(out->end(), slot, slot + sizeof slot);
}

std::string CrfTestModel::Text() const {
    std::string t = "# entity tagger model\n: model\n";
    t += "states of model " + std::to_string(labels.size()) + "\n";
    for (const std::string& l : labels) t += l + "\n";
    t += "features of model " + std::to_string(features.size()) + "\n";
    for (const CrfTestFeature& f : features) t += f.name + "\r\n";
    t += "parameter index model " + std::to_string(features.size()) + "\n";
    size_t weights = 0;
    for (const CrfTestFeature& f : features) {
        // Two pairs on states 1 and 2 give the line "2 1 2"; their weights follow in the last
        // block, in this same order.
        t += std::to_string(f.pairs.size());
        for (const CrfTestPair& p : f.pairs) t += " " + std::to_string(p.state);
        t += "\n";
        weights += f.pairs.size();
    }
    t += "weights of model " + std::to_string(weights) + "\n";
    char line[64];
    for (const CrfTestFeature& f : features)
        for (const CrfTestPair& p : f.pairs) {
            // Seventeen significant digits carry a double through text unchanged, so converted
            // weights keep their exact bits.
            snprintf(line, sizeof line, "%.17g\n", p.weight);
            t += line;
        }
    return t;
}

testsupport::Bytes CrfTestModel::Binary() const {
    testsupport::Bytes out;
    int32_t weights = 0;
    for (const CrfTestFeature& f : features) weights += static_cast<int32_t>(f.pairs.size());
    PutLe32(&out, static_cast<int32_t>(labels.size()));
    PutLe32(&out, static_cast<int32_t>(features.size()));
    PutLe32(&out, static_cast<int32_t>(features.size()));
    PutLe32(&out, weights);
    for (const std::string& l : labels) PutName(&out, l);
    for (const CrfTestFeature& f : features) PutName(&out, f.name);
    for (size_t i = 0; i < features.size(); ++i)
        for (const CrfTestPair& p : features[i].pairs) {
            // A pair takes eight bytes: the state, three zeros, then the feature's index.
            out.push_back(static_cast<uint8_t>(p.state));
            out.insert(out.end(), 3, 0);
            PutLe32(&out, static_cast<int32_t>(i));
        }
    for (const CrfTestFeature& f : features)
        for (const CrfTestPair& p : f.pairs) PutDouble(&out, p.weight);
    return out;
}

int BuildCrfModel(const std::string& text_path, const std::string& binary_path) {
    return testsupport::RunCommand(std::string(CRF_MODEL_BUILD) + " '" + text_path + "' '" + binary_path + "'");
}
