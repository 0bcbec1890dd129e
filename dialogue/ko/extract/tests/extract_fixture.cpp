#include "extract_fixture.h"

#include <dialogue/ne_cand.h>
#include <dialogue/ne_strings.h>

#include <cstring>

NluSentence& KoExtract::Utter(const std::string& utf8, const Tokens& tokens) {
    NluInfo& i = info();
    i.pre_cand.count = i.cand.count = i.crf_cand.count = 0;
    SetSentenceText(i.sentence, "");
    SetKoSentence(&i.sentence, utf8, tokens);
    return i.sentence;
}

int KoExtract::At(const std::string& word, int from) const {
    const std::string text = new_nlu_info->sentence.norm_text;
    const size_t at = text.find(Cp(word), static_cast<size_t>(from));
    EXPECT_NE(at, std::string::npos) << word;
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

ENTITY_CAND& KoExtract::Cand(ENTITY_CAND_LIST& list, const std::string& name, const std::string& word,
                             const std::string& annotation, int from) {
    const std::string w = Cp(word);
    const std::string a = annotation.empty() ? w : Cp(annotation);
    const int start = At(word, from);
    EXPECT_LT(list.count, ENTITY_CAND_MAX);
    ENTITY_CAND& c = list.cand[list.count++];
    Set_ENTITY_CAND(&c, w.c_str(), w.c_str(), a.c_str(), name.c_str(), start, start + static_cast<int>(w.size()), 0,
                    0, 1, 0);
    return c;
}

std::string KoExtract::Listed(const ENTITY_CAND_LIST& list) {
    std::string cp949;
    for (int k = 0; k < list.count; ++k) {
        const ENTITY_CAND& c = list.cand[k];
        if (c.iserror) continue;
        if (!cp949.empty()) cp949 += "; ";
        cp949 += std::string(c.ne_name) + " " + c.txt + " " + c.txt_out + " " + std::to_string(c.start) + "-" +
                 std::to_string(c.end);
    }
    return cp949.empty() ? "" : Utf8(cp949);
}

std::string KoExtract::Text() const { return Utf8(new_nlu_info->sentence.norm_text); }

void KoExtract::BuildTagger() const {
    ASSERT_EQ(testsupport::RunCommand(Quote(KO_POSDICT_BUILD) + " " + Quote(KO_MORPHEMES) + " " +
                                      Quote(root_.DbPath("QZP.db"))),
              0);
}
