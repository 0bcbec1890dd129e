// The US voice builder's first stages run as programs: the training text cut from the
// licence texts, its labels from our own front-end, flite's recordings of it at 22,050 Hz
// with their phone timings (soxi reads the waves the builder writes), and the frame
// analysis of a recording (its pitch beside aubiopitch's), and recordings spoken back
// from their analysed frames through the engine's vocoder (heard by pocketsphinx).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/speech_check.h"
#include "platform/test_support.h"

namespace {

std::string Tool(const char* name) {
    return std::string(std::getenv("PYTHON3")) + " " + std::getenv("VOICE_BUILDER") + "/" + name;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

size_t Words(const std::string& s) {
    std::istringstream in(s);
    size_t n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

TEST(VoiceBuilderCorpus, KeepsPlainSentencesOfFourToEighteenWordsOnce) {
    testsupport::ScratchDir dir;
    const std::string lic = dir.Path("licences");
    std::filesystem::create_directories(lic);
    std::ofstream(lic + "/A-1") << "This sentence runs\nacross two lines of the text. Too short here. "
                                   "Nineteen words make this one sentence far too long for the voice to take in a single "
                                   "breath today. Keep this one here; and this clause as well. Numbers like 3.5 stay out. "
                                   "Is a question kept too?\n";
    std::ofstream(lic + "/B-1") << "This sentence runs across two lines of the text.\n";  // seen already
    std::filesystem::create_symlink("A-1", lic + "/A");                                   // a short name
    const std::string out = dir.Path("corpus.txt");
    ASSERT_EQ(testsupport::RunCommand(Tool("corpus.py") + " --licences " + lic + " " + out + " >/dev/null"), 0);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"This sentence runs across two lines of the text.",
                                                     "Keep this one here.", "And this clause as well.",
                                                     "Is a question kept too?"}));
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    // An empty directory is an error, and writes nothing.
    std::filesystem::create_directories(dir.Path("empty"));
    EXPECT_NE(testsupport::RunCommand(Tool("corpus.py") + " --licences " + dir.Path("empty") + " " + dir.Path("none.txt") +
                                      " 2>/dev/null"),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("none.txt")));

    // The licence texts Debian ships give a few hundred distinct sentences.
    ASSERT_EQ(testsupport::RunCommand(Tool("corpus.py") + " " + out + " >/dev/null"), 0);
    const std::vector<std::string> all = Lines(out);
    EXPECT_GT(all.size(), 200u);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
    for (const std::string& s : all) {
        EXPECT_GE(Words(s), 4u) << s;
        EXPECT_LE(Words(s), 18u) << s;
    }
}

// Fortune cookies ("%" lines between them) fill the text up to the count after the
// licences, taken evenly across the collections; a sentence already taken is left out,
// and so is a held-out one in any case and punctuation (a line of its own, or the text
// as written or the words said of a benchmark line).
TEST(VoiceBuilderCorpus, FortunesFillTheTextEvenlyAndHeldOutSentencesStayOut) {
    testsupport::ScratchDir dir;
    const std::string lic = dir.Path("licences"), fortunes = dir.Path("fortunes");
    std::filesystem::create_directories(lic);
    std::filesystem::create_directories(fortunes);
    std::ofstream(lic + "/A-1") << "The licence gives you these rights. Where is the nearest station?\n";
    std::ofstream(fortunes + "/wisdom") << "One cookie of wisdom here.\n%\nThe licence gives you these rights.\n%\n"
                                           "A second cookie of wisdom.\n%\nA third cookie of wisdom.\n";
    std::ofstream(fortunes + "/work") << "A fourth cookie about work.\n%\nA fifth cookie about work.\n%\n"
                                         "A sixth cookie about work.\n";
    std::ofstream(fortunes + "/ethnic") << "A cookie this voice never reads.\n";  // not an everyday collection
    std::ofstream(dir.Path("held.tsv")) << "# category\twritten\tsaid\nquestions\tWHERE is the nearest station\tx\n";
    std::ofstream(dir.Path("held.txt")) << "a fifth cookie about work\n";
    const std::string out = dir.Path("corpus.txt");
    const std::string common = Tool("corpus.py") + " --licences " + lic + " --fortunes " + fortunes + " --held-out " +
                               dir.Path("held.tsv") + " --held-out " + dir.Path("held.txt");

    // Five fortunes remain; three of them, evenly: the first, the second and the fourth.
    ASSERT_EQ(testsupport::RunCommand(common + " --count 4 " + out + " >/dev/null"), 0);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"The licence gives you these rights.", "One cookie of wisdom here.",
                                                     "A second cookie of wisdom.", "A fourth cookie about work."}));
    ASSERT_EQ(testsupport::RunCommand(common + " " + out + " >/dev/null"), 0);
    EXPECT_EQ(Lines(out).size(), 6u) << "without a count, every sentence";

    // A fortunes folder without any of the collections is an error, and writes nothing.
    std::filesystem::create_directories(dir.Path("none"));
    EXPECT_NE(testsupport::RunCommand(Tool("corpus.py") + " --licences " + lic + " --fortunes " + dir.Path("none") + " " +
                                      dir.Path("no.txt") + " 2>/dev/null"),
              0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("no.txt")));
}

// A voice written with its mel-cepstrum from coefficient 2 up scaled (what the engine's
// postfilter raises) against the same voice unscaled: those coefficients' means, statics
// and both deltas, come out times the scale and their global variances times its
// square; the first coefficient, the gain's deltas, the weights and the other streams do
// not move. Each static mean, through the floating-point postfilter at 0.4, leaves it
// with the gain the unscaled mean gets at the sharpening the scale stands for (1.4 k - 1),
// as the unscaled one would be heard. A scale of 1 writes the voice as before.
TEST(VoiceBuilderTraining, CepstrumScaleMovesOnlyWhatThePostfilterSharpens) {
    testsupport::ScratchDir dir;
    std::ofstream(dir.Path("scale.py")) << R"(import sys
import numpy as np
sys.path.insert(0, sys.argv[1])
import train
sys.path.insert(0, sys.argv[1] + '/../../tests')
import mlsa_reference
order = 4
n = order + 1
rng = np.random.default_rng(7)
pdfs = {}
for stream, size in ((0, 3 * n), (1, 3), (2, 3)):
    for j in range(train.STATES):
        pdfs[(stream, j)] = [(rng.normal(0, 0.5, size), rng.uniform(1, 50, size), True) for _ in range(2)]
voice = dict(out=dict(dur=[(np.full(5, 3.0), np.full(5, 1.0))], pdfs=pdfs, start=[0] * 16, nodes=[]),
             macros=[], vlen=[3 * n, 3, 3], gv=[rng.uniform(0.01, 0.2, n), np.array([0.05]), None], order=order)
def parsed(text):
    pdf, gv = [], None
    for line in text.splitlines():
        f = line.split()
        if f[0] == 'pdf':
            pdf.append((int(f[1]), np.array(f[4:], dtype=float)))
        elif f[:2] == ['gv', '0']:
            gv = np.array(f[2:2 + n], dtype=float)
    return pdf, gv, [l for l in text.splitlines() if not l.startswith(('pdf 0', 'gv 0'))]
base = parsed(train.describe(voice, 0.3))
print(train.describe(voice, 0.3) == train.describe(voice, 0.3, cepstrum_scale=1.0))
for k in (0.857, 1.1):
    pdf, gv, rest = parsed(train.describe(voice, 0.3, cepstrum_scale=k))
    worst_scaled = worst_kept = worst_level = moved = 0.0
    for (stream, a), (_, b) in zip(base[0], pdf):
        if stream != 0:
            worst_kept = max(worst_kept, np.abs(a - b).max())
            continue
        ma, mb = a[:3 * n].reshape(3, n), b[:3 * n].reshape(3, n)
        worst_scaled = max(worst_scaled, np.abs(mb[:, 2:] - k * ma[:, 2:]).max())
        worst_kept = max(worst_kept, np.abs(mb[1:, 0] - ma[1:, 0]).max(), np.abs(mb[:, 1] - ma[:, 1]).max(),
                         np.abs(a[3 * n:] - b[3 * n:]).max())
        mlsa_reference.BETA = 1.4 * k - 1
        heard = mlsa_reference.postfilter(ma[0] / 65536, 0.45)[0]
        mlsa_reference.BETA = 0.4
        worst_level = max(worst_level, abs(mlsa_reference.postfilter(mb[0] / 65536, 0.45)[0] - heard))
        moved = max(moved, abs(mb[0, 0] - ma[0, 0]) / 65536)
    gv_scaled = np.abs(gv[2:] - k * k * base[1][2:]).max() / base[1][2:].min()
    checks = {'every pdf': len(pdf) == len(base[0]), 'scaled means': worst_scaled <= 1.0,
              'kept means and weights': worst_kept == 0, 'scaled variances': gv_scaled < 1e-4,
              'levels as sharpened': worst_level < 1e-3 and moved > 0.01,
              'kept variances': gv[0] == base[1][0] and gv[1] == base[1][1], 'the rest': rest == base[2]}
    print(k, ' '.join(name for name, good in checks.items() if not good) or 'ok')
)";
    const std::string out = testsupport::CommandOutput(std::string(std::getenv("PYTHON3")) + " " + dir.Path("scale.py") +
                                                       " " + std::getenv("VOICE_BUILDER"));
    EXPECT_EQ(out, "True\n0.857 ok\n1.1 ok\n");
}

// When the model cuts a phone's five states anew, each state takes the frames it fits
// best, in order, and every state keeps at least one frame even where the frames favour
// only the first and the last.
TEST(VoiceBuilderTraining, StatesAreCutWhereTheirFramesFitBest) {
    struct Case {
        const char* favoured;  // the state each frame fits best (the others cost 1)
        const char* cuts;      // the first frame of each state, and the end
    } cases[] = {{"0,0,1,2,2,2,3,4", "[0, 2, 3, 6, 7, 8]"},
                 {"0,1,2,3,4", "[0, 1, 2, 3, 4, 5]"},
                 {"0,0,0,0,0,0,0,4,4", "[0, 4, 5, 6, 7, 9]"}};
    for (const Case& c : cases) {
        const std::string script = std::string("import sys; sys.path.insert(0, '") + std::getenv("VOICE_BUILDER") +
                                   "'); import numpy as np, train; f = [" + c.favoured +
                                   "]; print(train.best_cuts(np.array([[0.0 if s == p else -1.0 for s in range(5)] "
                                   "for p in f])))";
        std::string out = testsupport::CommandOutput(std::string(std::getenv("PYTHON3")) + " -c \"" + script + "\"");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        EXPECT_EQ(out, c.cuts) << c.favoured;
    }
}

// The phone names of each sentence of label_dump's text output over the text (mode and
// data files in args), after checking the label lines' form: per sentence its words,
// then a label a line, the phone name and 54 numbers, each label's previous and next
// phone those of its neighbours.
std::vector<std::string> LabelPhones(const std::string& args, const std::string& text) {
    testsupport::ScratchDir dir;
    std::ofstream(dir.Path("text.txt")) << text;
    const std::string out = testsupport::CommandOutput("env -u DEVICE_ROOT " + std::string(std::getenv("LABEL_DUMP")) +
                                                       " " + args + " " + dir.Path("text.txt"));
    std::istringstream lines(out);
    std::vector<std::string> sentences;
    std::string phones;
    std::vector<std::vector<int>> labels;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::string first;
        f >> first;
        if (first == "sentence") {
            if (!phones.empty()) sentences.push_back(phones.substr(1));
            phones.clear();
            for (size_t k = 1; k + 1 < labels.size(); ++k) {
                EXPECT_EQ(labels[k][1], labels[k - 1][2]) << "label " << k;
                EXPECT_EQ(labels[k][3], labels[k + 1][2]) << "label " << k;
            }
            labels.clear();
            continue;
        }
        phones += " " + first;
        std::vector<int> v;
        for (int x; f >> x;) v.push_back(x);
        EXPECT_EQ(v.size(), 54u) << line;
        labels.push_back(v);
    }
    if (!phones.empty()) sentences.push_back(phones.substr(1));
    return sentences;
}

TEST(VoiceBuilderLabels, TextGetsTheFrontEndsLabels) {
    EXPECT_EQ(LabelPhones(std::string("--text ") + US_LEXICON_PATH, "Hello world. This is a test.\n"),
              (std::vector<std::string>{"xx hh ah l ow w er l d xx", "xx dh ih s ih z ah t eh s t xx"}));
}

// The UK front-end's labels: its lexicon's unstressed AX, and a word the lexicon lacks
// read by the letter-to-sound trees instead of spelled. Without the trees nothing is
// dumped.
TEST(VoiceBuilderLabels, UkTextGetsTheUkFrontEndsLabels) {
    const std::string uk = std::string("--text-uk ") + UK_LEXICON_PATH + " " + UK_LTS_PATH;
    const std::vector<std::string> said = LabelPhones(uk, "Hello world. Zorblaxity.\n");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "xx hh ax l ow w er l d xx");
    EXPECT_EQ(said[1].find("xx z "), 0u) << said[1];
    EXPECT_LT(said[1].size(), 60u) << "read, not spelled: " << said[1];
    EXPECT_NE(testsupport::RunCommand("env -u DEVICE_ROOT " + std::string(std::getenv("LABEL_DUMP")) +
                                      " --text-uk " + UK_LEXICON_PATH + " /nonexistent/uk_lts.dat /dev/null 2>/dev/null"),
              0);
}

// A training text over 64 KB keeps every sentence: the front-end holds a text's length in
// 16 bits, so the builder hands it the text in shares and numbers the sentences on.
TEST(VoiceBuilderLabels, ALongTextKeepsEverySentence) {
    testsupport::ScratchDir dir;
    const int lines = 1400;  // 67,200 bytes
    std::ofstream(dir.Path("make.py"))
        << "import sys, types\nsys.path.insert(0, sys.argv[1])\nimport build_voice\n"
           "a = types.SimpleNamespace(label_dump=sys.argv[2], lexicon=sys.argv[3])\n"
           "lines = ['The plain line of a long training text is here.'] * " << lines << "\n"
           "build_voice.write_labels(build_voice.Accent(), a, lines, sys.argv[4], sys.argv[4] + '/labels.txt')\n";
    ASSERT_EQ(testsupport::RunCommand("env -u DEVICE_ROOT " + std::string(std::getenv("PYTHON3")) + " " +
                                      dir.Path("make.py") + " " + std::getenv("VOICE_BUILDER") + " " +
                                      std::getenv("LABEL_DUMP") + " " + US_LEXICON_PATH + " " + dir.path()),
              0);
    int n = 0;
    for (const std::string& l : Lines(dir.Path("labels.txt"))) {
        if (l.rfind("sentence ", 0) != 0) continue;
        ASSERT_EQ(l, "sentence " + std::to_string(n) + " The plain line of a long training text is here");
        ++n;
    }
    EXPECT_EQ(n, lines);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2) << "no share left behind";
}

// The segments of a label file: contiguous from 0 to the wave's end.
void ExpectSegments(const std::string& lab, const std::string& wav, std::vector<std::string>* phones) {
    std::ifstream in(lab);
    std::string name;
    double start, end, last = 0;
    while (in >> name >> start >> end) {
        EXPECT_NEAR(start, last, 1e-9) << lab;
        EXPECT_GT(end, start) << lab;
        phones->push_back(name);
        last = end;
    }
    const double seconds = std::stod(testsupport::CommandOutput("soxi -D " + wav));
    EXPECT_NEAR(last, seconds, 0.002) << lab;
}

TEST(VoiceBuilderLabels, RecordingsSpeakExactlyTheLabelsPhones) {
    testsupport::ScratchDir dir;
    std::ofstream(dir.Path("text.txt")) << "Grant of patent license. The weather, however, was fine.\n";
    ASSERT_EQ(testsupport::RunCommand("env -u DEVICE_ROOT " + std::string(std::getenv("LABEL_DUMP")) + " --text " +
                                      US_LEXICON_PATH + " " + dir.Path("text.txt") + " >" + dir.Path("labels.txt")),
              0);
    ASSERT_EQ(testsupport::RunCommand(Tool("phones.py") + " " + dir.Path("labels.txt") + " " + dir.Path("phones.txt") +
                                      " >/dev/null"),
              0);
    // Each label's phone in flite's names (silence as pau), a sentence a line.
    std::vector<std::string> want;
    {
        std::ifstream in(dir.Path("labels.txt"));
        for (std::string line; std::getline(in, line);) {
            std::string name = line.substr(0, line.find(' '));
            if (name == "sentence") {
                want.emplace_back();
                continue;
            }
            ASSERT_FALSE(want.empty());
            want.back() += (want.back().empty() ? "" : " ") + (name == "xx" ? std::string("pau") : name);
        }
    }
    ASSERT_EQ(Lines(dir.Path("phones.txt")), want);
    ASSERT_EQ(testsupport::RunCommand(Tool("record.py") + " --phones " + dir.Path("phones.txt") + " " + dir.Path("rec") +
                                      " >/dev/null"),
              0);
    for (size_t n = 0; n < want.size(); ++n) {
        char stem[16];
        std::snprintf(stem, sizeof stem, "/%04zu", n);
        std::vector<std::string> phones;
        ExpectSegments(dir.Path("rec") + stem + ".lab", dir.Path("rec") + stem + ".wav", &phones);
        std::string joined;
        for (const std::string& p : phones) joined += (joined.empty() ? "" : " ") + p;
        EXPECT_EQ(joined, want[n]) << "sentence " << n;
    }

    // flite's slt, or festival's ked diphones, reads the text itself; its timings go to
    // our labels' phones, in order and without gaps up to the wave's end (a pause of ours
    // that the reader did not make gets no time).
    for (const char* reader : {"--voice slt", "--festival ked_diphone"}) {
        const std::string out = dir.Path(std::string(reader).substr(std::string(reader).find(' ') + 1));
        ASSERT_EQ(testsupport::RunCommand(Tool("record.py") + " --aligned " + reader + " " + dir.Path("labels.txt") +
                                          " " + out + " >/dev/null"),
                  0)
            << reader;
        for (size_t n = 0; n < want.size(); ++n) {
            char stem[16];
            std::snprintf(stem, sizeof stem, "/%04zu", n);
            std::ifstream in(out + stem + ".lab");
            ASSERT_TRUE(in) << reader << ": sentence " << n << " was aligned";
            std::string name, joined;
            double start, end, last = 0, speech = 0;
            while (in >> name >> start >> end) {
                EXPECT_NEAR(start, last, 1e-9) << name;
                EXPECT_GE(end, start) << name;
                if (name != "pau") speech += end - start;
                joined += (joined.empty() ? "" : " ") + name;
                last = end;
            }
            EXPECT_EQ(joined, want[n]) << reader << ": sentence " << n;
            const double seconds = std::stod(testsupport::CommandOutput("soxi -D " + out + stem + ".wav"));
            EXPECT_NEAR(last, seconds, 0.002) << reader;
            EXPECT_GT(speech, 0.5 * seconds) << reader << ": sentence " << n;
        }
    }
    // festival is handed the sentence as a string of its own language: a quote in the
    // text is read with the rest, never taken for the string's end (festival then read
    // "He said" alone, and the sentence lost its timings).
    std::ofstream(dir.Path("quoted.txt")) << "He said go quit.\n";
    ASSERT_EQ(testsupport::RunCommand("env -u DEVICE_ROOT " + std::string(std::getenv("LABEL_DUMP")) + " --text " +
                                      US_LEXICON_PATH + " " + dir.Path("quoted.txt") + " >" + dir.Path("quoted.lab")),
              0);
    std::vector<std::string> quoted = Lines(dir.Path("quoted.lab"));
    ASSERT_EQ(quoted.at(0).rfind("sentence 0 ", 0), 0u);
    quoted[0] = "sentence 0 He said \"go quit\"";
    {
        std::ofstream out(dir.Path("quoted.lab"));
        for (const std::string& line : quoted) out << line << "\n";
    }
    ASSERT_EQ(testsupport::RunCommand(Tool("record.py") + " --aligned --festival ked_diphone " + dir.Path("quoted.lab") +
                                      " " + dir.Path("quoted") + " >/dev/null"),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path("quoted") + "/0000.lab"));

    // A label file with a phone flite does not know, or a label before any sentence.
    for (const char* bad : {"sentence 0 x\nqq 0\n", "ah 0\n"}) {
        std::ofstream(dir.Path("bad.txt")) << bad;
        EXPECT_NE(testsupport::RunCommand(Tool("phones.py") + " " + dir.Path("bad.txt") + " " + dir.Path("bad_phones.txt") +
                                          " 2>/dev/null"),
                  0)
            << bad;
        EXPECT_FALSE(std::filesystem::exists(dir.Path("bad_phones.txt")));
    }
}

TEST(VoiceBuilderRecordings, FliteSpeaksEachLineAtTheVoicesRate) {
    ASSERT_TRUE(testsupport::ProgramInstalled("flite"));
    ASSERT_TRUE(testsupport::ProgramInstalled("soxi"));
    testsupport::ScratchDir dir;
    std::ofstream(dir.Path("text.txt")) << "Hello world.\nThis is a test of the speech engine.\n";
    std::ofstream(dir.Path("phones.txt")) << "pau hh ah l ow pau\n";
    const std::string out = dir.Path("rec");
    ASSERT_EQ(testsupport::RunCommand(Tool("record.py") + " " + dir.Path("text.txt") + " " + out + " >/dev/null"), 0);
    ASSERT_EQ(testsupport::RunCommand(Tool("record.py") + " --phones --first 0 " + dir.Path("phones.txt") + " " + out +
                                      "/p >/dev/null"),
              0);
    for (const std::string stem : {"/0000", "/0001", "/p/0000"}) {
        const std::string wav = out + stem + ".wav";
        EXPECT_EQ(testsupport::CommandOutput("soxi -r " + wav), "22050\n");
        EXPECT_EQ(testsupport::CommandOutput("soxi -c " + wav), "1\n");
        EXPECT_EQ(testsupport::CommandOutput("soxi -b " + wav), "16\n");
        std::vector<std::string> phones;
        ExpectSegments(out + stem + ".lab", wav, &phones);
        ASSERT_GE(phones.size(), 3u);
        EXPECT_EQ(phones.front(), "pau");
        EXPECT_EQ(phones.back(), "pau");
        if (stem == "/p/0000") EXPECT_EQ(phones, (std::vector<std::string>{"pau", "hh", "ah", "l", "ow", "pau"}));
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(out))
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

// What the analysis found over frames [from, to): frames in all, the voiced share, the
// median F0 of the voiced frames and the mean c0.
struct Analysis {
    int frames = 0;
    double voiced = 0, f0 = 0, c0 = 0;
    double low = 0;  // the voiced frames' 10th percentile of F0 over their median
};
Analysis Analyse(const std::string& wav, const std::string& npz, int from = 0, int to = -1) {
    Analysis a;
    if (testsupport::RunCommand(Tool("analyse.py") + " " + wav + " " + npz + " >/dev/null") != 0) return a;
    std::istringstream in(testsupport::CommandOutput(
        std::string(std::getenv("PYTHON3")) + " -c \"import numpy as np; d = np.load('" + npz + "'); n = len(d['lf0']); " +
        "s = slice(" + std::to_string(from) + ", " + (to < 0 ? std::string("n") : std::to_string(to)) + "); " +
        "l = d['lf0'][s]; v = l > 0; print(n, v.mean(), np.exp(np.median(l[v])) if v.any() else 0, d['mcep'][s, 0].mean(), " +
        "np.exp(np.percentile(l[v], 10) - np.median(l[v])) if v.any() else 0)\""));
    in >> a.frames >> a.voiced >> a.f0 >> a.c0 >> a.low;
    return a;
}

TEST(VoiceBuilderAnalysis, FramesPitchAndLevel) {
    ASSERT_TRUE(testsupport::ProgramInstalled("sox"));
    ASSERT_TRUE(testsupport::ProgramInstalled("aubiopitch"));
    testsupport::ScratchDir dir;
    // One second of a 120 Hz sawtooth, then half a second of silence; and the same at half
    // the amplitude.
    for (const char* vol : {"0.5", "0.25"})
        ASSERT_EQ(testsupport::RunCommand("sox -n -r 22050 -b 16 -c 1 " + dir.Path(std::string("saw") + vol + ".wav") +
                                          " synth 1 sawtooth 120 vol " + vol + " : synth 0.5 sine 0 vol 0"),
                  0);
    const Analysis tone = Analyse(dir.Path("saw0.5.wav"), dir.Path("a.npz"), 10, 190);
    EXPECT_EQ(tone.frames, (33075 + 109) / 110);
    EXPECT_EQ(tone.voiced, 1.0);
    EXPECT_NEAR(tone.f0, 120.0, 1.2);
    EXPECT_EQ(Analyse(dir.Path("saw0.5.wav"), dir.Path("a.npz"), 215).voiced, 0.0) << "the silence";
    // Half the amplitude lowers c0 by ln 2 and nothing else.
    const Analysis half = Analyse(dir.Path("saw0.25.wav"), dir.Path("b.npz"), 10, 190);
    EXPECT_NEAR(tone.c0 - half.c0, std::log(2.0), 0.01);
    EXPECT_NEAR(half.f0, tone.f0, 0.01);

    // flite recordings, a low voice (kal16) and a high one (slt): the median pitch beside
    // aubiopitch's on the same wave, and no frames at half the pitch (a high voice
    // correlates about as well at two periods as at one).
    std::ofstream(dir.Path("text.txt")) << "The weather is nice today.\n";
    for (const char* voice : {"kal16", "slt"}) {
        const std::string rec = dir.Path(std::string("rec_") + voice);
        ASSERT_EQ(testsupport::RunCommand(Tool("record.py") + " --voice " + voice + " " + dir.Path("text.txt") + " " + rec +
                                          " >/dev/null"),
                  0);
        const Analysis speech = Analyse(rec + "/0000.wav", dir.Path("c.npz"));
        std::istringstream lines(testsupport::CommandOutput("aubiopitch -i " + rec + "/0000.wav -p yin -l 0.3 -u Hz"));
        std::vector<double> hz;
        for (double t, f; lines >> t >> f;)
            if (f > 60 && f < 400) hz.push_back(f);
        ASSERT_GT(hz.size(), 20u);
        std::nth_element(hz.begin(), hz.begin() + hz.size() / 2, hz.end());
        EXPECT_NEAR(speech.f0, hz[hz.size() / 2], 0.05 * hz[hz.size() / 2]) << voice;
        EXPECT_GT(speech.low, 0.8) << voice;
        EXPECT_GT(speech.voiced, 0.2) << voice;
        EXPECT_LT(speech.voiced, 0.9) << voice;
    }

    // A wave at another rate is refused, and nothing is written.
    ASSERT_EQ(testsupport::RunCommand("sox -n -r 16000 -b 16 -c 1 " + dir.Path("16k.wav") + " synth 0.1 sine 200"), 0);
    EXPECT_NE(testsupport::RunCommand(Tool("analyse.py") + " " + dir.Path("16k.wav") + " " + dir.Path("d.npz") + " 2>/dev/null"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("d.npz")));
}

// Frames around a 100 Hz median: pitch more than the spread away comes back by the whole
// multiple nearest its ratio, pitch within it and unvoiced frames stay as they are.
TEST(VoiceBuilderAnalysis, PitchFarFromTheMedianIsTakenBackByItsMultiple) {
    testsupport::ScratchDir dir;
    std::ofstream(dir.Path("fold.py")) << R"(import sys
import numpy as np
sys.path.insert(0, sys.argv[1])
import analyse
hz = np.array([100, 100, 100, 0, 300, 210, 140, 70, 48, 0, 100, 95, 105, 400])
lf0 = np.where(hz > 0, np.log(np.maximum(hz, 1)), 0.0)
for spread in (1.5, 0.0):
    out = analyse.folded(lf0, spread)
    print(' '.join('%.1f' % (np.exp(v) if v > 0 else 0) for v in out))
)";
    std::istringstream out(testsupport::CommandOutput(std::string(std::getenv("PYTHON3")) + " " + dir.Path("fold.py") + " " +
                                                      std::getenv("VOICE_BUILDER")));
    std::string folded, off;
    ASSERT_TRUE(std::getline(out, folded) && std::getline(out, off));
    EXPECT_EQ(folded, "100.0 100.0 100.0 0.0 100.0 105.0 140.0 70.0 96.0 0.0 100.0 95.0 105.0 100.0");
    EXPECT_EQ(off, "100.0 100.0 100.0 0.0 300.0 210.0 140.0 70.0 48.0 0.0 100.0 95.0 105.0 400.0") << "a spread of 0 is off";
}

// A 120 Hz sawtooth: the mel-cepstral envelope at each of its first 39 harmonics against
// the harmonic's own level, spread (dB) of the difference and its largest departure
// from the mean, for the plain spectrum and the one smoothed over the harmonics.
TEST(VoiceBuilderAnalysis, SmoothedEnvelopeFollowsTheHarmonicPeaks) {
    testsupport::ScratchDir dir;
    std::ofstream(dir.Path("envelope.py")) << R"(import sys
import numpy as np
sys.path.insert(0, sys.argv[1])
import analyse
t = np.arange(22050) / 22050.0
x = 0.3 * (2 * ((t * 120) % 1) - 1)
win = np.blackman(analyse.WINDOW)
k = np.arange(1, 40)
w = 2 * np.pi * k * 120 / 22050
warped = w + 2 * np.arctan(analyse.ALPHA * np.sin(w) / (1 - analyse.ALPHA * np.cos(w)))
spec = np.abs(np.fft.rfft(analyse.frames_of(x)[100] * win))
peak = np.log(spec[np.rint(k * 120 * analyse.WINDOW / 22050).astype(int)]) - np.log(np.sqrt(np.sum(win ** 2)))
for smoothing in (0.0, 1.0):
    analyse.ENVELOPE_SMOOTHING = smoothing
    c = analyse.analyse(x, 24)[0][100]
    env = c[0] + sum(c[m] * np.cos(m * warped) for m in range(1, 25))
    d = (env - peak) * 20 / np.log(10)
    print(d.std(), np.abs(d - d.mean()).max())
)";
    std::istringstream out(testsupport::CommandOutput(std::string(std::getenv("PYTHON3")) + " " + dir.Path("envelope.py") +
                                                      " " + std::getenv("VOICE_BUILDER")));
    double plain_spread = 0, plain_worst = 0, smooth_spread = 0, smooth_worst = 0;
    ASSERT_TRUE(out >> plain_spread >> plain_worst >> smooth_spread >> smooth_worst);
    // The plain spectrum's valleys between the harmonics pull the envelope down unevenly.
    EXPECT_GT(plain_worst, 8.0);
    EXPECT_LT(smooth_spread, 1.5);
    EXPECT_LT(smooth_worst, 4.0);
}

double Rms(const std::string& wav) {
    return std::stod(testsupport::CommandOutput(std::string(std::getenv("PYTHON3")) +
                                                " -c \"import wave, numpy as np; w = wave.open('" + wav +
                                                "'); x = np.frombuffer(w.readframes(w.getnframes()), '<i2')" +
                                                ".astype(float); print(np.sqrt(np.mean(x * x)))\""));
}

// kal16's recordings of the held-out sentences, analysed as the training analyses them
// and spoken straight back through the engine's excitation, filter and output level:
// heard about as well as the recordings themselves, at their level and length. A frame's
// pitch, band voicing or gain taken in the wrong unit leaves the recogniser little.
TEST(VoiceBuilderCopySynthesis, RecordingsSpokenBackFromTheirFramesKeepTheirWords) {
    for (const char* peer : {"flite", "sox", "soxi", "pocketsphinx_continuous"})
        ASSERT_TRUE(testsupport::ProgramInstalled(peer)) << peer;
    testsupport::ScratchDir dir;
    // Four sentences at a time: each one's files are named after its wave.
    const testsupport::HeldOutScore score = testsupport::ScoreHeldOut(
        dir.path(), "kal16", [&](const std::string& text, const std::string& wav) {
            const std::string rec = wav + ".rec", copy = wav + ".copy";
            std::ofstream(rec + ".txt") << text << "\n";
            if (testsupport::RunCommand(Tool("record.py") + " --voice kal16 " + rec + ".txt " + rec + " >/dev/null") != 0 ||
                testsupport::RunCommand(Tool("copy_synth.py") + " --tool " + std::getenv("COPY_SYNTH") + " --model " +
                                        US_VOICE_PATH " --voiced 0.4 " + rec + " " + copy + " >/dev/null") != 0)
                return false;
            const double level = Rms(copy + "/0000.wav") / Rms(rec + "/0000.wav");
            EXPECT_NEAR(20 * std::log10(level), 0.0, 1.5) << text;
            const double frames = std::ceil(std::stod(testsupport::CommandOutput("soxi -s " + rec + "/0000.wav")) / 110);
            EXPECT_EQ(std::stod(testsupport::CommandOutput("soxi -s " + copy + "/0000.wav")), frames * 110) << text;
            return std::filesystem::copy_file(copy + "/0000.wav", wav);
        });
    ASSERT_TRUE(score.spoken);
    std::printf("copy-synthesis %.1f%% word error, the recordings %.1f%%\n", score.OurRate(), score.ReferenceRate());
    EXPECT_LE(score.OurRate(), score.ReferenceRate() + 10.0);
}

}  // namespace
