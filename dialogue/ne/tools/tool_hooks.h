// The resource root of a fixture tool: the tools run the engine's own builders and
// writers, which find their files under the root the understanding core would hold.
#ifndef DIALOGUE_NE_TOOLS_TOOL_HOOKS_H
#define DIALOGUE_NE_TOOLS_TOOL_HOOKS_H

#include <string>

void SetToolRoot(const std::string& root);

// Checks the arguments (root, list name, db name), sets the root and runs build then
// write; the process exit status.
int RunBuildAndWrite(int argc, char** argv, const char* what, int (*build)(const char*), int (*write)(const char*));

#endif
