// The output file of the table writers (tool OUT): opened from the one argument, and
// closed with a report of a failed write.
#pragma once

#include <cstdio>

namespace table_file {

// The file, or null after saying why (with *status the tool's exit status).
inline std::FILE* Open(int argc, char** argv, int* status) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        *status = 2;
        return nullptr;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        *status = 1;
    }
    return out;
}

// The tool's exit status once the file is closed.
inline int Close(std::FILE* out, const char* path) {
    bool ok = !std::ferror(out);
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "%s: write failed\n", path);
    return ok ? 0 : 1;
}

}  // namespace table_file
