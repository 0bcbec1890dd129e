// Writes the model pair of one phrase from a trained network: the net file (front end,
// names object of the phrase's sub-phrase units, the network, parameters and labels) and
// the search file compiled from the phrase's unit sequence against a garbage loop.
//
//   spotmodel <description> <net file> <search file>
//
// The description, written by the trainer, is whitespace-separated: "phrase" word, "units"
// count and names (the first the pause unit), "hidden" count, "w1" and "w2" with their
// floats (inputs scaled by 1/4096, bias last), "pronunciation" count and "unit,min,max"
// entries, "garbage" per-frame score, "base" and "prior" entry scores.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "search/search_net.h"
#include "tools/model_writer.h"
#include "tools/spot_search.h"

namespace {

// ReadSpec fills this and main turns it into both files. The three scores keep their defaults when
// the description leaves them out: garbage becomes a value in the net file's parameters, base is
// the entry score handed to the search compiler, and prior goes into the grammar text.
struct Spec {
    std::string phrase;
    std::vector<std::string> units, pronunciation;
    modelwriter::FloatNet net;
    int garbage = -1024, base = -640, prior = -320;
};

// Reads keyword by keyword, and each keyword decides what is read next. Order matters: "w1" takes
// its size from "hidden", and "w2" from "hidden" and "units", as read so far. With 12 hidden nodes
// and 3 units, w1 is 480 floats and w2 is 36.
bool ReadSpec(const char* path, Spec* spec) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) return false;
    char word[256];
    bool ok = true;
    // The upper limit keeps a damaged count from driving a huge allocation: at most 99999 hidden
    // nodes times 40 inputs.
    auto count = [&](int* n) { return fscanf(f, "%d", n) == 1 && *n >= 0 && *n < 100000; };
    auto floats = [&](std::vector<double>* v, size_t n) {
        v->resize(n);
        for (double& x : *v)
            if (fscanf(f, "%lf", &x) != 1) return false;
        return true;
    };
    // A width of 255 leaves room for the terminating zero in word. The loop ends at the end of the
    // file or after the first failed section.
    while (ok && fscanf(f, "%255s", word) == 1) {
        const std::string key = word;
        int n = 0;
        if (key == "phrase") {
            ok = fscanf(f, "%255s", word) == 1;
            spec->phrase = word;
        } else if (key == "units" || key == "pronunciation") {
            ok = count(&n);
            auto& list = key == "units" ? spec->units : spec->pronunciation;
            for (int i = 0; ok && i < n; ++i) {
                ok = fscanf(f, "%255s", word) == 1;
                list.push_back(word);
            }
        } else if (key == "hidden") {
            ok = count(&spec->net.hidden);
        } else if (key == "w1") {
            // The 39 feature values of a frame plus the bias input, which is last in each row.
            spec->net.inputs = 40;
            ok = floats(&spec->net.w1, static_cast<size_t>(spec->net.hidden) * 40);
        } else if (key == "w2") {
            spec->net.outputs = static_cast<int>(spec->units.size());
            ok = floats(&spec->net.w2, static_cast<size_t>(spec->net.outputs) * spec->net.hidden);
        } else if (key == "garbage") {
            ok = fscanf(f, "%d", &spec->garbage) == 1;
        } else if (key == "base") {
            ok = fscanf(f, "%d", &spec->base) == 1;
        } else if (key == "prior") {
            ok = fscanf(f, "%d", &spec->prior) == 1;
        } else {
            // An unknown word fails the whole description. This also catches a weight list that is
            // too long, because its first surplus number is read here as a keyword.
            ok = false;
        }
    }
    fclose(f);
    return ok && !spec->phrase.empty() && spec->units.size() >= 2 && spec->net.hidden > 0 && !spec->net.w2.empty() &&
           !spec->pronunciation.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: spotmodel <spec> <net file> <search file>\n");
        return 2;
    }
    Spec spec;
    if (!ReadSpec(argv[1], &spec)) {
        fprintf(stderr, "spotmodel: %s is not a model spec\n", argv[1]);
        return 1;
    }
    Names3* names = modelwriter::MakeNames(spec.units);
    std::string pronunciation;
    // Entries are joined by single spaces into one string, such as "toneA,80,600 toneB,80,600".
    for (const std::string& p : spec.pronunciation) pronunciation += (pronunciation.empty() ? "" : " ") + p;
    // For a phrase "hello" with prior -320 this gives "hello = hello | <_garbage_> ;", then on a
    // new line "prior: $hello/hello -320;".
    const std::string grammar = spec.phrase + " = " + spec.phrase + " | <_garbage_> ;\nprior: $" + spec.phrase + "/" +
                                spec.phrase + " " + std::to_string(spec.prior) + ";";
    SearchNetwork* search = spotsearch::Compile(grammar.c_str(), {{pronunciation.c_str(), spec.phrase.c_str()},
                                                                  {"gb,10,2550", "_garbage_"}},
                                                names, static_cast<int16_t>(spec.base));
    if (search == nullptr) {
        namesFree(names);
        return 1;
    }
    zqvSession* s = zqvSessionCreate();
    // The values are told apart by position alone, so their order must stay; the garbage score is
    // the fourth.
    const float params[6] = {0.0f, 0.5f, 0.05f, static_cast<float>(spec.garbage), -2048.0f, -2048.0f};
    const int16_t labelCount = static_cast<int16_t>(spec.units.size());
    std::string labels;
    // Newlines stand only between labels and no terminating zero is stored: "sil", "toneA" and
    // "toneB" make 15 bytes.
    for (const std::string& u : spec.units) labels += (labels.empty() ? "" : "\n") + u;
    // The front end settings repeat those spotfeatures uses for the training frames; if they
    // differed, the network would see other inputs than it was trained on. The names go in as a
    // copy because the original is freed separately below.
    std::vector<zqvObject*> netObjects = {
        modelwriter::Typed(s, "mfccdd/iconstant5", featObCBuild(10.0f, 25.0f, 16000, 24, 13, 5)),
        modelwriter::Typed(s, "nn/descript3", namesCopy(names)),
        modelwriter::Typed(s, "nn/cnnC", modelwriter::Quantise(spec.net)),
        modelwriter::Raw(s, params, sizeof params),
        modelwriter::Raw(s, &labelCount, sizeof labelCount),
        modelwriter::Raw(s, labels.data(), static_cast<int32_t>(labels.size())),
        modelwriter::Raw(s, labels.data(), static_cast<int32_t>(labels.size()))};
    const float searchSettings[1] = {0.05f};
    std::vector<zqvObject*> searchObjects = {modelwriter::Typed(s, "usearch/searchfC14", cloneSearch(search)),
                                             modelwriter::Raw(s, searchSettings, sizeof searchSettings)};
    // The search file is written only if the net file succeeded, so a failed run can leave a net
    // file alone.
    bool ok = modelwriter::Write(s, netObjects, argv[2], "spotmodel") &&
              modelwriter::Write(s, searchObjects, argv[3], "spotmodel");
    // The objects are released through the session, so it has to outlive them.
    for (zqvObject* o : netObjects) Cntr_ObjectFree(s, o);
    for (zqvObject* o : searchObjects) Cntr_ObjectFree(s, o);
    zqvSessionDestroy(s);
    Net_Free(search);
    namesFree(names);
    return ok ? 0 : 1;
}
