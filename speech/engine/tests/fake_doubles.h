// Link-time doubles of what the engine core calls of its neighbours (settings, sentence
// drivers, front-end loaders, unit selection, parametric synthesis, decoders), driven by
// a script a test fills; the engine tests and the plug-in's test build link them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_internal.h"

namespace fake {

// What the doubles do for one request.
struct Script {
    // Per sentence, the PCM chunk sizes in bytes that the decoder produces.
    std::vector<std::vector<int>> sentences{{1000}};
    // Sentence whose analysis fails, and how many times in a row (-1: none; big: always).
    int failAnalysisOf = -1;
    int failAnalysisTimes = 0;
    // Manual clock advance per decoded chunk (milliseconds).
    int msPerChunk = 0;
    // Report the sentence's end in the call that hands over its last chunk, as the real
    // decoders do, instead of in the next call.
    bool endWithLastChunk = false;
    // Sentence whose decoding fails (completion code 1), -1 none.
    int failDecodeOf = -1;
    // Loaders that report failure ("Load_MVTP", "load_HTS", "Load_tts_table",
    // "nVen_init_automata_uk", "loadTTS_Korean", "LoadEmotion").
    std::vector<std::string> failingLoaders;
    // Front-end operations that report failure, and the words an analysis yields.
    std::vector<std::string> failingOps;
    int words = 1;
    int extractResult = 0;   // nonzero: what every splitter returns instead
    // Emotion scorers: results of the pattern look-ups (-1 not found), the class they
    // set on a hit, the word scoring and the similarity checks.
    int emotionOfText = -1;
    int emotionOfSentence = -1;
    int emotionOfFragment = -1;
    int patternClass = 0;
    int emotionOfWords = -1;
    int similarity = 0;
    int similarity2 = 0;
};

extern Script script;
extern std::vector<std::string> events;   // loader calls and file opens, in order
extern uint64_t produced;                 // PCM bytes handed to the engine so far
extern int decodeCalls;
extern int analysisCalls;
extern std::vector<std::string> calls;     // front-end operations, in order
extern std::vector<const void*> statesSeen;
extern std::string textSeen;               // request text as sentence extraction saw it // state pointers handed to the front-ends

// Every data file a language may open, by name.
inline std::vector<std::string> AllDataFileNames() {
    std::vector<std::string> names;
    const char* prefixes[] = {"us", "fr", "uk", "sp", "ge", "it", "kr", "mx", "pt", "br", "ru",
                              "cn", "hk", "jp"};
    for (const char* p : prefixes) {
        names.push_back(std::string(p) + "_dic.dat");
        for (const char* u : {"_wq2", "_wq3"})
            for (const char* s : {".dat", "_pud.dat", "_dic.dat"}) names.push_back(p + std::string(u) + s);
    }
    for (const char* stem : {"us", "us2", "us6", "fr", "uk", "sp", "ge", "it", "kr", "kr2", "kr3",
                             "kr6", "mx", "pt", "br", "ru", "cn", "hk", "jp"})
        for (const char* s : {"_zq1.dat", "_zq2.dat"}) names.push_back(stem + std::string(s));
    for (const char* stem : {"us2_wq3", "kr2_wq3", "kr3_wq3"})
        for (const char* s : {".dat", "_pud.dat", "_dic.dat"}) names.push_back(stem + std::string(s));
    for (const char* name : {"uk_lts.dat", "kr_dic_emo_unit.dat", "sms_etts.dat", "sms_etts.idx"})
        names.push_back(name);
    return names;
}

// Byte k of the deterministic PCM stream.
inline uint8_t PatternByte(uint64_t k) {
    return static_cast<uint8_t>((static_cast<uint32_t>(k) * 2654435761u) >> 24);
}

// A tick source the test fires by hand.
class ManualTicks : public nven::TickSource {
public:
    bool Start(int period_ms, void (*tick)()) override {
        period = period_ms;
        tick_ = tick;
        running = true;
        ++starts;
        return startResult;
    }
    void Stop() override { running = false; }
    void Fire() {
        if (running && tick_) tick_();
    }
    int period = 0;
    int starts = 0;
    bool running = false;
    bool startResult = true;

private:
    void (*tick_)() = nullptr;
};

}  // namespace fake
