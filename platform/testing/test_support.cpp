// Shared test helpers; see test_support.h.
#include <platform/test_support.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

// mkdtemp fills in the six X's inside the string's own buffer, so pattern then holds the real
// path; on failure dir_ stays empty.
ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset and falls back to /tmp.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/testXXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal there instead of throwing out of the
    // destructor.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string CapturedStdout(const std::function<void()>& fn) {
    ScratchDir dir;
    std::string path = dir.Path("stdout");
    // Text already buffered must go out to the old descriptor first, or it would land in the
    // capture.
    std::fflush(stdout);
    int saved = dup(1);
    FILE* f = std::fopen(path.c_str(), "w");
    if (saved < 0 || f == nullptr || dup2(fileno(f), 1) < 0) {
        if (f != nullptr) std::fclose(f);
        if (saved >= 0) close(saved);
        return std::string();
    }
    fn();
    // Flushed while descriptor 1 still points at the file; after the dup2 below, the rest of fn's
    // output would miss it.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(f);
    Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

int RunCommand(const std::string& command) {
    int status = std::system(command.c_str());
    // A command that exits with 3 gives 3; one without a normal exit gives -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool ProgramInstalled(const std::string& name) {
    return RunCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a late write error still shows in the stream state tested
    // next.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace testsupport
