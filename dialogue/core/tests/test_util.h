// Helpers of the dialogue core tests: a scratch directory and running an outside
// program (iconv, sqlite3) on a file.
#ifndef DIALOGUE_CORE_TESTS_TEST_UTIL_H
#define DIALOGUE_CORE_TESTS_TEST_UTIL_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dialog_core.XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The outside programs the build found (SQLITE3_PROGRAM, ICONV_PROGRAM).
inline std::string ToolPath(const char* path) { return path; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs "program arguments < input > output" and returns its exit status.
inline int RunFilter(const std::string& program, const std::string& arguments,
                     const std::string& input, const std::string& output) {
    const std::string command = "'" + program + "' " + arguments + " < '" + input + "' > '" + output + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif
