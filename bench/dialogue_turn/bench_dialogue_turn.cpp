// A scripted conversation (English, or Korean in CP949 for the Korean build) through the
// dialogue engine's C entry points, in the order the natives call them, repeated; prints the turns run and the milliseconds per
// turn. With an output directory it also writes what each turn asked of the classifiers:
// its feature vector (features.svm, libsvm format) and its pattern queries (queries.sql),
// for the outside programs the run script times beside it.
//
//   bench_dialogue_turn <root> <script> <repeats> [<output dir>]
#include <dialogue/dialog_manager.h>
#include <dialogue/dialog_records.h>
#include <dialogue/dialog_steps.h>
#include <dialogue/dialog_system_action.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_classify.h>
#include <dialogue/nlu_records.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One script line. main tells the kinds apart by testing confirm first, then contacts; a line with
// neither set runs as an utterance.
struct Turn {
    std::string utterance;
    // Left at -1, no search result is handed to the engine for this turn. From 0 up, RunTurn hands
    // one over even when results is empty, which gives a result with a count of 0.
    int type = -1;
    std::vector<std::string> results;
    int confirm = -1;      // a "@confirm" line: the dial confirmation to set
    std::string contacts;  // a "@contacts" line: the phone's contacts, one a line
};

// Strips spaces and tabs only. For a blank string both searches give npos, so the test on a
// returns an empty string before substr can throw on that position.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<Turn> ReadScript(const char* path) {
    std::vector<Turn> turns;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        Turn t;
        // rfind with position 0 can match only at the start of the line. The offset 9 is the
        // length of the prefix with its space, so "@confirm 1" gives 1.
        if (line.rfind("@confirm ", 0) == 0) {
            t.confirm = std::atoi(line.c_str() + 9);
            turns.push_back(t);
            continue;
        }
        if (line.rfind("@contacts ", 0) == 0) {
            // "@contacts Ann; Bob" becomes "Ann\nBob\n", the same newline-ended form as the list
            // main loads at the start of each pass. Blank names between semicolons are dropped.
            std::stringstream names(line.substr(10));
            for (std::string n; std::getline(names, n, ';');)
                if (!Trim(n).empty()) t.contacts += Trim(n) + "\n";
            turns.push_back(t);
            continue;
        }
        std::vector<std::string> parts;
        std::stringstream fields(line);
        // "call mary | 2 | Mary; Mary Ann" gives the utterance "call mary", type 2 and two
        // results. The line is not empty here, so parts[0] exists. Cutting by byte also works for
        // Korean, because the second byte of a CP949 character is never '|' or ';'.
        for (std::string p; std::getline(fields, p, '|');) parts.push_back(Trim(p));
        t.utterance = parts[0];
        if (parts.size() > 1 && !parts[1].empty()) t.type = std::atoi(parts[1].c_str());
        if (parts.size() > 2) {
            std::stringstream names(parts[2]);
            for (std::string n; std::getline(names, n, ';');)
                if (!Trim(n).empty()) t.results.push_back(Trim(n));
        }
        turns.push_back(t);
    }
    return turns;
}

// Doubles each quote inside the text, as SQL literals need: o'neil becomes 'o''neil'.
std::string SqlQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The turn's classifier work as outside programs do it: the feature vector and a pattern
// query per ranked expert.
void WriteWork(const NluSentence& s, std::ofstream& features, std::ofstream& queries) {
    std::vector<int> idx;
    for (int i = 0; i < std::min<int>(s.feature_count, NLU_WORDS_MAX); ++i) {
        // A negative index means the word has no place in the pool, so it adds no feature.
        const int k = Search_WordPool(s.features[i].text);
        if (k >= 0) idx.push_back(k);
    }
    // The libsvm format wants indices in ascending order, and a repeated word counts once: 7, 3, 7
    // is written as "3:1 7:1".
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    // A libsvm line opens with a label, and 0 fills that place on every line. A turn with no
    // pooled word still writes its line, so lines and turns stay matched.
    features << 0;
    for (int k : idx) features << ' ' << k << ":1";
    features << '\n';
    for (int e = 0; e < NLU_EXPERTS_MAX; ++e) {
        // An unused or zero-scored slot is passed over without ending the scan, so ranked experts
        // behind it still get their query.
        if (s.experts[e].name[0] == '\0' || s.experts[e].score == 0) continue;
        PatternQuery q;
        if (!generate_query("LSP", s.experts[e].name, s.pattern_text, &q) || q.match.empty()) continue;
        queries << "SELECT DOMAIN, ACTION, COUNT_TERMS(KEYWORD) FROM LSP WHERE LSP MATCH " << SqlQuoted(q.match)
                << " AND IS_ORDEREDSUBSET(KEYWORD, " << SqlQuoted(q.sentence) << ") = 1;\n";
    }
}

// Returns the first non-zero code from setting the input or from NLU and skips the remaining
// steps; otherwise returns the code of fetching the output.
int RunTurn(const Turn& t) {
    static SpeechInput speech;
    static SearchResult search;
    static DialogOutput output;
    // The buffers are static and keep the previous turn's contents, so input is cleared before it
    // is filled again.
    speech = {};
    xstrncpy(speech.nbest_text[0], t.utterance.c_str(), DM_TEXT_SIZE);
    speech.nbest_count = 1;
    speech.selected_index = -1;
    int code = DM_Dialog_Set_Input(&speech);
    if (code != 0) return code;
    DM_Dialog_Process_Caching();
    code = DM_Dialog_Process_NLU();
    if (code != 0) return code;
    DM_Dialog_Process_Discourse();
    DM_Dialog_Process_TM();
    DM_Dialog_Process_Search();
    // The scripted result stands in for a real search, so it goes in after the search step and
    // before the later steps run.
    if (t.type >= 0) {
        search = {};
        for (size_t i = 0; i < t.results.size() && i < DM_SEARCH_MAX; ++i)
            xstrncpy(search.names[i], t.results[i].c_str(), DM_NAME_SIZE);
        // Capped like the copy loop above, so count never exceeds the names filled in.
        search.count = static_cast<int32_t>(std::min<size_t>(t.results.size(), DM_SEARCH_MAX));
        search.type = t.type;
        DM_Set_SearchResult(&search);
    }
    DM_Dialog_Process_SA();
    DM_Dialog_Process_IM();
    DM_Dialog_Process_NLG();
    code = DM_Dialog_Get_Output(&output);
    // Runs after the output is fetched, even when fetching returned an error.
    DM_Dialog_Process_BackupSentence();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s ROOT SCRIPT REPEATS [OUTDIR]\n", argv[0]);
        return 2;
    }
    const std::vector<Turn> script = ReadScript(argv[2]);
    // Text that is not a number gives 0, which is raised to one pass.
    const int repeats = std::max(1, std::atoi(argv[3]));
    std::ofstream features, queries;
    if (argc > 4) {
        features.open(std::string(argv[4]) + "/features.svm");
        queries.open(std::string(argv[4]) + "/queries.sql");
    }
    int turns = 0, failed = 0;
    double seconds = 0;
    for (int r = 0; r < repeats; ++r) {
        // Each pass builds the engine anew and terminates it at the end, both outside the timed
        // span.
        if (DM_Dialog_Create(argv[1]) != 0) {
            std::fprintf(stderr, "%s: the engine cannot be created over %s\n", argv[0], argv[1]);
            return 1;
        }
        DM_UserData_String_Load("john smith\nmary\n", 0);
        for (const Turn& t : script) {
            if (t.confirm >= 0) {
                DM_Set_DialConfirm(t.confirm);
                continue;
            }
            if (!t.contacts.empty()) {
                DM_UserData_String_Load(t.contacts.c_str(), 0);
                continue;
            }
            // Only RunTurn is timed. Confirm and contacts lines add neither time nor turns, and
            // writing the work files comes after the clock is read.
            const auto start = std::chrono::steady_clock::now();
            failed += RunTurn(t) != 0;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++turns;
            // Later passes repeat the same script, so the first alone supplies the files. The
            // sentence is read before the next turn runs.
            if (r == 0 && features.is_open()) WriteWork(new_nlu_info->sentence, features, queries);
        }
        DM_Dialog_Terminate();
    }
    std::printf("turns %d failed %d ms_per_turn %.3f\n", turns, failed, 1000.0 * seconds / turns);
    return failed ? 1 : 0;
}
