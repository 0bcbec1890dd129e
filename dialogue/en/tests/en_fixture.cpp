/*
 * Points one allocated understanding record at a scratch resource root and runs texts through it.
 * Tokens stops after the tokeniser, while Words and Tagged run the whole tagging on the record's
 * own text field and read its word list back. They share the engine's global state, so each call
 * replaces the results of the one before.
 */
#include "en_fixture.h"

#include "../enpos_tagger.h"

#include <dialogue/ne_strings.h>
#include <dialogue/nlu_create.h>

#include <english/eng_text.h>
#include <english/eng_workspace.h>
#include <speech/tts_settings.h>
#include <speech/tts_state.h>

#include <filesystem>

void EnglishPack::SetUp() {
    root_ = dir_.path() + "/";
    std::filesystem::create_directories(root_ + "db/en_US");
    ASSERT_EQ(Alloc_Memory(), 1);
    Set_NLU_Path_Configuration(root_.c_str());
    // Borrowed from the record that Alloc_Memory made, so it is valid only until TearDown frees
    // it.
    sentence_ = &new_nlu_info->sentence;
}

void EnglishPack::TearDown() { Free_Memory(); }

std::string EnglishPack::DictionaryPath() const { return root_ + "db/en_US/QZP.db"; }

void EnglishPack::WriteDictionary() {
    // A failed assertion leaves only this helper: called from SetUp it still keeps the test body
    // from running, called from a body the test goes on.
    ASSERT_EQ(testsupport::RunCommand(std::string(QZP_BUILD) + " " + QZP_WORDS + " " + DictionaryPath()), 0);
}

std::vector<Token> EnglishPack::Tokens(const std::string& text, int* next) {
    input_ = text;
    nVen_SetTTS_DBPATH((root_ + "db/en_US/").c_str());
    enpos_CmdProcess(1);
    enpos_SetInputData(input_.c_str());
    nVen_tokenStructMemAssign();
    const int at = nVen_TextAnalysis_small_new(tSentence);
    if (next) *next = at;
    std::vector<Token> out;
    for (int i = 0; i < tSentence->nChunkCount; ++i) {
        const stEngChunk& c = tSentence->ptChunk[i];
        out.push_back({c.szText, c.cClass, c.cSubClass});
    }
    return out;
}

std::vector<TaggedWord> EnglishPack::Words(const std::string& text) {
    xstrncpy(sentence_->norm_text, text.c_str(), sizeof(sentence_->norm_text));
    LanguageProcessingENG(sentence_->norm_text, sentence_);
    std::vector<TaggedWord> out;
    for (int i = 0; i < sentence_->pos_word_count; ++i) {
        const PosWord& w = sentence_->pos_words[i];
        // Both lists are read with one index, since the glue copies the tagger's words in order; a
        // refused text has a count of zero and gives an empty list.
        const stTTSWord& r = gTI_pVariable->astWord[i];
        out.push_back({w.text, w.tag, w.start, w.end, r.cPunct, r.cClass});
    }
    return out;
}

std::string EnglishPack::Tagged(const std::string& text, int* result) {
    xstrncpy(sentence_->norm_text, text.c_str(), sizeof(sentence_->norm_text));
    const int n = LanguageProcessingENG(sentence_->norm_text, sentence_);
    if (result) *result = n;
    std::string out;
    for (int i = 0; i < sentence_->pos_word_count; ++i) {
        if (!out.empty()) out += ' ';
        out += std::string(sentence_->pos_words[i].text) + "/" + sentence_->pos_words[i].tag;
    }
    return out;
}
