// A writer of compact lookups from key/value pairs: byte-pair tables and a Huffman tree
// for keys and for values, entries sorted by key and grouped in blocks by index key. The
// database builder writes compressed lexicons with it; the lookup's tests check the reader
// against it.
#pragma once

#include <mvtp/bpcomp.h>
#include <mvtp/dict.h>
#include <mvtp/dystr.h>
#include <mvtp/strutil.h>

#include <algorithm>
#include <map>
#include <memory>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace mvtp {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A Huffman code over symbol frequencies, laid out with the root at node 0.
struct Huffman {
    std::vector<MVTP_complkp_node> nodes;
    std::map<int, std::string> code;  // symbol -> bits

    explicit Huffman(const std::map<int, int> &freq) {
        struct Tree {
            int weight, symbol;
            std::shared_ptr<Tree> left, right;
        };
        auto later = [](const std::shared_ptr<Tree> &a, const std::shared_ptr<Tree> &b) {
            return a->weight != b->weight ? a->weight > b->weight : a->symbol > b->symbol;
        };
        std::priority_queue<std::shared_ptr<Tree>, std::vector<std::shared_ptr<Tree>>, decltype(later)> q(later);
        for (auto [s, w] : freq) q.push(std::make_shared<Tree>(Tree{w, s, nullptr, nullptr}));
        while (q.size() > 1) {
            auto a = q.top();
            q.pop();
            auto b = q.top();
            q.pop();
            q.push(std::make_shared<Tree>(Tree{a->weight + b->weight, 1000, a, b}));
        }
        // Breadth first, so every child index is above its parent's and the root is 0.
        std::vector<std::pair<std::shared_ptr<Tree>, std::string>> order{{q.top(), ""}};
        for (size_t i = 0; i < order.size(); ++i) {
            auto [t, bits] = order[i];
            if (!t->left) {
                nodes.push_back({0, 0, t->symbol});
                code[t->symbol] = bits;
            } else {
                nodes.push_back({static_cast<int>(order.size()), static_cast<int>(order.size()) + 1, 0});
                order.push_back({t->left, bits + "0"});
                order.push_back({t->right, bits + "1"});
            }
        }
    }
};

// Builds a compact lookup from pairs: byte-pair tables and Huffman trees for keys and for
// values, entries sorted by key and grouped in blocks by index key.
class ComplkpBuilder {
public:
    ComplkpBuilder(Pairs pairs, int spec) : pairs_(std::move(pairs)), spec_(spec) {
        std::stable_sort(pairs_.begin(), pairs_.end(), [this](const auto &a, const auto &b) {
            std::string ia = IndexKey(a.first), ib = IndexKey(b.first);
            return ia != ib ? ia < ib : a.first < b.first;
        });
        // The string lists in the pairs' order, pushed from the last pair on: appending walks
        // the whole list each time, which took minutes for a lexicon of 300,000 entries.
        MVTP_list *keys = MVTP_strlist_new(), *values = MVTP_strlist_new();
        for (auto p = pairs_.rbegin(); keys && values && p != pairs_.rend(); ++p) {
            keys = MVTP_strlist_push(keys, p->first.c_str(), -1);
            values = MVTP_strlist_push(values, p->second.c_str(), -1);
        }
        // The table builder reports its progress on standard output; callers that show
        // their own output silence it around the construction.
        ktab_ = MVTP_bpcomp_create_table(keys);
        vtab_ = MVTP_bpcomp_create_table(values);
        MVTP_bpcomp_strings_delete(keys);
        MVTP_bpcomp_strings_delete(values);
    }
    ~ComplkpBuilder() {
        MVTP_bpcomp_delete(ktab_);
        MVTP_bpcomp_delete(vtab_);
    }

    std::string IndexKey(const std::string &key) const {
        if (spec_ <= 256) return key.substr(0, static_cast<size_t>(spec_));
        int bits = std::min(spec_ - 256, 32);
        unsigned char out[4];
        MVTP_hash_function(key.data(), static_cast<int>(key.size()), out, bits);
        return std::string(reinterpret_cast<char *>(out), static_cast<size_t>((bits + 7) / 8));
    }

    // The lookup, or null when a table could not be built or an entry does not fit its
    // length byte. maxval_cut lowers the stored maximum value length (tests provoke the
    // decoder's bound with it).
    MVTP_complkp *Build(int maxval_cut = 0) {
        if (!ktab_ || !vtab_) return nullptr;
        std::vector<std::string> kcodes, vcodes;
        std::map<int, int> kfreq, vfreq;
        int maxkey = 0, maxval = 0;
        char buf[1024];
        for (auto &[k, v] : pairs_) {
            if (k.size() >= sizeof buf || v.size() >= sizeof buf) return nullptr;
            kcodes.push_back(MVTP_bpcomp_encode(ktab_, k.c_str(), buf));
            std::string vc = MVTP_bpcomp_encode(vtab_, v.c_str(), buf);
            vc.push_back('\0');  // symbol 0 is the literal zero byte that ends a value
            vcodes.push_back(vc);
            for (unsigned char s : kcodes.back()) kfreq[s]++;
            for (unsigned char s : vcodes.back()) vfreq[s]++;
            maxkey = std::max(maxkey, static_cast<int>(k.size()));
            maxval = std::max(maxval, static_cast<int>(v.size()) + 1);
        }
        Huffman kh(kfreq), vh(vfreq);
        std::string data;
        std::vector<std::pair<std::string, int>> blocks;
        for (size_t i = 0; i < pairs_.size(); ++i) {
            std::string bits;
            for (unsigned char s : kcodes[i]) bits += kh.code[s];
            for (unsigned char s : vcodes[i]) bits += vh.code[s];
            std::string bytes((bits.size() + 7) / 8, '\0');
            for (size_t b = 0; b < bits.size(); ++b) {
                if (bits[b] == '1') bytes[b / 8] = static_cast<char>(bytes[b / 8] | (0x80 >> (b % 8)));
            }
            std::string ik = IndexKey(pairs_[i].first);
            if (blocks.empty() || blocks.back().first != ik) blocks.push_back({ik, static_cast<int>(data.size())});
            if (bytes.size() + 1 > 255 || pairs_[i].first.size() > 255) return nullptr;
            data.push_back(static_cast<char>(bytes.size() + 1));
            data.push_back(static_cast<char>(pairs_[i].first.size()));
            data += bytes;
        }
        MVTP_complkp *c = MVTP_complkp_new();
        std::vector<unsigned char> copy(data.begin(), data.end());
        if (!c || MVTP_complkp_init(c, copy.data(), static_cast<int>(copy.size()), ktab_->nterm, vtab_->nterm,
                                    static_cast<int>(kh.nodes.size()), static_cast<int>(vh.nodes.size()), maxkey,
                                    maxval - maxval_cut, static_cast<int>(blocks.size()), 1) != 1) {
            MVTP_complkp_delete(c);
            return nullptr;
        }
        for (int s = 0; s < 256; ++s) {
            MVTP_complkp_setbpdeck(c, s, ktab_->first[s], ktab_->second[s]);
            MVTP_complkp_setbpdecv(c, s, vtab_->first[s], vtab_->second[s]);
        }
        for (size_t n = 0; n < kh.nodes.size(); ++n) {
            MVTP_complkp_sethdeck(c, static_cast<int>(n), kh.nodes[n].left, kh.nodes[n].right, kh.nodes[n].symbol);
        }
        for (size_t n = 0; n < vh.nodes.size(); ++n) {
            MVTP_complkp_sethdecv(c, static_cast<int>(n), vh.nodes[n].left, vh.nodes[n].right, vh.nodes[n].symbol);
        }
        for (auto &[ik, offset] : blocks) {
            if (MVTP_complkp_setidx(c, ik.c_str(), spec_, offset) != 1) {
                MVTP_complkp_delete(c);
                return nullptr;
            }
        }
        return c;
    }

    const Pairs &pairs() const { return pairs_; }

private:
    Pairs pairs_;
    int spec_;
    MVTP_bpcomp *ktab_ = nullptr;
    MVTP_bpcomp *vtab_ = nullptr;
};

}  // namespace mvtp
