/*
 * Two separate jobs share this code. The first estimates how many vowels each phrase of a search
 * graph holds and writes the weights of a matching table row into that phrase's nodes. It reads
 * the phrase number from `garbage`, the same field it finally overwrites, so all measuring comes
 * before the writing. The second ties grammar words to positions in a word order list, taking over
 * the list's storage, and the resulting binding then rewrites ids and texts in alignment results.
 */
#include "phrase_tuning.h"

#include <math.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "search/phone_table.h"
#include "support/ps_support.h"

namespace {

// Row order matters: the first row is the fallback when no row fits, and an earlier row wins when
// two cost the same.
const TuningRow kTable[] = {
#include "phrase_tuning_table.inc"
};

// Names are compared exactly, including case and length marks. `oe` is listed twice, so the 113
// checked below counts entries, not distinct names; the lookup set merges repeats.
const char* const kVowels[] = {
    "&", "&r", "2", "3:", "3r", "5", ">", "@", "@:", "@~", "@~:", "^", "A", "a", "A:", "a:", "ae", "ae:", "ax",
    "ax:", "ax~", "a~", "a~:", "E", "e", "E:", "e:", "e~", "e~:", "I", "i", "I:", "i:", "ix", "I~", "i~", "i~:",
    "ja", "je", "jo", "ju", "o", "o7", "o7:", "o:", "oe", "oe-T", "oe-T:", "ox", "ox:", "o~", "o~:", "U", "u",
    "u:", "uu", "ux", "ux:", "ux_+:", "u~", "u~:", "W", "W~", "Y", "y", "y:", "&ux", "5e", ">I", ">i", ">u", "@>",
    "@e", "@I", "@ux", "aI", "ai", "ai~", "aj", "AU", "aU", "au", "au~", "aw", "axj", "axj~", "axux", "axw~", "e&",
    "Ei", "eI", "ei", "ej", "ej~", "eu", "ew", "I&", "i&", "iw", "oe", "oey", "oI", "oi", "oj", "oj~", "oU", "ou",
    "ow", "U&", "ui", "uj", "uui", "ux&",
};
static_assert(sizeof(kVowels) / sizeof(kVowels[0]) == 113, "the vowel list has 113 names");

uint32_t TableRows() { return sizeof(kTable) / sizeof(kTable[0]); }
static_assert(sizeof(kTable) / sizeof(kTable[0]) == 80, "the tuning table has 80 rows");

}  // namespace

const TuningRow* tuningTable(uint32_t* count) {
    if (count != nullptr) *count = TableRows();
    return kTable;
}

// Returns 0 for a null graph or a node outside it. A node without a phone name becomes `*?*`,
// which is not in the list, so it counts as no vowel. With the digit removed, `ax1` is looked up
// as `ax`.
int isVowelNode(const SearchGraph* g, Names3* const* names, uint32_t namesCount, uint32_t node) {
    if (g == nullptr || node >= g->nodeCount) return 0;
    const GraphNode& n = g->nodes[node];
    const char* name = names != nullptr && n.model < namesCount && names[n.model] != nullptr
                           ? phones::phoneName(names[n.model], n.key) : nullptr;
    std::string text = name != nullptr ? name : "*?*";
    if (!text.empty() && text.back() >= '0' && text.back() <= '9') text.pop_back();
    static const std::set<std::string> vowels(std::begin(kVowels), std::end(kVowels));
    return vowels.count(text) ? 1 : 0;
}

// True for values 5 above a multiple of 20, such as 5, 25 or -15. Adding 20 before the second
// remainder is needed because C++ remainders of negative numbers are negative or zero.
int isTuningPlaceholder(int16_t value) { return ((value - 5) % 20 + 20) % 20 == 0 ? 1 : 0; }

void tunePhraseGraph(SearchGraph* g, Names3* const* names, uint32_t namesCount, float rate) {
    if (g == nullptr) return;
    uint32_t range = 0;
    while (range < g->nodeCount && !(g->nodes[range].flags & NODE_LABEL)) ++range;
    int32_t phrases = 0;
    for (uint32_t i = 0; i < range; ++i) {
        const GraphNode& n = g->nodes[i];
        // Until tuning, `garbage` holds the negated phrase number, so -3 means phrase 3. One node
        // that breaks this, or whose prior is no placeholder, stops the work before anything is
        // written.
        if (n.garbage >= 0 || !isTuningPlaceholder(n.prior)) return;
        if (-n.garbage > phrases) phrases = -n.garbage;
    }
    // Vowel position: predecessors' positions (a start adds 0) plus this node's vowel,
    // over the number of predecessors; repeated until nothing more can be placed.
    std::vector<double> position(range, 0);
    std::vector<bool> known(range, false);
    // Each pass places nodes whose predecessors are all placed, so node order does not matter.
    // Nodes on a cycle, or behind a label node, are never placed and keep position 0; the loop
    // still ends, as a pass without progress stops it.
    for (bool progress = true; progress;) {
        progress = false;
        for (uint32_t i = 0; i < range; ++i) {
            if (known[i]) continue;
            const GraphNode& n = g->nodes[i];
            double sum = isVowelNode(g, names, namesCount, i);
            bool ready = true;
            for (uint32_t k = 0; k < n.predCount && ready; ++k) {
                const uint32_t p = n.pred[k];
                if (graphSentinel(p) || p >= g->nodeCount) continue;
                if (p >= range || !known[p]) ready = false;
                else sum += position[p];
            }
            if (!ready) continue;
            // With predecessors at 1 and 2 and a vowel here, the position is (1 + 2 + 1) / 2 = 2.
            // A node without predecessors divides by 1.
            position[i] = sum / (n.predCount ? n.predCount : 1);
            known[i] = progress = true;
        }
    }
    std::vector<double> total(size_t(phrases) + 1, 0), ends(size_t(phrases) + 1, 0);
    for (uint32_t i = 0; i < range; ++i) {
        const GraphNode& n = g->nodes[i];
        // A successor index outside the graph marks the end of a phrase. The break counts such a
        // node once, however many of its successors lead out.
        for (uint32_t k = 0; k < n.succCount; ++k)
            if (n.succ[k] >= g->nodeCount) {
                total[-n.garbage] += position[i];
                ends[-n.garbage] += 1;
                break;
            }
    }
    int16_t lowest = kTable[0].vowels, highest = kTable[0].vowels;
    for (const TuningRow& r : kTable) lowest = r.vowels < lowest ? r.vowels : lowest, highest = r.vowels > highest ? r.vowels : highest;
    std::vector<const TuningRow*> chosen(range, &kTable[0]);
    for (uint32_t i = 0; i < range; ++i) {
        const int phrase = -g->nodes[i].garbage;
        // The mean position over the phrase's end nodes, or 0 when it has none. It is rounded half
        // up, so 2.5 gives 3, then clamped to the vowel counts found in the table.
        const double x = ends[phrase] > 0 ? total[phrase] / ends[phrase] : 0;
        int n = static_cast<int>(floor(x + 0.5));
        n = n < lowest ? lowest : n > highest ? highest : n;
        const TuningRow* best = nullptr;
        double bestCost = 0;
        for (const TuningRow& r : kTable) {
            if (r.vowels != n) continue;
            if (rate == 0) {
                if (r.variant == 0) {
                    best = &r;
                    break;
                }
                continue;
            }
            // `phrases` is the highest phrase number in the graph. With 2 phrases and rate 1, a
            // row with r1 1800 and r2 150 costs |1.5 - 1800 * 2 / 3600| = 0.5; the lowest cost
            // wins.
            const double cost = fabs(r.r2 / 100.0 - static_cast<double>(r.r1) * phrases * rate / 3600.0);
            if (best == nullptr || cost < bestCost) best = &r, bestCost = cost;
        }
        chosen[i] = best != nullptr ? best : &kTable[0];
    }
    for (uint32_t i = 0; i < range; ++i) {
        g->nodes[i].garbage = chosen[i]->garbage;
        g->nodes[i].prior = chosen[i]->prior;
        g->nodes[i].durW = static_cast<uint16_t>(chosen[i]->durW);
    }
}

// The list is given up on every path, failures included, so the caller must not use it afterwards.
// Several grammar words may share one list position.
WordOrderBinding* bindWordOrder(const char* const* words, uint32_t count, WordOrder* list, CompileError* error) {
    clearError(error);
    if (words == nullptr || list == nullptr) {
        setError(error, 10, "No parser data structure given");
        wordOrderFree(list);
        return nullptr;
    }
    const auto entry = [list](uint32_t k) -> const char* {
        return list->offsets[k] < list->bytes ? list->words + list->offsets[k] : "";
    };
    auto* b = static_cast<WordOrderBinding*>(DBCalloc(sizeof(WordOrderBinding)));
    b->wordCount = count > 0 ? count - 1 : 0;
    b->positions = static_cast<uint16_t*>(DBCalloc(sizeof(uint16_t) * (b->wordCount ? b->wordCount : 1)));
    std::vector<bool> used(list->count, false);
    for (uint32_t w = 0; w < b->wordCount; ++w) {
        const char* text = words[w] != nullptr ? words[w] : "";
        // Only the part after the first `%` or `%%` is compared: `a%b` and `a%%b` both look for
        // `b`, while a word without `%` is compared whole.
        const char* bare = strchr(text, '%');
        bare = bare != nullptr ? bare + 1 : text;
        if (*bare == '%') ++bare;
        uint32_t found = list->count;
        for (uint32_t k = 0; k < list->count && found == list->count; ++k)
            if (strcmp(entry(k), bare) == 0) found = k;
        if (found == list->count) {
            setError(error, 10, "Right side word id '%s' is not specified in widorder", text);
            wordOrderBindingFree(b);
            wordOrderFree(list);
            return nullptr;
        }
        b->positions[w] = static_cast<uint16_t>(found);
        used[found] = true;
    }
    b->listCount = list->count;
    b->bytes = list->bytes;
    // Ownership moves to the binding; clearing the list's pointers keeps the later `wordOrderFree`
    // from releasing the same storage.
    b->offsets = list->offsets, list->offsets = nullptr;
    b->words = list->words, list->words = nullptr;
    // Every list entry must be used by some grammar word. Since the search stops at the first
    // match, a text repeated in the list also fails here. The error is set before the binding is
    // freed because its text lives there.
    for (uint32_t k = 0; k < b->listCount; ++k)
        if (!used[k]) {
            setError(error, 10, "Right side word id '%s' is not used in grammar",
                     b->offsets[k] < b->bytes ? b->words + b->offsets[k] : "");
            wordOrderBindingFree(b);
            wordOrderFree(list);
            return nullptr;
        }
    wordOrderFree(list);
    return b;
}

void wordOrderBindingFree(WordOrderBinding* b) {
    if (b == nullptr) return;
    DBFree(b->offsets);
    DBFree(b->words);
    DBFree(b->positions);
    DBFree(b);
}

AlignmentList* mapAlignmentToWordOrder(const WordOrderBinding* b, const AlignmentList* words) {
    if (b == nullptr || words == nullptr) return nullptr;
    AlignmentList* out = alignmentCopy(words, 0);
    for (uint32_t k = 0; out != nullptr && k < out->count; ++k) {
        const uint16_t id = out->id[k];
        // Ids outside the binding, and positions without a valid text, leave the copied entry as
        // it was.
        if (id >= b->wordCount || b->positions[id] >= b->listCount || b->offsets[b->positions[id]] >= b->bytes) continue;
        out->id[k] = b->positions[id];
        const char* text = b->words + b->offsets[out->id[k]];
        DBFree(out->text[k]);
        out->text[k] = DBDup(text, static_cast<int64_t>(strlen(text) + 1));
    }
    return out;
}
