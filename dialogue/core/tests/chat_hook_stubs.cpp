// The dialogue manager links the chat resources' loaders; the tests that link it without
// creating a manager need these only to link until the chat resources are built.
#include <dialogue/core_hooks.h>

int load_chat_resource_ENG(const char*, const char*) { return 0; }
int unload_chat_resource_ENG() { return 0; }
int load_chat_resource_KOR(const char*, const char*) { return 0; }
int unload_chat_resource_KOR() { return 0; }
