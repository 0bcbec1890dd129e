#include "radio.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "supplicant/wpas_endpoints.h"
#include "wire.h"

namespace {

// The supplicant's command endpoint is taken: its UDP port, or its abstract name.
bool SupplicantListens(bool local) {
    int fd = socket(local ? AF_UNIX : AF_INET, SOCK_DGRAM, 0);
    bool held;
    if (local) {
        sockaddr_un a;
        socklen_t len = wpas::AbstractAddress(wpas::kExtensionName, &a);
        held = bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0;
    } else {
        sockaddr_in a = wpas::Loopback(wpas::kCommandPort);
        held = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
    }
    close(fd);
    return held;
}

}  // namespace

int WithRadio(const char* mac, const std::string& log, const std::function<int(pid_t radio)>& body, bool local) {
    pid_t radio = fork();
    if (radio == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const char* bin = getenv("WPAS_STANDIN");
        execl(bin, bin, "--radio", "wlan0", "--mac", mac, "--name", mac, "--log", log.c_str(),
              local ? "--local" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
        _exit(127);
    }
    int rc = WaitFor([local] { return SupplicantListens(local); }, 60000) ? body(radio) : 15;
    kill(radio, SIGTERM);
    waitpid(radio, nullptr, 0);
    return rc;
}

void ExpectPhonesPass(pid_t a, pid_t b, const std::function<void()>& after_a) {
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    if (after_a) after_a();
    waitpid(b, &sb, 0);
    EXPECT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << "phone A stopped at step " << WEXITSTATUS(sa);
    EXPECT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << "phone B stopped at step " << WEXITSTATUS(sb);
}

testsupport::Bytes SeededBytes(size_t n, uint32_t seed) {
    testsupport::Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

void ExpectGroupFormedByA(const testsupport::ScratchDir& dir, bool nfc) {
    testsupport::Bytes ca = testsupport::ReadFile(dir.Path("a.commands"));
    testsupport::Bytes cb = testsupport::ReadFile(dir.Path("b.commands"));
    std::string a_cmds(ca.begin(), ca.end()), b_cmds(cb.begin(), cb.end());
    EXPECT_NE(a_cmds.find("TAVRIN_CONFIG src_config\nP2P_STOP_FIND\nP2P_GROUP_ADD persistent=0"), std::string::npos);
    EXPECT_NE(b_cmds.find(nfc ? "TAVRIN_CONFIG snk_config 02:00:00:00:00:0a" : "TAVRIN_CONFIG snk_config 02:00:00:00:00:0A"),
              std::string::npos);
    EXPECT_NE(b_cmds.find("TAVRIN_CONFIG connect DIRECT-"), std::string::npos);
}

void PrintTails(const testsupport::ScratchDir& dir, const std::vector<std::string>& names) {
    for (const std::string& who : names) {
        testsupport::Bytes log = testsupport::ReadFile(dir.Path(who));
        printf("---- %s ----\n", who.c_str());
        size_t from = log.size() > 30000 ? log.size() - 30000 : 0;
        fwrite(log.data() + from, 1, log.size() - from, stdout);
    }
}

int Occurrences(const std::string& path, const std::string& text) {
    testsupport::Bytes b = testsupport::ReadFile(path);
    std::string all(b.begin(), b.end());
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}
