// TCP on the engine's port: the connection lists and the data unit in one process, the
// group-network filter of the running engine, and an app's TCP messages reaching a
// listener on the other end of a veth pair.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "contents.h"
#include "netns.h"
#include "platform/clock.h"
#include "platform/test_support.h"
#include "tav_api_app_reg_manager.h"
#include "tav_api_common_func.h"
#include "tav_api_native_jni.h"
#include "tav_api_neighbor_manager.h"
#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_client_beacon.h"
#include "tav_client_tcp.h"
#include "tav_peer_tables.h"
#include "wire.h"

namespace {

constexpr uint16_t kTag = 0x0707;
constexpr uint8_t kPeerId = 0x5a;

uint32_t Ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a.s_addr;
}

bool IsOpenFd(int fd) { return fcntl(fd, F_GETFD) != -1; }

// True when the peer ended the connection (or reset it) within ms.
bool PeerClosed(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char c;
    return recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
}

int Listener(const char* address, uint16_t* port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Ip(address);
    a.sin_port = htons(*port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// A TCP client from the given local address to ip:port.
int ConnectFrom(const char* local, const char* to, uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Ip(local);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_addr.s_addr = Ip(to);
    b.sin_port = htons(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(TavrinTcpLists, ListsCloseOnlyWhatTheyOpenedAndUnitsKeepTheirLayout) {
    ASSERT_TRUE(EnterPrivateNetwork());
    uint16_t port = 0;
    int server = Listener("127.0.0.1", &port);
    ASSERT_GE(server, 0);
    IDLS_TCP_PORT = port;
    tav_tcp_data_list list{0, nullptr};
    // Connections the list opens to a peer, and one the server accepted.
    tav_tcp_data_node* sender = tav_client_insert_tcp_data_sock_for_sender(&list, Ip("127.0.0.1"),
                                                                           TAV_TCP_KIND_SEND_DATA);
    ASSERT_NE(sender, nullptr);
    int peer_of_sender = accept(server, nullptr, nullptr);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_NE(tav_client_insert_tcp_data_sock_for_receiver(&list, pair[0], Ip("10.9.0.7"), TAV_TCP_KIND_RECV_SEQ),
              nullptr);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(tav_client_find_tcp_data_sock_by_ip(&list, Ip("127.0.0.1"), TAV_TCP_KIND_SEND_DATA), sender);
    EXPECT_EQ(tav_client_find_tcp_data_sock_by_ip(&list, Ip("127.0.0.1"), TAV_TCP_KIND_MSG), nullptr);
    EXPECT_TRUE(tav_client_is_tcp_data_sock_by_fd(&list, pair[0], TAV_TCP_KIND_RECV_SEQ));

    // A data unit and the end mark on the sending connection, as the peer reads them.
    tav_meta content{};
    content.app_tag = kTag;
    content.tcp_list = list;
    uint8_t unit[TAV_TCP_UNIT_LEN], payload[TAV_UNIT_PAYLOAD];
    for (int i = 0; i < TAV_UNIT_PAYLOAD; ++i) payload[i] = uint8_t(i * 7);
    EXPECT_EQ(tav_client_send_p2p_data_tcp(sender->sock, unit, 0x01020304, 9, 7, 7, payload, &content), 0);
    EXPECT_EQ(tav_client_send_p2p_data_tcp(sender->sock, unit, 0x01020304, 9, 8, 255, nullptr, &content), 1);
    EXPECT_EQ(tav_client_send_p2p_data_tcp(pair[0], unit, 0, 0, 0, 0, payload, &content), -1)
        << "only a sending connection of the content carries units";
    uint8_t got[TAV_TCP_UNIT_LEN + TAV_TCP_UNIT_HEAD];
    ASSERT_EQ(recv(peer_of_sender, got, sizeof got, MSG_WAITALL), ssize_t(sizeof got));
    const uint8_t head[10] = {12, 0x07, 0x07, 9, 7, 1, 1, 2, 3, 4};
    EXPECT_EQ(memcmp(got, head, 10), 0);
    EXPECT_EQ(memcmp(got + 10, payload, sizeof payload), 0);
    const uint8_t end[10] = {13, 0x07, 0x07, 9, 8, 0, 1, 2, 3, 4};
    EXPECT_EQ(memcmp(got + TAV_TCP_UNIT_LEN, end, 10), 0);
    list = content.tcp_list;

    // Removal: the list's own socket is closed, the accepted one only shut down for the
    // thread that serves it (which closes it itself).
    int sender_fd = sender->sock;
    EXPECT_EQ(tav_client_delete_one_tcp_data_sock_by_ip_in_one_content(&list, Ip("127.0.0.1")), 0);
    EXPECT_FALSE(IsOpenFd(sender_fd));
    EXPECT_TRUE(PeerClosed(peer_of_sender, 2000));
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(tav_client_delete_tcp_data_sock_by_sock(&list, sender_fd, 1), -1);
    EXPECT_EQ(tav_client_delete_tcp_data_sock_by_sock(&list, pair[0], 1), 0);
    EXPECT_TRUE(IsOpenFd(pair[0]));
    EXPECT_TRUE(PeerClosed(pair[1], 2000));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
    // A peer that refuses gives no node.
    IDLS_TCP_PORT = 1;
    EXPECT_EQ(tav_client_insert_tcp_data_sock_for_sender(&list, Ip("127.0.0.1"), TAV_TCP_KIND_MSG), nullptr);
    EXPECT_EQ(list.count, 0);
    close(pair[0]);
    close(pair[1]);
    close(peer_of_sender);
    close(server);
}

namespace {

std::vector<uint8_t> Message(uint8_t type, uint8_t ueatid, std::vector<uint8_t> body) {
    return ::Message(type, ueatid, kTag, std::move(body));
}

// An app's request 240: kind, destination, the peer's id, a name and text after it.
std::vector<uint8_t> TcpMessage(uint8_t kind, uint8_t peer, const std::string& name, const std::string& text = "") {
    std::vector<uint8_t> body(23);
    body[0] = kind;
    body[1] = 0;
    memset(&body[2], peer, 16);
    body[18] = 0x33;
    uint32_t n = uint32_t(name.size());
    body[19] = uint8_t(n >> 24), body[20] = uint8_t(n >> 16), body[21] = uint8_t(n >> 8), body[22] = uint8_t(n);
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), text.begin(), text.end());
    static uint8_t ueatid = 10;
    return Message(AE_INTF_SEND_TO_TCPMSG_REQ, ueatid++, body);
}

// The phone's engine with one registered app, which keeps what the engine sent it.
class Engine {
public:
    // The engine takes the console over; the test's output goes back where it was, so
    // failures are seen (the engine's lines come with it).
    Engine() : out_(dup(1)), err_(dup(2)) {}
    ~Engine() {
        close(out_);
        close(err_);
    }
    void TakeConsoleBack() {
        fflush(stdout);
        fflush(stderr);
        dup2(out_, 1);
        dup2(err_, 2);
    }
    bool Start(const std::string& console, const std::string& down, uint16_t tag = kTag) {
        setenv("TAVRIN_CONSOLE", console.c_str(), 1);
        tav_api_jni_set_app_sink([this](const uint8_t* m, int n) {
            std::lock_guard<std::mutex> hold(lock_);
            sent_.emplace_back(m, m + n);
        });
        char name[] = "tavrin";
        char* argv[] = {name, nullptr};
        int started = tav_client_main(1, argv);
        TakeConsoleBack();
        if (started != 0) return false;
        std::vector<uint8_t> reg(661);
        reg[3] = 1;
        memset(reg.data() + 4, 0x11, 16);
        std::vector<uint8_t> m = ::Message(AE_INTF_APP_REG_REQ, 1, tag, reg);
        if (tav_client_process_ae_signaling(m.data(), int(m.size())) != 0) return false;
        {
            std::lock_guard<std::recursive_mutex> hold(g_app_list_mutex);
            tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
            if (app == nullptr) return false;
            snprintf(app->app_downPath, sizeof app->app_downPath, "%s", down.c_str());
        }
        m = ::Message(AE_INTF_CONNECTED_AP_REQ, 2, tag, {});
        if (tav_client_process_ae_signaling(m.data(), int(m.size())) != 0) return false;
        return WaitFor([] { return tav_client_my_net().ip != 0; }, 10000);
    }
    void Stop() {
        tav_client_request_stop(SIGTERM);
        tav_client_wait_stopped(10000);
        tav_api_jni_set_app_sink(nullptr);
    }
    // Index of the first message of the type after from, waiting up to ms; -1 none.
    int Await(uint8_t type, size_t from, int ms) {
        int at = -1;
        WaitFor([&] {
            std::lock_guard<std::mutex> hold(lock_);
            for (size_t i = from; i < sent_.size(); ++i)
                if (sent_[i][0] == type) return at = int(i), true;
            return false;
        }, ms);
        return at;
    }
    std::vector<uint8_t> At(int i) {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_[size_t(i)];
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_.size();
    }
    // The engine's answer 242 to the request: its result, -1 none.
    int Take(const std::vector<uint8_t>& m) {
        size_t from = Count();
        tav_client_process_ae_signaling(m.data(), int(m.size()));
        int i = Await(EA_INTF_SEND_TO_TCPMSG_ACK, from, 2000);
        return i < 0 ? -1 : At(i)[6];
    }

private:
    int out_, err_;
    std::mutex lock_;
    std::vector<std::vector<uint8_t>> sent_;
};

// The peer (10.9.0.2, id kPeerId) as the neighbour table knows it.
void AddPeerAsNeighbour() {
    tav_nbr_node n{};
    n.app_tag = kTag;
    memset(n.app_hash, kPeerId, 16);
    n.mac[5] = 2;
    n.ip = Ip("10.9.0.2");
    // Just heard, as a beaconing peer is: a neighbour never heard from is checked again at
    // the next validity pass, which a slow run reaches, and dropped when that check fails.
    n.last_rx = double(platform::NowMillis()) / 1000.0;
    tav_api_neighbor_manager_add(&n);
}

// What the peer's listener received: one file per connection, "<n>.closed" once the
// sender ended it.
int ListenAndRecord(const std::string& dir, int quit) {
    uint16_t port = IDLS_TCP_PORT;
    int server = Listener("0.0.0.0", &port);
    if (server < 0) return 20;
    // The engine may be told to send before this process has got this far.
    fclose(fopen((dir + "/listening").c_str(), "w"));
    std::vector<pollfd> fds{{quit, POLLIN, 0}, {server, POLLIN, 0}};
    std::map<int, int> number;
    int next = 0;
    for (;;) {
        if (poll(fds.data(), fds.size(), 60000) <= 0) return 21;
        if (fds[0].revents) return 0;
        if (fds[1].revents & POLLIN) {
            int c = accept(server, nullptr, nullptr);
            number[c] = next++;
            fds.push_back({c, POLLIN, 0});
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            uint8_t buf[65536];
            ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
            std::string file = dir + "/" + std::to_string(number[fds[i].fd]);
            if (n > 0) {
                FILE* f = fopen(file.c_str(), "ab");
                fwrite(buf, 1, size_t(n), f);
                fclose(f);
                continue;
            }
            fclose(fopen((file + ".closed").c_str(), "w"));
            close(fds[i].fd);
            fds.erase(fds.begin() + long(i));
            --i;
        }
    }
}

}  // namespace

TEST(TavrinTcpEngine, PeerTrafficComesOnlyFromTheGroupNetwork) {
    ASSERT_TRUE(EnterPrivateNetwork());
    // The group interface, and a second address on the far end of its link.
    ASSERT_EQ(testsupport::RunCommand("ip link add eth0 type veth peer name eth0p && ip addr add 10.9.0.1/24 brd +"
                                      " dev eth0 && ip addr add 10.9.0.2/24 dev eth0p && ip link set eth0 up &&"
                                      " ip link set eth0p up && ip addr add 10.77.0.1/24 dev lo"), 0);
    testsupport::ScratchDir dir;
    Engine engine;
    ASSERT_TRUE(engine.Start(dir.Path("console"), dir.path()));
    ASSERT_TRUE(WaitFor([] { return mc.sock_tcp_srv.load() >= 0; }, 5000));
    // TCP: a group member's connection is served (kept open); others are closed at once.
    int member = ConnectFrom("10.9.0.2", "10.9.0.1", IDLS_TCP_PORT);
    int outsider = ConnectFrom("10.77.0.1", "10.9.0.1", IDLS_TCP_PORT);
    ASSERT_GE(member, 0);
    ASSERT_GE(outsider, 0);
    EXPECT_TRUE(PeerClosed(outsider, 3000));
    EXPECT_FALSE(PeerClosed(member, 500));
    // A peer's progress report on the signalling port reaches the app only from the group.
    std::vector<uint8_t> report = Message(EA_INTF_AUTO_TX_PROGRESS, 60, std::vector<uint8_t>(29, 1));
    auto send_from = [&](const char* local) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = Ip(local);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = Ip("10.9.0.1");
        to.sin_port = htons(IDLS_PORT);
        report[1] = uint8_t(report[1] + 1);
        sendto(fd, report.data(), report.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(fd);
    };
    size_t from = engine.Count();
    send_from("10.77.0.1");
    EXPECT_EQ(engine.Await(EA_INTF_AUTO_TX_PROGRESS, from, 1000), -1);
    send_from("10.9.0.2");
    EXPECT_GE(engine.Await(EA_INTF_AUTO_TX_PROGRESS, from, 3000), 0);
    close(member);
    close(outsider);
    engine.Stop();
}

TEST(TavrinTcpEngine, AppMessagesReachThePeerByteForByte) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.Path("seen").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.Path("down").c_str(), 0700), 0);
    int quit[2];
    ASSERT_EQ(pipe(quit), 0);
    const std::string seen = dir.Path("seen");
    pid_t peer = ForkJoinedPeer([&] { return ListenAndRecord(seen, quit[0]); });
    ASSERT_GT(peer, 0);
    ASSERT_TRUE(WaitFor([&] { return access((seen + "/listening").c_str(), F_OK) == 0; }, 10000));
    Engine engine;
    ASSERT_TRUE(engine.Start(dir.Path("console"), dir.Path("down")));
    AddPeerAsNeighbour();
    // What goes out: the message with this app's id in the peer id's place.
    auto as_sent = [](std::vector<uint8_t> m) {
        memset(&m[8], 0x11, 16);
        return m;
    };
    auto connection = [&](int i) { return testsupport::ReadFile(seen + "/" + std::to_string(i)); };
    auto closed = [&](int i) { return access((seen + "/" + std::to_string(i) + ".closed").c_str(), F_OK) == 0; };

    // One-shot plain message.
    std::vector<uint8_t> plain = TcpMessage(0, kPeerId, "", "hello, peer");
    EXPECT_EQ(engine.Take(plain), 0);
    EXPECT_TRUE(WaitFor([&] { return closed(0); }, 5000));
    EXPECT_EQ(connection(0), as_sent(plain));
    // A file from the app's download folder follows its message, the size in its place.
    testsupport::Bytes data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 1);
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("down/photo.jpg"), data));
    std::vector<uint8_t> file = TcpMessage(1, kPeerId, "photo.jpg");
    EXPECT_EQ(engine.Take(file), 0);
    EXPECT_TRUE(WaitFor([&] { return closed(1); }, 5000));
    std::vector<uint8_t> expect = as_sent(file);
    expect[25] = 0, expect[26] = 0x01, expect[27] = 0x11, expect[28] = 0x70;  // 70,000
    expect.insert(expect.end(), data.begin(), data.end());
    EXPECT_EQ(connection(1), expect);
    // A sequence message goes on a kept connection and waits for the reply; a further
    // sequence message to that peer ends the wait and goes on the same connection.
    std::vector<uint8_t> seq = TcpMessage(2, kPeerId, "", "first of many");
    EXPECT_EQ(engine.Take(seq), 0);
    EXPECT_TRUE(WaitFor([&] { return connection(2) == as_sent(seq); }, 5000));
    auto state = [] {
        std::lock_guard<std::mutex> hold(g_tcp_msg_list_mutex);
        tav_tcp_data_node* node = tav_client_find_tcp_data_sock_by_ip(&g_tcp_msg_list, Ip("10.9.0.2"),
                                                                      TAV_TCP_KIND_MSG);
        return node == nullptr ? -1 : int(node->state.load());
    };
    EXPECT_EQ(state(), TAV_TCP_WAIT_REPLY);
    std::vector<uint8_t> next = TcpMessage(2, kPeerId, "", "second"), last = TcpMessage(3, kPeerId, "", "last");
    EXPECT_EQ(engine.Take(next), 0);
    std::vector<uint8_t> both = as_sent(seq), all;
    std::vector<uint8_t> sent_next = as_sent(next), sent_last = as_sent(last);
    both.insert(both.end(), sent_next.begin(), sent_next.end());
    EXPECT_TRUE(WaitFor([&] { return connection(2) == both; }, 5000)) << "the second on the kept connection";
    EXPECT_EQ(engine.Take(last), 0);
    all = both;
    all.insert(all.end(), sent_last.begin(), sent_last.end());
    EXPECT_TRUE(WaitFor([&] { return connection(2) == all; }, 5000)) << "and the last";
    EXPECT_FALSE(closed(2)) << "the kept connection stays open";

    // Errors come back as message 244: event 240 and the error number.
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        int error;
        int ms;
    };
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("down/empty.txt"), {}));
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("secret.txt"), {1, 2, 3}));
    const Case cases[] = {
        {"an empty file", TcpMessage(1, kPeerId, "empty.txt"), TAV_TCPMSG_ERR_EMPTY, 3000},
        {"a missing file", TcpMessage(1, kPeerId, "gone.txt"), TAV_TCPMSG_ERR_OPEN, 3000},
        {"a name that leaves the folder", TcpMessage(1, kPeerId, "../secret.txt"), TAV_TCPMSG_ERR_OPEN, 3000},
        {"a peer id no neighbour has", TcpMessage(0, 0x77, "", "lost"), TAV_TCPMSG_ERR_NOADDR, 8000},
    };
    for (const Case& c : cases) {
        size_t from = engine.Count();
        EXPECT_EQ(engine.Take(c.message), 0) << c.what;
        int i = engine.Await(244, from, c.ms);
        ASSERT_GE(i, 0) << c.what;
        std::vector<uint8_t> err = engine.At(i);
        ASSERT_EQ(err.size(), 6u + 22u);
        EXPECT_EQ(err[6], AE_INTF_SEND_TO_TCPMSG_REQ) << c.what;
        EXPECT_EQ(err[7], c.error) << c.what;
        EXPECT_EQ(err[10], c.message[8]) << c.what << ": the peer id comes back";
    }
    EXPECT_FALSE(WaitFor([&] { return access((seen + "/3").c_str(), F_OK) == 0; }, 300)) << "nothing else went out";

    engine.Stop();
    ASSERT_EQ(write(quit[1], "q", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(peer, &status, 0), peer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the listener's status " << status;
}

namespace {

// A peer's framed message 240 as its engine sends it: kind, its own id, the data size and
// the name (or text) after the sub-head, then the file bytes of a file message.
std::vector<uint8_t> PeerMessage(uint8_t kind, const std::string& tail, uint32_t data_size = 0,
                                 uint16_t tag = kTag) {
    std::vector<uint8_t> body(23);
    body[0] = kind;
    memset(&body[2], kPeerId, 16);
    body[19] = uint8_t(data_size >> 24), body[20] = uint8_t(data_size >> 16);
    body[21] = uint8_t(data_size >> 8), body[22] = uint8_t(data_size);
    body.insert(body.end(), tail.begin(), tail.end());
    std::vector<uint8_t> m(6);
    tav_com_head h{AE_INTF_SEND_TO_TCPMSG_REQ, 7, tag, uint16_t(body.size())};
    tav_api_write_com_head(m.data(), &h);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// The peer: each entry is one connection carrying the messages given.
int SendAsPeer(int go, const std::vector<std::vector<uint8_t>>& connections) {
    char c;
    if (read(go, &c, 1) != 1) return 20;
    for (const std::vector<uint8_t>& bytes : connections) {
        int fd = ConnectFrom("10.9.0.2", "10.9.0.1", IDLS_TCP_PORT);
        if (fd < 0) return 21;
        if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size())) return 22;
        // The engine ends the connection when it has served it.
        if (!PeerClosed(fd, 8000)) return 23;
        close(fd);
    }
    return 0;
}

}  // namespace

TEST(TavrinTcpEngine, PeerMessagesReachTheAppAndFilesLandInItsFolder) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    const std::string down = dir.Path("down");
    ASSERT_EQ(mkdir(down.c_str(), 0700), 0);
    // A link planted where the file is to land.
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("victim"), {9, 9}));
    ASSERT_EQ(symlink(dir.Path("victim").c_str(), (down + "/photo.jpg").c_str()), 0);
    testsupport::Bytes data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 5);
    std::vector<uint8_t> file = PeerMessage(1, "photo.jpg", uint32_t(data.size()));
    std::vector<uint8_t> file_bytes = file;
    file_bytes.insert(file_bytes.end(), data.begin(), data.end());
    std::vector<uint8_t> plain = PeerMessage(0, "hello");
    std::vector<uint8_t> large = PeerMessage(0, std::string(1594 - 23, 'L'));
    std::vector<uint8_t> seq;
    for (uint8_t kind : {2, 2, 3}) {
        std::vector<uint8_t> m = PeerMessage(kind, "part" + std::to_string(kind));
        seq.insert(seq.end(), m.begin(), m.end());
    }
    const std::vector<std::vector<uint8_t>> connections = {
        plain, file_bytes, large, seq,
        PeerMessage(4, "x"),                        // no such kind: 33
        PeerMessage(1, "empty.txt", 0),             // no data: 15
        PeerMessage(1, "../escape.txt", 3),         // leaves the folder: 9
        PeerMessage(0, "to nobody", 0, 0x0999),     // no such app
    };
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t peer = ForkJoinedPeer([&] { return SendAsPeer(go[0], connections); });
    ASSERT_GT(peer, 0);
    Engine engine;
    ASSERT_TRUE(engine.Start(dir.Path("console"), down));
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(peer, &status, WNOHANG) == peer; }, 60000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer's step " << WEXITSTATUS(status);

    // The app's messages 241: each the peer's, type and ueatid aside.
    std::vector<std::vector<uint8_t>> got;
    std::vector<int> errors;
    for (size_t i = 0; i < engine.Count(); ++i) {
        std::vector<uint8_t> m = engine.At(int(i));
        if (m[0] == 241) got.push_back(m);
        if (m[0] == 244) errors.push_back(m[7]);
    }
    auto same = [](std::vector<uint8_t> sent, std::vector<uint8_t> delivered) {
        if (sent.size() != delivered.size()) return false;
        sent[0] = 241;
        sent[1] = delivered[1];
        return sent == delivered;
    };
    ASSERT_EQ(got.size(), 6u);
    EXPECT_TRUE(same(plain, got[0]));
    // The file message names where the file now is.
    const std::string path = down + "/photo.jpg";
    std::vector<uint8_t> told(got[1].begin() + 29, got[1].end() - 6);
    EXPECT_EQ(std::string(told.begin(), told.end()), path);
    EXPECT_EQ(got[1][28], uint8_t(path.size()));
    EXPECT_EQ(testsupport::ReadFile(path), data);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the planted link is replaced";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::ReadFile(dir.Path("victim")), testsupport::Bytes({9, 9}));
    EXPECT_TRUE(same(large, got[2])) << "a message over 1,500 bytes arrives whole";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[size_t(3 + i)][6], i < 2 ? 2 : 3);
    {
        std::lock_guard<std::mutex> hold(g_tcp_in_list_mutex);
        EXPECT_EQ(g_tcp_in_list.first, nullptr) << "the finished sequence left the incoming list";
    }
    EXPECT_EQ(errors, (std::vector<int>{33, 15, 9}));
    EXPECT_NE(access(dir.Path("escape.txt").c_str(), F_OK), 0);
    engine.Stop();
}

namespace {

// The peer: an engine whose only app has another tag, on its network once it says so,
// until told to stop.
int EngineWithAnotherApp(const std::string& dir, int ready, int quit) {
    Engine engine;
    if (!engine.Start(dir + "/peer.console", dir, 0x0999)) return 20;
    char c = 'r';
    if (write(ready, &c, 1) != 1) return 22;
    if (read(quit, &c, 1) != 1) return 21;
    engine.Stop();
    return 0;
}

// The error reports (244) the app got from index from on: error number and the id named.
std::vector<std::pair<int, uint8_t>> ErrorsFrom(Engine& engine, size_t from) {
    std::vector<std::pair<int, uint8_t>> errors;
    for (size_t i = from; i < engine.Count(); ++i) {
        std::vector<uint8_t> m = engine.At(int(i));
        if (m[0] == 244 && m.size() >= 6 + 22) errors.push_back({m[7], m[10]});
    }
    return errors;
}

}  // namespace

TEST(TavrinTcpEngine, AMessageNoAppTakesIsReportedToTheAppThatSentIt) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    int ready[2], quit[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(quit), 0);
    const std::string where = dir.path();
    pid_t peer = ForkJoinedPeer([&] { return EngineWithAnotherApp(where, ready[1], quit[0]); });
    ASSERT_GT(peer, 0);
    Engine engine;
    ASSERT_TRUE(engine.Start(dir.Path("console"), dir.path()));
    pollfd up{ready[0], POLLIN, 0};
    char c;
    ASSERT_TRUE(poll(&up, 1, 30000) == 1 && read(ready[0], &c, 1) == 1) << "the peer's engine did not start";
    // The peer is still a neighbour of this app's tag, as its beacons made it before its app went.
    AddPeerAsNeighbour();

    // A report of that kind from a phone that is no neighbour of the tag (this one's own
    // address) is not the app's.
    {
        std::vector<uint8_t> forged(22);
        forged[0] = AE_INTF_SEND_TO_TCPMSG_REQ;
        forged[1] = 168;
        std::vector<uint8_t> m = ::Message(244, 0, kTag, forged);
        int fd = ConnectFrom("10.9.0.1", "10.9.0.1", IDLS_TCP_PORT);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, m.data(), m.size(), MSG_NOSIGNAL), ssize_t(m.size()));
        EXPECT_TRUE(PeerClosed(fd, 8000));
        close(fd);
    }
    size_t from = engine.Count();
    ASSERT_EQ(engine.Take(TcpMessage(0, kPeerId, "", "anyone there?")), 0);
    // The peer's engine has no app of the tag: the app that sent hears it, naming the peer.
    EXPECT_TRUE(WaitFor([&] { return !ErrorsFrom(engine, from).empty(); }, 20000));
    EXPECT_EQ(ErrorsFrom(engine, 0), (std::vector<std::pair<int, uint8_t>>{{168, kPeerId}}));
    engine.Stop();
    ASSERT_EQ(write(quit[1], "q", 1), 1);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(peer, &status, WNOHANG) == peer; }, 30000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer's step " << WEXITSTATUS(status);
}

namespace {

// The peer (10.9.0.2), never heard in a beacon: a completion report for content 1 before
// it asks for the content, its request, and the same report once the holder has answered.
int ReportsBeforeAndAfterAsking() {
    std::vector<uint8_t> body(34, 0);
    memset(body.data(), kPeerId, 16);
    tav_util_put_be32(body.data() + 16, 1);
    body[27] = 100;
    body[28] = 1;
    uint32_t own = Ip("10.9.0.2");
    memcpy(body.data() + 29, &own, 4);
    const std::vector<uint8_t> report = ::Message(140, 0, kTag, body);
    auto send_report = [&] {
        int fd = ConnectFrom("10.9.0.2", "10.9.0.1", IDLS_TCP_PORT);
        if (fd < 0) return false;
        bool sent = send(fd, report.data(), report.size(), MSG_NOSIGNAL) == ssize_t(report.size());
        sent = sent && PeerClosed(fd, 10000);
        close(fd);
        return sent;
    };
    if (!send_report()) return 20;
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = Ip("10.9.0.2");
    here.sin_port = htons(IDLS_PORT);
    if (bind(udp, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0) return 21;
    uint8_t request[40] = {2, uint8_t(kTag >> 8), uint8_t(kTag), 0, 0, 0, 0, 0, 0, 2, 0x11, 0x11, 0x11, 0x11, 2};
    sockaddr_in holder = here;
    holder.sin_addr.s_addr = Ip("10.9.0.1");
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        sendto(udp, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&holder), sizeof holder);
        pollfd p{udp, POLLIN, 0};
        uint8_t got[1500];
        answered = poll(&p, 1, 1000) == 1 && recv(udp, got, sizeof got, 0) >= 50 && got[0] == 6;
    }
    close(udp);
    if (!answered) return 22;
    return send_report() ? 0 : 23;
}

}  // namespace

// The holder tells its app of a receiver's completion only when the receiver asked for the
// content from the address the report comes from, even before its first beacon is heard.
TEST(TavrinTcpEngine, ACompletionReportCountsOnlyFromAReceiverThatAsked) {
    ASSERT_TRUE(EnterPrivateNetwork());
    testsupport::ScratchDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.Path("shared.bin"), testsupport::Bytes(2932, 7)));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t peer = ForkJoinedPeer([&] {
        char c;
        return read(go[0], &c, 1) == 1 ? ReportsBeforeAndAfterAsking() : 30;
    });
    ASSERT_GT(peer, 0);
    Engine engine;
    ASSERT_TRUE(engine.Start(dir.Path("console"), dir.path()));
    ContentAdd shared;
    shared.path = dir.Path("shared.bin");
    std::vector<uint8_t> add = AddContentMessage(shared);
    tav_client_process_ae_signaling(add.data(), int(add.size()));
    ASSERT_EQ(write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_TRUE(WaitFor([&] { return waitpid(peer, &status, WNOHANG) == peer; }, 60000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the peer's step " << WEXITSTATUS(status);
    EXPECT_GE(engine.Await(140, 0, 5000), 0) << "the report after asking";
    int reports = 0;
    for (size_t i = 0; i < engine.Count(); ++i) reports += engine.At(int(i))[0] == 140;
    EXPECT_EQ(reports, 1) << "the report before asking is not passed on";
    engine.Stop();
}
