/*
 * Sets up and takes down the globals that the understanding tests share: a zeroed core record, the
 * entity dictionary loaded from a freshly built QZN.db, and a dialogue state that lives in the
 * fixture.
 */
#include "nlu_fixture.h"

#include <dialogue/dialog_manager.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>
#include <dialogue/qzn_db.h>

#include <cstdlib>

void Understanding::SetUp() {
    root_.PutList("ne_pass_lines.txt", "ne_pass_lines.txt");
    ASSERT_EQ(root_.RunTool(QZN_BUILD, "ne_pass_lines.txt", "QZN.db"), 0);
    new_nlu_info = static_cast<NluInfo*>(calloc(1, sizeof(NluInfo)));
    ASSERT_NE(new_nlu_info, nullptr);
    // DictHash_Load takes no path, so the root goes into the record first.
    xstrncpy(new_nlu_info->resource_root, g_test_root.c_str(), sizeof(new_nlu_info->resource_root));
    ASSERT_GT(DictHash_Load(), 0);
    new_dialog_info = &dialog_;
}

void Understanding::TearDown() {
    DictHash_UnLoad();
    free(new_nlu_info);
    new_nlu_info = nullptr;
    // dialog_ is a member of the fixture, so its pointer is cleared, not freed.
    new_dialog_info = nullptr;
}

NluSentence& Understanding::Sentence(const std::string& text) {
    NluSentence& s = new_nlu_info->sentence;
    SetSentenceText(s, text);
    return s;
}
