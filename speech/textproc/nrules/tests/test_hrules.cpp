// The expansion routines: number readings against num2words, and the order and agreement
// rules of each routine on small tables.
#include "nrules_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace nrules_test;

namespace {

// Group edges and a seeded sweep of 0 to 999,999.
std::vector<int> Numbers() {
    std::vector<int> v;
    for (int n = 0; n <= 1200; ++n) v.push_back(n);
    for (int base : {1000, 2000, 10000, 20000, 100000, 101000, 200000, 999000})
        for (int d : {0, 1, 2, 9, 10, 11, 15, 19, 20, 21, 99, 100, 101, 110, 200, 999}) v.push_back(base + d);
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<int> any(0, 999999);
    for (int i = 0; i < 4000; ++i) v.push_back(any(rng));
    v.push_back(999999);
    return v;
}

// Russian thousands agree with their count: a rule set reads the count with the feminine
// table and takes the noun form that the count's category asks for.
std::string Russian(MVTP_nrules *s, int n) {
    MVTP_hrule_ctx ctx{s, nullptr, -1};
    std::string r;
    auto add = [&](const std::string &w) {
        if (w.empty()) return;
        if (!r.empty()) r += ' ';
        r += w;
    };
    if (n >= 1000) {
        add(Reading(s, "H:numbers_ru", std::to_string(n / 1000), {{"gender", "fem"}}, &ctx));
        add(Reading(s, "H:types_ru", std::to_string(n / 1000), {{"typ", "thousand"}}, &ctx));
        if (n % 1000) add(Reading(s, "H:numbers_ru", std::to_string(n % 1000), {}, &ctx));
    } else {
        add(Reading(s, "H:numbers_ru", std::to_string(n), {}, &ctx));
    }
    return r;
}

}  // namespace

TEST(NumberReading, MatchesNum2words) {
    ASSERT_TRUE(testsupport::ProgramInstalled("/usr/bin/python3"));
    Set es = FromFile("numbers_es.xml"), it = FromFile("numbers_it.xml"), pt = FromFile("numbers_pt.xml"),
        ru = FromFile("numbers_ru.xml");
    ASSERT_TRUE(es && it && pt && ru);
    testsupport::ScratchDir dir;
    std::string path = dir.path() + "/readings.tsv";
    {
        std::ofstream f(path);
        for (int n : Numbers()) {
            std::string t = std::to_string(n);
            f << "es\t" << n << '\t' << Reading(es.get(), "H:number", t) << '\n';
            f << "it\t" << n << '\t' << Reading(it.get(), "H:number", t) << '\n';
            f << "pt\t" << n << '\t' << Reading(pt.get(), "H:number_pt", t) << '\n';
            f << "ru\t" << n << '\t' << Russian(ru.get(), n) << '\n';
        }
    }
    std::string out = testsupport::CommandOutput("/usr/bin/python3 " + std::string(SOURCE_DIR) +
                                                 "/num2words_check.py " + path + " 2>&1");
    EXPECT_EQ(out, "0 mismatches\n");
}
