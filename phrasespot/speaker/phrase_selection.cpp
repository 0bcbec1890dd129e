// Enrollment phrase selection. A candidate is judged by its alignment score per frame over
// all recordings, so a longer pronunciation gains nothing from its length alone; one
// recording it cannot align rules it out.
#include "phrase_selection.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../search/build_search.h"
#include "../search/expand.h"
#include "../search/grammar.h"
#include "../search/pronunciation.h"
#include "../search/search_graph.h"
#include "../search/vit_decide.h"
#include "../search/vit_result.h"
#include "../support/ps_support.h"
#include "android/log.h"
#include "anti_data.h"
#include "enrollment.h"
#include "holders.h"
#include "waveform_enrollment.h"

// Picks, from several candidate pronunciations, the one that aligns best with a set of recordings,
// and can then store the aligned frames as enrollment data. Speaker_selectBestPronAndStore
// computes the features once, then for each candidate has cleanPronun tidy the text if asked,
// buildForceSearch make a search that knows just that word, and the decoder align all recordings.
// The winner's alignments supply the optional check masks, the frame labels for storage and the
// phrase limits for the anti-speaker material. A search runtime uses its network, so it must be
// freed before the network.
#define SPEAKER_LOG(...) __android_log_print(ANDROID_LOG_INFO, "QuillonSpeaker", __VA_ARGS__)

namespace {

// The spaces on both sides make an entry match a whole token, never part of a longer name. Plain
// stops such as " t " are stripped at the end but kept at the start.
const char* const kLeadingStrip[] = {" b_c ", " d_c ", " g_c ", " k_c ", " p_c ", " t_c ", " f ",
                                     " h ",   " ? ",   " T ",   " D ",   " f ",   " v "};
const char* const kTrailingStrip[] = {" b_c ", " d_c ", " g_c ", " k_c ", " p_c ", " t_c ", " f ",
                                      " h ",   " ? ",   " p ",   " t ",   " k ",   " b ",   " d ",
                                      " g ",   " p_h ", " t_h ", " k_h ", " T ",   " D ",   " v "};

// A token may carry limits after a comma, as in ".pau,15,90", so only the part before the comma is
// judged. The names "n=" and "m=" count as consonants here whatever syllabic answers.
bool Vowel(const std::string& token) {
    const std::string name = token.substr(0, token.find(','));
    return name != "n=" && name != "m=" && syllabic(name);
}

// Splits on spaces and drops empty pieces, so repeated, leading or trailing spaces do no harm: "
// a  b " gives "a" and "b".
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// Copies the text with its terminator into DBMalloc storage, which the owner must give back
// through DBFree or DBDeleter, not delete or free.
char* Dup(const std::string& s) {
    auto* out = static_cast<char*>(DBMalloc(s.size() + 1));
    memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

struct GraphDeleter {
    void operator()(SearchGraph* g) const { freeGraph(g); }
};
using Graph = std::unique_ptr<SearchGraph, GraphDeleter>;

// A recording's frames and the part of them the phrase may lie in.
struct Recording {
    std::unique_ptr<int16_t*, RowsDeleter> rows;
    // The window is half open, first up to but not including end, and counts in rows of this
    // recording.
    uint32_t frames = 0, first = 0, end = 0;
};

// Anti-speaker material for the chosen phrase: with `gather`, up to a tenth of the wanted
// frames from outside the phrases, one recording per category of the forced search; the
// rest from the anti-speaker store.
bool AddAntiMaterial(Speaker* s, int antiSubjectId, uint32_t wanted, int gather, const std::vector<Recording>& recs,
                     const std::vector<Lists>& lists, const std::string& pron, Names3* names, float period,
                     float earlyExitProb, float overstayProb, int garbageWeight, int durationWeight, int middleSkip) {
    SearchNetwork* sn = nullptr;
    VitDecoder* vd = nullptr;
    if (!buildForceSearch("word", pron.c_str(), names, period, earlyExitProb, overstayProb, garbageWeight,
                          durationWeight, &sn, &vd, middleSkip))
        return false;
    // Declared before the runtime so that it is destroyed after it.
    std::unique_ptr<SearchNetwork, void (*)(SearchNetwork*)> network(sn, Net_Free);
    std::unique_ptr<VitDecoder, void (*)(VitDecoder*)> runtime(vd, Vit_Free);
    uint32_t collected = 0;
    if (gather) {
        // Rounds down: 205 wanted frames allow 20 gathered ones, and fewer than 10 wanted allow
        // none.
        const uint32_t most = static_cast<uint32_t>(wanted * 0.1);
        // Holds pointers into the recordings' rows, not copies, so recs must outlive the saves
        // below.
        std::vector<int16_t*> frames;
        for (size_t w = 0; w < recs.size() && frames.size() < most; ++w) {
            const AlignmentList* st = lists[w].l[2];
            if (st == nullptr || st->count == 0) continue;
            const uint32_t from = st->startFrame[0], to = st->endFrame[st->count - 1];
            // Scans the whole recording, not just its window, and keeps a margin of four frames
            // around the phrase. For a phrase from 50 to 120, frames up to 45 and from 125 on
            // qualify. The 4 is added to i rather than taken from `from`, which would wrap for a
            // phrase starting before frame 4.
            for (uint32_t i = 0; i < recs[w].frames && frames.size() < most; ++i)
                if (i + 4 < from || i > to + 4) frames.push_back(recs[w].rows.get()[i]);
        }
        collected = static_cast<uint32_t>(frames.size());
        const uint16_t anti = Speaker_findSubjectIdx(s, antiSubjectId);
        if (collected > 0 && anti != SPEAKER_NO_SUBJECT && anti < s->numSubjects) {
            std::vector<uint16_t> cats;
            // Several states can share an output, so each output is listed once, in order of first
            // appearance.
            for (uint32_t k = 0; k < sn->stateCount; ++k) {
                const uint16_t c = sn->descriptors[sn->stateDesc[k]].outputId;
                if (std::find(cats.begin(), cats.end(), c) == cats.end()) cats.push_back(c);
            }
            // The subject's limit grows first by the number of recordings about to be saved, one
            // per category.
            s->subjects[anti].maxRecordings += static_cast<uint32_t>(cats.size());
            for (size_t k = cats.size(); k-- > 0;) {
                // The same frames are saved again for each category, with all their labels set to
                // it: 20 frames and 6 categories give six recordings of 20 frames.
                std::vector<int16_t> labels(collected, static_cast<int16_t>(cats[k]));
                if (!Speaker_saveLastRecording(s, antiSubjectId, static_cast<int>(collected), s->featDim,
                                               frames.data(), labels.data(), 0, 1))
                    return false;
            }
        }
    }
    // At most a tenth was gathered, so the subtraction cannot go below zero.
    return Speaker_addAntiData(s, vd, names, antiSubjectId, wanted - collected, 0) == 1;
}

}  // namespace

// Returns a new string the caller frees with DBFree. A null input, or one with nothing left after
// the stripping, gives plain ".pau", which the selection below treats as no pronunciation when
// cleaning is on. With wrap, the result gets a pause with limits at both ends.
char* cleanPronun(const char* pronunciation, int wrap) {
    if (pronunciation == nullptr) return Dup(".pau");
    std::string text = pronunciation;
    // Pauses are forced at both ends because the search for the longest stretch sees only tokens
    // that lie between two of them.
    if (text.compare(0, 4, ".pau") != 0) text = ".pau " + text;
    if (text.size() < 4 || text.compare(text.size() - 4, 4, ".pau") != 0) text += " .pau";
    std::vector<std::string> tokens = Tokens(text);
    // A glottal stop between two consonants is no help to the alignment.
    for (size_t i = 1; i + 1 < tokens.size();) {
        // After an erase i stays put, since the next token has moved into its place. The loop
        // bounds keep both neighbours in range.
        if (tokens[i] == "?" && !Vowel(tokens[i - 1]) && !Vowel(tokens[i + 1]))
            tokens.erase(tokens.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
    // The longest stretch between two pauses.
    std::string best;
    bool found = false;
    int last = -1;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].compare(0, 4, ".pau") != 0) continue;
        if (last >= 0) {
            // A stretch begins and ends with a space, the form the strip lists need to match at
            // either end.
            std::string stretch = " ";
            for (size_t k = static_cast<size_t>(last) + 1; k < i; ++k) stretch += tokens[k] + " ";
            // Length is counted in characters, not phones, and on a tie the earlier stretch stays.
            // In ".pau h E .pau l oU d .pau", " l oU d " with 8 characters beats " h E " with 5.
            if (!found || stretch.size() > best.size()) best = stretch;
            found = true;
        }
        last = static_cast<int>(i);
    }
    text = found ? best : " ";
    // Repeats until a pass cuts nothing, because one cut can expose another token. " A t_c t_h "
    // loses "t_h" in the first pass and "t_c" in the second, as "t_c" comes earlier in the list.
    for (bool cut = true; cut;) {
        cut = false;
        for (const char* t : kLeadingStrip) {
            const size_t n = strlen(t);
            if (text.size() >= n && text.compare(0, n, t) == 0) {
                // Keeps the space after the removed token, so the next token still has one in
                // front and can match in turn.
                text = text.substr(n - 1);
                cut = true;
            }
        }
        for (const char* t : kTrailingStrip) {
            const size_t n = strlen(t);
            if (text.size() >= n && text.compare(text.size() - n, n, t) == 0) {
                // The + 1 keeps the space before the removed token: " l oU d " becomes " l oU ".
                text = text.substr(0, text.size() - n + 1);
                cut = true;
            }
        }
    }
    if (text.empty() || text == " ") return Dup(".pau");
    // The text still has a space at each end, so the pauses join on without adding any.
    if (wrap) text = ".pau,15,90" + text + ".pau,15,90";
    return Dup(text);
}

// Builds a decoder for a grammar whose one phrase is the given word: grammar and lexicon are
// compiled, joined, expanded to model states and turned into a network. Returns 1 and hands both
// objects to the caller, who frees the runtime first and then the network. On failure it returns 0
// and both outputs are null.
int buildForceSearch(const char* word, const char* pronunciation, Names3* names, float framePeriodMs,
                     float earlyExitProb, float overstayProb, int garbageWeight, int durationWeight,
                     SearchNetwork** netOut, VitDecoder** runtimeOut, int middleSkip) {
    if (netOut != nullptr) *netOut = nullptr;
    if (runtimeOut != nullptr) *runtimeOut = nullptr;
    if (word == nullptr || pronunciation == nullptr || names == nullptr || netOut == nullptr || runtimeOut == nullptr)
        return 0;
    return DBCatchPanic(
        [&]() -> int {
            char grammarText[512];
            // For word0 with weights 5 and 3 this reads "force = word0 ; prior: $force 0; garbage:
            // $force 5; durW: $force 3;".
            snprintf(grammarText, sizeof grammarText,
                     "force = %s ; prior: $force 0; garbage: $force %d; durW: $force %d;", word, garbageWeight,
                     durationWeight);
            // All steps report into this one error, so it is tested after each of them, before the
            // next step can use a bad graph.
            CompileError error{};
            Graph grammar(compileGrammar(grammarText, 0, nullptr, nullptr, &error));
            if (grammar == nullptr || error.code != 0) {
                SPEAKER_LOG("Error message = '%s'\n", error.text);
                return 0;
            }
            // Compiled under the same word the grammar uses, which is what lets applyLexicon
            // replace that word by its phones.
            Graph lexicon(compilePronunciation(pronunciation, word, names, 0, &error));
            if (lexicon == nullptr || error.code != 0) {
                SPEAKER_LOG("Error when compiling word '%s', pronun '%s'\n", word, pronunciation);
                SPEAKER_LOG("%s\n", error.text);
                return 0;
            }
            SearchGraph* const lex[1] = {lexicon.get()};
            Graph phones(applyLexicon(grammar.get(), lex, 1, 0, 0, &error));
            if (phones == nullptr || error.code != 0) {
                SPEAKER_LOG("%s\n", error.text);
                return 0;
            }
            Names3* models[1] = {names};
            // Changes the graph in place, so error.code is the only sign of failure looked at.
            expandGraph(phones.get(), models, 1, 0, &error);
            if (error.code != 0) {
                SPEAKER_LOG("%s\n", error.text);
                return 0;
            }
            // Skips are added to the expanded graph and must be there before the network is built
            // from it.
            if (middleSkip) allowMiddleSkips(phones.get(), models, 1);
            SearchNetwork* net =
                buildSearch(phones.get(), framePeriodMs, 0.0f, models, 1, SEARCH_NO_THRESHOLDS, nullptr, nullptr, 8, &error);
            if (net == nullptr) {
                SPEAKER_LOG("%s\n", error.text);
                return 0;
            }
            // The phone and state levels are requested because callers read the unit and state
            // alignments as well as the word's; the state list later labels the stored frames.
            VitDecoder* v = initFastSearch(net, models, 1.0f, 1000.0f, 1000.0f, earlyExitProb, overstayProb,
                                           VIT_LEVEL_PHONES | VIT_LEVEL_STATE_NODES | VIT_LEVEL_STATE_LIST, 65520);
            if (v == nullptr) {
                SPEAKER_LOG("Error in init fast search\n");
                // No owner holds the network yet, so it has to be released by hand on this path.
                Net_Free(net);
                return 0;
            }
            *netOut = net;
            *runtimeOut = v;
            return 1;
        },
        0);
}

// Returns the winning pronunciation as a string the caller frees with DBFree, or null on failure.
// With a null speaker it only selects, and fills the masks if asked; nothing is stored. The desc,
// names and net pointers are needed in either case.
char* Speaker_selectBestPronAndStore(Speaker* s, int subjectId, int antiSubjectId, uint32_t antiFrames, int numWav,
                                     const int16_t* const* wavs, const uint32_t* sampleCounts,
                                     const uint32_t* startSamples, const uint32_t* endSamples, int numPron,
                                     const char* const* prons, const featObC* desc, Names3* names, const CnnC* net,
                                     float earlyExitProb, float overstayProb, int garbageWeight, int durationWeight,
                                     int force, int wrap, int clean, int gather, int middleSkip,
                                     const CheckSettings* checks, uint32_t* combinedMask, uint32_t* recordingMasks) {
    uint16_t subject = SPEAKER_NO_SUBJECT;
    if (s != nullptr) {
        subject = speakerSubjectIndex(s, subjectId);
        if (subject == SPEAKER_NO_SUBJECT) return nullptr;
    }
    if (numWav <= 0 || numPron <= 0) {
        SPEAKER_LOG("Error: numWav=%d and numPron=%d, neither can be <= 0\n", numWav, numPron);
        return nullptr;
    }
    if (wavs == nullptr || sampleCounts == nullptr || prons == nullptr || names == nullptr || net == nullptr)
        return nullptr;
    return DBCatchPanic(
        [&]() -> char* {
            std::unique_ptr<featOb, FeatDeleter> front(desc != nullptr ? imfccddInit(desc) : nullptr);
            if (front == nullptr) {
                SPEAKER_LOG("Error in imfccddInit(%p)\n", static_cast<const void*>(desc));
                return nullptr;
            }
            const float period = desc->framePeriod, rate = desc->sampleRate;
            // Converts a sample position to a frame, rounding down: sample 8000 at a rate of 16000
            // is 500 ms, which with 15 ms frames is frame 33.
            auto toFrame = [&](uint32_t sample) {
                return static_cast<uint32_t>(static_cast<double>(sample) / rate * 1000.0 / period);
            };
            std::vector<Recording> recs(static_cast<size_t>(numWav));
            for (int w = 0; w < numWav; ++w) {
                if (wavs[w] == nullptr) {
                    SPEAKER_LOG("Error: in list, wav[%d] from 0...%d is NULL\n", w, numWav - 1);
                    return nullptr;
                }
                Recording& r = recs[w];
                // Without start positions the window opens at frame 0, and without end positions
                // it runs to the last sample.
                r.first = startSamples != nullptr ? toFrame(startSamples[w]) : 0;
                r.end = toFrame(endSamples != nullptr ? endSamples[w] : sampleCounts[w]);
                int16_t** rows = nullptr;
                uint32_t dim = 0;
                if (!computeWaveFeats(front.get(), desc, wavs[w], sampleCounts[w], &rows, &r.frames, &dim))
                    return nullptr;
                r.rows.reset(rows);
                // The network must take exactly one input more than the feature dimension. With a
                // speaker the dimension must also equal featDim, because the rows are stored under
                // that size.
                if (dim + 1 != net->numInputs || (s != nullptr && dim != s->featDim)) {
                    SPEAKER_LOG("Error: feature dimension %d not the same as expected value %d\n", dim,
                                net->numInputs - 1);
                    return nullptr;
                }
                // The end comes from sample counts, not from the rows produced, so it is cut back
                // to the rows that exist.
                if (r.end > r.frames) r.end = r.frames;
            }
            std::unique_ptr<CnnEval, EvalDeleter> eval(cnnInit(net));
            if (eval == nullptr) {
                SPEAKER_LOG("Error in cnnInit(%p)\n", static_cast<const void*>(net));
                return nullptr;
            }

            double bestTotal = -1e10;
            int best = -1;
            std::vector<Lists> bestLists;
            std::vector<int16_t> bestScores;
            std::string bestText;
            for (int c = 0; c < numPron; ++c) {
                char word[32];
                snprintf(word, sizeof word, "word%d", c);
                // Owns the cleaned text for this round only; pron points into it, which is why the
                // winner is copied into bestText.
                std::unique_ptr<char, DBDeleter> cleaned(clean ? cleanPronun(prons[c], wrap) : nullptr);
                const char* pron = clean ? cleaned.get() : prons[c];
                // An unusable candidate ends the whole call instead of being passed over. A null
                // entry is caught too: cleaning turns it into ".pau", and without cleaning it
                // stays null.
                if (pron == nullptr || pron[0] == '\0' || (clean && strcmp(pron, ".pau") == 0)) {
                    SPEAKER_LOG("Error: Speaker_selectBestPronAndStore: no pronun");
                    return nullptr;
                }
                SearchNetwork* sn = nullptr;
                VitDecoder* vd = nullptr;
                if (!buildForceSearch(word, pron, names, period, earlyExitProb, overstayProb, garbageWeight,
                                      durationWeight, &sn, &vd, middleSkip)) {
                    SPEAKER_LOG("Error creating search\n");
                    return nullptr;
                }
                // The runtime borrows the network: declared after it, it goes first.
                std::unique_ptr<SearchNetwork, void (*)(SearchNetwork*)> network(sn, Net_Free);
                std::unique_ptr<VitDecoder, void (*)(VitDecoder*)> runtime(vd, Vit_Free);
                const uint32_t O = sn->outputCount;
                const uint32_t start = sn->modelOutputStart != nullptr ? sn->modelOutputStart[0] : 0;
                // Ensures that O - 3 cannot wrap and that the network's outputs, written from
                // start on, fit in the score array.
                if (O < 3 || start + net->numOutputs > O) {
                    SPEAKER_LOG("Error creating search\n");
                    return nullptr;
                }
                double total = 0;
                std::vector<Lists> kept(recs.size());
                // A recording without a complete alignment keeps -1000 as its score.
                std::vector<int16_t> scores(recs.size(), -1000);
                for (size_t w = 0; w < recs.size(); ++w) {
                    Recording& r = recs[w];
                    // The runtime serves all recordings of this candidate, so it is reset to keep
                    // one recording's history out of the next.
                    Vit_Reset(vd, 0);
                    Lists top;
                    // A forced alignment covers the whole window: the utterance result at
                    // its last frame is the best path through the word from first to last.
                    for (uint32_t i = r.first; i < r.end; ++i) {
                        cnnEvaluate(eval.get(), r.rows.get()[i], vd->scores + start, nullptr);
                        // The last three outputs are set to 0 after the network has written its
                        // scores and before the step reads them.
                        for (uint32_t j = O - 3; j < O; ++j) vd->scores[j] = 0;
                        Vit_Step(vd);
                    }
                    if (r.end > r.first) {
                        Lists found;
                        int32_t score = 1, confidence = 0;
                        if (Vit_Result(vd, &found.l[0], &found.l[1], &found.l[2], &score, &confidence,
                                       VIT_GARBAGE_NONE) > 0 && found.complete()) {
                            // The copies outlive `found`, and the offset makes their frames count
                            // from the start of the recording instead of the window, as the
                            // storing step needs to index rows.
                            for (int k = 0; k < 3; ++k) top.l[k] = alignmentCopy(found.l[k], r.first + vd->frameBase);
                        }
                    }
                    if (top.complete()) {
                        const AlignmentList* a = top.l[0];
                        const int32_t span = a->endFrame[a->count - 1] - a->startFrame[0];
                        // A score of -400 over 80 frames adds -250 and -450 over 100 adds -225, so
                        // the longer one wins here. A span of zero or less is taken as 1.
                        total += 50.0 * a->score / (span > 0 ? span : 1);
                        // Limits the score to 16 bits before the cast, so 40000 becomes 32767
                        // instead of wrapping to a negative number.
                        scores[w] = static_cast<int16_t>(a->adjustedScore < -32768  ? -32768
                                                         : a->adjustedScore > 32767 ? 32767
                                                                                    : a->adjustedScore);
                    } else {
                        total -= 1e10;
                    }
                    kept[w] = std::move(top);
                }
                // The comparison is strict, so on equal totals the earlier candidate stays.
                if (total > bestTotal) {
                    bestTotal = total;
                    best = c;
                    // Lists cannot be copied, so the alignments are moved; kept is not used again
                    // in this round.
                    bestLists = std::move(kept);
                    bestScores = scores;
                    bestText = pron;
                }
            }
            if (best < 0) {
                SPEAKER_LOG("ERROR: no valid search results\n");
                return nullptr;
            }
            // Held by an owner until the end, so the failure returns below free it.
            std::unique_ptr<char, DBDeleter> result(Dup(bestText));

            if (combinedMask != nullptr || recordingMasks != nullptr) {
                CheckSettings defaults;
                checkSettingsDefaults(&defaults);
                std::vector<const AlignmentList*> words;
                // Borrows the word alignments from bestLists, which must stay alive through the
                // check.
                for (const Lists& l : bestLists) words.push_back(l.l[0]);
                // The masks are a report to the caller: nothing below tests them, so a recording
                // with marks is still stored. Null settings select the defaults, and without
                // recordingMasks the per-recording arguments are passed as 0 and null.
                checkRecording(checks != nullptr ? checks : &defaults, 0xFFFF, front.get(), desc, period, rate,
                               numWav, wavs, sampleCounts, recordingMasks != nullptr ? numWav : 0,
                               recordingMasks != nullptr ? words.data() : nullptr, 0, garbageWeight, combinedMask,
                               recordingMasks != nullptr ? numWav : 0, recordingMasks);
            }

            if (s != nullptr) {
                for (size_t w = 0; w < recs.size(); ++w) {
                    const AlignmentList* st = bestLists[w].l[2];
                    const uint32_t from = st->startFrame[0], to = st->endFrame[st->count - 1];
                    // Passes over an alignment that is empty or runs beyond the rows, since to -
                    // from sizes the labels and rows are read up to `to`.
                    if (to <= from || to > recs[w].frames) continue;
                    // A result of -1 means the score did not earn a place. That ends the storing
                    // for the remaining recordings as well, but the call goes on and can still
                    // succeed; other negative values make it fail.
                    const int slot = takeRecordingSlot(s, subject, bestScores[w], force);
                    if (slot == -1) {
                        SPEAKER_LOG("Warning: score not high enough; not storing\n");
                        break;
                    }
                    if (slot < 0) {
                        SPEAKER_LOG("Error getting file index: sID=%d, sIdx=%d, score=%d, force=%d", subjectId,
                                    subject, bestScores[w], force);
                        return nullptr;
                    }
                    std::vector<uint16_t> labels(to - from);
                    uint32_t e = 0;
                    // States and frames both ascend, so one forward walk labels them all. With
                    // state ends 12 and 15 and from = 10, frames 10 and 11 take the first id and
                    // 12 to 14 the second.
                    for (uint32_t i = from; i < to; ++i) {
                        while (e + 1 < st->count && i >= st->endFrame[e]) ++e;
                        labels[i - from] = st->id[e];
                    }
                    speakerStoreFrames(s, subject, slot, to - from, s->featDim, recs[w].rows.get() + from,
                                       labels.data());
                }
                // The winner's search was freed with its round, so the helper builds a new one
                // from bestText. Zero antiFrames skips the step.
                if (antiFrames > 0 && !AddAntiMaterial(s, antiSubjectId, antiFrames, gather, recs, bestLists, bestText,
                                                       names, period, earlyExitProb, overstayProb, garbageWeight,
                                                       durationWeight, middleSkip)) {
                    SPEAKER_LOG("Error adding anti-speaker data\n");
                    return nullptr;
                }
            }
            // Gives up ownership, so the string survives the return and the caller must free it.
            return result.release();
        },
        static_cast<char*>(nullptr));
}
