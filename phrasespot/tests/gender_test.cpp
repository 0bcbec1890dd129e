// The gender decision on a two-class model the test builds ("speaker/sfa1" records in
// memory), its matrix operations and its refusals.
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/zqv_session.h"
#include "container/cntr.h"
#include "nn/names.h"
#include "speaker/gender.h"
#include "speaker/speaker.h"
#include "speaker_lines.h"
#include "support/ps_support.h"

namespace {

// Copies the values into a DBMalloc block, so that a model or names table built here can be freed
// by the library's own functions. An empty list still allocates one element. The bytes are copied
// with memcpy, so T must be a plain type.
template <class T>
T* Array(std::vector<T> v) {
    T* out = static_cast<T*>(DBMalloc(sizeof(T) * (v.empty() ? 1 : v.size())));
    if (!v.empty()) memcpy(out, v.data(), sizeof(T) * v.size());
    return out;
}

// Two raw features and their product, projected to two values; class 0 sits at (100,
// 100), class 1 at (-100, -100), both with unit inverse covariance.
GenderModel* TwoClassModel() {
    // Zeroed memory, so the fields not set below stay zero or null.
    auto* g = static_cast<GenderModel*>(DBCalloc(sizeof(GenderModel)));
    g->numRawFeats = 2, g->numFeats = 3, g->projDim = 2;
    g->projectionSize = 6, g->numPairs = 1;
    // Read as two rows of three: the first keeps raw feature 0, the second raw feature 1, and the
    // zero third column drops the product. A frame of (90, 90) expands to (90, 90, 8100) and
    // projects back to (90, 90).
    g->projection = Array<float>({1, 0, 0, 0, 1, 0});
    g->featMean = Array<float>({0, 0, 0});
    // The single pair multiplies raw feature 0 by raw feature 1.
    g->pairFirst = Array<int32_t>({0});
    g->pairSecond = Array<int32_t>({1});
    g->work = Array<float>({0, 0, 0});
    g->numClasses = 2;
    g->classes = static_cast<SfaClass*>(DBCalloc(sizeof(SfaClass) * 2));
    for (int k = 0; k < 2; ++k) {
        SfaClass& c = g->classes[k];
        c.numComponents = 1;
        c.means = static_cast<SfaMatrix*>(DBCalloc(sizeof(SfaMatrix)));
        c.second = static_cast<SfaMatrix*>(DBCalloc(sizeof(SfaMatrix)));
        c.invCov = static_cast<SfaMatrix*>(DBCalloc(sizeof(SfaMatrix)));
        matrixCreate(c.means, 2, 1);
        matrixCreate(c.second, 2, 1);
        matrixCreate(c.invCov, 2, 2);
        c.means->values[0] = c.means->values[1] = k == 0 ? 100.0f : -100.0f;
        // Elements 0 and 3 are the diagonal of the 2 by 2 matrix, which makes it the identity and
        // the distance a plain squared one.
        c.invCov->values[0] = c.invCov->values[3] = 1.0f;
    }
    return g;
}

// A speaker whose last phrase is `frames` frames of (v, v) labelled `label`.
SpeakerPtr Phrase(int16_t v, uint16_t label, int frames = 20) {
    SpeakerPtr sp(Speaker_create(1, 2, 100, 10, 2));
    std::vector<std::vector<int16_t>> data(frames, std::vector<int16_t>{v, v});
    std::vector<int16_t*> rows;
    for (auto& f : data) rows.push_back(f.data());
    // The phrase is one segment that starts at frame 0, ends at `frames` and carries the given
    // label; each list therefore has one element.
    int16_t st[] = {0};
    uint16_t en[] = {static_cast<uint16_t>(frames)}, id[] = {label};
    float sc[] = {0};
    const SpeakerModList list = {1, st, en, id, sc};
    EXPECT_EQ(loadFeatBuf(sp.get(), &list, rows.data(), frames, 2), 1);
    return sp;
}

TEST(Gender, TheCloserClassDecides) {
    Lines lines;
    for (int16_t v : {90, -90}) {
        SpeakerPtr sp = Phrase(v, 1);
        // -1 is neither of the two outcomes, so a result of 0 or 1 shows that the call wrote it.
        float decision = -1;
        EXPECT_EQ(Speaker_gender(sp.get(), nullptr, &decision), 0);  // no model loaded
        EXPECT_TRUE(lines.Has("Error: called Speaker_gender with no gender model\n"));
        // The model is handed to the speaker and the test does not free it itself.
        sp->genderModel = TwoClassModel();
        sp->genderModelCount = 1;
        ASSERT_EQ(Speaker_gender(sp.get(), nullptr, &decision), 1);
        // Class 0 gives 1.0 and class 1 gives 0.0. For 90 the squared distance to class 0 is 2 *
        // 10 * 10 = 200, against 2 * 190 * 190 = 72200 to class 1.
        EXPECT_EQ(decision, v > 0 ? 1.0f : 0.0f) << v;
    }
    // Every frame excluded (its category belongs to the phoneme "s") gives 0.0.
    SpeakerPtr sp = Phrase(90, 0);
    sp->genderModel = TwoClassModel();
    sp->genderModelCount = 1;
    auto* names = static_cast<Names3*>(DBCalloc(sizeof(Names3)));
    // Two strings in one pool: "s" at offset 0 and "s-1" at offset 2. With the closing null,
    // sizeof counts 6 bytes.
    const char pool[] = "s\0s-1";
    names->phoneCount = 1;
    names->phones = static_cast<NamesTriphone*>(DBCalloc(sizeof(NamesTriphone)));
    names->phones[0].values[2] = 0;  // its own unit: category 0
    // An offset into the pool, here that of "s".
    names->phones[0].word = 0;
    names->textLength = sizeof pool;
    names->text = reinterpret_cast<uint8_t*>(Array<char>(std::vector<char>(pool, pool + sizeof pool)));
    names->firstTiedId = 1;
    // The decoder reaches the names through a pointer to a pointer, so a one-element array stands
    // between them.
    Names3* slot[] = {names};
    VitDecoder v = {};
    v.names = slot;
    float decision = -1;
    ASSERT_EQ(Speaker_gender(sp.get(), &v, &decision), 1);
    // The frames are at 90, which gave 1.0 above, so 0.0 shows that they were left out. The call
    // still returns 1, and the value equals the one for class 1.
    EXPECT_EQ(decision, 0.0f);
    ASSERT_EQ(Speaker_gender(nullptr, &v, &decision), 0);
    EXPECT_TRUE(lines.Has("Error: called Speaker_gender with NULL spkr\n"));
    // Freed only after the last call that uses v, which still points to these names.
    namesFree(names);
    genderModelFree(TwoClassModel());  // freed whole: the leak check sees to that
    // Without a last result there is nothing to decide.
    SpeakerPtr empty(Speaker_create(1, 2, 100, 10, 2));
    EXPECT_EQ(Speaker_gender(empty.get(), nullptr, &decision), 0);
    EXPECT_TRUE(lines.Has("Error: called Speaker_gender with no results to evaluate\n"));
}

TEST(Gender, MultiplyChecksItsSizes) {
    SfaMatrix a, b, r, wrong;
    matrixCreate(&a, 2, 3);
    matrixCreate(&b, 3, 1);
    matrixCreate(&r, 2, 1);
    matrixCreate(&wrong, 3, 3);
    for (int i = 0; i < 6; ++i) a.values[i] = static_cast<float>(i + 1);  // rows 1 2 3 and 4 5 6
    for (int i = 0; i < 3; ++i) b.values[i] = static_cast<float>(i + 1);
    ASSERT_EQ(multiply(&r, &a, &b), 1);
    // 1 * 1 + 2 * 2 + 3 * 3 = 14 and 4 * 1 + 5 * 2 + 6 * 3 = 32.
    EXPECT_EQ(r.values[0], 14.0f);
    EXPECT_EQ(r.values[1], 32.0f);
    // Rows are stored one after another; r has one column, so its second row starts one value in.
    EXPECT_EQ(r.rowPtrs[1], r.values + 1);
    // The refusal is printed to standard output, so capture has to start before the failing calls.
    testing::internal::CaptureStdout();
    // The inner sizes agree here, but the 2 by 3 product does not fit the 2 by 1 result. The next
    // call fails the same way, with a 3 by 3 result for a 2 by 1 product.
    EXPECT_EQ(multiply(&r, &a, &wrong), 0);
    EXPECT_EQ(multiply(&wrong, &a, &b), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("multiply:  Matrix dimensions don't agree!"),
              std::string::npos);
    EXPECT_EQ(r.values[0], 14.0f);  // unchanged
    for (SfaMatrix* m : {&a, &b, &r, &wrong}) matrixFree(m);
}

}  // namespace
