// Writes QZN.db from a text list of "resource name, tab, line" lines: each line, with
// its line end, becomes one scrambled record.
#include "tool_hooks.h"

#include "../resource_file.h"

#include <dialogue/dialog_build.h>
#include <dialogue/qzn_db.h>
#include <dialogue/resource_scramble.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

int Build(const char* list_name) {
    // Read a little past the limit so that an overlong line is seen, not silently cut.
    if (!resfile::ReadLines(resfile::Path("list/", list_name), QZN_LINE_SIZE + 1, &g_lines)) return 0;
    for (const std::string& line : g_lines) {
        if (line.size() + 1 >= QZN_LINE_SIZE || line.find('\0') != std::string::npos) {
            fprintf(stderr, "qzn_build: a line is longer than %d bytes\n", QZN_LINE_SIZE - 2);
            return 0;
        }
    }
    return 1;
}

int Write(const char* db_name) {
    resfile::Bytes out;
    for (const std::string& line : g_lines) {
        std::string record = line + "\n";
        record.push_back('\0');
        char_encryption(record.data(), record.size());
        out.insert(out.end(), record.begin(), record.end());
    }
    return resfile::WriteReplacing(resfile::Path(DIALOG_DB_DIR, db_name), out) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return RunBuildAndWrite(argc, argv, "entity resources", Build, Write); }
