// Hand-filled sentence records (see label_records.h).
#include "label_records.h"

#include <cstring>
#include <sstream>

#include "speech/tts_state.h"

namespace htslabel {

// Lays the description out in the engine's flat word and syllable arrays, with nw and ns as
// running totals over all phrases. The limits are checked on the way, so an error after the first
// check leaves the records partly filled and the totals at the end unwritten.
std::string FillSentence(const SentenceDesc& d) {
    stTTSVar* v = gTI_pVariable;
    if (d.phrases.size() > TTS_MAX_PHRASES) return "too many phrases";
    // The phone and syllable counts below are added up in place, so they have to start from zero.
    // Syllables are not cleared here but one by one as they are taken.
    std::memset(v->astPhrase, 0, sizeof v->astPhrase);
    std::memset(v->astWord, 0, sizeof v->astWord);
    v->cLanguage = static_cast<int8_t>(d.language);
    int nw = 0, ns = 0;
    for (size_t j = 0; j < d.phrases.size(); ++j) {
        stTTSPhrase& p = v->astPhrase[j];
        p.nFirstWord = static_cast<int16_t>(nw);
        p.nWordNum = static_cast<int16_t>(d.phrases[j].size());
        // An empty phrase after a full word array would point past its end, so it falls back to
        // word 0; its word count is 0.
        p.ptFirstWord = &v->astWord[nw < TTS_MAX_WORDS ? nw : 0];
        p.ptFirstSyllable = &v->astSyllable[ns];
        for (const WordDesc& wd : d.phrases[j]) {
            if (nw >= TTS_MAX_WORDS) return "too many words";
            stTTSWord& w = v->astWord[nw++];
            TTS_SetWordPosCode(&w, static_cast<int16_t>(wd.pos));
            w.cBreak = wd.brk;
            w.ptSyllable = &v->astSyllable[ns];
            w.nSylCount = static_cast<int16_t>(wd.syls.size());
            // nw has already been advanced, so the made-up text positions count from one: the
            // first word gets 10 to 15, the second 20 to 25, and no two words overlap.
            w.nTextStart = static_cast<int16_t>(10 * nw);
            w.nTextEnd = static_cast<int16_t>(10 * nw + 5);
            p.nSylNum = static_cast<int16_t>(p.nSylNum + wd.syls.size());
            for (const SylDesc& sd : wd.syls) {
                if (ns >= TTS_MAX_SYLLABLES) return "too many syllables";
                // Checked before any phone is stored, against the phones earlier syllables of the
                // same word have already used.
                if (w.nPhoneCount + sd.phones.size() > TTS_WORD_PHONES) return "too many phones in a word";
                stTTSSyllable& s = v->astSyllable[ns++];
                s = stTTSSyllable{};
                // A syllable owns no phones; it points into its word's arrays. With syllables of 2
                // and 3 phones, the second starts at offset 2.
                s.pcPhone = w.acPhone + w.nPhoneCount;
                s.pcPhoneType = w.acPhoneType + w.nPhoneCount;
                s.pcStressMark = w.acStressMark + w.nPhoneCount;
                s.nPhoneNum = static_cast<int16_t>(sd.phones.size());
                for (size_t t = 0; t < sd.phones.size(); ++t) {
                    w.acPhone[w.nPhoneCount] = static_cast<uint8_t>(sd.phones[t]);
                    w.acPhoneType[w.nPhoneCount] = static_cast<uint8_t>(t < sd.types.size() ? sd.types[t] : 1);
                    w.acStressMark[w.nPhoneCount] = t < sd.marks.size() ? sd.marks[t] : '0';
                    ++w.nPhoneCount;
                }
            }
        }
    }
    v->nPhraseCnt = static_cast<int16_t>(d.phrases.size());
    v->nWordCnt = static_cast<int16_t>(nw);
    v->nSylTotal = static_cast<int16_t>(ns);
    return "";
}

// Fills *d as it reads, so after an error it holds the lines before the bad one. An error is never
// an empty string, because a rejected line has at least its key.
std::string ParseSentence(const std::string& text, SentenceDesc* d) {
    *d = SentenceDesc{};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Kept whole so that an error shows the line as written, with its comment.
        const std::string raw = line;
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string key;
        if (!(in >> key)) continue;
        if (key == "language") {
            if (!(in >> d->language) || d->language < 0 || d->language > 13) return raw;
        } else if (key == "phrase") {
            d->phrases.emplace_back();
        } else if (key == "word") {
            WordDesc w;
            std::string mark;
            if (d->phrases.empty() || !(in >> w.pos >> mark) || mark.size() != 1) return raw;
            w.brk = mark[0];
            d->phrases.back().push_back(w);
        } else if (key == "syllable") {
            // A syllable attaches to the last word of the last phrase, so both must exist by now.
            if (d->phrases.empty() || d->phrases.back().empty()) return raw;
            SylDesc s;
            for (std::string item; in >> item;) {
                int code = 0, type = 1;
                char mark = '0';
                // Fields that are not given keep their defaults: "12" leaves type 1 and mark '0',
                // while "12:2:1" sets all three. Only a missing or out-of-range code rejects the
                // line.
                int fields = std::sscanf(item.c_str(), "%d:%d:%c", &code, &type, &mark);
                if (fields < 1 || code < 0 || code > 255) return raw;
                s.phones.push_back(code);
                s.types.push_back(type);
                s.marks.push_back(mark);
            }
            d->phrases.back().back().syls.push_back(s);
        } else {
            return raw;
        }
    }
    return "";
}

}  // namespace htslabel
