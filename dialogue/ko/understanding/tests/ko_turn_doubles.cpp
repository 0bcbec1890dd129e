// Test doubles for what the core's Korean turn calls but is not built yet: the chat
// loaders of the dialogue manager. They are strong definitions on purpose: once a real
// one lands, the duplicate breaks the link and its double goes.
#include <dialogue/core_hooks.h>
#include <dialogue/ko_understanding.h>

int load_chat_resource_KOR(const char*, const char*) { return 0; }
int unload_chat_resource_KOR() { return 0; }
