/*
 * Supplies the engine's shared low-level helpers: sockets, text and byte conversion, MD5 wrappers,
 * the beacon XOR, small queues and lists, a timed wait and an allocation registry. Text helpers
 * write into buffers the caller must size, since they take no output length unless a size
 * parameter says so. Data for an app follows one path: tav_util_adq_add stores a copy, and
 * tav_util_adq_send_data copies it out under the lock and hands it to tav_util_send_udp_pkt, where
 * address 0 means the in-process app. The app-data queue locks itself; the send-message queue in
 * mc and the allocation registry are handled here without a lock. The registry has to be created
 * before it accepts entries.
 */
#include "tav_util.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdarg.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tav_api_native_jni.h"
#include "tav_api_app_reg_manager.h"
#include "tav_client.h"
#include "tav_md5.h"

/* ---- sockets and sending ---- */

int tav_util_create_udp_sock(int reuse, int broadcast) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        TAV_ERROR_EXIT("fail socket");
        return -1;
    }
    int on = 1;
    // Only the value 1 turns an option on. A refused option is logged and the socket is still
    // returned, so the result tells nothing about the options.
    if (reuse == 1 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
        tav_log("SO_REUSEADDR fail\n");
    if (broadcast == 1 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) < 0)
        tav_log("SO_BROADCAST fail\n");
    return fd;
}

// The port is in host order, and 0 lets the kernel choose one. The caller owns a descriptor only
// on success, because a failed bind closes it here.
int tav_util_bind_udp_sock_any(uint16_t port) {
    int fd = tav_util_create_udp_sock(1, 0);
    if (fd < 0) return -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void tav_util_destroy_udp_sock(int* fd) {
    if (fd == nullptr) return;
    // Negative descriptors are skipped and the variable ends as -1, so a second call on it does
    // nothing.
    if (*fd >= 0 && close(*fd) < 0) tav_log("error tav_util_destroy_udp_sock\n");
    *fd = -1;
}

// The flag bits choose the options: 0x80 address reuse, 0x40 no Nagle delay, 0x20 linger.
// tav_util_send_tcp_pkt passes 0x80 | 0x40, which is 0xc0. A failed option only warns.
int tav_util_create_tcp_socket(int domain, int type, int protocol, int flags) {
    int fd = socket(domain, type, protocol);
    if (fd < 0) {
        TAV_ERROR_EXIT("[#FAIL] create sock[%d]", fd);
        return -1;
    }
    int on = 1;
    if ((flags & 0x80) && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0)
        TAV_WARN("SO_REUSEADDR");
    if ((flags & 0x40) && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) < 0)
        TAV_WARN("TCP_NODELAY");
    if (flags & 0x20) {
        // Linger is on with three seconds, so close may block that long while unsent data drains.
        linger lg{1, 3};
        if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) < 0) TAV_WARN("SO_LINGER");
    }
    return fd;
}

namespace {

// Upper bound for one send or recv call. TCP is a byte stream, so the other side sees no piece
// boundaries.
constexpr int kTcpPiece = 1500;

// A peer that has gone must not end the host through SIGPIPE.
int SendPieces(int sock, const void* data, int n, int flags, bool retry) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A length of 4000 goes out as 1500, 1500 and 1000, and a short send simply moves the next
    // piece's start. The result is -1 on an error even if earlier pieces have gone out, so the
    // caller cannot learn how much was sent.
    int done = 0;
    while (done < n) {
        int piece = n - done < kTcpPiece ? n - done : kTcpPiece;
        ssize_t r = send(sock, p + done, size_t(piece), flags | MSG_NOSIGNAL);
        if (r < 0) {
            // With retry set, these two errors repeat the same piece at once, so the call lasts
            // until the data is taken or another error comes. Without it, either one ends the call
            // with -1.
            if (retry && (errno == EINTR || errno == EAGAIN)) continue;
            return -1;
        }
        if (r == 0) break;
        done += int(r);
    }
    return done;
}

int RecvPieces(int sock, void* buf, int n, int flags, bool retry) {
    uint8_t* p = static_cast<uint8_t*>(buf);
    // Keeps reading until n bytes are in. A result below n means the peer closed its side first;
    // -1 hides how many bytes had already been stored in buf.
    int done = 0;
    while (done < n) {
        int piece = n - done < kTcpPiece ? n - done : kTcpPiece;
        ssize_t r = recv(sock, p + done, size_t(piece), flags);
        if (r < 0) {
            if (retry && (errno == EINTR || errno == EAGAIN)) continue;
            return -1;
        }
        if (r == 0) break;
        done += int(r);
    }
    return done;
}

sockaddr_in Address(uint32_t ip, uint16_t port) { return tav_util_inet_addr(ip, port); }

}  // namespace

sockaddr_in tav_util_inet_addr(uint32_t ip, uint16_t port) {
    // The address is already in network order while the port is in host order: port 80 is stored
    // as the bytes 00 50. Swapping the address again would reverse its octets.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = ip;
    a.sin_port = htons(port);
    return a;
}

// Returns pthread_create's error number, 0 on success, and does not use -1. The thread is
// detached, so nobody can join it, and whatever arg points to must live as long as fn uses it.
int tav_util_start_detached(void* (*fn)(void*), void* arg) {
    pthread_t t;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&t, &attr, fn, arg);
    pthread_attr_destroy(&attr);
    return rc;
}

int tav_util_tcp_send(int sock, const void* data, int n, int flags) {
    return SendPieces(sock, data, n, flags, false);
}
// Differs from tav_util_tcp_send only in retrying EINTR and EAGAIN. It does not make the socket
// non-blocking; that depends on the socket or the flags.
int tav_util_tcp_send_nonblock(int sock, const void* data, int n, int flags) {
    return SendPieces(sock, data, n, flags, true);
}
int tav_util_tcp_recv(int sock, void* buf, int n, int flags) { return RecvPieces(sock, buf, n, flags, false); }
int tav_util_tcp_recv_nonblock(int sock, void* buf, int n, int flags) {
    return RecvPieces(sock, buf, n, flags, true);
}

int tav_util_send_udp_pkt(const uint8_t* packet, int length, uint32_t ip, uint16_t port) {
    // Address 0 stands for the app in this process: the packet goes through the JNI call, the port
    // is not used, and the result is 0 whatever happens there.
    if (ip == 0) {
        tav_api_jni_send_to_app(packet, length);
        return 0;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        TAV_WARN("[#NG] send fail[%d/%d]", -1, length);
        return -1;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if ((ntohl(ip) & 0xff) == 255) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to = Address(ip, port);
    ssize_t sent = sendto(fd, packet, size_t(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                          sizeof to);
    close(fd);
    if (sent != length) {
        TAV_WARN("[#NG] send fail[%d/%d]", int(sent), length);
        return -1;
    }
    return 0;
}

int tav_util_send_tcp_pkt(const uint8_t* packet, int length, uint32_t ip, uint16_t port) {
    // Opens one connection for one packet and closes it afterwards. A result of 0 means the kernel
    // took all the bytes, not that the peer has read them.
    int fd = tav_util_create_tcp_socket(AF_INET, SOCK_STREAM, 0, 0x80 | 0x40);
    if (fd < 0) return -1;
    sockaddr_in to = Address(ip, port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
        TAV_WARN("[#NG] connect fail");
        close(fd);
        return -1;
    }
    int sent = tav_util_tcp_send(fd, packet, length, 0);
    close(fd);
    if (sent != length) {
        TAV_WARN("[#NG] send fail[%d/%d]", sent, length);
        return -1;
    }
    return 0;
}

int tav_util_send_keep_tcp_pkt(int sock, const uint8_t* packet, int length) {
    // The connection stays open and stays the caller's. After -1 part of the packet may already be
    // on the stream, so the peer's view of packet boundaries is uncertain.
    return tav_util_tcp_send(sock, packet, length, 0) == length ? 0 : -1;
}

uint64_t tav_util_available_size_fs(const char* path) {
    struct statfs st;
    if (path == nullptr || statfs(path, &st) < 0) {
        tav_log("#usage error : %s\n", strerror(errno));
        return 0;
    }
    // f_bavail counts the blocks open to unprivileged processes. Widening before the product
    // matters: 2000000 blocks of 4096 bytes are 8192000000, which no longer fits 32 bits. A failed
    // query returns 0, the same as a full disk.
    return uint64_t(st.f_bavail) * uint64_t(st.f_bsize);
}

int tav_util_fseek64(FILE* stream, int64_t offset, int whence) { return fseeko(stream, off_t(offset), whence); }

int tav_util_append_file(FILE* from, FILE* to) {
    if (from == nullptr || to == nullptr) return 0;
    // Copies the source from its start whatever its position was, and adds to the target's end.
    // Neither stream is closed, and after a result of 0 the target may hold part of the data.
    rewind(from);
    if (fseeko(to, 0, SEEK_END) != 0) return 0;
    uint8_t piece[1416];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, from)) > 0)
        if (fwrite(piece, 1, n, to) != n) return 0;
    // fread returns 0 at the end of the file and on a read error alike; feof tells the two apart.
    return feof(from) ? 1 : 0;
}

/* ---- text and numbers ---- */

int tav_util_ucs2_to_utf8(const uint16_t* units, int n, char* out) {
    // A unit takes up to three bytes, so out needs 3 * n + 1. For example 0xac00 becomes ea b0 80.
    // The result leaves out the terminator.
    int k = 0;
    for (int i = 0; i < n; ++i) {
        uint16_t u = units[i];
        if (u < 0x80) {
            out[k++] = char(u);
        } else if (u < 0x800) {
            out[k++] = char(0xc0 | (u >> 6));
            out[k++] = char(0x80 | (u & 0x3f));
        } else {
            out[k++] = char(0xe0 | (u >> 12));
            out[k++] = char(0x80 | ((u >> 6) & 0x3f));
            out[k++] = char(0x80 | (u & 0x3f));
        }
    }
    out[k] = '\0';
    return k;
}

int tav_util_utf8_to_ucs2(const char* text, uint16_t* out) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    // No terminator is written, so the returned count is the only length. One unit per input byte
    // is always enough room. A four-byte character yields nothing, as its lead and its
    // continuation bytes are each skipped.
    int n = 0;
    while (*p) {
        if (*p < 0x80) {
            out[n++] = *p++;
        } else if ((*p & 0xe0) == 0xc0 && p[1]) {
            // The test of p[1] before this step keeps a lead byte at the end of the text from
            // carrying the pointer past the terminator.
            out[n++] = uint16_t((p[0] & 0x1f) << 6 | (p[1] & 0x3f));
            p += 2;
        } else if ((*p & 0xf0) == 0xe0 && p[1] && p[2]) {
            out[n++] = uint16_t((p[0] & 0x0f) << 12 | (p[1] & 0x3f) << 6 | (p[2] & 0x3f));
            p += 3;
        } else {
            ++p;  // a byte that starts no 1..3-byte character
        }
    }
    return n;
}

void tav_util_rtrim(char* text) {
    if (text == nullptr) return;
    size_t n = strlen(text);
    while (n > 0 && isspace(static_cast<unsigned char>(text[n - 1]))) text[--n] = '\0';
}

int tav_util_create_hash_val(const char* text) {
    // Multiplies by 31 and adds, so "ab" gives 97 * 31 + 98 = 3105. Unsigned arithmetic makes the
    // wrap on long text well defined, and reading signed chars gives bytes from 0x80 up the same
    // value on platforms whose plain char is unsigned.
    uint32_t h = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p; ++p)
        h = h * 31u + uint32_t(int(*p));
    return int(h);
}

uint32_t tav_util_get_be32(const uint8_t* p) {
    // Each byte is widened before its shift; shifting p[0] as a promoted int could reach the sign
    // bit. Going byte by byte also works at any alignment.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void tav_util_put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Swaps without looking at the host's byte order, so it converts to network order on little-endian
// hosts: 1 becomes 0x0100000000000000. Swapping twice restores the value, which is why both
// directions share one body.
uint64_t tav_util_htonll(uint64_t v) { return __builtin_bswap64(v); }
uint64_t tav_util_ntohll(uint64_t v) { return __builtin_bswap64(v); }

// Reads each character before writing it, so out may be the same buffer as text; otherwise it
// needs strlen(text) + 1 bytes.
void tav_util_to_lower(const char* text, char* out) {
    while (*text) *out++ = char(tolower(static_cast<unsigned char>(*text++)));
    *out = '\0';
}
void tav_util_to_upper(const char* text, char* out) {
    while (*text) *out++ = char(toupper(static_cast<unsigned char>(*text++)));
    *out = '\0';
}

int tav_util_is_same_ext_name(const char* ext, const char* name) {
    if (ext == nullptr || name == nullptr) return 0;
    size_t e = strlen(ext), n = strlen(name);
    // An extension of eight or more characters never matches, and one longer than the name would
    // put the comparison before its start. An empty extension matches every name.
    if (e >= 8 || e > n) return 0;
    return strcasecmp(name + n - e, ext) == 0 ? 1 : 0;
}

int tav_util_from_hex(char c) {
    // The argument must be a hex digit, since nothing else is refused. 'F' and 'f' both give 15.
    return isdigit(static_cast<unsigned char>(c)) ? c - '0' : tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}
char tav_util_to_hex(int v) { return "0123456789abcdef"[v & 15]; }

void tav_util_url_encode(const char* text, char* out) {
    // Output can grow to three times the input plus the terminator. The unsigned pointer keeps the
    // shift below within 0 to 15 for high bytes, so 0xe9 becomes %e9. A space becomes '+', which
    // tav_util_url_decode turns back.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (isalnum(*p) || *p == '-' || *p == '.' || *p == '_' || *p == '~') {
            *out++ = char(*p);
        } else if (*p == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = tav_util_to_hex(*p >> 4);
            *out++ = tav_util_to_hex(*p & 15);
        }
    }
    *out = '\0';
}

void tav_util_url_decode(const char* text, char* out) {
    // The result is never longer than the input, so a buffer of the input's size is enough;
    // tav_qos_http_serve relies on that.
    const char* p = text;
    while (*p) {
        if (*p == '%') {
            unsigned v;
            if (p[1] == '\0' || p[2] == '\0') {  // the text ends inside the escape
                *out++ = '?';
                break;
            }
            // Takes exactly the two characters after the percent sign, so digits that follow are
            // not drawn into the number: %412 gives 'A' and then '2'.
            char pair[3] = {p[1], p[2], '\0'};
            *out++ = sscanf(pair, "%2x", &v) == 1 ? char(v) : '?';
            p += 3;
        } else if (*p == '+') {
            *out++ = ' ';
            ++p;
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
}

void tav_util_convert_md5_to_hex_string(const uint8_t hash[16], char out[33]) {
    // Each call writes two digits and a terminator that the next call overwrites. The last
    // terminator lands at out[32], hence the 33 bytes.
    for (int i = 0; i < 16; ++i) snprintf(out + 2 * i, 3, "%02x", hash[i]);
}

void tav_util_hex32_md5_string_to_hex16_md5(const char* text, uint8_t* out) {
    // Stops at the terminator, not at 32 characters, so out needs half the text's length. An odd
    // last character is ignored.
    for (const char* p = text; p[0] && p[1]; p += 2)
        *out++ = uint8_t(tav_util_from_hex(p[0]) << 4 | tav_util_from_hex(p[1]));
}

int tav_util_convert_input_to_md5_with_len(const void* data, int n, uint8_t out[16]) {
    // Empty input is refused here and leaves out untouched, whereas tav_util_convert_string_to_md5
    // accepts an empty string and gives the digest of no bytes.
    if (data == nullptr || out == nullptr || n <= 0) return -1;
    MD5_CTX ctx;
    MD5_init(&ctx);
    MD5_update(&ctx, data, size_t(n));
    MD5_final(out, &ctx);
    return 0;
}

int tav_util_convert_string_to_md5(const char* text, uint8_t out[16]) {
    if (text == nullptr || out == nullptr) return -1;
    MD5_CTX ctx;
    MD5_init(&ctx);
    MD5_update(&ctx, text, strlen(text));
    MD5_final(out, &ctx);
    return 0;
}

void tav_util_get_path_and_name_from_fullpath(const char* path, char* dir, char* name) {
    // Finds the last separator of either kind and leaves it on the directory: "/a/b.txt" gives
    // "/a/" and "b.txt". A path that ends in a separator gives an empty name.
    const char* cut = nullptr;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') cut = p;
    if (cut == nullptr) {
        dir[0] = '\0';
        strcpy(name, path);
        return;
    }
    memcpy(dir, path, size_t(cut - path + 1));
    dir[cut - path + 1] = '\0';
    strcpy(name, cut + 1);
}

void tav_util_omit_string(const char* text, char* out, int size) {
    if (size <= 0) return;
    int n = int(strlen(text));
    if (n < size) {
        memcpy(out, text, size_t(n) + 1);
        return;
    }
    // Size includes the terminator, so three bytes are set aside for two dots and the null. With
    // size 8, "abcdefghij" becomes "abcde..".
    int keep = size - 3;
    if (keep < 0) keep = 0;
    // In text whose two-byte characters have both bytes high, an odd count with the last kept byte
    // high means only half a pair was kept. With keep at 5, "ab" and three high bytes shrink to 4.
    int high = 0;
    for (int i = 0; i < keep; ++i)
        if (static_cast<unsigned char>(text[i]) & 0x80) ++high;
    // Never split a two-byte character.
    if (keep > 0 && (static_cast<unsigned char>(text[keep - 1]) & 0x80) && (high & 1)) --keep;
    memcpy(out, text, size_t(keep));
    // Covers sizes too small for two dots: size 2 leaves room for one, and size 1 gives an empty
    // string.
    int room = size - 1 - keep;
    int dots = room < 2 ? room : 2;
    memset(out + keep, '.', size_t(dots));
    out[keep + dots] = '\0';
}

int tav_util_string_to_argv(const char* text, const char* delims, int count, char** slots, int slot_size) {
    if (text == nullptr || delims == nullptr || slots == nullptr || count <= 0) return -1;
    // strtok_r writes terminators into what it splits, so it works on a copy. Adjacent delimiters
    // count as one, so empty fields vanish. Tokens beyond count are ignored, and after -1 the
    // earlier slots may already be filled.
    std::string copy(text);
    char* save = nullptr;
    char* tok = strtok_r(copy.data(), delims, &save);
    for (int i = 0; i < count; ++i) {
        if (tok == nullptr || slots[i] == nullptr) return -1;
        // Equality is refused as well, because the terminator needs a byte: a slot of 4 holds
        // "abc" at most.
        if (strlen(tok) >= size_t(slot_size)) return -1;
        strcpy(slots[i], tok);
        tok = strtok_r(nullptr, delims, &save);
    }
    return 0;
}

int tav_util_mac_pton(const char* text, uint8_t out[6]) {
    if (text == nullptr || out == nullptr) return -1;
    unsigned v[6];
    // All six fields must parse before out is touched, so a failed call leaves the old address in
    // place.
    if (sscanf(text, "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return -1;
    for (int i = 0; i < 6; ++i) out[i] = uint8_t(v[i]);
    return 0;
}

void tav_util_debug_md5_to_hex_string(const uint8_t hash[16], char out[33]) {
    tav_util_convert_md5_to_hex_string(hash, out);
}
void tav_util_debug_mac_to_string(const uint8_t mac[6], char out[18]) {
    snprintf(out, 18, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

/* ---- beacon scrambler ---- */

namespace {
constexpr char kDefaultBeaconKey[] = "Orbanteka-Tavrin-Bcn22";
static_assert(sizeof kDefaultBeaconKey == 23, "the scrambler key has 22 characters");
}  // namespace

const char* tav_util_beacon_key() {
    // The environment is read on each call. A value whose length is not exactly 22 is passed over
    // for the built-in key without a message.
    const char* key = getenv("TAVRIN_BEACON_KEY");
    return key != nullptr && strlen(key) == 22 ? key : kDefaultBeaconKey;
}

int tav_util_pkt_bidirection_cryption(uint8_t* data, int length) {
    if (data == nullptr) {
        TAV_WARN("tav_util_pkt_bidirection_cryption fail!");
        return -1;
    }
    const char* key = tav_util_beacon_key();
    // XOR is its own inverse, so the same call scrambles and restores. The key starts over at
    // data[0] and repeats from byte 22, so both sides must begin at the same byte and hold the
    // same key.
    for (int i = 0; i < length; ++i) data[i] ^= uint8_t(key[i % 22]);
    return 0;
}

/* ---- app-data queue ---- */

namespace {
// The caller must hold q->lock. The search takes no lock itself because add and send run it while
// already holding this non-recursive mutex.
int FindSlot(tav_adq* q, uint8_t ueatid, uint16_t tag) {
    for (int i = 0; i < TAV_ADQ_SLOTS; ++i)
        if (q->slot[i].used && q->slot[i].ueatid == ueatid && q->slot[i].app_tag == tag) return i;
    return -1;
}
}  // namespace

int tav_util_adq_get_index(tav_adq* q, uint8_t ueatid, uint16_t tag) {
    std::lock_guard<std::mutex> hold(q->lock);
    // The lock is gone once the index is returned, so another thread may already have given that
    // slot to a different entry.
    return FindSlot(q, ueatid, tag);
}

int tav_util_adq_is_exist_data(tav_adq* q, uint8_t ueatid, uint16_t tag) {
    // A slot stored without data counts as existing, so 1 does not promise that
    // tav_util_adq_send_data has bytes to deliver.
    return tav_util_adq_get_index(q, ueatid, tag) >= 0 ? 1 : 0;
}

int tav_util_adq_add(tav_adq* q, uint8_t ueatid, uint16_t tag, const uint8_t* data, int length) {
    if (ueatid >= 100) return 0;
    std::lock_guard<std::mutex> hold(q->lock);
    int i = FindSlot(q, ueatid, tag);
    if (i < 0) {
        // A new key takes slots in turn, even one in use, so the queue never fills up: the entry
        // there is replaced. A known key keeps its slot and its resend count.
        i = q->next;
        q->next = uint8_t((q->next + 1) % TAV_ADQ_SLOTS);
        q->slot[i].resend_cnt = 0;
    }
    tav_adq_slot& s = q->slot[i];
    // The old buffer must be freed before the pointer is reset, whether the slot is updated or
    // taken from another key.
    free(s.data);
    s.data = nullptr;
    s.length = 0;
    s.used = 1;
    s.ueatid = ueatid;
    s.app_tag = tag;
    if (data != nullptr && length > 0) {
        // The queue owns its own copy. If this allocation fails the slot stays in use without
        // data, and the result is still 1.
        s.data = static_cast<uint8_t*>(malloc(size_t(length)));
        if (s.data != nullptr) {
            memcpy(s.data, data, size_t(length));
            s.length = length;
        }
    }
    return 1;
}

int tav_util_adq_send_data(tav_adq* q, uint8_t ueatid, uint16_t tag) {
    if (ueatid >= 100) return 0;
    tav_app_node* app = tav_api_app_reg_manager_find_by_apptag(tag);
    if (app == nullptr) {
        TAV_WARN("[ADQ-SEND] Not found node - appTag[%d]", tag);
        return 0;
    }
    uint16_t port = app->app_port;
    std::string copy;
    {
        std::lock_guard<std::mutex> hold(q->lock);
        int i = FindSlot(q, ueatid, tag);
        if (i < 0) {
            TAV_WARN("[ADQ-SEND] Not found data - ueatid[%d]", ueatid);
            return 0;
        }
        if (q->slot[i].data == nullptr) return 0;
        // The copy keeps the bytes valid after the lock is dropped, when another thread may free
        // or replace the slot's buffer.
        copy.assign(reinterpret_cast<char*>(q->slot[i].data), size_t(q->slot[i].length));
    }
    // Delivered outside the lock: the app callback may send a new request at once.
    if (tav_util_send_udp_pkt(reinterpret_cast<const uint8_t*>(copy.data()), int(copy.size()), 0, port) < 0) {
        TAV_WARN("[ADQ-SEND] Send error - ueatid[%d]", ueatid);
        return 0;
    }
    std::lock_guard<std::mutex> hold(q->lock);
    // Looks the slot up again because it may have moved or been replaced during delivery; the old
    // index could charge the resend to another entry.
    int i = FindSlot(q, ueatid, tag);
    if (i >= 0) q->slot[i].resend_cnt++;
    return 1;
}

void tav_util_adq_destory(tav_adq* q) {
    std::lock_guard<std::mutex> hold(q->lock);
    for (auto& s : q->slot) {
        free(s.data);
        // Puts every field back to its default, which also drops the pointer just freed, so the
        // queue can be used again afterwards.
        s = tav_adq_slot{};
    }
    q->next = 0;
}

/* ---- send-message queue ---- */

int tav_util_push_send_msg_queue(uint16_t, uint8_t, const uint8_t*, int, uint32_t, uint16_t) { return -1; }

int tav_util_pop_send_msg_queue(uint16_t tag, uint8_t ueatid) {
    tav_send_msg_queue& q = mc.send_queue;
    for (int i = 0; i < q.count; ++i) {
        tav_send_msg_entry* e = q.slot[i];
        if (e != nullptr && e->app_tag == tag && e->ueatid == ueatid) {
            // The message comes from malloc and the entry from new, so each needs its matching
            // release.
            free(e->msg);
            delete e;
            // Closes the gap to keep entries dense and in order: removing index 0 of three moves 1
            // to 0 and 2 to 1, then clears slot 2. Only the first match is removed.
            for (int j = i; j + 1 < q.count; ++j) q.slot[j] = q.slot[j + 1];
            q.slot[--q.count] = nullptr;
            return 0;
        }
    }
    return -1;
}

void tav_util_clear_send_msg_queue() {
    tav_send_msg_queue& q = mc.send_queue;
    // Walks all slots and not just the counted ones, so an entry beyond count is released too.
    for (int i = 0; i < TAV_SEND_QUEUE_SLOTS; ++i) {
        if (q.slot[i] != nullptr) {
            free(q.slot[i]->msg);
            delete q.slot[i];
            q.slot[i] = nullptr;
        }
    }
    q.count = 0;
}

void tav_util_show_send_msg_queue() {
    tav_send_msg_queue& q = mc.send_queue;
    for (int i = 0; i < q.count; ++i)
        if (q.slot[i] != nullptr) tav_log("[SEND-Q] %d tag[0x%x] ueatid[%d]\n", i, q.slot[i]->app_tag, q.slot[i]->ueatid);
}

/* ---- linked list ---- */

void tav_util_linked_list_add(tav_list_node** list, tav_list_node* node) {
    // The node is added alone: anything it was linked to is cut off. Walking the address of each
    // link lets an empty list take the same path as a filled one.
    node->next = nullptr;
    tav_list_node** at = list;
    while (*at != nullptr) at = &(*at)->next;
    *at = node;
}

int tav_util_linked_list_del(tav_list_node** list, tav_list_node* node) {
    // Matches by address, not content. A found node is freed here, so it must come from malloc;
    // one that is not in the list is left alone and gives -1.
    for (tav_list_node** at = list; *at != nullptr; at = &(*at)->next) {
        if (*at == node) {
            *at = node->next;
            free(node);
            return 0;
        }
    }
    return -1;
}

int tav_util_linked_list_get_num(tav_list_node* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
}

tav_list_node* tav_util_linked_list_get_at(tav_list_node* list, int i) {
    // An index past the end gives the last node, so 9 in a list of three returns the third. Only
    // an empty list gives null, so the result cannot serve as a bounds check.
    for (; list != nullptr && list->next != nullptr && i > 0; --i) list = list->next;
    return list;
}

void tav_util_linked_list_delAll(tav_list_node** list) {
    while (*list != nullptr) {
        // The link has to be read before the node that holds it is freed.
        tav_list_node* next = (*list)->next;
        free(*list);
        *list = next;
    }
}

/* ---- timed wait ---- */

int tav_util_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex, long seconds, long microseconds) {
    timeval now;
    // pthread_cond_timedwait expects an absolute time, by default on the realtime clock, which is
    // the one read here.
    gettimeofday(&now, nullptr);
    long long usec = (long long)now.tv_usec + microseconds;
    timespec deadline;
    // Carries whole seconds out of the sum: 900000 + 250000 microseconds become one second and
    // 150000000 nanoseconds. A nanosecond field of a full second or more would be rejected as
    // invalid.
    deadline.tv_sec = now.tv_sec + seconds + time_t(usec / 1000000);
    deadline.tv_nsec = long(usec % 1000000) * 1000;
    // A negative microseconds argument can leave a negative remainder. 100000 - 300000 gives
    // -200000000 ns, which borrows a second and becomes 800000000.
    if (deadline.tv_nsec < 0) {
        deadline.tv_nsec += 1000000000;
        deadline.tv_sec -= 1;
    }
    // The mutex is taken here, so the caller must not already hold it. The wait has no condition
    // of its own: 0 can also be a spurious wake-up, so callers must check their state again.
    pthread_mutex_lock(mutex);
    int r = pthread_cond_timedwait(cond, mutex, &deadline);
    pthread_mutex_unlock(mutex);
    return r;
}

void tav_util_cond_signal(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    pthread_mutex_lock(mutex);
    // The signal is not remembered: if no thread is waiting at this moment, a later wait still
    // runs to its deadline.
    pthread_cond_signal(cond);
    pthread_mutex_unlock(mutex);
}

/* ---- debug allocation registry ---- */

namespace {
struct AllocEntry {
    void* address;
    int size;
    char func[129];
    int line;
    AllocEntry* next;
};
// Two dummy entries frame the list, so inserting and unlinking need no special case at the ends.
// The head's size field holds the running total of all registered bytes.
AllocEntry* pMM_H = nullptr;
AllocEntry* pMM_T = nullptr;

void ShowOne(const AllocEntry* e) {
    tav_log("m_addr[%p] m_siz[%d] m_func[%s] m_line[%d]\n", e->address, e->size, e->func, e->line);
}
}  // namespace

int tav_api_debug_alloc_create() {
    pMM_H = static_cast<AllocEntry*>(calloc(1, sizeof(AllocEntry)));
    pMM_T = static_cast<AllocEntry*>(calloc(1, sizeof(AllocEntry)));
    if (pMM_H == nullptr || pMM_T == nullptr) {
        tav_log("[#NG] malloc error\n");
        free(pMM_H);
        free(pMM_T);
        pMM_H = pMM_T = nullptr;
        return -1;
    }
    pMM_H->next = pMM_T;
    pMM_T->next = pMM_T;
    return 0;
}

int tav_api_debug_alloc_add(void* address, int size, const char* function, int line) {
    // Nothing is recorded until tav_api_debug_alloc_create has run.
    if (pMM_H == nullptr) return -1;
    if (address == nullptr) {
        tav_log("[#NG]m_addr error[%p]\n", address);
        return -1;
    }
    AllocEntry* e = static_cast<AllocEntry*>(calloc(1, sizeof(AllocEntry)));
    if (e == nullptr) return -1;
    e->address = address;
    e->size = size;
    snprintf(e->func, sizeof e->func, "%s", function ? function : "");
    e->line = line;
    // New entries go in right behind the head, so listings show the newest first.
    e->next = pMM_H->next;
    pMM_H->next = e;
    pMM_H->size += size;
    tav_log("[#ALLOC ADD : total heap usage %d byte] m_addr[%p] m_siz[%d] m_func[%s] m_line[%d]\n", pMM_H->size,
            address, size, e->func, line);
    return 0;
}

int tav_api_debug_alloc_del_by_addr(void* address) {
    if (pMM_H == nullptr) return -1;
    // Stays one entry behind the candidate, because unlinking needs the predecessor. Only the
    // record is freed; the memory at address remains the caller's.
    for (AllocEntry* prev = pMM_H; prev->next != pMM_T; prev = prev->next) {
        AllocEntry* e = prev->next;
        if (e->address == address) {
            prev->next = e->next;
            pMM_H->size -= e->size;
            tav_log("[#ALLOC DEL : total heap usage %d byte] m_addr[%p] m_siz[%d] m_func[%s] m_line[%d]\n",
                    pMM_H->size, address, e->size, e->func, e->line);
            free(e);
            return 0;
        }
    }
    tav_log("[#NG - #ALLOC DEL] delete node by addr[%p]\n", address);
    return -1;
}

int tav_api_debug_alloc_find_by_addr(void* address) {
    if (pMM_H == nullptr) return -1;
    for (AllocEntry* e = pMM_H->next; e != pMM_T; e = e->next) {
        if (e->address == address) {
            tav_log("[#OK]find node by addr[%p]\n", address);
            // 0 means found and -1 not found, so the result must not be tested as a truth value.
            return 0;
        }
    }
    tav_log("[#NOT]not found node by addr[%p]\n", address);
    return -1;
}

void tav_api_debug_alloc_del_all() {
    if (pMM_H == nullptr) return;
    AllocEntry* e = pMM_H->next;
    while (e != pMM_T) {
        AllocEntry* next = e->next;
        // Unlike deletion by address, this also frees the registered memory itself. Such blocks
        // must come from malloc, and pointers to them held elsewhere are dangling afterwards.
        free(e->address);
        free(e);
        e = next;
    }
    pMM_H->next = pMM_T;
    pMM_H->size = 0;
}

void tav_api_debug_alloc_show_all() {
    if (pMM_H == nullptr) return;
    if (pMM_H->next == pMM_T) {
        tav_log("##### [#HEAP OK] ALL HEAP DELETE OK. total heap usage[%d]byte #####\n", pMM_H->size);
        return;
    }
    tav_log("##### [#HEAP NG] ALL HEAP DELETE NG. total heap usage[%d]byte #####\n", pMM_H->size);
    for (AllocEntry* e = pMM_H->next; e != pMM_T; e = e->next) ShowOne(e);
}

void tav_api_debug_alloc_destroy() {
    // Frees only the two end entries. Run tav_api_debug_alloc_del_all first, or the records
    // between them can no longer be reached.
    free(pMM_H);
    free(pMM_T);
    pMM_H = pMM_T = nullptr;
}

int tav_api_debug_alloc_total() { return pMM_H ? pMM_H->size : 0; }

/* ---- log category streams ---- */

namespace {
FILE* g_log_fp[5];
// Positions match the stream table above: index 0 names the file for slot 0, and so on.
constexpr const char* kLogNames[5] = {"/sdcard/ERout.tr", "/sdcard/WNout.tr", "/sdcard/OPout.tr",
                                      "/sdcard/DGout.tr", "/sdcard/RXout.tr"};
}  // namespace

FILE* tav_log_user_get_fp(int index) { return index >= 0 && index < 5 ? g_log_fp[index] : nullptr; }
void tav_log_user_set_fp(int index, FILE* stream) {
    // The stream already in the slot is not closed, so a caller that replaces one must close it
    // first. Indexes outside 0 to 4 are ignored.
    if (index >= 0 && index < 5) g_log_fp[index] = stream;
}
void tav_log_user_close_all() {
    for (auto& fp : g_log_fp) {
        if (fp != nullptr) fclose(fp);
        // Clearing the slot keeps a later call from closing the same stream again.
        fp = nullptr;
    }
}
const char* tav_log_user_file_name(int index) { return index >= 0 && index < 5 ? kLogNames[index] : nullptr; }
