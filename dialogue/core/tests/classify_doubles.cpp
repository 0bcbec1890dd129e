// Steps of creation that other modules supply (the sentence cache, the Spanish text
// processor), as doubles that do nothing.
#include <dialogue/dialog_build.h>
#include <dialogue/nlu_create.h>

int Cache_Resource_Load() { return 1; }
int Cache_Resource_UnLoad() { return 1; }
#if defined(DIALOG_BUILD_ES)
int Load_MVTP() { return 1; }
int Unload_MVTP() { return 1; }
#endif
int Classifier_Resource_Load() { return 1; }
int Classifier_Resource_UnLoad() { return 1; }
