// train_lts OUTDIR: trains the US letter-to-sound rule set and the lexical-stress tree
// from festlex-cmu's cmudict-0.4 and writes them, with the held-out word list the
// accuracy test reads, as data files into OUTDIR (lts_rules.inc, stress_tree.inc,
// lts_heldout.txt). Deterministic: the same dictionary always gives the same files, so a
// test reruns it and compares with the committed ones.
//
// Rules: every word's letters are aligned to its phones by hard EM (a letter sounds
// nothing, one phone or two); then, per letter, context rows are kept from the empty
// default up to three letters left and four right, a row only where its most frequent
// output changes what the shorter contexts already give, best gains first, within the
// table's row, context and output limits.
// Stress: a binary tree over eight vowel features grown best split first, with the root
// and the one-vowel branch fixed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "lexicon_sources.h"

namespace {

namespace src = nven::lex::sources;

constexpr int kPhoneCount = 39;
const char* const kPhones[kPhoneCount] = {"aa", "ae", "ah", "ao", "aw", "ay", "b",  "ch", "d",  "dh",
                                          "eh", "er", "ey", "f",  "g",  "hh", "ih", "iy", "jh", "k",
                                          "l",  "m",  "n",  "ng", "ow", "oy", "p",  "r",  "s",  "sh",
                                          "t",  "th", "uh", "uw", "v",  "w",  "y",  "z",  "zh"};
constexpr int kNoPhone = 40;

// Limits of the rule tables.
constexpr size_t kMaxRows = 20480, kMaxLeft = 1743, kMaxRight = 3004, kMaxOutputs = 205;
constexpr size_t kHeldOut = 1000;
constexpr int kMinGain = 2;

// Context lengths in the order the rules are tried.
constexpr int kLevels = 8;
const int kBpasth[kLevels][2] = {{3, 4}, {3, 3}, {2, 3}, {2, 2}, {1, 2}, {1, 1}, {0, 1}, {0, 0}};

struct Word {
    std::string text;
    std::vector<int> phones;  // base phone identities
    std::vector<int> stress;  // per phone: stress digit, -1 for consonants
};

int PhoneId(const std::string& name) {
    for (int i = 0; i < kPhoneCount; ++i)
        if (name == kPhones[i]) return i;
    return -1;
}

bool IsVowelId(int id) {
    static const std::set<int> v = {0, 1, 2, 3, 4, 5, 10, 11, 12, 16, 17, 24, 25, 32, 33};
    return v.count(id) != 0;
}

uint64_t Fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// ---- Alignment -----------------------------------------------------------------------

// An emission: 0 silent, 1..39 one phone, 40 + a * 39 + b two phones.
constexpr int kEmissions = 1 + kPhoneCount + kPhoneCount * kPhoneCount;

std::string EmissionText(int e) {
    if (e == 0) return "";
    if (e <= kPhoneCount) return std::string(" ") + kPhones[e - 1];
    int a = (e - 1 - kPhoneCount) / kPhoneCount, b = (e - 1 - kPhoneCount) % kPhoneCount;
    return std::string(" ") + kPhones[a] + " " + kPhones[b];
}

struct Aligner {
    std::vector<double> score = std::vector<double>(26 * kEmissions, -1e9);
    std::vector<char> allowed = std::vector<char>(kEmissions, 1);

    double& At(int letter, int e) { return score[letter * kEmissions + e]; }

    // Best emission per letter; empty when the phones cannot be aligned.
    std::vector<int> Align(const std::string& w, const std::vector<int>& p) {
        const int n = static_cast<int>(w.size()), m = static_cast<int>(p.size());
        if (m > 2 * n) return {};
        std::vector<double> d((n + 1) * (m + 1), -1e18);
        std::vector<int> back((n + 1) * (m + 1), -1);
        d[0] = 0;
        for (int i = 1; i <= n; ++i) {
            int l = w[i - 1] - 'a';
            for (int j = 0; j <= m; ++j) {
                double best = -1e18;
                int be = -1;
                for (int k = 0; k <= 2 && k <= j; ++k) {
                    double prev = d[(i - 1) * (m + 1) + j - k];
                    if (prev <= -1e17) continue;
                    int e = k == 0 ? 0 : k == 1 ? 1 + p[j - 1] : 1 + kPhoneCount + p[j - 2] * kPhoneCount + p[j - 1];
                    if (!allowed[e]) continue;
                    double s = prev + At(l, e);
                    if (s > best) best = s, be = e;
                }
                d[i * (m + 1) + j] = best;
                back[i * (m + 1) + j] = be;
            }
        }
        if (d[n * (m + 1) + m] <= -1e17) return {};
        std::vector<int> out(n);
        for (int i = n, j = m; i > 0; --i) {
            int e = back[i * (m + 1) + j];
            out[i - 1] = e;
            j -= e == 0 ? 0 : e <= kPhoneCount ? 1 : 2;
        }
        return out;
    }
};

// Per training word: the output text of each letter (padded text positions 8..).
struct Aligned {
    std::string text;
    std::vector<std::string> outputs;
};

std::vector<Aligned> AlignAll(const std::vector<Word>& words) {
    Aligner al;
    // Start from letter-phone co-occurrence.
    std::vector<double> co(26 * kPhoneCount, 1e-3);
    for (const Word& w : words)
        for (char c : w.text)
            for (int p : w.phones) co[(c - 'a') * kPhoneCount + p] += 1.0 / w.phones.size();
    for (int l = 0; l < 26; ++l) {
        double sum = 0;
        for (int p = 0; p < kPhoneCount; ++p) sum += co[l * kPhoneCount + p];
        al.At(l, 0) = std::log(0.15);
        for (int p = 0; p < kPhoneCount; ++p) al.At(l, 1 + p) = std::log(co[l * kPhoneCount + p] / sum);
        for (int a = 0; a < kPhoneCount; ++a)
            for (int b = 0; b < kPhoneCount; ++b)
                al.At(l, 1 + kPhoneCount + a * kPhoneCount + b) = al.At(l, 1 + a) + al.At(l, 1 + b) + std::log(0.02);
    }
    std::vector<std::vector<int>> result(words.size());
    for (int iter = 0; iter < 6; ++iter) {
        std::vector<double> count(26 * kEmissions, 0.0);
        std::vector<double> pairUse(kEmissions, 0.0);
        for (size_t i = 0; i < words.size(); ++i) {
            result[i] = al.Align(words[i].text, words[i].phones);
            for (size_t k = 0; k < result[i].size(); ++k) {
                count[(words[i].text[k] - 'a') * kEmissions + result[i][k]] += 1;
                pairUse[result[i][k]] += 1;
            }
        }
        // Two-phone emissions that stay rare are dropped, which keeps the outputs few.
        for (int e = 1 + kPhoneCount; e < kEmissions; ++e)
            if (pairUse[e] < 40) al.allowed[e] = 0;
        for (int l = 0; l < 26; ++l) {
            double total = 0;
            for (int e = 0; e < kEmissions; ++e) total += count[l * kEmissions + e];
            for (int e = 0; e < kEmissions; ++e)
                al.At(l, e) = std::log((count[l * kEmissions + e] + 0.01) / (total + 0.01 * kEmissions));
        }
    }
    std::vector<Aligned> out;  // one per word; no outputs when it could not be aligned
    for (size_t i = 0; i < words.size(); ++i) {
        Aligned a{words[i].text, {}};
        for (int e : result[i]) a.outputs.push_back(EmissionText(e));
        out.push_back(std::move(a));
    }
    return out;
}

// ---- Rule induction ------------------------------------------------------------------

struct RowKey {
    char c;
    std::string left, right;
    bool operator<(const RowKey& o) const {
        if (c != o.c) return static_cast<unsigned char>(c) < static_cast<unsigned char>(o.c);
        if (left != o.left) return left < o.left;
        return right < o.right;
    }
    bool operator==(const RowKey& o) const { return c == o.c && left == o.left && right == o.right; }
};

struct Instance {
    const std::string* padded;
    int pos;
    std::string out;
    std::string pred;
    int fixedLevel = kLevels;  // the longest fixed row it matches; only longer rows are learnt
};

RowKey KeyAt(const std::string& padded, int pos, int level) {
    return {padded[pos], padded.substr(pos - kBpasth[level][0], kBpasth[level][0]),
            padded.substr(pos + 1, kBpasth[level][1])};
}

// The defaults and the rows that hold by design: level, character, left, right, output.
struct FixedRow {
    int level;
    char c;
    const char* left;
    const char* right;
    const char* out;
};
const FixedRow kFixedRows[] = {
    {7, '\0', "", "", ""},    {7, ' ', "", "", ""},     {7, '\'', "", "", ""},   {7, 'a', "", "", " ae"},
    {7, 'b', "", "", " b"},   {7, 'c', "", "", " k"},   {7, 'd', "", "", " d"},  {7, 'e', "", "", ""},
    {7, 'f', "", "", " f"},   {7, 'g', "", "", ""},     {7, 'h', "", "", ""},    {7, 'i', "", "", " ih"},
    {7, 'j', "", "", " jh"},  {7, 'k', "", "", " k"},   {7, 'l', "", "", " l"},  {7, 'm', "", "", " m"},
    {7, 'n', "", "", " n"},   {7, 'o', "", "", " ah"},  {7, 'p', "", "", " p"},  {7, 'q', "", "", " k"},
    {7, 'r', "", "", " r"},   {7, 's', "", "", " s"},   {7, 't', "", "", " t"},  {7, 'u', "", "", " ah"},
    {7, 'v', "", "", " v"},   {7, 'w', "", "", " w"},   {7, 'x', "", "", " k s"}, {7, 'y', "", "", " iy"},
    {7, 'z', "", "", " z"},
    {6, 'c', "", "h", " ch"}, {6, 'c', "", "e", " s"},  {6, 'c', "", "i", " s"}, {6, 'c', "", "y", " s"},
    {6, 'c', "", "c", ""},    {6, 'c', "", "k", ""},    {6, 'c', "", "q", ""},   {6, 'c', "", "z", ""},
    {0, 'q', "   ", "uali", " k w aa l"},
    {3, ' ', "ye", "  ", " ay"},
    {4, ' ', " ", "f ", " eh"},
    {0, 'f', "   ", "    ", " f"},
};

struct RuleSet {
    std::map<RowKey, std::string> rows;
    std::set<std::string> left, right, outputs;
    bool Fits(const RowKey& k, const std::string& out) const {
        return rows.size() < kMaxRows && (left.count(k.left) || left.size() < kMaxLeft) &&
               (right.count(k.right) || right.size() < kMaxRight) &&
               (outputs.count(out) || outputs.size() < kMaxOutputs);
    }
    void Add(const RowKey& k, const std::string& out) {
        rows[k] = out;
        left.insert(k.left);
        right.insert(k.right);
        outputs.insert(out);
    }
    // The output the rules give at a padded position, as the engine looks it up.
    std::string Lookup(const std::string& padded, int pos) const {
        for (int level = 0; level < kLevels; ++level) {
            auto it = rows.find(KeyAt(padded, pos, level));
            if (it != rows.end()) return it->second;
        }
        return "";
    }
};

std::string Pad(const std::string& w) { return std::string(8, ' ') + w + std::string(8, ' '); }

RuleSet InduceRules(const std::vector<Aligned>& aligned, std::vector<std::string>* padStore) {
    RuleSet rs;
    rs.left.insert("");
    rs.right.insert("");
    rs.outputs.insert("");
    for (const FixedRow& f : kFixedRows) rs.Add({f.c, f.left, f.right}, f.out);
    padStore->reserve(aligned.size());
    std::vector<Instance> inst;
    for (const Aligned& a : aligned) {
        padStore->push_back(Pad(a.text));
        const std::string* p = &padStore->back();
        for (size_t i = 0; i < a.text.size(); ++i) inst.push_back({p, static_cast<int>(8 + i), a.outputs[i], "", kLevels});
    }
    for (Instance& in : inst) {
        in.pred = rs.Lookup(*in.padded, in.pos);
        for (int level = kLevels - 2; level >= 0; --level)
            if (rs.rows.count(KeyAt(*in.padded, in.pos, level))) in.fixedLevel = level;
    }
    for (int level = kLevels - 2; level >= 0; --level) {
        std::map<RowKey, std::vector<Instance*>> groups;
        for (Instance& in : inst)
            if (level < in.fixedLevel) groups[KeyAt(*in.padded, in.pos, level)].push_back(&in);
        struct Candidate {
            long gain;
            RowKey key;
            std::string out;
        };
        std::vector<Candidate> cands;
        for (auto& [key, members] : groups) {
            std::map<std::string, long> counts;
            long kept = 0;
            for (Instance* in : members) {
                ++counts[in->out];
                if (in->out == in->pred) ++kept;
            }
            auto best = counts.begin();
            for (auto it = counts.begin(); it != counts.end(); ++it)
                if (it->second > best->second) best = it;
            long gain = best->second - kept;
            if (gain >= kMinGain) cands.push_back({gain, key, best->first});
        }
        std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.gain > b.gain; });
        for (const Candidate& c : cands) {
            if (!rs.Fits(c.key, c.out)) continue;
            rs.Add(c.key, c.out);
            for (Instance* in : groups[c.key]) in->pred = c.out;
        }
    }
    return rs;
}

// ---- Stress tree ---------------------------------------------------------------------

struct VowelCase {
    std::array<uint8_t, 8> f;
    uint8_t cls;
};

std::vector<VowelCase> StressCases(const std::vector<Word>& words) {
    std::vector<VowelCase> out;
    for (const Word& w : words) {
        std::vector<int> vowels;
        for (size_t i = 0; i < w.phones.size(); ++i)
            if (w.stress[i] >= 0) vowels.push_back(static_cast<int>(i));
        const int m = static_cast<int>(vowels.size());
        for (int v = 0; v < m; ++v) {
            int k = vowels[v];
            auto id = [&](int idx) { return idx < 0 || idx >= m ? kNoPhone : w.phones[vowels[idx]]; };
            VowelCase c;
            c.f = {static_cast<uint8_t>(id(v - 2)), static_cast<uint8_t>(id(v - 1)), static_cast<uint8_t>(w.phones[k]),
                   static_cast<uint8_t>(id(v + 1)), static_cast<uint8_t>(id(v + 2)),
                   static_cast<uint8_t>(k > 0 ? w.phones[k - 1] : kNoPhone),
                   static_cast<uint8_t>(k + 1 < static_cast<int>(w.phones.size()) ? w.phones[k + 1] : kNoPhone),
                   static_cast<uint8_t>(std::min(m, 255))};
            c.cls = static_cast<uint8_t>(w.stress[k]);
            out.push_back(c);
        }
    }
    return out;
}

struct TreeNode {
    int feature = 0;         // 0 leaf, 1..8
    uint64_t set = 0;        // features 1..7: identities answered yes
    int threshold = 0;       // feature 8: yes when the vowel count exceeds it
    int yes = -1, no = -1;
    std::array<int, 3> score{};
    std::vector<int> cases;  // while growing
    bool fixedLeaf = false;
};

bool Answer(const TreeNode& n, const VowelCase& c) {
    if (n.feature == 8) return c.f[7] > n.threshold;
    return (n.set >> c.f[n.feature - 1]) & 1;
}

double Entropy(const std::array<long, 3>& k) {
    double n = static_cast<double>(k[0] + k[1] + k[2]), h = 0;
    for (long x : k)
        if (x) h -= x * std::log(x / n);
    return h;
}

struct Split {
    double gain = 0;
    int feature = 0;
    uint64_t set = 0;
    int threshold = 0;
};

constexpr int kMinLeafCases = 25;

Split BestSplit(const std::vector<VowelCase>& cases, const std::vector<int>& members, int onlyFeature) {
    std::array<long, 3> all{};
    for (int i : members) ++all[cases[i].cls];
    const double h0 = Entropy(all);
    Split best;
    for (int f = 1; f <= 8; ++f) {
        if (onlyFeature && f != onlyFeature) continue;
        if (f == 8) {
            for (int t = 1; t <= 4; ++t) {
                std::array<long, 3> y{}, n{};
                for (int i : members) ++(cases[i].f[7] > t ? y : n)[cases[i].cls];
                long ny = y[0] + y[1] + y[2], nn = n[0] + n[1] + n[2];
                if (ny < kMinLeafCases || nn < kMinLeafCases) continue;
                double g = h0 - Entropy(y) - Entropy(n);
                if (g > best.gain + 1e-9) best = {g, 8, 0, t};
            }
            continue;
        }
        std::array<std::array<long, 3>, 41> per{};
        for (int i : members) ++per[cases[i].f[f - 1]][cases[i].cls];
        for (int ordering = 0; ordering < 3; ++ordering) {
            std::vector<int> vals;
            for (int v = 0; v <= kNoPhone; ++v)
                if (per[v][0] + per[v][1] + per[v][2]) vals.push_back(v);
            auto frac = [&](int v) {
                double n = static_cast<double>(per[v][0] + per[v][1] + per[v][2]);
                return per[v][ordering] / n;
            };
            std::stable_sort(vals.begin(), vals.end(), [&](int a, int b) { return frac(a) < frac(b); });
            std::array<long, 3> y{}, n = {0, 0, 0};
            for (int v : vals)
                for (int k = 0; k < 3; ++k) n[k] += per[v][k];
            uint64_t set = 0;
            for (size_t s = 0; s + 1 < vals.size(); ++s) {
                for (int k = 0; k < 3; ++k) y[k] += per[vals[s]][k], n[k] -= per[vals[s]][k];
                set |= 1ull << vals[s];
                long ny = y[0] + y[1] + y[2], nn = n[0] + n[1] + n[2];
                if (ny < kMinLeafCases || nn < kMinLeafCases) continue;
                double g = h0 - Entropy(y) - Entropy(n);
                if (g > best.gain + 1e-9) best = {g, f, set, 0};
            }
        }
    }
    return best;
}

uint64_t SetOf(std::initializer_list<const char*> names) {
    uint64_t s = 0;
    for (const char* n : names) s |= 1ull << PhoneId(n);
    return s;
}

constexpr size_t kMaxLeaves = 538;

std::vector<TreeNode> GrowTree(const std::vector<VowelCase>& cases) {
    std::vector<TreeNode> t(1);
    for (size_t i = 0; i < cases.size(); ++i) t[0].cases.push_back(static_cast<int>(i));
    auto splitWith = [&](int node, int feature, uint64_t set, int threshold) {
        TreeNode y, n;
        t[node].feature = feature;
        t[node].set = set;
        t[node].threshold = threshold;
        for (int i : t[node].cases) (Answer(t[node], cases[i]) ? y : n).cases.push_back(i);
        t[node].cases.clear();
        t[node].yes = static_cast<int>(t.size());
        t.push_back(std::move(y));
        t[node].no = static_cast<int>(t.size());
        t.push_back(std::move(n));
    };
    // Fixed: the root on this vowel; the AH, ER, IH, IY side asks next about the previous
    // vowel, the other side about the next vowel, and a lone vowel of that side takes the
    // primary stress.
    splitWith(0, 3, SetOf({"ah", "er", "ih", "iy"}), 0);
    const int ahSide = t[0].yes, otherSide = t[0].no;
    Split s = BestSplit(cases, t[ahSide].cases, 2);
    splitWith(ahSide, s.feature, s.set, s.threshold);
    splitWith(otherSide, 4, SetOf({"ah", "aw", "ay", "er", "ih", "iy", "ow", "uh"}), 0);
    const int fewNext = t[otherSide].no;
    splitWith(fewNext, 8, 0, 1);
    t[t[fewNext].no].fixedLeaf = true;
    t[t[fewNext].no].score = {0, 1000, 0};

    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::function<bool(const Item&, const Item&)>> queue(
        [](const Item& a, const Item& b) { return a.first < b.first || (a.first == b.first && a.second > b.second); });
    std::map<int, Split> pending;
    auto consider = [&](int node) {
        if (t[node].fixedLeaf) return;
        Split sp = BestSplit(cases, t[node].cases, 0);
        if (sp.feature == 0) return;
        pending[node] = sp;
        queue.push({sp.gain, node});
    };
    size_t leaves = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].feature == 0) ++leaves, consider(static_cast<int>(i));
    while (leaves < kMaxLeaves && !queue.empty()) {
        int node = queue.top().second;
        queue.pop();
        Split sp = pending[node];
        splitWith(node, sp.feature, sp.set, sp.threshold);
        ++leaves;
        consider(t[node].yes);
        consider(t[node].no);
    }
    for (TreeNode& n : t) {
        if (n.feature != 0 || n.fixedLeaf) continue;
        std::array<long, 3> k{};
        for (int i : n.cases) ++k[cases[i].cls];
        double total = static_cast<double>(k[0] + k[1] + k[2]);
        for (int c = 0; c < 3; ++c) n.score[c] = total > 0 ? static_cast<int>(std::lround(1000.0 * k[c] / total)) : 0;
    }
    return t;
}

// The training words as the rules say them, with the stress of the cmudict vowel each
// rule vowel stands for (0 where it stands for none), so that the tree learns from what
// it will be given.
std::vector<Word> AsTheRulesSayThem(const std::vector<Word>& words, const RuleSet& rs) {
    std::vector<Word> out;
    for (const Word& w : words) {
        const std::string p = Pad(w.text);
        std::vector<std::string> names;
        for (int i = -1; i <= static_cast<int>(w.text.size()); ++i) {
            std::istringstream in(rs.Lookup(p, 8 + i));
            for (std::string t; in >> t;) names.push_back(t);
        }
        // The first post-processing pass, as far as it changes vowels.
        if (!names.empty() && names.back() == "ih") names.back() = "iy";
        std::vector<std::string> merged;
        for (const std::string& n : names) {
            if (!merged.empty() && merged.back() == "ah" && (n == "r" || n == "er")) merged.back() = "er";
            else merged.push_back(n);
        }
        Word r{w.text, {}, {}};
        for (const std::string& n : merged) {
            int id = PhoneId(n);
            if (id < 0) continue;
            r.phones.push_back(id);
        }
        if (r.phones.empty()) continue;
        const size_t R = r.phones.size(), C = w.phones.size();
        std::vector<std::vector<double>> d(R + 1, std::vector<double>(C + 1));
        auto sub = [&](size_t i, size_t j) {
            int a = r.phones[i], b = w.phones[j];
            if (a == b) return 0.0;
            return IsVowelId(a) == IsVowelId(b) ? 1.0 : 2.0;
        };
        for (size_t i = 0; i <= R; ++i) d[i][0] = static_cast<double>(i);
        for (size_t j = 0; j <= C; ++j) d[0][j] = static_cast<double>(j);
        for (size_t i = 1; i <= R; ++i)
            for (size_t j = 1; j <= C; ++j)
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + sub(i - 1, j - 1)});
        r.stress.assign(R, -1);
        for (size_t i = 0; i < R; ++i)
            if (IsVowelId(r.phones[i])) r.stress[i] = 0;
        for (size_t i = R, j = C; i > 0 && j > 0;) {
            if (d[i][j] == d[i - 1][j - 1] + sub(i - 1, j - 1)) {
                if (IsVowelId(r.phones[i - 1]) && w.stress[j - 1] >= 0) r.stress[i - 1] = w.stress[j - 1];
                --i, --j;
            } else if (d[i][j] == d[i - 1][j] + 1) {
                --i;
            } else {
                --j;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// ---- Output --------------------------------------------------------------------------

std::string CChar(char c) {
    if (c == '\0') return "'\\0'";
    if (c == '\'') return "'\\''";
    return std::string("'") + c + "'";
}

std::string CString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::string tmp = path + ".part";
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    if (!f || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "train_lts: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string RulesInc(const RuleSet& rs) {
    std::vector<std::string> left(rs.left.begin(), rs.left.end()), right(rs.right.begin(), rs.right.end());
    std::vector<std::string> outs;
    outs.push_back("");
    for (const std::string& o : rs.outputs)
        if (!o.empty()) outs.push_back(o);
    auto index = [](const std::vector<std::string>& v, const std::string& s) {
        return s.empty() ? 0 : static_cast<int>(std::lower_bound(v.begin() + 1, v.end(), s) - v.begin());
    };
    auto outIndex = [&](const std::string& s) {
        return s.empty() ? 0 : static_cast<int>(std::find(outs.begin(), outs.end(), s) - outs.begin());
    };
    const std::string groups = std::string(1, '\0') + " '" + "abcdefghijklmnopqrstuvwxyz";
    std::string o;
    char line[160];
    o += "// Generated by train_lts from cmudict-0.4; do not edit.\n";
    o += "// US letter-to-sound rule set: contexts, rows by letter, outputs.\n";
    std::snprintf(line, sizeof line, "#define LTS_LCONTEXTS %zu\n#define LTS_RCONTEXTS %zu\n#define LTS_ROWS %zu\n#define LTS_SOUTS %zu\n",
                  left.size(), right.size(), rs.rows.size(), outs.size());
    o += line;
    o += "const char const_lcontext[LTS_LCONTEXTS][4] = {\n";
    for (const std::string& s : left) o += "    " + CString(s) + ",\n";
    o += "};\nconst char const_rcontext[LTS_RCONTEXTS][5] = {\n";
    for (const std::string& s : right) o += "    " + CString(s) + ",\n";
    o += "};\nconst char* const const_sout[LTS_SOUTS] = {\n";
    for (const std::string& s : outs) o += "    " + CString(s) + ",\n";
    std::string li = "const int16_t const_lcontext_index[LTS_ROWS + 1] = {\n";
    std::string ri = "const int16_t const_rcontext_index[LTS_ROWS + 1] = {\n";
    std::string so = "const uint8_t const_sout_index[LTS_ROWS + 1] = {\n";
    std::vector<int> firstRow(groups.size() + 1, -1);
    int row = 0;
    for (const auto& [key, out] : rs.rows) {
        size_t g = groups.find(key.c, 0);
        if (key.c == '\0') g = 0;
        if (firstRow[g] < 0) firstRow[g] = row;
        li += std::to_string(index(left, key.left)) + ",";
        ri += std::to_string(index(right, key.right)) + ",";
        so += std::to_string(outIndex(out)) + ",";
        if (++row % 16 == 0) li += "\n", ri += "\n", so += "\n";
    }
    li += "0\n};\n";
    ri += "0\n};\n";
    so += "0\n};\n";
    o += "};\n" + li + ri + so;
    firstRow[groups.size()] = row;
    for (int g = static_cast<int>(groups.size()) - 1; g >= 0; --g)
        if (firstRow[g] < 0) firstRow[g] = firstRow[g + 1];
    o += "const char const_sin_index_value[29] = {";
    for (size_t g = 0; g < groups.size(); ++g) o += CChar(groups[g]) + (g + 1 < groups.size() ? ", " : "");
    o += "};\nconst int16_t const_sin_index_key[30] = {";
    for (size_t g = 0; g <= groups.size(); ++g) o += std::to_string(firstRow[g]) + (g < groups.size() ? ", " : "");
    o += "};\n";
    return o;
}

std::string TreeInc(const std::vector<TreeNode>& t) {
    std::string o = "// Generated by train_lts from cmudict-0.4; do not edit.\n"
                    "// Lexical-stress tree: feature (0 leaf), identity set or vowel-count threshold,\n"
                    "// yes and no nodes, and the leaf's scores in thousandths.\n";
    o += "#define STRESS_TREE_NODES " + std::to_string(t.size()) + "\n";
    o += "const stStressTreeNode kStressTree[STRESS_TREE_NODES] = {\n";
    char line[160];
    for (const TreeNode& n : t) {
        std::snprintf(line, sizeof line, "    {%d, 0x%llxull, %d, %d, %d, {%d, %d, %d}},\n", n.feature,
                      static_cast<unsigned long long>(n.set), n.threshold, n.yes, n.no, n.score[0], n.score[1],
                      n.score[2]);
        o += line;
    }
    return o + "};\n";
}

// The words the rule stage replaces before the rules run, kept out of held-out words.
const std::set<std::string> kBuiltIn = {"emoticon", "etc", "orion", "wikipedia", "siri", "internet", "website",
                                        "cameras", "yahoo", "ada", "hugo", "lena", "vantrell", "ostrand"};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::map<std::string, src::TagCounts> poslex;
    std::map<std::string, std::vector<src::Pronunciation>> cmu;
    std::string error;
    if (!src::ReadSources(&poslex, &cmu, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    const std::map<std::string, std::string> lexicon = src::FullSizeWords(poslex, cmu, 12000);

    std::map<std::string, Word> words;  // by text without apostrophes; the first wins
    for (const auto& [raw, prons] : cmu) {
        std::string text;
        bool ok = true;
        for (char c : raw) {
            if (c == '\'') continue;
            if (c < 'a' || c > 'z') ok = false;
            text += c;
        }
        if (!ok || text.empty() || text.size() > 30 || words.count(text)) continue;
        Word w{text, {}, {}};
        for (const std::string& ph : prons.front().phones) {
            std::string base;
            int digit = -1;
            for (char c : ph) {
                if (c >= '0' && c <= '2') digit = c - '0';
                else base += static_cast<char>(c - 'A' + 'a');
            }
            int id = PhoneId(base);
            if (id < 0) ok = false;
            w.phones.push_back(id);
            w.stress.push_back(IsVowelId(id) ? std::max(digit, 0) : -1);
        }
        if (ok && !w.phones.empty()) words.emplace(text, std::move(w));
    }

    // Held-out: a fixed choice by hash among words the lexicon lacks.
    std::vector<std::pair<uint64_t, std::string>> pool;
    for (const auto& [text, w] : words) {
        if (lexicon.count(text) || kBuiltIn.count(text) || text.size() < 2) continue;
        if (text.find_first_of("aeiouy") == std::string::npos) continue;
        pool.emplace_back(Fnv(text), text);
    }
    std::sort(pool.begin(), pool.end());
    std::set<std::string> heldOut;
    for (size_t i = 0; i < pool.size() && heldOut.size() < kHeldOut; ++i) heldOut.insert(pool[i].second);

    std::vector<Word> training;
    for (const auto& [text, w] : words)
        if (!heldOut.count(text) && text.size() >= 2) training.push_back(w);

    // Fixed alignments of the rows that hold by design: a final "ye" that rhymes with
    // "bye" is sounded by the blank after the word, an initial "quali" by its q.
    std::vector<Word> toAlign;
    std::vector<std::pair<size_t, int>> special;  // index in toAlign, kind
    for (const Word& w : training) {
        size_t n = w.text.size();
        if (n > 2 && w.text.compare(n - 2, 2, "ye") == 0 && w.phones.back() == PhoneId("ay")) {
            Word cut = w;
            cut.text.resize(n - 2);
            cut.phones.pop_back();
            special.push_back({toAlign.size(), 1});
            toAlign.push_back(cut);
        } else if (w.text.compare(0, 5, "quali") == 0 && w.phones.size() > 4 && w.phones[0] == PhoneId("k") &&
                   w.phones[1] == PhoneId("w") && w.phones[2] == PhoneId("aa") && w.phones[3] == PhoneId("l")) {
            Word cut = w;
            cut.text = w.text.substr(4);
            cut.phones.erase(cut.phones.begin(), cut.phones.begin() + 4);
            special.push_back({toAlign.size(), 2});
            toAlign.push_back(cut);
        } else {
            toAlign.push_back(w);
        }
    }
    std::vector<Aligned> aligned;
    {
        std::vector<Aligned> raw = AlignAll(toAlign);
        std::map<size_t, int> kind(special.begin(), special.end());
        for (size_t i = 0; i < raw.size(); ++i) {
            Aligned& a = raw[i];
            if (a.outputs.empty()) continue;
            auto it = kind.find(i);
            int k = it == kind.end() ? 0 : it->second;
            if (k == 1) {
                a.text += "ye";
                a.outputs.push_back("");
                a.outputs.push_back("");
            } else if (k == 2) {
                a.text = "qual" + a.text;
                a.outputs.insert(a.outputs.begin(), {" k w aa l", "", "", ""});
            }
            aligned.push_back(std::move(a));
        }
    }
    std::vector<std::string> padded;
    RuleSet rs = InduceRules(aligned, &padded);

    std::vector<VowelCase> cases = StressCases(AsTheRulesSayThem(training, rs));
    {
        std::vector<VowelCase> ref = StressCases(training);
        cases.insert(cases.end(), ref.begin(), ref.end());
    }
    std::vector<TreeNode> tree = GrowTree(cases);

    std::string held;
    for (const std::string& w : heldOut) held += w + "\n";
    if (!WriteFile(dir + "/lts_rules.inc", RulesInc(rs)) || !WriteFile(dir + "/stress_tree.inc", TreeInc(tree)) ||
        !WriteFile(dir + "/lts_heldout.txt", held))
        return 1;

    // How the raw rules do on the held-out words (phones only, before the later stages).
    long errors = 0, total = 0, exact = 0;
    for (const std::string& text : heldOut) {
        const Word& w = words.at(text);
        std::string p = Pad(text);
        std::vector<std::string> got;
        for (int i = -1; i <= static_cast<int>(text.size()); ++i) {
            std::string out = rs.Lookup(p, 8 + i);
            for (size_t a = 0, b; a < out.size(); a = b) {
                a = out.find_first_not_of(' ', a);
                if (a == std::string::npos) break;
                b = out.find(' ', a);
                if (b == std::string::npos) b = out.size();
                got.push_back(out.substr(a, b - a));
            }
        }
        std::vector<std::string> ref;
        for (int id : w.phones) ref.push_back(kPhones[id]);
        std::vector<size_t> d(ref.size() + 1);
        for (size_t j = 0; j <= ref.size(); ++j) d[j] = j;
        for (size_t i = 1; i <= got.size(); ++i) {
            size_t diag = d[0];
            d[0] = i;
            for (size_t j = 1; j <= ref.size(); ++j) {
                size_t up = d[j];
                d[j] = std::min({d[j] + 1, d[j - 1] + 1, diag + (got[i - 1] == ref[j - 1] ? 0 : 1)});
                diag = up;
            }
        }
        errors += static_cast<long>(d[ref.size()]);
        total += static_cast<long>(ref.size());
        exact += d[ref.size()] == 0;
    }
    std::printf("rules %zu, left %zu, right %zu, outputs %zu; tree %zu nodes; %zu aligned words\n", rs.rows.size(),
                rs.left.size(), rs.right.size(), rs.outputs.size(), tree.size(), aligned.size());
    std::printf("held-out raw rules: phone error %.2f%%, words right %.1f%%\n", 100.0 * errors / total,
                100.0 * exact / heldOut.size());
    return 0;
}
