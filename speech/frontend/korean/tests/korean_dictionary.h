// The build tree's morpheme dictionary (KOREAN_DATA_DIR) loaded for a test suite, as the
// engine loads it for a Korean request.
#pragma once

namespace kortest {

void LoadDictionary();    // fails the test when the dictionary does not load
void UnloadDictionary();

}  // namespace kortest
