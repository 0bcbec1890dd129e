/*
 * Sets up what the Korean entity tests run on: cleared process-wide dictionary tables, four CP949
 * lists written into the test's resource root, and tagged sentences built by hand. The constructor
 * has to run first, because both ways of loading read the lists it writes. One way runs the store
 * builder as a separate process and leaves an image file; the other fills the tables of the test
 * process itself, so a test can compare the two.
 */
#include "ko_fixture.h"

#include <dialogue/crf_entity.h>
#include <dialogue/ko_ne.h>
#include <dialogue/ne_cand.h>

#include <gtest/gtest.h>

#include <cstring>

std::string Cp(const std::string& utf8) { return InBuildEncoding(utf8); }

// The text travels in a scratch file, so quotes or other shell characters in it stay out of the
// command line.
std::string Utf8(const std::string& cp949) {
    testsupport::ScratchDir tmp;
    const std::string in = tmp.Path("in");
    testsupport::WriteFile(in, testsupport::Bytes(cp949.begin(), cp949.end()));
    return testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f CP949 -t UTF-8 " + Quote(in));
}

namespace {
const char* const kLists[] = {"ko_norm.txt", "ko_dict.txt", "ko_annot.txt", "ko_regex.txt"};
}

KoStoreRoot::KoStoreRoot() {
    // The table is process state; a test starts from an empty one however it is run.
    std::memset(&DictList, 0, sizeof(DictList));
    std::memset(&DictClass, 0, sizeof(DictClass));
    for (const char* name : kLists) {
        const testsupport::Bytes source = testsupport::ReadFile(std::string(KO_LIST_DIR) + "/" + name);
        EXPECT_FALSE(source.empty()) << name;
        PutListText(std::string(source.begin(), source.end()), name);
    }
}

int KoStoreRoot::BuildStore(const std::string& db_name) const {
    return testsupport::RunCommand(Quote(KO_STORE_BUILD) + " " + Quote(g_test_root) + " " + Quote(db_name) +
                                   " norm:ko_norm.txt dict:ko_dict.txt:1 annot:ko_annot.txt regex:ko_regex.txt" +
                                   " >/dev/null");
}

void KoStoreRoot::LoadListsHere() const {
    // The norm list goes in first because its pairs rewrite the words of the lists after it: 폰카
    // ends up stored as 카메라.
    ASSERT_GT(NormFile_Load("ko_norm.txt"), 0);
    Make_NE_Class_Info();
    ASSERT_GT(DictFile_Load("ko_dict.txt", "", 1), 0);
    Make_NE_Class_Info();
    ASSERT_GT(AnnotFile_Load("ko_annot.txt"), 0);
    Make_NE_Class_Info();
    ASSERT_EQ(RegexFile_Load("ko_regex.txt"), 1);
    Make_NE_Class_Info();
    NE_DictList_Update_KOR();
    // Entries stored beyond this mark count as user data, so it is set once the lists are
    // complete.
    DictList.base_end = DictList.stored;
}

void SetKoSentence(NluSentence* s, const std::string& utf8,
                   const std::vector<std::pair<std::string, std::string>>& tokens) {
    const std::string text = Cp(utf8);
    ASSERT_LT(text.size(), sizeof(s->norm_text));
    memcpy(s->norm_text, text.c_str(), text.size() + 1);
    size_t k = 0;
    for (char c : text) {
        if (c != ' ') s->nospace_text[k++] = c;
    }
    s->nospace_text[k] = '\0';
    Make_Adjust_Path(s);

    std::vector<std::pair<std::string, std::string>> words = tokens;
    if (words.empty()) {
        size_t from = 0;
        while (from < utf8.size()) {
            size_t to = utf8.find(' ', from);
            if (to == std::string::npos) to = utf8.size();
            if (to > from) words.push_back({utf8.substr(from, to - from), "NC"});
            from = to + 1;
        }
    }
    // Token 0 is a real token, so a zeroed map would assign spaces to it; bytes outside the tokens
    // need their own mark.
    for (int i = 0; i <= DM_TEXT_SIZE; ++i) s->pos_word_index[i] = CRF_NO_TOKEN;
    s->pos_word_count = 0;
    // Searching from the end of the previous token lets a repeated word find its next occurrence:
    // in "내일 그리고 내일" the second 내일 is found at byte 12, not at 0.
    size_t at = 0;
    for (const auto& [word, tag] : words) {
        const std::string w = Cp(word);
        const size_t found = text.find(w, at);
        ASSERT_NE(found, std::string::npos) << word;
        ASSERT_LT(s->pos_word_count, NLU_WORDS_MAX);
        PosWord& p = s->pos_words[s->pos_word_count];
        p = {};
        xstrncpy(p.text, w.c_str(), sizeof(p.text));
        xstrncpy(p.tag, tag.c_str(), sizeof(p.tag));
        p.start = static_cast<int>(found);
        p.end = static_cast<int>(found + w.size());
        for (int b = p.start; b < p.end; ++b) s->pos_word_index[b] = s->pos_word_count;
        ++s->pos_word_count;
        at = found + w.size();
    }
}
