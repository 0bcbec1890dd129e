// model_writer: writes a parametric voice model file from a plain description (see
// model_writer.h) and checks it by loading it through the engine.
//   model_writer <description> <model file>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "model_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: model_writer <description> <model file>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "model_writer: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    htsmodel::ModelDesc model;
    std::string error = htsmodel::ParseModel(text.str(), &model);
    if (error.empty()) error = htsmodel::WriteModelFile(argv[2], htsmodel::EncodeModel(model), model.rate_code);
    if (!error.empty()) {
        std::fprintf(stderr, "model_writer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
