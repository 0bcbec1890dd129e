// The streaming server: a few connections at once (players open a second one while they
// keep the first), one request per connection, bytes read one unit at a time from the
// partial files of the content the URL names.
#include "tav_qos_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tav_api_sa_meta_manager.h"
#include "tav_client.h"
#include "tav_util.h"

namespace {

constexpr uint64_t kUnit = 1416;
constexpr uint64_t kBlock = 283200;
constexpr uint64_t kSegment = 56640000;
constexpr uint64_t kPartial = 14160000;
constexpr int kRequestLine = 4096;
constexpr size_t kSendBatch = 32 * kUnit;
// A client that says nothing, or reads nothing, must not hold its connection's place.
constexpr int kRequestWaitSeconds = 5;
constexpr int kWriteTimeoutMs = 20000;
// Connections served at once; more wait in the listen queue.
constexpr int kMaxConnections = 8;
constexpr int kSendQueueBytes = 128 * 1024;

struct QosHttp {
    char folder[1024];
    std::atomic<uint16_t> port{0};
    std::atomic<int> sock{-1};
    qos_http_interface* intf = nullptr;
    float client_version = TAVRIN_STREAMING_CHUNKED_SUPPORT_VERSION;
    float chunked_version = TAVRIN_STREAMING_CHUNKED_SUPPORT_VERSION;
    std::atomic<uint64_t> sent_acc{0};
    // Connections being served, each on a thread of its own.
    std::mutex served_mutex;
    std::condition_variable served_cv;
    int serving = 0;
} qos_http;

// One request's view of its client.
struct Client {
    int sock;
    bool chunked;
};

double Now() {
    timeval t;
    gettimeofday(&t, nullptr);
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

bool Stopping() { return qos_http.intf != nullptr && qos_http.intf->stop_flag->load() != 0; }

void LockMeta() {
    if (qos_http.intf != nullptr) qos_http.intf->lock_meta();
}
void UnlockMeta() {
    if (qos_http.intf != nullptr) qos_http.intf->unlock_meta();
}

// Sends all of it, giving up when the engine stops, the player has gone, or it has taken
// nothing for the write time-out. The socket is only polled when it is full, so a fast
// player costs one call a unit.
bool SendAll(int sock, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    auto last = std::chrono::steady_clock::now();
    while (n > 0) {
        if (Stopping()) return false;
        ssize_t s = send(sock, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (s > 0) {
            p += s;
            n -= size_t(s);
            last = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(kWriteTimeoutMs)) {
            tav_log("http client took nothing for %d ms\n", kWriteTimeoutMs);
            return false;
        }
        if (s < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd w{sock, POLLOUT, 0};
        if (poll(&w, 1, 200) < 0 && errno != EINTR) return false;
        if (w.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return true;
}

bool SendText(int sock, const std::string& s) { return SendAll(sock, s.data(), s.size()); }

// True while the player is still there: a closed or reset connection reads as gone.
bool PlayerPresent(int sock) {
    char c;
    ssize_t r = recv(sock, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (r == 0) return false;
    if (r < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    return true;
}

void ReadHeaders(int sock) {
    char line[kRequestLine];
    while (get_line(sock, line, sizeof line) > 0 && strcmp(line, "\n") != 0) {
    }
}

bool IsMp3(const char* name) {
    const char* dot = strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot + 1, "MP3") == 0;
}


std::string CommonLines(const char* name) {
    std::string s = "Server: http_streamer\r\n";
    s += "ETag: \"c4bc5-819f596-49bbec5fd28ac\"\r\n";
    s += "Accept-Ranges: bytes\r\n";
    s += IsMp3(name) ? "Content-Type: audio/*\r\n" : "Content-Type: video/*\r\n";
    return s;
}

std::string Format(const char* fmt, uint64_t a, uint64_t b = 0, uint64_t c = 0) {
    char buf[128];
    snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

bool headers(const Client& k, const char* name, uint64_t total) {
    std::string s = "HTTP/1.1 200 OK\r\n" + CommonLines(name);
    if (k.chunked)
        s += "Transfer-Encoding: chunked\r\n\r\n" + Format("%" PRIx64 "\r\n", total);
    else
        s += Format("Content-Length: %" PRIu64 "\r\n\r\n", total);
    return SendText(k.sock, s);
}

// The bytes offset..end (inclusive) of a content of total bytes. The range goes with the
// chunked form too: it is how a player that seeks learns where the content ends.
bool headers206(const Client& k, const char* name, uint64_t offset, uint64_t end, uint64_t total) {
    std::string s = "HTTP/1.1 206 Partial Content\r\n" + CommonLines(name);
    std::string range = Format("Content-Range: bytes %" PRIu64 "-%" PRIu64 "/%" PRIu64 "\r\n", offset, end, total);
    if (k.chunked)
        s += range + "Transfer-Encoding: chunked\r\n\r\n" + Format("%" PRIx64 "\r\n", end + 1 - offset);
    else
        s += Format("Content-Length: %" PRIu64 "\r\n", end + 1 - offset) + range + "\r\n";
    return SendText(k.sock, s);
}

// An offset at or past the end: nothing to send but where the content ends.
void range_not_satisfiable(int sock, uint64_t total) {
    SendText(sock, "HTTP/1.1 416 Range Not Satisfiable\r\nServer: http_streamer\r\n" +
                       Format("Content-Range: bytes */%" PRIu64 "\r\n", total) + "Content-Length: 0\r\n\r\n");
}

void not_found(int sock) {
    tav_log("NOT FOUND\n");
    SendText(sock, "HTTP/1.0 404 NOT FOUND\r\nServer: http_streamer\r\nContent-Type: text/html\r\n\r\n"
                   "<HTML><TITLE>Not Found</TITLE>\r\n</BODY></HTML>\r\n");
}

void unimplemented(int sock) {
    tav_log("UNIMPLEMENTED\n");
    SendText(sock, "HTTP/1.1 501 Method Not Implemented\r\nServer: http_streamer\r\nContent-Type: text/html\r\n\r\n"
                   "<HTML><HEAD><TITLE>Method Not Implemented\r\n</TITLE></HEAD>\r\n"
                   "<BODY><P>HTTP request method not supported.\r\n</BODY></HTML>\r\n");
}

[[maybe_unused]] void bad_request(int sock) {
    SendText(sock, "HTTP/1.0 400 BAD REQUEST\r\nContent-type: text/html\r\n\r\n"
                   "<P>Your browser sent a bad request, such as a POST without a Content-Length.\r\n");
}

// The content's view for one stream: where its blocks are and whether they are in.
struct Served {
    tav_meta* m;
    uint64_t total;
    uint32_t first_segment;
    uint64_t last_block;  // index from the content's start
};

bool BlockComplete(const Served& c, uint32_t segment, int block) {
    LockMeta();
    bool done = c.m->completed || c.m->stats.down_complete;
    if (!done && segment >= c.m->cid_start && segment - c.m->cid_start < TAV_META_MAX_SEGMENTS && block >= 0 &&
        block < TAV_BLOCKS_PER_SEGMENT) {
        const uint8_t* sbm = c.m->sbm[segment - c.m->cid_start];
        done = (sbm[block / 8] & (0x80 >> (block % 8))) != 0;
    }
    UnlockMeta();
    return done;
}

bool ContentComplete(const Served& c) {
    LockMeta();
    bool done = c.m->completed || c.m->stats.down_complete || c.m->stats.all_blocks_complete;
    UnlockMeta();
    return done;
}

uint64_t BlockIndex(const Served& c, uint32_t segment, uint8_t block) {
    return uint64_t(segment - c.first_segment) * TAV_BLOCKS_PER_SEGMENT + block;
}

void SetRequest(const Served& c, uint32_t segment, uint8_t block) {
    LockMeta();
    c.m->stream_req = 1;
    c.m->stream_req_cid = segment;
    c.m->stream_req_sid = block;
    if (qos_http.intf != nullptr) qos_http.intf->streaming_wait->store(1);
    UnlockMeta();
}

void ClearRequest(const Served& c) {
    tav_log("MUTEX BEFORE\n");
    LockMeta();
    tav_log("MUTEX AFTER\n");
    c.m->stream_req = 0;
    c.m->stream_req_cid = 0;
    c.m->stream_req_sid = 0;
    if (qos_http.intf != nullptr) qos_http.intf->streaming_wait->store(0);
    UnlockMeta();
}

void inc_cid_sid(uint32_t* segment, uint8_t* block) {
    if (*block == TAV_BLOCKS_PER_SEGMENT - 1) {
        *block = 0;
        ++*segment;
    } else {
        ++*block;
    }
}

// Reads the partial files of one content by name, so that a content completed meanwhile
// (its writer's streams closed) still reads.
class PartialReader {
public:
    explicit PartialReader(const tav_meta* m) : m_(m) {}
    ~PartialReader() {
        if (fd_ >= 0) close(fd_);
    }
    // Bytes read at p, or -1 when the partial file cannot be read.
    ssize_t Read(uint64_t p, uint8_t* buf, size_t n) {
        uint64_t index = p / kPartial;
        if (int64_t(index) != index_) {
            if (index_ >= 0) tav_log("GET NEXT Partial File to TX last: %d current:%d \n", int(index_), int(index));
            if (fd_ >= 0) close(fd_);
            char path[2 * TAV_META_PATH_LEN + 32];
            snprintf(path, sizeof path, "%s/%s_p_%d", m_->folder, m_->file_name, int(index));
            fd_ = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            index_ = int64_t(index);
        }
        if (fd_ < 0) return -1;
        std::lock_guard<std::mutex> hold(*qos_http.intf->file_mutex);
        return pread(fd_, buf, n, off_t(p % kPartial));
    }

private:
    const tav_meta* m_;
    int fd_ = -1;
    int64_t index_ = -1;
};

enum class Wait { Ready, Gone };

// Waits for a block (and, past the first, the one after it) while the player stays and the
// engine runs.
Wait WaitForBlocks(int sock, const Served& c, uint32_t s, uint8_t b, bool first) {
    uint32_t ns = s;
    uint8_t nb = b;
    inc_cid_sid(&ns, &nb);
    for (int tries = 0;; ++tries) {
        if (Stopping() || !PlayerPresent(sock)) return Wait::Gone;
        if (first) {
            if (BlockComplete(c, s, b)) return Wait::Ready;
        } else {
            if (ContentComplete(c)) return Wait::Ready;
            bool here = BlockComplete(c, s, b);
            bool next_beyond = BlockIndex(c, ns, nb) > c.last_block;
            if (here && (next_beyond || BlockComplete(c, ns, nb))) return Wait::Ready;
            if (tries > 0 && tries % 10 == 0 && qos_http.intf->streaming_wait->load() == 0) SetRequest(c, s, b);
        }
        usleep(first ? 200000 : 100000);
    }
}

// The bytes from o up to and including end (the content's last byte when the range names
// none), the head first.
void stream(const Client& k, const Served& c, uint64_t o, uint64_t end, bool ranged) {
    const int sock = k.sock;
    const uint64_t total = c.total;
    uint32_t s = c.first_segment + uint32_t(o / kSegment);
    uint8_t b = uint8_t((o / kBlock) % TAV_BLOCKS_PER_SEGMENT);
    int unit = int((o / kUnit) % TAV_UNITS_PER_BLOCK);
    tav_log("%d < %" PRIu64 " < %d TOTAL SIZE: %" PRIu64 " ==> %u:%d:%d ==>\n", int(o / kBlock * kBlock), o,
            int((o / kBlock + 1) * kBlock), total, s, b, unit);
    if (o >= total && (total > 0 || o > 0)) {
        range_not_satisfiable(sock, total);
        return;
    }
    if (end >= total) end = total == 0 ? 0 : total - 1;
    if (end < o) {
        range_not_satisfiable(sock, total);
        return;
    }
    // The first byte not sent.
    const uint64_t stop = total == 0 ? 0 : end + 1;
    bool ok = true;
    if (total > 0 && !BlockComplete(c, s, b)) {
        tav_log("no I have not: ERROR: FIRST SEGMENT REQUESTED HAS NOT RECEIVED\n");
        SetRequest(c, s, b);
        ok = WaitForBlocks(sock, c, s, b, true) == Wait::Ready;
        if (ok) tav_log("PREV FIRST SEG RECEIVED %u-%d\n", s, b);
    }
    const double stream_start = Now();
    PartialReader reader(c.m);
    uint8_t buf[kUnit];
    uint64_t sent = 0, counter = 0;
    if (ok && (o > 0 || ranged)) {
        size_t n = size_t(std::min<uint64_t>(kUnit - o % kUnit, stop - o));
        ssize_t r = reader.Read(o, buf, n);
        ok = r == ssize_t(n) && headers206(k, c.m->file_name, o, end, total) && SendAll(sock, buf, n);
        if (r != ssize_t(n)) tav_log("read and sent are not equal!! R: %d S:%d\n", int(r), int(n));
        sent = n;
        counter = uint64_t(unit + 1) * kUnit;
        tav_log("Initial acc_b:%d sent:%d\n", int(counter), int(n));
    } else if (ok) {
        ok = headers(k, c.m->file_name, total);
    }
    // Units are read one at a time on the unit grid; what was read of a block goes out
    // together, before any wait for the next block.
    std::vector<uint8_t> out;
    out.reserve(kSendBatch);
    auto flush = [&] {
        if (out.empty()) return true;
        bool sent_all = SendAll(sock, out.data(), out.size());
        if (!sent_all) tav_log("http send error occured! break\n");
        else qos_http.sent_acc += out.size();
        out.clear();
        return sent_all;
    };
    while (ok && o + sent < stop) {
        if (counter == kBlock) {
            inc_cid_sid(&s, &b);
            counter = 0;
            if (!ContentComplete(c) && WaitForBlocks(sock, c, s, b, false) != Wait::Ready) {
                ok = false;
                break;
            }
        }
        uint64_t p = o + sent;
        size_t n = size_t(std::min<uint64_t>(kUnit, stop - p));
        ssize_t r = reader.Read(p, buf, n);
        if (r != ssize_t(n)) {
            tav_log("##############################################################\n");
            tav_log("read and sent are not equal!! R: %d S:%d\n", int(r), int(n));
            tav_log("##############################################################\n");
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
        sent += n;
        counter += n;
        if ((out.size() + kUnit > kSendBatch || counter == kBlock || o + sent >= stop) && !flush()) ok = false;
    }
    if (!ok) out.clear();
    // A cut stream ends without the last chunk, so the player sees it cut.
    if (ok && k.chunked) SendText(sock, "\r\n0\r\n\r\n");
    ClearRequest(c);
    double seconds = Now() - stream_start;
    tav_log("END CAT: flobal_sent_acc :%" PRIu64 " offset: %" PRIu64 " sent in this session: %" PRIu64
            " aggr_daterate: %.2f Mbps\n",
            qos_http.sent_acc.load(), o, sent, seconds > 0 ? double(sent) * 8 / seconds / 1048576.0 : 0.0);
}

// The client's Android version from its headers, when they name one.
float ReadClientVersion(int sock) {
    float version = qos_http.intf ? qos_http.intf->client_version : TAVRIN_STREAMING_CHUNKED_SUPPORT_VERSION;
    char peek[1025];
    ssize_t n = recv(sock, peek, 1024, MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return version;
    peek[n] = '\0';
    const char* a = strstr(peek, "Android");
    if (a == nullptr || a + 8 > peek + n) return version;
    char number[32];
    size_t len = 0;
    for (const char* p = a + 8; *p && *p != '\r' && *p != '\n' && *p != ')' && len < 31; ++p) number[len++] = *p;
    number[len] = '\0';
    return float(strtod(number, nullptr));
}

// The decimal number from line[*i] on, UINT64_MAX when it overflows; *i ends past it.
uint64_t Number(const char* line, size_t* i, bool* any) {
    uint64_t v = 0;
    *any = false;
    for (; isdigit(static_cast<unsigned char>(line[*i])); ++*i) {
        *any = true;
        if (v > (UINT64_MAX - 9) / 10) v = UINT64_MAX;
        else v = v * 10 + uint64_t(line[*i] - '0');
    }
    return v;
}

// A Range line ("range: bytes=N-" or "range: bytes=N-M"): the first byte, from its sixth
// character on, and the last one (UINT64_MAX when it names none).
void ParseRange(const char* line, uint64_t* start, uint64_t* end) {
    size_t len = strlen(line), i = 6;
    *start = 0;
    *end = UINT64_MAX;
    while (i < len && !isdigit(static_cast<unsigned char>(line[i]))) ++i;
    bool any;
    *start = Number(line, &i, &any);
    if (!any || line[i] != '-') return;
    ++i;
    uint64_t last = Number(line, &i, &any);
    if (any) *end = last;
}

void serve_file(int sock, tav_meta* m, const char* path) {
    Served c{m, m->total_size, m->cid_start, 0};
    c.last_block = m->total_size == 0 ? 0 : (m->total_size - 1) / kBlock;
    tav_log("Now serving file %s file size: %lld\n", path, (long long)c.total);
    Client k{sock, ReadClientVersion(sock) >= qos_http.chunked_version};
    char line[kRequestLine];
    uint64_t offset = 0, end = UINT64_MAX;
    bool ranged = false;
    while (get_line(sock, line, sizeof line) > 0 && strcmp(line, "\n") != 0) {
        if (strncasecmp(line, "range", 5) == 0) {
            ParseRange(line, &offset, &end);
            ranged = true;
            tav_log("bytes from : %" PRIu64 "\n", offset);
        }
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        not_found(sock);
        return;
    }
    stream(k, c, offset, end, ranged);
    close(fd);
}

// Lets the answer reach the client before the close (unread request bytes would reset it).
void CloseConnection(int sock) {
    shutdown(sock, SHUT_WR);
    char sink[512];
    timeval t{0, 200000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    for (int i = 0; i < 64 && recv(sock, sink, sizeof sink, 0) > 0; ++i) {
    }
    close(sock);
}

}  // namespace

void tav_qos_http_init(qos_http_interface* interface) {
    qos_http.intf = interface;
    if (interface != nullptr) {
        qos_http.client_version = interface->client_version;
        qos_http.chunked_version = interface->chunked_version;
    }
}

void tav_qos_http_destroy() {
    int s = qos_http.sock.exchange(-1);
    if (s >= 0) {
        shutdown(s, SHUT_RDWR);
        close(s);
    }
    qos_http.port = 0;
}

int tav_qos_get_port() { return qos_http.port.load(); }

int httpd_conf(uint16_t* port, int backlog) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        perror("socket");
        return -1;
    }
    int one = 1;
    if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) < 0) {
        close(s);
        TAV_ERROR_EXIT("error exit");
        return -1;
    }
    // The player is on this phone: received files stay off the group's network.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(*port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        perror("bind");
        close(s);
        return -1;
    }
    if (*port == 0) {
        socklen_t len = sizeof a;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
            perror("getsockname");
            close(s);
            return -1;
        }
        *port = ntohs(a.sin_port);
    }
    if (listen(s, backlog) < 0) {
        perror("listen");
        close(s);
        return -1;
    }
    return s;
}

int get_line(int sock, char* buf, int size) {
    int i = 0;
    while (i < size - 1) {
        char c;
        ssize_t n = recv(sock, &c, 1, 0);
        if (n <= 0) {
            c = '\n';
        } else if (c == '\r') {
            // CR LF and a lone CR both end the line as LF.
            n = recv(sock, &c, 1, MSG_PEEK);
            if (n > 0 && c == '\n') recv(sock, &c, 1, 0);
            c = '\n';
        }
        buf[i++] = c;
        if (c == '\n') break;
    }
    buf[i] = '\0';
    return i;
}

void dec_cid_sid(uint32_t* segment, uint8_t* block) {
    if (*block == 0) {
        *block = TAV_BLOCKS_PER_SEGMENT - 1;
        --*segment;
    } else {
        --*block;
    }
}

void tav_qos_http_serve(int client) {
    static std::atomic<int> served{0};
    int id = ++served;
    tav_log("=>>>>>>>>> HTTP THREAD %d launched!\n", id);
    timeval t{kRequestWaitSeconds, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    // What a player has not taken stays bounded: a stalled one is found by the write
    // time-out, not by filling memory.
    int queued = kSendQueueBytes;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &queued, sizeof queued);
    char line[kRequestLine];
    int n = get_line(client, line, sizeof line);
    char method[255] = {}, url[3072] = {};
    size_t i = 0, j = 0;
    while (i < size_t(n) && isspace(static_cast<unsigned char>(line[i]))) ++i;
    while (i < size_t(n) && !isspace(static_cast<unsigned char>(line[i])) && j < sizeof method - 1) method[j++] = line[i++];
    tav_log("method: %s\n", method);
    if (strcasecmp(method, "GET") != 0) {
        if (method[0] != '\0') {
            ReadHeaders(client);
            unimplemented(client);
        }
        CloseConnection(client);
        return;
    }
    while (i < size_t(n) && isspace(static_cast<unsigned char>(line[i]))) ++i;
    j = 0;
    while (i < size_t(n) && !isspace(static_cast<unsigned char>(line[i])) && j < sizeof url - 1) url[j++] = line[i++];
    tav_log("url: %s\n", url);
    if (char* q = strchr(url, '?')) *q = '\0';
    char decoded[sizeof url];
    tav_util_url_decode(url, decoded);
    const char* name = decoded[0] == '/' ? decoded + 1 : decoded;
    LockMeta();
    tav_meta* m = qos_http.intf ? tav_api_sa_meta_manager_search_match_name(*qos_http.intf->meta_list, name) : nullptr;
    if (m != nullptr) tav_api_sa_meta_manager_add_ref(m);
    UnlockMeta();
    if (m == nullptr) {
        tav_log("Can't find filename : %s in the contentsTable\n", name);
        ReadHeaders(client);
        CloseConnection(client);
        return;
    }
    tav_log("Content table for streaming found\n");
    {
        std::lock_guard<std::mutex> hold(qos_http.served_mutex);
        snprintf(qos_http.folder, sizeof qos_http.folder, "%s", m->folder);
    }
    char path[2 * TAV_META_PATH_LEN + 2];
    snprintf(path, sizeof path, "%s/%s", m->folder, m->file_name);
    tav_log("PATH: %s\n", path);
    struct stat st;
    if (stat(path, &st) != 0) {
        ReadHeaders(client);
        tav_log("not found\n");
        not_found(client);
    } else {
        serve_file(client, m, path);
    }
    LockMeta();
    tav_api_sa_meta_manager_release(m);
    UnlockMeta();
    CloseConnection(client);
    tav_log("=<<<<<<< HTTP THREAD %d Closed!\n", id);
}

void* tav_qos_http_streaming_server(void*) {
    tav_log("[#HTTP] streaming server start\n");
    uint16_t port = 0;
    int s = httpd_conf(&port, 5);
    if (s < 0) return nullptr;
    qos_http.sock = s;
    qos_http.port = port;
    tav_log("httpd running on port %d\n", port);
    while (!Stopping()) {
        int ls = qos_http.sock.load();
        if (ls < 0) break;
        {
            // At the bound, further players wait in the listen queue for a place.
            std::unique_lock<std::mutex> hold(qos_http.served_mutex);
            if (!qos_http.served_cv.wait_for(hold, std::chrono::milliseconds(200),
                                             [] { return qos_http.serving < kMaxConnections; }))
                continue;
        }
        pollfd p{ls, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        int client = accept4(ls, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
        if (client < 0) {
            perror("accept");
            if (qos_http.sock.load() < 0) break;
            continue;
        }
        tav_log("ACCEPTD!!!\n");
        tav_log("##################################################\nHTTP ACCEPTED SOCK: %d ADDR %s port %d\n",
                client, inet_ntoa(from.sin_addr), ntohs(from.sin_port));
        tav_log("##################################################\n");
        {
            std::lock_guard<std::mutex> hold(qos_http.served_mutex);
            ++qos_http.serving;
        }
        std::thread([client] {
            tav_qos_http_serve(client);
            std::lock_guard<std::mutex> hold(qos_http.served_mutex);
            --qos_http.serving;
            qos_http.served_cv.notify_all();
        }).detach();
    }
    // The engine's records outlive every connection: each ends soon once the stop flag is up.
    std::unique_lock<std::mutex> hold(qos_http.served_mutex);
    qos_http.served_cv.wait(hold, [] { return qos_http.serving == 0; });
    hold.unlock();
    tav_qos_http_destroy();
    return nullptr;
}
