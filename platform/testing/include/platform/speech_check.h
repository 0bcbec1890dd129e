// What the speech tests share for judging speech by ear: the words pocketsphinx hears in
// a wave, word errors against what was said, and the held-out sentences (everyday
// sentences, none of them in the voices' training text).
#pragma once

#include <cstddef>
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

}  // namespace testsupport
