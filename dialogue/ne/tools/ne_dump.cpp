// Runs the entity passes of one sentence as the understanding core runs them and prints
// the candidates and the entity list, for a sentence given as "word/TAG" tokens (what a
// user has until a tagger is built in).
#include "tagged_sentence.h"
#include "tool_hooks.h"

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/name_tables.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_dict.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/qzn_db.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Loads the dictionaries, turns the tagged tokens into the sentence held in new_nlu_info, and
// sends it through the passes in a fixed order: full match, candidate search, active names,
// longest match, rules, merge and annotation. The passes share their results through that global
// structure, so both globals are set before any of them runs. Lists are printed between passes,
// which shows the state each one left.
DialogInfo* new_dialog_info = nullptr;

namespace {

// Returns the exit status, so callers can write "return Usage(...)".
int Usage(const char* self) {
    fprintf(stderr,
            "usage: %s ROOT [-a MAIN_ACTION] [-u LIST_FILE:NE_NAME]... WORD/TAG...\n"
            "  loads ROOT/db/<locale>/QZN.db (and user lists from ROOT/list/<locale>/), runs the\n"
            "  entity passes on the tagged sentence and prints candidates and entities\n",
            self);
    return 2;
}

void PrintList(const char* label, const ENTITY_CAND_LIST& list) {
    // The second bound keeps the loop inside the array even if the count exceeds its capacity.
    for (int i = 0; i < list.count && i < ENTITY_CAND_MAX; ++i) {
        const ENTITY_CAND& c = list.cand[i];
        printf("%s\t%s\t%s\t%s\t%d\t%d\tkind=%d\n", label, c.ne_name, c.txt, c.txt_out, c.start, c.end, c.kind);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage(argv[0]);
    SetToolRoot(argv[1]);
    static DialogInfo dialog = {};
    new_dialog_info = &dialog;
    new_nlu_info = static_cast<NluInfo*>(calloc(1, sizeof(NluInfo)));
    if (!new_nlu_info) return 1;
    // Zero means a missing or empty file and a negative value a damaged one; neither leaves
    // anything to search.
    if (DictHash_Load() <= 0) {
        fprintf(stderr, "%s: no entity dictionary in %s\n", argv[0], argv[1]);
        return 1;
    }
    int main_action = 0;
    int i = 2;
    // Options come first, and the first argument that is not a complete option starts the
    // sentence. A final "-a" with no value is therefore taken as a token.
    for (; i < argc; ++i) {
        if (strcmp(argv[i], "-a") == 0 && i + 1 < argc) {
            main_action = atoi(argv[++i]);
        } else if (strcmp(argv[i], "-u") == 0 && i + 1 < argc) {
            const std::string spec = argv[++i];
            const size_t colon = spec.find(':');
            // The first colon splits the argument, so "names.txt:vc_contact" gives the file and
            // the entity name. The missing-colon test comes first because the substr calls need a
            // valid position. The words go into the table that DictHash_Load made, so this has to
            // follow the load.
            if (colon == std::string::npos ||
                addNEFileToDictHash(spec.substr(0, colon).c_str(), spec.substr(colon + 1).c_str()) < 0) {
                fprintf(stderr, "%s: cannot load the user list %s\n", argv[0], spec.c_str());
                return 1;
            }
        } else {
            break;
        }
    }
    NluSentence& s = new_nlu_info->sentence;
    if (!SetTaggedSentence(&s, std::vector<std::string>(argv + i, argv + argc))) return Usage(argv[0]);

    const int full = DictList_FullMatch_Eng(&s);
    for (int k = 0; k < s.full_match_count; ++k) {
        printf("full\t%s\t%s\t%s\n", s.full_match[k].name, s.full_match[k].text, s.full_match[k].annotation);
    }
    // If the full match failed, the candidate search is skipped. Either failure is only reported,
    // and the remaining passes still run and print.
    if (full < 0 || Search_DictPreCand_Eng(&s) < 0) fprintf(stderr, "%s: the dictionary search failed\n", argv[0]);
    PrintList("pre", new_nlu_info->pre_cand);
    // The action and its name are filled in before Make_Active_NE_List receives the sentence.
    s.main_action = main_action;
    xstrncpy(s.main_action_name, DM_Get_MainAction_Name(main_action), sizeof(s.main_action_name));
    Make_Active_NE_List(&s);
    DictList_MaximumLength_Match();
    PrintList("cand", new_nlu_info->cand);
    Get_NE_CandList_By_Rule_Eng(&s, new_nlu_info);
    Entity_Merge_Eng(&s);
    Annotation_NE_List_Eng();
    for (int k = 0; k < s.ne_count && k < DM_NE_MAX; ++k) {
        const NeSpan& ne = s.ne[k];
        printf("ne\t%s\t%s\t%s\t%d\t%d\tattr=%d\n", ne.name, ne.text, ne.annotation, ne.start, ne.end, ne.attr);
    }
    DictHash_UnLoad();
    free(new_nlu_info);
    new_nlu_info = nullptr;
    return 0;
}
