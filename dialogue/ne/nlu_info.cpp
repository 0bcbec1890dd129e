// The understanding record the entity code works on; the understanding core's create
// step allocates it and its terminate step releases it.
#include <dialogue/nlu_records.h>

NluInfo* new_nlu_info = nullptr;
