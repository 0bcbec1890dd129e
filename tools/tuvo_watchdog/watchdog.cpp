// The agent is checked and restarted without a shell: each command is an argv of its own
// and the process listing is read from /proc, as the phone's ps reads it, so nothing
// outside can change what runs and no fixed status file is written.
#include "watchdog.h"

#include <android/log.h>
#include <platform/clock.h>
#include <platform/device_path.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>

extern char** environ;

namespace tuvo {

namespace {

constexpr const char* kTag = "TUVO";
constexpr const char* kRestartFlag = "/data/tuvo_restart_flag";
constexpr const char* kPidFile = "/data/tuvo/tuvo_pid";
constexpr const char* kAgent = "/system/bin/tuvo";
constexpr const char* kEnableProperty = "persist.service.tuvo.enable";
constexpr int64_t kStartDelayMs = 60000;
constexpr int64_t kPassMs = 5000;
constexpr int64_t kRestartWaitMs = 5000;
constexpr size_t kListingMax = 1000;
constexpr size_t kPidMax = 10;

std::atomic<bool> stopRequested{false};

// Every line goes to the log and, prefixed, to standard output.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    __android_log_print(ANDROID_LOG_INFO, kTag, "%s", text);
    std::printf("[TUVO] %s\n", text);
    std::fflush(stdout);
}

std::string Joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& a : argv) text += (text.empty() ? "" : " ") + a;
    return text;
}

// The command as the log names it (the phone's path) and as it runs (mapped).
void RunLogged(const std::vector<std::string>& shown, std::vector<std::string> run) {
    const int ret = RunCommand(run);
    Say("cmd=%s, ret = %d", Joined(shown).c_str(), ret);
}

void RestartAgent() {
    Say("Kill tuvo process");
    RunLogged({kAgent, "-k"}, {platform::MapDevicePath(kAgent), "-k"});
    platform::SleepMillis(kRestartWaitMs);
    Say("Set property to disable tuvo");
    RunLogged({"setprop", kEnableProperty, "0"}, {"setprop", kEnableProperty, "0"});
    Say("Set property to enable tuvo");
    RunLogged({"setprop", kEnableProperty, "1"}, {"setprop", kEnableProperty, "1"});
}

// The pid text of the pid file, trimmed of white space; empty when it cannot be read.
std::string ReadPid() {
    const int fd = open(platform::MapDevicePath(kPidFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Say("Unable to open pid file, errno: %d", errno);
        return "";
    }
    char buffer[kPidMax + 1] = {};
    const ssize_t n = read(fd, buffer, kPidMax);
    const int readErrno = errno;
    close(fd);
    if (n <= 0) {
        Say("Unable to read pid file, errno: %d", n < 0 ? readErrno : 0);
        return "";
    }
    std::string pid(buffer, size_t(n));
    const size_t first = pid.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return pid.substr(first, pid.find_last_not_of(" \t\r\n") - first + 1);
}

// The first line of a small /proc file, or its whole text; empty when it cannot be read.
std::string ReadSmall(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    close(fd);
    return n > 0 ? std::string(buffer, size_t(n)) : "";
}

// What the phone's `ps NAME` prints, read from /proc as it reads it: the header, then a
// line (USER PID PPID NAME) for each process whose name, or the last part of the program
// it runs, is name. -1 when /proc cannot be read.
int ProcessListing(const std::string& name, std::string* listing) {
    const std::string proc = platform::MapDevicePath("/proc");
    DIR* dir = opendir(proc.c_str());
    if (dir == nullptr) return -1;
    *listing = "USER     PID   PPID  NAME\n";
    while (const dirent* e = readdir(dir)) {
        const std::string pid = e->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string base = proc + "/" + pid;
        // stat: "pid (comm) state ppid ..."; comm may hold blanks and parentheses.
        const std::string stat = ReadSmall(base + "/stat");
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        const std::string cmdline = ReadSmall(base + "/cmdline");
        const std::string program = cmdline.substr(0, cmdline.find('\0'));
        const std::string last = program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1);
        if (comm != name && last != name) continue;
        struct stat info {};
        std::string user = "?";
        if (::stat(base.c_str(), &info) == 0) {
            passwd entry{}, *found = nullptr;
            char text[1024];
            user = getpwuid_r(info.st_uid, &entry, text, sizeof text, &found) == 0 && found != nullptr
                       ? found->pw_name
                       : std::to_string(info.st_uid);
        }
        char line[256];
        std::snprintf(line, sizeof line, "%-8s %-5s %-5s %s\n", user.c_str(), pid.c_str(), ppid.c_str(),
                      program.empty() ? comm.c_str() : program.c_str());
        *listing += line;
    }
    closedir(dir);
    return 0;
}

bool AgentAlive() {
    std::string listing;
    if (ProcessListing("tuvo", &listing) != 0) {
        Say("Unable to run ps tuvo, errno: %s", std::strerror(errno));
        return false;
    }
    if (listing.size() > kListingMax) listing.resize(kListingMax);
    if (listing.empty()) {
        Say("Unable to read the ps tuvo listing, tried size=%d, errno: %s", int(kListingMax), std::strerror(errno));
        return false;
    }
    const std::string pid = ReadPid();
    Say("TUVO Pid = %s ", pid.c_str());
    size_t position = 0;
    if (!pid.empty() && ListingHasPid(listing, pid, &position)) {
        Say("TUVO is alive~~!, %d", int(position));
        return true;
    }
    Say("Cannot find TUVO process~~!");
    return false;
}

}  // namespace

bool ListingHasPid(const std::string& listing, const std::string& pid, size_t* position) {
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return false;
    size_t lineStart = 0;
    while (lineStart < listing.size()) {
        size_t lineEnd = listing.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = listing.size();
        // Second white-space separated field of the line: USER PID PPID ...
        size_t p = listing.find_first_not_of(" \t", lineStart);
        if (p < lineEnd) p = listing.find_first_of(" \t", p);
        if (p < lineEnd) p = listing.find_first_not_of(" \t", p);
        if (p < lineEnd) {
            size_t end = listing.find_first_of(" \t\r\n", p);
            if (end > lineEnd) end = lineEnd;
            if (listing.compare(p, end - p, pid) == 0) {
                if (position != nullptr) *position = p;
                return true;
            }
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty()) return 127;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return 127;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    }
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        close(pipeFds[1]);
        if (spawned == 0) {
            char buffer[4096];
            for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) break;
                // Only the start is examined; the rest is drained so the child can end.
                if (output->size() < kListingMax) output->append(buffer, size_t(n));
            }
        }
        close(pipeFds[0]);
    }
    if (spawned != 0) {
        errno = spawned;
        return 127;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return (128 + WTERMSIG(status)) & 0xFF;
}

void RequestStop() { stopRequested = true; }

int Run() {
    platform::SleepMillis(kStartDelayMs);
    for (int pass = 1; !stopRequested; ++pass) {
        const std::string flag = platform::MapDevicePath(kRestartFlag);
        if (access(flag.c_str(), F_OK) == 0) {
            unlink(flag.c_str());
            Say("Find out tuvo_restart_flag !");
            Say("restarting TUVO since modem is restarted ");
            RestartAgent();
        }
        if (!AgentAlive()) {
            Say("restarting TUVO since TUVO process is killed ");
            RestartAgent();
        }
        if (pass % 10 == 0) Say("TUVO Restart Process is now in sleeping ");
        platform::SleepMillis(kPassMs);
    }
    stopRequested = false;
    return 0;
}

}  // namespace tuvo
