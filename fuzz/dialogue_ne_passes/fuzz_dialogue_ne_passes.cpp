// An utterance from the recogniser, its tags and the application's main action run
// through every entity pass over a small resource set: whatever the words, the lists
// stay within their 30 entries, the texts within their fields and every position
// inside the sentence. The first byte picks the main action and the mode; the rest is
// the sentence as "word/TAG" tokens.
#include <dialogue/core_hooks.h>
#include <dialogue/dialog_build.h>
#include <dialogue/dialog_manager.h>
#include <dialogue/ne_filter.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_postproc.h>
#include <dialogue/ne_select.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_sentence.h>
#include <dialogue/qzn_db.h>
#include <dialogue/resource_scramble.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../dialogue/ne/tools/tagged_sentence.h"

// Builds a small scrambled database under a temporary root once per process, then drives the
// entity passes on each input and aborts when a result breaks a bound. Two static records are
// wiped and published through new_dialog_info and new_nlu_info before the first pass runs. The
// passes work on the sentence inside the NluInfo record, and the same bytes then go as plain text
// to the searches that take a bare string.
DialogInfo* new_dialog_info = nullptr;

namespace {

// Each entry is a resource file name, a tab and one line of that file. Records are written in this
// order, which keeps dictionary entries behind their <ne> heading.
const char* const kResourceLines[] = {
    "dict_total.txt\t<ne> vc_contact",   "dict_total.txt\tmaria lopez",     "dict_total.txt\t<ne> lc_city",
    "dict_total.txt\tsevilla",           "dict_total.txt\t<ne> dt_holiday", "dict_total.txt\tnavidad",
    "dict_total.txt\t<ne> tm_others",    "dict_total.txt\tnight",           "dict_total.txt\t<ne> ordinal_keyword",
    "dict_total.txt\tsecond:2",          "dict_total.txt\t<ne> norm_contact", "dict_total.txt\tmami:mama",
    "norm_dict_number.txt\ttres:3:1",    "ne_rule_total.txt\t*:\t(\\d+) pm:\ttm_hour=1",
    "ne_rule_total.txt\t*:\ten (\\d+) minutos:\ttm_minute=1:+:5",
    "ne_rule_total.txt\tvc_call_dial:\t^(?:call|llama) (?:a )?(.+)$:\tvc_contact=1",
    "ne_rule_total.txt\tvc_sms_write:\tmensaje a (\\w+) que diga (.+):\tvc_contact=1,vc_contents=2",
    "ne_rule_total.txt\tvc_number:\tcodigo NE_vc_number:\tNONE",
    "ne_norm.txt\tNORM_WORD_FOR_PATTERN:NONE:por:NONE", "common_attribute.txt\t<ne>:tm_hour",
    "common_attribute.txt\tpm:-1:1:+12", "dict_change.txt\tADD_HOLIDAY:navidad:0:0:12:25::",
};
// Exactly eight entries, because both lookups mask their index with 7.
const int kMainActions[] = {0, 1001, 1004, 1011, 1072, 1083, 1101, 9999};

std::string g_root;

// One scratch resource root with its QZN.db for the whole run, removed at exit.
const std::string& Root() {
    // An empty g_root means nothing has been built yet; later calls return the same string, so
    // pointers taken from it stay valid.
    if (g_root.empty()) {
        char pattern[] = "/tmp/fuzz_dialogue_ne_passes.XXXXXX";
        if (!mkdtemp(pattern)) abort();
        g_root = std::string(pattern) + "/";
        std::filesystem::create_directories(g_root + DIALOG_DB_DIR DIALOG_LOCALE_DIR);
        // g_root was constructed before this registration, so the handler runs while the string is
        // still alive. An abort skips it and leaves the directory behind.
        atexit([] { std::filesystem::remove_all(g_root); });
        std::string db;
        for (const char* line : kResourceLines) {
            std::string record = std::string(line) + "\n";
            // The NUL goes in before the scrambling, so it is counted in the size and scrambled
            // with the line.
            record.push_back('\0');
            char_encryption(record.data(), record.size());
            db += record;
        }
        FILE* f = fopen((g_root + DIALOG_DB_DIR DIALOG_LOCALE_DIR "QZN.db").c_str(), "wb");
        if (!f || fwrite(db.data(), 1, db.size(), f) != db.size()) abort();
        fclose(f);
    }
    return g_root;
}

void CheckText(const char* text, size_t size) {
    // strnlen returns size when no NUL lies within the field, so the longest accepted text is size
    // - 1 bytes.
    if (strnlen(text, size) >= size) abort();
}

void CheckList(const ENTITY_CAND_LIST& list) {
    // The count is checked first because it bounds the indexing below.
    if (list.count < 0 || list.count > ENTITY_CAND_MAX) abort();
    for (int i = 0; i < list.count; ++i) {
        CheckText(list.cand[i].txt, DM_NE_TEXT_SIZE);
        CheckText(list.cand[i].txt_out, DM_NE_TEXT_SIZE);
        CheckText(list.cand[i].ne_name, DM_NAME_SIZE);
    }
}

void CheckSentence(const NluSentence& s) {
    if (s.ne_count < 0 || s.ne_count > DM_NE_MAX || s.full_match_count > DM_NE_MAX ||
        s.ne_pos_word_count > NLU_WORDS_MAX)
        abort();
    const int len = static_cast<int>(strlen(s.norm_text));
    for (int i = 0; i < s.ne_count; ++i) {
        const NeSpan& ne = s.ne[i];
        CheckText(ne.text, DM_NE_TEXT_SIZE);
        CheckText(ne.annotation, DM_NE_TEXT_SIZE);
        // An end equal to the length passes: for 12 bytes of text, 12 is accepted and 13 aborts.
        if (ne.start < 0 || ne.end > len) abort();
    }
    CheckText(s.tagged_text, DM_TEXT_SIZE);
    CheckText(s.pattern_text, DM_TEXT_SIZE);
}

}  // namespace

const char* NLU_Get_Resource_Root() { return Root().c_str(); }
// The null test covers calls made before the record is published, such as during DictHash_Load.
int NLU_Get_Mode() { return new_nlu_info ? new_nlu_info->mode : 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static DialogInfo dialog;
    // Runs on the first input only, so the loaded tables are shared by all inputs. Root() comes
    // first because the database must exist before it is loaded.
    static NluInfo* info = [] {
        Root();
        if (DictHash_Load() <= 0) abort();
        return static_cast<NluInfo*>(calloc(1, sizeof(NluInfo)));
    }();
    if (!info) abort();
    // Cleared in place: "= {}" would build the 5 MB record as a temporary on the stack.
    std::memset(&dialog, 0, sizeof dialog);
    std::memset(info, 0, sizeof *info);
    new_dialog_info = &dialog;
    new_nlu_info = info;
    info->mode = data[0] & 0x80 ? 1 : 0;
    // For a first byte of 0x93, bit 7 gives mode 1, bits 4 to 6 give index 1 (previous action
    // 1001) and bits 0 to 2 give index 3 (current action 1011).
    dialog.previous.main_action = kMainActions[(data[0] >> 4) & 7];

    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Going through c_str() ends the sentence at the first NUL byte.
    std::istringstream in(text.c_str());
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    NluSentence& s = info->sentence;
    if (SetTaggedSentence(&s, tokens)) {
        DictList_FullMatch_Eng(&s);
        Search_DictPreCand_Eng(&s);
        GetPhoneNumber(&s, RuleArray);
        CheckList(info->pre_cand);
        // Set after the first three passes and before Make_Active_NE_List, so only the later
        // passes run with this action in place.
        s.main_action = kMainActions[data[0] & 7];
        Make_Active_NE_List(&s);
        DictList_MaximumLength_Match();
        Get_NE_CandList_By_Rule_Eng(&s, info);
        CheckList(info->cand);
        Entity_Merge_Eng(&s);
        Annotation_NE_List_Eng();
        Make_Tagged_Text();
        CheckSentence(s);
    }
    char raw[NE_TEXT_MAX];
    // Cuts longer input to NE_TEXT_MAX - 1 bytes and always terminates it.
    snprintf(raw, sizeof(raw), "%s", text.c_str());
    ENTITY_CAND_LIST list = {};
    Search_Entity_Eng(raw, &list);
    CheckList(list);
    list = {};
    Find_Ordinal_NE_ENG(raw, &list);
    CheckList(list);
    // Five bytes split into two and three; empty text compares two empty strings.
    const size_t half = strlen(raw) / 2;
    std::string a(raw, half), b(raw + half);
    const int score = NLU_Compare_Contact_ENG(a.c_str(), b.c_str());
    if (score < 0 || score > 100) abort();
    int32_t map[NE_TEXT_MAX];
    // Source and destination are the same buffer, so this comes last, when raw is no longer
    // needed.
    xstrpath(raw, raw, map);
    return 0;
}
