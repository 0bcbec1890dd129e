#include "therm_logger.h"

#include <platform/clock.h>
#include <platform/device_path.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace thermlogd {

namespace {

constexpr int kThermalZones = 11;
constexpr int kCpus = 4;
constexpr int kPeriodMs = 5000;
constexpr int kBmsStepMs = 100;
constexpr int kBmsReadings = 50;
constexpr size_t kLineMax = 256;

std::atomic<bool> stopRequested{false};

// The first line of a sysfs file, at most 31 characters; false when it cannot be read.
bool ReadLine(const std::string& devicePath, std::string* line) {
    std::FILE* f = std::fopen(platform::MapDevicePath(devicePath).c_str(), "r");
    if (f == nullptr) return false;
    char buffer[32];
    const bool ok = std::fgets(buffer, sizeof buffer, f) != nullptr;
    std::fclose(f);
    if (ok) *line = buffer;
    return ok;
}

int ReadNumber(const std::string& path, int failure) {
    std::string line;
    return ReadLine(path, &line) ? std::atoi(line.c_str()) : failure;
}

// Board sensors read "Result:<value> Raw:<raw>"; another form counts as 0.
int ReadSensor(const char* name) {
    std::string line;
    if (!ReadLine(std::string("/sys/class/hwmon/hwmon1/device/") + name, &line)) return -1;
    int result = 0, raw = 0;
    return std::sscanf(line.c_str(), "Result:%d Raw:%d", &result, &raw) >= 1 ? result : 0;
}

struct Sample {
    int zones[kThermalZones];
    int paTherm0, paTherm1, dieTemp, xoTherm, battTherm;
    int cpuMax[kCpus], cpuCur[kCpus];
    int backlightMax, backlight;
    int gpuMax, gpu;
};

Sample TakeSample() {
    Sample s{};
    for (int z = 0; z < kThermalZones; ++z)
        s.zones[z] = ReadNumber("/sys/devices/virtual/thermal/thermal_zone" + std::to_string(z) + "/temp", -1);
    s.paTherm0 = ReadSensor("pa_therm0");
    s.paTherm1 = ReadSensor("pa_therm1");
    s.dieTemp = ReadSensor("die_temp");
    s.xoTherm = ReadSensor("xo_therm_pu2");
    s.battTherm = ReadSensor("batt_therm");
    for (int c = 0; c < kCpus; ++c) {
        const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(c) + "/cpufreq/";
        s.cpuMax[c] = ReadNumber(dir + "scaling_max_freq", 0);
        s.cpuCur[c] = ReadNumber(dir + "scaling_cur_freq", 0);
    }
    s.backlightMax = ReadNumber("/sys/class/leds/lcd-backlight/max_brightness", -1);
    s.backlight = ReadNumber("/sys/class/leds/lcd-backlight/brightness", -1);
    s.gpuMax = ReadNumber("/sys/class/kgsl/kgsl-3d0/max_gpuclk", 0);
    s.gpu = ReadNumber("/sys/class/kgsl/kgsl-3d0/gpuclk", 0);
    return s;
}

std::tm LocalNow() {
    const std::time_t now = static_cast<std::time_t>(platform::CurrentClock().WallSeconds());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The log file, opened at the first line that finds it closed.
class LogFile {
public:
    ~LogFile() {
        if (fd_ >= 0) close(fd_);
    }

    void Write(const char* line) {
        if (fd_ < 0 && !Open()) return;
        const std::tm t = LocalNow();
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &t);
        const std::string text = std::string(stamp) + line;
        if (lseek(fd_, 0, SEEK_END) < 0 || write(fd_, text.data(), text.size()) != ssize_t(text.size()))
            std::printf("cannot write file %s\n", path_.c_str());
    }

private:
    bool Open() {
        const std::tm t = LocalNow();
        char name[64];
        std::snprintf(name, sizeof name, "/data/therm_log_%4d%02d%02d_%02d%02d%02d.txt", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        path_ = platform::MapDevicePath(name);
        // Readable by the tools that collect it, writable by the daemon alone; a link
        // planted at the name is not followed.
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            std::printf("cannot open file %s\n", path_.c_str());
            return false;
        }
        std::printf("%s\n", path_.c_str());
        return true;
    }

    int fd_ = -1;
    std::string path_;
};

// Each line goes to the file first, so a refusal to open it is printed before the line.
void WriteLines(LogFile& file, const Sample& s, bool bms, int averageCurrent) {
    char line[kLineMax];
    std::snprintf(line, sizeof line,
                  "\tPROF_S:\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %2.1f\t %2.1f\n",
                  s.zones[0], s.zones[1], s.zones[2], s.zones[3], s.zones[4], s.zones[5], s.zones[6], s.zones[7],
                  s.zones[8], s.zones[9], s.zones[10], s.paTherm0, s.paTherm1, s.xoTherm, s.dieTemp / 1000.0f,
                  s.battTherm / 10.0f);
    file.Write(line);
    std::fputs(line, stdout);
    const int n = std::snprintf(line, sizeof line, "\tPROF_A:\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d\t %d",
                                s.cpuMax[0], s.cpuCur[0], s.cpuMax[1], s.cpuCur[1], s.cpuMax[2], s.cpuCur[2],
                                s.cpuMax[3], s.cpuCur[3], s.backlightMax, s.backlight, s.gpuMax / 1000, s.gpu / 1000);
    if (bms) {
        std::snprintf(line + n, sizeof line - size_t(n), "\t %d\n", averageCurrent);
    } else {
        std::snprintf(line + n, sizeof line - size_t(n), "\n");
    }
    file.Write(line);
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace

void RequestStop() { stopRequested = true; }

int Run(bool bms) {
    std::printf("Thermal Logging deamon started\n");
    std::fflush(stdout);
    LogFile file;
    platform::Clock& clock = platform::CurrentClock();
    long sum = 0;
    int samples = 0, readings = 0, average = 0;
    while (!stopRequested) {
        if (!bms) {
            WriteLines(file, TakeSample(), false, 0);
            clock.SleepMillis(kPeriodMs);
            continue;
        }
        std::string current;
        if (ReadLine("/sys/class/power_supply/battery/current_now", &current)) {
            sum += std::atoi(current.c_str()) / 1000;
            ++samples;
        } else {
            std::printf("Error: BMS current read\n");
        }
        if (++readings == kBmsReadings) {
            if (samples > 0) average = static_cast<int>(sum / samples);
            WriteLines(file, TakeSample(), true, average);
            sum = 0;
            samples = readings = 0;
        }
        clock.SleepMillis(kBmsStepMs);
    }
    stopRequested = false;
    return 0;
}

}  // namespace thermlogd
