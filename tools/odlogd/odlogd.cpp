// odlogd: records the modem's diagnostic stream into rotating .qmdl files on the SD card
// until the property persist.service.qze.odl_on becomes "false".
//
// The main thread sends the masks and polls the property; the reader thread copies the
// device into the log files. At the end the main thread stops the reader and waits for
// it before closing what the reader uses, so no write lands in a closed or reused file.
#include "mask_frames.h"

#include <android/log.h>
#include <cutils/properties.h>
#include <diag_lsm.h>
#include <platform/clock.h>
#include <platform/device_path.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* kTag = "DM_DEV";
constexpr const char* kWorkDir = "/sdcard/QZODL/";
constexpr const char* kLogDir = "/sdcard/QZODL/logs";
constexpr const char* kSelection = "/sdcard/QZODL/current_cfg.txt";
constexpr const char* kMaskDir = "/sdcard/QZODL/cfg/";
constexpr const char* kEraseMask = "/system/etc/qzodl/erase.cfg";
constexpr const char* kDevice = "/dev/qze_dm_dev_tty0";
constexpr const char* kRunProperty = "persist.service.qze.odl_on";
constexpr unsigned long kModemOpen = 0xC0024B01;
constexpr unsigned long kModemClose = 0xC0024B02;
constexpr size_t max_file_size = 100000000;
constexpr size_t kReadBuffer = 40000;
constexpr size_t kSelectionMax = 99;
constexpr int kOpenAttempts = 1000;
constexpr int kPollMs = 100;

#define LOGI(...) __android_log_print(ANDROID_LOG_INFO, kTag, __VA_ARGS__)
#define LOGE(...) __android_log_print(ANDROID_LOG_ERROR, kTag, __VA_ARGS__)

int dm_dev_tty_fd = -1;
int log_fd = -1;                       // the reader's until it has ended
size_t count_written_bytes = 0;        // the reader's alone
std::atomic<bool> endRequested{false};  // SIGUSR1: the reader ends at its next pass
std::atomic<bool> stopReader{false};    // the main thread's shutdown

// Only sets a flag: logging and ending a thread are not safe inside a signal handler.
void end_qzodl(int) { endRequested = true; }

std::string ReadWhole(const std::string& devicePath, size_t limit, int* error) {
    std::string text;
    const int fd = open(platform::MapDevicePath(devicePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return text;
    }
    char buffer[4096];
    for (ssize_t n; text.size() < limit && (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    if (text.size() > limit) text.resize(limit);
    *error = 0;
    return text;
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// Sends the frames of a mask file, 100 ms apart.
void SendFrames(const std::string& file, size_t piece) {
    for (const std::string& frame : odlogd::MaskWrites(file, piece)) {
        if (dm_dev_tty_fd >= 0 && !WriteAll(dm_dev_tty_fd, frame.data(), frame.size()))
            LOGE("[QZODL] mask frame write failed, errno: %d", errno);
        platform::SleepMillis(100);
    }
}

void read_mask_file() {
    LOGI("[QZODL] read_mask_file");
    int error = 0;
    const std::string name = ReadWhole(kSelection, kSelectionMax, &error);
    if (error != 0) {
        LOGE("Sorry, can't open mask list file(current_cfg.txt) , please check the device, errno: %d", error);
        return;
    }
    // The selection file can be written by any app: it names a file, never a path.
    if (!odlogd::AcceptableMaskName(name)) {
        LOGE("[QZODL] The mask file name is refused: it must be a plain file name within the mask folder");
        return;
    }
    const std::string path = std::string(kMaskDir) + name;
    LOGI("[QZODL] The Mask file is = %s ", name.c_str());
    LOGI("[QZODL] The selected mask file is : %s ", path.c_str());
    const std::string mask = ReadWhole(path, SIZE_MAX, &error);
    if (error != 0) {
        LOGE("Sorry, can't open mask file, please check the device, errno %d", error);
        return;
    }
    SendFrames(mask, odlogd::kMaskPiece);
}

int send_empty_mask() {
    LOGI("[QZODL] Send_empty_mask");
    int error = 0;
    const std::string mask = ReadWhole(kEraseMask, SIZE_MAX, &error);
    if (error != 0) {
        LOGE("Sorry, can't open erase mask file errno : %d", error);
        return -1;
    }
    SendFrames(mask, odlogd::kErasePiece);
    platform::SleepMillis(100);
    return 0;
}

// A new log file named by the local time; a name already taken (a rotation within the
// same second) gets a counter, so every file starts empty.
void Open_logging_file() {
    LOGI("[QZODL] Open_logging_file");
    const std::time_t now = static_cast<std::time_t>(platform::CurrentClock().WallSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string base = platform::MapDevicePath(std::string(kLogDir) + "/diag_log_" + stamp);
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        const std::string path = base + (attempt == 0 ? "" : "_" + std::to_string(attempt)) + ".qmdl";
        log_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_SYNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (log_fd >= 0) {
            LOGI(" creating new file %s ", path.c_str());
            return;
        }
        if (errno == EEXIST) continue;
        LOGE(" File open error, please check");
        LOGE(" memory device %d, errno: %d ", log_fd, errno);
    }
}

void* dm_dev_rx_thread(void*) {
    LOGI("[QZODL] Read Thread is running...");
    platform::SleepMillis(100);
    static char buffer[kReadBuffer];
    while (!stopReader) {
        if (endRequested) {
            LOGI("[QZODL] end_qzodl");
            return nullptr;
        }
        pollfd p{dm_dev_tty_fd, POLLIN, 0};
        const int ready = dm_dev_tty_fd >= 0 ? poll(&p, 1, kPollMs) : (platform::SleepMillis(kPollMs), 0);
        if (ready <= 0) continue;
        const ssize_t n = read(dm_dev_tty_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno != EINTR && errno != EAGAIN) platform::SleepMillis(kPollMs);
            continue;
        }
        if (log_fd < 0) continue;
        const bool written = WriteAll(log_fd, buffer, size_t(n));
        if (written) count_written_bytes += size_t(n);
        if (count_written_bytes >= max_file_size) {
            close(log_fd);
            log_fd = -1;
            count_written_bytes = 0;
            LOGI("[QZODL] Make another log file = %d", written ? int(n) : -1);
            Open_logging_file();
        }
    }
    return nullptr;
}

bool MakeDirectory(const char* devicePath) {
    return mkdir(platform::MapDevicePath(devicePath).c_str(), 0770) == 0 || errno == EEXIST;
}

}  // namespace

int main() {
    LOGI("[QZODL] main");
    if (!MakeDirectory(kWorkDir) || !MakeDirectory(kLogDir))
        LOGE("Fail creating directory forfile errno = %d", errno);
    LOGI("[QZODL] init SIGUSR1");
    struct sigaction action {};
    action.sa_handler = end_qzodl;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    dm_dev_tty_fd = open(platform::MapDevicePath(kDevice).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    LOGI("[QZODL] dm_dev_tty_fd_open dm_dev_tty_fd = %d", dm_dev_tty_fd);
    if (dm_dev_tty_fd < 0) LOGE("open dm_dev_tty_fd fail");
    if (ioctl(dm_dev_tty_fd, kModemOpen, 0) < 0)
        LOGE(" QZ_dm_dev_router:DeviceIOControl failed DM_DEV_TTY_MODEM_OPEN failed. ");
    platform::SleepMillis(100);

    Open_logging_file();
    pthread_t reader{};
    const int created = pthread_create(&reader, nullptr, dm_dev_rx_thread, nullptr);
    LOGI("[QZODL] pthread_create/dm_dev_rx_thread : = %d", created);
    if (created != 0) {
        __android_log_print(ANDROID_LOG_ERROR, "Diag_Lib", "[QZODL] Failed to create read thread");
        if (!diag_disable_console) std::printf("[QZODL] Failed to create read thread\n");
        return 0;
    }

    LOGI("[QZODL] Reading mask file -1-");
    read_mask_file();
    LOGI("[QZODL] Reading mask file -2-");
    for (;;) {
        char value[PROPERTY_VALUE_MAX];
        property_get(kRunProperty, value, "true");
        LOGI("[QZODL] QZODL is running!! / Prop_val = %s", value);
        if (std::strcmp(value, "false") == 0) break;
        platform::SleepMillis(3000);
    }

    send_empty_mask();
    stopReader = true;
    pthread_join(reader, nullptr);
    if (ioctl(dm_dev_tty_fd, kModemClose, 0) < 0)
        LOGE(" QZ_dm_dev_router:DeviceIOControl failed DM_DEV_TTY_MODEM_CLOSE failed. ");
    if (dm_dev_tty_fd >= 0) close(dm_dev_tty_fd);
    if (log_fd >= 0) close(log_fd);
    LOGI("[QZODL] End of QZODL!! ");
    return 0;
}
