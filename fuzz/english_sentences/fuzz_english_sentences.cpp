// Request texts reach the English first phase and the tagging unchecked: whatever the
// bytes, every sentence moves forward through the text, holds at most 50 words whose texts
// fit their records and whose spans lie inside the text, every word gets a tag of the set
// and a pronunciation that fits its record, then phones of the table (no letter mark) that
// fit its record and syllables that cover them, and the text ends after a bounded number
// of sentences. The first byte picks US or UK English.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "english/eng_tagger.h"
#include "english/phone_inventory.h"
#include "english/eng_text.h"
#include "english_host.h"
#include "speech/tts_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4000) return 0;
    int language = (data[0] & 1) ? TTS_LANG_UK_ENGLISH : TTS_LANG_US_ENGLISH;
    std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    if (text.empty()) return 0;
    nven::eng::host::Start(text, language);
    int previous = 0;
    for (size_t round = 0; round <= 6 * text.size() + 2; ++round) {
        nven::eng::host::Sentence s = nven::eng::host::Next(true, true);
        if (s.phase == 0) {
            if (gTI_pVariable->nTextEnded != 1) abort();
            return 0;
        }
        int length = static_cast<int>(nven::eng::host::Text().size());
        if (s.next <= previous || s.next > length) abort();
        if (s.words.size() > TTS_MAX_WORDS) abort();
        if (s.tagged != 1 || s.pronounced != 1) abort();
        for (const auto& w : s.words) {
            if (w.text.empty() || w.text.size() > ENG_WORD_CHARS) abort();
            if (w.start < 0 || w.start > w.end || w.end >= length) abort();
            if (w.pos < 0 || w.pos >= ENG_TAG_COUNT || w.lexPron.size() > ENG_PRON_CODES) abort();
            if (w.phones.empty() || w.phones.size() > TTS_WORD_PHONES) abort();
            for (unsigned char c : w.phones)
                if (c == 0 || c > nTTSNumStressPhone) abort();
            size_t covered = 0;
            for (int n : w.syllables) covered += static_cast<size_t>(n);
            if (w.syllables.empty() || covered != w.phones.size()) abort();
        }
        previous = s.next;
    }
    abort();  // the text never ended
}
