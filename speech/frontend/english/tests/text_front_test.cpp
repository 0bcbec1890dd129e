// The English text front: sentences of a request through the engine's first phase, the
// tokeniser's chunks and sentence ends, the normaliser's readings chunk by chunk, the number
// reader's own rules, word splitting and the shared character tests, each against a
// lexicon written at test time; and every sentence of the system's licence texts.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "english/eng_lexicon.h"
#include "english/eng_text.h"
#include "english_host.h"
#include "lexicon_fixture.h"

namespace {

namespace fs = std::filesystem;
using nven::lex::writer::Word;

// The entries the examples need: replacements, a symbol reading, ordinary words.
const std::vector<Word> kEntries = {
    {"dr", "#doctor"}, {"mt", "#meet"}, {":)", "$smile"}, {"asap", "#as soon as possible"},
    {"mr.", "T" + lexfix::Tag(20) + "m ih s t er"}, {"hello", "T" + lexfix::Tag(3) + "h ax l ow"},
    {"jan.", "#january"}, {"e.g.", "T" + lexfix::Tag(3) + "e g"}, {"st.", "#street"},
};

// Each helper enters the text front at a different depth. Sentences and Words run the whole first
// phase through the host, Chunks runs the tokeniser alone, and Normalise feeds hand-made chunks to
// the normaliser, so a failure can be placed at one stage.
class TextFrontTest : public lexfix::LexiconTest {
public:
    void SetUp() override {
        lexfix::LexiconTest::SetUp();
        // Both are globals that outlive a test. The line chunk count in particular decides whether
        // a line break ends a sentence, so a leftover value would make results depend on test
        // order.
        bLinkMode = 0;
        nLineChunkCount = 0;
    }
    // Both languages get the same entries, so a difference in reading comes from the language and
    // not from the lexicon's content.
    void WithLexicon(int language = TTS_LANG_US_ENGLISH) {
        Build(nven::lex::writer::English(language == TTS_LANG_UK_ENGLISH ? nven::lex::kUK : nven::lex::kUS),
              language, kEntries);
    }
    // Every sentence of a request as "next: word start-end class/sub punct; ...".
    std::vector<std::string> Sentences(const std::string& text, int language = TTS_LANG_US_ENGLISH) {
        text_ = text;
        nven::eng::host::Start(text_, language);
        std::vector<std::string> out;
        // Each sentence should use up some text, so a request cannot need many more rounds than it
        // has bytes. The bound turns an extraction that stands still into a failure instead of an
        // endless loop.
        for (size_t round = 0; round <= text_.size() + 5; ++round) {
            nven::eng::host::Sentence s = nven::eng::host::Next();
            // Phase 0 is the end of the request and carries no sentence. It must come with the end
            // code and the ended flag; every earlier round must report TTS_DONE_OK.
            if (s.phase == 0) {
                EXPECT_EQ(s.code, TTS_DONE_TEXT_ENDED);
                EXPECT_EQ(gTI_pVariable->nTextEnded, 1u);
                return out;
            }
            EXPECT_EQ(s.code, TTS_DONE_OK);
            std::ostringstream line;
            line << s.next << ":";
            for (const auto& w : s.words)
                line << " " << w.text << " " << w.start << "-" << w.end << " " << w.cls << "/" << w.sub << " "
                     << w.punct << ";";
            out.push_back(line.str());
        }
        ADD_FAILURE() << "the text never ended";
        return out;
    }
    // Only the words of every sentence, "|"-joined, sentences " / "-joined.
    std::string Words(const std::string& text, int language = TTS_LANG_US_ENGLISH) {
        // Uses the same bounded loop as Sentences. A text that does not end is marked in the
        // returned string, so the caller's comparison fails and shows the words read so far.
        text_ = text;
        nven::eng::host::Start(text_, language);
        std::string out;
        for (size_t round = 0; round <= text_.size() + 5; ++round) {
            nven::eng::host::Sentence s = nven::eng::host::Next();
            if (s.phase == 0) return out;
            if (!out.empty()) out += " / ";
            // Words are joined with "|" because a space could not be told from one inside a word's
            // text.
            for (size_t i = 0; i < s.words.size(); ++i) out += (i ? "|" : "") + s.words[i].text;
        }
        return out + " (never ended)";
    }
    // The tokeniser alone from start: "text class/sub start-end" per chunk, and its result.
    std::string Chunks(const std::string& text, int start = 0) {
        // The tokeniser reads its request from the shared variable block, so the text, its length
        // and the language are set by hand here. The line chunk count is not reset, which lets a
        // test follow it from one call to the next.
        text_ = text;
        stTTSVar* v = gTI_pVariable;
        v->cLanguage = TTS_LANG_US_ENGLISH;
        // The sentence structures are allocated only if no earlier step has done so.
        if (tSentence == nullptr) nVen_tokenStructMemAssign();
        v->pcText = text_.data();
        v->nTextLen = static_cast<int32_t>(text_.size());
        // The tokeniser starts where the previous sentence ended, so setting the sentence end
        // chooses the starting offset.
        v->nSentEnd = start;
        int next = nVen_TextAnalysis_small_new(tSentence);
        std::ostringstream out;
        out << next << ":";
        for (int i = 0; i < tSentence->nChunkCount; ++i) {
            const stEngChunk& c = tSentence->ptChunk[i];
            // The class fields are eight-bit integers, which a stream would print as characters
            // without the cast.
            out << " " << c.szText << " " << int(c.cClass) << "/" << int(c.cSubClass) << " " << c.nTextStart << "-"
                << c.nTextEnd << ";";
        }
        return out.str();
    }
    struct In {
        const char* text;
        int cls, sub;
    };
    // Normalises hand-made chunks; per chunk its words "|"-joined (empty words dropped).
    std::vector<std::string> Normalise(const std::vector<In>& chunks) {
        // The structures are requested before tSentence is read, because this helper can run
        // without any earlier tokenising.
        nVen_tokenStructMemAssign();
        stEngSentence* s = tSentence;
        for (size_t i = 0; i < chunks.size(); ++i) {
            // Only text, class and subclass are given; the normaliser has to work out the words
            // from these. The class is part of the input: the same text can read differently under
            // another one.
            std::strcpy(s->ptChunk[i].szText, chunks[i].text);
            s->ptChunk[i].cClass = static_cast<int8_t>(chunks[i].cls);
            s->ptChunk[i].cSubClass = static_cast<int8_t>(chunks[i].sub);
        }
        s->nChunkCount = static_cast<int16_t>(chunks.size());
        nVen_TextNormalization(s);
        std::vector<std::string> out;
        for (size_t i = 0; i < chunks.size(); ++i) {
            const stEngChunk& c = s->ptChunk[i];
            std::string words;
            for (int w = 0; w < c.cWordCount; ++w) {
                // Words are not separate strings but offsets into the chunk's own text, each
                // ending at its terminator. A chunk whose reading moved into its neighbour keeps
                // an empty word, which is dropped here.
                const char* word = c.szText + c.pcWordOffset[w];
                if (*word) words += (words.empty() ? "" : "|") + std::string(word);
            }
            // Readings are written back into the chunk, so they must not outgrow its capacity.
            EXPECT_LE(std::strlen(c.szText), size_t{ENG_CHUNK_CHARS});
            out.push_back(words);
        }
        return out;
    }

    // A text and the sentences Sentences() reads from it.
    struct SentenceCase {
        const char* text;
        std::vector<std::string> sentences;
    };
    // The trace puts the request's text into any failure, since the compared lists do not name the
    // case they belong to.
    void ExpectSentences(const std::vector<SentenceCase>& cases) {
        for (const SentenceCase& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(Sentences(c.text), c.sentences);
        }
    }

    // The engine's text pointer refers to this string in Chunks, so it has to live as long as the
    // fixture and not just for one call.
    std::string text_;
};

// Words read from one token all carry that token's span: "$4.50" at 30-35, its closing full stop
// included, gives "four dollars and fifty cents" with 30-35 on each word. The last number is the
// mark after the word: 1 for a comma and 2 for a full stop.
TEST_F(TextFrontTest, RequestSentencesThroughTheFirstPhase) {
    WithLexicon();
    // A few cases depend on context. "Mon." becomes Monday, but in an all-capital sentence it
    // stays "mon", and "MON." alone is spelled out. A run of "!!!" forms no sentence, so the
    // request "!!!" yields none. After a mail or web address the sentence ends, and "today" or
    // "now" starts a new one.
    ExpectSentences({
        {"Hello world. This is a test.",
         {"12: Hello 0-4 2/0 0; world 6-11 2/0 2;", "28: This 13-16 2/0 0; is 18-19 2/0 0; a 21-21 2/0 0; test 23-27 2/0 2;"}},
        {"I have 3 apples, 25 pears and $4.50.",
         {"36: I 0-0 2/0 0; have 2-5 2/0 5; three 7-7 1/0 0; apples 9-15 2/4 1; twenty 17-18 1/0 0; five 17-18 1/0 0;"
          " pears 20-24 2/0 0; and 26-28 2/0 5; four 30-35 1/0 0; dollars 30-35 1/0 0; and 30-35 1/0 0;"
          " fifty 30-35 1/0 0; cents 30-35 1/0 5;"}},
        {"It costs $4,000 now.",
         {"20: It 0-1 2/0 0; costs 3-7 2/0 5; four 9-14 1/0 0; thousand 9-14 1/0 0; dollars 9-14 1/0 5; now 16-19 2/0 2;"}},
        {"see you Mon.", {"12: see 0-2 2/0 0; you 4-6 2/0 0; Monday 8-11 2/0 2;"}},
        {"SEE YOU MON.", {"12: see 0-2 2/0 0; you 4-6 2/0 0; mon 8-11 2/0 2;"}},
        {"MON.", {"4: m 0-3 2/0 0; o 0-3 2/0 0; n 0-3 2/0 2;"}},
        {"Jan. 5th", {"8: January 0-3 16/4 0; fifth 5-7 3/0 0;"}},
        {"Hello. !!! World.", {"6: Hello 0-5 2/0 2;", "17: World 11-16 2/0 2;"}},
        {"!!!", {}},
        {"Call 1-800-555-1234",
         {"19: Call 0-3 2/0 0; one 5-18 11/1 1; eight 5-18 11/1 0; zero 5-18 12/1 0; zero 5-18 13/1 1;"
          " five 5-18 11/1 0; five 5-18 12/1 0; five 5-18 13/1 1; one 5-18 11/1 0; two 5-18 12/1 0;"
          " three 5-18 12/1 0; four 5-18 13/1 1;"}},
        {"Mail john@example.com today",
         {"21: Mail 0-3 2/0 5; john 5-8 2/6 5; at 9-9 0/6 1; example 10-16 2/7 0; dot 17-17 20/7 0; com 18-20 2/7 0;",
          "27: today 22-26 2/0 0;"}},
        {"Meet at 10:30 am.", {"17: Meet 0-3 2/0 0; at 5-6 2/0 0; ten 8-12 4/3 0; thirty 8-12 4/3 0; am 14-16 17/0 2;"}},
        {"See http://www.ab.cd/x_y now",
         {"24: See 0-2 2/0 0; http 4-7 2/0 5; www 11-13 2/7 0; dot 14-14 20/7 0; ab 15-16 2/7 0; dot 17-17 20/7 0;"
          " cd 18-19 2/7 1; slash 20-20 0/7 1; x 21-21 2/7 1; under 22-22 0/7 0; bar 22-22 0/7 1; y 23-23 2/7 0;",
          "28: now 25-27 2/0 0;"}},
        {"On 12/25/2013 from 1990-2000 at 12:30:45.",
         {"41: On 0-1 2/0 0; December 3-12 4/2 0; twenty 3-12 4/2 0; fifth 3-12 4/2 1; twenty 3-12 4/2 0;"
          " thirteen 3-12 4/2 1; from 14-17 2/0 0; one 19-27 15/1 0; thousand 19-27 15/1 0; nine 19-27 15/1 0;"
          " hundred 19-27 15/1 0; ninety 19-27 15/1 1; two 19-27 15/1 0; thousand 19-27 15/1 1; at 29-30 2/0 0;"
          " twelve 32-40 4/3 0; hours 32-40 4/3 0; thirty 32-40 4/3 0; minutes 32-40 4/3 0; and 32-40 4/3 0;"
          " forty 32-40 4/3 0; five 32-40 4/3 0; seconds 32-40 4/3 1;"}},
    });
}

// Offsets count bytes, not characters. In "A café here." the accented letter fills bytes 5 and 6,
// so "here" starts at 8, and "°" after 20 has the span 8-9.
TEST_F(TextFrontTest, MarksSignsAndTitlesKeepTheirMeaning) {
    WithLexicon();
    ExpectSentences({
        // "!" reaches the extraction and marks the word before it.
        {"Stop! Go.", {"5: Stop 0-4 2/0 3;", "9: Go 6-8 2/0 2;"}},
        // UTF-8 signs are whole characters: "°" reads "degrees", "£" before an amount
        // "pounds" (as "$" reads "dollars"), and neither ends the sentence.
        {"It is 20° now.", {"15: It 0-1 2/0 0; is 3-4 2/0 5; twenty 6-7 1/0 0; degrees 8-9 0/0 0; now 11-14 2/0 2;"}},
        {"It costs £15 now.", {"18: It 0-1 2/0 0; costs 3-7 2/0 5; fifteen 9-12 1/0 0; pounds 9-12 1/0 0;"
                               " now 14-17 2/0 2;"}},
        {"Pay £1.50 now.", {"15: Pay 0-2 2/0 5; one 4-9 1/0 0; pound 4-9 1/0 0; and 4-9 1/0 0; fifty 4-9 1/0 0;"
                            " pence 4-9 1/0 0; now 11-14 2/0 2;"}},
        {"A café here.", {"13: A 0-0 2/0 0; caf 2-4 2/0 0; here 8-12 2/0 2;"}},
        // A day after "Jan." is a date; a sign makes a number negative; a decade is a plural.
        {"On Jan. 1 we go.", {"16: On 0-1 2/0 0; January 3-6 16/4 0; first 8-8 1/0 0; we 10-11 2/0 0; go 13-15 2/0 2;"}},
        {"It is -5 now, in the 1990s and 80s.",
         {"35: It 0-1 2/0 0; is 3-4 2/0 5; minus 6-7 1/0 0; five 6-7 1/0 0; now 9-12 2/4 1; in 14-15 2/0 0;"
          " the 17-19 2/0 0; nineteen 21-25 4/0 0; nineties 21-25 4/0 0; and 27-29 2/0 0; eighties 31-34 4/0 0;"}},
        // Phone numbers are said digit by digit, as the longer ones are.
        {"Call 911 or 555-1234.",
         {"21: Call 0-3 2/0 5; nine 5-7 1/0 0; one 5-7 1/0 0; one 5-7 1/0 0; or 9-10 2/0 0; five 12-20 11/1 0;"
          " five 12-20 12/1 0; five 12-20 13/1 1; one 12-20 11/1 0; two 12-20 12/1 0; three 12-20 12/1 0;"
          " four 12-20 13/1 1;"}},
        // Ten digits without separators are a telephone number too, not billions.
        {"Call 2125551234 now.",
         {"20: Call 0-3 2/0 5; two 5-14 1/0 0; one 5-14 1/0 0; two 5-14 1/0 0; five 5-14 1/0 0; five 5-14 1/0 0;"
          " five 5-14 1/0 0; one 5-14 1/0 0; two 5-14 1/0 0; three 5-14 1/0 0; four 5-14 1/0 0; now 16-19 2/0 2;"}},
        // "St." is "saint" before a name, "street" after one.
        {"Go to St. Louis by Main St. now.",
         {"32: Go 0-1 2/0 0; to 3-4 2/0 0; saint 6-8 2/4 0; Louis 10-14 2/0 0; by 16-17 2/0 0; Main 19-22 2/0 0;"
          " street 24-26 2/4 0; now 28-31 2/0 2;"}},
    });
}

TEST_F(TextFrontTest, LexiconReplacementsSymbolsAndAbbreviations) {
    // The first character of an entry selects its use. "#doctor" replaces the word, "$smile" reads
    // a symbol as "emoticon smile", and a "T" entry marks an ordinary word, so "Mr." keeps its
    // full stop.
    WithLexicon(TTS_LANG_UK_ENGLISH);
    struct Case {
        const char* text;
        const char* words;
    };
    // An upper-case "MT" is left alone although "mt" has a replacement, while "asap" is expanded
    // into several words. "Mr." found in the lexicon neither ends the sentence nor loses its dot.
    const Case cases[] = {
        {"Dr, Smith is here", "doctor|Smith|is|here"},
        {"Great :) now", "Great|emoticon|smile|now"},
        {"The MT is asap.", "The|MT|is|as|soon|as|possible"},
        {"hello, Mr. Smith.", "hello|Mr.|Smith"},
        {"Ask Mr.", "Ask|Mr."},
    };
    for (const Case& c : cases) EXPECT_EQ(Words(c.text, TTS_LANG_UK_ENGLISH), c.words) << c.text;
    // Without its entry "Mr." ends the sentence.
    nVen_TTS_fclose(&g_iorec_TagDict);
    // With the tag dictionary closed the lookup for "Mr." finds nothing, so the dot counts as a
    // full stop: it is stripped from the word and "Smith" begins a second sentence.
    EXPECT_EQ(Words("Ask Mr. Smith"), "Ask|Mr / Smith");
}

TEST_F(TextFrontTest, TokeniserChunksAndSentenceEnds) {
    std::string sixty, sixtyComma;
    // Every word has three letters and a space, so word i starts at 4i and ends at 4i + 2. The
    // second text differs only by a comma after word 19, which covers 76 to 78.
    for (int i = 0; i < 60; ++i) {
        std::string w = std::string("w") + static_cast<char>('a' + i % 26) + static_cast<char>('a' + i % 26);
        sixty += (i ? " " : "") + w;
        sixtyComma += (i ? " " : "") + w + (i == 19 ? "," : "");
    }
    struct Case {
        std::string text;
        std::string chunks;
    };
    // Each expectation begins with the offset returned for the next sentence. A line break after
    // the single word "Title" ends the sentence, but after a line of seven chunks the text runs
    // on. One source character can give several chunks: "_" becomes "under" and "bar", both with
    // span 23-23. "$ 5" is joined into "$5", still spanning 4-6.
    const Case cases[] = {
        {"Hello world. This is a test.", "12: Hello 2/0 0-4; world. 2/0 6-11;"},
        {"The 1st, 2nd, 3rd and 4th.", "26: The 2/0 0-2; 1st, 3/0 4-7; 2nd, 3/0 9-12; 3rd 3/0 14-16; and 2/0 18-20; 4th. 3/0 22-25;"},
        {"Call 1-800-555-1234", "19: Call 2/0 0-3; 1-800-555-1234 5/1 5-18;"},
        {"(02) 555-1234", "13: 02) 6/0 0-3; 555-1234 5/1 5-12;"},
        {"It costs US$5 or $3.50 and 50% more.",
         "36: It 2/0 0-1; costs 2/0 3-7; US 17/0 9-10; $5 1/0 11-12; or 2/0 14-15; $3.50 1/0 17-21; and 2/0 23-25;"
         " 50% 4/8 27-29; more. 2/0 31-35;"},
        {"See http://www.ab.cd/my_page-one~two.html now",
         "41: See 2/0 0-2; http, 2/0 4-7; www 2/7 11-13; dot 20/7 14-14; ab 2/7 15-16; dot 20/7 17-17; cd, 2/7 18-19;"
         " slash, 0/7 20-20; my, 2/7 21-22; under 0/7 23-23; bar, 0/7 23-23; page, 2/7 24-27; dash, 0/7 28-28;"
         " one, 2/7 29-31; tilde, 0/7 32-32; two 2/7 33-35; dot 20/7 36-36; html 2/7 37-40;"},
        {"Mail ann@ab.com now", "15: Mail 2/0 0-3; ann, 2/6 5-7; at, 0/6 8-8; ab 2/7 9-10; dot 20/7 11-11; com 2/7 12-14;"},
        {"Visit abc.com now", "13: Visit 2/0 0-4; abc 2/6 6-8; dot 20/6 9-9; com 2/6 10-12;"},
        {"Wait! Really?", "5: Wait! 2/0 0-4;"},
        {"Wow!!! Yes", "4: Wow! 2/0 0-3;"},
        {"end.) Next", "5: end. 2/0 0-3;"},
        {"Mr. Smith", "3: Mr. 2/0 0-2;"},
        {"J. Smith went, U.S. Army, i.e. this P.O. Box and U.N. forces",
         "60: J. 2/0 0-1; Smith 2/0 3-7; went, 2/4 9-13; U.S. 17/0 15-18; Army, 2/4 20-24; i.e. 2/0 26-29; this 2/0 31-34;"
         " P.O. 17/0 36-39; Box 2/0 41-43; and 2/0 45-47; U.N. 17/0 49-52; forces 2/0 54-59;"},
        {"Title\nThe body text.", "6: Title 2/0 0-4;"},
        {"a b c d e f g\nh i.", "18: a 2/0 0-0; b 2/0 2-2; c 2/0 4-4; d 2/0 6-6; e 2/0 8-8; f 2/0 10-10; g 2/0 12-12; h 2/0 14-14; i. 2/0 16-17;"},
        {"one\n\ntwo", "4: one 2/0 0-2;"},
        {"a b c d e f g h i j: k", "20: a 2/0 0-0; b 2/0 2-2; c 2/0 4-4; d 2/0 6-6; e 2/0 8-8; f 2/0 10-10; g 2/0 12-12; h 2/0 14-14; i 2/0 16-16; j: 2/3 18-19;"},
        {"x = y", "3: x 2/0 0-0;"},
        {"It is 20\xa1\xc6 now", "14: It 2/0 0-1; is 2/0 3-4; 20 1/0 6-7; degrees 0/0 8-9; now 2/0 11-13;"},
        {"Hello - world", "13: Hello, 2/0 0-4; world 2/0 6-12;"},
        {"   \t ", "0:"},
        {"x a--- y", "8: x 2/0 0-0; a y 2/0 2-7;"},
        {"pay $ 5 now", "11: pay 2/0 0-2; $5 1/0 4-6; now 2/0 8-10;"},
        {"take 1/2, then 3/4,50 more", "26: take 2/0 0-3; 1/2, 4/2 5-8; then 2/0 10-13; 3/4, 4/2 15-18; 50 1/0 19-20; more 2/0 22-25;"},
        {"an x-ray and 3-d and a-1", "24: an 2/0 0-1; x 2/1 3-3; ray 2/1 5-7; and 2/0 9-11; 3 1/0 13-13; d 2/0 15-15; and 2/0 17-19; a 2/0 21-21; 1 1/0 23-23;"},
        {"I'm at John's", "13: I'm 7/0 0-2; at 2/0 4-5; John's 7/5 7-12;"},
    };
    for (const Case& c : cases) {
        // Without this reset the chunks counted in one case would change how the next one treats
        // its line break.
        nLineChunkCount = 0;  // each text as if it began after a line break
        EXPECT_EQ(Chunks(c.text), c.chunks) << c.text;
    }
    // Starting at the end gives result 0 and no chunks, the same as a text of blanks only.
    EXPECT_EQ(Chunks("Hello", 5), "0:");  // the start is at the end
    // A colon after the ninth chunk does not end the sentence, whereas in the table above the
    // colon after the tenth chunk does.
    EXPECT_EQ(Chunks("a b c d e f g h i: k"), "20: a 2/0 0-0; b 2/0 2-2; c 2/0 4-4; d 2/0 6-6; e 2/0 8-8; f 2/0 10-10; g 2/0 12-12; h 2/0 14-14; i: 2/3 16-17; k 2/0 19-19;");

    // The word limit: a sentence of sixty words is cut and the next starts right after
    // the last chunk kept; a comma before the limit is where the cut falls.
    std::string got = Chunks(sixty);
    // Chunks 0 to 45 are kept. Word 45 covers 180 to 182, so the next sentence starts at 183 and
    // no text is skipped or read twice.
    EXPECT_EQ(tSentence->nChunkCount, 46);
    EXPECT_EQ(got.substr(0, got.find(':')), std::to_string(tSentence->ptChunk[45].nTextEnd + 1));
    got = Chunks(sixtyComma);
    // The comma follows the twentieth word, so 20 chunks stay although 46 would fit. The next
    // start is 79, directly after the kept word's end at 78.
    EXPECT_EQ(tSentence->nChunkCount, 20);
    EXPECT_EQ(got.substr(0, got.find(':')), "79");
    EXPECT_EQ(tSentence->ptChunk[19].nTextEnd, 78);
    // A chunk that takes more than 59 bytes ends the sentence inside the word.
    got = Chunks(std::string(70, 'a'));
    // The first 60 letters are used up and the other ten are left for the next sentence.
    EXPECT_EQ(got.substr(0, got.find(':')), "60");
    // A long number goes on in chunks of 20 digits.
    got = Chunks(std::string(45, '7'));
    // The count is asserted first because the checks below read the second chunk. The 45 digits
    // begin with a class 1 chunk of 20, and class 8 marks the chunk that continues the same
    // number.
    ASSERT_GE(tSentence->nChunkCount, 2);
    EXPECT_EQ(tSentence->ptChunk[0].cClass, 1);
    EXPECT_EQ(std::strlen(tSentence->ptChunk[0].szText), 20u);
    EXPECT_EQ(tSentence->ptChunk[1].cClass, 8);
}

TEST_F(TextFrontTest, LineChunkCountCarriesAcrossSentences) {
    // Six chunks on one line, then a seventh line's worth on the next: the count carries over.
    EXPECT_EQ(Chunks("a b c\nd"), "6: a 2/0 0-0; b 2/0 2-2; c 2/0 4-4;");
    // The break that ended the sentence also set the count back to 0; the next line starts fresh.
    EXPECT_EQ(nLineChunkCount, 0);
    // The full stop ends this sentence in the middle of a line, after eight chunks, and the count
    // is kept because no line break was met.
    EXPECT_EQ(Chunks("a b c d e f g h. i j\nk l"), "16: a 2/0 0-0; b 2/0 2-2; c 2/0 4-4; d 2/0 6-6; e 2/0 8-8; f 2/0 10-10; g 2/0 12-12; h. 2/0 14-15;");
    // Continuing from 16, "i" and "j" add to the eight chunks already counted on that line. The
    // line is therefore a long one and the break after "j" does not end the sentence. Counted from
    // zero it would have two chunks and end there.
    EXPECT_EQ(Chunks("a b c d e f g h. i j\nk l", 16), "24: i 2/0 17-17; j 2/0 19-19; k 2/0 21-21; l 2/0 23-23;");
}

TEST_F(TextFrontTest, NormaliserReadings) {
    WithLexicon();
    // The expected list has one string per chunk, so a reading that takes in its neighbour shows
    // an empty string for the chunk it absorbed.
    struct Case {
        std::vector<In> chunks;
        std::vector<std::string> words;
    };
    // Some readings need the next chunk. "$5" before "million," gives "five million dollars," and
    // empties the second chunk, so its word is not read twice. "5" before "May" becomes "the fifth
    // of", but 32 is no day and stays a plain number. Two-digit minutes and seconds make
    // "12:30:45" a duration, while "12:30:4" is read with "colon". The subclass matters too: "x.y"
    // says "dot" under 2/7 and keeps the bare mark under 2/0.
    const Case cases[] = {
        // Numbers, decimals and amounts.
        {{{"1984", 1, 0}}, {"nineteen|eighty|four"}},
        {{{"2,000", 1, 0}}, {"two|thousand"}},
        {{{"1,234,567", 1, 0}}, {"one|million|two|hundred|thirty|four|thousand|five|hundred|sixty|seven"}},
        {{{"123,45", 1, 0}}, {"one|hundred|twenty|three|,|forty|five"}},
        {{{"1,2,3", 1, 0}}, {"one|hundred|twenty|three"}},
        {{{"3.14", 1, 0}}, {"three|point|one|four"}},
        {{{"12.5.3", 1, 0}}, {"twelve|point|five|point|three"}},
        {{{"0.00001", 1, 0}}, {"zero|point|zero|zero|zero|zero|one"}},
        {{{"1234567890.5", 1, 0}}, {"one|two|three|four|five|six|seven|eight|nine|zero|point|five"}},
        {{{"1234567890123", 1, 0}}, {"one|two|three|four|five|six|seven|eight|nine|zero|one|two|three"}},
        {{{"$12.50", 1, 0}}, {"twelve|dollars|and|fifty|cents"}},
        {{{"$1.05", 1, 0}}, {"one|dollar|and|zero|five|cents"}},
        {{{"$0.5", 1, 0}}, {"zero|dollars|and|five|cents"}},
        {{{"$12.00", 1, 0}}, {"twelve|dollars"}},
        {{{"$3.14", 1, 0}}, {"three|dollars|and|fourteen|cents"}},
        {{{"$1,000", 1, 0}}, {"one|thousand|dollars"}},
        {{{"$1", 1, 0}}, {"one|dollar"}},
        {{{"$.99", 1, 0}}, {"ninety|nine|dollars"}},
        {{{"5$", 1, 0}}, {"five|dollars"}},
        {{{"-5", 1, 0}}, {"minus|five"}},  // the sign is read: "five" alone would be another number
        {{{"21st", 3, 0}}, {"twenty|first"}},
        {{{"1000th", 3, 0}}, {"one|thousand|th"}},
        {{{"100th", 3, 0}}, {"one|hundredth"}},
        {{{"1984", 3, 0}}, {"nineteen|eighty|four"}},
        {{{"2000", 3, 0}}, {"two|thousand|th"}},
        {{{"123", 6, 0}}, {"one|two|three,"}},
        // Days next to months, and a dollar amount with its scale word.
        {{{"5", 1, 0}, {"May", 2, 0}}, {"the|fifth|of", "May"}},
        {{{"May", 2, 0}, {"21", 1, 0}}, {"May", "twenty|first"}},
        {{{"32", 1, 0}, {"May", 2, 0}}, {"thirty|two", "May"}},
        {{{"31", 1, 0}, {"dec.", 2, 0}}, {"the|thirty|first|of", "dec|."}},
        {{{"$5", 1, 0}, {"million,", 2, 0}}, {"five|million|dollars,", ""}},
        {{{"$2.5", 1, 0}, {"billion", 2, 0}}, {"two|point|five|billion|dollars", ""}},
        // The pound sign's amount takes its scale word as the dollar's does.
        {{{"\xC2\xA3" "1.5", 1, 0}, {"million", 2, 0}}, {"one|point|five|million|pounds", ""}},
        {{{"\xC2\xA3" "3", 1, 0}, {"billion,", 2, 0}}, {"three|billion|pounds,", ""}},
        // Hyphens: phone-like groups and ranges.
        {{{"555-123-4567", 5, 1}}, {"five|five|five,|one|two|three,|four|five|six|seven,"}},
        {{{"1990-2000", 5, 1}}, {"one|thousand|nine|hundred|ninety,|two|thousand|,"}},
        {{{"3.5-4.5", 5, 1}}, {"three|point|,|five,|four|point|,|five,"}},
        {{{"10-20%", 5, 8}}, {"ten,|twenty|percent|,"}},
        {{{"02)", 6, 0}, {"123-4567", 5, 1}}, {"zero|two,", "one|two|three,|four|five|six|seven,"}},
        // Slashes: fractions, dates, lists.
        {{{"1/2", 4, 2}}, {"one|half"}},
        {{{"3/4", 4, 2}}, {"three|fourth"}},
        {{{"1/10", 4, 2}}, {"one|tenth"}},
        {{{"1/11", 4, 2}}, {"one|over|eleven"}},
        {{{"12/25", 4, 2}}, {"twelve|over|twenty|five"}},
        {{{"x/2", 4, 2}}, {"half"}},
        {{{"12/25/2013", 4, 2}}, {"December|twenty|fifth|,|twenty|thirteen,"}},
        {{{"2013/12/25", 4, 2}}, {"twenty|thirteen,|December|twenty|fifth,"}},
        {{{"25/12/2013", 4, 2}}, {"twenty|five|twelfth|,|twenty|thirteen,"}},
        {{{"12/25/13", 4, 2}}, {"December|twenty|fifth|thirteen,"}},
        {{{"12/25/05", 4, 2}}, {"December|twenty|fifth|zero|five,"}},
        {{{"12/32/2013", 4, 2}}, {"December|thirty|two|,|twenty|thirteen,"}},
        {{{"12/25/123", 4, 2}}, {"December|twenty|fifth|one|hundred|twenty|third,"}},
        {{{"12/25/2013,", 4, 2}}, {"December|twenty|fifth|,|twenty|thirteen,,"}},
        {{{"1/2/3/4", 4, 2}}, {"one,|two,|three,|four"}},
        // Colons: clock times, durations, colon lists.
        {{{"10:30", 4, 3}}, {"ten|thirty"}},
        {{{"10:05", 4, 3}}, {"ten|zero|five"}},
        {{{"7:00", 4, 3}}, {"seven"}},
        {{{"24:00", 4, 3}}, {"twenty|four"}},
        {{{"25:61", 4, 3}}, {"twenty|five|sixty|one"}},
        {{{"10:30pm", 4, 3}}, {"ten|thirty|pm"}},
        {{{"12:30:45", 4, 3}}, {"twelve|hours|thirty|minutes|and|forty|five|seconds|,"}},
        {{{"1:01:01", 4, 3}}, {"one|hour|one|minute|and|one|second|,"}},
        {{{"07:08:09", 4, 3}}, {"seven|hours|eight|minutes|and|nine|seconds|,"}},
        {{{"12:30:45:10", 4, 3}}, {"twelve|hours|thirty|minutes|and|forty|five|seconds|,|ten"}},
        {{{"1:2:3", 4, 3}}, {"one|colon|two|colon|three"}},
        {{{"12:30:4", 4, 3}}, {"twelve|colon|thirty|colon|four"}},
        {{{"1:2:3pm", 4, 3}}, {"one|colon|two|colon|three"}},
        // Mixed tokens and words with symbols.
        {{{"abc123", 4, 0}}, {"abc|one|hundred|twenty|three"}},
        {{{"MP3", 4, 0}}, {"MP|three"}},
        {{{"4x4", 4, 0}}, {"four|x|four"}},
        {{{"10am", 4, 0}}, {"ten|am"}},
        {{{"Jan.5", 4, 0}}, {"Jan.|five"}},
        {{{"$5abc", 4, 0}}, {"five|dollars|abc"}},
        {{{"50%", 4, 8}}, {"fifty|percent"}},
        {{{"AT&T", 2, 9}}, {"AT|and|T"}},
        {{{"(abc)", 2, 0}}, {",|abc|,"}},
        {{{"a?b", 2, 0}}, {"a|?|b"}},
        {{{"x.y", 2, 7}}, {"x|dot|,|y"}},
        {{{"x.y", 2, 0}}, {"x|.|y"}},
        {{{"s/w", 2, 0}}, {"software"}},
        {{{"ok,asap", 2, 0}}, {"ok|,|as|soon|as|possible"}},
        {{{"well-known,", 2, 1}}, {"well|known,"}},
        // Lexicon steps, possessives and lone symbols.
        {{{"Dr,", 2, 0}}, {"doctor|,"}},
        {{{":)", 0, 0}}, {"emoticon|,|smile|,"}},
        {{{"MT", 2, 0}}, {"MT"}},
        {{{"hello,", 2, 4}}, {"hello,"}},
        {{{"dogs'", 2, 0}}, {"dog's"}},
        {{{"e.g.", 16, 4}}, {"e.g."}},
        {{{"$", 0, 0}, {"&", 0, 0}, {"@", 0, 0}, {"*", 0, 0}, {"#", 0, 0}, {";", 0, 0}, {"%x", 0, 0}, {"/x", 0, 0}},
         {"dollar", "and", "at", "asterisk", "sharp", ",", "percent", "slash"}},
        {{{"@", 0, 6}, {"$", 0, 7}}, {"@", "$"}},
    };
    for (const Case& c : cases) {
        // Only the first chunk's text is named in a failure, which is enough to find the case in
        // the table.
        SCOPED_TRACE(c.chunks[0].text);
        EXPECT_EQ(Normalise(c.chunks), c.words);
    }
    // The normaliser's own classes: ranges and plural possessives.
    Normalise({{"1-2", 5, 1}, {"dogs'", 2, 0}});
    // The chunk arrives as class 5 and leaves as class 15 when it is a range of two numbers.
    EXPECT_EQ(tSentence->ptChunk[0].cClass, 15);
    // A plural possessive ends up in class 7, subclass 5, the pair the tokeniser gives "John's".
    EXPECT_EQ(tSentence->ptChunk[1].cClass, 7);
    EXPECT_EQ(tSentence->ptChunk[1].cSubClass, 5);
    Normalise({{"555-123-4567", 5, 1}});
    // Three hyphenated groups are a telephone number and not a range, so the class stays 5.
    EXPECT_EQ(tSentence->ptChunk[0].cClass, 5);
}

TEST_F(TextFrontTest, NumberReaderRules) {
    char out[ENG_READ_BUF];
    // Kind 1 reads a cardinal, 0 an ordinal and 2 single digits; the last argument asks for the
    // year style. The buffer starts as "stale", so a reader that appended to it or left it
    // untouched would be noticed.
    auto number = [&](const char* d, int kind, int year) {
        std::strcpy(out, "stale");
        nVen_read_number(d, out, kind, year);
        return std::string(out);
    };
    // Spacing is exact: groups that read as nothing leave their spaces.
    EXPECT_EQ(number("1984", 1, 1), "nineteen eighty four");
    EXPECT_EQ(number("1984", 1, 0), "one thousand nine hundred eighty four");
    // A group of 000 is silent but leaves two spaces. "1000" has one such group and ends in two
    // spaces, "1000000" has two and ends in four. In "1000001" the silent thousands leave two and
    // the separator before "one" adds the third.
    EXPECT_EQ(number("2000", 1, 1), "two thousand  ");
    EXPECT_EQ(number("1000000", 1, 0), "one million    ");
    EXPECT_EQ(number("1000001", 1, 0), "one million   one");
    EXPECT_EQ(number("100000", 1, 0), "one hundred thousand  ");
    // In year style "0123" is split as 01 and 23. Without it the leading zero makes the number a
    // string of single digits.
    EXPECT_EQ(number("0123", 1, 1), "one twenty three");
    EXPECT_EQ(number("0123", 1, 0), "zero one two three");
    EXPECT_EQ(number("007", 0, 0), "seventh");
    // An ordinal zero has no word and comes out as one space, so a result can be blank without
    // being empty.
    EXPECT_EQ(number("0", 0, 0), " ");
    EXPECT_EQ(number("1000", 0, 0), "one thousand  ");
    // The digits are grouped as 12, 345, 678, 901, 234 and 567. The scale words end at trillion,
    // so the leading 12 is read without one and leaves an extra space.
    EXPECT_EQ(number("12345678901234567", 1, 0),
              "twelve  three hundred forty five trillion six hundred seventy eight billion nine hundred one "
              "million two hundred thirty four thousand five hundred sixty seven");
    EXPECT_EQ(number("1010", 2, 0), "one zero one zero");
    char group[ENG_READ_BUF] = "kept";
    // Inside a group of three, a zero between two digits is read "oh" and not "zero".
    EXPECT_EQ(nVen_Num3Cipher("105", group, 3), 1);
    EXPECT_STREQ(group, "one oh five");
    std::strcpy(group, "kept");
    // With 4 as the last argument nothing is written, yet the call still returns 1. The return
    // value therefore does not tell whether the buffer holds a new reading.
    EXPECT_EQ(nVen_Num3Cipher("1", group, 4), 1);
    EXPECT_STREQ(group, "kept");
    std::strcpy(out, "kept");
    // No digits means no write at all: the buffer keeps its earlier content, so a caller has to
    // clear it first.
    nVen_read_number_by_one("", out, 0);
    EXPECT_STREQ(out, "kept");
    // A character that is not a digit has no word, but the spaces around its place remain, hence
    // two between "one" and "two".
    nVen_read_number_by_one("1a2", out, 0);
    EXPECT_STREQ(out, "one  two");
    std::strcpy(out, "kept");
    // A number outside the months returns -1 and leaves the buffer alone, so old text stays there
    // unless the caller clears it.
    EXPECT_EQ(nVen_read_month("13", out), -1);
    EXPECT_STREQ(out, "kept");
    // A leading zero is accepted, as dates are often written with two digits.
    EXPECT_EQ(nVen_read_month("05", out), 1);
    EXPECT_STREQ(out, "May");
    // Case does not matter and a short form may carry a dot, but "Sept." is known only with it.
    // The whole word has to match: "Juneau" begins with "June" and is still rejected.
    for (const char* m : {"Jan", "JAN.", "Sept.", "Dec", "december"}) EXPECT_EQ(nVen_IsMonth(m), 1) << m;
    for (const char* m : {"sept", "Juneau", ""}) EXPECT_EQ(nVen_IsMonth(m), 0) << m;
    // The number is the index of the dot, and the letters before it are examined. A leading quote
    // or even another letter, as in "xdec.", does not prevent a match.
    EXPECT_EQ(nVen_IsMonthDot("'feb.", 4), 1);
    EXPECT_EQ(nVen_IsMonthDot("Feb.", 3), 1);
    EXPECT_EQ(nVen_IsMonthDot("xdec.", 4), 1);
    // Index 2 of "Feb." is the "b" and not the dot, so the month before it is not considered.
    EXPECT_EQ(nVen_IsMonthDot("Feb.", 2), 0);
    EXPECT_EQ(nVen_IsMonthDot("Feb.", 40), 0);  // past the text
}

TEST_F(TextFrontTest, WordPiecesAndCharacterTests) {
    WithLexicon();
    // nVen_StripWord takes one piece off the front and shortens the word in place, so it works on
    // a copy and is called until nothing is left. The guard of ten ends the loop if a call removes
    // nothing.
    auto pieces = [](const char* word, int cut) {
        char w[ENG_CHUNK_TEXT], piece[ENG_WORD_TEXT];
        std::strcpy(w, word);
        std::string out;
        for (int guard = 0; w[0] && guard < 10; ++guard) {
            nVen_StripWord(w, piece, 1, cut);
            out += (out.empty() ? "" : "|") + std::string(piece);
        }
        return out;
    };
    struct Case {
        const char* word;
        int cut;
        const char* pieces;
    };
    // An apostrophe splits a word only before a known ending: "can't" gives "can" and "n't", but
    // "o'clock" stays whole. With cut 0 a dot stays on "Mr.", which has a lexicon entry, and is
    // split from "Ms.", which has none. Dots and commas inside a number are kept, so "1,000."
    // loses only its last dot.
    const Case cases[] = {
        {"can't", 1, "can|n't"}, {"CAN'T", 1, "CAn|N'T"}, {"don't", 1, "do|n't"},
        {"John's", 0, "John|'s"}, {"we'll.", 1, "we|'ll|."}, {"THEY'RE", 0, "THEY|'RE"},
        {"3.14", 1, "3.14"}, {"1,000.", 1, "1,000|."}, {"what?!", 1, "what?|!"},
        {"o'clock", 1, "o'clock"}, {"rock'n'roll", 1, "rock'n'roll"},
        {"Mr.", 0, "Mr."}, {"Mr.", 1, "Mr|."}, {"Ms.", 0, "Ms|."}, {"U.S.", 0, "U.S."}, {"  hi", 1, "hi"},
    };
    for (const Case& c : cases) EXPECT_EQ(pieces(c.word, c.cut), c.pieces) << c.word;

    EXPECT_EQ(nVen_isOnlySymbol("?!"), 1);
    EXPECT_EQ(nVen_isOnlySymbol("a?"), 0);
    // Empty text counts as all sentence marks, because no character speaks against it. A caller
    // that needs at least one mark has to test for emptiness itself.
    EXPECT_EQ(nVen_isAllEosSymbol(""), 1);
    EXPECT_EQ(nVen_isAllEosSymbol("?.!;"), 1);
    // A comma separates but does not end a sentence, so it spoils an otherwise valid run.
    EXPECT_EQ(nVen_isAllEosSymbol("?,"), 0);
    EXPECT_EQ(nVen_isNumber("0123"), 1);
    EXPECT_EQ(nVen_isNumber("12a"), 0);
    for (char c : std::string(".,?!:;")) EXPECT_EQ(nVen_IsPunctuation(c), 1);
    EXPECT_EQ(nVen_IsPunctuation('-'), 0);
    // Zero is the string terminator and must not count as a mark. A plain strchr over a list of
    // marks would find it there.
    EXPECT_EQ(nVen_IsPunctuation(0), 0);
    struct Script {
        int language;
        const char* text;
        int only;
    };
    // What counts as readable text depends on the current language. The same kana string is text
    // under Japanese and only symbols under Mandarin, and an accented Latin letter under Spanish
    // counts as a symbol here. The service build's test expects 1 for that kana string even under
    // Japanese.
    const Script scripts[] = {
        {TTS_LANG_RUSSIAN, "\xd0\x94\xd0\xb0!", 0}, {TTS_LANG_RUSSIAN, "\xe2\x80\x94!", 1}, {TTS_LANG_RUSSIAN, "", 1},
        {TTS_LANG_MANDARIN, "\xe4\xbd\xa0\xe5\xa5\xbd", 0}, {TTS_LANG_MANDARIN, "\xe3\x80\x82\xef\xbc\x81", 1},
        {TTS_LANG_JAPANESE, "\xe3\x81\x82\xe3\x80\x82", 0}, {TTS_LANG_MANDARIN, "\xe3\x81\x82\xe3\x80\x82", 1},
        {TTS_LANG_SPANISH, "\xc3\xa9!", 1},
    };
    for (const Script& s : scripts) {
        // The test function takes no language argument and reads it from the shared block, so it
        // has to be set before each call.
        gTI_pVariable->cLanguage = static_cast<int8_t>(s.language);
        EXPECT_EQ(nVen_isOnlySymbol(s.text), s.only) << s.language << " " << s.text;
    }
}

TEST_F(TextFrontTest, DigitRunRewritingOfTheSentenceBuffer) {
    // Each numeral is three bytes of UTF-8, so a rewritten run grows to three times its length.
    const std::string one = "\xe4\xb8\x80", two = "\xe4\xba\x8c", three = "\xe4\xb8\x89", four = "\xe5\x9b\x9b",
                      five = "\xe4\xba\x94", six = "\xe5\x85\xad", seven = "\xe4\xb8\x83", eight = "\xe5\x85\xab",
                      nine = "\xe4\xb9\x9d", zero = "\xe9\x9b\xb6", point = "\xe7\x82\xb9";
    gTI_pVariable->cLanguage = TTS_LANG_MANDARIN;
    std::strcpy(g_szSentence, "call 12345678 now 1234567");
    // The argument is the shortest run to rewrite: the eight digits are replaced and the seven at
    // the end stay as they are.
    EXPECT_EQ(read4NumberMD(8), 1);
    EXPECT_EQ(std::string(g_szSentence), "call " + one + two + three + four + five + six + seven + eight + " now 1234567");
    std::strcpy(g_szSentence, "123456789.5 and 10000000");
    // A decimal point directly after a rewritten run is turned into its word as well, but the
    // single digit 5 behind it is too short a run and stays.
    EXPECT_EQ(read4NumberMD(8), 1);
    EXPECT_EQ(std::string(g_szSentence), one + two + three + four + five + six + seven + eight + nine + point +
                                             "5 and " + one + zero + zero + zero + zero + zero + zero + zero);
    gTI_pVariable->cLanguage = TTS_LANG_JAPANESE;
    std::strcpy(g_szSentence, "90000000");
    EXPECT_EQ(read4NumberMD(8), 1);
    // Under Japanese a zero stays an ASCII "0" followed by two spaces, which again makes three
    // bytes per digit, the same width as a numeral.
    EXPECT_EQ(std::string(g_szSentence), nine + "0  0  0  0  0  0  0  ");
    // A rewrite that would not fit the buffer leaves it as it was.
    std::string digits(200, '7');
    std::strcpy(g_szSentence, digits.c_str());
    // Two hundred digits would become 600 bytes. The result is 0 and the text is unchanged, so the
    // rewrite is all or nothing.
    EXPECT_EQ(read4NumberMD(8), 0);
    EXPECT_EQ(std::string(g_szSentence), digits);
    std::strcpy(g_szSentence, "a...b\xe2\x80\xa6" "c.d");
    // A run of dots shrinks to one, and the three-byte ellipsis character is overwritten by three
    // spaces. The single dot in "c.d" is no run and stays.
    EXPECT_EQ(removeContinuousPeriodMark(), 1);
    EXPECT_STREQ(g_szSentence, "a.b   c.d");
}

// "+" is spelled out into room of the extraction's own: the engine's copy of the text has
// exactly its length, and the spans index the text the later stages read.
TEST_F(TextFrontTest, PlusIsSpelledOutOutsideTheEngineCopy) {
    std::string text = "x++ y";
    text.shrink_to_fit();
    nven::eng::host::Start(text, TTS_LANG_US_ENGLISH);
    nven::eng::host::Sentence s = nven::eng::host::Next();
    // Each "+" becomes "plus, " with its space, five bytes more than before, so the 5 bytes of
    // "x++ y" grow to 15. The first one joins the "x" before it into a single word.
    EXPECT_EQ(nven::eng::host::Text(), "xplus, plus,  y");
    EXPECT_EQ(text, "x++ y");  // the request's own buffer is untouched
    ASSERT_EQ(s.words.size(), 3u);
    EXPECT_EQ(s.words[1].text, "plus");
    // The second "plus" lies at offset 7 of the spelled-out text, a position beyond the end of the
    // five-byte request. A span taken from the original text could not point there.
    EXPECT_EQ(nven::eng::host::Text().substr(s.words[1].start, 4), "plus");
    // The text becomes "aplus, b": the first word spans 0 to 5 with its comma, "b" is at 7 and the
    // next sentence would start at 8.
    EXPECT_EQ(Sentences("a+b"), std::vector<std::string>{"8: aplus 0-5 2/4 1; b 7-7 2/0 0;"});
    // A text that would pass the engine's text limit keeps its "+" (read as nothing).
    std::string many = std::string(7000, '+') + " ok";
    // Spelled out, the 7000 signs alone would take 42000 bytes. The replacement is given up for
    // the whole text and not stopped partway, so the extraction still sees every original offset.
    nven::eng::host::Start(many, TTS_LANG_US_ENGLISH);
    s = nven::eng::host::Next();
    EXPECT_EQ(nven::eng::host::Text(), many);
    ASSERT_EQ(s.words.size(), 1u);
    EXPECT_EQ(s.words[0].text, "ok");
}

// A word text holds 59 bytes and its terminator: a longer piece is cut on a character
// boundary and goes on as the next word, nothing lost.
TEST_F(TextFrontTest, LongPiecesAreCutWithoutLosingText) {
    std::string letters(60, 'q');
    // Two limits meet here. The tokeniser ends its chunk after 60 bytes, which leaves "rst" for
    // the next sentence, and the word record holds 59, so the sixtieth "q" becomes a word of its
    // own.
    EXPECT_EQ(Words(letters + "rst"), std::string(59, 'q') + "|q / rst");
    char w[ENG_CHUNK_TEXT], piece[ENG_WORD_TEXT];
    std::string word = std::string(58, 'a') + "\xc3\xa9" + "bcd";  // the pair would straddle the cut
    std::strcpy(w, word.c_str());
    // The 58 letters leave one free byte and the accented letter needs two, so the piece stops
    // early. The second call goes on with what the first left in the buffer.
    nVen_StripWord(w, piece, 1, 1);
    EXPECT_EQ(std::string(piece), std::string(58, 'a'));
    nVen_StripWord(w, piece, 1, 1);
    EXPECT_EQ(std::string(piece), "\xc3\xa9" "bcd");
}

// Readings that outgrow a chunk are cut where the chunk ends, the unit words included.
TEST_F(TextFrontTest, LongReadingsStayInsideTheChunk) {
    std::string points;
    // Forty times "7." and a last 7 make 81 characters, but spoken as "seven point seven" and so
    // on they need several hundred.
    for (int i = 0; i < 40; ++i) points += "7.";
    points += "7";
    WithLexicon();
    stEngChunk* c = &tSentence->ptChunk[0];
    stEngChunk* unit = &tSentence->ptChunk[1];
    std::strcpy(c->szText, points.c_str());
    std::strcpy(unit->szText, "million,");
    c->cClass = 1;
    // The tokeniser is not run in this test, so the shared token length has to be set by hand to
    // match the text.
    nTokenLen = static_cast<uint16_t>(points.size());
    // The unit word is merged into the number's chunk, so the long reading and the unit compete
    // for the same space.
    nVen_tokenize_Numeral_Unit(c, unit);
    std::string got = c->szText;
    EXPECT_EQ(got.size(), size_t{ENG_CHUNK_CHARS});
    // The expected tail " million dollars," has 17 characters. It survives whole, which means the
    // number's reading was cut to make room for it.
    EXPECT_EQ(got.substr(got.size() - 17), " million dollars,");
    // 120 characters of digits and slashes read in full would be far longer.
    std::string list;
    while (list.size() < 118) list += "777/";
    // The input is 30 groups of "777/", 120 characters. Its exact reading is not compared:
    // Normalise already checks that it fits the chunk, and here it only must not be empty. The
    // temporary string behind the pointer lives until the call returns.
    std::vector<std::string> words = Normalise({{list.substr(0, 120).c_str(), 4, 2}});
    EXPECT_FALSE(words[0].empty());
    words = Normalise({{std::string(120, '9').c_str(), 6, 0}});
    EXPECT_EQ(words[0].size(), 119u);
    // The comma that closes a class 6 number is still the last character, so the digits are cut
    // and the pause after them is kept.
    EXPECT_EQ(words[0].back(), ',');
}

// A month field that is not a month writes nothing, never what a buffer held before.
TEST_F(TextFrontTest, DateWithoutAMonthWritesNothingForIt) {
    WithLexicon();
    // The order of the two chunks matters. The first one puts "December" through the month reader,
    // and since month 0 writes nothing, a buffer that was not cleared would make the second date
    // say "December" again.
    EXPECT_EQ(Normalise({{"12/25/2013", 4, 2}, {"0/25/2013", 4, 2}}),
              (std::vector<std::string>{"December|twenty|fifth|,|twenty|thirteen,", "twenty|fifth|,|twenty|thirteen,"}));
}

// Every sentence of the system's licence texts: each request runs to its end, moving
// forward, with every word inside its record and its span inside the text.
TEST_F(TextFrontTest, LicenceTextsRunToTheirEnd) {
    WithLexicon();
    // Counts the files read; it also selects the language and guards against a run that tested
    // nothing.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator("/usr/share/common-licenses")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buf;
        buf << in.rdbuf();
        // Keeps the request to at most 32767 bytes, so longer licence files are read only in part.
        std::string text = buf.str().substr(0, 32767);
        SCOPED_TRACE(entry.path().string());
        ++files;
        // The counter has already been raised, so the first file is read as US English, the second
        // as UK, and so on in turn. The directory order is unspecified, so which file gets which
        // language can vary between systems.
        nven::eng::host::Start(text, files % 2 ? TTS_LANG_US_ENGLISH : TTS_LANG_UK_ENGLISH);
        int previous = 0;
        bool ended = false;
        // As each sentence must move forward by at least one byte, the text's length is enough
        // rounds to reach the end.
        for (size_t round = 0; round <= text.size() && !ended; ++round) {
            nven::eng::host::Sentence s = nven::eng::host::Next();
            if (s.phase == 0) {
                ended = true;
                break;
            }
            // Strict growth is what guarantees an end: an equal offset would return the same
            // sentence again and again.
            ASSERT_GT(s.next, previous);
            previous = s.next;
            for (const auto& w : s.words) {
                ASSERT_FALSE(w.text.empty());
                ASSERT_LE(w.text.size(), size_t{ENG_WORD_CHARS});
                ASSERT_LE(w.start, w.end);
                // Spans index the text after "+" has been spelled out, and each sign adds five
                // bytes. The bound is therefore the file's size plus room for 64 such signs.
                ASSERT_LT(w.end, static_cast<int>(text.size()) + 5 * 64);
            }
        }
        EXPECT_TRUE(ended);
    }
    // Without this an empty directory would pass, since the loop body would not run once.
    EXPECT_GT(files, 5u);
}

}  // namespace
