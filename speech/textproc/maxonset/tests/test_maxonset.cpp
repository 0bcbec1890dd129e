// Maximum-onset syllabification: the table's text and binary forms, and the splits that
// the boundary forms of its keys allow or block. The full comparison with the reference
// runs over the test words (maxonset.matches_reference).
#include <gtest/gtest.h>

#include <mvtp/maxonset.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace {

const char kTable[] =
    "# test table\n"
    "N_a1\nN_a0\nN_i0\nN_o1\nN_a1_i0\n"
    "t\nr\ns\nn\nk\ns_t\ns_t_r\nt_r\nn_WB\n";

struct Syl {
    MVTP_maxonset *t;
    MVTP_array *phones = MVTP_phonearray_new();
    MVTP_dystr *work = MVTP_dystr_new("", 0), *pron = MVTP_dystr_new("", 0);
    explicit Syl(MVTP_maxonset *table) : t(table) {}
    ~Syl() {
        MVTP_maxonset_delete(t);
        MVTP_phonearray_delete(phones);
        MVTP_dystr_delete(work);
        MVTP_dystr_delete(pron);
    }
    // Words as pronunciations, syllabified together; each word's result, " / " between.
    std::string Run(const std::vector<const char *> &words) {
        MVTP_phonearray_clear(phones);
        std::vector<int> starts;
        for (const char *w : words) {
            starts.push_back(MVTP_phonearray_sz(phones));
            MVTP_phone_add_pron(phones, w);
        }
        if (!MVTP_maxonset_syllabify(t, work, phones)) return "(not run)";
        std::string s;
        for (size_t i = 0; i < starts.size(); ++i) {
            MVTP_phone_get_pron(phones, starts[i], pron);
            s += (i ? " / " : "") + std::string(MVTP_dystr_cstr(pron));
        }
        return s;
    }
};

TEST(MaxOnset, TheTextFormSetsTheStressMarkingAndTheLongestKeys) {
    MVTP_maxonset *t = MVTP_deserialise_maxonset(kTable);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stressed, 1);
    EXPECT_EQ(t->maxnucleus, 2);
    EXPECT_EQ(t->maxonset, 3);
    EXPECT_GT(MVTP_dict_lookup_word(t->onsets, "n_WB", 4), 0);
    EXPECT_GT(MVTP_dict_lookup_word(t->nuclei, "a1_i0", 5), 0);
    MVTP_maxonset_delete(t);
    testing::internal::CaptureStdout();
    t = MVTP_deserialise_maxonset("N_a\nN_e1\nt\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Variation in nuclei stress marking\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stressed, 0);
    EXPECT_GT(MVTP_dict_lookup_word(t->nuclei, "e1", 2), 0);  // kept all the same
    MVTP_maxonset_delete(t);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MVTP_maxonset_readtxt("/nonexistent/list"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open file: /nonexistent/list\n");
}

TEST(MaxOnset, TheBinaryFormReadsBackAndACutOneIsRefused) {
    MVTP_maxonset *t = MVTP_deserialise_maxonset(kTable);
    ASSERT_NE(t, nullptr);
    for (int swap : {0, 1}) {
        std::string bytes(static_cast<size_t>(MVTP_maxonset_write_sz(t)), '\0');
        ASSERT_EQ(MVTP_maxonset_write(t, &bytes[0], swap ? &swap : nullptr), bytes.data() + bytes.size());
        for (size_t n = 0; n <= bytes.size(); ++n) {
            FILE *f = fmemopen(&bytes[0], n ? n : 1, "rb");
            MVTP_maxonset *back = n ? MVTP_maxonset_load_limit(f, swap, static_cast<long>(n)) : nullptr;
            std::fclose(f);
            if (n < bytes.size()) {
                EXPECT_EQ(back, nullptr) << n;
                MVTP_maxonset_delete(back);
                continue;
            }
            ASSERT_NE(back, nullptr);
            Syl s(back);
            EXPECT_EQ(s.Run({"s t r a1 n"}), "s_t_r+a1+n|");
        }
    }
    MVTP_maxonset_delete(t);
}

TEST(MaxOnset, PhonesSplitByTheLongestLegalOnsetAndTheBoundaryForms) {
    Syl s(MVTP_deserialise_maxonset(kTable));
    ASSERT_NE(s.t, nullptr);
    struct Case {
        std::vector<const char *> words;
        const char *said;
    } cases[] = {
        {{"a1 s t r a0"}, "a1|s_t_r+a0|"},          // the longest onset wins
        {{"a1 i0 t a0"}, "a1_i0|t+a0|"},            // and the longest nucleus
        {{"a1 k t a0"}, "a1+k|t+a0|"},              // k t is no onset: k stays a coda
        {{"a1 t.r a0"}, "a1+t|r+a0|"},              // a lexicon mark inside t r blocks it
        {{"a1 s t.r a0"}, "a1+s_t|r+a0|"},
        {{"a1 n", "a0"}, "a1|n+ / a0|"},            // n_WB listed: n may start the next word...
        {{"a1 t", "a0"}, "a1+t| / a0|"},            // ...t_WB is not: t stays a coda
        {{"s t r"}, "s_t_r|"},                      // no nucleus: all consonants one onset run
        {{"t"}, "t|"},
        {{"t+"}, "t|"},                             // a single phone of no word: an onset
        {{"k", "a1"}, "k| / a1|"},
    };
    for (const Case &c : cases) EXPECT_EQ(s.Run(c.words), c.said) << c.words[0];
    EXPECT_EQ(MVTP_maxonset_syllabify(nullptr, s.work, s.phones), 0);
    MVTP_phonearray_clear(s.phones);
    EXPECT_EQ(MVTP_maxonset_syllabify(s.t, s.work, s.phones), 1);
}

}  // namespace
