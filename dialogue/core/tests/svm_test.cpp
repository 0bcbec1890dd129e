// The support-vector classifiers against libsvm's own tools: predictions equal what
// svm-predict prints for the same vectors and models, and the database model reader
// equals libsvm's file reader.
#include <dialogue/name_tables.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_create.h>
#include <libsvm/svm.h>
#include <platform/test_support.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "classify_fixture.h"

namespace {

// The same trained classifier in two forms: the row the library reads by name and the files
// libsvm's tools read. `file` is a stem, so "domain" leads to domain.model and domain.test in
// SVM_DIR, and to domain.out in a scratch directory.
struct Model {
    const char* resource;  // row of table SVM
    const char* file;      // what svm-train wrote
};
// Both halves of an entry must come from the same training run, or the comparisons mean nothing.
// An added entry also needs a .test file with at least ten vectors.
const Model kModels[] = {
    {"total.domain.model", "domain"}, {"dial_act.action.model", "dial_act"}, {"mobile.action.model", "mobile"}};

std::string SvmFile(const std::string& name) { return std::string(SVM_DIR) + "/" + name; }

// The feature numbers of each line of a libsvm data file.
std::vector<std::vector<int>> Vectors(const std::string& path) {
    // Only the part before each colon is kept, because svm_main_nofile takes feature numbers
    // without values: "5 3:1 8:1" gives {3, 8}. The data files therefore have to use the value
    // that call gives a present feature. A file that cannot be opened gives an empty list, which
    // callers check for where they need vectors.
    std::vector<std::vector<int>> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string w;
        words >> w;  // the target label
        std::vector<int> v;
        while (words >> w) v.push_back(std::stoi(w.substr(0, w.find(':'))));
        // A line without features still adds an empty vector, so the position in the result stays
        // equal to the line's position in the file.
        out.push_back(v);
    }
    return out;
}

// Prints six significant digits, the form svm-predict uses for its probabilities, so results can
// be compared as text: 0.87654321 becomes "0.876543". Differences beyond the sixth digit do not
// count.
std::string Format(double value) {
    char text[64];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

using Svm = Classifying;

TEST_F(Svm, PredictionsEqualSvmPredict) {
    testsupport::ScratchDir tmp;
    for (const Model& m : kModels) {
        const std::string test = SvmFile(std::string(m.file) + ".test");
        const std::string out = tmp.Path(std::string(m.file) + ".out");
        // With -b 1 the tool writes class probabilities after each label, preceded by a header
        // line. Its accuracy report goes to the standard output and is discarded.
        ASSERT_EQ(testsupport::RunCommand(Quote(SVM_PREDICT_PROGRAM) + " -b 1 " + Quote(test) + " " +
                                          Quote(SvmFile(std::string(m.file) + ".model")) + " " + Quote(out) +
                                          " > /dev/null"),
                  0);
        std::ifstream printed(out);
        std::string header;
        std::getline(printed, header);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test. The header has to be taken off here so that the next line read belongs to
        // vector 0.
        ASSERT_EQ(header.rfind("labels ", 0), 0u) << header;
        const auto vectors = Vectors(test);
        // Without a lower bound, a missing or empty data file would let the loop below pass with
        // nothing compared.
        ASSERT_GE(vectors.size(), 10u);
        for (size_t i = 0; i < vectors.size(); ++i) {
            std::string line;
            ASSERT_TRUE(std::getline(printed, line));
            std::istringstream words(line);
            int expected_label;
            words >> expected_label;
            std::string best, p;
            double best_value = -1;
            // Keeps the text of the largest probability as printed. For "2 0.1 0.25 0.65" the
            // label is 2 and `best` ends as "0.65"; starting from -1 lets even a printed 0 be
            // taken.
            while (words >> p) {
                if (std::stod(p) > best_value) {
                    best_value = std::stod(p);
                    best = p;
                }
            }
            // These start values are not plausible answers, so an output the call leaves unwritten
            // shows up as a mismatch. The label avoids -1 because an overlong vector really yields
            // that.
            int label = -2;
            double probability = -1;
            ASSERT_EQ(svm_main_nofile(m.resource, vectors[i].data(), static_cast<int>(vectors[i].size()), &label,
                                      &probability),
                      1);
            EXPECT_EQ(label, expected_label) << m.file << " vector " << i;
            EXPECT_EQ(Format(probability), best) << m.file << " vector " << i;
        }
    }
}

TEST_F(Svm, DatabaseReaderEqualsLibsvmReader) {
    for (const Model& m : kModels) {
        // The first reader takes the name of a table row, the second a file path. Both results are
        // plain svm_model objects owned by the test, and libsvm's own destroy function frees them
        // both.
        svm_model* ours = qze::svm_load_model(m.resource);
        svm_model* theirs = ::svm_load_model(SvmFile(std::string(m.file) + ".model").c_str());
        ASSERT_NE(ours, nullptr) << m.resource;
        ASSERT_NE(theirs, nullptr);
        EXPECT_EQ(ours->param.svm_type, theirs->param.svm_type);
        EXPECT_EQ(ours->param.kernel_type, theirs->param.kernel_type);
        // The class count and the vector count bound every loop below, so a difference has to end
        // the test here, before the arrays of either model are indexed.
        ASSERT_EQ(ours->nr_class, theirs->nr_class);
        ASSERT_EQ(ours->l, theirs->l);
        // free_sv tells svm_free_and_destroy_model whether the vector storage belongs to the
        // model, so it decides what is released at the end of this pass.
        EXPECT_EQ(ours->free_sv, theirs->free_sv);
        // libsvm trains one decision function for each pair of classes, and rho, probA and probB
        // hold one number per pair: 3 classes give 3 pairs, 5 give 10.
        const int k = ours->nr_class, pairs = k * (k - 1) / 2;
        for (int i = 0; i < pairs; ++i) {
            EXPECT_EQ(ours->rho[i], theirs->rho[i]);
            EXPECT_EQ(ours->probA[i], theirs->probA[i]);
            EXPECT_EQ(ours->probB[i], theirs->probB[i]);
        }
        for (int i = 0; i < k; ++i) {
            EXPECT_EQ(ours->label[i], theirs->label[i]);
            EXPECT_EQ(ours->nSV[i], theirs->nSV[i]);
        }
        for (int i = 0; i < ours->l; ++i) {
            // Each support vector takes part in the k - 1 pairs that include its class, so there
            // are k - 1 rows of coefficients, indexed by row first and vector second.
            for (int c = 0; c < k - 1; ++c) EXPECT_EQ(ours->sv_coef[c][i], theirs->sv_coef[c][i]) << i;
            const svm_node* a = ours->SV[i];
            const svm_node* b = theirs->SV[i];
            // The walk stops at the end of the shorter vector. If one holds 1, 3 and the other
            // only 1, it stops at 3 against -1, and the check after the loop reports the
            // difference in length.
            for (; a->index != -1 && b->index != -1; ++a, ++b) {
                EXPECT_EQ(a->index, b->index);
                EXPECT_EQ(a->value, b->value);
            }
            EXPECT_EQ(a->index, b->index) << "vector " << i << " ends elsewhere";
        }
        svm_free_and_destroy_model(&ours);
        svm_free_and_destroy_model(&theirs);
    }
}

// The parse of a model is reused only for the same bytes: whatever the database holds at a
// classification is what predicts, each time, across replacements and restorations.
TEST_F(Svm, AStoredModelReplacedBetweenClassificationsIsSeenAtOnce) {
    const auto vectors = Vectors(SvmFile("domain.test"));
    ASSERT_FALSE(vectors.empty());
    const std::vector<int>& v = vectors[0];
    // Resetting both outputs before each call keeps an earlier answer from satisfying a check
    // after a call that wrote nothing.
    const auto classify = [&](const char* name, int& label, double& probability) {
        label = -2;
        probability = -1;
        return svm_main_nofile(name, v.data(), static_cast<int>(v.size()), &label, &probability);
    };
    int domain_label, act_label, label;
    double domain_probability, act_probability, probability;
    ASSERT_EQ(classify("total.domain.model", domain_label, domain_probability), 1);
    ASSERT_EQ(classify("dial_act.action.model", act_label, act_probability), 1);
    // The replacement can be noticed only if the two models answer differently for this vector;
    // with equal probabilities a stale parse would pass unseen.
    ASSERT_NE(Format(domain_probability), Format(act_probability));

    // The row keeps its name and only its bytes change, so a reader that recognised a model by
    // name alone would go on using the old one.
    const std::string copy = "UPDATE SVM SET model = (SELECT model FROM SVM WHERE name = '%s') "
                             "WHERE name = 'total.domain.model'";
    const auto store = [&](const char* from) {
        char sql[256];
        snprintf(sql, sizeof(sql), copy.c_str(), from);
        Exec(sql);
    };
    const auto predicts = [&](int want_label, double want_probability) {
        ASSERT_EQ(classify("total.domain.model", label, probability), 1);
        EXPECT_EQ(label, want_label);
        EXPECT_EQ(Format(probability), Format(want_probability));
    };
    // The original bytes are set aside for the restoration further down. A temporary table is
    // visible only to the connection that created it, so all these statements must run on the same
    // one.
    Exec("CREATE TEMP TABLE kept AS SELECT model FROM SVM WHERE name = 'total.domain.model'");
    store("dial_act.action.model");
    predicts(act_label, act_probability);
    store("noprob.domain.model");
    // A row whose model cannot be used makes the call return 0; the parse that predicted just
    // before must not answer in its place.
    EXPECT_EQ(classify("total.domain.model", label, probability), 0);
    // Forty characters of a model's text end inside its header, before the SV section, so there is
    // nothing complete to parse.
    Exec("UPDATE SVM SET model = substr(model, 1, 40) WHERE name = 'total.domain.model'");
    EXPECT_EQ(classify("total.domain.model", label, probability), 0);
    Exec("UPDATE SVM SET model = (SELECT model FROM kept) WHERE name = 'total.domain.model'");
    predicts(domain_label, domain_probability);
    Exec("DELETE FROM SVM WHERE name = 'total.domain.model'");
    // With the row gone the call fails, although a parse of those very bytes was used a moment
    // earlier.
    EXPECT_EQ(classify("total.domain.model", label, probability), 0);
}

// Two engines' threads classify at once: each read brings its own reference to the shared
// parse, and a model the other thread's reads push out of the kept set stays whole while held.
TEST_F(Svm, TwoThreadsShareParsedModels) {
    const auto vectors = Vectors(SvmFile("domain.test"));
    ASSERT_FALSE(vectors.empty());
    std::vector<svm_node> x;
    for (int index : vectors[0]) x.push_back({index, 1.0});
    // libsvm finds the end of a sparse vector by the index -1, so prediction would run past the
    // array without this entry.
    x.push_back({-1, 0.0});
    std::vector<std::string> names = {"total.domain.model", "dial_act.action.model", "mobile.action.model"};
    // More distinct models than are kept: copies of the domain model whose bytes differ in
    // trailing spaces after the vectors, which the reader never reaches.
    for (int n = 1; n <= 24; ++n) {
        names.push_back("copy" + std::to_string(n) + ".model");
        // Copy n gets n trailing spaces, so no two copies have equal bytes and none can share
        // another's parse. With the three real models that makes 27 names.
        Exec("INSERT INTO SVM SELECT '" + names.back() + "', model || '" + std::string(n, ' ') +
             "' FROM SVM WHERE name = 'total.domain.model'");
    }
    // The reference answers come from separate parses made on one thread. Both vectors are
    // complete before the second thread starts and are only read from then on.
    std::vector<double> expected;
    for (const std::string& name : names) {
        svm_model* fresh = qze::svm_load_model(name.c_str());
        ASSERT_NE(fresh, nullptr) << name;
        expected.push_back(svm_predict(fresh, x.data()));
        svm_free_and_destroy_model(&fresh);
    }
    std::atomic<int> wrong{0};
    const auto run = [&](size_t first) {
        for (size_t i = 0; i < 3 * names.size(); ++i) {
            // Stepping by 7 through 27 names, which share no factor, visits every name once in 27
            // steps, so the 81 steps make three full rounds. One thread goes 0, 7, 14, 21, 1 and
            // the other 5, 12, 19, 26, 6, which keeps them mostly on different models.
            const size_t m = (first + i * 7) % names.size();
            const svm_model* model = qze::svm_acquire_model(names[m].c_str());
            if (!model || svm_predict(model, x.data()) != expected[m]) ++wrong;
            // The reference is given back only after the prediction, since the shared parse may be
            // used only while it is held.
            qze::svm_release_model(model);
        }
    };
    std::thread other(run, 5);
    run(0);
    // The join has to come before the count is read, and before the locals that the lambda
    // captured by reference go out of scope.
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Reads a stream that fails once `good` bytes have been read.
ssize_t FailingRead(void* cookie, char* buffer, size_t size) {
    auto* left = static_cast<std::string*>(cookie);
    // Returning 0 would look like an ordinary end of file; -1 makes stdio set the stream's error
    // state, which is the condition under test.
    if (left->empty()) {
        errno = EIO;
        return -1;
    }
    // stdio asks for a whole buffer at a time, usually more than is left, so the good bytes go out
    // as a short read and the failure comes with the next request.
    const size_t n = std::min(size, left->size());
    memcpy(buffer, left->data(), n);
    left->erase(0, n);
    return static_cast<ssize_t>(n);
}

// The stream reads directly from the string's own buffer, so `text` must outlive it; opened for
// reading, it never writes through the cast pointer. The caller owns the returned model.
svm_model* ReadText(const std::string& text) {
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    svm_model* model = qze::svm_read_model(stream);
    fclose(stream);
    return model;
}

TEST(SvmModelText, DamagedModelsGiveNoModel) {
    // The header is consistent in itself: 3 classes need 3 values in rho, probA and probB, and the
    // class counts 1 + 1 + 0 add up to total_sv 2. Cases that append to it are therefore damaged
    // only in their vectors.
    const std::string head = "svm_type c_svc\nkernel_type linear\nnr_class 3\ntotal_sv 2\nrho 0.1 0.2 0.3\n"
                             "label 0 1 2\nprobA 1 2 3\nprobB 1 2 3\nnr_sv 1 1 0\nSV\n";
    svm_model* good = ReadText(head + "0.5 -0.5 1:1 3:1\n1 2 2:1\n");
    ASSERT_NE(good, nullptr);
    // Each line starts with nr_class - 1 = 2 coefficients. In "1 2 2:1" the numbers 1 and 2 are
    // coefficients, and the vector is just feature 2 followed by the end mark.
    EXPECT_EQ(good->SV[1][0].index, 2);
    EXPECT_EQ(good->SV[1][1].index, -1);
    svm_free_and_destroy_model(&good);

    // Each text breaks a rule the reader has to enforce. The negative class count matters because
    // -7 * -8 / 2 is 28, so the number of pairs alone looks valid.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a missing coefficient", head + "0.5 -0.5 1:1\n1\n"},
        {"a vector without coefficients", head + "0.5 -0.5 1:1\n\n"},
        {"an unknown header word", "svm_type c_svc\nkernel_type linear\nweights 3\n"},
        {"an unknown svm type", "svm_type d_svc\n"},
        {"an unknown kernel", "svm_type c_svc\nkernel_type cubic\n"},
        {"fewer vectors than total_sv", head + "0.5 -0.5 1:1\n"},
        {"class counts that do not sum to total_sv", "svm_type c_svc\nkernel_type linear\nnr_class 2\n"
                                                     "total_sv 1\nrho 0\nlabel 0 1\nnr_sv 5 5\nSV\n1 1:1\n"},
        {"a table before the class count", "svm_type c_svc\nrho 1\nnr_class 2\n"},
        {"a truncated table", "svm_type c_svc\nkernel_type linear\nnr_class 3\nrho 0.1"},
        {"a header without SV", "svm_type c_svc\nkernel_type linear\nnr_class 2\n"},
        {"a precomputed kernel", "svm_type c_svc\nkernel_type precomputed\nnr_class 2\ntotal_sv 1\nrho 0\n"
                                 "label 0 1\nnr_sv 1 0\nSV\n1 0:900000\n"},
        {"a negative class count", "svm_type c_svc\nnr_class -7\n"},
    };
    for (const auto& c : cases) {
        svm_model* model = ReadText(c.text);
        EXPECT_EQ(model, nullptr) << c.what;
        if (model) svm_free_and_destroy_model(&model);
    }

    std::string left = head + "0.5 -0.5 1:1 3:1\n";  // the stream fails before the last vector
    // The fields are read, write, seek and close. With no close function, fclose leaves the cookie
    // alone, which suits a local string that must outlive the stream.
    const cookie_io_functions_t io = {FailingRead, nullptr, nullptr, nullptr};
    FILE* failing = fopencookie(&left, "r", io);
    EXPECT_EQ(qze::svm_read_model(failing), nullptr);
    fclose(failing);
}

TEST_F(Svm, FilePathPredictsLikeSvmPredictAndSurvivesBadInput) {
    testsupport::ScratchDir tmp;
    const std::string test = SvmFile("domain.test");
    const std::string ours = tmp.Path("ours.out"), theirs = tmp.Path("theirs.out");
    ASSERT_EQ(svm_main("total.domain.model", test.c_str(), ours.c_str()), 1);
    ASSERT_EQ(testsupport::RunCommand(Quote(SVM_PREDICT_PROGRAM) + " -b 1 " + Quote(test) + " " +
                                      Quote(SvmFile("domain.model")) + " " + Quote(theirs) + " > /dev/null"),
              0);
    std::ifstream expected(theirs);
    std::string header, line;
    // Only svm-predict writes a header; the library's file starts straight with the first label.
    std::getline(expected, header);
    const testsupport::Bytes written = testsupport::ReadFile(ours);
    std::istringstream got(std::string(written.begin(), written.end()));
    const auto vectors = Vectors(test);
    int first_label = -2;
    for (size_t i = 0; i < vectors.size() && std::getline(expected, line); ++i) {
        int label = -1, expected_label = -2;
        std::istringstream(line) >> expected_label;
        if (i == 0) first_label = expected_label;
        ASSERT_TRUE(got >> label);  // "%g\n" then "%.06f": the next label follows the digits
        EXPECT_EQ(label, expected_label) << i;
        // The probability has no separator after it, so reading it as a number would swallow the
        // next label: in "2\n0.8765431\n" the last 1 is already the second vector's label. A
        // probability printed with six decimals is exactly eight characters long, hence the
        // fixed-size read.
        std::string printed(8, '\0');
        // The newline after the label has to be skipped by hand, because read() takes whitespace
        // as it comes.
        got >> std::ws;
        ASSERT_TRUE(got.read(printed.data(), 8)) << i;
        double in_memory = 0;
        // This overwrites `label`, so the comparison with svm-predict has to stand above it. The
        // file and in-memory paths must then agree to six decimals.
        ASSERT_EQ(svm_main_nofile("total.domain.model", vectors[i].data(), static_cast<int>(vectors[i].size()), &label,
                                  &in_memory),
                  1);
        char text[16];
        snprintf(text, sizeof(text), "%.06f", in_memory);
        EXPECT_EQ(printed, text) << i;
    }
    // Both functions report the first record of the file, whatever follows it.
    EXPECT_EQ(Get_SVM_Result(ours.c_str()), first_label);
    EXPECT_GT(Get_SVM_Prob_Result(ours.c_str()), 0.0);

    // Indexes out of order, a bad label, or a missing result file fail the call; the process lives on.
    const std::string bad = tmp.Path("bad.txt");
    // The last text has a valid vector followed by an empty line, so one bad line fails the whole
    // call. svm-predict ends its process on such input, which a library cannot do to its host.
    for (const char* text : {"1 3:1 2:1\n", "x 1:1\n", "1 a:1\n", "1 1:1\n\n"}) {
        ASSERT_TRUE(testsupport::WriteFile(bad, testsupport::Bytes(text, text + strlen(text))));
        EXPECT_EQ(svm_main("total.domain.model", bad.c_str(), tmp.Path("bad.out").c_str()), 0) << text;
    }
    EXPECT_EQ(svm_main("none.model", test.c_str(), tmp.Path("none.out").c_str()), 0);
    EXPECT_EQ(svm_main("noprob.domain.model", test.c_str(), tmp.Path("none.out").c_str()), 0);
    EXPECT_EQ(Get_SVM_Result(tmp.Path("missing.out").c_str()), -1);
    // A file with a label and nothing else shows that the two functions fail separately: the label
    // is still returned, while the probability becomes -1, a value no probability can have.
    ASSERT_TRUE(testsupport::WriteFile(bad, testsupport::Bytes{'7', '\n'}));
    EXPECT_EQ(Get_SVM_Result(bad.c_str()), 7);
    EXPECT_EQ(Get_SVM_Prob_Result(bad.c_str()), -1.0);  // no probability after the label
}

TEST_F(Svm, OverlongVectorGivesLabelMinusOne) {
    std::vector<int> features(63);
    // The numbers run 0 to 29 and start over, so the vector has repeats and falling steps.
    // svm_main_nofile accepts these, whereas svm_main fails a file whose indexes are out of order.
    for (int i = 0; i < 63; ++i) features[i] = i % 30;
    int label = 0;
    double probability = 0;
    // The limit is 62 features. One more still returns 1 and reports the problem only through the
    // label, so callers have to check both.
    ASSERT_EQ(svm_main_nofile("total.domain.model", features.data(), 63, &label, &probability), 1);
    EXPECT_EQ(label, -1);
    ASSERT_EQ(svm_main_nofile("total.domain.model", features.data(), 62, &label, &probability), 1);
    EXPECT_GE(label, 0);
}

TEST_F(Svm, ClassifiersFillTheirResultFields) {
    const std::vector<std::string> words = PoolWords();
    NluSentence& s = Sentence("llueve hoy");
    SetFeatures(s, {"lluvia/NN", "inventada/NN", "tiempo/NN", "clima/NN"});
    // The last argument chooses which result fields are filled, and it has to match the model: 0
    // for the domain, 2 for the dialogue act and 1 for the action.
    ASSERT_EQ(NLU_Classification_By_SVM(&s, info().resource_names[NLU_DOMAIN_MODEL], 0), 1);
    EXPECT_EQ(s.domain, 5);
    EXPECT_STREQ(s.domain_name, "weather");
    EXPECT_EQ(s.features[0].pool_index, 9);
    // A word missing from the pool gets -1 and adds nothing to the vector, so these four features
    // must score like the three indexes 8, 9 and 10.
    EXPECT_EQ(s.features[1].pool_index, -1);
    // The stored score is the largest probability, held as a float.
    const int vector[] = {8, 9, 10};
    int label;
    double probability;
    ASSERT_EQ(svm_main_nofile("total.domain.model", vector, 3, &label, &probability), 1);
    // The cast is needed because a float rarely equals the double it was rounded from.
    EXPECT_EQ(s.domain_score, static_cast<float>(probability));

    SetFeatures(s, {"qué/WP", "cuál/WP", "hora/NN"});
    ASSERT_EQ(NLU_Classification_By_SVM(&s, info().resource_names[NLU_DIALACT_MODEL], 2), 1);
    EXPECT_STREQ(s.dialog_act_name, "ask_what");
    EXPECT_EQ(s.dialog_act, DM_Get_DialogAct_Type("ask_what"));

    // The action classifier of a domain also maps the domain to its mobile group.
    xstrncpy(s.domain_name, "mobile", sizeof(s.domain_name));
    Set_Action_Configuration("mobile");
    SetFeatures(s, {"alarma/NN", "despertar/VB", "mañana/NN"});
    ASSERT_EQ(NLU_Classification_By_SVM(&s, info().resource_names[NLU_ACTION_MODEL], 1), 1);
    EXPECT_STREQ(s.main_action_name, "vc_alarm_add");
    EXPECT_EQ(s.main_action, 1001);
    // The domain was 5 after the weather sentence and only its name was changed by hand, so the 4
    // shows that the action call sets the number too.
    EXPECT_EQ(s.domain, 4);
}

TEST_F(Svm, MissingResourcesAndUnnamedLabelsFail) {
    NluSentence& s = Sentence("pon una canción");
    SetFeatures(s, {"música/NN", "canción/NN", "reproducir/VB"});  // music, label 2
    const struct {
        int slot;        // first of the model, list and pool names
        const char* model;
        const char* list;
        const char* pool;
        int mode;
    } cases[] = {
        {NLU_DOMAIN_MODEL, "total.domain.model", "none.list", "total.pool", 0},
        {NLU_DOMAIN_MODEL, "total.domain.model", "total.list", "none.pool", 0},
        {NLU_DOMAIN_MODEL, "none.model", "total.list", "total.pool", 0},
        {NLU_DOMAIN_MODEL, "noprob.domain.model", "total.list", "total.pool", 0},
        {NLU_DOMAIN_MODEL, "total.domain.model", "short.list", "total.pool", 0},  // label 2 has no name
        {NLU_DIALACT_MODEL, "dial_act.action.model", "none.list", "dial_act.pool", 2},
        {NLU_ACTION_MODEL, "mobile.action.model", "none.list", "mobile.pool", 1},
        {NLU_DOMAIN_MODEL, "total.domain.model", "total.list", "total.pool", 7},  // no list for the mode
    };
    for (const auto& c : cases) {
        // Each case overwrites three configured names, so all three configurations are set again
        // first; otherwise one case's missing resource would make the next fail for the wrong
        // reason.
        Set_Domain_Configuration();
        Set_DialAct_Configuration();
        Set_Action_Configuration("mobile");
        xstrncpy(info().resource_names[c.slot], c.model, NLU_PATH_FIELD_SIZE);
        // Model, list and pool names lie in consecutive entries, which is how the classifier finds
        // the other two from the model's entry.
        xstrncpy(info().resource_names[c.slot + 1], c.list, NLU_PATH_FIELD_SIZE);
        xstrncpy(info().resource_names[c.slot + 2], c.pool, NLU_PATH_FIELD_SIZE);
        // The entry itself is passed, not a copy of its text, because its place among the resource
        // names matters. Failure is -1 here, unlike the 0 that svm_main_nofile returns.
        EXPECT_EQ(NLU_Classification_By_SVM(&s, info().resource_names[c.slot], c.mode), -1)
            << c.model << " " << c.list << " " << c.pool << " mode " << c.mode;
    }
    // A model name outside the resource names has no list or pool beside it.
    EXPECT_EQ(NLU_Classification_By_SVM(&s, "total.domain.model", 0), -1);
}

}  // namespace
