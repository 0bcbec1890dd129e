// Enrollment phrase selection on the test model pair: the candidate that fits sox-made
// recordings of the test phrase is chosen and the recordings' phrase frames are stored;
// the clean-up of candidate pronunciations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/recog.h"
#include "api/zqv_session.h"
#include "speaker/anti_data.h"
#include "speaker/phrase_selection.h"
#include "speaker_lines.h"
#include "model_pair.h"
#include "spot_audio.h"
#include "support/ps_support.h"

namespace {

namespace sa = spotaudio;

// The cleaned string is allocated for the caller, so it is copied and then released with DBFree.
// The text may be null.
std::string Clean(const char* text, int wrap) {
    char* c = cleanPronun(text, wrap);
    std::string out = c;
    DBFree(c);
    return out;
}

TEST(PhraseSelection, CandidatePronunciationsAreCleaned) {
    struct Case {
        const char* text;
        int wrap;
        const char* clean;
    };
    // Without wrap the result has a space at both ends; with wrap, a pause with its numbers stands
    // there instead. If no phones remain, the result is a bare ".pau" whatever wrap is. In the
    // case with three pauses, "f a" has two phones and "s o: l a m" five, so the second stretch is
    // kept.
    const Case cases[] = {
        {"k a t", 0, " k a "},
        {"k a t", 1, ".pau,15,90 k a .pau,15,90"},
        {nullptr, 0, ".pau"},
        {"t", 1, ".pau"},                            // nothing left after the strip
        {"k ? t a", 0, " k t a "},                   // a glottal stop between consonants goes
        {"a ? n a", 0, " a ? n a "},                 // beside a vowel it stays
        {".pau f a .pau s o: l a m .pau", 0, " s o: l a m "},  // the longest stretch between pauses
        {"h a b_c", 0, " a "},                       // weak consonants at both ends
    };
    for (const Case& c : cases) EXPECT_EQ(Clean(c.text, c.wrap), c.clean) << (c.text ? c.text : "(null)");
}

using Model = ModelPair;

TEST(PhraseSelection, TheFittingPronunciationIsChosenAndItsFramesStored) {
    Model m;
    ASSERT_NE(m.r, nullptr);
    // wavs holds bare pointers into these buffers, so audio has to stay alive and unchanged until
    // the selection has returned.
    std::vector<std::vector<int16_t>> audio;
    for (int i = 0; i < 3; ++i) audio.push_back(sa::Sox(sa::Phrase()));
    std::vector<const int16_t*> wavs;
    std::vector<uint32_t> counts;
    for (auto& a : audio) wavs.push_back(a.data()), counts.push_back(static_cast<uint32_t>(a.size()));
    // The candidates differ in the order of the tones and in the silence around them. The winner
    // is returned as its own newly allocated text, which the test frees.
    const char* prons[] = {"toneB toneA", "sil toneA toneB sil", "toneB toneB"};
    SpeakerPtr sp(Speaker_create(4, 5, 100, 10, 39));
    // A marker value put in beforehand, so that the checks below can tell that the call wrote its
    // outputs.
    uint32_t combined = 0xDEAD;
    std::vector<uint32_t> masks(3, 0xDEAD);
    char* chosen = Speaker_selectBestPronAndStore(
        sp.get(), 4, 0, 0, 3, wavs.data(), counts.data(), nullptr, nullptr, 3, prons, m.r->desc->features,
        m.r->desc->names, m.r->desc->acousticModel, 0.5f, 0.05f, 0, 0, 0, 0, 0, 0, 0, nullptr, &combined, masks.data());
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "sil toneA toneB sil");
    DBFree(chosen);
    EXPECT_NE(combined, 0xDEADu);
    EXPECT_NE(masks[0], 0xDEADu);
    const SpeakerSubject& sub = sp->subjects[0];
    // One stored recording per input recording. Fatal, since the loop below indexes recordings by
    // this count.
    ASSERT_EQ(sub.numRecordings, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        // Label then 39 features per frame, over most of the 1.6 s recording.
        ASSERT_EQ(sub.recordings[i].numValues % 40, 0u);
        EXPECT_GT(sub.recordings[i].numValues / 40, 60u);
    }
}

TEST(PhraseSelection, AntiSpeakerMaterialIsGatheredAndAdded) {
    Model m;
    ASSERT_NE(m.r, nullptr);
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    const int16_t* wavs[] = {audio.data()};
    const uint32_t counts[] = {static_cast<uint32_t>(audio.size())};
    const char* prons[] = {"sil toneA toneB sil"};
    SpeakerPtr sp(Speaker_create(4, 5, 100, 10, 39));
    // Subject 9 receives the anti-speaker material. It is passed to the selection call below and
    // is read back as subjects[1].
    ASSERT_EQ(Speaker_addSubject(sp.get(), 9), 1);
    std::vector<int16_t> frame(39, 0);
    // Both rows point at the same zero frame; the content doesn't matter here, only that each of
    // the four categories has material to draw from.
    int16_t* rows[] = {frame.data(), frame.data()};
    for (uint16_t cat = 0; cat < 4; ++cat)
        ASSERT_EQ(Speaker_addToAntiDataModel(sp.get(), m.r->desc->names, cat, 0, 0xFFFF, 0xFFFF, nullptr, 0, rows, 2,
                                             39),
                  1);
    // 30 frames wanted: 3 gathered from outside the phrase, which is looked for between
    // 0.9 and 1.7 s (one recording per category of the forced search), 27 recordings from
    // the store.
    const uint32_t from[] = {14400}, to[] = {27200};
    char* chosen = Speaker_selectBestPronAndStore(
        sp.get(), 4, 9, 30, 1, wavs, counts, from, to, 1, prons, m.r->desc->features, m.r->desc->names,
        m.r->desc->acousticModel, 0.5f, 0.05f, 0, 0, 0, 0, 0, 1, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(chosen, nullptr);
    DBFree(chosen);
    const SpeakerSubject& anti = sp->subjects[1];
    // Requires at least one gathered recording beyond the 27 from the store, and keeps the
    // unsigned subtraction below from wrapping.
    ASSERT_GT(anti.numRecordings, 27u);
    const uint32_t gathered = anti.numRecordings - 27;
    // The gathered recordings come first in the list. Each holds 3 frames of a label and 39
    // features, 120 values in all.
    for (uint32_t r = 0; r < gathered; ++r) EXPECT_EQ(anti.recordings[r].numValues, 3u * 40);
}

TEST(PhraseSelection, NothingFitsWithoutFramesToAlign) {
    Model m;
    ASSERT_NE(m.r, nullptr);
    // Collects the messages of all three failures. Each check looks for a different text, so
    // nothing has to be cleared in between.
    Lines lines;
    const std::vector<int16_t> audio = sa::Sox(sa::Phrase());
    const int16_t* wavs[] = {audio.data()};
    const uint32_t counts[] = {static_cast<uint32_t>(audio.size())};
    // The same array serves as start and end, so the window is empty and no candidate can be
    // aligned. The calls fail before anything is stored, which is why the speaker can be null.
    const uint32_t window[] = {8000};  // start and end at the same sample
    const char* prons[] = {"toneA toneB"};
    EXPECT_EQ(Speaker_selectBestPronAndStore(nullptr, 0, 0, 0, 1, wavs, counts, window, window, 1, prons,
                                             m.r->desc->features, m.r->desc->names, m.r->desc->acousticModel, 0.5f,
                                             0.05f, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(lines.Has("ERROR: no valid search results\n"));
    EXPECT_EQ(Speaker_selectBestPronAndStore(nullptr, 0, 0, 0, 0, wavs, counts, nullptr, nullptr, 1, prons,
                                             m.r->desc->features, m.r->desc->names, m.r->desc->acousticModel, 0.5f,
                                             0.05f, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(lines.Has("Error: numWav=0 and numPron=1, neither can be <= 0\n"));
    // One unknown phone is enough to fail the compilation of the candidate, and with it the
    // creation of the search; both steps report their own message.
    const char* unknown[] = {"toneA nosuch"};
    EXPECT_EQ(Speaker_selectBestPronAndStore(nullptr, 0, 0, 0, 1, wavs, counts, nullptr, nullptr, 1, unknown,
                                             m.r->desc->features, m.r->desc->names, m.r->desc->acousticModel, 0.5f,
                                             0.05f, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(lines.Has("Error when compiling word 'word0', pronun 'toneA nosuch'\n"));
    EXPECT_TRUE(lines.Has("Error creating search\n"));
}

}  // namespace
