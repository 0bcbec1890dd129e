// Runs one of the Python reference models of phrasespot/tests/models with Debian's
// python3 (REFERENCE_PYTHON) and returns what it printed.
#pragma once

#include <stdlib.h>

#include <string>

#include "platform/test_support.h"

inline std::string RunModel(const std::string& script, const std::string& arguments) {
    const char* python = getenv("REFERENCE_PYTHON");
    const char* source = getenv("SOURCE_DIR");
    std::string command = std::string(python != nullptr ? python : "/usr/bin/python3") + " " +
                          (source != nullptr ? source : ".") + "/phrasespot/tests/models/" + script + " " + arguments;
    return testsupport::CommandOutput(command);
}
