/*
 * Sets up the state that the entity passes reach through globals: a scratch resource root with a
 * freshly built and loaded dictionary, a zeroed understanding record on the heap, and a dialogue
 * state held by the fixture object. SetUp must build the database before loading it, and TearDown
 * unloads it and clears the pointers, so no test sees another's state. The helpers fill the
 * current sentence, append candidates or entities to it, and turn candidates into strings by which
 * whole lists are compared.
 */
#include "ne_pass_fixture.h"

#include <dialogue/dialog_manager.h>
#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>
#include <dialogue/qzn_db.h>

#include <cstdlib>
#include <sstream>

#include "../tools/tagged_sentence.h"

void EntityPasses::SetUp() {
    root_.PutList("ne_pass_lines.txt", "ne_pass_lines.txt");
    ASSERT_EQ(root_.RunTool(QZN_BUILD, "ne_pass_lines.txt", "QZN.db"), 0);
    ASSERT_GT(DictHash_Load(), 0);
    new_nlu_info = static_cast<NluInfo*>(calloc(1, sizeof(NluInfo)));
    ASSERT_NE(new_nlu_info, nullptr);
    new_dialog_info = &dialog_;
    g_test_mode = 0;
}

void EntityPasses::TearDown() {
    DictHash_UnLoad();
    free(new_nlu_info);
    new_nlu_info = nullptr;
    new_dialog_info = nullptr;
    g_test_mode = 0;
}

NluSentence& EntityPasses::Sentence(const std::string& tokens) {
    std::istringstream in(tokens);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    NluSentence& s = new_nlu_info->sentence;
    // The record holds a single sentence, so a second call wipes the first, and references from
    // earlier calls then show the new one.
    s = {};
    EXPECT_TRUE(SetTaggedSentence(&s, words)) << tokens;
    return s;
}

ENTITY_CAND& EntityPasses::AddCand(ENTITY_CAND_LIST* list, const char* txt, const char* ne_name, int start, int end,
                                   int kind, const char* txt_out) {
    EXPECT_EQ(Add_Entity_Cand_By_Value(list, txt, ne_name, txt_out ? txt_out : txt, kind, 0, start, end, 1), 0);
    return list->cand[list->count - 1];
}

NeSpan& EntityPasses::AddNe(NluSentence* s, const char* name, const char* text, const char* annotation, int start,
                            int end, int attr) {
    // There is no bound check here: the caller keeps ne_count below DM_NE_MAX.
    NeSpan& ne = s->ne[s->ne_count++];
    ne = {};
    Set_Named_Entity_By_Value(&ne, text, name, annotation, 0, attr, start, end);
    return ne;
}

std::string Described(const ENTITY_CAND& c) {
    return std::string(c.ne_name) + ":" + c.txt + ">" + c.txt_out + "@" + std::to_string(c.start) + "-" +
           std::to_string(c.end);
}

std::vector<std::string> Described(const ENTITY_CAND_LIST& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.count && i < ENTITY_CAND_MAX; ++i) out.push_back(Described(list.cand[i]));
    return out;
}

std::string Cp949(const std::string& utf8) {
    testsupport::ScratchDir tmp;
    const std::string in = tmp.Path("in");
    testsupport::WriteFile(in, testsupport::Bytes(utf8.begin(), utf8.end()));
    return testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f UTF-8 -t CP949 " + Quote(in));
}
