// model_writer: writes a parametric voice model file from a plain description (see
// model_writer.h) and checks it by loading it through the engine. With --emotional it
// writes the emotional Korean voice: five descriptions, the neutral model and emotions 1
// to 4, each at its emotion's base.
//   model_writer <description> <model file>
//   model_writer --emotional <5 descriptions> <model file>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "model_format.h"
#include "speech/tts_state.h"
#include "model_writer.h"

namespace {

std::string Parse(const char* path, htsmodel::ModelDesc* model) {
    std::ifstream in(path);
    if (!in) return std::string("cannot read ") + path;
    std::stringstream text;
    text << in.rdbuf();
    return htsmodel::ParseModel(text.str(), model);
}

}  // namespace

int main(int argc, char** argv) {
    const bool emotional = argc == 8 && std::strcmp(argv[1], "--emotional") == 0;
    if (argc != 3 && !emotional) {
        std::fprintf(stderr, "usage: model_writer [--emotional] <description>... <model file>\n");
        return 2;
    }
    std::string error;
    if (!emotional) {
        htsmodel::ModelDesc model;
        error = Parse(argv[1], &model);
        if (error.empty()) error = htsmodel::WriteModelFile(argv[2], htsmodel::EncodeModel(model), model.rate_code);
    } else {
        std::vector<std::pair<uint32_t, htsmodel::ModelDesc>> models;
        std::vector<uint32_t> bases;
        for (int e = 0; e < 5 && error.empty(); ++e) {
            htsmodel::ModelDesc model;
            error = Parse(argv[2 + e], &model);
            if (!error.empty()) break;
            if (e > 0 && model.rate_code != models[0].second.rate_code) error = "the models' rates differ";
            const uint32_t base =
                model.rate_code == TTS_RATE_22K ? htsmodel::kEmotionBase22K[e] : htsmodel::kEmotionBase16K[e];
            models.emplace_back(base, model);
            bases.push_back(base);
        }
        if (error.empty())
            error = htsmodel::WriteModelFile(argv[7], htsmodel::EncodeModels(models), models[0].second.rate_code, bases);
    }
    if (!error.empty()) {
        std::fprintf(stderr, "model_writer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
