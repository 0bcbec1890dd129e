// Runs the engine's first front-end phase over a text as a speech request does, for the
// dump tool, the tests and the fuzz target (and, when asked, the tagging that opens the
// second phase): the engine's work areas and per-request state
// set up, the text and language given, then one sentence per call. Neighbours the
// deliverable does not contain yet come from the plug-in's own stand-ins.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nven::eng::host {

struct Word {
    std::string text;
    int start = 0, end = 0;  // input span, inclusive
    int cls = 0, sub = 0;
    int punct = 0;
    int pos = -1;            // tag code, when the sentence was tagged
    std::string lexPron;     // lexicon pronunciation chosen with the tag (phone codes)
    // When the sentence was pronounced:
    std::string phones;      // the word's phone codes
    std::vector<int> syllables;  // phones per syllable
    int kind = 0, source = 0, letterMarks = 0;
    char mark = 0;           // break mark after the word, when the sentence was phrased
};

struct Phrase {
    int first = 0, words = 0, syllables = 0;
};

// One entry of the per-phone arrays that the pass to synthesis fills.
struct Phone {
    int code = 0;            // engine phone code ('#' silence)
    int strength = 0;        // boundary strength
    int spelled = 0;         // the word is read letter by letter
    int entry = 0;           // play-sync entry of the word
};

struct Sentence {
    int phase = 0;           // what the phase returned: 1 a sentence, 0 the text has ended
    int code = -1;           // completion code it reported
    int next = 0;            // where the next sentence starts
    int tagged = -1;         // what the tagging step returned, when it ran
    int pronounced = -1;     // what the pronunciation step returned, when it ran
    int analysed = -1;       // what the whole second phase returned, when it ran
    std::vector<Word> words;
    std::vector<Phrase> phrases;  // when the sentence was phrased
    std::vector<Phone> phones;    // when the pass to synthesis ran
};

enum class Depth { kExtract, kTag, kPronounce, kAnalyse };

// Starts a request on text (kept by the caller for the request's life).
void Start(std::string& text, int language);
// Runs one first phase: the sentence it extracted; with tag, then the second phase's
// first step, the tagging into the word records; with pronounce, when the tagging
// succeeded, the word phones and the syllabification.
Sentence Next(bool tag = false, bool pronounce = false);
// The same to the given depth; kAnalyse runs the engine's whole second phase (tagging,
// pronunciation, breaks, labels and, under unit selection, the pass to synthesis) and
// reads back the marks, phrases and per-phone arrays it left.
Sentence Next(Depth depth);
// The text the later stages read (the request's text, or its rewrite).
std::string Text();
// The dump tools' input: opens the lexicon file when given and reads the text file, or
// standard input without one, into text. 0, or the exit status after a message.
int OpenInput(const char* program, const char* lexicon, const char* file, std::string* text);
// The dump tools' run over a text (OpenInput's arguments): a request of the language, the
// engine's whole second phase over each sentence, and each(n, sentence) for every one,
// analysed or not. 0, or the exit status after a message (1 when a sentence was not
// analysed).
int DumpAnalysed(const char* program, const char* lexicon, const char* file, int language,
                 const std::function<void(int n, const Sentence& s)>& each);

}  // namespace nven::eng::host
