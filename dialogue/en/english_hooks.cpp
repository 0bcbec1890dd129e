// The English build's understanding hooks, called by the dialogue core at fixed points of
// its steps: the cancel test, the task manager's remapping, the yes/no answer, the
// tagging entry (enpos_tagger.cpp) and the score of a recogniser hypothesis.
#include "enpos_tagger.h"

#include <dialogue/dialog_build.h>
#include <dialogue/dialog_turn.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_pass.h>
#include <dialogue/ne_strings.h>
#include <dialogue/nlu_core.h>
#include <dialogue/nlu_process.h>
#include <dialogue/normalize_eng.h>
#include <dialogue/task_manager.h>

#include <android/log.h>

#include <cstring>
#include <string>

namespace {

const char kCancelWords[4][50] = {"stop", "cancel", "giveup", ""};

const char* const kYesWords[] = {"yes",   "ok",         "okay",       "send",  "affirmative", "uhhuh",
                                 "ofcourse", "sure",    "yeah",       "absolutely", "definitely", "right",
                                 "true",  "yep",        "please",     "update", nullptr};
const char* const kNoWords[] = {"no",   "cancel", "cancer", "negative", "nah",          "nuhuh",
                                "wait", "stop",   "don't",  "pleasedon't", "nope",      nullptr};
const char kNoPattern[] =
    "\\b(no|cancel|forget|stop|not|negative|nah|nuh|don't|hold on|doubt|wrong|wait|quit|nt)\\b";
const char kYesPattern[] =
    "\\b(yes|ok|okay|send|save|confirm|register|add|transfer|reply|call|go|run|connect|set|delete|move|thank|"
    "affirmat|right|ofcourse|sure|yeah|thatsit|ido|iam|exactly|absolute|definite|go|correct|true|yep|please|"
    "update)\\b";

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

int SpaceFreeLength(const char* text) {
    char copy[DM_TEXT_SIZE];
    xstrncpy(copy, text, sizeof(copy));
    Remove_Space(copy);
    return xstrlen(copy);
}

// What a "vc_number" candidate of n digits (space-free text t) adds to the score.
int NumberScore(const char* t, int n) {
    if (n == 3 && t[0] != '1' && t[1] == '1' && t[2] == '1') return 3;
    if (n == 5 || n == 7) return n;
    if (n == 10 && t[0] != '1') return 10;
    if (n == 11 && t[0] == '1') return 2;
    return 0;
}

}  // namespace

int Check_Cancel_Text_ENG(const char* text) {
    if (text == nullptr) return 0;
    char compact[DM_TEXT_SIZE];
    size_t n = 0;
    for (const char* p = text; *p && n + 1 < sizeof(compact); ++p) {
        if (*p == ' ') continue;
        compact[n++] = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    }
    compact[n] = '\0';
    if (n == 0) return 0;
    for (const char* row : kCancelWords) {
        if (row[0] == '\0') return 0;
        if (std::strcmp(compact, row) == 0) return 1;
    }
    return 0;
}

int Search_YesNo_ENG(const NluSentence* sentence) {
    return Search_YesNo_Words(sentence, {kYesWords, kNoWords, kNoPattern, kYesPattern});
}

int TM_Change_MainAction_ENG(DialogInfo* info) {
    return TM_Change_MainAction_Lang(info, {"Call logs", "Food", "Movie", "stock", "Alarm", "Notify"});
}

int Check_Tagger_Dictionary_ENG(const char* root) {
    return enpos_CheckDB((std::string(root ? root : "") + DIALOG_DB_DIR DIALOG_LOCALE_DIR).c_str());
}

int POS_Tagging_ENG(const char* text, NluSentence* sentence) {
    // The core hands over the sentence's own normalised text, which the tagger may cut.
    return LanguageProcessingENG(const_cast<char*>(text), sentence);
}

int NBest_Calcurate_Score_ENG(const char* hypothesis) {
    if (hypothesis == nullptr) return 0;
    // The number rewriting works on the caller's 500-byte slot.
    char* slot = const_cast<char*>(hypothesis);
    const int mode = new_nlu_info ? new_nlu_info->mode : 0;
    int last_number = 0;
    for (;;) {
        int sum = 0;
        char text[DM_TEXT_SIZE], bare[DM_TEXT_SIZE];
        xstrncpy(text, slot, sizeof(text));
        Normalize_Text_ENG(text);
        xstrncpy(bare, text, sizeof(bare));
        Remove_Space(bare);
        if (xstrlen(bare) == 0) return 0;
        if (mode == 3 && Is_Correct_YesNo_Word(bare)) return 18;
        ENTITY_CAND_LIST list = {};
        if (Search_Entity_Eng(text, &list) < 0) return 0;
        contains_ne_name(&list, "vc_number");
        bool restart = false;
        const int count = list.count < 0 ? 0 : list.count > ENTITY_CAND_MAX ? ENTITY_CAND_MAX : list.count;
        for (int i = 0; i < count && !restart; ++i) {
            const ENTITY_CAND& c = list.cand[i];
            const char* name = c.ne_name;
            if (StartsWith(name, "dt_") || StartsWith(name, "tm_") || StartsWith(name, "qt_") ||
                StartsWith(name, "norm_") || std::strcmp(name, "partial_contact") == 0 ||
                (std::strcmp(name, "vc_contact") == 0 && c.kind == 0))
                continue;
            if (mode == 3) continue;
            if (mode == 0 && std::strcmp(name, "ordinal_keyword") == 0) continue;
            const bool number = std::strcmp(name, "vc_number") == 0;
            if (c.start == 0 && std::strcmp(c.txt, text) == 0)
                return number ? 4 * SpaceFreeLength(c.txt_out) : 9 * xstrlen(c.txt_ns);
            if (!number) {
                sum += std::strcmp(name, "vc_contact") == 0 && c.kind == 3 ? 3 : 2;
                continue;
            }
            const int n = SpaceFreeLength(c.txt_out);
            if (n > last_number && n != 7 && n != 10 && n != 11) {
                arrange_number(slot, &list);
                last_number = n;
                restart = true;
            } else {
                sum += NumberScore(c.txt_ns, n);
            }
        }
        if (restart) continue;
        __android_log_print(ANDROID_LOG_DEBUG, DIALOG_LOG_TAG, "#score=%d, len_match=%d\n", 7 * sum, sum);
        return 7 * sum;
    }
}
