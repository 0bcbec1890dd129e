// The duration, tone and pitch trees the build fits to the US voice's recordings: each
// within its tree's question, depth and output limits and opening with the tree's known
// first question, and the predictors walking them (as the deliverables do) closer to the
// recordings' timings and F0 than the placeholder trees.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "english/phone_inventory.h"
#include "english/prosody_trees.h"

namespace fitted {
using nven::eng::ProsodyNode;
#include "prosody_trained_trees.inc"
}  // namespace fitted
namespace placeholder {
using nven::eng::ProsodyNode;
#include "english/tables/prosody_placeholder_trees.inc"
}  // namespace placeholder

namespace {

using nven::eng::ProsodyNode;
using nven::eng::WalkProsodyTree;

// Shifts in 64 bits so that a mask can cover values 0 to 63; v must stay in that range. B(0) |
// B(2) is 5, the set {0, 2}.
constexpr uint64_t B(int v) { return uint64_t{1} << v; }

// What one tree must keep to. The question count, depth and both leaf bounds are inclusive; for
// the duration trees the leaves are in units of 0.1 ms, so 239 means 23.9 ms.
struct Limits {
    const char* name;
    const ProsodyNode* nodes;
    size_t count;
    int questions, depth, lo, hi;  // leaf range (for pitch trees: contour numbers)
    int root_feature;              // -1: no known first question
    uint64_t root_values;
};

// Questions on the longest path from node n.
int Depth(const ProsodyNode* nodes, int n) {
    // A negative feature marks a leaf, which adds nothing, so one question with two leaves has
    // depth 1. The recursion ends only if children sit later in the array than their parent.
    if (nodes[n].feature < 0) return 0;
    return 1 + std::max(Depth(nodes, nodes[n].yes), Depth(nodes, nodes[n].no));
}

// Builds the value mask of a question about phones. The bit number is the phone's pcPhoneEng
// entry, not its phone code; a name without a code sets bit 0 rather than indexing with a negative
// number.
uint64_t Phones(std::initializer_list<const char*> names) {
    uint64_t m = 0;
    for (const char* n : names) m |= B(nven::eng::PhoneCodeOfName(n) >= 0 ? pcPhoneEng[nven::eng::PhoneCodeOfName(n)] : 0);
    return m;
}

TEST(TrainedProsodyTrees, StayWithinTheirLimits) {
    nVen_SetTTS_Variable_UK(0);
    using namespace fitted;
    // A pitch tree's leaf is an index into its contour table, so the highest valid leaf is the
    // table's size less one.
    const int ip = static_cast<int>(std::size(kIPContours)) - 1, nb = static_cast<int>(std::size(kNonboundaryContours)) - 1;
    // Read the affricate row as: at most 20 questions, at most 7 deep, leaves from 94.1 to 250.7
    // ms, and a root asking whether feature 0 is CH. Feature 11, at the root of both pitch trees,
    // is the tone. The ip pitch mask is a complement, holding bits 4 to 63; as ip tones run from 0
    // to 4, tone 4 is the one that matches.
    const Limits trees[] = {
        {"short", kVshortTree, std::size(kVshortTree), 955, 20, 239, 6080, 0, Phones({"AE1", "EH1"})},
        {"long", kVlongTree, std::size(kVlongTree), 537, 17, 480, 6516, 1,
         Phones({"DH", "F", "HH", "SH", "T", "W", "Y", "ZH"})},
        {"diphthong", kVdiphthongTree, std::size(kVdiphthongTree), 328, 18, 477, 5568, 6, B(3)},
        {"schwa", kVschwaTree, std::size(kVschwaTree), 185, 13, 477, 5325, 6, B(3)},
        {"stop", kCstopTree, std::size(kCstopTree), 727, 21, 113, 3450, 0, Phones({"G", "K", "P"})},
        {"fricative", kCfricativeTree, std::size(kCfricativeTree), 276, 15, 120, 2561, 0, Phones({"DH", "HH", "V"})},
        {"affricate", kCaffricateTree, std::size(kCaffricateTree), 20, 7, 941, 2507, 0, Phones({"CH"})},
        {"nasal", kCnasallateralTree, std::size(kCnasallateralTree), 640, 20, 320, 7040, -1, 0},
        {"approximant", kCapproximantTree, std::size(kCapproximantTree), 182, 13, 168, 3618, -1, 0},
        {"ip tone", kIPToneTree, std::size(kIPToneTree), 24, 9, 0, 4, 2, B(0) | B(2)},
        {"send tone", kSendToneTree, std::size(kSendToneTree), 21, 6, 0, 4, 2, B(0) | B(2)},
        {"nonboundary tone", kNonboundaryToneTree, std::size(kNonboundaryToneTree), 184, 18, 0, 1, 10, B(0) | B(1)},
        {"ip pitch", kIPPitchTree, std::size(kIPPitchTree), 55, 9, 0, ip, 11, ~(B(0) | B(1) | B(2) | B(3))},
        {"nonboundary pitch", kNonboundaryPitchTree, std::size(kNonboundaryPitchTree), 352, 16, 0, nb, 11,
         B(0) | B(3) | B(4)},
    };
    for (const Limits& t : trees) {
        int questions = 0;
        // Goes through the array rather than the branches, so a node that no question leads to is
        // held to the limits too.
        for (size_t n = 0; n < t.count; ++n) {
            const ProsodyNode& node = t.nodes[n];
            if (node.feature < 0) {
                EXPECT_GE(node.leaf, t.lo) << t.name;
                EXPECT_LE(node.leaf, t.hi) << t.name;
                continue;
            }
            ++questions;
            // The walks in the next test pass 9 features for durations, 11 for tones and 12 for
            // pitch; this is the widest of them.
            EXPECT_LT(node.feature, 12) << t.name;
            // With children always later than their parent and inside the array, each step of a
            // walk moves forward, and the last node has to be a leaf.
            EXPECT_GT(node.yes, static_cast<int>(n)) << t.name;  // no loops
            EXPECT_GT(node.no, static_cast<int>(n)) << t.name;
            EXPECT_LT(node.yes, static_cast<int>(t.count)) << t.name;
            EXPECT_LT(node.no, static_cast<int>(t.count)) << t.name;
        }
        EXPECT_GT(questions, 1) << t.name << ": fitted, not a stump";
        EXPECT_LE(questions, t.questions) << t.name;
        EXPECT_LE(Depth(t.nodes, 0), t.depth) << t.name;
        if (t.root_feature >= 0) {
            EXPECT_EQ(t.nodes[0].feature, t.root_feature) << t.name;
            EXPECT_EQ(t.nodes[0].values, t.root_values) << t.name;
        }
    }
    // One-syllable words take tone 0 outside the boundaries, whatever else they are.
    EXPECT_EQ(kNonboundaryToneTree[kNonboundaryToneTree[0].yes].feature, -1);
    EXPECT_EQ(kNonboundaryToneTree[kNonboundaryToneTree[0].yes].leaf, 0);
    // The leaf check above covers just the contour numbers; the pitch values in Hz, which those
    // numbers select, are bounded here.
    for (const auto& c : kIPContours)
        for (int16_t p : c) EXPECT_TRUE(p >= 55 && p <= 107) << p;
    for (const auto& c : kNonboundaryContours)
        for (int16_t p : c) EXPECT_TRUE(p >= 51 && p <= 100) << p;
}

// The samples the trees were fitted to (targets.txt): root-mean-square errors of the
// predictors, walking the trees this program links, and of the placeholder trees.
TEST(TrainedProsodyTrees, ThePredictorsFollowTheRecordings) {
    nVen_SetTTS_Variable_UK(0);
    std::ifstream in(PROSODY_TARGETS);
    ASSERT_TRUE(in) << PROSODY_TARGETS;
    double dur_ours = 0, dur_placeholder = 0, pitch_ours = 0, pitch_placeholder = 0;
    size_t phones = 0, points = 0;
    // The first word of a line picks its layout: "duration" has nine features and the measured
    // length, "pitch" a position mark, eleven features and twelve F0 points. Lines of another kind
    // are passed over.
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind;
        f >> kind;
        if (kind == "duration") {
            stEngDurFeature d;
            // The struct is filled and walked as an array, so its nine int16_t fields from nPhone
            // on must stay adjacent and in the order of the file's columns. Reordering them would
            // feed the trees the wrong features.
            int16_t* field = &d.nPhone;
            for (int k = 0; k < 9; ++k) f >> field[k];
            double want;
            f >> want;
            const double ours = nven::eng::PhoneDuration(d);
            // The placeholder trees, walked by the same dispatch.
            const stEngPhoneSetEntry& e = EnglishPhoneSet[d.nPhone];
            const ProsodyNode* tree = nullptr;
            if (e.vowel == 1) {
                // Indexed by the phone's length class, 1 to 4; slot 0 only pads the array. Another
                // class leaves the tree null, and the assertion below then stops the test and
                // prints the line.
                const ProsodyNode* by_length[] = {nullptr, placeholder::kVshortTree, placeholder::kVlongTree,
                                                  placeholder::kVdiphthongTree, placeholder::kVschwaTree};
                tree = e.length >= 1 && e.length <= 4 ? by_length[e.length] : nullptr;
            } else {
                // Consonant types 4 and 5 share the nasal and lateral tree, hence its two entries.
                const ProsodyNode* by_type[] = {nullptr, placeholder::kCstopTree, placeholder::kCfricativeTree,
                                                placeholder::kCaffricateTree, placeholder::kCnasallateralTree,
                                                placeholder::kCnasallateralTree, placeholder::kCapproximantTree};
                tree = e.consonantType >= 1 && e.consonantType <= 6 ? by_type[e.consonantType] : nullptr;
            }
            ASSERT_NE(tree, nullptr) << line;
            const double theirs = WalkProsodyTree(tree, field, 9);
            dur_ours += (ours - want) * (ours - want);
            dur_placeholder += (theirs - want) * (theirs - want);
            ++phones;
        } else if (kind == "pitch") {
            std::string position;
            f >> position;
            stEngPitchFeature p{};
            // Eleven fields are read from the file, and nTone has to follow them directly as
            // element 11, because the pitch trees are walked with twelve features from this same
            // pointer.
            int16_t* field = &p.nOnsetType;
            for (int k = 0; k < 11; ++k) f >> field[k];
            double want[12];
            for (double& w : want) f >> w;
            int16_t ours[12], theirs[12];
            if (position == "Z") {
                // The tone is predicted first and stored, since the pitch step takes it as input.
                // It is then overwritten with the placeholder's tone before the second pitch step,
                // so neither result leans on the other's tone.
                p.nTone = static_cast<int16_t>(Get_Send_tone_Tree(&p));
                Get_Send_pitch_VTree(&p, ours);
                p.nTone = static_cast<int16_t>(WalkProsodyTree(placeholder::kSendToneTree, field, 11));
                // Both sides use the linked pitch function at this position, so here they can
                // differ only through the tone.
                Get_Send_pitch_VTree(&p, theirs);
            } else if (position == "[") {
                p.nTone = static_cast<int16_t>(Get_IP_tone_Tree(&p));
                Get_IP_pitch_VTree(&p, ours);
                p.nTone = static_cast<int16_t>(WalkProsodyTree(placeholder::kIPToneTree, field, 11));
                // The leaf is a contour number, and the twelve points of that contour are the
                // prediction.
                const int c = WalkProsodyTree(placeholder::kIPPitchTree, field, 12);
                std::copy(placeholder::kIPContours[c], placeholder::kIPContours[c] + 12, theirs);
            } else {
                p.nTone = static_cast<int16_t>(Get_Nonboundary_tone_Tree(&p));
                Get_Nonboundary_pitch_VTree(&p, ours);
                p.nTone = static_cast<int16_t>(WalkProsodyTree(placeholder::kNonboundaryToneTree, field, 11));
                const int c = WalkProsodyTree(placeholder::kNonboundaryPitchTree, field, 12);
                std::copy(placeholder::kNonboundaryContours[c], placeholder::kNonboundaryContours[c] + 12, theirs);
            }
            for (int k = 0; k < 12; ++k) {
                pitch_ours += (ours[k] - want[k]) * (ours[k] - want[k]);
                pitch_placeholder += (theirs[k] - want[k]) * (theirs[k] - want[k]);
                // Counts single F0 points, twelve to a sample, so the minimum below stands for
                // more than 2000 pitch samples.
                ++points;
            }
        }
    }
    // Fatal checks, because the counts are divisors next, and an average over few samples would
    // say little.
    ASSERT_GT(phones, 5000u);
    ASSERT_GT(points, 12u * 2000);
    const double d_ours = std::sqrt(dur_ours / phones), d_theirs = std::sqrt(dur_placeholder / phones);
    const double p_ours = std::sqrt(pitch_ours / points), p_theirs = std::sqrt(pitch_placeholder / points);
    std::printf("duration error %.0f (placeholder %.0f) x 0.1 ms over %zu phones; pitch error %.1f (placeholder "
                "%.1f) Hz over %zu points\n", d_ours, d_theirs, phones, p_ours, p_theirs, points);
    // The fitted trees must cut the error by more than 30 percent: against a placeholder error of
    // 300, they need to come in under 210.
    EXPECT_LT(d_ours, 0.7 * d_theirs);
    EXPECT_LT(p_ours, 0.7 * p_theirs);
}

}  // namespace
