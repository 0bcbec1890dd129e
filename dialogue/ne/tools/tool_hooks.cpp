/*
 * Holds one process-wide resource root and drives a build followed by a write. The root is stored
 * before either callback runs, since they receive only a file name.
 */
#include "tool_hooks.h"

#include <dialogue/core_hooks.h>

#include <cstdio>

namespace {
std::string g_root;
}

// "/a" becomes "/a/", while "" and "/a/" stay unchanged.
void SetToolRoot(const std::string& root) { g_root = root.empty() || root.back() == '/' ? root : root + "/"; }

const char* NLU_Get_Resource_Root() { return g_root.c_str(); }
int NLU_Get_Mode() { return 0; }

int RunBuildAndWrite(int argc, char** argv, const char* what, int (*build)(const char*), int (*write)(const char*)) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s ROOT LIST_NAME DB_NAME\n"
                        "  reads ROOT/list/<locale>/LIST_NAME and writes ROOT/db/<locale>/DB_NAME (%s)\n",
                argv[0], what);
        return 2;
    }
    SetToolRoot(argv[1]);
    // Zero from either callback means failure.
    if (!build(argv[2])) {
        fprintf(stderr, "%s: cannot read the list %s\n", argv[0], argv[2]);
        return 1;
    }
    if (!write(argv[3])) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
