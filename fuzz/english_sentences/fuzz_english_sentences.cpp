// Request texts reach the English first phase and the whole second phase unchecked:
// whatever the bytes, every sentence moves forward through the text, holds at most 50
// words (none when all of it reads as nothing) whose texts fit their records and whose spans lie inside the text, every word gets
// a tag of the set, phones of the table (no letter mark) that fit its record and syllables
// that cover them, a break mark of the prediction's set (the last a sentence end), the
// phrases cover the words in order, and under unit selection the per-phone arrays start
// with the leading silence, stay within what unit selection takes and name play-sync
// entries of the ring; the text ends after a bounded number of sentences. The first byte
// picks US or UK English (bit 0), unit selection (bit 1) and voice 1 (bit 2).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "english/eng_tagger.h"
#include "english/eng_text.h"
#include "english/phone_inventory.h"
#include "english_host.h"
#include "speech/tts_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4000) return 0;
    int language = (data[0] & 1) ? TTS_LANG_UK_ENGLISH : TTS_LANG_US_ENGLISH;
    const bool units = (data[0] & 2) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
    if (text.empty()) return 0;
    nven::eng::host::Start(text, language);
    g_nTTS_SynthesisMode = units ? 2 : 0;
    g_nTTS_VoiceActor = (data[0] & 4) ? 1 : 0;
    int previous = 0;
    for (size_t round = 0; round <= 6 * text.size() + 2; ++round) {
        nven::eng::host::Sentence s = nven::eng::host::Next(nven::eng::host::Depth::kAnalyse);
        if (s.phase == 0) {
            if (gTI_pVariable->nTextEnded != 1) abort();
            return 0;
        }
        int length = static_cast<int>(nven::eng::host::Text().size());
        if (s.next <= previous || s.next > length) abort();
        if (s.words.size() > TTS_MAX_WORDS) abort();
        if (s.analysed != 1) abort();
        // A sentence whose every chunk reads as nothing (a fraction reader's numerator of
        // letters over an empty denominator, "W3hy/?") has no words to check.
        if (s.words.empty()) {
            previous = s.next;
            continue;
        }
        for (const auto& w : s.words) {
            if (w.text.empty() || w.text.size() > ENG_WORD_CHARS) abort();
            if (w.start < 0 || w.start > w.end || w.end >= length) abort();
            if (w.pos < 0 || w.pos > 50 || w.lexPron.size() > ENG_PRON_CODES) abort();
            if (w.phones.empty() || w.phones.size() > TTS_WORD_PHONES) abort();
            for (unsigned char c : w.phones)
                if (c == 0 || c > nTTSNumStressPhone) abort();
            size_t covered = 0;
            for (int n : w.syllables) covered += static_cast<size_t>(n);
            if (w.syllables.empty() || covered != w.phones.size()) abort();
            if (!std::strchr("\\[a_]^Z", w.mark) || w.mark == 0) abort();
        }
        if (s.words.back().mark != '^' && s.words.back().mark != 'Z') abort();
        int next = 0;
        for (const auto& p : s.phrases) {
            if (p.first != next || p.words <= 0) abort();
            next += p.words;
        }
        if (next != static_cast<int>(s.words.size())) abort();
        if (units) {
            if (s.phones.size() < 2 || s.phones.size() > 290) abort();
            if (s.phones[0].code != '#' || s.phones[1].code != '#') abort();
            for (const auto& p : s.phones)
                if (p.entry < 0 || p.entry >= TTS_PLAY_SYNC_ENTRIES || p.strength > 9 || p.spelled > 1) abort();
        } else if (!s.phones.empty()) {
            abort();
        }
        previous = s.next;
    }
    abort();  // the text never ended
}
