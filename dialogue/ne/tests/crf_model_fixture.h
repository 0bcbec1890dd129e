// Entity-tagger models for the tests: a model held as labels, features and weighted
// pairs, written in the text form, converted by crf_model_build, or written straight
// in the binary form (for damaged and unusual files the tool would never write).
#ifndef DIALOGUE_NE_TESTS_CRF_MODEL_FIXTURE_H
#define DIALOGUE_NE_TESTS_CRF_MODEL_FIXTURE_H

#include <platform/test_support.h>

#include <cstdint>
#include <string>
#include <vector>

struct CrfTestPair {
    int state;
    double weight;
};
struct CrfTestFeature {
    std::string name;
    std::vector<CrfTestPair> pairs;
};
struct CrfTestModel {
    std::vector<std::string> labels;
    std::vector<CrfTestFeature> features;

    std::string Text() const;
    // Binary pairs in feature order; the writer of the tests, checked against the tool.
    testsupport::Bytes Binary() const;
};

// Runs crf_model_build on a text model; its exit status.
int BuildCrfModel(const std::string& text_path, const std::string& binary_path);

void PutLe32(testsupport::Bytes* out, int32_t v);
void PutDouble(testsupport::Bytes* out, double v);
// A 50-byte name slot scrambled with the resource key.
void PutName(testsupport::Bytes* out, const std::string& name);

#endif
