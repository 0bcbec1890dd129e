// Helpers the components' tests share: a scratch directory removed with its files,
// running outside programs (the peers tests compare against), and whole-file reads and
// writes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Runs a shell command; its exit status, or -1 when it could not run.
int RunCommand(const std::string& command);
// True when the program is on the PATH. Tests assert it for every outside program they
// compare against: scripts/setup installs them all, so a missing one is a failure.
bool ProgramInstalled(const std::string& name);
// Runs a shell command and returns what it printed on standard output.
std::string CommandOutput(const std::string& command);
// What fn printed on standard output while it ran (through the C stream or file
// descriptor 1).
std::string CapturedStdout(const std::function<void()>& fn);
// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::string& path);
// Writes the whole file; false when it cannot be written completely.
bool WriteFile(const std::string& path, const Bytes& data);

}  // namespace testsupport
