// The "usim_service" client. Each request is a parcel behind a 4-byte big-endian length
// on a fresh stream connection; a detached reader thread takes the one reply and posts
// the reply semaphore. The server must run as the expected user (SO_PEERCRED), and the
// reply's bytes (IMSI, RES, CK, IK) are never printed or logged.
#include <libsimauth.h>

#include <android/log.h>
#include <binder/Parcel.h>
#include <cutils/properties.h>

#include <arpa/inet.h>
#include <poll.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char* kTag = "libsimauth";
constexpr const char* kSocket = "usim_service";
constexpr const char* kServerUidProperty = "persist.qze.usim_service.uid";
constexpr const char* kDefaultServerUid = "1001";
constexpr uint32_t kMaxPacket = 65536;
constexpr int kReplyTimeoutMs = 5000;

enum Request : int32_t { kTest = 99, kImsi = 1, kUmtsAuth = 2, kMncLength = 88, kUiccAppTypes = 89 };

#define LOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define LOGE(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)

struct ReplyStore {
    int size = 0;
    int error = 0;
    uint8_t data[kMaxPacket];
};

ReplyStore store;
bool failed = false;
sem_t replySemaphore;
pthread_once_t semaphoreOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t requestMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t readerMutex = PTHREAD_MUTEX_INITIALIZER;
uint8_t receptionBuffer[kMaxPacket];

void InitSemaphore() { sem_init(&replySemaphore, 0, 0); }

struct ReaderArgs {
    int fd;
    libsimauth_callback callback;
};

// The server is refused unless it runs as the user the setting names.
bool ServerTrusted(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    char expected[PROPERTY_VALUE_MAX];
    property_get(kServerUidProperty, expected, kDefaultServerUid);
    char* end = nullptr;
    const unsigned long uid = std::strtoul(expected, &end, 10);
    return end != expected && *end == '\0' && peer.uid == uid;
}

int Connect() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The abstract namespace: a NUL, then the name.
    std::memcpy(address.sun_path + 1, kSocket, std::strlen(kSocket));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(kSocket));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            LOGE("unexpected error on write errno: %d", errno);
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Exactly size bytes, waiting at most until the deadline for each part.
bool ReadExactly(int fd, uint8_t* into, size_t size, int timeoutMs) {
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = recv(fd, into, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= size_t(n);
    }
    return true;
}

void ReaderFailed(int fd) {
    int value = 0;
    sem_getvalue(&replySemaphore, &value);
    LOGE("Error reader... semi_value = %d", value);
    failed = true;
    sem_post(&replySemaphore);
    LOGI("Finishing reader...");
    close(fd);
}

void* Reader(void* raw) {
    const ReaderArgs args = *static_cast<ReaderArgs*>(raw);
    delete static_cast<ReaderArgs*>(raw);
    LOGI("Entering reader...");
    pthread_mutex_lock(&readerMutex);
    uint8_t header[4];
    uint32_t length = 0;
    bool ok = ReadExactly(args.fd, header, 4, kReplyTimeoutMs);
    if (ok) {
        length = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        ok = (length & 0x80000000u) == 0 && length <= kMaxPacket && ReadExactly(args.fd, receptionBuffer, length, kReplyTimeoutMs);
    }
    libsimauth_reply reply{nullptr, 0, 0};
    if (ok) {
        android::Parcel p;
        p.setData(receptionBuffer, length);
        LOGI("process response. data avail %d", int(p.dataAvail()));
        reply.error = p.readInt32();
        LOGI("process response. Error %d", reply.error);
        if (p.dataAvail() > 0) {
            const int32_t size = p.readInt32();
            p.readInt32();
            LOGI("process response. Data size %d", size);
            // The data must lie inside the reply.
            ok = size >= 0 && size_t(size) <= p.dataAvail() && p.errorCheck() == android::NO_ERROR;
            if (ok) {
                reply.data = receptionBuffer + p.dataPosition();
                reply.length = size;
            }
        }
        ok = ok && p.errorCheck() == android::NO_ERROR;
    }
    if (!ok) {
        ReaderFailed(args.fd);
        pthread_mutex_unlock(&readerMutex);
        return nullptr;
    }
    args.callback(&reply);
    pthread_mutex_unlock(&readerMutex);
    LOGI("Finishing reader...");
    close(args.fd);
    return nullptr;
}

// Sends one request and starts its reader, which closes the connection when it is done;
// 0, or -1. With callerCopy, a duplicate of the connection that the caller owns is put
// there before the reader starts.
int Send(const android::Parcel& request, libsimauth_callback callback, int* callerCopy = nullptr) {
    if (request.dataSize() > kMaxPacket) {
        LOGE("packet larger than %u (%u)", unsigned(kMaxPacket), unsigned(request.dataSize()));
        return -1;
    }
    const int fd = Connect();
    if (fd < 0) {
        LOGE("Failed to open sender socket");
        return -1;
    }
    if (!ServerTrusted(fd)) {
        LOGE("usim_service runs as another user: refused");
        close(fd);
        return -1;
    }
    if (callerCopy != nullptr) {
        *callerCopy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (*callerCopy < 0) {
            LOGE("Failed to duplicate the connection");
            close(fd);
            return -1;
        }
    }
    const uint32_t length = htonl(uint32_t(request.dataSize()));
    // A failed write is left to the reader, which then times out.
    if (WriteAll(fd, &length, 4)) WriteAll(fd, request.data(), request.dataSize());
    pthread_mutex_lock(&readerMutex);
    auto* args = new (std::nothrow) ReaderArgs{fd, callback};
    pthread_t thread{};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    const bool started = args != nullptr && pthread_create(&thread, &attr, Reader, args) == 0;
    pthread_attr_destroy(&attr);
    pthread_mutex_unlock(&readerMutex);
    if (!started) {
        delete args;
        LOGE("Failed to create reader thread");
        close(fd);
        if (callerCopy != nullptr) close(*callerCopy);
        return -1;
    }
    return 0;
}

// One request at a time: sends it and waits for the reader's semaphore; 0 or -1.
int SendAndWaitResponse(const android::Parcel& request) {
    pthread_once(&semaphoreOnce, InitSemaphore);
    pthread_mutex_lock(&requestMutex);
    while (sem_trywait(&replySemaphore) == 0) {
    }
    store.size = 0;
    store.error = 0;
    failed = false;
    int result = -1;
    if (Send(request, onResponseCallback) >= 0) {
        LOGI("try to wait response...");
        while (sem_wait(&replySemaphore) != 0 && errno == EINTR) {
        }
        if (!failed) {
            LOGI("got a response...");
            result = 0;
        }
    }
    if (result != 0) LOGE("failed to get a response...");
    pthread_mutex_unlock(&requestMutex);
    return result;
}

int DataRequest(const android::Parcel& request, uint8_t* dest, int* length) {
    if (SendAndWaitResponse(request) != 0) return -1;
    if (store.size > 0 && dest != nullptr) std::memcpy(dest, store.data, size_t(store.size));
    if (length != nullptr) *length = store.size;
    return store.error;
}

int OneByteAnswer(int32_t code, const char* name) {
    LOGI("%s  ", name);
    android::Parcel request;
    request.writeInt32(code);
    const int sent = SendAndWaitResponse(request);
    LOGI("return from send_and_wait_response()");
    int value = -1;
    if (sent != 0 || store.error != 0 || store.size != 1) {
        LOGE("ret fail : %d ", sent != 0 ? sent : store.error);
    } else if (store.data[0] == 2 || store.data[0] == 3) {
        value = store.data[0];
    }
    LOGI("final return mnc length : %d ", value);
    return value;
}

}  // namespace

extern "C" {

void onResponseCallback(const libsimauth_reply* reply) {
    std::printf("\nonResponseCallback is called\n");
    const int size = reply->length > int(kMaxPacket) ? int(kMaxPacket) : reply->length;
    store.size = size;
    store.error = reply->error;
    if (size > 0) std::memcpy(store.data, reply->data, size_t(size));
    std::printf("data size: %d, error code: %d\n", size, reply->error);
    std::printf("\nend of onResponseCallback\n");
    std::fflush(stdout);
    sem_post(&replySemaphore);
}

int libsimauth_get_test(libsimauth_callback callback) {
    pthread_once(&semaphoreOnce, InitSemaphore);
    if (callback == nullptr) return -1;
    android::Parcel request;
    request.writeInt32(kTest);
    int connection = -1;
    return Send(request, callback, &connection) == 0 ? connection : -1;
}

int libsimauth_get_imsi(uint8_t* dest, int* length) {
    android::Parcel request;
    request.writeInt32(kImsi);
    return DataRequest(request, dest, length);
}

int libsimauth_umts_auth(const uint8_t* rand_bytes, int rand_count, const uint8_t* autn, int autn_count,
                         uint8_t* dest, int* length) {
    if (rand_count < 0 || autn_count < 0 || (rand_count > 0 && rand_bytes == nullptr) ||
        (autn_count > 0 && autn == nullptr))
        return -1;
    android::Parcel request;
    request.writeInt32(kUmtsAuth);
    request.writeInt32(rand_count);
    for (int i = 0; i < rand_count; ++i) request.writeInt32(rand_bytes[i]);
    request.writeInt32(autn_count);
    for (int i = 0; i < autn_count; ++i) request.writeInt32(autn[i]);
    return DataRequest(request, dest, length);
}

int libsimauth_get_mnc_length(void) { return OneByteAnswer(kMncLength, "libsimauth_get_mnc_length"); }

int libsimauth_get_uicc_apptypes(void) { return OneByteAnswer(kUiccAppTypes, "libsimauth_get_uicc_apptypes"); }

}  // extern "C"
