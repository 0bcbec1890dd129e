// libspeechdialog_ko: the Korean dialogue engine behind the application's NativeInterface
// natives. Everything it holds comes from its static parts: the natives, the core's turn
// and understanding in the Korean build, and the Korean pack (hooks, extractors,
// annotation, entity store, analyser).
#include <dialogue/ko_pos.h>
#include <dialogue/ko_understanding.h>

namespace {

// Entries the application calls that nothing in the library does: naming them here
// keeps their objects in the link, so that they are exported.
[[gnu::used]] int (*const kAnalyserEntries[])(int, int, int, int) = {
    IsUnknownParticle, IsUnknownAdv, IsUnknownEnding, IsUnknownNoun, IsUnknownDet};
[[gnu::used]] int (*const kScoreEntry)(const char*) = NBest_Calcurate_Score_KOR;

}  // namespace
