// The tree entry points of every language: each holds its tree's data file, parsed once
// on first use (thread-safe), and walks it for the phone's vector. The passes to synthesis
// call them per phone; the targets go to the per-phone arrays.
#include "speech/prosody_trees.h"

#include "tree_registry.h"

namespace {

// Maps a phone's feature vector to one output byte through 27 decision trees, three for each of
// nine language sets. Each tree has an accessor that builds it from an included data file and
// hands out a reference, an entry point that evaluates it and stores the result, and a row in
// kTrees that ties both to a name and a vector length. Callers need no setup call, since an entry
// point goes through its accessor and so parses the text if nobody has yet. After that the trees
// are only read, and calls share no other state.
const prosody::Tree& PitCART_tree() {
    // The included file becomes the constructor's first argument, so its contents must form one
    // expression that converts to const char*, with no semicolon or trailing comma; the comma
    // after the include starts the second argument. Malformed text does not throw: the tree
    // records the error, and valid() then returns false.
    static const prosody::Tree tree(
#include "trees/pit_fra.inc"
        , PIT_FEATURES);
    // The static lives until the program exits, so a caller may keep this reference.
    return tree;
}

const prosody::Tree& LDurCART_tree() {
    // DUR_FEATURES bounds the byte numbers the parser accepts: a question on byte k is refused
    // unless 0 <= k < DUR_FEATURES. Evaluate relies on this when it indexes the caller's vector
    // without a range check of its own.
    static const prosody::Tree tree(
#include "trees/ldur_fra.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_fra.inc"
        , DUR_FEATURES);
    return tree;
}

// The three accessors above carry no language suffix and load the _fra files; from here on the
// suffix matches the ending of the file name.
const prosody::Tree& PitCART_GER_tree() {
    static const prosody::Tree tree(
#include "trees/pit_ger.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_GER_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_ger.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_GER_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_ger.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& PitCART_ITA_tree() {
    static const prosody::Tree tree(
#include "trees/pit_ita.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_ITA_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_ita.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_ITA_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_ita.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& PitCART_POR_tree() {
    static const prosody::Tree tree(
#include "trees/pit_por.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_POR_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_por.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_POR_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_por.inc"
        , DUR_FEATURES);
    return tree;
}

// The BRA trees have their own files and Tree objects, although the test's table holds them to the
// same bytes, roots and output ranges as the POR trees. A change to one set does not reach the
// other.
const prosody::Tree& PitCART_BRA_tree() {
    static const prosody::Tree tree(
#include "trees/pit_bra.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_BRA_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_bra.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_BRA_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_bra.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& PitCART_RUS_tree() {
    static const prosody::Tree tree(
#include "trees/pit_rus.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_RUS_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_rus.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_RUS_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_rus.inc"
        , DUR_FEATURES);
    return tree;
}

// The test's table has no row for the SPN, MEX and KOR trees, so it expects them to be constants:
// no nodes, and an Evaluate that returns the constant without reading the vector.
const prosody::Tree& PitCART_SPN_tree() {
    static const prosody::Tree tree(
#include "trees/pit_spn.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_SPN_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_spn.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_SPN_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_spn.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& PitCART_MEX_tree() {
    static const prosody::Tree tree(
#include "trees/pit_mex.inc"
        , PIT_FEATURES);
    return tree;
}

const prosody::Tree& LDurCART_MEX_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_mex.inc"
        , DUR_FEATURES);
    return tree;
}

const prosody::Tree& RDurCART_MEX_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_mex.inc"
        , DUR_FEATURES);
    return tree;
}

// The KOR trees have their own length constants, and the same one has to stand here and in the
// tree's kTrees row: the parser checks byte numbers against this one, while the test sizes its
// vectors from the row.
const prosody::Tree& PitCART_KOR_tree() {
    static const prosody::Tree tree(
#include "trees/pit_kor.inc"
        , PIT_FEATURES_KOR);
    return tree;
}

const prosody::Tree& LDurCART_KOR_tree() {
    static const prosody::Tree tree(
#include "trees/ldur_kor.inc"
        , DUR_FEATURES_KOR);
    return tree;
}

const prosody::Tree& RDurCART_KOR_tree() {
    static const prosody::Tree tree(
#include "trees/rdur_kor.inc"
        , DUR_FEATURES_KOR);
    return tree;
}

}  // namespace

// The vector must hold at least as many bytes as the length constant in the tree's accessor,
// because Evaluate is given no length. Exactly one byte is written to out, 0..127 for a valid
// tree. Feature values are signed but looked up as unsigned bytes, so -1 tests bit 255 of an
// outcome's set.
void PitCART(const int8_t* features, int8_t* out) { *out = PitCART_tree().Evaluate(features); }
// A walk keeps its position in a local variable and the tree is const, so threads may evaluate the
// same tree at once, each with its own out.
void LDurCART(const int8_t* features, int8_t* out) { *out = LDurCART_tree().Evaluate(features); }
void RDurCART(const int8_t* features, int8_t* out) { *out = RDurCART_tree().Evaluate(features); }
void PitCART_GER(const int8_t* features, int8_t* out) { *out = PitCART_GER_tree().Evaluate(features); }
void LDurCART_GER(const int8_t* features, int8_t* out) { *out = LDurCART_GER_tree().Evaluate(features); }
void RDurCART_GER(const int8_t* features, int8_t* out) { *out = RDurCART_GER_tree().Evaluate(features); }
// With a vector of zeros this writes 42. Setting byte 5 to 4 gives 40; setting byte 10 to 4
// instead takes the other root branch and gives 65.
void PitCART_ITA(const int8_t* features, int8_t* out) { *out = PitCART_ITA_tree().Evaluate(features); }
void LDurCART_ITA(const int8_t* features, int8_t* out) { *out = LDurCART_ITA_tree().Evaluate(features); }
void RDurCART_ITA(const int8_t* features, int8_t* out) { *out = RDurCART_ITA_tree().Evaluate(features); }
void PitCART_POR(const int8_t* features, int8_t* out) { *out = PitCART_POR_tree().Evaluate(features); }
void LDurCART_POR(const int8_t* features, int8_t* out) { *out = LDurCART_POR_tree().Evaluate(features); }
void RDurCART_POR(const int8_t* features, int8_t* out) { *out = RDurCART_POR_tree().Evaluate(features); }
void PitCART_BRA(const int8_t* features, int8_t* out) { *out = PitCART_BRA_tree().Evaluate(features); }
void LDurCART_BRA(const int8_t* features, int8_t* out) { *out = LDurCART_BRA_tree().Evaluate(features); }
void RDurCART_BRA(const int8_t* features, int8_t* out) { *out = RDurCART_BRA_tree().Evaluate(features); }
void PitCART_RUS(const int8_t* features, int8_t* out) { *out = PitCART_RUS_tree().Evaluate(features); }
void LDurCART_RUS(const int8_t* features, int8_t* out) { *out = LDurCART_RUS_tree().Evaluate(features); }
void RDurCART_RUS(const int8_t* features, int8_t* out) { *out = RDurCART_RUS_tree().Evaluate(features); }
void PitCART_SPN(const int8_t* features, int8_t* out) { *out = PitCART_SPN_tree().Evaluate(features); }
void LDurCART_SPN(const int8_t* features, int8_t* out) { *out = LDurCART_SPN_tree().Evaluate(features); }
void RDurCART_SPN(const int8_t* features, int8_t* out) { *out = RDurCART_SPN_tree().Evaluate(features); }
void PitCART_MEX(const int8_t* features, int8_t* out) { *out = PitCART_MEX_tree().Evaluate(features); }
void LDurCART_MEX(const int8_t* features, int8_t* out) { *out = LDurCART_MEX_tree().Evaluate(features); }
void RDurCART_MEX(const int8_t* features, int8_t* out) { *out = RDurCART_MEX_tree().Evaluate(features); }
void PitCART_KOR(const int8_t* features, int8_t* out) { *out = PitCART_KOR_tree().Evaluate(features); }
void LDurCART_KOR(const int8_t* features, int8_t* out) { *out = LDurCART_KOR_tree().Evaluate(features); }
void RDurCART_KOR(const int8_t* features, int8_t* out) { *out = RDurCART_KOR_tree().Evaluate(features); }

namespace prosody {

// The rows store the accessors' addresses, not trees, so setting up the table parses nothing. The
// test finds a tree's expected limits by the text of its name: a renamed row finds none and is
// then expected to be a constant. The row's index seeds the test's random vectors, so reordering
// changes which inputs a tree is tried on.
const TreeEntry kTrees[] = {
    {"PitCART", PitCART, PIT_FEATURES, PitCART_tree},
    {"LDurCART", LDurCART, DUR_FEATURES, LDurCART_tree},
    {"RDurCART", RDurCART, DUR_FEATURES, RDurCART_tree},
    {"PitCART_GER", PitCART_GER, PIT_FEATURES, PitCART_GER_tree},
    {"LDurCART_GER", LDurCART_GER, DUR_FEATURES, LDurCART_GER_tree},
    {"RDurCART_GER", RDurCART_GER, DUR_FEATURES, RDurCART_GER_tree},
    {"PitCART_ITA", PitCART_ITA, PIT_FEATURES, PitCART_ITA_tree},
    {"LDurCART_ITA", LDurCART_ITA, DUR_FEATURES, LDurCART_ITA_tree},
    {"RDurCART_ITA", RDurCART_ITA, DUR_FEATURES, RDurCART_ITA_tree},
    {"PitCART_POR", PitCART_POR, PIT_FEATURES, PitCART_POR_tree},
    {"LDurCART_POR", LDurCART_POR, DUR_FEATURES, LDurCART_POR_tree},
    {"RDurCART_POR", RDurCART_POR, DUR_FEATURES, RDurCART_POR_tree},
    {"PitCART_BRA", PitCART_BRA, PIT_FEATURES, PitCART_BRA_tree},
    {"LDurCART_BRA", LDurCART_BRA, DUR_FEATURES, LDurCART_BRA_tree},
    {"RDurCART_BRA", RDurCART_BRA, DUR_FEATURES, RDurCART_BRA_tree},
    {"PitCART_RUS", PitCART_RUS, PIT_FEATURES, PitCART_RUS_tree},
    {"LDurCART_RUS", LDurCART_RUS, DUR_FEATURES, LDurCART_RUS_tree},
    {"RDurCART_RUS", RDurCART_RUS, DUR_FEATURES, RDurCART_RUS_tree},
    {"PitCART_SPN", PitCART_SPN, PIT_FEATURES, PitCART_SPN_tree},
    {"LDurCART_SPN", LDurCART_SPN, DUR_FEATURES, LDurCART_SPN_tree},
    {"RDurCART_SPN", RDurCART_SPN, DUR_FEATURES, RDurCART_SPN_tree},
    {"PitCART_MEX", PitCART_MEX, PIT_FEATURES, PitCART_MEX_tree},
    {"LDurCART_MEX", LDurCART_MEX, DUR_FEATURES, LDurCART_MEX_tree},
    {"RDurCART_MEX", RDurCART_MEX, DUR_FEATURES, RDurCART_MEX_tree},
    {"PitCART_KOR", PitCART_KOR, PIT_FEATURES_KOR, PitCART_KOR_tree},
    {"LDurCART_KOR", LDurCART_KOR, DUR_FEATURES_KOR, LDurCART_KOR_tree},
    {"RDurCART_KOR", RDurCART_KOR, DUR_FEATURES_KOR, RDurCART_KOR_tree},
};
// Follows the table's size, now 27. The test asserts that number, so adding a row means changing
// it there too.
const int kTreeCount = static_cast<int>(sizeof kTrees / sizeof kTrees[0]);

}  // namespace prosody
