// What the speech tests share for judging speech by ear: the words pocketsphinx hears in
// a wave, word errors against what was said, and the held-out sentences (everyday
// sentences, none of them in the voices' training text).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The text as one shell word.
std::string ShellQuoted(const std::string& text);
// The words of a text, split at white space.
std::vector<std::string> Words(const std::string& text);
// The words pocketsphinx hears in a wave, after sox brings it to 16,000 Hz (the
// resampled copy is written beside the wave).
std::vector<std::string> HeardWords(const std::string& wav);
// Substitutions, insertions and deletions of what was heard against what was said.
size_t WordErrors(const std::vector<std::string>& said, const std::vector<std::string>& heard);
// The 20 held-out sentences, lower case without a final stop, one per entry.
std::vector<std::string> HeldOutSentences();

// Word errors over the held-out sentences of a voice and of a flite voice for reference.
struct HeldOutScore {
    size_t said = 0, ours = 0, reference = 0;
    bool spoken = true;  // every sentence was spoken without a failure
    double OurRate() const { return 100.0 * ours / said; }
    double ReferenceRate() const { return 100.0 * reference / said; }
};
// speak(text, wav) says each sentence (capitalised, with a full stop) into a wave under
// dir, true when it did; flite's voice says it too. Four sentences at a time (the
// recogniser spends most of its time loading its model); prints what was heard of each.
HeldOutScore ScoreHeldOut(const std::string& dir, const std::string& flite_voice,
                          const std::function<bool(const std::string& text, const std::string& wav)>& speak);

}  // namespace testsupport
