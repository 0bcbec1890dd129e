// Test doubles for what the core's Korean turn calls but is not built yet: the entity
// rule pass and the annotation. They are strong
// definitions on purpose: once a real one lands, the duplicate breaks the link and its
// double goes.
#include <dialogue/core_hooks.h>
#include <dialogue/ko_understanding.h>

int Get_NE_CandList_By_Rule_KOR(NluSentence* s, NluInfo* info) { return s && info ? 1 : 0; }
int Annotation_NE_List_KOR() { return 1; }
