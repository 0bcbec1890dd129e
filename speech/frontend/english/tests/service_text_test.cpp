// The service build's sentence extraction differs from the plug-in's in three points: "+"
// becomes "plus," (no space), Japanese text has no symbol rule of its own (that build has no
// Japanese), and 0 becomes the Mandarin zero in every language.
#include <gtest/gtest.h>

#include <string>

#include "english/eng_text.h"
#include "english_host.h"
#include "speech/tts_state.h"

namespace {

TEST(ServiceExtraction, PlusJapaneseSymbolsAndZeroReadAsTheServiceBuildDoes) {
    std::string text = "x+ y";
    nven::eng::host::Start(text, TTS_LANG_US_ENGLISH);
    nven::eng::host::Sentence s = nven::eng::host::Next();
    EXPECT_EQ(nven::eng::host::Text(), "xplus, y");
    ASSERT_EQ(s.words.size(), 2u);
    EXPECT_EQ(s.words[0].text, "xplus");
    EXPECT_EQ(s.words[1].text, "y");

    gTI_pVariable->cLanguage = TTS_LANG_JAPANESE;
    EXPECT_EQ(nVen_isOnlySymbol("\xe3\x81\x82\xe3\x80\x82"), 1);  // kana and a full stop
    gTI_pVariable->cLanguage = TTS_LANG_MANDARIN;
    EXPECT_EQ(nVen_isOnlySymbol("\xe4\xbd\xa0\xe5\xa5\xbd"), 0);  // ideographs still count

    for (int language : {TTS_LANG_JAPANESE, TTS_LANG_MANDARIN, TTS_LANG_US_ENGLISH}) {
        gTI_pVariable->cLanguage = static_cast<int8_t>(language);
        char out[7] = {};
        covertNumToCharacterNum(out, "01", 2);
        EXPECT_EQ(std::string(out, 6), "\xe9\x9b\xb6\xe4\xb8\x80") << language;
    }
}

}  // namespace
