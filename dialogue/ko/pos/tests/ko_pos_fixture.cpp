/*
 * Fills the global newtib record by hand, so that code reading an analysis can be tested without
 * running the analyser. SetAnalysis converts each morpheme through Johab, which runs iconv on a
 * scratch file, and then hands the joined word texts to GetWordType. WriteFixtureDictionary runs
 * the dictionary builder as a separate program. The record outlives the call, so a test that fills
 * it also has to release it.
 */
#include "ko_pos_fixture.h"

#include "ne_fixture.h"

#include <platform/test_support.h>

#include <heap.h>

#include <cstring>
#include <map>

std::string Johab(const std::string& cp949) {
    // A miss starts a process, so results are kept for the whole test run.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(cp949);
    if (it != cache.end()) return it->second;
    testsupport::ScratchDir dir;
    testsupport::WriteFile(dir.Path("in"), testsupport::Bytes(cp949.begin(), cp949.end()));
    std::string out = testsupport::CommandOutput(std::string(ICONV_PROGRAM) + " -f CP949 -t JOHAB '" + dir.Path("in") + "'");
    return cache.emplace(cp949, out).first->second;
}

void SetAnalysis(const std::vector<TestWord>& words) {
    if (!newtib) {
        newtib = static_cast<KoAnalysisRecord*>(DefHeap_New(sizeof(KoAnalysisRecord)));
        memset(newtib, 0, sizeof *newtib);
        newtib->result = static_cast<KoPosResult*>(DefHeap_New(sizeof(KoPosResult)));
    }
    // Clearing removes the words of an earlier call and also supplies the terminators: the strncpy
    // calls below stop one byte short of each field.
    memset(newtib->result, 0, sizeof *newtib->result);
    KoPosResult& r = *newtib->result;
    r.word_count = static_cast<int16_t>(words.size());
    std::string analysis;
    for (size_t i = 0; i < words.size(); ++i) {
        KoWordResult& w = r.words[i];
        w.morph_count = static_cast<int16_t>(words[i].morphemes.size());
        for (size_t k = 0; k < words[i].morphemes.size(); ++k) {
            const auto& [text, tag] = words[i].morphemes[k];
            // Single jamo stay as their KS codes in the analyser's texts.
            const std::string johab = text.size() == 2 && static_cast<unsigned char>(text[0]) == 0xA4 ? text : Johab(text);
            strncpy(w.texts[k], johab.c_str(), KO_MORPH_TEXT_SIZE - 1);
            strncpy(w.tags[k], tag.c_str(), KO_MORPH_TAG_SIZE - 1);
        }
        strncpy(w.text, words[i].text.c_str(), KO_WORD_TEXT_SIZE - 1);
        analysis += (i ? " " : "") + words[i].text;
    }
    GetWordType(analysis.c_str());
}

int WriteFixtureDictionary(const std::string& path) {
    return testsupport::RunCommand(std::string(KO_POSDICT_BUILD) + " " KO_MORPHEMES " " + Quote(path));
}
