// Placeholder chat loaders of the Korean deliverable until the chat engine's own land: no
// chat resource is loaded, and the turn runs without chat. Strong definitions on purpose:
// the real loaders make the link fail until this file goes.
#include <dialogue/core_hooks.h>

int load_chat_resource_KOR(const char*, const char*) { return 0; }
int unload_chat_resource_KOR() { return 0; }
